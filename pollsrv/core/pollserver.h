// The polling server's logic: the query list, the serial terminals, the poll lists, the answer
// watchdog and the channel states. It writes what the user sees into the two grid models and the
// link monitor document and reads the query list and terminal settings back from the grids on
// "Применить". No widgets: the window binds views and QTimers to it.
#pragma once

#include <QByteArray>
#include <QColor>
#include <QObject>
#include <QString>
#include <array>
#include <functional>
#include <memory>
#include <optional>

#include "qv8t/common/gridmodel.h"
#include "qv8t/protocol/frame.h"
#include "qv8t/protocol/measurement.h"

class QTextDocument;
class RelaySink;

namespace qv8t::common {
class Clock;
class Prompt;
class SerialLine;
class SerialLineFactory;
class SettingsStore;
}  // namespace qv8t::common

namespace qv8t::pollsrv {

using common::GridModel;

inline constexpr int kChannelCount = 30;
inline constexpr int kTerminalCount = 10;

// Texts shared by the grids, the pick lists and the configuration store.
inline const QString kNotConnected = QStringLiteral("Не подключен");
inline const QString kTerminalPrefix = QStringLiteral("Терминал");
inline const QString kActiveRegime = QStringLiteral("Активный БО");
inline const QString kPolledRegime = QStringLiteral("По запросу");
inline const QString kNoPort = QStringLiteral("Не определен");

inline const QColor kGreen{0, 128, 0};
inline const QColor kBlue{0, 0, 255};
inline const QColor kRed{255, 0, 0};
inline const QColor kBlack{0, 0, 0};

// tblQueryList columns (column 0 is the fixed "ID" column).
enum QueryColumn {
    kColId = 0,
    kColName = 1,
    kColTerminal = 2,
    kColRegime = 3,
    kColAddress = 4,
    kColChannel = 5,
    kColTimeout = 6,
    kColStatus = 7,
    kColWait = 8,
    kColVersion = 9,
    kQueryColumns = 10,
};

// tblRSSettings rows (column 0 holds the row titles, column t terminal t).
enum RsRow {
    kRowComName = 0,
    kRowBaudRate = 1,
    kRowDataBits = 2,
    kRowStopBits = 3,
    kRowParity = 4,
    kRowStatus = 5,
    kRsRows = 6,
};

// Pick lists of the two grids.
QStringList TerminalChoices();  // "Не подключен", "Терминал1" .. "Терминал10"
QStringList RegimeChoices();    // "Активный БО", "По запросу"
QStringList ComNameChoices();   // "Не определен", "COM1" .. "COM255"
QStringList BaudRateChoices();
QStringList DataBitsChoices();
QStringList StopBitsChoices();
QStringList ParityChoices();

// "Терминал" + t for t in 1..10 -> t; anything else -> 0.
int TerminalNumber(const QString& terminalText);

// Store sub-keys: row 1..30 -> "MEASURING_CHANNELS/CHANNEL01", terminal 1..10 -> "RS/TERMINAL1".
QString ChannelKey(int row);
QString TerminalKey(int terminal);

// One query-list row.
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

// One serial line.
struct SerialTerminal {
    // Never opened (or closed because the terminal lost its port), last open failed, or open.
    // Only a failed open stops polls: a terminal without a port still "writes" into nothing.
    enum class Handle { None, Invalid, Open };

    QString COMName, BaudRate, DataBits, StopBits, Parity;
    Handle handle = Handle::None;
    std::unique_ptr<common::SerialLine> line;
    protocol::FrameAssembler receiver{protocol::kServerAssembler};
};

struct PollList {
    std::array<int, kChannelCount> rows{};  // row indices 0..29, in row order
    int count = 0;
    int next = 0;
};

class PollServer : public QObject {
    Q_OBJECT
public:
    PollServer(common::SettingsStore& store, common::SerialLineFactory& lines, common::Prompt& prompt,
               const common::Clock& clock, QObject* parent = nullptr);
    ~PollServer() override;

    // Starts listening on `port`; returns the error text when the port cannot be used.
    using Listen = std::function<std::optional<QString>(int port)>;

    // Reads the whole configuration, fills the grids, starts listening (through `listen`) and
    // opens the terminals. Returns the message to show when start-up has to be abandoned (a
    // missing or non-numeric value, a port that cannot be listened on). Writes nothing.
    std::optional<QString> Start(const Listen& listen = {});

    // The TCP_IP_Port value read at start-up, as text and as the listening port.
    QString PortText() const { return portText_; }
    int ListenPort() const { return listenPort_; }

    // Timers: RSTimer 100 ms, TimerSendQuerry 1000 ms, TimerWaitAnsewer 100 ms, TimerBlink 200 ms.
    void RSTimerTimer();
    void TimerSendQuerryTimer();
    void TimerWaitAnsewerTimer();
    void TimerBlinkTimer();

    // Buttons and the monitor check box.
    void btnApplyQuerryListClick();
    void btnApplyCOMClick();
    void btnClearReciveMemoClick();
    void SetReciveToMemo(bool on) { reciveToMemo_ = on; }
    // The monitor keeps its newest lines only (100,000 unless set otherwise).
    void SetMonitorLineLimit(int lines);
    bool ReciveToMemo() const { return reciveToMemo_; }

    // Handlers of an intact code-52 frame of `message.size()` decoded bytes (LRC included) that
    // arrived on terminal index t (0..9).
    void HandleDirectAnswer(int t, protocol::ByteView message);
    void HandlePackedAnswer(int t, protocol::ByteView message);

    // Relay seam: every accepted answer goes to the sink in its relayed form (null: nobody).
    void SetRelaySink(RelaySink* sink) { relay_ = sink; }
    // A TCP client's request "NNv": queue command 99 with value v for row NN.
    void ClientRequest(const QByteArray& text);
    QByteArray PendingCommand() const { return pendingFrame_; }
    int PendingRow() const { return pendingRow_; }  // 1..30, 0 = none

    // Link indicator: 0 idle, 1 intact frame, 2 poll written or bad frame.
    int LinkIndicator() const { return linkIndicator_; }

    GridModel* QueryList() { return &queryList_; }
    GridModel* RSSettings() { return &rsSettings_; }
    QTextDocument* Monitor() { return monitor_; }

    const QueryChannel& Channel(int row) const { return channels_[static_cast<std::size_t>(row)]; }
    const SerialTerminal& Terminal(int t) const { return terminals_[static_cast<std::size_t>(t)]; }
    bool TerminalBusy(int t) const { return busy_[static_cast<std::size_t>(t)]; }
    const PollList& Polls(int t) const { return polls_[static_cast<std::size_t>(t)]; }

signals:
    void linkIndicatorChanged(int value);
    // The indicator was set to 1 or 2: start the 200-ms blink timer unless it already runs.
    void blinkRequested();

private:
    QueryChannel& Row(int r) { return channels_[static_cast<std::size_t>(r)]; }
    SerialTerminal& Term(int t) { return terminals_[static_cast<std::size_t>(t)]; }

    void SetLinkIndicator(int value);
    bool OpenTerminal(int t);
    void WriteTerminal(int t, const QByteArray& bytes);
    bool SendPollRequest(int t, int r);
    void ShowTerminalStatus(int t, bool opened);
    void ClearPollLists();
    void EnterPollLists(int r);
    void EndWait(int r);
    void ProcessFrame(int t, const std::string& text);
    void WriteMonitorBlock(int t, protocol::ByteView message);
    void AppendMonitorLine(const QString& line);
    void HandleAnswer(int t, protocol::ByteView message, bool packed);
    protocol::ClockBlock AnswerClockOrNow(protocol::ByteView message) const;

    common::SettingsStore& store_;
    common::SerialLineFactory& lineFactory_;
    common::Prompt& prompt_;
    const common::Clock& clock_;
    RelaySink* relay_ = nullptr;

    std::array<QueryChannel, kChannelCount> channels_;
    std::array<SerialTerminal, kTerminalCount> terminals_;
    std::array<PollList, kTerminalCount> polls_;
    std::array<bool, kTerminalCount> busy_{};

    QByteArray pendingFrame_;
    int pendingRow_ = 0;

    QString portText_;
    int listenPort_ = 0;
    int linkIndicator_ = 0;
    bool reciveToMemo_ = false;

    GridModel queryList_;
    GridModel rsSettings_;
    QTextDocument* monitor_;
};

}  // namespace qv8t::pollsrv
