/*
 * Finds what a command id does by searching one list of entries along a route: the given view's
 * entries first, then those with a null owner. Handles, Execute and QueryFor all walk that route
 * through ForRoute and differ only in what makes their visitor stop. Within one owner, entries are
 * tried in the order they were added.
 */
#include "core/CommandRegistry.h"

#include <algorithm>

namespace kestrel {

void CCommandRegistry::Add(unsigned first, unsigned last, Handler handler, UpdateHandler update,
                           const void* owner) {
    m_entries.push_back({first, last, std::move(handler), std::move(update), owner});
}

void CCommandRegistry::RemoveOwner(const void* owner) {
    std::erase_if(m_entries, [owner](const Entry& entry) { return entry.owner == owner; });
    // Forgetting the active view as well keeps a later object at the same address from being taken
    // for it.
    if (m_pActiveView == owner) {
        m_pActiveView = nullptr;
    }
}

template <typename Visit>
void CCommandRegistry::ForRoute(const void* view, unsigned id, Visit visit) const {
    const auto visitOwner = [&](const void* owner) {
        for (const Entry& entry : m_entries) {
            if (entry.owner == owner && id >= entry.first && id <= entry.last && visit(entry)) {
                return true;
            }
        }
        return false;
    };
    // A null view skips the first pass, which would otherwise visit the frame's entries twice.
    if (view != nullptr && visitOwner(view)) {
        return;
    }
    visitOwner(nullptr);
}

bool CCommandRegistry::Handles(unsigned id) const {
    bool handled = false;
    ForRoute(m_pActiveView, id, [&handled](const Entry& entry) {
        handled = static_cast<bool>(entry.handler);
        return handled;
    });
    return handled;
}

bool CCommandRegistry::Execute(unsigned id) const {
    const Handler* found = nullptr;
    // An entry with only an update handler does not end the search, so a frame handler behind it
    // can still run.
    ForRoute(m_pActiveView, id, [&found](const Entry& entry) {
        if (entry.handler) {
            found = &entry.handler;
        }
        return found != nullptr;
    });
    if (found == nullptr) {
        return false;
    }
    // A handler may change the table (a view that closes itself), so it runs on a copy.
    const Handler handler = *found;
    handler(id);
    return true;
}

CommandState CCommandRegistry::QueryFor(const void* view, unsigned id) const {
    CommandState state;
    bool decided = false;
    bool handled = false;
    ForRoute(view, id, [&](const Entry& entry) {
        if (entry.update) {
            entry.update(id, state);
            decided = true;
            return true;
        }
        // A handler alone does not decide the state: the walk goes on, and an update handler
        // further along the route, even the frame's, takes precedence.
        handled = handled || static_cast<bool>(entry.handler);
        return false;
    });
    if (!decided) {
        state.enabled = handled;
    }
    return state;
}

void CCommandRegistry::SetText(unsigned id, const std::string& promptAndTooltip) {
    // Only the first line break splits: "Open a file\nOpen" gives the prompt "Open a file" and the
    // tooltip "Open".
    const auto cut = promptAndTooltip.find('\n');
    CommandText& text = m_texts[id];
    text.prompt = promptAndTooltip.substr(0, cut);
    text.tooltip = cut == std::string::npos ? text.prompt : promptAndTooltip.substr(cut + 1);
}

const CommandText* CCommandRegistry::Text(unsigned id) const {
    const auto it = m_texts.find(id);
    return it == m_texts.end() ? nullptr : &it->second;
}

}  // namespace kestrel
