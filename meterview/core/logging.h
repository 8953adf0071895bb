// meterview's logging categories, all in one place (the shared ones, qv8t.serial, qv8t.tcp and
// qv8t.settings, are common's). Warnings are on; the details are asked for with QT_LOGGING_RULES.
#pragma once

#include <QLoggingCategory>

namespace qv8t::meterview {

// qv8t.meterview.intake: one line per accepted measurement (the short table's row), for watching a
// running client from outside.
Q_DECLARE_LOGGING_CATEGORY(lcIntake)
// qv8t.meterview.trends: one line per day file loaded onto the chart.
Q_DECLARE_LOGGING_CATEGORY(lcTrends)
// qv8t.meterview.events: an Events.log line that could not be written, with the line.
Q_DECLARE_LOGGING_CATEGORY(lcEvents)

}  // namespace qv8t::meterview
