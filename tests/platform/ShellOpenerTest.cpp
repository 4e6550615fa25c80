/*
 * Checks how a target string is opened through the desktop, or refused, and what the user is told
 * when that fails. The fixture puts a recording opener in place of the real one, so the URLs that
 * get past the checks are collected in memory and the desktop is not called. Calls that may show
 * an error go through BoxOf, which reads the modal message box from inside its own event loop and
 * closes it. A QApplication must exist before these tests run.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QMessageBox>
#include <QTimer>
#include <fstream>
#include <vector>

#include "platform/ShellOpener.h"
#include "tests/support/QtPrint.h"
#include "tests/support/TempDir.h"

namespace kestrel {
namespace {

// Records what it is asked to open and answers as told.
class CRecordingOpener : public IShellOpener {
  public:
    bool Open(const QUrl& url) override {
        opened.push_back(url);
        // The URL is recorded even when the answer is false, so a start that fails still counts as
        // handed over.
        return starts;
    }
    std::vector<QUrl> opened;
    bool starts = true;
};

class ShellOpenerTest : public ::testing::Test {
  protected:
    ShellOpenerTest() {
        std::ofstream(m_folder / "manual.pdf") << "%PDF";
        // The opener is shared by the whole program and this one belongs to the fixture, so the
        // destructor takes it out again before the member dies.
        SetShellOpener(&m_opener);
    }
    ~ShellOpenerTest() override { SetShellOpener(nullptr); }

    QString Path(const char* name) const {
        return QString::fromStdString((m_folder / name).string());
    }

    // Runs the call and returns the box it showed (caption, text, plain or not), closing it.
    struct Box {
        QString caption;
        QString text;
        bool plain = false;
        bool critical = false;
    };
    // A modal box blocks its caller, so the reading has to be queued before the call and runs when
    // the box starts its event loop. Accepting the box lets the call return. The result stays
    // empty when the call shows no box. The timer fires once, so a call may show one box at most.
    template <typename Call>
    std::optional<Box> BoxOf(Call call) {
        std::optional<Box> seen;
        QTimer::singleShot(0, [&seen] {
            if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
                // The values are copied out before accept, because the box may be gone once the
                // call goes on.
                seen = Box{box->windowTitle(), box->text(), box->textFormat() == Qt::PlainText,
                           box->icon() == QMessageBox::Critical};
                box->accept();
            }
        });
        call();
        return seen;
    }

    testing::CTempDir m_folder;
    CRecordingOpener m_opener;
};

TEST_F(ShellOpenerTest, OpensLocalFilesAndWebAddressesOnlyAndRefusesTheRest) {
    const QString manual = Path("manual.pdf");
    struct Case {
        QString target;
        ShellOpenResult result;
        QUrl opened;  // empty: nothing handed to the desktop
    };
    const std::vector<Case> cases = {
        {manual, ShellOpenResult::kOpened, QUrl::fromLocalFile(manual)},
        {QUrl::fromLocalFile(manual).toString(), ShellOpenResult::kOpened,
         QUrl::fromLocalFile(manual)},
        {QStringLiteral("https://example.org/help?x=1"), ShellOpenResult::kOpened,
         QUrl(QStringLiteral("https://example.org/help?x=1"))},
        {QStringLiteral("HTTP://example.org"), ShellOpenResult::kOpened,
         QUrl(QStringLiteral("HTTP://example.org"))},
        {Path("missing.pdf"), ShellOpenResult::kFileNotFound, {}},
        {QString(), ShellOpenResult::kFileNotFound, {}},
        {QStringLiteral("ftp://example.org/file"), ShellOpenResult::kNoAssociation, {}},
        {QStringLiteral("javascript:alert(1)"), ShellOpenResult::kNoAssociation, {}},
        {QStringLiteral("mailto:someone@example.org"), ShellOpenResult::kNoAssociation, {}},
        {QStringLiteral("http://"), ShellOpenResult::kNoAssociation, {}},
        {QStringLiteral("smb://server/share/file.pdf"), ShellOpenResult::kNoAssociation, {}},
    };
    for (const Case& c : cases) {
        // The recorder keeps adding, so without this the size check below would count earlier
        // cases too.
        m_opener.opened.clear();
        EXPECT_EQ(OpenTarget(c.target), c.result) << c.target.toStdString();
        if (c.opened.isEmpty()) {
            EXPECT_TRUE(m_opener.opened.empty()) << c.target.toStdString();
        } else {
            // Stops the test here if nothing was recorded, since the next line reads the first
            // element.
            ASSERT_EQ(m_opener.opened.size(), 1U) << c.target.toStdString();
            EXPECT_EQ(m_opener.opened[0], c.opened);
        }
    }
}

TEST_F(ShellOpenerTest, ARelativePathIsOpenedByItsAbsoluteUrl) {
    // The current directory belongs to the whole process. It is put back before the ASSERT, which
    // could leave the test early; the EXPECT in between does not return.
    const QString previous = QDir::currentPath();
    QDir::setCurrent(Path(""));
    EXPECT_EQ(OpenTarget(QStringLiteral("manual.pdf")), ShellOpenResult::kOpened);
    QDir::setCurrent(previous);
    ASSERT_EQ(m_opener.opened.size(), 1U);
    EXPECT_EQ(m_opener.opened[0], QUrl::fromLocalFile(Path("manual.pdf")));
}

TEST_F(ShellOpenerTest, AMissingFileShowsFileNotFound) {
    const QString missing = Path("missing.pdf");
    const auto box = BoxOf([&] { ShellOpen(nullptr, missing); });
    ASSERT_TRUE(box.has_value());
    EXPECT_EQ(box->caption, QStringLiteral("Error"));
    EXPECT_EQ(
        box->text,
        QStringLiteral("Error starting / opening \"%1\" -\n \nThe specified file was not found.")
            .arg(missing));
    // The text contains the target as given, so plain format keeps Qt from reading markup in it.
    EXPECT_TRUE(box->plain);
    EXPECT_TRUE(box->critical);
}

TEST_F(ShellOpenerTest, ARefusedAddressOrAnOpenerThatDoesNotStartShowsNoAssociation) {
    // The tags in this address would vanish from the box if the text were shown as rich text.
    const QString refused = QStringLiteral("ftp://<b>example</b>.org/");
    const QString noAssociation = ShellOpenErrorText(ShellOpenResult::kNoAssociation);
    // Starts as the opposite of the expected answer, so the check below proves that the call set
    // it.
    bool opened = true;
    auto box = BoxOf([&] { opened = OpenWithShell(nullptr, refused); });
    EXPECT_FALSE(opened);
    ASSERT_TRUE(box.has_value());
    EXPECT_EQ(box->caption, QStringLiteral("Error"));
    // The two-argument arg fills both places in one pass, so a percent sign in the target is not
    // taken for a place marker.
    EXPECT_EQ(box->text,
              QStringLiteral("Error displaying \"%1\" -\n \n%2").arg(refused, noAssociation));
    EXPECT_TRUE(box->plain);
    EXPECT_TRUE(m_opener.opened.empty());
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);  // the wait cursor is gone

    // An https address passes the checks, so the error now comes from the opener's false answer
    // and not from a refusal.
    m_opener.starts = false;
    box = BoxOf([&] { ShellOpen(nullptr, QStringLiteral("https://example.org/")); });
    ASSERT_TRUE(box.has_value());
    EXPECT_TRUE(box->text.endsWith(noAssociation));

    m_opener.starts = true;
    box = BoxOf([&] { opened = OpenWithShell(nullptr, Path("manual.pdf")); });
    EXPECT_TRUE(opened);
    EXPECT_FALSE(box.has_value());
}

}  // namespace
}  // namespace kestrel
