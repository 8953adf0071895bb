// The archive and the trends chart in the client's start-up and at midnight.
#include <QDir>
#include <QFile>

#include "fakes.h"
#include "qv8t/common/dayfile.h"

namespace qv8t::meterview::test {
namespace {

TEST_F(ClientTest, StartUpLoadsTodaysDayFilesAndMidnightStartsAfresh) {
    Provision();
    // Channel 3 is hidden in the store before the client starts, so start-up must read it and
    // leave series index 2 invisible, while channel 2, stored as visible and without a file, stays
    // visible.
    ASSERT_TRUE(settings->Write(schema::ChannelKey(3), schema::kVisible, QStringLiteral("false")));
    const QStringList headers = DetailedHeaders();
    auto line = [](const char* name, const char* time, const char* moisture) {
        // The moisture goes in the fourth cell (index 3), the column the grid check below reads;
        // the name keeps its padding to ten characters, which the series title repeats.
        return common::DayFileLine({QString::fromUtf8(name), time, "1", moisture, "---", "21,5", "22", "1234", "12,3", "45,6"});
    };
    auto write = [&](int channel, const QByteArray& lines) {
        // Both files are dated 15.03.2024, the day the clock must show at start-up for them to
        // count as today's; the move to the 16th below relies on it.
        const QString path = common::DayFilePath(ArchiveDir(), 2024, 3, 15, channel);
        ASSERT_TRUE(QDir().mkpath(QFileInfo(path).path()));
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // The header line comes first, then the data lines, all in one write.
        f.write(common::DayFileLine(headers) + lines);
    };
    write(1, line("Печь 1    ", "08:00:00", "12,5") + line("Печь 1    ", "08:00:01", "12,6"));
    write(3, line("Печь 3    ", "08:00:00", "9,5"));
    ASSERT_FALSE(StartClient());

    // The selected channel's day in the channel grid, every channel's day on the chart.
    EXPECT_EQ(client->ChannelFullGrid()->RowCount(), 2);
    EXPECT_EQ(client->ChannelFullGrid()->Text(1, 3), QStringLiteral("12,6"));
    const TrendChart& trends = client->Trends();
    EXPECT_EQ(trends.Series(0).points.size(), 2u);
    EXPECT_EQ(trends.Series(2).points.size(), 1u);
    // A title is "Канал №N:  " followed by the name as the file gives it, padding included.
    EXPECT_EQ(trends.Series(0).title, QStringLiteral("Канал №1:  Печь 1    "));
    // Channel 2 has no day file, so its title ends after the two spaces.
    EXPECT_EQ(trends.Series(1).title, QStringLiteral("Канал №2:  "));
    EXPECT_FALSE(trends.Series(2).visible);
    EXPECT_TRUE(trends.Series(1).visible);
    EXPECT_EQ(trends.Axis().title, QStringLiteral("Влажность, %"));
    EXPECT_EQ(trends.Axis().maximum, 100);

    // Midnight: both start the new (empty) day; the visibility is stored as it was.
    clock.now = QDateTime(QDate(2024, 3, 16), QTime(0, 0, 1));
    client->TimerNewDayCheckTimer();
    EXPECT_EQ(client->CurrentDay(), 16);
    EXPECT_EQ(client->ChartTitle(), QStringLiteral("Тренды за 16.03.2024"));
    // The new day has no file yet, yet the grid still reports one row.
    EXPECT_EQ(client->ChannelFullGrid()->RowCount(), 1);
    EXPECT_TRUE(trends.Series(0).points.empty());
    EXPECT_FALSE(trends.Series(2).visible);
    // The move to the new day keeps the store's visibility: channel 3 stays "false", channel 4
    // "true".
    EXPECT_EQ(settings->Read(schema::ChannelKey(3), schema::kVisible), QStringLiteral("false"));
    EXPECT_EQ(settings->Read(schema::ChannelKey(4), schema::kVisible), QStringLiteral("true"));
}

}  // namespace
}  // namespace qv8t::meterview::test
