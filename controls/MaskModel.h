#pragma once
// The text of a masked edit field, without the widget: a list of mask elements, one per shown
// character, and the rules by which typing, deleting, cutting and pasting change them. The user
// can never place a character an input position refuses, nor move a fixed character. An empty
// input position shows the prompt character.
//
// Mask language: "#" digit, "A" letter or digit, "?" letter, ">" letter stored upper case, "<"
// letter stored lower case, "&" printable character; ".", ",", ":" and "/" show the decimal,
// thousands, time and date separators; "\" makes the next character a fixed one; every other
// character stands for itself (so does a lone "\" at the end).
//
// Positions are element indices, which are also caret positions in the shown text. The input
// text is the values of the input positions in order, prompts included; the display text is the
// values of all elements.
#include <string>
#include <string_view>
#include <vector>

#include "controls/MaskData.h"

namespace kestrel {

// The characters the separator elements show.
struct CMaskSeparators {
    char16_t decimal = u'.';
    char16_t thousands = u',';
    char16_t time = u':';
    char16_t date = u'/';
};

// What an editing action did, for the field that shows the text.
struct CEditResult {
    bool bHandled = true;      // false: the plain line edit handles the action itself
    bool bRedisplay = false;   // show the display text again
    bool bRejected = false;    // a character was refused (the field's rejection hook runs)
    int nCaret = -1;           // an empty selection here afterwards; -1 leaves the caret
    bool bFocusNext = false;   // auto-tab: the focus moves on instead of placing the caret
    bool bPostUpdate = false;  // a frequency field asks itself, queued, to reformat
};

class CMaskModel {
  public:
    explicit CMaskModel(const CMaskSeparators& separators = CMaskSeparators())
        : m_separators(separators) {}
    CMaskModel(const CMaskModel&) = default;
    CMaskModel& operator=(const CMaskModel&) = default;
    CMaskModel(CMaskModel&&) = default;
    CMaskModel& operator=(CMaskModel&&) = default;
    virtual ~CMaskModel() = default;

    static constexpr char16_t kBackspace = 8;

    void SetMask(std::u16string_view mask);
    void DeleteMask() { m_elements.clear(); }
    bool HasMask() const { return !m_elements.empty(); }
    int Count() const { return static_cast<int>(m_elements.size()); }
    const CMaskData& Element(int index) const {
        return m_elements[static_cast<std::size_t>(index)];
    }

    std::u16string GetInputText() const;
    std::u16string GetDisplayText() const;

    // The first n characters of the current input text followed by text (its prompts left out
    // unless keepPrompts) are spread over the input positions in order; a character a position
    // refuses is skipped and makes the result false. Positions left over get the prompt.
    bool SetInputText(std::u16string_view text, int n, bool keepPrompts);
    // Takes a text shown by a field with this mask (set by the program, for example): fixed
    // characters still in their places are dropped and the rest becomes the input text.
    void SetWindowText(std::u16string_view text);

    char16_t GetPromptChar() const { return m_chPrompt; }
    // Ignored (false) for 0, carriage return, line feed, DEL and surrogates; otherwise every
    // empty position shows the new prompt.
    bool SetPromptChar(char16_t prompt);
    bool GetInsertMode() const { return m_bInsertMode; }
    void SetInsertMode(bool insert) { m_bInsertMode = insert; }
    bool GetAutoTab() const { return m_bAutoTab; }
    void SetAutoTab(bool autoTab) { m_bAutoTab = autoTab; }

    // Every input position holds the prompt.
    bool IsEmpty() const;
    bool IsInputPosition(int position) const;

    // Removes the input characters at positions start <= i < end; later input characters of
    // the same group move left. Returns how many input positions the range held.
    int DeleteRange(int start, int end);
    // Places ch before the first input position at or after pos, shifting the rest of its group
    // right (the group's last character falls off). Returns that position, or -1 when there is
    // none or some character would land on a position that refuses it (then nothing changes).
    int InsertAt(int pos, char16_t ch);
    // Stores ch at an input position: pos, -1 when refused; a position that takes no input is
    // returned unchanged.
    int SetCharAt(int pos, char16_t ch);

    int NextInputPosition(int position) const;
    int NextPromptPosition(int position) const;
    // Where a caret asked for at position stands: on an input position, else just after the
    // nearest input position before it, else on the next one.
    int CaretPosition(int position) const;

    std::u16string ExtractInput(std::u16string_view text) const;

    // The editing actions of a field with a mask. [start, end) is the selection.
    // A character typed: printable characters and Backspace (others are not handled).
    virtual CEditResult TypeChar(char16_t ch, int start, int end);
    // The Delete key.
    CEditResult DeleteKey(int start, int end);
    // Cut and clear, once a cut has put the selection on the clipboard.
    CEditResult Clear(int start, int end);
    // Paste of text over the selection: the shown text with the pasted text in place is spread
    // over the input positions, fixed characters and prompts dropped, refused ones skipped.
    virtual CEditResult Paste(std::u16string_view pasted, int start, int end);
    // After the plain edit moved the caret with an arrow or Home key: where it stands. Keys that
    // move forward (Home, Right, Down) go to the next input position, the others to the caret
    // position before them; with Shift (extending a selection) nothing changes.
    enum class Move { Home, Right, Down, Left, Up };
    virtual CEditResult AfterMove(Move move, int selectionStart, bool shift);
    // The check when the field loses the focus; a frequency field reformats here.
    virtual bool ValidateInput() { return true; }

  protected:
    // A redisplay with the caret at the next input position from position (or auto-tab).
    CEditResult RedisplayAt(int position) const;
    const CMaskSeparators& Separators() const { return m_separators; }
    // Whether the element at position ends one group of input positions and starts the next.
    // Deleting and inserting move characters only within their group; a plain mask is one
    // group.
    virtual bool SeparatesGroups(int /*position*/) const { return false; }

  private:
    // The first input position at or after position (only empty ones when empty is set).
    int FirstInputFrom(int position, bool empty) const;
    CEditResult TypePrintable(char16_t ch, int start, int end);
    CEditResult Backspace(int start, int end);

    std::vector<CMaskData> m_elements;
    CMaskSeparators m_separators;
    char16_t m_chPrompt = u' ';
    bool m_bInsertMode = true;
    bool m_bAutoTab = false;
};

}  // namespace kestrel
