// The first configuration of the server: the store defines no defaults and the server refuses to
// start without every value, so an administrator (or a demo, or a test) writes one with
// `pollsrv --provision`.
#pragma once

#include <QString>
#include <QStringList>
#include <array>
#include <optional>
#include <vector>

#include "pollserver.h"

class QTextStream;

namespace qv8t::common {
class SettingsStore;
}

namespace qv8t::pollsrv {

struct ProvisionRow {
    QString ChannelName, Terminal, Regime, AddresBO, ChannelBONumber, Timeout;
};

struct ProvisionTerminal {
    QString COMName, BaudRate, DataBits, StopBits, Parity;
};

struct FirstConfiguration {
    QString TCP_IP_Port;
    std::array<ProvisionRow, kChannelCount> rows;
    std::array<ProvisionTerminal, kTerminalCount> terminals;

    // Port 5000; rows "Канал 1".."Канал 30", "Не подключен", "По запросу", address 1, channel 0,
    // 5 s; terminals "Не определен", 9600, 8, 1, "Нет".
    static FirstConfiguration Defaults();
};

// One line of a seed file or one option value:
//   port=5000
//   row=N;name;terminal;regime;address;channel;timeout
//   terminal=T;COMName;speed;data bits;stop bits;parity
// Fields left out or empty keep their current value. Blank lines and lines starting with '#'
// change nothing. Returns the error text for a line it cannot use.
std::optional<QString> ApplyProvisionLine(FirstConfiguration& config, const QString& line);

// Every value as the server and its pick lists expect it; the error text of the first that is not.
std::optional<QString> ValidateConfiguration(const FirstConfiguration& config);

// One value as the store keeps it.
struct StoredValue {
    QString subKey;  // "" for the root key
    QString name;
    QString value;
};

// Every value of the configuration, in the order it is written: the port, the rows, the terminals.
std::vector<StoredValue> StoredValues(const FirstConfiguration& config);

// True when the store already holds any value of the server's configuration.
bool HasConfiguration(const common::SettingsStore& store);

void WriteConfiguration(common::SettingsStore& store, const FirstConfiguration& config);

// `pollsrv --provision [--force] [--config-dir DIR] [--port N] [--from FILE] [--row FIELDS]...
// [--terminal FIELDS]...`; `args` starts with the program name. Exit status: 0 written,
// 1 a configuration exists (nothing written), 2 bad arguments or values (nothing written).
int RunProvision(const QStringList& args, QTextStream& out, QTextStream& err);

}  // namespace qv8t::pollsrv
