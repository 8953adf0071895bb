// Misbehaviour on request: each kind hits a settable share of the frames a unit sends.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "simtime.h"

namespace qv8t::unitsim {

enum class FaultKind {
    WrongLrc,    // the LRC of the frame is off by one
    LowerCase,   // hex letters written in lower case
    Silence,     // no answer at all
    Split,       // written in pieces with pauses; CR and LF in separate writes
    Noise,       // stray bytes (never ':') before the frame
    OverLong,    // an over-long frame (':' and 700 characters, no CR LF) before the real one
    StrayColon,  // the frame breaks off half-way and starts again with ':'
};
inline constexpr std::size_t kFaultKindCount = 7;
inline constexpr std::array<FaultKind, kFaultKindCount> kAllFaultKinds{
    FaultKind::WrongLrc, FaultKind::LowerCase, FaultKind::Silence, FaultKind::Split,
    FaultKind::Noise,    FaultKind::OverLong,  FaultKind::StrayColon};

// Names used on the command line: lrc, lowercase, silence, split, noise, overlong, colon.
std::string_view FaultName(FaultKind kind);
std::optional<FaultKind> FaultFromName(std::string_view name);

inline constexpr std::size_t kOverLongLength = 700;  // characters after ':'; beyond the server's and the
                                                     // client's buffers (the configurator drops 1,024)

// Share of frames (0..1) per kind; unset kinds are not configured at this level.
class FaultSet {
public:
    void Set(FaultKind kind, double share) { share_[Index(kind)] = share; }
    void Clear(FaultKind kind) { share_[Index(kind)].reset(); }
    void ClearAll() { share_ = {}; }
    std::optional<double> Get(FaultKind kind) const { return share_[Index(kind)]; }
    bool Any() const;
    std::string Describe() const;  // "lrc:0.25 split:1", or "none"

private:
    static std::size_t Index(FaultKind kind) { return static_cast<std::size_t>(kind); }
    std::array<std::optional<double>, kFaultKindCount> share_{};
};

// One write to the line, then a pause before the next piece.
struct Piece {
    std::string bytes;
    int pauseAfterMs = 0;
};

struct ShapedFrame {
    std::vector<Piece> pieces;  // empty: silence
    std::vector<FaultKind> applied;
};

// Which faults hit this frame: the unit's share of a kind when the unit sets one, else the
// line's. A draw is made for every configured kind, in a fixed order, so one seed gives one
// sequence of faults.
std::vector<FaultKind> DrawFaults(const FaultSet& unitFaults, const FaultSet& lineFaults, Prng& prng);

// The pieces that carry `frame` (":" ... CR LF, as encoded) with the given faults.
ShapedFrame ShapeFrame(const std::string& frame, const std::vector<FaultKind>& faults, Prng& prng,
                       int splitPauseMs);

// "lrc", "lrc:0.25", "lrc:25%" -> kind and share; nullopt with `error` set otherwise.
struct FaultChoice {
    FaultKind kind;
    double share;
};
std::optional<FaultChoice> ParseFaultOption(std::string_view text, std::string& error);

}  // namespace qv8t::unitsim
