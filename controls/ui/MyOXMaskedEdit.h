#pragma once
// A single-line edit that takes text only through a mask (see controls/MaskModel.h for the mask
// language). Every path that changes the text goes through the mask: typing and input-method
// commits, Delete, Backspace, Insert (insert or overwrite), cut, copy, paste and delete by
// shortcut and by context menu, and text set by the program. Undo, redo and drops are off.
//
// Without a mask the field edits like a plain line edit; the focus, click and validation
// handling still apply.
//
// Changed() is emitted once per action, after the final text is shown, whenever the shown text
// changed, whoever changed it (the program's setText included).
#include <QLineEdit>
#include <QString>
#include <memory>

#include "controls/MaskModel.h"

class QMenu;

namespace kestrel {

// The record of the validation on focus loss; a receiver may change the last three fields.
struct MaskEditValidateInfo {
    bool bValid = true;
    bool bUseDefaultValidation = true;
    int nCaretPos = 0;
};

class CMyOXMaskedEdit : public QLineEdit {
    Q_OBJECT

  public:
    explicit CMyOXMaskedEdit(const QString& mask = {}, QWidget* parent = nullptr);
    ~CMyOXMaskedEdit() override;
    CMyOXMaskedEdit(const CMyOXMaskedEdit&) = delete;
    CMyOXMaskedEdit& operator=(const CMyOXMaskedEdit&) = delete;

    // The separators the mask's ".", ",", ":" and "/" show, from the user's locale: the first
    // character of its decimal and group separators, the first non-letter of its short time and
    // date formats (else ":" and "/").
    static CMaskSeparators LocaleSeparators();

    void SetMask(const QString& mask);
    void DeleteMask();
    // The input positions' characters, prompts included; without a mask the whole text.
    QString GetInputText() const;
    // Every element's character; empty without a mask.
    QString GetDisplayText() const;
    bool SetInputText(const QString& text, int n = 0, bool keepPrompts = true);
    QChar GetPromptChar() const;
    void SetPromptChar(QChar prompt);
    bool GetInsertMode() const;
    void SetInsertMode(bool insert);
    void SetAutoTab(bool autoTab);
    bool IsEmpty() const;

    // The field's context menu (cut, copy, paste, delete, select all; no undo or redo), owned by
    // the field until the caller deletes it.
    QMenu* CreateContextMenu();

  signals:
    void Changed();
    // Sent when the field loses the focus, before the default validation.
    void Validate(kestrel::MaskEditValidateInfo& info);

  protected:
    CMyOXMaskedEdit(std::unique_ptr<CMaskModel> model, QWidget* parent);

    // A typed character was refused or the validation failed.
    virtual void OnInputRejected() {}
    // The default validation on focus loss.
    virtual bool ValidateInput();
    // The model asked for a queued reformat (frequency fields).
    virtual void PostUpdate() {}

    CMaskModel& Model() { return *m_pModel; }
    const CMaskModel& Model() const { return *m_pModel; }
    // Shows the model's display text; the caret stays unless a position is given.
    void Redisplay(int caret = -1);

    // Groups the changes of one action so that Changed() is emitted once, at the end.
    class CActionScope {
      public:
        explicit CActionScope(CMyOXMaskedEdit& edit);
        ~CActionScope();
        CActionScope(const CActionScope&) = delete;
        CActionScope& operator=(const CActionScope&) = delete;

      private:
        CMyOXMaskedEdit& m_edit;
    };

    void keyPressEvent(QKeyEvent* event) override;
    void inputMethodEvent(QInputMethodEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

  private:
    void Init();
    // The selection as [start, end); both the caret without one.
    std::pair<int, int> Selection() const;
    // Carries out what the model decided; false when the plain edit should handle the action.
    bool Apply(const CEditResult& result);
    void TypeText(const QString& text);
    void CutSelection(bool toClipboard);
    void PasteClipboard();
    void PassToLineEdit(QKeyEvent* event);
    void OnTextChanged();
    void NotifyIfChanged();

    std::unique_ptr<CMaskModel> m_pModel;
    int m_nActionDepth = 0;
    bool m_bFocusedByClick = false;  // the press that gave the focus is still to come
    QString m_strNotified;           // the text the last Changed() reported
};

}  // namespace kestrel
