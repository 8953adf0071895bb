// unitcfg's command line, read before any window exists: `--help` and a mistyped option need no
// display and write nothing.
#pragma once

#include <QString>
#include <QStringList>

class QTextStream;

namespace qv8t::unitcfg {

struct CommandLine {
    bool run = true;        // false: done, help printed or an error reported
    int exitCode = 0;       // when not run: 0 after --help, 2 for a bad command line
    QString screenshotDir;  // --screenshot DIR
    int screenshotDelayMs = 3000;
};

// `args` starts with the program name. Qt's own options (-platform, -style, ...) pass through to
// the application.
CommandLine ParseCommandLine(const QStringList& args, QTextStream& out, QTextStream& err);

}  // namespace qv8t::unitcfg
