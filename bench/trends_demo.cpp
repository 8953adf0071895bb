// The trends chart on a full simulated day, in a window, for looking at it:
//   trends_demo --day-dir DIR [--state day|zoom|hint] [--seconds N] [--pdf FILE]
// shows the chart for N seconds (default 10) in the given state; --pdf prints it to FILE and ends.
#include <QApplication>
#include <QLocale>
#include <QPrinter>
#include <QTimer>

#include "qv8t/common/regional.h"
#include "archivehost.h"
#include "fullday.h"
#include "qv8t/common/clock.h"
#include "tbaloonlabel.h"
#include "trendchart.h"
#include "trendchartview.h"

namespace {

using namespace qv8t;

const QDate kDay = bench::kFullDay;


}  // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    qv8t::common::PinRegionalSettings();
    QString dayDir, state = "day", pdf;
    int seconds = 10;
    for (int k = 1; k + 1 < argc; k += 2) {
        const QString name = argv[k], value = QString::fromLocal8Bit(argv[k + 1]);
        if (name == "--day-dir") dayDir = value;
        if (name == "--state") state = value;
        if (name == "--seconds") seconds = value.toInt();
        if (name == "--pdf") pdf = value;
    }
    if (dayDir.isEmpty() || !bench::WriteFullDay(dayDir, kDay)) return 1;

    bench::FullDayClock clock;
    bench::FullDayHost host;
    meterview::TrendChart chart(clock, host);
    chart.SetArchivePath(dayDir);
    chart.SetControlValue(0);
    chart.SetAxes(0, 20);
    chart.RememberVisibility();
    meterview::TrendChartView view(chart);
    view.setWindowTitle(QStringLiteral("Тренды"));
    view.resize(1260, 980);
    view.move(10, 10);
    view.show();
    chart.ShowTodayTrends();
    view.replot();

    if (state == "zoom" || state == "hint") {
        view.xAxis->setRange(10 * 3600, 11 * 3600);
        view.yAxis->setRange(9, 15);
        view.replot();
    }
    if (state == "hint") {
        // Channel 7 selected, the pointer on its line at 10:30.
        const double x = 10.5 * 3600;
        const auto& points = chart.Series(6).points;
        const auto it = std::lower_bound(points.begin(), points.end(), static_cast<float>(x),
                                         [](const meterview::TrendPoint& p, float v) { return p.x < v; });
        const QPoint at(static_cast<int>(view.xAxis->coordToPixel(it->x)), static_cast<int>(view.yAxis->coordToPixel(it->y)));
        view.ClickAt(at);
        view.replot();
        view.MouseMoveAt(at);
    }
    if (!pdf.isEmpty()) {
        QPrinter printer(QPrinter::HighResolution);
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setPageOrientation(QPageLayout::Landscape);
        printer.setOutputFileName(pdf);
        view.PrintTo(printer);
        return 0;
    }
    QTimer::singleShot(seconds * 1000, &app, &QApplication::quit);
    return app.exec();
}
