/*
 * Drives polling from two timers over the QueryChannel rows it shares with its owner, writing
 * status, wait and version texts into the query list. Poll lists are rebuilt by ClearPollLists
 * followed by EnterRow for each row. Each one-second tick, per terminal, reopens lines in use,
 * sends a pending client command, and polls the list's next row unless the terminal is busy. A
 * sent poll marks the terminal busy and starts the row's countdown. The 100 ms tick runs that
 * countdown down until AnswerAccepted ends it, or until the time-out shows a verdict and, for a
 * polled row, frees the terminal.
 */
#include "pollscheduler.h"

#include <algorithm>
#include <cmath>

#include "channelstatus.h"
#include "qv8t/common/numbers.h"
#include "qv8t/common/prompt.h"
#include "qv8t/protocol/commands.h"
#include "terminals.h"

namespace qv8t::pollsrv {

namespace {

QString WaitText(const QString& seconds) { return QStringLiteral("Ожидание ответа ") + seconds + QStringLiteral(" сек"); }

QByteArray FrameBytes(const protocol::Bytes& message) {
    const std::string frame = protocol::EncodeFrame(message);
    return QByteArray(frame.data(), static_cast<qsizetype>(frame.size()));
}

}  // namespace

PollScheduler::PollScheduler(QueryChannels& channels, GridModel& queryList, Terminals& terminals,
                             common::Prompt& prompt, std::function<void()> pollWritten)
    : channels_(channels),
      queryList_(queryList),
      terminals_(terminals),
      prompt_(prompt),
      pollWritten_(std::move(pollWritten)) {}

void PollScheduler::ClearPollLists() {
    for (auto& list : polls_) list = PollList{};
}

void PollScheduler::EnterRow(int r) {
    QueryChannel& ch = Row(r);
    ch.countdown = ch.Timeout;
    // Active rows wait from the start; polled rows only wait once a poll has been sent.
    ch.waiting = ch.Regime == kActiveRegime;
    if (ch.Regime != kPolledRegime) return;
    const int t = TerminalNumber(ch.Terminal);
    // A terminal text that maps to 0 puts the row in no list. Entering each row once after
    // ClearPollLists keeps count within 30.
    if (t == 0) return;
    PollList& list = polls_[static_cast<std::size_t>(t - 1)];
    list.rows[static_cast<std::size_t>(list.count++)] = r;
}

bool PollScheduler::SendPollRequest(int t, int r) {
    if (terminals_.Terminal(t).handle == SerialTerminal::Handle::Invalid) return false;
    const QueryChannel& ch = Row(r);
    terminals_.Write(t, FrameBytes(protocol::BuildPollRequest(ch.AddresBO, ch.ChannelBONumber)));
    if (pollWritten_) pollWritten_();
    return true;
}

// Pending state is cleared before the write, so each client command goes out once.
void PollScheduler::SendPending(int t) {
    const QByteArray frame = pendingFrame_;
    pendingRow_ = 0;
    pendingFrame_.clear();
    terminals_.Write(t, frame);
}

void PollScheduler::TimerSendQuerryTimer() {
    for (int t = 0; t < kTerminalCount; ++t) {
        const QString terminalText = kTerminalPrefix + QString::number(t + 1);

        // A line that went away (a device unplugged, a simulator restarted) or could not be had
        // is opened again while rows use it: rows of active units alone would never ask for it.
        if (std::any_of(channels_.begin(), channels_.end(),
                        [&](const QueryChannel& ch) { return ch.Terminal == terminalText; })) {
            terminals_.Reconnect(t);
        }

        // A client's command goes to the terminal the grid shows for its row, busy or not.
        if (pendingRow_ >= 1 && pendingRow_ <= kChannelCount &&
            queryList_.Text(pendingRow_ - 1, kColTerminal) == terminalText) {
            terminals_.Open(t);
            SendPending(t);
        }

        PollList& list = polls_[static_cast<std::size_t>(t)];
        // A busy terminal still awaits an answer. next is not advanced, so the same row is tried
        // on the next tick.
        if (terminals_.Busy(t) || list.count == 0) continue;
        // Wraps round-robin: with three rows, next serves 0, 1 and 2, then returns to 0.
        if (list.next == list.count) list.next = 0;
        const int r = list.rows[static_cast<std::size_t>(list.next)];
        terminals_.Open(t);
        // A command still pending for the row whose turn it is goes out instead of its poll. next
        // is not advanced, so that row is polled on the following tick.
        if (pendingRow_ == r + 1) {
            SendPending(t);
            continue;
        }
        if (SendPollRequest(t, r)) {
            QueryChannel& ch = Row(r);
            terminals_.SetBusy(t, true);
            ch.waiting = true;
            ch.countdown = ch.Timeout;
            queryList_.SetText(r, kColWait, WaitText(common::FormatGeneral(ch.countdown, 15)));
        } else {
            const StatusCell busy = VerdictStatus(ChannelVerdict::PortBusy);
            queryList_.SetCell(r, kColStatus, busy.text, busy.color);
        }
        ++list.next;
    }
}

void PollScheduler::EndWait(int r) {
    QueryChannel& ch = Row(r);
    ch.waiting = false;
    if (const int n = TerminalNumber(ch.Terminal)) terminals_.SetBusy(n - 1, false);
}

void PollScheduler::TimerWaitAnsewerTimer() {
    for (int r = 0; r < kChannelCount; ++r) {
        QueryChannel& ch = Row(r);
        if (ch.Terminal == kNotConnected) {
            ch.countdown = ch.Timeout;
            const StatusCell dash = VerdictStatus(ChannelVerdict::NotConnected);
            queryList_.SetCell(r, kColStatus, dash.text, dash.color);
            queryList_.SetText(r, kColVersion, UnknownVersion());
            continue;
        }
        if (!ch.waiting) continue;
        // Ten ticks per second; the seconds shown are truncated, so 2.9 left shows 2.
        ch.countdown -= 0.1;
        if (ch.countdown > 0) {
            queryList_.SetText(r, kColWait, WaitText(QString::number(static_cast<qint64>(std::trunc(ch.countdown)))));
            continue;
        }
        queryList_.SetText(r, kColWait, WaitText(QStringLiteral("0")));
        const bool active = ch.Regime == kActiveRegime;
        const StatusCell verdict = VerdictStatus(active ? ChannelVerdict::NoData : ChannelVerdict::NoAnswer);
        // An active row keeps waiting and repeats the verdict every time-out. A polled row ends
        // its wait and frees its terminal for the next poll.
        if (active) {
            ch.countdown = ch.Timeout;
        } else {
            EndWait(r);
        }
        queryList_.SetCell(r, kColStatus, verdict.text, verdict.color);
        if (!active) queryList_.SetText(r, kColWait, QString());
        queryList_.SetText(r, kColVersion, UnknownVersion());
    }
}

void PollScheduler::AnswerAccepted(int r) {
    QueryChannel& ch = Row(r);
    // Active rows keep waiting; only their countdown restarts.
    if (ch.Regime != kActiveRegime) {
        EndWait(r);
        queryList_.SetText(r, kColWait, QString());
    }
    ch.countdown = ch.Timeout;
}

void PollScheduler::ClientRequest(const QByteArray& text) {
    const QString request = QString::fromLatin1(text);
    // For "125", row becomes 12 and value 5.
    int row = 0;
    int value = 0;
    try {
        // Three decimal digits: a blank or a sign (" 12", "+13") would pass the plain conversion
        // and send a command nobody asked for.
        row = common::DigitsToInt(request.mid(0, 2));
        value = common::DigitsToInt(request.mid(2, 1));
    } catch (const common::ConversionError& e) {
        // Outside input: at most one such message open, and polling goes on meanwhile.
        prompt_.ErrorOnce(e.Message());
        return;
    }
    // The request names a grid row; anything outside the 30 rows is ignored.
    if (row < 1 || row > kChannelCount) return;
    // A row whose grid terminal reads as not connected gets no command.
    if (queryList_.Text(row - 1, kColTerminal) == kNotConnected) return;
    const QueryChannel& ch = Row(row - 1);
    // Only one command waits: a new request replaces one not yet sent.
    pendingFrame_ = FrameBytes(
        protocol::BuildClientCommandRequest(ch.AddresBO, ch.ChannelBONumber, static_cast<std::uint8_t>(value)));
    pendingRow_ = row;
}

}  // namespace qv8t::pollsrv
