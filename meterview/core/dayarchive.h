// The measurement archive of the display client: every measurement appended to its channel's day
// file, the channel page filled from day files (today, a chosen day, a chosen file), and the day
// change at midnight that starts the chart and the channel page afresh.
#pragma once

#include <QDate>
#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>

#include "measurementrecord.h"
#include "measurementsink.h"
#include "qv8t/common/dayfile.h"

namespace qv8t::common {
class Clock;
class DayGridModel;
class GridModel;
class Prompt;
}  // namespace qv8t::common

namespace qv8t::meterview {

class ArchiveHost;
class TrendChart;

// `lblChannelName` over the channel page and its "..." continuation `lbl3DOT`.
struct ChannelLabel {
    QString text;
    bool hint = false;  // the text is also shown as the label's hint
    bool dots = false;  // `lbl3DOT` shown
};

// Also where the intake hands every measurement after the tables (channel page, day file, chart).
class DayArchive : public QObject, public MeasurementSink {
    Q_OBJECT
public:
    // The label is at most this wide; a longer text continues as "...".
    static constexpr int kLabelMaxWidth = 500;

    // `currentDay` starts as the clock's day of the month.
    DayArchive(const common::Clock& clock, common::Prompt& prompt, ArchiveHost& host, TrendChart& chart,
               common::DayGridModel& channelGrid, QObject* parent = nullptr);

    // `currentDay` = the clock's day of the month (the main window's construction).
    void StartDay();
    void SetArchivePath(const QString& path);
    QString ArchivePath() const { return writer_.Root(); }
    int CurrentDay() const { return currentDay_; }
    bool ChannelPageFromFile() const { return channelPageFromFile_; }
    void SetChannelPageFromFile(bool value) { channelPageFromFile_ = value; }
    const ChannelLabel& Label() const { return label_; }
    // Width in pixels of a text in `lblChannelName`, measured by the window (none: never "...").
    void SetLabelWidth(std::function<int(const QString&)> width) { labelWidth_ = std::move(width); }

    // A measurement's line (its detailed cells) into the day file of the message's date. Failures
    // show their box, one at a time.
    bool AppendArchiveRow(const MeasurementRecord& record, const QStringList& cells) override;
    // The channel page's share of a measurement: its row appended to the channel grid when the
    // page shows today's data of its channel and the message is of `currentDay`.
    void AddChannelPageRow(const MeasurementRecord& record, const QStringList& cells) override;
    // The chart's share, handed on to it.
    void AddTrendPoint(const MeasurementRecord& record, int currentDay) override;
    void SetSeriesTitle(int i, const QString& name) override;

    // Today's file of channel i into the channel grid (the grid stays when there is none).
    void LoadTodayToChannelPage(int i) override;
    // The selected channel's today afresh: selector change, "Текущие данные", start, day change.
    void ShowTodayOnChannelPage();
    // "Из файла" after the user chose a file; `channelPageFromFile` = whether it could be read.
    bool LoadFileToChannelPage(const QString& path);
    // A chosen day of channel i; false when its file cannot be read (the caller reports it and
    // sets `channelPageFromFile` to the result).
    bool LoadArchiveDayToChannelPage(const QDate& date, int i);
    // "Текущие данные по каналу №N: name" without hint (also on a message of the selected channel).
    void ShowCurrentLabel(int i);

    // Every second: at a new day of the month the chart and the channel page show the new day.
    void TimerNewDayCheck();

signals:
    void LabelChanged();

private:
    void SetLabel(const ChannelLabel& label);

    const common::Clock& clock_;
    common::Prompt& prompt_;
    ArchiveHost& host_;
    TrendChart& chart_;
    common::DayGridModel& grid_;
    common::DayFileWriter writer_;
    int currentDay_;
    bool channelPageFromFile_ = false;
    ChannelLabel label_;
    std::function<int(const QString&)> labelWidth_;
};

}  // namespace qv8t::meterview
