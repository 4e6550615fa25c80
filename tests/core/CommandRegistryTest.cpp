/*
 * Exercises the table that maps command ids to handlers and to update functions. An entry belongs
 * to the frame or, through an owner pointer, to a view, and the owner's address serves only as its
 * identity, which is why plain ints stand for views here. A lookup tries the active view's entries
 * first and then the frame's. The tests follow that order for running commands and for asking
 * their state, and also cover the texts and removal from inside a handler.
 */
#include "core/CommandRegistry.h"

#include <gtest/gtest.h>

#include <vector>

namespace kestrel {
namespace {

struct Calls {
    std::vector<std::string> log;
    // The handler keeps a pointer to this Calls object, so the object must stay in place for as
    // long as the registry may run the handler.
    CCommandRegistry::Handler Record(const std::string& who) {
        return [this, who](unsigned id) { log.push_back(who + ":" + std::to_string(id)); };
    }
};

TEST(CommandRegistry, TheActiveViewsEntriesComeBeforeTheFrames) {
    CCommandRegistry registry;
    Calls calls;
    int viewA = 0;
    int viewB = 0;
    registry.Add(100, calls.Record("frame"), nullptr);
    registry.Add(100, calls.Record("A"), nullptr, &viewA);
    // Both ends of the range belong to it: 209 runs below and 210 does not.
    registry.Add(200, 209, calls.Record("B-range"), nullptr, &viewB);

    EXPECT_TRUE(registry.Execute(100));  // no active view: the frame
    registry.SetActiveView(&viewA);
    EXPECT_TRUE(registry.Execute(100));
    EXPECT_FALSE(registry.Execute(205));  // B's entries count only while B is active
    registry.SetActiveView(&viewB);
    EXPECT_TRUE(registry.Execute(100));  // B has none for 100: the frame's
    EXPECT_TRUE(registry.Execute(209));
    EXPECT_FALSE(registry.Execute(210));
    EXPECT_TRUE(registry.Handles(205));
    // Removal takes effect although B is still the active view.
    registry.RemoveOwner(&viewB);
    EXPECT_FALSE(registry.Handles(205));
    EXPECT_FALSE(registry.Execute(205));
    EXPECT_EQ(calls.log,
              (std::vector<std::string>{"frame:100", "A:100", "frame:100", "B-range:209"}));
}

CommandState State(bool enabled, bool checked) {
    CommandState state;
    state.enabled = enabled;
    state.checked = checked;
    return state;
}

TEST(CommandRegistry, UpdateRules) {
    CCommandRegistry registry;
    bool connected = false;
    bool on = true;
    int view = 0;
    registry.Add(
        1, [](unsigned) {}, nullptr);  // handler only: enabled
    // An update function alone does not make a command handled.
    registry.Add(3, nullptr, [](unsigned, CommandState& s) { s.enabled = false; });
    registry.Add(
        4, [](unsigned) {},
        [&](unsigned, CommandState& s) {
            s.enabled = connected;
            s.checked = connected && on;
        });
    // This entry has no handler, so for this view the command still runs through the frame's
    // handler while the view decides the check mark.
    registry.Add(
        4, nullptr, [](unsigned, CommandState& s) { s.checked = true; }, &view);
    registry.Add(5000, 5019, nullptr, [](unsigned id, CommandState& s) { s.checked = id == 5003; });

    EXPECT_EQ(registry.Query(1), State(true, false));
    EXPECT_EQ(registry.Query(2), State(false, false));  // nothing handles it: disabled
    EXPECT_EQ(registry.Query(3), State(false, false));
    EXPECT_EQ(registry.Query(4), State(false, false));  // off while disconnected
    connected = true;
    EXPECT_EQ(registry.Query(4), State(true, true));
    on = false;
    EXPECT_EQ(registry.Query(4), State(true, false));
    // A view's own menu asks with its entries in front, whichever view is active.
    int other = 0;
    registry.SetActiveView(&other);
    // on is false by now, so the frame's update would clear the check mark; it stays set because
    // the view's update is used instead. The command is enabled although the view's entry has no
    // handler.
    EXPECT_EQ(registry.QueryFor(&view, 4), State(true, true));
    EXPECT_EQ(registry.QueryFor(&other, 4), State(true, false));
    EXPECT_EQ(registry.QueryFor(&view, 1), State(true, false));  // the frame's, after the view's
    registry.SetActiveView(&view);
    EXPECT_EQ(registry.Query(4), State(true, true));  // the view's update decides first
    EXPECT_TRUE(registry.Query(5003).checked);
    EXPECT_FALSE(registry.Query(5004).checked);
}

TEST(CommandRegistry, PromptAndTooltip) {
    CCommandRegistry registry;
    // The text before the line break is the prompt and the text after it the tooltip; without a
    // break the whole text serves as both.
    registry.SetText(32798, "Start connection with the console\nConnect");
    registry.SetText(57665, "Quit the application");
    ASSERT_NE(registry.Text(32798), nullptr);
    EXPECT_EQ(registry.Text(32798)->prompt, "Start connection with the console");
    EXPECT_EQ(registry.Text(32798)->tooltip, "Connect");
    EXPECT_EQ(registry.Text(57665)->tooltip, "Quit the application");
    EXPECT_EQ(registry.Text(1), nullptr);
}

TEST(CommandRegistry, AHandlerMayRemoveItsOwnEntries) {
    CCommandRegistry registry;
    int view = 0;
    int runs = 0;
    registry.Add(
        7,
        [&](unsigned) {
            ++runs;
            // This removes the entry whose function is running at this moment, so Execute must not
            // depend on the entry after the call, and still has to report the command as handled.
            registry.RemoveOwner(&view);
        },
        nullptr, &view);
    registry.SetActiveView(&view);
    EXPECT_TRUE(registry.Execute(7));
    EXPECT_FALSE(registry.Execute(7));
    EXPECT_EQ(runs, 1);
}

}  // namespace
}  // namespace kestrel
