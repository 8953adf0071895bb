// Diagnostics an operator can switch on with QT_LOGGING_RULES, one category per area. Warnings
// (a failed write, a store that cannot be written) are on by default; the chatter (every frame
// dropped and why, every client that comes or goes, every settings batch) is debug and off
// until asked for, e.g. QT_LOGGING_RULES="qv8t.serial.debug=true".
#pragma once

#include <QLoggingCategory>

namespace qv8t::common {

Q_DECLARE_LOGGING_CATEGORY(lcSerial)    // qv8t.serial: frames dropped and why, failed line writes
Q_DECLARE_LOGGING_CATEGORY(lcTcp)       // qv8t.tcp: clients coming and going, refused requests
Q_DECLARE_LOGGING_CATEGORY(lcSettings)  // qv8t.settings: values read and written, failed writes
Q_DECLARE_LOGGING_CATEGORY(lcPrompt)    // qv8t.prompt: messages of outside input not shown (a box was open)

}  // namespace qv8t::common
