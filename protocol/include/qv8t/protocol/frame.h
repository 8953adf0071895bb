// Serial / TCP frame: ':' + upper-case hex pairs of the message + LRC + CR LF.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace qv8t::protocol {

using Bytes = std::vector<std::uint8_t>;
using ByteView = std::span<const std::uint8_t>;

// Bounds-safe readers and writers shared by every message layout: a byte beyond the view reads
// as 0. Every 16-bit value on the wire is sent high byte first.
inline std::uint8_t ByteAt(ByteView bytes, std::size_t i) { return i < bytes.size() ? bytes[i] : 0; }
inline std::uint16_t ReadU16(ByteView bytes, std::size_t i) {
    return static_cast<std::uint16_t>((ByteAt(bytes, i) << 8) | ByteAt(bytes, i + 1));
}
inline void AppendU16(Bytes& out, std::uint16_t value) {
    out.push_back(static_cast<std::uint8_t>(value >> 8));
    out.push_back(static_cast<std::uint8_t>(value & 0xFF));
}

// Two's complement of the 8-bit sum of the bytes.
std::uint8_t ComputeLrc(ByteView bytes);
inline std::uint8_t ComputeLrc(const std::uint8_t* bytes, std::size_t count) {
    return ComputeLrc(ByteView(bytes, count));
}

// Appends the LRC to `message` and returns ":" + hex pairs of all count+1 bytes + CR LF. An empty
// message has no frame: the result is empty, so nothing (not ":00" CR LF) reaches a line.
std::string EncodeFrame(ByteView message);
inline std::string EncodeFrame(const std::uint8_t* bytes, std::size_t count) {
    return EncodeFrame(ByteView(bytes, count));
}

// Nibble value of one frame character: c - '0' below ':', else c - 'A' + 10 (so lower case
// decodes to a wrong value, as the units' own firmware does).
std::uint8_t DecodeNibble(char c);

struct DecodedFrame {
    Bytes bytes;          // every decoded byte; an odd last character is paired with '\0'
    std::size_t n = 0;    // text length / 2, rounded down (the odd byte counts in the sum, not in n)
    bool intact = false;  // 8-bit sum of all decoded bytes is 0
    // Every character is '0'..'9' or 'A'..'F'. The LRC alone does not catch the rest: a lower-case
    // letter in a low nibble adds 0x20 to its byte, and eight of them cancel out in the sum.
    bool hexDigitsOnly = false;
    // What a program may act on: both checks passed.
    bool Accepted() const { return intact && hexDigitsOnly; }
};

// `text` is the characters between ':' and CR. An empty text gives n = 0 and counts as intact:
// callers look at n before they read an address or a code.
DecodedFrame DecodeFrame(std::string_view text);

// True when the text has even length and only '0'..'9', 'A'..'F'.
bool IsStrictHexText(std::string_view text);

// How one program collects frames from its byte stream.
struct AssemblerSettings {
    // Number of character cells of the receive buffer. Whatever the program stores (CR/LF and a
    // leading ':' included, per the flags below) must fit; a frame that would outgrow the buffer
    // is discarded and assembly waits for the next ':'. Nothing is ever written past the buffer.
    std::size_t capacity;
    bool storeColon;        // ':' kept at cell 0 (configurator)
    bool storesCrLf;        // CR and LF are stored in the buffer before the end test (server, configurator)
    bool crLfSameBlock;     // CR must be followed by LF within the same received block (applies
                            // when CR and LF are not stored)
    bool reserveTerminator; // one cell is kept for a terminating zero
};

// pollsrv: ':' not stored, CR and LF stored and may arrive in different reads, 512 cells.
inline constexpr AssemblerSettings kServerAssembler{512, false, true, false, false};
// meterview: ':' not stored, CR LF may be split between reads (TCP cuts the stream anywhere),
// 300 characters.
inline constexpr AssemblerSettings kClientAssembler{300, false, false, false, false};
// unitcfg: ':' at cell 0, CR LF stored. A frame that grows past 1,024 characters (':' and CR LF
// included) is dropped: almost four times the longest answer (269), so no answer is ever cut.
inline constexpr AssemblerSettings kConfiguratorAssembler{1024, true, true, false, false};

class FrameAssembler {
public:
    explicit FrameAssembler(AssemblerSettings settings);

    // Feeds one character. Returns the frame text (the characters between ':' and CR) when this
    // character completes a frame; the assembler is then idle again.
    std::optional<std::string> PushChar(char c);

    // Marks the end of one received block (only matters with crLfSameBlock: a CR at the end of a
    // block is then an ordinary character of the frame).
    void EndBlock();

    // Feeds a whole block and calls onFrame(std::string) for each completed frame.
    template <class OnFrame>
    void PushBlock(std::string_view block, OnFrame&& onFrame) {
        for (char c : block) {
            if (auto text = PushChar(c)) onFrame(std::move(*text));
        }
        EndBlock();
    }

    void Reset();
    bool InFrame() const { return started_; }

    // Why the last frame in the making was given up, once (for diagnostics): it outgrew the
    // buffer, or a ':' started another before it ended.
    enum class Drop { None, Overlong, Interrupted };
    Drop TakeDrop() { return std::exchange(drop_, Drop::None); }
    const AssemblerSettings& Settings() const { return settings_; }

private:
    std::size_t UsableCells() const;
    bool Store(char c);  // false (and the frame dropped) when the buffer is full
    std::optional<std::string> TakeFrame();

    AssemblerSettings settings_;
    std::string buffer_;  // stored characters, never longer than capacity
    bool started_ = false;
    bool pendingCr_ = false;  // crLfSameBlock: a CR waiting to see whether LF follows
    Drop drop_ = Drop::None;
};

}  // namespace qv8t::protocol
