// Relayed measurement messages as pollsrv sends them, and their frames.
#pragma once

#include <QByteArray>
#include <QString>
#include <string>

#include "qv8t/common/text1251.h"
#include "qv8t/protocol/frame.h"
#include "qv8t/protocol/measurement.h"

namespace qv8t::meterview::test {

// Fields of one relayed message, with defaults, so Measurement{} is a full measurement from sensor
// 7 whose main value 1234 the client shows as "12,34".
struct Measurement {
    int index = 0;
    int state = 0;
    int sensor = 7;
    int type = protocol::kQuantityMoisture;
    int main = 1234;
    int t1 = 205, t2 = -52;
    int period = 1234;
    int cs1 = 65535, cs2 = 10;
    int flags = 0;
    int hour = 10, minute = 20, second = 30, day = 15, month = 3, year = 24;
    QString name = QStringLiteral("Сушилка 1");
};

// The 78 data bytes of a measurement (state 0) or the 21 of a state message, without the LRC.
inline protocol::Bytes Relayed(const Measurement& m) {
    // State 0 selects the 78-byte measurement; any other state gives the 21-byte message, which
    // holds only the header, clock and name.
    const bool full = m.state == 0;
    protocol::Bytes b(full ? 78 : 21, 0);
    b[0] = 255;
    b[1] = 52;
    b[2] = static_cast<std::uint8_t>(m.sensor);
    b[3] = static_cast<std::uint8_t>(m.state);
    b[4] = static_cast<std::uint8_t>(m.index);
    // The clock sits at bytes 62..67 of a measurement and at 5..10 of a state message, with the
    // second first and the two-digit year last.
    const std::size_t clock = full ? 62 : 5;
    const int fields[] = {m.second, m.minute, m.hour, m.day, m.month, m.year};
    for (int k = 0; k < 6; ++k) b[clock + static_cast<std::size_t>(k)] = static_cast<std::uint8_t>(fields[k]);
    if (full) {
        b[7] = static_cast<std::uint8_t>(m.flags);
        // Writes v as two bytes, high byte first; a negative value keeps its low 16 bits, so t2 =
        // -52 becomes 0xFF, 0xCC.
        const auto u16 = [&](std::size_t at, int v) {
            b[at] = static_cast<std::uint8_t>((v >> 8) & 0xFF);
            b[at + 1] = static_cast<std::uint8_t>(v & 0xFF);
        };
        u16(24, m.main);
        u16(32, m.t1);
        u16(34, m.t2);
        u16(46, m.period);
        u16(52, m.cs1);
        u16(54, m.cs2);
        b[58] = static_cast<std::uint8_t>(m.type);
    }
    // The name is converted to code page 1251, cut to 10 bytes and padded with spaces, then fills
    // the last 10 bytes of either layout: 68..77 or 11..20.
    const QByteArray name = common::ToCp1251(m.name).left(10).leftJustified(10, ' ');
    for (int k = 0; k < 10; ++k) b[b.size() - 10 + static_cast<std::size_t>(k)] = static_cast<std::uint8_t>(name[k]);
    return b;
}

inline QByteArray Frame(const protocol::Bytes& data) {
    // EncodeFrame returns the frame as text; it is copied into a QByteArray so it can be written
    // to a socket.
    const std::string text = protocol::EncodeFrame(data);
    return QByteArray(text.data(), static_cast<qsizetype>(text.size()));
}

inline QByteArray Frame(const Measurement& m) { return Frame(Relayed(m)); }

}  // namespace qv8t::meterview::test
