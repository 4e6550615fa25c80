#pragma once
// The program's one table of commands: a handler and an update handler per command id or id
// range, the active view's entries tried before the frame's, and each command's status-bar
// prompt and tooltip. Menus, the ribbon and the status bar ask it what a command does and how
// it is shown; they never keep a table of their own.
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace kestrel {

// What an update handler decides for one command.
struct CommandState {
    bool enabled = true;
    bool checked = false;
    bool visible = true;
    std::string text;  // a status pane's text; empty leaves the pane's text as it is
    bool operator==(const CommandState&) const = default;
};

struct CommandText {
    std::string prompt;   // shown in the status bar while the command is highlighted
    std::string tooltip;  // also the ribbon's caption
};

class CCommandRegistry {
  public:
    using Handler = std::function<void(unsigned id)>;
    using UpdateHandler = std::function<void(unsigned id, CommandState& state)>;

    // An entry for ids first .. last. owner is null for the frame's entries, or the view whose
    // entries these are: they count only while that view is active. Either handler may be empty.
    void Add(unsigned first, unsigned last, Handler handler, UpdateHandler update,
             const void* owner = nullptr);
    void Add(unsigned id, Handler handler, UpdateHandler update, const void* owner = nullptr) {
        Add(id, id, std::move(handler), std::move(update), owner);
    }
    // Removes every entry of a view (when it is destroyed).
    void RemoveOwner(const void* owner);
    void SetActiveView(const void* view) { m_pActiveView = view; }

    // Whether some entry of the route for the id has a handler.
    bool Handles(unsigned id) const;
    // Runs the first handler of the route for the id; false when none handles it.
    bool Execute(unsigned id) const;
    // The first update handler of the route decides, starting from enabled and unchecked. Without
    // one a command is enabled exactly when some entry of the route handles it.
    CommandState Query(unsigned id) const { return QueryFor(m_pActiveView, id); }
    // As Query, with view's entries tried first whichever view is active: what a view's own menu
    // shows, as its commands reach that view.
    CommandState QueryFor(const void* view, unsigned id) const;

    // "prompt\ntooltip", as a string table holds them; without a line break both are the text.
    void SetText(unsigned id, const std::string& promptAndTooltip);
    // Null when the id has no text.
    const CommandText* Text(unsigned id) const;

  private:
    struct Entry {
        unsigned first;
        unsigned last;
        Handler handler;
        UpdateHandler update;
        const void* owner;
    };

    // Calls visit for each entry covering id, view's first, then the frame's; stops when visit
    // does.
    template <typename Visit>
    void ForRoute(const void* view, unsigned id, Visit visit) const;

    std::vector<Entry> m_entries;
    std::map<unsigned, CommandText> m_texts;
    const void* m_pActiveView = nullptr;
};

}  // namespace kestrel
