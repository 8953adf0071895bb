/*
 * Declares the create-account dialog: a reference to the UserTable, which must outlive it, and the
 * fields it fills.
 */
#pragma once

#include <QDialog>

#include "userfields.h"


namespace qv8t::meterview {

class UserTable;

// "Новый пользователь".
class TfrmUsersCreate : public QDialog {
    Q_OBJECT
public:
    explicit TfrmUsersCreate(UserTable& users, QWidget* parent = nullptr);
    const UserFields& Fields() const { return fields_; }
    void btnCreateClick();

protected:
    void showEvent(QShowEvent* event) override;

private:
    UserTable& users_;
    UserFields fields_;
};

}  // namespace qv8t::meterview
