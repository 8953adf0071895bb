/*
 * Start-up helpers: StartWindows pins regional settings, installs Qt's Russian texts and sets the
 * application name, and ModalAllowed tells whether a modal box may be shown.
 */
#include "qv8t/widgets/programstart.h"

#include <QApplication>
#include <QGuiApplication>

#include "qv8t/common/regional.h"
#include "qv8t/widgets/translations.h"

namespace qv8t::widgets {

void StartWindows(QApplication& app, const QString& title) {
    common::PinRegionalSettings();
    // The result is not checked; without the catalogues the program goes on with Qt's English
    // texts.
    InstallQtTranslations(app);
    QApplication::setApplicationName(title);
}

bool ModalAllowed() {
    // Both conditions must hold: any platform but offscreen, and QV8T_NO_MODAL not set to exactly
    // "1".
    return QGuiApplication::platformName() != QLatin1String("offscreen") &&
           qEnvironmentVariable("QV8T_NO_MODAL") != QLatin1String("1");
}

}  // namespace qv8t::widgets
