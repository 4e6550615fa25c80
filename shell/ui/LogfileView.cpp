#include "shell/ui/LogfileView.h"

#include <QAbstractItemDelegate>
#include <QApplication>
#include <QGuiApplication>
#include <QHeaderView>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMessageBox>
#include <QPainter>
#include <ctime>

#include "core/CommandRegistry.h"
#include "core/FolderPaths.h"
#include "core/Logfile.h"
#include "core/RegisteredMessages.h"
#include "platform/ShellOpener.h"
#include "shell/CommandIds.h"
#include "shell/TextExport.h"

namespace kestrel {
namespace {
constexpr int kCellPadding = 12;  // pixels a column adds around its widest text
constexpr int kTextMargin = 3;    // pixels between a cell's edge and its text

// One line of plain text per cell, left-aligned, without the general delegate's text layout:
// a full repaint of the list costs a fraction of a millisecond.
class CLogfileDelegate : public QAbstractItemDelegate {
  public:
    using QAbstractItemDelegate::QAbstractItemDelegate;

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override {
        const bool selected = (option.state & QStyle::State_Selected) != 0;
        if (selected) {
            painter->fillRect(option.rect, option.palette.brush(QPalette::Highlight));
        }
        painter->setPen(
            option.palette.color(selected ? QPalette::HighlightedText : QPalette::Text));
        painter->drawText(option.rect.adjusted(kTextMargin, 0, -kTextMargin, 0),
                          Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                          index.data().toString());
    }

    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        return {option.fontMetrics.horizontalAdvance(index.data().toString()) + 2 * kTextMargin,
                option.fontMetrics.height() + 2};
    }
};

}  // namespace

CLogfileView::CLogfileView(QWidget* parent) : QTableView(parent), m_window(this) {
    setObjectName(QStringLiteral("LogfileView"));
    setModel(&m_model);
    setItemDelegate(new CLogfileDelegate(this));
    // Rows of one height and no row headers: appending and scrolling never walk the rows.
    verticalHeader()->hide();
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 2);
    setShowGrid(false);
    setCornerButtonEnabled(false);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setContextMenuPolicy(Qt::PreventContextMenu);
    setTextElideMode(Qt::ElideNone);
    setWordWrap(false);
    setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    horizontalHeader()->setStretchLastSection(false);
    horizontalHeader()->setSectionsMovable(false);
    horizontalHeader()->setHighlightSections(false);
    horizontalHeader()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
    // A table relays out and repaints its whole viewport at every change of its row count. New
    // rows go in at the end, mostly below what is shown: only the scroll bar needs to follow,
    // and the viewport only when a new row is in sight. The table connects its handler by name,
    // so only a disconnect by name undoes it.
    disconnect(verticalHeader(), SIGNAL(sectionCountChanged(int, int)), this,
               SLOT(rowCountChanged(int, int)));
    connect(verticalHeader(), &QHeaderView::sectionCountChanged, this,
            &CLogfileView::OnRowCountChanged);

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

void CLogfileView::OnRowCountChanged(int oldCount, int newCount) {
    if (newCount < oldCount) {
        rowCountChanged(oldCount, newCount);
        return;
    }
    // A list scrolled to its end shows its last row against the bottom edge; once that row has
    // rows after it, the relayout aligns the rows to the top edge again, a few pixels away. What
    // is shown moves with them, as a scroll moves it, or the rows already painted would stay
    // where they were and the next ones would be painted across them.
    const int offset = verticalHeader()->offset();
    updateGeometries();
    if (const int moved = offset - verticalHeader()->offset(); moved != 0) {
        viewport()->scroll(0, moved);
    }
    const int top = rowViewportPosition(oldCount);
    if (top >= 0 && top < viewport()->height()) {
        viewport()->update(QRect(0, top, viewport()->width(), viewport()->height() - top));
    }
}

void CLogfileView::changeEvent(QEvent* event) {
    QTableView::changeEvent(event);
    if (event->type() == QEvent::FontChange) {
        verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 2);
        AutoSizeColumns();
    }
}

void CLogfileView::showEvent(QShowEvent* event) {
    QTableView::showEvent(event);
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
    return QTableView::event(event);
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
        (void)std::strftime(text, sizeof text, "%H:%M:%S", &local);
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
    // The current tab, not the active one: the area has no active child while another program
    // is active, and a log watched beside it follows its new lines too.
    const bool current = m_pFrame == nullptr || m_pFrame->mdiArea() == nullptr ||
                         m_pFrame->mdiArea()->currentSubWindow() == m_pFrame;
    if (!current || (QGuiApplication::mouseButtons() & Qt::LeftButton) != 0) {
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
        if (horizontalHeader()->sectionSize(c) != width) {
            horizontalHeader()->resizeSection(c, width);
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
