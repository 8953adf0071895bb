// The archive and trends logic wired as the main window wires it, on fakes and a temporary folder.
#pragma once

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <QTime>

#include <cmath>

#include "dayarchive.h"
#include "measurementrecord.h"
#include "fakes.h"
#include "qv8t/common/dayfile.h"
#include "qv8t/common/daygridmodel.h"
#include "qv8t/common/gridmodel.h"
#include "qv8t/common/text1251.h"
#include "trendchart.h"

namespace qv8t::meterview::test {

inline QByteArray FileBytes(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

inline void WriteBytes(const QString& path, const QByteArray& bytes) {
    QDir().mkpath(QFileInfo(path).path());
    QFile f(path);
    if (f.open(QIODevice::WriteOnly)) f.write(bytes);
}

// A data line of a day file as the client writes it.
inline QByteArray Line(const QString& name, const char* time, const char* moisture, const char* density,
                       const char* t2) {
    return common::DayFileLine({name, time, "1", moisture, density, "21,5", t2, "1234", "12,3", "45,6"});
}

struct Rig {
    Rig() {
        archive.SetArchivePath(dir.path());
        chart.RememberVisibility();
    }

    // A measurement of channel i stamped `day`.`month`.`year` (year - 2000), handled as the
    // detailed row's write does it: the row, the channel page, the archive, the trend point.
    void Measure(int i, MeasurementRecord record, int day = 9, int month = 6, int year = 12) {
        record.channel = i;
        record.stamp.day = static_cast<std::uint8_t>(day);
        record.stamp.month = static_cast<std::uint8_t>(month);
        record.stamp.year = static_cast<std::uint8_t>(year);
        const QStringList cells = DetailedCells(record);
        for (int c = 0; c < cells.size(); ++c) detailed.SetText(i, c, cells[c]);
        archive.AddChannelPageRow(record, cells);
        if (archive.AppendArchiveRow(record, cells)) {
            for (int c = 0; c < cells.size(); ++c) {
                if (cells[c].isEmpty()) detailed.SetText(i, c, QStringLiteral("-"));
            }
        }
        chart.AddTrendPoint(record, archive.CurrentDay());
    }

    QString DayPath(int channel, int day = 9) const { return common::DayFilePath(dir.path(), 2012, 6, day, channel); }

    QTemporaryDir dir;
    FakeClock clock;
    FakePrompt prompt;
    FakeHost host;
    common::GridModel detailed{30, DetailedHeaders(), 2};
    common::DayGridModel grid{DetailedHeaders(), 2};
    TrendChart chart{clock, host};
    DayArchive archive{clock, prompt, host, chart, grid};
};

// A measurement record as the intake decodes it: `time` "hh:mm:ss", `value` the main value as
// the table shows it ("12,34"); T1 21,5, period 1234, CS1 12,3, CS2 45,6.
inline MeasurementRecord Record(const char* name, const char* time, int address, std::uint8_t type, const char* value,
                                std::int16_t t2) {
    MeasurementRecord r;
    r.name = QString::fromUtf8(name);
    const QTime t = QTime::fromString(QString::fromLatin1(time), QStringLiteral("hh:mm:ss"));
    r.stamp.hour = static_cast<std::uint8_t>(t.hour());
    r.stamp.minute = static_cast<std::uint8_t>(t.minute());
    r.stamp.second = static_cast<std::uint8_t>(t.second());
    r.archivable = true;
    r.sensorAddress = address;
    r.quantityType = type;
    const double scale = type == protocol::kQuantityMoisture ? 100 : 10;
    r.mainValue = static_cast<std::uint16_t>(std::lround(*common::ParseDayNumber(value) * scale));
    r.t1 = 215;
    r.t2 = t2;
    r.period1 = 1234;
    r.cs1 = 123;
    r.cs2 = 456;
    return r;
}
inline MeasurementRecord Moisture(const char* time, const char* value, const char* name = "Канал3    ") {
    return Record(name, time, 1, protocol::kQuantityMoisture, value, 220);
}
inline MeasurementRecord Density(const char* time, const char* value, const char* name = "Плотн     ") {
    return Record(name, time, 2, protocol::kQuantityDensity, value, 235);
}

}  // namespace qv8t::meterview::test
