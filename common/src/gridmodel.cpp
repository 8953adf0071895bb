/*
 * Holds a fixed-width table of cells for views, each with text, foreground color, background,
 * style bits and picture, stored row after row in one vector of rows_ × columns_ entries. The
 * column count comes from the headers at construction and never changes, while rows can be added,
 * removed or resized. Each Set* method for a cell ignores a value equal to the stored one and
 * otherwise reports only the roles it touched. An optional callback decides which non-fixed cells
 * a view may edit.
 */
#include "qv8t/common/gridmodel.h"

#include <QBrush>
#include <QFont>

namespace qv8t::common {

// cells_ is sized from rows_ and columns_, so those two must stay declared ahead of cells_ in the
// class for this initializer order to hold.
GridModel::GridModel(int rows, QStringList headers, int fixedColumns, QObject* parent)
    : QAbstractTableModel(parent),
      rows_(rows),
      columns_(static_cast<int>(headers.size())),
      fixedColumns_(fixedColumns),
      headers_(std::move(headers)),
      cells_(static_cast<std::size_t>(rows_ * columns_)) {}

// Cell readers and setters go through this check, so a bad row or column reads as an empty value
// or changes nothing.
bool GridModel::Valid(int row, int col) const {
    return row >= 0 && row < rows_ && col >= 0 && col < columns_;
}

void GridModel::Changed(int row, int col, const QList<int>& roles) {
    const QModelIndex i = index(row, col);
    emit dataChanged(i, i, roles);
}

QString GridModel::Text(int row, int col) const { return Valid(row, col) ? At(row, col).text : QString(); }

QColor GridModel::Color(int row, int col) const { return Valid(row, col) ? At(row, col).color : QColor(); }

QColor GridModel::Background(int row, int col) const { return Valid(row, col) ? At(row, col).background : QColor(); }

int GridModel::Style(int row, int col) const { return Valid(row, col) ? int{At(row, col).style} : int{kRegular}; }

QImage GridModel::Picture(int row, int col) const { return Valid(row, col) ? At(row, col).picture : QImage(); }

void GridModel::SetText(int row, int col, const QString& text) {
    if (!Valid(row, col)) return;
    Cell& cell = At(row, col);
    // The timers rewrite the same texts many times a second; only real changes reach the views.
    if (cell.text == text) return;
    cell.text = text;
    Changed(row, col, {Qt::DisplayRole, Qt::EditRole});
}

void GridModel::SetCell(int row, int col, const QString& text, const QColor& color) {
    if (!Valid(row, col)) return;
    Cell& cell = At(row, col);
    if (cell.text == text && cell.color == color) return;
    cell.text = text;
    cell.color = color;
    Changed(row, col, {Qt::DisplayRole, Qt::EditRole, Qt::ForegroundRole});
}

void GridModel::SetBackground(int row, int col, const QColor& color) {
    if (!Valid(row, col) || At(row, col).background == color) return;
    At(row, col).background = color;
    Changed(row, col, {Qt::BackgroundRole});
}

void GridModel::SetStyle(int row, int col, int style) {
    if (!Valid(row, col) || At(row, col).style == style) return;
    At(row, col).style = static_cast<quint8>(style);
    Changed(row, col, {Qt::FontRole});
}

void GridModel::SetPicture(int row, int col, const QImage& picture) {
    if (!Valid(row, col)) return;
    Cell& cell = At(row, col);
    if (cell.picture.isNull() && picture.isNull()) return;
    // Two null images count as equal; otherwise a shared cacheKey is taken as the same picture and
    // nothing is sent.
    if (cell.picture.cacheKey() == picture.cacheKey()) return;
    cell.picture = picture;
    Changed(row, col, {Qt::DecorationRole});
}

// Every part of each cell goes back to default, and the whole row is reported with no role list so
// views refresh all roles; with no columns there is no last column for that range.
void GridModel::ClearRow(int row) {
    if (row < 0 || row >= rows_ || columns_ == 0) return;
    for (int c = 0; c < columns_; ++c) At(row, c) = Cell{};
    emit dataChanged(index(row, 0), index(row, columns_ - 1));
}

// Negative counts become zero. Since cells are row after row, resizing adds default rows at the
// bottom or drops the last ones: going from 3 to 5 rows announces rows 3 to 4 and grows the vector
// to 5 × columns_ cells.
void GridModel::SetRowCount(int rows) {
    rows = std::max(rows, 0);
    if (rows == rows_) return;
    if (rows > rows_) {
        beginInsertRows({}, rows_, rows - 1);
        rows_ = rows;
        cells_.resize(static_cast<std::size_t>(rows_ * columns_));
        endInsertRows();
    } else {
        beginRemoveRows({}, rows, rows_ - 1);
        rows_ = rows;
        cells_.resize(static_cast<std::size_t>(rows_ * columns_));
        endRemoveRows();
    }
}

// row may equal rows_, which appends; columns_ default cells go in at row × columns_, moving later
// rows down.
void GridModel::InsertRow(int row) {
    if (row < 0 || row > rows_) return;
    beginInsertRows({}, row, row);
    cells_.insert(cells_.begin() + static_cast<std::ptrdiff_t>(row * columns_), static_cast<std::size_t>(columns_), Cell{});
    ++rows_;
    endInsertRows();
}

void GridModel::RemoveRow(int row) {
    if (row < 0 || row >= rows_) return;
    beginRemoveRows({}, row, row);
    const auto first = cells_.begin() + static_cast<std::ptrdiff_t>(row * columns_);
    cells_.erase(first, first + columns_);
    --rows_;
    endRemoveRows();
}

// Only as many headers as both lists hold are replaced; the column count stays as it is.
void GridModel::SetHeaders(const QStringList& headers) {
    for (int c = 0; c < columns_ && c < headers.size(); ++c) headers_[c] = headers[c];
    emit headerDataChanged(Qt::Horizontal, 0, columns_ - 1);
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
        if (cell.background.isValid()) return QBrush(cell.background);
        if (index.column() < fixedColumns_) return QBrush(QColor(236, 236, 236));
        return {};
    // Regular style gives no font so the view keeps its own; otherwise the kBold and kItalic bits
    // set a default font's weight and slant.
    case Qt::FontRole: {
        if (cell.style == kRegular) return {};
        QFont font;
        font.setBold((cell.style & kBold) != 0);
        font.setItalic((cell.style & kItalic) != 0);
        return font;
    }
    case Qt::DecorationRole:
        if (cell.picture.isNull()) return {};
        return cell.picture;
    default:
        return {};
    }
}

bool GridModel::setData(const QModelIndex& index, const QVariant& value, int role) {
    if (role != Qt::EditRole || !index.isValid()) return false;
    SetText(index.row(), index.column(), value.toString());
    return true;
}

QVariant GridModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (role != Qt::DisplayRole) return {};
    if (orientation == Qt::Horizontal) return section >= 0 && section < columns_ ? headers_.at(section) : QVariant();
    return section + 1;
}

// Fixed columns are never selectable or editable; other cells are editable only when a callback is
// set and returns true for that cell.
Qt::ItemFlags GridModel::flags(const QModelIndex& index) const {
    if (!index.isValid()) return Qt::NoItemFlags;
    if (index.column() < fixedColumns_) return Qt::ItemIsEnabled;
    Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    if (editable_ && editable_(index.row(), index.column())) f |= Qt::ItemIsEditable;
    return f;
}

}  // namespace qv8t::common
