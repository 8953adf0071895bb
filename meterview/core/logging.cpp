/*
 * Defines meterview's three logging categories, each enabled from warnings upward by default.
 */
#include "logging.h"

namespace qv8t::meterview {

Q_LOGGING_CATEGORY(lcIntake, "qv8t.meterview.intake", QtWarningMsg)
Q_LOGGING_CATEGORY(lcTrends, "qv8t.meterview.trends", QtWarningMsg)
Q_LOGGING_CATEGORY(lcEvents, "qv8t.meterview.events", QtWarningMsg)

}  // namespace qv8t::meterview
