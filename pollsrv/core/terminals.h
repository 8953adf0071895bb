// The serial terminals: up to 10 lines, each with its port settings, its handle state, its frame
// receiver and its busy flag (a poll is out and unanswered). The "Статус" row of tblRSSettings
// shows how the last open went.
#pragma once

#include <QByteArray>
#include <QString>
#include <array>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "grids.h"
#include "qv8t/protocol/frame.h"
#include "querryschema.h"

namespace qv8t::common {
class SerialLine;
class SerialLineFactory;
}  // namespace qv8t::common

namespace qv8t::pollsrv {

struct SerialTerminal {
    // Never opened (or closed because the terminal lost its port), last open failed, or open.
    // Only a failed open stops polls: a terminal without a port still "writes" into nothing.
    enum class Handle { None, Invalid, Open };

    TerminalSettings settings;
    Handle handle = Handle::None;
    std::unique_ptr<common::SerialLine> line;
    protocol::FrameAssembler receiver{protocol::kServerAssembler};
};

class Terminals {
public:
    // `dataArrived(t)` is called from the event loop whenever terminal index t's line has new
    // bytes.
    Terminals(common::SerialLineFactory& lines, GridModel& rsSettings, std::function<void(int t)> dataArrived);
    ~Terminals();

    // Takes new settings for terminal index t (0..9), clears its receiver, opens its port afresh
    // and shows how that went.
    void Configure(int t, const TerminalSettings& settings);
    // Makes sure terminal t has its port before a poll; false when it has none or the port
    // cannot be had. A port it holds is kept as it is: closing it would drop what the driver
    // holds unread, and opening it again costs QSerialPort a lock file written to disk (several
    // milliseconds of the window's thread). A terminal that lost its port lets go of the one it
    // held.
    bool Open(int t);
    // Opens terminal t again if its line went away or its last open failed, and shows how that
    // went. A terminal never opened, or without a port, is left alone.
    void Reconnect(int t);
    // Writes to terminal t if it is open.
    void Write(int t, const QByteArray& bytes);
    // Everything that has arrived on terminal t: the frame texts its bytes complete, in order.
    std::vector<std::string> ReadFrames(int t);

    bool Busy(int t) const { return busy_[Index(t)]; }
    void SetBusy(int t, bool busy) { busy_[Index(t)] = busy; }
    void FreeAll() { busy_.fill(false); }

    const SerialTerminal& Terminal(int t) const { return terminals_[Index(t)]; }

private:
    static std::size_t Index(int t) { return static_cast<std::size_t>(t); }
    void ShowStatus(int t, bool opened);

    GridModel& rsSettings_;
    std::array<SerialTerminal, kTerminalCount> terminals_;
    std::array<bool, kTerminalCount> busy_{};
};

}  // namespace qv8t::pollsrv
