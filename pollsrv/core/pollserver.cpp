#include "pollserver.h"

#include <QTextCursor>
#include <QTextDocument>
#include <cmath>

#include "qv8t/common/clock.h"
#include "qv8t/common/numbers.h"
#include "qv8t/common/prompt.h"
#include "qv8t/common/serialline.h"
#include "qv8t/common/settingsstore.h"
#include "qv8t/common/text1251.h"
#include "qv8t/protocol/commands.h"
#include "qv8t/protocol/measurement.h"
#include "relaysink.h"

namespace qv8t::pollsrv {

using common::ConversionError;
using common::StrToInt;
using protocol::ByteView;

namespace {

// The link monitor keeps its newest lines only: left on for weeks it must not eat the memory.
constexpr int kMonitorMaxLines = 100000;

const QString kStatusReceived = QStringLiteral("Получены данные");
const QString kSensorType1 = QStringLiteral("ZEV.000.470.DTC.001");
const QString kSensorType2 = QStringLiteral("ZEV.000.470.DTC.002");
const QString kUnknownVersion = QStringLiteral("???");
const QString kMonitorSeparator = QStringLiteral("+---------------------------------+");

QStringList QueryHeaders() {
    return {QStringLiteral("ID"),
            QStringLiteral("Имя измерительного канала"),
            QStringLiteral("Терминал"),
            QStringLiteral("Режим"),
            QStringLiteral("Адрес ЖТР"),
            QStringLiteral("Номер канала"),
            QStringLiteral("Таймаут, сек"),
            QStringLiteral("Статус"),
            QStringLiteral("Время ожидания"),
            QStringLiteral("Версия ПО датчика")};
}

QStringList RsHeaders() {
    QStringList headers{QString()};
    for (int t = 1; t <= kTerminalCount; ++t) headers << kTerminalPrefix + QString::number(t);
    return headers;
}

QString WaitText(const QString& seconds) { return QStringLiteral("Ожидание ответа ") + seconds + QStringLiteral(" сек"); }

QString Hex2(std::uint8_t b) { return QStringLiteral("%1").arg(b, 2, 16, QLatin1Char('0')).toUpper(); }

// The sensor type in the low nibble of byte 6 of a direct answer names the sensor's firmware.
std::optional<QString> SensorVersion(ByteView message) {
    switch (protocol::ByteAt(message, 6) & 0x0F) {
    case 1:
        return kSensorType1;
    case 2:
        return kSensorType2;
    default:
        return std::nullopt;
    }
}

}  // namespace

QStringList TerminalChoices() {
    QStringList list{kNotConnected};
    for (int t = 1; t <= kTerminalCount; ++t) list << kTerminalPrefix + QString::number(t);
    return list;
}

QStringList RegimeChoices() { return {kActiveRegime, kPolledRegime}; }

QStringList ComNameChoices() {
    QStringList list{kNoPort};
    for (int n = 1; n <= 255; ++n) list << QStringLiteral("COM") + QString::number(n);
    return list;
}

QStringList BaudRateChoices() {
    return {QStringLiteral("1200"),  QStringLiteral("2400"),  QStringLiteral("4800"),  QStringLiteral("9600"),
            QStringLiteral("19200"), QStringLiteral("38400"), QStringLiteral("57600"), QStringLiteral("115200")};
}

QStringList DataBitsChoices() { return {QStringLiteral("5"), QStringLiteral("6"), QStringLiteral("7"), QStringLiteral("8")}; }

QStringList StopBitsChoices() { return {QStringLiteral("1"), QStringLiteral("1.5"), QStringLiteral("2")}; }

QStringList ParityChoices() {
    return {QStringLiteral("Чет"), QStringLiteral("Нечет"), QStringLiteral("Нет"), QStringLiteral("Маркер"),
            QStringLiteral("Пробел")};
}

int TerminalNumber(const QString& terminalText) {
    for (int t = 1; t <= kTerminalCount; ++t) {
        if (terminalText == kTerminalPrefix + QString::number(t)) return t;
    }
    return 0;
}

QString ChannelKey(int row) {
    return QStringLiteral("MEASURING_CHANNELS/CHANNEL%1").arg(row, 2, 10, QLatin1Char('0'));
}

QString TerminalKey(int terminal) { return QStringLiteral("RS/TERMINAL%1").arg(terminal); }

PollServer::PollServer(common::SettingsStore& store, common::SerialLineFactory& lines, common::Prompt& prompt,
                       const common::Clock& clock, QObject* parent)
    : QObject(parent),
      store_(store),
      lineFactory_(lines),
      prompt_(prompt),
      clock_(clock),
      queryList_(kChannelCount, QueryHeaders(), 1),
      rsSettings_(kRsRows, RsHeaders(), 1),
      monitor_(new QTextDocument(this)) {
    for (int r = 0; r < kChannelCount; ++r) queryList_.SetText(r, kColId, QString::number(r + 1));
    queryList_.SetEditable([](int, int col) {
        return (col >= kColName && col <= kColTimeout) || col == kColVersion;
    });

    const QStringList titles{QStringLiteral("СОМ порт"), QStringLiteral("Скорость"), QStringLiteral("Биты данных"),
                             QStringLiteral("Стоповые биты"), QStringLiteral("Четность"), QStringLiteral("Статус")};
    for (int row = 0; row < kRsRows; ++row) rsSettings_.SetText(row, 0, titles[row]);
    rsSettings_.SetEditable([](int row, int) { return row != kRowStatus; });

    monitor_->setMaximumBlockCount(kMonitorMaxLines);
    monitor_->setUndoRedoEnabled(false);

    for (auto& terminal : terminals_) terminal.line = lineFactory_.Create();
}

PollServer::~PollServer() = default;

std::optional<QString> PollServer::Start(const Listen& listen) {
    try {
        SetLinkIndicator(0);

        portText_ = store_.Read(QString(), QStringLiteral("TCP_IP_Port"));
        listenPort_ = StrToInt(portText_);
        if (listen) {
            if (auto error = listen(listenPort_)) return error;
        }

        ClearPollLists();

        for (int r = 0; r < kChannelCount; ++r) {
            const QString key = ChannelKey(r + 1);
            QueryChannel& ch = Row(r);
            ch.ChannelName = store_.Read(key, QStringLiteral("ChannelName"));
            ch.AddresBO = static_cast<quint8>(StrToInt(store_.Read(key, QStringLiteral("AddresBO"))));
            ch.ChannelBONumber = static_cast<quint8>(StrToInt(store_.Read(key, QStringLiteral("ChannelBONumber"))));
            ch.Terminal = store_.Read(key, QStringLiteral("Terminal"));
            ch.Regime = store_.Read(key, QStringLiteral("Regime"));
            ch.Timeout = StrToInt(store_.Read(key, QStringLiteral("Timeout")));

            queryList_.SetText(r, kColName, ch.ChannelName);
            queryList_.SetText(r, kColTerminal, ch.Terminal);
            queryList_.SetText(r, kColRegime, ch.Regime);
            queryList_.SetText(r, kColAddress, QString::number(ch.AddresBO));
            queryList_.SetText(r, kColChannel, QString::number(ch.ChannelBONumber));
            queryList_.SetText(r, kColTimeout, QString::number(ch.Timeout));

            ch.countdown = ch.Timeout;
            ch.waiting = ch.Regime == kActiveRegime;
            EnterPollLists(r);
        }
    } catch (const ConversionError& e) {
        return e.Message();
    }

    for (int t = 0; t < kTerminalCount; ++t) {
        const QString key = TerminalKey(t + 1);
        SerialTerminal& term = Term(t);
        term.COMName = store_.Read(key, QStringLiteral("COMName"));
        term.BaudRate = store_.Read(key, QStringLiteral("BaudRate"));
        term.DataBits = store_.Read(key, QStringLiteral("DataBits"));
        term.StopBits = store_.Read(key, QStringLiteral("StopBits"));
        term.Parity = store_.Read(key, QStringLiteral("Parity"));
        rsSettings_.SetText(kRowComName, t + 1, term.COMName);
        rsSettings_.SetText(kRowBaudRate, t + 1, term.BaudRate);
        rsSettings_.SetText(kRowDataBits, t + 1, term.DataBits);
        rsSettings_.SetText(kRowStopBits, t + 1, term.StopBits);
        rsSettings_.SetText(kRowParity, t + 1, term.Parity);
        term.receiver.Reset();
        ShowTerminalStatus(t, OpenTerminal(t));
    }
    return std::nullopt;
}

void PollServer::SetLinkIndicator(int value) {
    linkIndicator_ = value;
    emit linkIndicatorChanged(value);
    if (value == 1 || value == 2) emit blinkRequested();
}

void PollServer::TimerBlinkTimer() { SetLinkIndicator(0); }

bool PollServer::OpenTerminal(int t) {
    SerialTerminal& term = Term(t);
    if (term.COMName == kNoPort) {
        // A terminal that lost its port lets go of the one it held, so the configurator can take it.
        if (term.handle == SerialTerminal::Handle::Open) {
            term.line->Close();
            term.handle = SerialTerminal::Handle::None;
        }
        return false;
    }
    // The speed comes from a pick list; a text that is no number opens at the line's usual speed.
    const int baud = common::TryStrToInt(term.BaudRate).value_or(9600);
    const bool opened = term.line->Open(term.COMName, baud);
    term.handle = opened ? SerialTerminal::Handle::Open : SerialTerminal::Handle::Invalid;
    return opened;
}

void PollServer::WriteTerminal(int t, const QByteArray& bytes) {
    SerialTerminal& term = Term(t);
    if (term.handle == SerialTerminal::Handle::Open) term.line->Write(bytes);
}

void PollServer::ShowTerminalStatus(int t, bool opened) {
    if (opened) {
        rsSettings_.SetCell(kRowStatus, t + 1, QStringLiteral("Подключен"), kGreen);
    } else if (Term(t).COMName != kNoPort) {
        rsSettings_.SetCell(kRowStatus, t + 1, QStringLiteral("Занят"), kRed);
    } else {
        rsSettings_.SetCell(kRowStatus, t + 1, QStringLiteral("-"), kBlack);
    }
}

void PollServer::ClearPollLists() {
    for (auto& list : polls_) list = PollList{};
}

void PollServer::EnterPollLists(int r) {
    const QueryChannel& ch = Row(r);
    if (ch.Regime != kPolledRegime) return;
    const int t = TerminalNumber(ch.Terminal);
    if (t == 0) return;
    PollList& list = polls_[static_cast<std::size_t>(t - 1)];
    list.rows[static_cast<std::size_t>(list.count++)] = r;
}

void PollServer::btnApplyQuerryListClick() {
    ClearPollLists();
    try {
        for (int r = 0; r < kChannelCount; ++r) {
            QueryChannel& ch = Row(r);
            // Cells are taken one by one: a failing conversion leaves the cells before it taken.
            ch.ChannelName = queryList_.Text(r, kColName);
            ch.Terminal = queryList_.Text(r, kColTerminal);
            ch.Regime = queryList_.Text(r, kColRegime);
            ch.AddresBO = static_cast<quint8>(StrToInt(queryList_.Text(r, kColAddress)));
            ch.ChannelBONumber = static_cast<quint8>(StrToInt(queryList_.Text(r, kColChannel)));
            ch.Timeout = StrToInt(queryList_.Text(r, kColTimeout));

            const QString key = ChannelKey(r + 1);
            store_.Write(key, QStringLiteral("ChannelName"), queryList_.Text(r, kColName));
            store_.Write(key, QStringLiteral("Terminal"), queryList_.Text(r, kColTerminal));
            store_.Write(key, QStringLiteral("Regime"), queryList_.Text(r, kColRegime));
            store_.Write(key, QStringLiteral("AddresBO"), queryList_.Text(r, kColAddress));
            store_.Write(key, QStringLiteral("ChannelBONumber"), queryList_.Text(r, kColChannel));
            store_.Write(key, QStringLiteral("Timeout"), queryList_.Text(r, kColTimeout));

            ch.countdown = ch.Timeout;
            ch.waiting = ch.Regime == kActiveRegime;
            busy_.fill(false);
            EnterPollLists(r);
        }
    } catch (const ConversionError& e) {
        prompt_.Error(e.Message());
    }
}

void PollServer::btnApplyCOMClick() {
    for (int t = 0; t < kTerminalCount; ++t) {
        SerialTerminal& term = Term(t);
        term.COMName = rsSettings_.Text(kRowComName, t + 1);
        term.BaudRate = rsSettings_.Text(kRowBaudRate, t + 1);
        term.DataBits = rsSettings_.Text(kRowDataBits, t + 1);
        term.StopBits = rsSettings_.Text(kRowStopBits, t + 1);
        term.Parity = rsSettings_.Text(kRowParity, t + 1);
        const QString key = TerminalKey(t + 1);
        store_.Write(key, QStringLiteral("COMName"), term.COMName);
        store_.Write(key, QStringLiteral("BaudRate"), term.BaudRate);
        store_.Write(key, QStringLiteral("DataBits"), term.DataBits);
        store_.Write(key, QStringLiteral("StopBits"), term.StopBits);
        store_.Write(key, QStringLiteral("Parity"), term.Parity);
        term.receiver.Reset();
        ShowTerminalStatus(t, OpenTerminal(t));
    }
}

void PollServer::btnClearReciveMemoClick() { monitor_->clear(); }

void PollServer::SetMonitorLineLimit(int lines) { monitor_->setMaximumBlockCount(lines); }

// ---------------------------------------------------------------------------------------------
// Receiver

void PollServer::RSTimerTimer() {
    for (int t = 0; t < kTerminalCount; ++t) {
        SerialTerminal& term = Term(t);
        if (term.handle != SerialTerminal::Handle::Open) continue;
        const QByteArray bytes = term.line->Read(10);
        // Input dropped by the full queue left a gap: what follows belongs to a later frame.
        if (term.line->TakeInputLost()) term.receiver.Reset();
        for (char c : bytes) {
            if (auto text = term.receiver.PushChar(c)) ProcessFrame(t, *text);
        }
    }
}

void PollServer::ProcessFrame(int t, const std::string& text) {
    const protocol::DecodedFrame frame = protocol::DecodeFrame(text);
    if (!frame.intact) {
        SetLinkIndicator(2);
        return;
    }
    // The odd last character of a malformed text counts in the sum but is no message byte.
    const ByteView message(frame.bytes.data(), std::min(frame.n, frame.bytes.size()));
    // The monitor lists what passed the LRC, so a unit that writes lower case still shows what it
    // sends; acting on it is another matter (below).
    if (reciveToMemo_) WriteMonitorBlock(t, message);
    if (!frame.hexDigitsOnly) {
        // Anything but '0'..'9', 'A'..'F' decodes to other bytes, and those can sum to 0 all the
        // same: such a frame is dropped like a bad LRC, never relayed as a wrong value.
        SetLinkIndicator(2);
        return;
    }
    SetLinkIndicator(1);

    if (protocol::ByteAt(message, 1) != protocol::kCodeMeasurement) return;
    switch (protocol::ClassifyAnswer(frame.n)) {
    case protocol::AnswerForm::Direct:
        HandleDirectAnswer(t, message);
        break;
    case protocol::AnswerForm::Packed:
        HandlePackedAnswer(t, message);
        break;
    case protocol::AnswerForm::None:
        break;
    }
}

void PollServer::AppendMonitorLine(const QString& line) {
    QTextCursor cursor(monitor_);
    cursor.movePosition(QTextCursor::End);
    if (!monitor_->isEmpty()) cursor.insertBlock();
    cursor.insertText(line);
}

void PollServer::WriteMonitorBlock(int t, ByteView message) {
    const std::size_t n = message.size();
    if (monitor_->isEmpty()) AppendMonitorLine(kMonitorSeparator);
    AppendMonitorLine(QStringLiteral("Терминал ") + QString::number(t + 1) + QStringLiteral(" (") + Term(t).COMName +
                      QStringLiteral(")"));
    AppendMonitorLine(QStringLiteral("Адрес ЖТР: ") + QString::number(protocol::ByteAt(message, 0)));
    AppendMonitorLine(QStringLiteral("Сообщение: #") + QString::number(protocol::ByteAt(message, 1)));
    if (n >= 4) {
        QString line = QStringLiteral("   Данные:");
        int inLine = 0;
        for (std::size_t i = 2; i + 1 < n; ++i) {
            line += QLatin1Char(' ') + Hex2(message[i]);
            if (++inLine == 8 || i + 2 == n) {
                AppendMonitorLine(line);
                line = QString(10, QLatin1Char(' '));
                inLine = 0;
            }
        }
    }
    AppendMonitorLine(QStringLiteral("      CRC: ") + Hex2(n > 0 ? message[n - 1] : 0));
    AppendMonitorLine(kMonitorSeparator);
}

// ---------------------------------------------------------------------------------------------
// Scheduler and watchdog

bool PollServer::SendPollRequest(int t, int r) {
    if (Term(t).handle == SerialTerminal::Handle::Invalid) return false;
    const QueryChannel& ch = Row(r);
    const std::string frame = protocol::EncodeFrame(protocol::BuildPollRequest(ch.AddresBO, ch.ChannelBONumber));
    WriteTerminal(t, QByteArray(frame.data(), static_cast<qsizetype>(frame.size())));
    SetLinkIndicator(2);
    return true;
}

void PollServer::TimerSendQuerryTimer() {
    for (int t = 0; t < kTerminalCount; ++t) {
        const QString terminalText = kTerminalPrefix + QString::number(t + 1);

        // A client's command goes to the terminal the grid shows for its row, busy or not.
        if (pendingRow_ >= 1 && pendingRow_ <= kChannelCount &&
            queryList_.Text(pendingRow_ - 1, kColTerminal) == terminalText) {
            OpenTerminal(t);
            const QByteArray frame = pendingFrame_;
            pendingRow_ = 0;
            pendingFrame_.clear();
            WriteTerminal(t, frame);
        }

        PollList& list = polls_[static_cast<std::size_t>(t)];
        if (busy_[static_cast<std::size_t>(t)] || list.count == 0) continue;
        if (list.next == list.count) list.next = 0;
        const int r = list.rows[static_cast<std::size_t>(list.next)];
        OpenTerminal(t);
        if (pendingRow_ == r + 1) {
            const QByteArray frame = pendingFrame_;
            pendingRow_ = 0;
            pendingFrame_.clear();
            WriteTerminal(t, frame);
            continue;
        }
        if (SendPollRequest(t, r)) {
            QueryChannel& ch = Row(r);
            busy_[static_cast<std::size_t>(t)] = true;
            ch.waiting = true;
            ch.countdown = ch.Timeout;
            queryList_.SetText(r, kColWait, WaitText(common::FormatGeneral(ch.countdown, 15)));
        } else {
            queryList_.SetCell(r, kColStatus, QStringLiteral("COM порт занят!"), kRed);
        }
        ++list.next;
    }
}

void PollServer::EndWait(int r) {
    QueryChannel& ch = Row(r);
    ch.waiting = false;
    if (const int n = TerminalNumber(ch.Terminal)) busy_[static_cast<std::size_t>(n - 1)] = false;
}

void PollServer::TimerWaitAnsewerTimer() {
    for (int r = 0; r < kChannelCount; ++r) {
        QueryChannel& ch = Row(r);
        if (ch.Terminal == kNotConnected) {
            ch.countdown = ch.Timeout;
            queryList_.SetCell(r, kColStatus, QStringLiteral("-"), kBlack);
            queryList_.SetText(r, kColVersion, kUnknownVersion);
            continue;
        }
        if (!ch.waiting) continue;
        ch.countdown -= 0.1;
        if (ch.countdown > 0) {
            queryList_.SetText(r, kColWait, WaitText(QString::number(static_cast<qint64>(std::trunc(ch.countdown)))));
            continue;
        }
        queryList_.SetText(r, kColWait, WaitText(QStringLiteral("0")));
        if (ch.Regime == kActiveRegime) {
            ch.countdown = ch.Timeout;
            queryList_.SetCell(r, kColStatus, QStringLiteral("Нет данных от ЖТР"), kRed);
            queryList_.SetText(r, kColVersion, kUnknownVersion);
        } else {
            EndWait(r);
            queryList_.SetCell(r, kColStatus, QStringLiteral("ЖТР не отвечает"), kRed);
            queryList_.SetText(r, kColWait, QString());
            queryList_.SetText(r, kColVersion, kUnknownVersion);
        }
    }
}

// ---------------------------------------------------------------------------------------------
// Channel states

void PollServer::HandleDirectAnswer(int t, ByteView message) { HandleAnswer(t, message, false); }

void PollServer::HandlePackedAnswer(int t, ByteView message) { HandleAnswer(t, message, true); }

protocol::ClockBlock PollServer::AnswerClockOrNow(ByteView message) const {
    if (auto unit = protocol::AnswerClock(message); unit && unit->InRange()) return *unit;
    // A unit clock out of range is replaced as a whole by the computer's.
    const QDateTime now = clock_.Now();
    protocol::ClockBlock block;
    block.second = static_cast<std::uint8_t>(now.time().second());
    block.minute = static_cast<std::uint8_t>(now.time().minute());
    block.hour = static_cast<std::uint8_t>(now.time().hour());
    block.day = static_cast<std::uint8_t>(now.date().day());
    block.month = static_cast<std::uint8_t>(now.date().month());
    block.year = static_cast<std::uint8_t>(now.date().year() - 2000);
    return block;
}

void PollServer::HandleAnswer(int t, ByteView message, bool packed) {
    // The receiver is idle again once it has handed over a frame, so the terminal's receive state
    // is already clear here.
    (void)t;
    if (protocol::ByteAt(message, 1) != protocol::kCodeMeasurement) return;

    // The row is found by unit address and unit channel, whichever terminal the answer came on.
    const std::uint8_t address = protocol::ByteAt(message, 0);
    const std::uint8_t unitChannel = protocol::ByteAt(message, packed ? 2 : 4);
    int r = -1;
    for (int i = 0; i < kChannelCount; ++i) {
        if (Row(i).AddresBO == address && Row(i).ChannelBONumber == unitChannel) {
            r = i;
            break;
        }
    }
    if (r < 0) return;
    QueryChannel& ch = Row(r);
    if (ch.Terminal == kNotConnected) return;

    queryList_.SetCell(r, kColStatus, kStatusReceived, kGreen);
    if (ch.Regime != kActiveRegime) {
        EndWait(r);
        queryList_.SetText(r, kColWait, QString());
    }
    if (packed) queryList_.SetText(r, kColVersion, kSensorType1);
    ch.countdown = ch.Timeout;

    const protocol::ClockBlock clock = AnswerClockOrNow(message);
    const std::uint8_t state = protocol::ByteAt(message, 3);
    if (state == protocol::kStateValid) {
        if (!packed) {
            if (auto version = SensorVersion(message)) queryList_.SetText(r, kColVersion, *version);
        }
    } else {
        switch (state) {
        case protocol::kStateWaitingSensor:
            queryList_.SetCell(r, kColStatus, QStringLiteral("ЖТР ожидает ответа от датчика"), kBlue);
            break;
        case protocol::kStateNoSignal:
            queryList_.SetCell(r, kColStatus,
                               QStringLiteral("Нет сигнала от датчика (адрес ") +
                                   QString::number(protocol::ByteAt(message, 2)) + QStringLiteral(")"),
                               kRed);
            break;
        case protocol::kStateNoTable:
            queryList_.SetCell(r, kColStatus, QStringLiteral("Нет тарировочной таблицы"), kRed);
            if (!packed) {
                if (auto version = SensorVersion(message)) queryList_.SetText(r, kColVersion, *version);
            }
            break;
        case protocol::kStateNotPolled:
            if (!packed) {
                queryList_.SetCell(r, kColStatus, QStringLiteral("ЖТР не опрашивает этот канал"), kBlue);
                queryList_.SetText(r, kColVersion, kUnknownVersion);
            }
            break;
        case protocol::kStateBadChannel:
            if (!packed) {
                queryList_.SetCell(r, kColStatus, QStringLiteral("Недопустимый номер канала (0..7)"), kRed);
                queryList_.SetText(r, kColVersion, kUnknownVersion);
            }
            break;
        default:
            break;  // "Получены данные" stays
        }
    }

    if (!relay_) return;
    const auto name = protocol::MakeRelayName(common::ToCp1251(ch.ChannelName).left(10).toStdString());
    const protocol::Bytes relayed =
        packed ? protocol::BuildRelayedFromPacked(message, static_cast<std::uint8_t>(r), clock, name)
               : protocol::BuildRelayedFromDirect(message, static_cast<std::uint8_t>(r), clock, name);
    if (!relayed.empty()) relay_->RelayToClients(relayed.data(), relayed.size());
}

// ---------------------------------------------------------------------------------------------
// Client commands

void PollServer::ClientRequest(const QByteArray& text) {
    const QString request = QString::fromLatin1(text);
    int row = 0;
    int value = 0;
    try {
        row = StrToInt(request.mid(0, 2));
        value = StrToInt(request.mid(2, 1));
    } catch (const ConversionError& e) {
        // Outside input: at most one such message open, and polling goes on meanwhile.
        prompt_.ErrorOnce(e.Message());
        return;
    }
    // The request names a grid row; anything outside the 30 rows is ignored.
    if (row < 1 || row > kChannelCount) return;
    if (queryList_.Text(row - 1, kColTerminal) == kNotConnected) return;
    const QueryChannel& ch = Row(row - 1);
    const std::string frame = protocol::EncodeFrame(
        protocol::BuildClientCommandRequest(ch.AddresBO, ch.ChannelBONumber, static_cast<std::uint8_t>(value)));
    pendingFrame_ = QByteArray(frame.data(), static_cast<qsizetype>(frame.size()));
    pendingRow_ = row;
}

}  // namespace qv8t::pollsrv
