// The two archive dialogs' logic: a recorded day of all channels on the trends chart, and a
// recorded day of one channel in the channel page's grid.
#pragma once

#include <QDate>
#include <QObject>

namespace qv8t::common {
class Clock;
class Prompt;
}  // namespace qv8t::common

namespace qv8t::meterview {

class MeterClient;

class ArchiveViewers : public QObject {
    Q_OBJECT
public:
    ArchiveViewers(MeterClient& client, const common::Clock& clock, common::Prompt& prompt, QObject* parent = nullptr);

    // The date both calendars start on when they are built (today).
    QDate Today() const;

    // "ОК" of "Загрузка графиков": the day's files of every channel on the chart, showing exactly
    // the channels that have one; a day without any file is reported and today's trends come back.
    void LoadArchiveChartOk(const QDate& date);
    // "ОК" of "Просмотр архива по каналу...": channel i's file of the day in the channel grid.
    void SingleChannelOk(const QDate& date, int i);

signals:
    // The chart was emptied: the window lets it paint before the day's files are read.
    void chartEmptied();
    // The main window is to show the page "Тренды".
    void trendsPageRequested();

private:
    MeterClient& client_;
    const common::Clock& clock_;
    common::Prompt& prompt_;
};

}  // namespace qv8t::meterview
