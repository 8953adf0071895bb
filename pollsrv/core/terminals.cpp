/*
 * Keeps one serial line per terminal. The constructor creates each line and routes its
 * data-arrived callback, with the terminal's index, to the caller. Configure applies settings and
 * reopens the port, and Reconnect retries a port that failed to open or went away. Write and
 * ReadFrames only touch a port in the Open state, and ReadFrames feeds each terminal's frame
 * assembler. Every open attempt ends in ShowStatus, which writes the terminal's status cell in the
 * RS settings grid.
 */
#include "terminals.h"

#include <limits>

#include "qv8t/common/logging.h"
#include "qv8t/common/numbers.h"
#include "qv8t/common/serialline.h"

namespace qv8t::pollsrv {

using common::lcSerial;

Terminals::Terminals(common::SerialLineFactory& lines, GridModel& rsSettings, std::function<void(int t)> dataArrived)
    : rsSettings_(rsSettings) {
    for (int t = 0; t < kTerminalCount; ++t) {
        SerialTerminal& term = terminals_[Index(t)];
        term.line = lines.Create();
        // t is copied into the callback, so each line reports its own terminal.
        term.line->SetDataArrived([dataArrived, t] { dataArrived(t); });
    }
}

Terminals::~Terminals() = default;

void Terminals::Configure(int t, const TerminalSettings& settings) {
    SerialTerminal& term = terminals_[Index(t)];
    term.settings = settings;
    // A frame that was partly received under the old settings is thrown away.
    term.receiver.Reset();
    // New settings (or the same ones applied again) take effect on a port opened afresh.
    if (term.handle == SerialTerminal::Handle::Open) {
        term.line->Close();
        term.handle = SerialTerminal::Handle::None;
    }
    ShowStatus(t, Open(t));
}

bool Terminals::Open(int t) {
    SerialTerminal& term = terminals_[Index(t)];
    if (term.settings.COMName == kNoPort) {
        // The configurator may take the port now.
        if (term.handle == SerialTerminal::Handle::Open) {
            term.line->Close();
            term.handle = SerialTerminal::Handle::None;
        }
        return false;
    }
    // The handle can say Open while the line has closed on its own; the port is left as it is only
    // when both agree.
    if (term.handle == SerialTerminal::Handle::Open && term.line->IsOpen()) return true;
    // The speed comes from a pick list; a text that is no number opens at the line's usual speed.
    const int baud = common::TryStrToInt(term.settings.BaudRate).value_or(9600);
    const bool opened = term.line->Open(term.settings.COMName, baud);
    // Invalid marks a failed open, which Reconnect will retry.
    term.handle = opened ? SerialTerminal::Handle::Open : SerialTerminal::Handle::Invalid;
    return opened;
}

void Terminals::Reconnect(int t) {
    const SerialTerminal& term = terminals_[Index(t)];
    const bool lost = term.handle == SerialTerminal::Handle::Open && !term.line->IsOpen();
    // A None handle (no port set, or closed on purpose) is left alone; only a lost port or an
    // Invalid one is opened again.
    if (!lost && term.handle != SerialTerminal::Handle::Invalid) return;
    if (lost) {
        qCInfo(lcSerial).noquote() << "terminal" << t + 1 << "(" + term.settings.COMName + "): the port went away,"
                                   << "opening it again";
    }
    ShowStatus(t, Open(t));
}

void Terminals::Write(int t, const QByteArray& bytes) {
    SerialTerminal& term = terminals_[Index(t)];
    if (term.handle != SerialTerminal::Handle::Open) return;
    const qint64 written = term.line->Write(bytes);
    // A short write is logged but not retried.
    if (written != bytes.size()) {
        qCWarning(lcSerial).noquote() << "terminal" << t + 1 << "(" + term.settings.COMName + "): wrote" << written << "of"
                                      << bytes.size() << "bytes";
    }
}

std::vector<std::string> Terminals::ReadFrames(int t) {
    std::vector<std::string> frames;
    SerialTerminal& term = terminals_[Index(t)];
    if (term.handle != SerialTerminal::Handle::Open) return frames;
    const QByteArray bytes = term.line->Read(std::numeric_limits<int>::max());
    for (char c : bytes) {
        if (auto text = term.receiver.PushChar(c)) frames.push_back(std::move(*text));
        // The drop state is checked after every character, so a dropped frame is logged at the
        // character that caused it.
        switch (term.receiver.TakeDrop()) {
        case protocol::FrameAssembler::Drop::Overlong:
            qCDebug(lcSerial) << "terminal" << t + 1 << "frame dropped: longer than the receive buffer";
            break;
        case protocol::FrameAssembler::Drop::Interrupted:
            qCDebug(lcSerial) << "terminal" << t + 1 << "frame dropped: a ':' started another before its CR LF";
            break;
        case protocol::FrameAssembler::Drop::None:
            break;
        }
    }
    return frames;
}

void Terminals::ShowStatus(int t, bool opened) {
    if (opened) {
        rsSettings_.SetCell(kRowStatus, t + 1, QStringLiteral("Подключен"), kGreen);
    } else if (terminals_[Index(t)].settings.COMName != kNoPort) {
        rsSettings_.SetCell(kRowStatus, t + 1, QStringLiteral("Занят"), kRed);
    } else {
        rsSettings_.SetCell(kRowStatus, t + 1, QStringLiteral("-"), kBlack);
    }
}

}  // namespace qv8t::pollsrv
