// The unit logic without a terminal: answers, image, measurement forms, limit flags, active
// mode, clock, faults and the options, on made-up time.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>

#include "qv8t/protocol/commands.h"
#include "qv8t/protocol/crc16.h"
#include "simconfig.h"
#include "simline.h"
#include "simunit.h"
#include "testbytes.h"

namespace qv8t::unitsim {
namespace {

namespace p = qv8t::protocol;
using p::Bytes;
using test::Cat;
using test::Crc;

// Host wall-clock seconds at which all made-up time begins, so clock and reading results do not
// depend on the real date of a run.
const std::int64_t kHost = *ParseDateTime("2026-05-05 10:00:00");

// Pairs elapsed milliseconds with host seconds; integer division drops the sub-second part, so
// At(999) carries kHost + 0 and At(65000) carries kHost + 65.
SimTime At(std::int64_t ms) { return SimTime{ms, kHost + ms / 1000}; }

// SimUnit::Handle and the protocol parsers take a message with its LRC as the last byte, while the
// unit's answers come back without one; this appends it so both sides can be compared or parsed.
Bytes WithLrc(Bytes b) {
    b.push_back(p::ComputeLrc(b));
    return b;
}

// Pacing is off so time advances only through the At values passed in; `fixed` selects
// time-independent readings and a clock that stands still, as the Measurements and UnitClock tests
// below show.
SimSettings Settings(bool fixed = false) {
    SimSettings s;
    s.fixed = fixed;
    s.paced = false;
    return s;
}

// Address 101 is the one every request builder in these tests targets unless a test asks for
// another.
UnitOptions Unit(std::uint8_t address = 101) {
    UnitOptions o;
    o.address = address;
    return o;
}

// Returns the unit's answer without its LRC, or nullopt when the unit stays silent, which is how
// malformed and unacknowledged requests show up.
std::optional<Bytes> Ask(SimUnit& u, const Bytes& request, std::int64_t ms = 0) {
    return u.Handle(WithLrc(request), At(ms));
}

// ---- every write is stored, read back as written, and signed with the CRC of what was written

struct RoundTripCase {
    // Shown by SCOPED_TRACE so a failure names the block kind.
    const char* name;
    // Sent in order to one fresh unit; acks[i] is the expected answer to writes[i], so both
    // vectors must be the same length.
    std::vector<Bytes> writes;
    std::vector<Bytes> acks;
    Bytes read;
    // The read answer: request head echoed, then the stored bytes exactly as written.
    Bytes expectRead;
    Bytes signatureRequest;
    // The signature answer: request head followed by the CRC-16 of what was written, built with
    // Crc.
    Bytes expectSignature;
};

// Encodes a constants block to the wire layout; that block is what the unit must store, read back
// and sign unchanged.
p::SensorConstantsBlock SampleConstants() {
    p::SensorConstants c;
    c.address = 7;
    c.timeout = 5000;
    c.ck1 = 199.9;
    c.setPointMin = 8;
    c.setPointMax = 18;
    c.setPointAlarmMax = 28;
    return p::EncodeSensorConstants(c);
}

// Gives point i the pair {7i, 3i+1}, e.g. point 2 is {14, 7}, so every point differs and a block
// written to the wrong place shows up on read-back.
p::CalibrationTable SampleTable() {
    p::CalibrationTable t;
    t.marker = p::kMarkerLitres;
    for (std::size_t i = 0; i < t.points.size(); ++i) {
        t.points[i] = {static_cast<std::uint16_t>(i * 7), static_cast<std::uint16_t>(i * 3 + 1)};
    }
    return t;
}

std::vector<RoundTripCase> RoundTripCases() {
    std::vector<RoundTripCase> cases;
    const auto constants = SampleConstants();
    // Channel index 3: write code 53 is acknowledged as {101, 53}, read code 54 answers the
    // channel then the block, and code 55 signs the same block.
    cases.push_back({"SensorConstants", {p::BuildWriteSensorConstantsRequest(101, 3, constants)}, {{101, 53}},
                     p::BuildReadSensorConstantsRequest(101, 3), Cat({101, 54, 3}, constants),
                     p::BuildSensorConstantsSignatureRequest(101, 3), Crc({101, 55, 3}, constants)});

    const auto table = SampleTable();
    // Writes and acks are filled in below; the signature covers CalibrationSignatureImage of the
    // table, not the raw encoded table that the blocks carry.
    RoundTripCase cal{"CalibrationTable", {}, {}, p::BuildReadCalibrationBlockRequest(101, 2, 5), {},
                      p::BuildCalibrationSignatureRequest(101, 2),
                      Crc({101, 61, 2}, p::CalibrationSignatureImage(table))};
    // Block numbers run from 1 to 11; the malformed-request test shows 0 for the channel and 12
    // for the block both go unanswered.
    for (std::uint8_t k = 1; k <= 11; ++k) {
        cal.writes.push_back(p::BuildWriteCalibrationBlockRequest(101, 2, k, table).value());
        cal.acks.push_back({101, 59});
    }
    const auto encoded = p::EncodeCalibrationTable(table);
    // Blocks are 128 bytes and numbered from 1, so block 5 is bytes 512 to 639 of the encoded
    // table.
    cal.expectRead = Cat({101, 60, 2, 5}, p::ByteView(encoded).subspan(4 * 128, 128));
    cases.push_back(cal);

    // The three flags are encoded once and reused for both the expected read and the expected
    // signature.
    const auto common = p::EncodeCommonSettings({false, true, true});
    cases.push_back({"CommonSettings", {p::BuildWriteCommonSettingsRequest(101, {false, true, true})}, {{101, 65}},
                     p::BuildReadCommonSettingsRequest(101), Cat({101, 66}, common),
                     p::BuildCommonSettingsSignatureRequest(101), Crc({101, 67}, common)});

    // Eight arbitrary bytes; the relay block is stored and read back byte for byte, with no
    // decoding.
    const p::RelayBlock relay{0xA5, 0x45, 0x80, 0x8F, 0x13, 0x00, 0x70, 0xC8};
    cases.push_back({"RelaySettings", {p::BuildWriteRelaySettingsRequest(101, relay)}, {{101, 68}},
                     p::BuildReadRelaySettingsRequest(101), Cat({101, 69}, relay),
                     p::BuildRelaySettingsSignatureRequest(101), Crc({101, 70}, relay)});

    p::SettingsImage image = p::DefaultSettingsImage();
    // Block 90 starts at byte 90 * 128 = 11520; filling it with i*5+1 (wrapping past 255) makes it
    // differ from the default image.
    for (std::size_t i = 0; i < 128; ++i) image[90 * 128 + i] = static_cast<std::uint8_t>(i * 5 + 1);
    // The image block write is acknowledged with its block number, {101, 86, 90}, while the
    // signature (code 88) is taken over the whole image.
    cases.push_back({"ImageBlock", {p::BuildWriteImageBlockRequest(101, 90, image).value()}, {{101, 86, 90}},
                     p::BuildReadImageBlockRequest(101, 90),
                     Cat({101, 87, 90}, p::ByteView(image).subspan(90 * 128, 128)),
                     p::BuildImageSignatureRequest(101), Crc({101, 88}, image)});
    return cases;
}

TEST(UnitAnswers, WritesReadBackAndSignAsWritten) {
    for (const auto& c : RoundTripCases()) {
        SCOPED_TRACE(c.name);
        // A fresh unit per case keeps one case's writes from showing up in another case's
        // read-back.
        SimUnit unit(Unit(), Settings(), At(0));
        for (std::size_t i = 0; i < c.writes.size(); ++i) {
            EXPECT_EQ(Ask(unit, c.writes[i]), c.acks[i]);
        }
        EXPECT_EQ(Ask(unit, c.read), c.expectRead);
        EXPECT_EQ(Ask(unit, c.signatureRequest), c.expectSignature);
    }
}

// With reject53 set, a constants write gets a rejection rather than an acknowledgement, and
// reading the channel afterwards must still give the block read before the write.
TEST(UnitAnswers, RejectsCode53WhenToldAndKeepsItsConstants) {
    UnitOptions o = Unit();
    o.reject53 = true;
    SimUnit unit(o, Settings(), At(0));
    // Read before the write so the later comparison proves the refused block was not stored.
    const Bytes before = *Ask(unit, p::BuildReadSensorConstantsRequest(101, 0));
    const auto answer = Ask(unit, p::BuildWriteSensorConstantsRequest(101, 0, SampleConstants()));
    ASSERT_TRUE(answer);
    // Code 181 with reason byte 0x20, which ParseRejectionAnswer maps to kRejectUnsupportedFormat.
    EXPECT_EQ(*answer, (Bytes{101, 181, 0x20}));
    EXPECT_EQ(p::ParseRejectionAnswer(WithLrc(*answer)), p::kRejectUnsupportedFormat);
    EXPECT_EQ(Ask(unit, p::BuildReadSensorConstantsRequest(101, 0)), before);
}

TEST(UnitAnswers, MalformedRequestsGetNoAnswer) {
    SimUnit unit(Unit(), Settings(), At(0));
    const std::vector<Bytes> requests{
        {101, 53, 0, 1, 2},                           // constants block too short
        {101, 53, 8},                                 // channel index beyond 7
        p::BuildReadCalibrationBlockRequest(101, 0, 1),   // channel numbers start at 1
        p::BuildReadCalibrationBlockRequest(101, 1, 12),  // eleven blocks only
        p::BuildReadImageBlockRequest(101, 98),
        {101, 65, 1, 2, 3},                           // common block is 20 bytes
        {101, 82, 0},                                 // 0 and 255 are no unit addresses
        {101, 82, 255},
        p::BuildResetRequest(101),
        p::BuildClientCommandRequest(101, 0, 5),
        {101, 200},
    };
    for (const auto& r : requests) {
        // Streams the request code so a failing entry in the list can be told apart.
        EXPECT_FALSE(Ask(unit, r)) << int(r[1]);
    }
    // None of the silently dropped requests may leave a trace: address and settings image stay as
    // built.
    EXPECT_EQ(unit.Address(), 101);
    EXPECT_EQ(unit.Image(), p::DefaultSettingsImage());
}

// ---- poll mask and channel states

TEST(UnitAnswers, PollMaskDecidesWhichChannelsMeasure) {
    // Channel 2 gets its own state, so it answers in the short state form even while it is polled.
    UnitOptions o = Unit();
    o.states[2] = p::kStateNoSignal;
    SimUnit unit(o, Settings(), At(0));
    // Status code 50 answers the poll mask; 255 means all eight channels measure by default.
    EXPECT_EQ(Ask(unit, p::BuildStatusRequest(101)), (Bytes{101, 50, 255}));
    // Short state answer: state byte at index 3, channel at index 4; channel 8, beyond the eight,
    // answers state 5.
    EXPECT_EQ(Ask(unit, {101, 52, 2}), (Bytes{101, 52, 0, 2, 2}));
    EXPECT_EQ(Ask(unit, {101, 52, 8}), (Bytes{101, 52, 0, 5, 8}));

    // Start/stop with false clears the mask, after which channel 0 reports state 4 instead of a
    // measurement.
    EXPECT_EQ(Ask(unit, p::BuildStartStopRequest(101, false)), (Bytes{101, 51, 0}));
    EXPECT_EQ(Ask(unit, p::BuildStatusRequest(101)), (Bytes{101, 50, 0}));
    EXPECT_EQ(Ask(unit, {101, 52, 0}), (Bytes{101, 52, 0, 4, 0}));

    // Code 51 with a mask byte sets exactly the masked channels, here 0 and 2, and echoes the
    // mask.
    EXPECT_EQ(Ask(unit, {101, 51, 0x05}), (Bytes{101, 51, 0x05}));
    // A measured channel gives the full direct answer, whose length plus the LRC byte is
    // kDirectLength.
    EXPECT_EQ(Ask(unit, {101, 52, 0})->size() + 1, p::kDirectLength);
    EXPECT_EQ(Ask(unit, {101, 52, 1}), (Bytes{101, 52, 0, 4, 1}));
    EXPECT_EQ(Ask(unit, {101, 52, 2}), (Bytes{101, 52, 0, 2, 2}));  // measured again, in its own state
}

// ---- answer forms

struct FormCase {
    AnswerFormKind form;
    // The length an answer has for a channel in a state other than valid, LRC included.
    std::size_t validLength;  // decoded length, LRC included
    std::size_t stateLength;
    // Whether the form carries a clock block that AnswerClock can find.
    bool clock;
    // The form the server infers from the answer's length alone.
    p::AnswerForm kind;
};

TEST(MeasurementForms, LengthsClockAndStatePlacePerForm) {
    const FormCase cases[] = {
        {AnswerFormKind::Direct63, 63, 6, false, p::AnswerForm::Direct},
        {AnswerFormKind::Direct69, 69, 12, true, p::AnswerForm::Direct},
        {AnswerFormKind::Direct12, 12, 12, true, p::AnswerForm::Direct},
        {AnswerFormKind::Packed58, 58, 58, false, p::AnswerForm::Packed},
        {AnswerFormKind::Packed64, 64, 64, true, p::AnswerForm::Packed},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(FormName(c.form)));
        UnitOptions o = Unit();
        o.form = c.form;
        // Channel 1 waits for its sensor, so it gives the state-form answer while channel 0 gives
        // a valid one.
        o.states[1] = p::kStateWaitingSensor;
        SimSettings s = Settings();
        s.startClock = *ParseDateTime("2026-03-01 00:30:00");
        SimUnit unit(o, s, At(0));
        const SimTime t = At(65000);
        const Bytes valid = WithLrc(unit.MeasurementAnswer(0, t));
        const Bytes waiting = WithLrc(unit.MeasurementAnswer(1, t));
        EXPECT_EQ(valid.size(), c.validLength);
        EXPECT_EQ(waiting.size(), c.stateLength);
        EXPECT_EQ(p::ClassifyAnswer(valid.size()), c.kind);
        EXPECT_EQ(p::ClassifyAnswer(waiting.size()), c.kind);
        // Packed forms put the channel number at index 2, direct forms at index 4; the state byte
        // sits at index 3 in both.
        const bool packed = c.kind == p::AnswerForm::Packed;
        EXPECT_EQ(waiting[3], p::kStateWaitingSensor);
        EXPECT_EQ(waiting[packed ? 2 : 4], 1);
        EXPECT_EQ(valid[3], p::kStateValid);
        // Fields run seconds, minutes, hour, day, month, two-digit year: 00:30:00 on 1 March 2026
        // plus 65 s is 00:31:05, i.e. {5, 31, 0, 1, 3, 26}.
        const p::ClockBlock expectClock{5, 31, 0, 1, 3, 26};  // 65 s after 00:30:00
        if (c.clock) {
            EXPECT_EQ(p::AnswerClock(valid), expectClock);
            EXPECT_EQ(p::AnswerClock(waiting), expectClock);
        } else {
            // Forms without a clock must not yield one, or the server would read other bytes as a
            // time.
            EXPECT_FALSE(p::AnswerClock(valid));
        }
    }
}

// What the server makes of a packed answer equals what it makes of the direct one.
TEST(MeasurementForms, PackedConvertsToTheSameValuesAsDirect) {
    // Two units differing only in answer form share seed and settings, so at a given time they
    // produce the same reading in two layouts.
    UnitOptions d = Unit();
    UnitOptions pk = Unit();
    pk.form = AnswerFormKind::Packed58;
    SimUnit direct(d, Settings(), At(0));
    SimUnit packed(pk, Settings(), At(0));
    const p::ClockBlock clock{};
    const auto name = p::MakeRelayName("K1");
    for (std::int64_t ms : {0, 37000, 123456, 400000}) {
        SCOPED_TRACE(ms);
        for (std::uint8_t ch : {0, 5}) {
            // Each answer goes through the server's relaying builder for its form, with a zero
            // clock and relay name "K1", then both results are decoded by MeasurementView and
            // compared field by field.
            const Bytes a = WithLrc(p::BuildRelayedFromDirect(WithLrc(direct.MeasurementAnswer(ch, At(ms))), 3, clock, name));
            const Bytes b = WithLrc(p::BuildRelayedFromPacked(WithLrc(packed.MeasurementAnswer(ch, At(ms))), 3, clock, name));
            const p::MeasurementView x(a), y(b);
            EXPECT_EQ(x.LimitFlags(), y.LimitFlags());
            EXPECT_EQ(x.MainValue(), y.MainValue());
            EXPECT_EQ(x.T1(), y.T1());
            EXPECT_EQ(x.T2(), y.T2());
            EXPECT_EQ(x.Period1(), y.Period1());
            EXPECT_EQ(x.CS1(), y.CS1());
            EXPECT_EQ(x.CS2(), y.CS2());
            EXPECT_EQ(x.QuantityType(), p::kQuantityMoisture);
            EXPECT_EQ(y.QuantityType(), p::kQuantityMoisture);
            // T2 on the direct path is also checked against the 200..300 band at every sampled
            // time and channel.
            EXPECT_GE(x.T2(), 200);
            EXPECT_LE(x.T2(), 300);
        }
    }
}

TEST(MeasurementForms, NegativePackedTemperaturesAreTwosComplementSixteenths) {
    UnitOptions o = Unit();
    o.form = AnswerFormKind::Packed58;
    // A negative temperature makes every one of the five packed temperatures negative.
    o.temperature = -5;
    SimUnit unit(o, Settings(), At(0));
    const Bytes b = unit.MeasurementAnswer(0, At(1000));
    const ChannelReading r = unit.Reading(0, At(1000));
    for (int k = 0; k < 5; ++k) {
        SCOPED_TRACE(k);
        EXPECT_LT(r.t16[k], 0);
        // Packed temperatures sit little-endian at bytes 29+2k and 30+2k as 16-bit two's
        // complement; a t16 of -80 would be sent as 0xB0 then 0xFF.
        EXPECT_EQ(b[29 + 2 * k] | (b[30 + 2 * k] << 8), static_cast<std::uint16_t>(r.t16[k]));
        // A high byte of 0xF0 or more holds for every 16-bit value from -4096 to -1.
        EXPECT_GE(b[30 + 2 * k], 0xF0);
    }
}

struct FlagCase {
    std::uint8_t quantity;
    double value;
    std::optional<std::array<double, 3>> setPoints;  // min, max, alarm max; defaults 5, 20, 30
    // Expected wire value: moisture is sent in hundredths (4.99 reads 499), density as the table
    // shows 3.0 read as 30.
    std::uint16_t mainValue;
    std::uint8_t flags;
};

TEST(MeasurementForms, LimitFlagsFollowTheUnitsSetPoints) {
    const FlagCase cases[] = {
        {p::kQuantityMoisture, 4.99, {}, 499, p::kLimitMin},
        {p::kQuantityMoisture, 5.0, {}, 500, 0},
        {p::kQuantityMoisture, 20.0, {}, 2000, 0},
        {p::kQuantityMoisture, 20.01, {}, 2001, p::kLimitMax},
        {p::kQuantityMoisture, 30.5, {}, 3050, p::kLimitMax | p::kLimitAlarmMax},
        {p::kQuantityMoisture, 10.0, std::array{12.0, 15.0, 18.0}, 1000, p::kLimitMin},
        {p::kQuantityMoisture, 16.0, std::array{12.0, 15.0, 18.0}, 1600, p::kLimitMax},
        {p::kQuantityMoisture, 19.0, std::array{12.0, 15.0, 18.0}, 1900, p::kLimitMax | p::kLimitAlarmMax},
        {p::kQuantityDensity, 3.0, {}, 30, 0},  // density is no percentage: no flags
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value);
        UnitOptions o = Unit();
        o.quantity = c.quantity;
        // A range of one value together with fixed settings makes the reading exactly that value,
        // so the flags depend on the set points alone.
        o.rangeLo = o.rangeHi = c.value;
        SimUnit unit(o, Settings(true), At(0));
        if (c.setPoints) {
            p::SensorConstants k;
            k.setPointMin = (*c.setPoints)[0];
            k.setPointMax = (*c.setPoints)[1];
            k.setPointAlarmMax = (*c.setPoints)[2];
            // Only the set points are set; the block is written to channel index 4, the same
            // channel that is measured below.
            ASSERT_TRUE(Ask(unit, p::BuildWriteSensorConstantsRequest(101, 4, p::EncodeSensorConstants(k))));
        }
        const Bytes a = WithLrc(unit.MeasurementAnswer(4, At(0)));
        const p::MeasurementView v(a);
        EXPECT_EQ(v.MainValue(), c.mainValue);
        // The edges are strict: 5.0 and 20.0 carry no flag, 4.99 raises the min flag, 20.01 raises
        // max, and above the alarm maximum both max and alarm max are set.
        EXPECT_EQ(v.LimitFlags(), c.flags);
        EXPECT_EQ(v.QuantityType(), c.quantity);
    }
}

TEST(Measurements, DeterministicSmoothAndWithinRange) {
    SimUnit a(Unit(), Settings(), At(0));
    SimUnit b(Unit(), Settings(), At(0));
    SimSettings other = Settings();
    other.seed = 2;
    SimUnit c(Unit(), other, At(0));
    EXPECT_EQ(a.MeasurementAnswer(0, At(5000)), b.MeasurementAnswer(0, At(5000)));
    // The same seed reproduces answers byte for byte, while seed 2 gives a different reading at
    // the same moment.
    EXPECT_NE(a.MeasurementAnswer(0, At(5000)), c.MeasurementAnswer(0, At(5000)));

    // Start values chosen so the first sample sets both bounds.
    std::uint16_t lo = 65535, hi = 0;
    // -1 marks that no earlier sample exists, so the step check skips the first second.
    int previous = -1;
    for (std::int64_t s = 0; s <= 600; ++s) {
        const int v = a.Reading(0, At(s * 1000)).mainValue;
        lo = std::min<std::uint16_t>(lo, static_cast<std::uint16_t>(v));
        hi = std::max<std::uint16_t>(hi, static_cast<std::uint16_t>(v));
        if (previous >= 0) {
            // 3200 is the width of the default 2..34 % range in hundredths; 5 % of it allows at
            // most 160 between consecutive seconds.
            EXPECT_LE(std::abs(v - previous), 3200 * 5 / 100) << s;  // 5 % of the range per second
        }
        previous = v;
    }
    EXPECT_GE(lo, 200);   // default moisture range 2..34 %
    EXPECT_LE(hi, 3400);
    EXPECT_GT(hi - lo, 1600);  // it really moves across the range in ten minutes
}

TEST(Measurements, FixedValuesDoNotDependOnTime) {
    SimUnit unit(Unit(), Settings(true), At(0));
    // With fixed values a reading is the same at 0 ms and at 987654 ms, yet channels 3 and 4 still
    // differ from each other.
    EXPECT_EQ(unit.MeasurementAnswer(3, At(0)), unit.MeasurementAnswer(3, At(987654)));
    EXPECT_NE(unit.MeasurementAnswer(3, At(0)), unit.MeasurementAnswer(4, At(0)));
}

// ---- active mode

TEST(ActiveMode, SendsMeasuredChannelsAtItsInterval) {
    UnitOptions o = Unit();
    o.activeAtStart = true;
    o.activeIntervalMs = 1000;
    // Only masked channels 0 and 2 go into each active batch.
    o.pollMask = 0x05;
    SimUnit unit(o, Settings(), At(0));
    // A batch is due at the interval itself: 999 ms gives nothing, 1000 ms gives one.
    EXPECT_TRUE(unit.ActiveAnswers(At(999)).empty());
    const auto batch = unit.ActiveAnswers(At(1000));
    ASSERT_EQ(batch.size(), 2u);
    // Batch answers come in channel order; byte 4 is the channel number of a direct answer.
    EXPECT_EQ(batch[0][4], 0);
    EXPECT_EQ(batch[1][4], 2);
    // After the batch at 1000 the next is due at 2000, so 1500 gives nothing.
    EXPECT_TRUE(unit.ActiveAnswers(At(1500)).empty());
    EXPECT_EQ(unit.ActiveAnswers(At(2000)).size(), 2u);
    // Off by code 76: nothing more; on again: a batch at once.
    EXPECT_EQ(Ask(unit, p::BuildActiveModeRequest(101, false), 2100), (Bytes{101, 76}));
    EXPECT_TRUE(unit.ActiveAnswers(At(5000)).empty());
    EXPECT_EQ(Ask(unit, p::BuildActiveModeRequest(101, true), 5000), (Bytes{101, 76}));
    // Switching on at 5000 makes a batch due at that same moment, without waiting a full interval.
    EXPECT_EQ(unit.ActiveAnswers(At(5000)).size(), 2u);
}

TEST(ActiveMode, CommonSettingsFlagSwitchesItAndResetReturnsToIt) {
    SimUnit unit(Unit(), Settings(), At(0));
    EXPECT_FALSE(unit.ActiveMode());
    // The first common-settings flag turns active mode on as soon as the block is written.
    ASSERT_TRUE(Ask(unit, p::BuildWriteCommonSettingsRequest(101, {true, false, false})));
    EXPECT_TRUE(unit.ActiveMode());
    ASSERT_TRUE(Ask(unit, p::BuildActiveModeRequest(101, false)));
    EXPECT_FALSE(unit.ActiveMode());
    // Reset gets no answer but takes effect: the unit goes back to the active mode stored in its
    // common settings, which was written as on above.
    EXPECT_FALSE(Ask(unit, p::BuildResetRequest(101)));
    EXPECT_TRUE(unit.ActiveMode());
    // The whole-image write carries the common block too.
    p::SettingsImage image = p::DefaultSettingsImage();
    // Writing the default image's block at kCommonBlockOffset / 128 replaces the common settings
    // too, and with them active mode goes off.
    ASSERT_TRUE(Ask(unit, p::BuildWriteImageBlockRequest(101, p::kCommonBlockOffset / 128, image).value()));
    EXPECT_FALSE(unit.ActiveMode());
}

// ---- clock

TEST(UnitClock, RunsFromTheHostClockAndIsSetByCode77) {
    SimSettings s = Settings();
    // The unit clock starts from this date instead of the host's; from then on it advances with
    // host seconds taken from At.
    s.startClock = *ParseDateTime("2026-03-01 00:30:00");
    SimUnit unit(Unit(), s, At(0));
    auto clockAt = [&](std::int64_t ms) { return p::ParseClockAnswer(WithLrc(*Ask(unit, p::BuildReadClockRequest(101), ms))); };
    EXPECT_EQ(clockAt(0), (p::ClockBlock{0, 30, 0, 1, 3, 26}));
    // 61 s after 00:30:00 reads 00:31:01, {1, 31, 0, 1, 3, 26}.
    EXPECT_EQ(clockAt(61000), (p::ClockBlock{1, 31, 0, 1, 3, 26}));

    // Set to 23:59:50 on 31 December '25 at 61 s; ten seconds later, at 71 s, the clock has rolled
    // over to 00:00:00 on 1 January '26.
    EXPECT_EQ(Ask(unit, p::BuildSetClockRequest(101, {50, 59, 23, 31, 12, 25}), 61000), (Bytes{101, 77}));
    EXPECT_EQ(clockAt(71000), (p::ClockBlock{0, 0, 0, 1, 1, 26}));
    // No such day: not taken, not acknowledged.
    EXPECT_FALSE(Ask(unit, p::BuildSetClockRequest(101, {0, 0, 12, 30, 2, 26}), 71000));
    // The refused 30 February left the clock where it was.
    EXPECT_EQ(clockAt(71000), (p::ClockBlock{0, 0, 0, 1, 1, 26}));
}

TEST(UnitClock, FixedClockStandsStillUntilSet) {
    SimUnit unit(Unit(), Settings(true), At(0));
    const auto first = unit.Clock(At(0));
    // With fixed settings, 100 s of host time leave the clock unchanged.
    EXPECT_EQ(unit.Clock(At(100000)), first);
    ASSERT_TRUE(Ask(unit, p::BuildSetClockRequest(101, {5, 7, 9, 3, 4, 12})));
    // Set at time 0 and read 100 s later, the clock still shows exactly the set time, so a fixed
    // clock does not run after a set either.
    EXPECT_EQ(unit.Clock(At(100000)), (p::ClockBlock{5, 7, 9, 3, 4, 12}));
}

// ---- the line: dispatch by address, address change, serial queue

std::string Frame(const Bytes& message) { return p::EncodeFrame(message); }

TEST(Line, EachUnitAnswersItsOwnAddressOnly) {
    // The trailing {} is the line's fault set; being empty, every answer is one piece and Pop
    // order is request order.
    SimLine line({"COM1", 9600, {}}, Settings());
    line.AddUnit(Unit(101), At(0));
    line.AddUnit(Unit(102), At(0));
    std::string lower = Frame(p::BuildUnitInfoRequest(101));  // ":65514A": has a letter to lower
    for (auto& ch : lower) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
    std::string badLrc = Frame(p::BuildStatusRequest(102));
    // size()-3 is the last LRC hex digit before CR LF; flipping a bit there means the frame no
    // longer checks.
    badLrc[badLrc.size() - 3] ^= 1;
    // Six frames in one read: status for 102 and for 101, a broken frame, status for 103 (no such
    // unit), unit info for 101, and its lower-case copy; only three answers may come out.
    line.Receive(Frame(p::BuildStatusRequest(102)) + Frame(p::BuildStatusRequest(101)) + badLrc +
                     Frame(p::BuildStatusRequest(103)) + Frame(p::BuildUnitInfoRequest(101)) + lower,
                 At(0));
    std::vector<std::pair<int, std::string>> sent;
    while (line.HasOutgoing()) {
        Transmission t = line.Pop();
        ASSERT_EQ(t.pieces.size(), 1u);
        sent.emplace_back(t.unitAddress, t.pieces[0].bytes);
    }
    ASSERT_EQ(sent.size(), 3u);
    EXPECT_EQ(sent[0], std::make_pair(102, Frame({102, 50, 255})));
    EXPECT_EQ(sent[1], std::make_pair(101, Frame({101, 50, 255})));
    EXPECT_EQ(sent[2].first, 101);
    // ":65" is address 101 in hex and "51" the request's own code, so this is the unit-info answer
    // from 101.
    EXPECT_EQ(sent[2].second.substr(0, 5), ":6551");
}

TEST(Line, AddressChangeMovesTheUnit) {
    SimLine line({"COM1", 9600, {}}, Settings());
    line.AddUnit(Unit(101), At(0));
    line.AddUnit(Unit(102), At(0));
    // The answer to an address change already comes from the new address 150.
    line.Receive(Frame(p::BuildChangeAddressRequest(101, 150)), At(0));
    ASSERT_TRUE(line.HasOutgoing());
    EXPECT_EQ(line.Pop().pieces[0].bytes, Frame({150, 82}));
    // The old address 101 now goes unanswered.
    line.Receive(Frame(p::BuildStatusRequest(101)), At(0));
    EXPECT_FALSE(line.HasOutgoing());
    line.Receive(Frame(p::BuildStatusRequest(150)) + Frame(p::BuildStatusRequest(102)), At(0));
    EXPECT_EQ(line.Pop().pieces[0].bytes, Frame({150, 50, 255}));
    EXPECT_EQ(line.Pop().pieces[0].bytes, Frame({102, 50, 255}));
    // The unit object stays the same; only its address changed, so the first unit added is found
    // under 150.
    EXPECT_EQ(line.FindUnit(150), line.Units()[0].get());
}

TEST(Line, FramesSplitAcrossReadsAreAssembled) {
    SimLine line({"COM1", 9600, {}}, Settings());
    line.AddUnit(Unit(101), At(0));
    const std::string f = Frame(p::BuildStatusRequest(101));
    // A frame cut after four characters must not be answered yet.
    line.Receive(f.substr(0, 4), At(0));
    EXPECT_FALSE(line.HasOutgoing());
    // From index 4 up to and including CR; the answer still waits for the LF.
    line.Receive(f.substr(4, f.size() - 5), At(0));  // up to CR
    line.Receive(f.substr(f.size() - 1), At(0));     // LF alone
    EXPECT_TRUE(line.HasOutgoing());
}

TEST(Line, ActiveBatchWaitsWhileThePreviousIsQueued) {
    SimLine line({"COM1", 9600, {}}, Settings());
    UnitOptions o = Unit();
    o.activeAtStart = true;
    o.activeIntervalMs = 100;
    // Mask 0x03 makes each batch two answers, channels 0 and 1.
    o.pollMask = 0x03;
    line.AddUnit(o, At(0));
    line.Tick(At(100));
    line.Tick(At(200));  // the first batch is still queued: skipped
    int queued = 0;
    while (line.HasOutgoing()) {
        line.Pop();
        ++queued;
    }
    // Two answers prove only the batch from 100 ms was queued; the one due at 200 ms was dropped,
    // not postponed.
    EXPECT_EQ(queued, 2);
    line.Tick(At(300));
    // Once the queue is drained the next due batch is queued again.
    EXPECT_TRUE(line.HasOutgoing());
}

// ---- faults

TEST(Faults, EachKindShapesTheFrameAsItSays) {
    // Two hex pairs and the LRC between ':' and CR LF.
    const std::string f = ":0A32BE7C\r\n";  // any frame will do; the shaping does not decode it
    struct Case {
        FaultKind kind;
        std::function<void(const std::vector<Piece>&)> check;
    };
    const Case cases[] = {
        {FaultKind::WrongLrc, [](const auto& p) {
             ASSERT_EQ(p.size(), 1u);
             // WrongLrc changes the last LRC digit, here C to D.
             EXPECT_EQ(p[0].bytes, ":0A32BE7D\r\n");
         }},
        {FaultKind::LowerCase, [](const auto& p) {
             ASSERT_EQ(p.size(), 1u);
             EXPECT_EQ(p[0].bytes, ":0a32be7c\r\n");
         }},
        {FaultKind::Silence, [](const auto& p) { EXPECT_TRUE(p.empty()); }},
        {FaultKind::Split, [](const auto& p) {
             // Split cuts after the first five characters and again before LF, with the pause
             // passed to ShapeFrame after each of the first two pieces.
             ASSERT_EQ(p.size(), 3u);
             EXPECT_EQ(p[0].bytes, ":0A32");
             EXPECT_EQ(p[1].bytes, "BE7C\r");
             EXPECT_EQ(p[2].bytes, "\n");
             EXPECT_EQ(p[0].pauseAfterMs, 40);
             EXPECT_EQ(p[1].pauseAfterMs, 40);
         }},
        {FaultKind::Noise, [](const auto& p) {
             ASSERT_EQ(p.size(), 2u);
             EXPECT_FALSE(p[0].bytes.empty());
             // Noise is junk bytes with no ':' ahead of the intact frame, so a receiver can still
             // find the frame's start.
             EXPECT_EQ(p[0].bytes.find(':'), std::string::npos);
             EXPECT_EQ(p[1].bytes, ":0A32BE7C\r\n");
         }},
        {FaultKind::OverLong, [](const auto& p) {
             ASSERT_EQ(p.size(), 2u);
             EXPECT_EQ(p[0].bytes.size(), 1 + kOverLongLength);
             EXPECT_EQ(p[0].bytes[0], ':');
             // OverLong is ':' followed by kOverLongLength bytes containing no CR, LF or further
             // colon, ahead of the intact frame.
             EXPECT_EQ(p[0].bytes.find_first_of("\r\n:", 1), std::string::npos);
             EXPECT_EQ(p[1].bytes, ":0A32BE7C\r\n");
         }},
        {FaultKind::StrayColon, [](const auto& p) {
             ASSERT_EQ(p.size(), 2u);
             // StrayColon sends the first five characters as a started frame, then the whole frame
             // again from its ':'.
             EXPECT_EQ(p[0].bytes, ":0A32");
             EXPECT_EQ(p[1].bytes, ":0A32BE7C\r\n");
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(FaultName(c.kind)));
        // Same seed for every kind so a case does not depend on the draws of the one before.
        Prng prng(7);
        // 40 is the split pause in milliseconds that the Split case checks.
        const ShapedFrame s = ShapeFrame(f, {c.kind}, prng, 40);
        c.check(s.pieces);
    }
}

TEST(Faults, SharesAreDrawnPerFrameAndUnitOverridesLine) {
    FaultSet line, unit;
    line.Set(FaultKind::WrongLrc, 0.25);
    line.Set(FaultKind::Silence, 1.0);
    // A unit's share of 0 overrides the line's share of 1, so silence must never be drawn.
    unit.Set(FaultKind::Silence, 0.0);
    Prng prng(3);
    int lrc = 0, silence = 0;
    for (int i = 0; i < 4000; ++i) {
        for (FaultKind k : DrawFaults(unit, line, prng)) {
            lrc += k == FaultKind::WrongLrc;
            silence += k == FaultKind::Silence;
        }
    }
    EXPECT_EQ(silence, 0);
    // Line share 0.25 over 4000 draws expects about 1000 wrong LRCs; 800..1200 leaves room for
    // random spread.
    EXPECT_GT(lrc, 800);
    EXPECT_LT(lrc, 1200);
}

TEST(Faults, LineFaultsHitEveryUnitsFrames) {
    LineOptions lo{"COM1", 9600, {}};
    lo.faults.Set(FaultKind::Split, 1.0);
    SimLine line(lo, Settings());
    line.AddUnit(Unit(101), At(0));
    UnitOptions quiet = Unit(102);
    quiet.faults.Set(FaultKind::Silence, 1.0);
    line.AddUnit(quiet, At(0));
    line.Receive(Frame(p::BuildStatusRequest(101)) + Frame(p::BuildStatusRequest(102)), At(0));
    ASSERT_TRUE(line.HasOutgoing());
    const Transmission t = line.Pop();
    EXPECT_EQ(t.unitAddress, 101);
    // The line-wide Split applies to unit 101's answer, giving three pieces.
    EXPECT_EQ(t.pieces.size(), 3u);
    // Unit 102's own silence leaves no transmission queued.
    EXPECT_FALSE(line.HasOutgoing());
}

// ---- settings image file

TEST(ImageFile, CreatedWithDefaultsSavedOnWriteAndLoadedAgain) {
    // The process id in the folder name keeps parallel runs from sharing the image file.
    const auto dir = std::filesystem::temp_directory_path() / ("unitsim-img-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    const std::string path = (dir / "unit.bin").string();
    UnitOptions o = Unit();
    o.imagePath = path;
    {
        SimUnit unit(o, Settings(), At(0));
        // LoadImage returns an empty string on success; for a missing file it writes one of
        // kImageSize bytes holding the defaults.
        ASSERT_EQ(unit.LoadImage(), "");
        ASSERT_EQ(std::filesystem::file_size(path), p::kImageSize);
        ASSERT_TRUE(Ask(unit, p::BuildWriteRelaySettingsRequest(101, {1, 2, 3, 4, 5, 6, 7, 8})));
    }
    SimUnit again(o, Settings(), At(0));
    ASSERT_EQ(again.LoadImage(), "");
    EXPECT_EQ(Ask(again, p::BuildReadRelaySettingsRequest(101)), (Bytes{101, 69, 1, 2, 3, 4, 5, 6, 7, 8}));

    // "short" is five bytes, which the load error must report.
    std::ofstream(path, std::ios::trunc) << "short";
    SimUnit broken(o, Settings(), At(0));
    EXPECT_NE(broken.LoadImage().find("holds 5 bytes"), std::string::npos);
    std::filesystem::remove_all(dir);
}

// ---- options

TEST(Options, CommandLineSetsLinesUnitsAndFaults) {
    SimConfig c;
    // The second argument is the port folder used when no --port-dir is given; a --fault before
    // any --line reaches every line, while --image sets the path of the unit given just before it.
    ASSERT_EQ(ParseArguments({"--fault", "noise:10%", "--seed", "9", "--fixed", "--unpaced",
                              "--line", "COM1", "--unit", "101,form=packed64,quantity=density,channels=0-1+5,state=1:2,active=0.5",
                              "--unit", "0102,reject53,fault=lrc:0.5,range=10:12,temp=-3,mask=0x81", "--image", "/x/y.bin",
                              "--line=COM12:19200", "--fault", "split", "--unit", "7,state=0-7:3,interval=2",
                              "--clock", "2026-03-01 00:30:00", "--split-pause", "20", "-v"},
                             "/env/ports", c),
              "");
    EXPECT_EQ(c.portDir, "/env/ports");
    EXPECT_EQ(c.sim.seed, 9u);
    EXPECT_TRUE(c.sim.fixed);
    EXPECT_FALSE(c.sim.paced);
    EXPECT_TRUE(c.verbose);
    EXPECT_EQ(c.sim.splitPauseMs, 20);
    EXPECT_EQ(c.sim.startClock, ParseDateTime("2026-03-01 00:30:00"));
    ASSERT_EQ(c.lines.size(), 2u);
    const auto& l1 = c.lines[0];
    EXPECT_EQ(l1.options.name, "COM1");
    EXPECT_EQ(l1.options.baud, 9600);
    EXPECT_EQ(l1.options.faults.Get(FaultKind::Noise), 0.1);
    ASSERT_EQ(l1.units.size(), 2u);
    EXPECT_EQ(l1.units[0].form, AnswerFormKind::Packed64);
    EXPECT_EQ(l1.units[0].quantity, p::kQuantityDensity);
    // channels=0-1+5 selects bits 0, 1 and 5: 1 + 2 + 32 = 0x23.
    EXPECT_EQ(l1.units[0].pollMask, 0x23);
    EXPECT_EQ(l1.units[0].states[1], 2);
    EXPECT_TRUE(l1.units[0].activeAtStart);
    // active=0.5 both starts active mode and sets the interval to 0.5 s, i.e. 500 ms.
    EXPECT_EQ(l1.units[0].activeIntervalMs, 500);
    EXPECT_EQ(l1.units[1].address, 102);  // a leading zero is still decimal
    EXPECT_EQ(l1.units[1].pollMask, 0x81);
    EXPECT_TRUE(l1.units[1].reject53);
    EXPECT_EQ(l1.units[1].faults.Get(FaultKind::WrongLrc), 0.5);
    EXPECT_EQ(l1.units[1].rangeLo, 10.0);
    EXPECT_EQ(l1.units[1].temperature, -3.0);
    EXPECT_EQ(l1.units[1].imagePath, "/x/y.bin");
    const auto& l2 = c.lines[1];
    EXPECT_EQ(l2.options.name, "COM12");
    EXPECT_EQ(l2.options.baud, 19200);
    // A fault given without a share counts as 1.0, and applies to the line named last.
    EXPECT_EQ(l2.options.faults.Get(FaultKind::Split), 1.0);
    EXPECT_EQ(l2.options.faults.Get(FaultKind::Noise), 0.1);
    // state=0-7:3 gives state 3 to every one of the eight channels.
    EXPECT_EQ(l2.units[0].states, (std::array<std::uint8_t, 8>{3, 3, 3, 3, 3, 3, 3, 3}));
    EXPECT_FALSE(l2.units[0].activeAtStart);
    // interval=2 sets 2000 ms without switching active mode on.
    EXPECT_EQ(l2.units[0].activeIntervalMs, 2000);
}

TEST(Options, BadCommandLinesAreRefusedWithAReason) {
    // Each entry pairs a command line with a phrase its error must contain; an empty port-folder
    // argument makes the first case fail for lack of a folder.
    const std::pair<std::vector<std::string>, const char*> cases[] = {
        {{"--line", "COM1", "--unit", "101"}, "port folder"},
        {{"--port-dir", "/p"}, "no --line"},
        {{"--port-dir", "/p", "--line", "COM1"}, "no --unit"},
        {{"--port-dir", "/p", "--unit", "101"}, "before any --line"},
        {{"--port-dir", "/p", "--line", "LPT1", "--unit", "1"}, "bad line name"},
        {{"--port-dir", "/p", "--line", "COM0", "--unit", "1"}, "bad line name"},
        {{"--port-dir", "/p", "--line", "COM1:fast", "--unit", "1"}, "bad speed"},
        {{"--port-dir", "/p", "--line", "COM1", "--unit", "255"}, "bad unit address"},
        {{"--port-dir", "/p", "--line", "COM1", "--unit", "1,form=direct70"}, "bad unit option"},
        {{"--port-dir", "/p", "--line", "COM1", "--unit", "1,state=9:1"}, "bad unit option"},
        {{"--port-dir", "/p", "--line", "COM1", "--unit", "1", "--unit", "1"}, "given twice"},
        {{"--port-dir", "/p", "--line", "COM1", "--unit", "1", "--line", "COM1", "--unit", "2"}, "given twice"},
        {{"--port-dir", "/p", "--line", "COM1", "--unit", "1", "--fault", "smoke"}, "unknown fault"},
        {{"--port-dir", "/p", "--line", "COM1", "--unit", "1", "--fault", "lrc:1.5"}, "share above 1"},
        {{"--port-dir", "/p", "--line", "COM1", "--unit", "1", "--clock", "2026-02-30 00:00:00"}, "bad clock"},
        {{"--port-dir", "/p", "--line", "COM1", "--unit", "1", "--seed"}, "needs a value"},
        {{"--port-dir", "/p", "--frobnicate"}, "unknown option"},
    };
    for (const auto& [args, reason] : cases) {
        SimConfig c;
        const std::string error = ParseArguments(args, "", c);
        EXPECT_NE(error.find(reason), std::string::npos) << reason << " / got: " << error;
    }
}

TEST(Options, ConfigFileAddsItsWordsInPlace) {
    const auto path = std::filesystem::temp_directory_path() / ("unitsim-cfg-" + std::to_string(::getpid()));
    // '#' starts a comment to end of line, runs of spaces separate words, and quotes keep a word
    // together.
    std::ofstream(path) << "# demo lines\n--line COM2   --unit 5,form=direct69  # polled\n"
                           "--unit \"6,active=2\"\n";
    SimConfig c;
    ASSERT_EQ(ParseArguments({"--port-dir", "/p", "--config", path.string(), "--fault", "colon"}, "", c), "");
    std::filesystem::remove(path);
    ASSERT_EQ(c.lines.size(), 1u);
    ASSERT_EQ(c.lines[0].units.size(), 2u);
    EXPECT_EQ(c.lines[0].units[0].form, AnswerFormKind::Direct69);
    EXPECT_TRUE(c.lines[0].units[1].activeAtStart);
    // The --fault after --config applies to COM2, showing the file's words were added at its place
    // in the command line.
    EXPECT_EQ(c.lines[0].options.faults.Get(FaultKind::StrayColon), 1.0);
}

TEST(Options, RuntimeCommandsChangeFaultsStatesAndActiveMode) {
    SimLine line({"COM1", 9600, {}}, Settings());
    SimUnit& unit = line.AddUnit(Unit(101), At(0));
    const std::vector<SimLine*> lines{&line};
    // A target is either a line or line/unit; the reply restates the applied faults, a bare kind
    // counting as share 1.
    EXPECT_EQ(ApplyCommand("fault COM1/101 silence", lines, At(0)), "ok COM1/101 faults silence:1");
    EXPECT_EQ(unit.Faults().Get(FaultKind::Silence), 1.0);
    // A percentage share is reported as a fraction, here 50% as 0.5.
    EXPECT_EQ(ApplyCommand("fault COM1 lrc:50%", lines, At(0)), "ok COM1 faults lrc:0.5");
    EXPECT_EQ(ApplyCommand("fault COM1/101 none", lines, At(0)), "ok COM1/101 faults none");
    EXPECT_FALSE(unit.Faults().Any());
    EXPECT_EQ(ApplyCommand("state COM1/101 2:3", lines, At(0)), "ok COM1/101 state 2:3");
    // After the state command channel 2 answers in the short form with state 3.
    EXPECT_EQ(unit.MeasurementAnswer(2, At(0)), (Bytes{101, 52, 0, 3, 2}));
    EXPECT_EQ(ApplyCommand("active COM1/101 on", lines, At(0)), "ok COM1/101 active on");
    EXPECT_TRUE(unit.ActiveMode());
    for (const char* bad : {"state COM1 2:3", "fault COM9 lrc", "fault COM1/7 lrc", "active COM1/101 maybe", "jump COM1/101 x"}) {
        // Refusals start with "error:": a state for a whole line, an unknown line, an unknown
        // unit, a bad on/off word and an unknown verb.
        EXPECT_EQ(ApplyCommand(bad, lines, At(0)).rfind("error:", 0), 0u) << bad;
    }
}

}  // namespace
}  // namespace qv8t::unitsim
