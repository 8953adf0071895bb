// Pseudo-random input (fixed seed) through every assembler, decoder, builder and parser: nothing
// may crash or read outside its input, and the results keep their shape. Run it under
// -fsanitize=address,undefined to make out-of-bounds access fail loudly.
#include <gtest/gtest.h>

#include <random>

#include "qv8t/protocol/commands.h"
#include "qv8t/protocol/crc16.h"
#include "qv8t/protocol/measurement.h"
#include "qv8t/protocol/settingsimage.h"

namespace qv8t::protocol {
namespace {

class Random {
public:
    // Takes the remainder, giving 0..n-1; n must not be 0.
    std::uint32_t Below(std::uint32_t n) { return static_cast<std::uint32_t>(engine_() % n); }
    std::uint8_t Byte() { return static_cast<std::uint8_t>(engine_()); }
    // A signed 32-bit draw over 7 gives fractions and magnitudes up to about 300 million, far
    // beyond the 16-bit fields these values are encoded into.
    double Real() { return static_cast<std::int32_t>(engine_()) / 7.0; }
    Bytes Message(std::size_t maxLength) {
        // Length runs from 0 to maxLength inclusive, so empty messages occur.
        Bytes m(Below(static_cast<std::uint32_t>(maxLength + 1)));
        for (auto& b : m) b = Byte();
        return m;
    }
    // Mostly frame characters, so frames of every shape actually form.
    char StreamChar() {
        static constexpr char kFrameChars[] = ":\r\n0123456789ABCDEFabcdef";
        // One draw in eight is any byte; otherwise one of the 25 listed characters, sizeof minus
        // one leaving out the terminating NUL.
        return Below(8) == 0 ? static_cast<char>(Byte()) : kFrameChars[Below(sizeof kFrameChars - 1)];
    }

private:
    // Fixed seed: every run feeds the same inputs, so a failure reproduces.
    std::mt19937 engine_{20240611u};
};

TEST(Robustness, AssemblersAndDecoder) {
    Random rnd;
    for (const auto& settings : {kServerAssembler, kClientAssembler, kConfiguratorAssembler}) {
        FrameAssembler assembler(settings);
        std::size_t frames = 0;
        for (int block = 0; block < 20000; ++block) {
            // Blocks of 0 to 39 characters, so frames often span several blocks.
            std::string data(rnd.Below(40), '\0');
            for (auto& c : data) c = rnd.StreamChar();
            assembler.PushBlock(data, [&](std::string text) {
                ++frames;
                // Delivered text stays below the buffer capacity, and the decoder gives floor(len
                // / 2) for n and ceil(len / 2) bytes, e.g. 3 characters give n = 1 and 2 bytes; an
                // ASSERT here leaves only the callback, but the failure is still recorded.
                ASSERT_LT(text.size(), settings.capacity);
                const DecodedFrame d = DecodeFrame(text);
                ASSERT_EQ(d.n, text.size() / 2);
                ASSERT_EQ(d.bytes.size(), (text.size() + 1) / 2);
            });
        }
        EXPECT_GT(frames, 100u);  // the stream really exercised frame completion
    }
}

TEST(Robustness, MeasurementForms) {
    Random rnd;
    const auto name = MakeRelayName("0123456789");
    for (int i = 0; i < 50000; ++i) {
        Bytes m = rnd.Message(80);
        // Half of the messages get the measurement code, so the builders accept some and the
        // checks below run.
        if (m.size() > 1 && rnd.Below(2)) m[1] = kCodeMeasurement;
        const ClockBlock clock = AnswerClock(m).value_or(ClockBlock{});
        for (const Bytes& r : {BuildRelayedFromDirect(m, 3, clock, name), BuildRelayedFromPacked(m, 3, clock, name)}) {
            if (r.empty()) continue;
            // Builders return messages without their LRC, one byte short of the length constants;
            // ComputeLrc adds it before viewing.
            ASSERT_TRUE(r.size() == kRelayedStateLength - 1 || r.size() == kRelayedMeasurementLength - 1);
            Bytes framed = r;
            framed.push_back(ComputeLrc(r));
            const MeasurementView view(framed);
            ASSERT_EQ(view.Address(), kRelayAddress);
            ASSERT_EQ(view.Channel(), 3);
            ASSERT_EQ(view.Name(), "0123456789");
            ASSERT_EQ(view.RelayedClock(), clock);
        }
        // The raw message is viewed as well; reads past its end must yield values and not crash.
        const MeasurementView view(m);
        (void)(view.MainValue() + view.T1() + view.T2() + view.CS1() + view.CS2() + view.Period1() +
               view.QuantityType() + view.SensorType() + view.LimitFlags());
        (void)view.Name();
        (void)view.RelayedClock();
    }
}

TEST(Robustness, AnswerParsersAndBlockDecoders) {
    Random rnd;
    const std::uint8_t codes[] = {50, 51, 54, 55, 60, 61, 66, 67, 69, 70, 78, 81, 86, 87, 88, 181};
    for (int i = 0; i < 50000; ++i) {
        Bytes m = rnd.Message(140);
        // Byte 1 is forced to one of the answer codes, so each parser sees correctly coded
        // messages of random length.
        if (m.size() > 1) m[1] = codes[rnd.Below(std::size(codes))];
        const std::uint8_t code = m.size() > 1 ? m[1] : 0;
        if (ParseSensorConstantsAnswer(m)) {
            // A sensor constants answer is accepted only at 29 bytes.
            ASSERT_EQ(m.size(), 29u);
        }
        if (auto a = ParseCalibrationBlockAnswer(m)) {
            ASSERT_LE(a->points.size(), kCalibrationBlockPoints);
        }
        if (auto a = ParseUnitInfoAnswer(m)) {
            ASSERT_EQ(a->id.size(), kUnitIdLength);
            (void)UnitInfoText(*a);
        }
        (void)ParseStatusAnswer(m);
        (void)ParseStartStopAnswer(m);
        (void)ParseChannelSignatureAnswer(m, code);
        (void)ParseCommonSettingsAnswer(m);
        (void)ParseSignatureAnswer(m, code);
        (void)ParseRelaySettingsAnswer(m);
        (void)ParseClockAnswer(m);
        (void)ParseImageBlockWrittenAnswer(m);
        (void)ParseImageBlockAnswer(m);
        (void)ParseRejectionAnswer(m);
        (void)DecodeSensorConstants(m);
        (void)DecodeCommonSettings(m);
        (void)DecodeCalibrationTable(m);
        (void)DecodeCalibrationPoints(m);
        (void)PadBlock(m);
        (void)Crc16Arc(m);
        (void)RelayAssignmentText(rnd.Byte());
        (void)StatusMaskText(rnd.Byte());
    }
}

TEST(Robustness, RequestBuilders) {
    Random rnd;
    const SettingsImage image = DefaultSettingsImage();
    const CalibrationTable table = DefaultCalibrationTable();
    for (int i = 0; i < 2000; ++i) {
        const std::uint8_t block = rnd.Byte();
        const auto cal = BuildWriteCalibrationBlockRequest(rnd.Byte(), rnd.Byte(), block, table);
        // Only blocks 1..11 give a calibration request of 132 bytes and image blocks 0..97 a
        // request of 131 bytes; the sensor constants request is always 28 bytes.
        ASSERT_EQ(cal.has_value(), block >= 1 && block <= 11);
        if (cal) ASSERT_EQ(cal->size(), 132u);
        const auto img = BuildWriteImageBlockRequest(rnd.Byte(), block, image);
        ASSERT_EQ(img.has_value(), block <= 97);
        if (img) ASSERT_EQ(img->size(), 131u);
        SensorConstants values;
        for (const auto& field : kSensorConstantFields) {
            // Each entry of kSensorConstantFields holds a pointer to a double member, so every
            // field gets its own random value.
            values.*field.member = rnd.Real();
        }
        ASSERT_EQ(BuildWriteSensorConstantsRequest(1, 0, EncodeSensorConstants(values)).size(), 28u);
    }
}

}  // namespace
}  // namespace qv8t::protocol
