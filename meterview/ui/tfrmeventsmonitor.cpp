/*
 * Builds the non-modal, resizable events window: a view that MakeMonitorView creates over the
 * EventLog's document, and a "Закрыть" button. The button only hides the window, so the view and
 * its document stay as they are and the window can be shown again later.
 */
#include "tfrmeventsmonitor.h"

#include <QHBoxLayout>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "core/eventlog.h"
#include "dialogparts.h"
#include "qv8t/widgets/monitorview.h"

namespace qv8t::meterview {

TfrmEventsMonitor::TfrmEventsMonitor(EventLog& events, QWidget* parent) : QDialog(parent, kToolWindow | Qt::WindowMaximizeButtonHint) {
    setObjectName(QStringLiteral("frmEventsMonitor"));
    setWindowTitle(QStringLiteral("Мониторинг событий"));
    setModal(false);
    resize(760, 420);
    // The view is built on the log's own document, so entries added to the log show here without
    // any copying code in this dialog.
    memoEventList_ = widgets::MakeMonitorView(events.Document(), this);
    memoEventList_->setObjectName(QStringLiteral("memoEventList"));
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    btnClose_ = AddButton(buttons, this, QStringLiteral("btnClose"), QStringLiteral("Закрыть"));
    connect(btnClose_, &QPushButton::clicked, this, &QWidget::hide);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(memoEventList_, 1);
    layout->addLayout(buttons);
}

}  // namespace qv8t::meterview
