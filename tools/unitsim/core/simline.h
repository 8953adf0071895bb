// One serial line with its units: takes the bytes the program writes, hands each intact frame to
// the unit it addresses, and queues what the units send, one whole frame after the other, so
// units never talk over each other.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "faults.h"
#include "qv8t/protocol/frame.h"
#include "simtime.h"
#include "simunit.h"

namespace qv8t::unitsim {

struct LineOptions {
    std::string name = "COM1";
    int baud = 9600;
    FaultSet faults;  // for every unit of the line that does not set the kind itself
};

// What goes out on the line for one frame: written piece by piece, never before notBeforeMs.
struct Transmission {
    std::uint8_t unitAddress = 0;
    std::int64_t notBeforeMs = 0;
    std::vector<Piece> pieces;
    std::string frame;  // the frame as the unit meant it (for the log)
    std::vector<FaultKind> faults;
};

class SimLine {
public:
    SimLine(LineOptions options, const SimSettings& sim);

    SimUnit& AddUnit(UnitOptions options, const SimTime& now);

    // Bytes the program wrote; intact frames are answered by the units they address.
    void Receive(std::string_view bytes, const SimTime& now);
    // Active mode: queues the unasked answers that are due.
    void Tick(const SimTime& now);

    bool HasOutgoing() const { return !queue_.empty(); }
    const Transmission& Front() const { return queue_.front(); }
    Transmission Pop();

    // Milliseconds one character takes on the line (10 bits: start, 8 data, stop).
    double CharMs() const { return 10000.0 / options_.baud; }

    const LineOptions& Options() const { return options_; }
    FaultSet& Faults() { return options_.faults; }
    std::vector<std::unique_ptr<SimUnit>>& Units() { return units_; }
    // The unit that currently answers to `address` (after address changes), or null.
    SimUnit* FindUnit(std::uint8_t address);

    // Each frame received and each frame queued, as a text line, when set.
    std::function<void(const std::string&)> log;

private:
    void Queue(SimUnit& unit, const protocol::Bytes& message, const SimTime& now);
    void OnFrame(const std::string& text, const SimTime& now);
    bool HasQueuedFrom(const SimUnit& unit) const;

    LineOptions options_;
    SimSettings sim_;
    protocol::FrameAssembler assembler_;
    std::vector<std::unique_ptr<SimUnit>> units_;
    std::deque<Transmission> queue_;
    Prng prng_;
};

}  // namespace qv8t::unitsim
