// The client's first configuration. The program keeps no defaults and refuses to start until
// every value it converts exists, and it offers no way to create the first administrator: an
// administrator (or the demo, or a test) writes both with `meterview --provision`.
#pragma once

#include <QString>
#include <QStringList>
#include <optional>

class QTextStream;

namespace qv8t::common {
class SettingsStore;
}

namespace qv8t::meterview {

struct FirstConfiguration {
    QString serverAddress;  // TCPServerIP
    int port = 0;           // TCP_IP_port
    QString archivePath;    // ArchivePath
    QString adminLogin;
    QString adminPassword;

    // Server 127.0.0.1:5000, the archive in DefaultArchivePath().
    static FirstConfiguration Defaults();
};

// $XDG_DATA_HOME/qv8t/meterview, else ~/.local/share/qv8t/meterview.
QString DefaultArchivePath();

// The error text of the first value that the client could not use.
std::optional<QString> ValidateConfiguration(const FirstConfiguration& config);

// True when the settings hold any value of the client's configuration, or account 0 exists.
bool HasConfiguration(const common::SettingsStore& settings, const common::SettingsStore& users);

// Every value start-up converts, the 30 visibility flags and account 0 as administrator; false
// when a store could not be written.
bool WriteConfiguration(common::SettingsStore& settings, common::SettingsStore& users, const FirstConfiguration& config);

// `meterview --provision [--force] [--config-dir DIR] [--archive DIR] [--server ADDRESS]
// [--port N] --admin LOGIN`, the administrator's password as one line on `in`. `args` starts with
// the program name. Exit status: 0 written, 1 a configuration exists (nothing written), 2 bad
// arguments or values (nothing written), 3 the store could not be written.
int RunProvision(const QStringList& args, QTextStream& in, QTextStream& out, QTextStream& err);

}  // namespace qv8t::meterview
