/*
 * Joins a QLineEdit to a mask model: events are turned into calls on m_pModel with the current
 * selection, and Apply carries out the CEditResult that comes back. With a mask the model holds
 * the true text and Redisplay copies it into the field. Actions run inside a CActionScope, whose
 * depth counter keeps the field's own setText from being taken as outside input and delays
 * Changed() to the end of the outermost scope. Without a mask most work falls through to
 * QLineEdit.
 */
#include "controls/ui/MyOXMaskedEdit.h"

#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QFocusEvent>
#include <QGuiApplication>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QLocale>
#include <QMenu>
#include <QMouseEvent>

namespace kestrel {

namespace {

std::u16string ToModel(const QString& text) {
    return text.toStdU16String();
}

QString FromModel(const std::u16string& text) {
    return QString::fromStdU16String(text);
}

char16_t FirstUnit(const QString& text, char16_t fallback) {
    return text.isEmpty() ? fallback : text.at(0).unicode();
}

// Skips letters, quotes and spaces, so "HH:mm" gives ':' and "d.M.yy" gives '.'. A format made
// only of skipped characters, such as "H 'h' mm", gives the fallback.
char16_t FirstNonLetter(const QString& format, char16_t fallback) {
    for (const QChar ch : format) {
        if (!ch.isLetter() && ch != u'\'' && !ch.isSpace()) {
            return ch.unicode();
        }
    }
    return fallback;
}

// Shortcuts that change the text in a plain line edit; with a mask each is either taken by the
// mask's own handling or refused.
bool ChangesTextInLineEdit(QKeyEvent* event) {
    static const QKeySequence::StandardKey kKeys[] = {
        QKeySequence::Undo,
        QKeySequence::Redo,
        QKeySequence::DeleteEndOfWord,
        QKeySequence::DeleteStartOfWord,
        QKeySequence::DeleteEndOfLine,
        QKeySequence::DeleteCompleteLine,
    };
    for (const QKeySequence::StandardKey key : kKeys) {
        if (event->matches(key)) {
            return true;
        }
    }
    return false;
}

}  // namespace

CMyOXMaskedEdit::CActionScope::CActionScope(CMyOXMaskedEdit& edit) : m_edit(edit) {
    ++m_edit.m_nActionDepth;
}

// Scopes nest, for example keyPressEvent around CutSelection around Redisplay. Only the outermost
// one brings the depth back to zero and reports, when the text is final.
CMyOXMaskedEdit::CActionScope::~CActionScope() {
    if (--m_edit.m_nActionDepth == 0) {
        m_edit.NotifyIfChanged();
    }
}

CMaskSeparators CMyOXMaskedEdit::LocaleSeparators() {
    const QLocale locale = QLocale::system();
    CMaskSeparators separators;
    separators.decimal = FirstUnit(locale.decimalPoint(), u'.');
    separators.thousands = FirstUnit(locale.groupSeparator(), u',');
    separators.time = FirstNonLetter(locale.timeFormat(QLocale::ShortFormat), u':');
    separators.date = FirstNonLetter(locale.dateFormat(QLocale::ShortFormat), u'/');
    return separators;
}

CMyOXMaskedEdit::CMyOXMaskedEdit(const QString& mask, QWidget* parent)
    : CMyOXMaskedEdit(std::make_unique<CMaskModel>(LocaleSeparators()), parent) {
    SetMask(mask);
}

CMyOXMaskedEdit::CMyOXMaskedEdit(std::unique_ptr<CMaskModel> model, QWidget* parent)
    : QLineEdit(parent), m_pModel(std::move(model)) {
    // The model must be in place before this call, because Init connects textChanged to a handler
    // that uses it.
    Init();
}

CMyOXMaskedEdit::~CMyOXMaskedEdit() = default;

void CMyOXMaskedEdit::Init() {
    // A drop would put text into the line edit without asking the mask.
    setAcceptDrops(false);
    setDragEnabled(false);
    connect(this, &QLineEdit::textChanged, this, &CMyOXMaskedEdit::OnTextChanged);
}

void CMyOXMaskedEdit::NotifyIfChanged() {
    // Compares with the last reported text, not with the text before the action, so an action that
    // changes the text and puts it back reports nothing.
    if (text() != m_strNotified) {
        // Stored before the signal goes out: a receiver that sets the text again starts a nested
        // report, which must compare with this text.
        m_strNotified = text();
        emit Changed();
    }
}

// A text set by the program (setText): the mask takes the input characters out of it.
void CMyOXMaskedEdit::OnTextChanged() {
    // A nonzero depth means the change comes from an action already under way, such as the setText
    // in Redisplay. Handling it here would feed the display text back into the model and recurse.
    if (m_nActionDepth != 0) {
        return;
    }
    // Opened even without a mask, since it is the end of this scope that emits Changed() for a
    // plain setText.
    const CActionScope scope(*this);
    if (m_pModel->HasMask()) {
        m_pModel->SetWindowText(ToModel(text()));
        Redisplay(m_pModel->NextInputPosition(0));
    }
}

void CMyOXMaskedEdit::Redisplay(int caret) {
    const CActionScope scope(*this);
    // setText moves the caret to the end, so the old position is read first and put back when the
    // caller names none.
    const int keep = cursorPosition();
    setText(FromModel(m_pModel->GetDisplayText()));
    setCursorPosition(caret >= 0 ? caret : keep);
}

void CMyOXMaskedEdit::SetMask(const QString& mask) {
    const CActionScope scope(*this);
    m_pModel->SetMask(ToModel(mask));
    if (m_pModel->HasMask()) {
        Redisplay(m_pModel->NextInputPosition(0));
    } else {
        // Removing the mask also empties the field; the masked text does not stay behind as plain
        // text.
        clear();
    }
}

void CMyOXMaskedEdit::DeleteMask() {
    SetMask({});
}

QString CMyOXMaskedEdit::GetInputText() const {
    return m_pModel->HasMask() ? FromModel(m_pModel->GetInputText()) : text();
}

QString CMyOXMaskedEdit::GetDisplayText() const {
    return FromModel(m_pModel->GetDisplayText());
}

bool CMyOXMaskedEdit::SetInputText(const QString& text, int n, bool keepPrompts) {
    const CActionScope scope(*this);
    const bool result = m_pModel->SetInputText(ToModel(text), n, keepPrompts);
    if (m_pModel->HasMask()) {
        Redisplay(m_pModel->NextInputPosition(0));
    }
    return result;
}

QChar CMyOXMaskedEdit::GetPromptChar() const {
    return QChar(m_pModel->GetPromptChar());
}

void CMyOXMaskedEdit::SetPromptChar(QChar prompt) {
    const CActionScope scope(*this);
    m_pModel->SetPromptChar(prompt.unicode());
    if (m_pModel->HasMask()) {
        Redisplay();
    }
}

bool CMyOXMaskedEdit::GetInsertMode() const {
    return m_pModel->GetInsertMode();
}

void CMyOXMaskedEdit::SetInsertMode(bool insert) {
    m_pModel->SetInsertMode(insert);
}

void CMyOXMaskedEdit::SetAutoTab(bool autoTab) {
    m_pModel->SetAutoTab(autoTab);
}

bool CMyOXMaskedEdit::IsEmpty() const {
    return m_pModel->HasMask() ? m_pModel->IsEmpty() : text().isEmpty();
}

std::pair<int, int> CMyOXMaskedEdit::Selection() const {
    if (!hasSelectedText()) {
        // Without a selection selectionStart() returns -1, which is no position for the model, so
        // the caret stands for both ends.
        return {cursorPosition(), cursorPosition()};
    }
    return {selectionStart(), selectionEnd()};
}

// The order matters. The new text is shown first because nCaret is a position in it, and Redisplay
// would otherwise move the caret again. Moving to the next widget takes the place of setting the
// caret, and PostUpdate comes last, when text and caret are settled.
bool CMyOXMaskedEdit::Apply(const CEditResult& result) {
    if (!result.bHandled) {
        return false;
    }
    if (result.bRedisplay) {
        Redisplay();
    }
    if (result.bRejected) {
        OnInputRejected();
    }
    if (result.bFocusNext) {
        focusNextPrevChild(true);
    } else if (result.nCaret >= 0) {
        setCursorPosition(result.nCaret);
    }
    if (result.bPostUpdate) {
        PostUpdate();
    }
    return true;
}

// Feeds the characters to the model one by one, as if typed. Callers hold a CActionScope, so a
// commit of several characters emits Changed() at most once.
void CMyOXMaskedEdit::TypeText(const QString& text) {
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar ch = text.at(i);
        if (ch.isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate()) {
            ++i;  // one character outside the 16-bit range: refused as a whole
            OnInputRejected();
            continue;
        }
        // Read anew for each character, because Apply has moved the caret and may have replaced
        // the selection.
        const auto [start, end] = Selection();
        Apply(m_pModel->TypeChar(ch.unicode(), start, end));
    }
}

void CMyOXMaskedEdit::CutSelection(bool toClipboard) {
    const CActionScope scope(*this);
    if (!m_pModel->HasMask()) {
        if (toClipboard) {
            cut();
        } else {
            del();
        }
        return;
    }
    const auto [start, end] = Selection();
    // Copying comes before Clear, while the selection still covers the old text. What reaches the
    // clipboard is the text as shown, with the mask's fixed characters and prompts.
    if (toClipboard && start != end) {
        copy();
    }
    Apply(m_pModel->Clear(start, end));
}

void CMyOXMaskedEdit::PasteClipboard() {
    const CActionScope scope(*this);
    if (!m_pModel->HasMask()) {
        paste();
        return;
    }
    const auto [start, end] = Selection();
    Apply(m_pModel->Paste(ToModel(QGuiApplication::clipboard()->text()), start, end));
}

// The plain line edit's handling of a key that is not the mask's; should it still change the
// text (a shortcut of the platform's that the mask does not know), the change is taken back.
void CMyOXMaskedEdit::PassToLineEdit(QKeyEvent* event) {
    // The model is not told about this key, so after an unwanted change it still holds the right
    // text, and Redisplay is enough to restore it.
    const QString before = text();
    QLineEdit::keyPressEvent(event);
    if (m_pModel->HasMask() && text() != before) {
        Redisplay();
    }
}

void CMyOXMaskedEdit::keyPressEvent(QKeyEvent* event) {
    const CActionScope scope(*this);
    // Tested before everything else. With a mask these shortcuts are swallowed; without one the
    // deletions go to the line edit, while undo and redo are swallowed in both cases.
    if (ChangesTextInLineEdit(event)) {
        if (!m_pModel->HasMask() && !event->matches(QKeySequence::Undo) &&
            !event->matches(QKeySequence::Redo)) {
            QLineEdit::keyPressEvent(event);
        }
        event->accept();
        return;
    }
    if (event->matches(QKeySequence::Cut)) {
        CutSelection(true);
        event->accept();
        return;
    }
    if (event->matches(QKeySequence::Paste)) {
        PasteClipboard();
        event->accept();
        return;
    }
    if (!m_pModel->HasMask()) {
        QLineEdit::keyPressEvent(event);
        return;
    }
    const bool shift = (event->modifiers() & Qt::ShiftModifier) != 0;
    // The line edit moves the caret first, extending the selection when Shift is held. The model
    // then sees where it landed and can correct the position through Apply.
    const auto moved = [&](CMaskModel::Move move) {
        QLineEdit::keyPressEvent(event);
        const auto [start, end] = Selection();
        Apply(m_pModel->AfterMove(move, start, shift));
    };
    switch (event->key()) {
        case Qt::Key_Delete: {
            const auto [start, end] = Selection();
            Apply(m_pModel->DeleteKey(start, end));
            event->accept();
            return;
        }
        case Qt::Key_Backspace: {
            const auto [start, end] = Selection();
            // Backspace goes to the model as a typed control character, together with the
            // selection, and so shares the path of ordinary typing.
            Apply(m_pModel->TypeChar(CMaskModel::kBackspace, start, end));
            event->accept();
            return;
        }
        case Qt::Key_Insert:
            m_pModel->SetInsertMode(!m_pModel->GetInsertMode());
            event->accept();
            return;
        case Qt::Key_Home:
            moved(CMaskModel::Move::Home);
            return;
        case Qt::Key_Right:
            moved(CMaskModel::Move::Right);
            return;
        case Qt::Key_Down:
            moved(CMaskModel::Move::Down);
            return;
        case Qt::Key_Left:
            moved(CMaskModel::Move::Left);
            return;
        case Qt::Key_Up:
            moved(CMaskModel::Move::Up);
            return;
        default:
            break;
    }
    const QString typed = event->text();
    const bool control = (event->modifiers() & (Qt::ControlModifier | Qt::MetaModifier)) != 0;
    // Keys such as Enter and Escape carry text below 0x20, and Ctrl or Meta combinations are
    // commands; both go on to the line edit instead of the mask.
    if (!typed.isEmpty() && typed.at(0).unicode() >= 0x20 && !control) {
        TypeText(typed);
        event->accept();
        return;
    }
    PassToLineEdit(event);
}

void CMyOXMaskedEdit::inputMethodEvent(QInputMethodEvent* event) {
    if (!m_pModel->HasMask()) {
        const CActionScope scope(*this);
        QLineEdit::inputMethodEvent(event);
        return;
    }
    const CActionScope scope(*this);
    // Only the committed text is used. The composition in progress is not passed to the line edit,
    // which would insert it without the mask.
    TypeText(event->commitString());
    event->accept();
}

void CMyOXMaskedEdit::focusInEvent(QFocusEvent* event) {
    QLineEdit::focusInEvent(event);
    // Qt selects the whole text when the focus arrives by Tab. With a mask that selection is
    // replaced by a caret at the first input position; a partial selection is left alone.
    if (m_pModel->HasMask() && hasSelectedText() && selectionStart() == 0 &&
        selectionEnd() == text().size()) {
        setCursorPosition(m_pModel->NextInputPosition(0));
    }
    // Qt gives the focus before it delivers the click that caused it.
    m_bFocusedByClick = event->reason() == Qt::MouseFocusReason;
}

void CMyOXMaskedEdit::focusOutEvent(QFocusEvent* event) {
    m_bFocusedByClick = false;
    QLineEdit::focusOutEvent(event);
    // A menu or popup over the field keeps its focus in the user's eyes.
    if (event->reason() == Qt::PopupFocusReason || parentWidget() == nullptr) {
        return;
    }
    const CActionScope scope(*this);
    MaskEditValidateInfo info;
    // Receivers write their answer into this local record, which is read right after the signal,
    // so they must be connected directly. With bValid false the text is refused at once; with
    // bValid true and bUseDefaultValidation false it is accepted without ValidateInput.
    emit Validate(info);
    if (info.bValid && (!info.bUseDefaultValidation || ValidateInput())) {
        return;
    }
    // Takes the focus back before the caret is set. The requested nCaretPos is passed through
    // NextInputPosition; its default of 0 starts the search at the beginning.
    setFocus(Qt::OtherFocusReason);
    OnInputRejected();
    setCursorPosition(m_pModel->NextInputPosition(info.nCaretPos));
}

bool CMyOXMaskedEdit::ValidateInput() {
    const CActionScope scope(*this);
    const bool valid = m_pModel->ValidateInput();
    // Redisplays only if the model's text differs from the shown one after validation, so a plain
    // check leaves the field untouched.
    if (m_pModel->HasMask() && text() != GetDisplayText()) {
        Redisplay();
    }
    return valid;
}

void CMyOXMaskedEdit::mousePressEvent(QMouseEvent* event) {
    // When Qt has already given the focus for this press, hasFocus() is true, and only the flag
    // tells a first click from a later one.
    const bool focusing = m_bFocusedByClick || !hasFocus();
    m_bFocusedByClick = false;
    // A first left click into an empty field goes to the first input position wherever it lands.
    // In a filled field the caret follows the mouse as usual.
    if (m_pModel->HasMask() && focusing && m_pModel->IsEmpty() &&
        event->button() == Qt::LeftButton) {
        setFocus(Qt::MouseFocusReason);
        // Cleared a second time because setFocus may run focusInEvent, which sets the flag again
        // for the mouse reason; the next click would then count as a first one.
        m_bFocusedByClick = false;
        setCursorPosition(m_pModel->NextInputPosition(0));
        event->accept();
        return;
    }
    QLineEdit::mousePressEvent(event);
}

// X11 pastes the primary selection with the middle button: through the mask too.
void CMyOXMaskedEdit::mouseReleaseEvent(QMouseEvent* event) {
    QClipboard* clipboard = QGuiApplication::clipboard();
    if (m_pModel->HasMask() && event->button() == Qt::MiddleButton &&
        clipboard->supportsSelection()) {
        const CActionScope scope(*this);
        if (!isReadOnly()) {
            // The text goes in where the button was released, not at the caret, and replaces no
            // selection. A read-only field inserts nothing but still consumes the event.
            const int caret = cursorPositionAt(event->position().toPoint());
            Apply(m_pModel->Paste(ToModel(clipboard->text(QClipboard::Selection)), caret, caret));
        }
        event->accept();
        return;
    }
    QLineEdit::mouseReleaseEvent(event);
}

void CMyOXMaskedEdit::contextMenuEvent(QContextMenuEvent* event) {
    QMenu* menu = CreateContextMenu();
    // popup() returns at once, so the menu has to delete itself when it closes.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->popup(event->globalPos());
    event->accept();
}

QMenu* CMyOXMaskedEdit::CreateContextMenu() {
    auto* menu = new QMenu(this);
    // In a password echo mode neither cut, copy nor delete is offered, even with text selected.
    const bool selected = hasSelectedText() && echoMode() == QLineEdit::Normal;
    const bool editable = !isReadOnly();
    QAction* cutAction = menu->addAction(tr("Cu&t"), this, [this] { CutSelection(true); });
    cutAction->setEnabled(editable && selected);
    QAction* copyAction = menu->addAction(tr("&Copy"), this, [this] { copy(); });
    copyAction->setEnabled(selected);
    QAction* pasteAction = menu->addAction(tr("&Paste"), this, [this] { PasteClipboard(); });
    pasteAction->setEnabled(editable && !QGuiApplication::clipboard()->text().isEmpty());
    QAction* deleteAction = menu->addAction(tr("Delete"), this, [this] { CutSelection(false); });
    deleteAction->setEnabled(editable && selected);
    menu->addSeparator();
    QAction* selectAllAction = menu->addAction(tr("Select All"), this, [this] { selectAll(); });
    selectAllAction->setEnabled(!text().isEmpty());
    return menu;
}

}  // namespace kestrel
