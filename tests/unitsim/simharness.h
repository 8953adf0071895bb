// Runs the real unitsim binary on a temporary port folder and talks to its lines the way the
// programs do: the COM link opened raw and exclusive, frames assembled with the protocol library.
#pragma once

#include <sys/types.h>

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "qv8t/protocol/frame.h"

namespace qv8t::unitsim::test {

class SimProcess {
public:
    // Starts unitsim with `args` plus --port-dir <a fresh folder>, and waits up to 5 s for its
    // ready line.
    explicit SimProcess(const std::vector<std::string>& args);
    ~SimProcess();
    SimProcess(const SimProcess&) = delete;
    SimProcess& operator=(const SimProcess&) = delete;

    bool Ready() const { return !readyLine_.empty(); }
    const std::string& ReadyLine() const { return readyLine_; }
    const std::string& PortDir() const { return dir_; }
    std::string Link(const std::string& com) const { return dir_ + "/" + com; }
    std::string TempFile(const std::string& name) const { return dir_ + "/" + name; }

    // Writes one command line on standard input and returns the reply line (empty on time-out).
    std::string Command(const std::string& command);
    // SIGTERM, then waits (2 s at most) and returns the exit status, -1 if it had to be killed.
    int Terminate();
    std::string Stderr() const;

    // Starts in an existing folder (for tests that prepare it); `args` as above.
    SimProcess(const std::vector<std::string>& args, const std::string& dir);

private:
    void Start(const std::vector<std::string>& args);
    std::string ReadStdoutLine(int timeoutMs);

    std::string dir_;
    bool ownDir_ = false;
    pid_t pid_ = -1;
    int stdinFd_ = -1, stdoutFd_ = -1;
    std::string stdoutBuf_;
    std::string readyLine_;
};

class TestPort {
public:
    // Opens like the programs: read/write, no controlling terminal, raw 8N1, exclusive.
    explicit TestPort(const std::string& path);
    ~TestPort();
    TestPort(const TestPort&) = delete;
    TestPort& operator=(const TestPort&) = delete;

    bool IsOpen() const { return fd_ >= 0; }
    void Write(std::string_view bytes);
    void Send(const protocol::Bytes& message) { Write(protocol::EncodeFrame(message)); }

    // Everything that arrives within `ms`.
    std::string ReadFor(int ms);
    // Reads until done(bytes so far) holds or timeoutMs passes.
    std::string ReadUntil(const std::function<bool(const std::string&)>& done, int timeoutMs);
    // The next `count` frames (texts between ':' and CR) assembled as the server does; fewer
    // when timeoutMs passes first.
    std::vector<std::string> ReadFrames(std::size_t count, int timeoutMs);
    // Sends the request and returns the first answer frame's message without its LRC, when
    // it arrives intact within timeoutMs.
    std::optional<protocol::Bytes> Ask(const protocol::Bytes& request, int timeoutMs = 2000);

private:
    int fd_ = -1;
    std::vector<std::string> pendingFrames_;
    std::optional<protocol::FrameAssembler> assembler_;
};

// The message of an intact frame text without its LRC; nullopt when broken.
std::optional<protocol::Bytes> Message(const std::string& frameText);

}  // namespace qv8t::unitsim::test
