// A grid the logic writes and reads back: text and colour per cell, like the string grids of
// the server's window. Row 0 of the model is the first row under the header.
#pragma once

#include <QAbstractTableModel>
#include <QColor>
#include <QString>
#include <QStringList>
#include <functional>
#include <vector>

namespace qv8t::pollsrv {

class GridModel : public QAbstractTableModel {
    Q_OBJECT
public:
    // `fixedColumns` leading columns are titles (greyed, never editable).
    GridModel(int rows, QStringList headers, int fixedColumns, QObject* parent = nullptr);

    QString Text(int row, int col) const;
    QColor Color(int row, int col) const;
    // Text only; the cell keeps its colour.
    void SetText(int row, int col, const QString& text);
    void SetCell(int row, int col, const QString& text, const QColor& color);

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
    };
    bool Valid(int row, int col) const;
    Cell& At(int row, int col) { return cells_[static_cast<std::size_t>(row * columns_ + col)]; }
    const Cell& At(int row, int col) const { return cells_[static_cast<std::size_t>(row * columns_ + col)]; }

    int rows_;
    int columns_;
    int fixedColumns_;
    QStringList headers_;
    std::vector<Cell> cells_;
    std::function<bool(int, int)> editable_;
};

}  // namespace qv8t::pollsrv
