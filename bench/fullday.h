// A full simulated day for the archive and chart benchmarks: 30 channels measured once a second
// from 00:00:00 to 23:59:59, written as the client writes its day files (about 142 MiB).
// Channels 1..25 measure moisture, 26..30 density.
#pragma once

#include <QDate>
#include <QDir>
#include <QFile>
#include <QString>

#include <cmath>
#include <cstdio>

#include "archivehost.h"
#include "dayarchive.h"
#include "qv8t/common/clock.h"
#include "qv8t/common/dayfile.h"
#include "qv8t/common/text1251.h"

namespace qv8t::bench {

inline const QDate kFullDay(2012, 6, 9);

// The clock at the end of the full day.
class FullDayClock : public common::Clock {
public:
    QDateTime Now() const override { return QDateTime(kFullDay, QTime(23, 59, 59)); }
};

// Channel records: all 30 named and visible, channel 1 selected.
class FullDayHost : public meterview::ArchiveHost {
public:
    QString ChannelName(int i) const override { return QStringLiteral("Канал %1").arg(i + 1).leftJustified(10); }
    int SelectedChannel() const override { return 0; }
    QString ChannelVisible(int) const override { return QStringLiteral("true"); }
    void SetChannelVisible(int, const QString&) override {}
    void StoreChannelVisibility() override {}
};

inline bool IsDensityChannel(int i) { return i >= 25; }

// Value of channel i at second s: slow waves per channel plus a little jitter.
inline double DayValue(int i, int s) {
    const double t = s / 86400.0;
    const double wave = std::sin(2 * M_PI * (t * (1 + i % 5) + i * 0.37)) + 0.3 * std::sin(2 * M_PI * t * 37 + i);
    const double jitter = ((s * 7919 + i * 104729) % 1000) / 1000.0 - 0.5;
    if (IsDensityChannel(i)) return 1200 + 80 * wave + 4 * jitter;
    return 10 + 0.25 * i + 2.5 * wave + 0.05 * jitter;
}

// Writes the 30 files of `date` below `root` unless they are there already.
inline bool WriteFullDay(const QString& root, const QDate& date) {
    for (int i = 0; i < 30; ++i) {
        const QString path = common::DayFilePath(root, date.year(), date.month(), date.day(), i + 1);
        if (QFile::exists(path)) continue;
        QDir().mkpath(common::DayFolder(root, date.year(), date.month(), date.day()));
        QByteArray bytes = common::DayFileLine(meterview::DetailedHeaders());
        bytes.reserve(86400 * 60);
        const QByteArray name = common::ToCp1251(QStringLiteral("Канал %1").arg(i + 1).leftJustified(10));
        char line[160];
        for (int s = 0; s < 86400; ++s) {
            const double v = DayValue(i, s);
            char value[32];
            std::snprintf(value, sizeof value, IsDensityChannel(i) ? "%.1f" : "%.2f", v);
            for (char* c = value; *c; ++c) {
                if (*c == '.') *c = ',';
            }
            const double t2 = 20 + 2 * std::sin(s / 5000.0 + i);
            char t2Text[16];
            std::snprintf(t2Text, sizeof t2Text, "%.1f", t2);
            for (char* c = t2Text; *c; ++c) {
                if (*c == '.') *c = ',';
            }
            const int n = std::snprintf(line, sizeof line, "%s\t%02d:%02d:%02d\t%d\t%s\t%s\t21,5\t%s\t1234\t12,3\t45,6\t\r\n",
                                        name.constData(), s / 3600, s / 60 % 60, s % 60, i % 8 + 1,
                                        IsDensityChannel(i) ? "---" : value, IsDensityChannel(i) ? value : "---", t2Text);
            bytes.append(line, n);
        }
        QFile f(path);
        if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size()) return false;
    }
    return true;
}

}  // namespace qv8t::bench
