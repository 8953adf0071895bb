// The server's main window: the query list, the COM port settings with the link monitor, and the
// TCP/IP tab. It holds no state of its own: views over the logic's models, buttons calling the
// logic's handlers, and the four timers calling its tick methods.
#pragma once

#include <QWidget>
#include <array>

#include "core/ticks.h"

class QCheckBox;
class QPlainTextEdit;
class QPushButton;
class QTableView;
class QTabWidget;

namespace qv8t::pollsrv {

class PollServer;

class TFormMain : public QWidget {
    Q_OBJECT
public:
    explicit TFormMain(PollServer& core, QWidget* parent = nullptr);

    PollServer& Core() { return core_; }
    QTabWidget* MainPageControl() const { return MainPageControl_; }
    // The "TCP/IP" page; the relay fills it.
    QWidget* TcpIpTab() const { return tabTcpIp_; }

    // TimerSendQuerry and TimerWaitAnsewer run from here on; TimerBlink runs while the
    // logic asks for it.
    void StartTimers();

private:
    QWidget* BuildQueryTab();
    QWidget* BuildComTab();
    void CentreOnScreen();

    PollServer& core_;
    QTabWidget* MainPageControl_;
    QWidget* tabTcpIp_;
    QTableView* tblQueryList_ = nullptr;
    QPushButton* btnApplyQuerryList_ = nullptr;
    QTableView* tblRSSettings_ = nullptr;
    QPushButton* btnApplyCOM_ = nullptr;
    QCheckBox* chkReciveToMemo_ = nullptr;
    QPushButton* btnClearReciveMemo_ = nullptr;
    QPlainTextEdit* memoRSMonitor_ = nullptr;
};

}  // namespace qv8t::pollsrv
