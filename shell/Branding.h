#pragma once
// The optional branding of a program folder: a file "branding.ini" there may name a home page,
// a support page and a splash picture (a PNG in the same folder). Nothing is ever loaded as
// code. The file counts only when its picture decodes; otherwise, as without a file, the
// addresses are empty and the program's own picture and pages are used.
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

namespace kestrel {

class CBrandingLibrary {
  public:
    static constexpr std::string_view kFileName = "branding.ini";
    static constexpr std::uintmax_t kMaxFileBytes = 64 * 1024;
    static constexpr std::uintmax_t kMaxPictureBytes = 16 * 1024 * 1024;
    static constexpr int kMaxPictureSide = 4096;

    // Whether the picture at a path decodes within kMaxPictureSide a side; the user interface
    // supplies it, this class only checks the file's size first.
    using PictureCheck = std::function<bool(const std::string& path)>;

    // Reads the folder's file (with or without its trailing slash).
    CBrandingLibrary(std::string_view programFolder, const PictureCheck& pictureDecodes);

    bool IsChosen() const { return !m_strSplashPath.empty(); }
    // Empty when no branding was chosen.
    const std::string& GetHomeUrl() const { return m_strUrlHome; }
    const std::string& GetSupportUrl() const { return m_strUrlSupport; }
    const std::string& GetSplashPath() const { return m_strSplashPath; }

  private:
    void Load(std::string_view folder, const PictureCheck& pictureDecodes);

    std::string m_strUrlHome;
    std::string m_strUrlSupport;
    std::string m_strSplashPath;
};

// Whether an address may be handed to the desktop: an absolute http or https URL with a host,
// at most 2048 characters, without control characters or spaces.
bool IsUsableWebAddress(std::string_view url);

// The program's own pages (set when the program is built).
std::string_view BuiltInHomeUrl();
std::string_view BuiltInSupportUrl();

// The address the Home or Support command opens: the branding's when it is usable, else the
// built-in one (a branding address that is refused is logged).
std::string ChooseWebAddress(std::string_view branded, std::string_view builtIn,
                             std::string_view what);

}  // namespace kestrel
