#include <gtest/gtest.h>

#include <QApplication>
#include <QMouseEvent>
#include <QPrinter>

#include "rig.h"
#include "tbaloonlabel.h"
#include "trendchartview.h"

namespace qv8t::meterview::test {
namespace {

QString U(const char* text) { return QString::fromUtf8(text); }

struct ViewRig : Rig {
    ViewRig() {
        view.resize(1000, 700);
        view.show();  // the plot takes its size from the shown window
        chart.SetControlValue(0);
        chart.SetAxes(0, 20);
        view.replot();
    }
    // Widget pixel of a point of the chart.
    QPoint At(double seconds, double value) const {
        return QPoint(static_cast<int>(view.xAxis->coordToPixel(seconds)), static_cast<int>(view.yAxis->coordToPixel(value)));
    }
    TrendChartView view{chart};
};

TEST(TrendChartView, DrawsWhatTheChartHolds) {
    ViewRig rig;
    rig.chart.SetSeriesTitle(2, U("Канал3    "));
    rig.Measure(2, Moisture("08:00:00", "12,5"));
    rig.Measure(2, Moisture("09:00:00", "13,5"));
    QCPGraph* g = rig.view.Graph(2);
    ASSERT_EQ(g->dataCount(), 2);
    EXPECT_EQ(g->data()->at(1)->key, 9 * 3600);
    EXPECT_FLOAT_EQ(static_cast<float>(g->data()->at(1)->value), 13.5f);
    EXPECT_EQ(g->name(), U("Канал №3:  Канал3    "));
    EXPECT_EQ(g->pen().color(), TrendChart::SeriesColor(2));
    EXPECT_EQ(g->pen().width(), 3);
    EXPECT_EQ(rig.view.yAxis->label(), U("Влажность, %"));
    EXPECT_EQ(rig.view.xAxis->label(), U("Время"));
    EXPECT_EQ(rig.view.xAxis->range().lower, 0);
    EXPECT_EQ(rig.view.xAxis->range().upper, 86399);

    // Emptied and reloaded with the logic.
    rig.chart.ClearAll();
    EXPECT_EQ(g->dataCount(), 0);
}

TEST(TrendChartView, ClickSelectsAndTheBalloonShowsTheValue) {
    ViewRig rig;
    rig.chart.SetSeriesTitle(2, U("Канал3    "));
    rig.Measure(2, Moisture("08:00:00", "10"));
    rig.Measure(2, Moisture("16:00:00", "10"));
    rig.view.replot();
    const QPoint onLine = rig.At(12 * 3600, 10);
    const QPoint away = rig.At(12 * 3600, 15);

    // Nothing selected: no balloon.
    rig.view.MouseMoveAt(onLine);
    EXPECT_FALSE(rig.view.HintLabel()->isVisible());

    rig.view.ClickAt(onLine);
    EXPECT_EQ(rig.chart.HintSeries(), 2);
    EXPECT_EQ(rig.view.Graph(2)->pen().width(), 8);
    rig.view.MouseMoveAt(onLine);
    TBaloonLabel* label = rig.view.HintLabel();
    ASSERT_TRUE(label->isVisible());
    EXPECT_EQ(label->text(), U("Канал3    "));
    EXPECT_EQ(label->BaloonText(), U("10 %"));
    EXPECT_EQ(label->geometry().bottomRight(), onLine);  // the tail's tip at the pointer

    rig.view.MouseMoveAt(away);
    EXPECT_FALSE(label->isVisible());

    // Clicking the selected series again ends the selection.
    rig.view.ClickAt(onLine);
    EXPECT_EQ(rig.chart.HintSeries(), -1);
    EXPECT_EQ(rig.view.Graph(2)->pen().width(), 3);

    // A click on the legend shows the point markers.
    rig.view.ClickAt(rig.view.legend->outerRect().center());
    EXPECT_EQ(rig.view.Graph(0)->scatterStyle().shape(), QCPScatterStyle::ssSquare);
}

void Mouse(QWidget& w, QEvent::Type type, const QPoint& pos, Qt::MouseButtons buttons) {
    QMouseEvent event(type, QPointF(pos), w.mapToGlobal(QPointF(pos)), Qt::LeftButton, buttons, Qt::NoModifier);
    QApplication::sendEvent(&w, &event);
}

void Drag(QWidget& w, const QPoint& from, const QPoint& to) {
    Mouse(w, QEvent::MouseButtonPress, from, Qt::LeftButton);
    Mouse(w, QEvent::MouseMove, (from + to) / 2, Qt::LeftButton);
    Mouse(w, QEvent::MouseMove, to, Qt::LeftButton);
    Mouse(w, QEvent::MouseButtonRelease, to, Qt::NoButton);
}

TEST(TrendChartView, RectangleZoomAndBack) {
    ViewRig rig;
    // Dragged to the right and down: the rectangle's times and values fill the chart.
    Drag(rig.view, rig.At(6 * 3600, 15), rig.At(12 * 3600, 5));
    EXPECT_NEAR(rig.view.xAxis->range().lower, 6 * 3600, 300);
    EXPECT_NEAR(rig.view.xAxis->range().upper, 12 * 3600, 300);
    EXPECT_NEAR(rig.view.yAxis->range().lower, 5, 0.2);
    EXPECT_NEAR(rig.view.yAxis->range().upper, 15, 0.2);

    // Titles, clicks and new points keep the zoom.
    rig.chart.SetSeriesTitle(1, "x");
    rig.chart.ClickLegend();
    rig.Measure(1, Moisture("08:00:00", "12"));
    EXPECT_NEAR(rig.view.yAxis->range().upper, 15, 0.2);

    // Dragged to the left: the whole day and the quantity's range again.
    Drag(rig.view, rig.At(10 * 3600, 12), rig.At(8 * 3600, 10));
    EXPECT_EQ(rig.view.xAxis->range().lower, 0);
    EXPECT_EQ(rig.view.xAxis->range().upper, 86399);
    EXPECT_EQ(rig.view.yAxis->range().upper, 20);

    // A new axis set-up takes its range.
    Drag(rig.view, rig.At(6 * 3600, 15), rig.At(12 * 3600, 5));
    rig.chart.SetControlValue(1);
    rig.chart.SetAxes(0, 2000);
    EXPECT_EQ(rig.view.yAxis->range().upper, 2000);
    EXPECT_EQ(rig.view.yAxis->label(), U("Плотность, кг/м3"));
}

TEST(TrendChartView, PrintsToPdf) {
    ViewRig rig;
    rig.Measure(0, Moisture("08:00:00", "10"));
    QTemporaryDir dir;
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(dir.path() + "/chart.pdf");
    rig.view.PrintTo(printer);
    const QByteArray pdf = FileBytes(dir.path() + "/chart.pdf");
    EXPECT_TRUE(pdf.startsWith("%PDF"));
    EXPECT_GT(pdf.size(), 2000);
}

}  // namespace
}  // namespace qv8t::meterview::test
