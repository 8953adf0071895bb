// The command-line steps every program's option parsing shares.
#pragma once

#include <QCommandLineOption>
#include <QCommandLineParser>
#include <QStringList>
#include <QTextStream>
#include <optional>

namespace qv8t::common {

// Parses `args`; prints the usage for `help`, or what is wrong with the options or a stray
// argument. Returns the exit status when the program is to end here (0 after the usage, 2 on bad
// options), nothing when it goes on with the options parsed.
std::optional<int> ParseOptions(QCommandLineParser& parser, const QStringList& args, const QCommandLineOption& help,
                                QTextStream& out, QTextStream& err);

}  // namespace qv8t::common
