/*
 * Classifies measurement answers by length into direct and packed forms, and reads their clock,
 * temperatures and name through MeasurementView. It also rewrites either form into the relayed
 * layout addressed to kRelayAddress. Each builder starts from a zero-filled relayed frame with
 * code, state, row index, clock and name in place, then copies the unit's fields into it. The
 * built frame is one byte shorter than its length constant, and that last byte follows the name.
 * Relayed temperatures are 16-bit tenths, which MeasurementView::Temperature reads back from the
 * same offsets.
 */
#include "qv8t/protocol/measurement.h"

#include <algorithm>
#include <cmath>

namespace qv8t::protocol {

namespace {

// Smallest direct answer that carries bytes 0..4 (address .. channel) and its LRC.
constexpr std::size_t kDirectStateMinLength = 6;
constexpr std::size_t kClockLength = 6;

// Relayed layout.
constexpr std::size_t kRelayedStateData = kRelayedStateLength - 1;
constexpr std::size_t kRelayedMeasurementData = kRelayedMeasurementLength - 1;
constexpr std::size_t kRelayedStateClock = 5;
// A valid relayed measurement keeps its clock at byte 62, the offset MeasurementStamp reads.
constexpr std::size_t kRelayedMeasurementClock = 62;

// Only three answer lengths carry a clock: a maximal state answer at byte 5, a direct answer with
// clock at 62, and a packed one at 57. All other lengths have none.
std::optional<std::size_t> AnswerClockOffset(std::size_t n) {
    switch (n) {
        case kDirectStateMaxLength: return 5;
        case kDirectClockLength: return 62;
        case kPackedClockLength: return 57;
        default: return std::nullopt;
    }
}

std::optional<std::size_t> RelayedClockOffset(std::size_t n) {
    switch (n) {
        case kRelayedStateLength: return kRelayedStateClock;
        case kRelayedMeasurementLength: return kRelayedMeasurementClock;
        default: return std::nullopt;
    }
}

// Zero-filled relayed form for `state` with address, code, row, clock block and name in place.
Bytes RelayedFrame(std::uint8_t state, std::uint8_t rowIndex, const ClockBlock& clock,
                   const std::array<std::uint8_t, kNameLength>& name) {
    // Only kStateValid gets the long measurement layout, and every other state gets the short
    // state layout.
    Bytes r(state == kStateValid ? kRelayedMeasurementData : kRelayedStateData, 0);
    r[0] = kRelayAddress;
    r[1] = kCodeMeasurement;
    r[3] = state;
    r[4] = rowIndex;
    const auto six = clock.ToBytes();
    std::copy(six.begin(), six.end(),
              r.begin() + static_cast<std::ptrdiff_t>(state == kStateValid ? kRelayedMeasurementClock
                                                                           : kRelayedStateClock));
    // The name fills the last kNameLength bytes, directly before the byte that Name() skips.
    std::copy(name.begin(), name.end(), r.end() - static_cast<std::ptrdiff_t>(kNameLength));
    return r;
}

bool IsMeasurement(ByteView answer, AnswerForm form) {
    // The length test runs first, so byte 1 is read only from an answer of a recognised length.
    return ClassifyAnswer(answer.size()) == form && answer[1] == kCodeMeasurement;
}

}  // namespace

AnswerForm ClassifyAnswer(std::size_t n) {
    // Short direct answers of any length from 6 to kDirectStateMaxLength are accepted. This
    // function never returns AnswerForm::Relayed.
    if (n >= kDirectStateMinLength && n <= kDirectStateMaxLength) return AnswerForm::Direct;
    switch (n) {
        case kDirectLength:
        case kDirectClockLength: return AnswerForm::Direct;
        case kPackedLength:
        case kPackedClockLength: return AnswerForm::Packed;
        default: return AnswerForm::None;
    }
}

ClockBlock ClockBlock::FromBytes(const std::uint8_t* six) {
    return ClockBlock{six[0], six[1], six[2], six[3], six[4], six[5]};
}

std::array<std::uint8_t, 6> ClockBlock::ToBytes() const {
    return {second, minute, hour, day, month, year};
}

bool ClockBlock::InRange() const {
    // A calendar that reads zeros (a unit whose clock was never set) has no such day either.
    return second < 60 && minute < 60 && hour < 24 && day >= 1 && day <= 31 && month >= 1 && month <= 12 &&
           year < 100;
}

std::optional<ClockBlock> AnswerClock(ByteView message) {
    const auto offset = AnswerClockOffset(message.size());
    if (!offset) return std::nullopt;
    return ClockBlock::FromBytes(message.data() + *offset);
}

std::int16_t ConvertPackedTemperature(std::uint8_t lo, std::uint8_t hi) {
    int sign = 1;
    // Example: lo 0x6F and hi 0xFE become 0x90 and 0x01, whole is 25, and the result is -250.
    if (hi >= 0xF0) {
        // The units read negatives as one's complement; kept so our figures match theirs.
        lo = static_cast<std::uint8_t>(~lo);
        hi = static_cast<std::uint8_t>(~hi);
        sign = -1;
    }
    // The high nibble of hi is dropped. Whole degrees come from hi's low nibble and lo's high
    // nibble, and sixteenths from lo's low nibble. Example: lo 0x91 and hi 0x01 give 25 + 1/16 =
    // 25.0625, stored as 250.
    const auto whole = static_cast<std::int8_t>(((hi & 0x0F) << 4) | (lo >> 4));
    const double degrees = sign * (whole + (lo & 0x0F) * 0.0625);
    // The result is in tenths, truncated toward zero rather than rounded.
    return static_cast<std::int16_t>(std::trunc(degrees * 10));
}

std::array<std::uint8_t, kNameLength> MakeRelayName(std::string_view name) {
    std::array<std::uint8_t, kNameLength> out;
    out.fill(' ');
    // Longer names are cut to kNameLength, and shorter ones are padded with spaces.
    std::copy_n(name.begin(), std::min(name.size(), kNameLength), out.begin());
    return out;
}

Bytes BuildRelayedFromDirect(ByteView answer, std::uint8_t rowIndex, const ClockBlock& clock,
                             const std::array<std::uint8_t, kNameLength>& name) {
    if (!IsMeasurement(answer, AnswerForm::Direct)) return {};
    const std::uint8_t state = answer[3];
    Bytes r = RelayedFrame(state, rowIndex, clock, name);
    // The answer is copied as it is (a short one's LRC lands among the unit data, as it always
    // has), up to the clock block of the relayed form. What it does not carry stays 0, never a
    // byte of an earlier message.
    const std::size_t carried =
        std::min(answer.size(), state == kStateValid ? kRelayedMeasurementClock : kRelayedStateClock);
    std::copy_n(answer.begin() + 2, carried - 2, r.begin() + 2);
    // Byte 4 as copied from the answer is replaced with the caller's row index.
    r[4] = rowIndex;
    return r;
}

Bytes BuildRelayedFromPacked(ByteView answer, std::uint8_t rowIndex, const ClockBlock& clock,
                             const std::array<std::uint8_t, kNameLength>& name) {
    if (!IsMeasurement(answer, AnswerForm::Packed)) return {};
    const std::uint8_t state = answer[3];
    Bytes r = RelayedFrame(state, rowIndex, clock, name);
    r[2] = answer[2];
    // A non-valid state keeps only byte 2 and the zero fill.
    if (state != kStateValid) return r;

    auto copy = [&](std::size_t from, std::size_t to, std::size_t count) {
        std::copy_n(answer.begin() + static_cast<std::ptrdiff_t>(from), count,
                    r.begin() + static_cast<std::ptrdiff_t>(to));
    };
    // Keeps the low five bits of answer byte 5 and sets 0x60. Example: 0x83 becomes 0x63.
    r[5] = static_cast<std::uint8_t>((answer[5] & 0x1F) | 0x60);
    r[6] = 0;
    copy(6, 7, 7);     // limit flags and unit data
    copy(55, 14, 2);
    copy(13, 16, 16);  // main value at 24..25
    for (std::size_t k = 0; k < 5; ++k) {
        const auto t = static_cast<std::uint16_t>(
            ConvertPackedTemperature(answer[29 + 2 * k], answer[30 + 2 * k]));
        // Stored high byte first at 32 + 2k, the offsets Temperature reads for views that are not
        // packed.
        r[32 + 2 * k] = static_cast<std::uint8_t>(t >> 8);
        r[33 + 2 * k] = static_cast<std::uint8_t>(t & 0xFF);
    }
    // 42..45 stay 0.
    copy(39, 46, 16);  // period 1, CS1, CS2, quantity type
    return r;
}

std::optional<MeasurementView> MeasurementView::FromAnswer(ByteView message) {
    const AnswerForm form = ClassifyAnswer(message.size());
    // The length is classified before byte 1 is read, so an unrecognised length never reaches the
    // index.
    if (form == AnswerForm::None || message[1] != kCodeMeasurement) return std::nullopt;
    return MeasurementView(message, form);
}

std::int16_t MeasurementView::Temperature(std::size_t k) const {
    if (Packed()) return ConvertPackedTemperature(U8(29 + 2 * k), U8(30 + 2 * k));
    return static_cast<std::int16_t>(U16(32 + 2 * k));
}

std::optional<ClockBlock> MeasurementView::Clock() const {
    // Relayed views use the relayed clock offsets, and other views look up the answer clock by
    // message length.
    return form_ == AnswerForm::Relayed ? RelayedClock() : AnswerClock(m_);
}

std::optional<ClockBlock> MeasurementView::RelayedClock() const {
    const auto offset = RelayedClockOffset(m_.size());
    if (!offset) return std::nullopt;
    return ClockBlock::FromBytes(m_.data() + *offset);
}

ClockBlock MeasurementView::MeasurementStamp() const {
    const std::size_t at = kRelayedMeasurementClock;
    // Reads six bytes in FromBytes order at the valid relayed clock offset, whatever the view's
    // form.
    return ClockBlock{U8(at), U8(at + 1), U8(at + 2), U8(at + 3), U8(at + 4), U8(at + 5)};
}

std::string_view MeasurementView::Name() const {
    // Returns an empty view when the message cannot hold a name plus its final byte.
    if (m_.size() < kNameLength + 1) return {};
    return {reinterpret_cast<const char*>(m_.data() + m_.size() - kNameLength - 1), kNameLength};
}

Bytes BuildPollRequest(std::uint8_t address, std::uint8_t channel) {
    // Three bytes with no LRC.
    return {address, kCodeMeasurement, channel};
}

}  // namespace qv8t::protocol
