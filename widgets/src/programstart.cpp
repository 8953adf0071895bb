#include "qv8t/widgets/programstart.h"

#include <QGuiApplication>
#include <cstring>

namespace qv8t::widgets {

bool HasArgument(int argc, char** argv, const char* name) {
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], name) == 0) return true;
    }
    return false;
}

bool ModalAllowed() {
    return QGuiApplication::platformName() != QLatin1String("offscreen") &&
           qEnvironmentVariable("QV8T_NO_MODAL") != QLatin1String("1");
}

}  // namespace qv8t::widgets
