// Runs the definition dialog tests inside a QApplication with the settings and the per-user
// folder in fresh temporary folders (both are read once, so they are set before anything starts).
#include <gtest/gtest.h>

#include <QApplication>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>

#include "core/FolderPaths.h"

int main(int argc, char** argv) {
    const char* base = std::getenv("TMPDIR");
    std::string pattern = std::string(base != nullptr ? base : "/tmp") + "/kestrel-defn-ui.XXXXXX";
    if (mkdtemp(pattern.data()) == nullptr) {
        return 1;
    }
    setenv("XDG_CONFIG_HOME", (pattern + "/config").c_str(), 1);
    setenv("XDG_DATA_HOME", (pattern + "/data").c_str(), 1);
    // The smoke tests on a real X server run only where the test services started one; without
    // it there is no application and they skip themselves.
    const char* platform = std::getenv("QT_QPA_PLATFORM");
    const bool onX = platform != nullptr && std::string(platform) == "xcb";
    const char* display = std::getenv("KESTREL_TEST_DISPLAY");
    if (onX && display != nullptr) {
        setenv("DISPLAY", display, 1);
    } else if (!onX) {
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
    }
    const std::filesystem::path start = std::filesystem::current_path();
    if (!kestrel::GetFolderPaths().CreateUserFolder()) {
        return 1;
    }
    std::filesystem::current_path(start);

    int result = 1;
    testing::InitGoogleTest(&argc, argv);
    if (!onX || display != nullptr) {
        const QApplication app(argc, argv);
        result = RUN_ALL_TESTS();
    } else {
        result = RUN_ALL_TESTS();
    }
    std::error_code ignored;
    std::filesystem::remove_all(pattern, ignored);
    return result;
}
