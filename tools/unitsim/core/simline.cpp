#include "simline.h"

#include <algorithm>

namespace qv8t::unitsim {

namespace p = qv8t::protocol;

namespace {
// The units' own receive buffer: the largest request (269 characters) fits with room to spare;
// anything longer is dropped until the next ':'.
constexpr p::AssemblerSettings kUnitAssembler{604, false, true, false, false};

// A unit starts answering a little after the request has ended, as real firmware does.
constexpr int kPacedTurnaroundMs = 3;

std::uint64_t NameSeed(const std::string& name) {
    std::uint64_t h = 1469598103934665603ull;
    for (unsigned char c : name) h = (h ^ c) * 1099511628211ull;
    return h;
}

std::string Printable(const std::string& frame) {
    std::string out;
    for (unsigned char c : frame) {
        if (c == '\r') {
            out += "<CR>";
        } else if (c == '\n') {
            out += "<LF>";
        } else if (c < 0x20 || c >= 0x7F) {
            static constexpr char kHex[] = "0123456789ABCDEF";
            out += "<";
            out += kHex[c >> 4];
            out += kHex[c & 15];
            out += ">";
        } else {
            out += static_cast<char>(c);
        }
    }
    return out;
}
}  // namespace

SimLine::SimLine(LineOptions options, const SimSettings& sim)
    : options_(std::move(options)),
      sim_(sim),
      assembler_(kUnitAssembler),
      prng_(Mix64(sim.seed) ^ NameSeed(options_.name)) {
    if (options_.baud < 1) options_.baud = 1;
}

SimUnit& SimLine::AddUnit(UnitOptions options, const SimTime& now) {
    units_.push_back(std::make_unique<SimUnit>(std::move(options), sim_, now));
    return *units_.back();
}

SimUnit* SimLine::FindUnit(std::uint8_t address) {
    for (auto& u : units_) {
        if (u->Address() == address) return u.get();
    }
    return nullptr;
}

void SimLine::Receive(std::string_view bytes, const SimTime& now) {
    for (char c : bytes) {
        if (auto text = assembler_.PushChar(c)) OnFrame(*text, now);
    }
    assembler_.EndBlock();
}

void SimLine::OnFrame(const std::string& text, const SimTime& now) {
    const p::DecodedFrame frame = p::DecodeFrame(text);
    if (!frame.intact || frame.n < 3 || text.size() % 2 != 0) {
        if (log) log(options_.name + " <- :" + Printable(text) + " (broken frame, ignored)");
        return;
    }
    const p::ByteView message(frame.bytes.data(), frame.n);
    const std::uint8_t address = message[0];
    bool anyone = false;
    // Every unit that answers to the address hears the frame (two units set to one address
    // both answer, one after the other, as on a real line they would collide).
    for (auto& unit : units_) {
        if (unit->Address() != address) continue;
        anyone = true;
        if (log) log(options_.name + " <- :" + Printable(text) + " (unit " + std::to_string(address) + ")");
        if (auto answer = unit->Handle(message, now)) Queue(*unit, *answer, now);
    }
    if (!anyone && log) log(options_.name + " <- :" + Printable(text) + " (no unit " + std::to_string(address) + ")");
}

void SimLine::Tick(const SimTime& now) {
    for (auto& unit : units_) {
        if (!unit->ActiveMode()) continue;
        // A unit whose last batch is still waiting for the line skips a turn rather than
        // letting the queue grow without end on a slow line.
        if (HasQueuedFrom(*unit)) continue;
        for (const auto& answer : unit->ActiveAnswers(now)) Queue(*unit, answer, now);
    }
}

bool SimLine::HasQueuedFrom(const SimUnit& unit) const {
    return std::any_of(queue_.begin(), queue_.end(),
                       [&](const Transmission& t) { return t.unitAddress == unit.Address(); });
}

void SimLine::Queue(SimUnit& unit, const p::Bytes& message, const SimTime& now) {
    Transmission t;
    t.unitAddress = unit.Address();
    t.notBeforeMs = now.ms + (sim_.paced ? kPacedTurnaroundMs : 0);
    t.frame = p::EncodeFrame(message);
    t.faults = DrawFaults(unit.Faults(), options_.faults, prng_);
    ShapedFrame shaped = ShapeFrame(t.frame, t.faults, prng_, sim_.splitPauseMs);
    t.pieces = std::move(shaped.pieces);
    if (log) {
        std::string line = options_.name + " -> " + Printable(t.frame) + " (unit " +
                           std::to_string(t.unitAddress);
        for (FaultKind k : t.faults) {
            line += ", ";
            line += FaultName(k);
        }
        log(line + ")");
    }
    if (!t.pieces.empty()) queue_.push_back(std::move(t));
}

Transmission SimLine::Pop() {
    Transmission t = std::move(queue_.front());
    queue_.pop_front();
    return t;
}

}  // namespace qv8t::unitsim
