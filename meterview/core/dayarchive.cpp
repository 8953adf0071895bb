/*
 * Keeps the day files, the channel page and its label in step with the clock. AppendArchiveRow
 * writes each measurement through the DayFileWriter. AddChannelPageRow and the Load methods fill
 * the shared channel grid, and each label is stored and then announced by LabelChanged.
 * currentDay_ holds the day of the month last seen, and TimerNewDayCheck resets the chart and the
 * channel page to today when the clock's day differs. While channelPageFromFile_ is set, live rows
 * are kept off the page.
 */
#include "dayarchive.h"

#include <QDir>
#include <QLocale>

#include "archivehost.h"
#include "measurementrecord.h"
#include "qv8t/common/clock.h"
#include "qv8t/common/dayfile.h"
#include "qv8t/common/daygridmodel.h"
#include "qv8t/common/gridmodel.h"
#include "qv8t/common/prompt.h"
#include "trendchart.h"

namespace qv8t::meterview {

DayArchive::DayArchive(const common::Clock& clock, common::Prompt& prompt, ArchiveHost& host, TrendChart& chart,
                       common::DayGridModel& channelGrid, QObject* parent)
    : QObject(parent),
      clock_(clock),
      prompt_(prompt),
      host_(host),
      chart_(chart),
      grid_(channelGrid),
      writer_(DetailedHeaders(), prompt),
      currentDay_(clock.Now().date().day()) {}

void DayArchive::StartDay() { currentDay_ = clock_.Now().date().day(); }

void DayArchive::SetArchivePath(const QString& path) {
    writer_.SetRoot(path);
    chart_.SetArchivePath(path);
}

bool DayArchive::AppendArchiveRow(const MeasurementRecord& record, const QStringList& cells) {
    const protocol::ClockBlock& stamp = record.stamp;
    // The stamp's year counts from 2000 (24 becomes 2024), and files are numbered from channel 1.
    // Only Written counts as success.
    return writer_.Append(2000 + stamp.year, stamp.month, stamp.day, record.channel + 1, cells) == common::DayAppend::Written;
}

void DayArchive::AddChannelPageRow(const MeasurementRecord& record, const QStringList& cells) {
    // A message stamped with another day, for example one of yesterday arriving after midnight, is
    // not added to today's page.
    if (channelPageFromFile_ || record.stamp.day != currentDay_ || record.channel != host_.SelectedChannel()) return;
    grid_.AppendRow(cells);
}

void DayArchive::AddTrendPoint(const MeasurementRecord& record, int currentDay) { chart_.AddTrendPoint(record, currentDay); }

void DayArchive::SetSeriesTitle(int i, const QString& name) { chart_.SetSeriesTitle(i, name); }

void DayArchive::LoadTodayToChannelPage(int i) {
    const QDate today = clock_.Now().date();
    grid_.LoadDayFile(common::DayFilePath(writer_.Root(), today.year(), today.month(), today.day(), i + 1));
}

void DayArchive::ShowTodayOnChannelPage() {
    const int i = host_.SelectedChannel();
    // The grid is cleared first because loading keeps it unchanged when there is no file. This way
    // a missing file leaves an empty page.
    grid_.Clear();
    LoadTodayToChannelPage(i);
    // The flag is cleared so that live rows of the selected channel are appended again.
    channelPageFromFile_ = false;
    ShowCurrentLabel(i);
}

void DayArchive::ShowCurrentLabel(int i) {
    SetLabel({QStringLiteral("Текущие данные по каналу №") + QString::number(i + 1) + QStringLiteral(": ") +
                  host_.ChannelName(i),
              false, false});
}

bool DayArchive::LoadFileToChannelPage(const QString& path) {
    // A file that cannot be read sets the flag to false, even if an earlier file had set it.
    channelPageFromFile_ = grid_.LoadDayFile(path);
    if (channelPageFromFile_) {
        const QString text = QStringLiteral("Данные из файла ") + QDir::toNativeSeparators(path);
        // The dots are shown only when a width function is set and the text measures at least 500
        // px. A text of 520 px gets dots.
        const bool dots = labelWidth_ && labelWidth_(text) >= kLabelMaxWidth;
        SetLabel({text, true, dots});
    }
    return channelPageFromFile_;
}

bool DayArchive::LoadArchiveDayToChannelPage(const QDate& date, int i) {
    // The channel flag is left to the caller. The label's name is the grid's first cell as read
    // from the file.
    if (!grid_.LoadDayFile(common::DayFilePath(writer_.Root(), date.year(), date.month(), date.day(), i + 1))) return false;
    SetLabel({QStringLiteral("Архив за ") + QLocale().toString(date, QLocale::ShortFormat) + QStringLiteral(" по каналу №") +
                  QString::number(i + 1) + QStringLiteral(": ") + grid_.Text(0, 0),
              false, false});
    return true;
}

void DayArchive::TimerNewDayCheck() {
    const int day = clock_.Now().date().day();
    if (day == currentDay_) return;
    currentDay_ = day;
    // Whatever the chart and the channel page showed, they start the new day.
    chart_.ShowTodayTrends(true);
    ShowTodayOnChannelPage();
}

void DayArchive::SetLabel(const ChannelLabel& label) {
    // The label is stored before the signal, so receivers that read Label() get the new text.
    label_ = label;
    emit LabelChanged();
}

}  // namespace qv8t::meterview
