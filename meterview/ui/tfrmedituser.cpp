/*
 * Account editor: a fixed-size table lists the id and login of each account that UserTable loads,
 * and clicking a row fills the shared user fields and the read-only ID box from that account.
 * Refresh rebuilds the list on every show and after each successful save or delete, then reselects
 * the remembered row number. Save and Delete act on the id in txtID_, not on the row number. Both
 * buttons are enabled only while the selected row holds an account.
 */
#include "tfrmedituser.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

#include "core/users.h"
#include "dialogparts.h"

namespace qv8t::meterview {

TfrmEditUser::TfrmEditUser(UserTable& users, QWidget* parent) : QDialog(parent, kToolWindow), users_(users) {
    setObjectName(QStringLiteral("frmEditUser"));
    setWindowTitle(QStringLiteral("Изменения днанных пользователей"));
    setModal(false);

    // One row for each possible account id; the list fills from the top, and rows past the last
    // loaded account stay empty.
    gridUserList_ = new QTableWidget(kUserCount, 2, this);
    gridUserList_->setObjectName(QStringLiteral("gridUserList"));
    gridUserList_->setHorizontalHeaderLabels({QStringLiteral("ID"), QStringLiteral("Логин")});
    gridUserList_->verticalHeader()->hide();
    gridUserList_->setColumnWidth(0, 32);
    gridUserList_->setColumnWidth(1, 124);
    gridUserList_->setSelectionBehavior(QAbstractItemView::SelectRows);
    gridUserList_->setSelectionMode(QAbstractItemView::SingleSelection);
    gridUserList_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    gridUserList_->verticalHeader()->setDefaultSectionSize(22);
    // Both columns, the frame on each side and 2 spare pixels, so no horizontal scroll bar is
    // needed.
    gridUserList_->setFixedWidth(32 + 124 + 2 * gridUserList_->frameWidth() + 2);
    // Header plus kUserCount rows of 22 px plus frames, so every row is visible with both scroll
    // bars off.
    gridUserList_->setFixedHeight(gridUserList_->horizontalHeader()->sizeHint().height() + kUserCount * 22 +
                                  2 * gridUserList_->frameWidth());
    gridUserList_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    gridUserList_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    connect(gridUserList_, &QTableWidget::cellClicked, this, [this](int row, int) { SelectRow(row); });

    auto* form = new QFormLayout;
    fields_ = AddUserFields(form, this);
    txtID_ = new QLineEdit(this);
    txtID_->setObjectName(QStringLiteral("txtID"));
    txtID_->setReadOnly(true);
    txtID_->setMaximumWidth(60);
    form->addRow(QStringLiteral("ID"), txtID_);

    auto* buttons = new QHBoxLayout;
    btnSave_ = AddButton(buttons, this, QStringLiteral("btnSave"), QStringLiteral("Сохранить изменения"));
    btnDelete_ = AddButton(buttons, this, QStringLiteral("btnDelete"), QStringLiteral("Удалить пользователя"));
    buttons->addStretch(1);
    auto* close = AddButton(buttons, this, QStringLiteral("btnClose"), QStringLiteral("Закрыть"));
    connect(btnSave_, &QPushButton::clicked, this, &TfrmEditUser::btnSaveClick);
    connect(btnDelete_, &QPushButton::clicked, this, &TfrmEditUser::btnDeleteClick);
    connect(close, &QPushButton::clicked, this, &QWidget::hide);

    auto* top = new QHBoxLayout;
    top->addWidget(gridUserList_);
    top->addSpacing(8);
    top->addLayout(form);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addLayout(buttons);
    // The dialog takes its layout's size hint and cannot be resized.
    layout->setSizeConstraint(QLayout::SetFixedSize);
}

void TfrmEditUser::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // Rebuilt on each show, so accounts created or changed while the dialog was hidden appear.
    Refresh();
}

void TfrmEditUser::ClearFields() {
    Fill(fields_, nullptr);
    txtID_->clear();
    btnSave_->setEnabled(false);
    btnDelete_->setEnabled(false);
}

void TfrmEditUser::Refresh() {
    // Removes the items but keeps the row count; rows that are not filled again stay empty.
    gridUserList_->clearContents();
    int row = 0;
    for (int id = 0; id < kUserCount; ++id) {
        // Ids that fail to load are skipped, so rows are packed: accounts 0 and 3 land on rows 0
        // and 1. Column 0's text is what maps a row back to its id.
        if (!users_.LoadUser(id)) continue;
        gridUserList_->setItem(row, 0, new QTableWidgetItem(QString::number(id)));
        gridUserList_->setItem(row, 1, new QTableWidgetItem(users_.User(id).LogIn));
        ++row;
    }
    // Reselects by row number: after a delete that row may hold the next account or be empty, and
    // an empty row clears the fields.
    SelectRow(selectedRow_);
}

void TfrmEditUser::SelectRow(int row) {
    selectedRow_ = row;
    gridUserList_->selectRow(row);
    const QTableWidgetItem* idCell = gridUserList_->item(row, 0);
    // An empty row or a row outside the table has no id cell: the fields are cleared and both
    // buttons disabled.
    if (!idCell || idCell->text().isEmpty()) {
        ClearFields();
        return;
    }
    // The account comes from the id written in column 0, since rows are packed.
    const int id = idCell->text().toInt();
    txtID_->setText(QString::number(id));
    Fill(fields_, &users_.User(id));
    btnSave_->setEnabled(true);
    btnDelete_->setEnabled(true);
}

void TfrmEditUser::btnSaveClick() {
    bool ok = false;
    const int id = txtID_->text().toInt(&ok);
    // The ID box is empty after ClearFields, so toInt fails and nothing is saved; out-of-range ids
    // are ignored too.
    if (!ok || id < 0 || id >= kUserCount) return;
    // The list is rebuilt only when Save reports success.
    if (users_.Save(id, Typed(fields_))) Refresh();
}

void TfrmEditUser::btnDeleteClick() {
    bool ok = false;
    const int id = txtID_->text().toInt(&ok);
    if (!ok || id < 0 || id >= kUserCount) return;
    // Delete gets the id and the login currently in the login field.
    if (users_.Delete(id, fields_.txtLogin->text())) Refresh();
}

}  // namespace qv8t::meterview
