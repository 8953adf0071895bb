#include "service.h"

#include <QCoreApplication>
#include <QLoggingCategory>
#include <QTimer>
#include <cstdio>

#include "pollserver.h"
#include "qv8t/common/clock.h"
#include "qv8t/common/prompt.h"
#include "qv8t/common/regional.h"
#include "qv8t/common/serialline.h"
#include "qv8t/common/settingsstore.h"
#include "servicesignals.h"
#include "statuslog.h"
#include "tcprelay.h"
#include "ticktimers.h"

#ifdef QV8T_HAVE_SYSTEMD
#include <systemd/sd-daemon.h>
#endif

Q_LOGGING_CATEGORY(lcService, "qv8t.service", QtInfoMsg)

namespace qv8t::pollsrv {

namespace {

// The boxes the window would show, as log lines: no one is there to answer a question, so the
// answer is No (the server asks none while it polls; "Применить" is not reachable here).
class LogPrompt : public common::Prompt {
public:
    void Information(const QString& text) override { qCInfo(lcService).noquote() << text; }
    void Error(const QString& text) override { qCWarning(lcService).noquote() << text; }
    void ErrorOnce(const QString& text) override { qCWarning(lcService).noquote() << text; }
    bool Question(const QString& text) override {
        qCWarning(lcService).noquote() << text << "- answered No: no one to ask";
        return false;
    }
};

// Tells systemd how the service is (Type=notify); nothing when it was not started by systemd.
void Notify([[maybe_unused]] const char* state) {
#ifdef QV8T_HAVE_SYSTEMD
    sd_notify(0, state);
#endif
}

// With WatchdogSec= systemd restarts a service that stops saying it is alive: say so from the
// event loop, so a loop that hangs is seen.
void StartWatchdog([[maybe_unused]] QObject* owner) {
#ifdef QV8T_HAVE_SYSTEMD
    uint64_t usec = 0;
    if (sd_watchdog_enabled(0, &usec) <= 0 || usec == 0) return;
    auto* timer = new QTimer(owner);
    timer->setInterval(static_cast<int>(std::max<uint64_t>(usec / 2000, 1)));
    QObject::connect(timer, &QTimer::timeout, [] { sd_notify(0, "WATCHDOG=1"); });
    timer->start();
#endif
}

// journald reads a "<N>" prefix as the line's priority; a terminal gets the time instead.
void SetLogFormat() {
    if (qEnvironmentVariableIsSet("JOURNAL_STREAM")) {
        qSetMessagePattern(QStringLiteral("%{if-debug}<7>%{endif}%{if-info}<6>%{endif}%{if-warning}<4>%{endif}"
                                          "%{if-critical}<2>%{endif}%{if-fatal}<0>%{endif}%{category}: %{message}"));
    } else {
        qSetMessagePattern(QStringLiteral("%{time yyyy-MM-dd HH:mm:ss.zzz} %{category}: %{message}"));
    }
}

}  // namespace

void ReportStartFailure(const PollServer::StartFailure& failure, const common::SettingsStore& store) {
    std::fprintf(stderr, "pollsrv: start-up failed at %s (in %s): %s\n", failure.setting.toLocal8Bit().constData(),
                 store.FilePath().toLocal8Bit().constData(), failure.message.toLocal8Bit().constData());
}

int RunService(int& argc, char** argv, const ServiceOptions& options) {
    QCoreApplication app(argc, argv);
    common::PinRegionalSettings();
    SetLogFormat();
    // What a window would show is logged at info; the frame-by-frame chatter only when asked for.
    // QT_LOGGING_RULES still has the last word.
    QLoggingCategory::setFilterRules(options.verbose ? QStringLiteral("qv8t.*=true")
                                                     : QStringLiteral("qv8t.*.info=true"));

    common::SettingsStore store(kRootKey);
    common::QtSerialLineFactory lines;
    common::SystemClock clock;
    LogPrompt prompt;
    PollServer core(store, lines, prompt, clock);
    TcpRelay relay(&store, &prompt);
    core.SetRelaySink(&relay);
    QObject::connect(&relay, &TcpRelay::clientRequest, &core,
                     [&core](const QByteArray& text) { core.Scheduler().ClientRequest(text); });
    StatusLog statusLog(core);
    TickTimers timers(core);
    ServiceSignals unixSignals;

    qCInfo(lcService).noquote() << "starting with the configuration in" << store.FilePath();
    if (const auto failure = core.Start([&relay](int port) { return relay.ListenOn(port); })) {
        ReportStartFailure(*failure, store);
        Notify("STATUS=start-up failed");
        return kServiceStartFailed;
    }
    core.StartTicks();

    QObject::connect(&unixSignals, &ServiceSignals::stopRequested, &app, [&](int number) {
        qCInfo(lcService).nospace() << "stopping on signal " << number;
        Notify("STOPPING=1");
        relay.Stop();
        QCoreApplication::exit(kServiceStopped);
    });
    QObject::connect(&unixSignals, &ServiceSignals::reloadRequested, &app, [&] {
        qCInfo(lcService).noquote() << "reading the configuration again from" << store.FilePath();
        Notify("RELOADING=1");
        if (const auto failure = core.Reload([&relay](int port) { return relay.MoveListener(port); })) {
            qCWarning(lcService).noquote() << "configuration refused at" << failure->setting + ":" << failure->message
                                           << "- the running one stays";
        } else {
            qCInfo(lcService) << "configuration taken; listening on port" << core.ListenPort();
        }
        Notify("READY=1");
    });

    StartWatchdog(&app);
    Notify("READY=1");
    qCInfo(lcService) << "polling; display clients on port" << core.ListenPort();
    const int status = QCoreApplication::exec();
    qCInfo(lcService) << "stopped";
    return status;
}

}  // namespace qv8t::pollsrv
