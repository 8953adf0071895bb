// The configurator's main window as logic: start-up from the settings store, the serial port,
// the status bar, the "Команды" menu and the answers to it, the two measurement modes and the
// unit address (for the PC, learnt from the line, changed in the unit). The window binds menus,
// dialogs and QTimers to the methods here; dialogs of the unit settings use the engine.
#pragma once

#include <QDateTime>
#include <QObject>
#include <QString>
#include <optional>

#include "commandengine.h"
#include "liveview.h"
#include "progress.h"
#include "rsmonitor.h"
#include "statuspanels.h"

namespace qv8t::common {
class Clock;
class Prompt;
class SerialLine;
class SettingsStore;
}  // namespace qv8t::common

namespace qv8t::unitcfg {

inline constexpr int kLineBaud = 9600;

// The terminal dialog's three fields.
struct TerminalFields {
    QString port;
    QString waitAnsewer;
    QString mainTableClearTimeOut;
};

class Configurator : public QObject {
    Q_OBJECT
public:
    // `dataDir` holds the two fixed folders.
    Configurator(common::SettingsStore& store, common::SerialLine& line, common::Prompt& prompt,
                 const common::Clock& clock, QString dataDir, QObject* parent = nullptr);

    // ---- Start-up ----
    // Main window creation: the folders, the unit address from AdrBO, the two time-outs. A time-out that
    // is missing is written as the terminal dialog offers it (60); one that is not a number ends
    // start-up with the conversion message returned here.
    std::optional<QString> FormCreate();
    // One second after start: open the port last used, or ask for one.
    void CheckRSConnectOnStartProgTimer();

    // ---- Port ----
    // Closes the port held, opens `name`; receiving runs only while a port is open.
    bool OpenPort(const QString& name);

    // ---- Terminal dialog ----
    TerminalFields TerminalDialogFields() const;
    // "ОК": true when the dialog may close. Both time-outs are converted before anything is
    // changed: a bad one shows the conversion message and changes nothing, port included.
    bool TerminalDialogOk(const TerminalFields& fields);

    // ---- Unit address ----
    // The unit address every request goes to, as the user gave it or detection learnt it; the
    // status panel shows it, and the address dialog's field offers it.
    QString AdrBOText() const { return adrBOText_; }
    void SetAdrBOOk(const QString& text);
    // "Записать" of the change dialog: true when the request went out and the dialog closes.
    bool btnWriteBOAdrClick(const QString& newAddress);
    void MMAutoDefineAdrBOClick();
    bool AutoDefineAdrBO() const { return autoDefine_; }

    // ---- Measurement modes ----
    void MMBOActiveClick();
    void MMQerryRegClick();
    bool QerryMode() const { return queryMode_; }
    void QerryTimerTimer();
    void TimerSendCMD52Timer();
    int QueryChannel() const { return queryChannel_; }
    int AnswerWait() const { return answerWait_; }

    // ---- "Команды" ----
    void mmCMD50GetStatusBOClick();
    void MMStartMesClick();
    void MMStopMesClick();
    void MMActiveRegOnClick();
    void MMActiveRegOffClick();
    void MMBOInfoClick();
    void N721Click();

    CommandEngine& Engine() { return engine_; }
    StatusPanels& Status() { return status_; }
    LiveView& Live() { return live_; }
    RsMonitor& Monitor() { return monitor_; }
    Progress& TransferProgress() { return progress_; }
    common::SettingsStore& Store() { return store_; }
    QString ServiceFolder() const;  // <dataDir>/Служебные
    QString DataFolder() const;     // <dataDir>/Данные
    int MainTableClearTimeOut() const { return mainTableClearTimeOut_; }

signals:
    // "СОМ порт не выбран. Выбрать?" was answered Yes.
    void terminalDialogRequested();
    void adrBOTextChanged(const QString& text);
    // The mode menu items' checks and QerryTimer follow this.
    void queryModeChanged(bool query);
    // Start the one-shot TimerSendCMD52.
    void sendCmd52Requested();

private:
    void InstallActions();
    void SetAddress(const QString& text);  // the address, its panel and AdrBO
    void AddressSeen(std::uint8_t address);
    void SendQuery();
    void AdvanceChannel();
    void WriteSetting(const QString& name, const QString& value);
    std::optional<QString> ReadTimeout(const QString& name, const QString& offered, int& value);

    common::SettingsStore& store_;
    common::SerialLine& line_;
    common::Prompt& prompt_;
    QString dataDir_;
    StatusPanels status_;
    CommandEngine engine_;
    LiveView live_;
    RsMonitor monitor_;
    Progress progress_;

    QString adrBOText_;
    bool autoDefine_ = true;
    bool queryMode_ = false;
    int queryChannel_ = 0;
    int waitCount_ = 0;
    int answerWait_ = 60;
    int mainTableClearTimeOut_ = 60;
};

// Texts of the answers and the start-up question.
inline const QString kPortBusy = QStringLiteral("Порт занят");
inline const QString kChoosePort = QStringLiteral("СОМ порт не выбран. Выбрать?");

}  // namespace qv8t::unitcfg
