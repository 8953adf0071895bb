// Waiting on the Qt event loop, and a free TCP port, for tests that talk to sockets and child
// processes.
#pragma once

#include <QtGlobal>

#include <functional>

namespace qv8t::test {

// Runs the event loop until `done` holds or `ms` pass; true when it held.
bool RunUntil(const std::function<bool()>& done, int ms);

// Runs the event loop for about `ms`.
void Pause(int ms);

// A TCP port nothing listens on right now.
quint16 FreePort();

}  // namespace qv8t::test
