// A smoke test of both definition dialogs on a real X server, as a user runs them: the list,
// Edit, a frequency typed into a channel, "Save and Exit" in the editor and in the list, and the
// file then holds the frequency.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QImage>
#include <QTest>
#include <QTimer>
#include <filesystem>

#include "controls/ui/FrequencyEdit.h"
#include "controls/ui/MyListCtrl.h"
#include "definitions/ChannelDefns.h"
#include "definitions/ChannelDefnsDlgModel.h"
#include "definitions/ui/ChannelDefnDlg.h"
#include "definitions/ui/ChannelDefnsDlg.h"
#include "definitions/ui/DefnDialogHost.h"
#include "tests/definitions/ui/DefnDialogTestSupport.h"

namespace kestrel {
namespace {

// The mean colour of a row's image in the grid as the screen shows it.
QColor ImageColour(CMyListCtrl& grid, int row) {
    const QRect cell = grid.visualItemRect(grid.topLevelItem(row));
    const QImage shown =
        grid.viewport()->grab(QRect(cell.left(), cell.top(), 22, cell.height())).toImage();
    long red = 0;
    long green = 0;
    long count = 0;
    for (int y = 0; y < shown.height(); ++y) {
        for (int x = 0; x < shown.width(); ++x) {
            const QColor pixel = shown.pixelColor(x, y);
            if (std::abs(pixel.red() - pixel.green()) > 40) {  // coloured, not background
                red += pixel.red();
                green += pixel.green();
                ++count;
            }
        }
    }
    return count == 0 ? QColor() : QColor(int(red / count), int(green / count), 0);
}

TEST(DefnDialogsOnX, EditAFrequencyAndSaveBothDialogs) {
    if (QApplication::instance() == nullptr) {
        GTEST_SKIP() << "no X server (KESTREL_TEST_DISPLAY is not set)";
    }
    CChannelDefn net;
    net.m_strTitle = "Net";
    CDefnChannel on;
    on.m_bEnable = true;
    on.m_nFrequency = 7050000;
    net.AddChannel(on);
    CChannelDefns& program = GetChannelDefns();
    program.Clear();
    program.Add(net);
    ASSERT_TRUE(program.Save().Ok());

    bool editorSeen = false;
    QColor tick;
    QColor cross;
    QTimer::singleShot(0, [&] {
        auto* list = qobject_cast<CChannelDefnsDlg*>(QApplication::activeModalWidget());
        ASSERT_NE(list, nullptr);
        testing::SaveGrab(*list, "xvfb-channel-definitions-list");
        QTimer::singleShot(0, [&] {
            auto* editor = qobject_cast<CChannelDefnDlg*>(QApplication::activeModalWidget());
            ASSERT_NE(editor, nullptr);
            editorSeen = true;
            editor->Grid()->setCurrentItem(editor->Grid()->topLevelItem(1));
            CFrequencyEdit* field = editor->FrequencyEdit();
            QTest::mouseClick(field, Qt::LeftButton);  // an empty field: the caret at the start
            QTest::keyClicks(field, "14.25");
            QCoreApplication::sendPostedEvents();
            EXPECT_EQ(field->text(), "__14.250000 MHz");
            tick = ImageColour(*editor->Grid(), 0);
            cross = ImageColour(*editor->Grid(), 2);  // not the selected row
            testing::SaveGrab(*editor, "xvfb-channel-definition-dialog");
            editor->Commands().front()->trigger();  // Save and Exit
        });
        list->List()->setCurrentItem(list->List()->topLevelItem(0));
        list->Commands().at(4)->trigger();    // Edit
        list->Commands().front()->trigger();  // Save and Exit
    });
    CDefnsWriter writer(CChannelDefnsDlgModel::OwnFilePath());
    EXPECT_TRUE(EditChannelDefns(nullptr, writer));
    EXPECT_TRUE(editorSeen);

    CChannelDefns read;
    ASSERT_TRUE(read.LoadFile(CChannelDefnsDlgModel::OwnFilePath()).Ok());
    ASSERT_EQ(read.GetCount(), 1U);
    ASSERT_EQ(read.GetAt(0)->GetChannelCount(), 100U);
    EXPECT_EQ(read.GetAt(0)->GetChannel(1)->m_nFrequency, 14250000U);
    EXPECT_EQ(read.GetAt(0)->GetChannel(0)->m_nFrequency, 7050000U);

    ASSERT_TRUE(tick.isValid() && cross.isValid());
    EXPECT_GT(tick.green(), tick.red());
    EXPECT_GT(cross.red(), cross.green());
    program.Clear();
    std::filesystem::remove(CChannelDefnsDlgModel::OwnFilePath());
}

}  // namespace
}  // namespace kestrel
