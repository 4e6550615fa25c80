// Which set of the list the grid shows: chosen by command or by the stored title, a choice that
// finds no set, the list edited under the choice, and the outcome of a save that comes back after
// the chooser has gone.
#include "display/ChannelSetChooser.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "tests/display/GridFakes.h"
#include "tests/display/GridSets.h"
#include "tests/support/PumpedCallQueue.h"
#include "tests/support/TempDir.h"

namespace kestrel {
namespace {

using testing::MakeSet;

// Runs the chooser against a three-set list held in memory, with settings and panes that record
// what it stores and shows. Commands count up from 5100, so 5101 picks index 1, while id 0 falls
// back on the stored title. Two sets share the title "Evening", so a title alone can't reach the
// last one.
class ChannelSetChooserTest : public ::testing::Test {
  protected:
    ChannelSetChooserTest() {
        m_defns.Add(MakeSet("Evening", {{.frequency = 7050000}}));
        m_defns.Add(MakeSet("Net", {{.frequency = 3600000}}));
        m_defns.Add(MakeSet("Evening", {{.frequency = 14070000}}));
        m_chooser.SetPanes(m_panes);
    }

    testing::CTempDir m_dir;
    CChannelDefns m_defns;
    testing::CMemoryGridSettings m_settings;
    testing::CRecordingPanes m_panes;
    testing::CPumpedCallQueue m_ui;
    CDefnsWriter m_writer{(m_dir / "KestrelChannelDefns.xml").string()};
    // Declared last because it is built from the members above: they exist before it and are
    // destroyed after it.
    CChannelSetChooser m_chooser{m_defns, m_writer, m_settings, m_ui};
};

TEST_F(ChannelSetChooserTest, ChoosesByCommandOrByTheStoredTitle) {
    struct Case {
        const char* what;
        std::string stored;
        int id;
        // Index expected in m_defns; nullopt also means Choose returns null and neither the
        // settings nor the panes are touched.
        std::optional<std::size_t> chosen;
    };
    const Case cases[] = {
        {"the stored title", "Net", 0, 1},
        {"twin titles: the first", "Evening", 0, 0},
        {"a title that differs in case", "net", 0, std::nullopt},
        {"no title stored", "", 0, std::nullopt},
        {"by command", "Net", 5102, 2},
        {"a command past the list", "Net", 5103, std::nullopt},
    };
    for (const Case& c : cases) {
        // A new chooser for each case, so no earlier choice can stand in for one that finds
        // nothing.
        CChannelSetChooser chooser(m_defns, m_writer, m_settings, m_ui);
        testing::CRecordingPanes panes;
        chooser.SetPanes(panes);
        // The settings are shared by all the cases and a successful choice writes to them, so the
        // title is set again each time.
        m_settings.selectionTitle = c.stored;
        const CChannelDefn* set = chooser.Choose(c.id);
        EXPECT_EQ(chooser.Chosen(), c.chosen) << c.what;
        if (c.chosen) {
            EXPECT_EQ(set, m_defns.GetAt(*c.chosen)) << c.what;
            const std::string& title = m_defns.GetAt(*c.chosen)->m_strTitle;
            EXPECT_EQ(m_settings.selectionTitle, title) << c.what;
            EXPECT_EQ(panes.shownTitle, title) << c.what;
        } else {
            EXPECT_EQ(set, nullptr) << c.what;
            EXPECT_EQ(m_settings.selectionTitle, c.stored) << c.what << ": left as it was";
            EXPECT_TRUE(panes.calls.empty()) << c.what;
        }
    }
}

TEST_F(ChannelSetChooserTest, AChoiceThatFindsNoSetKeepsTheOneBefore) {
    ASSERT_NE(m_chooser.Choose(5101), nullptr);
    // 5150 would be index 50 of a three-set list.
    EXPECT_EQ(m_chooser.Choose(5150), nullptr);
    EXPECT_EQ(m_chooser.Chosen(), 1U);
    EXPECT_EQ(m_settings.selectionTitle, "Net");
}

TEST_F(ChannelSetChooserTest, AnEditedListIsChosenFromAgainByTitle) {
    ASSERT_NE(m_chooser.Choose(5101), nullptr);
    m_defns.Remove(0);  // "Net" moves up
    EXPECT_EQ(m_chooser.OnDefinitionsChanged(), m_defns.GetAt(0));
    EXPECT_EQ(m_chooser.Chosen(), 0U);

    // Only the second "Evening" remains, and it must not be taken in place of the missing title.
    m_defns.Remove(0);  // "Net" is gone
    EXPECT_EQ(m_chooser.OnDefinitionsChanged(), nullptr);
    EXPECT_EQ(m_chooser.Chosen(), std::nullopt);
    EXPECT_EQ(m_settings.selectionTitle, "Net") << "kept for the set's return";
}

TEST_F(ChannelSetChooserTest, AnOutcomeForAChooserThatHasGoneGoesNowhere) {
    // The "missing" directory is not created, so the write fails.
    CDefnsWriter writer((m_dir / "missing" / "KestrelChannelDefns.xml").string());
    {
        CChannelSetChooser chooser(m_defns, writer, m_settings, m_ui);
        chooser.SetPanes(m_panes);
        ASSERT_NE(chooser.Choose(5100), nullptr);
        // The set saved is "Net" but the chosen one is index 0, so 3600000 replaces 7050000 there.
        chooser.Save(*m_defns.GetAt(1));
        // The write has to finish while the chooser lives; its outcome then waits in m_ui until
        // RunPosted, after the scope has destroyed the chooser.
        writer.WaitIdle();
    }
    EXPECT_EQ(m_ui.RunPosted(), 1) << "the failure came back";
    EXPECT_TRUE(m_panes.saveFailures.empty());
    EXPECT_EQ(m_defns.GetAt(0)->GetChannel(0)->m_nFrequency, 3600000U) << "the list has the save";
}

}  // namespace
}  // namespace kestrel
