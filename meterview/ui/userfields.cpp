/*
 * Creates the six account line edits in a form and copies between them and a UserRecord:
 * AddUserFields builds and labels them, Typed reads their texts into a record, and Fill writes a
 * record back or clears every field.
 */
#include "userfields.h"

#include <QFormLayout>
#include <QLineEdit>

namespace qv8t::meterview {

UserFields AddUserFields(QFormLayout* form, QWidget* parent) {
    const auto field = [&](const char* name, const char* label) {
        auto* edit = new QLineEdit(parent);
        // Each edit carries its field name as object name, a minimum width of 220 and a label
        // decoded from UTF-8.
        edit->setObjectName(QLatin1String(name));
        edit->setMinimumWidth(220);
        form->addRow(QString::fromUtf8(label), edit);
        return edit;
    };
    // Value-initialisation leaves every pointer null until its field is made.
    UserFields f{};
    f.txtSurName = field("txtSurName", "Фамилия");
    f.txtName = field("txtName", "Имя");
    f.txtDadName = field("txtDadName", "Отчество");
    f.txtPosition = field("txtPosition", "Должность");
    f.txtLogin = field("txtLogin", "Логин");
    f.txtPassword = field("txtPassword", "Пароль");
    return f;
}

UserRecord Typed(const UserFields& f) {
    UserRecord r;
    r.SurName = f.txtSurName->text();
    r.Name = f.txtName->text();
    r.DadName = f.txtDadName->text();
    r.Position = f.txtPosition->text();
    r.LogIn = f.txtLogin->text();
    r.Password = f.txtPassword->text();
    return r;
}

// A null record clears all six fields.
void Fill(const UserFields& f, const UserRecord* r) {
    f.txtSurName->setText(r ? r->SurName : QString());
    f.txtName->setText(r ? r->Name : QString());
    f.txtDadName->setText(r ? r->DadName : QString());
    f.txtPosition->setText(r ? r->Position : QString());
    f.txtLogin->setText(r ? r->LogIn : QString());
    f.txtPassword->setText(r ? r->Password : QString());
}

}  // namespace qv8t::meterview
