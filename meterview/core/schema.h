// The client's settings, written down once: the store's root keys, sub-keys and value names, and
// the first configuration that `meterview --provision` writes. Start-up, the dialogs and the
// provisioning all take their names from here.
#pragma once

#include <QString>
#include <array>

namespace qv8t::meterview {

inline constexpr int kChannelCount = 30;
inline constexpr int kUserCount = 10;
inline constexpr int kAxisCount = 5;  // MaxYControlValue1..5

namespace schema {

inline const QString kRootKey = QStringLiteral("meterview");
inline const QString kRoot;  // values directly under the root key
inline const QString kChart = QStringLiteral("CHART");

// Root values.
inline const QString kReportRefresh = QStringLiteral("ReportRefresh");
inline const QString kTcpIpPort = QStringLiteral("TCP_IP_port");
inline const QString kTcpServerIp = QStringLiteral("TCPServerIP");
inline const QString kTablesView = QStringLiteral("TablesView");
inline const QString kArchivePath = QStringLiteral("ArchivePath");
inline const QString kMainTableClearTimeOut = QStringLiteral("MainTableClearTimeOut");
// CHART values.
inline const QString kControlValue = QStringLiteral("ControlValue");
inline const QString kMaxY = QStringLiteral("MaxY");
inline const QString kMinY = QStringLiteral("MinY");
// MEASURING_CHANNELS\CHANNELnn value.
inline const QString kVisible = QStringLiteral("Visible");

inline const QString kTablesShort = QStringLiteral("SHORT");
inline const QString kTablesFull = QStringLiteral("FULL");

// "MaxYControlValue1" .. "MaxYControlValue5" for k = 0..4.
inline QString MaxYControlValue(int k) { return QStringLiteral("MaxYControlValue%1").arg(k + 1); }
// Channel 1..30 -> "MEASURING_CHANNELS\CHANNEL01".
inline QString ChannelKey(int n) {
    return QStringLiteral("MEASURING_CHANNELS\\CHANNEL%1").arg(n, 2, 10, QLatin1Char('0'));
}

// The user accounts: root key QV8T_USERS, one sub-key per ID.
inline const QString kUsersRootKey = QStringLiteral("QV8T_USERS");
inline QString UserKey(int id) { return QStringLiteral("User%1").arg(id); }
inline const QString kName = QStringLiteral("Name");
inline const QString kSurName = QStringLiteral("SurName");
inline const QString kDadName = QStringLiteral("DadName");
inline const QString kPosition = QStringLiteral("Position");
inline const QString kLogIn = QStringLiteral("LogIn");
inline const QString kPassword = QStringLiteral("Password");

// Defaults of the first configuration.
inline constexpr int kDefaultPort = 5000;
inline const QString kDefaultServer = QStringLiteral("127.0.0.1");
inline constexpr int kDefaultReportRefresh = 1;
inline constexpr int kDefaultClearTimeOut = 30;
// Upper end of the value axis per quantity: moisture %, density kg/m3, temperature, two unused.
inline constexpr std::array<double, kAxisCount> kDefaultAxisMax{100, 2000, 100, 100, 100};

}  // namespace schema
}  // namespace qv8t::meterview
