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

}  // namespace qv8t::common
