#include <gtest/gtest.h>

#include <QFontMetrics>

#include "rig.h"

namespace qv8t::meterview::test {
namespace {

QString U(const char* text) { return QString::fromUtf8(text); }

TEST(DayArchive, TwoMeasurementsOfChannel3ByteForByte) {
    Rig rig;
    rig.Measure(2, Moisture("08:05:09", "12,34"));
    // Stamped 23:59:59 on the 9th, handled after midnight: still the 9th's file.
    rig.clock.now = QDateTime(QDate(2012, 6, 10), QTime(0, 0, 2));
    MeasurementRecord late = Moisture("23:59:59", "12,5");
    late.name.clear();  // an empty cell (a name starting with a zero byte): "-" in the file and in the table
    rig.Measure(2, late);

    EXPECT_EQ(QDir(rig.dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList{"2012"});
    EXPECT_EQ(QDir(rig.dir.path() + "/2012").entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList{U("Июнь")});
    EXPECT_EQ(QDir(rig.dir.path() + U("/2012/Июнь")).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList{"9"});
    const QByteArray expected = common::ToCp1251(
        U("Имя канала\tВремя\tАдрес датчика\tВлажность, %\tПлотность, кг/м3\tT1\tT2\tпериод 1\tСS1\tСS2\t\r\n"
          "Канал3    \t08:05:09\t1\t12,34\t---\t21,5\t22\t1234\t12,3\t45,6\t\r\n"
          "-\t23:59:59\t1\t12,5\t---\t21,5\t22\t1234\t12,3\t45,6\t\r\n"));
    EXPECT_EQ(FileBytes(rig.DayPath(3)), expected);
    EXPECT_EQ(rig.detailed.Text(2, 0), "-");
    EXPECT_TRUE(rig.prompt.errorsOnce.isEmpty());

    // A density channel's line has "---" in the moisture column.
    rig.Measure(4, Density("08:05:10", "1234,5"));
    EXPECT_TRUE(FileBytes(rig.DayPath(5)).endsWith(common::ToCp1251(U("Плотн     \t08:05:10\t2\t---\t1234,5\t21,5\t23,5\t1234\t12,3\t45,6\t\r\n"))));
}

TEST(DayArchive, FailuresTellTheUserOnceAtATime) {
    struct Case {
        const char* what;
        std::function<void(Rig&)> setUp;
        int month;
        QString box;   // what the user sees (empty: nothing)
    };
    const QString folderBox = U("Невозможно создать каталог хранения архива");
    const Case cases[] = {
        {"folder cannot be created", [](Rig& r) { WriteBytes(r.dir.path() + "/2012", "x"); }, 6, folderBox},
        {"file cannot be created",
         [](Rig& r) {
             QDir().mkpath(QFileInfo(r.DayPath(3)).path());
             QFile::link(r.dir.path() + "/nowhere/x", r.DayPath(3));
         },
         6, U("Невозможно создать файл архива")},
        {"file cannot be opened for writing", [](Rig& r) { QDir().mkpath(r.DayPath(3)); }, 6,
         U("Невозможно открыть для записи файл архива ") + "%1"},
        {"empty archive folder", [](Rig& r) { r.archive.SetArchivePath(""); }, 6, folderBox},
        {"month 13", [](Rig&) {}, 13, {}},
    };
    for (const Case& c : cases) {
        Rig rig;
        c.setUp(rig);
        const QStringList before = QDir(rig.dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::System);
        rig.Measure(2, Moisture("08:05:09", "12,34"), 9, c.month);
        rig.Measure(2, Moisture("08:05:10", "12,35"), 9, c.month);

        // Each failing measurement asks for the box that never stacks; nothing modal, nothing written.
        const QString box = QString(c.box).replace("%1", QDir::toNativeSeparators(rig.DayPath(3)));
        EXPECT_EQ(rig.prompt.errorsOnce, box.isEmpty() ? QStringList() : QStringList({box, box})) << c.what;
        EXPECT_TRUE(rig.prompt.errors.isEmpty()) << c.what;
        EXPECT_EQ(QDir(rig.dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::System), before) << c.what;
        EXPECT_FALSE(QFileInfo(rig.DayPath(3)).isFile()) << c.what;
        // The tables and the chart still show the measurement.
        EXPECT_EQ(rig.detailed.Text(2, 1), "08:05:10") << c.what;
        EXPECT_EQ(rig.chart.Series(2).points.size(), 2u) << c.what;
    }
}

TEST(DayArchive, ChannelPageFollowsTheSelectedChannelOfToday) {
    Rig rig;
    rig.host.selected = 2;
    rig.Measure(2, Moisture("08:00:00", "12,1"));
    rig.Measure(2, Moisture("08:00:01", "12,2"));
    rig.Measure(1, Moisture("08:00:02", "12,3"));      // another channel
    rig.Measure(2, Moisture("23:59:59", "12,4"), 8);  // another day
    ASSERT_EQ(rig.grid.RowCount(), 2);
    EXPECT_EQ(rig.grid.Text(0, 1), "08:00:00");
    EXPECT_EQ(rig.grid.Text(1, 3), "12,2");

    // Shown from a file, the page takes no live rows.
    rig.archive.SetChannelPageFromFile(true);
    rig.Measure(2, Moisture("08:00:03", "12,5"));
    EXPECT_EQ(rig.grid.RowCount(), 2);
}

TEST(DayArchive, ChannelPageLoaders) {
    Rig rig;
    rig.host.selected = 2;
    rig.host.names[2] = U("Канал3    ");
    QFont font;
    font.setPixelSize(8);
    rig.archive.SetLabelWidth([font](const QString& text) { return QFontMetrics(font).horizontalAdvance(text); });
    const QByteArray header = common::DayFileLine(DetailedHeaders());
    WriteBytes(rig.DayPath(3), header + Line(U("Канал3    "), "08:00:00", "12,1", "---", "22") +
                                   Line(U("Канал3    "), "08:00:01", "12,2", "---", "22") + "Cut\t08:00:02\t");
    WriteBytes(rig.DayPath(3, 8), header + Line(U("Старое имя"), "10:00:00", "11", "---", "20"));

    // Today at start: the file's complete lines; the line cut short is not shown.
    rig.archive.ShowTodayOnChannelPage();
    EXPECT_EQ(rig.grid.RowCount(), 2);
    EXPECT_EQ(rig.grid.Text(1, 1), "08:00:01");
    EXPECT_EQ(rig.archive.Label().text, U("Текущие данные по каналу №3: Канал3    "));
    EXPECT_FALSE(rig.archive.ChannelPageFromFile());

    // A chosen day.
    ASSERT_TRUE(rig.archive.LoadArchiveDayToChannelPage(QDate(2012, 6, 8), 2));
    EXPECT_EQ(rig.grid.RowCount(), 1);
    EXPECT_EQ(rig.archive.Label().text, U("Архив за 08.06.2012 по каналу №3: Старое имя"));
    EXPECT_FALSE(rig.archive.Label().hint);
    EXPECT_FALSE(rig.archive.LoadArchiveDayToChannelPage(QDate(2012, 6, 7), 2));
    EXPECT_EQ(rig.grid.Text(0, 0), U("Старое имя"));

    // "Из файла": the label names the file, as its hint too; "..." once the label reaches 500 pixels.
    struct FileCase {
        QString path;
        bool dots;
    };
    const QString shallow = rig.dir.path() + "/a.mes";
    const QString deep = rig.dir.path() + "/" + QString(60, 'd') + "/" + QString(60, 'e') + "/day.mes";
    WriteBytes(shallow, header + Line("Shallow", "09:00:00", "1", "---", "2"));
    WriteBytes(deep, header + Line("Deep", "09:00:00", "1", "---", "2"));
    for (const FileCase& c : {FileCase{shallow, false}, FileCase{deep, true}}) {
        ASSERT_TRUE(rig.archive.LoadFileToChannelPage(c.path)) << c.path.toStdString();
        EXPECT_TRUE(rig.archive.ChannelPageFromFile());
        EXPECT_EQ(rig.archive.Label().text, U("Данные из файла ") + QDir::toNativeSeparators(c.path));
        EXPECT_TRUE(rig.archive.Label().hint);
        EXPECT_EQ(rig.archive.Label().dots, c.dots) << c.path.toStdString();
    }
    EXPECT_EQ(rig.grid.Text(0, 0), "Deep");

    // An unreadable file is not found: the grid and the label stay.
    EXPECT_FALSE(rig.archive.LoadFileToChannelPage(rig.dir.path() + "/missing.mes"));
    EXPECT_FALSE(rig.archive.ChannelPageFromFile());
    EXPECT_EQ(rig.grid.Text(0, 0), "Deep");
    EXPECT_EQ(rig.archive.Label().text, U("Данные из файла ") + QDir::toNativeSeparators(deep));
}

TEST(DayArchive, DayChangeStartsChartAndChannelPageAfresh) {
    Rig rig;
    rig.host.selected = 0;
    rig.host.visible[5] = "false";
    rig.chart.RememberVisibility();
    rig.Measure(0, Moisture("23:59:58", "12,0", "Канал1    "));
    const QString file = rig.DayPath(1);
    ASSERT_TRUE(rig.chart.ShowFileTrends(file));
    ASSERT_TRUE(rig.archive.LoadFileToChannelPage(file));
    ASSERT_EQ(rig.chart.Series(0).points.size(), 1u);

    // The same day: nothing happens.
    rig.clock.now = QDateTime(QDate(2012, 6, 9), QTime(23, 59, 59));
    rig.archive.TimerNewDayCheck();
    EXPECT_TRUE(rig.chart.ChartFromArchive());

    rig.clock.now = QDateTime(QDate(2012, 6, 10), QTime(0, 0, 1));
    rig.archive.TimerNewDayCheck();
    EXPECT_EQ(rig.archive.CurrentDay(), 10);
    EXPECT_FALSE(rig.chart.ChartFromArchive());
    EXPECT_EQ(rig.chart.Title(), U("Тренды за 10.06.2012"));
    EXPECT_EQ(rig.chart.TrendDate(), rig.clock.now);
    for (int i = 0; i < kTrendSeries; ++i) {
        EXPECT_TRUE(rig.chart.Series(i).points.empty()) << i;
        EXPECT_EQ(rig.chart.Series(i).title, U("Канал №%1:  ").arg(i + 1) + rig.host.names[static_cast<std::size_t>(i)]);
        EXPECT_EQ(rig.chart.Series(i).visible, i != 5) << i;
    }
    // The visibility of before the file view is back in the records and stored.
    EXPECT_EQ(rig.host.stores, 1);
    EXPECT_EQ(rig.host.stored.at(5), "false");
    EXPECT_EQ(rig.host.stored.at(1), "true");
    // The channel page: the new day's (empty) data of the selected channel.
    EXPECT_FALSE(rig.archive.ChannelPageFromFile());
    EXPECT_EQ(rig.grid.RowCount(), 1);
    EXPECT_EQ(rig.grid.Text(0, 0), "");
    EXPECT_EQ(rig.archive.Label().text, U("Текущие данные по каналу №1: Канал1    "));
    EXPECT_FALSE(rig.archive.Label().dots);

    // The new day's measurements reach chart and page again; yesterday's stamp does not.
    rig.Measure(0, Moisture("00:00:02", "12,1", "Канал1    "), 10);
    rig.Measure(0, Moisture("23:59:59", "12,2", "Канал1    "), 9);
    EXPECT_EQ(rig.chart.Series(0).points.size(), 1u);
    EXPECT_EQ(rig.grid.RowCount(), 1);
    EXPECT_EQ(rig.grid.Text(0, 1), "00:00:02");
}

}  // namespace
}  // namespace qv8t::meterview::test
