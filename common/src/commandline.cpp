/*
 * Turns the programs' command lines into an action, with QCommandLineParser doing the parsing.
 * ParseProgramCommandLine returns Provision at once when "--provision" is present. Otherwise it
 * registers help, provision, the screenshot options and the program's own switches, then hands off
 * to ParseProgramOptions. ParseProgramOptions also accepts Qt's own options, hidden from help, so
 * the flags QApplication handles are not rejected. Any stop becomes Action::Exit with its code: 0
 * after help, and 2 for a bad line, reported through BadCommandLine. ParseOptions is a plainer
 * variant without Qt's options.
 */
#include "qv8t/common/commandline.h"

namespace qv8t::common {

namespace {

// Qt's own options, which QApplication takes from the command line itself.
QList<QCommandLineOption> QtOptions() {
    QList<QCommandLineOption> options;
    // Options of this first list take a value ("-style fusion"); those of the second list stand
    // alone.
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

// Gives an exit code when the program should end: 2 for a parse error or a positional argument, 0
// after printing help. Nothing means go on.
std::optional<int> ParseOptions(QCommandLineParser& parser, const QStringList& args, const QCommandLineOption& help,
                                QTextStream& out, QTextStream& err) {
    if (!parser.parse(args)) {
        err << parser.errorText() << Qt::endl;
        return 2;
    }
    if (parser.isSet(help)) {
        out << parser.helpText() << Qt::endl;
        return 0;
    }
    if (!parser.positionalArguments().isEmpty()) {
        err << "unexpected argument: " << parser.positionalArguments().first() << Qt::endl;
        return 2;
    }
    return std::nullopt;
}

}  // namespace qv8t::common

namespace qv8t::common {

// Always returns 2, so callers can return its result directly as the exit code.
int BadCommandLine(const QString& program, const QString& why, QTextStream& err) {
    err << program << ": " << why << "\nTry '" << program << " --help'." << Qt::endl;
    return 2;
}

std::optional<int> ParseProgramOptions(QCommandLineParser& parser, const QStringList& args, const QCommandLineOption& help,
                                       const ProgramHelp& about, QTextStream& out, QTextStream& err) {
    // Reads single-dash words such as "-platform" as long options, the way Qt itself takes them,
    // instead of as a run of one-letter options.
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    parser.addOptions(QtOptions());
    if (!parser.parse(args)) return BadCommandLine(about.program, parser.errorText(), err);
    if (parser.isSet(help)) {
        // Qt's own "Usage:" line and blank line give way to the program's.
        out << about.usage << "\n" << parser.helpText().section(QLatin1Char('\n'), 2) << about.environment;
        out.flush();
        return 0;
    }
    if (!parser.positionalArguments().isEmpty()) {
        return BadCommandLine(about.program, QStringLiteral("unexpected argument '%1'").arg(parser.positionalArguments().first()), err);
    }
    return std::nullopt;
}

ProgramCommandLine ParseProgramCommandLine(const QStringList& args, const ProgramUsage& usage, QTextStream& out,
                                           QTextStream& err) {
    ProgramCommandLine line;
    line.screenshotDelayMs = usage.screenshotDelayMs;
    // Checked before any parsing, so "--provision" anywhere wins even beside unknown options or
    // arguments.
    if (args.contains(QStringLiteral("--provision"))) {
        line.action = ProgramCommandLine::Action::Provision;
        return line;
    }
    QCommandLineParser parser;
    const QCommandLineOption help(QStringList{QStringLiteral("h"), QStringLiteral("help")},
                                  QStringLiteral("Show this help and end."));
    const QCommandLineOption provision(QStringLiteral("provision"),
                                       QStringLiteral("Write a first configuration instead of running."));
    const QCommandLineOption screenshot(QStringLiteral("screenshot"), usage.screenshot, QStringLiteral("DIR"));
    const QCommandLineOption delay(
        QStringLiteral("screenshot-delay"),
        QStringLiteral("Milliseconds of work before the pictures (default %1).").arg(usage.screenshotDelayMs),
        QStringLiteral("MS"));
    parser.addOptions({help, provision, screenshot, delay});
    parser.addOptions(usage.switches);

    // Sets the action and exit code, and returns a copy of the line as it stands.
    const auto exit = [&](int code) {
        line.action = ProgramCommandLine::Action::Exit;
        line.exitCode = code;
        return line;
    };
    const ProgramHelp about{usage.program, usage.synopsis, usage.environment};
    // Nothing here means no error and no help, so parsing goes on to read the values.
    if (const auto status = ParseProgramOptions(parser, args, help, about, out, err)) return exit(*status);
    for (const QCommandLineOption& option : usage.switches) {
        // Records each switch that was given under the first of its names.
        if (parser.isSet(option)) line.switches << option.names().constFirst();
    }
    // Empty when "--screenshot" was not given.
    line.screenshotDir = parser.value(screenshot);
    if (parser.isSet(delay)) {
        bool ok = false;
        line.screenshotDelayMs = parser.value(delay).toInt(&ok);
        // "abc" fails toInt and "-5" is below zero; both end with exit code 2. Without the option,
        // the usage default set above stays.
        if (!ok || line.screenshotDelayMs < 0) {
            return exit(BadCommandLine(usage.program, QStringLiteral("--screenshot-delay wants milliseconds"), err));
        }
    }
    return line;
}

}  // namespace qv8t::common
