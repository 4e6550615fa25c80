// Runs widget tests inside a QApplication on the offscreen platform, with the settings pointed
// at a fresh temporary folder (Qt reads XDG_CONFIG_HOME once, so it is set before Qt starts).
#include <gtest/gtest.h>

#include <QApplication>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>

int main(int argc, char** argv) {
    const char* base = std::getenv("TMPDIR");
    std::string pattern = std::string(base != nullptr ? base : "/tmp") + "/kestrel-widgets.XXXXXX";
    if (mkdtemp(pattern.data()) == nullptr) {
        return 1;
    }
    setenv("XDG_CONFIG_HOME", pattern.c_str(), 1);
    setenv("QT_QPA_PLATFORM", "offscreen", 1);

    QApplication app(argc, argv);
    testing::InitGoogleTest(&argc, argv);
    const int result = RUN_ALL_TESTS();

    std::error_code ignored;
    std::filesystem::remove_all(pattern, ignored);
    return result;
}
