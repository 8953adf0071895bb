#include "commandline.h"

#include <QCommandLineParser>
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

// Qt's own options, which QApplication takes from the command line itself.
QList<QCommandLineOption> QtOptions() {
    QList<QCommandLineOption> options;
    for (const char* name : {"platform", "platformpluginpath", "platformtheme", "plugin", "qwindowgeometry",
                             "qwindowicon", "qwindowtitle", "display", "style", "stylesheet", "session"}) {
        QCommandLineOption option(QString::fromLatin1(name), QString(), QStringLiteral("value"));
        option.setFlags(QCommandLineOption::HiddenFromHelp);
        options << option;
    }
    for (const char* name : {"reverse", "widgetcount", "nograb", "dograb", "sync"}) {
        QCommandLineOption option(QString::fromLatin1(name));
        option.setFlags(QCommandLineOption::HiddenFromHelp);
        options << option;
    }
    return options;
}

}  // namespace

CommandLine ParseCommandLine(const QStringList& args, QTextStream& out, QTextStream& err) {
    CommandLine line;
    if (args.contains(QStringLiteral("--provision"))) {
        line.action = CommandLine::Action::Provision;
        return line;
    }
    QCommandLineParser parser;
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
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
    const QCommandLineOption service(QStringLiteral("service"),
                                     QStringLiteral("Run without a display, tray or windows (under systemd)."));
    const QCommandLineOption verbose(QStringLiteral("verbose"),
                                     QStringLiteral("Service: log every category's details too."));
    parser.addOptions({help, provision, screenshot, delay, service, verbose});
    parser.addOptions(QtOptions());

    const auto fail = [&](const QString& why) {
        err << "pollsrv: " << why << "\nTry 'pollsrv --help'." << Qt::endl;
        line.action = CommandLine::Action::Exit;
        line.exitCode = 2;
        return line;
    };
    if (!parser.parse(args)) return fail(parser.errorText());
    if (parser.isSet(help)) {
        out << kUsage << "\n" << parser.helpText().section(QLatin1Char('\n'), 2) << kEnvironment;
        out.flush();
        line.action = CommandLine::Action::Exit;
        return line;
    }
    if (!parser.positionalArguments().isEmpty()) {
        return fail(QStringLiteral("unexpected argument '%1'").arg(parser.positionalArguments().first()));
    }
    line.verbose = parser.isSet(verbose);
    if (parser.isSet(service)) {
        if (parser.isSet(screenshot)) return fail(QStringLiteral("--screenshot needs the window; not with --service"));
        line.action = CommandLine::Action::Service;
        return line;
    }
    if (line.verbose) return fail(QStringLiteral("--verbose goes with --service"));
    line.screenshotDir = parser.value(screenshot);
    if (parser.isSet(delay)) {
        bool ok = false;
        line.screenshotDelayMs = parser.value(delay).toInt(&ok);
        if (!ok || line.screenshotDelayMs < 0) return fail(QStringLiteral("--screenshot-delay wants milliseconds"));
    }
    return line;
}

}  // namespace qv8t::pollsrv
