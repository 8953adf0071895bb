/*
 * Tests TrendChart wired with DayArchive on fakes by Rig. Rig::Measure feeds the chart the way the
 * main window does, passing the archive's current day. The cases cover axis settings per quantity,
 * which measurements become live points, time order on insertion, loading day files per quantity,
 * switching to a file view and back, click selection and hint texts, and series colours. Live
 * measurements are stamped 9 June 2012 unless a day is given.
 */
#include <gtest/gtest.h>

#include "rig.h"

namespace qv8t::meterview::test {
namespace {

QString U(const char* text) { return QString::fromUtf8(text); }

// The PointAdded signals of a chart: (series, position).
struct AddedPoints {
    // Records each PointAdded signal as (series, position) in the order emitted.
    explicit AddedPoints(TrendChart& chart) {
        QObject::connect(&chart, &TrendChart::PointAdded, [this](int i, int index) { seen.emplace_back(i, index); });
    }
    std::vector<std::pair<int, int>> seen;
};

// Flattens a series to (x, y) pairs so whole series compare with a single EXPECT_EQ.
std::vector<std::pair<float, float>> Points(const TrendChart& chart, int i) {
    std::vector<std::pair<float, float>> out;
    for (const TrendPoint& p : chart.Series(i).points) out.emplace_back(p.x, p.y);
    return out;
}

TEST(TrendChart, AxesPerQuantity) {
    struct Case {
        int controlValue;
        const char* title;
        double step;
        int decimals;
        bool grouped;
    };
    // All cases run in turn on one rig. The unknown value 7 expects case 2's settings, so
    // reordering the cases breaks it. Each maximum of 40 + controlValue differs, which shows every
    // call took effect.
    const Case cases[] = {
        {0, "Влажность, %", 0.01, 2, false},
        {1, "Плотность, кг/м3", 0.1, 1, true},
        {2, "Температура, град. С", 0.1, 1, false},
        {7, "Температура, град. С", 0.1, 1, false},  // unknown: keeps what the last call set
    };
    Rig rig;
    for (const Case& c : cases) {
        rig.chart.SetControlValue(c.controlValue);
        rig.chart.SetAxes(0, 40 + c.controlValue);
        const ValueAxis& a = rig.chart.Axis();
        EXPECT_EQ(a.title, U(c.title)) << c.controlValue;
        EXPECT_DOUBLE_EQ(a.step, c.step);
        EXPECT_EQ(a.decimals, c.decimals);
        EXPECT_EQ(a.groupThousands, c.grouped);
        EXPECT_EQ(a.minimum, 0);
        EXPECT_EQ(a.maximum, 40 + c.controlValue);
    }
}

TEST(TrendChart, LivePointsPerQuantity) {
    struct Case {
        int controlValue;
        std::vector<std::pair<float, float>> moistureChannel, densityChannel;
    };
    // x is seconds since midnight: 08:05:09 gives 8×3600 + 5×60 + 9 = 29109.
    const float t1 = 8 * 3600 + 5 * 60 + 9;
    // With control value 2, the points are T2 divided by 10: Moisture's 220 gives 22 and Density's
    // 235 gives 23.5.
    const Case cases[] = {
        {0, {{t1, 12.34f}}, {}},               // a density channel adds no moisture point
        {1, {}, {{t1 + 1, 1234.5f}}},
        {2, {{t1, 22.0f}}, {{t1 + 1, 23.5f}}},  // temperature: every measurement
        {3, {}, {}},
    };
    for (const Case& c : cases) {
        Rig rig;
        rig.chart.SetControlValue(c.controlValue);
        AddedPoints added(rig.chart);
        rig.Measure(2, Moisture("08:05:09", "12,34"));
        rig.Measure(4, Density("08:05:10", "1234,5"));
        rig.Measure(2, Moisture("08:05:11", "12,35"), 8);  // another day of the month: no point
        EXPECT_EQ(Points(rig.chart, 2), c.moistureChannel) << c.controlValue;
        EXPECT_EQ(Points(rig.chart, 4), c.densityChannel) << c.controlValue;
        // Each added point emits exactly one signal.
        EXPECT_EQ(added.seen.size(), c.moistureChannel.size() + c.densityChannel.size());
    }
    // An archive day or a file on show takes no live points.
    Rig rig;
    rig.chart.SetChartFromArchive(true);
    rig.Measure(2, Moisture("08:05:09", "12,34"));
    EXPECT_TRUE(rig.chart.Series(2).points.empty());
}

TEST(TrendChart, PointsStayInTimeOrder) {
    Rig rig;
    rig.Measure(0, Moisture("10:00:00", "1"));
    rig.Measure(0, Moisture("12:00:00", "3"));
    AddedPoints added(rig.chart);
    rig.Measure(0, Moisture("11:00:00", "2"));
    // 10:00, 11:00 and 12:00 are 36000, 39600 and 43200 seconds. The late 11:00 point lands
    // between the others, at position 1 of series 0.
    EXPECT_EQ(Points(rig.chart, 0), (std::vector<std::pair<float, float>>{{36000, 1}, {39600, 2}, {43200, 3}}));
    EXPECT_EQ(added.seen, (std::vector<std::pair<int, int>>{{0, 1}}));
}

TEST(TrendChart, TodaysFilesLoadPerQuantity) {
    Rig rig;
    const QByteArray header = common::DayFileLine(DetailedHeaders());
    // The last chunk has too few cells and no line end, so no loader may turn it into a point.
    WriteBytes(rig.DayPath(7), header + Line(U("Первое    "), "08:00:00", "12,5", "---", "20") +
                                   Line(U("Второе    "), "07:00:00", "---", "1500", "21,5") +
                                   Line(U("Третье    "), "09:00:00", "13", "---", "-") + "x\t10:00:00\t1\t5\t");
    struct Case {
        int q;
        std::vector<std::pair<float, float>> points;
    };
    // As these cases show, q picks the column: 1 is moisture, 2 is density, 3 is T2. The series
    // title comes from the name on the file's last complete line.
    const Case cases[] = {
        {1, {{28800, 12.5f}, {32400, 13.0f}}},
        {2, {{25200, 1500.0f}}},
        {3, {{25200, 21.5f}, {28800, 20.0f}}},  // sorted by time; "-" is no number
    };
    for (const Case& c : cases) {
        // Loaders append, so the series is cleared before each case.
        rig.chart.ClearAll();
        rig.chart.LoadTodayToSeries(6, c.q);
        EXPECT_EQ(Points(rig.chart, 6), c.points) << c.q;
        EXPECT_EQ(rig.chart.Series(6).title, U("Канал №7:  Третье    "));
    }
    // Loaders append; a missing file adds nothing and says so.
    rig.chart.LoadTodayToSeries(6, 3);
    // The final loop case left 2 T2 points, and loading again appends 2 more.
    EXPECT_EQ(rig.chart.Series(6).points.size(), 4u);
    rig.chart.LoadTodayToSeries(8, 1);
    EXPECT_TRUE(rig.chart.Series(8).points.empty());
    // No file exists for the 8th, so this returns false. The 9th's file exists, so this returns
    // true.
    EXPECT_FALSE(rig.chart.LoadArchiveDayToSeries(QDate(2012, 6, 8), 6, 1));
    EXPECT_TRUE(rig.chart.LoadArchiveDayToSeries(QDate(2012, 6, 9), 6, 1));
}

TEST(TrendChart, FileViewAndBack) {
    Rig rig;
    rig.host.visible[3] = "false";
    rig.chart.RememberVisibility();
    rig.chart.ApplyChannelVisibility();
    rig.Measure(2, Moisture("08:00:00", "12,5"));
    rig.Measure(2, Moisture("08:00:01", "12,6"));
    const QString file = rig.DayPath(3);

    // An unreadable file changes nothing.
    const auto before = Points(rig.chart, 2);
    EXPECT_FALSE(rig.chart.ShowFileTrends(rig.dir.path() + "/missing.mes"));
    EXPECT_EQ(Points(rig.chart, 2), before);
    EXPECT_FALSE(rig.chart.ChartFromArchive());

    ASSERT_TRUE(rig.chart.ShowFileTrends(file));
    EXPECT_TRUE(rig.chart.ChartFromArchive());
    EXPECT_EQ(rig.chart.Title(), U("Архив трендов из файла: ") + QDir::toNativeSeparators(file));
    EXPECT_EQ(rig.chart.Series(0).title, U("Канал №??:  Канал3    "));
    EXPECT_EQ(Points(rig.chart, 0).size(), 2u);
    EXPECT_TRUE(rig.chart.Series(0).visible);
    for (int i = 1; i < kTrendSeries; ++i) {
        EXPECT_FALSE(rig.chart.Series(i).visible) << i;
        EXPECT_EQ(rig.chart.Series(i).title, "--");
        EXPECT_TRUE(rig.chart.Series(i).points.empty());
    }
    // While it is shown, live measurements add no points but still title their series.
    rig.Measure(2, Moisture("08:00:02", "12,7"));
    rig.chart.SetSeriesTitle(2, U("Канал3    "));
    EXPECT_TRUE(rig.chart.Series(2).points.empty());
    EXPECT_EQ(rig.chart.Series(2).title, U("Канал №3:  Канал3    "));

    // A second file keeps the visibility remembered before the first.
    ASSERT_TRUE(rig.chart.ShowFileTrends(file));

    rig.chart.ShowTodayTrends();
    EXPECT_FALSE(rig.chart.ChartFromArchive());
    EXPECT_EQ(rig.chart.Title(), U("Тренды за 09.06.2012"));
    EXPECT_EQ(rig.chart.TrendDate(), QDateTime(QDate(2012, 6, 9), QTime(0, 0)));
    // Today's file now holds three rows of channel 3, so all three come back. Series 0's file
    // points are gone.
    EXPECT_EQ(Points(rig.chart, 2).size(), 3u);
    EXPECT_TRUE(rig.chart.Series(0).points.empty());
    for (int i = 0; i < kTrendSeries; ++i) EXPECT_EQ(rig.chart.Series(i).visible, i != 3) << i;
    EXPECT_EQ(rig.host.stored.at(3), "false");
    EXPECT_EQ(rig.host.stored.at(0), "true");
}

TEST(TrendChart, ClickSelectionAndHints) {
    Rig rig;
    rig.chart.SetSeriesTitle(4, U("Печь 5    "));
    rig.chart.ClickSeries(4);
    EXPECT_EQ(rig.chart.HintSeries(), 4);
    EXPECT_EQ(rig.chart.Series(4).width, kSelectedSeriesWidth);
    EXPECT_EQ(rig.chart.HintCaption(), U("Печь 5    "));
    rig.chart.ClickSeries(2);
    EXPECT_EQ(rig.chart.HintSeries(), 2);
    EXPECT_EQ(rig.chart.Series(4).width, kSeriesWidth);
    EXPECT_EQ(rig.chart.Series(2).width, kSelectedSeriesWidth);
    // Clicking the series already selected clears the selection, which HintSeries reports as -1.
    rig.chart.ClickSeries(2);  // the selected one again: no selection, no hint
    EXPECT_EQ(rig.chart.HintSeries(), -1);
    EXPECT_EQ(rig.chart.Series(2).width, kSeriesWidth);

    // Each legend click toggles markers on every series.
    rig.chart.ClickLegend();
    EXPECT_TRUE(rig.chart.Series(0).markers);
    EXPECT_TRUE(rig.chart.Series(29).markers);
    rig.chart.ClickLegend();
    EXPECT_FALSE(rig.chart.Series(0).markers);

    struct Case {
        int controlValue;
        float y;
        const char* text;
    };
    // Hint texts use a comma as the decimal mark and a unit chosen by the control value. For
    // example, 12.3456 at control value 0 shows as "12,35 %".
    for (const Case& c : {Case{0, 12.34f, "12,34 %"}, Case{0, 12.3456f, "12,35 %"}, Case{1, 1234.56f, "1234,6 кг/м3"},
                          Case{2, 21.5f, "21,5 град. С"}, Case{2, -5.25f, "-5,25 град. С"}}) {
        rig.chart.SetControlValue(c.controlValue);
        EXPECT_EQ(rig.chart.HintText(c.y), U(c.text)) << c.text;
    }
}

TEST(TrendChart, SeriesColoursFromTheWindowsValues) {
    // Each series index has a fixed colour. These four indices pin its start, end and two points
    // between.
    EXPECT_EQ(TrendChart::SeriesColor(0), QColor(0xFF, 0x80, 0x80));
    EXPECT_EQ(TrendChart::SeriesColor(6), QColor(0xFF, 0x00, 0x00));
    EXPECT_EQ(TrendChart::SeriesColor(27), QColor(0xF1, 0xE0, 0x0C));
    EXPECT_EQ(TrendChart::SeriesColor(29), QColor(0x00, 0x40, 0x80));
}

}  // namespace
}  // namespace qv8t::meterview::test
