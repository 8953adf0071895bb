// A grid the logic writes and reads back, like the string grids of the programs' windows: per
// cell a text, a text colour, an optional background, a font style and an optional picture.
// Row 0 of the model is the first row under the header.
#pragma once

#include <QAbstractTableModel>
#include <QColor>
#include <QImage>
#include <QString>
#include <QStringList>
#include <functional>
#include <vector>

namespace qv8t::common {

class GridModel : public QAbstractTableModel {
    Q_OBJECT
public:
    // Font style of a cell, combinable.
    enum FontStyle : quint8 { kRegular = 0, kBold = 1, kItalic = 2 };

    // `fixedColumns` leading columns are titles (greyed, never editable).
    GridModel(int rows, QStringList headers, int fixedColumns, QObject* parent = nullptr);

    QString Text(int row, int col) const;
    QColor Color(int row, int col) const;
    QColor Background(int row, int col) const;  // invalid: the view's own
    int Style(int row, int col) const;
    QImage Picture(int row, int col) const;

    // Text only; the cell keeps its colour.
    void SetText(int row, int col, const QString& text);
    void SetCell(int row, int col, const QString& text, const QColor& color);
    void SetBackground(int row, int col, const QColor& color);
    void SetStyle(int row, int col, int style);
    void SetPicture(int row, int col, const QImage& picture);
    // Empties every cell of the row (text, colours, style, picture).
    void ClearRow(int row);

    // Grows or shrinks the grid at its end; new rows are empty.
    void SetRowCount(int rows);
    void InsertRow(int row);
    void RemoveRow(int row);
    // Header texts; the column count stays.
    void SetHeaders(const QStringList& headers);

    // Which cells the user may edit (fixed columns never).
    void SetEditable(std::function<bool(int row, int col)> editable);

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role) override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

private:
    struct Cell {
        QString text;
        QColor color{0, 0, 0};
        QColor background;
        quint8 style = kRegular;
        QImage picture;
    };
    using Cells = std::vector<Cell>;
    bool Valid(int row, int col) const;
    Cell& At(int row, int col) { return cells_[static_cast<std::size_t>(row * columns_ + col)]; }
    const Cell& At(int row, int col) const { return cells_[static_cast<std::size_t>(row * columns_ + col)]; }
    void Changed(int row, int col, const QList<int>& roles);

    int rows_;
    int columns_;
    int fixedColumns_;
    QStringList headers_;
    Cells cells_;
    std::function<bool(int, int)> editable_;
};

}  // namespace qv8t::common
