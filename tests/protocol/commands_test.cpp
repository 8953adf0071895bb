/*
 * Checks the unit protocol's byte layer: the CRC-16/ARC routine, each request builder's exact
 * bytes, each answer parser's acceptance rules and decoded values, and the texts built from status
 * masks, clocks and unit info. Request builders are compared without a check byte; WithLrc is
 * applied only to measure full frame sizes. Answers are made by Message, which prepends a fixed
 * byte and the code and appends the LRC, so every parser receives a complete frame. ParserCases
 * turns each parser into an accepted-or-not predicate, so one loop can probe truncation, padding,
 * wrong code and empty input for all of them.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string_view>

#include "qv8t/protocol/commands.h"
#include "qv8t/protocol/crc16.h"
#include "testbytes.h"

namespace qv8t::protocol {
namespace {

using test::WithLrc;

// Copies the characters as raw bytes, with no terminator, so the CRC sees exactly the visible
// text.
Bytes Text(std::string_view s) { return Bytes(s.begin(), s.end()); }

TEST(Crc16Arc, CheckValues) {
    // CRC-16/ARC starts from zero, so empty input must give 0; "123456789" gives the standard
    // check value.
    EXPECT_EQ(Crc16Arc(Text("abc")), 0x9738);
    EXPECT_EQ(Crc16Arc(Text("123456789")), 0xBB3D);
    EXPECT_EQ(Crc16Arc(Bytes{}), 0x0000);
}

TEST(Requests, ByteLayoutOfEachCode) {
    constexpr std::uint8_t a = 101;
    const struct {
        // Only the request prefix differs per case; every expected vector starts with the address
        // and then the command code.
        Bytes built, expected;
    } cases[] = {
        {BuildStatusRequest(a), {a, 50}},
        {BuildStartStopRequest(a, true), {a, 51, 255}},
        {BuildStartStopRequest(a, false), {a, 51, 0}},
        {BuildReadSensorConstantsRequest(a, 3), {a, 54, 3}},
        {BuildSensorConstantsSignatureRequest(a, 7), {a, 55, 7}},
        {BuildReadCalibrationBlockRequest(a, 2, 11), {a, 60, 2, 11}},
        {BuildCalibrationSignatureRequest(a, 8), {a, 61, 8}},
        {BuildWriteCommonSettingsRequest(a, {true, false, true}),
         {a, 65, 0x05, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
        {BuildReadCommonSettingsRequest(a), {a, 66}},
        {BuildCommonSettingsSignatureRequest(a), {a, 67}},
        {BuildWriteRelaySettingsRequest(a, {0x80, 0x81, 0xA5, 0x45, 0, 0, 0, 0x70}),
         {a, 68, 0x80, 0x81, 0xA5, 0x45, 0, 0, 0, 0x70}},
        {BuildReadRelaySettingsRequest(a), {a, 69}},
        {BuildRelaySettingsSignatureRequest(a), {a, 70}},
        {BuildResetRequest(a), {a, 72}},
        {BuildActiveModeRequest(a, true), {a, 76, 255}},
        {BuildActiveModeRequest(a, false), {a, 76, 0}},
        {BuildSetClockRequest(a, {5, 7, 9, 3, 4, 12}), {a, 77, 5, 7, 9, 3, 4, 12, 0, 0}},
        {BuildReadClockRequest(a), {a, 78}},
        {BuildUnitInfoRequest(a), {a, 81}},
        {BuildChangeAddressRequest(a, 50), {a, 82, 50}},
        {BuildReadImageBlockRequest(a, 97), {a, 87, 97}},
        {BuildImageSignatureRequest(a), {a, 88}},
        {BuildClientCommandRequest(a, 4, 9), {a, 99, 4, 9}},
    };
    // The code byte is streamed on failure so the failing case can be named, since all cases share
    // one address.
    for (const auto& c : cases) EXPECT_EQ(c.built, c.expected) << int(c.expected[1]);
}

TEST(Requests, WriteSensorConstantsCarriesIndexAndBlock) {
    SensorConstantsBlock block;
    for (std::size_t i = 0; i < block.size(); ++i) block[i] = static_cast<std::uint8_t>(i + 1);
    const Bytes r = BuildWriteSensorConstantsRequest(101, 3, block);
    // 28 is 3 header bytes (address, code 53, index) followed by the 25-byte constants block.
    ASSERT_EQ(r.size(), 28u);
    EXPECT_EQ(Bytes(r.begin(), r.begin() + 3), (Bytes{101, 53, 3}));
    EXPECT_EQ(Bytes(r.begin() + 3, r.end()), Bytes(block.begin(), block.end()));
}

TEST(Requests, CalibrationBlocksCarryTheirPointsAndTheMarker) {
    CalibrationTable table;
    table.marker = kMarkerTensOfLitres;
    for (std::size_t i = 0; i < kCalibrationPointCount; ++i) {
        table.points[i] = {static_cast<std::uint16_t>(1000 + i), static_cast<std::uint16_t>(i)};
    }
    const Bytes first = BuildWriteCalibrationBlockRequest(101, 2, 1, table).value();
    // 132 bytes from the builder are 4 header bytes (address, code 59, channel, block) plus 32
    // points of 4 bytes; the LRC makes 133.
    ASSERT_EQ(WithLrc(first).size(), 133u);  // the largest request
    // Point 1 carries the marker whatever its level; point 2 follows.
    EXPECT_EQ(Bytes(first.begin(), first.begin() + 12), (Bytes{101, 59, 2, 1, 0, 100, 0, 0, 0x03, 0xE9, 0, 1}));

    const Bytes last = BuildWriteCalibrationBlockRequest(101, 2, 11, table).value();
    ASSERT_EQ(last.size(), 132u);
    // Block 11 holds points 321..352; point 352 is index 351.
    EXPECT_EQ(Bytes(last.begin() + 4, last.begin() + 8), (Bytes{0x05, 0x28, 0x01, 0x40}));  // 1320, 320
    EXPECT_EQ(Bytes(last.end() - 4, last.end()), (Bytes{0x05, 0x47, 0x01, 0x5F}));         // 1351, 351

    // Block numbers run from 1 to 11, so 0 and 12 yield no request.
    EXPECT_FALSE(BuildWriteCalibrationBlockRequest(101, 2, 0, table));
    EXPECT_FALSE(BuildWriteCalibrationBlockRequest(101, 2, 12, table));
}

TEST(Requests, ImageBlocks) {
    SettingsImage image;
    // Every byte holds the number of the block it falls in, so a block's payload shows which slice
    // of the image was taken.
    for (std::size_t i = 0; i < image.size(); ++i) image[i] = static_cast<std::uint8_t>(i / kImageBlockSize);
    const Bytes last = BuildWriteImageBlockRequest(101, 97, image).value();
    ASSERT_EQ(WithLrc(last).size(), 132u);
    EXPECT_EQ(Bytes(last.begin(), last.begin() + 3), (Bytes{101, 86, 97}));
    // Block 97 is 128 bytes all equal to 97; blocks are numbered from 0, so 98 is past the end and
    // is refused.
    EXPECT_EQ(Bytes(last.begin() + 3, last.end()), Bytes(128, 97));
    EXPECT_FALSE(BuildWriteImageBlockRequest(101, 98, image));
}

// ---- Answers ----

// One well-formed answer of minimal length per parser, and the parser reduced to "accepted?".
struct ParserCase {
    // Label used in SCOPED_TRACE to tell which parser failed.
    const char* name;
    Bytes minimal;  // LRC included
    std::function<bool(ByteView)> accepts;
    // True when the parser refuses any bytes beyond the minimal payload; only code 54 sets it.
    bool exactLength = false;
};

// Example: code 50 with payload {1} becomes {0xE1, 50, 1} followed by its LRC.
Bytes Message(std::uint8_t code, Bytes payload) {
    payload.insert(payload.begin(), {0xE1, code});
    return WithLrc(payload);
}

std::vector<ParserCase> ParserCases() {
    // Each lambda differs in type, so `has` wraps each one into the common
    // std::function<bool(ByteView)> form.
    auto has = [](auto parse) { return [parse](ByteView m) { return parse(m).has_value(); }; };
    return {
        {"50", Message(50, {1}), has(ParseStatusAnswer)},
        {"51", Message(51, {255}), has(ParseStartStopAnswer)},
        {"54", Message(54, Bytes(26, 1)), has(ParseSensorConstantsAnswer), true},
        {"55", Message(55, {1, 2, 3}), has([](ByteView m) { return ParseChannelSignatureAnswer(m, 55); })},
        {"60", Message(60, {1, 1}), has(ParseCalibrationBlockAnswer)},
        {"61", Message(61, {1, 2, 3}), has([](ByteView m) { return ParseChannelSignatureAnswer(m, 61); })},
        {"66", Message(66, {5}), has(ParseCommonSettingsAnswer)},
        {"67", Message(67, {1, 2}), has([](ByteView m) { return ParseSignatureAnswer(m, 67); })},
        {"69", Message(69, Bytes(8, 0x80)), has(ParseRelaySettingsAnswer)},
        {"70", Message(70, {1, 2}), has([](ByteView m) { return ParseSignatureAnswer(m, 70); })},
        {"78", Message(78, {5, 7, 9, 3, 4, 12}), has(ParseClockAnswer)},
        {"81", Message(81, Bytes(23, '0')), has(ParseUnitInfoAnswer)},
        {"86", Message(86, {5}), has(ParseImageBlockWrittenAnswer)},
        {"87", Message(87, Bytes(129, 3)), has(ParseImageBlockAnswer)},
        {"88", Message(88, {1, 2}), has([](ByteView m) { return ParseSignatureAnswer(m, 88); })},
        {"181", Message(181, {0x20}), has(ParseRejectionAnswer)},
    };
}

TEST(Answers, AcceptOnlyTheirCodeAndLength) {
    for (const auto& c : ParserCases()) {
        SCOPED_TRACE(c.name);
        Bytes m = c.minimal;
        EXPECT_TRUE(c.accepts(m));
        // Dropping the last byte removes the LRC, so a frame one byte short must be refused.
        EXPECT_FALSE(c.accepts(ByteView(m).first(m.size() - 1)));
        Bytes longer = m;
        // The zero goes in before the final byte so the LRC stays last; only exact-length parsers
        // must refuse the longer frame.
        longer.insert(longer.end() - 1, 0);
        EXPECT_EQ(c.accepts(longer), !c.exactLength);
        // 52 belongs to none of the listed parsers, so every parser must refuse the changed code.
        m[1] = 52;
        EXPECT_FALSE(c.accepts(m));
        EXPECT_FALSE(c.accepts(ByteView{}));
    }
}

TEST(Answers, SignatureParsersRefuseCodesNotTheirs) {
    // Each signature family checks that the requested code belongs to it: 55 is a channel
    // signature and 67 a plain one.
    EXPECT_FALSE(ParseSignatureAnswer(Message(55, {1, 2}), 55));
    EXPECT_FALSE(ParseChannelSignatureAnswer(Message(67, {1, 2, 3}), 67));
}

TEST(Answers, Values) {
    EXPECT_EQ(ParseStatusAnswer(Message(50, {0x05})), 0x05);
    EXPECT_EQ(ParseStartStopAnswer(Message(51, {7})), 7);

    Bytes block(25);
    for (std::size_t i = 0; i < block.size(); ++i) block[i] = static_cast<std::uint8_t>(0x40 + i);
    Bytes payload54 = {3};
    payload54.insert(payload54.end(), block.begin(), block.end());
    const auto sc = ParseSensorConstantsAnswer(Message(54, payload54));
    ASSERT_TRUE(sc);
    EXPECT_EQ(sc->channelIndex, 3);
    EXPECT_EQ(Bytes(sc->block.begin(), sc->block.end()), block);

    const auto sig55 = ParseChannelSignatureAnswer(Message(55, {6, 0x97, 0x38}), 55);
    ASSERT_TRUE(sig55);
    EXPECT_EQ(sig55->channel, 6);
    // Signatures are big-endian: bytes 0x97 0x38 give 0x9738.
    EXPECT_EQ(sig55->signature, 0x9738);

    EXPECT_EQ(ParseSignatureAnswer(Message(88, {0xBB, 0x3D}), 88), 0xBB3D);
    // Bits 0 and 2 of 0x05 give {true, false, true}; the extra 0xFF shows trailing bytes are
    // ignored.
    EXPECT_EQ(ParseCommonSettingsAnswer(Message(66, {0x05, 0xFF})), (CommonSettings{true, false, true}));
    EXPECT_EQ(ParseRelaySettingsAnswer(Message(69, {0x80, 0x45, 0x8F, 0, 1, 2, 3, 4})),
              (RelayBlock{0x80, 0x45, 0x8F, 0, 1, 2, 3, 4}));
    EXPECT_EQ(ParseClockAnswer(Message(78, {5, 7, 9, 3, 4, 12})), (ClockBlock{5, 7, 9, 3, 4, 12}));
    EXPECT_EQ(ParseImageBlockWrittenAnswer(Message(86, {98})), 98);
    EXPECT_EQ(ParseRejectionAnswer(Message(181, {kRejectUnsupportedFormat})), kRejectUnsupportedFormat);

    Bytes payload87 = {12};
    payload87.resize(129, 0xAA);
    const auto image = ParseImageBlockAnswer(Message(87, payload87));
    ASSERT_TRUE(image);
    EXPECT_EQ(image->blockNumber, 12);
    ImageBlock expected;
    expected.fill(0xAA);
    EXPECT_EQ(image->bytes, expected);
}

TEST(Answers, CalibrationBlockTakesWholePointsUpTo32) {
    const struct {
        std::size_t payloadBytes, points;
    } cases[] = {{128, 32}, {8, 2}, {10, 2}, {140, 32}, {0, 0}};
    for (const auto& c : cases) {
        Bytes payload = {4, 2};
        for (std::size_t i = 0; i < c.payloadBytes; ++i) payload.push_back(static_cast<std::uint8_t>(i));
        const auto a = ParseCalibrationBlockAnswer(Message(60, payload));
        ASSERT_TRUE(a);
        EXPECT_EQ(a->channelNumber, 4);
        EXPECT_EQ(a->blockNumber, 2);
        ASSERT_EQ(a->points.size(), c.points) << c.payloadBytes;
        if (!a->points.empty()) {
            // Payload bytes 0,1,2,3 form the first point as big-endian pairs 0x0001 and 0x0203.
            EXPECT_EQ(a->points[0], (CalibrationPoint{0x0001, 0x0203}));
        }
    }
}

TEST(Answers, UnitInfoAndItsText) {
    Bytes payload = {5, 3, 21, 7};
    const Bytes id = Text("ABC.DEF.GHI.JKL.MNO");
    payload.insert(payload.end(), id.begin(), id.end());
    const auto info = ParseUnitInfoAnswer(Message(81, payload));
    ASSERT_TRUE(info);
    EXPECT_EQ(info->id, "ABC.DEF.GHI.JKL.MNO");
    EXPECT_EQ(UnitInfoText(*info),
              "Дата прошивки: 05.03.21  | Версия ПО: 7  | ID прошивки: ABC.DEF.GHI.JKL.MNO"
              "  | Файл прошивки: ABCDEFGHIJKLMNO.a90");
}

TEST(Texts, StatusMask) {
    EXPECT_EQ(StatusMaskText(0), "ЖТР не опрашивает измерительные каналы");
    EXPECT_EQ(StatusMaskText(255), "В ЖТР разрешен опрос всех измерительных каналов");
    // Bit n stands for channel n+1, and each number is followed by a space, so 0x05 ends in "1 3
    // ".
    EXPECT_EQ(StatusMaskText(0x05), "В ЖТР разрешен опрос измерительного канала 1 3 ");
    EXPECT_EQ(StatusMaskText(0x80), "В ЖТР разрешен опрос измерительного канала 8 ");
}

TEST(Texts, UnitClock) {
    // The block is ordered seconds, minutes, hours, day, month, year after 2000: {5,7,9,3,4,12}
    // gives 03.04.2012 09:07:05.
    EXPECT_EQ(UnitClockText({5, 7, 9, 3, 4, 12}), "03.04.2012  09:07:05");
    EXPECT_EQ(UnitClockText({59, 59, 23, 31, 12, 99}), "31.12.2099  23:59:59");
}

}  // namespace
}  // namespace qv8t::protocol
