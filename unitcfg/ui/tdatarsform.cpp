/*
 * Builds the non-modal link monitor window over an RsMonitor: two read-only text views bound to
 * the monitor's two lists, two read-only fields, and the receive and clear buttons. Button clicks
 * go straight to the monitor's slots. The monitor's receivingChanged and fieldsChanged signals
 * come back to relabel the receive button and refill the two fields. Hiding the window tells the
 * monitor through FormClose, and the form keeps no state of its own beyond its widgets.
 */
#include "tdatarsform.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "core/rsmonitor.h"
#include "qv8t/widgets/monitorview.h"

namespace qv8t::unitcfg {

namespace {

// Each field is read-only and 70 pixels wide; its text is set only from the monitor through the
// fieldsChanged handler below.
QLineEdit* Field(const QString& name, QWidget* parent) {
    auto* field = new QLineEdit(parent);
    field->setObjectName(name);
    field->setReadOnly(true);
    field->setFixedWidth(70);
    return field;
}

}  // namespace

// The receive button starts with the kStartReceiving label; receivingChanged later switches it
// between kStartReceiving and kStopReceiving as the monitor reports.
TDataRSForm::TDataRSForm(RsMonitor& monitor, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowStaysOnTopHint | Qt::WindowMaximizeButtonHint | Qt::WindowCloseButtonHint),
      monitor_(monitor),
      AdrBO_(Field(QStringLiteral("AdrBO"), this)),
      MsgNum_(Field(QStringLiteral("MsgNum"), this)),
      RSDataReciv_(new QPushButton(kStartReceiving, this)) {
    setObjectName(QStringLiteral("DataRSForm"));
    setWindowTitle(QStringLiteral("Данные на линии RS"));
    setModal(false);
    resize(640, 480);

    QPlainTextEdit* lineRS = widgets::MakeMonitorView(monitor_.LineRSMemo(), this);
    lineRS->setObjectName(QStringLiteral("LineRSMemo"));
    QPlainTextEdit* dataRS = widgets::MakeMonitorView(monitor_.DataRS(), this);
    dataRS->setObjectName(QStringLiteral("DataRS"));
    RSDataReciv_->setObjectName(QStringLiteral("RSDataReciv"));
    auto* clear = new QPushButton(QStringLiteral("Очистить"), this);
    clear->setObjectName(QStringLiteral("ClearButton"));

    auto* lists = new QGridLayout;
    lists->addWidget(new QLabel(QStringLiteral("Линия RS"), this), 0, 0);
    lists->addWidget(new QLabel(QStringLiteral("Принятые посылки"), this), 0, 1);
    lists->addWidget(lineRS, 1, 0);
    lists->addWidget(dataRS, 1, 1);
    // Stretch 1 to 3: of the spare width, the received-packets list gets three quarters and the
    // raw line list one quarter.
    lists->setColumnStretch(0, 1);
    lists->setColumnStretch(1, 3);

    auto* bottom = new QHBoxLayout;
    bottom->addWidget(new QLabel(QStringLiteral("Адрес БО"), this));
    bottom->addWidget(AdrBO_);
    bottom->addWidget(new QLabel(QStringLiteral("CMD"), this));
    bottom->addWidget(MsgNum_);
    bottom->addStretch(1);
    bottom->addWidget(RSDataReciv_);
    bottom->addWidget(clear);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(lists, 1);
    layout->addLayout(bottom);

    connect(RSDataReciv_, &QPushButton::clicked, &monitor_, &RsMonitor::RSDataRecivClick);
    connect(clear, &QPushButton::clicked, &monitor_, &RsMonitor::ClearButtonClick);
    connect(&monitor_, &RsMonitor::receivingChanged, this,
            [this](bool on) { RSDataReciv_->setText(on ? kStopReceiving : kStartReceiving); });
    connect(&monitor_, &RsMonitor::fieldsChanged, this, [this] {
        // Both fields are reread from the monitor on every fieldsChanged, so the signal carries no
        // values of its own.
        AdrBO_->setText(monitor_.AdrBO());
        MsgNum_->setText(monitor_.MsgNum());
    });
}

// Every hide, whether from the close button or otherwise, calls FormClose before the base handling
// runs.
void TDataRSForm::hideEvent(QHideEvent* event) {
    monitor_.FormClose();
    QDialog::hideEvent(event);
}

}  // namespace qv8t::unitcfg
