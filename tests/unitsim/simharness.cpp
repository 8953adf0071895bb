/*
 * Test support for the unit simulator. SimProcess forks the simulator binary with a port directory
 * (its own temporary one, or one the caller gives) and talks to it over stdin/stdout pipes, one
 * text line per command and one line per reply. The constructor waits for a line starting with
 * "ready". TestPort opens a serial device raw at 9600 baud with exclusive access and collects
 * whatever arrives. It feeds those bytes through a server-side frame assembler, which lets Ask
 * send a request and turn the first frame that comes back into its message bytes.
 */
#include "simharness.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "qv8t/protocol/measurement.h"

namespace qv8t::unitsim::test {

namespace p = qv8t::protocol;
using Clock = std::chrono::steady_clock;

namespace {
// The result is clamped at zero because poll treats a negative timeout as waiting forever; once
// the deadline has passed this makes poll return at once.
int MsLeft(Clock::time_point deadline) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    return left > 0 ? static_cast<int>(left) : 0;
}
}  // namespace

// If mkdtemp fails, no process is started and every later call works on an empty directory path.
// ownDir_ tells the destructor it must delete the directory.
SimProcess::SimProcess(const std::vector<std::string>& args) {
    char tmpl[] = "/tmp/unitsim-test-XXXXXX";
    if (::mkdtemp(tmpl)) {
        dir_ = tmpl;
        ownDir_ = true;
        Start(args);
    }
}

// A directory supplied by the caller is used as is and is never deleted here.
SimProcess::SimProcess(const std::vector<std::string>& args, const std::string& dir) : dir_(dir) {
    Start(args);
}

void SimProcess::Start(const std::vector<std::string>& args) {
    int in[2], out[2];
    // With O_CLOEXEC the original pipe fds close at exec, while the dup2 copies onto stdin and
    // stdout are not close-on-exec, so only those reach the simulator.
    if (::pipe2(in, O_CLOEXEC) != 0 || ::pipe2(out, O_CLOEXEC) != 0) return;
    std::vector<std::string> all{UNITSIM_BINARY, "--port-dir", dir_};
    all.insert(all.end(), args.begin(), args.end());
    const std::string errPath = dir_ + "/unitsim.stderr";
    // The parent pid is taken before fork so the child can tell whether its parent has already
    // exited.
    const pid_t parent = ::getpid();
    pid_ = ::fork();
    if (pid_ == 0) {
        // A test that dies leaves no simulator behind.
        ::prctl(PR_SET_PDEATHSIG, SIGTERM);
        // If the parent died before prctl took effect, no death signal will ever come, so the
        // child quits instead of running unattended.
        if (::getppid() != parent) ::_exit(127);
        ::dup2(in[0], STDIN_FILENO);
        ::dup2(out[1], STDOUT_FILENO);
        // Stderr goes to a file in the port directory so that Stderr() can read it back after the
        // process has exited.
        const int err = ::open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (err >= 0) ::dup2(err, STDERR_FILENO);
        std::vector<char*> argv;
        for (auto& a : all) argv.push_back(a.data());
        argv.push_back(nullptr);
        ::execv(argv[0], argv.data());
        ::_exit(127);
    }
    ::close(in[0]);
    ::close(out[1]);
    stdinFd_ = in[1];
    stdoutFd_ = out[0];
    const std::string line = ReadStdoutLine(5000);
    // rfind with position 0 is a prefix test. readyLine_ stays empty if no line arrives within 5 s
    // or the line does not start with "ready".
    if (line.rfind("ready", 0) == 0) readyLine_ = line;
}

// Bytes after the first newline stay in stdoutBuf_ for the next call. A timeout or EOF returns an
// empty string, which looks the same as an empty reply line.
std::string SimProcess::ReadStdoutLine(int timeoutMs) {
    const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    while (true) {
        if (auto eol = stdoutBuf_.find('\n'); eol != std::string::npos) {
            std::string line = stdoutBuf_.substr(0, eol);
            stdoutBuf_.erase(0, eol + 1);
            return line;
        }
        pollfd pfd{stdoutFd_, POLLIN, 0};
        if (::poll(&pfd, 1, MsLeft(deadline)) <= 0) return {};
        char buf[512];
        const ssize_t n = ::read(stdoutFd_, buf, sizeof buf);
        if (n <= 0) return {};
        stdoutBuf_.append(buf, static_cast<std::size_t>(n));
    }
}

std::string SimProcess::Command(const std::string& command) {
    const std::string line = command + "\n";
    // A short or failed write gives an empty reply without reading anything.
    if (::write(stdinFd_, line.data(), line.size()) != static_cast<ssize_t>(line.size())) return {};
    return ReadStdoutLine(2000);
}

// Sends SIGTERM and checks every 5 ms for up to 2 s; after that it kills and reaps the process and
// returns -1. A death by signal also gives -1. Resetting pid_ makes later calls, including the one
// in the destructor, return -1 at once.
int SimProcess::Terminate() {
    if (pid_ <= 0) return -1;
    ::kill(pid_, SIGTERM);
    const auto deadline = Clock::now() + std::chrono::seconds(2);
    int status = 0;
    while (true) {
        const pid_t r = ::waitpid(pid_, &status, WNOHANG);
        if (r == pid_) break;
        if (Clock::now() > deadline) {
            ::kill(pid_, SIGKILL);
            ::waitpid(pid_, &status, 0);
            pid_ = -1;
            return -1;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    pid_ = -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::string SimProcess::Stderr() const {
    std::ifstream in(dir_ + "/unitsim.stderr");
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

// The process is stopped before the pipes are closed and the directory is removed.
SimProcess::~SimProcess() {
    Terminate();
    if (stdinFd_ >= 0) ::close(stdinFd_);
    if (stdoutFd_ >= 0) ::close(stdoutFd_);
    if (ownDir_) {
        std::error_code ec;
        std::filesystem::remove_all(dir_, ec);
    }
}

// Non-blocking mode lets the poll-based reads and writes below enforce their timeouts. TIOCEXCL
// keeps anyone else from opening the device while this object holds it.
TestPort::TestPort(const std::string& path) : assembler_(std::in_place, p::kServerAssembler) {
    fd_ = ::open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd_ < 0) return;
    termios tio{};
    ::tcgetattr(fd_, &tio);
    ::cfmakeraw(&tio);
    ::cfsetispeed(&tio, B9600);
    ::cfsetospeed(&tio, B9600);
    ::tcsetattr(fd_, TCSANOW, &tio);
    ::ioctl(fd_, TIOCEXCL);
}

TestPort::~TestPort() {
    if (fd_ >= 0) {
        ::ioctl(fd_, TIOCNXCL);
        ::close(fd_);
    }
}

// Partial writes continue from where they stopped. When nothing can be written it waits up to 1 s
// for the port to become writable, then gives up without reporting it.
void TestPort::Write(std::string_view bytes) {
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd_, bytes.data() + done, bytes.size() - done);
        if (n > 0) {
            done += static_cast<std::size_t>(n);
        } else {
            pollfd pfd{fd_, POLLOUT, 0};
            if (::poll(&pfd, 1, 1000) <= 0) return;
        }
    }
}

// done is checked before each read, starting with the empty string. On timeout, whatever has been
// read so far is returned.
std::string TestPort::ReadUntil(const std::function<bool(const std::string&)>& done, int timeoutMs) {
    const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    std::string got;
    while (!done(got)) {
        pollfd pfd{fd_, POLLIN, 0};
        const int left = MsLeft(deadline);
        if (left == 0 || ::poll(&pfd, 1, left) <= 0) break;
        char buf[1024];
        const ssize_t n = ::read(fd_, buf, sizeof buf);
        if (n > 0) got.append(buf, static_cast<std::size_t>(n));
    }
    return got;
}

std::string TestPort::ReadFor(int ms) {
    // The predicate never returns true, so this always reads for the full ms.
    return ReadUntil([](const std::string&) { return false; }, ms);
}

// Frames beyond count stay in pendingFrames_ and are handed out first by the next call.
std::vector<std::string> TestPort::ReadFrames(std::size_t count, int timeoutMs) {
    std::size_t fed = 0;
    ReadUntil(
        [&](const std::string& got) {
            // Each call sees everything read so far; only the new bytes go to the assembler.
            assembler_->PushBlock(std::string_view(got).substr(fed),
                                  [this](std::string text) { pendingFrames_.push_back(std::move(text)); });
            // fed records how much of got the assembler has already seen.
            fed = got.size();
            return pendingFrames_.size() >= count;
        },
        timeoutMs);
    std::vector<std::string> out;
    const std::size_t n = std::min(count, pendingFrames_.size());
    out.assign(pendingFrames_.begin(), pendingFrames_.begin() + static_cast<std::ptrdiff_t>(n));
    pendingFrames_.erase(pendingFrames_.begin(), pendingFrames_.begin() + static_cast<std::ptrdiff_t>(n));
    return out;
}

std::optional<p::Bytes> TestPort::Ask(const p::Bytes& request, int timeoutMs) {
    Send(request);
    const auto frames = ReadFrames(1, timeoutMs);
    if (frames.empty()) return std::nullopt;
    return Message(frames[0]);
}

// Text of odd length is rejected. Only the first n-1 decoded bytes are kept, so a frame with n of
// 1 gives an empty message.
std::optional<p::Bytes> Message(const std::string& frameText) {
    if (frameText.size() % 2 != 0) return std::nullopt;
    p::DecodedFrame d = p::DecodeFrame(frameText);
    if (!d.intact || d.n < 1) return std::nullopt;
    d.bytes.resize(d.n - 1);
    return d.bytes;
}

}  // namespace qv8t::unitsim::test
