// Where an accepted measurement goes after the tables, in the order the intake calls it: the
// channel page, the archive day file and the trends chart. Also what the channel page loads when
// another channel is chosen. Each takes the measurement's record; `cells` are its DetailedCells,
// the texts the detailed table shows.
#pragma once

#include <QString>
#include <QStringList>

namespace qv8t::meterview {

struct MeasurementRecord;

class MeasurementSink {
public:
    virtual ~MeasurementSink() = default;
    // The row appended to the channel page when it shows today's data of the record's channel and
    // the message is of `currentDay`.
    virtual void AddChannelPageRow(const MeasurementRecord& record, const QStringList& cells) = 0;
    // The line into the day file of the record's date. True when it was written.
    virtual bool AppendArchiveRow(const MeasurementRecord& record, const QStringList& cells) = 0;
    // Live trend point of the record's channel.
    virtual void AddTrendPoint(const MeasurementRecord& record, int currentDay) = 0;
    // "Канал №N:  name" on every message of channel i.
    virtual void SetSeriesTitle(int i, const QString& name) = 0;
    // Today's day file of channel i into the (emptied) channel page.
    virtual void LoadTodayToChannelPage(int i) = 0;
};

}  // namespace qv8t::meterview
