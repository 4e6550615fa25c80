/*
 * Runs the open and save dialogs as a user would, on real files in a temporary folder. DoModal()
 * blocks in its own event loop, so each test queues the user's actions with WhenShown() before
 * calling it. Afterwards the result code and m_strPath are checked. The conversion of filter
 * strings and the listing of files are tested without a modal loop.
 */
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QApplication>
#include <QLineEdit>
#include <QListView>
#include <QMessageBox>
#include <QTest>
#include <QTimer>
#include <fstream>
#include <functional>

#include "controls/ui/MyFileDialog.h"
#include "tests/support/TempDir.h"

namespace kestrel {
namespace {

// Label and pattern alternate, separated by "|", and a double "|" ends the list.
constexpr const char* kFilter = "Definition Files (*.xml)|*.xml|All Files (*.*)|*.*||";

void Touch(const std::filesystem::path& path) {
    std::ofstream(path) << "x";
}

QString Q(const std::filesystem::path& path) {
    return QString::fromStdString(path.string());
}

// Runs what the user would do once the dialog's own event loop is running.
void WhenShown(const std::function<void()>& act) {
    // A zero timer fires only when an event loop runs, so this must be called before DoModal(),
    // never after it.
    QTimer::singleShot(0, act);
}

TEST(MyFileDialog, TurnsFilterPairsIntoQtNameFilters) {
    EXPECT_EQ(NameFiltersFromPairs(QString::fromLatin1(kFilter)),
              (QStringList{QStringLiteral("Definition Files (*.xml)"),
                           QStringLiteral("All Files (*.*)")}));
    // Several patterns are separated by ";" here but by spaces in Qt. A label without its patterns
    // gets them in brackets, while one that already shows them, as above, is not given them twice.
    EXPECT_EQ(NameFiltersFromPairs(QStringLiteral("Pictures|*.png;*.bmp||")),
              QStringList{QStringLiteral("Pictures (*.png *.bmp)")});
    EXPECT_TRUE(NameFiltersFromPairs(QString()).isEmpty());
}

TEST(MyFileDialog, CancelKeepsThePathAndOkTakesTheChosenOne) {
    const testing::CTempDir folder;
    Touch(folder / "chosen.xml");
    const QString initial = Q(folder / "start.xml");
    {
        CMyFileDialogOpen dialog(initial, QString::fromLatin1(kFilter), QStringLiteral("Open"));
        EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Open"));
        WhenShown([&dialog] { dialog.reject(); });
        EXPECT_EQ(dialog.DoModal(), QDialog::Rejected);
        // The path stays as it was given, although no file of that name was created.
        EXPECT_EQ(dialog.m_strPath, initial);
    }
    {
        CMyFileDialogOpen dialog(initial, QString::fromLatin1(kFilter));
        WhenShown([&dialog] {
            dialog.selectFile(QStringLiteral("chosen.xml"));
            // Called by name because accept() is protected in QFileDialog.
            QMetaObject::invokeMethod(&dialog, "accept");
        });
        EXPECT_EQ(dialog.DoModal(), QDialog::Accepted);
        EXPECT_EQ(dialog.m_strPath, Q(folder / "chosen.xml"));
    }
}

TEST(MyFileDialog, OpenListsFilesWhateverTheCaseOfTheirExtension) {
    const testing::CTempDir folder;
    Touch(folder / "DEFS.XML");
    Touch(folder / "notes.txt");
    CMyFileDialogOpen dialog(Q(folder / "x.xml"), QString::fromLatin1(kFilter));
    dialog.show();
    // "listView" is the object name inside Qt's own dialog, so this works only while that dialog
    // is used and not the platform's native one.
    auto* view = dialog.findChild<QListView*>(QStringLiteral("listView"));
    ASSERT_NE(view, nullptr);
    auto names = [view] {
        QStringList shown;
        const QModelIndex root = view->rootIndex();
        for (int row = 0; row < view->model()->rowCount(root); ++row) {
            shown << view->model()->index(row, 0, root).data().toString();
        }
        return shown;
    };
    // Qt reads the folder in the background, so the names arrive some time after show(). This wait
    // also gives the next check its meaning, since a list still empty would lack "notes.txt" too.
    EXPECT_TRUE(
        QTest::qWaitFor([&] { return names().contains(QStringLiteral("DEFS.XML")); }, 20000))
        << names().join(QLatin1Char(' ')).toStdString();
    EXPECT_FALSE(names().contains(QStringLiteral("notes.txt")));
    dialog.hide();
}

TEST(MyFileDialog, SaveAsksBeforeOverwritingAFile) {
    const testing::CTempDir folder;
    Touch(folder / "taken.xml");
    CMyFileDialogSave dialog(Q(folder / "taken.xml"), QString::fromLatin1(kFilter),
                             QStringLiteral("Save"));
    bool asked = false;
    WhenShown([&] {
        // The first attempt is answered No: the dialog stays; the second Yes: it closes.
        for (const auto answer : {QMessageBox::No, QMessageBox::Yes}) {
            // The answer is queued before accept() is called, because accept() blocks in the
            // question's own loop. The timer fires in there, finds the message box as the active
            // modal widget and clicks its button.
            QTimer::singleShot(0, [&asked, answer] {
                if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
                    box != nullptr) {
                    asked = true;
                    box->button(answer)->click();
                }
            });
            QMetaObject::invokeMethod(&dialog, "accept");
            if (answer == QMessageBox::No) {
                EXPECT_TRUE(dialog.isVisible());
            }
        }
    });
    // The "No" left the loop running; the "Yes" lets accept() go through and ends it.
    EXPECT_EQ(dialog.DoModal(), QDialog::Accepted);
    EXPECT_TRUE(asked);
    EXPECT_EQ(dialog.m_strPath, Q(folder / "taken.xml"));
}

}  // namespace
}  // namespace kestrel
