/*
 * Finds the program's folders from the environment, the password database and /proc, and makes its
 * own folders inside two of them. The path getters keep their result under m_lock, whereas
 * GetUserFolder and GetCommonFolder only hand out what the last CreateUserFolder or
 * CreateCommonFolder stored, so they are empty before that call. Both of those go through
 * CreateProgramFolder, which changes the current directory of the whole process: the last folder
 * entered decides where relative paths lead.
 */
#include "core/FolderPaths.h"

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <string_view>
#include <system_error>
#include <vector>

#include "core/Logfile.h"
#include "core/VersionInfo.h"
#include "core/Win32Error.h"

namespace kestrel {
namespace {

constexpr const char* kLogSource = "Folders";

std::string Environment(const char* name) {
    const char* value = std::getenv(name);
    return value != nullptr ? value : "";
}

// An absolute folder without trailing slashes; empty for a relative path or the root itself.
std::string UsableFolder(std::string path) {
    if (path.empty() || path.front() != '/') {
        return {};
    }
    // "/data//" becomes "/data", while "/" and "//" are eaten up entirely and come out empty,
    // which the callers take as no folder.
    while (!path.empty() && path.back() == '/') {
        path.pop_back();
    }
    return path;
}

std::string HomeFolder() {
    std::string home = UsableFolder(Environment("HOME"));
    if (!home.empty()) {
        return home;
    }
    // Fallback for a missing or unusable HOME. getpwuid_r puts the strings of the entry into this
    // buffer, so it has to live until pw_dir has been copied.
    std::vector<char> buffer(16384);
    passwd entry{};
    passwd* found = nullptr;
    if (getpwuid_r(geteuid(), &entry, buffer.data(), buffer.size(), &found) == 0 &&
        found != nullptr && found->pw_dir != nullptr) {
        home = UsableFolder(found->pw_dir);
    }
    return home;
}

bool IsWritableFolder(const std::string& path) {
    struct stat status {};
    return stat(path.c_str(), &status) == 0 && S_ISDIR(status.st_mode) &&
           access(path.c_str(), W_OK) == 0;
}

std::string ReadProgramFile() {
    std::vector<char> buffer(256);
    for (;;) {
        const ssize_t length = readlink("/proc/self/exe", buffer.data(), buffer.size());
        if (length < 0) {
            GetLogfile().Write(kLogSource, "Error reading the program's path - %s",
                               CWin32Error().Text().c_str());
            return program_invocation_short_name;
        }
        // readlink adds no terminator and does not report a cut, so a result that fills the buffer
        // counts as cut: 255 bytes in a buffer of 256 are accepted, 256 lead to another try with
        // 512.
        if (static_cast<std::size_t>(length) < buffer.size()) {
            return std::string(buffer.data(), static_cast<std::size_t>(length));
        }
        buffer.resize(buffer.size() * 2);
    }
}

}  // namespace

CFolderPaths& GetFolderPaths() {
    static CFolderPaths paths;
    return paths;
}

std::string CFolderPaths::GetAppDataFolder() {
    const std::lock_guard<std::mutex> guard(m_lock);
    // The flag, not the text, records that the search was made. It is set first, so an empty
    // result is kept as well and its log line is written once.
    if (!m_bHaveAppData) {
        m_bHaveAppData = true;
        m_strAppData = UsableFolder(Environment("XDG_DATA_HOME"));
        if (m_strAppData.empty()) {
            const std::string home = HomeFolder();
            m_strAppData = home.empty() ? std::string() : home + "/.local/share";
        }
        if (m_strAppData.empty()) {
            GetLogfile().WriteText(kLogSource,
                                   "No per-user data folder: neither XDG_DATA_HOME nor a home "
                                   "folder is set");
        }
    }
    return m_strAppData;
}

std::string CFolderPaths::GetCommonAppDataFolder() {
    const std::lock_guard<std::mutex> guard(m_lock);
    if (!m_bHaveCommonAppData) {
        m_bHaveCommonAppData = true;
        std::string dirs = Environment("XDG_DATA_DIRS");
        if (dirs.empty()) {
            dirs = "/usr/local/share/:/usr/share/";
        }
        std::string_view rest = dirs;
        // Walks the list up to the first writable folder; empty and relative entries come back
        // empty from UsableFolder and are passed over. At the last entry colon is npos, so substr
        // takes all that is left and rest becomes empty, which ends the loop.
        while (m_strCommonAppData.empty() && !rest.empty()) {
            const std::size_t colon = rest.find(':');
            const std::string folder = UsableFolder(std::string(rest.substr(0, colon)));
            rest = colon == std::string_view::npos ? std::string_view() : rest.substr(colon + 1);
            if (!folder.empty() && IsWritableFolder(folder)) {
                m_strCommonAppData = folder;
            }
        }
        if (m_strCommonAppData.empty()) {
            GetLogfile().Write(kLogSource, "No writable common data folder in %s; skipped",
                               dirs.c_str());
        }
    }
    return m_strCommonAppData;
}

std::string CFolderPaths::GetTempFolder() {
    const std::lock_guard<std::mutex> guard(m_lock);
    // No flag is needed here, because the fallback ensures that the kept text is not empty after
    // the first request.
    if (m_strTemp.empty()) {
        // Like the other folders: absolute, without a trailing slash, never the root itself.
        m_strTemp = UsableFolder(Environment("TMPDIR"));
        if (m_strTemp.empty()) {
            m_strTemp = "/tmp";
        }
    }
    return m_strTemp;
}

std::string CFolderPaths::GetProgramFile() {
    const std::lock_guard<std::mutex> guard(m_lock);
    if (m_strProgramFile.empty()) {
        m_strProgramFile = ReadProgramFile();
    }
    return m_strProgramFile;
}

std::string CFolderPaths::GetProgramFolder() {
    // GetProgramFile takes m_lock itself and the mutex is not recursive, so this method must not
    // hold it.
    const std::string file = GetProgramFile();
    const std::size_t slash = file.find_last_of('/');
    return slash == std::string::npos ? file : file.substr(0, slash + 1);
}

std::string CFolderPaths::GetStylesFolder() {
    return GetProgramFolder() + "Styles/";
}

// Cuts at the last blank only: "One Two Ltd" gives "One Two", and a name without a blank stays
// whole.
std::string CFolderPaths::CompanyFolderName() {
    const std::string company = CVersionInfo().Query("CompanyName");
    const std::size_t blank = company.find_last_of(' ');
    return blank == std::string::npos ? company : company.substr(0, blank);
}

bool CFolderPaths::CreateUserFolder() {
    // The base is fetched before m_lock is taken, since the getter locks it too, and the
    // file-system work runs unlocked. The kept folder is stored even on failure, so it then holds
    // the base folder or nothing.
    const std::string base = GetAppDataFolder();
    std::string kept;
    const bool created = CreateProgramFolder(base, "per-user", kept);
    const std::lock_guard<std::mutex> guard(m_lock);
    m_strUserFolder = kept;
    return created;
}

bool CFolderPaths::CreateCommonFolder() {
    const std::string base = GetCommonAppDataFolder();
    std::string kept;
    const bool created = CreateProgramFolder(base, "common", kept);
    const std::lock_guard<std::mutex> guard(m_lock);
    m_strCommonFolder = kept;
    return created;
}

std::string CFolderPaths::GetUserFolder() {
    const std::lock_guard<std::mutex> guard(m_lock);
    return m_strUserFolder;
}

std::string CFolderPaths::GetCommonFolder() {
    const std::lock_guard<std::mutex> guard(m_lock);
    return m_strCommonFolder;
}

bool CFolderPaths::CreateProgramFolder(const std::string& base, const char* what,
                                       std::string& kept) {
    kept.clear();
    const std::string company = CompanyFolderName();
    // An empty base would put the program folder directly under the filesystem root, so it is
    // refused before any path is formed.
    if (base.empty() || company.empty()) {
        GetLogfile().Write(kLogSource,
                           "The program's %s folder cannot be made: no folder to make "
                           "it in",
                           what);
        return false;
    }
    const std::string folder = base + "/" + company + "/";
    std::error_code error;
    std::filesystem::create_directories(folder, error);
    // Not a reason to return: the attempt to enter the folders below decides the outcome, and an
    // existing folder is no error here.
    if (error) {
        GetLogfile().Write(kLogSource, "Error creating folder %s - %s", folder.c_str(),
                           error.message().c_str());
    }
    // The current directory ends up in the program folder, or in its parent when that is all
    // that can be entered.
    bool entered = false;
    // The order matters, as each folder entered overwrites kept. With base "/home/u/share",
    // entering only the first leaves kept at "/home/u/share/" and entered false; entering the
    // second makes kept the program folder and entered true.
    for (const std::string& candidate : {base + "/", folder}) {
        if (chdir(candidate.c_str()) == 0) {
            kept = candidate;
            entered = candidate == folder;
        } else {
            GetLogfile().Write(kLogSource, "Error entering folder %s - %s", candidate.c_str(),
                               CWin32Error().Text().c_str());
        }
    }
    return entered;
}

}  // namespace kestrel
