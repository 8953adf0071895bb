/*
 * Defines four logging categories, for serial, TCP, settings and prompts, passing warnings and
 * above by default.
 */
#include "qv8t/common/logging.h"

namespace qv8t::common {

Q_LOGGING_CATEGORY(lcSerial, "qv8t.serial", QtWarningMsg)
Q_LOGGING_CATEGORY(lcTcp, "qv8t.tcp", QtWarningMsg)
Q_LOGGING_CATEGORY(lcSettings, "qv8t.settings", QtWarningMsg)
Q_LOGGING_CATEGORY(lcPrompt, "qv8t.prompt", QtWarningMsg)

}  // namespace qv8t::common
