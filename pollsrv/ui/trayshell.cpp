/*
 * Keeps the server in the notification area, with a popup menu shared by the tray icon and the
 * main window's right click. The tray picture starts idle and follows SetLinkIndicator. An event
 * filter on the main window turns its close into a hide, or a minimise when there is no
 * notification area. Only the shutdown action or the session's end sets closing_, hides the icon
 * and quits; after that, closes go through.
 */
#include "trayshell.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QMenu>
#include <QSessionManager>
#include <QSystemTrayIcon>
#include <QWidget>
#include <cstdio>

#include "trayicons.h"

namespace qv8t::pollsrv {

TrayShell::TrayShell(QWidget* mainWindow, QWidget* aboutBox, QObject* parent)
    : QObject(parent),
      mainWindow_(mainWindow),
      aboutBox_(aboutBox),
      trayAvailable_([] { return QSystemTrayIcon::isSystemTrayAvailable(); }) {
    PopupMenu1 = new QMenu(mainWindow_);
    PopupMenu1->setObjectName(QStringLiteral("PopupMenu1"));
    pumOpenForm = PopupMenu1->addAction(QStringLiteral("Открыть"));
    pumOpenForm->setObjectName(QStringLiteral("pumOpenForm"));
    mmAboutProg = PopupMenu1->addAction(QStringLiteral("О программе"));
    mmAboutProg->setObjectName(QStringLiteral("mmAboutProg"));
    pumShutdown = PopupMenu1->addAction(QStringLiteral("Выключить программу"));
    pumShutdown->setObjectName(QStringLiteral("pumShutdown"));
    connect(pumOpenForm, &QAction::triggered, this, &TrayShell::pumOpenFormClick);
    connect(mmAboutProg, &QAction::triggered, this, &TrayShell::mmAboutProgClick);
    connect(pumShutdown, &QAction::triggered, this, &TrayShell::pumShutdownClick);

    TrayIcon = new QSystemTrayIcon(this);
    TrayIcon->setIcon(LinkIndicatorIcon(LinkIndicator::Idle));
    TrayIcon->setToolTip(QString::fromUtf8(kTip));
    TrayIcon->setContextMenu(PopupMenu1);  // right click
    // Trigger (single click) and double click open the window; the context click shows the menu
    // set just above.
    connect(TrayIcon, &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason reason) {
        if (reason == QSystemTrayIcon::Trigger || reason == QSystemTrayIcon::DoubleClick) pumOpenFormClick();
    });
    // Shown even when no notification area is there yet: Qt puts the icon in as soon as one
    // appears.
    TrayIcon->show();

    mainWindow_->setWindowIcon(LinkIndicatorIcon(LinkIndicator::Idle));
    // With CustomContextMenu the window emits widget-local positions, so they are mapped to screen
    // coordinates before the popup.
    mainWindow_->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(mainWindow_, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& pos) { PopupMenu1->popup(mainWindow_->mapToGlobal(pos)); });
    // The filter sees the window's Close event before the window does, which is what lets
    // FormCloseQuery refuse it.
    mainWindow_->installEventFilter(this);

    // The window is only hidden, never closed, and the About box may be the last one closed:
    // neither may end the program. It ends through "Выключить программу" or the session's end.
    qApp->setQuitOnLastWindowClosed(false);
    // Ending at commitDataRequest sets closing_, so closes that come during the session's end are
    // accepted rather than hidden.
    connect(qApp, &QGuiApplication::commitDataRequest, this, [this](QSessionManager&) { EndProgram(); });
    // Hides the icon on every quit path, not only EndProgram.
    connect(qApp, &QCoreApplication::aboutToQuit, this, &TrayShell::RemoveIcon);
}

TrayShell::~TrayShell() {
    if (mainWindow_) mainWindow_->removeEventFilter(this);
    RemoveIcon();
}

void TrayShell::SetLinkIndicator(LinkIndicator value) {
    TrayIcon->setIcon(LinkIndicatorIcon(value));
}

void TrayShell::pumOpenFormClick() {
    mainWindow_->showNormal();
    mainWindow_->raise();
    mainWindow_->activateWindow();
}

void TrayShell::mmAboutProgClick() {
    if (!aboutBox_) return;
    aboutBox_->show();
    aboutBox_->raise();
    aboutBox_->activateWindow();
}

void TrayShell::pumShutdownClick() { EndProgram(); }

void TrayShell::EndProgram() {
    // Set before quit so any Close event sent while shutting down is accepted.
    closing_ = true;
    RemoveIcon();
    QCoreApplication::quit();
}

void TrayShell::RemoveIcon() {
    if (TrayIcon) TrayIcon->hide();
}

bool TrayShell::eventFilter(QObject* watched, QEvent* event) {
    if (watched == mainWindow_ && event->type() == QEvent::Close) {
        FormCloseQuery(event);
        // Returning true swallows a refused close so the window never sees it; an accepted close
        // passes on.
        return !event->isAccepted();
    }
    return QObject::eventFilter(watched, event);
}

void TrayShell::FormCloseQuery(QEvent* event) {
    if (closing_) {
        event->accept();
        return;
    }
    event->ignore();
    if (trayAvailable_()) {
        mainWindow_->hide();
        return;
    }
    // No notification area: a hidden window could never be brought back, so it goes to the
    // task bar instead.
    mainWindow_->showMinimized();
    // toldNoTray_ keeps the message to once per shell.
    if (!toldNoTray_) {
        toldNoTray_ = true;
        std::fprintf(stderr,
                     "pollsrv: no notification area on this desktop; the window is minimised instead "
                     "of hidden. End the program with \"Выключить программу\" in its context menu.\n");
    }
}

}  // namespace qv8t::pollsrv
