/*
 * Converts messages to and from an ASCII frame of ':', two uppercase hex digits per byte, the LRC
 * and CR LF, and reassembles such frames from a character stream. FrameAssembler is fed one
 * character at a time through PushChar. A ':' starts a frame, and characters before the first one
 * are ignored. A completed frame's text is returned once, without its colon and line ending. The
 * settings decide whether the colon and CR LF are kept in the buffer, and Store is the only
 * writer, so any overflow drops the frame.
 */
#include "qv8t/protocol/frame.h"

#include <algorithm>
#include <numeric>

namespace qv8t::protocol {

namespace {

std::uint8_t ByteSum(ByteView bytes) {
    return static_cast<std::uint8_t>(std::accumulate(bytes.begin(), bytes.end(), 0u));
}

char HexDigit(std::uint8_t nibble) {
    return static_cast<char>(nibble < 10 ? '0' + nibble : 'A' + (nibble - 10));
}

bool IsHexDigit(char c) { return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F'); }

constexpr char kCr = '\r';
constexpr char kLf = '\n';
constexpr char kColon = ':';

}  // namespace

std::uint8_t ComputeLrc(ByteView bytes) {
    // The LRC is the two's complement of the byte sum, so message plus LRC sums to 0 mod 256.
    // Example: bytes 0x01 and 0x03 give 0xFC.
    return static_cast<std::uint8_t>(-ByteSum(bytes));
}

std::string EncodeFrame(ByteView message) {
    std::string frame;
    if (message.empty()) return frame;
    // A colon, two digits per byte, two LRC digits and CR LF make 2n + 5 characters.
    frame.reserve(2 * message.size() + 5);
    frame += kColon;
    auto put = [&frame](std::uint8_t b) {
        frame += HexDigit(b >> 4);
        frame += HexDigit(b & 0x0F);
    };
    for (std::uint8_t b : message) put(b);
    put(ComputeLrc(message));
    frame += kCr;
    frame += kLf;
    return frame;
}

std::uint8_t DecodeNibble(char c) {
    const auto u = static_cast<std::uint8_t>(c);
    // ':' is 0x3A, so '0'..'9' map to 0..9 and 'A'..'F' (0x41..0x46) map to 10..15.
    return static_cast<std::uint8_t>(u < 0x3A ? u - 0x30 : u - 0x37);
}

DecodedFrame DecodeFrame(std::string_view text) {
    DecodedFrame out;
    // An odd trailing digit still forms a byte, paired with '\0', while n counts only whole pairs.
    out.n = text.size() / 2;
    out.bytes.reserve((text.size() + 1) / 2);
    for (std::size_t i = 0; i < text.size(); i += 2) {
        const char lo = i + 1 < text.size() ? text[i + 1] : '\0';
        out.bytes.push_back(static_cast<std::uint8_t>((DecodeNibble(text[i]) << 4) | DecodeNibble(lo)));
    }
    // The LRC is among the decoded bytes, so an intact frame sums to zero.
    out.intact = ByteSum(out.bytes) == 0;
    out.hexDigitsOnly = std::all_of(text.begin(), text.end(), IsHexDigit);
    return out;
}

bool IsStrictHexText(std::string_view text) {
    return text.size() % 2 == 0 && std::all_of(text.begin(), text.end(), IsHexDigit);
}

FrameAssembler::FrameAssembler(AssemblerSettings settings) : settings_(settings) {
    buffer_.reserve(settings_.capacity);
}

void FrameAssembler::Reset() {
    buffer_.clear();
    started_ = false;
    pendingCr_ = false;
}

std::size_t FrameAssembler::UsableCells() const {
    // With reserveTerminator, one cell is kept free, so a capacity of 0 or 1 leaves no usable
    // cells.
    const std::size_t reserved = settings_.reserveTerminator ? 1 : 0;
    return settings_.capacity > reserved ? settings_.capacity - reserved : 0;
}

bool FrameAssembler::Store(char c) {
    // The one place that writes to the buffer. A frame that would outgrow it is dropped whole and
    // the assembler waits for the next ':'.
    if (buffer_.size() >= UsableCells()) {
        Reset();
        drop_ = Drop::Overlong;
        return false;
    }
    buffer_.push_back(c);
    return true;
}

std::optional<std::string> FrameAssembler::TakeFrame() {
    std::string_view text = buffer_;
    if (settings_.storeColon && !text.empty()) text.remove_prefix(1);
    if (settings_.storesCrLf) text.remove_suffix(2);  // only called after CR LF was stored
    std::string frame(text);
    Reset();
    return frame;
}

std::optional<std::string> FrameAssembler::PushChar(char c) {
    if (c == kColon) {
        // Only a frame with content (more than a stored colon, or a held CR) counts as
        // interrupted, so repeated colons are not reported.
        if (started_ && (buffer_.size() > (settings_.storeColon ? 1u : 0u) || pendingCr_)) drop_ = Drop::Interrupted;
        Reset();
        started_ = true;
        if (settings_.storeColon) Store(c);
        return std::nullopt;
    }
    if (!started_) return std::nullopt;

    if (!settings_.storesCrLf) {
        // CR is held back until the next character shows whether it ends the frame.
        if (pendingCr_) {
            pendingCr_ = false;
            if (c == kLf) return TakeFrame();
            // If storing the CR overflows, the frame is already dropped and c is discarded with
            // it.
            if (!Store(kCr)) return std::nullopt;  // an ordinary character after all
        }
        // A CR that follows a held CR stores the first one and holds the second.
        if (c == kCr) {
            pendingCr_ = true;
        } else {
            Store(c);
        }
        return std::nullopt;
    }

    if (!Store(c)) return std::nullopt;
    const std::size_t size = buffer_.size();
    // The frame ends only when CR and LF are adjacent in the buffer.
    if (c == kLf && size >= 2 && buffer_[size - 2] == kCr) return TakeFrame();
    return std::nullopt;
}

void FrameAssembler::EndBlock() {
    // With crLfSameBlock, a CR still pending at the end of a received block is kept as data, so a
    // CR and LF split across two blocks do not end the frame.
    if (settings_.crLfSameBlock && pendingCr_) {
        pendingCr_ = false;
        Store(kCr);
    }
}

}  // namespace qv8t::protocol
