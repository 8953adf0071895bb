// The client's logic behind its main window TMainForm: the settings read at start, the channel
// records, the user table and the login, the after-login start, the shutdown paths and the event
// log; the stream intake, which decodes each measurement once into a MeasurementRecord, and the
// tables and indicators it fills. It writes what the user sees into models and texts and signals
// the window; it creates no widgets. The connection (ServerConnection) and the archive and trends
// (MeasurementSink) sit behind interfaces.
#pragma once

#include <QColor>
#include <QDateTime>
#include <QImage>
#include <QObject>
#include <QString>
#include <QStringListModel>
#include <array>
#include <memory>
#include <optional>

#include "archivehost.h"
#include "dayarchive.h"
#include "eventlog.h"
#include "linkmonitor.h"
#include "measurementrecord.h"
#include "measurementsink.h"
#include "qv8t/protocol/frame.h"
#include "qv8t/common/daygridmodel.h"
#include "qv8t/common/gridmodel.h"
#include "schema.h"
#include "trendchart.h"
#include "users.h"

class QTimer;

namespace qv8t::common {
class Clock;
class Prompt;
class SettingsBatch;
class SettingsStore;
}  // namespace qv8t::common

namespace qv8t::meterview {

// "Поиск сервера..." as the window shows it at start.
inline const QString kProductCaption =
    QStringLiteral("QV8T::Отображение и регистрация данных (клиент)::QV8T Влагомер/Плотномер:: Бримвейл, г. Нордвельск");
inline const QString kSearchingCaption = kProductCaption + QStringLiteral(" (Поиск сервера...)");
inline const QString kAppTitle = QStringLiteral("Отображение и регистрация данных QV8T Влагомер/Плотномер");
inline const QString kBoxCaption = QStringLiteral("QV8T");

// The TCP connection to the polling server, opened after login and closed on shutdown.
class ServerConnection {
public:
    virtual ~ServerConnection() = default;
    virtual void Open() = 0;
    virtual void Close() = 0;
    virtual bool IsOpen() const = 0;
};

struct ChannelRecord {
    QString name;     // the last name received for the channel
    QString visible;  // "true"/"false" as stored; empty when the store has none
};

// One channel's bar indicator on "Мнемонически".
struct IndicatorState {
    int position = 0;  // 0..100
    QString upper = QStringLiteral("0%");
    QString lower;
    QColor color{0, 0, 0};
};

// Colours of the tables (as Windows colour values 0x00BBGGRR in the comments).
inline const QColor kScrollBarColor(200, 200, 200);  // the system colour of scroll bars
inline const QColor kAlarmRed(255, 0, 6);            // 0x0600FF
inline const QColor kMinimumGreen(0, 128, 0);        // 0x008000
inline const QColor kMaximumViolet(175, 62, 200);    // 0xC83EAF
inline const QColor kIndicatorSilver(192, 192, 192);

// Short table columns.
enum ShortColumn { kShortName = 0, kShortTime = 1, kShortMoisture = 2, kShortDensity = 3, kShortTemperature = 4,
                   kShortAlarm = 5, kShortState = 6 };


// Columns of the tables (short table: 7, detailed table and channel grid: 10).
inline constexpr int kShortColumns = 7;
inline constexpr int kDetailedColumns = 10;
// The detailed columns that "Сокращенная" hides: "T1", "период 1", "СS1", "СS2".
inline constexpr std::array<int, 4> kOptionalColumns{5, 7, 8, 9};

class MeterClient : public QObject, public ArchiveHost {
    Q_OBJECT
public:
    MeterClient(common::SettingsStore& settings, common::SettingsStore& users, common::Prompt& prompt,
                const common::Clock& clock, QObject* parent = nullptr);
    ~MeterClient() override;

    void SetConnection(ServerConnection* connection) { connection_ = connection; }
    // The archive and trends chart (null: measurements stop at the tables).
    void SetMeasurementSink(MeasurementSink* sink) { sink_ = sink; }

    // The settings dialogs' accepted values, for the running client.
    void SetServer(const QString& address, int port) {
        serverAddress_ = address;
        serverPort_ = port;
    }
    // The archive folder of the day files, the chart's loaders and the event log.
    void SetArchivePath(const QString& path) {
        archivePath_ = path;
        archive_->SetArchivePath(path);
    }
    void SetAxisMax(int k, float value) { axisMax_[static_cast<std::size_t>(k)] = value; }
    void SetControlValue(int k) {
        controlValue_ = k;
        trends_->SetControlValue(k);
    }
    // Several values as one write; a store that cannot be written is reported. False then.
    bool StoreSettings(const common::SettingsBatch& batch);

    // The main window's construction: user table and login list, today's day, the settings with
    // their conversions, the selector, the chart settings. Returns the conversion message when a
    // value the client converts is missing or malformed: start-up ends then.
    std::optional<QString> Start();

    // Registry-style access to the client's key ("" or "CHART" or "MEASURING_CHANNELS\CHANNELnn").
    QString ReadSetting(const QString& subKey, const QString& name) const;
    bool WriteSetting(const QString& subKey, const QString& name, const QString& value);

    // No-data time-out of all 30 channels, also written to MainTableClearTimeOut. False when the
    // store could not be written (the time-out is applied all the same).
    bool SetNoDataTimeout(int seconds);

    // Login box "Вход". True when the user is in.
    bool btnEnterClick(const QString& login, const QString& password);
    int LoggedInUser() const { return loggedInUser_; }
    bool IsAdministrator() const { return loggedInUser_ == kAdministratorId; }
    // Logins for cbUserName, in ID order, as read at start.
    QStringList LoginList() const { return loginList_; }

    // Shutdown by "Выход" (no event line) and by closing the window (with one). True when the
    // user confirmed: the banner is up, the connection closed, the caller ends the program.
    bool MMExitClick();
    bool FormCloseQuery();

    // Timers. StartProgTimer (50 ms) starts at login; TimerTcpConnectOnStartProg (3 s) after it;
    // NoDataChannelTimer (1 s) and TimerNewDayCheck (1 s) run from start.
    void StartProgTimerTimer();
    void TimerTcpConnectOnStartProgTimer();
    void NoDataChannelTimerTimer();
    void TimerNewDayCheckTimer();
    QTimer* StartProgTimer() const { return StartProgTimer_; }
    QTimer* TimerTcpConnectOnStartProg() const { return TimerTcpConnectOnStartProg_; }
    QTimer* NoDataChannelTimer() const { return NoDataChannelTimer_; }
    QTimer* TimerNewDayCheck() const { return TimerNewDayCheck_; }

    // "Полная" / "Сокращенная": the column set of the detailed tables, stored in TablesView.
    void MMTablesFullClick();
    void MMTablesShortClick();
    bool TablesFullChecked() const { return tablesView_ == schema::kTablesFull; }
    bool TablesShortChecked() const { return tablesView_ == schema::kTablesShort; }
    bool OptionalColumnsShown() const { return !TablesShortChecked(); }

    // Stream intake: every block read from the server, in arrival order.
    void FeedBytes(const QByteArray& block);
    void ResetAssembler() { assembler_.Reset(); }
    // One decoded message (LRC included) that passed the checks.
    void HandleMeasurement(protocol::ByteView message);
    void CRCFailedTimerTimer();
    QTimer* CRCFailedTimer() const { return CRCFailedTimer_; }
    int CrcIndicator() const { return crcIndicator_; }

    // Tables and indicators.
    // A measurement's row; `cells` are its DetailedCells.
    void WriteDetailedRow(const MeasurementRecord& record, const QStringList& cells);
    void WriteShortRow(const MeasurementRecord& record, const QStringList& cells);
    void ShowState(int i, int code);
    void FreshIndicator(int i, double moisture, const QString& temperatureText);
    void GreyIndicator(int i, const QString& text);
    const IndicatorState& Indicator(int i) const { return indicators_[static_cast<std::size_t>(i)]; }
    // The channel selector and "Текущие данные": the chosen channel's today on the channel page.
    void cbChannelSwitchChange(int i);
    // The short table's pictures (`FlagIcon`, `imgSandClock`), drawn by the window.
    struct TablePictures {
        QImage flag;
        QImage sandClock;
    };
    void SetTablePictures(const TablePictures& pictures) { pictures_ = pictures; }

    // Link monitor "Принятые данные".
    LinkMonitor& Monitor() { return monitor_; }

    EventLog& Events() { return *events_; }
    UserTable& Users() { return users_; }
    common::Prompt& Prompt() { return prompt_; }

    QString Caption() const { return caption_; }
    QString ServerAddress() const { return serverAddress_; }
    int ServerPort() const { return serverPort_; }
    QString ArchivePath() const { return archivePath_; }
    int ControlValue() const { return controlValue_; }
    float AxisMax(int k) const { return axisMax_[static_cast<std::size_t>(k)]; }
    int CurrentDay() const { return archive_->CurrentDay(); }
    QDateTime TrendDate() const { return trends_->TrendDate(); }
    QString ChartTitle() const { return trends_->Title(); }
    const ChannelRecord& Channel(int i) const { return channels_[static_cast<std::size_t>(i)]; }

    // The channel records as the archive and the trends chart see them.
    QString ChannelName(int i) const override { return Channel(i).name; }
    int SelectedChannel() const override { return selectedChannel_; }
    void SetSelectedChannel(int i) { selectedChannel_ = i; }
    QString ChannelVisible(int i) const override { return Channel(i).visible; }
    void SetChannelVisible(int i, const QString& visible) override { channels_[static_cast<std::size_t>(i)].visible = visible; }
    // The 30 `Visible` values as one write; a store that cannot be written is reported.
    void StoreChannelVisibility() override;
    int NoDataCountdown(int i) const { return noDataCountdown_[static_cast<std::size_t>(i)]; }
    int NoDataReload(int i) const { return noDataReload_[static_cast<std::size_t>(i)]; }
    bool ChannelPageFromFile() const { return archive_->ChannelPageFromFile(); }
    bool ChartFromArchive() const { return trends_->ChartFromArchive(); }

    // The tables of the first page and the channel page, and the channel selector.
    common::GridModel* SmallTableInfo() { return &smallTable_; }
    common::GridModel* SystemSvodGrid() { return &svodGrid_; }
    common::DayGridModel* ChannelFullGrid() { return &channelGrid_; }
    QStringListModel* ChannelSwitch() { return &channelSwitch_; }
    QString ChannelLabel() const { return archive_->Label().text; }

    // The trends chart and the archive (day files, channel page, day change).
    TrendChart& Trends() { return *trends_; }
    DayArchive& Archive() { return *archive_; }

signals:
    void captionChanged(const QString& caption);
    // The login went through: show the menus (administrator's too when `administrator`), the
    // pages, and disable "Вход".
    void loggedIn(bool administrator);
    // The tables and indicators are to be laid out for the window's size (after login).
    void layoutRequested();
    void optionalColumnsChanged(bool shown);
    // The user confirmed leaving: show the banner now, before the connection is closed.
    void shutdownBannerRequested();
    void indicatorChanged(int i);
    void crcIndicatorChanged(int value);
    void channelLabelChanged(const QString& text);

private:
    void ProcessFrame(const std::string& text);
    void SetChannelLabel(int i);
    void SetIndicator(int i, const IndicatorState& state);

public:
    void SetCaption(const QString& caption);

private:
    bool ConfirmShutdown();
    void SetTablesView(const QString& view);
    void ChooseTablesView(const QString& view);
    void ReportStoreFailure();

    common::SettingsStore& settings_;
    common::Prompt& prompt_;
    const common::Clock& clock_;
    ServerConnection* connection_ = nullptr;
    UserTable users_;
    std::unique_ptr<EventLog> events_;

    std::array<ChannelRecord, kChannelCount> channels_;
    std::array<int, kChannelCount> noDataReload_{};
    std::array<int, kChannelCount> noDataCountdown_{};
    QStringList loginList_;
    int loggedInUser_ = -1;
    int selectedChannel_ = 0;

    int serverPort_ = 0;
    QString serverAddress_;
    QString tablesView_;
    QString archivePath_;
    std::array<float, kAxisCount> axisMax_{};
    int controlValue_ = 0;
    QString caption_;

    common::GridModel smallTable_;
    common::GridModel svodGrid_;
    common::DayGridModel channelGrid_;
    QStringListModel channelSwitch_;
    std::unique_ptr<TrendChart> trends_;
    std::unique_ptr<DayArchive> archive_;

    MeasurementSink* sink_ = nullptr;
    protocol::FrameAssembler assembler_{protocol::kClientAssembler};
    protocol::Bytes decoded_;
    std::array<IndicatorState, kChannelCount> indicators_;
    int crcIndicator_ = 0;
    TablePictures pictures_;
    int flagRow_ = -1;  // the row whose time cell shows the flag
    LinkMonitor monitor_;
    QTimer* CRCFailedTimer_;

    QTimer* StartProgTimer_;
    QTimer* TimerTcpConnectOnStartProg_;
    QTimer* NoDataChannelTimer_;
    QTimer* TimerNewDayCheck_;
};

}  // namespace qv8t::meterview
