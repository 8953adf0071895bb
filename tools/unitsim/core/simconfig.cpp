/*
 * Turns the simulator's arguments into a SimConfig and applies commands typed while it runs.
 * ParseArguments walks the argument list once, passing each option's text to small parsers. Each
 * parser either fills a LineOptions or UnitOptions or returns an error text. --config splices a
 * file's words into the list right after itself, so they are parsed next. Options attach to the
 * most recent --line or --unit. Checks for completeness, duplicates and line-wide faults run only
 * after the whole list has been read. ApplyCommand reuses the word splitter and the fault and
 * state parsers on the running lines.
 */
#include "simconfig.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <set>
#include <sstream>

namespace qv8t::unitsim {

namespace p = qv8t::protocol;

namespace {

// Accepts only a whole number inside lo..hi: "0x1F" is read as hex and "010" as decimal ten, while
// "5a", "" or an out-of-range value fail without touching out.
bool ParseInt(std::string_view s, long lo, long hi, long& out) {
    if (s.empty()) return false;
    std::string t(s);
    char* end = nullptr;
    // Decimal, or hexadecimal with 0x (masks); a leading zero does not mean octal here.
    const bool hex = t.size() > 2 && t[0] == '0' && (t[1] == 'x' || t[1] == 'X');
    const long v = std::strtol(t.c_str(), &end, hex ? 16 : 10);
    if (*end != '\0' || v < lo || v > hi) return false;
    out = v;
    return true;
}

// Rejects trailing text and non-finite results such as "inf" or "nan", so callers' range checks
// only ever see real numbers.
bool ParseDouble(std::string_view s, double& out) {
    if (s.empty()) return false;
    std::string t(s);
    char* end = nullptr;
    out = std::strtod(t.c_str(), &end);
    return *end == '\0' && std::isfinite(out);
}

// Always yields at least one part, and empty parts are kept: "a,,b" gives "a", "", "b", and ""
// gives one empty part.
std::vector<std::string_view> Split(std::string_view s, char sep) {
    std::vector<std::string_view> parts;
    std::size_t start = 0;
    while (true) {
        const auto pos = s.find(sep, start);
        parts.push_back(s.substr(start, pos - start));
        if (pos == std::string_view::npos) break;
        start = pos + 1;
    }
    return parts;
}

// "all", "none", "3", "0-3", "0-1+5" -> bit mask of channel indexes 0..7.
bool ParseChannels(std::string_view s, std::uint8_t& mask) {
    if (s == "all") {
        mask = 0xFF;
        return true;
    }
    if (s == "none") {
        mask = 0;
        return true;
    }
    // Each item is a single channel or an ascending range, so "0-3" gives 0x0F and "0-1+5" gives
    // 0x23, while "3-1", "8" or an empty item fail.
    unsigned m = 0;
    for (auto item : Split(s, '+')) {
        const auto dash = item.find('-');
        long a = 0, b = 0;
        if (!ParseInt(item.substr(0, dash), 0, 7, a)) return false;
        b = a;
        if (dash != std::string_view::npos && !ParseInt(item.substr(dash + 1), a, 7, b)) return false;
        for (long c = a; c <= b; ++c) m |= 1u << c;
    }
    mask = static_cast<std::uint8_t>(m);
    return true;
}

// "CH:STATE" where CH is a channel list as above.
bool ParseStateOption(std::string_view s, std::uint8_t& mask, std::uint8_t& state) {
    // "2:4" gives mask 0x04 and state 4, and "0-7:1" gives mask 0xFF and state 1.
    const auto colon = s.find(':');
    long v = 0;
    if (colon == std::string_view::npos || !ParseChannels(s.substr(0, colon), mask) ||
        !ParseInt(s.substr(colon + 1), 0, 255, v)) {
        return false;
    }
    state = static_cast<std::uint8_t>(v);
    return true;
}

bool ParseSeconds(std::string_view s, int& ms) {
    double v = 0;
    if (!ParseDouble(s, v) || v <= 0 || v > 86400) return false;
    // Rounds to the nearest millisecond, with a floor of 1: 1.5 gives 1500 and 0.0004 gives 1
    // rather than 0. Zero, negative values and values above a day fail.
    ms = std::max(1, static_cast<int>(v * 1000 + 0.5));
    return true;
}

// Reads "ADDR[,KEY=VALUE...]" into u item by item and stops at the first bad item, returning its
// error text; an empty return means success. Keys apply in order, so a later channels= or mask=
// replaces an earlier poll mask, and state= may repeat.
std::string ParseUnitOption(std::string_view text, UnitOptions& u) {
    const auto items = Split(text, ',');
    long addr = 0;
    // Split always returns at least one part, so items[0] exists even for an empty text, which
    // then fails here.
    if (!ParseInt(items[0], 1, 254, addr)) {
        return "bad unit address '" + std::string(items[0]) + "' (1..254)";
    }
    u.address = static_cast<std::uint8_t>(addr);
    for (std::size_t i = 1; i < items.size(); ++i) {
        const std::string_view item = items[i];
        const auto eq = item.find('=');
        const std::string_view key = item.substr(0, eq);
        const std::string_view value = eq == std::string_view::npos ? std::string_view{} : item.substr(eq + 1);
        const std::string bad = "bad unit option '" + std::string(item) + "'";
        // reject53 is a bare flag; "reject53=1" matches no branch and ends in the final bad-option
        // return.
        if (key == "reject53" && eq == std::string_view::npos) {
            u.reject53 = true;
        } else if (key == "form") {
            auto f = FormFromName(value);
            if (!f) return bad + " (direct12, direct63, direct69, packed58, packed64)";
            u.form = *f;
        } else if (key == "quantity") {
            if (value == "moisture") {
                u.quantity = p::kQuantityMoisture;
            } else if (value == "density") {
                u.quantity = p::kQuantityDensity;
            } else {
                return bad + " (moisture, density)";
            }
        } else if (key == "channels") {
            if (!ParseChannels(value, u.pollMask)) return bad + " (e.g. channels=0-3 or 0+2+5, all, none)";
        } else if (key == "mask") {
            long m = 0;
            if (!ParseInt(value, 0, 255, m)) return bad + " (0..255)";
            u.pollMask = static_cast<std::uint8_t>(m);
        } else if (key == "state") {
            std::uint8_t mask = 0, state = 0;
            if (!ParseStateOption(value, mask, state)) return bad + " (state=CH:STATE, e.g. state=2:4)";
            for (int c = 0; c < 8; ++c) {
                if (mask & (1u << c)) u.states[c] = state;
            }
        } else if (key == "active") {
            // active= sets the interval and also starts active mode, while interval= only sets the
            // interval; whichever comes last decides the value.
            if (!ParseSeconds(value, u.activeIntervalMs)) return bad + " (seconds, e.g. active=1)";
            u.activeAtStart = true;
        } else if (key == "interval") {
            if (!ParseSeconds(value, u.activeIntervalMs)) return bad + " (seconds)";
        } else if (key == "range") {
            const auto colon = value.find(':');
            double lo = 0, hi = 0;
            if (colon == std::string_view::npos || !ParseDouble(value.substr(0, colon), lo) ||
                !ParseDouble(value.substr(colon + 1), hi) || lo > hi || lo < 0) {
                return bad + " (range=LO:HI)";
            }
            u.rangeLo = lo;
            u.rangeHi = hi;
        } else if (key == "temp") {
            if (!ParseDouble(value, u.temperature) || u.temperature < -100 || u.temperature > 120) {
                return bad + " (degrees -100..120)";
            }
        } else if (key == "image") {
            if (value.empty()) return bad;
            u.imagePath = std::string(value);
        } else if (key == "fault") {
            std::string error;
            auto f = ParseFaultOption(value, error);
            if (!f) return error;
            // Unit-level shares stay in the unit's own FaultSet; they are weighed against the
            // line's only when DrawFaults runs.
            u.faults.Set(f->kind, f->share);
        } else {
            return bad;
        }
    }
    return {};
}

// Takes "COM1" through "COM255", optionally followed by ":BAUD" with 50..4000000; without a colon,
// line.baud stays as it was.
std::string ParseLineOption(std::string_view text, LineOptions& line) {
    const auto colon = text.find(':');
    const std::string_view name = text.substr(0, colon);
    long n = 0;
    // The leading-zero check also shuts out "COM07" and "COM0x10", which ParseInt would otherwise
    // read as decimal 7 and hex 16.
    if (name.size() < 4 || name.substr(0, 3) != "COM" || !ParseInt(name.substr(3), 1, 255, n) ||
        name[3] == '0') {
        return "bad line name '" + std::string(name) + "' (COM1 .. COM255)";
    }
    line.name = std::string(name);
    if (colon != std::string_view::npos) {
        long baud = 0;
        if (!ParseInt(text.substr(colon + 1), 50, 4000000, baud)) {
            return "bad speed in '" + std::string(text) + "'";
        }
        line.baud = static_cast<int>(baud);
    }
    return {};
}

// Appends to words rather than replacing them; the only error is a file that cannot be opened.
std::string ReadConfigFile(const std::string& path, std::vector<std::string>& words) {
    std::ifstream in(path);
    if (!in) return "cannot read configuration file " + path;
    std::string line;
    while (std::getline(in, line)) {
        for (auto& w : SplitConfigLine(line)) words.push_back(std::move(w));
    }
    return {};
}

}  // namespace

// Quotes can join text and blanks into one word even mid-word, so ab"c d"e gives "abc de". '#'
// starts a comment only outside a word, so a#b stays one word, and an unclosed quote runs to the
// end of the line.
std::vector<std::string> SplitConfigLine(std::string_view line) {
    std::vector<std::string> words;
    std::string cur;
    bool inWord = false, quoted = false;
    for (char c : line) {
        if (quoted) {
            if (c == '"') {
                quoted = false;
            } else {
                cur += c;
            }
        } else if (c == '"') {
            // inWord is set here so that an empty pair of quotes still yields an empty word.
            quoted = inWord = true;
        } else if (c == '#' && !inWord) {
            break;
        } else if (c == ' ' || c == '\t' || c == '\r') {
            if (inWord) words.push_back(std::move(cur));
            cur.clear();
            inWord = false;
        } else {
            cur += c;
            inWord = true;
        }
    }
    if (inWord) words.push_back(std::move(cur));
    return words;
}

std::string ParseArguments(const std::vector<std::string>& argsIn, const std::string& envPortDir,
                           SimConfig& out) {
    // out is reset first, so nothing from an earlier call survives, and the environment's port
    // folder is only a default that --port-dir replaces.
    out = SimConfig{};
    out.portDir = envPortDir;
    // A copy is needed because --config inserts words into it while the loop runs.
    std::vector<std::string> args = argsIn;
    // Faults given before any --line collect here and are merged into every line after parsing.
    FaultSet allLines;
    bool rejectAll = false;
    int configFiles = 0;

    for (std::size_t i = 0; i < args.size(); ++i) {
        std::string opt = args[i];
        std::string value;
        bool hasValue = false;
        // Only options starting with "--" may carry "=value"; "-h=x" ends up as an unknown option.
        if (opt.rfind("--", 0) == 0) {
            if (auto eq = opt.find('='); eq != std::string::npos) {
                value = opt.substr(eq + 1);
                opt = opt.substr(0, eq);
                hasValue = true;
            }
        }
        // next takes the "=value" part when there is one; otherwise it consumes the following
        // argument by advancing i, and it fails only when the list has ended.
        auto next = [&](std::string& v) {
            if (hasValue) {
                v = value;
                return true;
            }
            if (i + 1 >= args.size()) return false;
            v = args[++i];
            return true;
        };
        std::string v;
        const std::string missing = opt + " needs a value";

        if (opt == "--help" || opt == "-h") {
            out.help = true;
            // Help stops parsing at once, so later options are neither read nor checked.
            return {};
        } else if (opt == "--port-dir") {
            if (!next(v)) return missing;
            out.portDir = v;
        } else if (opt == "--line") {
            if (!next(v)) return missing;
            LineConfig line;
            if (auto e = ParseLineOption(v, line.options); !e.empty()) return e;
            out.lines.push_back(std::move(line));
        } else if (opt == "--unit") {
            if (!next(v)) return missing;
            // Units attach to the most recent --line, so the order on the command line decides
            // which line a unit is on.
            if (out.lines.empty()) return "--unit " + v + " comes before any --line";
            UnitOptions u;
            if (auto e = ParseUnitOption(v, u); !e.empty()) return e;
            out.lines.back().units.push_back(std::move(u));
        } else if (opt == "--fault") {
            if (!next(v)) return missing;
            std::string error;
            auto f = ParseFaultOption(v, error);
            if (!f) return error;
            (out.lines.empty() ? allLines : out.lines.back().options.faults).Set(f->kind, f->share);
        } else if (opt == "--reject53") {
            rejectAll = true;
        } else if (opt == "--image") {
            if (!next(v)) return missing;
            if (out.lines.empty() || out.lines.back().units.empty()) return "--image " + v + " comes before any --unit";
            out.lines.back().units.back().imagePath = v;
        } else if (opt == "--seed") {
            if (!next(v)) return missing;
            char* end = nullptr;
            out.sim.seed = std::strtoull(v.c_str(), &end, 10);
            // strtoull would wrap a leading minus into a large value, and on empty text it leaves
            // end at the terminator, so both cases are rejected explicitly.
            if (v.empty() || *end != '\0' || v[0] == '-') return "bad seed '" + v + "'";
        } else if (opt == "--unpaced") {
            out.sim.paced = false;
        } else if (opt == "--fixed") {
            out.sim.fixed = true;
        } else if (opt == "--clock") {
            if (!next(v)) return missing;
            out.sim.startClock = ParseDateTime(v.c_str());
            if (!out.sim.startClock) return "bad clock '" + v + "' (YYYY-MM-DD hh:mm:ss, years 2000..2099)";
        } else if (opt == "--split-pause") {
            if (!next(v)) return missing;
            long ms = 0;
            if (!ParseInt(v, 0, 60000, ms)) return "bad pause '" + v + "' (milliseconds)";
            out.sim.splitPauseMs = static_cast<int>(ms);
        } else if (opt == "--verbose" || opt == "-v") {
            out.verbose = true;
        } else if (opt == "--config") {
            if (!next(v)) return missing;
            // The count includes files named inside other files, since their words are parsed like
            // any others; more than eight in all is an error, which also stops a file that names
            // itself.
            if (++configFiles > 8) return "too many configuration files";
            std::vector<std::string> words;
            if (auto e = ReadConfigFile(v, words); !e.empty()) return e;
            // The file's words go right after the current position, so they are parsed next,
            // before the remaining command-line arguments.
            args.insert(args.begin() + static_cast<std::ptrdiff_t>(i) + 1, words.begin(), words.end());
        } else {
            return "unknown option '" + args[i] + "' (see --help)";
        }
    }

    // These checks need the whole list, so they run only after the loop.
    if (out.portDir.empty()) return "no port folder: set QV8T_PORT_DIR or give --port-dir";
    if (out.lines.empty()) return "no --line given";
    std::set<std::string> names;
    for (auto& line : out.lines) {
        if (!names.insert(line.options.name).second) return "line " + line.options.name + " given twice";
        if (line.units.empty()) return "line " + line.options.name + " has no --unit";
        for (FaultKind k : kAllFaultKinds) {
            // A kind set on the line keeps its own share; only kinds the line leaves unset take
            // the share from allLines.
            if (!line.options.faults.Get(k) && allLines.Get(k)) line.options.faults.Set(k, *allLines.Get(k));
        }
        std::set<int> addresses;
        for (auto& u : line.units) {
            // Addresses must be unique only within a line; the same address on two different lines
            // is accepted.
            if (!addresses.insert(u.address).second) {
                return "unit " + std::to_string(u.address) + " given twice on " + line.options.name;
            }
            // --reject53 anywhere on the command line applies to every unit, whatever its own
            // options say.
            if (rejectAll) u.reject53 = true;
        }
    }
    return {};
}

std::string HelpText() {
    return R"(unitsim - field units on pseudo-terminals

Each --line is a pseudo-terminal linked as PORTDIR/COMn, so the programs open it by its COM
name; each --unit on it answers the frames sent to its address. The links are removed when
the simulator ends. Once every link exists it prints one line on standard output:
  ready COM1 -> /dev/pts/N COM2 -> /dev/pts/M

Options:
  --port-dir DIR        folder for the COMn links (default $QV8T_PORT_DIR)
  --line COMn[:BAUD]    a line (default 9600 baud, 10 bits per character)
  --unit ADDR[,KEY=VALUE...]   a unit (address 1..254) on the last --line; keys:
      form=direct63|direct69|direct12|packed58|packed64
                        code-52 answer form (decoded length; 69, 64 and 12 carry the unit's
                        clock; direct12 answers with the short state form even when measuring).
                        Default direct63
      quantity=moisture|density   main value and quantity byte (0x41 / 0x09); default moisture
      channels=LIST     channels measured at start (poll mask), e.g. 0-3, 0+2+5, all, none
      mask=N            the same as a number (0..255)
      state=CH:STATE    state code of a channel (or list, e.g. 0-7:1); repeatable; default 0
      active=SECONDS    active mode from the start, one batch of answers every SECONDS
      interval=SECONDS  active-mode interval when switched on later (default 1)
      range=LO:HI       value range (moisture %, density kg/m3); default 2:34 and 650:850
      temp=DEG          centre of the temperatures (default 25)
      reject53          answer code 53 with the rejection 181 / 0x20
      image=FILE        settings image file: loaded at start (created with the defaults when
                        missing), saved after every write
      fault=KIND[:SHARE]  a fault of this unit (overrides the line's for that kind)
  --image FILE          image file of the last --unit
  --fault KIND[:SHARE]  a fault on the last --line, or on every line when given before any
                        --line. SHARE is a fraction (0.25) or percentage (25%), default 1.
      lrc        the frame's LRC is wrong
      lowercase  hex letters in lower case (a frame without A..F stays as it is)
      silence    no answer
      split      the frame in pieces with pauses; CR and LF in separate writes
      noise      stray bytes (never ':') before the frame
      overlong   ':' and 700 characters without CR LF before the frame
      colon      the frame breaks off half-way and starts again with ':'
                 (after noise, overlong and colon the whole frame still follows)
  --split-pause MS      pause between the pieces of a split frame (default 150)
  --reject53            every unit rejects code 53
  --seed N              seed of the values and of the fault draws (default 1)
  --fixed               values frozen (the same bytes on every run); unit clocks stand at
                        --clock, or 2026-01-01 12:00:00, until code 77 sets them
  --clock "YYYY-MM-DD hh:mm:ss"   what the unit clocks show at start (default: host clock)
  --unpaced             write at once instead of at the line speed
  --verbose, -v         print every frame received and sent (standard error)
  --config FILE         read more options from FILE (any layout; '#' starts a comment)
  --help                this text

While running, standard input takes commands (one per line):
  fault COM1[/ADDR] KIND[:SHARE]     fault COM1[/ADDR] none
  state COM1/ADDR CH:STATE           active COM1/ADDR on|off           quit

Examples:
  unitsim --port-dir /tmp/qv8t-ports --line COM1 --unit 101
  unitsim --line COM1 --unit 101,form=direct69,channels=0-3 --unit 102,form=packed64,active=1 \
          --line COM2:19200 --unit 103,quantity=density,state=2:2 --fault split:0.1
  unitsim --unpaced --fixed --line COM1 --unit 101,form=direct63 --unit 102,form=packed58
  unitsim --line COM3 --unit 225,image=/tmp/vuz225.bin --reject53 --verbose
  unitsim --config tools/unitsim/demo.conf

What the units send while no program reads the port waits in the terminal (about 4 KB) and
is dropped when that is full, as on a real port.
)";
}

// Returns the reply to print; an empty or comment-only line gives an empty reply. The target is
// LINE or LINE/ADDR: fault works at either level, while state and active need a unit.
std::string ApplyCommand(std::string_view command, const std::vector<SimLine*>& lines, const SimTime& now) {
    std::vector<std::string> w = SplitConfigLine(command);
    if (w.empty()) return {};
    // Words come from SplitConfigLine, so quotes and '#' work as in configuration files; exactly
    // three words are needed.
    if (w.size() != 3) return "error: expected: fault|state|active TARGET VALUE";
    const auto slash = w[1].find('/');
    const std::string lineName = w[1].substr(0, slash);
    SimLine* line = nullptr;
    // The loop does not stop at a match, so if two lines share a name the last one is used.
    for (SimLine* l : lines) {
        if (l->Options().name == lineName) line = l;
    }
    if (!line) return "error: no line " + lineName;
    SimUnit* unit = nullptr;
    if (slash != std::string::npos) {
        long a = 0;
        // The address must parse as 1..254 and belong to a unit on that line; both failures give
        // the same reply.
        if (!ParseInt(std::string_view(w[1]).substr(slash + 1), 1, 254, a) ||
            !(unit = line->FindUnit(static_cast<std::uint8_t>(a)))) {
            return "error: no unit " + w[1];
        }
    }
    const std::string& cmd = w[0];
    if (cmd == "fault") {
        FaultSet& set = unit ? unit->Faults() : line->Faults();
        // "none" clears every kind at that level; once a unit's set is cleared, the line's shares
        // reach that unit again through DrawFaults.
        if (w[2] == "none") {
            set.ClearAll();
        } else {
            std::string error;
            auto f = ParseFaultOption(w[2], error);
            if (!f) return "error: " + error;
            set.Set(f->kind, f->share);
        }
        // The reply shows the resulting set in Describe form, for example "ok COM1/101 faults
        // lrc:0.25".
        return "ok " + w[1] + " faults " + set.Describe();
    }
    if (!unit) return "error: " + cmd + " needs LINE/ADDR";
    if (cmd == "state") {
        std::uint8_t mask = 0, state = 0;
        if (!ParseStateOption(w[2], mask, state)) return "error: expected CH:STATE";
        for (std::uint8_t c = 0; c < 8; ++c) {
            // Uses the same CH:STATE syntax as state=, so "0-7:1" sets state 1 on all eight
            // channels.
            if (mask & (1u << c)) unit->SetChannelState(c, state);
        }
        return "ok " + w[1] + " state " + w[2];
    }
    if (cmd == "active") {
        if (w[2] != "on" && w[2] != "off") return "error: expected on or off";
        unit->SetActiveMode(w[2] == "on", now);
        return "ok " + w[1] + " active " + w[2];
    }
    return "error: unknown command " + cmd;
}

}  // namespace qv8t::unitsim
