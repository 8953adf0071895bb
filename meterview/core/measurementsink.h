// Where an accepted measurement goes after the tables, in the order the intake calls it: the
// channel page, the archive day file and the trends chart (the archive and trends parts). Also
// what the channel page loads when another channel is chosen.
#pragma once

#include <QString>

namespace qv8t::common {
class GridModel;
}

namespace qv8t::meterview {

class MeasurementSink {
public:
    virtual ~MeasurementSink() = default;
    // Detailed row i appended to the channel page when it shows today's data of channel i and
    // the message is of `currentDay`.
    virtual void AddChannelPageRow(int i, int messageDay, const common::GridModel& detailed) = 0;
    // Detailed row i into the day file of the message's date (`year` is year - 2000).
    virtual void AppendArchiveRow(int i, int day, int month, int year, common::GridModel& detailed) = 0;
    // Live trend point of channel i from detailed row i.
    virtual void AddTrendPoint(int i, int messageDay, int currentDay, const common::GridModel& detailed) = 0;
    // "Канал №N:  name" on every message of channel i.
    virtual void SetSeriesTitle(int i, const QString& name) = 0;
    // Today's day file of channel i into the (emptied) channel page.
    virtual void LoadTodayToChannelPage(int i) = 0;
};

}  // namespace qv8t::meterview
