// The server's serial intake, from a unit's write to the display client: units played on ten
// pseudo-terminals by threads of this program (paced at 9600 baud), the server's logic on its real
// serial lines and TCP relay on the GUI thread with its timers bound as the window binds them,
// and one display client on 127.0.0.1.
//
// Every terminal has an active unit (address 1; its answers carry a sequence number in their
// data) and a polled unit (address 2) that never answers, so each line is polled, and its port
// opened again, every second or two. Scenarios, each on the same server:
//   idle   10 lines open, nothing arriving: the GUI thread's CPU time
//   one    10 lines open, line 1 sending 129-character answers (the long direct form, 134 ms on
//          the wire), each as soon as the previous one was relayed (or 3 s passed)
//   all    all 10 lines sending so
//   flood  line 1 sending six 69-byte answers a second (846 characters a second): how old the
//          newest relayed measurement is, sampled every 10 ms
// For each: write→relay p50/p99/max (from the first character written) and the excess over the
// wire time, the GUI thread's CPU time per relayed frame, and the longest event the GUI thread
// handled (a stall of its loop), those that touch the serial lines apart.
//
//   serial_intake_bench [--frames N] [--idle-seconds S] [--flood-seconds S] [--scenarios idle,one,all,flood]
//                       [--polls on|off]   (off: no polled units, nothing is written to the lines)
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QSerialPort>
#include <QSocketNotifier>
#include <QStringList>
#include <QTemporaryDir>
#include <QTimer>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <map>
#include <mutex>
#include <poll.h>
#include <string>
#include <sys/resource.h>
#include <sys/socket.h>
#include <termios.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include "loopbackclient.h"
#include "pollserver.h"
#include "provision.h"
#include "qv8t/common/clock.h"
#include "qv8t/common/serialline.h"
#include "qv8t/common/settingsstore.h"
#include "qv8t/protocol/frame.h"
#include "silentprompt.h"
#include "tcprelay.h"

namespace {

namespace ps = qv8t::pollsrv;
namespace p = qv8t::protocol;

constexpr int kLines = 10;
constexpr double kCharMs = 10.0 / 9.6;  // one character at 9600 baud, 8N1
constexpr int kChunkChars = 4;          // written in pieces of about 4 ms of line time

double NowMs() {
    timespec ts{};
    ::clock_gettime(CLOCK_MONOTONIC, &ts);
    return double(ts.tv_sec) * 1e3 + double(ts.tv_nsec) / 1e6;
}

double ThreadCpuMs() {
    timespec ts{};
    ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return double(ts.tv_sec) * 1e3 + double(ts.tv_nsec) / 1e6;
}

void SleepUntilMs(double ms) {
    timespec ts{};
    ts.tv_sec = static_cast<time_t>(ms / 1e3);
    ts.tv_nsec = static_cast<long>((ms - double(ts.tv_sec) * 1e3) * 1e6);
    while (::clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &ts, nullptr) == EINTR) {
    }
}

// The load average, and the CPU time the machine's hypervisor took from it so far (the steal
// column of /proc/stat, all CPUs), which no counter inside this process can tell from work.
std::string LoadAverage() {
    char buf[256] = {};
    if (FILE* f = std::fopen("/proc/loadavg", "r")) {
        if (!std::fgets(buf, sizeof buf, f)) buf[0] = 0;
        std::fclose(f);
    }
    std::string s(buf);
    while (!s.empty() && s.back() == '\n') s.pop_back();
    if (FILE* f = std::fopen("/proc/stat", "r")) {
        unsigned long long v[8] = {};
        if (std::fscanf(f, "cpu %llu %llu %llu %llu %llu %llu %llu %llu", &v[0], &v[1], &v[2], &v[3], &v[4], &v[5], &v[6], &v[7]) == 8) {
            s += "; steal " + std::to_string(v[7] * 1000 / static_cast<unsigned long long>(::sysconf(_SC_CLK_TCK))) + " ms";
        }
        std::fclose(f);
    }
    return s;
}

double Percentile(std::vector<double> v, double q) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    const auto i = static_cast<std::size_t>(q * double(v.size() - 1) + 0.5);
    return v[std::min(i, v.size() - 1)];
}

// How long each event took on the GUI thread; events nested in another count in the outer one.
// The machine is shared: an event during which the thread was preempted (an involuntary context
// switch) is told apart, so that what the handler itself held the thread for can be seen.
class TimedApplication : public QGuiApplication {
public:
    using QGuiApplication::QGuiApplication;

    bool notify(QObject* receiver, QEvent* event) override {
        if (depth_ > 0) return QGuiApplication::notify(receiver, event);
        ++depth_;
        rusage before{};
        ::getrusage(RUSAGE_THREAD, &before);
        const double start = NowMs();
        const double startCpu = ThreadCpuMs();
        const bool result = QGuiApplication::notify(receiver, event);
        const double took = NowMs() - start;
        const double cpu = ThreadCpuMs() - startCpu;
        rusage after{};
        ::getrusage(RUSAGE_THREAD, &after);
        --depth_;
        Record(Kind(receiver, event), took, cpu, after.ru_nivcsw != before.ru_nivcsw);
        return result;
    }

    struct Longest {
        double ms = 0;
        std::string what;
        void Take(double value, const std::string& kind) {
            if (value <= ms) return;
            ms = value;
            what = kind;
        }
    };
    struct Stats {
        std::vector<double> serial;  // port notifications and the ticks that read or write lines
        long serialOver1ms = 0, serialOver1msUnpreempted = 0;
        Longest wall;                // any event, wall clock
        Longest unpreempted;         // any event the thread was not preempted in, wall clock
        Longest cpu;                 // any event, the thread's CPU time
        long preempted = 0;
    };
    Stats Take() { return std::exchange(stats_, {}); }

private:
    static std::string Kind(QObject* receiver, QEvent* event) {
        if (event->type() == QEvent::Timer && receiver) {
            const QString name = receiver->objectName();
            return name.isEmpty() ? "timer" : "timer " + name.toStdString();
        }
        if (event->type() == QEvent::SockAct && receiver && receiver->parent() &&
            receiver->parent()->inherits("QSerialPort")) {
            return "serial port";
        }
        return "other " + std::to_string(int(event->type()));
    }
    void Record(const std::string& kind, double ms, double cpuMs, bool preempted) {
        if (kind == "serial port" || kind == "timer RSTimer" || kind == "timer TimerSendQuerry") {
            stats_.serial.push_back(ms);
            if (ms > 1.0) {
                ++stats_.serialOver1ms;
                if (!preempted) ++stats_.serialOver1msUnpreempted;
            }
        }
        stats_.wall.Take(ms, kind);
        stats_.cpu.Take(cpuMs, kind);
        if (preempted) {
            ++stats_.preempted;
        } else {
            stats_.unpreempted.Take(ms, kind);
        }
    }

    int depth_ = 0;
    Stats stats_;
};

// One line's far end: the master of a pseudo-terminal whose slave is linked as PORTDIR/COMn and
// held open here, as unitsim does, so the line never hangs up while the server re-opens it.
struct UnitLine {
    int master = -1;
    int slave = -1;

    bool Open(const QString& link) {
        master = ::posix_openpt(O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
        if (master < 0 || ::grantpt(master) != 0 || ::unlockpt(master) != 0) return false;
        const char* pts = ::ptsname(master);
        if (!pts) return false;
        slave = ::open(pts, O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
        if (slave < 0) return false;
        termios tio{};
        ::tcgetattr(slave, &tio);
        ::cfmakeraw(&tio);
        ::cfsetispeed(&tio, B9600);
        ::cfsetospeed(&tio, B9600);
        ::tcsetattr(slave, TCSANOW, &tio);
        return ::symlink(pts, QFile::encodeName(link).constData()) == 0;
    }
    // Writes `frame` at the line's speed. `beforeLast(first)` is called before the last piece goes
    // out (the relay may come back at once); returns when its first and last pieces went out.
    template <class BeforeLast>
    std::pair<double, double> WritePaced(const std::string& frame, BeforeLast&& beforeLast) const {
        const double start = NowMs();
        double last = start;
        for (std::size_t at = 0; at < frame.size(); at += kChunkChars) {
            SleepUntilMs(start + double(at) * kCharMs);
            const std::size_t n = std::min<std::size_t>(kChunkChars, frame.size() - at);
            if (at + n == frame.size()) beforeLast(start);
            last = NowMs();
            if (::write(master, frame.data() + at, n) != static_cast<ssize_t>(n)) std::perror("unit write");
        }
        return {start, last};
    }
    ~UnitLine() {
        if (master >= 0) ::close(master);
        if (slave >= 0) ::close(slave);
    }
};

// The answers of line t's active unit: direct, state 0, unit channel 0, a sequence number in
// data bytes 10..13 (passed on to the relayed form).
std::string Answer(std::uint32_t seq, std::size_t n) {
    p::Bytes m(n - 1, 0);
    m[0] = 1;
    m[1] = 52;
    m[2] = 7;
    m[4] = 0;
    m[10] = static_cast<std::uint8_t>(seq >> 24);
    m[11] = static_cast<std::uint8_t>(seq >> 16);
    m[12] = static_cast<std::uint8_t>(seq >> 8);
    m[13] = static_cast<std::uint8_t>(seq);
    return p::EncodeFrame(m);
}

struct Sent {
    double first = 0, last = 0, relayed = -1;
};

// What the units wrote and when each came back through the relay.
class Ledger {
public:
    // Before the last piece of a frame goes out, and once it has.
    void Writing(int line, std::uint32_t seq, double first) {
        std::lock_guard lock(mutex_);
        sent_[Key(line, seq)] = Sent{first, first, -1};
    }
    void Wrote(int line, std::uint32_t seq, double last) {
        std::lock_guard lock(mutex_);
        sent_[Key(line, seq)].last = last;
    }
    void Relayed(int line, std::uint32_t seq, double at) {
        {
            std::lock_guard lock(mutex_);
            auto it = sent_.find(Key(line, seq));
            if (it == sent_.end() || it->second.relayed >= 0) return;
            it->second.relayed = at;
            if (it->second.first > newestRelayedFirst_[line]) newestRelayedFirst_[line] = it->second.first;
            ++relayedCount_;
        }
        changed_.notify_all();
    }
    // Waits until line's frame seq is relayed or `untilMs` passes.
    bool WaitRelayed(int line, std::uint32_t seq, double untilMs) {
        std::unique_lock lock(mutex_);
        while (true) {
            auto it = sent_.find(Key(line, seq));
            if (it != sent_.end() && it->second.relayed >= 0) return true;
            const double left = untilMs - NowMs();
            if (left <= 0) return false;
            changed_.wait_for(lock, std::chrono::microseconds(static_cast<long>(left * 1e3)));
        }
    }
    // When the first character of the newest measurement of `line` that reached the client was
    // written (-1: none yet).
    double NewestRelayedWrite(int line) {
        std::lock_guard lock(mutex_);
        return newestRelayedFirst_[line];
    }
    std::vector<Sent> Take() {
        std::lock_guard lock(mutex_);
        std::vector<Sent> out;
        for (auto& [k, s] : sent_) out.push_back(s);
        sent_.clear();
        relayedCount_ = 0;
        for (auto& v : newestRelayedFirst_) v = -1;
        return out;
    }

private:
    static std::uint64_t Key(int line, std::uint32_t seq) { return (std::uint64_t(line) << 32) | seq; }
    std::mutex mutex_;
    std::condition_variable changed_;
    std::map<std::uint64_t, Sent> sent_;
    double newestRelayedFirst_[kLines] = {-1, -1, -1, -1, -1, -1, -1, -1, -1, -1};
    long relayedCount_ = 0;
};

// The display client and the units' ears: reads the relay stream (matching each frame to what
// was written) and whatever the server writes to the lines (its polls), which nobody answers.
class Listener {
public:
    Listener(int socket, const std::vector<UnitLine>& lines, Ledger& ledger) : socket_(socket), ledger_(ledger) {
        for (const UnitLine& l : lines) masters_.push_back(l.master);
        thread_ = std::thread([this] { Run(); });
    }
    ~Listener() {
        stop_ = true;
        thread_.join();
    }
    long Frames() const { return frames_.load(); }

private:
    void Run() {
        std::vector<pollfd> fds;
        fds.push_back({socket_, POLLIN, 0});
        for (int m : masters_) fds.push_back({m, POLLIN, 0});
        std::string stream;
        char buf[65536];
        while (!stop_) {
            if (::poll(fds.data(), fds.size(), 10) <= 0) continue;
            const double at = NowMs();
            for (std::size_t i = 1; i < fds.size(); ++i) {
                if (fds[i].revents & POLLIN) {
                    while (::read(fds[i].fd, buf, sizeof buf) > 0) {
                    }
                }
            }
            if (!(fds[0].revents & POLLIN)) continue;
            const ssize_t got = ::recv(socket_, buf, sizeof buf, MSG_DONTWAIT);
            if (got <= 0) continue;
            stream.append(buf, static_cast<std::size_t>(got));
            std::size_t end;
            while ((end = stream.find('\n')) != std::string::npos) {
                const std::size_t colon = stream.find(':');
                if (colon < end && end >= 2) {
                    const p::DecodedFrame f = p::DecodeFrame(std::string_view(stream).substr(colon + 1, end - 1 - colon - 1));
                    if (f.intact && f.n >= 14) {
                        const std::uint32_t seq = (std::uint32_t(f.bytes[10]) << 24) | (std::uint32_t(f.bytes[11]) << 16) |
                                                  (std::uint32_t(f.bytes[12]) << 8) | f.bytes[13];
                        ledger_.Relayed(f.bytes[4], seq, at);
                        ++frames_;
                    }
                }
                stream.erase(0, end + 1);
            }
        }
    }

    int socket_;
    std::vector<int> masters_;
    Ledger& ledger_;
    std::thread thread_;
    std::atomic<bool> stop_{false};
    std::atomic<long> frames_{0};
};

struct Options {
    int frames = 500;
    int idleSeconds = 30;
    int floodSeconds = 30;
    std::vector<std::string> scenarios{"idle", "one", "all", "flood"};
    bool polls = true;  // the silent polled units
};

// Runs `work` on the GUI thread and waits for it.
template <class F>
void OnGuiThread(F&& work) {
    QMetaObject::invokeMethod(qApp, std::forward<F>(work), Qt::BlockingQueuedConnection);
}

struct GuiSample {
    double cpuMs = 0;
    TimedApplication::Stats stats;
};
GuiSample SampleGui(TimedApplication& app) {
    GuiSample s;
    OnGuiThread([&] {
        s.cpuMs = ThreadCpuMs();
        s.stats = app.Take();
    });
    return s;
}

void PrintStall(const TimedApplication::Stats& stats) {
    std::printf("  GUI thread: longest event %.2f ms (%s); not preempted %.2f ms (%s); longest CPU %.2f ms (%s); "
                "%ld events preempted\n",
                stats.wall.ms, stats.wall.what.c_str(), stats.unpreempted.ms, stats.unpreempted.what.c_str(), stats.cpu.ms,
                stats.cpu.what.c_str(), stats.preempted);
    std::printf("  serial events %zu: p99 %.3f ms, p99.9 %.3f ms, max %.3f ms; over 1 ms: %ld (%ld of them not preempted)\n",
                stats.serial.size(), Percentile(stats.serial, 0.99), Percentile(stats.serial, 0.999),
                stats.serial.empty() ? 0.0 : *std::max_element(stats.serial.begin(), stats.serial.end()), stats.serialOver1ms,
                stats.serialOver1msUnpreempted);
}

void PrintLatency(const std::vector<Sent>& sent, double wireMs) {
    std::vector<double> latency, excess, afterLast, writing;
    for (const Sent& s : sent) {
        writing.push_back(s.last - s.first);
        if (s.relayed < 0) continue;
        latency.push_back(s.relayed - s.first);
        excess.push_back(s.relayed - s.first - wireMs);
        afterLast.push_back(s.relayed - s.last);
    }
    const auto max = [](const std::vector<double>& v) { return v.empty() ? 0.0 : *std::max_element(v.begin(), v.end()); };
    std::printf("  write->relay     p50 %8.1f ms  p99 %8.1f ms  max %8.1f ms   (wire time %.1f ms)\n", Percentile(latency, 0.5),
                Percentile(latency, 0.99), max(latency), wireMs);
    std::printf("  over wire time   p50 %8.2f ms  p99 %8.2f ms  max %8.2f ms\n", Percentile(excess, 0.5), Percentile(excess, 0.99),
                max(excess));
    std::printf("  after last piece p50 %8.2f ms  p99 %8.2f ms  max %8.2f ms\n", Percentile(afterLast, 0.5),
                Percentile(afterLast, 0.99), max(afterLast));
    std::printf("  (the units' own pacing: first to last piece p50 %.1f ms, max %.1f ms)\n", Percentile(writing, 0.5), max(writing));
}

void Report(const char* title, const std::vector<Sent>& sent, double wireMs, double cpuMs,
            const TimedApplication::Stats& stats, const std::string& loadBefore) {
    long relayed = 0;
    for (const Sent& s : sent) relayed += s.relayed >= 0;
    std::printf("%s: %ld frames relayed, %ld lost; load average before: %s, after: %s\n", title, relayed,
                long(sent.size()) - relayed, loadBefore.c_str(), LoadAverage().c_str());
    PrintLatency(sent, wireMs);
    std::printf("  GUI thread CPU %.3f ms per relayed frame\n", relayed ? cpuMs / double(relayed) : 0.0);
    PrintStall(stats);
    std::fflush(stdout);
}

// Lines `senders` each send `frames` answers of 63 bytes, the next once the last was relayed.
void RunSending(const char* title, int senders, int frames, std::vector<UnitLine>& lines, Ledger& ledger,
                TimedApplication& app, std::uint32_t& seqBase) {
    const std::string load = LoadAverage();
    ledger.Take();
    const GuiSample before = SampleGui(app);
    const int perLine = (frames + senders - 1) / senders;
    std::vector<std::thread> writers;
    for (int t = 0; t < senders; ++t) {
        writers.emplace_back([&, t] {
            for (int k = 0; k < perLine; ++k) {
                const std::uint32_t seq = seqBase + static_cast<std::uint32_t>(k);
                const std::string frame = Answer(seq, 63);
                const auto [first, last] = lines[static_cast<std::size_t>(t)].WritePaced(
                    frame, [&](double start) { ledger.Writing(t, seq, start); });
                ledger.Wrote(t, seq, last);
                ledger.WaitRelayed(t, seq, first + 3000);
                SleepUntilMs(NowMs() + 5 + (k * 7 + t * 3) % 11);  // not in step with the ticks
            }
        });
    }
    for (auto& w : writers) w.join();
    SleepUntilMs(NowMs() + 500);
    const GuiSample after = SampleGui(app);
    seqBase += static_cast<std::uint32_t>(perLine);
    Report(title, ledger.Take(), 129 * kCharMs, after.cpuMs - before.cpuMs, after.stats, load);
}

void RunFlood(int seconds, std::vector<UnitLine>& lines, Ledger& ledger, TimedApplication& app, std::uint32_t& seqBase) {
    const std::string load = LoadAverage();
    ledger.Take();
    const GuiSample before = SampleGui(app);
    std::atomic<bool> done{false};
    std::vector<double> ages;
    std::thread sampler([&] {
        const double warm = NowMs() + 2000;
        while (!done) {
            SleepUntilMs(NowMs() + 10);
            const double now = NowMs();
            const double newest = ledger.NewestRelayedWrite(0);
            if (now >= warm && newest >= 0) ages.push_back(now - newest);
        }
    });
    // Six 69-byte answers (141 characters) a second, back to back in time: 846 characters a second.
    const double start = NowMs();
    std::uint32_t seq = seqBase;
    for (int k = 0; k < seconds * 6; ++k, ++seq) {
        SleepUntilMs(start + k * 1000.0 / 6);
        const auto [first, last] = lines[0].WritePaced(Answer(seq, 69), [&](double start) { ledger.Writing(0, seq, start); });
        ledger.Wrote(0, seq, last);
    }
    // Ages count while the unit sends; then what is still on its way may come in.
    done = true;
    sampler.join();
    SleepUntilMs(NowMs() + 1000);
    const GuiSample after = SampleGui(app);
    seqBase = seq;
    const std::vector<Sent> sent = ledger.Take();
    long relayed = 0;
    for (const Sent& s : sent) relayed += s.relayed >= 0;
    std::printf("flood, line 1 at 846 characters a second for %d s: %ld of %zu answers relayed; load average before: %s, after: %s\n",
                seconds, relayed, sent.size(), load.c_str(), LoadAverage().c_str());
    std::printf("  age of the newest relayed measurement (from its first character written): p50 %.0f ms, p99 %.0f ms, max %.0f ms\n",
                Percentile(ages, 0.5), Percentile(ages, 0.99), ages.empty() ? 0.0 : *std::max_element(ages.begin(), ages.end()));
    PrintLatency(sent, 141 * kCharMs);
    std::printf("  GUI thread CPU %.3f ms per relayed frame\n", relayed ? (after.cpuMs - before.cpuMs) / double(relayed) : 0.0);
    PrintStall(after.stats);
    std::fflush(stdout);
}

void RunIdle(int seconds, TimedApplication& app) {
    const std::string load = LoadAverage();
    const GuiSample before = SampleGui(app);
    const double start = NowMs();
    SleepUntilMs(start + seconds * 1000.0);
    const GuiSample after = SampleGui(app);
    const double wall = NowMs() - start;
    std::printf("idle, 10 lines open, nothing arriving, %d s: GUI thread CPU %.3f %% of a core; load average before: %s, after: %s\n",
                seconds, 100.0 * (after.cpuMs - before.cpuMs) / wall, load.c_str(), LoadAverage().c_str());
    PrintStall(after.stats);
    std::fflush(stdout);
}

Options Parse(int argc, char** argv) {
    Options o;
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string name = argv[i];
        const std::string value = argv[i + 1];
        if (name == "--frames") o.frames = std::stoi(value);
        else if (name == "--idle-seconds") o.idleSeconds = std::stoi(value);
        else if (name == "--flood-seconds") o.floodSeconds = std::stoi(value);
        else if (name == "--polls") o.polls = value != "off";
        else if (name == "--scenarios") {
            o.scenarios.clear();
            std::size_t from = 0;
            while (from <= value.size()) {
                const std::size_t comma = std::min(value.find(',', from), value.size());
                o.scenarios.push_back(value.substr(from, comma - from));
                from = comma + 1;
            }
        } else {
            std::fprintf(stderr, "usage: %s [--frames N] [--idle-seconds S] [--flood-seconds S] [--scenarios idle,one,all,flood] [--polls on|off]\n", argv[0]);
            std::exit(2);
        }
    }
    return o;
}

}  // namespace

int main(int argc, char** argv) {
    const Options options = Parse(argc, argv);
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QTemporaryDir work;
    if (!work.isValid()) return 1;
    const QString portDir = work.filePath(QStringLiteral("ports"));
    QDir().mkpath(portDir);
    qputenv("QV8T_PORT_DIR", QFile::encodeName(portDir));
    TimedApplication app(argc, argv);

    std::vector<UnitLine> lines(kLines);
    ps::QuerrySettings config = ps::QuerrySettings::Defaults();
    for (int t = 1; t <= kLines; ++t) {
        if (!lines[static_cast<std::size_t>(t - 1)].Open(QDir(portDir).filePath(QStringLiteral("COM%1").arg(t)))) {
            std::perror("pseudo-terminal");
            return 1;
        }
        QStringList provision{QStringLiteral("row=%1;Линия %1;Терминал%1;Активный БО;1;0;60").arg(t),
                              QStringLiteral("terminal=%1;COM%1").arg(t)};
        if (options.polls) provision << QStringLiteral("row=%1;Молчун %2;Терминал%2;По запросу;2;0;1").arg(t + kLines).arg(t);
        for (const QString& line : provision) {
            if (auto error = ps::ApplyProvisionLine(config, line)) {
                std::fprintf(stderr, "%s\n", error->toLocal8Bit().constData());
                return 1;
            }
        }
    }
    qv8t::common::SettingsStore store(ps::kRootKey, work.filePath(QStringLiteral("config")));
    if (!ps::WriteConfiguration(store, config)) return 1;

    qv8t::common::QtSerialLineFactory factory;
    qv8t::common::SystemClock clock;
    qv8t::bench::SilentPrompt prompt;
    ps::PollServer core(store, factory, prompt, clock);
    ps::TcpRelay relay;
    core.SetRelaySink(&relay);
    if (core.Start([&relay](int) { return relay.Listen(0) ? std::nullopt : std::optional<QString>(relay.ErrorString()); })) {
        std::fprintf(stderr, "the server did not start\n");
        return 1;
    }
    for (int t = 1; t <= kLines; ++t) {
        if (core.RSSettings()->Text(ps::kRowStatus, t) != QStringLiteral("Подключен")) {
            std::fprintf(stderr, "terminal %d is not open\n", t);
            return 1;
        }
    }
    // The timers as the window binds them.
    std::vector<QTimer*> timers;
    for (const ps::TickTimer& def : ps::kTicks) {
        auto* timer = new QTimer(&app);
        timer->setObjectName(QString::fromLatin1(def.name));
        timer->setInterval(def.periodMs);
        QObject::connect(timer, &QTimer::timeout, &core, [&core, tick = def.tick] { core.Fire(tick); });
        timers.push_back(timer);
    }
    QObject::connect(&core, &ps::PollServer::tickEnabledChanged, &app, [&timers](ps::Tick tick, bool on) {
        QTimer* timer = timers[static_cast<std::size_t>(tick)];
        on ? timer->start() : timer->stop();
    });
    core.StartTicks();

    const int client = ConnectLoopbackClient(relay.ListeningPort());
    while (relay.ClientCount() < 1) QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    Ledger ledger;
    Listener listener(client, lines, ledger);

    std::printf("10 terminals on pseudo-terminals at 9600 baud, an active unit on each%s; 1 display client\n",
                options.polls ? " and a polled unit that never answers (each port due for a poll every second or two)" : "");
    std::thread controller([&] {
        SleepUntilMs(NowMs() + 3000);  // the first polls and their time-outs
        std::uint32_t seq = 1;
        for (const std::string& s : options.scenarios) {
            if (s == "idle") RunIdle(options.idleSeconds, app);
            else if (s == "one") RunSending("one line of 10 sending", 1, options.frames, lines, ledger, app, seq);
            else if (s == "all") RunSending("all 10 lines sending", kLines, options.frames, lines, ledger, app, seq);
            else if (s == "flood") RunFlood(options.floodSeconds, lines, ledger, app, seq);
            else std::fprintf(stderr, "no scenario %s\n", s.c_str());
        }
        QMetaObject::invokeMethod(qApp, [] { QCoreApplication::exit(0); }, Qt::QueuedConnection);
    });
    const int status = app.exec();
    controller.join();
    return status;
}
