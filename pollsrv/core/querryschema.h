// The server's configuration key QV8T_QUERRY, written down once: the value names, the sub-keys,
// the pick lists the values come from and the first configuration's defaults. Start-up, the two
// "Применить" buttons and `--provision` all read and write through these tables.
#pragma once

#include <QLatin1String>
#include <QString>
#include <QStringList>
#include <array>
#include <optional>
#include <vector>

namespace qv8t::common {
class SettingsStore;
}  // namespace qv8t::common

namespace qv8t::pollsrv {

inline constexpr int kChannelCount = 30;
inline constexpr int kTerminalCount = 10;

inline const QString kRootKey = QStringLiteral("QV8T_QUERRY");
inline const QString kPortValue = QStringLiteral("TCP_IP_Port");

// Texts shared by the grids, the pick lists and the store.
inline const QString kNotConnected = QStringLiteral("Не подключен");
inline const QString kTerminalPrefix = QStringLiteral("Терминал");
inline const QString kActiveRegime = QStringLiteral("Активный БО");
inline const QString kPolledRegime = QStringLiteral("По запросу");
inline const QString kNoPort = QStringLiteral("Не определен");

// Pick lists of the two grids.
QStringList TerminalChoices();  // "Не подключен", "Терминал1" .. "Терминал10"
QStringList RegimeChoices();    // "Активный БО", "По запросу"
QStringList ComNameChoices();   // "Не определен", "COM1" .. "COM255"
QStringList BaudRateChoices();
QStringList DataBitsChoices();
QStringList StopBitsChoices();
QStringList ParityChoices();

// "Терминал" + t for t in 1..10 -> t; anything else -> 0.
int TerminalNumber(const QString& terminalText);

// Sub-keys: row 1..30 -> "MEASURING_CHANNELS/CHANNEL01", terminal 1..10 -> "RS/TERMINAL1".
QString ChannelKey(int row);
QString TerminalKey(int terminal);

// One query-list row as the store and the grid hold it: texts.
struct QueryRowSettings {
    QString ChannelName, Terminal, Regime, AddresBO, ChannelBONumber, Timeout;
};

// One terminal as the store and the grid hold it.
struct TerminalSettings {
    QString COMName, BaudRate, DataBits, StopBits, Parity;
    bool operator==(const TerminalSettings&) const = default;
};

// A value of a row or a terminal: its name in the store and its place in the record.
template <class Record>
struct Field {
    QLatin1String name;
    QString Record::*value;
};

// In the order of the fields after the index in a provisioning row= or terminal= line.
inline constexpr std::array<Field<QueryRowSettings>, 6> kRowFields{{
    {QLatin1String("ChannelName"), &QueryRowSettings::ChannelName},
    {QLatin1String("Terminal"), &QueryRowSettings::Terminal},
    {QLatin1String("Regime"), &QueryRowSettings::Regime},
    {QLatin1String("AddresBO"), &QueryRowSettings::AddresBO},
    {QLatin1String("ChannelBONumber"), &QueryRowSettings::ChannelBONumber},
    {QLatin1String("Timeout"), &QueryRowSettings::Timeout},
}};
inline constexpr std::array<Field<TerminalSettings>, 5> kTerminalFields{{
    {QLatin1String("COMName"), &TerminalSettings::COMName},
    {QLatin1String("BaudRate"), &TerminalSettings::BaudRate},
    {QLatin1String("DataBits"), &TerminalSettings::DataBits},
    {QLatin1String("StopBits"), &TerminalSettings::StopBits},
    {QLatin1String("Parity"), &TerminalSettings::Parity},
}};

// The whole key.
struct QuerrySettings {
    QString TCP_IP_Port;
    std::array<QueryRowSettings, kChannelCount> rows;
    std::array<TerminalSettings, kTerminalCount> terminals;

    // The first configuration: port 5000; rows "Канал 1".."Канал 30", "Не подключен",
    // "По запросу", address 1, channel 0, 5 s; terminals "Не определен", 9600, 8, 1, "Нет".
    static QuerrySettings Defaults();
};

// One value as the store keeps it.
struct StoredValue {
    QString subKey;  // "" for the root key
    QString name;
    QString value;
};

// Every value of a row (1..30), of a terminal (1..10), of the whole key (port, rows, terminals).
std::vector<StoredValue> RowValues(int row, const QueryRowSettings& settings);
std::vector<StoredValue> TerminalValues(int terminal, const TerminalSettings& settings);
std::vector<StoredValue> StoredValues(const QuerrySettings& settings);

// The store's texts of a row and a terminal (a missing value reads as empty text).
QueryRowSettings ReadRow(const common::SettingsStore& store, int row);
TerminalSettings ReadTerminal(const common::SettingsStore& store, int terminal);

// Writes the values in one go; false (and the reason logged) when the store could not take them.
bool WriteValues(common::SettingsStore& store, const std::vector<StoredValue>& values);

// True when the store already holds any value of the key.
bool HasConfiguration(const common::SettingsStore& store);

// "QV8T_QUERRY\MEASURING_CHANNELS\CHANNEL12\AddresBO": a value named the way an operator finds it
// in the configuration.
QString SettingName(const QString& subKey, const QString& name);

}  // namespace qv8t::pollsrv
