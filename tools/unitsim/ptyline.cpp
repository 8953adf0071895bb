/*
 * Serves one simulated line on a pseudo-terminal. Open creates the master/slave pair, sets the
 * slave raw at the line's baud, publishes a symlink to the slave in the port folder, and watches
 * the master for incoming bytes and the slave for close events. Bytes read from the master go to
 * SimLine::Receive with the current time, then Pump drains the line's outgoing queue one
 * transmission at a time, piece by piece. In paced mode each write is a chunk of about four
 * milliseconds of line time, and nextWriteMs_ records when the line is free again. The single-shot
 * writeTimer_ re-enters Pump whenever something is not yet due.
 */
#include "ptyline.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/inotify.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>

namespace qv8t::unitsim {

namespace {
// Paced writes go out in pieces of about this many milliseconds of line time.
constexpr double kPacedChunkMs = 4.0;
}  // namespace

// Single-shot, so each ScheduleAt restarts it and only the latest due time stays pending.
PtyLine::PtyLine(SimLine& line, bool paced, std::function<SimTime()> now, QObject* parent)
    : QObject(parent), line_(line), paced_(paced), now_(std::move(now)) {
    writeTimer_.setSingleShot(true);
    writeTimer_.setTimerType(Qt::PreciseTimer);
    connect(&writeTimer_, &QTimer::timeout, this, &PtyLine::Pump);
}

// The notifiers are deleted before the descriptors they watch are closed.
PtyLine::~PtyLine() {
    RemoveLink();
    delete notifier_;
    delete closeNotifier_;
    if (inotify_ >= 0) ::close(inotify_);
    if (master_ >= 0) ::close(master_);
    if (slave_ >= 0) ::close(slave_);
}

bool PtyLine::Open(const QString& portDir, QString& error) {
    const QString name = QString::fromStdString(line_.Options().name);
    // Non-blocking: OnReadable reads until EAGAIN, and Pump sees EAGAIN when the terminal buffer
    // is full.
    master_ = ::posix_openpt(O_RDWR | O_NOCTTY | O_NONBLOCK);
    if (master_ < 0 || ::grantpt(master_) != 0 || ::unlockpt(master_) != 0) {
        error = name + ": no pseudo-terminal: " + QString::fromLocal8Bit(std::strerror(errno));
        return false;
    }
    ::fcntl(master_, F_SETFD, FD_CLOEXEC);
    const char* pts = ::ptsname(master_);
    if (!pts) {
        error = name + ": ptsname failed";
        return false;
    }
    slavePath_ = QString::fromLocal8Bit(pts);
    slave_ = ::open(pts, O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (slave_ < 0) {
        error = name + ": cannot open " + slavePath_ + ": " + QString::fromLocal8Bit(std::strerror(errno));
        return false;
    }
    // Raw from the start: no echo (the units would hear their own answers), no line editing,
    // no CR/LF translation.
    termios tio{};
    ::tcgetattr(slave_, &tio);
    ::cfmakeraw(&tio);
    // Any baud not listed, including unsupported ones such as 14400, falls back to 9600.
    speed_t speed = B9600;
    switch (line_.Options().baud) {
    case 1200: speed = B1200; break;
    case 2400: speed = B2400; break;
    case 4800: speed = B4800; break;
    case 19200: speed = B19200; break;
    case 38400: speed = B38400; break;
    case 57600: speed = B57600; break;
    case 115200: speed = B115200; break;
    default: break;
    }
    ::cfsetispeed(&tio, speed);
    ::cfsetospeed(&tio, speed);
    ::tcsetattr(slave_, TCSANOW, &tio);

    if (!QDir().mkpath(portDir)) {
        error = "cannot create port folder " + portDir;
        return false;
    }
    linkPath_ = QDir(portDir).absoluteFilePath(name);
    const QByteArray link = QFile::encodeName(linkPath_);
    struct stat st {};
    // lstat rather than stat, so a dangling link is found and replaced too, while a regular file
    // or folder of that name is refused.
    if (::lstat(link.constData(), &st) == 0) {
        if (!S_ISLNK(st.st_mode)) {
            error = linkPath_ + " exists and is not a link; not replacing it";
            linkPath_.clear();
            return false;
        }
        const QString old = QFileInfo(linkPath_).symLinkTarget();
        // Only a link whose target still exists is reported; a dangling leftover is replaced
        // silently.
        if (log && QFileInfo::exists(old)) log(name + ": replacing the link to " + old);
        ::unlink(link.constData());
    }
    if (::symlink(pts, link.constData()) != 0) {
        error = "cannot create " + linkPath_ + ": " + QString::fromLocal8Bit(std::strerror(errno));
        linkPath_.clear();
        return false;
    }

    notifier_ = new QSocketNotifier(master_, QSocketNotifier::Read);
    connect(notifier_, &QSocketNotifier::activated, this, [this] { OnReadable(); });
    inotify_ = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    // If inotify cannot be set up, Open still succeeds, only without freeing ports left exclusive.
    if (inotify_ >= 0 && ::inotify_add_watch(inotify_, pts, IN_CLOSE_WRITE | IN_CLOSE_NOWRITE) >= 0) {
        closeNotifier_ = new QSocketNotifier(inotify_, QSocketNotifier::Read);
        connect(closeNotifier_, &QSocketNotifier::activated, this, [this] { OnSlaveClosed(); });
    }
    return true;
}

void PtyLine::RemoveLink() {
    if (linkPath_.isEmpty()) return;
    const QByteArray link = QFile::encodeName(linkPath_);
    // readlink does not terminate the text, so its length n is used; an overlong target is cut and
    // then never matches.
    char target[4096];
    const ssize_t n = ::readlink(link.constData(), target, sizeof target - 1);
    // Another simulator may have taken the name over since; its link stays.
    if (n > 0 && QString::fromLocal8Bit(target, static_cast<int>(n)) == slavePath_) ::unlink(link.constData());
    linkPath_.clear();
}

// Reads until read returns 0 or fails with anything but EINTR; each chunk is timestamped
// separately.
void PtyLine::OnReadable() {
    char buf[4096];
    while (true) {
        const ssize_t n = ::read(master_, buf, sizeof buf);
        if (n > 0) {
            line_.Receive(std::string_view(buf, static_cast<std::size_t>(n)), now_());
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        break;  // EAGAIN: all read
    }
    // Answers that Receive queued go out at once instead of waiting for the next tick.
    Pump();
}

void PtyLine::OnSlaveClosed() {
    char buf[4096];
    // The events are only drained so the notifier stops firing; their contents are not needed.
    while (::read(inotify_, buf, sizeof buf) > 0) {
    }
    int exclusive = 0;
    // Acts only when the exclusive query succeeds, the flag is set, and no other process holds the
    // slave.
    if (::ioctl(slave_, TIOCGEXCL, &exclusive) != 0 || !exclusive || OthersHoldSlave()) return;
    // Nobody has the port open, yet it is still marked exclusive: its last program ended
    // without closing it. Free it, and drop what that program left unread.
    ::ioctl(slave_, TIOCNXCL);
    ::tcflush(slave_, TCIFLUSH);
    if (log) log(QString::fromStdString(line_.Options().name) + ": freed the port left exclusive by a program that ended");
}

// Scans the fd links of every other process in /proc for one pointing at the slave path. This
// process is skipped because it holds slave_ itself, and fd folders that cannot be opened count as
// not holding it.
bool PtyLine::OthersHoldSlave() const {
    const QByteArray slave = QFile::encodeName(slavePath_);
    const pid_t self = ::getpid();
    DIR* procs = ::opendir("/proc");
    if (!procs) return true;  // cannot tell: leave the port alone
    bool held = false;
    while (!held) {
        const dirent* p = ::readdir(procs);
        if (!p) break;
        char* end = nullptr;
        const long pid = std::strtol(p->d_name, &end, 10);
        // Non-numeric entries such as "self" leave end short of the terminator and are skipped.
        if (*end != '\0' || pid <= 0 || pid == self) continue;
        const std::string fdDir = std::string("/proc/") + p->d_name + "/fd";
        DIR* fds = ::opendir(fdDir.c_str());
        if (!fds) continue;
        while (const dirent* f = ::readdir(fds)) {
            char target[256];
            const ssize_t n = ::readlink((fdDir + "/" + f->d_name).c_str(), target, sizeof target - 1);
            if (n > 0 && QByteArray(target, static_cast<int>(n)) == slave) {
                held = true;
                break;
            }
        }
        ::closedir(fds);
    }
    ::closedir(procs);
    return held;
}

// The wait is rounded up so the timer never fires early: due 105.2 at now 100 gives 6 ms, and a
// past due time gives 0.
void PtyLine::ScheduleAt(double ms) {
    const double wait = ms - static_cast<double>(now_().ms);
    writeTimer_.start(std::max(0, static_cast<int>(std::ceil(wait))));
}

// Each pass takes a new transmission, schedules a wait and returns, or writes one chunk.
void PtyLine::Pump() {
    while (true) {
        const double now = static_cast<double>(now_().ms);
        if (!current_) {
            if (!line_.HasOutgoing()) return;
            // The later of the frame's notBefore and nextWriteMs_, so a transmission never starts
            // while the previous one's bytes or pauses are still running.
            const double due = std::max<double>(static_cast<double>(line_.Front().notBeforeMs), nextWriteMs_);
            if (due > now) {
                ScheduleAt(due);
                return;
            }
            current_ = line_.Pop();
            piece_ = offset_ = 0;
        }
        // Checked again between the chunks of a transmission already in progress.
        if (nextWriteMs_ > now) {
            ScheduleAt(nextWriteMs_);
            return;
        }
        const Piece& pc = current_->pieces[piece_];
        const std::size_t left = pc.bytes.size() - offset_;
        const double charMs = line_.CharMs();
        // With CharMs 1.04 a chunk is 3 bytes (4 / 1.04, truncated). When one character takes
        // longer than 4 ms, it is still 1 byte.
        const std::size_t chunk =
            paced_ ? std::min(left, std::max<std::size_t>(1, static_cast<std::size_t>(kPacedChunkMs / charMs)))
                   : left;
        // The write may be partial; only the n bytes written advance offset_.
        ssize_t n = ::write(master_, pc.bytes.data() + offset_, chunk);
        if (n < 0 && errno == EAGAIN) {
            // The terminal buffer is full because nobody reads it: like a real port's buffer
            // overflowing, the oldest bytes are lost rather than the line stalling.
            ::tcflush(slave_, TCIFLUSH);
            if (log) log(QString::fromStdString(line_.Options().name) + ": port buffer full (nobody reads it); unread bytes dropped");
            n = ::write(master_, pc.bytes.data() + offset_, chunk);
        }
        // Any other error drops the whole transmission, and the loop moves on to the next.
        if (n < 0) {
            if (errno == EINTR) continue;
            if (log) log(QString::fromStdString(line_.Options().name) + ": write failed: " +
                         QString::fromLocal8Bit(std::strerror(errno)) + "; frame dropped");
            current_.reset();
            continue;
        }
        offset_ += static_cast<std::size_t>(n);
        // Starts from the later of nextWriteMs_ and now, so idle time is not credited. On an idle
        // line at 500 ms, 3 bytes at 1.04 give 503.12. Unpaced adds nothing, so only pauses delay.
        nextWriteMs_ = std::max(nextWriteMs_, now) + (paced_ ? static_cast<double>(n) * charMs : 0.0);
        // At the end of a piece its pause is added; after the last piece, current_ is reset and
        // the queue is consulted again.
        if (offset_ >= pc.bytes.size()) {
            nextWriteMs_ += pc.pauseAfterMs;
            ++piece_;
            offset_ = 0;
            if (piece_ >= current_->pieces.size()) current_.reset();
        }
    }
}

}  // namespace qv8t::unitsim
