/*
 * Stores log rows for the table view and tracks column widths as they arrive. Append and Clear
 * wrap their changes in the begin and end calls that Qt's views rely on, and both keep m_widest in
 * step with the rows.
 */
#include "shell/ui/LogfileModel.h"

#include <algorithm>

#include "shell/TextExport.h"

namespace kestrel {

CLogfileModel::CLogfileModel(QObject* parent) : QAbstractTableModel(parent) {
    m_rows.reserve(10000);  // the usual log's size; it grows past that as needed
    ResetWidest();
}

QString CLogfileModel::Header(int column) {
    switch (column) {
        case 0:
            return tr("Time");
        case 1:
            return tr("Command");
        default:
            return tr("Description");
    }
}

// The header texts are the minimum: 4, 7 and 11 characters when untranslated.
void CLogfileModel::ResetWidest() {
    for (int c = 0; c < kColumns; ++c) {
        m_widest[static_cast<std::size_t>(c)] = static_cast<std::size_t>(Header(c).size());
    }
}

void CLogfileModel::Append(std::vector<LogRow>&& rows) {
    // An empty batch would give a last row before the first, which beginInsertRows does not
    // accept.
    if (rows.empty()) {
        return;
    }
    const int first = static_cast<int>(m_rows.size());
    // The range is inclusive: 3 rows added to 5 are announced as 5 to 7.
    beginInsertRows(QModelIndex(), first, first + static_cast<int>(rows.size()) - 1);
    for (LogRow& row : rows) {
        // Measured before the move below empties the strings, and in characters rather than bytes,
        // since the view multiplies by one character's width.
        m_widest[0] = std::max(m_widest[0], Utf8Length(row.time));
        m_widest[1] = std::max(m_widest[1], Utf8Length(row.source));
        m_widest[2] = std::max(m_widest[2], Utf8Length(row.text));
        m_rows.push_back(std::move(row));
    }
    endInsertRows();
}

void CLogfileModel::Clear() {
    beginResetModel();
    m_rows.clear();
    ResetWidest();
    endResetModel();
}

int CLogfileModel::rowCount(const QModelIndex& parent) const {
    // A table has no child rows, so a valid parent gets 0.
    return parent.isValid() ? 0 : static_cast<int>(m_rows.size());
}

int CLogfileModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : kColumns;
}

QVariant CLogfileModel::data(const QModelIndex& index, int role) const {
    // The cast turns a negative row into a huge number, so one comparison covers both ends.
    if (role != Qt::DisplayRole || !index.isValid() ||
        static_cast<std::size_t>(index.row()) >= m_rows.size()) {
        return {};
    }
    const LogRow& row = m_rows[static_cast<std::size_t>(index.row())];
    switch (index.column()) {
        case 0:
            return QString::fromStdString(row.time);
        case 1:
            return QString::fromStdString(row.source);
        default:
            return QString::fromStdString(row.text);
    }
}

QVariant CLogfileModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole) {
        return Header(section);
    }
    if (orientation == Qt::Horizontal && role == Qt::TextAlignmentRole) {
        return QVariant::fromValue(Qt::AlignLeft | Qt::AlignVCenter);
    }
    return {};
}

}  // namespace kestrel
