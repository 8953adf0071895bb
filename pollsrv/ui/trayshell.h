// The server's life in the notification area: the tray icon whose picture follows the link
// indicator (the main window's TimerBlink sets it back to idle), the popup menu PopupMenu1 (also
// the main window's context menu), close-to-hide of the main window and the ways the program
// ends.
#pragma once

#include <QObject>
#include <functional>

#include "core/ticks.h"

class QAction;
class QMenu;
class QSystemTrayIcon;
class QWidget;

namespace qv8t::pollsrv {

class TrayShell : public QObject {
    Q_OBJECT

public:
    static inline const char* const kTip = "Программа опроса ЖТР v1.0.1";

    // mainWindow is TFormMain, aboutBox the About box; both outlive the shell.
    TrayShell(QWidget* mainWindow, QWidget* aboutBox, QObject* parent = nullptr);
    ~TrayShell() override;

    QMenu* PopupMenu1;
    QAction* pumOpenForm;
    QAction* mmAboutProg;
    QAction* pumShutdown;
    QSystemTrayIcon* TrayIcon;

    bool Closing() const { return closing_; }

    // Whether a notification area is there to bring a hidden window back; the desktop is asked
    // at every close. Tests replace the question.
    void SetTrayAvailableProbe(std::function<bool()> probe) { trayAvailable_ = std::move(probe); }

public slots:
    // The core's linkIndicatorChanged: shows the picture of the new value (SetNotifyIcon modify).
    void SetLinkIndicator(qv8t::pollsrv::LinkIndicator value);

    void pumOpenFormClick();
    void mmAboutProgClick();
    void pumShutdownClick();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void FormCloseQuery(QEvent* event);
    void EndProgram();
    void RemoveIcon();

    QWidget* mainWindow_;
    QWidget* aboutBox_;
    bool closing_ = false;
    bool toldNoTray_ = false;
    std::function<bool()> trayAvailable_;
};

}  // namespace qv8t::pollsrv
