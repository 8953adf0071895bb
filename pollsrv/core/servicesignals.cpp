/*
 * Turns SIGTERM, SIGINT and SIGHUP into Qt signals. The handler writes the signal's number as one
 * byte into a socket pair, and a notifier on the read end runs Deliver on the event loop, which
 * emits reloadRequested for SIGHUP and stopRequested for the others. The descriptors are
 * file-scope state, so only one instance works at a time.
 */
#include "servicesignals.h"

#include <QSocketNotifier>
#include <QtGlobal>

#ifdef Q_OS_UNIX
#include <fcntl.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#endif

namespace qv8t::pollsrv {

#ifdef Q_OS_UNIX
namespace {

int signalPipe[2] = {-1, -1};

void OnSignal(int number) {
    // The write may change errno, so the interrupted code gets its own value back.
    const int saved = errno;
    const unsigned char byte = static_cast<unsigned char>(number);
    // Nothing else is safe here; a full pipe already holds a signal to act on.
    [[maybe_unused]] const ssize_t n = ::write(signalPipe[1], &byte, 1);
    errno = saved;
}

constexpr int kSignals[] = {SIGTERM, SIGINT, SIGHUP};

}  // namespace

ServiceSignals::ServiceSignals(QObject* parent) : QObject(parent) {
    // Both ends are non-blocking: the handler's write can never block the process, and Deliver's
    // read loop stops with EAGAIN once the pair is drained.
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0, signalPipe) != 0) {
        qFatal("pollsrv: no socket pair for the signals");
    }
    notifier_ = new QSocketNotifier(signalPipe[0], QSocketNotifier::Read, this);
    connect(notifier_, &QSocketNotifier::activated, this, &ServiceSignals::Deliver);
    struct sigaction action {};
    action.sa_handler = OnSignal;
    sigemptyset(&action.sa_mask);
    // With SA_RESTART, a system call that a signal interrupts resumes instead of failing with
    // EINTR.
    action.sa_flags = SA_RESTART;
    for (int number : kSignals) ::sigaction(number, &action, nullptr);
}

// The handlers go back to the default before the descriptors close, so no handler can write to a
// closed end.
ServiceSignals::~ServiceSignals() {
    struct sigaction action {};
    action.sa_handler = SIG_DFL;
    sigemptyset(&action.sa_mask);
    for (int number : kSignals) ::sigaction(number, &action, nullptr);
    delete notifier_;
    ::close(signalPipe[0]);
    ::close(signalPipe[1]);
    signalPipe[0] = signalPipe[1] = -1;
}

void ServiceSignals::Deliver() {
    unsigned char byte = 0;
    while (::read(signalPipe[0], &byte, 1) == 1) {
        if (byte == SIGHUP) {
            emit reloadRequested();
        } else {
            emit stopRequested(byte);
        }
    }
}
#else
// Windows has no such signals; a service there would be driven by the service control manager.
ServiceSignals::ServiceSignals(QObject* parent) : QObject(parent) {}
ServiceSignals::~ServiceSignals() = default;
void ServiceSignals::Deliver() {}
#endif

}  // namespace qv8t::pollsrv
