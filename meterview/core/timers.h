// The logic's timers: QTimers named as the forms named them, started and stopped by the logic;
// tests call the handlers directly.
#pragma once

#include <QTimer>

namespace qv8t::meterview {

inline QTimer* MakeTimer(QObject* parent, const char* name, int intervalMs) {
    auto* timer = new QTimer(parent);
    timer->setObjectName(QLatin1String(name));
    timer->setInterval(intervalMs);
    return timer;
}

}  // namespace qv8t::meterview
