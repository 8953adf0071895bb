// pollsrv's command line, read before any window exists: `--help` and a mistyped option need no
// display.
#pragma once

#include <QString>
#include <QStringList>

class QTextStream;

namespace qv8t::pollsrv {

struct CommandLine {
    enum class Action {
        Run,        // start the server
        Service,    // run without a display (RunService)
        Provision,  // write a first configuration (RunProvision)
        Exit,       // done: help printed, or an error reported
    };
    Action action = Action::Run;
    int exitCode = 0;      // Exit: 0 after --help, 2 for a bad command line
    QString screenshotDir;  // --screenshot DIR
    int screenshotDelayMs = 4000;
    bool verbose = false;   // --verbose (service)
};

// `args` starts with the program name. Qt's own options (-platform, -style, ...) pass through to
// the application.
CommandLine ParseCommandLine(const QStringList& args, QTextStream& out, QTextStream& err);

}  // namespace qv8t::pollsrv
