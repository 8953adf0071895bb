// `pollsrv --service`: the polling server without a display, tray or windows, for a machine where
// no one is logged in. The same configuration, polling, channel states and TCP relay as the
// windowed server; what the window would show goes to the log (standard error, which journald
// takes). SIGTERM and SIGINT stop it, SIGHUP reads the configuration again.
#pragma once

#include "pollserver.h"

namespace qv8t::common {
class SettingsStore;
}  // namespace qv8t::common

namespace qv8t::pollsrv {

// Exit status of the service.
enum ServiceExit {
    kServiceStopped = 0,       // stopped by SIGTERM or SIGINT
    kServiceStartFailed = 1,   // the configuration could not be read or the port not listened on
};

struct ServiceOptions {
    bool verbose = false;  // the debug chatter of every category too
};

// "pollsrv: start-up failed at <setting> (in <file>): <message>" on standard error.
void ReportStartFailure(const PollServer::StartFailure& failure, const common::SettingsStore& store);

// Runs the service until a stop signal; builds its own QCoreApplication from argc/argv.
int RunService(int& argc, char** argv, const ServiceOptions& options);

}  // namespace qv8t::pollsrv
