/*
 * Holds a day file's measurements as a table for views, with every cell in one byte buffer as the
 * bytes ToCp1251 gives, each cell ended by a TAB, plus offsets where each row starts and where the
 * last one ends. Rows come from a whole file through ReadDayFile and ScanDayFile, or one at a time
 * through AppendRow, and a cell is decoded only when a view asks. The grid never has zero rows: an
 * empty one is a single row of empty cells.
 */
#include "qv8t/common/daygridmodel.h"

#include <QBrush>
#include <QColor>

#include <cstring>

#include "qv8t/common/dayfile.h"
#include "qv8t/common/text1251.h"

namespace qv8t::common {

DayGridModel::DayGridModel(QStringList headers, int fixedColumns, QObject* parent)
    : QAbstractTableModel(parent), headers_(std::move(headers)), fixedColumns_(fixedColumns) {
    ResetEmpty();
}

// ColumnCount() TABs make one row of empty cells, and the offsets {0, size} give that row its
// start and end.
void DayGridModel::ResetEmpty() {
    text_ = QByteArray(ColumnCount(), '\t');
    rowStart_ = {0, text_.size()};
}

// Out-of-range coordinates give an empty view, the same as an empty cell; the walk stays inside
// the row only while each row holds one TAB per column.
std::string_view DayGridModel::Bytes(int row, int col) const {
    if (row < 0 || row >= RowCount() || col < 0 || col >= ColumnCount()) return {};
    const char* p = text_.constData() + rowStart_[static_cast<std::size_t>(row)];
    const char* const rowEnd = text_.constData() + rowStart_[static_cast<std::size_t>(row) + 1];
    // A row holds ten-odd short cells, each ended by its TAB: walking to the wanted one is cheaper
    // than keeping offsets.
    for (int c = 0; c < col; ++c) p = static_cast<const char*>(std::memchr(p, '\t', static_cast<std::size_t>(rowEnd - p))) + 1;
    const char* end = static_cast<const char*>(std::memchr(p, '\t', static_cast<std::size_t>(rowEnd - p)));
    return std::string_view(p, static_cast<std::size_t>(end - p));
}

QString DayGridModel::Text(int row, int col) const { return DecodeDayCell(Bytes(row, col)); }

// Cells past count stay empty and cells past ColumnCount() are dropped: with three columns and
// cells {"a","b"} the row adds "a\tb\t\t", then its end offset.
template <class CellAt>
void DayGridModel::PushRow(int count, CellAt cellAt) {
    for (int c = 0; c < ColumnCount(); ++c) {
        if (c < count) text_ += cellAt(c);
        text_ += '\t';
    }
    rowStart_.push_back(text_.size());
}

void DayGridModel::Clear() {
    beginResetModel();
    ResetEmpty();
    endResetModel();
}

void DayGridModel::AppendRow(const QStringList& cells) {
    auto cellAt = [&](int c) {
        QByteArray bytes = ToCp1251(cells.at(c));
        bytes.replace('\t', ' ');  // a TAB would split the cell
        return bytes;
    };
    const int count = static_cast<int>(cells.size());
    // An empty second cell in row 0 marks the blank row ResetEmpty leaves; it is replaced in
    // place, and as the row count stays one, views hear of it through dataChanged, not an insert.
    if (Bytes(0, 1).empty()) {
        // The empty first row takes the measurement; a loaded or filled grid grows by one row.
        text_.clear();
        rowStart_ = {0};
        PushRow(count, cellAt);
        emit dataChanged(index(0, 0), index(0, ColumnCount() - 1));
        return;
    }
    const int row = RowCount();
    beginInsertRows({}, row, row);
    PushRow(count, cellAt);
    endInsertRows();
}

// An unreadable file returns false and leaves the grid as it was.
bool DayGridModel::LoadDayFile(const QString& path) {
    const std::optional<QByteArray> bytes = ReadDayFile(path);
    if (!bytes) return false;
    LoadDayBytes(std::string_view(bytes->constData(), static_cast<std::size_t>(bytes->size())));
    return true;
}

void DayGridModel::LoadDayBytes(std::string_view bytes) {
    beginResetModel();
    text_.clear();
    text_.reserve(static_cast<qsizetype>(bytes.size()));
    rowStart_.assign(1, 0);
    // About one row per 48 bytes is reserved ahead; squeeze gives back the unused room afterwards.
    rowStart_.reserve(bytes.size() / 48 + 2);
    ScanDayFile(bytes, [&](const DayLine& line) {
        PushRow(line.count, [&](int c) {
            const std::string_view cell = line.cells[static_cast<std::size_t>(c)];
            return QByteArrayView(cell.data(), static_cast<qsizetype>(cell.size()));
        });
    });
    // A file without lines still ends with the blank row.
    if (RowCount() == 0) ResetEmpty();
    text_.squeeze();
    endResetModel();
}

int DayGridModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : RowCount(); }

int DayGridModel::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : ColumnCount(); }

QVariant DayGridModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid()) return {};
    switch (role) {
    case Qt::DisplayRole:
        return Text(index.row(), index.column());
    case Qt::BackgroundRole:
        if (index.column() < fixedColumns_) return QBrush(QColor(236, 236, 236));
        return {};
    default:
        return {};
    }
}

QVariant DayGridModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (role != Qt::DisplayRole) return {};
    if (orientation == Qt::Horizontal) return section >= 0 && section < ColumnCount() ? headers_.at(section) : QVariant();
    return section + 1;
}

Qt::ItemFlags DayGridModel::flags(const QModelIndex& index) const {
    if (!index.isValid()) return Qt::NoItemFlags;
    if (index.column() < fixedColumns_) return Qt::ItemIsEnabled;
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable;
}

}  // namespace qv8t::common
