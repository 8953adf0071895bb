#include "qv8t/widgets/programstart.h"

#include <QGuiApplication>

namespace qv8t::widgets {

bool ModalAllowed() {
    return QGuiApplication::platformName() != QLatin1String("offscreen") &&
           qEnvironmentVariable("QV8T_NO_MODAL") != QLatin1String("1");
}

}  // namespace qv8t::widgets
