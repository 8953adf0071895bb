/*
 * Creates one configured QTimer for each kTicks entry the given window owns, and later starts the
 * ones marked atStart.
 */
#include "ticktimers.h"

#include <QTimer>

namespace qv8t::unitcfg {

TickTimers::TickTimers(TickOwner owner, QObject* parent) : QObject(parent) {
    for (std::size_t i = 0; i < kTicks.size(); ++i) {
        const TickTimer& entry = kTicks[i];
        if (entry.owner != owner) continue;
        auto* timer = new QTimer(this);
        timer->setObjectName(QString::fromLatin1(entry.name));
        timer->setInterval(entry.periodMs);
        timer->setSingleShot(entry.singleShot);
        // The slot is the entry's position, which TicksInOrder makes equal to the tick; slots of
        // other windows' ticks stay null.
        timers_[i] = timer;
    }
}

void TickTimers::StartAtStart() {
    for (const TickTimer& entry : kTicks) {
        if (entry.atStart && Timer(entry.tick)) Timer(entry.tick)->start();
    }
}

}  // namespace qv8t::unitcfg
