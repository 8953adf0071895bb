/*
 * Loads one archived day, either into the trends chart for every channel or onto the
 * single-channel page, and shows a critical prompt when that day has no data. LoadArchiveChartOk
 * marks the chart as archive-backed, clears it and sets each channel's visibility to whether data
 * was found for it. When no channel has data, it reloads today and puts back the visibility
 * remembered before the first archive load. Both methods work through MeterClient's chart and
 * archive objects, and the clock only supplies today's date.
 */
#include "archiveviewers.h"

#include <QLocale>

#include "meterclient.h"
#include "qv8t/common/clock.h"
#include "qv8t/common/prompt.h"

namespace qv8t::meterview {

namespace {

// The date is shown in the current locale's short format; SingleChannelOk appends the channel
// number, counted from 1.
QString NoDataText(const QDate& date) {
    return QStringLiteral("Нет архивных данных за ") + QLocale().toString(date, QLocale::ShortFormat);
}

}  // namespace

ArchiveViewers::ArchiveViewers(MeterClient& client, const common::Clock& clock, common::Prompt& prompt, QObject* parent)
    : QObject(parent), client_(client), clock_(clock), prompt_(prompt) {}

QDate ArchiveViewers::Today() const { return clock_.Now().date(); }

void ArchiveViewers::LoadArchiveChartOk(const QDate& date) {
    TrendChart& chart = client_.Trends();
    // The settings of the live chart are kept once, however many archive days follow.
    if (!chart.ChartFromArchive()) chart.RememberVisibility();
    chart.SetChartFromArchive(true);
    chart.ClearAll();
    emit chartEmptied();

    const int q = client_.ControlValue() + 1;
    // Becomes true once any channel had data for the day, and chooses between showing the archive
    // and falling back to today.
    bool any = false;
    for (int i = 0; i < kChannelCount; ++i) {
        const bool found = chart.LoadArchiveDayToSeries(date, i, q);
        // A channel with no data for the day is hidden, so applying the settings later shows only
        // channels that have archive data.
        client_.SetChannelVisible(i, found ? QStringLiteral("true") : QStringLiteral("false"));
        any = any || found;
    }
    if (any) {
        chart.SetArchiveDay(date);
        chart.ApplyChannelVisibility();
        chart.SetTitle(QStringLiteral("Архив трендов за ") + QLocale().toString(date, QLocale::ShortFormat));
    } else {
        prompt_.Show({kBoxCaption, NoDataText(date), common::PromptBox::Icon::Critical});
        // Midnight of the injected clock's date, so the fallback chart covers the whole current
        // day.
        const QDateTime today(clock_.Now().date(), QTime(0, 0));
        chart.SetTrendDate(today);
        chart.SetTitle(TrendChart::DayTitle(today));
        for (int i = 0; i < kChannelCount; ++i) chart.LoadTodayToSeries(i, q);
        // The settings go back, the series keep their state until the settings are next applied.
        for (int i = 0; i < kChannelCount; ++i) {
            client_.SetChannelVisible(i, chart.SavedVisibility()[static_cast<std::size_t>(i)] ? QStringLiteral("true")
                                                                                              : QStringLiteral("false"));
        }
        // Cleared last, so the next archive load remembers the live settings again.
        chart.SetChartFromArchive(false);
    }
    // Emitted on both branches, after either the archive day or today's data is in place.
    emit trendsPageRequested();
}

void ArchiveViewers::SingleChannelOk(const QDate& date, int i) {
    const bool found = client_.Archive().LoadArchiveDayToChannelPage(date, i);
    // The channel page is marked as showing file data only when the day was found.
    client_.Archive().SetChannelPageFromFile(found);
    if (!found) {
        prompt_.Show({kBoxCaption, NoDataText(date) + QStringLiteral(" по каналу №") + QString::number(i + 1),
                      common::PromptBox::Icon::Critical});
    }
}

}  // namespace qv8t::meterview
