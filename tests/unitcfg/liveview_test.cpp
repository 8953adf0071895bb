// The configurator's live view: the code-52 action on the system table, the per-channel table and
// the day files, the channel data time-out, the font fitting, and the link monitor.
#include <gtest/gtest.h>

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTextDocument>

#include "fakes.h"
#include "harness.h"
#include "liveview.h"
#include "qv8t/common/text1251.h"
#include "rsmonitor.h"
#include "../support/unwritablefolder.h"

namespace qv8t::unitcfg::test {
namespace {

using B = protocol::Bytes;
using common::GridModel;

// A direct answer: 63 bytes (no clock) or 69 bytes (the unit's clock), LRC left 0 (the frame
// layer has checked it). Moisture 12.34 %, T1 -1.5, T2 21.7, period 3500, CS1 12.3, CS2 25.6.
B Answer(std::uint8_t channel, std::uint8_t flags, std::optional<protocol::ClockBlock> clock) {
    // The last byte (62 without a clock, 68 with one) stays 0 as the LRC slot.
    B m(clock ? 69 : 63, 0);
    // Address 101 matches StartOnCom1's default. The channel byte is 0-based: channel 0 is shown
    // as "Канал 1".
    m[0] = 101, m[1] = 52, m[2] = 9, m[3] = 0, m[4] = channel, m[7] = flags;
    m[24] = 1234 >> 8, m[25] = 1234 & 0xFF;
    m[32] = 0xFF, m[33] = 0xF1;
    m[34] = 0, m[35] = 217;
    m[46] = 0x0D, m[47] = 0xAC;
    m[52] = 0, m[53] = 123;
    m[54] = 0x01, m[55] = 0x00;
    if (clock) {
        // Copied in the same second-to-year order that the unit's clock block uses at bytes
        // 62..67.
        const std::uint8_t c[6] = {clock->second, clock->minute, clock->hour, clock->day, clock->month, clock->year};
        std::copy(c, c + 6, m.begin() + 62);
    }
    return m;
}

// A state answer: 6 bytes (no clock) or 12 bytes (the unit's clock at 5..10).
B State(std::uint8_t channel, std::uint8_t state, std::optional<protocol::ClockBlock> clock) {
    // A state answer carries the state in byte 3, where a direct answer has 0, and the channel at
    // 4 as before.
    B m{101, 52, 9, state, channel};
    if (clock) {
        for (std::uint8_t v : {clock->second, clock->minute, clock->hour, clock->day, clock->month, clock->year}) m.push_back(v);
    }
    // A trailing 0 as the LRC slot gives 5 + 1 = 6 bytes without a clock and 5 + 6 + 1 = 12 bytes
    // with one.
    m.push_back(0);
    return m;
}

protocol::ClockBlock At(int s, int mi, int h, int d, int mo, int y = 26) {
    return {static_cast<std::uint8_t>(s), static_cast<std::uint8_t>(mi), static_cast<std::uint8_t>(h),
            static_cast<std::uint8_t>(d), static_cast<std::uint8_t>(mo), static_cast<std::uint8_t>(y)};
}

// Day files and their header are compared as Windows-1251 bytes, not as text.
QByteArray Cp1251(const char* utf8) { return common::ToCp1251(QString::fromUtf8(utf8)); }

// Like every data row, the header ends with a tab before CR LF.
const char* const kHeader = "Имя канала\tВремя\tВлажность, %\tТ1, град С\tТ2, град С\tПериод\tCS1\tCS2\tСигнализация\tАдрес датчика\t\r\n";

class LiveViewTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        // Fresh() also runs here so every test starts on an empty data folder.
        Fresh();
    }
    QStringList Row(int r) const {
        QStringList cells;
        // Reads all kSystemColumns cells of system table row `r` as text.
        for (int c = 0; c < kSystemColumns; ++c) cells << live->SmallTableInfo()->Text(r, c);
        return cells;
    }
    QString DayFile(int year, const char* month, int day, int channel) const {
        // For example, DayFile(2026, "Март", 15, 1) gives Данные/2026/Март/15/Измерения по каналу
        // 1.mes.
        return dir.filePath(QStringLiteral("Данные/%1/%2/%3/Измерения по каналу %4.mes")
                                .arg(year).arg(QString::fromUtf8(month)).arg(day).arg(channel));
    }
    static QByteArray Bytes(const QString& path) {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    // A new view on an empty data folder.
    void Fresh() {
        // Earlier cases' files are removed before the new view exists. Otherwise Files() would
        // count them and the view could read them back.
        QDir(dir.filePath(QStringLiteral("Данные"))).removeRecursively();
        prompt.Clear();
        live = std::make_unique<LiveView>(clock, prompt, dir.filePath(QStringLiteral("Данные")));
    }
    int Files() const {
        int n = 0;
        // Counts every .mes file anywhere under the temporary folder, whatever its year, month or
        // day folder.
        QDirIterator it(dir.path(), {QStringLiteral("*.mes")}, QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            it.next();
            ++n;
        }
        return n;
    }

    QTemporaryDir dir;
    FakeClock clock;  // 15.03.2026 14:05:09
    FakePrompt prompt;
    std::unique_ptr<LiveView> live;
};

TEST_F(LiveViewTest, AnswersAsTheTablesAndTheDayFilesShowThem) {
    const QString measured[] = {QStringLiteral("12,34"), QStringLiteral("-1,5"), QStringLiteral("21,7"), QStringLiteral("3500"),
                                QStringLiteral("12,3"), QStringLiteral("25,6")};
    struct Case {
        const char* name;
        B message;
        bool accepted;
        QString time;      // column 1 afterwards ("" = unchanged/empty)
        QString alarm;     // column 8
        QColor alarmColor;
        QString archive;   // day file written (empty: none)
        int channelRows;   // rows of the per-channel table (channel 1 selected) with a time
    };
    // Rejections come from an impossible clock: second 60, hour 24 or month 13. The 23:59:59
    // answer on day 14 goes to day 14's file. The per-channel table shows only today's file by the
    // PC date, so it lists nothing. Channel byte 5 is archived as channel 6, while the per-channel
    // table shows channel 1.
    const Case cases[] = {
        {"PcClockInto63", Answer(0, 0, std::nullopt), true, "14:05:09", "-", Qt::black, DayFile(2026, "Март", 15, 1), 1},
        {"UnitClock69", Answer(0, 0, At(7, 4, 13, 15, 3)), true, "13:04:07", "-", Qt::black, DayFile(2026, "Март", 15, 1), 1},
        {"Second60Ignored", Answer(0, 0, At(60, 4, 13, 15, 3)), false, "", "", Qt::black, "", 0},
        {"Hour24Ignored", Answer(0, 0, At(0, 0, 24, 15, 3)), false, "", "", Qt::black, "", 0},
        {"Flags07AlarmMaximumInRed", Answer(0, 0x07, At(7, 4, 13, 15, 3)), true, "13:04:07", "Авар. максимум", kRedValue,
         DayFile(2026, "Март", 15, 1), 1},
        {"Flags03Maximum", Answer(0, 0x03, At(7, 4, 13, 15, 3)), true, "13:04:07", "Максимум", kMaximumValue,
         DayFile(2026, "Март", 15, 1), 1},
        {"Flags01Minimum", Answer(0, 0x11, At(7, 4, 13, 15, 3)), true, "13:04:07", "Минимум", kGreenValue,
         DayFile(2026, "Март", 15, 1), 1},
        {"YesterdayArchivedNotListed", Answer(0, 0, At(59, 59, 23, 14, 3)), true, "23:59:59", "-", Qt::black,
         DayFile(2026, "Март", 14, 1), 0},
        {"OtherChannelNotListed", Answer(5, 0, At(7, 4, 13, 15, 3)), true, "", "", Qt::black, DayFile(2026, "Март", 15, 6), 0},
        {"Month13Ignored", Answer(0, 0, At(7, 4, 13, 15, 13)), false, "", "", Qt::black, "", 0},
        // Accepted, but month 0 names no month folder.
        {"Month0ShownNotArchived", Answer(0, 0, At(7, 4, 13, 15, 0)), true, "13:04:07", "-", Qt::black, "", 1},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        Fresh();
        // Measurement returns whether the answer was accepted; a rejected one must leave both
        // tables and the data folder untouched.
        ASSERT_EQ(live->Measurement(k.message), k.accepted);
        // The row is the channel byte itself, so channel 5 fills row 5.
        const int row = k.message[4];
        if (!k.time.isEmpty()) {
            EXPECT_EQ(Row(row).mid(0, 2), (QStringList{QStringLiteral("Канал %1").arg(row + 1), k.time}));
            for (int c = kColMoisture; c <= kColCS2; ++c) EXPECT_EQ(Row(row)[c], measured[c - kColMoisture]);
            EXPECT_EQ(Row(row)[kColSensor], QStringLiteral("9"));
            EXPECT_EQ(live->SmallTableInfo()->Text(row, kColAlarm), k.alarm);
            EXPECT_EQ(live->SmallTableInfo()->Color(row, kColAlarm), k.alarmColor);
        } else if (!k.accepted) {
            // A rejected answer leaves row 0 holding only its name in the ten columns.
            EXPECT_EQ(Row(0), (QStringList{QStringLiteral("Канал 1"), "", "", "", "", "", "", "", "", ""}));
        }
        // Fresh() empties the data folder, so an accepted case writes exactly one day file and a
        // rejected or unarchived one none.
        EXPECT_EQ(Files(), k.archive.isEmpty() ? 0 : 1);
        if (!k.archive.isEmpty()) {
            // Header first, then the row exactly as the system table shows it.
            QStringList cells = Row(row);
            // The archived row is the system row joined with tabs plus a trailing tab, e.g. "Канал
            // 1\t14:05:09\t12,34\t...\t9\t\r\n" after the header.
            EXPECT_EQ(Bytes(k.archive), Cp1251(kHeader) + common::ToCp1251(cells.join(QLatin1Char('\t')) + "\t\r\n"));
        }
        const common::DayGridModel* grid = live->ChannelFullGrid();
        // Without data the grid still has one row with an empty time, so an empty first time cell
        // counts as zero rows.
        EXPECT_EQ(grid->Text(0, kColTime).isEmpty() ? 0 : grid->RowCount(), k.channelRows);
        if (k.channelRows) {
            EXPECT_EQ(grid->Text(0, kColTime), k.time);
        }
        // None of these answers, accepted or not, raises any box.
        EXPECT_EQ(prompt.Count(), 0);
    }
}

TEST_F(LiveViewTest, DayFileBytesAndTheirReadingBackAfterARestart) {
    // The PC clock agrees with the unit's clock here. The archived rows' times therefore read the
    // same whichever clock is used.
    clock.now = QDateTime(QDate(2026, 3, 15), QTime(8, 0, 1));
    ASSERT_TRUE(live->Measurement(Answer(2, 0x01, At(1, 0, 8, 15, 3))));
    ASSERT_TRUE(live->Measurement(Answer(2, 0x00, At(2, 0, 8, 15, 3))));
    // The header is written once, when the file is created; the second answer only appends its
    // row.
    EXPECT_EQ(Bytes(DayFile(2026, "Март", 15, 3)),
              Cp1251(kHeader) + Cp1251("Канал 3\t08:00:01\t12,34\t-1,5\t21,7\t3500\t12,3\t25,6\tМинимум\t9\t\r\n"
                                       "Канал 3\t08:00:02\t12,34\t-1,5\t21,7\t3500\t12,3\t25,6\t-\t9\t\r\n"));

    // A new start reads today's file of the selected channel; another channel has none.
    live = std::make_unique<LiveView>(clock, prompt, dir.filePath(QStringLiteral("Данные")));
    // The index is 0-based: 2 selects channel 3. Selecting it reads today's file of that channel,
    // by the PC date, back into the grid.
    live->cbChannelSwitchChange(2);
    const common::DayGridModel* grid = live->ChannelFullGrid();
    ASSERT_EQ(grid->RowCount(), 2);
    EXPECT_EQ(grid->Text(0, kColAlarm), QStringLiteral("Минимум"));
    EXPECT_EQ(grid->Text(1, kColTime), QStringLiteral("08:00:02"));
    live->cbChannelSwitchChange(1);
    // Channel 2 has no file, so the grid falls back to its single empty row.
    EXPECT_EQ(grid->RowCount(), 1);
    EXPECT_EQ(grid->Text(0, kColTime), QString());
    // Today's measurements of the selected channel are appended; at the new day the table
    // shows the new day's file (none yet).
    live->cbChannelSwitchChange(2);
    // The selected channel and today's date match, so the new row is appended to the grid as well
    // as to the file.
    ASSERT_TRUE(live->Measurement(Answer(2, 0, At(3, 0, 8, 15, 3))));
    EXPECT_EQ(grid->RowCount(), 3);
    // The same day changes nothing: the three rows stay.
    live->TimerNewDayCheck();
    EXPECT_EQ(grid->RowCount(), 3);
    clock.now = QDateTime(QDate(2026, 3, 16), QTime(0, 0, 1));
    // After midnight, the check moves the day to 16 and reloads the grid from day 16's file. There
    // is none, so the single empty row is back.
    live->TimerNewDayCheck();
    EXPECT_EQ(live->CurrentDay(), 16);
    EXPECT_EQ(grid->RowCount(), 1);
    EXPECT_EQ(grid->Text(0, kColTime), QString());
}

TEST_F(LiveViewTest, StateAnswersAndTheShortAnswerClockRule) {
    // The hourglass is a picture in the sensor column; a null picture means none.
    const auto hourglass = [&](int r) { return !live->SmallTableInfo()->Picture(r, kColSensor).isNull(); };
    GridModel* t = live->SmallTableInfo();

    // State 1 with the PC's clock (6 bytes): the hourglass, nothing archived.
    ASSERT_TRUE(live->Measurement(State(0, 1, std::nullopt)));
    // Byte 3 = 1 with the PC's clock: only the hourglass shows, nothing is archived.
    EXPECT_TRUE(hourglass(0));
    // A later measurement removes it.
    ASSERT_TRUE(live->Measurement(Answer(0, 0, At(7, 4, 13, 15, 3))));
    EXPECT_FALSE(hourglass(0));
    EXPECT_EQ(t->Text(0, kColSensor), QStringLiteral("9"));

    // A 12-byte answer is judged by its own clock at 5..10, not by the bytes 62..67 of the long
    // answer before it.
    EXPECT_FALSE(live->Measurement(State(0, 2, At(60, 0, 13, 15, 3))));
    // The rejected state answer left the sensor column as the earlier measurement set it.
    EXPECT_EQ(t->Text(0, kColSensor), QStringLiteral("9"));
    ASSERT_TRUE(live->Measurement(State(0, 2, At(8, 4, 13, 15, 3))));
    // State 2 puts the sensor address from byte 2 into the text, here 9, on red.
    EXPECT_EQ(t->Text(0, kColSensor), QStringLiteral("Нет сигнала (9)"));
    EXPECT_EQ(t->Color(0, kColSensor), kRedValue);
    // Every column from time to alarm becomes "-" for a channel without a signal.
    for (int c = kColTime; c <= kColAlarm; ++c) EXPECT_EQ(t->Text(0, c), QStringLiteral("-"));

    ASSERT_TRUE(live->Measurement(State(1, 4, std::nullopt)));
    // State 4 shows the sensor as not connected, in italics, while the channel name stays.
    EXPECT_EQ(t->Text(1, kColSensor), QStringLiteral("не подключен"));
    EXPECT_EQ(t->Style(1, kColSensor), GridModel::kItalic);
    EXPECT_EQ(t->Text(1, kColName), QStringLiteral("Канал 2"));
    // Other states change nothing in the state column; the style goes back to regular.
    ASSERT_TRUE(live->Measurement(State(1, 5, std::nullopt)));
    EXPECT_EQ(t->Text(1, kColSensor), QStringLiteral("не подключен"));
    EXPECT_EQ(t->Style(1, kColSensor), GridModel::kRegular);
    // Lengths without a clock block to judge, and channels beyond the unit's eight.
    EXPECT_FALSE(live->Measurement(B{101, 52, 9, 1, 0, 1, 2, 0}));
    // Channel byte 8 is rejected, since only channels 0..7 exist.
    EXPECT_FALSE(live->Measurement(State(8, 1, std::nullopt)));
    // Only the measurement wrote a day file row.
    EXPECT_EQ(Files(), 1);
}

TEST_F(LiveViewTest, SilentChannelIsEmptiedAfterTheTimeOutUntilItsNextMeasurement) {
    // The time-out is counted in calls of TimerTableClear: three calls without a new answer empty
    // a channel.
    live->SetClearTimeOut(3);
    GridModel* t = live->SmallTableInfo();
    ASSERT_TRUE(live->Measurement(Answer(0, 0x07, At(7, 4, 13, 15, 3))));
    // Channel 1 gets a measurement with the alarm flags and channel 2 a state answer, so both have
    // been heard from.
    ASSERT_TRUE(live->Measurement(State(1, 1, std::nullopt)));
    QSignalSpy fit(live.get(), &LiveView::fontFitRequested);
    live->TimerTableClear();
    // Two ticks are below the time-out, so channel 1 keeps its values.
    live->TimerTableClear();
    EXPECT_EQ(t->Text(0, kColMoisture), QStringLiteral("12,34"));
    // A new answer restarts channel 1's count, so the next tick is its first again.
    ASSERT_TRUE(live->Measurement(Answer(0, 0, At(9, 4, 13, 15, 3))));  // channel 1 answers again
    // This is the third tick since channel 2's state answer. Its row is emptied: kNoData in
    // italics, the hourglass gone, the name kept.
    live->TimerTableClear();
    EXPECT_EQ(t->Text(0, kColMoisture), QStringLiteral("12,34"));
    EXPECT_EQ(t->Text(1, kColSensor), kNoData);
    EXPECT_EQ(t->Style(1, kColSensor), GridModel::kItalic);
    EXPECT_TRUE(t->Picture(1, kColSensor).isNull());
    EXPECT_EQ(t->Text(1, kColName), QStringLiteral("Канал 2"));
    // A channel never heard from stays as it is.
    EXPECT_EQ(t->Text(2, kColSensor), QString());
    live->TimerTableClear();
    // Channel 1 now has three ticks since its last answer. Everything but its name is emptied,
    // kNoData goes into the sensor column and the alarm colour returns to black.
    live->TimerTableClear();
    EXPECT_EQ(Row(0), (QStringList{QStringLiteral("Канал 1"), "", "", "", "", "", "", "", "", kNoData}));
    EXPECT_EQ(t->Color(0, kColAlarm), QColor(Qt::black));
    // Each clearing asks for a new font fit; two rows were cleared, so at least two requests.
    EXPECT_GE(fit.count(), 2);
    // The next measurement fills the row again, in regular style.
    ASSERT_TRUE(live->Measurement(Answer(0, 0, At(9, 5, 13, 15, 3))));
    EXPECT_EQ(t->Text(0, kColSensor), QStringLiteral("9"));
    EXPECT_EQ(t->Style(0, kColSensor), GridModel::kRegular);
    // Time-out 0: never.
    live->SetClearTimeOut(0);
    for (int i = 0; i < 10; ++i) live->TimerTableClear();
    EXPECT_EQ(t->Text(0, kColSensor), QStringLiteral("9"));
}

TEST_F(LiveViewTest, ArchiveFailuresAreReportedOnceAndTheTablesGoOn) {
    // The folder must exist before it can be made unwritable.
    QDir().mkpath(dir.filePath(QStringLiteral("Данные")));
    {
        // The folder is unwritable only within this block; the lock ends when `locked` is
        // destroyed.
        qv8t::test::UnwritableFolder locked(dir.filePath(QStringLiteral("Данные")));
        ASSERT_TRUE(locked.Ok());
        ASSERT_TRUE(live->Measurement(Answer(0, 0, At(7, 4, 13, 15, 3))));
        // The archive failure goes to the once-only error box. The system table still takes the
        // answer.
        EXPECT_EQ(prompt.errorsOnce, QStringList{QStringLiteral("Невозможно создать каталог хранения архива")});
        EXPECT_EQ(live->SmallTableInfo()->Text(0, kColTime), QStringLiteral("13:04:07"));
    }
    prompt.Clear();
    // With the folder writable again, the next answer creates the day file without any box.
    ASSERT_TRUE(live->Measurement(Answer(0, 0, At(8, 4, 13, 15, 3))));
    EXPECT_EQ(prompt.Count(), 0);
    EXPECT_TRUE(QFile::exists(DayFile(2026, "Март", 15, 1)));
}

TEST_F(LiveViewTest, FontShrinksUntilEveryTextFitsButNotBelowSixPoints) {
    ASSERT_TRUE(live->Measurement(Answer(0, 0x07, At(7, 4, 13, 15, 3))));
    // A text is as wide as its characters times the size.
    const auto width = [](const QString& text, int size) { return static_cast<int>(text.size()) * size; };
    // "Авар. максимум" (14 characters) and "Адрес датчика" (13) are the widest: 14 × 15 + 5 fits.
    EXPECT_EQ(live->FitFontSize(width, [](int) { return 14 * 15 + 5; }), 15);
    // At 11, "Авар. максимум" would need 154 of 145, so 10 is the largest that fits.
    EXPECT_EQ(live->FitFontSize(width, [](int) { return 14 * 10 + 5; }), 10);
    // Only the alarm column is narrow: 131 allows 14 × 9 = 126, but not 140 at size 10.
    EXPECT_EQ(live->FitFontSize(width, [](int c) { return c == kColAlarm ? 14 * 9 + 5 : 1000; }), 9);
    // A width of 3 fits no size, so the result stops at the floor kTableFontSmallest.
    EXPECT_EQ(live->FitFontSize(width, [](int) { return 3; }), kTableFontSmallest);
}

// ---- Link monitor ---------------------------------------------------------------------------

TEST(RsMonitorTest, BytesAndFramesWhileReceivingAndTheFieldsOfOtherAddresses) {
    RsMonitor monitor;
    QSignalSpy caption(&monitor, &RsMonitor::receivingChanged);
    // Before receiving is switched on, bytes and frames are dropped, not logged.
    monitor.ByteReceived(':');
    monitor.FrameReceived(":65340067\r\n");
    EXPECT_TRUE(monitor.LineRSMemo()->isEmpty());
    EXPECT_TRUE(monitor.DataRS()->isEmpty());

    // Each click toggles receiving and emits receivingChanged.
    monitor.RSDataRecivClick();
    EXPECT_TRUE(monitor.Receiving());
    for (char c : QByteArray(":1034\r\n")) monitor.ByteReceived(c);
    monitor.FrameReceived(":1034\r\n");
    // Each byte is logged as two hex digits on its own line, CR and LF included.
    EXPECT_EQ(monitor.LineRSMemo()->toPlainText(), QStringLiteral("3A\n31\n30\n33\n34\n0D\n0A"));
    // The frame log shows the frame without its CR LF.
    EXPECT_EQ(monitor.DataRS()->toPlainText(), QStringLiteral(":1034"));
    // The first two hex digits give the address: "10" is 16, which does not update the address
    // field.
    EXPECT_EQ(monitor.AdrBO(), QString());  // address 16 is left out
    monitor.FrameReceived(":6534AB\r\n");
    monitor.FrameReceived(":1051\r\n");
    monitor.FrameReceived(":Z\r\n");
    // Only ":6534AB" sets the fields: 0x65 = 101 and 0x34 = 52. The later address-16 frame and the
    // unreadable ":Z" leave them as they are, yet all four frames are logged.
    EXPECT_EQ(monitor.AdrBO(), QStringLiteral("101"));
    EXPECT_EQ(monitor.MsgNum(), QStringLiteral("52"));
    EXPECT_EQ(monitor.DataRS()->blockCount(), 4);

    // Clearing empties both logs and both fields.
    monitor.ClearButtonClick();
    EXPECT_TRUE(monitor.LineRSMemo()->isEmpty());
    EXPECT_TRUE(monitor.DataRS()->isEmpty());
    EXPECT_EQ(monitor.AdrBO() + monitor.MsgNum(), QString());

    monitor.RSDataRecivClick();
    EXPECT_FALSE(monitor.Receiving());
    monitor.RSDataRecivClick();
    monitor.FormClose();
    EXPECT_FALSE(monitor.Receiving());
    // Four caption changes: on, off, on again, then off by FormClose.
    EXPECT_EQ(caption.count(), 4);
    // Both logs are capped at 100000 blocks.
    EXPECT_EQ(monitor.DataRS()->maximumBlockCount(), 100000);
    EXPECT_EQ(monitor.LineRSMemo()->maximumBlockCount(), 100000);
}

// Through the configurator: the engine's hooks feed the monitor, and a rejected answer in query
// mode does not move polling on.
TEST_F(ConfiguratorTest, MonitorSeesTheLineAndAnImplausibleAnswerDoesNotAdvanceTheQuery) {
    StartOnCom1();
    cfg->Monitor().RSDataRecivClick();
    // Query mode polls channel 0 first.
    cfg->MMQerryRegClick();
    // The query request is discarded so later checks see only what follows.
    line.TakeWritten();
    B bad = Answer(0, 0, At(60, 4, 13, 15, 3));
    // Drops the LRC slot left by Answer(), leaving the 68 bytes that Frame() encodes.
    bad.pop_back();
    line.Arrive(Frame(bad));
    // Second 60 makes the answer implausible: query mode stays on channel 0 and the table stays
    // empty.
    EXPECT_EQ(cfg->QueryChannel(), 0);
    EXPECT_EQ(System()->Text(0, kColTime), QString());
    EXPECT_EQ(cfg->Monitor().DataRS()->blockCount(), 1);
    EXPECT_EQ(cfg->Monitor().MsgNum(), QStringLiteral("52"));
    // The monitor still logs the rejected frame. It logs ':' plus 69 bytes of two hex digits each
    // plus CR and LF, so 1 + 138 + 2 = 141 lines.
    EXPECT_EQ(cfg->Monitor().LineRSMemo()->blockCount(), 1 + 69 * 2 + 2);
    B good = Answer(0, 0, std::nullopt);
    good.pop_back();
    line.Arrive(Frame(good));
    // An accepted answer moves polling to channel 1. With no clock block it takes the PC's time,
    // 14:05:09.
    EXPECT_EQ(cfg->QueryChannel(), 1);
    EXPECT_EQ(System()->Text(0, kColTime), QStringLiteral("14:05:09"));
    // The configurator's data folder is "data" under the temporary folder, with the same
    // Данные/year/month/day layout.
    EXPECT_TRUE(QFile::exists(dir_.filePath(QStringLiteral("data/Данные/2026/Март/15/Измерения по каналу 1.mes"))));
}

}  // namespace
}  // namespace qv8t::unitcfg::test
