#include "qv8t/common/serialline.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFileInfo>
#include <QSerialPort>
#include <QTimer>
#include <QtGlobal>

#ifdef Q_OS_UNIX
#include <sys/file.h>
#endif

#include <utility>

namespace qv8t::common {

QString ResolvePortName(const QString& comName) {
    const QString name = comName.trimmed();
    if (name.isEmpty()) return {};
#ifdef Q_OS_WIN
    return name;  // QSerialPort takes "COM12" as it is
#else
    if (name.startsWith(QLatin1Char('/'))) return name;
    if (name.size() > 3 && name.left(3).compare(QLatin1String("COM"), Qt::CaseInsensitive) == 0) {
        bool ok = false;
        const int n = name.mid(3).toInt(&ok);
        if (ok && n >= 1 && name.mid(3).at(0).isDigit()) {
            // Where the simulator or an administrator keeps the links, a missing one means no such
            // port: the open fails rather than reaching a real ttyS that belongs to something else.
            const QString portDir = qEnvironmentVariable("QV8T_PORT_DIR");
            if (!portDir.isEmpty()) return QDir(portDir).filePath(QStringLiteral("COM%1").arg(n));
            return QStringLiteral("/dev/ttyS%1").arg(n - 1);
        }
    }
    // Anything else ("ttyUSB0", or "Не определен" which then fails to open) is looked for in /dev.
    return QStringLiteral("/dev/") + name;
#endif
}

void SerialInputQueue::Append(const QByteArray& bytes) {
    qsizetype from = 0;
    if (seekingColon_) {
        from = bytes.indexOf(':');
        if (from < 0) return;
        seekingColon_ = false;
    }
    bytes_.append(bytes.constData() + from, bytes.size() - from);
    if (bytes_.size() <= capacity_) return;

    // The frame being read (up to the first line end) stays whole unless it alone is too long;
    // behind it the newest data that fits is kept from a ':' on, the oldest frames go.
    qsizetype head = bytes_.indexOf('\n') + 1;
    if (head > capacity_) head = 0;
    const qsizetype newest = bytes_.indexOf(':', qMax(head, bytes_.size() - (capacity_ - head)));
    if (newest < 0) {
        bytes_.truncate(head);
        seekingColon_ = true;  // the rest of the frame that was cut is still to come
    } else {
        bytes_.remove(head, newest - head);
    }
}

QByteArray SerialInputQueue::Take(int maxBytes) {
    if (maxBytes <= 0) return {};
    QByteArray out = bytes_.left(maxBytes);
    bytes_.remove(0, out.size());
    return out;
}

void SerialInputQueue::Clear() { *this = SerialInputQueue(capacity_); }

namespace {

class QtSerialLine : public SerialLine {
public:
    explicit QtSerialLine(qsizetype inputCapacity) : input_(inputCapacity) {
        QObject::connect(&port_, &QSerialPort::readyRead, [this] {
            if (!onData_) return;
            // QSerialPort also reads while Write waits for its bytes to go out; the reader hears
            // of those bytes from the event loop, once Write has returned.
            if (inWrite_) {
                arrivedInWrite_ = true;
                return;
            }
            onData_();
        });
        // A line that nothing reads for a while (no data arrives on it) still learns on the
        // event loop that its device went away, so the program can open it again.
        QObject::connect(&port_, &QSerialPort::errorOccurred, [this] { LineLost(); });
    }
    ~QtSerialLine() override { Close(); }

    void SetDataArrived(std::function<void()> onData) override { onData_ = std::move(onData); }

    bool Open(const QString& portName, int baud) override {
        Close();
        if (baud <= 0) return false;
        QString location = ResolvePortName(portName);
        if (location.isEmpty()) return false;
#ifdef Q_OS_UNIX
        // One device, one name: COM7 and the pseudo-terminal it links to must take the same
        // lock, or two programs could hold the port at once through different names.
        const QFileInfo info(location);
        if (!info.exists()) return false;
        location = info.canonicalFilePath();
#endif
        port_.setPortName(location);
        port_.setBaudRate(baud);
        port_.setDataBits(QSerialPort::Data8);
        port_.setParity(QSerialPort::NoParity);
        port_.setStopBits(QSerialPort::OneStop);
        port_.setFlowControl(QSerialPort::NoFlowControl);
        // QSerialPort locks the device (a lock file, and TIOCEXCL on Unix).
        if (!port_.open(QIODevice::ReadWrite)) return false;
#ifdef Q_OS_UNIX
        // Lock files depend on a writable lock folder and TIOCEXCL does not stop root; an
        // flock on the device holds against every process, whatever its rights.
        if (::flock(static_cast<int>(port_.handle()), LOCK_EX | LOCK_NB) != 0) {
            port_.close();
            return false;
        }
#endif
        port_.clearError();
        return true;
    }

    void Close() override {
        if (port_.isOpen()) port_.close();  // closing the descriptor drops the flock too
        input_.Clear();
    }

    bool IsOpen() const override { return port_.isOpen(); }

    QByteArray Read(int maxBytes) override {
        if (!port_.isOpen() || maxBytes <= 0) return {};
        // What the event loop has taken from the device; waiting for more would hold the thread.
        if (LineLost()) return {};
        input_.Append(port_.readAll());
        return input_.Take(maxBytes);
    }

    qint64 Write(const QByteArray& bytes) override {
        if (!port_.isOpen()) return -1;
        if (bytes.isEmpty()) return 0;
        if (port_.write(bytes) != bytes.size()) return -1;
        // Hand everything to the driver before returning, within a bound in proportion to the
        // length (3 ms per character, as the line's write time-out allows). The driver takes a
        // poll at once; only a line whose output is stuck makes this wait.
        inWrite_ = true;
        QDeadlineTimer deadline(kWriteBaseMs + 3LL * bytes.size());
        while (port_.bytesToWrite() > 0 && !deadline.hasExpired()) {
            if (!port_.waitForBytesWritten(static_cast<int>(qMax<qint64>(1, deadline.remainingTime())))) break;
        }
        inWrite_ = false;
        if (std::exchange(arrivedInWrite_, false)) {
            QTimer::singleShot(0, &port_, [this] {
                if (onData_) onData_();
            });
        }
        if (LineLost()) return -1;
        return bytes.size() - port_.bytesToWrite();
    }

private:
    // The device went away (an adapter unplugged, a simulator ended; a pseudo-terminal whose
    // far end closed reports a read error): the line is closed so the program sees it and
    // opens it again.
    bool LineLost() {
        const auto error = port_.error();
        if (error == QSerialPort::ResourceError || error == QSerialPort::ReadError) {
            Close();
            return true;
        }
        return false;
    }

    static constexpr int kWriteBaseMs = 20;
    QSerialPort port_;
    SerialInputQueue input_;
    std::function<void()> onData_;
    bool inWrite_ = false;
    bool arrivedInWrite_ = false;
};

}  // namespace

std::unique_ptr<SerialLine> CreateQtSerialLine(qsizetype inputCapacity) { return std::make_unique<QtSerialLine>(inputCapacity); }

}  // namespace qv8t::common
