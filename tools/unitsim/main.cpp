// unitsim: plays the field units on pseudo-terminals so that the programs have a peer without
// RS-485 hardware. See --help.
#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QDateTime>
#include <QElapsedTimer>
#include <QSocketNotifier>
#include <QTimer>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <vector>

#include "ptyline.h"
#include "qv8t/common/regional.h"
#include "simconfig.h"
#include "simline.h"

using namespace qv8t::unitsim;

namespace {

// The read end is watched by the event loop; the write end is fed by OnSignal. Both stay -1 until
// pipe2.
int g_signalPipe[2] = {-1, -1};

// Writing one byte to a non-blocking pipe is all a signal handler can safely do; the loop quits
// when the byte is seen, and a full pipe just drops it.
void OnSignal(int) {
    const char c = 1;
    [[maybe_unused]] ssize_t n = ::write(g_signalPipe[1], &c, 1);
}

// Prefixes seconds since start, right-aligned in nine columns: 1234 ms becomes "[    1.234]".
void LogLine(const QElapsedTimer& started, const QString& text) {
    std::fprintf(stderr, "[%9.3f] %s\n", static_cast<double>(started.elapsed()) / 1000.0, text.toLocal8Bit().constData());
    std::fflush(stderr);
}

}  // namespace

int main(int argc, char** argv) {
    // Bad arguments or unit images exit with 2; system failures exit with 1. An unset
    // QV8T_PORT_DIR is passed as empty text.
    std::vector<std::string> args(argv + 1, argv + argc);
    const char* env = std::getenv("QV8T_PORT_DIR");
    SimConfig config;
    if (const std::string error = ParseArguments(args, env ? env : "", config); !error.empty()) {
        std::fprintf(stderr, "unitsim: %s\n", error.c_str());
        return 2;
    }
    if (config.help) {
        std::fputs(HelpText().c_str(), stdout);
        return 0;
    }

    QCoreApplication app(argc, argv);
    // Fault shares typed on standard input ("lrc:0.5") and the log's seconds keep their "." on a
    // machine whose locale writes ",".
    qv8t::common::PinRegionalSettings();
    QElapsedTimer started;
    started.start();
    // Gives monotonic milliseconds since start and local wall-clock seconds, i.e. UTC seconds plus
    // the zone offset (3600 more at UTC+1).
    auto now = [&started] {
        const QDateTime local = QDateTime::currentDateTime();
        return SimTime{started.elapsed(), local.toSecsSinceEpoch() + local.offsetFromUtc()};
    };
    auto log = [&started](const QString& text) { LogLine(started, text); };

    // SIGINT/SIGTERM/SIGHUP end the event loop through a pipe, so the links are removed.
    if (::pipe2(g_signalPipe, O_CLOEXEC | O_NONBLOCK) != 0) return 1;
    struct sigaction sa {};
    sa.sa_handler = OnSignal;
    ::sigemptyset(&sa.sa_mask);
    for (int sig : {SIGINT, SIGTERM, SIGHUP}) ::sigaction(sig, &sa, nullptr);
    ::signal(SIGPIPE, SIG_IGN);
    QSocketNotifier signalNotifier(g_signalPipe[0], QSocketNotifier::Read);
    QObject::connect(&signalNotifier, &QSocketNotifier::activated, &app, [] { QCoreApplication::quit(); });

    std::vector<std::unique_ptr<SimLine>> lines;
    std::vector<std::unique_ptr<PtyLine>> ptys;
    std::vector<SimLine*> linePtrs;
    // Every unit gets the same start time.
    const SimTime start = now();
    for (auto& lc : config.lines) {
        auto line = std::make_unique<SimLine>(lc.options, config.sim);
        if (config.verbose) line->log = [log](const std::string& s) { log(QString::fromStdString(s)); };
        for (auto& uo : lc.units) {
            SimUnit& unit = line->AddUnit(uo, start);
            unit.onWarning = [log](const std::string& s) { log(QString::fromStdString(s)); };
            // No pseudo-terminal is open yet, so an early exit leaves no links behind.
            if (const std::string error = unit.LoadImage(); !error.empty()) {
                std::fprintf(stderr, "unitsim: %s\n", error.c_str());
                return 2;
            }
        }
        linePtrs.push_back(line.get());
        lines.push_back(std::move(line));
    }

    std::string ready = "ready";
    for (auto& line : lines) {
        // Built only after every line has loaded, one per line in the same order; the tick pairs
        // lines[i] with ptys[i].
        auto pty = std::make_unique<PtyLine>(*line, config.sim.paced, now);
        pty->log = log;
        QString error;
        if (!pty->Open(QString::fromStdString(config.portDir), error)) {
            std::fprintf(stderr, "unitsim: %s\n", error.toLocal8Bit().constData());
            return 1;  // the links made so far go with their PtyLine
        }
        ready += " " + line->Options().name + " -> " + pty->SlavePath().toStdString();
        ptys.push_back(std::move(pty));
    }

    // Active mode and pacing run on one short tick; the answers to requests go out at once.
    QTimer tick;
    tick.setTimerType(Qt::PreciseTimer);
    // Every 10 ms each line advances, then its terminal writes what became due.
    QObject::connect(&tick, &QTimer::timeout, &app, [&] {
        const SimTime t = now();
        for (std::size_t i = 0; i < lines.size(); ++i) {
            lines[i]->Tick(t);
            ptys[i]->Pump();
        }
    });
    tick.start(10);

    // Commands on standard input; end of input just stops reading.
    std::string pendingInput;
    QSocketNotifier stdinNotifier(STDIN_FILENO, QSocketNotifier::Read);
    // Input arrives in arbitrary chunks; a partial line waits in pendingInput until its newline.
    // After "quit", the rest of the chunk is not handled.
    QObject::connect(&stdinNotifier, &QSocketNotifier::activated, &app, [&] {
        char buf[1024];
        const ssize_t n = ::read(STDIN_FILENO, buf, sizeof buf);
        if (n <= 0) {
            stdinNotifier.setEnabled(false);
            return;
        }
        pendingInput.append(buf, static_cast<std::size_t>(n));
        std::size_t eol;
        while ((eol = pendingInput.find('\n')) != std::string::npos) {
            const std::string cmd = pendingInput.substr(0, eol);
            pendingInput.erase(0, eol + 1);
            if (cmd == "quit") {
                QCoreApplication::quit();
                return;
            }
            // Replies go to standard output, and only when non-empty.
            const std::string reply = ApplyCommand(cmd, linePtrs, now());
            if (!reply.empty()) {
                std::printf("%s\n", reply.c_str());
                std::fflush(stdout);
            }
        }
    });

    // Printed only after every link exists, listing each line's name and slave path.
    std::printf("%s\n", ready.c_str());
    std::fflush(stdout);
    const int rc = app.exec();
    // RemoveLink clears linkPath_, so the destructors' second call does nothing.
    for (auto& pty : ptys) pty->RemoveLink();
    return rc;
}
