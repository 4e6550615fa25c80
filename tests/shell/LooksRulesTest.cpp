// The looks' rules without a display: the branding file, the web addresses, the splash's text
// sizes and the screen captures' names.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <map>

#include "core/Logfile.h"
#include "core/RegisteredMessages.h"
#include "shell/Branding.h"
#include "shell/CaptureNames.h"
#include "shell/SplashLayout.h"
#include "tests/support/RecordingWindow.h"
#include "tests/support/TempDir.h"

namespace kestrel {
namespace {

void WriteFile(const std::filesystem::path& path, const std::string& text) {
    // The unnamed stream is destroyed at the end of the statement, which flushes and closes the
    // file, so a reader called next finds it complete.
    std::ofstream(path, std::ios::binary) << text;
}

struct BrandingCase {
    const char* what;
    std::string ini;       // empty: no file
    bool pictureDecodes;   // what the picture check says
    std::size_t padBytes;  // added to the file's end
    bool chosen;
    std::string home;
};

// The branding is taken whole or not at all: when the picture fails, the addresses are empty too,
// even if the file names good ones.
TEST(Branding, TheFileCountsOnlyWithAPictureThatDecodes) {
    const std::string good =
        "[Branding]\nHomeUrl = https://maker.example/\r\n"
        "SupportUrl=https://maker.example/help\n; comment\nSplash=logo.png\n";
    const BrandingCase cases[] = {
        {"no file", "", true, 0, false, ""},
        {"a good file", good, true, 0, true, "https://maker.example/"},
        {"keys in any case", "homeurl=http://a.example\nSPLASH=logo.png\n", true, 0, true,
         "http://a.example"},
        {"the picture does not decode", good, false, 0, false, ""},
        {"no picture named", "HomeUrl=https://maker.example/\n", true, 0, false, ""},
        {"a picture in another folder", "Splash=../logo.png\n", true, 0, false, ""},
        {"a picture path", "Splash=/tmp/logo.png\n", true, 0, false, ""},
        {"a picture missing", "Splash=other.png\n", true, 0, false, ""},
        {"a file of 64 KiB", good, true, 64 * 1024 - good.size(), true, "https://maker.example/"},
        {"a file over 64 KiB", good, true, 64 * 1024 - good.size() + 1, false, ""},
    };
    for (const BrandingCase& c : cases) {
        SCOPED_TRACE(c.what);
        const testing::CTempDir folder;
        WriteFile(folder / "logo.png", "picture");
        if (!c.ini.empty()) {
            // The padding is blank lines, so it changes nothing but the size. With 64 * 1024 -
            // good.size() of them the file has exactly 65536 bytes and is accepted; one more byte
            // and it is refused.
            WriteFile(folder / "branding.ini", c.ini + std::string(c.padBytes, '\n'));
        }
        int checks = 0;
        const CBrandingLibrary branding(folder.Path().string() + "/", [&](const std::string& path) {
            ++checks;
            // A path other than the folder's own logo.png fails the case, so names with "../",
            // with a full path or of a missing file must be turned down before the decoder is
            // asked.
            EXPECT_EQ(path, (folder / "logo.png").string());
            return c.pictureDecodes;
        });
        EXPECT_EQ(branding.IsChosen(), c.chosen);
        EXPECT_EQ(branding.GetHomeUrl(), c.home);
        if (c.chosen) {
            EXPECT_EQ(branding.GetSplashPath(), (folder / "logo.png").string());
        } else {
            EXPECT_EQ(branding.GetSupportUrl(), "");
            EXPECT_EQ(branding.GetSplashPath(), "");
        }
        // Zero when the file is refused before the picture matters, one otherwise. The getters
        // have run by now, so they must not decode the picture again.
        EXPECT_LE(checks, 1);
    }
}

TEST(Branding, APictureOverSixteenMebibytesIsNeverDecoded) {
    const testing::CTempDir folder;
    WriteFile(folder / "branding.ini", "Splash=big.png\n");
    WriteFile(folder / "big.png", "");
    // Lengthens the empty file to one byte over the limit without the test writing that much data.
    std::filesystem::resize_file(folder / "big.png", CBrandingLibrary::kMaxPictureBytes + 1);
    bool checked = false;
    // The check would accept the picture, so a refusal can come only from the size, which has to
    // be looked at before decoding.
    const CBrandingLibrary branding(folder.Path().string(), [&](const std::string&) {
        checked = true;
        return true;
    });
    EXPECT_FALSE(checked);
    EXPECT_FALSE(branding.IsChosen());
}

TEST(Branding, OnlyAbsoluteWebAddressesWithAHostAreUsed) {
    const std::map<std::string, bool> cases = {
        {"https://vantreco.example/kestrel", true},
        {"HTTP://example.org", true},
        {"https://user@example.org:8080/path?q#f", true},
        {"https://[::1]/", true},
        {"https://", false},
        {"https:///path", false},
        {"https://:80/", false},
        {"https://[]/", false},
        {"ftp://example.org/", false},
        {"file:///etc/passwd", false},
        {"javascript:alert(1)", false},
        {"example.org", false},
        {"https://example.org/a b", false},
        {"https://example.org/\n", false},
        {"https://example.org/" + std::string(2048 - 20, 'a'), true},
        {"https://example.org/" + std::string(2048 - 19, 'a'), false},
    };
    for (const auto& [url, usable] : cases) {
        EXPECT_EQ(IsUsableWebAddress(url), usable) << url.substr(0, 60);
    }
}

TEST(Branding, ARefusedAddressGivesTheBuiltInOneAndALogLine) {
    testing::CRecordingWindow window;
    GetLogfile().SetWindow(&window);
    window.Take();  // what earlier tests logged
    EXPECT_EQ(ChooseWebAddress("", BuiltInHomeUrl(), "home"), BuiltInHomeUrl());
    EXPECT_EQ(ChooseWebAddress("https://maker.example", BuiltInHomeUrl(), "home"),
              "https://maker.example");
    // An empty address silently means the built-in one, and a usable address is taken as it is; a
    // log line is due only when an address is refused.
    EXPECT_EQ(window.Count(), 0U);
    EXPECT_EQ(ChooseWebAddress("file:///x\nforged line", BuiltInSupportUrl(), "support"),
              BuiltInSupportUrl());
    const auto lines = window.LogLines(RegMsgZUZ::nMsgAddText);
    // The log file object outlives this test while the window is a local. It is detached before
    // the ASSERT below, which can leave the test early and would otherwise leave a pointer to a
    // destroyed window behind.
    GetLogfile().SetWindow(nullptr);
    ASSERT_EQ(lines.size(), 1U);
    // The line break in the refused address is logged as "?", so the text of an address cannot
    // start a log line of its own.
    EXPECT_EQ(lines[0].second,
              "The support address \"file:///x?forged line\" is not a web "
              "address; using \"" +
                  std::string(BuiltInSupportUrl()) + "\"");
    EXPECT_EQ(BuiltInHomeUrl(), "https://vantreco.example/kestrel");
    EXPECT_EQ(BuiltInSupportUrl(), "https://vantreco.example/kestrel/support");
}

// A font whose characters are each `advance` wide per 100 px of size, and 1.2 times the size
// high.
MeasureText FakeFont(double advance) {
    // The width is strictly proportional to the size, so the tests can find the expected size by
    // one division: 12 characters of advance 60 are 720 wide at 100 px and 360 at 50 px. The
    // advance is captured by value because the returned function outlives this call.
    return [advance](const std::string& text, int pixelSize) {
        return TextExtent{advance * static_cast<double>(text.size()) * pixelSize / 100.0,
                          1.2 * pixelSize};
    };
}

TEST(SplashLayout, TheTextsSpanTheirShareOfAnyPicture) {
    const std::string title(12, 't');
    const std::string build(40, 'b');
    for (const auto& [w, h] : {std::pair{480, 270}, std::pair{1000, 600}, std::pair{200, 100}}) {
        SCOPED_TRACE(w);
        const SplashLayout layout =
            CSplashLayout::Compute(w, h, title, FakeFont(60), build, FakeFont(50));
        // 12 characters of 60 at 100 px: 720 wide; the size fills 0.9 x 0.9 of w.
        const int titleSize = static_cast<int>(w * 81.0 / 720.0);
        // For 480 x 270 the title size is 480 * 81 / 720 = 54. Its box starts at 270 / 20 = 13,
        // spans the full width and is 65 high, which is 64.8 rounded up.
        EXPECT_EQ(layout.title, (SplashTextBox{true, titleSize, 0, h / 20, w,
                                               static_cast<int>(std::ceil(1.2 * titleSize))}));
        // 40 characters of 50 are 2000 wide at 100 px. For a width of 480 this gives 12.83, cut to
        // 12, so the box is 15 high and starts at 13 + 65 = 78, right under the title.
        const int buildSize = static_cast<int>(w * 0.9 * 59.4 / 2000.0);
        EXPECT_EQ(layout.buildLine,
                  (SplashTextBox{true, buildSize, 0, h / 20 + layout.title.height, w,
                                 static_cast<int>(std::ceil(1.2 * buildSize))}));
        // The largest whole sizes within 0.81 and 0.5346 of the width.
        EXPECT_LE(12 * 0.6 * titleSize, 0.81 * w);
        EXPECT_GT(12 * 0.6 * (titleSize + 1), 0.81 * w);
        EXPECT_LE(40 * 0.5 * buildSize, 0.5346 * w);
        EXPECT_GT(40 * 0.5 * (buildSize + 1), 0.5346 * w);
    }
}

TEST(SplashLayout, AnUnmeasurableOrTooSmallTextIsLeftOut) {
    // Both fonts report a normal height, so the width alone, zero here and negative below, must be
    // enough to leave a text out.
    const MeasureText nothing = [](const std::string&, int) { return TextExtent{0, 10}; };
    const MeasureText negative = [](const std::string&, int) { return TextExtent{-5, 10}; };
    // The title measures nothing: the build line moves up to the title's place.
    SplashLayout layout = CSplashLayout::Compute(480, 270, "t", nothing, "b", FakeFont(50));
    EXPECT_FALSE(layout.title.shown);
    EXPECT_TRUE(layout.buildLine.shown);
    EXPECT_EQ(layout.buildLine.y, 270 / 20);
    layout = CSplashLayout::Compute(480, 270, "t", negative, "b", negative);
    EXPECT_FALSE(layout.title.shown);
    EXPECT_FALSE(layout.buildLine.shown);
    // A text so long that it would need under a pixel.
    layout = CSplashLayout::Compute(10, 10, std::string(500, 't'), FakeFont(60), "b", FakeFont(50));
    // 500 characters of 60 are 30000 wide at 100 px, so the size would be 10 * 81 / 30000 = 0.027,
    // which truncates to 0. The single "b" still gets 10 px in the same small picture, so each
    // text is judged by itself.
    EXPECT_FALSE(layout.title.shown);
    EXPECT_TRUE(layout.buildLine.shown);
}

TEST(SplashLayout, TitleAndBuildLineComeFromTheVersionBlock) {
    const CVersionInfo version;
    EXPECT_EQ(CSplashLayout::Title(version),
              version.GetProductName() + " v" + version.Query("ProductVersion"));
    const std::string line = CSplashLayout::BuildLine(version);
    const std::string expected = "Build " + std::to_string(GetBuildNumberOfBuild()) + " compiled " +
                                 CompileDateText() + " at " + CompileTimeText();
    // The special build text is optional; the space before it is added only when there is one, so
    // the line never ends in a blank.
    const std::string special = version.Query("SpecialBuild");
    EXPECT_EQ(line, special.empty() ? expected : expected + " " + special);
}

TEST(CaptureNames, TheLocalTimeThenANumberForEachNameTakenInTheSameSecond) {
    std::tm time{};
    // std::tm counts years from 1900 and months from 0, so month 0 must come out as 01 here and
    // month 11 as 12 below. The one-digit values check that each field is padded with zeros.
    time.tm_year = 2026 - 1900;
    time.tm_mon = 0;
    time.tm_mday = 5;
    time.tm_hour = 9;
    time.tm_min = 3;
    time.tm_sec = 7;
    // Number 1 stands for the plain name without a suffix, so the first repeat within a second is
    // "-2" and not "-1".
    EXPECT_EQ(ScreenCaptureFileName(time, 1), "Screenshot-2026-01-05-090307.png");
    EXPECT_EQ(ScreenCaptureFileName(time, 2), "Screenshot-2026-01-05-090307-2.png");
    EXPECT_EQ(ScreenCaptureFileName(time, 10), "Screenshot-2026-01-05-090307-10.png");
    time.tm_hour = 23;
    time.tm_min = 59;
    time.tm_sec = 59;
    time.tm_mon = 11;
    time.tm_mday = 31;
    EXPECT_EQ(ScreenCaptureFileName(time, 1), "Screenshot-2026-12-31-235959.png");
}

}  // namespace
}  // namespace kestrel
