// The unit's whole configuration: the 12,544-byte settings image (also the configurator's
// settings file), and the blocks inside it: calibration tables, relay settings, common settings
// and sensor constants, each with its encoding to and from typed values.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "qv8t/protocol/frame.h"

namespace qv8t::protocol {

// ---- Layout ---------------------------------------------------------------------------------

inline constexpr std::size_t kUnitChannelCount = 8;
inline constexpr std::size_t kImageBlockSize = 128;
inline constexpr std::size_t kImageBlockCount = 98;
inline constexpr std::size_t kImageSize = kImageBlockSize * kImageBlockCount;  // 12,544
inline constexpr std::uint8_t kLastImageBlock = kImageBlockCount - 1;           // 97

inline constexpr std::size_t kCalibrationPointCount = 352;
inline constexpr std::size_t kCalibrationPointSize = 4;  // level, volume
inline constexpr std::size_t kCalibrationTableSize = kCalibrationPointCount * kCalibrationPointSize;
inline constexpr std::size_t kCalibrationBlockPoints = 32;
inline constexpr std::size_t kCalibrationBlockCount = 11;
inline constexpr std::size_t kCalibrationBlockSize = kCalibrationBlockPoints * kCalibrationPointSize;

inline constexpr std::size_t kRelayBlockOffset = 11264;
inline constexpr std::size_t kRelayBlockLength = 8;
inline constexpr std::size_t kCommonBlockOffset = 11392;
inline constexpr std::size_t kCommonBlockLength = 20;
inline constexpr std::size_t kSensorConstantsLength = 25;
inline constexpr std::uint8_t kBlockFill = 0xFF;

// Channel numbers c = 1..8.
constexpr std::size_t CalibrationTableOffset(std::size_t c) { return (c - 1) * kCalibrationTableSize; }
constexpr std::size_t SensorConstantsOffset(std::size_t c) { return kCommonBlockOffset + c * kImageBlockSize; }

using SettingsImage = std::array<std::uint8_t, kImageSize>;
using ImageBlock = std::array<std::uint8_t, kImageBlockSize>;

// The block as the PC stores it: `content` followed by 0xFF fill up to 128 bytes (content longer
// than a block is cut).
ImageBlock PadBlock(ByteView content);

// ---- Calibration table ----------------------------------------------------------------------

inline constexpr std::uint16_t kMarkerTensOfLitres = 100;
inline constexpr std::uint16_t kMarkerLitres = 1000;

struct CalibrationPoint {
    std::uint16_t level = 0;   // mm
    std::uint16_t volume = 0;  // litres or tens of litres
    friend bool operator==(const CalibrationPoint&, const CalibrationPoint&) = default;
};

struct CalibrationTable {
    // The level field of point 1 as stored: 100 means tens of litres, any other value litres.
    std::uint16_t marker = kMarkerLitres;
    // points[0] is point 1; its level is shown as 0 and replaced by the marker when encoded.
    std::array<CalibrationPoint, kCalibrationPointCount> points{};

    bool TensOfLitres() const { return marker == kMarkerTensOfLitres; }
    static std::uint16_t MarkerFor(bool tensOfLitres) {
        return tensOfLitres ? kMarkerTensOfLitres : kMarkerLitres;
    }
};

using CalibrationImage = std::array<std::uint8_t, kCalibrationTableSize>;

// 1,408 bytes: level and volume of every point, the marker in point 1's level field.
CalibrationImage EncodeCalibrationTable(const CalibrationTable& table);
// Points a short image does not hold whole read as 0. points[0].level becomes 0.
CalibrationTable DecodeCalibrationTable(ByteView image);
// The image whose CRC the unit returns for code 61: point 1's volume does not take part (0).
CalibrationImage CalibrationSignatureImage(const CalibrationTable& table);
// As many whole points as `bytes` holds (level, volume, high byte first).
std::vector<CalibrationPoint> DecodeCalibrationPoints(ByteView bytes);

// ---- Relay settings -------------------------------------------------------------------------

using RelayBlock = std::array<std::uint8_t, kRelayBlockLength>;

inline constexpr std::uint8_t kRelayActiveHigh = 0x80;  // bit 7: active state "Лог 1"
inline constexpr std::uint8_t kRelayAssignmentMask = 0x7F;
inline constexpr std::uint8_t kRelayNotUsed = 0x00;
inline constexpr std::uint8_t kRelayDefault = kRelayActiveHigh | kRelayNotUsed;  // 0x80

struct RelayAssignment {
    std::uint8_t code;  // bits 6..0 of the relay byte
    std::string text;   // UTF-8
};
// The 29 entries of the assignment list in the order the user picks from: "Не используется.",
// then per channel 1..8 alarm maximum, maximum, minimum, then the four any-channel entries.
const std::vector<RelayAssignment>& RelayAssignments();

// Text of a relay byte's bits 6..0: bits 6..4 = 0 -> "Не используется."; bit 6 set -> the
// any-channel entry of bits 6..4 (low bits ignored); kinds 1..3 name channel bits 3..0. A kind 1..3
// byte whose channel is outside 1..8 has no entry in the list and reads "Не используется.".
std::string RelayAssignmentText(std::uint8_t relayByte);
// Code of a list text; nullopt when the text is not in the list.
std::optional<std::uint8_t> RelayAssignmentCode(std::string_view text);

inline constexpr std::string_view kRelayLog1 = "Лог 1";
inline constexpr std::string_view kRelayLog0 = "Лог 0";
std::string_view RelayActiveStateText(std::uint8_t relayByte);
inline std::uint8_t MakeRelayByte(std::uint8_t assignmentCode, bool activeHigh) {
    return static_cast<std::uint8_t>((assignmentCode & kRelayAssignmentMask) |
                                     (activeHigh ? kRelayActiveHigh : 0));
}

// ---- Common settings ------------------------------------------------------------------------

struct CommonSettings {
    bool activeMode = false;  // bit 0 of the first byte (word 0x0100)
    bool smiOutput = false;   // bit 1 (0x0200): output for the ОВЕН СМИ-1 indicator
    bool calendar = false;    // bit 2 (0x0400): the unit's built-in calendar
    friend bool operator==(const CommonSettings&, const CommonSettings&) = default;
};
using CommonBlock = std::array<std::uint8_t, kCommonBlockLength>;

CommonBlock EncodeCommonSettings(const CommonSettings& settings);
// Judged by the first byte only; an empty view gives all flags clear.
CommonSettings DecodeCommonSettings(ByteView block);

// ---- Sensor constants -----------------------------------------------------------------------

// Display values (stored integer / scale) of one channel's block.
struct SensorConstants {
    double address = 0;          // network address of the main sensor
    double timeout = 7000;       // sensor answer timeout, ms
    double t01 = 3500;           // period of the main sensor
    double ck1 = 215.5;
    double cd1 = 160;            // pF
    double cd2 = 70;             // pF
    double k = 0.1;              // transfer coefficient
    double tc = 0.045;
    double tcd1 = 0.05;
    double tcd2 = 0.06;
    double setPointMin = 5;      // %
    double setPointMax = 20;     // %
    double setPointAlarmMax = 30;  // %
};

struct SensorConstantField {
    double SensorConstants::*member;
    std::size_t offset;        // in the 25-byte block
    std::size_t width;         // 1 or 2 bytes
    int scale;                 // stored = display * scale
    bool roundTo15Digits;      // scaled fields: display * scale rounded to 15 significant digits first
    std::string_view caption;  // row caption shown to the user
};
// The 13 fields in block order (which is also the order of the dialog rows).
inline constexpr std::array<SensorConstantField, 13> kSensorConstantFields{{
    {&SensorConstants::address, 0, 1, 1, false, "Сетевой адрес основного датчика"},
    {&SensorConstants::timeout, 1, 2, 1, false, "Время ожидания ответа от датчика, мс"},
    {&SensorConstants::t01, 3, 2, 1, true, "T01, период основного датчика"},
    {&SensorConstants::ck1, 5, 2, 10, true, "CK1 основного датчика"},
    {&SensorConstants::cd1, 7, 2, 10, true, "CD1, эл. емкость электрода основного датчика, пФ"},
    {&SensorConstants::cd2, 9, 2, 10, true, "CD2, эл. емкость электрода компенсационного датчика, пФ"},
    {&SensorConstants::k, 11, 2, 1000, true, "К, передаточный кэффициент, у.е."},
    {&SensorConstants::tc, 13, 2, 1000, true, "TC, Коэффициент температурной коррекции С"},
    {&SensorConstants::tcd1, 15, 2, 1000, true, "TCD1, Коэффициент температурной коррекции СD1"},
    {&SensorConstants::tcd2, 17, 2, 1000, true, "TCD2, Коэффициент температурной коррекции СD2"},
    {&SensorConstants::setPointMin, 19, 2, 1, false, "Уставка минимум, %"},
    {&SensorConstants::setPointMax, 21, 2, 1, false, "Уставка максимум, %"},
    {&SensorConstants::setPointAlarmMax, 23, 2, 1, false, "Уставка аварийный максимум, %"},
}};

using SensorConstantsBlock = std::array<std::uint8_t, kSensorConstantsLength>;

// Each field: display value (times scale, rounded to 15 significant digits for the scaled fields),
// truncated toward zero, low 8/16 bits. 300 -> 44 (address), 70000 -> 4464 (timeout),
// 215.5 -> 2155, 0.06 -> 60. NaN and infinities store 0.
SensorConstantsBlock EncodeSensorConstants(const SensorConstants& values);
// Unsigned stored values divided by their scale; missing bytes read as 0.
SensorConstants DecodeSensorConstants(ByteView block);

// ---- Default image --------------------------------------------------------------------------

// The calibration table written to a new settings file: tens of litres, levels 0, 10 .. 3400 mm.
CalibrationTable DefaultCalibrationTable();
// What the configurator writes when it finds no settings file for a unit.
SettingsImage DefaultSettingsImage();

}  // namespace qv8t::protocol
