// The command-line steps every program's option parsing shares.
#pragma once

#include <QCommandLineOption>
#include <QCommandLineParser>
#include <QString>
#include <QStringList>
#include <QTextStream>
#include <optional>

namespace qv8t::common {

// Parses `args`; prints the usage for `help`, or what is wrong with the options or a stray
// argument. Returns the exit status when the program is to end here (0 after the usage, 2 on bad
// options), nothing when it goes on with the options parsed.
std::optional<int> ParseOptions(QCommandLineParser& parser, const QStringList& args, const QCommandLineOption& help,
                                QTextStream& out, QTextStream& err);

// What a program with windows says about itself in --help, around the options Qt lists.
struct ProgramHelp {
    QString program;      // its name in the messages ("pollsrv")
    QString usage;        // before the options
    QString environment;  // after them
};

// The command line of a program with windows, read before any application object exists, so that
// --help and a mistyped option need no display. Qt's own options (-platform, -style, ...) pass
// through to the application. Prints the usage for `help`, or what is wrong with the options or a
// stray argument. Returns the exit status when the program is to end here (0 after the usage, 2
// on a bad command line), nothing when it goes on with the options parsed.
std::optional<int> ParseProgramOptions(QCommandLineParser& parser, const QStringList& args, const QCommandLineOption& help,
                                       const ProgramHelp& about, QTextStream& out, QTextStream& err);

// Says what is wrong with a program's command line and where to look; returns its exit status, 2.
int BadCommandLine(const QString& program, const QString& why, QTextStream& err);

// A program's command line read with its `parse` (args, out, err) before any application object
// exists: --help and a mistyped option need no display and leave nothing behind.
template <class Parse>
auto ReadCommandLine(int argc, char** argv, Parse&& parse) {
    QStringList arguments;
    for (int i = 0; i < argc; ++i) arguments << QString::fromLocal8Bit(argv[i]);
    QTextStream out(stdout);
    QTextStream err(stderr);
    return parse(arguments, out, err);
}

}  // namespace qv8t::common

namespace qv8t::common {

// A windowed program's command line, read before any application object exists: `--help` and a
// mistyped option need no display.
struct ProgramCommandLine {
    enum class Action {
        Run,        // start the program
        Provision,  // write a first configuration (the program's RunProvision)
        Exit,       // done: usage printed, or an error reported
    };
    Action action = Action::Run;
    int exitCode = 0;       // Exit: 0 after --help, 2 for a bad command line
    QString screenshotDir;  // --screenshot DIR
    int screenshotDelayMs = 0;
    QStringList switches;   // the program's own switches (ProgramUsage::switches) that were given
};

// What one program's --help tells beside its options.
struct ProgramUsage {
    QString program;             // "pollsrv"
    QString synopsis;            // usage lines, what the program is, its exit status
    QString environment;         // the variables it reads
    QString screenshot;          // what --screenshot saves
    int screenshotDelayMs = 0;   // default of --screenshot-delay
    QList<QCommandLineOption> switches;  // options of the program's own without a value
};

// `args` starts with the program name. `--provision` anywhere hands the command line to
// provisioning, which has options of its own; Qt's own options (-platform, -style, ...) pass
// through to the application. Prints the usage or what is wrong (with exit status 2).
ProgramCommandLine ParseProgramCommandLine(const QStringList& args, const ProgramUsage& usage, QTextStream& out,
                                           QTextStream& err);

}  // namespace qv8t::common
