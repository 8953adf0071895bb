// The number of files and sockets a process may hold open.
#pragma once

namespace qv8t::common {

// Raises the process's soft limit of open descriptors to its hard limit (Unix; elsewhere
// nothing to do). A server with hundreds of clients would otherwise run out at the usual soft
// limit of 1,024 long before the system's own limit. Returns the soft limit now in force (-1
// when it cannot be read, or on a platform without one).
long RaiseDescriptorLimit();

}  // namespace qv8t::common
