// Qt's own texts (the buttons of the message boxes, the context menus of text fields, the file
// and print dialogs) in Russian, like the rest of the programs' windows.
#pragma once

class QCoreApplication;

namespace qv8t::widgets {

// Loads Qt's Russian catalogues from Qt's translations folder into `app`. Returns false when
// they are not installed (the programs then show Qt's English texts and go on).
bool InstallQtTranslations(QCoreApplication& app);

}  // namespace qv8t::widgets
