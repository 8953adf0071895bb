// One QTimer per entry of kTicks, bound to the server's logic: the window and the service both
// run the server's ticks through this, so the periods and when each runs stay the logic's.
#pragma once

#include <QObject>
#include <array>

#include "ticks.h"

class QTimer;

namespace qv8t::pollsrv {

class PollServer;

class TickTimers : public QObject {
    Q_OBJECT
public:
    // The timers are children of this object, named after their entries ("RSTimer", ...).
    explicit TickTimers(PollServer& core, QObject* parent = nullptr);

    QTimer* Timer(Tick tick) const { return timers_[static_cast<std::size_t>(tick)]; }

private:
    std::array<QTimer*, kTicks.size()> timers_{};
};

}  // namespace qv8t::pollsrv
