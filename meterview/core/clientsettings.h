// What the client's settings dialogs do once the user confirms them: the connection to the
// server with the no-data time-out, the chart's quantity and scale, the series shown, and the
// archive folder. Every value is checked before any is
// applied or stored, so a refused dialog leaves the client as it was.
#pragma once

#include <QObject>
#include <QString>
#include <array>

#include "schema.h"

namespace qv8t::common {
class Prompt;
}

namespace qv8t::meterview {

class MeterClient;
class ServerLink;

// The TCP/IP dialog's fields as typed: the four address boxes, "Порт", "Таймаут ожидания".
struct TcpIpFields {
    std::array<QString, 4> address;
    QString port;
    QString timeOut;
    friend bool operator==(const TcpIpFields&, const TcpIpFields&) = default;
};

class ClientSettings : public QObject {
    Q_OBJECT
public:
    ClientSettings(MeterClient& client, ServerLink& link, common::Prompt& prompt, QObject* parent = nullptr);

    // The TCP/IP dialog as it opens: the address split at its dots (parts that are no number
    // stay empty), the port and channel 1's no-data time-out.
    TcpIpFields TcpIpShow() const;
    // "OK": true when the dialog may close. A field that does not convert (or a port outside
    // 1..65535) is reported and nothing is applied or stored.
    bool TcpIpOk(const TcpIpFields& fields);

    // The chart settings dialog: the maximum of quantity k as the dialog shows it, and
    // "ОК"/"Применить" with quantity k chosen. A maximum that is no number is reported before
    // anything is stored (false).
    QString MaxYText(int k) const;
    int ControlValue() const;
    bool GrafikApply(int k, const QString& maxY, const QString& minY);

    // The visibility dialog: the boxes ticked as it opens, and a click (or "Показать все",
    // "Скрыть все") with the boxes as they now stand: stored and applied to the chart.
    std::array<bool, kChannelCount> VisibilityShow() const;
    void VisibilityClick(const std::array<bool, kChannelCount>& ticked);

    // The archive folder dialog: the folder as it opens, and "ОК" (not checked, not created).
    QString ArchiveShow() const;
    void ArchiveOk(const QString& path);

signals:
    // Status bar panels 7 and 9.
    void serverChanged(const QString& address, int port);

private:
    MeterClient& client_;
    ServerLink& link_;
    common::Prompt& prompt_;
};

}  // namespace qv8t::meterview
