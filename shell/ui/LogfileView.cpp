#include "shell/ui/LogfileView.h"

#include <QApplication>
#include <QGuiApplication>
#include <QHeaderView>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMessageBox>
#include <ctime>

#include "core/FolderPaths.h"
#include "core/Logfile.h"
#include "core/RegisteredMessages.h"
#include "platform/ShellOpener.h"
#include "shell/CommandIds.h"
#include "shell/CommandRegistry.h"
#include "shell/TextExport.h"

namespace kestrel {
namespace {
constexpr int kCellPadding = 12;  // pixels a column adds around its widest text
}

CLogfileView::CLogfileView(QWidget* parent) : QTreeView(parent), m_window(this) {
    setObjectName(QStringLiteral("LogfileView"));
    setModel(&m_model);
    setRootIsDecorated(false);
    setItemsExpandable(false);
    setUniformRowHeights(true);
    setAllColumnsShowFocus(true);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setContextMenuPolicy(Qt::PreventContextMenu);
    setTextElideMode(Qt::ElideNone);
    setWordWrap(false);
    header()->setStretchLastSection(false);
    header()->setSectionsMovable(false);
    header()->setSectionResizeMode(QHeaderView::Interactive);

    m_flush.setSingleShot(true);
    connect(&m_flush, &QTimer::timeout, this, &CLogfileView::FlushPending);
    m_tidy.setInterval(kTidyMs);
    connect(&m_tidy, &QTimer::timeout, this, &CLogfileView::OnTidy);
}

CLogfileView::~CLogfileView() {
    if (m_bAttached) {
        GetLogfile().SetWindow(nullptr);
    }
    m_window.Detach();
}

void CLogfileView::InitialUpdate() {
    GetLogfile().SetWindow(&m_window);
    m_bAttached = true;
    AutoSizeColumns();
    m_bInitialised = true;
}

void CLogfileView::RegisterCommands(CCommandRegistry& commands) {
    const auto hasRows = [this](unsigned, CommandState& state) {
        state.enabled = m_model.RowCount() > 0 || !m_pending.empty();
    };
    commands.SetText(CommandId::kLogErase, "Erase the contents of the logfile\nErase");
    commands.SetText(CommandId::kLogViewAsText,
                     "Display the contents of the logfile as a text file\nView as Text");
    commands.Add(
        CommandId::kLogErase, [this](unsigned) { Erase(); }, hasRows, this);
    commands.Add(
        CommandId::kLogViewAsText, [this](unsigned) { ViewAsText(); }, hasRows, this);
}

void CLogfileView::showEvent(QShowEvent* event) {
    QTreeView::showEvent(event);
    if (m_bInitialised) {
        GetLogfile().SetWindow(&m_window);  // replays lines kept while detached, if any
    }
}

bool CLogfileView::event(QEvent* event) {
    if (auto* posted = dynamic_cast<CWindowMessageEvent*>(event)) {
        if (posted->Message().id == RegMsgZUZ::nMsgAddText) {
            OnAddText(posted->Message());
        }
        return true;
    }
    return QTreeView::event(event);
}

void CLogfileView::OnAddText(WindowMessage& message) {
    auto* line = dynamic_cast<LogLinePayload*>(message.payload.get());
    if (line == nullptr) {
        if (message.wParam == static_cast<std::int64_t>(LogReplayMarker::kBegin)) {
            setUpdatesEnabled(false);
        } else if (message.wParam == static_cast<std::int64_t>(LogReplayMarker::kEnd)) {
            FlushPending();
            setUpdatesEnabled(true);
            AutoSizeColumns();
        }
        return;
    }
    const bool blank = line->source.empty() && line->text.empty();
    m_pending.push_back(
        {blank ? std::string() : CurrentTime(), std::move(line->source), std::move(line->text)});
    if (!m_flush.isActive()) {
        m_flush.start(0);  // after the rest of this pass's messages
    }
    m_tidy.start();  // a burst is tidied once, a quiet period after its last line
}

std::string CLogfileView::CurrentTime() {
    const std::time_t now = std::time(nullptr);
    if (now != m_lastSecond) {
        m_lastSecond = now;
        std::tm local{};
        localtime_r(&now, &local);
        char text[16];
        std::strftime(text, sizeof text, "%H:%M:%S", &local);
        m_lastTime = text;
    }
    return m_lastTime;
}

void CLogfileView::FlushPending() {
    m_flush.stop();
    if (!m_pending.empty()) {
        m_model.Append(std::move(m_pending));
        m_pending.clear();
    }
}

void CLogfileView::OnTidy() {
    const bool active = m_pFrame == nullptr || m_pFrame->mdiArea() == nullptr ||
                        m_pFrame->mdiArea()->activeSubWindow() == m_pFrame;
    if (!active || (QGuiApplication::mouseButtons() & Qt::LeftButton) != 0) {
        return;  // asked again in 250 ms
    }
    m_tidy.stop();
    FlushPending();
    AutoSizeColumns();
    EnsureLastVisible();
}

void CLogfileView::AutoSizeColumns() {
    // The font is fixed-pitch: a column's width follows from its longest text alone.
    const int charWidth = fontMetrics().horizontalAdvance(QLatin1Char('M'));
    for (int c = 0; c < CLogfileModel::kColumns; ++c) {
        const int width = static_cast<int>(m_model.WidestCell(c)) * charWidth + kCellPadding;
        if (header()->sectionSize(c) != width) {
            header()->resizeSection(c, width);
        }
    }
}

void CLogfileView::EnsureLastVisible() {
    if (m_model.RowCount() > 0) {
        scrollToBottom();
    }
}

void CLogfileView::Erase() {
    m_pending.clear();
    m_model.Clear();
    AutoSizeColumns();
}

bool CLogfileView::ViewAsText() {
    FlushPending();
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const std::string headers[CLogfileModel::kColumns] = {CLogfileModel::Header(0).toStdString(),
                                                          CLogfileModel::Header(1).toStdString(),
                                                          CLogfileModel::Header(2).toStdString()};
    const std::string text = FormatTableAsText(
        {TextAlign::kLeft, TextAlign::kLeft, TextAlign::kLeft}, m_model.RowCount() + 1,
        [&](std::size_t line, std::size_t column) -> std::string_view {
            if (line == 0) {
                return headers[column];
            }
            const LogRow& row = m_model.Row(line - 1);
            return column == 0 ? row.time : column == 1 ? row.source : row.text;
        });
    std::string path;
    std::string error;
    const bool written = WriteNewPrivateFile(GetFolderPaths().GetTempFolder(), "KestrelLogfile-",
                                             ".txt", text, path, error);
    QApplication::restoreOverrideCursor();
    if (!written) {
        QMessageBox box(QMessageBox::Critical, tr("Error"),
                        tr("The logfile could not be written to %1: %2")
                            .arg(QString::fromStdString(GetFolderPaths().GetTempFolder()),
                                 QString::fromStdString(error)),
                        QMessageBox::Ok, this);
        box.setTextFormat(Qt::PlainText);
        box.exec();
        return false;
    }
    OpenTarget(QString::fromStdString(path));
    return true;
}

}  // namespace kestrel
