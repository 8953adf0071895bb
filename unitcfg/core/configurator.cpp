/*
 * Holds the main window's logic and owns the status panels, the command engine, the live view, the
 * line monitor and the progress. The constructor wires the engine: the unit address is read from
 * adrBOText_ at each request, addresses seen on the line feed auto-detection, received bytes and
 * frames go to the monitor, and InstallActions maps each answer code to its handler. The expected
 * order is construction, then FormCreate, then CheckRSConnectOnStartProgTimer to open the port.
 * After that, menu items send requests through the engine, and in query mode two timers poll the
 * channels one at a time.
 */
#include "configurator.h"

#include <QDir>

#include "qv8t/common/clock.h"
#include "qv8t/common/numbers.h"
#include "qv8t/common/prompt.h"
#include "qv8t/common/serialline.h"
#include "qv8t/common/settingsstore.h"
#include "qv8t/protocol/commands.h"
#include "schema.h"

namespace qv8t::unitcfg {

namespace p = protocol;

namespace {

// The protocol library's texts arrive as UTF-8 std::string.
QString Text(const std::string& utf8) { return QString::fromStdString(utf8); }

}  // namespace

// Member order matters: status_ is declared before engine_, which keeps a reference to it.
// dataDir_ is set before live_, whose folder comes from DataFolder().
Configurator::Configurator(common::SettingsStore& store, common::SerialLine& line, common::Prompt& prompt,
                           const common::Clock& clock, QString dataDir, QObject* parent)
    : QObject(parent),
      store_(store),
      line_(line),
      prompt_(prompt),
      dataDir_(std::move(dataDir)),
      engine_(line, prompt, status_),
      live_(clock, prompt, DataFolder()) {
    // Read at each request, so an address changed later is used at once without registering
    // anything again.
    engine_.SetAddressSource([this] { return adrBOText_; });
    engine_.SetAddressSeen([this](std::uint8_t address) { AddressSeen(address); });
    engine_.SetMonitor([this](char byte) { monitor_.ByteReceived(byte); },
                       [this](const QByteArray& frame) { monitor_.FrameReceived(frame); });
    InstallActions();
}

QString Configurator::ServiceFolder() const { return QDir(dataDir_).filePath(kServiceFolderName); }
QString Configurator::DataFolder() const { return QDir(dataDir_).filePath(kDataFolderName); }

// ---- Start-up -------------------------------------------------------------------------------

std::optional<QString> Configurator::ReadTimeout(const QString& name, const QString& offered, int& value) {
    // Nothing installs the settings before the first start: a missing value is written as the
    // terminal dialog offers it. One that exists must be a number.
    if (!store_.Contains(QString(), name)) {
        // The offered value is stored so the next start finds it.
        WriteSetting(name, offered);
        value = offered.toInt();
        return std::nullopt;
    }
    try {
        // StrToInt throws on text that is not a number; the message goes back to the caller and
        // value keeps what it held.
        value = common::StrToInt(store_.Read(QString(), name));
    } catch (const common::ConversionError& e) {
        return e.Message();
    }
    return std::nullopt;
}

std::optional<QString> Configurator::FormCreate() {
    // mkpath results are not checked; a folder that cannot be made shows up only when a file in it
    // is written.
    QDir().mkpath(ServiceFolder());
    QDir().mkpath(DataFolder());
    adrBOText_ = store_.Read(QString(), kAdrBO);
    status_.SetText(kPanelAddress, adrBOText_);
    status_.SetText(kPanelPort, kNoPort);
    // A bad clear time-out returns at once, so the answer wait is never read and answerWait_ stays
    // at its 60.
    if (auto failure = ReadTimeout(kMainTableClearTimeOut, kDefaultMainTableClearTimeOut, mainTableClearTimeOut_)) {
        return failure;
    }
    // Written back as QString::number of the parsed value, so the stored text is the decimal form
    // of the number in use.
    WriteSetting(kMainTableClearTimeOut, QString::number(mainTableClearTimeOut_));
    live_.SetClearTimeOut(mainTableClearTimeOut_);
    live_.RefillChannelTable();
    // Its result is the start-up result: nullopt when both time-outs are usable.
    return ReadTimeout(kWaitAnsewer, kDefaultWaitAnsewer, answerWait_);
}

void Configurator::CheckRSConnectOnStartProgTimer() {
    const QString port = store_.Read(QString(), kCurrComm);
    // A first start has no port stored yet: it asks, like after a failed open.
    if (!port.isEmpty() && port != kNoPort) {
        OpenPort(port);
        return;
    }
    if (prompt_.Question(kChoosePort)) {
        emit terminalDialogRequested();
    } else {
        // Here port is either empty or kNoPort, so the panel always ends up showing kNoPort.
        status_.SetText(kPanelPort, port.isEmpty() ? kNoPort : port);
    }
}

// ---- Port -----------------------------------------------------------------------------------

bool Configurator::OpenPort(const QString& name) {
    // Receiving stops before the old port closes and resumes only after a successful open. A
    // failed open leaves receiving off and stores kNoPort, so the next start asks for a port
    // again.
    engine_.SetReceiving(false);
    line_.Close();
    if (!line_.Open(name, kLineBaud)) {
        prompt_.Error(kPortBusy);
        status_.SetText(kPanelPort, kNoPort);
        WriteSetting(kCurrComm, kNoPort);
        return false;
    }
    WriteSetting(kCurrComm, name);
    status_.SetText(kPanelPort, name);
    engine_.SetReceiving(true);
    return true;
}

void Configurator::WriteSetting(const QString& name, const QString& value) {
    // The value is still used in memory when the store refuses it; only a message box follows.
    if (!store_.Write(QString(), name, value)) {
        prompt_.ErrorOnce(QStringLiteral("Не удается сохранить настройки программы (%1).").arg(store_.FilePath()));
    }
}

// ---- Terminal dialog ------------------------------------------------------------------------

TerminalFields Configurator::TerminalDialogFields() const {
    // Empty stored values are shown as the defaults, so a first start offers the defaults.
    auto orDefault = [](const QString& value, const QString& offered) { return value.isEmpty() ? offered : value; };
    return {orDefault(store_.Read(QString(), kCurrComm), kDefaultPort),
            orDefault(store_.Read(QString(), kWaitAnsewer), kDefaultWaitAnsewer),
            orDefault(store_.Read(QString(), kMainTableClearTimeOut), kDefaultMainTableClearTimeOut)};
}

bool Configurator::TerminalDialogOk(const TerminalFields& fields) {
    int wait = 0;
    int timeout = 0;
    // The answer wait is converted first; if it is bad, the clear time-out is not even tried.
    try {
        wait = common::StrToInt(fields.waitAnsewer);
        timeout = common::StrToInt(fields.mainTableClearTimeOut);
    } catch (const common::ConversionError& e) {
        prompt_.Error(e.Message());
        return false;
    }
    // The OpenPort result is ignored: a port that fails to open still lets the dialog close, after
    // the busy error and with kNoPort stored. "COM1 " opens COM1.
    OpenPort(fields.port.trimmed());
    mainTableClearTimeOut_ = timeout;
    live_.SetClearTimeOut(timeout);
    answerWait_ = wait;
    // Both time-outs go in one batch write and are stored as typed, whereas FormCreate stores the
    // parsed number.
    common::SettingsBatch batch;
    batch.Set(QString(), kWaitAnsewer, fields.waitAnsewer);
    batch.Set(QString(), kMainTableClearTimeOut, fields.mainTableClearTimeOut);
    if (!store_.Write(batch)) {
        prompt_.Error(QStringLiteral("Не удается сохранить настройки программы (%1).").arg(store_.FilePath()));
    }
    status_.SetText(kPanelMessage, QString());
    return true;
}

// ---- Unit address ---------------------------------------------------------------------------

void Configurator::SetAddress(const QString& text) {
    // Computed before the assignment. The panel and AdrBO are written even when nothing changed;
    // only the signal depends on a change.
    const bool changed = adrBOText_ != text;
    adrBOText_ = text;
    status_.SetText(kPanelAddress, text);
    WriteSetting(kAdrBO, text);
    if (changed) emit adrBOTextChanged(text);
}

void Configurator::SetAdrBOOk(const QString& text) { SetAddress(text); }

void Configurator::AddressSeen(std::uint8_t address) {
    // Addresses up to kHighestNonUnitAddress are not taken as units, and nothing is learnt while
    // auto-detection is off (it starts on).
    if (!autoDefine_ || address <= p::kHighestNonUnitAddress) return;
    // A unit in active mode sends many frames a second: the settings file is written only when
    // the address changes.
    const QString text = QString::number(address);
    if (text != adrBOText_) SetAddress(text);
}

void Configurator::MMAutoDefineAdrBOClick() { autoDefine_ = !autoDefine_; }

bool Configurator::btnWriteBOAdrClick(const QString& newAddress) {
    int value = 0;
    try {
        // Any integer passes here; only its low byte is sent, so 300 goes out as 44 and -1 as 255.
        value = common::StrToInt(newAddress);
    } catch (const common::ConversionError& e) {
        prompt_.Error(e.Message());
        return false;
    }
    const auto address = engine_.UnitAddress();
    // Without a usable unit address nothing is sent and the dialog stays open.
    if (!address) return false;
    // Sent with Write rather than SendRequest; the answer is shown by the kCodeChangeAddress
    // action.
    engine_.Write(p::BuildChangeAddressRequest(*address, static_cast<std::uint8_t>(value & 0xFF)));
    return true;
}

// ---- Measurement modes ----------------------------------------------------------------------

void Configurator::MMBOActiveClick() {
    // The guards make a click on the mode already in force do nothing, so queryModeChanged is
    // emitted only on a real change.
    if (!queryMode_) return;
    queryMode_ = false;
    emit queryModeChanged(false);
}

void Configurator::MMQerryRegClick() {
    if (queryMode_) return;
    queryMode_ = true;
    emit queryModeChanged(true);
    // Entering query mode restarts the wait count and polls at once, beginning with the channel
    // where the previous query run stopped.
    waitCount_ = 0;
    SendQuery();
}

void Configurator::SendQuery() {
    const auto channel = static_cast<std::uint8_t>(queryChannel_);
    // The channel is captured by value, so the request polls the channel current at the moment of
    // sending.
    engine_.SendRequest([channel](std::uint8_t a) { return p::BuildPollRequest(a, channel); }, true);
}

// Wraps around: channel kUnitChannels-1 is followed by channel 0.
void Configurator::AdvanceChannel() { queryChannel_ = (queryChannel_ + 1) % kUnitChannels; }

void Configurator::QerryTimerTimer() {
    if (!queryMode_) return;
    // Counted up to the answer wait (a wait lowered below the count ends it at once).
    if (waitCount_ < answerWait_) {
        ++waitCount_;
        return;
    }
    // The current channel is marked unanswered, then the next one is polled with a fresh count.
    live_.MarkNoAnswer(queryChannel_);
    waitCount_ = 0;
    AdvanceChannel();
    SendQuery();
}

void Configurator::TimerSendCMD52Timer() {
    // The one-shot timer may fire after the user has left query mode; then nothing is sent.
    if (queryMode_) SendQuery();
}

// ---- "Команды" ------------------------------------------------------------------------------

void Configurator::mmCMD50GetStatusBOClick() {
    // Each command builds its request for the address the engine supplies; the answers come back
    // through the actions set in InstallActions.
    engine_.SendRequest([](std::uint8_t a) { return p::BuildStatusRequest(a); });
}
void Configurator::MMStartMesClick() {
    engine_.SendRequest([](std::uint8_t a) { return p::BuildStartStopRequest(a, true); });
}
void Configurator::MMStopMesClick() {
    engine_.SendRequest([](std::uint8_t a) { return p::BuildStartStopRequest(a, false); });
}
void Configurator::MMActiveRegOnClick() {
    engine_.SendRequest([](std::uint8_t a) { return p::BuildActiveModeRequest(a, true); });
}
void Configurator::MMActiveRegOffClick() {
    engine_.SendRequest([](std::uint8_t a) { return p::BuildActiveModeRequest(a, false); });
}
void Configurator::MMBOInfoClick() {
    engine_.SendRequest([](std::uint8_t a) { return p::BuildUnitInfoRequest(a); });
}
void Configurator::N721Click() {
    engine_.SendRequest([](std::uint8_t a) { return p::BuildResetRequest(a); });
}

// ---- Answers --------------------------------------------------------------------------------

void Configurator::InstallActions() {
    // The boxes of answers never wait for the user: the line goes on being read behind them.
    auto info = [this](const QString& text) { return [this, text](p::ByteView) { prompt_.InformationOnce(text); }; };

    engine_.SetAction(p::kCodeStatus, [this](p::ByteView m) {
        // An answer that does not parse shows nothing.
        if (const auto mask = p::ParseStatusAnswer(m)) prompt_.InformationOnce(Text(p::StatusMaskText(*mask)));
    });
    engine_.SetAction(p::kCodeStartStop, [this](p::ByteView m) {
        const auto mask = p::ParseStartStopAnswer(m);
        // Any mask other than all or none shows no box.
        if (mask == p::kMaskAll) prompt_.InformationOnce(QStringLiteral("Команда выполнена. Разрешен опрос всех каналов."));
        if (mask == p::kMaskNone) prompt_.InformationOnce(QStringLiteral("Команда выполнена. Запрещен опрос всех каналов."));
    });
    engine_.SetAction(p::kCodeMeasurement, [this](p::ByteView m) {
        // Measurement refuses non-direct forms, implausible clocks and channels past the table;
        // such answers neither reset the wait nor advance. In query mode an accepted answer moves
        // to the next channel and starts the one-shot timer, whose TimerSendCMD52Timer sends the
        // next poll.
        if (!live_.Measurement(m) || !queryMode_) return;
        waitCount_ = 0;
        AdvanceChannel();
        emit sendCmd52Requested();
    });
    engine_.SetAction(p::kCodeWriteSensorConstants, info(QStringLiteral("Запись констант канала завершена")));
    engine_.SetAction(p::kCodeWriteCommonSettings, info(QStringLiteral("Общие настройки записаны в БО")));
    engine_.SetAction(p::kCodeWriteRelaySettings, info(QStringLiteral("Настройки выходов РЕЛЕ записаны в БО")));
    engine_.SetAction(p::kCodeActiveMode, info(QStringLiteral("Команда выполнена")));
    engine_.SetAction(p::kCodeSetClock, info(QStringLiteral("Синхронизация завершена")));
    engine_.SetAction(p::kCodeUnitInfo, [this](p::ByteView m) {
        if (const auto unit = p::ParseUnitInfoAnswer(m)) prompt_.InformationOnce(Text(p::UnitInfoText(*unit)));
    });
    engine_.SetAction(p::kCodeChangeAddress, [this](p::ByteView m) {
        // Shows the answer's first byte as the address.
        prompt_.InformationOnce(QStringLiteral("Адрес БО изменен на %1").arg(m[0]));
    });
    engine_.SetAction(p::kCodeRejected, [this](p::ByteView m) {
        // Other rejection reasons show nothing.
        if (p::ParseRejectionAnswer(m) == p::kRejectUnsupportedFormat) {
            prompt_.ErrorOnce(QStringLiteral("ЖТР не поддерживает данный формат CMD53. Возможно ЖТР использует прошивку не "
                                             "совместимую с данным конфигуратором."));
        }
    });
    // The signature answers of the settings dialogs, compared with what the dialog stored.
    for (std::uint8_t code : {p::kCodeSensorConstantsSignature, p::kCodeCalibrationSignature}) {
        // code is captured per iteration, so each handler reports its own code to ReportSignature,
        // which compares it with what ExpectSignature stored before the request.
        engine_.SetAction(code, [this, code](p::ByteView m) {
            if (const auto answer = p::ParseChannelSignatureAnswer(m, code)) engine_.ReportSignature(code, answer->signature);
        });
    }
    for (std::uint8_t code : {p::kCodeCommonSettingsSignature, p::kCodeRelaySettingsSignature}) {
        engine_.SetAction(code, [this, code](p::ByteView m) {
            // These two answers yield the signature itself, while the per-channel ones above yield
            // a record holding it.
            if (const auto answer = p::ParseSignatureAnswer(m, code)) engine_.ReportSignature(code, *answer);
        });
    }
}

}  // namespace qv8t::unitcfg
