/*
 * Simulates one field unit: a settings image held in memory and mirrored to an optional file, a
 * poll mask, an address that requests can change, a clock kept as an offset from the host clock or
 * frozen, and generated channel readings. Handle picks the answer by request code, reads or writes
 * slices of the image through ImageSpan and StoreImage, and lays the answer out with Answer or
 * MeasurementAnswer; every store saves the whole image. Readings depend only on seed, starting
 * address, channel and time, so equal inputs give equal bytes. Active mode runs only as far as the
 * caller calls ActiveAnswers with rising times.
 */
#include "simunit.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <numbers>

#include "qv8t/protocol/crc16.h"

namespace qv8t::unitsim {

namespace p = qv8t::protocol;

namespace {

// The order must match AnswerFormKind, since FormName indexes by the enum value and FormFromName
// casts the index back to it.
constexpr std::array<std::string_view, 5> kFormNames{"direct12", "direct63", "direct69",
                                                     "packed58", "packed64"};

// Where a unit clock stands with --fixed and no --clock: any fixed moment does.
constexpr std::int64_t kFixedClockSeconds = 1767268800;  // 2026-01-01 12:00:00

// Decides whether the short direct answer appends the clock: Direct12 and Direct69 do, Direct63
// does not.
bool CarriesClock(AnswerFormKind f) {
    return f == AnswerFormKind::Direct12 || f == AnswerFormKind::Direct69 ||
           f == AnswerFormKind::Packed64;
}

// Big-endian, high byte first: 0x1234 puts 0x12 at b[i] and 0x34 at b[i + 1]; b must already hold
// i + 2 bytes.
void PutU16(p::Bytes& b, std::size_t i, std::uint16_t v) {
    b[i] = static_cast<std::uint8_t>(v >> 8);
    b[i + 1] = static_cast<std::uint8_t>(v & 0xFF);
}

// Saturating rounding: NaN and values at or below zero give 0 (the negated test catches NaN),
// values above 65535 give 65535, and 3456.6 gives 3457.
std::uint16_t ClampU16(double v) {
    if (!(v > 0)) return 0;
    if (v > 65535) return 65535;
    return static_cast<std::uint16_t>(std::lround(v));
}

// Offset of a sensor constants field inside the 25-byte block.
std::size_t FieldOffset(double p::SensorConstants::*member) {
    // Looks the member up in the protocol's field table; a member missing from the table yields
    // offset 0.
    for (const auto& f : p::kSensorConstantFields) {
        if (f.member == member) return f.offset;
    }
    return 0;
}

}  // namespace

// No range check: form must be one of the five enumerators.
std::string_view FormName(AnswerFormKind form) { return kFormNames[static_cast<std::size_t>(form)]; }

// Exact, case-sensitive match; an unknown name gives nullopt.
std::optional<AnswerFormKind> FormFromName(std::string_view name) {
    for (std::size_t i = 0; i < kFormNames.size(); ++i) {
        if (kFormNames[i] == name) return static_cast<AnswerFormKind>(i);
    }
    return std::nullopt;
}

// options_ is declared before address_ and pollMask_, so both read the moved-in options rather
// than the moved-from parameter.
SimUnit::SimUnit(UnitOptions options, const SimSettings& sim, const SimTime& start)
    : options_(std::move(options)),
      sim_(sim),
      address_(options_.address),
      pollMask_(options_.pollMask),
      image_(p::DefaultSettingsImage()) {
    // Raising the interval to at least 1 ms guarantees that ActiveAnswers moves the due time
    // forward on every answer.
    if (options_.activeIntervalMs < 1) options_.activeIntervalMs = 1;
    // With a start clock, the offset makes ClockSeconds return startClock at the start time and
    // then run on with the host clock; without one the offset stays 0 and the unit shows host
    // time.
    if (sim_.startClock) clockOffset_ = *sim_.startClock - start.localSeconds;
    frozenClock_ = sim_.startClock.value_or(kFixedClockSeconds);
    // Active when asked to be, or when the default image's common settings ask for it; LoadImage
    // repeats this after replacing the image.
    active_ = options_.activeAtStart ||
              p::DecodeCommonSettings(ImageSpan(p::kCommonBlockOffset, p::kCommonBlockLength)).activeMode;
    nextActiveMs_ = start.ms + options_.activeIntervalMs;
}

std::string SimUnit::LoadImage() {
    namespace fs = std::filesystem;
    // Without a path the unit runs on the default image and nothing is written.
    if (options_.imagePath.empty()) return {};
    std::error_code ec;
    // exists with an error code returns false on error too, so an unreadable directory also leads
    // to writing a fresh file from the current image.
    if (!fs::exists(options_.imagePath, ec)) {
        SaveImage();
        return {};
    }
    std::ifstream in(options_.imagePath, std::ios::binary);
    p::Bytes data((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // Reading to the end sets eof together with fail, so only a failure without eof counts as a
    // read error.
    if (!in.good() && !in.eof()) return "cannot read image file " + options_.imagePath;
    // Only an exact size is taken; a short or long file leaves image_ unchanged.
    if (data.size() != p::kImageSize) {
        return "image file " + options_.imagePath + " holds " + std::to_string(data.size()) +
               " bytes, not " + std::to_string(p::kImageSize);
    }
    std::copy(data.begin(), data.end(), image_.begin());
    // Recomputed because the loaded common block may ask for active mode; the due time set by the
    // constructor stays.
    active_ = options_.activeAtStart ||
              p::DecodeCommonSettings(ImageSpan(p::kCommonBlockOffset, p::kCommonBlockLength)).activeMode;
    return {};
}

void SimUnit::SaveImage() {
    if (options_.imagePath.empty()) return;
    // Written aside and renamed, so a crash never leaves half an image behind.
    const std::string tmp = options_.imagePath + ".tmp";
    {
        // trunc cuts any longer temporary file left from before.
        std::ofstream out(tmp, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(image_.data()), static_cast<std::streamsize>(image_.size()));
        // On a failed write the temporary file stays behind and the real image file is left as it
        // was.
        if (!out.good()) {
            if (onWarning) onWarning("cannot write image file " + tmp);
            return;
        }
    }
    std::error_code ec;
    // The error-code overload does not throw; a failed rename is only reported, and the in-memory
    // image keeps the change.
    std::filesystem::rename(tmp, options_.imagePath, ec);
    if (ec && onWarning) onWarning("cannot replace image file " + options_.imagePath + ": " + ec.message());
}

p::ByteView SimUnit::ImageSpan(std::size_t offset, std::size_t length) const {
    // No bounds check: offset + length must lie inside the image, which callers keep by using
    // protocol offsets and checked indices.
    return p::ByteView(image_.data() + offset, length);
}

void SimUnit::StoreImage(std::size_t offset, p::ByteView bytes) {
    // Each store writes through to the file at once, so every accepted write request costs one
    // full save.
    std::copy(bytes.begin(), bytes.end(), image_.begin() + static_cast<std::ptrdiff_t>(offset));
    SaveImage();
}

p::SensorConstants SimUnit::Constants(std::uint8_t channelIndex) const {
    // Channel indices are counted from 0, while the image numbers its constants blocks from 1.
    return p::DecodeSensorConstants(
        ImageSpan(p::SensorConstantsOffset(channelIndex + 1u), p::kSensorConstantsLength));
}

p::Bytes SimUnit::Answer(std::uint8_t code, p::ByteView payload) const {
    return p::BuildRequest(address_, code, payload);  // answers share the request layout
}

std::int64_t SimUnit::ClockSeconds(const SimTime& now) const {
    // With fixed, the frozen value is returned whatever now holds.
    return sim_.fixed ? frozenClock_ : now.localSeconds + clockOffset_;
}

p::ClockBlock SimUnit::Clock(const SimTime& now) const { return ClockFromLocalSeconds(ClockSeconds(now)); }

void SimUnit::SetActiveMode(bool on, const SimTime& now) {
    // Switching on while already active keeps the running schedule; switching off only stops it.
    if (on && !active_) nextActiveMs_ = now.ms;  // the first unasked answer goes out at once
    active_ = on;
}

void SimUnit::SetChannelState(std::uint8_t channelIndex, std::uint8_t state) {
    // Indices past the channel count are ignored.
    if (channelIndex < options_.states.size()) options_.states[channelIndex] = state;
}

std::vector<p::Bytes> SimUnit::ActiveAnswers(const SimTime& now) {
    std::vector<p::Bytes> out;
    // Nothing is sent before the due time.
    if (!active_ || now.ms < nextActiveMs_) return out;
    nextActiveMs_ += options_.activeIntervalMs;
    // With a 1000 ms interval due at 5000, a call at 5200 sets the next due time to 6000; a call
    // at 7300 instead would give 6000, which has passed, so it becomes 8300 and the missed slots
    // are dropped.
    if (nextActiveMs_ <= now.ms) nextActiveMs_ = now.ms + options_.activeIntervalMs;  // no bursts
    for (std::uint8_t ch = 0; ch < p::kUnitChannelCount; ++ch) {
        // One answer per polled channel in channel order: a poll mask of 0b101 yields answers for
        // channels 0 and 2.
        if (pollMask_ & (1u << ch)) out.push_back(MeasurementAnswer(ch, now));
    }
    return out;
}

ChannelReading SimUnit::Reading(std::uint8_t channelIndex, const SimTime& now) const {
    ChannelReading r;
    // Only the low three bits pick the channel, so index 9 reads like channel 1.
    const std::uint8_t ch = channelIndex & 7;
    // With fixed, time is 0, so values depend only on seed, starting address and channel.
    const double t = sim_.fixed ? 0.0 : static_cast<double>(now.ms) / 1000.0;
    // Each channel has its own phase and pace; the identity is the address the unit started
    // with, so an address change does not make the values jump.
    const std::uint64_t key = Mix64(sim_.seed * 1000003u + options_.address * 16u + ch);
    const double twoPi = 2 * std::numbers::pi;
    const double phase = twoPi * static_cast<double>(key % 1000) / 1000.0;
    // A sine between 0 and 1 whose period is 240 s on channel 0 and 40 s longer per channel, 520 s
    // on channel 7.
    const double x0 = 0.5 + 0.5 * std::sin(twoPi * t / (240.0 + 40.0 * ch) + phase);
    double noise = 0;
    if (!sim_.fixed) {
        // The noise holds for each 500 ms step and stays within plus or minus 0.01: the modulo
        // gives 0..1000, divided by 1000 and less 0.5 gives -0.5..0.5, times 0.02.
        const auto step = static_cast<std::uint64_t>(now.ms / 500);
        noise = (static_cast<double>(Mix64(key ^ (step * 0x9E37u)) % 1001) / 1000.0 - 0.5) * 0.02;
    }
    const double x = std::clamp(x0 + noise, 0.0, 1.0);

    const bool density = options_.quantity == p::kQuantityDensity;
    // Without set ranges, density spans 650..850 kg/m3 and moisture 2..34 %.
    const double lo = options_.rangeLo.value_or(density ? 650.0 : 2.0);
    const double hi = options_.rangeHi.value_or(density ? 850.0 : 34.0);
    const double value = lo + (hi - lo) * x;
    // Moisture is stored in hundredths and density in tenths: 12.34 % gives 1234, 700.5 kg/m3
    // gives 7005.
    r.mainValue = ClampU16(value * (density ? 10.0 : 100.0));

    // A copy of the channel's constants block, so raw can read its set points and base values.
    const p::SensorConstantsBlock block = [&] {
        p::SensorConstantsBlock b{};
        auto s = ImageSpan(p::SensorConstantsOffset(ch + 1u), p::kSensorConstantsLength);
        std::copy(s.begin(), s.end(), b.begin());
        return b;
    }();
    auto raw = [&](double p::SensorConstants::*member) { return p::ReadU16(block, FieldOffset(member)); };

    // Set points are whole percent; the flags compare moisture only (density has no percent).
    if (!density) {
        const unsigned v = r.mainValue;
        // Set points are scaled to hundredths before comparing: a minimum of 10 becomes 1000, so
        // 9.99 % (999) sets kLimitMin.
        if (v < raw(&p::SensorConstants::setPointMin) * 100u) r.limitFlags |= p::kLimitMin;
        if (v > raw(&p::SensorConstants::setPointMax) * 100u) r.limitFlags |= p::kLimitMax;
        if (v > raw(&p::SensorConstants::setPointAlarmMax) * 100u) r.limitFlags |= p::kLimitAlarmMax;
    }

    const double base = options_.temperature;
    // T2 swings 2 degrees around the base over 900 s, T1 sits 0.8 below T2 with its own 600 s
    // swing, and T3..T5 are fixed offsets.
    const double t2 = base + 2.0 * std::sin(twoPi * t / 900.0 + phase);
    const double t1 = t2 - 0.8 + 0.5 * std::sin(twoPi * t / 600.0 + phase);
    const double temps[5] = {t1, t2, base + 1.0, base - 1.0, base};
    for (int i = 0; i < 5; ++i) {
        // Rounded to sixteenths and saturated to int16: 25.0 degrees gives 400.
        r.t16[i] = static_cast<std::int16_t>(std::clamp(std::lround(temps[i] * 16.0), -32768L, 32767L));
    }
    // Base values come from the channel constants, plus a part that follows x, and are clamped to
    // 0..65535.
    r.period1 = ClampU16(raw(&p::SensorConstants::t01) + x * 400.0);
    r.cs1 = ClampU16(raw(&p::SensorConstants::cd1) + x * 300.0);
    r.cs2 = ClampU16(raw(&p::SensorConstants::cd2) + x * 50.0);
    return r;
}

p::Bytes SimUnit::MeasurementAnswer(std::uint8_t channelIndex, const SimTime& now) const {
    std::uint8_t state;
    // Precedence: a bad channel index wins over the poll mask, and the poll mask wins over the
    // configured state.
    if (channelIndex >= p::kUnitChannelCount) {
        state = p::kStateBadChannel;
    } else if (!(pollMask_ & (1u << channelIndex))) {
        state = p::kStateNotPolled;
    } else {
        state = options_.states[channelIndex];
    }
    // The sensor address is the first byte of the channel's constants block, or 0 when the index
    // has no block.
    const std::uint8_t sensorAddress =
        channelIndex < p::kUnitChannelCount
            ? ImageSpan(p::SensorConstantsOffset(channelIndex + 1u), 1)[0]
            : 0;
    const bool packed =
        options_.form == AnswerFormKind::Packed58 || options_.form == AnswerFormKind::Packed64;
    const auto clock = Clock(now).ToBytes();

    // Any direct form falls back to the short answer when the state is not valid, and Direct12
    // always uses it; packed forms keep their full length whatever the state.
    if (!packed && (state != p::kStateValid || options_.form == AnswerFormKind::Direct12)) {
        // The short direct answer: address, code, sensor, state, channel [, clock].
        p::Bytes b{address_, p::kCodeMeasurement, sensorAddress, state, channelIndex};
        if (CarriesClock(options_.form)) b.insert(b.end(), clock.begin(), clock.end());
        return b;
    }

    if (packed) {
        // The form's decoded length less one, since the answer is returned without its LRC byte.
        const std::size_t dataLength =
            (options_.form == AnswerFormKind::Packed64 ? p::kPackedClockLength : p::kPackedLength) - 1;
        p::Bytes b(dataLength, 0);
        b[0] = address_;
        b[1] = p::kCodeMeasurement;
        b[2] = channelIndex;
        b[3] = state;
        // Only a valid state fills in readings; other states leave zeros after the header.
        if (state == p::kStateValid) {
            const ChannelReading r = Reading(channelIndex, now);
            b[5] = static_cast<std::uint8_t>(0x60 | channelIndex);
            b[6] = r.limitFlags;
            PutU16(b, 21, r.mainValue);
            for (int k = 0; k < 5; ++k) {  // sixteenths of a degree, low byte first
                const auto u = static_cast<std::uint16_t>(r.t16[k]);
                b[29 + 2 * k] = static_cast<std::uint8_t>(u & 0xFF);
                b[30 + 2 * k] = static_cast<std::uint8_t>(u >> 8);
            }
            PutU16(b, 39, r.period1);
            PutU16(b, 45, r.cs1);
            PutU16(b, 47, r.cs2);
            b[51] = options_.quantity;
        }
        // Only Packed64 carries the clock, at byte 57.
        if (options_.form == AnswerFormKind::Packed64) std::copy(clock.begin(), clock.end(), b.begin() + 57);
        return b;
    }

    const std::size_t dataLength =
        (options_.form == AnswerFormKind::Direct69 ? p::kDirectClockLength : p::kDirectLength) - 1;
    const ChannelReading r = Reading(channelIndex, now);
    p::Bytes b(dataLength, 0);
    b[0] = address_;
    b[1] = p::kCodeMeasurement;
    b[2] = sensorAddress;
    b[3] = state;
    b[4] = channelIndex;
    b[5] = static_cast<std::uint8_t>(0x60 | channelIndex);
    b[6] = options_.quantity == p::kQuantityDensity ? 2 : 1;  // sensor type
    b[7] = r.limitFlags;
    PutU16(b, 24, r.mainValue);
    for (int k = 0; k < 5; ++k) {
        // Tenths from the same sixteenths the packed form carries, so both forms agree.
        PutU16(b, 32 + 2 * k, static_cast<std::uint16_t>(static_cast<std::int16_t>(r.t16[k] * 10 / 16)));
    }
    PutU16(b, 46, r.period1);
    PutU16(b, 52, r.cs1);
    PutU16(b, 54, r.cs2);
    b[58] = options_.quantity;
    // Only Direct69 carries the clock, at byte 62.
    if (options_.form == AnswerFormKind::Direct69) std::copy(clock.begin(), clock.end(), b.begin() + 62);
    return b;
}

std::optional<p::Bytes> SimUnit::Handle(p::ByteView request, const SimTime& now) {
    // At least address, code and the final LRC byte; the payload is what lies between code and
    // LRC.
    if (request.size() < 3) return std::nullopt;
    const std::uint8_t code = request[1];
    const p::ByteView payload = request.subspan(2, request.size() - 3);
    auto need = [&](std::size_t n) { return payload.size() >= n; };
    auto exactly = [&](std::size_t n) { return payload.size() == n; };
    // Signature answers carry the CRC-16/ARC of the given bytes as a two-byte value.
    auto signature = [&](std::uint8_t c, p::ByteView bytes) {
        p::Bytes out;
        p::AppendU16(out, p::Crc16Arc(bytes));
        return Answer(c, out);
    };

    switch (code) {
    case p::kCodeStatus:
        return Answer(code, p::Bytes{pollMask_});
    case p::kCodeStartStop:
        if (!need(1)) return std::nullopt;
        // The first payload byte replaces the whole poll mask; any further bytes are ignored.
        pollMask_ = payload[0];
        return Answer(code, p::Bytes{pollMask_});
    case p::kCodeMeasurement:
        if (!need(1)) return std::nullopt;
        return MeasurementAnswer(payload[0], now);
    case p::kCodeWriteSensorConstants: {
        // The channel byte here counts from 0, and the block must be exactly one constants block
        // long.
        if (!exactly(1 + p::kSensorConstantsLength) || payload[0] >= p::kUnitChannelCount) return std::nullopt;
        // With reject53 even a well-formed write is refused and the image stays untouched.
        if (options_.reject53) return Answer(p::kCodeRejected, p::Bytes{p::kRejectUnsupportedFormat});
        StoreImage(p::SensorConstantsOffset(payload[0] + 1u), payload.subspan(1));
        return Answer(code);
    }
    case p::kCodeReadSensorConstants:
    case p::kCodeSensorConstantsSignature: {
        if (!need(1) || payload[0] >= p::kUnitChannelCount) return std::nullopt;
        const auto block = ImageSpan(p::SensorConstantsOffset(payload[0] + 1u), p::kSensorConstantsLength);
        p::Bytes out{payload[0]};
        if (code == p::kCodeReadSensorConstants) {
            out.insert(out.end(), block.begin(), block.end());
        } else {
            p::AppendU16(out, p::Crc16Arc(block));
        }
        return Answer(code, out);
    }
    case p::kCodeWriteCalibrationBlock: {
        if (!exactly(2 + p::kCalibrationBlockSize)) return std::nullopt;
        const std::uint8_t c = payload[0], k = payload[1];
        // Channel and block numbers count from 1 here: c = 2, k = 3 writes two block sizes into
        // channel 2's table.
        if (c < 1 || c > p::kUnitChannelCount || k < 1 || k > p::kCalibrationBlockCount) return std::nullopt;
        StoreImage(p::CalibrationTableOffset(c) + (k - 1u) * p::kCalibrationBlockSize, payload.subspan(2));
        return Answer(code);
    }
    case p::kCodeReadCalibrationBlock: {
        if (!need(2)) return std::nullopt;
        const std::uint8_t c = payload[0], k = payload[1];
        if (c < 1 || c > p::kUnitChannelCount || k < 1 || k > p::kCalibrationBlockCount) return std::nullopt;
        const auto block =
            ImageSpan(p::CalibrationTableOffset(c) + (k - 1u) * p::kCalibrationBlockSize, p::kCalibrationBlockSize);
        p::Bytes out{c, k};
        out.insert(out.end(), block.begin(), block.end());
        return Answer(code, out);
    }
    case p::kCodeCalibrationSignature: {
        if (!need(1) || payload[0] < 1 || payload[0] > p::kUnitChannelCount) return std::nullopt;
        // The signature is taken over the image that CalibrationSignatureImage builds from the
        // decoded table, not over the raw stored bytes.
        const auto table = p::DecodeCalibrationTable(
            ImageSpan(p::CalibrationTableOffset(payload[0]), p::kCalibrationTableSize));
        const p::CalibrationImage img = p::CalibrationSignatureImage(table);
        p::Bytes out{payload[0]};
        p::AppendU16(out, p::Crc16Arc(img));
        return Answer(code, out);
    }
    case p::kCodeWriteCommonSettings:
        if (!exactly(p::kCommonBlockLength)) return std::nullopt;
        StoreImage(p::kCommonBlockOffset, payload);
        // A common-settings write switches active mode at once, not only at the next reset.
        SetActiveMode(p::DecodeCommonSettings(payload).activeMode, now);
        return Answer(code);
    case p::kCodeReadCommonSettings: {
        const auto block = ImageSpan(p::kCommonBlockOffset, p::kCommonBlockLength);
        return Answer(code, block);
    }
    case p::kCodeCommonSettingsSignature:
        return signature(code, ImageSpan(p::kCommonBlockOffset, p::kCommonBlockLength));
    case p::kCodeWriteRelaySettings:
        if (!exactly(p::kRelayBlockLength)) return std::nullopt;
        StoreImage(p::kRelayBlockOffset, payload);
        return Answer(code);
    case p::kCodeReadRelaySettings:
        return Answer(code, ImageSpan(p::kRelayBlockOffset, p::kRelayBlockLength));
    case p::kCodeRelaySettingsSignature:
        return signature(code, ImageSpan(p::kRelayBlockOffset, p::kRelayBlockLength));
    case p::kCodeReset:
        // Back to the power-up mode that the common settings ask for; a reset is not answered.
        active_ = p::DecodeCommonSettings(ImageSpan(p::kCommonBlockOffset, p::kCommonBlockLength)).activeMode;
        // The schedule restarts one interval later; address, poll mask and clock stay as they
        // were.
        nextActiveMs_ = now.ms + options_.activeIntervalMs;
        return std::nullopt;
    case p::kCodeActiveMode:
        if (!need(1)) return std::nullopt;
        SetActiveMode(payload[0] != 0, now);
        return Answer(code);
    case p::kCodeSetClock: {
        if (!exactly(8)) return std::nullopt;
        // A date that does not exist is not taken, and not acknowledged either.
        const auto seconds = LocalSecondsFromClock(p::ClockBlock::FromBytes(payload.data()));
        if (!seconds) return std::nullopt;
        if (sim_.fixed) {
            // The frozen clock takes the new value; while running, the offset makes the clock
            // continue from it.
            frozenClock_ = *seconds;
        } else {
            clockOffset_ = *seconds - now.localSeconds;
        }
        return Answer(code);
    }
    case p::kCodeReadClock: {
        const auto clock = Clock(now).ToBytes();
        return Answer(code, clock);
    }
    case p::kCodeUnitInfo: {
        // Date bytes, then the version byte, then kUnitIdLength characters of the id.
        p::Bytes out(kSimFirmwareDate.begin(), kSimFirmwareDate.end());
        out.push_back(kSimFirmwareVersion);
        out.insert(out.end(), kSimFirmwareId, kSimFirmwareId + p::kUnitIdLength);
        return Answer(code, out);
    }
    case p::kCodeChangeAddress:
        // 0 and 255 are no unit addresses (255 marks relayed messages).
        if (!need(1) || payload[0] == 0 || payload[0] == p::kRelayAddress) return std::nullopt;
        // Answer reads address_, so the acknowledgement already carries the new address; readings
        // stay keyed on the starting address.
        address_ = payload[0];
        return Answer(code);
    case p::kCodeWriteImageBlock: {
        if (!exactly(1 + p::kImageBlockSize) || payload[0] > p::kLastImageBlock) return std::nullopt;
        // Blocks are numbered from 0 and the offset is the block number times the block size.
        const std::size_t offset = payload[0] * p::kImageBlockSize;
        StoreImage(offset, payload.subspan(1));
        // Only a block starting exactly at the common block's offset updates active mode; a block
        // that merely overlaps it does not.
        if (offset == p::kCommonBlockOffset) {
            SetActiveMode(p::DecodeCommonSettings(payload.subspan(1)).activeMode, now);
        }
        return Answer(code, p::Bytes{payload[0]});
    }
    case p::kCodeReadImageBlock: {
        if (!need(1) || payload[0] > p::kLastImageBlock) return std::nullopt;
        p::Bytes out{payload[0]};
        const auto block = ImageSpan(payload[0] * p::kImageBlockSize, p::kImageBlockSize);
        out.insert(out.end(), block.begin(), block.end());
        return Answer(code, out);
    }
    case p::kCodeImageSignature:
        // The signature covers the whole image.
        return signature(code, image_);
    // Client commands and unknown codes get no answer.
    case p::kCodeClientCommand:
    default:
        return std::nullopt;
    }
}

}  // namespace qv8t::unitsim
