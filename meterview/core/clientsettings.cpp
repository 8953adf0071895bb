/*
 * Turns what the settings dialogs hold into client state. Each confirming method converts and
 * checks its fields first, then hands the values to MeterClient, stores them through one
 * SettingsBatch and, where it matters, updates the server link or the trend chart. The show
 * methods read the current values back from MeterClient for a dialog as it opens. TcpIpOk closes
 * the link before giving it a new target. GrafikApply reloads the chart's series only when the
 * chosen quantity changes, but always resets the axes.
 */
#include "clientsettings.h"

#include <QRegularExpression>

#include "meterclient.h"
#include "qv8t/common/numbers.h"
#include "qv8t/common/prompt.h"
#include "qv8t/common/settingsstore.h"
#include "serverlink.h"

namespace qv8t::meterview {

ClientSettings::ClientSettings(MeterClient& client, ServerLink& link, common::Prompt& prompt, QObject* parent)
    : QObject(parent), client_(client), link_(link), prompt_(prompt) {}

TcpIpFields ClientSettings::TcpIpShow() const {
    TcpIpFields fields;
    // "%d.%d.%d.%d": each part a number, reading stops at the first that is not one.
    const QStringList parts = client_.ServerAddress().split(QLatin1Char('.'));
    // Matches leading blanks, an optional sign and digits at the start of a part. QString::number
    // then rewrites the value, so " 010" shows as "10".
    static const QRegularExpression number(QStringLiteral("^\\s*([+-]?\\d+)"));
    for (int i = 0; i < 4 && i < parts.size(); ++i) {
        const QRegularExpressionMatch m = number.match(parts[i]);
        if (!m.hasMatch()) break;
        fields.address[static_cast<std::size_t>(i)] = QString::number(m.captured(1).toLongLong());
        // The first three parts must be a number and nothing else. For "192.168.1x.5" the third
        // box gets "1" and reading stops there, so the fourth box stays empty.
        if (i < 3 && m.capturedEnd(1) != parts[i].size()) break;
    }
    fields.port = QString::number(client_.ServerPort());
    fields.timeOut = QString::number(client_.NoDataReload(0));
    return fields;
}

bool ClientSettings::TcpIpOk(const TcpIpFields& fields) {
    QStringList parts;
    for (QString part : fields.address) parts << part.remove(QLatin1Char(' '));
    const QString address = parts.join(QLatin1Char('.'));
    int port = 0;
    int timeOut = 0;
    // Both fields are converted before anything changes. The first one that fails is the one
    // reported.
    try {
        port = common::StrToInt(fields.port);
        timeOut = common::StrToInt(fields.timeOut);
    } catch (const common::ConversionError& e) {
        prompt_.Error(e.Message());
        return false;
    }
    // A port past 16 bits would be cut to another one without a word.
    if (port < 1 || port > 65535) {
        prompt_.Error(QStringLiteral("Недопустимый номер порта: ") + fields.port + QStringLiteral(" (1..65535)"));
        return false;
    }

    // The order is client state, then the stored settings, then the link, the event lines and the
    // signal.
    client_.SetServer(address, port);
    client_.SetNoDataTimeout(timeOut);
    common::SettingsBatch batch;
    batch.Set(schema::kRoot, schema::kTcpIpPort, QString::number(port));
    batch.Set(schema::kRoot, schema::kTcpServerIp, address);
    // The time-out is stored as it was typed, not as converted, so "030" is kept as "030".
    batch.Set(schema::kRoot, schema::kMainTableClearTimeOut, fields.timeOut);
    client_.StoreSettings(batch);

    // The current connection is closed before the new target is set.
    link_.CloseByUser();
    link_.SetTarget(address, port);
    EventLog& events = client_.Events();
    events.AddEvent(QStringLiteral("Установлены новые параметры связи с сервером."));
    events.AddEvent(QStringLiteral("Установка связи с сервером..."));
    events.AddEvent(QStringLiteral("Ожидание завершения предыдущей операции..."));
    emit serverChanged(address, port);
    return true;
}

QString ClientSettings::MaxYText(int k) const { return common::FormatGeneral(client_.AxisMax(k), 15); }

int ClientSettings::ControlValue() const { return client_.ControlValue(); }

bool ClientSettings::GrafikApply(int k, const QString& maxY, const QString& minY) {
    double maximum = 0;
    try {
        // Only the maximum is converted. The minimum goes into the store as typed.
        maximum = common::StrToFloat(maxY);
    } catch (const common::ConversionError& e) {
        prompt_.Error(e.Message());
        return false;
    }
    common::SettingsBatch batch;
    // The maximum is stored twice: under quantity k's own key and as the current maximum.
    batch.Set(schema::kChart, schema::MaxYControlValue(k), maxY);
    batch.Set(schema::kChart, schema::kMaxY, maxY);
    batch.Set(schema::kChart, schema::kMinY, minY);
    batch.Set(schema::kChart, schema::kControlValue, QString::number(k));
    client_.StoreSettings(batch);
    client_.SetAxisMax(k, static_cast<float>(maximum));

    TrendChart& chart = client_.Trends();
    if (k != client_.ControlValue()) {
        client_.SetControlValue(k);
        // The chart loaders take the quantity numbered from 1, so k = 0 is passed as 1.
        const int q = k + 1;
        // There are three cases. A file shown from the archive with no archive day is reloaded as
        // that file. With an archive day, each channel is reloaded from that day. Otherwise each
        // channel is reloaded from today's trends.
        if (chart.ChartFromArchive() && !chart.ArchiveDay()) {
            chart.LoadFileToChart(chart.ChartFile(), q);
        } else {
            chart.ClearAll();
            for (int i = 0; i < kChannelCount; ++i) {
                if (chart.ChartFromArchive()) {
                    chart.LoadArchiveDayToSeries(*chart.ArchiveDay(), i, q);
                } else {
                    chart.LoadTodayToSeries(i, q);
                }
            }
        }
    }
    // The lower end typed is kept in the store only: the axis starts at 0.
    chart.SetAxes(0, client_.AxisMax(client_.ControlValue()));
    return true;
}

std::array<bool, kChannelCount> ClientSettings::VisibilityShow() const {
    std::array<bool, kChannelCount> ticked{};
    // Visibility is kept as text, and only "true" counts as ticked. Any other value shows the box
    // empty.
    for (int i = 0; i < kChannelCount; ++i) ticked[static_cast<std::size_t>(i)] = client_.ChannelVisible(i) == QLatin1String("true");
    return ticked;
}

void ClientSettings::VisibilityClick(const std::array<bool, kChannelCount>& ticked) {
    for (int i = 0; i < kChannelCount; ++i) {
        client_.SetChannelVisible(i, ticked[static_cast<std::size_t>(i)] ? QStringLiteral("true") : QStringLiteral("false"));
    }
    // The visibility is stored before the chart applies it.
    client_.StoreChannelVisibility();
    client_.Trends().ApplyChannelVisibility();
}

QString ClientSettings::ArchiveShow() const { return client_.ArchivePath(); }

void ClientSettings::ArchiveOk(const QString& path) {
    // The path is applied and stored as given.
    client_.SetArchivePath(path);
    common::SettingsBatch batch;
    batch.Set(schema::kRoot, schema::kArchivePath, path);
    client_.StoreSettings(batch);
}

}  // namespace qv8t::meterview
