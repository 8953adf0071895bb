// Display clients coming and going: 1,000 clients connect to the relay and then all leave, with
// the "TCP/IP" tab showing the connections grid (offscreen). Reported: the CPU time of the
// program's thread for the whole round, and the longest time its event loop did not come round
// (a 5-ms timer that should fire on time; a long gap is a pause of the relay).
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QHostAddress>
#include <QTimer>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <vector>

#include "loopbackclient.h"
#include "qv8t/common/descriptors.h"
#include "tcprelay.h"
#include "ui/tcpiptab.h"

namespace {

double ThreadCpuMs() {
    timespec t{};
    ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) * 1e3 + double(t.tv_nsec) / 1e6;
}

std::vector<int> ConnectClients(quint16 port, int count) {
    std::vector<int> fds;
    for (int i = 0; i < count; ++i) {
        fds.push_back(ConnectLoopbackClient(port));
        // The listen queue holds 50: let the server take them as they come, as real clients do.
        if (i % 25 == 24) QCoreApplication::processEvents();
    }
    return fds;
}

void BM_ClientsConnectAndLeave(benchmark::State& state) {
    const int count = static_cast<int>(state.range(0));
    qv8t::pollsrv::TcpRelay relay;
    if (!relay.Listen(0)) {
        state.SkipWithError("cannot listen");
        return;
    }
    qv8t::pollsrv::TcpIpTab tab(relay, QString::number(relay.ListeningPort()));
    tab.resize(800, 600);
    tab.show();

    // The gap in wall time, and in the thread's CPU time: on a busy machine the wall time also
    // holds the time other processes had the processor.
    QElapsedTimer sinceTick;
    qint64 longestGap = 0;
    double lastCpu = 0;
    double longestCpuGap = 0;
    QTimer tick;
    tick.setInterval(5);
    QObject::connect(&tick, &QTimer::timeout, [&] {
        longestGap = std::max(longestGap, sinceTick.restart());
        const double cpu = ThreadCpuMs();
        longestCpuGap = std::max(longestCpuGap, cpu - lastCpu);
        lastCpu = cpu;
    });

    for (auto _ : state) {
        sinceTick.start();
        lastCpu = ThreadCpuMs();
        tick.start();
        std::vector<int> fds = ConnectClients(relay.ListeningPort(), count);
        while (relay.ClientCount() < count) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        for (int fd : fds) ::close(fd);
        while (relay.ClientCount() > 0) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        QCoreApplication::processEvents();  // the view's own updates
        tick.stop();
    }
    state.counters["longest pause ms"] = double(longestGap);
    state.counters["longest pause CPU ms"] = longestCpuGap;
    state.counters["rows left"] = double(relay.ConnectionsModel()->rowCount());
}
BENCHMARK(BM_ClientsConnectAndLeave)->Arg(100)->Arg(1000)->Iterations(3)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    qv8t::common::RaiseDescriptorLimit();  // 1,000 clients and their server ends in one process
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
