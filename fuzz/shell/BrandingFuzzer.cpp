// Any branding file either names a picture of its own folder or is refused; the address that
// Home or Support opens is always one the desktop may be handed.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>

#include "shell/Branding.h"

namespace {

void Require(bool condition) {
    if (!condition) {
        std::abort();
    }
}

// One folder for the whole run, holding the file under test and a picture it may name.
const std::filesystem::path& Folder() {
    static const std::filesystem::path folder = [] {
        std::string pattern = (std::filesystem::temp_directory_path() / "kestrel-brand.XXXXXX");
        Require(mkdtemp(pattern.data()) != nullptr);
        std::ofstream(std::filesystem::path(pattern) / "splash.png") << "picture";
        return std::filesystem::path(pattern);
    }();
    return folder;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const std::filesystem::path& folder = Folder();
    std::ofstream(folder / std::string(kestrel::CBrandingLibrary::kFileName),
                  std::ios::binary | std::ios::trunc)
        .write(text.data(), static_cast<std::streamsize>(text.size()));

    const auto pictureDecodes = [&folder](const std::string& path) {
        // Only what lies directly in the folder may be offered as the picture.
        Require(std::filesystem::path(path).parent_path() == folder);
        return std::filesystem::path(path).filename() == "splash.png";
    };
    const kestrel::CBrandingLibrary branding(folder.string(), pictureDecodes);
    if (branding.IsChosen()) {
        Require(branding.GetSplashPath() == (folder / "splash.png").string());
    } else {
        Require(branding.GetHomeUrl().empty() && branding.GetSupportUrl().empty());
    }
    for (const std::string& url : {branding.GetHomeUrl(), branding.GetSupportUrl()}) {
        const std::string chosen =
            kestrel::ChooseWebAddress(url, kestrel::BuiltInHomeUrl(), "Home");
        Require(kestrel::IsUsableWebAddress(chosen));
        Require(chosen == url || chosen == kestrel::BuiltInHomeUrl());
    }
    (void)kestrel::IsUsableWebAddress(text);
    return 0;
}
