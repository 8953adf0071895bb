/*
 * Builds the terminal dialog: an editable port box, the answer time-out and the channel-data
 * time-out in seconds, two OK buttons and a cancel. OK passes all three texts to the configurator,
 * which decides whether they are accepted and so whether the dialog closes.
 */
#include "tcommportform.h"

#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "core/configurator.h"
#include "core/schema.h"

namespace qv8t::unitcfg {

TCOMMPortForm::TCOMMPortForm(Configurator& core, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowStaysOnTopHint),
      core_(core),
      cbComPort_(new QComboBox(this)),
      txtWaitAnsewer_(new QLineEdit(kDefaultWaitAnsewer, this)),
      txtMainTableClearTimeOut_(new QLineEdit(kDefaultMainTableClearTimeOut, this)) {
    setObjectName(QStringLiteral("TCOMMPortForm"));
    setWindowTitle(QStringLiteral("Терминал"));
    setModal(false);

    cbComPort_->setObjectName(QStringLiteral("cbComPort"));
    cbComPort_->setEditable(true);
    // The list offers COM1 to COM15, but the box is editable, so a port name outside the list can
    // also be typed.
    for (int n = 1; n <= 15; ++n) cbComPort_->addItem(QStringLiteral("COM%1").arg(n));
    cbComPort_->setCurrentText(kDefaultPort);
    txtWaitAnsewer_->setObjectName(QStringLiteral("txtWaitAnsewer"));
    txtMainTableClearTimeOut_->setObjectName(QStringLiteral("txtMainTableClearTimeOut"));
    for (QLineEdit* edit : {txtWaitAnsewer_, txtMainTableClearTimeOut_}) edit->setMaximumWidth(60);

    auto* btnOK1 = new QPushButton(QStringLiteral("ОК"), this);
    btnOK1->setObjectName(QStringLiteral("btnOK1"));
    auto* btnOK2 = new QPushButton(QStringLiteral("ОК"), this);
    btnOK2->setObjectName(QStringLiteral("btnOK2"));
    // Only the lower OK is the default, so Enter in either time-out field confirms all three
    // fields.
    btnOK2->setDefault(true);
    auto* btnCancel = new QPushButton(QStringLiteral("Отмена"), this);
    btnCancel->setObjectName(QStringLiteral("btnCancel"));
    // Both OK buttons run the same handler, so the one beside the port also submits both
    // time-outs, not the port alone.
    connect(btnOK1, &QPushButton::clicked, this, &TCOMMPortForm::btnOKClick);
    connect(btnOK2, &QPushButton::clicked, this, &TCOMMPortForm::btnOKClick);
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::hide);

    auto* grid = new QGridLayout;
    grid->addWidget(new QLabel(QStringLiteral("СОМ порт"), this), 0, 0);
    grid->addWidget(cbComPort_, 0, 1);
    grid->addWidget(btnOK1, 0, 2);
    grid->addWidget(new QLabel(QStringLiteral("Таймаут ожидания ответа на CMD"), this), 1, 0);
    grid->addWidget(txtWaitAnsewer_, 1, 1);
    grid->addWidget(new QLabel(QStringLiteral("сек"), this), 1, 2);
    grid->addWidget(new QLabel(QStringLiteral("Таймаут ожидания данных по каналам"), this), 2, 0);
    grid->addWidget(txtMainTableClearTimeOut_, 2, 1);
    grid->addWidget(new QLabel(QStringLiteral("сек"), this), 2, 2);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(btnOK2);
    buttons->addWidget(btnCancel);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(grid);
    layout->addLayout(buttons);
}

// Runs on every show, so the fields hold the configurator's current values and text typed before a
// Cancel is dropped.
void TCOMMPortForm::showEvent(QShowEvent* event) {
    const TerminalFields fields = core_.TerminalDialogFields();
    cbComPort_->setCurrentText(fields.port);
    txtWaitAnsewer_->setText(fields.waitAnsewer);
    txtMainTableClearTimeOut_->setText(fields.mainTableClearTimeOut);
    QDialog::showEvent(event);
}

void TCOMMPortForm::btnOKClick() {
    // The fields go in the order port, answer wait, table clear time-out; if TerminalDialogOk
    // rejects them the dialog stays open with the typed text.
    if (core_.TerminalDialogOk({cbComPort_->currentText(), txtWaitAnsewer_->text(), txtMainTableClearTimeOut_->text()})) hide();
}

}  // namespace qv8t::unitcfg
