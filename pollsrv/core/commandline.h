// pollsrv's command line, read before any window exists: `--help` and a mistyped option need no
// display.
#pragma once

#include <QStringList>

#include "qv8t/common/commandline.h"

class QTextStream;

namespace qv8t::pollsrv {

struct CommandLine : common::ProgramCommandLine {
    bool service = false;  // --service: no display, tray or windows (RunService)
    bool verbose = false;  // --verbose: the service logs every category's details
};

// `args` starts with the program name. Qt's own options (-platform, -style, ...) pass through to
// the application.
CommandLine ParseCommandLine(const QStringList& args, QTextStream& out, QTextStream& err);

}  // namespace qv8t::pollsrv
