#include "pollserver.h"

#include "qv8t/common/clock.h"
#include "qv8t/common/logging.h"
#include "qv8t/common/numbers.h"
#include "qv8t/common/prompt.h"
#include "qv8t/common/settingsstore.h"
#include "qv8t/common/text1251.h"
#include "relaysink.h"

namespace qv8t::pollsrv {

using common::lcSerial;
using common::lcSettings;

namespace {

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

// Grid column of field i of kRowFields: the fields follow the grid's columns from the name on.
int RowFieldColumn(std::size_t i) { return kColName + static_cast<int>(i); }
// Grid row of field i of kTerminalFields: the fields follow the grid's rows from the port on.
int TerminalFieldRow(std::size_t i) { return kRowComName + static_cast<int>(i); }

// Why a row's texts did not convert: the field and the conversion message.
struct RowFailure {
    std::size_t field;  // index into kRowFields
    QString message;
};

// The row's numbers, converted strictly in the order start-up and "Применить" take them.
std::optional<RowFailure> ConvertRow(const QueryRowSettings& texts, QueryChannel& out) {
    QueryChannel ch = out;
    ch.ChannelName = texts.ChannelName;
    ch.Terminal = texts.Terminal;
    ch.Regime = texts.Regime;
    const std::pair<std::size_t, const QString*> numbers[] = {
        {3, &texts.AddresBO}, {4, &texts.ChannelBONumber}, {5, &texts.Timeout}};
    int values[3] = {};
    for (std::size_t k = 0; k < 3; ++k) {
        try {
            values[k] = common::StrToInt(*numbers[k].second);
        } catch (const common::ConversionError& e) {
            return RowFailure{numbers[k].first, e.Message()};
        }
    }
    // The unit's address and channel are bytes; larger numbers are kept modulo 256.
    ch.AddresBO = static_cast<quint8>(values[0]);
    ch.ChannelBONumber = static_cast<quint8>(values[1]);
    ch.Timeout = values[2];
    out = ch;
    return std::nullopt;
}

}  // namespace

PollServer::PollServer(common::SettingsStore& store, common::SerialLineFactory& lines, common::Prompt& prompt,
                       const common::Clock& clock, QObject* parent)
    : QObject(parent),
      store_(store),
      prompt_(prompt),
      clock_(clock),
      queryList_(kChannelCount, QueryHeaders(), 1),
      rsSettings_(kRsRows, RsHeaders(), 1),
      terminals_(lines, rsSettings_, [this](int t) { TerminalReadyRead(t); }),
      scheduler_(channels_, queryList_, terminals_, prompt, [this] { SetLinkIndicator(LinkIndicator::Alert); }),
      monitor_(this) {
    for (int r = 0; r < kChannelCount; ++r) queryList_.SetText(r, kColId, QString::number(r + 1));
    queryList_.SetEditable([](int, int col) {
        return (col >= kColName && col <= kColTimeout) || col == kColVersion;
    });

    const QStringList titles{QStringLiteral("СОМ порт"), QStringLiteral("Скорость"), QStringLiteral("Биты данных"),
                             QStringLiteral("Стоповые биты"), QStringLiteral("Четность"), QStringLiteral("Статус")};
    for (int row = 0; row < kRsRows; ++row) rsSettings_.SetText(row, 0, titles[row]);
    rsSettings_.SetEditable([](int row, int) { return row != kRowStatus; });
}

PollServer::~PollServer() = default;

// ---------------------------------------------------------------------------------------------
// Configuration

std::optional<PollServer::StartFailure> PollServer::ReadConfiguration(Configuration& out) const {
    out.portText = store_.Read(QString(), kPortValue);
    try {
        out.port = common::StrToInt(out.portText);
    } catch (const common::ConversionError& e) {
        return StartFailure{e.Message(), SettingName(QString(), kPortValue)};
    }
    out.channels = channels_;
    for (int r = 0; r < kChannelCount; ++r) {
        if (auto failure = ConvertRow(ReadRow(store_, r + 1), out.channels[static_cast<std::size_t>(r)])) {
            return StartFailure{failure->message, SettingName(ChannelKey(r + 1), kRowFields[failure->field].name)};
        }
    }
    for (int t = 0; t < kTerminalCount; ++t) out.terminals[static_cast<std::size_t>(t)] = ReadTerminal(store_, t + 1);
    return std::nullopt;
}

void PollServer::TakeRows(const QueryChannels& channels) {
    channels_ = channels;
    scheduler_.ClearPollLists();
    terminals_.FreeAll();
    for (int r = 0; r < kChannelCount; ++r) {
        ShowRow(r);
        scheduler_.EnterRow(r);
    }
}

std::optional<PollServer::StartFailure> PollServer::Start(const Listen& listen) {
    SetLinkIndicator(LinkIndicator::Idle);

    Configuration config;
    if (auto failure = ReadConfiguration(config)) return failure;
    portText_ = config.portText;
    listenPort_ = config.port;
    if (listen) {
        if (auto error = listen(listenPort_)) return StartFailure{*error, SettingName(QString(), kPortValue)};
    }
    TakeRows(config.channels);
    for (int t = 0; t < kTerminalCount; ++t) {
        const TerminalSettings& settings = config.terminals[static_cast<std::size_t>(t)];
        ShowTerminal(t, settings);
        terminals_.Configure(t, settings);
    }
    return std::nullopt;
}

std::optional<PollServer::StartFailure> PollServer::Reload(const Listen& relisten) {
    Configuration config;
    if (auto failure = ReadConfiguration(config)) return failure;
    if (config.port != listenPort_ && relisten) {
        if (auto error = relisten(config.port)) return StartFailure{*error, SettingName(QString(), kPortValue)};
    }
    portText_ = config.portText;
    listenPort_ = config.port;
    TakeRows(config.channels);
    for (int t = 0; t < kTerminalCount; ++t) {
        const TerminalSettings& settings = config.terminals[static_cast<std::size_t>(t)];
        if (settings == terminals_.Terminal(t).settings) continue;
        ShowTerminal(t, settings);
        terminals_.Configure(t, settings);
    }
    return std::nullopt;
}

void PollServer::ShowRow(int r) {
    // Numbers are shown as the values the server keeps (the unit's address and channel as bytes).
    const QueryChannel& ch = Channel(r);
    queryList_.SetText(r, kColName, ch.ChannelName);
    queryList_.SetText(r, kColTerminal, ch.Terminal);
    queryList_.SetText(r, kColRegime, ch.Regime);
    queryList_.SetText(r, kColAddress, QString::number(ch.AddresBO));
    queryList_.SetText(r, kColChannel, QString::number(ch.ChannelBONumber));
    queryList_.SetText(r, kColTimeout, QString::number(ch.Timeout));
}

void PollServer::ShowTerminal(int t, const TerminalSettings& settings) {
    for (std::size_t i = 0; i < kTerminalFields.size(); ++i) {
        rsSettings_.SetText(TerminalFieldRow(i), t + 1, settings.*kTerminalFields[i].value);
    }
}

QueryRowSettings PollServer::RowFromGrid(int r) const {
    QueryRowSettings texts;
    for (std::size_t i = 0; i < kRowFields.size(); ++i) texts.*kRowFields[i].value = queryList_.Text(r, RowFieldColumn(i));
    return texts;
}

TerminalSettings PollServer::TerminalFromGrid(int t) const {
    TerminalSettings settings;
    for (std::size_t i = 0; i < kTerminalFields.size(); ++i) {
        settings.*kTerminalFields[i].value = rsSettings_.Text(TerminalFieldRow(i), t + 1);
    }
    return settings;
}

void PollServer::TellNotStored() {
    // One box however many values failed, and never a second one on top of it.
    prompt_.ErrorOnce(common::NotStoredMessage(store_));
}

void PollServer::btnApplyQuerryListClick() {
    // Every row is converted before anything is taken: one bad cell leaves the server as it was,
    // rather than the rows before it applied and the rows after it out of the poll lists.
    QueryChannels converted = channels_;
    std::vector<StoredValue> values;
    for (int r = 0; r < kChannelCount; ++r) {
        const QueryRowSettings texts = RowFromGrid(r);
        if (auto failure = ConvertRow(texts, converted[static_cast<std::size_t>(r)])) {
            const int column = RowFieldColumn(failure->field);
            qCWarning(lcSettings).noquote() << "query list not applied: row" << r + 1 << "column"
                                            << queryList_.headerData(column, Qt::Horizontal, Qt::DisplayRole).toString()
                                            << "-" << failure->message;
            prompt_.Error(failure->message);
            return;
        }
        const auto rowValues = RowValues(r + 1, texts);
        values.insert(values.end(), rowValues.begin(), rowValues.end());
    }

    const bool stored = WriteValues(store_, values);
    channels_ = converted;
    scheduler_.ClearPollLists();
    terminals_.FreeAll();
    for (int r = 0; r < kChannelCount; ++r) scheduler_.EnterRow(r);
    if (!stored) TellNotStored();
}

void PollServer::btnApplyCOMClick() {
    std::vector<StoredValue> values;
    std::array<TerminalSettings, kTerminalCount> settings;
    for (int t = 0; t < kTerminalCount; ++t) {
        settings[static_cast<std::size_t>(t)] = TerminalFromGrid(t);
        const auto terminalValues = TerminalValues(t + 1, settings[static_cast<std::size_t>(t)]);
        values.insert(values.end(), terminalValues.begin(), terminalValues.end());
    }
    const bool stored = WriteValues(store_, values);
    for (int t = 0; t < kTerminalCount; ++t) terminals_.Configure(t, settings[static_cast<std::size_t>(t)]);
    if (!stored) TellNotStored();
}

// ---------------------------------------------------------------------------------------------
// Ticks and the link indicator

void PollServer::StartTicks() {
    for (const TickTimer& timerDef : kTicks) {
        if (timerDef.withServer) EnableTick(timerDef.tick, true);
    }
}

void PollServer::EnableTick(Tick tick, bool on) {
    bool& enabled = enabled_[static_cast<std::size_t>(tick)];
    if (enabled == on) return;
    enabled = on;
    emit tickEnabledChanged(tick, on);
}

void PollServer::Fire(Tick tick) {
    switch (tick) {
    case Tick::TimerSendQuerry:
        TimerSendQuerryTimer();
        break;
    case Tick::TimerWaitAnsewer:
        TimerWaitAnsewerTimer();
        break;
    case Tick::TimerBlink:
        TimerBlinkTimer();
        break;
    }
}

void PollServer::SetLinkIndicator(LinkIndicator value) {
    linkIndicator_ = value;
    emit linkIndicatorChanged(value);
    // One blink per burst of traffic: a running blink is not restarted, so it ends one blink
    // period after its first event, showing the colour of the latest one.
    if (value == LinkIndicator::Intact || value == LinkIndicator::Alert) EnableTick(Tick::TimerBlink, true);
}

void PollServer::TimerBlinkTimer() {
    SetLinkIndicator(LinkIndicator::Idle);
    EnableTick(Tick::TimerBlink, false);
}

// ---------------------------------------------------------------------------------------------
// Receiver

void PollServer::TerminalReadyRead(int t) {
    for (const std::string& text : terminals_.ReadFrames(t)) ProcessFrame(t, text);
}

void PollServer::ProcessFrame(int t, const std::string& text) {
    const protocol::DecodedFrame frame = protocol::DecodeFrame(text);
    if (!frame.intact) {
        qCDebug(lcSerial) << "terminal" << t + 1 << "frame dropped: bad LRC" << text.c_str();
        SetLinkIndicator(LinkIndicator::Alert);
        return;
    }
    // The odd last character of a malformed text counts in the sum but is no message byte.
    const protocol::ByteView message(frame.bytes.data(), std::min(frame.n, frame.bytes.size()));
    // The monitor lists what passed the LRC, so a unit that writes lower case still shows what it
    // sends; acting on it is another matter (below).
    monitor_.WriteBlock(t + 1, terminals_.Terminal(t).settings.COMName, message);
    if (!frame.hexDigitsOnly) {
        // Anything but '0'..'9', 'A'..'F' decodes to other bytes, and those can sum to 0 all the
        // same: such a frame is dropped like a bad LRC, never relayed as a wrong value.
        qCDebug(lcSerial) << "terminal" << t + 1 << "frame dropped: not upper-case hex" << text.c_str();
        SetLinkIndicator(LinkIndicator::Alert);
        return;
    }
    SetLinkIndicator(LinkIndicator::Intact);

    if (const auto answer = protocol::MeasurementView::FromAnswer(message)) {
        HandleAnswer(t, *answer);
    } else {
        qCDebug(lcSerial) << "terminal" << t + 1 << "frame of" << message.size() << "bytes is no measurement answer";
    }
}

void PollServer::HandleAnswer(int t, const protocol::MeasurementView& answer) {
    // The row is found by the terminal the answer came on, unit address and unit channel:
    // addresses are per bus, and plants use the same ones on every line.
    const QString terminal = kTerminalPrefix + QString::number(t + 1);
    int r = -1;
    for (int i = 0; i < kChannelCount; ++i) {
        if (Channel(i).Terminal == terminal && Channel(i).AddresBO == answer.Address() &&
            Channel(i).ChannelBONumber == answer.Channel()) {
            r = i;
            break;
        }
    }
    if (r < 0) {
        qCDebug(lcSerial) << "answer of unit" << answer.Address() << "channel" << answer.Channel() << "on terminal"
                          << t + 1 << "matches no row in use";
        return;
    }

    const AnswerShown shown = ShowAnswer(answer);
    queryList_.SetCell(r, kColStatus, shown.status.text, shown.status.color);
    if (shown.version) queryList_.SetText(r, kColVersion, *shown.version);
    scheduler_.AnswerAccepted(r);

    if (!relay_) return;
    // A unit clock out of range is replaced as a whole by the computer's.
    protocol::ClockBlock clock;
    if (auto unit = answer.Clock(); unit && unit->InRange()) {
        clock = *unit;
    } else {
        const QDateTime now = clock_.Now();
        clock = {static_cast<std::uint8_t>(now.time().second()), static_cast<std::uint8_t>(now.time().minute()),
                 static_cast<std::uint8_t>(now.time().hour()),   static_cast<std::uint8_t>(now.date().day()),
                 static_cast<std::uint8_t>(now.date().month()),  static_cast<std::uint8_t>(now.date().year() - 2000)};
    }
    const auto name = protocol::MakeRelayName(common::ToCp1251(Channel(r).ChannelName).left(10).toStdString());
    const protocol::ByteView message = answer.Message();
    const protocol::Bytes relayed =
        answer.Form() == protocol::AnswerForm::Packed
            ? protocol::BuildRelayedFromPacked(message, static_cast<std::uint8_t>(r), clock, name)
            : protocol::BuildRelayedFromDirect(message, static_cast<std::uint8_t>(r), clock, name);
    if (!relayed.empty()) relay_->RelayToClients(relayed.data(), relayed.size());
}

}  // namespace qv8t::pollsrv
