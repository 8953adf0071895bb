// Every assembler setting against a plain model of the frame rules. The input's first byte picks
// the program; each 0xFE byte of the rest ends a received block (it is not fed as a character).
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "qv8t/protocol/frame.h"

namespace p = qv8t::protocol;

namespace {

// The rules as the programs describe them, written out the slow way: ':' starts a frame afresh,
// characters outside a frame are ignored, CR LF ends it (for the display client only within one
// block), and a frame whose stored characters outgrow the buffer is dropped until the next ':'.
class Model {
public:
    explicit Model(const p::AssemblerSettings& s) : s_(s) {}

    void Block(const std::string& block, std::vector<std::string>& frames) {
        for (std::size_t i = 0; i < block.size(); ++i) {
            const char c = block[i];
            if (c == ':') {
                started_ = true;
                text_.clear();
                pendingCr_ = false;
                if (!Fits()) started_ = false;
                continue;
            }
            if (!started_) continue;
            if (s_.storesCrLf) {
                text_ += c;
                if (!Fits()) {
                    started_ = false;
                    continue;
                }
                if (text_.size() >= 2 && text_.compare(text_.size() - 2, 2, "\r\n") == 0) {
                    frames.push_back(text_.substr(0, text_.size() - 2));
                    started_ = false;
                }
                continue;
            }
            // CR LF not stored: a CR is an ordinary character unless LF follows it.
            if (pendingCr_) {
                pendingCr_ = false;
                if (c == '\n') {
                    frames.push_back(text_);
                    started_ = false;
                    continue;
                }
                text_ += '\r';
                if (!Fits()) {
                    started_ = false;
                    continue;
                }
            }
            if (c == '\r') {
                pendingCr_ = true;
                continue;
            }
            text_ += c;
            if (!Fits()) started_ = false;
        }
        // A CR that must meet its LF in the same block is an ordinary character at the block's
        // end; otherwise it waits for the next block's first character.
        if (s_.crLfSameBlock && started_ && pendingCr_) {
            pendingCr_ = false;
            text_ += '\r';
            if (!Fits()) started_ = false;
        }
    }

private:
    bool Fits() const {
        const std::size_t stored = text_.size() + (s_.storeColon ? 1 : 0) + (s_.reserveTerminator ? 1 : 0);
        return stored <= s_.capacity;
    }

    p::AssemblerSettings s_;
    bool started_ = false;
    bool pendingCr_ = false;
    std::string text_;
};

const p::AssemblerSettings kAll[] = {p::kServerAssembler, p::kClientAssembler, p::kConfiguratorAssembler};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    const p::AssemblerSettings& settings = kAll[data[0] % 3];
    std::vector<std::string> blocks(1);
    for (std::size_t i = 1; i < size; ++i) {
        if (data[i] == 0xFE) {
            blocks.emplace_back();
        } else {
            blocks.back() += static_cast<char>(data[i]);
        }
    }

    p::FrameAssembler assembler(settings);
    Model model(settings);
    std::vector<std::string> got, expected;
    for (const std::string& block : blocks) {
        assembler.PushBlock(block, [&](std::string text) { got.push_back(std::move(text)); });
        model.Block(block, expected);
    }
    if (got != expected) std::abort();
    for (const std::string& text : got) {
        if (text.find(':') != std::string::npos) std::abort();
        if (text.size() > settings.capacity) std::abort();
    }
    return 0;
}
