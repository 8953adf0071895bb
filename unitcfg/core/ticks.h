// The program's timers as the logic defines them: which tick methods run, how often, once or
// again and again, which window holds them, and which start with it. TickTimers makes one QTimer
// per entry of a window; the window only binds each to its method.
#pragma once

#include <array>
#include <cstddef>

namespace qv8t::unitcfg {

enum class Tick {
    TXBarTimer,
    RXBarTimer,
    CRCFailedTimer,
    QerryTimer,
    TimerSendCMD52,
    CheckRSConnectOnStartProg,
    RestoreTimer,
    TimerTransferWatch,
    TimerNewDayCheck,
    TimerTableClear,
    TimerSendNextCMD59,
    TimerTarTabWatch,
};

// The window whose timers an entry is.
enum class TickOwner { MainWindow, TarTabDialog };

struct TickTimer {
    Tick tick;
    const char* name;  // the timer's object name
    int periodMs;
    bool singleShot;
    bool atStart;  // started once its window is up (TickTimers::StartAtStart)
    TickOwner owner = TickOwner::MainWindow;
};

inline constexpr std::array<TickTimer, 12> kTicks{{
    // Each activity bar stays lit this long after its last light.
    {Tick::TXBarTimer, "TXBarTimer", 100, true, false},
    {Tick::RXBarTimer, "RXBarTimer", 100, true, false},
    {Tick::CRCFailedTimer, "CRCFailedTimer", 500, true, false},
    // Query mode: the next poll request, while the mode is on.
    {Tick::QerryTimer, "QerryTimer", 1000, false, false},
    {Tick::TimerSendCMD52, "TimerSendCMD52", 1000, true, false},
    {Tick::CheckRSConnectOnStartProg, "CheckRSConnectOnStartProg", 1000, true, true},
    {Tick::RestoreTimer, "RestoreTimer", 500, true, true},
    // The whole-unit transfers' silence watch, once a second.
    {Tick::TimerTransferWatch, "TimerTransferWatch", 1000, false, false},
    {Tick::TimerNewDayCheck, "TimerNewDayCheck", 1000, false, true},
    {Tick::TimerTableClear, "TimerTableClear", 1000, false, true},
    // The calibration tables: the pause between an acknowledged block and the next one, and the
    // silence watch.
    {Tick::TimerSendNextCMD59, "TimerSendNextCMD59", 50, true, false, TickOwner::TarTabDialog},
    {Tick::TimerTarTabWatch, "TimerTarTabWatch", 1000, false, true, TickOwner::TarTabDialog},
}};

// The table lists every tick once, in the order of the enumeration: a tick is its own index.
constexpr bool TicksInOrder() {
    for (std::size_t i = 0; i < kTicks.size(); ++i) {
        if (static_cast<std::size_t>(kTicks[i].tick) != i) return false;
    }
    return true;
}
static_assert(TicksInOrder());

constexpr const TickTimer& TickOf(Tick tick) { return kTicks[static_cast<std::size_t>(tick)]; }

}  // namespace qv8t::unitcfg
