#include "commandengine.h"

#include "qv8t/common/logging.h"
#include "qv8t/common/numbers.h"
#include "qv8t/common/serialline.h"
#include "qv8t/protocol/commands.h"
#include "statuspanels.h"

namespace qv8t::unitcfg {

namespace p = protocol;

void AnswerPrompt::Information(const QString& text) {
    if (InAnswer()) {
        prompt_.InformationOnce(text);
    } else {
        prompt_.Information(text);
    }
}

void AnswerPrompt::Error(const QString& text) {
    if (InAnswer()) {
        prompt_.ErrorOnce(text);
    } else {
        prompt_.Error(text);
    }
}

bool AnswerPrompt::Question(const QString& text) {
    if (!InAnswer()) return prompt_.Question(text);
    qCWarning(common::lcSerial) << "question not asked while an answer is handled, taken as No:" << text;
    return false;
}

bool AnswerPrompt::Show(const common::PromptBox& box) {
    if (!InAnswer()) return prompt_.Show(box);
    if (box.yesNo) return Question(box.text);
    if (box.icon == common::PromptBox::Icon::Critical) {
        prompt_.ErrorOnce(box.text);
    } else {
        prompt_.InformationOnce(box.text);
    }
    return false;
}

CommandEngine::CommandEngine(common::SerialLine& line, common::Prompt& prompt, StatusPanels& status, QObject* parent)
    : QObject(parent), line_(line), prompt_(prompt), status_(status), assembler_(p::kConfiguratorAssembler) {
}

std::optional<std::uint8_t> CommandEngine::UnitAddress(bool repeating) {
    try {
        return static_cast<std::uint8_t>(common::StrToInt(addressText_ ? addressText_() : QString()) & 0xFF);
    } catch (const common::ConversionError& e) {
        if (repeating) {
            prompt_.ErrorOnce(e.Message());
        } else {
            prompt_.Error(e.Message());
        }
        return std::nullopt;
    }
}

bool CommandEngine::SendRequest(const std::function<p::Bytes(std::uint8_t)>& build, bool repeating) {
    const auto address = UnitAddress(repeating);
    return address && Write(build(*address));
}

bool CommandEngine::Write(const p::Bytes& request) {
    if (request.empty() || !line_.IsOpen()) return false;
    const std::string frame = p::EncodeFrame(request);
    const QByteArray bytes(frame.data(), static_cast<qsizetype>(frame.size()));
    if (line_.Write(bytes) != bytes.size()) return false;
    Light(kPanelTx);
    return true;
}

bool CommandEngine::Send(std::uint8_t code, p::ByteView payload) {
    const auto address = UnitAddress();
    if (!address) return false;
    return Write(p::BuildRequest(*address, code, payload));
}

bool CommandEngine::Send(std::uint8_t code, std::uint8_t payloadByte) {
    return Send(code, p::ByteView(&payloadByte, 1));
}

void CommandEngine::SetReceiving(bool on) {
    receiving_ = on;
    if (on) {
        line_.SetDataArrived([this] { PortReadyRead(); });
    } else {
        line_.SetDataArrived({});
    }
}

void CommandEngine::SetMonitor(std::function<void(char)> onByte, std::function<void(const QByteArray&)> onFrame) {
    monitorByte_ = std::move(onByte);
    monitorFrame_ = std::move(onFrame);
}

void CommandEngine::PortReadyRead() {
    if (!receiving_) return;
    // The line keeps a few hundred bytes unread at most; one read takes them all (a second one
    // would only wait for more).
    const QByteArray bytes = line_.Read(static_cast<int>(kReceiveQueueLimit));
    if (!bytes.isEmpty()) Receive(bytes);
}

void CommandEngine::Receive(const QByteArray& bytes) {
    for (char c : bytes) {
        if (monitorByte_) monitorByte_(c);
        queue_.push_back(c);
    }
    if (queue_.size() > kReceiveQueueLimit) {
        queue_.erase(queue_.begin(), queue_.begin() + static_cast<std::ptrdiff_t>(queue_.size() - kReceiveQueueLimit));
        assembler_.Reset();  // what is left of the cut frame cannot be completed
    }
    Assemble();
}

void CommandEngine::Assemble() {
    // An answer's action may write to the port, and the write may report bytes that arrived
    // meanwhile: those wait in the queue and are taken here, in order, once the action returns.
    if (assembling_) return;
    assembling_ = true;
    while (!queue_.empty()) {
        const char c = queue_.front();
        queue_.pop_front();
        TakeChar(c);
    }
    assembling_ = false;
}

void CommandEngine::TakeChar(char c) {
    if (c == '\0') return;
    if (auto text = assembler_.PushChar(c)) HandleFrame(*text);
}

void CommandEngine::HandleFrame(const std::string& text) {
    if (monitorFrame_) monitorFrame_(QByteArray(":") + QByteArray(text.data(), static_cast<qsizetype>(text.size())) + "\r\n");
    Light(kPanelRx);
    // Only upper-case hexadecimal pairs make a frame: a character outside 0-9, A-F could slip
    // past the LRC (eight lower-case letters cancel out in the sum) and give wrong bytes.
    const p::DecodedFrame frame = p::DecodeFrame(text);
    if (!p::IsStrictHexText(text) || !frame.intact) {
        Light(kPanelCrc);
        return;
    }
    if (frame.n < 2) return;
    const p::ByteView message(frame.bytes.data(), frame.n);
    // Learnt only from a frame that passed its checks: a damaged one may name any address.
    if (addressSeen_) addressSeen_(message[0]);
    if (const Action& action = actions_[message[1]]) {
        const AnswerPrompt::AnswerScope scope(prompt_);
        action(message);
    }
}

void CommandEngine::SetAction(std::uint8_t code, Action action) { actions_[code] = std::move(action); }

void CommandEngine::ReportSignature(std::uint8_t code, std::uint16_t answer) {
    if (signatures_[code] == answer) {
        prompt_.InformationOnce(kSignatureMatches);
    } else {
        prompt_.ErrorOnce(kSignatureDiffers);
    }
}

void CommandEngine::Light(int panel) {
    status_.SetBar(panel, kBarFull);
    emit barLit(panel);
}

void CommandEngine::TXBarTimer() { status_.SetBar(kPanelTx, 0); }
void CommandEngine::RXBarTimer() { status_.SetBar(kPanelRx, 0); }
void CommandEngine::CRCFailedTimer() { status_.SetBar(kPanelCrc, 0); }

}  // namespace qv8t::unitcfg
