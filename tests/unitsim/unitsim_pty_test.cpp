// The real simulator on its pseudo-terminals, spoken to as the programs speak to it.
#include <fcntl.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <QByteArray>
#include <QCoreApplication>
#include <algorithm>
#include <chrono>
#include <filesystem>
#include <functional>
#include <map>
#include <thread>

#include "qv8t/common/serialline.h"
#include "qv8t/protocol/commands.h"
#include "qv8t/protocol/crc16.h"
#include "simharness.h"
#include "simunit.h"
#include "testbytes.h"

namespace qv8t::unitsim::test {
namespace {

namespace p = qv8t::protocol;
using p::Bytes;
using Clock = std::chrono::steady_clock;

// Builds the code-81 answer the simulator is expected to give for `address`: the address, five
// fixed bytes, then the first 19 characters of kSimFirmwareId, one byte each.
Bytes InfoAnswer(std::uint8_t address) {
    Bytes b{address, 81, 15, 3, 24, 7};
    for (char c : std::string_view(kSimFirmwareId, 19)) b.push_back(static_cast<std::uint8_t>(c));
    return b;
}

// On failure, prints the simulator's standard error, so a refused start shows its reason in the
// test log.
#define ASSERT_READY(sim) ASSERT_TRUE((sim).Ready()) << (sim).Stderr()

// ---- every code of the command set gets its documented answer

TEST(UnitsimPty, EveryCodeGetsItsAnswer) {
    const char* clock = "2026-03-01 00:30:00";
    // The clock string is passed both to the simulator and to the in-process reference unit below.
    // The code-52 expectation can only match if both start from the same moment.
    SimProcess sim({"--unpaced", "--fixed", "--clock", clock, "--line", "COM1", "--unit", "101", "--unit",
                    "102,reject53"});
    ASSERT_READY(sim);
    TestPort port(sim.Link("COM1"));
    ASSERT_TRUE(port.IsOpen());

    // The binary's code-52 bytes are those of the unit logic with the same options: --fixed
    // makes them the same on every run.
    SimSettings settings;
    settings.fixed = true;
    settings.startClock = ParseDateTime(clock);
    UnitOptions options;
    options.address = 101;
    // A unit built with the same address, --fixed and clock as the one in the binary.
    // MeasurementAnswer(0, SimTime{}) on it gives the expected code-52 bytes without running the
    // binary.
    const SimUnit reference(options, settings, SimTime{});

    const p::SettingsImage image = p::DefaultSettingsImage();
    // Sensor 1's constants as they sit in the default settings image. Both the write case and the
    // read/signature cases use them, so a write leaves the unit holding what it already held.
    const auto constants = p::ByteView(image).subspan(p::SensorConstantsOffset(1), p::kSensorConstantsLength);
    p::SensorConstantsBlock constantsBlock{};
    std::copy(constants.begin(), constants.end(), constantsBlock.begin());
    const auto common = p::ByteView(image).subspan(p::kCommonBlockOffset, p::kCommonBlockLength);
    const auto relay = p::ByteView(image).subspan(p::kRelayBlockOffset, p::kRelayBlockLength);
    const p::CalibrationTable table = p::DefaultCalibrationTable();
    // The same moment as the --clock string, laid out in the field order ClockBlock takes; code 77
    // sets it and code 78 must read back exactly these bytes.
    const p::ClockBlock unitClock{0, 30, 0, 1, 3, 26};

    // Writes carry what the unit already holds, so the cases do not depend on their order.
    struct Case {
        const char* name;
        Bytes request;
        std::optional<Bytes> answer;  // nullopt: the unit stays silent
    };
    // Each request goes to unit 101, except '53 rejected', which goes to unit 102 started with
    // reject53. Cat appends a block to a header, and Crc appends a checksum of the block to a
    // header.
    const Case cases[] = {
        {"50 status", p::BuildStatusRequest(101), Bytes{101, 50, 255}},
        {"51 start", p::BuildStartStopRequest(101, true), Bytes{101, 51, 255}},
        {"52 measurement", p::BuildPollRequest(101, 0), reference.MeasurementAnswer(0, SimTime{})},
        {"52 bad index", p::BuildPollRequest(101, 9), Bytes{101, 52, 0, 5, 9}},
        {"53 write constants", p::BuildWriteSensorConstantsRequest(101, 0, constantsBlock), Bytes{101, 53}},
        {"53 rejected", p::BuildWriteSensorConstantsRequest(102, 0, constantsBlock), Bytes{102, 181, 0x20}},
        {"54 read constants", p::BuildReadSensorConstantsRequest(101, 0), Cat({101, 54, 0}, constants)},
        {"55 constants signature", p::BuildSensorConstantsSignatureRequest(101, 0), Crc({101, 55, 0}, constants)},
        {"59 write table block", p::BuildWriteCalibrationBlockRequest(101, 1, 1, table).value(), Bytes{101, 59}},
        {"60 read table block", p::BuildReadCalibrationBlockRequest(101, 1, 1),
         Cat({101, 60, 1, 1}, p::ByteView(image).subspan(0, 128))},
        {"61 table signature", p::BuildCalibrationSignatureRequest(101, 1),
         Crc({101, 61, 1}, p::CalibrationSignatureImage(table))},
        {"65 write common", p::BuildWriteCommonSettingsRequest(101, {}), Bytes{101, 65}},
        {"66 read common", p::BuildReadCommonSettingsRequest(101), Cat({101, 66}, common)},
        {"67 common signature", p::BuildCommonSettingsSignatureRequest(101), Crc({101, 67}, common)},
        {"68 write relays", p::BuildWriteRelaySettingsRequest(101, p::RelayBlock{0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80}),
         Bytes{101, 68}},
        {"69 read relays", p::BuildReadRelaySettingsRequest(101), Cat({101, 69}, relay)},
        {"70 relay signature", p::BuildRelaySettingsSignatureRequest(101), Crc({101, 70}, relay)},
        {"72 reset", p::BuildResetRequest(101), std::nullopt},
        {"76 active off", p::BuildActiveModeRequest(101, false), Bytes{101, 76}},
        {"77 set clock", p::BuildSetClockRequest(101, unitClock), Bytes{101, 77}},
        {"78 read clock", p::BuildReadClockRequest(101), Cat({101, 78}, unitClock.ToBytes())},
        {"81 unit info", p::BuildUnitInfoRequest(101), InfoAnswer(101)},
        {"86 write image block", p::BuildWriteImageBlockRequest(101, 0, image).value(), Bytes{101, 86, 0}},
        {"87 read image block", p::BuildReadImageBlockRequest(101, 97),
         Cat({101, 87, 97}, p::ByteView(image).subspan(97 * 128, 128))},
        {"88 image signature", p::BuildImageSignatureRequest(101), Crc({101, 88}, image)},
        {"99 client command", p::BuildClientCommandRequest(101, 2, 7), std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A present answer is checked through Ask. A nullopt answer means the request is only
        // sent, and nothing may arrive within 200 ms.
        if (c.answer) {
            EXPECT_EQ(port.Ask(c.request), c.answer);
        } else {
            port.Send(c.request);
            EXPECT_EQ(port.ReadFor(200), "");
        }
    }
    // And the library reads them as the configurator will.
    auto info = port.Ask(p::BuildUnitInfoRequest(101));
    ASSERT_TRUE(info);
    info->push_back(p::ComputeLrc(*info));
    const auto parsed = p::ParseUnitInfoAnswer(*info);
    ASSERT_TRUE(parsed);
    EXPECT_EQ(parsed->id, kSimFirmwareId);
}

// ---- whole-image and calibration table transfers

TEST(UnitsimPty, WholeImageWrittenWith86ReadsBackWith87AndSigns) {
    SimProcess sim({"--unpaced", "--line", "COM1", "--unit", "101"});
    ASSERT_READY(sim);
    TestPort port(sim.Link("COM1"));
    // Random image from a fixed seed, so a failure repeats with the same bytes.
    p::SettingsImage image{};
    Prng prng(42);
    for (auto& b : image) b = static_cast<std::uint8_t>(prng.Next());
    image[p::kCommonBlockOffset] &= 0xFE;  // active mode would put unasked frames between the answers

    // Writes blocks 0 to kLastImageBlock, each acknowledged with its own block number. The write
    // builder returns an optional, and value() asserts it was built.
    for (std::uint8_t n = 0; n <= p::kLastImageBlock; ++n) {
        ASSERT_EQ(port.Ask(p::BuildWriteImageBlockRequest(101, n, image).value()), (Bytes{101, 86, n})) << int(n);
    }
    p::SettingsImage back{};
    for (std::uint8_t n = 0; n <= p::kLastImageBlock; ++n) {
        auto answer = port.Ask(p::BuildReadImageBlockRequest(101, n));
        ASSERT_TRUE(answer) << int(n);
        answer->push_back(p::ComputeLrc(*answer));
        const auto block = p::ParseImageBlockAnswer(*answer);
        ASSERT_TRUE(block);
        ASSERT_EQ(block->blockNumber, n);
        // Block n lands at offset n*128, so the reassembled image lines up with the written one
        // byte for byte.
        std::copy(block->bytes.begin(), block->bytes.end(), back.begin() + n * 128);
    }
    EXPECT_EQ(back, image);
    // The signature covers the whole image, so it matches only if every block was stored.
    EXPECT_EQ(port.Ask(p::BuildImageSignatureRequest(101)), Crc({101, 88}, image));
}

TEST(UnitsimPty, CalibrationTableWrittenWith59ReadsBackWith60) {
    SimProcess sim({"--unpaced", "--line", "COM1", "--unit", "101"});
    ASSERT_READY(sim);
    TestPort port(sim.Link("COM1"));
    p::CalibrationTable table;
    table.marker = p::kMarkerTensOfLitres;
    for (std::size_t i = 0; i < table.points.size(); ++i) {
        // Point i gets volume i*9 and value i*i%60000+3. For example, point 10 is {90, 103}. This
        // makes every point distinct, so a misplaced block shows up.
        table.points[i] = {static_cast<std::uint16_t>(i * 9), static_cast<std::uint16_t>(i * i % 60000 + 3)};
    }
    // Table 6 travels as blocks 1 to 11. Each read answer is 4 header bytes (address, code, table,
    // block) plus 128 data bytes, so `read` ends up 11*128 = 1408 bytes long.
    for (std::uint8_t k = 1; k <= 11; ++k) {
        ASSERT_EQ(port.Ask(p::BuildWriteCalibrationBlockRequest(101, 6, k, table).value()), (Bytes{101, 59})) << int(k);
    }
    Bytes read;
    for (std::uint8_t k = 1; k <= 11; ++k) {
        auto answer = port.Ask(p::BuildReadCalibrationBlockRequest(101, 6, k));
        ASSERT_TRUE(answer);
        ASSERT_EQ(answer->size(), 4u + 128u);
        EXPECT_EQ((*answer)[2], 6);
        EXPECT_EQ((*answer)[3], k);
        read.insert(read.end(), answer->begin() + 4, answer->end());
    }
    const p::CalibrationTable back = p::DecodeCalibrationTable(read);
    EXPECT_TRUE(back.TensOfLitres());
    // Point 0 is compared only by volume. All later points must match in full.
    EXPECT_EQ(back.points[0].volume, table.points[0].volume);
    EXPECT_TRUE(std::equal(back.points.begin() + 1, back.points.end(), table.points.begin() + 1));
    EXPECT_EQ(port.Ask(p::BuildCalibrationSignatureRequest(101, 6)),
              Crc({101, 61, 6}, p::CalibrationSignatureImage(table)));
}

// ---- active mode, address change

TEST(UnitsimPty, ActiveUnitSendsUnasked) {
    // Only unit 101 is active, reporting every 0.1 s on channels 0 and 1. Unit 102 is polled-only,
    // so every unasked frame at first must come from 101.
    SimProcess sim({"--unpaced", "--line", "COM1", "--unit", "101,active=0.1,channels=0-1", "--unit",
                    "102,interval=0.1,channels=3"});
    ASSERT_READY(sim);
    TestPort port(sim.Link("COM1"));
    std::map<int, int> perChannel;
    // Up to six frames within 3 s. Byte 4 of a code-52 message is the channel, so the counts show
    // both channels reported at least twice and no third channel appeared.
    for (const auto& f : port.ReadFrames(6, 3000)) {
        const auto m = Message(f);
        ASSERT_TRUE(m);
        EXPECT_EQ((*m)[0], 101);
        EXPECT_EQ((*m)[1], 52);
        ++perChannel[(*m)[4]];
    }
    EXPECT_GE(perChannel[0], 2);
    EXPECT_GE(perChannel[1], 2);
    EXPECT_EQ(perChannel.size(), 2u);

    // Switched on by code 76, the polled unit starts reporting too.
    port.Send(p::BuildActiveModeRequest(102, true));
    bool acked = false;
    int unasked = 0;
    // Unit 101 keeps reporting meanwhile, so its frames are skipped. Among 102's frames, the
    // code-76 acknowledgement and at least one unasked channel-3 report must appear within twelve
    // frames.
    for (const auto& f : port.ReadFrames(12, 3000)) {
        const auto m = Message(f);
        ASSERT_TRUE(m);
        if ((*m)[0] != 102) continue;
        if ((*m)[1] == 76) acked = true;
        if ((*m)[1] == 52 && (*m)[4] == 3) ++unasked;
    }
    EXPECT_TRUE(acked);
    EXPECT_GE(unasked, 1);
}

TEST(UnitsimPty, AddressChangeMovesTheUnit) {
    SimProcess sim({"--unpaced", "--line", "COM1", "--unit", "101", "--unit", "102"});
    ASSERT_READY(sim);
    TestPort port(sim.Link("COM1"));
    // The acknowledgement already comes from the new address 150. After it, the old address gets
    // no answer and the other unit is unaffected.
    EXPECT_EQ(port.Ask(p::BuildChangeAddressRequest(101, 150)), (Bytes{150, 82}));
    port.Send(p::BuildStatusRequest(101));
    EXPECT_EQ(port.ReadFor(200), "");
    EXPECT_EQ(port.Ask(p::BuildStatusRequest(150)), (Bytes{150, 50, 255}));
    EXPECT_EQ(port.Ask(p::BuildStatusRequest(102)), (Bytes{102, 50, 255}));
}

// ---- faults

TEST(UnitsimPty, EachFaultDoesWhatItSays) {
    constexpr int kPauseMs = 60;
    SimProcess sim({"--unpaced", "--split-pause", std::to_string(kPauseMs), "--line", "COM1",
                    "--unit", "101,fault=lrc", "--unit", "102,fault=lowercase", "--unit", "103,fault=silence",
                    "--unit", "104,fault=split", "--unit", "105,fault=noise", "--unit", "106,fault=overlong",
                    "--unit", "107,fault=colon", "--unit", "108"});
    ASSERT_READY(sim);
    TestPort port(sim.Link("COM1"));

    struct Received {
        std::string raw;
        std::vector<std::string> frames;  // as the server assembles them
        long ms = 0;
    };
    // Sends a code-81 request and reads until at least one frame assembles. The predicate gets all
    // bytes so far on each call, so the assembler and frame list are rebuilt from scratch each
    // time; otherwise earlier bytes would yield the same frame twice. The elapsed time is kept for
    // the split check.
    auto exchange = [&](std::uint8_t unit, int timeoutMs) {
        Received r;
        const auto start = Clock::now();
        port.Send(p::BuildUnitInfoRequest(unit));
        p::FrameAssembler assembler(p::kServerAssembler);
        r.raw = port.ReadUntil(
            [&](const std::string& got) {
                assembler.Reset();
                r.frames.clear();
                assembler.PushBlock(got, [&](std::string t) { r.frames.push_back(std::move(t)); });
                return !r.frames.empty();
            },
            timeoutMs);
        r.ms = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count();
        return r;
    };
    // The exact wire bytes of a fault-free answer, used for unit 108.
    const std::string clean = p::EncodeFrame(InfoAnswer(108));

    struct Case {
        std::uint8_t unit;
        const char* name;
        std::function<void(const Received&)> check;
    };
    const Case cases[] = {
        {101, "lrc", [](const Received& r) {
             ASSERT_EQ(r.frames.size(), 1u);
             EXPECT_FALSE(Message(r.frames[0]));
             const std::string good = p::EncodeFrame(InfoAnswer(101));
             // Apart from the last two characters of the assembled frame, it must equal the clean
             // encoding without its leading ':' and last four characters. This leaves the checksum
             // digits as the only part allowed to differ.
             EXPECT_EQ(r.frames[0].substr(0, r.frames[0].size() - 2), good.substr(1, good.size() - 5));
         }},
        {102, "lowercase", [](const Received& r) {
             ASSERT_EQ(r.frames.size(), 1u);
             std::string upper = r.frames[0];
             // Upper-casing must change the frame and make it parse to the normal answer. This
             // shows only letter case was altered.
             std::transform(upper.begin(), upper.end(), upper.begin(), ::toupper);
             EXPECT_NE(upper, r.frames[0]);
             EXPECT_FALSE(Message(r.frames[0]));
             EXPECT_EQ(Message(upper), InfoAnswer(102));
         }},
        {103, "silence", [](const Received& r) { EXPECT_EQ(r.raw, ""); }},
        {104, "split", [](const Received& r) {
             ASSERT_EQ(r.frames.size(), 1u);
             EXPECT_EQ(Message(r.frames[0]), InfoAnswer(104));
             // CR and LF each waited for their pause. The simulator keeps time in whole
             // milliseconds, so each pause may end up to a millisecond early; unsplit, the answer
             // takes about one.
             EXPECT_GE(r.ms, 2 * kPauseMs - 4);
         }},
        {105, "noise", [](const Received& r) {
             ASSERT_EQ(r.frames.size(), 1u);
             EXPECT_EQ(Message(r.frames[0]), InfoAnswer(105));
             // Some noise must come before the ':' that begins the valid frame. The assembler must
             // still find that frame.
             const auto colon = r.raw.find(':');
             EXPECT_GT(colon, 0u);
             EXPECT_NE(colon, std::string::npos);
         }},
        {106, "overlong", [](const Received& r) {
             ASSERT_EQ(r.frames.size(), 1u);
             EXPECT_EQ(Message(r.frames[0]), InfoAnswer(106));
             // The reply starts with ':', runs over 512 characters with no CR or LF, and then a
             // second ':' starts the frame that assembles into the clean answer.
             const auto second = r.raw.find(':', 1);
             ASSERT_NE(second, std::string::npos);
             EXPECT_EQ(r.raw[0], ':');
             EXPECT_GT(second, 512u);
             EXPECT_EQ(r.raw.substr(0, second).find_first_of("\r\n"), std::string::npos);
         }},
        {107, "colon", [](const Received& r) {
             ASSERT_EQ(r.frames.size(), 1u);
             EXPECT_EQ(Message(r.frames[0]), InfoAnswer(107));
             // A second ':' sits before the CR, and the assembler must still produce the clean
             // answer from what follows it.
             EXPECT_EQ(std::count(r.raw.begin(), r.raw.end(), ':'), 2);
             EXPECT_LT(r.raw.find(':', 1), r.raw.find('\r'));
         }},
        {108, "none", [&](const Received& r) { EXPECT_EQ(r.raw, clean); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Unit 103 is expected to stay silent, so it gets a 300 ms wait instead of the full 2 s.
        c.check(exchange(c.unit, c.unit == 103 ? 300 : 2000));
    }
}

TEST(UnitsimPty, CommandsOnStandardInputChangeBehaviourWhileRunning) {
    SimProcess sim({"--unpaced", "--line", "COM1", "--unit", "101"});
    ASSERT_READY(sim);
    TestPort port(sim.Link("COM1"));
    // Commands go to the simulator's standard input, and each returns one reply line; the units
    // are named as line/address.
    EXPECT_EQ(sim.Command("fault COM1/101 silence"), "ok COM1/101 faults silence:1");
    port.Send(p::BuildStatusRequest(101));
    EXPECT_EQ(port.ReadFor(200), "");
    EXPECT_EQ(sim.Command("fault COM1/101 none"), "ok COM1/101 faults none");
    EXPECT_EQ(sim.Command("state COM1/101 3:2"), "ok COM1/101 state 3:2");
    // The reply has the same short shape as the '52 bad index' case of the first test, here with 2
    // and channel 3.
    EXPECT_EQ(port.Ask(p::BuildPollRequest(101, 3)), (Bytes{101, 52, 0, 2, 3}));
}

// ---- two units on one line

TEST(UnitsimPty, TwoUnitsAnswerTheirOwnPollsAndNeverInterleave) {
    // Paced, with an active third unit talking in between, and all polls sent at once.
    SimProcess sim({"--line", "COM1:115200", "--unit", "101,form=direct69", "--unit", "102,form=packed64",
                    "--unit", "103,active=0.05,channels=0-1"});
    ASSERT_READY(sim);
    TestPort port(sim.Link("COM1"));
    constexpr int kPolls = 40;
    std::string burst;
    // All 80 requests go out in one write. Unit 101 is asked channels 0,1,…,7,0,…; unit 102 is
    // asked channels 3,4,…,7,0,…. For example, at i=5 unit 101 gets channel 5 and unit 102 channel
    // 0.
    for (int i = 0; i < kPolls; ++i) {
        burst += p::EncodeFrame(p::BuildPollRequest(101, static_cast<std::uint8_t>(i % 8)));
        burst += p::EncodeFrame(p::BuildPollRequest(102, static_cast<std::uint8_t>((i + 3) % 8)));
    }
    port.Write(burst);

    std::map<int, std::vector<int>> channels;  // unit -> channels answered, in order
    std::string raw;
    p::FrameAssembler assembler(p::kServerAssembler);
    std::vector<std::string> frames;
    raw = port.ReadUntil(
        [&](const std::string& got) {
            frames.clear();
            assembler.Reset();
            assembler.PushBlock(got, [&](std::string t) { frames.push_back(std::move(t)); });
            int polled = 0;
            for (const auto& f : frames) {
                const auto m = Message(f);
                // Unit 103's unasked reports are not counted, so the read stops only after all 80
                // polled answers arrived.
                polled += m && (*m)[0] != 103;
            }
            return polled >= 2 * kPolls;
        },
        10000);
    // Every ':' began a frame that ended before the next one began.
    EXPECT_EQ(static_cast<std::size_t>(std::count(raw.begin(), raw.end(), ':')), frames.size());
    for (const auto& f : frames) {
        const auto m = Message(f);
        ASSERT_TRUE(m) << f;
        ASSERT_TRUE(p::IsStrictHexText(f));
        ASSERT_EQ((*m)[1], 52);
        // Message drops the LRC byte, so one is added back before comparing with the full frame
        // lengths. The channel sits at byte 4 in the direct form and at byte 2 in the packed form.
        const std::size_t n = m->size() + 1;
        if ((*m)[0] == 101) {
            EXPECT_EQ(n, p::kDirectClockLength);
            channels[101].push_back((*m)[4]);
        } else if ((*m)[0] == 102) {
            EXPECT_EQ(n, p::kPackedClockLength);
            channels[102].push_back((*m)[2]);
        } else {
            EXPECT_EQ((*m)[0], 103);
        }
    }
    ASSERT_EQ(channels[101].size(), static_cast<std::size_t>(kPolls));
    ASSERT_EQ(channels[102].size(), static_cast<std::size_t>(kPolls));
    // Answers must come back in the order the polls were sent, per unit.
    for (int i = 0; i < kPolls; ++i) {
        EXPECT_EQ(channels[101][i], i % 8);
        EXPECT_EQ(channels[102][i], (i + 3) % 8);
    }
}

// ---- pacing and the frame log

TEST(UnitsimPty, PacedLineTakesTheTimeOfItsCharacters) {
    SimProcess sim({"--line", "COM1:9600", "--unit", "101"});
    ASSERT_READY(sim);
    TestPort port(sim.Link("COM1"));
    const auto start = Clock::now();
    const auto answer = port.Ask(p::BuildPollRequest(101, 0));
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count();
    ASSERT_TRUE(answer);
    ASSERT_EQ(answer->size() + 1, p::kDirectLength);
    // 131 characters at 10 bits each cannot arrive sooner than 136 ms at 9600 baud.
    EXPECT_GE(ms, 125);
}

TEST(UnitsimPty, VerboseLogsEveryFrameWithLineAndUnit) {
    // A split fault applied to unit 101's answer, so the log shows the split tag.
    SimProcess sim({"--unpaced", "--verbose", "--line", "COM2", "--unit", "101,fault=split:1"});
    ASSERT_READY(sim);
    TestPort port(sim.Link("COM2"));
    ASSERT_TRUE(port.Ask(p::BuildStatusRequest(101)));
    // No unit 7 exists on the line, so the request is logged with 'no unit 7' and not answered;
    // the 50 ms read gives the simulator time to log it before termination.
    port.Send(p::BuildStatusRequest(7));
    port.ReadFor(50);
    // Exit code 0 after termination. Stderr is read only afterwards, so it holds the whole log.
    EXPECT_EQ(sim.Terminate(), 0);
    const std::string log = sim.Stderr();
    EXPECT_NE(log.find("COM2 <- :653269 (unit 101)"), std::string::npos) << log;
    EXPECT_NE(log.find("COM2 -> :6532FF6A<CR><LF> (unit 101, split)"), std::string::npos) << log;
    EXPECT_NE(log.find("COM2 <- :0732C7 (no unit 7)"), std::string::npos) << log;
}

// ---- links and ports as the programs use them

TEST(UnitsimPty, ProgramsOpenTheLinkExclusivelyAgainAndAgain) {
    SimProcess sim({"--unpaced", "--line", "COM3", "--unit", "101"});
    ASSERT_READY(sim);
    ::setenv("QV8T_PORT_DIR", sim.PortDir().c_str(), 1);
    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE(round);
        auto line = common::CreateQtSerialLine();
        ASSERT_TRUE(line->Open("COM3", 9600));
        // A second open of the same name must fail while the first line holds it.
        EXPECT_FALSE(common::CreateQtSerialLine()->Open("COM3", 9600));  // held: "Порт занят"
        const std::string poll = p::EncodeFrame(p::BuildPollRequest(101, 0));
        ASSERT_EQ(line->Write(QByteArray(poll.data(), static_cast<int>(poll.size()))), static_cast<qint64>(poll.size()));
        p::FrameAssembler assembler(p::kServerAssembler);
        std::vector<std::string> frames;
        const auto deadline = Clock::now() + std::chrono::seconds(2);
        while (frames.empty() && Clock::now() < deadline) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);  // the event loop takes the bytes
            const QByteArray got = line->Read(1024);
            assembler.PushBlock(std::string_view(got.constData(), static_cast<std::size_t>(got.size())),
                                [&](std::string t) { frames.push_back(std::move(t)); });
        }
        ASSERT_EQ(frames.size(), 1u);
        const auto m = Message(frames[0]);
        ASSERT_TRUE(m);
        EXPECT_EQ(m->size() + 1, p::kDirectLength);
        // Closing releases the port, so the next round's open must succeed again.
        line->Close();
    }
    ::unsetenv("QV8T_PORT_DIR");
}

TEST(UnitsimPty, PortLeftExclusiveByAProgramThatDiedIsFreed) {
    SimProcess sim({"--unpaced", "--line", "COM1", "--unit", "101"});
    ASSERT_READY(sim);
    const std::string link = sim.Link("COM1");
    // Root passes TIOCEXCL; the programs' users do not, so the children drop to nobody (and
    // open the terminal itself: the test's port folder is private).
    const bool root = ::geteuid() == 0;
    // Resolves the link to the terminal device itself, since the children open that path directly.
    const std::string pts = std::filesystem::canonical(link).string();
    if (root) ::chmod(pts.c_str(), 0666);
    // Forks a child that opens the terminal. With dieHolding it sets TIOCEXCL before exiting. Exit
    // codes: 3 if dropping privileges failed, 1 if the open failed, 0 if it worked, -1 if the
    // child did not exit normally.
    auto child = [&](bool dieHolding) {
        const pid_t pid = ::fork();
        if (pid == 0) {
            if (root && (::setgid(65534) != 0 || ::setuid(65534) != 0)) ::_exit(3);
            const int fd = ::open(pts.c_str(), O_RDWR | O_NOCTTY);
            if (fd < 0) ::_exit(1);
            if (dieHolding) ::ioctl(fd, TIOCEXCL);
            ::_exit(0);  // the descriptor is closed by the kernel, exclusive mode stays
        }
        int status = 0;
        ::waitpid(pid, &status, 0);
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    };
    // The first child leaves the terminal in exclusive mode. Later unprivileged opens fail with
    // code 1 until the simulator frees the port.
    ASSERT_EQ(child(true), 0);
    int rc = 1;
    const auto deadline = Clock::now() + std::chrono::seconds(3);
    // Retries every 20 ms for up to 3 s. Any result other than 1 ends the loop, and only 0 passes.
    while ((rc = child(false)) == 1 && Clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    EXPECT_EQ(rc, 0);
    TestPort port(link);
    EXPECT_EQ(port.Ask(p::BuildStatusRequest(101)), (Bytes{101, 50, 255}));
}

TEST(UnitsimPty, LinksReplacedWhenStaleAndRemovedAtTheEnd) {
    char tmpl[] = "/tmp/unitsim-links-XXXXXX";
    ASSERT_TRUE(::mkdtemp(tmpl));
    const std::string dir = tmpl;
    // A dangling COM2 link is planted before start. The simulator must replace it with a live
    // terminal instead of failing.
    ASSERT_EQ(::symlink("/dev/pts/no-such-terminal", (dir + "/COM2").c_str()), 0);
    {
        SimProcess sim({"--unpaced", "--line", "COM1", "--unit", "101", "--line", "COM2", "--unit", "5"}, dir);
        ASSERT_READY(sim);
        const std::string t1 = std::filesystem::read_symlink(dir + "/COM1");
        const std::string t2 = std::filesystem::read_symlink(dir + "/COM2");
        EXPECT_EQ(sim.ReadyLine(), "ready COM1 -> " + t1 + " COM2 -> " + t2);
        // Checks the prefix only: rfind from position 0 returns 0 only when t1 starts with
        // /dev/pts/.
        EXPECT_EQ(t1.rfind("/dev/pts/", 0), 0u);
        EXPECT_NE(t1, t2);
        TestPort port(dir + "/COM2");
        EXPECT_EQ(port.Ask(p::BuildStatusRequest(5)), (Bytes{5, 50, 255}));
        EXPECT_EQ(sim.Terminate(), 0);
    }
    // symlink_status looks at the link itself, so even a dangling link left behind would count as
    // existing.
    EXPECT_FALSE(std::filesystem::exists(std::filesystem::symlink_status(dir + "/COM1")));
    EXPECT_FALSE(std::filesystem::exists(std::filesystem::symlink_status(dir + "/COM2")));
    std::filesystem::remove_all(dir);
}

TEST(UnitsimPty, BadOptionsEndWithAReasonAndNoLinks) {
    // direct70 is not an accepted form. The simulator must end with exit code 2, name the problem
    // on stderr and leave no COM1 link.
    SimProcess sim({"--line", "COM1", "--unit", "101,form=direct70"});
    EXPECT_FALSE(sim.Ready());
    EXPECT_EQ(sim.Terminate(), 2);
    EXPECT_NE(sim.Stderr().find("bad unit option"), std::string::npos);
    EXPECT_FALSE(std::filesystem::exists(std::filesystem::symlink_status(sim.Link("COM1"))));
}

}  // namespace
}  // namespace qv8t::unitsim::test
