#pragma once
// The folders the program works with, on Linux's XDG layout:
//   per-user application data  $XDG_DATA_HOME, else ~/.local/share
//   common application data    the first writable folder of $XDG_DATA_DIRS (none: skipped)
//   TEMP                       $TMPDIR when it is an absolute folder, else /tmp
//   program file and folder    from /proc/self/exe
// The program's own folders are "Vantreco/" inside the two application-data folders; the
// per-user one is also the current directory while the program runs. A folder that cannot be
// had is logged and left empty: no path is ever formed at the filesystem root.
//
// Each path is worked out on its first request and kept. The object is safe to use from any
// thread; the global one reads the environment as it is at that first request.
#include <mutex>
#include <string>

namespace kestrel {

class CFolderPaths {
  public:
    CFolderPaths() = default;
    CFolderPaths(const CFolderPaths&) = delete;
    CFolderPaths& operator=(const CFolderPaths&) = delete;
    ~CFolderPaths() = default;

    // Without a trailing slash; empty when the folder cannot be had.
    std::string GetAppDataFolder();
    std::string GetCommonAppDataFolder();
    std::string GetTempFolder();
    // The program's full path, read without truncation; its bare name when that fails.
    std::string GetProgramFile();
    // The program file's folder with its trailing slash.
    std::string GetProgramFolder();
    // The program folder followed by "Styles/".
    std::string GetStylesFolder();

    // Create (when missing) the program's per-user or common folder and make it the current
    // directory. True when the folder exists and was entered. The kept folder (with a trailing
    // slash) is the last of the application-data folder and the program folder that could be
    // entered; empty when neither could.
    bool CreateUserFolder();
    bool CreateCommonFolder();
    std::string GetUserFolder();
    std::string GetCommonFolder();

    // "Vantreco": the version block's company name without its legal form.
    static std::string CompanyFolderName();

  private:
    static bool CreateProgramFolder(const std::string& base, const char* what, std::string& kept);

    std::mutex m_lock;
    bool m_bHaveAppData = false;
    bool m_bHaveCommonAppData = false;
    std::string m_strAppData;
    std::string m_strCommonAppData;
    std::string m_strTemp;
    std::string m_strProgramFile;
    std::string m_strUserFolder;
    std::string m_strCommonFolder;
};

CFolderPaths& GetFolderPaths();

}  // namespace kestrel
