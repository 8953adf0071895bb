#include "commandline.h"

#include <QCommandLineParser>
#include <QTextStream>

#include "qv8t/common/commandline.h"

namespace qv8t::pollsrv {

namespace {

const char* const kUsage =
    "Usage: pollsrv [--screenshot DIR [--screenshot-delay MS]]\n"
    "       pollsrv --provision [--force] [--config-dir DIR] [--port N] [--from FILE]\n"
    "                           [--row FIELDS]... [--terminal FIELDS]...\n"
    "\n"
    "The QV8T polling server: polls the units of its query list on up to 10 serial lines,\n"
    "relays their measurements to display clients over TCP and lives in the notification area.\n"
    "It needs a complete configuration; write a first one with --provision (pollsrv --provision\n"
    "--help lists its options). Exit status: 0 ended normally, 1 start-up failed (the setting at\n"
    "fault is named on standard error), 2 bad command line.\n";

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
    CommandLine line;
    if (args.contains(QStringLiteral("--provision"))) {
        line.action = CommandLine::Action::Provision;
        return line;
    }
    QCommandLineParser parser;
    const QCommandLineOption help(QStringList{QStringLiteral("h"), QStringLiteral("help")},
                                  QStringLiteral("Show this help and end."));
    const QCommandLineOption provision(QStringLiteral("provision"),
                                       QStringLiteral("Write a first configuration instead of running."));
    const QCommandLineOption screenshot(QStringLiteral("screenshot"),
                                        QStringLiteral("After a few seconds of work save each tab of the window and "
                                                       "the tray menu as PNG files in DIR, then end."),
                                        QStringLiteral("DIR"));
    const QCommandLineOption delay(QStringLiteral("screenshot-delay"),
                                   QStringLiteral("Milliseconds of work before the pictures (default 4000)."),
                                   QStringLiteral("MS"));
    parser.addOptions({help, provision, screenshot, delay});

    const auto exit = [&](int code) {
        line.action = CommandLine::Action::Exit;
        line.exitCode = code;
        return line;
    };
    const common::ProgramHelp about{QStringLiteral("pollsrv"), QString::fromUtf8(kUsage), QString::fromUtf8(kEnvironment)};
    if (const auto status = common::ParseProgramOptions(parser, args, help, about, out, err)) return exit(*status);
    line.screenshotDir = parser.value(screenshot);
    if (parser.isSet(delay)) {
        bool ok = false;
        line.screenshotDelayMs = parser.value(delay).toInt(&ok);
        if (!ok || line.screenshotDelayMs < 0) {
            return exit(common::BadCommandLine(about.program, QStringLiteral("--screenshot-delay wants milliseconds"), err));
        }
    }
    return line;
}

}  // namespace qv8t::pollsrv
