// One QTimer per entry of kTicks that a window holds, named after it, with its period and shot as
// the table gives.
#pragma once

#include <QObject>
#include <array>

#include "ticks.h"

class QTimer;

namespace qv8t::unitcfg {

class TickTimers : public QObject {
    Q_OBJECT
public:
    explicit TickTimers(TickOwner owner, QObject* parent = nullptr);

    // None for another window's tick.
    QTimer* Timer(Tick tick) const { return timers_[static_cast<std::size_t>(tick)]; }
    // The entries marked to run from the start.
    void StartAtStart();

private:
    std::array<QTimer*, kTicks.size()> timers_{};
};

}  // namespace qv8t::unitcfg
