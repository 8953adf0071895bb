// The poll scheduler and the answer watchdog: each terminal's poll list walked round-robin once a
// second, a client's pending command 99, and the per-row countdown that turns silence into
// "ЖТР не отвечает" / "Нет данных от ЖТР".
#pragma once

#include <QByteArray>
#include <QString>
#include <array>
#include <functional>

#include "grids.h"
#include "querryschema.h"

namespace qv8t::common {
class Prompt;
}

namespace qv8t::pollsrv {

class Terminals;

// One query-list row as the server works with it.
struct QueryChannel {
    QString ChannelName;
    quint8 AddresBO = 0;
    quint8 ChannelBONumber = 0;
    QString Terminal;
    QString Regime;
    qint32 Timeout = 0;
    double countdown = 0;  // seconds left before the time-out fires
    bool waiting = false;  // the countdown is running
};

using QueryChannels = std::array<QueryChannel, kChannelCount>;

struct PollList {
    std::array<int, kChannelCount> rows{};  // row indices 0..29, in row order
    int count = 0;
    int next = 0;
};

class PollScheduler {
public:
    // `pollWritten` runs whenever a poll request went out on a line.
    PollScheduler(QueryChannels& channels, GridModel& queryList, Terminals& terminals, common::Prompt& prompt,
                  std::function<void()> pollWritten);

    // The poll lists are built from the rows: ClearPollLists, then EnterRow for each row in order.
    void ClearPollLists();
    // Starts the row's countdown afresh (running for an active row) and enters a polled row into
    // its terminal's poll list.
    void EnterRow(int r);

    // TimerSendQuerry (1 s) and TimerWaitAnsewer (100 ms).
    void TimerSendQuerryTimer();
    void TimerWaitAnsewerTimer();

    // An answer of row r was accepted: a polled row's wait is over and its terminal free; the
    // countdown starts again from the row's time-out.
    void AnswerAccepted(int r);

    // A TCP client's request "NNv": queue command 99 with value v for row NN.
    void ClientRequest(const QByteArray& text);
    QByteArray PendingCommand() const { return pendingFrame_; }
    int PendingRow() const { return pendingRow_; }  // 1..30, 0 = none

    const PollList& Polls(int t) const { return polls_[static_cast<std::size_t>(t)]; }

private:
    QueryChannel& Row(int r) { return channels_[static_cast<std::size_t>(r)]; }
    bool SendPollRequest(int t, int r);
    void SendPending(int t);
    void EndWait(int r);

    QueryChannels& channels_;
    GridModel& queryList_;
    Terminals& terminals_;
    common::Prompt& prompt_;
    std::function<void()> pollWritten_;

    std::array<PollList, kTerminalCount> polls_;
    QByteArray pendingFrame_;
    int pendingRow_ = 0;
};

}  // namespace qv8t::pollsrv
