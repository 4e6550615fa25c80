#pragma once
// The log window: every line of the program's log as a row of "Time", "Command" and
// "Description", with Erase and View as Text. Lines arrive as posted messages; those of one pass
// of the event loop go into the list as one insertion. 250 ms after the last line the columns
// are fitted and the last row scrolled into view, but only while the log is the current tab
// (also while another program is active) and the left mouse button is up.
#include <QTableView>
#include <QTimer>
#include <string>
#include <vector>

#include "platform/QtMessageWindow.h"
#include "shell/ui/LogfileModel.h"

class QMdiSubWindow;

namespace kestrel {

class CCommandRegistry;

class CLogfileView : public QTableView {
    Q_OBJECT
  public:
    static constexpr int kTidyMs = 250;

    explicit CLogfileView(QWidget* parent = nullptr);
    ~CLogfileView() override;
    CLogfileView(const CLogfileView&) = delete;
    CLogfileView& operator=(const CLogfileView&) = delete;

    // Builds the list and attaches the view to the log, which replays what it kept.
    void InitialUpdate();
    // Registers Erase and View as Text as this view's commands.
    void RegisterCommands(CCommandRegistry& commands);
    // The frame this view sits in; the tidy runs only while it is its area's current child.
    void SetFrame(QMdiSubWindow* frame) { m_pFrame = frame; }

    void Erase();
    // Writes the rows as aligned text into a new file in TEMP and hands it to the shell opener
    // (whose result is not examined); false (after an "Error" box with the reason) when the
    // file could not be written.
    bool ViewAsText();
    void AutoSizeColumns();
    void EnsureLastVisible();

    CLogfileModel& Model() { return m_model; }
    bool IsTidyPending() const { return m_tidy.isActive(); }
    // Inserts what has arrived so far (the end of the event-loop pass does so on its own).
    void FlushPending();

  protected:
    bool event(QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void changeEvent(QEvent* event) override;

  private:
    void OnAddText(WindowMessage& message);
    void OnRowCountChanged(int oldCount, int newCount);
    void OnTidy();
    std::string CurrentTime();

    CLogfileModel m_model;
    CQtMessageWindow m_window;
    std::vector<LogRow> m_pending;
    QTimer m_flush;
    QTimer m_tidy;
    QMdiSubWindow* m_pFrame = nullptr;
    bool m_bInitialised = false;
    bool m_bAttached = false;
    long long m_lastSecond = -1;
    std::string m_lastTime;
};

}  // namespace kestrel
