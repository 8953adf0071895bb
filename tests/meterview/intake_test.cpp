// The stream intake, the tables and the indicators.
#include <QImage>
#include <QRegularExpression>
#include <QTextBlock>
#include <QTextDocument>
#include <QTimer>

#include "fakes.h"
#include "relayed.h"

namespace qv8t::meterview::test {
namespace {

// Records what went on to the archive and trends parts, in order.
class RecordingSink : public MeasurementSink {
public:
    void AddChannelPageRow(const MeasurementRecord& r, const QStringList&) override {
        calls << QStringLiteral("page %1 day %2").arg(r.channel).arg(r.stamp.day);
    }
    bool AppendArchiveRow(const MeasurementRecord& r, const QStringList& cells) override {
        // cells[3] is the moisture text in the tests below, so each archive call records the date
        // as day.month.two-digit year and the moisture.
        calls << QStringLiteral("archive %1 %2.%3.%4 %5").arg(r.channel).arg(r.stamp.day).arg(r.stamp.month).arg(r.stamp.year).arg(cells[3]);
        // Always reports success, so the intake never sees an archive failure here.
        return true;
    }
    void AddTrendPoint(const MeasurementRecord& r, int currentDay) override {
        calls << QStringLiteral("trend %1 day %2 of %3").arg(r.channel).arg(r.stamp.day).arg(currentDay);
    }
    void SetSeriesTitle(int i, const QString& name) override { calls << QStringLiteral("title %1 ").arg(i) + name; }
    void LoadTodayToChannelPage(int i) override { calls << QStringLiteral("today %1").arg(i); }
    QStringList calls;
};

class IntakeTest : public ClientTest {
protected:
    // Each test starts with a provisioned store and a running client whose sink is this recorder.
    void SetUp() override {
        ClientTest::SetUp();
        Provision();
        ASSERT_FALSE(StartClient());
        client->SetMeasurementSink(&sink);
    }
    // Short reads the small table and Detailed the full table, by row (the channel index) and
    // column.
    QString Short(int i, int col) const { return client->SmallTableInfo()->Text(i, col); }
    QString Detailed(int i, int col) const { return client->SystemSvodGrid()->Text(i, col); }
    QStringList DetailedRow(int i) const {
        QStringList row;
        for (int c = 0; c < kDetailedColumns; ++c) row << Detailed(i, c);
        return row;
    }
    RecordingSink sink;
};

// Streams cut as TCP cuts them, and what must come of them.
TEST_F(IntakeTest, StreamsIntoFrames) {
    Measurement m;
    m.index = 2;
    const QByteArray good = Frame(m);
    QByteArray wrongLrc = good;
    // Character size-3 is the last hex digit of the LRC, just before CR LF. Turning '0' into '1'
    // and anything else into '0' always changes it.
    wrongLrc[wrongLrc.size() - 3] = wrongLrc[wrongLrc.size() - 3] == '0' ? '1' : '0';
    QByteArray lowerCase = good;
    // Indices 1 through size-3 cover every hex digit, the LRC included, while the colon and CR LF
    // stay as they are.
    for (qsizetype k = 1; k + 2 < lowerCase.size(); ++k) lowerCase[k] = static_cast<char>(QChar::toLower(lowerCase[k]));
    protocol::Bytes code53 = Relayed(m);
    // The second byte is 52 in every other message here; 53 makes it another code.
    code53[1] = 53;
    Measurement at30 = m;
    at30.index = 30;
    const protocol::Bytes shortMessage{255, 52, 7, 0, 2, 0, 0, 0, 0, 0};  // 11 bytes with the LRC
    // 301 characters between the colon and CR LF; the good frame right after it must still be
    // found.
    const QByteArray overLong = ':' + QByteArray(301, 'A') + "\r\n";

    struct Case {
        const char* what;
        std::vector<QByteArray> reads;
        int handled;  // measurements that reached channel 3's row
        bool crc;     // the check-error indicator lit
        int listed;   // lines in the link monitor
    };
    // In the first case the reads are cut at 10 and 60 bytes. Lower-case hex and an odd digit
    // count list nothing, while a bad LRC, another code, index 30 and a short message are listed
    // but not handled.
    const Case cases[] = {
        {"split over three reads", {good.left(10), good.mid(10, 50), good.mid(60)}, 1, false, 1},
        {"two frames in one read", {good + good}, 2, false, 2},
        {"double colon", {":" + good}, 1, false, 1},
        {"lower-case hex", {lowerCase}, 0, false, 0},
        {"wrong LRC", {wrongLrc}, 0, true, 1},
        {"other code", {Frame(code53)}, 0, false, 1},
        {"index 30", {Frame(at30)}, 0, false, 1},
        {"short message", {Frame(shortMessage)}, 0, false, 1},
        {"over-long frame, then a good one", {overLong + good}, 1, false, 1},
        {"CR | LF split across reads", {good.chopped(1), "\n"}, 1, false, 1},
        {"odd digit count", {good.left(20) + "\r\n"}, 0, false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A fresh client for each case, so the counters, the CRC indicator and the monitor list
        // start over; the shared recorder is cleared and attached again.
        ASSERT_FALSE(StartClient());
        client->SetMeasurementSink(&sink);
        sink.calls.clear();
        client->Monitor().RSDataRecivClick();  // monitoring on
        const auto before = client->NoDataCountdown(2);
        // Three no-data ticks lower channel 2's countdown by three, unless a handled measurement
        // afterwards sets it back to its starting value.
        for (int k = 0; k < 3; ++k) client->NoDataChannelTimerTimer();
        for (const QByteArray& read : c.reads) client->FeedBytes(read);
        // The default Measurement is stamped day 15, the fake clock's day, so each handled one
        // leaves exactly this trend call.
        EXPECT_EQ(sink.calls.count(QStringLiteral("trend 2 day 15 of 15")), c.handled);
        EXPECT_EQ(Detailed(2, 3), c.handled ? QStringLiteral("12,34") : QString());
        EXPECT_EQ(client->NoDataCountdown(2), c.handled ? before : before - 3);
        // A bad LRC sets the indicator to 10 and starts the CRC timer; that timer's tick clears
        // both, as checked after the loop.
        EXPECT_EQ(client->CrcIndicator(), c.crc ? 10 : 0);
        EXPECT_EQ(client->CRCFailedTimer()->isActive(), c.crc);
        // The list starts with one empty line.
        EXPECT_EQ(client->Monitor().DataRS()->blockCount(), 1 + c.listed);
        // Every channel that was not handled keeps its bare switch label with an empty name.
        for (int k = 0; k < kChannelCount; ++k) {
            if (k != 2 || !c.handled) {
                EXPECT_EQ(client->ChannelSwitch()->stringList().at(k), QStringLiteral("Канал %1: ").arg(k + 1));
            }
        }
    }
    client->CRCFailedTimerTimer();
    EXPECT_EQ(client->CrcIndicator(), 0);
    EXPECT_FALSE(client->CRCFailedTimer()->isActive());
}

TEST_F(IntakeTest, LinkMonitorLinesAndSwitch) {
    // 21 data bytes. The listed line shows 22, the last being the LRC, with the colon and CR LF in
    // brackets of their own.
    const protocol::Bytes state{255, 52, 7, 1, 0, 1, 2, 3, 4, 5, 6, 'a', 'b', 'c', 'd', 'e', 'f', 'g', 'h', 'i', 'j'};
    client->FeedBytes(Frame(state));
    EXPECT_EQ(client->Monitor().DataRS()->blockCount(), 1);  // not receiving: nothing listed
    client->Monitor().RSDataRecivClick();
    EXPECT_TRUE(client->Monitor().MonitorReceiving());
    client->FeedBytes(Frame(state));
    EXPECT_EQ(client->Monitor().DataRS()->lastBlock().text(),
              QStringLiteral("RX: [3A] [ FF 34 07 01 00 01 02 03 04 05 06 61 62 63 64 65 66 67 68 69 6A B9 ] [0D][0A]"));
    // Closing the monitor stops the listing, so the third frame adds no line.
    client->Monitor().LinkMonitorClosed();
    EXPECT_FALSE(client->Monitor().MonitorReceiving());
    client->FeedBytes(Frame(state));
    EXPECT_EQ(client->Monitor().DataRS()->blockCount(), 2);
    // Clearing leaves not even the initial empty line.
    client->Monitor().ClearButtonClick();
    EXPECT_TRUE(client->Monitor().DataRS()->toPlainText().isEmpty());
}

TEST_F(IntakeTest, MeasurementIntoTablesIndicatorAndOnward) {
    Measurement m;
    m.index = 4;
    m.main = 1234;
    m.name = QStringLiteral("Сушилка 1");
    client->FeedBytes(Frame(m));
    // A main value of 1234 reads as 12,34, in hundredths with a comma as the decimal sign.
    EXPECT_EQ(DetailedRow(4), (QStringList{QStringLiteral("Сушилка 1 "), QStringLiteral("10:20:30"), QStringLiteral("7"),
                                           QStringLiteral("12,34"), QStringLiteral("---"), QStringLiteral("20,5"),
                                           QStringLiteral("-5,2"), QStringLiteral("1234"), QStringLiteral("6553,5"),
                                           QStringLiteral("1")}));
    EXPECT_EQ(Short(4, kShortName), QStringLiteral("Сушилка 1 "));
    EXPECT_EQ(Short(4, kShortTime), QStringLiteral("10:20:30"));
    EXPECT_EQ(Short(4, kShortMoisture), QStringLiteral("12,34"));
    EXPECT_EQ(Short(4, kShortDensity), QStringLiteral("---"));
    EXPECT_EQ(Short(4, kShortTemperature), QStringLiteral("-5,2"));
    // No limit flag shows as a dash.
    EXPECT_EQ(Short(4, kShortAlarm), QStringLiteral("-"));
    EXPECT_EQ(Short(4, kShortState), QStringLiteral("Получены данные"));
    EXPECT_FALSE(client->SmallTableInfo()->Picture(4, kShortTime).isNull());
    const IndicatorState& ind = client->Indicator(4);
    EXPECT_EQ(ind.lower, QStringLiteral("12,34%"));
    EXPECT_EQ(ind.upper, QStringLiteral("-5,2 Град С"));
    // The needle takes the whole part of 12,34.
    EXPECT_EQ(ind.position, 12);
    EXPECT_EQ(ind.color, QColor(0, 0, 0));
    // The switch label takes the name as it came, trailing space included.
    EXPECT_EQ(client->ChannelSwitch()->stringList().at(4), QStringLiteral("Канал 5: Сушилка 1 "));
    EXPECT_EQ(client->Channel(4).name, QStringLiteral("Сушилка 1 "));
    // The order of the steps after the row: page, archive, trend.
    EXPECT_EQ(sink.calls, (QStringList{QStringLiteral("title 4 Сушилка 1 "), QStringLiteral("page 4 day 15"),
                                       QStringLiteral("archive 4 15.3.24 12,34"), QStringLiteral("trend 4 day 15 of 15")}));

    // The flag moves to the channel that reported last; a message of another day still fills
    // the tables and is handed on with its day.
    Measurement other = m;
    other.index = 9;
    other.day = 14;
    other.main = 65535;
    client->FeedBytes(Frame(other));
    EXPECT_TRUE(client->SmallTableInfo()->Picture(4, kShortTime).isNull());
    EXPECT_FALSE(client->SmallTableInfo()->Picture(9, kShortTime).isNull());
    // 65535 hundredths give 655,35, and the needle goes to 655.
    EXPECT_EQ(Detailed(9, 3), QStringLiteral("655,35"));
    EXPECT_EQ(client->Indicator(9).position, 655);
    // Handed on with its own day 14 while today is the 15th.
    EXPECT_TRUE(sink.calls.contains(QStringLiteral("trend 9 day 14 of 15")));
    // The label follows a message of the selected channel only.
    EXPECT_EQ(client->ChannelLabel(), QStringLiteral("Текущие данные по каналу №1: "));
    m.index = 0;
    client->FeedBytes(Frame(m));
    // Index 0 is the selected channel, shown as №1, so only now does the label take the name.
    EXPECT_EQ(client->ChannelLabel(), QStringLiteral("Текущие данные по каналу №1: Сушилка 1 "));
}

// Only a measurement of its form's length, stamped with a real date and time of day, goes on to the
// channel page, the archive and the chart; the tables show every one.
TEST_F(IntakeTest, ImpossibleStampsAndShortMessagesFillOnlyTheTables) {
    struct Case {
        const char* what;
        int day, month, year, hour, minute, second;
        int cut;  // data bytes cut off the end
        bool archived;
    };
    // The year byte counts from 2000, as the case names show: 24 is a leap year and 26 is not.
    const Case cases[] = {
        {"a real day", 13, 12, 26, 8, 10, 19, 0, true},
        {"29 February of a leap year", 29, 2, 24, 23, 59, 59, 0, true},
        {"day 0", 0, 12, 26, 8, 10, 19, 0, false},
        {"day 32", 32, 12, 26, 8, 10, 19, 0, false},
        {"day 255", 255, 12, 26, 8, 10, 19, 0, false},
        {"31 February", 31, 2, 26, 8, 10, 19, 0, false},
        {"29 February of a common year", 29, 2, 26, 8, 10, 19, 0, false},
        {"year 2255", 13, 12, 255, 8, 10, 19, 0, false},
        {"hour 25", 13, 12, 26, 25, 2, 1, 0, false},
        {"minute 99, second 255", 13, 12, 26, 3, 99, 255, 0, false},
        {"one byte short", 13, 12, 26, 8, 10, 19, 1, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Measurement m;
        m.index = 2;
        m.day = c.day;
        m.month = c.month;
        m.year = c.year;
        m.hour = c.hour;
        m.minute = c.minute;
        m.second = c.second;
        protocol::Bytes bytes = Relayed(m);
        // Cut before Frame adds the LRC, so the frame is well formed but its data is short.
        bytes.resize(bytes.size() - static_cast<std::size_t>(c.cut));
        sink.calls.clear();
        // Blanked first, so 12,34 afterwards proves that this very message filled the table.
        client->SystemSvodGrid()->SetText(2, 3, QString());
        client->FeedBytes(Frame(bytes));
        EXPECT_EQ(Detailed(2, 3), QStringLiteral("12,34"));
        // Page, archive and trend come as a set of three or not at all; title calls are left out
        // of the count.
        EXPECT_EQ(sink.calls.filter(QRegularExpression(QStringLiteral("^(page|archive|trend) "))).size(), c.archived ? 3 : 0)
            << sink.calls.join(QLatin1Char('|')).toStdString();
    }
}

TEST_F(IntakeTest, DensityChannelAndOtherType) {
    Measurement m;
    // For density, main 7654 shows as 765,4, in tenths rather than hundredths, and the moisture
    // cells show ---.
    m.type = protocol::kQuantityDensity;
    m.main = 7654;
    client->FeedBytes(Frame(m));
    EXPECT_EQ(Detailed(0, 3), QStringLiteral("---"));
    EXPECT_EQ(Detailed(0, 4), QStringLiteral("765,4"));
    EXPECT_EQ(Short(0, kShortMoisture), QStringLiteral("---"));
    EXPECT_EQ(Short(0, kShortDensity), QStringLiteral("765,4"));
    EXPECT_EQ(client->Indicator(0).upper, QStringLiteral("---"));
    EXPECT_EQ(client->Indicator(0).lower, QString());
    EXPECT_EQ(client->Indicator(0).color, kIndicatorSilver);
    // An unknown type fills both value columns with --- while column 5 still shows 20,5.
    m.type = 0x42;
    client->FeedBytes(Frame(m));
    EXPECT_EQ(Detailed(0, 3), QStringLiteral("---"));
    EXPECT_EQ(Detailed(0, 4), QStringLiteral("---"));
    EXPECT_EQ(Detailed(0, 5), QStringLiteral("20,5"));
}

TEST_F(IntakeTest, LimitFlagsLastOneWinsAndColourStays) {
    struct Case {
        int flags;
        const char* text;
        QColor color;
    };
    // The cases run in order on one measurement: both minimum and maximum (0x03) show the maximum,
    // 0x14 shows Пар in alarm red, and with no flag the cell keeps the red from the case before.
    const Case cases[] = {
        {0x01, "Минимум", kMinimumGreen},  {0x02, "Максимум", kMaximumViolet}, {0x04, "Авар. максимум", kAlarmRed},
        {0x03, "Максимум", kMaximumViolet}, {0x14, "Пар", kAlarmRed},
        {0x00, "-", kAlarmRed},  // no flag: "-" in the colour it had
    };
    Measurement m;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.flags);
        m.flags = c.flags;
        client->FeedBytes(Frame(m));
        EXPECT_EQ(Short(0, kShortAlarm), QString::fromUtf8(c.text));
        EXPECT_EQ(client->SmallTableInfo()->Color(0, kShortAlarm), c.color);
    }
}

TEST_F(IntakeTest, StateMessages) {
    Measurement m;
    m.index = 6;
    m.cs2 = 77;
    client->FeedBytes(Frame(m));
    common::GridModel* s = client->SmallTableInfo();

    // Three "measuring" states change the status once.
    int changes = 0;
    // Counts changes to row 6's state cell only. It is connected after the first measurement, so
    // that message's own change is not counted.
    QObject::connect(s, &QAbstractItemModel::dataChanged, [&](const QModelIndex& from, const QModelIndex&) {
        if (from.row() == 6 && from.column() == kShortState) ++changes;
    });
    Measurement waiting = m;
    waiting.state = protocol::kStateWaitingSensor;
    for (int k = 0; k < 3; ++k) client->FeedBytes(Frame(waiting));
    EXPECT_EQ(Short(6, kShortState), QStringLiteral("Идут измерения"));
    EXPECT_FALSE(s->Picture(6, kShortState).isNull());
    EXPECT_EQ(Short(6, kShortMoisture), QStringLiteral("12,34"));  // the last values stay
    const int afterFirst = changes;
    EXPECT_GT(afterFirst, 0);
    // Further identical states leave the cell alone and emit no dataChanged for it.
    for (int k = 0; k < 2; ++k) client->FeedBytes(Frame(waiting));
    EXPECT_EQ(changes, afterFirst);

    Measurement noSignal = m;
    noSignal.state = protocol::kStateNoSignal;
    client->FeedBytes(Frame(noSignal));
    EXPECT_EQ(Short(6, kShortState), QStringLiteral("Нет сигнала"));
    EXPECT_EQ(s->Color(6, kShortState), kAlarmRed);
    EXPECT_TRUE(s->Picture(6, kShortState).isNull());
    // Moisture through alarm are taken as one contiguous range of columns.
    for (int c = kShortMoisture; c <= kShortAlarm; ++c) EXPECT_EQ(Short(6, c), QStringLiteral("-"));
    // The time of the last data stays.
    EXPECT_EQ(Short(6, kShortTime), QStringLiteral("10:20:30"));
    EXPECT_EQ(DetailedRow(6).mid(1), (QStringList{QStringLiteral("-"), QStringLiteral("Нет сигнала"), QStringLiteral("-"),
                                                  QStringLiteral("-"), QStringLiteral("-"), QStringLiteral("-"),
                                                  QStringLiteral("-"), QStringLiteral("-"), QStringLiteral("-")}));
    EXPECT_EQ(client->Indicator(6).upper, QStringLiteral("Нет сигнала"));
    EXPECT_EQ(client->Indicator(6).color, kIndicatorSilver);

    client->FeedBytes(Frame(m));  // measuring again
    Measurement off = m;
    off.state = protocol::kStateNotPolled;
    // Not polled shows the state in italics in the scrollbar colour, unlike the red used for no
    // signal.
    client->FeedBytes(Frame(off));
    EXPECT_EQ(Short(6, kShortState), QStringLiteral("не подключен"));
    EXPECT_EQ(s->Style(6, kShortState), common::GridModel::kItalic);
    EXPECT_EQ(s->Color(6, kShortState), kScrollBarColor);
    EXPECT_EQ(Short(6, kShortMoisture), QStringLiteral("12,34"));  // columns 1..5 keep their texts
    EXPECT_EQ(Detailed(6, 2), QStringLiteral("не подключен"));
    EXPECT_EQ(Detailed(6, 8), QStringLiteral("-"));
    EXPECT_EQ(Detailed(6, 9), QStringLiteral("7,7"));  // "СS2" as it was
    EXPECT_EQ(client->Indicator(6).upper, QStringLiteral("Не подключен"));
}

TEST_F(IntakeTest, SilentChannelMarkedAtTheEleventhTick) {
    // With a timeout of 10, the channel turns to no data at tick 11, the first tick after its
    // countdown runs out.
    ASSERT_TRUE(client->SetNoDataTimeout(10));
    Measurement one;
    Measurement states;
    states.index = 1;
    states.state = protocol::kStateWaitingSensor;
    client->FeedBytes(Frame(one));
    for (int tick = 1; tick <= 30; ++tick) {
        SCOPED_TRACE(tick);
        // Channel 1 sends only state messages, every fifth tick; these reset its countdown too,
        // since it is never marked.
        if (tick % 5 == 0) client->FeedBytes(Frame(states));  // a channel that reports only states
        client->NoDataChannelTimerTimer();
        EXPECT_EQ(Short(0, kShortState), tick >= 11 ? QStringLiteral("нет данных") : QStringLiteral("Получены данные"));
        EXPECT_NE(Short(1, kShortState), QStringLiteral("нет данных"));
    }
    // Marking clears the short row's name and values, drops the flag picture and sets the state in
    // italics, while the detailed row keeps its name and last column.
    EXPECT_EQ(Short(0, kShortName), QString());
    EXPECT_EQ(Short(0, kShortMoisture), QString());
    EXPECT_TRUE(client->SmallTableInfo()->Picture(0, kShortTime).isNull());
    EXPECT_EQ(client->SmallTableInfo()->Style(0, kShortState), common::GridModel::kItalic);
    EXPECT_EQ(Detailed(0, 0), QStringLiteral("Сушилка 1 "));
    EXPECT_EQ(Detailed(0, 2), QStringLiteral("нет данных"));
    EXPECT_EQ(Detailed(0, 3), QString());
    EXPECT_EQ(Detailed(0, 9), QStringLiteral("1"));  // the last column stays
    EXPECT_EQ(client->Indicator(0).upper, QStringLiteral("Нет данных"));
    // Channels that never reported are marked as well.
    EXPECT_EQ(Short(29, kShortState), QStringLiteral("нет данных"));
}

TEST_F(IntakeTest, ChannelSelectorLoadsTheChosenDay) {
    // Choosing index 3 loads that channel's current day through the sink and labels it №4, with no
    // name yet.
    client->cbChannelSwitchChange(3);
    EXPECT_EQ(client->SelectedChannel(), 3);
    EXPECT_EQ(sink.calls, QStringList{QStringLiteral("today 3")});
    EXPECT_EQ(client->ChannelLabel(), QStringLiteral("Текущие данные по каналу №4: "));
    EXPECT_EQ(client->ChannelFullGrid()->RowCount(), 1);
}

}  // namespace
}  // namespace qv8t::meterview::test
