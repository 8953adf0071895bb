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
    static const QRegularExpression number(QStringLiteral("^\\s*([+-]?\\d+)"));
    for (int i = 0; i < 4 && i < parts.size(); ++i) {
        const QRegularExpressionMatch m = number.match(parts[i]);
        if (!m.hasMatch()) break;
        fields.address[static_cast<std::size_t>(i)] = QString::number(m.captured(1).toLongLong());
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

    client_.SetServer(address, port);
    client_.SetNoDataTimeout(timeOut);
    common::SettingsBatch batch;
    batch.Set(schema::kRoot, schema::kTcpIpPort, QString::number(port));
    batch.Set(schema::kRoot, schema::kTcpServerIp, address);
    batch.Set(schema::kRoot, schema::kMainTableClearTimeOut, fields.timeOut);
    client_.StoreSettings(batch);

    link_.CloseByUser();
    link_.SetTarget(address, port);
    EventLog& events = client_.Events();
    events.AddEvent(QStringLiteral("Установлены новые параметры связи с сервером."));
    events.AddEvent(QStringLiteral("Установка связи с сервером..."));
    events.AddEvent(QStringLiteral("Ожидание завершения предыдущей операции..."));
    emit serverChanged(address, port);
    return true;
}

QString ClientSettings::ArchiveShow() const { return client_.ArchivePath(); }

void ClientSettings::ArchiveOk(const QString& path) {
    client_.SetArchivePath(path);
    common::SettingsBatch batch;
    batch.Set(schema::kRoot, schema::kArchivePath, path);
    client_.StoreSettings(batch);
}

}  // namespace qv8t::meterview
