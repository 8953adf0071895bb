// A serial line as the programs use it: open exclusively by COM name, short synchronous reads
// of at most N bytes, writes. One real implementation on QSerialPort; tests use fakes.
#pragma once

#include <QByteArray>
#include <QString>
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
    // Returns at most maxBytes bytes that have arrived; waits only a few milliseconds.
    virtual QByteArray Read(int maxBytes) = 0;
    // Writes all bytes; returns the number written (-1 on failure).
    virtual qint64 Write(const QByteArray& bytes) = 0;
};

// Makes new lines; the programs own one line per terminal.
class SerialLineFactory {
public:
    virtual ~SerialLineFactory() = default;
    virtual std::unique_ptr<SerialLine> Create() = 0;
};

// "COM5" -> $QV8T_PORT_DIR/COM5 when that link exists, else /dev/ttyS4; a name starting with '/'
// is taken as a device path.
QString ResolvePortName(const QString& comName);

// The real line on QSerialPort.
std::unique_ptr<SerialLine> CreateQtSerialLine();
class QtSerialLineFactory : public SerialLineFactory {
public:
    std::unique_ptr<SerialLine> Create() override { return CreateQtSerialLine(); }
};

}  // namespace qv8t::common
