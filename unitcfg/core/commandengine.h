// Moves messages between the configurator and the unit: builds and writes requests, collects the
// characters of the port into frames, checks them and hands each answer to the action for its
// code, whatever its address. There is no transaction: a request is written and forgotten, and
// answers are told apart by their code alone. The activity bars of the status bar are lit here;
// the window's one-shot timers put them out again through the *BarTimer methods.
#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>
#include <array>
#include <cstdint>
#include <deque>
#include <functional>
#include <optional>

#include "qv8t/common/prompt.h"
#include "qv8t/protocol/frame.h"

namespace qv8t::common {
class SerialLine;
}  // namespace qv8t::common

namespace qv8t::unitcfg {

class StatusPanels;

// Bytes that may wait unassembled. On overflow the oldest go and assembly starts again at the
// next ':'.
inline constexpr std::size_t kReceiveQueueLimit = 64 * 1024;

// The program's prompt as the dialogs and the settings file reach it through the engine. While an
// answer from the line is acted on, no box may wait for the user: the line would stop being
// assembled behind it. There every message goes out as a box of outside input (the answers' own
// actions say so themselves; this catches the helpers that user actions share, such as the
// settings file), and a question that would wait is not asked (the actions use QuestionOnce).
class AnswerPrompt : public common::Prompt {
public:
    explicit AnswerPrompt(common::Prompt& prompt) : prompt_(prompt) {}

    void Information(const QString& text) override;
    void Error(const QString& text) override;
    bool Question(const QString& text) override;
    void ErrorOnce(const QString& text) override { prompt_.ErrorOnce(text); }
    void InformationOnce(const QString& text) override { prompt_.InformationOnce(text); }
    void QuestionOnce(const QString& text, std::function<void(bool)> answered) override {
        prompt_.QuestionOnce(text, std::move(answered));
    }
    bool Show(const common::PromptBox& box) override;

    // Set while an answer's action runs.
    bool InAnswer() const { return inAnswer_ > 0; }
    class AnswerScope {
    public:
        explicit AnswerScope(AnswerPrompt& p) : p_(p) { ++p_.inAnswer_; }
        ~AnswerScope() { --p_.inAnswer_; }
        AnswerScope(const AnswerScope&) = delete;
        AnswerScope& operator=(const AnswerScope&) = delete;

    private:
        AnswerPrompt& p_;
    };

private:
    common::Prompt& prompt_;
    int inAnswer_ = 0;
};

class CommandEngine : public QObject {
    Q_OBJECT
public:
    using Action = std::function<void(protocol::ByteView message)>;

    CommandEngine(common::SerialLine& line, common::Prompt& prompt, StatusPanels& status, QObject* parent = nullptr);

    // ---- Sending ----
    // Where the unit address comes from: the configurator holds it as the user gave it (text), and
    // the status panel shows it.
    void SetAddressSource(std::function<QString()> text) { addressText_ = std::move(text); }
    // The unit address (low 8 bits); a text that is no number shows the conversion message and
    // gives nothing, so nothing is sent. `repeating`: the request comes
    // from a timer, and the message must not stack up once a second.
    std::optional<std::uint8_t> UnitAddress(bool repeating = false);
    // Appends the LRC, encodes and writes the frame with one write and lights the send bar.
    // False when no port is open or the write failed.
    bool Write(const protocol::Bytes& request);
    // [unit address, code, payload].
    bool Send(std::uint8_t code, protocol::ByteView payload = {});
    bool Send(std::uint8_t code, std::uint8_t payloadByte);
    // A request of the protocol library's builders, for the unit address.
    bool SendRequest(const std::function<protocol::Bytes(std::uint8_t address)>& build, bool repeating = false);

    // ---- Receiving ----
    // While on, bytes are taken from the port whenever it reports some.
    void SetReceiving(bool on);
    bool Receiving() const { return receiving_; }
    // The port has data: read it all, queue it and assemble what the queue holds.
    void PortReadyRead();
    // Feeds bytes as if they had been read from the port.
    void Receive(const QByteArray& bytes);

    // ---- Answers ----
    // The action run for every intact frame of this code (an empty action: nothing happens).
    void SetAction(std::uint8_t code, Action action);
    // Called with the address byte of every intact frame, before its action.
    void SetAddressSeen(std::function<void(std::uint8_t)> onAddress) { addressSeen_ = std::move(onAddress); }
    // Link monitor hooks: each byte read, each complete frame (':' + text + CR LF).
    void SetMonitor(std::function<void(char)> onByte, std::function<void(const QByteArray&)> onFrame);

    // Signature answers: the dialog stores the CRC of its own copy before it sends the request;
    // the answer is compared with it ("Сигнатура совпадает" / "Сигнатура не совпадает").
    void ExpectSignature(std::uint8_t code, std::uint16_t crc) { signatures_[code] = crc; }
    void ReportSignature(std::uint8_t code, std::uint16_t answer);

    // Bar timers (one-shot): put the bar out.
    void TXBarTimer();
    void RXBarTimer();
    void CRCFailedTimer();

    AnswerPrompt& Prompt() { return prompt_; }

signals:
    // A bar was lit: (re)start its one-shot tick (TXBarTimer, RXBarTimer or CRCFailedTimer).
    void barLit(int panel);

private:
    void Assemble();
    void TakeChar(char c);
    void HandleFrame(const std::string& text);
    void Light(int panel);

    common::SerialLine& line_;
    AnswerPrompt prompt_;
    StatusPanels& status_;
    protocol::FrameAssembler assembler_;
    std::deque<char> queue_;
    bool receiving_ = false;
    bool assembling_ = false;
    std::array<Action, 256> actions_{};
    std::array<std::uint16_t, 256> signatures_{};
    std::function<QString()> addressText_;
    std::function<void(std::uint8_t)> addressSeen_;
    std::function<void(char)> monitorByte_;
    std::function<void(const QByteArray&)> monitorFrame_;
};

// The message boxes of the signature answers.
inline const QString kSignatureMatches = QStringLiteral("Сигнатура совпадает");
inline const QString kSignatureDiffers = QStringLiteral("Сигнатура не совпадает");

}  // namespace qv8t::unitcfg
