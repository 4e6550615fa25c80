// Runs widget tests inside a QApplication on Qt's offscreen platform (or on the X server a
// smoke test names), with the settings, the per-user data and TEMP in a fresh temporary folder:
// Qt and the folder paths read the environment once, so it is set before either starts.
#include <gtest/gtest.h>

#include <QApplication>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>

int main(int argc, char** argv) {
    const char* base = std::getenv("TMPDIR");
    std::string root = std::string(base != nullptr ? base : "/tmp") + "/kestrel-widgets.XXXXXX";
    if (mkdtemp(root.data()) == nullptr) {
        return 1;
    }
    for (const char* name : {"config", "data", "tmp"}) {
        std::filesystem::create_directory(root + "/" + name);
    }
    setenv("XDG_CONFIG_HOME", (root + "/config").c_str(), 1);
    setenv("XDG_DATA_HOME", (root + "/data").c_str(), 1);
    setenv("TMPDIR", (root + "/tmp").c_str(), 1);
    // Smoke tests ask for the X server of the test services; without one they run offscreen
    // and skip themselves.
    const char* display = std::getenv("KESTREL_TEST_DISPLAY");
    const char* platform = std::getenv("QT_QPA_PLATFORM");
    if (platform != nullptr && std::string(platform) == "xcb" && display != nullptr) {
        setenv("DISPLAY", display, 1);
    } else {
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
    }

    const QApplication app(argc, argv);
    testing::InitGoogleTest(&argc, argv);
    const int result = RUN_ALL_TESTS();

    std::error_code ignored;
    std::filesystem::remove_all(root, ignored);
    return result;
}
