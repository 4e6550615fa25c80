// The channel grid against a recording engine, console and panes: applying sets, offsets, the
// spectrum slices, the console pane, the pane commands and which set they save to.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "controls/RangeSliderModel.h"
#include "display/ChannelGridModel.h"
#include "display/ViewCommands.h"
#include "tests/definitions/FileTestUtil.h"
#include "tests/definitions/LogCapture.h"
#include "tests/definitions/PermissionOverrides.h"
#include "tests/display/GridFakes.h"
#include "tests/display/GridSets.h"
#include "tests/support/PumpedCallQueue.h"
#include "tests/support/TempDir.h"

namespace kestrel {
namespace {

using testing::CFakeConsole;
using testing::ChannelSpec;
using testing::CMemoryGridSettings;
using testing::CRecordingEngine;
using testing::CRecordingPanes;
using testing::MakeChannel;
using testing::MakeSet;

// Joins one model to recording fakes for engine, console, settings and panes, but to a real
// definitions list and a real file writer. Tests therefore drive the model through its public
// calls and then look in three places: the recorded calls, the list in memory and the XML file in
// a temporary folder.
class ChannelGridModelTest : public ::testing::Test {
  protected:
    ChannelGridModelTest() { m_model.SetPanes(&m_panes); }

    // The grid at 1 x 3 in a 604 x 300 client, console pane as stored, sets in the list.
    void Start(std::vector<CChannelDefn> sets, bool showConsole = true, int rows = 1,
               int columns = 3) {
        // Sets are appended to whatever the list holds, so a test that calls Start more than once
        // clears m_defns first.
        for (const CChannelDefn& set : sets) {
            m_defns.Add(set);
        }
        m_settings.showConsole = showConsole;
        m_settings.rows = rows;
        m_settings.columns = columns;
        m_model.LoadSettings();
        // Multiplication comes before division, so three columns give 604 * 3 / 3 + 8 = 612
        // pixels, the width GridSavingTo uses as well.
        m_model.SetClientSize(604 * columns / 3 + 8, 300 * rows);
        // SelectChannelSet(0) goes by the stored title, so the title of the first set has to be
        // stored before the call; with a title that matches no set it returns false.
        if (m_defns.GetCount() > 0) {
            m_settings.selectionTitle = m_defns.GetAt(0)->m_strTitle;
        }
        m_model.SelectChannelSet(0);
        // What the selection itself caused is dropped, so tests see only the calls made after
        // Start. The texts sent to the console are kept, which lets the SetFrequency test count
        // what went out while the set was applied.
        m_engine.calls.clear();
        m_panes.calls.clear();
    }

    // Every save handed to the writers so far has been written, and its outcome handed back to
    // this thread, the grid's user-interface thread.
    void Settle() {
        // Waiting comes first: a writer posts its outcome when a save ends, so running the queue
        // before the writers are idle could miss it. The second writer exists only in tests that
        // called GridSavingTo.
        m_writer.WaitIdle();
        if (m_pOtherWriter != nullptr) {
            m_pOtherWriter->WaitIdle();
        }
        m_ui.RunPosted();
    }

    // The list as the definitions file holds it once the saves so far are written.
    CChannelDefns ReadFile(const std::string& path) {
        Settle();
        // A fresh list is filled from the file, so a test sees what was really written and not
        // what m_defns holds in memory.
        CChannelDefns file;
        file.LoadFile(path);
        return file;
    }
    CChannelDefns ReadFile() { return ReadFile(m_path); }

    // In a child process that has given up root's permission overrides: a step on a read-only
    // file is said once and kept in the list. Exits with 0 when it was.
    [[noreturn]] void StepOnReadOnlyFileInChild() {
        // Root may write to a file of mode 0444, so the save would succeed and prove nothing. Exit
        // code 2 tells that setup problem from code 1, a wrong result.
        if (!testing::DropPermissionOverrides()) {
            std::_Exit(2);
        }
        const auto grid = GridSavingTo(m_path);
        // Two steps, each settled before the next, give two separate failed saves; the second must
        // not add a message.
        grid->ExecuteCommand(5367);
        Settle();
        grid->ExecuteCommand(5367);
        Settle();
        const bool said =
            m_panes.saveFailures.size() == 1 && m_panes.saveFailures[0].find(
                                                    "failed while opening the file for writing: "
                                                    "Permission denied") != std::string::npos;
        // 7 050 000 Hz plus two steps of 1 kHz is 7 052 000 Hz: both steps stay in the list
        // although neither reached the file.
        const bool kept = m_defns.GetAt(0)->GetChannel(0)->m_nFrequency == 7052000U;
        std::_Exit(said && kept ? 0 : 1);
    }

    // A second grid on the same ports that saves to path: the set "set" of one channel at
    // 7 050 000 Hz is selected, the channel shows on pane 1 and that pane is selected.
    std::unique_ptr<CChannelGridModel> GridSavingTo(const std::string& path) {
        // The grid keeps using this writer, so the fixture owns it and it outlives the grid
        // returned to the test. A second call would replace the writer while an earlier grid may
        // still be using it.
        m_pOtherWriter = std::make_unique<CDefnsWriter>(path);
        auto grid = std::make_unique<CChannelGridModel>(m_engine, m_console, m_settings, m_defns,
                                                        *m_pOtherWriter, m_ui);
        grid->SetPanes(&m_panes);
        m_defns.Add(MakeSet("set", {{.frequency = 7050000}}));
        m_settings.showConsole = true;
        m_settings.selectionTitle = "set";
        grid->LoadSettings();
        grid->SetClientSize(612, 300);
        // EXPECT rather than ASSERT, because a fatal assertion returns without a value and so
        // cannot be used in a function that returns one.
        EXPECT_TRUE(grid->SelectChannelSet(0));
        grid->SelectPane(1);
        return grid;
    }

    // Declaration order matters from here on. Members are built top to bottom, so the path exists
    // before the writer and all ports exist before m_model takes them. Destruction runs the other
    // way: the model goes first, then the writers, and the folder goes last.
    testing::CTempDir m_dir;
    std::string m_path = (m_dir / "KestrelChannelDefns.xml").string();
    CChannelDefns m_defns;
    CRecordingEngine m_engine;
    CFakeConsole m_console;
    CMemoryGridSettings m_settings;
    CRecordingPanes m_panes;
    // Stands in for the queue of the user-interface thread: posted calls wait until a test runs
    // them, so a test decides when a save's outcome arrives.
    testing::CPumpedCallQueue m_ui;
    CDefnsWriter m_writer{m_path};
    std::unique_ptr<CDefnsWriter> m_pOtherWriter;
    CChannelGridModel m_model{m_engine, m_console, m_settings, m_defns, m_writer, m_ui};
};

// ---------------------------------------------------------------------------------------------
// Applying a set

TEST_F(ChannelGridModelTest, ApplyFillsPanesWithUsableChannels) {
    struct Case {
        const char* what;
        bool showConsole;
        std::vector<ChannelSpec> channels;
        std::vector<int> paneDefn;  // first panes' entries; the rest are -1
    };
    std::vector<ChannelSpec> twenty(20);
    for (std::size_t i = 0; i < twenty.size(); ++i) {
        twenty[i].frequency = 7000000 + static_cast<std::uint32_t>(i) * 1000;
    }
    // Entry 0 is the console pane, which shows no channel of the set. Channels 0 to 13 then take
    // panes 1 to 14, and channels 14 to 19 find no pane left.
    std::vector<int> fourteen{-1};
    for (int i = 0; i < 14; ++i) {
        fourteen.push_back(i);
    }
    const std::vector<ChannelSpec> skipped{
        {.enable = false}, {.frequency = 0}, {.enable = false}, {.frequency = 7060000}};
    // Disabled channels and those at 0 Hz take no pane, so the fourth channel moves up to the
    // first free one. PaneDefn still gives its index in the set, 3, because edits must find their
    // way back to that entry.
    const Case cases[] = {
        {"console pane, skipped channels", true, skipped, {-1, 3}},
        {"no console pane, skipped channels", false, skipped, {3}},
        {"no channels", true, {}, {-1}},
        {"20 channels, console pane", true, twenty, fourteen},
    };
    for (const Case& c : cases) {
        m_defns.Clear();
        Start({MakeSet("set", c.channels)}, c.showConsole);
        for (int pane = 0; pane < kMaxPanes; ++pane) {
            const int expected = pane < static_cast<int>(c.paneDefn.size())
                                     ? c.paneDefn[static_cast<std::size_t>(pane)]
                                     : -1;
            EXPECT_EQ(m_model.PaneDefn(pane), expected) << c.what << ", pane " << pane;
            const DecoderPaneState& state = m_model.Pane(pane);
            if (expected >= 0) {
                const CDefnChannel& channel = *m_model.CurrentSet().GetChannel(expected);
                EXPECT_EQ(state.channel, channel) << c.what << ", pane " << pane;
                EXPECT_EQ(state.centre, channel.m_nFrequency) << c.what;
                EXPECT_EQ(state.span, channel.m_nBandwidthHz) << c.what;
                EXPECT_TRUE(state.active) << c.what;
            } else if (pane == 0 && c.showConsole) {
                // Before the console has reported a receiver its pane has a title and an enabled
                // channel, but a span of 0.
                EXPECT_EQ(state.title, "Console") << c.what;
                EXPECT_TRUE(state.channel.m_bEnable) << c.what;
                EXPECT_EQ(state.span, 0U) << c.what;
            } else {
                EXPECT_FALSE(state.active) << c.what << ", pane " << pane;
                EXPECT_EQ(state.channel, CDefnChannel{}) << c.what;
                EXPECT_EQ(state.title, "") << c.what;
            }
        }
    }
    // The last case is still applied: pane 14 shows channel 13, at 7 000 000 + 13 * 1000 Hz.
    EXPECT_EQ(m_model.Pane(14).channel.m_nFrequency, 7013000U);
}

TEST_F(ChannelGridModelTest, ApplyOrdersTheEngineChannelByChannel) {
    m_console.centre = 7100000;
    // Starting without sets and adding the set afterwards means that the calls recorded below come
    // from one single application of it.
    Start({});
    m_defns.Add(MakeSet("set", {{.frequency = 7050000,
                                 .title = "Net",
                                 .audio = true,
                                 .soundcard = "Sink 3",
                                 .soundcardIndex = 3,
                                 .mode = 1},
                                {.frequency = 7150000, .title = "Quiet", .mode = 6}}));
    m_model.SelectChannelSet(ViewCommand::kSetFirst);
    // The sequence is compared as a whole, so order counts. A channel gets its title, mode and
    // filter before its soundcard is opened or closed, then its active flag and its offset: 7 050
    // 000 - 7 100 000 = -50 000 Hz. The console pane gets no offset, since it has no reported
    // frequency yet.
    std::vector<std::string> expected{
        "close 0",           "channel 0 0 Console",
        "mode 0 10",         "filter 0 0 4000",
        "channel 1 1 Net",   "mode 1 1",
        "filter 1 0 3999",   "open 1 Sink 3 3",
        "active 1 1",        "offset 1 -50000",
        "channel 2 2 Quiet", "mode 2 6",
        "filter 2 0 4000",   "close 2",
        "active 2 0",        "offset 2 50000",
    };
    // Panes without a channel are still sent an empty title, made inactive and closed, so nothing
    // of an earlier set goes on playing there.
    for (int k = 3; k < kMaxPanes; ++k) {
        expected.push_back(StrFormat("channel %d %d ", k, k));
        expected.push_back(StrFormat("active %d 0", k));
        expected.push_back(StrFormat("close %d", k));
    }
    EXPECT_EQ(m_engine.calls, expected);
    EXPECT_EQ(m_panes.shownTitle, "set");
}

TEST_F(ChannelGridModelTest, FilterEdgesStayBelowHalfTheModeRate) {
    struct Case {
        int mode, low, high, first, second;
    };
    // The second edge is limited to half the mode's rate less 1, for example 8000 / 2 - 1 = 3999,
    // and the first edge to one below the second. With 3999 and 5000 in mode 4 the second becomes
    // 3999 and the first 3998.
    const Case cases[] = {
        {1, 0, 4000, 0, 3999},        // USB at 8000 Hz
        {0, 300, 2700, 300, 2700},    // LSB within
        {4, 3999, 5000, 3998, 3999},  // CW-L: the first edge stays below the second
        {6, 0, 4000, 0, 4000},        // AM at 16000 Hz
        {6, 100, 9000, 100, 7999},   {8, 0, 30000, 0, 23999},  // WFM at 48000 Hz
        {99, 0, 4000, 0, 3999},                                // an unknown mode: 8000 Hz
    };
    for (const Case& c : cases) {
        EXPECT_EQ(CChannelGridModel::EngineFilterEdges(c.mode, c.low, c.high),
                  std::make_pair(c.first, c.second))
            << "mode " << c.mode;
    }
}

TEST_F(ChannelGridModelTest, EngineTitleIsCutAt511BytesBetweenCharacters) {
    const std::string ascii(600, 'a');
    EXPECT_EQ(CChannelGridModel::EngineTitle(ascii), std::string(511, 'a'));
    // "é" is two bytes: the one at bytes 510..511 would be split, so the title stops before it.
    const std::string accented = std::string(510, 'a') + "\xC3\xA9" + "tail";
    EXPECT_EQ(CChannelGridModel::EngineTitle(accented), std::string(510, 'a'));
    const std::string euro = std::string(509, 'a') + "\xE2\x82\xAC";  // 512 bytes, 3-byte sign
    EXPECT_EQ(CChannelGridModel::EngineTitle(euro), std::string(509, 'a'));
    // 508 + 3 bytes is exactly 511, the longest title that passes whole.
    const std::string fits = std::string(508, 'a') + "\xE2\x82\xAC";
    EXPECT_EQ(CChannelGridModel::EngineTitle(fits), fits);

    Start({MakeSet("set", {{.title = ascii}})});
    // Start has cleared the recorded calls, so the set is applied again to record the title order.
    m_model.ApplyChannelSet();
    EXPECT_EQ(m_engine.Calls("channel 1")[0], "channel 1 1 " + std::string(511, 'a'));
    // Only the text for the engine is cut; the pane keeps all 600 characters.
    EXPECT_EQ(m_model.Pane(1).title, ascii);
}

TEST_F(ChannelGridModelTest, SetFrequencyGoesOutOnlyWithALinkAndACentre) {
    struct Case {
        const char* what;
        bool linkOpen;
        bool enableCenter;
        std::uint32_t centre;
        std::size_t sentAtApply;
        std::size_t sentAtLinkOpen;
    };
    const Case cases[] = {
        {"link open", true, true, 7100000, 1, 0},
        {"link closed: sent when it opens", false, true, 7100000, 0, 1},
        {"centre 0", true, true, 0, 0, 0},
        {"centre not enabled", true, false, 7100000, 0, 0},
        {"closed, centre not enabled", false, false, 7100000, 0, 0},
    };
    for (const Case& c : cases) {
        testing::CLogCapture log;
        m_defns.Clear();
        // Cleared before Start, because with an open link the text already goes out while Start
        // selects the set.
        m_console.sent.clear();
        m_console.linkOpen = c.linkOpen;
        CChannelDefn set = MakeSet("set", {{}});
        set.m_bEnableCenter = c.enableCenter;
        set.m_nCenterFrequency = c.centre;
        Start({set});
        EXPECT_EQ(m_console.sent.size(), c.sentAtApply) << c.what;
        // In the second case the link was closed when the set was applied, so its frequency is
        // still waiting and goes out now. In the first it has already gone out, and opening the
        // link must not send it again.
        m_console.linkOpen = true;
        m_model.OnLinkOpened();
        m_model.OnLinkOpened();  // once only
        ASSERT_EQ(m_console.sent.size(), c.sentAtApply + c.sentAtLinkOpen) << c.what;
        for (const std::string& text : m_console.sent) {
            EXPECT_NE(text.find("SetFrequency"), std::string::npos) << c.what;
            EXPECT_NE(text.find("\"7100000\""), std::string::npos) << c.what;
        }
        // What was sent must also be in the log, text for text and in the same order; the capture
        // is new for each case, so earlier cases do not count.
        EXPECT_EQ(log.Texts("Set Frequency"), m_console.sent) << c.what;
    }
}

TEST_F(ChannelGridModelTest, TheLastAppliedSetDecidesWhatGoesOutAtLinkOpen) {
    // With the link closed, the first set leaves its centre waiting. Applying the second, which
    // was given none, must drop it, or the console would be tuned for a set that is no longer
    // shown.
    Start({MakeSet("tuned", {{}}, 7100000), MakeSet("plain", {{}})});
    m_model.SelectChannelSet(ViewCommand::kSetFirst + 1);
    m_console.linkOpen = true;
    m_model.OnLinkOpened();
    EXPECT_TRUE(m_console.sent.empty());
}

// ---------------------------------------------------------------------------------------------
// Offsets

TEST_F(ChannelGridModelTest, OffsetsFollowTheCentreAndRetunes) {
    Start({MakeSet("set", {{.frequency = 7050000}, {.frequency = 7150000}})});
    EXPECT_TRUE(m_engine.Calls("offset").empty()) << "no centre yet";

    // An offset is the channel's frequency less the stream's centre, so none can be sent until the
    // console has a centre and a stream report makes the model look at it.
    m_console.centre = 7100000;
    m_model.OnStreamReport();
    EXPECT_EQ(m_engine.Calls("offset"),
              (std::vector<std::string>{"offset 1 -50000", "offset 2 50000"}));

    // Only a changed centre may cause new orders; a report that repeats the old one must leave the
    // engine alone.
    m_engine.calls.clear();
    m_model.OnStreamReport();  // the same centre again
    EXPECT_TRUE(m_engine.calls.empty());

    m_console.centre = 7000000;  // moved, e.g. by the set's own "SetFrequency"
    m_model.OnStreamReport();
    EXPECT_EQ(m_engine.Calls("offset"),
              (std::vector<std::string>{"offset 1 50000", "offset 2 150000"}));

    m_engine.calls.clear();
    // Pane 2 steps from 7 150 000 to 7 151 000 Hz, which is 151 000 above the centre of 7 000 000;
    // the click puts pane 1 40 000 above it. Only the pane that was tuned gets an order.
    m_model.SelectPane(2);
    m_model.ExecuteCommand(5367);  // +1 kHz
    m_model.TunePane(1, 7040000);  // a click
    EXPECT_EQ(m_engine.calls, (std::vector<std::string>{"offset 2 151000", "offset 1 40000"}));

    // The console pane follows once the console has reported its receiver.
    m_engine.calls.clear();
    // The first offset, 7 123 000 - 7 000 000 = 123 000, answers the console's own report. The
    // move of the centre to 7 100 000 then brings new offsets for all three panes in use.
    m_model.OnConsoleSignal({7123000, 2400, 1});
    m_console.centre = 7100000;
    m_model.OnStreamReport();
    EXPECT_EQ(m_engine.Calls("offset"),
              (std::vector<std::string>{"offset 0 123000", "offset 0 23000", "offset 1 -60000",
                                        "offset 2 51000"}));

    m_engine.calls.clear();
    m_console.linkOpen = true;
    m_console.rate = 192000;
    // Populating moves the range a pane shows, not the frequency of its channel, so the engine has
    // nothing to follow.
    m_model.ExecuteCommand(ViewCommand::kAutoPopulate);
    EXPECT_TRUE(m_engine.calls.empty());
}

TEST_F(ChannelGridModelTest, OffsetsSaturateTo32Bits) {
    // The true difference, 4 294 967 294, does not fit a signed 32-bit value and must stop at the
    // largest one; wrapping would turn it into a negative offset.
    EXPECT_EQ(CChannelGridModel::OffsetHz(4294967295U, 1), 2147483647);
    // The smallest value is written as a subtraction because 2147483648 alone does not fit an int.
    EXPECT_EQ(CChannelGridModel::OffsetHz(1, 4294967295U), -2147483647 - 1);
    EXPECT_EQ(CChannelGridModel::OffsetHz(7050000, 7100000), -50000);
}

TEST_F(ChannelGridModelTest, AutoPopulateSpreadsTheVisiblePanesAcrossTheStream) {
    Start({MakeSet("set", {{.frequency = 7050000}})}, true);
    m_console.linkOpen = true;
    m_console.centre = 100000;
    // 600 000 Hz over three visible panes is 200 000 Hz each. The stream starts at 100 000 - 300
    // 000 = -200 000 Hz, so pane 0 would cover the part below zero, pane 1 is centred on 100 000
    // Hz and pane 2 on 300 000 Hz.
    m_console.rate = 600000;  // the first band would start below 0 Hz
    m_model.ExecuteCommand(ViewCommand::kAutoPopulate);
    EXPECT_EQ(m_model.Pane(0).title, "Console") << "left alone";
    EXPECT_EQ(m_model.Pane(1).centre, 100000U);
    EXPECT_EQ(m_model.Pane(1).span, 200000U);
    EXPECT_EQ(m_model.Pane(1).title, "100.000 kHz");
    EXPECT_EQ(m_model.Pane(2).centre, 300000U);
    EXPECT_EQ(m_model.Pane(1).channel.m_nFrequency, 7050000U) << "the copy keeps its channel";
    EXPECT_EQ(m_model.Pane(3).centre, 0U) << "hidden panes are not populated";
}

// ---------------------------------------------------------------------------------------------
// Spectrum slices and the console pane

TEST_F(ChannelGridModelTest, VisiblePanesGetTheirSlicesAndAreClearedOnceOutside) {
    Start({MakeSet("set", {{.frequency = 7050000, .bandwidth = 12000},
                           {.frequency = 7300000},
                           {.frequency = 7500000}})},
          false);
    // A ramp in which bin i holds the value i, so the first value a pane receives tells at which
    // bin its slice began.
    std::vector<float> bins(4096);
    for (std::size_t i = 0; i < bins.size(); ++i) {
        bins[i] = static_cast<float>(i);
    }
    // One bin is 192000 / 4096 = 46.875 Hz and the frame starts at 7 004 000 Hz. The first channel
    // starts at 7 044 000 Hz, so its slice begins at bin 40 000 / 46.875 = 853 and is 12 000 /
    // 46.875 = 256 bins long. The other two lie outside the frame and, never having been fed, are
    // not cleared either.
    const SpectrumFrameView frame{7100000, 192000, bins.size(), bins.data(), bins.size()};
    m_model.OnSpectrum(frame);
    EXPECT_EQ(m_panes.calls, (std::vector<std::string>{"fed 0 853 256 waterfall first=853"}));

    m_panes.calls.clear();
    // Now only the second channel lies in the frame. Sending it twice shows that pane 0 is cleared
    // when its channel drops out and not again on the next frame.
    const SpectrumFrameView moved{7300000, 192000, bins.size(), bins.data(), bins.size()};
    m_model.OnSpectrum(moved);
    m_model.OnSpectrum(moved);
    EXPECT_EQ(m_panes.calls,
              (std::vector<std::string>{"cleared 0", "fed 1 1920 256 waterfall first=1920",
                                        "fed 1 1920 256 waterfall first=1920"}));
}

TEST_F(ChannelGridModelTest, ConsolePaneFollowsTheConsoleReports) {
    Start({MakeSet("set", {})});
    m_console.centre = 7100000;
    struct Case {
        const char* what;
        ConsoleSignalRecord signal;
        std::vector<std::string> panes;
        std::vector<std::string> engine;
    };
    // The cases build on each other: each report is compared with the state the ones before it
    // left. A new frequency or bandwidth clears the pane's history and retunes it, while a new
    // mode only updates it. Reports with a frequency or bandwidth of 0 or below are ignored, so
    // the next case still starts from 7 050 000 Hz.
    const Case cases[] = {
        {"first report",
         {7050000, 2400, 1},
         {"cleared 0 history", "tuned 0", "updated 0"},
         {"offset 0 -50000"}},
        {"the same again", {7050000, 2400, 1}, {}, {}},
        {"mode only", {7050000, 2400, 6}, {"updated 0"}, {"offset 0 -50000"}},
        {"bandwidth",
         {7050000, 6000, 6},
         {"cleared 0 history", "tuned 0", "updated 0"},
         {"offset 0 -50000"}},
        {"frequency 0", {0, 6000, 6}, {}, {}},
        {"negative frequency", {-5, 6000, 6}, {}, {}},
        {"bandwidth 0", {7000000, 0, 6}, {}, {}},
        {"frequency",
         {7000000, 6000, 6},
         {"cleared 0 history", "tuned 0", "updated 0"},
         {"offset 0 -100000"}},
    };
    for (const Case& c : cases) {
        m_panes.calls.clear();
        m_engine.calls.clear();
        m_model.OnConsoleSignal(c.signal);
        EXPECT_EQ(m_panes.calls, c.panes) << c.what;
        EXPECT_EQ(m_engine.calls, c.engine) << c.what;
    }
    const DecoderPaneState& pane = m_model.Pane(0);
    EXPECT_EQ(pane.channel.m_nFrequency, 7000000U);
    EXPECT_EQ(pane.channel.m_nBandwidthHz, 6000U);
    EXPECT_EQ(pane.channel.m_nMode, 6);
    EXPECT_EQ(pane.centre, 7000000U);
    EXPECT_EQ(pane.span, 6000U);

    // Without the console pane, reports change nothing.
    m_model.SelectPane(0);
    // The command is a toggle; the console pane was on, so this takes it away and pane 0 no longer
    // belongs to the console.
    m_model.ExecuteCommand(ViewCommand::kShowConsole);
    m_panes.calls.clear();
    m_model.OnConsoleSignal({7010000, 6000, 6});
    EXPECT_TRUE(m_panes.calls.empty());
}

// ---------------------------------------------------------------------------------------------
// Pane commands

struct CommandCase {
    const char* what;
    int id;
    // Reads one setting of a channel as text, so that a single loop can check frequency, mode,
    // audio, bandwidth and soundcard in the pane, the set, the list and the file.
    std::function<std::string(const CDefnChannel&)> field;
    std::string before;
    std::string after;
    // The complete list of engine calls expected; an empty one means that the engine must hear
    // nothing.
    std::vector<std::string> engine;
};

std::string Frequency(const CDefnChannel& c) {
    return std::to_string(c.m_nFrequency);
}

TEST_F(ChannelGridModelTest, EachCommandReachesCopyDefinitionFileAndEngine) {
    const auto audio = [](const CDefnChannel& c) { return std::string(c.m_bAudio ? "on" : "off"); };
    const auto mode = [](const CDefnChannel& c) { return std::to_string(c.m_nMode); };
    const auto bandwidth = [](const CDefnChannel& c) { return std::to_string(c.m_nBandwidthHz); };
    const auto soundcard = [](const CDefnChannel& c) {
        return c.m_strSoundcardName + "/" + std::to_string(c.m_nSoundcardIndex);
    };
    // Offsets are against a centre of 7 100 000 Hz: 6 950 000 gives -150 000. Bandwidth has no
    // engine order, and a new soundcard causes none while Audio is off. Commands that do not apply
    // change nothing, yet ExecuteCommand still returns true for them. 5321 means entry 1 of the
    // soundcard list counted from 0, so 5322 lies beyond its two entries.
    const CommandCase cases[] = {
        {"audio enable",
         ViewCommand::kAudioEnable,
         audio,
         "off",
         "on",
         {"active 1 1", "open 1 Sink 2 2"}},
        {"step down 100 kHz", 5350, Frequency, "7050000", "6950000", {"offset 1 -150000"}},
        {"step up 1 Hz", 5364, Frequency, "7050000", "7050001", {"offset 1 -49999"}},
        {"mode AM", 5066, mode, "1", "6", {"mode 1 6", "filter 1 0 4000"}},
        {"mode W-USB is not in the menu", 5063, mode, "1", "1", {}},
        {"bandwidth 12 kHz", 5212, bandwidth, "10000", "12000", {}},
        {"bandwidth 65 kHz is not in the menu", 5265, bandwidth, "10000", "10000", {}},
        {"soundcard 1", 5321, soundcard, "Sink 2/2", "Other & Co/7", {}},
        {"soundcard beyond the list", 5322, soundcard, "Sink 2/2", "Sink 2/2", {}},
    };
    for (const CommandCase& c : cases) {
        m_defns.Clear();
        Start({MakeSet("set", {{.frequency = 7050000,
                                .soundcard = "Sink 2",
                                .soundcardIndex = 2,
                                .bandwidth = 10000}})});
        m_console.centre = 7100000;
        m_engine.soundcards = {{"Sink 2", 2}, {"Other & Co", 7}};
        m_model.SelectPane(1);
        // The cards are set in the engine before the model takes them for pane 1; the soundcard
        // commands then pick from that list by position.
        m_model.TakeSoundcards(1);
        ASSERT_EQ(c.field(m_model.Pane(1).channel), c.before) << c.what;
        EXPECT_TRUE(m_model.ExecuteCommand(c.id)) << c.what;
        EXPECT_EQ(c.field(m_model.Pane(1).channel), c.after) << c.what << ": copy";
        EXPECT_EQ(c.field(*m_model.CurrentSet().GetChannel(0)), c.after) << c.what << ": set";
        EXPECT_EQ(c.field(*m_defns.GetAt(0)->GetChannel(0)), c.after) << c.what << ": list";
        const CChannelDefns file = ReadFile();
        // A command that changes nothing need not have caused a save, so the file is looked at
        // only after a real change.
        if (c.before != c.after) {
            ASSERT_EQ(file.GetCount(), 1U) << c.what;
            EXPECT_EQ(c.field(*file.GetAt(0)->GetChannel(0)), c.after) << c.what << ": file";
        }
        EXPECT_EQ(m_engine.calls, c.engine) << c.what << ": engine";
        m_engine.calls.clear();
    }
}

TEST_F(ChannelGridModelTest, StepsThatLeaveThe32BitRangeAreRefused) {
    struct Case {
        std::uint32_t frequency;
        int id;
        std::uint32_t after;
    };
    // A step that would reach 0 Hz or less, or pass 4 294 967 295 Hz, is dropped whole and not
    // shortened to the limit: 50 000 - 100 000 leaves 50 000. The smallest result allowed is 1 Hz.
    const Case cases[] = {
        {50000, 5350, 50000},              // -100 kHz would go below 0 Hz
        {100000, 5350, 100000},            // to 0 Hz
        {100001, 5350, 1},                 // to 1 Hz
        {4294967295U, 5364, 4294967295U},  // +1 would wrap
        {4294967294U, 5364, 4294967295U},
    };
    for (const Case& c : cases) {
        m_defns.Clear();
        Start({MakeSet("set", {{.frequency = c.frequency}})}, false);
        m_model.SelectPane(0);
        m_model.ExecuteCommand(c.id);
        EXPECT_EQ(m_model.Pane(0).channel.m_nFrequency, c.after) << c.frequency;
        // The shown centre moves with the channel and must stay put when a step is refused.
        EXPECT_EQ(m_model.Pane(0).centre, c.after) << c.frequency;
    }
}

TEST_F(ChannelGridModelTest, EnableReappliesAndFilterSliderDrivesTheEngine) {
    Start({MakeSet("set", {{.frequency = 7050000}, {.frequency = 7060000}})}, false);
    m_model.SelectPane(0);
    // Switches the first channel off. The set is applied again at once, so the second channel
    // moves from pane 1 to pane 0, and from here on pane 0 stands for entry 1 of the set.
    m_model.ExecuteCommand(ViewCommand::kEnable);
    EXPECT_FALSE(m_defns.GetAt(0)->GetChannel(0)->m_bEnable);
    EXPECT_EQ(m_model.PaneDefn(0), 1) << "the disabled channel gives up its pane";
    EXPECT_FALSE(ReadFile().GetAt(0)->GetChannel(0)->m_bEnable);

    // A drag of the slider: five pauses and the release give six filter orders.
    m_engine.calls.clear();
    CRangeSliderModel slider;
    // Joins the slider to the model as the view would: the model is told which thumb moved as well
    // as both positions, because only the edge that was dragged may change.
    slider.SetNotify([this, &slider](int) {
        m_model.OnFilterDragged(slider.TrackPart(), slider.Left(), slider.Right());
    });
    slider.SetSize(250, 18);
    slider.SetRange(200, 2800, 0, 4000);
    ASSERT_TRUE(slider.Press(180, 9));  // the right thumb, 169 .. 184
    // Two moves before a pause count as one: the slider reports when the pause has elapsed, so the
    // engine is not flooded with orders during a drag.
    for (int pause = 0; pause < 5; ++pause) {
        slider.Move(170 + pause * 5);
        slider.Move(172 + pause * 5);
        slider.PauseElapsed();
    }
    slider.Move(200);
    slider.Release();
    const auto filters = m_engine.Calls("filter 0");
    ASSERT_EQ(filters.size(), 6U);
    // The right thumb was dragged: the low edge stays as stored (0), whatever the left thumb.
    EXPECT_EQ(filters.back(), StrFormat("filter 0 0 %d", std::min(slider.Right(), 3999)));
    // The stored edge is the slider's own value; the limit of 3999 applies only to what the engine
    // is sent.
    EXPECT_EQ(m_model.Pane(0).channel.m_nFilterHigh, slider.Right());
    // Entry 1, because pane 0 has shown the second channel since the first was disabled. The
    // stored width stays as it was.
    EXPECT_EQ(ReadFile().GetAt(0)->GetChannel(1)->m_nFilterHigh, slider.Right());
    EXPECT_EQ(ReadFile().GetAt(0)->GetChannel(1)->m_nFilterWidth, 4000);
}

TEST_F(ChannelGridModelTest, ShowConsoleRatioAndTheirStates) {
    Start({MakeSet("set", {{.frequency = 7050000}})}, true);
    EXPECT_TRUE(m_model.StateOf(ViewCommand::kShowConsole).checked);
    EXPECT_EQ(m_model.Pane(0).headerColour, kConsoleHeaderColour);
    EXPECT_FALSE(m_model.StateOf(ViewCommand::kAddConsole).enabled) << "link closed";
    m_console.linkOpen = true;
    EXPECT_TRUE(m_model.StateOf(ViewCommand::kAddConsole).enabled);
    // An open link is not enough here: without the stream's centre and rate there is no range to
    // divide among the panes.
    EXPECT_FALSE(m_model.StateOf(ViewCommand::kAutoPopulate).enabled) << "no centre and rate";
    EXPECT_FALSE(m_model.StateOf(ViewCommand::kRecordMp3).enabled);
    EXPECT_FALSE(m_model.StateOf(ViewCommand::kRecordIq).enabled);

    m_model.ExecuteCommand(ViewCommand::kShowConsole);
    EXPECT_FALSE(m_settings.showConsole);
    EXPECT_EQ(m_model.Pane(0).headerColour, kPaneHeaderColour);
    // With the console pane gone, the set's first channel moves into pane 0.
    EXPECT_EQ(m_model.PaneDefn(0), 0);
    EXPECT_FALSE(m_model.StateOf(ViewCommand::kAddConsole).enabled);

    // The ratio is stored as an index, 1 for this command, and given to all panes, hidden and
    // empty ones too, so a pane shown later already has it.
    m_model.ExecuteCommand(32807);  // "3:1"
    EXPECT_EQ(m_settings.ratio, 1);
    EXPECT_TRUE(m_model.StateOf(32807).checked);
    EXPECT_FALSE(m_model.StateOf(32803).checked);
    for (int pane = 0; pane < kMaxPanes; ++pane) {
        EXPECT_EQ(m_model.Pane(pane).ratio, 1);
    }
}

// ---------------------------------------------------------------------------------------------
// Layout

TEST_F(ChannelGridModelTest, ShrinkingTheGridSilencesTheHiddenPanes) {
    std::vector<ChannelSpec> six(6);
    for (std::size_t i = 0; i < six.size(); ++i) {
        six[i].frequency = 7000000 + static_cast<std::uint32_t>(i) * 10000;
        six[i].audio = true;
        six[i].soundcard = "Sink";
    }
    // Two rows of three make all six channels visible and audible before the grid shrinks.
    Start({MakeSet("set", six)}, false, 2, 3);
    // The cell numbers fit a picker five cells wide: 2 is the third cell of the first row, giving
    // 1 x 3, and 5 is the first cell of the second row, giving 2 x 1.
    m_model.SetLayoutCell(2);  // 1 x 3
    EXPECT_EQ(m_settings.rows, 1);
    EXPECT_EQ(m_settings.columns, 3);
    // Only panes 3 to 5 get a new header, because hiding them turned their Audio off; the panes
    // that stay visible look the same.
    EXPECT_EQ(m_panes.calls,
              (std::vector<std::string>{"header 3", "header 4", "header 5", "laid out 3"}));
    std::vector<std::string> flags;
    for (int k = 0; k < kMaxPanes; ++k) {
        flags.push_back(StrFormat("active %d %d", k, k < 3 ? 1 : 0));
    }
    EXPECT_EQ(m_engine.calls, flags) << "no soundcard closes, no filter is sent";
    m_model.SetLayoutCell(5);   // 2 x 1
    m_model.SetLayoutCell(15);  // ignored
    EXPECT_EQ(m_model.Rows(), 2);
    EXPECT_EQ(m_model.Columns(), 1);
    // Audio is turned off in the pane's copy only. The working set keeps the flag, so making the
    // grid smaller is not recorded as a change to the channels.
    for (int k = 3; k < 6; ++k) {
        EXPECT_FALSE(m_model.Pane(k).channel.m_bAudio) << k;
        EXPECT_TRUE(m_model.CurrentSet().GetChannel(static_cast<std::size_t>(k))->m_bAudio) << k;
    }
}

// The speaker looks on only while the channel's soundcard is open, whatever the Audio flag says;
// a click still toggles the flag, so the first click on a channel whose card failed turns its
// Audio off and the look stays off.
TEST_F(ChannelGridModelTest, TheSpeakerLooksOnOnlyWhileTheSoundcardIsOpen) {
    Start({MakeSet("set", {{.frequency = 7050000, .audio = true, .soundcard = "Sink 3"},
                           {.frequency = 7060000, .audio = false, .soundcard = "Sink 4"}})});
    EXPECT_TRUE(m_model.Pane(1).channel.m_bAudio);
    EXPECT_FALSE(m_model.Pane(1).SpeakerOn());  // nothing open yet

    m_model.RefreshSoundcardStates();  // nothing changed: no header is redrawn
    EXPECT_TRUE(m_panes.calls.empty());

    // The engine is only asked during a refresh, so a card that opens or fails shows in the header
    // after the next RefreshSoundcardStates and not before.
    m_engine.soundcardOpen[1] = true;
    m_engine.soundcardOpen[2] = true;  // open, but its Audio flag is clear
    m_model.RefreshSoundcardStates();
    EXPECT_TRUE(m_model.Pane(1).SpeakerOn());
    EXPECT_FALSE(m_model.Pane(2).SpeakerOn());
    // Pane 2 also has an open card now, but its look stays off, so only pane 1 is redrawn.
    EXPECT_EQ(m_panes.calls, std::vector<std::string>{"header 1"});

    m_panes.calls.clear();
    m_engine.soundcardOpen[1] = false;  // the card went away
    m_model.RefreshSoundcardStates();
    EXPECT_FALSE(m_model.Pane(1).SpeakerOn());
    EXPECT_TRUE(m_model.Pane(1).channel.m_bAudio);
    EXPECT_EQ(m_panes.calls, std::vector<std::string>{"header 1"});

    m_model.SelectPane(1);
    m_engine.calls.clear();
    // The flag is still set although the card has gone, so the toggle clears it and closes the
    // card.
    m_model.ExecuteCommand(ViewCommand::kAudioEnable);
    EXPECT_FALSE(m_model.Pane(1).channel.m_bAudio);
    EXPECT_FALSE(m_model.Pane(1).SpeakerOn());
    EXPECT_EQ(m_engine.Calls("close"), std::vector<std::string>{"close 1"});
}

TEST_F(ChannelGridModelTest, AClientTooSmallForAnyCellHidesThePanesButKeepsTheirSound) {
    Start({MakeSet("set", {{.frequency = 7050000, .audio = true, .soundcard = "Sink"}})}, false);
    // Unlike a smaller grid, a client with no room for a cell must not silence anything: the sound
    // has to go on while another tab is in front.
    m_model.SetClientSize(40, 0);  // a tab in the background
    EXPECT_EQ(m_model.VisiblePanes(), 0);
    EXPECT_EQ(m_panes.calls, (std::vector<std::string>{"laid out 0"}));
    EXPECT_TRUE(m_engine.calls.empty()) << "nothing that is heard changes";
    EXPECT_TRUE(m_model.Pane(0).channel.m_bAudio);
    m_model.SetClientSize(604, 300);
    // Once there is room again the active flag is sent anew; the card was never closed, so it need
    // not be opened either.
    EXPECT_EQ(m_engine.Calls("active 0"), (std::vector<std::string>{"active 0 1"}));
    EXPECT_TRUE(m_engine.Calls("close").empty());
}

// ---------------------------------------------------------------------------------------------
// Which set is saved

TEST_F(ChannelGridModelTest, SavesGoToTheSelectedSetEvenWithTwinTitles) {
    Start({MakeSet("twin", {{.frequency = 1000000}}), MakeSet("twin", {{.frequency = 2000000}})},
          false);
    // Selected by command id and therefore by position. A save that looked the set up by title
    // would find the first twin and overwrite the wrong frequency.
    m_model.SelectChannelSet(ViewCommand::kSetFirst + 1);
    m_model.SelectPane(0);
    m_model.ExecuteCommand(5367);  // +1 kHz
    const CChannelDefns file = ReadFile();
    ASSERT_EQ(file.GetCount(), 2U);
    EXPECT_EQ(file.GetAt(0)->GetChannel(0)->m_nFrequency, 1000000U);
    EXPECT_EQ(file.GetAt(1)->GetChannel(0)->m_nFrequency, 2001000U);
}

TEST_F(ChannelGridModelTest, RenameByEditRetitlesTheTabAndTheStoredTitle) {
    Start({MakeSet("old", {{}}), MakeSet("other", {{}})});
    // A copy, as the edit dialog would get it; nothing changes in the grid or the list until
    // AcceptEditedSet is called.
    CChannelDefn edited = m_model.SetForEdit();
    edited.m_strTitle = "new";
    m_model.AcceptEditedSet(edited);
    EXPECT_EQ(m_panes.shownTitle, "new");
    // The stored title must follow the rename, because a later SelectChannelSet(0) finds the set
    // by that title.
    EXPECT_EQ(m_settings.selectionTitle, "new");
    const CChannelDefns file = ReadFile();
    ASSERT_EQ(file.GetCount(), 2U);
    EXPECT_EQ(file.GetAt(0)->m_strTitle, "new");
    EXPECT_EQ(file.GetAt(1)->m_strTitle, "other");
}

TEST_F(ChannelGridModelTest, DeletedSetReturnsOnlyThroughAnEditOk) {
    Start({MakeSet("kept", {{}}), MakeSet("doomed", {{.frequency = 3000000}})}, false);
    m_model.SelectChannelSet(ViewCommand::kSetFirst + 1);
    // The list dialog deletes it and closes with OK.
    m_defns.Remove(1);
    // The list changed behind the model's back; this call makes it notice that its set is gone and
    // forget the position, which could otherwise point at another set.
    m_model.OnDefinitionsChanged();
    EXPECT_EQ(m_model.SelectedSet(), std::nullopt);
    EXPECT_EQ(m_model.CurrentSet().m_strTitle, "doomed") << "the grid keeps its working set";

    m_model.SelectPane(0);
    m_model.ExecuteCommand(5367);
    EXPECT_EQ(m_model.CurrentSet().GetChannel(0)->m_nFrequency, 3001000U);
    EXPECT_EQ(m_defns.GetCount(), 1U) << "pane commands change the working set only";
    // A save might still be under way, so the absence of the file proves something only after the
    // writers are idle.
    Settle();
    EXPECT_FALSE(std::filesystem::exists(m_path));

    // Accepting an edit puts the set back at the front of the list, before "kept", and selects it.
    // It carries the frequency stepped meanwhile, 3 001 000 Hz.
    m_model.AcceptEditedSet(m_model.SetForEdit());
    ASSERT_EQ(m_defns.GetCount(), 2U);
    EXPECT_EQ(m_defns.GetAt(0)->m_strTitle, "doomed");
    EXPECT_EQ(m_model.SelectedSet(), 0U);
    EXPECT_EQ(m_settings.selectionTitle, "doomed");
    const CChannelDefns file = ReadFile();
    ASSERT_EQ(file.GetCount(), 2U);
    EXPECT_EQ(file.GetAt(0)->GetChannel(0)->m_nFrequency, 3001000U);
}

TEST_F(ChannelGridModelTest, EditOkWithNoSetSelectedInsertsItFirst) {
    // With an empty list nothing can be selected, so the model works on a set of its own that is
    // in no list.
    Start({});
    EXPECT_EQ(m_model.SelectedSet(), std::nullopt);
    EXPECT_FALSE(m_model.StateOf(ViewCommand::kSetSelector).enabled);
    CChannelDefn edited = m_model.SetForEdit();
    edited.m_strTitle = "first";
    edited.AddChannel(MakeChannel({.frequency = 7050000}));
    m_model.AcceptEditedSet(edited);
    EXPECT_EQ(m_model.SelectedSet(), 0U);
    EXPECT_EQ(m_panes.shownTitle, "first");
    // Pane 0 is the console's, so the new set's first channel, entry 0, shows on pane 1.
    EXPECT_EQ(m_model.PaneDefn(1), 0);
    EXPECT_EQ(ReadFile().GetCount(), 1U);
    EXPECT_TRUE(m_model.StateOf(ViewCommand::kSetSelector).enabled);
}

TEST_F(ChannelGridModelTest, AddConsolePutsTheConsoleChannelFirst) {
    Start(
        {MakeSet("set", {{.frequency = 1000000}, {.frequency = 2000000}, {.frequency = 3000000}})});
    // The console's last report supplies the frequency and mode of the channel that is added.
    m_model.OnConsoleSignal({7123000, 2400, 6});
    const CChannelDefn withConsole = m_model.SetForAddConsole();
    // The new channel goes in front, so the others move up by one and the old third channel is now
    // entry 3. The result is a copy to edit.
    ASSERT_EQ(withConsole.GetChannelCount(), 4U);
    EXPECT_EQ(withConsole.GetChannel(0)->m_nFrequency, 7123000U);
    EXPECT_EQ(withConsole.GetChannel(0)->m_nMode, 6);
    EXPECT_TRUE(withConsole.GetChannel(0)->m_bEnable);
    EXPECT_EQ(withConsole.GetChannel(3)->m_nFrequency, 3000000U);

    m_defns.Clear();
    Start({MakeSet("empty", {})});
    EXPECT_EQ(m_model.SetForAddConsole().GetChannelCount(), 1U);
}

// ---------------------------------------------------------------------------------------------
// Failed saves

TEST_F(ChannelGridModelTest, AFailedSaveIsSaidOncePerRunAndTheEditsWaitForTheNextSave) {
    const std::filesystem::path folder = m_dir / "sets";  // not there yet
    const std::string path = (folder / "KestrelChannelDefns.xml").string();
    const auto grid = GridSavingTo(path);
    // Created before the first save is caused, so all the failures counted below are captured.
    testing::CLogCapture log;

    // The outcome comes back through the user-interface thread's queue, and only there.
    grid->ExecuteCommand(5367);  // +1 kHz
    // Only the writer is waited for here. The save has failed by now, but its outcome sits in the
    // queue, so nothing may have been said yet.
    m_pOtherWriter->WaitIdle();
    EXPECT_TRUE(m_panes.saveFailures.empty());
    // Exactly one call was posted for the one save; running it is what brings up the message.
    EXPECT_EQ(m_ui.RunPosted(), 1);
    EXPECT_EQ(m_panes.saveFailures.size(), 1U);

    // A run of failures from pane commands and an Edit: every one logged, one said.
    grid->ExecuteCommand(5367);
    Settle();
    grid->ExecuteCommand(5066);  // AM
    Settle();
    CChannelDefn edited = grid->SetForEdit();
    edited.GetChannel(0)->m_strTitle = "renamed";
    grid->AcceptEditedSet(edited);
    Settle();
    const std::string reason =
        "Saving \"" + path + "\" failed while creating a temporary file: No such file or directory";
    // Four saves failed so far: two steps, the mode change and the edit. Each is in the log, while
    // the user was told only of the first.
    EXPECT_EQ(log.Texts("FileWriter"), std::vector<std::string>(4, reason));
    ASSERT_EQ(m_panes.saveFailures.size(), 1U);
    EXPECT_NE(m_panes.saveFailures[0].find(reason), std::string::npos) << m_panes.saveFailures[0];
    EXPECT_FALSE(std::filesystem::exists(folder));

    // The folder is back: the next save writes every edit made meanwhile, and says nothing.
    std::filesystem::create_directory(folder);
    grid->ExecuteCommand(5367);
    const CChannelDefns file = ReadFile(path);
    ASSERT_EQ(file.GetCount(), 1U);
    const CDefnChannel& saved = *file.GetAt(0)->GetChannel(0);
    // 7 050 000 Hz plus three steps of 1 kHz: the two that could not be saved and the one that
    // was. A save writes the list as it stands, so nothing has to be repeated.
    EXPECT_EQ(saved.m_nFrequency, 7053000U);
    EXPECT_EQ(saved.m_nMode, 6);
    EXPECT_EQ(saved.m_strTitle, "renamed");
    EXPECT_EQ(m_panes.saveFailures.size(), 1U);

    // A new run of failures is said again, once.
    std::filesystem::remove_all(folder);
    // The successful save ended the first run of failures, so the first of these two is said and
    // the second is not, making two messages in all.
    grid->ExecuteCommand(5367);
    Settle();
    grid->ExecuteCommand(5367);
    Settle();
    EXPECT_EQ(m_panes.saveFailures.size(), 2U);

    // Another writer's result takes the same road: a success ends the run.
    grid->OnSaveResult({});
    grid->OnSaveResult({DefnsFileStatus::kFailed, "Saving failed: the disk is full"});
    ASSERT_EQ(m_panes.saveFailures.size(), 3U);
    EXPECT_NE(m_panes.saveFailures[2].find("the disk is full"), std::string::npos);
}

TEST_F(ChannelGridModelTest, AnEditWithNoSetSelectedThatCannotBeSavedIsSaid) {
    const std::string path = (m_dir / "missing" / "KestrelChannelDefns.xml").string();
    // Declared before the grid, so it is destroyed after it. Settle does not know this writer,
    // which is why the test waits for it and runs the queue itself.
    CDefnsWriter writer(path);
    CChannelGridModel grid(m_engine, m_console, m_settings, m_defns, writer, m_ui);
    grid.SetPanes(&m_panes);
    CChannelDefn edited = grid.SetForEdit();
    edited.m_strTitle = "first";
    grid.AcceptEditedSet(edited);
    writer.WaitIdle();
    m_ui.RunPosted();
    EXPECT_EQ(m_defns.GetCount(), 1U) << "the list keeps the set";
    EXPECT_EQ(m_panes.saveFailures.size(), 1U);
}

TEST_F(ChannelGridModelTest, AReadOnlyFileIsSaidAndLeftAsItIs) {
    // The writer threads run: the child starts the program afresh rather than fork them away.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    CChannelDefns list;
    list.Add(MakeSet("set", {{.frequency = 7050000}}));
    ASSERT_TRUE(list.SaveFile(m_path).Ok());
    const std::string before = testing::ReadWholeFile(m_path);
    // Only the file is read-only; its folder can still be written. Putting a new file in its place
    // would therefore work, and the checks below make sure that this does not happen.
    ASSERT_EQ(::chmod(m_path.c_str(), 0444), 0);
    EXPECT_EXIT(StepOnReadOnlyFileInChild(), ::testing::ExitedWithCode(0), "");
    EXPECT_EQ(testing::ReadWholeFile(m_path), before);
    // No temporary file may be left beside the definitions after the refused save.
    EXPECT_EQ(testing::FolderNames(m_dir.Path()),
              std::vector<std::string>{"KestrelChannelDefns.xml"});
}

TEST_F(ChannelGridModelTest, SetIdsOutsideTheListAreIgnored) {
    Start({MakeSet("only", {{}})});
    // The id is taken as a set command, hence true, but there is no second set, so the selection
    // stays and the engine hears nothing.
    EXPECT_TRUE(m_model.ExecuteCommand(ViewCommand::kSetFirst + 1));
    EXPECT_TRUE(m_engine.calls.empty());
    EXPECT_EQ(m_model.SelectedSet(), 0U);
    // Titles are compared with case, so "Only" does not find "only" and nothing is selected by it.
    m_settings.selectionTitle = "Only";  // case differs
    EXPECT_FALSE(m_model.SelectChannelSet(0));
}

}  // namespace
}  // namespace kestrel
