// The first configuration of the server: the store defines no defaults and the server refuses to
// start without every value, so an administrator (or a demo, or a test) writes one with
// `pollsrv --provision`.
#pragma once

#include <QString>
#include <QStringList>
#include <optional>

#include "querryschema.h"

class QTextStream;

namespace qv8t::common {
class SettingsStore;
}

namespace qv8t::pollsrv {

// One line of a seed file or one option value:
//   port=5000
//   row=N;name;terminal;regime;address;channel;timeout
//   terminal=T;COMName;speed;data bits;stop bits;parity
// Fields left out or empty keep their current value. Blank lines and lines starting with '#'
// change nothing. Returns the error text for a line it cannot use.
std::optional<QString> ApplyProvisionLine(QuerrySettings& config, const QString& line);

// Every value as the server and its pick lists expect it; the error text of the first that is not.
std::optional<QString> ValidateConfiguration(const QuerrySettings& config);

// Writes every value in one go; false when the store could not take them.
bool WriteConfiguration(common::SettingsStore& store, const QuerrySettings& config);

// `pollsrv --provision [--force] [--config-dir DIR] [--port N] [--from FILE] [--row FIELDS]...
// [--terminal FIELDS]...`; `args` starts with the program name. Exit status: 0 written,
// 1 a configuration exists (nothing written), 2 bad arguments or values (nothing written),
// 3 the store could not be written.
int RunProvision(const QStringList& args, QTextStream& out, QTextStream& err);

}  // namespace qv8t::pollsrv
