// The grid of one channel's day: a day file's rows (up to 86,400 of them) behind a table model.
// Rows are kept as their Windows-1251 bytes in one buffer, which is what the files hold, so a
// whole day costs a few MiB and loads in milliseconds; texts are decoded when a view asks.
// Row 0 of the model is the first row under the header. The grid never has fewer than one row:
// an empty day shows one empty row, as the string grids did.
#pragma once

#include <QAbstractTableModel>
#include <QByteArray>
#include <QStringList>

#include <string_view>
#include <vector>

namespace qv8t::common {

class DayGridModel : public QAbstractTableModel {
    Q_OBJECT
public:
    // `fixedColumns` leading columns are titles (greyed).
    DayGridModel(QStringList headers, int fixedColumns, QObject* parent = nullptr);

    int RowCount() const { return static_cast<int>(rowStart_.size()) - 1; }
    int ColumnCount() const { return static_cast<int>(headers_.size()); }
    QString Text(int row, int col) const;
    // Raw Windows-1251 bytes of a cell.
    std::string_view Bytes(int row, int col) const;

    // Back to one empty row.
    void Clear();
    // A new measurement: it fills the first row while that row's time cell (column 1) is empty,
    // otherwise it becomes a new last row.
    void AppendRow(const QStringList& cells);
    // The rows become the data lines of the day file; false, and nothing changed, when the file
    // cannot be read.
    bool LoadDayFile(const QString& path);
    // The same from a file's bytes.
    void LoadDayBytes(std::string_view bytes);

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

private:
    // Appends one row of exactly ColumnCount() cells to the buffer (missing cells empty).
    template <class CellAt>
    void PushRow(int count, CellAt cellAt);
    void ResetEmpty();

    QStringList headers_;
    int fixedColumns_;
    // Each row: its cells, each followed by a TAB. rowStart_ has one entry more than rows.
    QByteArray text_;
    std::vector<qsizetype> rowStart_;
};

}  // namespace qv8t::common
