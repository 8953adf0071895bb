/*
 * Converts between local seconds since 1970 and the protocol clock block, and parses a typed date
 * and time into local seconds. The seconds are handled as if they were system time, so no time
 * zone enters the calendar arithmetic.
 */
#include "simtime.h"

#include <chrono>
#include <cstdio>

namespace qv8t::unitsim {

using namespace std::chrono;

protocol::ClockBlock ClockFromLocalSeconds(std::int64_t localSeconds) {
    const sys_seconds tp{seconds{localSeconds}};
    // floor rounds toward negative infinity, so a negative count still lands in the previous day
    // with a non-negative time of day.
    const sys_days day = floor<days>(tp);
    const year_month_day ymd{day};
    const hh_mm_ss hms{tp - day};
    int y = static_cast<int>(ymd.year());
    // Only the year is clamped: day, month and time of day stay those of the real date, so a
    // moment in 1970 gives year byte 0 with its own day and month.
    if (y < 2000) y = 2000;
    if (y > 2099) y = 2099;
    protocol::ClockBlock c;
    c.second = static_cast<std::uint8_t>(hms.seconds().count());
    c.minute = static_cast<std::uint8_t>(hms.minutes().count());
    c.hour = static_cast<std::uint8_t>(hms.hours().count());
    c.day = static_cast<std::uint8_t>(static_cast<unsigned>(ymd.day()));
    c.month = static_cast<std::uint8_t>(static_cast<unsigned>(ymd.month()));
    c.year = static_cast<std::uint8_t>(y - 2000);
    return c;
}

std::optional<std::int64_t> LocalSecondsFromClock(const protocol::ClockBlock& clock) {
    if (!clock.InRange()) return std::nullopt;
    const year_month_day ymd{year{2000 + clock.year}, month{clock.month}, day{clock.day}};
    // ymd.ok() rejects days the month does not have, which field ranges alone cannot catch.
    if (!ymd.ok()) return std::nullopt;
    const sys_seconds tp = sys_days{ymd} + hours{clock.hour} + minutes{clock.minute} +
                           seconds{clock.second};
    return tp.time_since_epoch().count();
}

std::optional<std::int64_t> ParseDateTime(const char* text) {
    int y = 0, mo = 0, d = 0, h = 0, mi = 0, s = 0;
    char sep = 0;
    int used = 0;
    // %n stores the count of characters consumed and is not counted in the result, so 7 means
    // every field matched; text[used] then refuses trailing text.
    if (std::sscanf(text, "%4d-%2d-%2d%c%2d:%2d:%2d%n", &y, &mo, &d, &sep, &h, &mi, &s, &used) != 7 ||
        text[used] != '\0' || (sep != ' ' && sep != 'T') || y < 2000 || y > 2099) {
        return std::nullopt;
    }
    protocol::ClockBlock c;
    c.year = static_cast<std::uint8_t>(y - 2000);
    c.month = static_cast<std::uint8_t>(mo);
    c.day = static_cast<std::uint8_t>(d);
    c.hour = static_cast<std::uint8_t>(h);
    c.minute = static_cast<std::uint8_t>(mi);
    c.second = static_cast<std::uint8_t>(s);
    // Negative fields are refused here; months, days and times that are too large are left to
    // LocalSecondsFromClock.
    if (mo < 1 || d < 1 || h < 0 || mi < 0 || s < 0) return std::nullopt;
    return LocalSecondsFromClock(c);
}

}  // namespace qv8t::unitsim
