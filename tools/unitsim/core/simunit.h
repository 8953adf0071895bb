// One simulated field unit: its address, settings image, poll mask, clock, active mode and
// measurements, and its answer to every request of the unit command set.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "faults.h"
#include "qv8t/protocol/commands.h"
#include "qv8t/protocol/measurement.h"
#include "qv8t/protocol/settingsimage.h"
#include "simtime.h"

namespace qv8t::unitsim {

// How the unit answers code 52. The number is the decoded length of a measurement answer;
// 12, 69 and 64 carry the unit's clock.
enum class AnswerFormKind { Direct12, Direct63, Direct69, Packed58, Packed64 };
std::string_view FormName(AnswerFormKind form);
std::optional<AnswerFormKind> FormFromName(std::string_view name);

// What the whole simulator shares.
struct SimSettings {
    std::uint64_t seed = 1;
    bool fixed = false;               // measurements frozen at time 0, clocks frozen
    bool paced = true;                // the line runs at its speed
    int splitPauseMs = 150;           // pause between the pieces of a split frame
    std::optional<std::int64_t> startClock;  // local seconds the unit clocks start at
};

struct UnitOptions {
    std::uint8_t address = 1;
    AnswerFormKind form = AnswerFormKind::Direct63;
    std::uint8_t quantity = protocol::kQuantityMoisture;
    std::uint8_t pollMask = protocol::kMaskAll;
    std::array<std::uint8_t, protocol::kUnitChannelCount> states{};  // per channel; 0 = measuring
    bool activeAtStart = false;
    int activeIntervalMs = 1000;
    std::optional<double> rangeLo, rangeHi;  // moisture %, density kg/m3
    double temperature = 25.0;               // centre of T2, degrees Celsius
    bool reject53 = false;
    std::string imagePath;                   // loaded at start, saved after every change
    FaultSet faults;
};

// One channel's reading before it is laid out in an answer form.
struct ChannelReading {
    std::uint16_t mainValue = 0;   // hundredths of a percent or tenths of kg/m3
    std::uint8_t limitFlags = 0;
    std::int16_t t16[5] = {};      // T1..T5 in sixteenths of a degree
    std::uint16_t period1 = 0;
    std::uint16_t cs1 = 0, cs2 = 0;  // tenths
};

// The firmware the simulated units report to code 81.
inline constexpr std::array<std::uint8_t, 3> kSimFirmwareDate{15, 3, 24};
inline constexpr std::uint8_t kSimFirmwareVersion = 7;
inline constexpr char kSimFirmwareId[] = "QV8-SIM-U07-A12-B34";  // 19 characters

class SimUnit {
public:
    SimUnit(UnitOptions options, const SimSettings& sim, const SimTime& start);

    // Loads the image file when one is set and exists; a missing file starts from the defaults
    // and is created. Returns an error text when the file is unusable.
    std::string LoadImage();

    std::uint8_t Address() const { return address_; }

    // The answer to one intact request addressed to this unit (the decoded message, LRC
    // included), as address + code + payload without the LRC; nullopt when the unit stays
    // silent (72, 99, requests it cannot take).
    std::optional<protocol::Bytes> Handle(protocol::ByteView request, const SimTime& now);

    // The code-52 answer for a channel index (any value; above 7 gives state 5).
    protocol::Bytes MeasurementAnswer(std::uint8_t channelIndex, const SimTime& now) const;
    ChannelReading Reading(std::uint8_t channelIndex, const SimTime& now) const;

    // Active mode: when due, the answers for every measured channel, and the next due time moves
    // on by the interval. Empty when not active or not yet due.
    std::vector<protocol::Bytes> ActiveAnswers(const SimTime& now);
    bool ActiveMode() const { return active_; }
    void SetActiveMode(bool on, const SimTime& now);
    int ActiveIntervalMs() const { return options_.activeIntervalMs; }

    void SetChannelState(std::uint8_t channelIndex, std::uint8_t state);
    std::uint8_t PollMask() const { return pollMask_; }
    const protocol::SettingsImage& Image() const { return image_; }
    protocol::ClockBlock Clock(const SimTime& now) const;
    const UnitOptions& Options() const { return options_; }
    FaultSet& Faults() { return options_.faults; }
    const FaultSet& Faults() const { return options_.faults; }

    // Reports what goes wrong with the image file (the unit itself goes on working).
    std::function<void(const std::string&)> onWarning;

private:
    std::int64_t ClockSeconds(const SimTime& now) const;
    void StoreImage(std::size_t offset, protocol::ByteView bytes);
    void SaveImage();
    protocol::Bytes Answer(std::uint8_t code, protocol::ByteView payload = {}) const;
    protocol::ByteView ImageSpan(std::size_t offset, std::size_t length) const;
    protocol::SensorConstants Constants(std::uint8_t channelIndex) const;

    UnitOptions options_;
    SimSettings sim_;
    std::uint8_t address_;
    std::uint8_t pollMask_;
    protocol::SettingsImage image_;
    bool active_ = false;
    std::int64_t nextActiveMs_ = 0;
    // The unit clock: host clock + offset while running; frozen at frozenClock_ with --fixed.
    std::int64_t clockOffset_ = 0;
    std::int64_t frozenClock_ = 0;
};

}  // namespace qv8t::unitsim
