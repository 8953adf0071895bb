// The server's timers as the logic defines them: which tick methods run, how often, and whether
// they run from the start. The window makes one QTimer per entry and only binds it; tests drive
// the same table with a clock of their own.
#pragma once

#include <array>

namespace qv8t::pollsrv {

// The lines are no timer's: each is read when its port reports data (PollServer::TerminalReadyRead).
enum class Tick { TimerSendQuerry, TimerWaitAnsewer, TimerBlink };

struct TickTimer {
    Tick tick;
    const char* name;  // the timer's object name
    int periodMs;
    bool withServer;  // runs from StartTicks() on; otherwise only while the logic asks for it
};

inline constexpr std::array<TickTimer, 3> kTicks{{
    {Tick::TimerSendQuerry, "TimerSendQuerry", 1000, true},
    {Tick::TimerWaitAnsewer, "TimerWaitAnsewer", 100, true},
    {Tick::TimerBlink, "TimerBlink", 200, false},
}};

// The tray icon's picture: what the lines did last.
enum class LinkIndicator {
    Idle = 0,   // black: at start, and when a blink ends
    Intact = 1, // green: an intact frame arrived
    Alert = 2,  // red: a poll request went out, or a frame failed its LRC
    Blue = 3,   // blue: never set
};

}  // namespace qv8t::pollsrv
