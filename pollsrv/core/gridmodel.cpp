/*
 * Holds a fixed rows-by-columns grid of text and colour in one row-major vector, with the column
 * count taken from the header list. The logic reads and writes cells through Text, Color, SetText
 * and SetCell, which ignore out-of-range positions and emit dataChanged only when a value really
 * changes. The Qt model methods serve views from the same cells. Leading fixed columns are greyed
 * and only enabled; other cells are selectable, and editable when the SetEditable callback allows.
 */
#include "gridmodel.h"

#include <QBrush>

namespace qv8t::pollsrv {

// columns_ reads headers before headers_ moves from it, which works because members initialise in
// declaration order. For example, 30 rows with 10 headers give 300 cells.
GridModel::GridModel(int rows, QStringList headers, int fixedColumns, QObject* parent)
    : QAbstractTableModel(parent),
      rows_(rows),
      columns_(static_cast<int>(headers.size())),
      fixedColumns_(fixedColumns),
      headers_(std::move(headers)),
      cells_(static_cast<std::size_t>(rows_ * columns_)) {}

bool GridModel::Valid(int row, int col) const {
    return row >= 0 && row < rows_ && col >= 0 && col < columns_;
}

// Out-of-range positions read as an empty string here and as an invalid QColor in Color.
QString GridModel::Text(int row, int col) const { return Valid(row, col) ? At(row, col).text : QString(); }

QColor GridModel::Color(int row, int col) const { return Valid(row, col) ? At(row, col).color : QColor(); }

void GridModel::SetText(int row, int col, const QString& text) {
    if (!Valid(row, col)) return;
    Cell& cell = At(row, col);
    // The timers rewrite the same texts ten times a second; only real changes reach the views.
    if (cell.text == text) return;
    cell.text = text;
    const QModelIndex i = index(row, col);
    emit dataChanged(i, i, {Qt::DisplayRole, Qt::EditRole});
}

// A change of colour alone still notifies views, with ForegroundRole added to the roles.
void GridModel::SetCell(int row, int col, const QString& text, const QColor& color) {
    if (!Valid(row, col)) return;
    Cell& cell = At(row, col);
    if (cell.text == text && cell.color == color) return;
    cell.text = text;
    cell.color = color;
    const QModelIndex i = index(row, col);
    emit dataChanged(i, i, {Qt::DisplayRole, Qt::EditRole, Qt::ForegroundRole});
}

void GridModel::SetEditable(std::function<bool(int, int)> editable) { editable_ = std::move(editable); }

int GridModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : rows_; }

int GridModel::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : columns_; }

QVariant GridModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || !Valid(index.row(), index.column())) return {};
    const Cell& cell = At(index.row(), index.column());
    switch (role) {
    case Qt::DisplayRole:
    case Qt::EditRole:
        return cell.text;
    case Qt::ForegroundRole:
        return QBrush(cell.color);
    case Qt::BackgroundRole:
        if (index.column() < fixedColumns_) return QBrush(QColor(236, 236, 236));
        return {};
    default:
        return {};
    }
}

// Goes through SetText, so an unchanged or out-of-range value emits nothing, yet true is returned;
// the cell's colour is left as it is.
bool GridModel::setData(const QModelIndex& index, const QVariant& value, int role) {
    if (role != Qt::EditRole || !index.isValid()) return false;
    SetText(index.row(), index.column(), value.toString());
    return true;
}

QVariant GridModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (role != Qt::DisplayRole) return {};
    if (orientation == Qt::Horizontal) return section >= 0 && section < columns_ ? headers_.at(section) : QVariant();
    // Rows are numbered from 1 in the vertical header: section 0 shows 1.
    return section + 1;
}

Qt::ItemFlags GridModel::flags(const QModelIndex& index) const {
    if (!index.isValid()) return Qt::NoItemFlags;
    if (index.column() < fixedColumns_) return Qt::ItemIsEnabled;
    Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    // Without a callback, no cell is editable.
    if (editable_ && editable_(index.row(), index.column())) f |= Qt::ItemIsEditable;
    return f;
}

}  // namespace qv8t::pollsrv
