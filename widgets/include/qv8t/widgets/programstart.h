// What every program's main() asks before its windows exist.
#pragma once

namespace qv8t::widgets {

// Whether `name` is one of the command-line arguments (before any application object exists, to
// choose between a console run such as --provision and the windows).
bool HasArgument(int argc, char** argv, const char* name);

// Whether a failure may be shown in a modal box: not on the offscreen platform and not with
// QV8T_NO_MODAL=1, where scripts and tests run without anyone to close it (the message then goes
// to standard error only).
bool ModalAllowed();

}  // namespace qv8t::widgets
