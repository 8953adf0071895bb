#include "qv8t/widgets/griddelegate.h"

#include <QComboBox>
#include <QLineEdit>
#include <QRegularExpressionValidator>

namespace qv8t::widgets {

GridDelegate::GridDelegate(Chooser chooser, QObject* parent) : QStyledItemDelegate(parent), chooser_(std::move(chooser)) {}

QWidget* GridDelegate::createEditor(QWidget* parent, const QStyleOptionViewItem& option, const QModelIndex& index) const {
    const CellEditor editor = chooser_(index.row(), index.column());
    switch (editor.kind) {
    case Editor::PickList: {
        auto* box = new QComboBox(parent);
        box->addItems(editor.choices);
        box->setMaxVisibleItems(16);
        return box;
    }
    case Editor::Number: {
        // Digits with an optional sign; the text may be left empty, and "Применить" then reports
        // it as any other value that is not a number.
        auto* edit = new QLineEdit(parent);
        edit->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("-?[0-9]{0,10}")), edit));
        return edit;
    }
    case Editor::Text:
        break;
    }
    return QStyledItemDelegate::createEditor(parent, option, index);
}

void GridDelegate::setEditorData(QWidget* editor, const QModelIndex& index) const {
    if (auto* box = qobject_cast<QComboBox*>(editor)) {
        const QString text = index.data(Qt::EditRole).toString();
        const int i = box->findText(text);
        if (i >= 0) {
            box->setCurrentIndex(i);
        } else {
            // A stored text outside the list stays selectable as it is.
            box->insertItem(0, text);
            box->setCurrentIndex(0);
        }
        return;
    }
    QStyledItemDelegate::setEditorData(editor, index);
}

void GridDelegate::setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const {
    if (auto* box = qobject_cast<QComboBox*>(editor)) {
        model->setData(index, box->currentText(), Qt::EditRole);
        return;
    }
    QStyledItemDelegate::setModelData(editor, model, index);
}

}  // namespace qv8t::widgets
