/*
 * Keeps the trends page's state apart from its widget: each series holds its points in ascending
 * time plus its title, name, colour, width, visibility and marker flag, and one value axis follows
 * `controlValue_`. Points arrive one at a time from live measurements through AddTrendPoint and
 * AddPoint, or in bulk from day files through LoadPathToSeries and LoadBytesToSeries. The chart
 * shows today's live data, a file or an archive day, tracked by `chartFromArchive_`, `chartFile_`
 * and `archiveDay_`, and live points are accepted only in the first. Visibility lives in the
 * host's channel settings; `savedVisible_` keeps the live chart's set across file views so
 * ShowTodayTrends can restore it. The widget follows through SeriesReset, PointAdded and
 * LookChanged.
 */
#include "trendchart.h"
#include "logging.h"

#include <QDir>
#include <QLocale>

#include <algorithm>

#include "archivehost.h"
#include "measurementrecord.h"
#include "qv8t/common/clock.h"
#include "qv8t/common/dayfile.h"
#include "qv8t/common/gridmodel.h"
#include "qv8t/common/numbers.h"

namespace qv8t::meterview {

using common::DayLine;

namespace {

// Windows colour values (0x00BBGGRR) of the 30 series.
constexpr std::array<unsigned, kTrendSeries> kSeriesColors = {
    0x8080FF, 0x80FFFF, 0x80FF80, 0xFFFF80, 0xFF8000, 0xC080FF, 0x0000FF, 0xC08080, 0x404080, 0x4080FF,
    0x400080, 0x8000FF, 0x008000, 0x800080, 0xFF0080, 0x000040, 0x004080, 0x004080, 0x800040, 0x000000,
    0x008080, 0x808080, 0xA00000, 0x008000, 0xFF80FF, 0x00FF80, 0x804000, 0x0CE0F1, 0x808000, 0x804000,
};

// Cell of the detailed row and of a day file line that holds quantity q (1..3); -1 for none.
int ValueColumn(int q) {
    // Maps the loaders' one-based quantity code to a cell index, so q = 2 reads cell 4; any other
    // q gives -1, and LoadBytesToSeries then takes only the series name from the file and adds no
    // points.
    switch (q) {
    case 1: return 3;  // moisture
    case 2: return 4;  // density
    case 3: return 6;  // T2
    default: return -1;
    }
}

// Wraps the array's bytes without copying, so the view is valid only while `bytes` lives; callers
// pass it straight into LoadBytesToSeries in the same statement.
std::string_view View(const QByteArray& bytes) {
    return std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size()));
}

// Title prefix for a series loaded from a file the user chose; the name from the file's last line
// is appended to it.
const QString kFileSeriesPrefix = QStringLiteral("Канал №??:  ");

}  // namespace

TrendChart::TrendChart(const common::Clock& clock, ArchiveHost& host, QObject* parent)
    : QObject(parent), clock_(clock), host_(host) {
    // Colours are set per index here and no other member changes them, so a channel keeps its
    // colour across mode changes.
    for (int i = 0; i < kTrendSeries; ++i) series_[static_cast<std::size_t>(i)].color = SeriesColor(i);
}

QColor TrendChart::SeriesColor(int i) {
    // The low byte is red: a hypothetical 0x123456 becomes red 0x56, green 0x34, blue 0x12.
    // Callers keep `i` within 0..kTrendSeries-1.
    const unsigned bgr = kSeriesColors[static_cast<std::size_t>(i)];
    return QColor(static_cast<int>(bgr & 0xFF), static_cast<int>((bgr >> 8) & 0xFF), static_cast<int>((bgr >> 16) & 0xFF));
}

QString TrendChart::DayTitle(const QDateTime& day) {
    // The default QLocale's short format is used, so the title follows the regional settings in
    // effect.
    return QStringLiteral("Тренды за ") + QLocale().toString(day.date(), QLocale::ShortFormat);
}

void TrendChart::StartChart(double axisMax) {
    trendDate_ = clock_.Now();
    title_ = DayTitle(trendDate_);
    for (int i = 0; i < kTrendSeries; ++i) {
        TrendSeriesState& s = series_[static_cast<std::size_t>(i)];
        s.name = host_.ChannelName(i);
        s.title = SeriesTitle(i, s.name);
        s.markers = false;
        s.width = kSeriesWidth;
    }
    // Widths were reset just above, so clearing the selection leaves no series drawn thick.
    hintSeries_ = -1;
    SetAxes(0, axisMax);
    // Applied before remembered, so the saved set matches what the chart first shows; any setting
    // other than exactly "true" is remembered as hidden.
    ApplyChannelVisibility();
    RememberVisibility();
}

void TrendChart::SetAxes(double minimum, double maximum) {
    struct Quantity {
        const char* title;
        double step;
        int decimals;  // "##0.00", "# ##0.0", "##0.0"
        bool grouped;
    };
    static const Quantity kQuantities[] = {
        {"Влажность, %", 0.01, 2, false},
        {"Плотность, кг/м3", 0.1, 1, true},
        {"Температура, град. С", 0.1, 1, false},
    };
    // An unknown quantity keeps title, step and format.
    if (controlValue_ >= 0 && controlValue_ < 3) {
        const Quantity& q = kQuantities[controlValue_];
        axis_.title = QString::fromUtf8(q.title);
        axis_.step = q.step;
        axis_.decimals = q.decimals;
        axis_.groupThousands = q.grouped;
    }
    // The range is set and LookChanged fires on every call, even for an unknown quantity.
    axis_.minimum = minimum;
    axis_.maximum = maximum;
    emit LookChanged();
}

QString TrendChart::SeriesTitle(int i, const QString& name) const {
    // `i` is zero-based but the title counts from one: i = 4 with name "A" gives "Канал №5:  A".
    return QStringLiteral("Канал №") + QString::number(i + 1) + QStringLiteral(":  ") + name;
}

void TrendChart::SetSeriesTitle(int i, const QString& name) {
    if (i < 0 || i >= kTrendSeries) return;
    TrendSeriesState& s = series_[static_cast<std::size_t>(i)];
    const QString title = SeriesTitle(i, name);
    // Every message retitles its series; the widget hears only of real changes.
    if (s.title == title && s.name == name) return;
    s.title = title;
    s.name = name;
    emit LookChanged();
}

void TrendChart::ApplyChannelVisibility() {
    for (int i = 0; i < kTrendSeries; ++i) {
        const QString setting = host_.ChannelVisible(i);
        // Comparisons are exact; a setting reading neither "true" nor "false", such as an empty
        // one, leaves that series' visibility as it is.
        if (setting == QLatin1String("true")) series_[static_cast<std::size_t>(i)].visible = true;
        if (setting == QLatin1String("false")) series_[static_cast<std::size_t>(i)].visible = false;
    }
    emit LookChanged();
}

void TrendChart::RememberVisibility() {
    for (int i = 0; i < kTrendSeries; ++i) savedVisible_[static_cast<std::size_t>(i)] = host_.ChannelVisible(i) == QLatin1String("true");
}

void TrendChart::AddPoint(int i, float x, float y) {
    // Only AddTrendPoint calls this, after checking `i`.
    std::vector<TrendPoint>& points = series_[static_cast<std::size_t>(i)].points;
    // Points stay in time order; a measurement stamped earlier than the last one goes in its place.
    auto at = points.end();
    if (!points.empty() && x < points.back().x) {
        // upper_bound puts the new point after every point with an equal X: with X values 10, 20,
        // 30 a new X of 20 goes to index 2, which PointAdded reports so the widget inserts at the
        // same place. In-order points skip the search and append.
        at = std::upper_bound(points.begin(), points.end(), x, [](float v, const TrendPoint& p) { return v < p.x; });
    }
    const auto index = static_cast<int>(at - points.begin());
    points.insert(at, TrendPoint{x, y});
    emit PointAdded(i, index);
}

void TrendChart::AddTrendPoint(const MeasurementRecord& record, int currentDay) {
    const int i = record.channel;
    // Points are kept only for today's live chart: a file or archive view, a channel out of range,
    // or a message stamped on a day other than `currentDay` adds nothing.
    if (i < 0 || i >= kTrendSeries || chartFromArchive_ || record.stamp.day != currentDay) return;
    // The other quantity's channel ("---" in its cell) adds nothing.
    std::optional<double> y;
    // `controlValue_` is zero-based while the loaders' q is one-based; an unknown value leaves y
    // empty.
    switch (controlValue_) {
        case 0: y = record.Moisture(); break;
        case 1: y = record.Density(); break;
        case 2: y = record.Temperature(); break;
        default: break;
    }
    if (!y) return;
    AddPoint(i, static_cast<float>(record.TimeOfDay()), static_cast<float>(*y));
}

void TrendChart::LoadBytesToSeries(std::string_view bytes, int i, int q, const QString& titlePrefix) {
    if (i < 0 || i >= kTrendSeries) return;
    TrendSeriesState& s = series_[static_cast<std::size_t>(i)];
    const int column = ValueColumn(q);
    std::vector<TrendPoint>& points = s.points;
    points.reserve(points.size() + bytes.size() / 56);
    bool ordered = true;
    bool anyLine = false;
    std::string_view lastName;
    // Every line counts toward the series name, even one whose time or value does not parse; only
    // parsed pairs become points.
    common::ScanDayFile(bytes, [&](const DayLine& line) {
        anyLine = true;
        lastName = line.Cell(0);
        if (column < 0) return;
        const std::optional<int> x = common::ParseDayTime(line.Cell(1));
        const std::optional<double> y = common::ParseDayNumber(line.Cell(column));
        if (!x || !y) return;
        const auto fx = static_cast<float>(*x);
        // Order is checked against what the vector already held, so a file whose times start
        // before the series' last point also triggers the sort.
        if (!points.empty() && fx < points.back().x) ordered = false;
        points.push_back(TrendPoint{fx, static_cast<float>(*y)});
    });
    if (!ordered) {
        // Runs only when a point arrived out of order; stable_sort keeps points with equal X in
        // the order read.
        std::stable_sort(points.begin(), points.end(), [](const TrendPoint& a, const TrendPoint& b) { return a.x < b.x; });
    }
    // With no lines the previous name and title stay; otherwise the title is the prefix plus the
    // last line's decoded first cell.
    if (anyLine) {
        s.name = common::DecodeDayCell(lastName);
        s.title = titlePrefix + s.name;
    }
    // Fires even when nothing was added, so the widget always reloads the whole series after a
    // load.
    emit SeriesReset(i);
    emit LookChanged();
}

bool TrendChart::LoadPathToSeries(const QString& path, int i, int q, const QString& titlePrefix) {
    const std::optional<QByteArray> bytes = common::ReadDayFile(path);
    // An unreadable file returns false before the series is touched; a readable one returns true
    // even with no usable lines.
    if (!bytes) return false;
    const std::size_t before = series_[static_cast<std::size_t>(i)].points.size();
    LoadBytesToSeries(View(*bytes), i, q, titlePrefix);
    // Logs only the points this file added, since loading appends to what the series held.
    qCDebug(lcTrends, "series %d: %zu points from %s", i + 1, series_[static_cast<std::size_t>(i)].points.size() - before,
            qPrintable(QDir::toNativeSeparators(path)));
    return true;
}

void TrendChart::LoadTodayToSeries(int i, int q) {
    // The result is dropped: a missing file for today just leaves the series as it was.
    LoadArchiveDayToSeries(clock_.Now().date(), i, q);
}

bool TrendChart::LoadArchiveDayToSeries(const QDate& date, int i, int q) {
    const QString path = common::DayFilePath(archivePath_, date.year(), date.month(), date.day(), i + 1);
    // An empty name gives the bare "Канал №N:  " prefix, to which the name read from the file is
    // appended.
    return LoadPathToSeries(path, i, q, SeriesTitle(i, {}));
}

bool TrendChart::LoadFileToChart(const QString& path, int q) {
    const std::optional<QByteArray> bytes = common::ReadDayFile(path);
    if (!bytes) return false;
    // Remembered only when leaving the live chart, so a second file does not overwrite the live
    // set with this view's forced one.
    if (!chartFromArchive_) RememberVisibility();
    host_.SetChannelVisible(0, QStringLiteral("true"));
    for (int i = 1; i < kTrendSeries; ++i) {
        host_.SetChannelVisible(i, QStringLiteral("false"));
        series_[static_cast<std::size_t>(i)].title = QStringLiteral("--");
    }
    ApplyChannelVisibility();
    // Cleared after the visibility change and before the load, so series 0 holds only this file's
    // points.
    ClearAll();
    // A free file's channel number is unknown.
    LoadBytesToSeries(View(*bytes), 0, q, kFileSeriesPrefix);
    return true;
}

bool TrendChart::ShowFileTrends(const QString& path) {
    // A file that cannot be read changes nothing: an archive day on show stays an archive day.
    if (!LoadFileToChart(path, controlValue_ + 1)) return false;
    chartFromArchive_ = true;
    chartFile_ = path;
    // With no archive day set, a quantity change reloads the file rather than a day.
    archiveDay_.reset();
    title_ = QStringLiteral("Архив трендов из файла: ") + QDir::toNativeSeparators(path);
    emit LookChanged();
    return true;
}

void TrendChart::ClearAll() {
    for (int i = 0; i < kTrendSeries; ++i) {
        // Swapping with an empty temporary releases the storage, which clear() would keep.
        std::vector<TrendPoint>().swap(series_[static_cast<std::size_t>(i)].points);
        emit SeriesReset(i);
    }
}

void TrendChart::ShowTodayTrends(bool keepTime) {
    ClearAll();
    const int q = controlValue_ + 1;
    for (int i = 0; i < kTrendSeries; ++i) {
        TrendSeriesState& s = series_[static_cast<std::size_t>(i)];
        s.name = host_.ChannelName(i);
        s.title = SeriesTitle(i, s.name);
        LoadTodayToSeries(i, q);
    }
    for (int i = 0; i < kTrendSeries; ++i) {
        // The saved set goes back into the host and is stored before being applied, undoing a file
        // view's single visible series.
        host_.SetChannelVisible(i, savedVisible_[static_cast<std::size_t>(i)] ? QStringLiteral("true") : QStringLiteral("false"));
    }
    host_.StoreChannelVisibility();
    ApplyChannelVisibility();
    const QDateTime now = clock_.Now();
    title_ = DayTitle(now);
    // Without keepTime the time is cut to midnight: at 14:37 the trend date becomes today at
    // 00:00.
    trendDate_ = keepTime ? now : QDateTime(now.date(), QTime(0, 0));
    chartFromArchive_ = false;
    emit LookChanged();
}

void TrendChart::ClickSeries(int i) {
    if (i < 0 || i >= kTrendSeries) return;
    for (TrendSeriesState& s : series_) s.width = kSeriesWidth;
    // Clicking the selected series again deselects it: clicks on 4 then 4 leave -1, clicks on 4
    // then 7 select 7.
    if (i == hintSeries_) {
        hintSeries_ = -1;
    } else {
        series_[static_cast<std::size_t>(i)].width = kSelectedSeriesWidth;
        hintSeries_ = i;
    }
    emit LookChanged();
}

void TrendChart::ClickLegend() {
    // Each series flips its own flag; StartChart sets them all false, so they flip together.
    for (TrendSeriesState& s : series_) s.markers = !s.markers;
    emit LookChanged();
}

QString TrendChart::HintCaption() const {
    return hintSeries_ < 0 ? QString() : series_[static_cast<std::size_t>(hintSeries_)].name;
}

QString TrendChart::HintText(double y) const {
    // The unit follows the current quantity; an unknown quantity gets the number alone.
    switch (controlValue_) {
    case 0: return common::FormatGeneral(y, 4) + QStringLiteral(" %");
    case 1: return common::FormatGeneral(y, 5) + QStringLiteral(" кг/м3");
    case 2: return common::FormatGeneral(y, 4) + QStringLiteral(" град. С");
    default: return common::FormatGeneral(y, 4);
    }
}

}  // namespace qv8t::meterview
