/*
 * Checks the measurement layer: how an answer's length picks its form, how packed temperatures
 * become tenths of a degree, where an answer's clock sits, and how direct and packed unit answers
 * are rebuilt into the relayed message that carries the server's clock and a ten-character name.
 * Answer fills each byte with its own index, so an expected Range(a, b) names exactly which answer
 * bytes a builder copied and where they went. Builders return relayed messages without their LRC;
 * WithLrc adds one before a MeasurementView reads them.
 */
#include <gtest/gtest.h>

#include <numeric>

#include "qv8t/protocol/measurement.h"
#include "testbytes.h"

namespace qv8t::protocol {
namespace {

using test::WithLrc;

const ClockBlock kServerClock{1, 2, 3, 4, 5, 26};
const auto kName = MakeRelayName("Tank 7");
constexpr std::uint8_t kRow = 17;

// A unit answer of length n (LRC included) whose byte k is k, with the given address, code 52 and
// state; the LRC is correct.
Bytes Answer(std::size_t n, std::uint8_t state) {
    // b holds n - 1 bytes and WithLrc appends the last one; n must be at least 5 so that b[3]
    // exists, as in Answer(5, 1).
    Bytes b(n - 1);
    std::iota(b.begin(), b.end(), std::uint8_t{0});
    // Bytes 0, 1 and 3 break the index pattern; the relayed forms never show 0x65 because they
    // start with 0xFF.
    b[0] = 0x65;
    b[1] = kCodeMeasurement;
    b[3] = state;
    return WithLrc(b);
}

Bytes Cat(std::initializer_list<Bytes> parts) {
    Bytes out;
    for (const auto& p : parts) out.insert(out.end(), p.begin(), p.end());
    return out;
}
Bytes Range(std::uint8_t from, std::uint8_t to) {  // from..to inclusive
    Bytes out;
    // An int counter, so a range ending at 255 still stops; a uint8_t counter would wrap to 0 and
    // never pass `to`.
    for (int v = from; v <= to; ++v) out.push_back(static_cast<std::uint8_t>(v));
    return out;
}
Bytes ClockBytes(const ClockBlock& c) {
    // Copying the six clock bytes into Bytes lets them go into a Cat or be compared with
    // EXPECT_EQ.
    const auto six = c.ToBytes();
    return Bytes(six.begin(), six.end());
}
const Bytes kNameBytes(kName.begin(), kName.end());

TEST(Measurement, ClassifiesByDecodedLength) {
    const struct {
        std::size_t n;
        AnswerForm form;
    } cases[] = {{0, AnswerForm::None},    {5, AnswerForm::None},    {6, AnswerForm::Direct},
                 {12, AnswerForm::Direct}, {13, AnswerForm::None},   {58, AnswerForm::Packed},
                 {60, AnswerForm::None},   {63, AnswerForm::Direct}, {64, AnswerForm::Packed},
                 {69, AnswerForm::Direct}, {79, AnswerForm::None}};
    // Only the listed lengths are pinned: 6, 12, 63 and 69 read as direct, 58 and 64 as packed,
    // and the neighbours 5, 13, 60 and 79 as none, so shifting any length bound shows here.
    for (const auto& c : cases) EXPECT_EQ(ClassifyAnswer(c.n), c.form) << c.n;
}

TEST(Measurement, PackedTemperatureConversion) {
    const struct {
        std::uint8_t lo, hi;
        std::int16_t tenths;
    } cases[] = {
        {0x91, 0x01, 250},    // 25.0625 degrees
        {0xF8, 0xFF, -4},     // -0.5 read as one's complement: -0.4375
        {0x60, 0xFE, -259},   // -26.0 comes out as -25.9375
        {0x08, 0x00, 5},      // 0.5
        {0x00, 0x00, 0},
        {0x00, 0x08, -1280},  // the whole part is an 8-bit signed number
    };
    // Each expected value is the raw little-endian word in sixteenths of a degree, times ten and
    // cut toward zero: 0x0191 = 401 gives 25.0625, so 250, and -25.9375 gives -259.
    for (const auto& c : cases) {
        EXPECT_EQ(ConvertPackedTemperature(c.lo, c.hi), c.tenths) << int(c.lo) << "," << int(c.hi);
    }
}

TEST(Measurement, AnswerClockOfEachForm) {
    const struct {
        std::size_t n, offset;
    } carrying[] = {{12, 5}, {69, 62}, {64, 57}};
    for (const auto& c : carrying) {
        Bytes m = Answer(c.n, 0);
        const auto clock = AnswerClock(m);
        ASSERT_TRUE(clock) << c.n;
        // With byte k holding k, the clock is the six bytes just before the LRC: 5..10 of 12
        // bytes, 62..67 of 69, 57..62 of 64.
        EXPECT_EQ(ClockBytes(*clock), Range(static_cast<std::uint8_t>(c.offset),
                                            static_cast<std::uint8_t>(c.offset + 5)));
    }
    for (std::size_t n : {6u, 11u, 58u, 63u, 0u}) EXPECT_FALSE(AnswerClock(Bytes(n, 1))) << n;
}

TEST(Measurement, ClockRange) {
    // Fields run second, minute, hour, day, month, year; these are the largest accepted values,
    // and each later case pushes one field one past its limit or to zero.
    EXPECT_TRUE((ClockBlock{59, 59, 23, 31, 12, 99}.InRange()));
    EXPECT_TRUE((ClockBlock{0, 0, 0, 1, 1, 0}.InRange()));
    // A calendar of zeros is no date: day 0 and month 0 are out of range too.
    EXPECT_FALSE((ClockBlock{0, 0, 0, 0, 0, 0}.InRange()));
    EXPECT_FALSE((ClockBlock{0, 0, 0, 0, 1, 0}.InRange()));
    EXPECT_FALSE((ClockBlock{0, 0, 0, 1, 0, 0}.InRange()));
    EXPECT_FALSE((ClockBlock{60, 0, 0, 1, 1, 0}.InRange()));
    EXPECT_FALSE((ClockBlock{0, 60, 0, 1, 1, 0}.InRange()));
    EXPECT_FALSE((ClockBlock{0, 0, 24, 1, 1, 0}.InRange()));
    EXPECT_FALSE((ClockBlock{0, 0, 0, 32, 1, 0}.InRange()));
    EXPECT_FALSE((ClockBlock{0, 0, 0, 1, 13, 0}.InRange()));
    EXPECT_FALSE((ClockBlock{0, 0, 0, 1, 1, 100}.InRange()));
}

TEST(Measurement, RelayNameIsCutAndPadded) {
    const auto shortName = MakeRelayName("AB");
    EXPECT_EQ(std::string(shortName.begin(), shortName.end()), "AB        ");
    const auto longName = MakeRelayName("0123456789XYZ");
    EXPECT_EQ(std::string(longName.begin(), longName.end()), "0123456789");
}

TEST(Measurement, PackedToRelayed) {
    Bytes b = Answer(kPackedLength, 0);
    // The LRC is dropped before bytes 5 and 29..38 are edited, so WithLrc can compute a fresh one.
    b.pop_back();
    b[5] = 0xFF;
    const Bytes temps = {0x91, 0x01, 0xF8, 0xFF, 0x00, 0x00, 0x08, 0x00, 0x60, 0xFE};
    std::copy(temps.begin(), temps.end(), b.begin() + 29);
    b = WithLrc(b);

    // The relayed form starts with 0xFF, the code, answer bytes 2 and 3 and the row in place of
    // the unit's channel; temperatures come back as big-endian tenths, e.g. raw 0x0191 becomes
    // 0x00FA = 250 and raw 0xFE60 becomes 0xFEFD = -259.
    const Bytes expected = Cat({
        {0xFF, kCodeMeasurement, 2, 0, kRow},
        {0x7F, 0x00},  // (0xFF & 0x1F) | 0x60; sensor type 0
        Range(6, 12),
        Range(55, 56),
        Range(13, 28),
        {0x00, 0xFA, 0xFF, 0xFC, 0x00, 0x00, 0x00, 0x05, 0xFE, 0xFD},
        {0, 0, 0, 0},
        Range(39, 54),
        ClockBytes(kServerClock),
        kNameBytes,
    });
    EXPECT_EQ(BuildRelayedFromPacked(b, kRow, kServerClock, kName), expected);

    const Bytes relayed = WithLrc(expected);
    const MeasurementView view(relayed);
    // Since answer byte k holds k, each expected value names the answer bytes the field came from:
    // MainValue from 21 and 22, Period1 from 39 and 40, QuantityType from 51.
    EXPECT_EQ(view.LimitFlags(), 6);
    EXPECT_EQ(view.MainValue(), (21 << 8) | 22);
    EXPECT_EQ(view.T1(), 250);
    EXPECT_EQ(view.T2(), -4);
    EXPECT_EQ(view.Period1(), (39 << 8) | 40);
    EXPECT_EQ(view.CS1(), (45 << 8) | 46);
    EXPECT_EQ(view.CS2(), (47 << 8) | 48);
    EXPECT_EQ(view.QuantityType(), 51);
}

TEST(Measurement, PackedStateAnswerGivesStateForm) {
    // A nonzero state gives the short state form of header, server clock and name, 21 bytes before
    // the LRC; the clock the answer itself carries is not used.
    const Bytes expected = Cat({{0xFF, kCodeMeasurement, 2, 4, kRow}, ClockBytes(kServerClock), kNameBytes});
    EXPECT_EQ(BuildRelayedFromPacked(Answer(kPackedClockLength, 4), kRow, kServerClock, kName), expected);
}

TEST(Measurement, DirectToRelayed) {
    // Measurement with and without the unit's clock: bytes 2..61 carried, clock and name placed.
    const Bytes measurement =
        Cat({{0xFF, kCodeMeasurement, 2, 0, kRow}, Range(5, 61), ClockBytes(kServerClock), kNameBytes});
    // Both lengths relay bytes 5..61 unchanged; for 69 the unit's clock at 62..67 is replaced by
    // kServerClock, so the two results are equal.
    EXPECT_EQ(BuildRelayedFromDirect(Answer(63, 0), kRow, kServerClock, kName), measurement);
    EXPECT_EQ(BuildRelayedFromDirect(Answer(69, 0), kRow, kServerClock, kName), measurement);

    // A 12-byte answer with state 0: its bytes (the LRC at 11 included) are carried, the rest is zero.
    const Bytes shortAnswer = Answer(12, 0);
    // The 12-byte answer supplies bytes 5..11, and 50 zero bytes pad the data part to the same 62
    // bytes the long forms have.
    const Bytes shortMeasurement = Cat({{0xFF, kCodeMeasurement, 2, 0, kRow}, Range(5, 10), {shortAnswer[11]},
                                        Bytes(50, 0), ClockBytes(kServerClock), kNameBytes});
    EXPECT_EQ(BuildRelayedFromDirect(shortAnswer, kRow, kServerClock, kName), shortMeasurement);

    const Bytes state = Cat({{0xFF, kCodeMeasurement, 2, 1, kRow}, ClockBytes(kServerClock), kNameBytes});
    // With state 1, every direct length, the shortest one of 6 included, reduces to the state
    // form.
    for (std::size_t n : {6u, 12u, 63u, 69u}) {
        EXPECT_EQ(BuildRelayedFromDirect(Answer(n, 1), kRow, kServerClock, kName), state) << n;
    }
}

TEST(Measurement, NotAMeasurementGivesNothing) {
    // Builders return an empty vector for a length outside their form, a too-short answer or a
    // code other than kCodeMeasurement.
    EXPECT_TRUE(BuildRelayedFromDirect(Answer(58, 0), kRow, kServerClock, kName).empty());
    EXPECT_TRUE(BuildRelayedFromDirect(Answer(13, 0), kRow, kServerClock, kName).empty());
    EXPECT_TRUE(BuildRelayedFromDirect(Answer(5, 1), kRow, kServerClock, kName).empty());
    EXPECT_TRUE(BuildRelayedFromPacked(Answer(63, 0), kRow, kServerClock, kName).empty());
    Bytes wrongCode = Answer(63, 0);
    wrongCode[1] = 53;
    EXPECT_TRUE(BuildRelayedFromDirect(wrongCode, kRow, kServerClock, kName).empty());
}

TEST(Measurement, RelayedNameAndClockFoundInBothForms) {
    const ClockBlock unitClock{9, 8, 7, 6, 5, 4};
    for (std::uint8_t state : {0, 2}) {
        const Bytes relayed = WithLrc(BuildRelayedFromPacked(Answer(kPackedLength, state), kRow, unitClock, kName));
        // State 0 gives the measurement form and any other state the shorter state form; the view
        // still finds name, clock, channel and address in both.
        ASSERT_EQ(relayed.size(), state == 0 ? kRelayedMeasurementLength : kRelayedStateLength);
        const MeasurementView view(relayed);
        EXPECT_EQ(view.Name(), "Tank 7    ");
        EXPECT_EQ(view.RelayedClock(), unitClock);
        EXPECT_EQ(view.Channel(), kRow);
        EXPECT_EQ(view.Address(), kRelayAddress);
    }
}

// A unit's answer read through the view gives what the relayed form built from it carries, in
// every answer form; only the channel differs (the unit's channel, the row index).
TEST(Measurement, AnswerViewReadsWhatTheRelayedFormCarries) {
    for (std::size_t n : {kDirectStateMaxLength, kDirectLength, kDirectClockLength, kPackedLength, kPackedClockLength}) {
        SCOPED_TRACE(n);
        const Bytes answer = Answer(n, 0);
        // FromAnswer reads the unit's own layout, which differs by form: the channel is byte 2 of
        // a packed answer and byte 4 of a direct one, and the sensor type is 0 for packed and the
        // low nibble of byte 6 for direct.
        const auto view = MeasurementView::FromAnswer(answer);
        ASSERT_TRUE(view);
        const bool packed = view->Form() == AnswerForm::Packed;
        EXPECT_EQ(packed, n == kPackedLength || n == kPackedClockLength);
        const Bytes relayedBytes = WithLrc(packed ? BuildRelayedFromPacked(answer, kRow, kServerClock, kName)
                                                  : BuildRelayedFromDirect(answer, kRow, kServerClock, kName));
        const MeasurementView relayed(relayedBytes);
        EXPECT_EQ(view->Channel(), packed ? answer[2] : answer[4]);
        EXPECT_EQ(relayed.Channel(), kRow);
        EXPECT_EQ(view->State(), relayed.State());
        EXPECT_EQ(view->LimitFlags(), relayed.LimitFlags());
        EXPECT_EQ(view->MainValue(), relayed.MainValue());
        EXPECT_EQ(view->T1(), relayed.T1());
        EXPECT_EQ(view->T2(), relayed.T2());
        EXPECT_EQ(view->Period1(), relayed.Period1());
        EXPECT_EQ(view->CS1(), relayed.CS1());
        EXPECT_EQ(view->CS2(), relayed.CS2());
        EXPECT_EQ(view->QuantityType(), relayed.QuantityType());
        EXPECT_EQ(view->Clock(), AnswerClock(answer));
        EXPECT_EQ(view->SensorType(), packed ? 0 : answer[6] & 0x0F);
    }
    // FromAnswer gives nullopt for a length of no form, for another code and for empty input.
    EXPECT_FALSE(MeasurementView::FromAnswer(Answer(60, 0)));  // no answer form
    Bytes otherCode = Answer(63, 0);
    otherCode[1] = 53;
    EXPECT_FALSE(MeasurementView::FromAnswer(otherCode));
    EXPECT_FALSE(MeasurementView::FromAnswer(Bytes{}));
}

TEST(Measurement, ViewOfShortMessageReadsZero) {
    const Bytes three = {0xFF, 52, 7};
    const MeasurementView view(three);
    // Byte 2 is the sensor address; every field past the three bytes reads as 0, an empty name or
    // nullopt.
    EXPECT_EQ(view.SensorAddress(), 7);
    EXPECT_EQ(view.State(), 0);
    EXPECT_EQ(view.MainValue(), 0);
    EXPECT_EQ(view.QuantityType(), 0);
    EXPECT_TRUE(view.Name().empty());
    EXPECT_FALSE(view.RelayedClock());
    EXPECT_EQ(view.MeasurementStamp(), ClockBlock{});
}

// The measurement's time stamp sits at bytes 62..67 whatever the length; beyond the message it reads 0.
TEST(Measurement, MeasurementStampReadsBytes62To67) {
    Bytes full(kRelayedMeasurementLength, 0);
    for (std::size_t k = 0; k < 6; ++k) full[62 + k] = static_cast<std::uint8_t>(10 + k);
    const ClockBlock stamp{10, 11, 12, 13, 14, 15};
    EXPECT_EQ(MeasurementView(full).MeasurementStamp(), stamp);
    // Keeping 65 bytes keeps bytes 62, 63 and 64, so only second, minute and hour survive.
    const Bytes cut(full.begin(), full.begin() + 65);  // second, minute, hour only
    EXPECT_EQ(MeasurementView(cut).MeasurementStamp(), (ClockBlock{10, 11, 12, 0, 0, 0}));
}

}  // namespace
}  // namespace qv8t::protocol
