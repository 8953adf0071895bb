#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "qv8t/protocol/frame.h"
#include "qv8t/protocol/measurement.h"

namespace qv8t::protocol {
namespace {

TEST(FrameCodec, PollRequestOfUnitOneChannelZero) {
    const Bytes poll = BuildPollRequest(1, 0);
    EXPECT_EQ(ComputeLrc(poll), 0xCB);
    EXPECT_EQ(EncodeFrame(poll), ":013400CB\r\n");
}

TEST(FrameCodec, EncodesUpperCaseAndAlwaysAppendsLrc) {
    EXPECT_EQ(EncodeFrame(Bytes{0xAB, 0xCD, 0x0F}), ":ABCD0F79\r\n");
    // Bytes that already sum to 0 still get their LRC byte "00".
    EXPECT_EQ(EncodeFrame(Bytes{0x80, 0x80}), ":808000\r\n");
    EXPECT_EQ(EncodeFrame(Bytes{}), "");  // no message, no frame
}

TEST(FrameCodec, DecodeNibbleFollowsTheUnitsArithmetic) {
    EXPECT_EQ(DecodeNibble('0'), 0);
    EXPECT_EQ(DecodeNibble('9'), 9);
    EXPECT_EQ(DecodeNibble('A'), 10);
    EXPECT_EQ(DecodeNibble('F'), 15);
    EXPECT_EQ(DecodeNibble('a'), 0x2A);  // lower case decodes to a wrong value
}

struct DecodeCase {
    const char* text;
    Bytes bytes;
    std::size_t n;
    bool intact;
    bool hexDigitsOnly = true;
};

// Shown by its text: without a printer the framework dumps the object's raw bytes, padding
// included, which reads uninitialised memory.
void PrintTo(const DecodeCase& c, std::ostream* os) { *os << '"' << c.text << '"'; }

class DecodeFrameTest : public testing::TestWithParam<DecodeCase> {};

TEST_P(DecodeFrameTest, BytesLengthAndCheck) {
    const DecodeCase& c = GetParam();
    const DecodedFrame d = DecodeFrame(c.text);
    EXPECT_EQ(d.bytes, c.bytes);
    EXPECT_EQ(d.n, c.n);
    EXPECT_EQ(d.intact, c.intact);
    EXPECT_EQ(d.hexDigitsOnly, c.hexDigitsOnly);
    EXPECT_EQ(d.Accepted(), c.intact && c.hexDigitsOnly);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, DecodeFrameTest,
    testing::Values(
        DecodeCase{"013400CB", {0x01, 0x34, 0x00, 0xCB}, 4, true},
        DecodeCase{"013400CC", {0x01, 0x34, 0x00, 0xCC}, 4, false},
        // Lower case: 'c' -> 0x2C, 'b' -> 0x2B, the byte (0x2C << 4 | 0x2B) & 0xFF = 0xEB.
        DecodeCase{"013400cb", {0x01, 0x34, 0x00, 0xEB}, 4, false, false},
        // Eight lower-case letters in low nibbles add 8 x 0x20 and the sum still comes to 0; the
        // blank and the 'G' in a high nibble read as zero. Only the character check catches them.
        DecodeCase{"0a0b0c0d0e0f1a1b80", {0x2A, 0x2B, 0x2C, 0x2D, 0x2E, 0x2F, 0x3A, 0x3B, 0x80}, 9, true, false},
        DecodeCase{" 13400CB", {0x01, 0x34, 0x00, 0xCB}, 4, true, false},
        DecodeCase{"0134G0CB", {0x01, 0x34, 0x00, 0xCB}, 4, true, false},
        // Odd length: the last character pairs with '\0' (nibble 0xD0); that byte counts in the
        // sum but not in n.
        DecodeCase{"103", {0x10, 0xF0}, 1, true},
        DecodeCase{"013400CB0", {0x01, 0x34, 0x00, 0xCB, 0xD0}, 4, false},
        DecodeCase{"", {}, 0, true},
        DecodeCase{"8080", {0x80, 0x80}, 2, true}));

TEST(FrameCodec, StrictHexText) {
    EXPECT_TRUE(IsStrictHexText("013400CB"));
    EXPECT_TRUE(IsStrictHexText(""));
    EXPECT_FALSE(IsStrictHexText("013400cb"));
    EXPECT_FALSE(IsStrictHexText("013400C"));
    EXPECT_FALSE(IsStrictHexText("0134G0CB"));
    EXPECT_FALSE(IsStrictHexText("01 4"));
}

// ---- Assembly: one table of cases, run for each program's settings ----

enum Program { kServer, kClient, kConfigurator };

struct AssemblyCase {
    const char* name;
    std::vector<std::string> blocks;           // received blocks, in order
    std::vector<std::string> expected[3];      // frame texts per program
};

const std::string kLong = ":" + std::string(1100, 'A') + "\r\n";  // beyond every buffer

const AssemblyCase kAssemblyCases[] = {
    {"WholeFrame", {":013400CB\r\n"}, {{"013400CB"}, {"013400CB"}, {"013400CB"}}},
    {"CrLfSplitAcrossBlocks",
     {":013400CB\r", "\n", ":AB\r\n"},
     {{"013400CB", "AB"}, {"013400CB", "AB"}, {"013400CB", "AB"}}},
    {"OneCharacterPerBlock",
     {":", "0", "1", "\r", "\n"},
     {{"01"}, {"01"}, {"01"}}},
    {"ColonRestartsFrame", {":0134", "00:013400CB\r\n"}, {{"013400CB"}, {"013400CB"}, {"013400CB"}}},
    {"LowerCaseHexIsPassedOnForTheCheck", {":013400cb\r\n"}, {{"013400cb"}, {"013400cb"}, {"013400cb"}}},
    {"OddLength", {":013\r\n"}, {{"013"}, {"013"}, {"013"}}},
    {"EmptyFrame", {":\r\n"}, {{""}, {""}, {""}}},
    {"OverlongFrameDroppedUntilNextColon",
     {kLong, "0134\r\n", ":0134\r\n"},
     {{"0134"}, {"0134"}, {"0134"}}},
    {"TwoFramesInOneBlock", {":0134\r\n:AB\r\n"}, {{"0134", "AB"}, {"0134", "AB"}, {"0134", "AB"}}},
    {"CharactersOutsideAFrameIgnored",
     {"xx\r\n0134", ":AB\r\n", "junk\r\n", "\n"},
     {{"AB"}, {"AB"}, {"AB"}}},
    {"CrWithoutLfIsAnOrdinaryCharacter", {":AB\rCD\r\n"}, {{"AB\rCD"}, {"AB\rCD"}, {"AB\rCD"}}},
    {"LfWithoutCrIsAnOrdinaryCharacter", {":01\n02\r\n"}, {{"01\n02"}, {"01\n02"}, {"01\n02"}}},
    {"CrAtBlockEndThenColon", {":AB\r", ":CD\r\n"}, {{"CD"}, {"CD"}, {"CD"}}},
};

const AssemblerSettings kSettings[] = {kServerAssembler, kClientAssembler, kConfiguratorAssembler};
const char* const kProgramNames[] = {"Server", "Client", "Configurator"};

class AssemblerTest : public testing::TestWithParam<std::tuple<AssemblyCase, int>> {};

TEST_P(AssemblerTest, DeliversExpectedFrames) {
    const auto& [c, program] = GetParam();
    FrameAssembler assembler(kSettings[program]);
    std::vector<std::string> frames;
    for (const auto& block : c.blocks) {
        assembler.PushBlock(block, [&](std::string text) { frames.push_back(std::move(text)); });
    }
    EXPECT_EQ(frames, c.expected[program]);
}

INSTANTIATE_TEST_SUITE_P(
    Table, AssemblerTest,
    testing::Combine(testing::ValuesIn(kAssemblyCases), testing::Values(kServer, kClient, kConfigurator)),
    [](const testing::TestParamInfo<AssemblerTest::ParamType>& info) {
        return std::string(std::get<0>(info.param).name) + "_" + kProgramNames[std::get<1>(info.param)];
    });

// The longest frame text each buffer holds: server 512 cells with CR LF, client 300 characters,
// configurator 1,024 cells with ':' and CR LF.
class AssemblerBoundTest : public testing::TestWithParam<std::tuple<int, std::size_t>> {};

TEST_P(AssemblerBoundTest, LongestTextFitsOneMoreIsDropped) {
    const auto [program, longest] = GetParam();
    FrameAssembler assembler(kSettings[program]);
    std::vector<std::string> frames;
    auto collect = [&](std::string text) { frames.push_back(std::move(text)); };
    assembler.PushBlock(":" + std::string(longest, '0') + "\r\n", collect);
    EXPECT_EQ(assembler.TakeDrop(), FrameAssembler::Drop::None);
    assembler.PushBlock(":" + std::string(longest + 1, '1') + "\r\n", collect);
    EXPECT_EQ(assembler.TakeDrop(), FrameAssembler::Drop::Overlong);
    EXPECT_EQ(assembler.TakeDrop(), FrameAssembler::Drop::None);  // told once
    ASSERT_EQ(frames.size(), 1u);
    EXPECT_EQ(frames[0], std::string(longest, '0'));
    EXPECT_FALSE(assembler.InFrame());
}

INSTANTIATE_TEST_SUITE_P(Programs, AssemblerBoundTest,
                         testing::Values(std::make_tuple(kServer, std::size_t{510}),
                                         std::make_tuple(kClient, std::size_t{300}),
                                         std::make_tuple(kConfigurator, std::size_t{1021})));

TEST(Assembler, ColonInsideAFrameIsToldAsInterrupted) {
    for (const AssemblerSettings& settings : kSettings) {
        FrameAssembler assembler(settings);
        assembler.PushBlock(":0134", [](std::string) {});
        assembler.PushBlock(":AB\r\n", [](std::string) {});
        EXPECT_EQ(assembler.TakeDrop(), FrameAssembler::Drop::Interrupted);
        // A ':' right after a ':' gives up nothing.
        assembler.PushBlock("::AB\r\n", [](std::string) {});
        EXPECT_EQ(assembler.TakeDrop(), FrameAssembler::Drop::None);
    }
}

TEST(Assembler, LowerCaseFrameFailsEachProgramsCheck) {
    const std::string text = "013400cb";
    EXPECT_FALSE(DecodeFrame(text).intact);    // LRC test
    EXPECT_FALSE(DecodeFrame(text).Accepted());  // and the character check of every program
    EXPECT_FALSE(IsStrictHexText(text));       // client: character check first
}

TEST(Assembler, LongestConfiguratorAnswerFits) {
    // The code-60 answer, 133 bytes: 269 characters on the line.
    const std::string frame = EncodeFrame(Bytes(132, 0x11));
    ASSERT_EQ(frame.size(), 269u);
    for (const auto& settings : kSettings) {
        FrameAssembler assembler(settings);
        std::vector<std::string> frames;
        assembler.PushBlock(frame, [&](std::string text) { frames.push_back(std::move(text)); });
        ASSERT_EQ(frames.size(), 1u);
        EXPECT_TRUE(DecodeFrame(frames[0]).intact);
    }
}

}  // namespace
}  // namespace qv8t::protocol
