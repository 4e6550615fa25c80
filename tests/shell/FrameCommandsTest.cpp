/*
 * Checks the rules behind the frame's menu and ribbon commands without a real window. The fixture
 * joins CFrameCommands to a recording host, a router, a settings store in memory and a temporary
 * folder, then runs commands by number through the registry. Effects are read back from the host's
 * call list, the router, the store and the registry's Query. Settings that a test wants read at
 * the start must be stored before Make. Commands in one test share their state, so the order of
 * the cases matters.
 */
#include "shell/FrameCommands.h"

#include <gtest/gtest.h>

#include <fstream>

#include "core/CommandRegistry.h"
#include "core/RegistryOptions.h"
#include "core/SettingsStore.h"
#include "definitions/ChannelDefns.h"
#include "shell/FrameMessageRouter.h"
#include "tests/support/TempDir.h"

namespace kestrel {
namespace {

// The window side, as far as the rules can see it: what was asked of it, in order.
class RecordingHost : public IFrameCommandHost {
  public:
    bool IsConnected() const override { return connected; }
    void OpenSettingsFile() override { calls.emplace_back("settings"); }
    void OpenUserFolder() override { calls.emplace_back("user folder"); }
    void OpenDocument(const std::string& path) override { calls.push_back("open " + path); }
    // A bool goes through to_string as a number, hence "quality 1" and "quality 0".
    void ApplyHighQuality(bool on) override { calls.push_back("quality " + std::to_string(on)); }
    void ApplyPalette(int palette) override {
        calls.push_back("palette " + std::to_string(palette));
    }
    void RequestRestart() override { calls.emplace_back("restart"); }
    bool IsMainShown() const override { return mainShown; }
    void ShowMain(bool show) override {
        // The new state is kept because the toggle command reads it back through IsMainShown: two
        // runs give "main 0", then "main 1".
        mainShown = show;
        calls.push_back("main " + std::to_string(show));
    }
    bool IsRibbonMinimised() const override { return minimised; }
    // Not added to calls; its effect shows in which of 32809 and 32810 is visible.
    void SetRibbonMinimised(bool on) override { minimised = on; }

    bool connected = false;
    bool mainShown = true;
    bool minimised = false;
    std::vector<std::string> calls;
};

class FrameCommandsTest : public ::testing::Test {
  protected:
    // The options object is shared by the process, so TearDown must detach the store before the
    // fixture destroys it.
    void SetUp() override { GetRegistryOptions().SetStore(&settings); }
    void TearDown() override { GetRegistryOptions().SetStore(nullptr); }

    // Built on request and not in SetUp, so that a test can first store the settings the
    // constructor side is to find.
    CFrameCommands& Make() {
        commands = std::make_unique<CFrameCommands>(host, router, folder.Path());
        commands->Register(registry);
        return *commands;
    }
    // The fallback of -1 tells a setting that was never written from one stored as 0 or false.
    int Stored(const char* name) { return GetRegistryOptions().GetInt(name, -1); }

    CMemorySettingsStore settings;
    RecordingHost host;
    CFrameMessageRouter router{nullptr};
    testing::CTempDir folder;
    CCommandRegistry registry;
    // Declared last and so destroyed first, while the host, router and registry it was given still
    // exist.
    std::unique_ptr<CFrameCommands> commands;
};

TEST_F(FrameCommandsTest, StoredSettingsAreReadOnceAndReachTheRouter) {
    Options::Set(Options::kMainEnhanced, true);
    Options::Set(Options::kMainWaterfallSpeed, 2);
    Options::Set(Options::kMainPalette, 1);
    const CFrameCommands& frame = Make();
    EXPECT_TRUE(frame.Enhanced());
    EXPECT_EQ(frame.WaterfallSpeed(), 2);
    EXPECT_EQ(frame.Palette(), 1);
    EXPECT_FALSE(frame.HighQuality());
    EXPECT_EQ(router.WaterfallSpeed(), 2);
    EXPECT_TRUE(router.Enhanced());
}

// Runs the commands in sequence and compares the host calls of each. 32821, 32820 and 32786
// toggle, so their second run undoes the first, while 5043 picks a fixed palette and applies it
// again when repeated. Speed and Enhanced make no host call; they show in the router and the
// store.
TEST_F(FrameCommandsTest, EachCommandDoesItsOneThing) {
    CFrameCommands& frame = Make();
    struct Case {
        unsigned id;
        std::vector<std::string> calls;
    };
    const Case cases[] = {
        {32817, {"settings"}},
        {32819, {"user folder"}},
        {32821, {"quality 1"}},
        {32821, {"quality 0"}},
        {32822, {"restart"}},
        {32820, {"main 0"}},
        {32820, {"main 1"}},
        {5043, {"palette 3"}},
        {5043, {"palette 3"}},
        {5052, {}},
        {32786, {}},
        {32786, {}},
        {5300, {}},  // no help document listed
    };
    for (const Case& c : cases) {
        // Each case lists just its own calls, so those of the case before must go first.
        host.calls.clear();
        EXPECT_TRUE(registry.Execute(c.id)) << c.id;
        EXPECT_EQ(host.calls, c.calls) << c.id;
    }
    // Every setting was written at once.
    EXPECT_EQ(Stored(Options::kMainHighQuality.name), 0);
    EXPECT_EQ(Stored(Options::kMainPalette.name), 3);
    // 5052 stored speed 2 although the host was never connected in this test: being disconnected
    // greys speed commands but does not stop Execute.
    EXPECT_EQ(Stored(Options::kMainWaterfallSpeed.name), 2);
    EXPECT_EQ(Stored(Options::kMainEnhanced.name), 0);
    EXPECT_EQ(router.WaterfallSpeed(), 2);
    EXPECT_FALSE(frame.Enhanced());
    // The third run: off to on, on to off in the table, and now on again.
    registry.Execute(32786);
    EXPECT_TRUE(router.Enhanced());
    EXPECT_EQ(Stored(Options::kMainEnhanced.name), 1);
}

TEST_F(FrameCommandsTest, HelpDocumentsOpenByTheirPlaceInTheLastList) {
    CFrameCommands& frame = Make();
    // Written in reverse order, so that 5301 opening b.pdf shows that the list is not in order of
    // creation: 5300 stands for a.pdf and 5301 for b.pdf.
    std::ofstream(folder / "b.pdf") << "b";
    std::ofstream(folder / "a.pdf") << "a";
    const CChannelDefns defns;
    // This call also fills the list that 5300 and up refer to, so it has to come before them.
    ASSERT_EQ(frame.ListItems(71, defns).size(), 2U);
    registry.Execute(5301);
    registry.Execute(5302);  // beyond the list: nothing
    EXPECT_EQ(host.calls, (std::vector<std::string>{"open " + (folder / "b.pdf").string()}));
    EXPECT_TRUE(registry.Query(5301).enabled);
    EXPECT_FALSE(registry.Query(5302).enabled);
    // Lists that are not the frame's come back empty; the others are the ribbon's.
    EXPECT_TRUE(frame.ListItems(9999, defns).empty());
    EXPECT_EQ(frame.ListItems(42, defns), PaletteListItems());
    EXPECT_EQ(frame.ListItems(25, defns).size(), 0U);
}

TEST_F(FrameCommandsTest, UpdateRules) {
    Options::Set(Options::kMainWaterfallSpeed, 0);
    Make();
    // Packs a command's state into three letters, enabled, checked and visible, with a dash for
    // no: "-CV" is greyed but checked and shown.
    const auto shown = [this](unsigned id) {
        const CommandState state = registry.Query(id);
        return std::string(state.enabled ? "E" : "-") + (state.checked ? "C" : "-") +
               (state.visible ? "V" : "-");
    };
    struct Case {
        const char* when;
        std::function<void()> change;
        std::vector<std::pair<unsigned, std::string>> states;
    };
    // Each change builds on the state left by the ones before. Speed 0 checks 5050 and Fast moves
    // the check to 5052; both are greyed while disconnected. 32809 and 32810 take turns: just one
    // is visible, depending on whether the ribbon is minimised.
    const Case cases[] = {
        {"at the start, disconnected",
         [] {},
         {{5050, "-CV"},
          {5051, "--V"},
          {5044, "ECV"},
          {5040, "E-V"},
          {32821, "E-V"},
          {32786, "E-V"},
          {32820, "ECV"},
          {32817, "E-V"},
          {32809, "E--"},
          {32810, "E-V"}}},
        {"connected, speed Fast",
         [this] {
             host.connected = true;
             registry.Execute(5052);
         },
         {{5050, "E-V"}, {5052, "ECV"}}},
        {"minimised, main hidden, high quality",
         [this] {
             registry.Execute(32810);
             registry.Execute(32820);
             registry.Execute(32821);
         },
         {{32809, "E-V"}, {32810, "E--"}, {32820, "E-V"}, {32821, "ECV"}}},
        {"expanded again through the other command",
         [this] { registry.Execute(32809); },
         {{32809, "E--"}, {32810, "E-V"}}},
    };
    for (const Case& c : cases) {
        c.change();
        for (const auto& [id, expected] : c.states) {
            EXPECT_EQ(shown(id), expected) << c.when << ": " << id;
        }
    }
}

}  // namespace
}  // namespace kestrel
