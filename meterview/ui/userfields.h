// The six text fields of an account that both account dialogs show.
#pragma once

#include "core/users.h"

class QFormLayout;
class QLineEdit;
class QWidget;

namespace qv8t::meterview {

// The six text fields of an account, labelled as both dialogs show them.
struct UserFields {
    QLineEdit *txtSurName, *txtName, *txtDadName, *txtPosition, *txtLogin, *txtPassword;
};

// The six fields in the dialogs' order, added to `form`; the password is shown as typed.
UserFields AddUserFields(QFormLayout* form, QWidget* parent);
// What the fields hold, as an account.
UserRecord Typed(const UserFields& f);
// The fields show the account (empty for none).
void Fill(const UserFields& f, const UserRecord* r);

}  // namespace qv8t::meterview
