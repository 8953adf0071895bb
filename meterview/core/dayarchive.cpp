#include "dayarchive.h"

#include <QDir>
#include <QFontMetrics>
#include <QLocale>

#include "archivehost.h"
#include "qv8t/common/clock.h"
#include "qv8t/common/dayfile.h"
#include "qv8t/common/daygridmodel.h"
#include "qv8t/common/gridmodel.h"
#include "qv8t/common/prompt.h"
#include "trendchart.h"

namespace qv8t::meterview {

namespace {
constexpr int kColumns = 10;
}

DayArchive::DayArchive(const common::Clock& clock, common::Prompt& prompt, ArchiveHost& host, TrendChart& chart,
                       common::DayGridModel& channelGrid, QObject* parent)
    : QObject(parent),
      clock_(clock),
      prompt_(prompt),
      host_(host),
      chart_(chart),
      grid_(channelGrid),
      currentDay_(clock.Now().date().day()) {}

QStringList DayArchive::DetailedHeaders() {
    return {QStringLiteral("Имя канала"), QStringLiteral("Время"),  QStringLiteral("Адрес датчика"),
            QStringLiteral("Влажность, %"), QStringLiteral("Плотность, кг/м3"), QStringLiteral("T1"),
            QStringLiteral("T2"), QStringLiteral("период 1"), QStringLiteral("СS1"), QStringLiteral("СS2")};
}

void DayArchive::StartDay() { currentDay_ = clock_.Now().date().day(); }

void DayArchive::SetArchivePath(const QString& path) {
    archivePath_ = path;
    chart_.SetArchivePath(path);
}

void DayArchive::AppendArchiveRow(int i, int day, int month, int year, common::GridModel& detailed) {
    QStringList headers;
    QStringList cells;
    for (int c = 0; c < kColumns; ++c) {
        headers << detailed.headerData(c, Qt::Horizontal, Qt::DisplayRole).toString();
        cells << detailed.Text(i, c);
    }
    const int fullYear = year + 2000;
    const auto result = common::AppendDayLine(archivePath_, fullYear, month, day, i + 1, headers, cells);
    if (result == common::DayAppend::Written) {
        for (int c = 0; c < kColumns; ++c) {
            if (cells[c].isEmpty()) detailed.SetText(i, c, QStringLiteral("-"));
        }
        return;
    }
    // A month byte outside 1..12 names no folder: the tables show the message, the archive has no
    // place for it. Archive failures repeat with every message; one box at a time, the intake goes
    // on behind it.
    if (const auto text = common::DayAppendError(result, common::DayFilePath(archivePath_, fullYear, month, day, i + 1))) {
        prompt_.ErrorOnce(*text);
    }
}

void DayArchive::AddChannelPageRow(int i, int messageDay, const common::GridModel& detailed) {
    if (channelPageFromFile_ || messageDay != currentDay_ || i != host_.SelectedChannel()) return;
    QStringList cells;
    for (int c = 0; c < kColumns; ++c) cells << detailed.Text(i, c);
    grid_.AppendRow(cells);
}

void DayArchive::AddTrendPoint(int i, int messageDay, int currentDay, const common::GridModel& detailed) {
    chart_.AddTrendPoint(i, messageDay, currentDay, detailed);
}

void DayArchive::SetSeriesTitle(int i, const QString& name) { chart_.SetSeriesTitle(i, name); }

void DayArchive::LoadTodayToChannelPage(int i) {
    const QDate today = clock_.Now().date();
    grid_.LoadDayFile(common::DayFilePath(archivePath_, today.year(), today.month(), today.day(), i + 1));
}

void DayArchive::ShowTodayOnChannelPage() {
    const int i = host_.SelectedChannel();
    grid_.Clear();
    LoadTodayToChannelPage(i);
    channelPageFromFile_ = false;
    ShowCurrentLabel(i);
}

void DayArchive::ShowCurrentLabel(int i) {
    SetLabel({QStringLiteral("Текущие данные по каналу №") + QString::number(i + 1) + QStringLiteral(": ") +
                  host_.ChannelName(i),
              false, false});
}

bool DayArchive::LoadFileToChannelPage(const QString& path) {
    channelPageFromFile_ = grid_.LoadDayFile(path);
    if (channelPageFromFile_) {
        const QString text = QStringLiteral("Данные из файла ") + QDir::toNativeSeparators(path);
        const bool dots = QFontMetrics(labelFont_).horizontalAdvance(text) >= kLabelMaxWidth;
        SetLabel({text, true, dots});
    }
    return channelPageFromFile_;
}

bool DayArchive::LoadArchiveDayToChannelPage(const QDate& date, int i) {
    if (!grid_.LoadDayFile(common::DayFilePath(archivePath_, date.year(), date.month(), date.day(), i + 1))) return false;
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
    label_ = label;
    emit LabelChanged();
}

}  // namespace qv8t::meterview
