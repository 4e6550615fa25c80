#pragma once
// What the definition dialog tests share: a host whose boxes and file choosers answer as the
// test says (and which records what they showed), row texts of a grid, and grabs.
#include <QApplication>
#include <QString>
#include <QStringList>
#include <QTreeWidget>
#include <QWidget>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>

#include "definitions/ui/DefnDialogHost.h"

namespace kestrel::testing {

class CScriptedHost : public IDefnDialogHost {
  public:
    // What the nested editor does to the definition; returns whether it ended with OK.
    std::function<bool(QWidget*, CChannelDefn&)> edit = [](QWidget*, CChannelDefn&) {
        return false;
    };
    bool bAnswerYes = true;
    QString strOpenPath;
    QString strSavePath;

    int nEdits = 0;
    QStringList questions;
    QStringList errors;
    QStringList errorCaptions;
    QString strChooserTitle;
    QString strChooserFilter;
    QString strChooserStart;

    bool EditDefinition(QWidget* parent, CChannelDefn& defn) override {
        ++nEdits;
        return edit(parent, defn);
    }
    bool AskYesNo(QWidget*, const QString& caption, const QString& text) override {
        questions << caption + ": " + text;
        return bAnswerYes;
    }
    void ShowError(QWidget*, const QString& caption, const QString& text) override {
        errorCaptions << caption;
        errors << text;
    }
    QString ChooseFileToOpen(QWidget*, const QString& title, const QString& filter,
                             const QString& path) override {
        Chose(title, filter, path);
        return strOpenPath;
    }
    QString ChooseFileToSave(QWidget*, const QString& title, const QString& filter,
                             const QString& path) override {
        Chose(title, filter, path);
        return strSavePath;
    }

  private:
    void Chose(const QString& title, const QString& filter, const QString& path) {
        strChooserTitle = title;
        strChooserFilter = filter;
        strChooserStart = path;
    }
};

inline QStringList RowTexts(const QTreeWidget& grid, int row) {
    QStringList texts;
    for (int column = 0; column < grid.columnCount(); ++column) {
        texts << grid.topLevelItem(row)->text(column);
    }
    return texts;
}

inline std::string ReadBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

// With KESTREL_TEST_GRABS naming a folder, saves a picture of the widget there.
inline void SaveGrab(QWidget& widget, const char* name) {
    if (const char* folder = std::getenv("KESTREL_TEST_GRABS")) {
        QApplication::processEvents();
        widget.grab().save(QString::fromLocal8Bit(folder) + "/" + name + ".png");
    }
}

}  // namespace kestrel::testing
