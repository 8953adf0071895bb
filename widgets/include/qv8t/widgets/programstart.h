// What every program's main() asks before its windows exist.
#pragma once

class QApplication;
class QString;

namespace qv8t::widgets {

// What every program does once its QApplication exists: Russian regional settings, Qt's own texts
// in Russian, and the application's title (not a display name, which Qt would append to every
// caption).
void StartWindows(QApplication& app, const QString& title);

// Whether a failure may be shown in a modal box: not on the offscreen platform and not with
// QV8T_NO_MODAL=1, where scripts and tests run without anyone to close it (the message then goes
// to standard error only).
bool ModalAllowed();

}  // namespace qv8t::widgets
