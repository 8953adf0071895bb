/*
 * Builds the two address dialogs around one shared layout helper: a prompt, a line edit, a default
 * action button and a cancel button that only hides the dialog. The "Адрес БО" dialog passes its
 * text to the configurator and always closes, and it also shows address changes that the
 * configurator signals. The "Смена адреса БО" dialog closes only when the configurator accepts the
 * write.
 */
#include "taddressforms.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "core/configurator.h"

namespace qv8t::unitcfg {

namespace {

// Prompt, field, and the two buttons below them.
QPushButton* Layout(QDialog* dialog, const QString& prompt, QLineEdit* field, const QString& action,
                    const QString& actionName) {
    auto* button = new QPushButton(action, dialog);
    button->setObjectName(actionName);
    // Set as the default, so Enter in the field runs the action rather than cancel.
    button->setDefault(true);
    auto* cancel = new QPushButton(QStringLiteral("Отмена"), dialog);
    cancel->setObjectName(QStringLiteral("btnCancel"));
    QObject::connect(cancel, &QPushButton::clicked, dialog, &QDialog::hide);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(button);
    buttons->addWidget(cancel);
    auto* layout = new QVBoxLayout(dialog);
    layout->addWidget(new QLabel(prompt, dialog));
    layout->addWidget(field);
    layout->addLayout(buttons);
    // Modeless, so the main window stays usable while the dialog is open.
    dialog->setModal(false);
    dialog->setMinimumWidth(220);
    return button;
}

}  // namespace

TSetAdrBOForm::TSetAdrBOForm(Configurator& core, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowStaysOnTopHint), core_(core), AdrBOText_(new QLineEdit(core.AdrBOText(), this)) {
    setObjectName(QStringLiteral("TSetAdrBOForm"));
    setWindowTitle(QStringLiteral("Адрес БО"));
    AdrBOText_->setObjectName(QStringLiteral("AdrBOText"));
    QPushButton* ok = Layout(this, QStringLiteral("Введите  адрес БО"), AdrBOText_, QStringLiteral("ОК"), QStringLiteral("btnOK"));
    // The dialog closes after every OK, whatever SetAdrBOOk does with the text.
    connect(ok, &QPushButton::clicked, this, [this] {
        core_.SetAdrBOOk(AdrBOText_->text());
        hide();
    });
    // Address detection puts what it learns into the field.
    connect(&core_, &Configurator::adrBOTextChanged, AdrBOText_, &QLineEdit::setText);
}

TChangeAdrBOForm::TChangeAdrBOForm(Configurator& core, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowStaysOnTopHint), core_(core), txtNewAdr_(new QLineEdit(this)) {
    setObjectName(QStringLiteral("TChangeAdrBOForm"));
    setWindowTitle(QStringLiteral("Смена адреса БО"));
    txtNewAdr_->setObjectName(QStringLiteral("txtNewAdr"));
    QPushButton* write =
        Layout(this, QStringLiteral("Новый адрес БО"), txtNewAdr_, QStringLiteral("Записать"), QStringLiteral("btnWriteBOAdr"));
    connect(write, &QPushButton::clicked, this, [this] {
        // When btnWriteBOAdrClick refuses the write, the dialog stays open with the typed address
        // for another try.
        if (core_.btnWriteBOAdrClick(txtNewAdr_->text())) hide();
    });
}

}  // namespace qv8t::unitcfg
