// One relayed measurement message as the client takes it: decoded once from the frame's bytes
// (through MeasurementView) into plain typed values. The tables, the indicator, the channel page,
// the day file and the trends chart all take this record; the texts they show and write come from
// DetailedCells, so the table and the day file cannot differ.
#pragma once

#include <QString>
#include <QStringList>

#include <cstdint>
#include <optional>

#include "qv8t/protocol/frame.h"
#include "qv8t/protocol/measurement.h"

namespace qv8t::meterview {

struct MeasurementRecord {
    int channel = 0;                 // 0..29; the channel number is this + 1
    QString name;                    // the server's name, 10 characters with their padding
    int state = protocol::kStateValid;
    int sensorAddress = 0;
    protocol::ClockBlock stamp;      // the measurement's time stamp as the message carries it
    bool archivable = false;         // a day file has a place for it (see DecodeMeasurement)
    std::uint8_t quantityType = 0;   // 0x41 moisture, 0x09 density, anything else neither
    std::uint16_t mainValue = 0;     // hundredths of a percent or tenths of kg/m3
    std::int16_t t1 = 0, t2 = 0;     // tenths of a degree
    std::uint16_t period1 = 0;
    std::uint16_t cs1 = 0, cs2 = 0;  // tenths
    std::uint8_t limitFlags = 0;

    // The three quantities; moisture and density only where the quantity type names them.
    std::optional<double> Moisture() const;   // percent
    std::optional<double> Density() const;    // kg/m3
    double Temperature() const { return t2 / 10.0; }  // T2, degrees Celsius
    // Seconds since midnight of the stamp.
    int TimeOfDay() const { return stamp.hour * 3600 + stamp.minute * 60 + stamp.second; }
};

// A code-52 message (decoded bytes, LRC included) for this client, or nothing when it names a
// channel that does not exist or is too short to carry its name. `archivable`: a message of the
// measurement form's length stamped with a day the calendar has and a time of day; anything else
// still fills the tables but makes no day-file line.
std::optional<MeasurementRecord> DecodeMeasurement(protocol::ByteView message);

// The 10 column headers of the detailed table, the channel grid and the day files.
QStringList DetailedHeaders();
// The 10 texts of a measurement in those columns: name, "hh:mm:ss", sensor address, moisture or
// "---", density or "---", T1, T2, period 1, CS1, CS2, in the regional number format.
QStringList DetailedCells(const MeasurementRecord& record);
// Detailed columns the short table and the indicator take their texts from.
inline constexpr int kDetailedTime = 1;
inline constexpr int kDetailedMoisture = 3;
inline constexpr int kDetailedDensity = 4;
inline constexpr int kDetailedT2 = 6;

}  // namespace qv8t::meterview
