/*
 * Turns fault settings into concrete misbehaviour of one outgoing frame. Kinds map to and from
 * their command-line names through a table kept in enum order. FaultSet holds an optional share
 * per kind. DrawFaults picks which kinds hit a frame using the line's generator, and ShapeFrame
 * then rewrites the encoded frame and cuts it into timed pieces. ParseFaultOption reads the
 * KIND[:SHARE] text used both on the command line and in running commands.
 */
#include "faults.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cstdio>
#include <cstdlib>

namespace qv8t::unitsim {

namespace {
// Must stay in FaultKind order, since FaultName indexes by the enum value and FaultFromName
// returns the kAllFaultKinds entry at the same position.
constexpr std::array<std::string_view, kFaultKindCount> kNames{
    "lrc", "lowercase", "silence", "split", "noise", "overlong", "colon"};

bool Has(const std::vector<FaultKind>& v, FaultKind k) {
    return std::find(v.begin(), v.end(), k) != v.end();
}

void Append(std::vector<Piece>& pieces, std::string bytes, int pauseAfterMs = 0) {
    pieces.push_back(Piece{std::move(bytes), pauseAfterMs});
}
}  // namespace

std::string_view FaultName(FaultKind kind) { return kNames[static_cast<std::size_t>(kind)]; }

// The match is exact and case-sensitive, so "LRC" gives nullopt.
std::optional<FaultKind> FaultFromName(std::string_view name) {
    for (std::size_t i = 0; i < kNames.size(); ++i) {
        if (kNames[i] == name) return kAllFaultKinds[i];
    }
    return std::nullopt;
}

bool FaultSet::Any() const {
    return std::any_of(share_.begin(), share_.end(), [](const auto& s) { return s.has_value(); });
}

// Kinds come in the fixed kAllFaultKinds order with %g shares, so lrc at 0.25 and split at 1 give
// "lrc:0.25 split:1".
std::string FaultSet::Describe() const {
    std::string out;
    for (FaultKind k : kAllFaultKinds) {
        if (auto s = Get(k)) {
            char buf[32];
            std::snprintf(buf, sizeof buf, ":%g", *s);
            if (!out.empty()) out += ' ';
            out += FaultName(k);
            out += buf;
        }
    }
    return out.empty() ? "none" : out;
}

std::vector<FaultKind> DrawFaults(const FaultSet& unitFaults, const FaultSet& lineFaults, Prng& prng) {
    std::vector<FaultKind> hit;
    for (FaultKind k : kAllFaultKinds) {
        // A share set on the unit, even 0, hides the line's share of that kind.
        std::optional<double> share = unitFaults.Get(k);
        if (!share) share = lineFaults.Get(k);
        if (!share) continue;
        if (prng.Uniform() < *share) hit.push_back(k);
    }
    return hit;
}

ShapedFrame ShapeFrame(const std::string& frame, const std::vector<FaultKind>& faults, Prng& prng,
                       int splitPauseMs) {
    ShapedFrame out;
    out.applied = faults;
    // Silence leaves pieces empty, yet applied still lists every drawn fault.
    if (Has(faults, FaultKind::Silence)) return out;

    std::string text = frame;  // ':' + hex + CR LF
    // hexEnd is the index of CR: for ":0103FB\r\n" (9 bytes) it is 7, and the LRC "FB" sits at
    // 5..6.
    const std::size_t hexEnd = text.size() >= 3 ? text.size() - 2 : text.size();
    if (Has(faults, FaultKind::WrongLrc) && hexEnd >= 3) {
        // The last hex pair is the LRC; one more than the right value never sums to 0.
        const auto lrc = static_cast<unsigned>(std::strtoul(text.substr(hexEnd - 2, 2).c_str(), nullptr, 16));
        char buf[3];
        // The mask wraps FF to 00; in the example, FB becomes FC.
        std::snprintf(buf, sizeof buf, "%02X", (lrc + 1) & 0xFF);
        text.replace(hexEnd - 2, 2, buf);
    }
    if (Has(faults, FaultKind::LowerCase)) {
        // This runs after the LRC change, so an altered LRC is lowered too; the ':' at index 0 and
        // the CR LF are left alone.
        for (std::size_t i = 1; i < hexEnd; ++i) {
            text[i] = static_cast<char>(std::tolower(static_cast<unsigned char>(text[i])));
        }
    }

    if (Has(faults, FaultKind::Noise)) {
        // Bytes a disturbed line might carry, CR and LF among them, but never ':' (that would
        // start a frame rather than be noise between frames).
        static constexpr char kNoise[] = {'\0', '\x7F', '\xFF', '\r', '\n', 'A', '7', ' ', '?', '\x1B'};
        const std::size_t count = 1 + prng.Next() % 16;
        std::string noise;
        for (std::size_t i = 0; i < count; ++i) noise += kNoise[prng.Next() % sizeof kNoise];
        Append(out.pieces, std::move(noise));
    }
    if (Has(faults, FaultKind::OverLong)) {
        std::string junk = ":";
        static constexpr char kHex[] = "0123456789ABCDEF";
        // The digits cycle 0..F, and no CR LF follows, so the next piece's ':' comes straight
        // after the run.
        for (std::size_t i = 0; i < kOverLongLength; ++i) junk += kHex[i % 16];
        Append(out.pieces, std::move(junk));
    }
    if (Has(faults, FaultKind::StrayColon)) {
        // The broken start: everything up to the middle of the hex text, never its end.
        Append(out.pieces, text.substr(0, 1 + (hexEnd - 1) / 2));
    }
    // Pieces go out in this order: noise, the over-long run, the broken start, then the whole
    // frame.
    if (Has(faults, FaultKind::Split)) {
        const std::size_t half = 1 + (hexEnd - 1) / 2;
        // In the example, half is 4, giving ":010" and then "3FB\r", each followed by
        // splitPauseMs, then "\n" with no pause.
        Append(out.pieces, text.substr(0, half), splitPauseMs);
        Append(out.pieces, text.substr(half, hexEnd + 1 - half), splitPauseMs);  // up to CR
        Append(out.pieces, text.substr(hexEnd + 1));                              // LF
    } else {
        Append(out.pieces, std::move(text));
    }
    return out;
}

// Without a colon the share is 1. "lrc:25%" and "lrc:0.25" both give 0.25, while "lrc:", "lrc:-1",
// "lrc:2", "lrc:150%" and "lrc:0.5x" are rejected.
std::optional<FaultChoice> ParseFaultOption(std::string_view text, std::string& error) {
    const auto colon = text.find(':');
    const std::string_view name = text.substr(0, colon);
    auto kind = FaultFromName(name);
    if (!kind) {
        error = "unknown fault '" + std::string(name) +
                "' (lrc, lowercase, silence, split, noise, overlong, colon)";
        return std::nullopt;
    }
    double share = 1.0;
    if (colon != std::string_view::npos) {
        std::string s(text.substr(colon + 1));
        bool percent = !s.empty() && s.back() == '%';
        if (percent) s.pop_back();
        char* end = nullptr;
        share = s.empty() ? -1 : std::strtod(s.c_str(), &end);
        if (s.empty() || *end != '\0' || share < 0) {
            error = "bad share in '" + std::string(text) + "' (a fraction 0..1 or a percentage)";
            return std::nullopt;
        }
        if (percent) share /= 100.0;
        if (share > 1.0) {
            error = "share above 1 in '" + std::string(text) + "'";
            return std::nullopt;
        }
    }
    return FaultChoice{*kind, share};
}

}  // namespace qv8t::unitsim
