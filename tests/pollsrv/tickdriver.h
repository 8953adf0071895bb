// The server's timers on the test's own clock: Advance(ms) runs every tick that falls due, in the
// order of kTicks, as QTimers started at the same moments would; nothing waits on the wall clock.
#pragma once

#include <QObject>
#include <array>

#include "pollserver.h"

namespace qv8t::pollsrv::test {

class TickDriver {
public:
    explicit TickDriver(PollServer& core) : core_(core) {
        for (const TickTimer& timerDef : kTicks) {
            if (core.TickEnabled(timerDef.tick)) Due(timerDef.tick) = now_ + timerDef.periodMs;
        }
        QObject::connect(&core, &PollServer::tickEnabledChanged, &context_,
                         [this](Tick tick, bool on) { Due(tick) = on ? now_ + Period(tick) : kOff; });
    }

    void Advance(int ms) {
        for (int i = 0; i < ms; ++i) {
            ++now_;
            for (const TickTimer& timerDef : kTicks) {
                if (Due(timerDef.tick) != now_) continue;
                Due(timerDef.tick) += timerDef.periodMs;
                core_.Fire(timerDef.tick);
            }
        }
    }
    long Now() const { return now_; }

private:
    static constexpr long kOff = -1;
    static int Period(Tick tick) { return kTicks[static_cast<std::size_t>(tick)].periodMs; }
    long& Due(Tick tick) { return due_[static_cast<std::size_t>(tick)]; }

    PollServer& core_;
    QObject context_;
    long now_ = 0;
    std::array<long, kTicks.size()> due_ = [] {
        std::array<long, kTicks.size()> off{};
        off.fill(kOff);
        return off;
    }();
};

}  // namespace qv8t::pollsrv::test
