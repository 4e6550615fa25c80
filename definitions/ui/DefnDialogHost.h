#pragma once
// What the definition dialogs open on top of themselves: the nested definition editor, message
// boxes and the file choosers. The dialogs reach them through this one interface, which tests
// replace. The functions at the end are how the rest of the program opens the dialogs.
#include <QString>

#include "definitions/ChannelDefn.h"
#include "definitions/DefnsWriter.h"

class QWidget;

namespace kestrel {

class IDefnDialogHost {
  public:
    IDefnDialogHost() = default;
    IDefnDialogHost(const IDefnDialogHost&) = delete;
    IDefnDialogHost& operator=(const IDefnDialogHost&) = delete;
    virtual ~IDefnDialogHost() = default;

    // The definition editor on defn: true, with defn the edited copy, when it ended with OK.
    virtual bool EditDefinition(QWidget* parent, CChannelDefn& defn) = 0;
    // A question with Yes and No, No the default: true for Yes.
    virtual bool AskYesNo(QWidget* parent, const QString& caption, const QString& text) = 0;
    virtual void ShowError(QWidget* parent, const QString& caption, const QString& text) = 0;
    // The path of an existing file / of a file to write (asking before overwriting); empty when
    // the user cancels. filterPairs: "Description|*.a||".
    virtual QString ChooseFileToOpen(QWidget* parent, const QString& title,
                                     const QString& filterPairs, const QString& path) = 0;
    virtual QString ChooseFileToSave(QWidget* parent, const QString& title,
                                     const QString& filterPairs, const QString& path) = 0;
};

// The real editor, boxes and file dialogs.
IDefnDialogHost& GetDefnDialogHost();

// Opens the definition editor on defn (the view's "Edit" and "Add Console"): true, with defn
// replaced by the edited copy (at least 100 channels), when the user saved.
bool EditChannelDefn(QWidget* parent, CChannelDefn& defn);
// Opens the list of definitions (the view's "Channel Definitions"): true when it ended with
// "Save and Exit", that is when the program's list was replaced and written to its file, after
// the lists the writer still held.
bool EditChannelDefns(QWidget* parent, CDefnsWriter& pendingSaves);

}  // namespace kestrel
