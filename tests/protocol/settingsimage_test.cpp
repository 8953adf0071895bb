/*
 * Checks the settings image byte by byte: where each channel's calibration table and
 * sensor-constant block sit, how sensor constants turn into scaled, wrapped 16-bit integers and
 * back, how the common flag byte and relay bytes read, how a calibration table stores its marker,
 * and what the default image holds. Slice copies part of the image into Bytes so ranges compare
 * with EXPECT_EQ; it needs offset + count within the image.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "qv8t/protocol/frame.h"
#include "qv8t/protocol/settingsimage.h"

namespace qv8t::protocol {
namespace {

Bytes Slice(const SettingsImage& image, std::size_t offset, std::size_t count) {
    return Bytes(image.begin() + static_cast<std::ptrdiff_t>(offset),
                 image.begin() + static_cast<std::ptrdiff_t>(offset + count));
}

TEST(SettingsLayout, Offsets) {
    // Tables lie 9,856 / 7 = 1,408 bytes apart; channels 1 and 4 have sensor-constant blocks 384
    // bytes apart, 128 per channel, and channel 8's block ends the image.
    EXPECT_EQ(kImageSize, 12544u);
    EXPECT_EQ(CalibrationTableOffset(1), 0u);
    EXPECT_EQ(CalibrationTableOffset(8), 9856u);
    EXPECT_EQ(CalibrationTableOffset(8) + kCalibrationTableSize, kRelayBlockOffset);
    EXPECT_EQ(SensorConstantsOffset(1), 11520u);
    EXPECT_EQ(SensorConstantsOffset(4), 11904u);
    EXPECT_EQ(SensorConstantsOffset(8) + kImageBlockSize, kImageSize);
}

// ---- Sensor constants ----

TEST(SensorConstants, StoredIntegers) {
    const struct {
        double SensorConstants::*member;
        double value;
        std::size_t offset;
        std::uint16_t stored;
    } cases[] = {
        {&SensorConstants::address, 300, 0, 44},           // low 8 bits
        {&SensorConstants::address, 7.9, 0, 7},            // truncated
        {&SensorConstants::timeout, 70000, 1, 4464},       // low 16 bits
        {&SensorConstants::timeout, -1, 1, 0xFFFF},
        {&SensorConstants::ck1, 215.5, 5, 2155},
        {&SensorConstants::tc, 0.045, 13, 45},
        {&SensorConstants::tcd2, 0.06, 17, 60},            // 59.999999999999993 before rounding
        {&SensorConstants::k, 0.0999, 11, 99},             // truncated after rounding
        {&SensorConstants::cd1, 6553.61, 7, 0},            // 65536 wraps to 0
        {&SensorConstants::setPointMax, 20.99, 21, 20},
        {&SensorConstants::t01, std::numeric_limits<double>::quiet_NaN(), 3, 0},
        {&SensorConstants::setPointMin, std::numeric_limits<double>::infinity(), 19, 0},
    };
    for (const auto& c : cases) {
        SensorConstants values;
        values.*c.member = c.value;
        const auto block = EncodeSensorConstants(values);
        // Address is one byte at offset 0 and every other field is a big-endian 16-bit word; ck1
        // and cd1 are scaled by 10, tc, tcd2 and k by 1000, the rest by 1, then cut to the low
        // bits, e.g. 70000 - 65536 = 4464, while NaN and infinity store 0.
        const std::uint16_t stored = c.offset == 0 ? block[0] : ReadU16(block, c.offset);
        EXPECT_EQ(stored, c.stored) << c.value;
    }
}

TEST(SensorConstants, DefaultsAndRoundTrip) {
    const auto block = EncodeSensorConstants(SensorConstants{});
    // Offsets 1 to 24 hold twelve words: timeout 0x1B58 = 7000, ck1 0x086B = 2155 = 215.5 x 10, k
    // 0x0064 = 100 = 0.1 x 1000, and setPointAlarmMax 0x001E = 30 last.
    const Bytes expected = {0,    0x1B, 0x58, 0x0D, 0xAC, 0x08, 0x6B, 0x06, 0x40, 0x02, 0xBC, 0x00, 0x64,
                            0x00, 0x2D, 0x00, 0x32, 0x00, 0x3C, 0x00, 0x05, 0x00, 0x14, 0x00, 0x1E};
    EXPECT_EQ(Bytes(block.begin(), block.end()), expected);

    const SensorConstants back = DecodeSensorConstants(block);
    EXPECT_DOUBLE_EQ(back.timeout, 7000);
    EXPECT_DOUBLE_EQ(back.ck1, 215.5);
    EXPECT_DOUBLE_EQ(back.k, 0.1);
    EXPECT_DOUBLE_EQ(back.tcd2, 0.06);
    EXPECT_DOUBLE_EQ(back.setPointAlarmMax, 30);
    // Decoding and encoding again gives back the same 25 bytes.
    EXPECT_EQ(EncodeSensorConstants(back), block);
}

TEST(SensorConstants, DecodeOfShortBlockReadsZero) {
    const Bytes two = {9, 0x1B};
    const SensorConstants v = DecodeSensorConstants(two);
    EXPECT_DOUBLE_EQ(v.address, 9);
    // The missing low byte of timeout reads 0, so 0x1B becomes 0x1B00; fields wholly past the end
    // read 0.
    EXPECT_DOUBLE_EQ(v.timeout, 0x1B00);
    EXPECT_DOUBLE_EQ(v.setPointAlarmMax, 0);
}

// ---- Common settings ----

TEST(CommonSettings, FlagByte) {
    const auto block = EncodeCommonSettings({true, false, true});
    // The flags take bits 0, 1 and 2 in order, and the other 19 bytes of the 20-byte block stay 0;
    // higher bits, as in 0xF8, are ignored on decode, and an empty block gives the defaults.
    EXPECT_EQ(block[0], 0x05);
    EXPECT_EQ(Bytes(block.begin() + 1, block.end()), Bytes(19, 0));
    EXPECT_EQ(DecodeCommonSettings(Bytes{0x02, 0xFF}), (CommonSettings{false, true, false}));
    EXPECT_EQ(DecodeCommonSettings(Bytes{0xF8}), CommonSettings{});
    EXPECT_EQ(DecodeCommonSettings(Bytes{}), CommonSettings{});
}

// ---- Relay settings ----

TEST(RelaySettings, ByteToText) {
    const struct {
        std::uint8_t byte;
        const char* text;
        std::string_view state;
    } cases[] = {
        {0x45, "Минимум по любому каналу", kRelayLog0},
        {0x05, "Не используется.", kRelayLog0},
        {0x8F, "Не используется.", kRelayLog1},
        {0xA5, "Канал 5 \"Максимум\"", kRelayLog1},
        {0x11, "Канал 1 \"Авар. максимум\"", kRelayLog0},
        {0x38, "Канал 8 \"Минимум\"", kRelayLog0},
        {0x19, "Не используется.", kRelayLog0},  // channel 9 does not exist
        {0x30, "Не используется.", kRelayLog0},  // nor does channel 0
        {0xD3, "Максимум по любому каналу", kRelayLog1},
        {0x60, "Минимум по любому каналу (длительность срабатывания 5сек)", kRelayLog0},
        {0x7F, "Максимум по любому каналу (длительность срабатывания 5сек)", kRelayLog0},
    };
    for (const auto& c : cases) {
        // Bit 7 picks the active state, so 0x8F, 0xA5 and 0xD3 give kRelayLog1; bits 4 to 6 pick
        // the assignment: 0x1_ to 0x3_ name a channel in the low nibble, valid only 1 to 8, 0x4_
        // to 0x7_ apply to any channel whatever the low nibble, and 0x0_ is unused.
        EXPECT_EQ(RelayAssignmentText(c.byte), c.text) << int(c.byte);
        EXPECT_EQ(RelayActiveStateText(c.byte), c.state) << int(c.byte);
    }
}

TEST(RelaySettings, AssignmentListRoundTrips) {
    const auto& list = RelayAssignments();
    // 29 entries = one unused entry, three kinds for each of the 8 channels and four any-channel
    // kinds.
    ASSERT_EQ(list.size(), 29u);
    EXPECT_EQ(list.front().text, "Не используется.");
    EXPECT_EQ(list[1].text, "Канал 1 \"Авар. максимум\"");
    EXPECT_EQ(list.back().code, 0x70);
    for (const auto& entry : list) {
        EXPECT_EQ(RelayAssignmentText(entry.code), entry.text);
        EXPECT_EQ(RelayAssignmentCode(entry.text), entry.code);
    }
    EXPECT_FALSE(RelayAssignmentCode("Канал 9 \"Минимум\""));
    // MakeRelayByte sets bit 7 for the active state: 0x25 becomes 0xA5.
    EXPECT_EQ(MakeRelayByte(*RelayAssignmentCode("Канал 5 \"Максимум\""), true), 0xA5);
}

// ---- Calibration table ----

TEST(CalibrationTable, MarkerTakesPointOnesLevel) {
    CalibrationTable table;
    table.marker = CalibrationTable::MarkerFor(true);
    table.points[0] = {777, 12};
    table.points[1] = {10, 0x1234};
    table.points[351] = {3400, 20241};
    const CalibrationImage image = EncodeCalibrationTable(table);
    // The marker, 100 from MarkerFor(true), takes the two bytes of point 0's level, so 777 is
    // lost; each point is a big-endian level then volume, 4 bytes, and the last point 3400, 20241
    // is 0x0D48, 0x4F11.
    EXPECT_EQ(Bytes(image.begin(), image.begin() + 8), (Bytes{0, 100, 0, 12, 0, 10, 0x12, 0x34}));
    EXPECT_EQ(Bytes(image.end() - 4, image.end()), (Bytes{0x0D, 0x48, 0x4F, 0x11}));

    const CalibrationTable back = DecodeCalibrationTable(image);
    EXPECT_TRUE(back.TensOfLitres());
    EXPECT_EQ(back.points[0], (CalibrationPoint{0, 12}));
    EXPECT_EQ(back.points[1], table.points[1]);
    EXPECT_EQ(back.points[351], table.points[351]);

    const CalibrationImage signature = CalibrationSignatureImage(table);
    // The signature image also zeroes point 0's volume; from byte 4 on it matches the stored
    // image.
    EXPECT_EQ(Bytes(signature.begin(), signature.begin() + 4), (Bytes{0, 100, 0, 0}));
    EXPECT_TRUE(std::equal(signature.begin() + 4, signature.end(), image.begin() + 4));
}

TEST(CalibrationTable, AnyMarkerOtherThan100MeansLitres) {
    for (std::uint16_t marker : {100, 1000, 0, 7, 65535}) {
        const Bytes image = {static_cast<std::uint8_t>(marker >> 8), static_cast<std::uint8_t>(marker)};
        // Any marker other than 100 reads as litres; bytes past the short image read 0.
        const CalibrationTable t = DecodeCalibrationTable(image);  // short image: the rest reads 0
        EXPECT_EQ(t.TensOfLitres(), marker == 100) << marker;
        EXPECT_EQ(t.points[0].level, 0);
        EXPECT_EQ(t.points[351], CalibrationPoint{});
    }
}

// ---- Default image ----

TEST(DefaultSettingsImage, BlocksAndFill) {
    const SettingsImage image = DefaultSettingsImage();

    // Relay block: eight 0x80 bytes, then 0xFF fill; common block: 20 zero bytes, then 0xFF; each
    // block is 128 bytes.
    EXPECT_EQ(Slice(image, kRelayBlockOffset, 8), Bytes(8, 0x80));
    EXPECT_EQ(Slice(image, kRelayBlockOffset + 8, 120), Bytes(120, 0xFF));
    EXPECT_EQ(Slice(image, kCommonBlockOffset, 20), Bytes(20, 0));
    EXPECT_EQ(Slice(image, kCommonBlockOffset + 20, 108), Bytes(108, 0xFF));

    const auto defaults = EncodeSensorConstants(SensorConstants{});
    for (std::size_t c = 1; c <= kUnitChannelCount; ++c) {
        SCOPED_TRACE(c);
        EXPECT_EQ(Slice(image, SensorConstantsOffset(c), 25), Bytes(defaults.begin(), defaults.end()));
        // Each channel's 25 default constant bytes are padded with 0xFF to 128, and each channel's
        // table is a copy of channel 1's.
        EXPECT_EQ(Slice(image, SensorConstantsOffset(c) + 25, 103), Bytes(103, 0xFF));
        EXPECT_EQ(Slice(image, CalibrationTableOffset(c), kCalibrationTableSize),
                  Slice(image, 0, kCalibrationTableSize));
    }
}

TEST(DefaultSettingsImage, CalibrationTable) {
    const SettingsImage image = DefaultSettingsImage();
    const CalibrationTable t = DecodeCalibrationTable(ByteView(image).first(kCalibrationTableSize));

    EXPECT_EQ(t.marker, kMarkerTensOfLitres);
    EXPECT_EQ(t.points[0], (CalibrationPoint{0, 0}));
    const std::uint16_t given[] = {5, 15, 27, 42, 59, 77, 97, 119, 142, 166};
    for (std::size_t i = 0; i < std::size(given); ++i) {
        EXPECT_EQ(t.points[i + 1], (CalibrationPoint{static_cast<std::uint16_t>(10 * (i + 1)), given[i]}));
    }
    EXPECT_EQ(t.points[170], (CalibrationPoint{1700, 10120}));
    EXPECT_EQ(t.points[340], (CalibrationPoint{3400, 20241}));
    // Levels step by 10 up to 3400 with strictly rising volume; the remaining points up to the end
    // repeat the last one.
    for (std::size_t i = 1; i <= 340; ++i) {
        EXPECT_EQ(t.points[i].level, 10 * i);
        EXPECT_GT(t.points[i].volume, t.points[i - 1].volume) << "point " << i + 1;
    }
    for (std::size_t i = 341; i < kCalibrationPointCount; ++i) {
        EXPECT_EQ(t.points[i], (CalibrationPoint{3400, 20241})) << "point " << i + 1;
    }
}

}  // namespace
}  // namespace qv8t::protocol
