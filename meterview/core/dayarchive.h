// The measurement archive of the display client: every measurement appended to its channel's day
// file, the channel page filled from day files (today, a chosen day, a chosen file), and the day
// change at midnight that starts the chart and the channel page afresh.
#pragma once

#include <QDate>
#include <QFont>
#include <QObject>
#include <QString>
#include <QStringList>

#include "measurementsink.h"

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

    // The 10 columns of the detailed table, the channel grid and the day files.
    static QStringList DetailedHeaders();

    // `currentDay` = the clock's day of the month (the main window's construction).
    void StartDay();
    void SetArchivePath(const QString& path);
    QString ArchivePath() const { return archivePath_; }
    int CurrentDay() const { return currentDay_; }
    bool ChannelPageFromFile() const { return channelPageFromFile_; }
    void SetChannelPageFromFile(bool value) { channelPageFromFile_ = value; }
    const ChannelLabel& Label() const { return label_; }
    // Font of `lblChannelName`, for its width.
    void SetLabelFont(const QFont& font) { labelFont_ = font; }

    // Channel i's measurement (detailed row i) into the day file of the message's date; `year` is
    // the message's year byte (year - 2000). Empty cells become "-" in the table as in the file.
    void AppendArchiveRow(int i, int day, int month, int year, common::GridModel& detailed) override;
    // The channel page's share of a measurement: detailed row i appended to the channel grid when
    // the page shows today's data of channel i and the message is of `currentDay`.
    void AddChannelPageRow(int i, int messageDay, const common::GridModel& detailed) override;
    // The chart's share, handed on to it.
    void AddTrendPoint(int i, int messageDay, int currentDay, const common::GridModel& detailed) override;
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
    QString archivePath_;
    int currentDay_;
    bool channelPageFromFile_ = false;
    ChannelLabel label_;
    QFont labelFont_;
};

}  // namespace qv8t::meterview
