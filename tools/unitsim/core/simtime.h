// Time as the simulated units see it. Nothing in the unit logic reads a clock of its own: the
// caller passes the time in, so tests run on made-up time and the same inputs give the same bytes.
#pragma once

#include <cstdint>
#include <optional>

#include "qv8t/protocol/measurement.h"

namespace qv8t::unitsim {

struct SimTime {
    std::int64_t ms = 0;            // monotonic milliseconds since the simulator started
    std::int64_t localSeconds = 0;  // host wall clock, local time, seconds since 1970-01-01 00:00
};

// Calendar conversion of local seconds; years outside 2000..2099 do not fit the clock block and
// are clamped into it.
protocol::ClockBlock ClockFromLocalSeconds(std::int64_t localSeconds);
// nullopt when the block is not a real date and time (30 February, hour 24, ...).
std::optional<std::int64_t> LocalSecondsFromClock(const protocol::ClockBlock& clock);
// "YYYY-MM-DD hh:mm:ss" (or with 'T' between date and time) as local seconds.
std::optional<std::int64_t> ParseDateTime(const char* text);

// Small deterministic generator (splitmix64): the same seed gives the same sequence everywhere.
inline std::uint64_t Mix64(std::uint64_t x) {
    x += 0x9E3779B97F4A7C15ull;
    x = (x ^ (x >> 30)) * 0xBF58476D1CE4E5B9ull;
    x = (x ^ (x >> 27)) * 0x94D049BB133111EBull;
    return x ^ (x >> 31);
}

class Prng {
public:
    explicit Prng(std::uint64_t seed) : state_(seed) {}
    std::uint64_t Next() { return Mix64(state_++); }
    // Uniform in [0, 1).
    double Uniform() { return static_cast<double>(Next() >> 11) * (1.0 / 9007199254740992.0); }

private:
    std::uint64_t state_;
};

}  // namespace qv8t::unitsim
