// DecodeFrame and the character checks on any text, and the encoder on what they accept.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <numeric>
#include <string>
#include <string_view>

#include "qv8t/protocol/frame.h"
#include "qv8t/protocol/measurement.h"

namespace p = qv8t::protocol;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const p::DecodedFrame d = p::DecodeFrame(text);

    if (d.n != size / 2 || d.bytes.size() != (size + 1) / 2) std::abort();
    const unsigned sum = std::accumulate(d.bytes.begin(), d.bytes.end(), 0u);
    if (d.intact != ((sum & 0xFF) == 0)) std::abort();
    const bool hex = std::all_of(text.begin(), text.end(),
                                 [](char c) { return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F'); });
    if (d.hexDigitsOnly != hex) std::abort();
    if (d.Accepted() != (d.intact && hex)) std::abort();
    if (p::IsStrictHexText(text) != (hex && size % 2 == 0)) std::abort();

    // What every program accepts is exactly what the encoder writes for its message (an empty
    // message, a lone LRC byte, is never encoded).
    if (d.Accepted() && size % 2 == 0 && d.n > 1) {
        const p::ByteView message(d.bytes.data(), d.n - 1);
        if (p::EncodeFrame(message) != ":" + std::string(text) + "\r\n") std::abort();
        if (p::ComputeLrc(message) != d.bytes[d.n - 1]) std::abort();
    }

    // The measurement readers take any decoded message.
    const p::ByteView message(d.bytes.data(), d.n);
    if (const auto view = p::MeasurementView::FromAnswer(message)) {
        (void)view->Clock();
        (void)view->Name();
    }
    (void)p::AnswerClock(message);
    return 0;
}
