// What one user action that stores several values costs: `pollsrv --provision` (231 values) and
// "Применить" of the whole query list (180 values), against a store in a folder on the disk the
// benchmark runs from (a tmpfs /tmp would hide the syncs). "ValueByValue" stores the same values
// one Write each, as every caller did before the store took batches: each of them re-reads,
// rewrites and syncs the whole file.
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QDir>
#include <QTemporaryDir>

#include "silentprompt.h"
#include "pollserver.h"
#include "provision.h"
#include "qv8t/common/clock.h"
#include "qv8t/common/prompt.h"
#include "qv8t/common/serialline.h"
#include "qv8t/common/settingsstore.h"

namespace {

using namespace qv8t;

// A folder beside the benchmark, on a real disk.
QTemporaryDir StoreFolder() { return QTemporaryDir(QDir::current().filePath(QStringLiteral("settings_bench-XXXXXX"))); }

class NoLine : public common::SerialLine {
public:
    bool Open(const QString&, int) override { return false; }
    void Close() override {}
    bool IsOpen() const override { return false; }
    QByteArray Read(int) override { return {}; }
    qint64 Write(const QByteArray&) override { return -1; }
    void SetDataArrived(std::function<void()>) override {}
};
class NoLines : public common::SerialLineFactory {
public:
    std::unique_ptr<common::SerialLine> Create() override { return std::make_unique<NoLine>(); }
};
void ProvisionBatch(benchmark::State& state) {
    const QTemporaryDir dir = StoreFolder();
    common::SettingsStore store(pollsrv::kRootKey, dir.path());
    const auto config = pollsrv::QuerrySettings::Defaults();
    for (auto _ : state) {
        if (!pollsrv::WriteConfiguration(store, config)) state.SkipWithError("store not written");
    }
    state.counters["values"] = double(pollsrv::StoredValues(config).size());
}
BENCHMARK(ProvisionBatch)->Unit(benchmark::kMillisecond)->UseRealTime();

void ProvisionValueByValue(benchmark::State& state) {
    const QTemporaryDir dir = StoreFolder();
    common::SettingsStore store(pollsrv::kRootKey, dir.path());
    const auto values = pollsrv::StoredValues(pollsrv::QuerrySettings::Defaults());
    for (auto _ : state) {
        for (const auto& v : values) {
            if (!store.Write(v.subKey, v.name, v.value)) state.SkipWithError("store not written");
        }
    }
    state.counters["values"] = double(values.size());
}
BENCHMARK(ProvisionValueByValue)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

// "Применить" of the query list as the window calls it: convert all 30 rows, store them, rebuild
// the poll lists.
void ApplyQueryList(benchmark::State& state) {
    const QTemporaryDir dir = StoreFolder();
    common::SettingsStore store(pollsrv::kRootKey, dir.path());
    pollsrv::WriteConfiguration(store, pollsrv::QuerrySettings::Defaults());
    NoLines lines;
    bench::SilentPrompt prompt;
    common::SystemClock clock;
    pollsrv::PollServer server(store, lines, prompt, clock);
    if (server.Start()) state.SkipWithError("no start");
    for (auto _ : state) server.btnApplyQuerryListClick();
}
BENCHMARK(ApplyQueryList)->Unit(benchmark::kMillisecond)->UseRealTime();

// The same 180 values, one Write each.
void ApplyQueryListValueByValue(benchmark::State& state) {
    const QTemporaryDir dir = StoreFolder();
    common::SettingsStore store(pollsrv::kRootKey, dir.path());
    const auto config = pollsrv::QuerrySettings::Defaults();
    for (auto _ : state) {
        for (int r = 0; r < pollsrv::kChannelCount; ++r) {
            for (const auto& v : pollsrv::RowValues(r + 1, config.rows[std::size_t(r)])) store.Write(v.subKey, v.name, v.value);
        }
    }
}
BENCHMARK(ApplyQueryListValueByValue)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
