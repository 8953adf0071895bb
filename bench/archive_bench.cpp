// The archive and trends chart on a full day (30 channels x 86,400 measurements, ~142 MiB of day
// files): cold start (the start-up loaders filling the 30 series and the channel grid, each in a
// fresh process so its peak memory is the program's), next to a plain build of the same (QString
// splitting, QLocale::toDouble, a QTableWidget, points added one by one); a live frame (a point on
// every series, then a redraw); a rectangle zoom; measurements through tables, archive append and
// chart points; printing the full-day chart to PDF.
//
// archive_bench [--day-dir DIR] [benchmark options]   (DIR keeps the generated day between runs)
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QLocale>
#include <QPrinter>
#include <QProcess>
#include <QStringDecoder>
#include <QTableWidget>
#include <QTemporaryDir>
#include <sys/resource.h>
#include <time.h>

#include <cstdio>
#include <memory>

#include "silentprompt.h"
#include "archivehost.h"
#include "dayarchive.h"
#include "fullday.h"
#include "qv8t/common/clock.h"
#include "qv8t/common/daygridmodel.h"
#include "qv8t/common/gridmodel.h"
#include "qv8t/common/prompt.h"
#include "qv8t/common/regional.h"
#include "trendchart.h"
#include "trendchartview.h"

namespace {

using namespace qv8t;

const QDate kDay = bench::kFullDay;
QString g_dayDir;
QString g_self;


// The client's archive and chart as the main window holds them.
struct Client {
    explicit Client(const QString& archivePath) {
        archive.SetArchivePath(archivePath);
        chart.SetControlValue(0);
        chart.SetAxes(0, 20);
        chart.RememberVisibility();
        view.resize(1280, 900);
        view.show();
    }
    bench::FullDayClock clock;
    bench::SilentPrompt prompt;
    bench::FullDayHost host;
    meterview::TrendChart chart{clock, host};
    common::DayGridModel grid{meterview::DetailedHeaders(), 2};
    meterview::DayArchive archive{clock, prompt, host, chart, grid};
    common::GridModel detailed{30, meterview::DetailedHeaders(), 2};
    meterview::TrendChartView view{chart};
};

double CpuSeconds() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + t.tv_nsec / 1e9;
}

long PeakKiB() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

// Child process: one cold start; prints "<load seconds> <first frame seconds> <peak KiB> <grid rows>
// <load CPU seconds>".
int ColdStart(const QString& variant) {
    QElapsedTimer timer;
    double load = 0;
    double frame = 0;
    if (variant == "scanner") {
        Client client(g_dayDir);
        timer.start();
        const double cpu = CpuSeconds();
        client.archive.ShowTodayOnChannelPage();
        client.chart.ShowTodayTrends();
        load = timer.nsecsElapsed() / 1e9;
        const double loadCpu = CpuSeconds() - cpu;
        timer.restart();
        client.view.replot(QCustomPlot::rpImmediateRefresh);
        frame = timer.nsecsElapsed() / 1e9;
        std::printf("%.4f %.4f %ld %d %.4f\n", load, frame, PeakKiB(), client.grid.RowCount(), loadCpu);
        return 0;
    }
    // The plain way: decode whole files, split into QStrings, convert with the locale, one
    // QTableWidgetItem per cell, one point at a time.
    QCustomPlot plot;
    plot.resize(1280, 900);
    plot.show();
    plot.xAxis->setRange(0, 86399);
    plot.yAxis->setRange(0, 20);
    for (int i = 0; i < 30; ++i) plot.addGraph()->setPen(QPen(meterview::TrendChart::SeriesColor(i), 3));
    QTableWidget table(1, 10);
    timer.start();
    const double cpu = CpuSeconds();
    const QLocale locale;
    for (int i = 0; i < 30; ++i) {
        QFile file(common::DayFilePath(g_dayDir, kDay.year(), kDay.month(), kDay.day(), i + 1));
        if (!file.open(QIODevice::ReadOnly)) return 1;
        QStringDecoder decoder("windows-1251");
        const QString text = decoder.decode(file.readAll());
        const QStringList lines = text.split(QStringLiteral("\r\n"));
        if (i == 0) table.setRowCount(static_cast<int>(lines.size()) - 2);
        for (qsizetype l = 1; l < lines.size(); ++l) {
            const QStringList cells = lines[l].split(u'\t');
            if (cells.size() < 10) continue;
            if (i == 0) {
                for (int c = 0; c < 10; ++c) table.setItem(static_cast<int>(l) - 1, c, new QTableWidgetItem(cells[c]));
            }
            bool ok = false;
            const double value = locale.toDouble(cells[3], &ok);
            if (!ok) continue;
            const QTime t = QTime::fromString(cells[1], QStringLiteral("hh:mm:ss"));
            plot.graph(i)->addData(t.msecsSinceStartOfDay() / 1000.0, value);
        }
    }
    load = timer.nsecsElapsed() / 1e9;
    const double loadCpu = CpuSeconds() - cpu;
    timer.restart();
    plot.replot(QCustomPlot::rpImmediateRefresh);
    frame = timer.nsecsElapsed() / 1e9;
    std::printf("%.4f %.4f %ld %d %.4f\n", load, frame, PeakKiB(), table.rowCount(), loadCpu);
    return 0;
}

void BM_ColdStart(benchmark::State& state, const char* variant) {
    for (auto _ : state) {
        QProcess child;
        child.start(g_self, {"--cold-start", variant, "--day-dir", g_dayDir});
        if (!child.waitForFinished(120000) || child.exitCode() != 0) {
            state.SkipWithError("cold start failed");
            return;
        }
        const QList<QByteArray> figures = child.readAllStandardOutput().trimmed().split(' ');
        if (figures.size() < 5) {
            state.SkipWithError("no figures");
            return;
        }
        state.SetIterationTime(figures[0].toDouble());
        state.counters["first_frame_ms"] = figures[1].toDouble() * 1000;
        state.counters["peak_MiB"] = figures[2].toDouble() / 1024;
        state.counters["grid_rows"] = figures[3].toDouble();
        state.counters["load_cpu_ms"] = figures[4].toDouble() * 1000;
    }
}
BENCHMARK_CAPTURE(BM_ColdStart, scanner, "scanner")->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK_CAPTURE(BM_ColdStart, plain, "plain")->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);

// A moisture measurement of channel i at second s of the day: 12,34 %, T1 21,5, T2 22, period 1234,
// CS1 12,3, CS2 45,6.
meterview::MeasurementRecord Record(int i, int s) {
    meterview::MeasurementRecord r;
    r.channel = i;
    r.name = QStringLiteral("Канал %1").arg(i + 1).leftJustified(10);
    r.stamp = {static_cast<std::uint8_t>(s % 60), static_cast<std::uint8_t>(s / 60 % 60), static_cast<std::uint8_t>(s / 3600),
               static_cast<std::uint8_t>(kDay.day()), static_cast<std::uint8_t>(kDay.month()),
               static_cast<std::uint8_t>(kDay.year() - 2000)};
    r.archivable = true;
    r.sensorAddress = i % 8 + 1;
    r.quantityType = protocol::kQuantityMoisture;
    r.mainValue = 1234;
    r.t1 = 215;
    r.t2 = 220;
    r.period1 = 1234;
    r.cs1 = 123;
    r.cs2 = 456;
    return r;
}

// One client holding the full day, shared by the frame, zoom and print benchmarks.
Client& FullDay() {
    static Client* client = [] {
        auto* c = new Client(g_dayDir);
        c->archive.ShowTodayOnChannelPage();
        c->chart.ShowTodayTrends();
        c->view.replot(QCustomPlot::rpImmediateRefresh);
        return c;
    }();
    return *client;
}

void BM_LiveFrame(benchmark::State& state) {
    Client& c = FullDay();
    c.view.xAxis->setRange(0, 86399);
    c.view.yAxis->setRange(0, 20);
    int n = 0;
    for (auto _ : state) {
        for (int i = 0; i < 30; ++i) {
            meterview::MeasurementRecord r = Record(i, 86399);
            r.mainValue = static_cast<std::uint16_t>(100 * (10 + (n++ % 7)));
            c.chart.AddTrendPoint(r, kDay.day());
        }
        c.view.replot(QCustomPlot::rpImmediateRefresh);
    }
}
BENCHMARK(BM_LiveFrame)->Unit(benchmark::kMillisecond);

void BM_Zoom(benchmark::State& state) {
    Client& c = FullDay();
    bool first = true;
    for (auto _ : state) {
        // Two different rectangles in turn, as a user zooms in and in again.
        c.view.xAxis->setRange(first ? 30000 : 36000, first ? 50000 : 39600);
        c.view.yAxis->setRange(first ? 6 : 9, first ? 18 : 14);
        c.view.replot(QCustomPlot::rpImmediateRefresh);
        first = !first;
    }
    c.view.xAxis->setRange(0, 86399);
    c.view.yAxis->setRange(0, 20);
}
BENCHMARK(BM_Zoom)->Unit(benchmark::kMillisecond);

void BM_PrintPdf(benchmark::State& state) {
    Client& c = FullDay();
    QTemporaryDir dir;
    for (auto _ : state) {
        QPrinter printer(QPrinter::HighResolution);
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setPageOrientation(QPageLayout::Landscape);
        printer.setOutputFileName(dir.path() + "/chart.pdf");
        c.view.PrintTo(printer);
    }
    state.counters["pdf_KiB"] = QFileInfo(dir.path() + "/chart.pdf").size() / 1024.0;
}
BENCHMARK(BM_PrintPdf)->Unit(benchmark::kMillisecond)->Iterations(3);

// Measurements of the 30 channels in turn: detailed row written, channel page row, archive line
// (open, append, close on a real file), chart point. Redraws are left to the event loop.
void BM_MeasurementsArchived(benchmark::State& state) {
    QTemporaryDir dir;
    Client c(dir.path());
    int n = 0;
    for (auto _ : state) {
        const int i = n % 30;
        const int s = n / 30 % 86400;
        const meterview::MeasurementRecord r = Record(i, s);
        const QStringList cells = meterview::DetailedCells(r);
        for (int col = 0; col < 10; ++col) c.detailed.SetText(i, col, cells[col]);
        c.archive.AddChannelPageRow(r, cells);
        c.archive.AppendArchiveRow(r, cells);
        c.chart.AddTrendPoint(r, kDay.day());
        ++n;
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_MeasurementsArchived)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    common::PinRegionalSettings();
    g_self = QCoreApplication::applicationFilePath();

    QString coldStart;
    std::vector<char*> rest{argv[0]};
    for (int k = 1; k < argc; ++k) {
        const QString arg = QString::fromLocal8Bit(argv[k]);
        if (arg == "--day-dir" && k + 1 < argc) {
            g_dayDir = QString::fromLocal8Bit(argv[++k]);
        } else if (arg == "--cold-start" && k + 1 < argc) {
            coldStart = QString::fromLocal8Bit(argv[++k]);
        } else {
            rest.push_back(argv[k]);
        }
    }
    if (!coldStart.isEmpty()) return ColdStart(coldStart);

    // The benchmark options first: --help and a mistyped option end the program (through exit())
    // before ~142 MiB are written.
    int restCount = static_cast<int>(rest.size());
    benchmark::Initialize(&restCount, rest.data());
    if (benchmark::ReportUnrecognizedArguments(restCount, rest.data())) return 2;

    // A static folder goes on every way out that runs exit() too, not only the return below.
    static std::unique_ptr<QTemporaryDir> temporary;
    if (g_dayDir.isEmpty()) {
        temporary = std::make_unique<QTemporaryDir>();
        g_dayDir = temporary->path();
    }
    std::fprintf(stderr, "full day in %s\n", qPrintable(g_dayDir));
    if (!bench::WriteFullDay(g_dayDir, kDay)) {
        std::fprintf(stderr, "cannot write the day files\n");
        return 1;
    }
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
