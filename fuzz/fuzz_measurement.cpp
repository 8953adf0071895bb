// The measurement message: a unit's answer in any form rewritten into the relayed form, and the
// relayed form read back as a display client reads it. The first 17 input bytes give the row,
// the clock block and the name; the rest is the answer (LRC included, any length and content).
#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "qv8t/protocol/frame.h"
#include "qv8t/protocol/measurement.h"

namespace p = qv8t::protocol;

namespace {

void CheckRelayed(const p::Bytes& r, p::ByteView answer, std::uint8_t row, const p::ClockBlock& clock,
                  const std::array<std::uint8_t, p::kNameLength>& name) {
    const std::uint8_t state = answer[3];
    if (r.size() != (state == p::kStateValid ? 78u : 21u)) std::abort();
    if (r[0] != p::kRelayAddress || r[1] != p::kCodeMeasurement || r[3] != state || r[4] != row) std::abort();

    // Framed, sent, assembled and decoded by the client: the same bytes, every check passed.
    const std::string frame = p::EncodeFrame(r);
    p::FrameAssembler client(p::kClientAssembler);
    int frames = 0;
    client.PushBlock(frame, [&](std::string text) {
        ++frames;
        if (!p::IsStrictHexText(text)) std::abort();
        const p::DecodedFrame d = p::DecodeFrame(text);
        if (!d.Accepted() || d.n != r.size() + 1 || !std::equal(r.begin(), r.end(), d.bytes.begin())) std::abort();
        const p::MeasurementView view(p::ByteView(d.bytes.data(), d.n));
        if (view.Channel() != row || view.State() != state) std::abort();
        if (view.Name() != std::string_view(reinterpret_cast<const char*>(name.data()), name.size())) std::abort();
        const auto relayedClock = view.RelayedClock();
        if (!relayedClock || !(*relayedClock == clock)) std::abort();
        (void)view.MainValue();
        (void)view.T1();
        (void)view.T2();
    });
    if (frames != 1) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 17) return 0;
    const std::uint8_t row = data[0] % 30;
    const p::ClockBlock clock = p::ClockBlock::FromBytes(data + 1);
    const auto name = p::MakeRelayName(std::string_view(reinterpret_cast<const char*>(data + 7), data[7] % 16));
    const p::ByteView answer(data + 17, size - 17);

    const p::AnswerForm form = p::ClassifyAnswer(answer.size());
    const bool code52 = answer.size() > 1 && answer[1] == p::kCodeMeasurement;
    const p::Bytes direct = p::BuildRelayedFromDirect(answer, row, clock, name);
    const p::Bytes packed = p::BuildRelayedFromPacked(answer, row, clock, name);
    if (direct.empty() != !(form == p::AnswerForm::Direct && code52)) std::abort();
    if (packed.empty() != !(form == p::AnswerForm::Packed && code52)) std::abort();
    if (!direct.empty()) CheckRelayed(direct, answer, row, clock, name);
    if (!packed.empty()) CheckRelayed(packed, answer, row, clock, name);

    if (const auto view = p::MeasurementView::FromAnswer(answer)) {
        if (view->Form() != form) std::abort();
        (void)view->Clock();
        (void)view->T1();
    }
    for (std::size_t i = 0; i + 1 < answer.size(); i += 2) {
        const std::int16_t t = p::ConvertPackedTemperature(answer[i], answer[i + 1]);
        // An 8-bit whole part and a sixteenths nibble: never beyond 128 degrees either way.
        if (t > 1280 || t < -1290) std::abort();
    }
    return 0;
}
