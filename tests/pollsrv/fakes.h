// Fakes of the world around the server's logic: serial ports with a scripted unit behind them,
// message boxes that are only recorded, a clock that stands still.
#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QStringList>
#include <functional>
#include <map>
#include <memory>
#include <utility>
#include <vector>

#include "qv8t/common/clock.h"
#include "qv8t/common/prompt.h"
#include "qv8t/common/serialline.h"
#include "support/fakeprompt.h"

namespace qv8t::pollsrv::test {

// One port of the machine, keyed by the name the server opens it by.
struct FakePort {
    bool heldElsewhere = false;  // another program has it open
    bool vanished = false;       // the device went away: an open line finds it gone at its next read
    bool openHere = false;
    int opens = 0;
    QByteArray unread;   // what the units sent and the server has not read yet
    QByteArray written;  // everything the server wrote
    // The units on the line: given what the server wrote, what they send back.
    std::function<QByteArray(const QByteArray&)> units;
};

class FakeLine;

class FakePorts : public common::SerialLineFactory {
public:
    FakePort& Port(const QString& comName) { return ports_[comName]; }
    std::unique_ptr<common::SerialLine> Create() override;
    // A turn of the event loop: every open line whose port has new bytes reports them, and a
    // line whose device went away closes, as the real line learns of both from the event loop.
    void ReportArrivals();

private:
    std::map<QString, FakePort> ports_;
    std::vector<FakeLine*> lines_;
    friend class FakeLine;
};

class FakeLine : public common::SerialLine {
public:
    explicit FakeLine(FakePorts& ports) : ports_(ports) { ports_.lines_.push_back(this); }
    ~FakeLine() override { std::erase(ports_.lines_, this); }
    bool Open(const QString& portName, int) override {
        Close();
        FakePort& port = ports_.ports_[portName];
        ++port.opens;
        if (port.heldElsewhere || port.openHere || port.vanished) return false;
        port.openHere = true;
        port.unread.clear();  // a re-open discards what the driver held unread
        name_ = portName;
        return true;
    }
    void Close() override {
        if (!name_.isEmpty()) ports_.ports_[name_].openHere = false;
        name_.clear();
        input_.Clear();
    }
    bool IsOpen() const override { return !name_.isEmpty(); }
    // The line's own input queue takes what has arrived, as the real line does at every read.
    QByteArray Read(int maxBytes) override {
        if (name_.isEmpty()) return {};
        FakePort& port = ports_.ports_[name_];
        if (port.vanished) {
            Close();  // as the real line closes itself when its device is gone
            return {};
        }
        input_.Append(std::exchange(port.unread, {}));
        return input_.Take(maxBytes);
    }
    qint64 Write(const QByteArray& bytes) override {
        if (name_.isEmpty()) return -1;
        FakePort& port = ports_.ports_[name_];
        port.written += bytes;
        if (port.units) port.unread += port.units(bytes);
        return bytes.size();
    }
    void SetDataArrived(std::function<void()> onData) override { dataArrived_ = std::move(onData); }

    void EventLoopTurn() {
        if (name_.isEmpty()) return;
        const FakePort& port = ports_.ports_[name_];
        if (port.vanished) {
            Close();
        } else if (!port.unread.isEmpty() && dataArrived_) {
            dataArrived_();
        }
    }

private:
    FakePorts& ports_;
    QString name_;
    common::SerialInputQueue input_;
    std::function<void()> dataArrived_;
};

inline std::unique_ptr<common::SerialLine> FakePorts::Create() { return std::make_unique<FakeLine>(*this); }

inline void FakePorts::ReportArrivals() {
    for (FakeLine* line : std::vector<FakeLine*>(lines_)) line->EventLoopTurn();
}

using FakePrompt = qv8t::test::FakePrompt;

class FakeClock : public common::Clock {
public:
    QDateTime Now() const override { return now; }
    QDateTime now{QDate(2024, 3, 15), QTime(10, 20, 30)};
};

}  // namespace qv8t::pollsrv::test
