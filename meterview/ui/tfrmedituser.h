/*
 * Declares the account editor. It keeps a reference to the UserTable it edits, which must outlive
 * the dialog, and the UserFields it fills from the selected account. selectedRow_ starts at 0 and
 * is the row that Refresh reselects. The accessors expose the dialog's widgets.
 */
#pragma once

#include <QDialog>

#include "userfields.h"

class QPushButton;
class QTableWidget;

namespace qv8t::meterview {

class UserTable;

// "Изменения днанных пользователей": the list of accounts and the fields of the one selected.
class TfrmEditUser : public QDialog {
    Q_OBJECT
public:
    explicit TfrmEditUser(UserTable& users, QWidget* parent = nullptr);
    const UserFields& Fields() const { return fields_; }
    QTableWidget* gridUserList() const { return gridUserList_; }
    QLineEdit* txtID() const { return txtID_; }
    QPushButton* btnSave() const { return btnSave_; }
    QPushButton* btnDelete() const { return btnDelete_; }

    void Refresh();
    void SelectRow(int row);
    void btnSaveClick();
    void btnDeleteClick();

protected:
    void showEvent(QShowEvent* event) override;

private:
    void ClearFields();

    UserTable& users_;
    UserFields fields_;
    QTableWidget* gridUserList_;
    QLineEdit* txtID_;
    QPushButton* btnSave_;
    QPushButton* btnDelete_;
    int selectedRow_ = 0;
};

}  // namespace qv8t::meterview
