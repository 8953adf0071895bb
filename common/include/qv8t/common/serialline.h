// A serial line as the programs use it: open exclusively by COM name, read when the port reports
// data, write. One real implementation on QSerialPort; tests use fakes.
#pragma once

#include <QByteArray>
#include <QString>
#include <functional>
#include <memory>

namespace qv8t::common {

class SerialLine {
public:
    virtual ~SerialLine() = default;
    // Closes whatever this line held, then opens `portName` exclusively at `baud`, 8N1, no flow
    // control. False when the port does not exist or another program holds it.
    virtual bool Open(const QString& portName, int baud) = 0;
    virtual void Close() = 0;
    virtual bool IsOpen() const = 0;
    // Returns at most maxBytes of the bytes that have arrived, at once: it never waits for more.
    // Unread input is held in a SerialInputQueue.
    virtual QByteArray Read(int maxBytes) = 0;
    // Writes all bytes; returns the number written (-1 on failure).
    virtual qint64 Write(const QByteArray& bytes) = 0;
    // `onData` is called from the event loop whenever new bytes have arrived (an empty function
    // stops the calls); never from inside Open, Read or Write, so a reader that polls or answers
    // from its handler is not entered again. It stays set across Close and Open.
    virtual void SetDataArrived(std::function<void()> onData) = 0;
};

// The unread input of one line, bounded like the 350-byte driver input queue of the line
// settings. The server reads everything as soon as the port reports it, so the bound only acts
// when more than that arrives between two turns of its event loop (a third of a second of a
// 9600-baud line); whatever the server then reads is never older than that.
//
// When it overflows the oldest frames are dropped, but not the one being read (up to the first
// line end): cutting that again and again on a line that stays too fast would let no frame be
// read whole. What is kept behind it starts at a ':', so the reader's assembler restarts there;
// the part of a frame that no longer fits is dropped up to the next ':'.
class SerialInputQueue {
public:
    static constexpr qsizetype kCapacity = 350;
    // A program that reads everything as soon as the port reports it (the configurator) only
    // needs a bound against a runaway line; three answers arriving at once must all stay.
    static constexpr qsizetype kReadOnArrivalCapacity = 64 * 1024;

    explicit SerialInputQueue(qsizetype capacity = kCapacity) : capacity_(capacity) {}

    void Append(const QByteArray& bytes);
    QByteArray Take(int maxBytes);
    void Clear();
    qsizetype Size() const { return bytes_.size(); }

private:
    qsizetype capacity_;
    QByteArray bytes_;
    bool seekingColon_ = false;  // a frame was cut: nothing is kept before the next ':'
};

// Makes new lines; the programs own one line per terminal.
class SerialLineFactory {
public:
    virtual ~SerialLineFactory() = default;
    virtual std::unique_ptr<SerialLine> Create() = 0;
};

// "COM5" -> $QV8T_PORT_DIR/COM5 when that variable is set (whether or not the link exists), else
// /dev/ttyS4; a name starting with '/' is taken as a device path.
QString ResolvePortName(const QString& comName);

// The real line on QSerialPort, keeping at most `inputCapacity` unread bytes.
std::unique_ptr<SerialLine> CreateQtSerialLine(qsizetype inputCapacity = SerialInputQueue::kCapacity);
class QtSerialLineFactory : public SerialLineFactory {
public:
    std::unique_ptr<SerialLine> Create() override { return CreateQtSerialLine(); }
};

}  // namespace qv8t::common
