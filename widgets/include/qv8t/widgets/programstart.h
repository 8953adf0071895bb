// What every program's main() asks before its windows exist.
#pragma once

namespace qv8t::widgets {

// Whether a failure may be shown in a modal box: not on the offscreen platform and not with
// QV8T_NO_MODAL=1, where scripts and tests run without anyone to close it (the message then goes
// to standard error only).
bool ModalAllowed();

}  // namespace qv8t::widgets
