/*
 * ParseCommandLine describes pollsrv to the shared parser in common: the usage text, the
 * environment text, the screenshot option's help and two extra switches. That parser settles the
 * common options. This code then reads --service and --verbose from the recognised switches and
 * refuses the two combinations that cannot run. A refusal turns a Run result into Exit, carrying
 * the code that BadCommandLine returns.
 */
#include "commandline.h"

#include <QTextStream>

namespace qv8t::pollsrv {

namespace {

const char* const kUsage =
    "Usage: pollsrv [--screenshot DIR [--screenshot-delay MS]]\n"
    "  or:  pollsrv --service [--verbose]\n"
    "  or:  pollsrv --provision [--force] [--config-dir DIR] [--port N] [--from FILE] [--row FIELDS]...\n"
    "                           [--terminal FIELDS]...\n"
    "\n"
    "The QV8T polling server: polls the units of its query list on up to 10 serial lines,\n"
    "relays their measurements to display clients over TCP and lives in the notification area.\n"
    "It needs a complete configuration; write a first one with --provision (pollsrv --provision\n"
    "--help lists its options). With --service it runs without a display, tray or windows and\n"
    "logs to standard error what the window would show; SIGTERM or SIGINT stop it, SIGHUP reads\n"
    "the configuration again (a configuration with a fault is refused and the running one stays).\n"
    "Exit status: 0 ended normally (a service stopped by SIGTERM or SIGINT), 1 start-up failed\n"
    "(the setting at fault is named on standard error), 2 bad command line.\n";

// Given to the shared parser as the environment section of the help, after the usage text.
const char* const kEnvironment =
    "\n"
    "Environment:\n"
    "  QV8T_CONFIG_DIR   configuration folder (QV8T_QUERRY.ini); default $XDG_CONFIG_HOME/qv8t\n"
    "                    or ~/.config/qv8t\n"
    "  QV8T_PORT_DIR     folder of COMn links (the unit simulator makes them); without a link\n"
    "                    COMn is /dev/ttyS<n-1>\n"
    "  QV8T_NO_MODAL=1   a failing start-up reports on standard error only, with no message box\n"
    "  QT_LOGGING_RULES  diagnostics, e.g. \"qv8t.serial.debug=true;qv8t.tcp.debug=true\"\n"
    "                    (categories qv8t.serial, qv8t.tcp, qv8t.settings; warnings are on)\n"
    "  QT_QPA_PLATFORM   offscreen to run without a display\n";

}  // namespace

CommandLine ParseCommandLine(const QStringList& args, QTextStream& out, QTextStream& err) {
    const QString program = QStringLiteral("pollsrv");
    const common::ProgramUsage usage{
        program, QString::fromUtf8(kUsage), QString::fromUtf8(kEnvironment),
        QStringLiteral("After a few seconds of work save each tab of the window and the tray menu as PNG files in "
                       "DIR, then end."),
        4000,
        {QCommandLineOption(QStringLiteral("service"),
                            QStringLiteral("Run without a display, tray or windows (under systemd).")),
         QCommandLineOption(QStringLiteral("verbose"), QStringLiteral("Service: log every category's details too."))}};
    CommandLine line;
    // Assignment through the base reference fills only the inherited fields; service and verbose
    // stay false until they are read below.
    static_cast<common::ProgramCommandLine&>(line) = common::ParseProgramCommandLine(args, usage, out, err);
    // Any action other than Run was already settled by the shared parser and is returned
    // untouched, so the combination checks below only judge a line that would run.
    if (line.action != CommandLine::Action::Run) return line;
    line.service = line.switches.contains(QStringLiteral("service"));
    line.verbose = line.switches.contains(QStringLiteral("verbose"));
    QString refused;
    // Only the first broken rule is reported, and --service with --screenshot DIR is checked
    // first. "--screenshot DIR --verbose" therefore gets the --verbose message, because service is
    // false there.
    if (line.service && !line.screenshotDir.isEmpty()) {
        refused = QStringLiteral("--screenshot needs the window; not with --service");
    } else if (line.verbose && !line.service) {
        refused = QStringLiteral("--verbose goes with --service");
    }
    // BadCommandLine writes the message to err, and its result becomes the exit code.
    if (!refused.isEmpty()) {
        line.action = CommandLine::Action::Exit;
        line.exitCode = common::BadCommandLine(program, refused, err);
    }
    return line;
}

}  // namespace qv8t::pollsrv
