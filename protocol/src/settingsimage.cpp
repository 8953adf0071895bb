/*
 * Builds and parses the byte image of a unit's settings: per-channel calibration tables,
 * per-channel sensor constants, the relay block and the common flags block, plus a complete
 * default image. Encoders gather bytes into a growing buffer and then fix them into a sized array,
 * zero-padding or truncating. Decoders read the same layout back. Sensor constants are driven by
 * the kSensorConstantFields table, whose scale, width and offset must agree with each other for a
 * value to round-trip. DefaultSettingsImage composes the encoders, copying each block to its
 * offset after PadBlock fills its unused tail.
 */
#include "qv8t/protocol/settingsimage.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <numbers>

namespace qv8t::protocol {

namespace {

// Copies at most N bytes. Value-initialisation leaves the rest zero, so a short buffer is
// zero-padded and a long one loses its tail.
template <std::size_t N>
std::array<std::uint8_t, N> ToArray(const Bytes& bytes) {
    std::array<std::uint8_t, N> out{};
    std::copy_n(bytes.begin(), std::min(N, bytes.size()), out.begin());
    return out;
}

// ---- Sensor constants ----

double RoundToSignificantDigits(double value, int digits) {
    // Scientific notation with digits - 1 fractional digits gives exactly `digits` significant
    // digits. Parsing that text back yields the rounded double. If parsing fails, from_chars
    // leaves `rounded` untouched, so the input comes back unchanged.
    char text[40];
    const auto written =
        std::to_chars(text, text + sizeof text, value, std::chars_format::scientific, digits - 1);
    double rounded = value;
    std::from_chars(text, written.ptr, rounded);
    return rounded;
}

// The integer a field stores: truncated toward zero and cut to its width, as the units' own
// tools do (so 300 in an 8-bit field is 44). Values that are not numbers store 0.
std::uint16_t StoredInteger(double display, const SensorConstantField& field) {
    double v = display * field.scale;
    if (!std::isfinite(v)) return 0;
    // 0.06 * 1000 is 59.999999999999993 in binary; the 15-digit rounding makes it 60.
    if (field.roundTo15Digits) v = RoundToSignificantDigits(v, 15);
    // fmod keeps the sign of the truncated value, and the next line shifts negatives up by 65536.
    // For example, -1.7 truncates to -1, wraps to 65535, and stores 255 in a 1-byte field.
    double wrapped = std::fmod(std::trunc(v), 65536.0);
    if (wrapped < 0) wrapped += 65536.0;
    const auto stored = static_cast<std::uint16_t>(wrapped);
    return field.width == 1 ? static_cast<std::uint16_t>(stored & 0xFF) : stored;
}

// ---- Relay texts ----

constexpr std::string_view kNotUsed = "Не используется.";

// Order is "not used", then each channel's three kinds (codes 0x10+c, 0x20+c, 0x30+c; channel 2's
// maximum is 0x22), then the four any-channel codes 0x40 to 0x70. RelayAssignmentCode returns the
// first entry whose text matches, so this order decides which code wins.
std::vector<RelayAssignment> MakeRelayAssignments() {
    std::vector<RelayAssignment> list;
    list.push_back({kRelayNotUsed, std::string(kNotUsed)});
    static constexpr std::pair<std::uint8_t, std::string_view> kKinds[] = {
        {0x10, "Авар. максимум"}, {0x20, "Максимум"}, {0x30, "Минимум"}};
    for (std::uint8_t c = 1; c <= kUnitChannelCount; ++c) {
        for (const auto& [kind, name] : kKinds) {
            list.push_back({static_cast<std::uint8_t>(kind + c),
                            "Канал " + std::to_string(c) + " \"" + std::string(name) + "\""});
        }
    }
    list.push_back({0x40, "Минимум по любому каналу"});
    list.push_back({0x50, "Максимум по любому каналу"});
    list.push_back({0x60, "Минимум по любому каналу (длительность срабатывания 5сек)"});
    list.push_back({0x70, "Максимум по любому каналу (длительность срабатывания 5сек)"});
    return list;
}

// ---- Default calibration table ----

// A horizontal cylinder 3400 mm across with hemispherical ends, full at 20241 tens of litres.
// The ends' share of the volume (4.75 %) is what makes the curve meet the given bottom rows.
std::uint16_t DefaultVolume(int levelMm) {
    // Level is measured in radii, so the clamp to [0, 2] keeps the acos argument within [-1, 1].
    // Levels below 0 or above 3400 mm read as empty or full.
    constexpr double kRadius = 1700.0;
    constexpr double kFull = 20241.0;
    constexpr double kEndsShare = 0.0475;
    const double h = std::clamp(levelMm / kRadius, 0.0, 2.0);  // in radii
    const double angle = 2.0 * std::acos(1.0 - h);
    // cylinder is the filled fraction of the circular section, and sphere is the filled fraction
    // of a sphere, h²(3−h)/4. At h = 2 the angle is 2π, both fractions are 1, and the result is
    // 20241.
    const double cylinder = (angle - std::sin(angle)) / (2.0 * std::numbers::pi);
    const double sphere = h * h * (3.0 - h) / 4.0;
    // Nearest integer, ties to even: the half-full 10120.5 stores 10120.
    return static_cast<std::uint16_t>(
        std::nearbyint(kFull * ((1.0 - kEndsShare) * cylinder + kEndsShare * sphere)));
}

}  // namespace

// Unused bytes keep kBlockFill, and content longer than a block is cut to the block size.
ImageBlock PadBlock(ByteView content) {
    ImageBlock block;
    block.fill(kBlockFill);
    std::copy_n(content.begin(), std::min(content.size(), block.size()), block.begin());
    return block;
}

// ---- Calibration table ----

CalibrationImage EncodeCalibrationTable(const CalibrationTable& table) {
    Bytes out;
    out.reserve(kCalibrationTableSize);
    // Point 0's level slot carries table.marker instead of a level. DecodeCalibrationTable relies
    // on this and sets that level back to 0.
    for (std::size_t i = 0; i < kCalibrationPointCount; ++i) {
        AppendU16(out, i == 0 ? table.marker : table.points[i].level);
        AppendU16(out, table.points[i].volume);
    }
    return ToArray<kCalibrationTableSize>(out);
}

std::vector<CalibrationPoint> DecodeCalibrationPoints(ByteView bytes) {
    // The point count is the byte count divided by the point size, so a trailing partial point is
    // dropped.
    std::vector<CalibrationPoint> points(bytes.size() / kCalibrationPointSize);
    for (std::size_t i = 0; i < points.size(); ++i) {
        points[i] = {ReadU16(bytes, i * kCalibrationPointSize), ReadU16(bytes, i * kCalibrationPointSize + 2)};
    }
    return points;
}

CalibrationTable DecodeCalibrationTable(ByteView image) {
    CalibrationTable table;
    // Only the first kCalibrationTableSize bytes are decoded. A shorter image fills only the
    // leading points, and the rest keep CalibrationTable's defaults.
    const auto points = DecodeCalibrationPoints(image.first(std::min(image.size(), kCalibrationTableSize)));
    std::copy(points.begin(), points.end(), table.points.begin());
    table.marker = ReadU16(image, 0);
    table.points[0].level = 0;
    return table;
}

// Point 0's volume is zeroed on a copy, so the caller's table is unchanged. Two tables that differ
// only in that volume give the same image.
CalibrationImage CalibrationSignatureImage(const CalibrationTable& table) {
    CalibrationTable copy = table;
    copy.points[0].volume = 0;
    return EncodeCalibrationTable(copy);
}

// ---- Relay settings ----

const std::vector<RelayAssignment>& RelayAssignments() {
    // Function-local static, built on the first call and reused afterwards.
    static const std::vector<RelayAssignment> list = MakeRelayAssignments();
    return list;
}

std::string RelayAssignmentText(std::uint8_t relayByte) {
    std::uint8_t code = relayByte & kRelayAssignmentMask;
    // Every any-channel code has bit 0x40 set, so dropping the low nibble maps a byte like 0x43 to
    // 0x40. Codes with no list entry read as "not used".
    if (code & 0x40) code &= 0x70;  // any-channel kinds carry no channel
    const auto& list = RelayAssignments();
    const auto it = std::find_if(list.begin(), list.end(),
                                 [code](const RelayAssignment& a) { return a.code == code; });
    return it != list.end() ? it->text : std::string(kNotUsed);
}

std::optional<std::uint8_t> RelayAssignmentCode(std::string_view text) {
    for (const auto& a : RelayAssignments()) {
        if (a.text == text) return a.code;
    }
    return std::nullopt;
}

std::string_view RelayActiveStateText(std::uint8_t relayByte) {
    return (relayByte & kRelayActiveHigh) ? kRelayLog1 : kRelayLog0;
}

// ---- Common settings ----

CommonBlock EncodeCommonSettings(const CommonSettings& s) {
    // Only byte 0 carries data: bit 0x01 is active mode, 0x02 is SMI output, 0x04 is calendar. The
    // decoder below ignores all other bits.
    CommonBlock block{};
    block[0] = static_cast<std::uint8_t>((s.activeMode ? 0x01 : 0) | (s.smiOutput ? 0x02 : 0) |
                                         (s.calendar ? 0x04 : 0));
    return block;
}

CommonSettings DecodeCommonSettings(ByteView block) {
    const std::uint8_t flags = ByteAt(block, 0);
    return {(flags & 0x01) != 0, (flags & 0x02) != 0, (flags & 0x04) != 0};
}

// ---- Sensor constants ----

SensorConstantsBlock EncodeSensorConstants(const SensorConstants& values) {
    Bytes out;
    out.reserve(kSensorConstantsLength);
    for (const auto& field : kSensorConstantFields) {
        // Fields are appended in table order, while the decoder reads from field.offset. The two
        // agree only if each field's offset equals the total width of the fields before it.
        const std::uint16_t stored = StoredInteger(values.*field.member, field);
        if (field.width == 1) {
            out.push_back(static_cast<std::uint8_t>(stored));
        } else {
            AppendU16(out, stored);
        }
    }
    return ToArray<kSensorConstantsLength>(out);
}

SensorConstants DecodeSensorConstants(ByteView block) {
    SensorConstants values;
    for (const auto& field : kSensorConstantFields) {
        const std::uint16_t stored = field.width == 1 ? ByteAt(block, field.offset) : ReadU16(block, field.offset);
        // Decoding divides by the same scale used for encoding, so 60 with scale 1000 reads back
        // as 0.06. A value that wrapped on encoding does not come back.
        values.*field.member = static_cast<double>(stored) / field.scale;
    }
    return values;
}

// ---- Default image ----

CalibrationTable DefaultCalibrationTable() {
    constexpr int kStepMm = 10;
    // Points 341 onward repeat the 3400 mm level and its full volume (20241), so the curve stays
    // flat once full.
    constexpr std::size_t kLastRisingPoint = 340;  // index of point 341, at 3400 mm
    CalibrationTable table;
    table.marker = kMarkerTensOfLitres;
    for (std::size_t i = 1; i < kCalibrationPointCount; ++i) {
        // Point 0 is skipped; its level slot holds the marker when encoded. Point i lies at i × 10
        // mm, so point 170 is at 1700 mm, half full.
        const int level = static_cast<int>(std::min(i, kLastRisingPoint)) * kStepMm;
        table.points[i] = {static_cast<std::uint16_t>(level), DefaultVolume(level)};
    }
    return table;
}

SettingsImage DefaultSettingsImage() {
    SettingsImage image{};
    auto put = [&image](std::size_t offset, const auto& bytes) {
        std::copy(bytes.begin(), bytes.end(), image.begin() + static_cast<std::ptrdiff_t>(offset));
    };
    const CalibrationImage table = EncodeCalibrationTable(DefaultCalibrationTable());
    const ImageBlock sensor = PadBlock(EncodeSensorConstants(SensorConstants{}));
    // Every channel gets the same default calibration table and sensor block.
    for (std::size_t c = 1; c <= kUnitChannelCount; ++c) {
        put(CalibrationTableOffset(c), table);
        put(SensorConstantsOffset(c), sensor);
    }
    RelayBlock relays;
    relays.fill(kRelayDefault);
    put(kRelayBlockOffset, PadBlock(relays));
    put(kCommonBlockOffset, PadBlock(EncodeCommonSettings(CommonSettings{})));
    return image;
}

}  // namespace qv8t::protocol
