#include "qv8t/common/commandline.h"

namespace qv8t::common {

namespace {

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

int BadCommandLine(const QString& program, const QString& why, QTextStream& err) {
    err << program << ": " << why << "\nTry '" << program << " --help'." << Qt::endl;
    return 2;
}

std::optional<int> ParseProgramOptions(QCommandLineParser& parser, const QStringList& args, const QCommandLineOption& help,
                                       const ProgramHelp& about, QTextStream& out, QTextStream& err) {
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

}  // namespace qv8t::common
