// The code-52 measurement message: direct and packed answers of the units, the relayed form
// that the server sends to display clients, and the clock block.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

#include "qv8t/protocol/frame.h"

namespace qv8t::protocol {

inline constexpr std::uint8_t kCodeMeasurement = 52;
inline constexpr std::uint8_t kRelayAddress = 0xFF;

// State codes (byte 3).
enum MeasurementState : std::uint8_t {
    kStateValid = 0,
    kStateWaitingSensor = 1,
    kStateNoSignal = 2,
    kStateNoTable = 3,
    kStateNotPolled = 4,
    kStateBadChannel = 5,
};

// Quantity type (byte 58 of the relayed measurement).
inline constexpr std::uint8_t kQuantityMoisture = 0x41;
inline constexpr std::uint8_t kQuantityDensity = 0x09;

// Limit flags (byte 7).
inline constexpr std::uint8_t kLimitMin = 0x01;
inline constexpr std::uint8_t kLimitMax = 0x02;
inline constexpr std::uint8_t kLimitAlarmMax = 0x04;
inline constexpr std::uint8_t kLimitSteam = 0x10;

// Decoded lengths, LRC included.
inline constexpr std::size_t kDirectStateMaxLength = 12;
inline constexpr std::size_t kDirectLength = 63;
inline constexpr std::size_t kDirectClockLength = 69;
inline constexpr std::size_t kPackedLength = 58;
inline constexpr std::size_t kPackedClockLength = 64;
inline constexpr std::size_t kRelayedStateLength = 22;        // 21 data bytes + LRC
inline constexpr std::size_t kRelayedMeasurementLength = 79;  // 78 data bytes + LRC
inline constexpr std::size_t kNameLength = 10;

// How a code-52 message is laid out: a unit's direct or packed answer, or the relayed form the
// server sends to display clients.
enum class AnswerForm { None, Direct, Packed, Relayed };
// Direct for 6 <= n <= 12, 63, 69; packed for 58, 64; anything else is no answer of a unit (never
// Relayed). (A direct answer shorter than 6 bytes would not even carry the channel byte 4 and its
// LRC.)
AnswerForm ClassifyAnswer(std::size_t n);

struct ClockBlock {
    std::uint8_t second = 0, minute = 0, hour = 0, day = 0, month = 0, year = 0;  // year - 2000

    static ClockBlock FromBytes(const std::uint8_t* six);
    std::array<std::uint8_t, 6> ToBytes() const;
    // second < 60, minute < 60, hour < 24, day 1..31, month 1..12, year < 100.
    bool InRange() const;
    friend bool operator==(const ClockBlock&, const ClockBlock&) = default;
};

// The unit's own clock block of an answer of decoded length n (message includes the LRC), if
// that form carries one: direct n = 12 bytes 5..10, direct n = 69 bytes 62..67, packed n = 64
// bytes 57..62. The range is not checked here.
std::optional<ClockBlock> AnswerClock(ByteView message);

// One packed temperature pair (sixteenths of a degree, low byte first) in tenths of a degree,
// with the units' one's-complement reading of negative values.
std::int16_t ConvertPackedTemperature(std::uint8_t lo, std::uint8_t hi);

// The 10 name bytes of a relayed message: the first 10 bytes of `name` (already in the wire
// code page), right-padded with spaces.
std::array<std::uint8_t, kNameLength> MakeRelayName(std::string_view name);

// Relayed form from a unit's answer (`answer` is the whole decoded message, LRC included).
// Returns the 21 data bytes (state != 0) or the 78 data bytes (state 0), without the LRC;
// EncodeFrame adds it. Bytes the answer does not carry are zero. Returns an empty vector when
// the answer is not of the given form.
Bytes BuildRelayedFromDirect(ByteView answer, std::uint8_t rowIndex, const ClockBlock& clock,
                             const std::array<std::uint8_t, kNameLength>& name);
Bytes BuildRelayedFromPacked(ByteView answer, std::uint8_t rowIndex, const ClockBlock& clock,
                             const std::array<std::uint8_t, kNameLength>& name);

// Typed, bounds-safe read access to a code-52 message (decoded bytes, LRC included), in any of its
// forms: each field is read where that form carries it. A field whose bytes lie beyond the
// message reads as 0 (empty for the name).
class MeasurementView {
public:
    // A relayed message, or a unit's answer of the given form.
    explicit MeasurementView(ByteView message, AnswerForm form = AnswerForm::Relayed) : m_(message), form_(form) {}
    // The view does not own the bytes: a temporary would leave it dangling.
    explicit MeasurementView(Bytes&&, AnswerForm = AnswerForm::Relayed) = delete;

    // A unit's code-52 answer with its form told by its length; nothing for any other message.
    static std::optional<MeasurementView> FromAnswer(ByteView message);

    AnswerForm Form() const { return form_; }
    ByteView Message() const { return m_; }
    std::size_t Length() const { return m_.size(); }
    std::uint8_t Address() const { return U8(0); }
    std::uint8_t Code() const { return U8(1); }
    // Byte 2: the sensor's address; a packed answer carries its unit channel there instead.
    std::uint8_t SensorAddress() const { return U8(2); }
    std::uint8_t State() const { return U8(3); }
    // The unit's channel (0..7) of an answer; the query-list row (0..29) of a relayed message.
    std::uint8_t Channel() const { return U8(form_ == AnswerForm::Packed ? 2 : 4); }
    // The sensor type in the low nibble of byte 6; only direct answers carry it (0 otherwise).
    std::uint8_t SensorType() const { return form_ == AnswerForm::Direct ? (U8(6) & 0x0F) : 0; }
    std::uint8_t LimitFlags() const { return U8(Packed() ? 6 : 7); }
    std::uint16_t MainValue() const { return U16(Packed() ? 21 : 24); }
    // Tenths of a degree; a packed answer's sixteenths are converted as the relay converts them.
    std::int16_t T1() const { return Temperature(0); }
    std::int16_t T2() const { return Temperature(1); }
    std::uint16_t Period1() const { return U16(Packed() ? 39 : 46); }
    std::uint16_t CS1() const { return U16(Packed() ? 45 : 52); }
    std::uint16_t CS2() const { return U16(Packed() ? 47 : 54); }
    std::uint8_t QuantityType() const { return U8(Packed() ? 51 : 58); }
    // The clock block the message carries: a unit's own clock (AnswerClock) for an answer, bytes
    // 62..67 (measurement) or 5..10 (state form) of a relayed message. The range is not checked.
    std::optional<ClockBlock> Clock() const;
    // Clock block of a relayed message: bytes 62..67 (measurement) or 5..10 (state form).
    std::optional<ClockBlock> RelayedClock() const;
    // The time stamp at the place of a relayed measurement (bytes 62..67), whatever the message's
    // length: what a display shows as the measurement's time. Bytes beyond the message read 0.
    ClockBlock MeasurementStamp() const;
    // The 10 bytes before the LRC of a relayed message, padding included (raw code-page bytes).
    std::string_view Name() const;

private:
    bool Packed() const { return form_ == AnswerForm::Packed; }
    std::int16_t Temperature(std::size_t k) const;
    std::uint8_t U8(std::size_t i) const { return ByteAt(m_, i); }
    std::uint16_t U16(std::size_t i) const { return ReadU16(m_, i); }
    ByteView m_;
    AnswerForm form_;
};

// The poll request [address, 52, channel] (LRC added by EncodeFrame).
Bytes BuildPollRequest(std::uint8_t address, std::uint8_t channel);

}  // namespace qv8t::protocol
