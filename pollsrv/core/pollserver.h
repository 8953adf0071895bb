// The polling server's logic, put together from its parts: the configuration (start-up and the
// two "Применить" buttons, through the QV8T_QUERRY schema), the terminals, the poll scheduler, the
// channel states and the link monitor. It writes what the user sees into the two grid models and
// the monitor's document, and reads the query list and terminal settings back from the grids on
// "Применить". No widgets: the window binds views and one QTimer per tick to it.
#pragma once

#include <QObject>
#include <QString>
#include <functional>
#include <optional>

#include "channelstatus.h"
#include "grids.h"
#include "linkmonitor.h"
#include "pollscheduler.h"
#include "querryschema.h"
#include "terminals.h"
#include "ticks.h"

class RelaySink;

namespace qv8t::common {
class Clock;
class Prompt;
class SerialLineFactory;
class SettingsStore;
}  // namespace qv8t::common

namespace qv8t::pollsrv {

class PollServer : public QObject {
    Q_OBJECT
public:
    PollServer(common::SettingsStore& store, common::SerialLineFactory& lines, common::Prompt& prompt,
               const common::Clock& clock, QObject* parent = nullptr);
    ~PollServer() override;

    // Starts listening on `port`; returns the error text when the port cannot be used.
    using Listen = std::function<std::optional<QString>(int port)>;

    struct StartFailure {
        QString message;  // what the user is shown
        QString setting;  // the value that failed, e.g. "QV8T_QUERRY\TCP_IP_Port"
    };

    // Reads the whole configuration, fills the grids, starts listening (through `listen`) and
    // opens the terminals. Returns why start-up has to be abandoned (a missing or non-numeric
    // value, a port that cannot be listened on). Writes nothing.
    std::optional<StartFailure> Start(const Listen& listen = {});

    // Reads the whole configuration again (the service's reload): everything is converted first,
    // and only a configuration without a fault replaces the running one; a port that changed is
    // listened on through `relisten` before anything is taken. Terminals whose settings did not
    // change keep their open lines. Returns why the configuration was refused (nothing changed).
    std::optional<StartFailure> Reload(const Listen& relisten);

    // The TCP_IP_Port value read at start-up, as text and as the listening port.
    QString PortText() const { return portText_; }
    int ListenPort() const { return listenPort_; }

    // The timers of kTicks: StartTicks() switches on those that run with the server; Fire() runs
    // one tick. TimerBlink runs only while a blink lasts.
    void StartTicks();
    bool TickEnabled(Tick tick) const { return enabled_[static_cast<std::size_t>(tick)]; }
    void Fire(Tick tick);

    // Terminal index t's port reported data: everything that has arrived is assembled, and each
    // frame it completes is handled (and relayed) before this returns.
    void TerminalReadyRead(int t);

    // The tick methods.
    void TimerSendQuerryTimer() { scheduler_.TimerSendQuerryTimer(); }
    void TimerWaitAnsewerTimer() { scheduler_.TimerWaitAnsewerTimer(); }
    void TimerBlinkTimer();

    // The two "Применить" buttons.
    void btnApplyQuerryListClick();
    void btnApplyCOMClick();

    // Relay seam: every accepted answer goes to the sink in its relayed form (null: nobody).
    void SetRelaySink(RelaySink* sink) { relay_ = sink; }

    LinkIndicator Indicator() const { return linkIndicator_; }

    GridModel* QueryList() { return &queryList_; }
    GridModel* RSSettings() { return &rsSettings_; }
    LinkMonitor& Monitor() { return monitor_; }
    PollScheduler& Scheduler() { return scheduler_; }
    Terminals& SerialTerminals() { return terminals_; }
    const QueryChannel& Channel(int row) const { return channels_[static_cast<std::size_t>(row)]; }

signals:
    void linkIndicatorChanged(qv8t::pollsrv::LinkIndicator value);
    // A timer of kTicks is to run (true) or stop (false).
    void tickEnabledChanged(qv8t::pollsrv::Tick tick, bool on);

private:
    // The configuration as the store holds it, converted.
    struct Configuration {
        QString portText;
        int port = 0;
        QueryChannels channels;
        std::array<TerminalSettings, kTerminalCount> terminals;
    };
    std::optional<StartFailure> ReadConfiguration(Configuration& out) const;
    void TakeRows(const QueryChannels& channels);

    void SetLinkIndicator(LinkIndicator value);
    void EnableTick(Tick tick, bool on);
    void ProcessFrame(int t, const std::string& text);
    void HandleAnswer(int t, const protocol::MeasurementView& answer);
    void ShowRow(int r);
    void ShowTerminal(int t, const TerminalSettings& settings);
    TerminalSettings TerminalFromGrid(int t) const;
    QueryRowSettings RowFromGrid(int r) const;
    void TellNotStored();

    common::SettingsStore& store_;
    common::Prompt& prompt_;
    const common::Clock& clock_;
    RelaySink* relay_ = nullptr;

    GridModel queryList_;
    GridModel rsSettings_;
    QueryChannels channels_;
    Terminals terminals_;
    PollScheduler scheduler_;
    LinkMonitor monitor_;

    QString portText_;
    int listenPort_ = 0;
    LinkIndicator linkIndicator_ = LinkIndicator::Idle;
    std::array<bool, kTicks.size()> enabled_{};
};

}  // namespace qv8t::pollsrv

Q_DECLARE_METATYPE(qv8t::pollsrv::LinkIndicator)
Q_DECLARE_METATYPE(qv8t::pollsrv::Tick)
