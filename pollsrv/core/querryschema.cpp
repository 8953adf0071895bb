/*
 * Converts the QV8T_QUERRY key between in-memory records and the values the store holds. The
 * kRowFields and kTerminalFields tables drive both directions: AppendValues turns a record into
 * (sub-key, name, value) triples, and ReadRecord fills a record back through the same member
 * pointers, so an entry added to a table is written, read and provisioned alike. Row and terminal
 * sub-keys take 1-based indices. Writing goes through one SettingsBatch handed to a single
 * store.Write call.
 */
#include "querryschema.h"

#include "qv8t/common/logging.h"
#include "qv8t/common/settingsstore.h"

namespace qv8t::pollsrv {

QStringList TerminalChoices() {
    QStringList list{kNotConnected};
    // Index 0 of this list is kNotConnected and index t is "Терминал" + t, so TerminalNumber gives
    // the position in this list of each entry.
    for (int t = 1; t <= kTerminalCount; ++t) list << kTerminalPrefix + QString::number(t);
    return list;
}

QStringList RegimeChoices() { return {kActiveRegime, kPolledRegime}; }

QStringList ComNameChoices() {
    QStringList list{kNoPort};
    // 256 entries: "Не определен" followed by "COM1" to "COM255".
    for (int n = 1; n <= 255; ++n) list << QStringLiteral("COM") + QString::number(n);
    return list;
}

QStringList BaudRateChoices() {
    return {QStringLiteral("1200"),  QStringLiteral("2400"),  QStringLiteral("4800"),  QStringLiteral("9600"),
            QStringLiteral("19200"), QStringLiteral("38400"), QStringLiteral("57600"), QStringLiteral("115200")};
}

QStringList DataBitsChoices() { return {QStringLiteral("5"), QStringLiteral("6"), QStringLiteral("7"), QStringLiteral("8")}; }

QStringList StopBitsChoices() { return {QStringLiteral("1"), QStringLiteral("1.5"), QStringLiteral("2")}; }

QStringList ParityChoices() {
    return {QStringLiteral("Чет"), QStringLiteral("Нечет"), QStringLiteral("Нет"), QStringLiteral("Маркер"),
            QStringLiteral("Пробел")};
}

int TerminalNumber(const QString& terminalText) {
    for (int t = 1; t <= kTerminalCount; ++t) {
        // Only an exact text matches: "Терминал 1", "Терминал01" and kNotConnected all return 0.
        if (terminalText == kTerminalPrefix + QString::number(t)) return t;
    }
    return 0;
}

QString ChannelKey(int row) {
    // Padded to two digits: row 7 gives "MEASURING_CHANNELS/CHANNEL07", row 12 gives
    // "…/CHANNEL12".
    return QStringLiteral("MEASURING_CHANNELS/CHANNEL%1").arg(row, 2, 10, QLatin1Char('0'));
}

// Not padded: terminal 10 gives "RS/TERMINAL10".
QString TerminalKey(int terminal) { return QStringLiteral("RS/TERMINAL%1").arg(terminal); }

QuerrySettings QuerrySettings::Defaults() {
    QuerrySettings settings;
    settings.TCP_IP_Port = QStringLiteral("5000");
    for (int r = 0; r < kChannelCount; ++r) {
        // Every row gets the same values apart from its name, which counts from 1: row index 0 is
        // "Канал 1".
        settings.rows[static_cast<std::size_t>(r)] = {QStringLiteral("Канал %1").arg(r + 1), kNotConnected, kPolledRegime,
                                                      QStringLiteral("1"), QStringLiteral("0"), QStringLiteral("5")};
    }
    for (auto& terminal : settings.terminals) {
        terminal = {kNoPort, QStringLiteral("9600"), QStringLiteral("8"), QStringLiteral("1"), QStringLiteral("Нет")};
    }
    return settings;
}

namespace {

template <class Record, std::size_t N>
void AppendValues(std::vector<StoredValue>& out, const QString& subKey, const Record& record,
                  const std::array<Field<Record>, N>& fields) {
    // Adds one value per table entry, in table order, each under the same sub-key.
    for (const auto& field : fields) out.push_back({subKey, field.name, record.*field.value});
}

template <class Record, std::size_t N>
Record ReadRecord(const common::SettingsStore& store, const QString& subKey, const std::array<Field<Record>, N>& fields) {
    Record record;
    for (const auto& field : fields) record.*field.value = store.Read(subKey, field.name);
    return record;
}

}  // namespace

std::vector<StoredValue> RowValues(int row, const QueryRowSettings& settings) {
    std::vector<StoredValue> values;
    AppendValues(values, ChannelKey(row), settings, kRowFields);
    return values;
}

std::vector<StoredValue> TerminalValues(int terminal, const TerminalSettings& settings) {
    std::vector<StoredValue> values;
    AppendValues(values, TerminalKey(terminal), settings, kTerminalFields);
    return values;
}

std::vector<StoredValue> StoredValues(const QuerrySettings& settings) {
    // The port comes first with an empty sub-key, meaning the root key. Then come rows 1..30 and
    // terminals 1..10, giving 1 + 30 × 6 + 10 × 5 = 231 values.
    std::vector<StoredValue> values{{QString(), kPortValue, settings.TCP_IP_Port}};
    for (int r = 0; r < kChannelCount; ++r) {
        AppendValues(values, ChannelKey(r + 1), settings.rows[static_cast<std::size_t>(r)], kRowFields);
    }
    for (int t = 0; t < kTerminalCount; ++t) {
        AppendValues(values, TerminalKey(t + 1), settings.terminals[static_cast<std::size_t>(t)], kTerminalFields);
    }
    return values;
}

QueryRowSettings ReadRow(const common::SettingsStore& store, int row) {
    return ReadRecord(store, ChannelKey(row), kRowFields);
}

TerminalSettings ReadTerminal(const common::SettingsStore& store, int terminal) {
    return ReadRecord(store, TerminalKey(terminal), kTerminalFields);
}

bool WriteValues(common::SettingsStore& store, const std::vector<StoredValue>& values) {
    common::SettingsBatch batch;
    for (const StoredValue& v : values) batch.Set(v.subKey, v.name, v.value);
    // Nothing is written value by value: the whole batch goes to a single Write call, and only its
    // result is reported.
    if (store.Write(batch)) return true;
    qCWarning(common::lcSettings) << "could not store" << values.size() << "values in" << store.FilePath();
    return false;
}

// Uses the names of all 231 values and returns at the first one the store contains.
bool HasConfiguration(const common::SettingsStore& store) {
    // Only the names count here, not the values.
    for (const StoredValue& v : StoredValues(QuerrySettings{})) {
        if (store.Contains(v.subKey, v.name)) return true;
    }
    return false;
}

QString SettingName(const QString& subKey, const QString& name) {
    QString path = kRootKey;
    // Works on a copy, so the caller's sub-key keeps its '/' separators. Example:
    // "MEASURING_CHANNELS/CHANNEL12" with "AddresBO" gives
    // "QV8T_QUERRY\MEASURING_CHANNELS\CHANNEL12\AddresBO"; an empty sub-key with "TCP_IP_Port"
    // gives "QV8T_QUERRY\TCP_IP_Port".
    if (!subKey.isEmpty()) path += QLatin1Char('\\') + QString(subKey).replace(QLatin1Char('/'), QLatin1Char('\\'));
    return path + QLatin1Char('\\') + name;
}

}  // namespace qv8t::pollsrv
