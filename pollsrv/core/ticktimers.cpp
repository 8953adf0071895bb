/*
 * Turns each kTicks entry into a QTimer owned by this object that calls PollServer::Fire with its
 * tick, starts those the logic already has enabled, and then starts or stops them as the logic's
 * tickEnabledChanged signal says.
 */
#include "ticktimers.h"

#include <QTimer>

#include "pollserver.h"

namespace qv8t::pollsrv {

TickTimers::TickTimers(PollServer& core, QObject* parent) : QObject(parent) {
    for (const TickTimer& timerDef : kTicks) {
        auto* timer = new QTimer(this);
        timer->setObjectName(QString::fromLatin1(timerDef.name));
        timer->setInterval(timerDef.periodMs);
        connect(timer, &QTimer::timeout, &core, [&core, tick = timerDef.tick] { core.Fire(tick); });
        // Stored at the Tick's own value (0, 1 or 2), which is how Timer(tick) finds it.
        timers_[static_cast<std::size_t>(timerDef.tick)] = timer;
        if (core.TickEnabled(timerDef.tick)) timer->start();
    }
    connect(&core, &PollServer::tickEnabledChanged, this, [this](Tick tick, bool on) {
        QTimer* timer = Timer(tick);
        if (on) {
            timer->start();
        } else {
            timer->stop();
        }
    });
}

}  // namespace qv8t::pollsrv
