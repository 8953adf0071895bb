// The trends page's chart without its widget: 30 series (one per channel) with their points,
// titles, colours, widths and visibility, the value axis of the chosen quantity, the chart title,
// the series picked for the value hint, and the loaders that turn day files into points. The
// chart widget draws what this holds and forwards the user's clicks.
#pragma once

#include <QColor>
#include <QDate>
#include <QDateTime>
#include <QObject>
#include <QString>
#include <QStringList>

#include <array>
#include <optional>
#include <string_view>
#include <vector>

namespace qv8t::common {
class Clock;
class GridModel;
}  // namespace qv8t::common

namespace qv8t::meterview {

class ArchiveHost;
struct MeasurementRecord;

inline constexpr int kTrendSeries = 30;
inline constexpr int kSeriesWidth = 3;
inline constexpr int kSelectedSeriesWidth = 8;

// One point: X the time of day in seconds, Y the value (kept in single precision).
struct TrendPoint {
    float x;
    float y;
};

struct TrendSeriesState {
    std::vector<TrendPoint> points;  // ascending X
    QString title = QStringLiteral("--");
    QString name;  // channel name for the value hint
    QColor color;
    int width = kSeriesWidth;
    bool visible = true;
    bool markers = false;
};

struct ValueAxis {
    QString title;
    double minimum = 0;
    double maximum = 100;
    double step = 0.01;
    int decimals = 2;
    bool groupThousands = false;  // "# ##0.0"
    friend bool operator==(const ValueAxis&, const ValueAxis&) = default;
};

class TrendChart : public QObject {
    Q_OBJECT
public:
    TrendChart(const common::Clock& clock, ArchiveHost& host, QObject* parent = nullptr);

    // Settings read at start (and changed by the chart settings dialog).
    void SetArchivePath(const QString& path) { archivePath_ = path; }
    QString ArchivePath() const { return archivePath_; }
    void SetControlValue(int value) { controlValue_ = value; }
    int ControlValue() const { return controlValue_; }

    // The chart as the main window's construction sets it up: `trendDate` = now, its title, every
    // series titled with its channel's name, the axes from 0 to `axisMax`, no point markers, the
    // channels' visibility applied, no series selected. The visibility is also remembered, as
    // the archive chart dialog does when it is created.
    void StartChart(double axisMax);

    // Value axis for the quantity `controlValue`, time axis over the whole day.
    void SetAxes(double minimum, double maximum);
    const ValueAxis& Axis() const { return axis_; }

    const TrendSeriesState& Series(int i) const { return series_[static_cast<std::size_t>(i)]; }
    QString Title() const { return title_; }
    bool ChartFromArchive() const { return chartFromArchive_; }
    void SetChartFromArchive(bool value) { chartFromArchive_ = value; }
    QDateTime TrendDate() const { return trendDate_; }
    void SetTrendDate(const QDateTime& value) { trendDate_ = value; }
    int HintSeries() const { return hintSeries_; }

    // "Канал №N:  name", on every measurement message of channel i.
    void SetSeriesTitle(int i, const QString& name);
    // Shows the series whose channel setting reads "true", hides those reading "false", leaves
    // the others.
    void ApplyChannelVisibility();
    // The visibility settings as they were before the chart left today's trends; kept for the
    // archive chart dialog too. RememberVisibility fills them from the channel records.
    void RememberVisibility();
    std::array<bool, kTrendSeries>& SavedVisibility() { return savedVisible_; }

    // Live point of a measurement (its channel's series, the quantity `controlValue`), while
    // today is `currentDay`: only for today's live chart and a message of that day.
    void AddTrendPoint(const MeasurementRecord& record, int currentDay);

    // Loaders; q is 1 moisture, 2 density, 3 temperature. Points are added to what the series holds.
    void LoadTodayToSeries(int i, int q);
    bool LoadArchiveDayToSeries(const QDate& date, int i, int q);
    bool LoadFileToChart(const QString& path, int q);
    // The same scan on a file's bytes; titles series i with prefix + the last line's name.
    void LoadBytesToSeries(std::string_view bytes, int i, int q, const QString& titlePrefix);

    // Today's data again, with the visibility saved before a file or archive day was shown.
    // `trendDate` becomes `now`'s date (the day change keeps the time as well).
    void ShowTodayTrends(bool keepTime = false);
    // "Тренды из файла" after the user chose a file; true when it loaded.
    bool ShowFileTrends(const QString& path);
    // The file the chart shows after "Тренды из файла" (a change of the quantity reloads it).
    QString ChartFile() const { return chartFile_; }
    // The day the archive chart dialog put on the chart; none while a file or today is shown.
    // A change of quantity reloads this day, or else the file while the chart shows one.
    std::optional<QDate> ArchiveDay() const { return archiveDay_; }
    void SetArchiveDay(const QDate& day) { archiveDay_ = day; }
    void SetTitle(const QString& title) {
        title_ = title;
        emit LookChanged();
    }
    // "Тренды за " + the day in the short date format.
    static QString DayTitle(const QDateTime& day);

    // The user's clicks.
    void ClickSeries(int i);
    void ClickLegend();
    // Value hint of point value y on series `hintSeries`: caption (channel name) and text.
    QString HintCaption() const;
    QString HintText(double y) const;

    // Empties every series.
    void ClearAll();

    static QColor SeriesColor(int i);

signals:
    // The points of a series were replaced or emptied; the widget reloads them.
    void SeriesReset(int i);
    // A point was added to series i at position `index`.
    void PointAdded(int i, int index);
    // Titles, colours, widths, visibility, markers, axes or the chart title changed.
    void LookChanged();

private:
    QString SeriesTitle(int i, const QString& name) const;
    void AddPoint(int i, float x, float y);
    bool LoadPathToSeries(const QString& path, int i, int q, const QString& titlePrefix);

    const common::Clock& clock_;
    ArchiveHost& host_;
    QString archivePath_;
    int controlValue_ = 0;
    ValueAxis axis_;
    std::array<TrendSeriesState, kTrendSeries> series_;
    std::array<bool, kTrendSeries> savedVisible_{};
    QString title_;
    QString chartFile_;
    std::optional<QDate> archiveDay_;
    bool chartFromArchive_ = false;
    QDateTime trendDate_;
    int hintSeries_ = -1;
};

}  // namespace qv8t::meterview
