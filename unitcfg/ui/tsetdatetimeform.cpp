/*
 * Builds the non-modal, stay-on-top date and time dialog over a SetDateTime core: two read-only
 * fields show the core's PC time and unit time, a check box sets whether the unit is asked, and
 * two buttons call the core's read and synchronise handlers. Data runs one way into the widgets:
 * the core emits changed and FromCore copies its state, while user input goes back only through
 * the check box and the buttons. A timer started in the constructor drives the core's
 * DateTimeTimerTimer for the dialog's whole life. Open calls core_.Open and hideEvent calls
 * core_.Close, so the core's open state follows the dialog's visibility.
 */
#include "tsetdatetimeform.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

#include "buttonrow.h"
#include "core/setdatetime.h"

namespace qv8t::unitcfg {

TSetDateTimeForm::TSetDateTimeForm(SetDateTime& core, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowStaysOnTopHint),
      core_(core),
      lblPCTime_(new QLineEdit(this)),
      CheckTimeBO_(new QCheckBox(QStringLiteral("Текущие дата и время в БО"), this)),
      TimeBO_(new QLineEdit(this)),
      DateTimeTimer_(new QTimer(this)) {
    setObjectName(QStringLiteral("TSetDateTimeForm"));
    setWindowTitle(QStringLiteral("Настройка даты и времени"));
    setModal(false);
    lblPCTime_->setObjectName(QStringLiteral("lblPCTime"));
    CheckTimeBO_->setObjectName(QStringLiteral("CheckTimeBO"));
    TimeBO_->setObjectName(QStringLiteral("TimeBO"));
    for (QLineEdit* field : {lblPCTime_, TimeBO_}) {
        field->setReadOnly(true);
        // The width is measured from kNoUnitTime's text in the dialog's own font, plus a fixed
        // margin.
        field->setMinimumWidth(fontMetrics().horizontalAdvance(kNoUnitTime) + 24);
    }

    auto* clocks = new QGridLayout;
    clocks->addWidget(new QLabel(QStringLiteral("Текущие дата и время (ПЭВМ)"), this), 0, 0);
    clocks->addWidget(lblPCTime_, 0, 1);
    clocks->addWidget(CheckTimeBO_, 1, 0);
    clocks->addWidget(TimeBO_, 1, 1);

    auto* buttons = new QHBoxLayout;
    AddButtons<SetDateTime>(buttons, this, core_,
                            {{"Прочитать настройки", "GetTimeBO", &SetDateTime::GetTimeBOClick},
                             {"Синхронизировать", "SetDateTime", &SetDateTime::SetDateTimeClick}});
    buttons->addStretch();
    auto* close = new QPushButton(QStringLiteral("Закрыть"), this);
    close->setObjectName(QStringLiteral("CloseBtn"));
    // Close only hides: hideEvent then closes the core, and the dialog with its timer stays alive
    // for the next Open.
    connect(close, &QPushButton::clicked, this, &QDialog::hide);
    buttons->addWidget(close);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(clocks);
    layout->addLayout(buttons);

    // The check box writes straight into the core; the core's changed signal brings the value back
    // through FromCore.
    connect(CheckTimeBO_, &QCheckBox::toggled, &core_, &SetDateTime::SetCheckTimeBO);
    connect(&core_, &SetDateTime::changed, this, &TSetDateTimeForm::FromCore);
    // The timer runs as long as the dialog exists; the unit is asked only while the box is checked.
    DateTimeTimer_->setObjectName(QStringLiteral("DateTimeTimer"));
    DateTimeTimer_->setInterval(kDateTimeTimerMs);
    connect(DateTimeTimer_, &QTimer::timeout, &core_, &SetDateTime::DateTimeTimerTimer);
    DateTimeTimer_->start();
    // Fills the widgets before any changed signal has arrived.
    FromCore();
}

void TSetDateTimeForm::FromCore() {
    // Without the blocker, setting the box from the core would emit toggled and call
    // SetCheckTimeBO back with the value just read.
    const QSignalBlocker block(CheckTimeBO_);
    CheckTimeBO_->setChecked(core_.CheckTimeBO());
    lblPCTime_->setText(core_.PCTime());
    TimeBO_->setText(core_.TimeBO());
}

void TSetDateTimeForm::Open() {
    core_.Open();
    show();
    raise();
    activateWindow();
}

// Reached whichever way the dialog is hidden: the Close button, the title bar or Escape. The base
// handler still runs afterwards.
void TSetDateTimeForm::hideEvent(QHideEvent* event) {
    core_.Close();
    QDialog::hideEvent(event);
}

}  // namespace qv8t::unitcfg
