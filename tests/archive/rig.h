// The archive and trends logic wired as the main window wires it, on fakes and a temporary folder.
#pragma once

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include "dayarchive.h"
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

    // A measurement of channel i with day byte `day`, handled as the detailed row's write does it:
    // the row, the channel page, the archive, the trend point.
    void Measure(int i, const QStringList& cells, int day = 9, int month = 6, int year = 12) {
        for (int c = 0; c < cells.size(); ++c) detailed.SetText(i, c, cells[c]);
        archive.AddChannelPageRow(i, day, detailed);
        archive.AppendArchiveRow(i, day, month, year, detailed);
        chart.AddTrendPoint(i, day, archive.CurrentDay(), detailed);
    }

    QString DayPath(int channel, int day = 9) const { return common::DayFilePath(dir.path(), 2012, 6, day, channel); }

    QTemporaryDir dir;
    FakeClock clock;
    FakePrompt prompt;
    FakeHost host;
    common::GridModel detailed{30, DayArchive::DetailedHeaders(), 2};
    common::DayGridModel grid{DayArchive::DetailedHeaders(), 2};
    TrendChart chart{clock, host};
    DayArchive archive{clock, prompt, host, chart, grid};
};

inline QStringList Moisture(const char* time, const char* value, const char* name = "Канал3    ") {
    return {QString::fromUtf8(name), time, "1", value, "---", "21,5", "22", "1234", "12,3", "45,6"};
}
inline QStringList Density(const char* time, const char* value, const char* name = "Плотн     ") {
    return {QString::fromUtf8(name), time, "2", "---", value, "21,5", "23,5", "1234", "12,3", "45,6"};
}

}  // namespace qv8t::meterview::test
