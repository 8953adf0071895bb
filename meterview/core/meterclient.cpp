/*
 * Runs the client's start-up, login, timed after-login start, table-view choice and shutdown.
 * Start reads the users and settings. Any conversion failure aborts it with the message; otherwise
 * it builds the channel selector and chart and loads today's archive. A successful login starts a
 * 50 ms timer that requests the layout, and that timer then starts a 3 s timer that opens the
 * connection. The constructor wires the five timers and builds the trend chart before the day
 * archive, which becomes the default measurement sink. Failed settings writes are reported through
 * the prompt, except the start-up time-out write, which only logs a warning.
 */
#include "meterclient.h"

#include <QLocale>
#include <QTimer>

#include "qv8t/common/clock.h"
#include "timers.h"
#include "qv8t/common/numbers.h"
#include "qv8t/common/prompt.h"
#include "qv8t/common/settingsstore.h"

namespace qv8t::meterview {

using common::PromptBox;

namespace {

// The seven headers in ShortColumn order.
QStringList ShortHeaders() {
    return {QStringLiteral("Имя канала"),          QStringLiteral("Время"),
            QStringLiteral("Влажность, %"),        QStringLiteral("Плотность, кг/м3"),
            QStringLiteral("Температура, град С"), QStringLiteral("Сигнализация"),
            QStringLiteral("      Состояние      ")};
}


}  // namespace

// The event log's lambda reads archivePath_ on each call, so the log follows later path changes.
MeterClient::MeterClient(common::SettingsStore& settings, common::SettingsStore& users, common::Prompt& prompt,
                         const common::Clock& clock, QObject* parent)
    : QObject(parent),
      settings_(settings),
      prompt_(prompt),
      clock_(clock),
      users_(users, prompt),
      events_(std::make_unique<EventLog>(clock, prompt, [this] { return archivePath_; })),
      smallTable_(kChannelCount, ShortHeaders(), 0),
      svodGrid_(kChannelCount, DetailedHeaders(), 2),
      channelGrid_(DetailedHeaders(), 2),
      CRCFailedTimer_(MakeTimer(this, "CRCFailedTimer", 500)),
      StartProgTimer_(MakeTimer(this, "StartProgTimer", 50)),
      TimerTcpConnectOnStartProg_(MakeTimer(this, "TimerTcpConnectOnStartProg", 3000)),
      NoDataChannelTimer_(MakeTimer(this, "NoDataChannelTimer", 1000)),
      TimerNewDayCheck_(MakeTimer(this, "TimerNewDayCheck", 1000)) {
    connect(CRCFailedTimer_, &QTimer::timeout, this, &MeterClient::CRCFailedTimerTimer);
    connect(StartProgTimer_, &QTimer::timeout, this, &MeterClient::StartProgTimerTimer);
    connect(TimerTcpConnectOnStartProg_, &QTimer::timeout, this, &MeterClient::TimerTcpConnectOnStartProgTimer);
    connect(NoDataChannelTimer_, &QTimer::timeout, this, &MeterClient::NoDataChannelTimerTimer);
    connect(TimerNewDayCheck_, &QTimer::timeout, this, &MeterClient::TimerNewDayCheckTimer);
    // The archive and the trends chart take every measurement after the tables.
    trends_ = std::make_unique<TrendChart>(clock_, *this);
    archive_ = std::make_unique<DayArchive>(clock_, prompt_, *this, *trends_, channelGrid_);
    // The default sink; SetMeasurementSink can replace it or set it to null.
    sink_ = archive_.get();
    connect(archive_.get(), &DayArchive::LabelChanged, this, [this] { emit channelLabelChanged(archive_->Label().text); });
}

MeterClient::~MeterClient() = default;

QString MeterClient::ReadSetting(const QString& subKey, const QString& name) const { return settings_.Read(subKey, name); }

bool MeterClient::WriteSetting(const QString& subKey, const QString& name, const QString& value) {
    return settings_.Write(subKey, name, value);
}

std::optional<QString> MeterClient::Start() {
    using namespace schema;
    // ConversionError from any StrToInt or StrToFloat below ends Start. The user loading and the
    // timers started before the failing read have already happened by then.
    try {
        // Channel records and users, empty; the login list from the accounts 0..9.
        loggedInUser_ = -1;
        loginList_.clear();
        users_.RestrictToOwner();
        for (int id = 0; id < kUserCount; ++id) {
            if (users_.LoadUser(id)) loginList_ << users_.User(id).LogIn;
        }
        // Today's day of month; the day-change check runs from here on.
        archive_->StartDay();
        // Both timers are started before any setting is converted, so they run even if Start then
        // returns an error.
        TimerNewDayCheck_->start();
        NoDataChannelTimer_->start();

        // Settings that are converted: a missing or malformed one ends start-up.
        common::StrToInt(ReadSetting(kRoot, kReportRefresh));
        serverPort_ = common::StrToInt(ReadSetting(kRoot, kTcpIpPort));
        serverAddress_ = ReadSetting(kRoot, kTcpServerIp);
        // The searching caption; the connection takes port and address when it opens.
        SetCaption(kSearchingCaption);
        // Both the channel page and the chart begin from live data rather than from a chosen file.
        archive_->SetChannelPageFromFile(false);
        trends_->SetChartFromArchive(false);
        // The column set; any other text leaves every column shown and nothing checked.
        SetTablesView(ReadSetting(kRoot, kTablesView));
        archivePath_ = ReadSetting(kRoot, kArchivePath);
        archive_->SetArchivePath(archivePath_);
        // Written back as it was read.
        const int clearTimeOut = common::StrToInt(ReadSetting(kRoot, kMainTableClearTimeOut));
        // A failed write here only logs a warning, and start-up continues with the time-out
        // applied.
        if (!SetNoDataTimeout(clearTimeOut)) {
            qWarning("meterview: cannot write MainTableClearTimeOut to %s", qPrintable(settings_.FilePath()));
        }
        // The chart's settings (LoadChartSettings).
        for (int k = 0; k < kAxisCount; ++k) {
            // One stored maximum per chart axis, read from the chart key.
            axisMax_[static_cast<std::size_t>(k)] = static_cast<float>(common::StrToFloat(ReadSetting(kChart, MaxYControlValue(k))));
        }
        controlValue_ = common::StrToInt(ReadSetting(kChart, kControlValue));
        trends_->SetControlValue(controlValue_);
    } catch (const common::ConversionError& e) {
        return e.Message();
    }

    // The channel selector; names are empty until the first message of each channel.
    QStringList items;
    // No name is known yet, so each item reads like "Канал 3: ".
    for (int n = 1; n <= kChannelCount; ++n) items << QStringLiteral("Канал %1: ").arg(n) + Channel(n - 1).name;
    channelSwitch_.setStringList(items);
    selectedChannel_ = 0;
    SetChannelLabel(0);

    // The channels' visibility (LoadChannelVisibility), then the chart: its day and title,
    // series titles, axes for the quantity, visibility applied.
    for (int n = 1; n <= kChannelCount; ++n) channels_[static_cast<std::size_t>(n - 1)].visible = ReadSetting(ChannelKey(n), kVisible);
    // Falls back to axis 0 for the chart maximum when the stored value is outside 0..kAxisCount-1.
    const int quantity = controlValue_ >= 0 && controlValue_ < kAxisCount ? controlValue_ : 0;
    trends_->StartChart(axisMax_[static_cast<std::size_t>(quantity)]);

    // Today's archive into the channel grid and into every trend series.
    archive_->LoadTodayToChannelPage(selectedChannel_);
    for (int i = 0; i < kChannelCount; ++i) trends_->LoadTodayToSeries(i, controlValue_ + 1);
    return std::nullopt;
}

void MeterClient::StoreChannelVisibility() {
    common::SettingsBatch batch;
    // All 30 values go out in one write, so a failure is reported once.
    for (int n = 1; n <= kChannelCount; ++n) batch.Set(schema::ChannelKey(n), schema::kVisible, Channel(n - 1).visible);
    StoreSettings(batch);
}

bool MeterClient::StoreSettings(const common::SettingsBatch& batch) {
    if (settings_.Write(batch)) return true;
    ReportStoreFailure();
    return false;
}

bool MeterClient::SetNoDataTimeout(int seconds) {
    // Resetting the countdowns as well makes every channel restart from the new time-out at once.
    noDataReload_.fill(seconds);
    noDataCountdown_.fill(seconds);
    return WriteSetting(schema::kRoot, schema::kMainTableClearTimeOut, QString::number(seconds));
}

void MeterClient::SetCaption(const QString& caption) {
    caption_ = caption;
    emit captionChanged(caption_);
}

void MeterClient::SetTablesView(const QString& view) {
    tablesView_ = view;
    // Columns are hidden only for the short view; any other text keeps them shown.
    emit optionalColumnsChanged(OptionalColumnsShown());
}

void MeterClient::ReportStoreFailure() {
    prompt_.Error(QStringLiteral("Невозможно сохранить настройку в ") + settings_.FilePath());
}

void MeterClient::ChooseTablesView(const QString& view) {
    SetTablesView(view);
    // The view applies and the layout is requested even when the write fails.
    if (!WriteSetting(schema::kRoot, schema::kTablesView, view)) ReportStoreFailure();
    emit layoutRequested();
}

void MeterClient::MMTablesFullClick() { ChooseTablesView(schema::kTablesFull); }

void MeterClient::MMTablesShortClick() { ChooseTablesView(schema::kTablesShort); }

bool MeterClient::btnEnterClick(const QString& login, const QString& password) {
    // The caption before login, such as the searching caption, gets the user's surname, name and
    // patronymic appended.
    const QString remembered = caption_;
    const std::optional<int> id = users_.FindLogin(login);
    if (!id) {
        // An unknown login writes no event line; only a wrong password does.
        prompt_.Show({QStringLiteral("ОШИБКА"), QStringLiteral("Неверное имя пользователя"), PromptBox::Icon::None});
        return false;
    }
    const UserRecord& user = users_.User(*id);
    if (!users_.PasswordMatches(*id, password)) {
        events_->AddEvent(QStringLiteral("Ошибка авторизации пользователя ") + user.LogIn +
                          QStringLiteral(". Введен неверный пароль."));
        prompt_.Show({QStringLiteral("ОШИБКА"), QStringLiteral("Неверный пароль"), PromptBox::Icon::None});
        return false;
    }
    QString caption = remembered + QStringLiteral(" - пользователь ") + user.SurName + QLatin1Char(' ') + user.Name +
                      QLatin1Char(' ') + user.DadName;
    if (*id == kAdministratorId) caption += QStringLiteral(" (администратор)");
    SetCaption(caption);
    // Begins the after-login sequence: layout, then the delayed connection.
    StartProgTimer_->start();
    events_->AddEvent(QStringLiteral("Авторизован пользователь ") + user.LogIn);
    loggedInUser_ = *id;
    emit loggedIn(*id == kAdministratorId);
    return true;
}

void MeterClient::StartProgTimerTimer() {
    // Stopped in its handler so it acts once per login.
    StartProgTimer_->stop();
    emit layoutRequested();
    TimerTcpConnectOnStartProg_->start();
}

void MeterClient::TimerTcpConnectOnStartProgTimer() {
    TimerTcpConnectOnStartProg_->stop();
    // With no connection set, nothing is opened.
    if (connection_) connection_->Open();
}

void MeterClient::TimerNewDayCheckTimer() { archive_->TimerNewDayCheck(); }

bool MeterClient::ConfirmShutdown() {
    if (!prompt_.Show({kBoxCaption, QStringLiteral("Завершить работу программы?"), PromptBox::Icon::Information, true})) {
        return false;
    }
    // Emitted before Close so the banner is up while the connection shuts.
    emit shutdownBannerRequested();
    // Close is called only on an open connection.
    if (connection_ && connection_->IsOpen()) connection_->Close();
    return true;
}

// Confirms and closes without an event line, unlike FormCloseQuery.
bool MeterClient::MMExitClick() { return ConfirmShutdown(); }

bool MeterClient::FormCloseQuery() {
    if (!ConfirmShutdown()) return false;
    // With no one logged in (-1), a generic shutdown line is written instead of one naming the
    // user.
    if (loggedInUser_ < 0) {
        events_->AddEvent(QStringLiteral("Завершение работы программы."));
    } else {
        events_->AddEvent(QStringLiteral("Пользователь ") + users_.User(loggedInUser_).LogIn +
                          QStringLiteral(" завершил работу с программой."));
    }
    return true;
}

}  // namespace qv8t::meterview
