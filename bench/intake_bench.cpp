// The display client's intake: relayed frames as pollsrv sends them, fed through the frame
// assembler, the decoding and checks, both tables (with the models' change notifications, the
// number formatting and a view attached to each) and the indicators; BM_Intake without the
// archive and chart, BM_IntakeArchived with them (each message appended to its day file, opened
// and closed on a real file, and a point on the chart shown by its widget; redraws are the event
// loop's and not counted). Reports frames per second.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QDate>
#include <QTemporaryDir>
#include <QTableView>

#include "qv8t/common/regional.h"
#include "silentprompt.h"
#include "meterclient.h"
#include "tablepictures.h"
#include "trendchartview.h"
#include "provision.h"
#include "qv8t/common/clock.h"
#include "qv8t/common/prompt.h"
#include "qv8t/common/settingsstore.h"
#include "qv8t/common/text1251.h"
#include "qv8t/protocol/frame.h"

namespace {

using namespace qv8t;

// One second of a full system: 30 channels, each a moisture measurement with its own values,
// stamped with `date`.
QByteArray OneRound(int round, const QDate& date) {
    QByteArray stream;
    for (int i = 0; i < meterview::kChannelCount; ++i) {
        protocol::Bytes b(78, 0);
        b[0] = 255;
        b[1] = 52;
        b[2] = 7;
        b[4] = static_cast<std::uint8_t>(i);
        const int main = 1000 + (round * 37 + i * 101) % 3000;
        b[24] = static_cast<std::uint8_t>(main >> 8);
        b[25] = static_cast<std::uint8_t>(main & 0xFF);
        b[35] = static_cast<std::uint8_t>(200 + i);
        b[47] = static_cast<std::uint8_t>(round);
        b[58] = 0x41;
        b[62] = static_cast<std::uint8_t>(round % 60);
        b[63] = 10;
        b[64] = 12;
        b[65] = static_cast<std::uint8_t>(date.day());
        b[66] = static_cast<std::uint8_t>(date.month());
        b[67] = static_cast<std::uint8_t>(date.year() - 2000);
        const QByteArray name = common::ToCp1251(QStringLiteral("Канал %1").arg(i + 1)).leftJustified(10, ' ');
        for (int k = 0; k < 10; ++k) b[68 + static_cast<std::size_t>(k)] = static_cast<std::uint8_t>(name[k]);
        const std::string frame = protocol::EncodeFrame(b);
        stream.append(frame.data(), static_cast<qsizetype>(frame.size()));
    }
    return stream;
}

void RunIntake(benchmark::State& state, bool archived) {
    QTemporaryDir dir;
    common::SettingsStore settings(meterview::schema::kRootKey, dir.path());
    common::SettingsStore users(meterview::schema::kUsersRootKey, dir.path());
    meterview::FirstConfiguration config = meterview::FirstConfiguration::Defaults();
    config.archivePath = dir.filePath(QStringLiteral("archive"));
    config.adminLogin = QStringLiteral("admin");
    config.adminPassword = QStringLiteral("secret");
    meterview::WriteConfiguration(settings, users, config);
    bench::SilentPrompt prompt;
    common::SystemClock clock;
    meterview::MeterClient client(settings, users, prompt, clock);
    client.SetTablePictures({meterview::FlagIcon(), meterview::imgSandClock()});
    if (client.Start()) {
        state.SkipWithError("start-up failed");
        return;
    }
    QTableView shortView, detailedView;  // the views take every change notification
    shortView.setModel(client.SmallTableInfo());
    detailedView.setModel(client.SystemSvodGrid());
    std::unique_ptr<meterview::TrendChartView> chart;
    if (archived) {
        chart = std::make_unique<meterview::TrendChartView>(client.Trends());
    } else {
        client.SetMeasurementSink(nullptr);
    }
    // Today's date, so that the chart and the channel page take the measurements too.
    const QDate date = archived ? QDate::currentDate() : QDate(2024, 3, 15);
    std::vector<QByteArray> rounds;
    for (int r = 0; r < 60; ++r) rounds.push_back(OneRound(r, date));
    // TCP hands the stream over in reads of about this size.
    const qsizetype kRead = static_cast<qsizetype>(state.range(0));
    std::size_t r = 0;
    for (auto _ : state) {
        const QByteArray& stream = rounds[r++ % rounds.size()];
        for (qsizetype at = 0; at < stream.size(); at += kRead) client.FeedBytes(stream.mid(at, kRead));
    }
    state.SetItemsProcessed(state.iterations() * meterview::kChannelCount);
    state.counters["frames/s"] = benchmark::Counter(static_cast<double>(state.iterations() * meterview::kChannelCount),
                                                    benchmark::Counter::kIsRate);
}
void BM_Intake(benchmark::State& state) { RunIntake(state, false); }
BENCHMARK(BM_Intake)->Arg(1460)->Arg(64)->Unit(benchmark::kMicrosecond);
void BM_IntakeArchived(benchmark::State& state) { RunIntake(state, true); }
BENCHMARK(BM_IntakeArchived)->Arg(1460)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    qv8t::common::PinRegionalSettings();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
