#pragma once
// The log window's rows: plain (time, source, text) triples in arrival order, three columns
// "Time", "Command", "Description". Rows go in a batch at a time, as one insertion. The model
// keeps the longest text of each column (in characters) as rows arrive, so a fixed-pitch view
// sizes its columns without walking the rows.
#include <QAbstractTableModel>
#include <array>
#include <string>
#include <vector>

namespace kestrel {

struct LogRow {
    std::string time;  // "%H:%M:%S"; empty for a blank line
    std::string source;
    std::string text;
};

class CLogfileModel : public QAbstractTableModel {
    Q_OBJECT
  public:
    static constexpr int kColumns = 3;

    explicit CLogfileModel(QObject* parent = nullptr);

    void Append(std::vector<LogRow>&& rows);
    void Clear();

    const LogRow& Row(std::size_t row) const { return m_rows[row]; }
    std::size_t RowCount() const { return m_rows.size(); }
    static QString Header(int column);
    // The longest cell of the column, header included, in characters.
    std::size_t WidestCell(int column) const { return m_widest[static_cast<std::size_t>(column)]; }

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

  private:
    void ResetWidest();

    std::vector<LogRow> m_rows;
    std::array<std::size_t, kColumns> m_widest{};
};

}  // namespace kestrel
