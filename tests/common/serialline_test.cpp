#include "qv8t/common/serialline.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <fcntl.h>
#include <poll.h>
#include <stdlib.h>
#include <sys/ioctl.h>
#include <unistd.h>

namespace {

using qv8t::common::CreateQtSerialLine;
using qv8t::common::ResolvePortName;
using qv8t::common::SerialLine;

constexpr int kDeadlineMs = 3000;

// A pseudo-terminal pair: the test plays the far end on the master, the line under test opens
// the slave through $QV8T_PORT_DIR/COM7 like a program opens a real port.
class SerialLineTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(portDir_.isValid());
        master_ = posix_openpt(O_RDWR | O_NOCTTY);
        ASSERT_GE(master_, 0);
        ASSERT_EQ(grantpt(master_), 0);
        ASSERT_EQ(unlockpt(master_), 0);
        slavePath_ = QString::fromLocal8Bit(ptsname(master_));
        ASSERT_TRUE(QFile::link(slavePath_, portDir_.filePath(QStringLiteral("COM7"))));
        hadPortDir_ = qEnvironmentVariableIsSet("QV8T_PORT_DIR");
        oldPortDir_ = qgetenv("QV8T_PORT_DIR");
        qputenv("QV8T_PORT_DIR", portDir_.path().toLocal8Bit());
    }

    void TearDown() override {
        if (master_ >= 0) ::close(master_);
        if (hadPortDir_) qputenv("QV8T_PORT_DIR", oldPortDir_); else qunsetenv("QV8T_PORT_DIR");
    }

    void WriteAtMaster(const QByteArray& bytes) {
        ASSERT_EQ(::write(master_, bytes.constData(), bytes.size()), bytes.size());
    }

    // Everything the far end receives until `count` bytes are in or the deadline passes.
    QByteArray ReadAtMaster(qsizetype count) {
        QByteArray got;
        QDeadlineTimer deadline(kDeadlineMs);
        while (got.size() < count && !deadline.hasExpired()) {
            pollfd p{master_, POLLIN, 0};
            if (::poll(&p, 1, 20) <= 0) continue;
            char buf[256];
            const ssize_t n = ::read(master_, buf, sizeof buf);
            if (n > 0) got.append(buf, n);
        }
        return got;
    }

    QTemporaryDir portDir_;
    int master_ = -1;
    QString slavePath_;
    bool hadPortDir_ = false;
    QByteArray oldPortDir_;
};

TEST_F(SerialLineTest, ResolvesComNames) {
    ASSERT_TRUE(QFile::link(portDir_.filePath(QStringLiteral("gone")), portDir_.filePath(QStringLiteral("COM9"))));
    struct Case {
        bool portDirSet;
        QString name, expected;
    };
    const Case cases[] = {
        {true, QStringLiteral("COM7"), portDir_.filePath(QStringLiteral("COM7"))},
        // With a port folder, COM names are looked for only there: a dangling link or none at
        // all, and the open fails instead of reaching a real ttyS that belongs to something else.
        {true, QStringLiteral("COM9"), portDir_.filePath(QStringLiteral("COM9"))},
        {true, QStringLiteral("COM3"), portDir_.filePath(QStringLiteral("COM3"))},
        {true, QStringLiteral("/dev/ttyUSB0"), QStringLiteral("/dev/ttyUSB0")},
        {false, QStringLiteral("COM3"), QStringLiteral("/dev/ttyS2")},
        {false, QStringLiteral("COM1"), QStringLiteral("/dev/ttyS0")},
        {false, QStringLiteral("COM255"), QStringLiteral("/dev/ttyS254")},
        {false, QStringLiteral("/dev/ttyUSB0"), QStringLiteral("/dev/ttyUSB0")},
        {false, QStringLiteral("ttyUSB1"), QStringLiteral("/dev/ttyUSB1")},
        {false, QString(), QString()},
    };
    for (const auto& c : cases) {
        if (c.portDirSet) {
            qputenv("QV8T_PORT_DIR", portDir_.path().toLocal8Bit());
        } else {
            qunsetenv("QV8T_PORT_DIR");
        }
        EXPECT_EQ(ResolvePortName(c.name), c.expected) << c.name.toStdString() << (c.portDirSet ? " in the port folder" : "");
    }
}

// Bytes are read once the event loop has taken them from the device; a read never waits for
// more, and takes at most what it is asked for.
TEST_F(SerialLineTest, ReadsWhatHasArrivedEightBitCleanWithoutWaiting) {
    auto line = CreateQtSerialLine();
    QByteArray got;
    line->SetDataArrived([&] {
        for (QByteArray chunk; !(chunk = line->Read(10)).isEmpty();) {
            ASSERT_LE(chunk.size(), 10);
            got.append(chunk);
        }
    });
    ASSERT_TRUE(line->Open(QStringLiteral("COM7"), 9600));
    ASSERT_TRUE(line->IsOpen());
    EXPECT_TRUE(line->Read(10).isEmpty());

    QByteArray sent;
    for (int b = 0; b < 256; ++b) sent.append(static_cast<char>(b));  // CR, LF, ^C, ^S... all plain bytes
    WriteAtMaster(sent);
    QDeadlineTimer deadline(kDeadlineMs);
    while (got.size() < sent.size() && !deadline.hasExpired()) {
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 20);
    }
    EXPECT_EQ(got, sent);
}

TEST_F(SerialLineTest, ReportsArrivingBytesOnTheEventLoop) {
    auto line = CreateQtSerialLine();
    QByteArray got;
    int calls = 0;
    line->SetDataArrived([&] {
        ++calls;
        got += line->Read(1024);
    });
    ASSERT_TRUE(line->Open(QStringLiteral("COM7"), 9600));
    const QByteArray frame(":013400CB\r\n");
    WriteAtMaster(frame);
    QDeadlineTimer deadline(kDeadlineMs);
    while (got.size() < frame.size() && !deadline.hasExpired()) {
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 20);
    }
    EXPECT_EQ(got, frame);
    EXPECT_GE(calls, 1);

    // Still reported after the line is opened again.
    ASSERT_TRUE(line->Open(QStringLiteral("COM7"), 9600));
    got.clear();
    WriteAtMaster(frame);
    deadline.setRemainingTime(kDeadlineMs);
    while (got.size() < frame.size() && !deadline.hasExpired()) {
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 20);
    }
    EXPECT_EQ(got, frame);
}

TEST_F(SerialLineTest, WrittenBytesAppearAtTheFarEndUnchanged) {
    auto line = CreateQtSerialLine();
    ASSERT_TRUE(line->Open(QStringLiteral("COM7"), 9600));
    const QByteArray frame(":013400CB\r\n");
    EXPECT_EQ(line->Write(frame), frame.size());
    EXPECT_EQ(ReadAtMaster(frame.size()), frame);  // no CR LF translation
    pollfd p{master_, POLLIN, 0};
    EXPECT_EQ(::poll(&p, 1, 50), 0) << "more bytes than were written";
}

// Bytes that arrive while Write hands its own to the driver are reported from the event loop
// after Write has returned, never from inside it: a reader that writes (a poll, a command) is not
// entered again half-way.
TEST_F(SerialLineTest, BytesArrivingDuringAWriteAreReportedAfterIt) {
    const int watch = ::open(slavePath_.toLocal8Bit().constData(), O_RDONLY | O_NOCTTY | O_NONBLOCK);
    ASSERT_GE(watch, 0);
    auto line = CreateQtSerialLine();
    bool writing = false;
    QByteArray got;
    line->SetDataArrived([&] {
        EXPECT_FALSE(writing) << "reported from inside Write";
        got += line->Read(1024);
    });
    ASSERT_TRUE(line->Open(QStringLiteral("COM7"), 9600));
    // An answer waits at the device, not yet taken by the event loop, when the line writes.
    const QByteArray answer(":0134000000CB\r\n");
    WriteAtMaster(answer);
    int arrived = 0;
    for (QDeadlineTimer wait(kDeadlineMs); arrived < answer.size() && !wait.hasExpired();) {
        ASSERT_EQ(::ioctl(watch, FIONREAD, &arrived), 0);
    }
    ::close(watch);
    writing = true;
    EXPECT_EQ(line->Write(":013400CB\r\n"), 11);
    writing = false;
    QDeadlineTimer deadline(kDeadlineMs);
    while (got.size() < answer.size() && !deadline.hasExpired()) {
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 20);
    }
    EXPECT_EQ(got, answer);
}

TEST_F(SerialLineTest, PortIsHeldExclusively) {
    auto first = CreateQtSerialLine();
    ASSERT_TRUE(first->Open(QStringLiteral("COM7"), 9600));
    // Opening again on the same line object closes its own hold first.
    ASSERT_TRUE(first->Open(QStringLiteral("COM7"), 9600));

    auto second = CreateQtSerialLine();
    EXPECT_FALSE(second->Open(QStringLiteral("COM7"), 9600));
    EXPECT_FALSE(second->IsOpen());
    EXPECT_FALSE(second->Open(slavePath_, 9600));  // the same device by its other name

    QProcess other;
    other.start(QStringLiteral(QV8T_SERIAL_OPEN_PROBE), {QStringLiteral("COM7")});
    ASSERT_TRUE(other.waitForFinished(kDeadlineMs));
    EXPECT_EQ(other.exitCode(), 1) << "another process opened the held port";

    first->Close();
    EXPECT_FALSE(first->IsOpen());
    EXPECT_TRUE(second->Open(QStringLiteral("COM7"), 9600));
    second->Close();
    other.start(QStringLiteral(QV8T_SERIAL_OPEN_PROBE), {QStringLiteral("COM7")});
    ASSERT_TRUE(other.waitForFinished(kDeadlineMs));
    EXPECT_EQ(other.exitCode(), 0) << "the released port stayed locked";
}

TEST_F(SerialLineTest, MissingPortsDoNotOpen) {
    ASSERT_TRUE(QFile::link(portDir_.filePath(QStringLiteral("gone")), portDir_.filePath(QStringLiteral("COM9"))));
    auto line = CreateQtSerialLine();
    for (const QString& name : {QStringLiteral("COM9"), QString::fromUtf8("Не определен"), QString(),
                                portDir_.filePath(QStringLiteral("nothing"))}) {
        EXPECT_FALSE(line->Open(name, 9600)) << name.toStdString();
        EXPECT_FALSE(line->IsOpen());
        EXPECT_TRUE(line->Read(10).isEmpty());
        EXPECT_EQ(line->Write("x"), -1);
    }
}

TEST_F(SerialLineTest, FarEndGoneClosesTheLine) {
    auto line = CreateQtSerialLine();
    line->SetDataArrived([&] { line->Read(1024); });
    ASSERT_TRUE(line->Open(QStringLiteral("COM7"), 9600));
    WriteAtMaster("x");
    ::close(master_);
    master_ = -1;
    QDeadlineTimer deadline(kDeadlineMs);
    while (line->IsOpen() && !deadline.hasExpired()) QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    EXPECT_FALSE(line->IsOpen());
}

TEST_F(SerialLineTest, FarEndGoneClosesTheLineThatNothingReads) {
    auto line = CreateQtSerialLine();
    ASSERT_TRUE(line->Open(QStringLiteral("COM7"), 9600));
    ::close(master_);
    master_ = -1;
    QDeadlineTimer deadline(kDeadlineMs);
    while (line->IsOpen() && !deadline.hasExpired()) QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    EXPECT_FALSE(line->IsOpen());
}

}  // namespace

namespace {

using qv8t::common::SerialInputQueue;

QByteArray TakeAll(SerialInputQueue& q) {
    QByteArray out;
    for (QByteArray chunk; !(chunk = q.Take(10)).isEmpty();) out += chunk;
    return out;
}

// Frame i: ':' + 100 times the digit i + CR LF, 103 characters.
QByteArray F(int i) { return ":" + QByteArray(100, static_cast<char>('0' + i)) + "\r\n"; }

TEST(SerialInputQueue, OverflowDropsTheOldestFramesButNotTheOneBeingRead) {
    SerialInputQueue q;
    q.Append(F(0) + F(1) + F(2));
    EXPECT_EQ(q.Take(10), F(0).left(10));
    q.Append(F(3) + F(4));
    EXPECT_EQ(TakeAll(q), F(0).mid(10) + F(3) + F(4));

    // A frame still arriving is kept with the newest ones.
    q.Append(F(0) + F(1) + F(2) + F(3).left(60));
    q.Append(F(3).mid(60));
    EXPECT_EQ(TakeAll(q), F(0) + F(2) + F(3));
}

// A reader that takes everything as it arrives (the configurator) sees answers come three at a
// time when its window was busy: none of them may go.
TEST(SerialInputQueue, ReadOnArrivalBoundKeepsABurstOfAnswers) {
    SerialInputQueue q(SerialInputQueue::kReadOnArrivalCapacity);
    q.Append(F(0) + F(1) + F(2) + F(3));
    EXPECT_EQ(q.Take(1 << 20), F(0) + F(1) + F(2) + F(3));
    q.Clear();
    q.Append(F(4) + F(5) + F(6) + F(7));
    EXPECT_EQ(q.Size(), 4 * F(0).size());
}

TEST(SerialInputQueue, FrameThatCannotFitIsDroppedUpToTheNextColon) {
    SerialInputQueue q;
    q.Append(":" + QByteArray(400, '0') + "\r\n" + F(1));
    EXPECT_EQ(TakeAll(q), F(1));

    q.Append(F(0) + ":" + QByteArray(300, '7'));
    q.Append(QByteArray(200, '7') + "\r\n" + F(1));
    EXPECT_EQ(TakeAll(q), F(0) + F(1));
}

TEST_F(SerialLineTest, UnreadInputIsBoundedAndKeepsTheNewestFrames) {
    // A second descriptor on the port, only to see when the bytes have reached it: the line is
    // to find them all there when the event loop first looks.
    const int watch = ::open(slavePath_.toLocal8Bit().constData(), O_RDONLY | O_NOCTTY | O_NONBLOCK);
    ASSERT_GE(watch, 0);
    auto line = CreateQtSerialLine();
    ASSERT_TRUE(line->Open(QStringLiteral("COM7"), 9600));
    QByteArray sent;
    for (int i = 0; i < 10; ++i) sent += F(i);
    WriteAtMaster(sent);
    int arrived = 0;
    for (QDeadlineTimer wait(kDeadlineMs); arrived < sent.size() && !wait.hasExpired();) {
        ASSERT_EQ(::ioctl(watch, FIONREAD, &arrived), 0);
    }
    ::close(watch);
    ASSERT_EQ(arrived, sent.size());

    // One turn of the event loop takes them all from the device; nobody reads them then.
    QCoreApplication::processEvents();
    QByteArray got;
    for (QByteArray chunk; !(chunk = line->Read(10)).isEmpty();) got += chunk;
    EXPECT_EQ(got, F(0) + F(8) + F(9));  // 350 bytes at most: the first frame and the newest
}

}  // namespace
