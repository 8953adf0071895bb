/*
 * Builds the "Новый пользователь" dialog from the shared user fields, at a fixed size set by its
 * layout. Every show empties the fields. "Создать" passes the typed values to UserTable::Create,
 * and "Закрыть" only hides the dialog.
 */
#include "tfrmuserscreate.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "core/users.h"
#include "dialogparts.h"

namespace qv8t::meterview {

TfrmUsersCreate::TfrmUsersCreate(UserTable& users, QWidget* parent) : QDialog(parent, kToolWindow), users_(users) {
    setObjectName(QStringLiteral("frmUsersCreate"));
    setWindowTitle(QStringLiteral("Новый пользователь"));
    setModal(false);
    auto* form = new QFormLayout;
    fields_ = AddUserFields(form, this);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    connect(AddButton(buttons, this, QStringLiteral("Button1"), QStringLiteral("Создать")), &QPushButton::clicked, this,
            &TfrmUsersCreate::btnCreateClick);
    connect(AddButton(buttons, this, QStringLiteral("Button2"), QStringLiteral("Закрыть")), &QPushButton::clicked, this,
            &QWidget::hide);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addLayout(buttons);
    layout->setSizeConstraint(QLayout::SetFixedSize);
}

void TfrmUsersCreate::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    Fill(fields_, nullptr);
}

// The fields keep what was typed after creating; they are emptied only on the next show.
void TfrmUsersCreate::btnCreateClick() { users_.Create(Typed(fields_)); }

}  // namespace qv8t::meterview
