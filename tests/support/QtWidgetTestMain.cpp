// Runs widget tests inside a QApplication on Qt's offscreen platform, with the settings and the
// per-user data pointed at a fresh temporary folder (Qt reads XDG_CONFIG_HOME once, so both are
// set before Qt starts).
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
    setenv("QT_QPA_PLATFORM", "offscreen", 1);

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
