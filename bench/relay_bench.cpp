// How many relayed measurements per second the server gets to all its display clients: one
// RelayToClients call per accepted answer (the 78-byte measurement form, 161 characters on the
// wire), with 1, 10 and 100 clients on loopback. The clients are plain sockets drained by a
// thread of their own, so the server's GUI thread does only what it does in the program: encode
// once and hand the frame to every connection on its event loop.
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QHostAddress>
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/epoll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <thread>
#include <vector>

#include "loopbackclient.h"
#include "tcprelay.h"

namespace {

constexpr int kFrameChars = 161;
constexpr int kBatch = 50;  // answers relayed between two turns of the event loop

class Clients {
public:
    Clients(quint16 port, int count) {
        epoll_ = ::epoll_create1(EPOLL_CLOEXEC);
        for (int i = 0; i < count; ++i) {
            const int fd = ConnectLoopbackClient(port);
            epoll_event ev{};
            ev.events = EPOLLIN;
            ev.data.fd = fd;
            ::epoll_ctl(epoll_, EPOLL_CTL_ADD, fd, &ev);
            fds_.push_back(fd);
        }
        reader_ = std::thread([this] { Drain(); });
    }
    ~Clients() {
        stop_ = true;
        reader_.join();
        for (int fd : fds_) ::close(fd);
        ::close(epoll_);
    }
    std::int64_t Received() const { return received_.load(std::memory_order_acquire); }

private:
    void Drain() {
        std::vector<char> buffer(1 << 16);
        epoll_event events[128];
        while (!stop_) {
            const int n = ::epoll_wait(epoll_, events, 128, 20);
            for (int i = 0; i < n; ++i) {
                const ssize_t got = ::recv(events[i].data.fd, buffer.data(), buffer.size(), MSG_DONTWAIT);
                if (got > 0) received_.fetch_add(got, std::memory_order_release);
            }
        }
    }

    int epoll_ = -1;
    std::vector<int> fds_;
    std::thread reader_;
    std::atomic<bool> stop_{false};
    std::atomic<std::int64_t> received_{0};
};

void BM_RelayToAllClients(benchmark::State& state) {
    const int clientCount = static_cast<int>(state.range(0));
    qv8t::pollsrv::TcpRelay relay;
    if (!relay.Listen(0)) {
        state.SkipWithError("cannot listen");
        return;
    }
    Clients clients(relay.ListeningPort(), clientCount);
    while (relay.ClientCount() < clientCount) QCoreApplication::processEvents(QEventLoop::AllEvents, 10);

    // A measurement of row 12 as the server relays it.
    std::vector<std::uint8_t> message(78, 0);
    message[0] = 255;
    message[1] = 52;
    message[4] = 11;
    message[24] = 0x04;
    message[25] = 0xD2;
    message[58] = 0x41;

    std::int64_t frames = 0;
    for (auto _ : state) {
        for (int i = 0; i < kBatch; ++i) {
            message[62] = static_cast<std::uint8_t>(i);  // not the same bytes every time
            relay.RelayToClients(message.data(), message.size());
        }
        frames += kBatch;
        // The batch counts once every client has it all.
        const std::int64_t expected = frames * kFrameChars * clientCount;
        while (clients.Received() < expected) QCoreApplication::processEvents();
    }
    state.counters["frames/s"] = benchmark::Counter(double(frames), benchmark::Counter::kIsRate);
    state.counters["deliveries/s"] =
        benchmark::Counter(double(frames) * clientCount, benchmark::Counter::kIsRate);
    state.counters["MB/s"] = benchmark::Counter(double(frames) * clientCount * kFrameChars / 1e6,
                                                benchmark::Counter::kIsRate);
    state.counters["dropped"] = double(relay.DroppedFrames());
}
BENCHMARK(BM_RelayToAllClients)->Arg(1)->Arg(10)->Arg(100)->UseRealTime()->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
