/*
 * Runs the unitsim and pollsrv programs as child processes for tests. UnitsimProcess starts the
 * simulator on a port directory, waits for it to print "ready" on stdout, and takes text commands
 * on stdin. PollsrvProcess first runs the server once in provisioning mode to write a
 * configuration, then starts it on that configuration through environment variables, either
 * headless or as a service with no display variables. Both collect the child's stderr into a
 * growing log, and their destructors stop the child, killing it if it has not ended within five
 * seconds of terminate().
 */
#include "support/programs.h"

#include "support/eventloop.h"

#ifdef Q_OS_UNIX
#include <sys/resource.h>
#endif

namespace qv8t::test {

namespace {

// Does nothing for a process that is not running; otherwise asks it to end and kills it only if it
// has not finished within 5 s.
void Stop(QProcess& process) {
    if (process.state() == QProcess::NotRunning) return;
    process.terminate();
    if (!process.waitForFinished(5000)) process.kill();
}

}  // namespace

UnitsimProcess::~UnitsimProcess() { Stop(process_); }

bool UnitsimProcess::Start(const QString& portDir, const QStringList& args) {
    process_.setProgram(QStringLiteral(UNITSIM_PATH));
    process_.setArguments(QStringList{QStringLiteral("--port-dir"), portDir} + args);
    process_.start();
    if (!process_.waitForStarted(5000)) return false;
    // Stdout is added to out_ on every round because "ready" may arrive in pieces. The wait also
    // ends early if the child exits, and the final startsWith check tells that case apart from a
    // real start.
    return RunUntil(
               [this] {
                   out_ += process_.readAllStandardOutput();
                   return out_.startsWith("ready") || process_.state() == QProcess::NotRunning;
               },
               10000) &&
           out_.startsWith("ready");
}

// Adds only the stderr read since the last call and returns the member, so each call sees the
// whole log so far; ProvisionAndStart polls it for the listening line.
const QByteArray& UnitsimProcess::Log() {
    log_ += process_.readAllStandardError();
    return log_;
}

void UnitsimProcess::Command(const QByteArray& line) {
    process_.write(line + '\n');
    // Blocks for up to a second so the command has reached the child before the caller goes on.
    process_.waitForBytesWritten(1000);
}

PollsrvProcess::PollsrvProcess(Mode mode) : env_(QProcessEnvironment::systemEnvironment()) {
    // Service mode removes every display variable so the server has no display to reach, and adds
    // --service; the return skips the offscreen and no-modal settings used in the other mode.
    if (mode == Mode::Service) {
        for (const char* name : {"QT_QPA_PLATFORM", "DISPLAY", "WAYLAND_DISPLAY", "XAUTHORITY"}) {
            env_.remove(QString::fromLatin1(name));
        }
        args_ << QStringLiteral("--service");
        return;
    }
    env_.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env_.insert(QStringLiteral("QV8T_NO_MODAL"), QStringLiteral("1"));
}

const QByteArray& PollsrvProcess::Log() {
    log_ += process_.readAllStandardError();
    return log_;
}

PollsrvProcess::~PollsrvProcess() { Stop(process_); }

// Returns an empty string on success; otherwise "provisioning did not end" after 15 s, or the
// child's stderr when it exits with a nonzero code.
QString PollsrvProcess::Provision(const QString& configDir, quint16 port, const QStringList& rows,
                                  const QStringList& terminals) {
    // --force: a retry on another port replaces what the failed attempt provisioned.
    QStringList args{QStringLiteral("--provision"), QStringLiteral("--force"), QStringLiteral("--config-dir"), configDir,
                     QStringLiteral("--port"), QString::number(port)};
    for (const QString& r : rows) args << QStringLiteral("--row") << r;
    for (const QString& t : terminals) args << QStringLiteral("--terminal") << t;
    QProcess provision;
    provision.start(QStringLiteral(POLLSRV_PATH), args);
    if (!provision.waitForFinished(15000)) return QStringLiteral("provisioning did not end");
    if (provision.exitCode() != 0) return QString::fromLocal8Bit(provision.readAllStandardError());
    return {};
}

void PollsrvProcess::Start(const QString& configDir, const QString& portDir) {
    env_.insert(QStringLiteral("QV8T_CONFIG_DIR"), configDir);
    if (!portDir.isEmpty()) env_.insert(QStringLiteral("QV8T_PORT_DIR"), portDir);
    process_.setProcessEnvironment(env_);
#ifdef Q_OS_UNIX
    // A positive descriptorLimit_ sets both the soft and hard open-file limits in the child only,
    // before it starts the server, so the test process keeps its own limits.
    if (const int limit = descriptorLimit_; limit > 0) {
        process_.setChildProcessModifier([limit] {
            const rlimit r{static_cast<rlim_t>(limit), static_cast<rlim_t>(limit)};
            ::setrlimit(RLIMIT_NOFILE, &r);
        });
    }
#endif
    // Cleared so that a retry's wait cannot match the listening line printed by an earlier
    // attempt.
    log_.clear();
    process_.start(QStringLiteral(POLLSRV_PATH), args_);
}

quint16 PollsrvProcess::ProvisionAndStart(const QString& configDir, const QString& portDir, const QStringList& rows,
                                          const QStringList& terminals) {
    // The relay says where it listens; the tests wait for that line rather than guess.
    env_.insert(QStringLiteral("QT_LOGGING_RULES"), QStringLiteral("qv8t.tcp.info=true"));
    // Up to five attempts, because the free port can be taken before the server binds it, and a
    // server that exits then gets a fresh port. A provisioning failure returns 0 at once, with no
    // retry.
    for (int attempt = 0; attempt < 5; ++attempt) {
        const quint16 port = FreePort();
        if (!Provision(configDir, port, rows, terminals).isEmpty()) return 0;
        Stop(process_);
        Start(configDir, portDir);
        // For port 40123 this waits for "listening on port 40123" on stderr, which the logging
        // rule set above enables.
        const QByteArray listening = "listening on port " + QByteArray::number(port);
        const bool up =
            RunUntil([&] { return process_.state() == QProcess::NotRunning || Log().contains(listening); }, 15000);
        // The wait also ends when the child exits; that counts as a failed attempt even if the
        // wait returned true.
        if (up && process_.state() != QProcess::NotRunning) return port;
    }
    return 0;
}

}  // namespace qv8t::test
