// What column 7 ("Статус") and column 9 ("Версия ПО датчика") of the query list show: one table
// from a unit's answer (its form and state) or from the watchdog's verdict to text and colour.
#pragma once

#include <QColor>
#include <QString>
#include <optional>

#include "qv8t/protocol/measurement.h"

namespace qv8t::pollsrv {

struct StatusCell {
    QString text;
    QColor color;
};

// Set by the watchdog and the scheduler rather than by an answer.
enum class ChannelVerdict {
    NotConnected,  // the row's terminal is "Не подключен"
    PortBusy,      // the poll could not be written: the port is held elsewhere
    NoData,        // an active unit sent nothing within its time-out
    NoAnswer,      // a polled unit did not answer within its time-out
};

StatusCell VerdictStatus(ChannelVerdict verdict);

// "???": a verdict that leaves the sensor's firmware unknown.
QString UnknownVersion();

// What an accepted answer shows: the status cell, and column 9 when the answer says something
// about the sensor's firmware (nothing: the column keeps its text).
struct AnswerShown {
    StatusCell status;
    std::optional<QString> version;
};

AnswerShown ShowAnswer(const protocol::MeasurementView& answer);

}  // namespace qv8t::pollsrv
