/*
 * Builds a non-modal, resizable tool window for received data: a view made by MakeMonitorView on
 * the monitor's DataRS document, with "Очистить" and a start/stop reception button. Both buttons
 * only forward their clicks to the LinkMonitor that the core owns. The monitor's
 * monitorReceivingChanged signal then sets the second button's text. The window has no parent, so
 * each showEvent centres it on the main window's frame, if one was given. Hiding it, whichever
 * way, calls LinkMonitorClosed on the monitor.
 */
#include "tdatarsform.h"

#include <QHBoxLayout>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "core/meterclient.h"
#include "dialogparts.h"
#include "qv8t/widgets/monitorview.h"

namespace qv8t::meterview {

TDataRSForm::TDataRSForm(MeterClient& core, QWidget* mainWindow)
    : QDialog(nullptr, kToolWindow | Qt::WindowMaximizeButtonHint), core_(core), mainWindow_(mainWindow) {
    setObjectName(QStringLiteral("DataRSForm"));
    setWindowTitle(QStringLiteral("Принятые данные"));
    setModal(false);
    resize(720, 440);
    dataRS_ = widgets::MakeMonitorView(core_.Monitor().DataRS(), this);
    dataRS_->setObjectName(QStringLiteral("DataRS"));
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    auto* clear = AddButton(buttons, this, QStringLiteral("ClearButton"), QStringLiteral("Очистить"));
    RSDataReciv_ = AddButton(buttons, this, QStringLiteral("RSDataReciv"), QStringLiteral("Начать прием"));
    connect(clear, &QPushButton::clicked, &core_.Monitor(), &LinkMonitor::ClearButtonClick);
    connect(RSDataReciv_, &QPushButton::clicked, &core_.Monitor(), &LinkMonitor::RSDataRecivClick);
    // The text follows the state the monitor reports rather than the click itself, so it stays
    // right even when reception changes without this button.
    connect(&core_.Monitor(), &LinkMonitor::monitorReceivingChanged, this, [this](bool on) {
        RSDataReciv_->setText(on ? QStringLiteral("Остановить прием") : QStringLiteral("Начать прием"));
    });
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(dataRS_, 1);
    layout->addLayout(buttons);
}

void TDataRSForm::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    if (mainWindow_) CentreOn(this, mainWindow_->frameGeometry());
}

void TDataRSForm::hideEvent(QHideEvent* event) {
    // Called before the base handler, so the monitor hears of the close during the hide.
    core_.Monitor().LinkMonitorClosed();
    QDialog::hideEvent(event);
}

}  // namespace qv8t::meterview
