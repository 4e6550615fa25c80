// Runs widget tests inside a QApplication on Qt's offscreen platform (or, for a smoke test, on
// the X server the test services name), with the settings, the per-user data, HOME and TEMP
// pointed at a fresh temporary folder (Qt and the folder paths read them once, so they are set
// before either starts).
#include <gtest/gtest.h>

#include <QApplication>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>

int main(int argc, char** argv) {
    const char* base = std::getenv("TMPDIR");
    std::string folder = std::string(base != nullptr ? base : "/tmp") + "/kestrel-widgets.XXXXXX";
    if (mkdtemp(folder.data()) == nullptr) {
        return 1;
    }
    setenv("XDG_CONFIG_HOME", (folder + "/config").c_str(), 1);
    setenv("XDG_DATA_HOME", (folder + "/data").c_str(), 1);
    std::filesystem::create_directory(folder + "/home");
    setenv("HOME", (folder + "/home").c_str(), 1);
    std::filesystem::create_directory(folder + "/tmp");
    setenv("TMPDIR", (folder + "/tmp").c_str(), 1);
    // Smoke tests ask for the test services' X server; without one they run offscreen and skip.
    // An offscreen platform with options (its screens from a file) stays as it is.
    const char* display = std::getenv("KESTREL_TEST_DISPLAY");
    const char* platform = std::getenv("QT_QPA_PLATFORM");
    const std::string platformName = platform != nullptr ? platform : "";
    if (platformName == "xcb" && display != nullptr) {
        setenv("DISPLAY", display, 1);
    } else if (!platformName.starts_with("offscreen:")) {
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
    }

    int result = 1;
    {
        const QApplication app(argc, argv);
        testing::InitGoogleTest(&argc, argv);
        result = RUN_ALL_TESTS();
    }
    std::error_code ignored;
    std::filesystem::remove_all(folder, ignored);
    return result;
}
