// Cell editors of the server's grids: a pick list (QComboBox) or a whole-number field, chosen per
// cell; other editable cells get the ordinary text editor.
#pragma once

#include <QStringList>
#include <QStyledItemDelegate>
#include <functional>

namespace qv8t::widgets {

class GridDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    enum class Editor { Text, PickList, Number };
    struct CellEditor {
        Editor kind = Editor::Text;
        QStringList choices;  // PickList
    };
    using Chooser = std::function<CellEditor(int row, int col)>;

    explicit GridDelegate(Chooser chooser, QObject* parent = nullptr);

    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    void setEditorData(QWidget* editor, const QModelIndex& index) const override;
    void setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const override;

private:
    Chooser chooser_;
};

}  // namespace qv8t::widgets
