/*
 * Tests the archive's day files: the path built from root, year, month name, day and channel, and
 * appending TAB-separated Windows-1251 lines ended by CR LF, with a header first in a new or empty
 * file. It also covers the result codes for each failure, the scanner that hands data lines back,
 * the parsing of times and numbers, and DayGridModel, which shows a day's lines as rows. Each test
 * works in its own QTemporaryDir, so it starts from an empty folder. The full-disk test caps file
 * size with a FileSizeLimit held in a scope, so that writes fail at a chosen byte count.
 */
#include "qv8t/common/dayfile.h"
#include "qv8t/common/daygridmodel.h"
#include "qv8t/common/prompt.h"
#include "qv8t/common/text1251.h"
#include "support/filesizelimit.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <cmath>
#include <string>
#include <vector>

namespace {

using namespace qv8t::common;

// Gives an empty array when the file cannot be opened, so a file that was never created compares
// equal to an empty expected content.
QByteArray FileBytes(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// ASSERT_TRUE in a void helper returns only from this helper; the calling test carries on after a
// failed open.
void WriteFile(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

QStringList Strings(std::initializer_list<const char*> texts) {
    QStringList out;
    for (const char* t : texts) out << QString::fromUtf8(t);
    return out;
}

// The ten column titles written as the header line; the data lines in these tests have the same
// ten cells.
const QStringList kHeaders = Strings({"Имя канала", "Время", "Адрес датчика", "Влажность, %", "Плотность, кг/м3",
                                      "T1", "T2", "период 1", "СS1", "СS2"});

TEST(DayFile, FolderAndFileNames) {
    // The month becomes a name folder and the day has no leading zero; the second call shows that
    // a trailing slash on the root is not doubled.
    EXPECT_EQ(DayFilePath("/arch", 2012, 6, 9, 3), QString::fromUtf8("/arch/2012/Июнь/9/Измерения по каналу 3.mes"));
    EXPECT_EQ(DayFilePath("/arch/", 2013, 12, 31, 30),
              QString::fromUtf8("/arch/2013/Декабрь/31/Измерения по каналу 30.mes"));
    EXPECT_EQ(DayFolder("/arch", 2012, 1, 1), QString::fromUtf8("/arch/2012/Январь/1"));
    // No month name, no root: no path at all (never the file system root).
    for (int month : {0, 13, 255}) EXPECT_TRUE(DayFilePath("/arch", 2012, month, 9, 3).isEmpty()) << month;
    EXPECT_TRUE(DayFilePath("", 2012, 6, 9, 3).isEmpty());
}

TEST(DayFile, TwoMeasurementsByteForByte) {
    QTemporaryDir dir;
    // "---" is written as it stands; only an empty cell is replaced.
    const QStringList first = Strings({"Канал1    ", "08:05:09", "1", "12,34", "---", "21,5", "22", "1234", "12,3", "45,6"});
    QStringList second = first;
    second[1] = "08:05:10";
    second[5] = "";  // an empty cell is written as "-"
    // The first append creates the folders, the file and the header; the second adds only its data
    // line, so the header appears once in the expected bytes.
    ASSERT_EQ(AppendDayLine(dir.path(), 2012, 6, 9, 3, kHeaders, first), DayAppend::Written);
    ASSERT_EQ(AppendDayLine(dir.path(), 2012, 6, 9, 3, kHeaders, second), DayAppend::Written);

    EXPECT_EQ(QDir(dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList{"2012"});
    EXPECT_EQ(QDir(dir.path() + "/2012").entryList(QDir::AllEntries | QDir::NoDotAndDotDot),
              QStringList{QString::fromUtf8("Июнь")});
    // Every cell, the last one included, is followed by a TAB, and every line ends in CR LF, e.g.
    // the header ends "СS2\t\r\n".
    const QByteArray expected =
        ToCp1251(QString::fromUtf8("Имя канала\tВремя\tАдрес датчика\tВлажность, %\tПлотность, кг/м3\tT1\tT2\t"
                                   "период 1\tСS1\tСS2\t\r\n"
                                   "Канал1    \t08:05:09\t1\t12,34\t---\t21,5\t22\t1234\t12,3\t45,6\t\r\n"
                                   "Канал1    \t08:05:10\t1\t12,34\t---\t-\t22\t1234\t12,3\t45,6\t\r\n"));
    EXPECT_EQ(FileBytes(DayFilePath(dir.path(), 2012, 6, 9, 3)), expected);
    EXPECT_EQ(static_cast<unsigned char>(expected.at(0)), 0xC8);  // "И" in Windows-1251, no BOM
}

TEST(DayFile, StrayLineBreaksInACellBecomeBlanks) {
    // Each TAB, CR or LF inside a cell becomes one blank, so "c\r\nd" turns into "c  d" with two
    // blanks, and the empty third cell is written as "-".
    EXPECT_EQ(DayFileLine(Strings({"a\tb", "c\r\nd", ""})), QByteArray("a b\tc  d\t-\t\r\n"));
}

TEST(DayFile, LineCutShortIsEndedBeforeTheNextOne) {
    QTemporaryDir dir;
    const QString path = DayFilePath(dir.path(), 2012, 6, 9, 1);
    ASSERT_TRUE(QDir().mkpath(QFileInfo(path).path()));
    // The last line has no CR LF, as a write cut off mid-line would leave it.
    WriteFile(path, "h\t\r\nA\t08:00:00\tpart");
    ASSERT_EQ(AppendDayLine(dir.path(), 2012, 6, 9, 1, {"h"}, {"B", "08:00:01"}), DayAppend::Written);
    // The append first ends the cut line with CR LF so the new line starts on its own; the file is
    // not empty, so no header is added.
    EXPECT_EQ(FileBytes(path), QByteArray("h\t\r\nA\t08:00:00\tpart\r\nB\t08:00:01\t\r\n"));
}

// A disk that fills up mid-line: the line goes in whole or not at all, and the file takes the next
// line as its own once space returns. An empty file (a creation that failed half-way) gets its
// header first.
TEST(DayFile, FullDiskLeavesNoPartialLine) {
    QTemporaryDir dir;
    const QStringList line = Strings({"Канал1    ", "08:12:09", "7", "21,6", "---", "21,5", "22", "1234", "12,3", "45,6"});
    // Both lines are built with the same line encoder the writer uses, so the expected bytes
    // follow its cell rules.
    const QByteArray header = DayFileLine(kHeaders);
    const QByteArray data = DayFileLine(line);
    struct Case {
        const char* what;
        QByteArray before;  // the file as it stands; none: no file
        bool exists;
        qint64 room;        // bytes the disk takes beyond the file's present size
        QByteArray after;   // once space has returned and the line is appended again
    };
    // Rooms of 10 bytes and 20 bytes are shorter than the data line and the header; header size
    // plus 5 lets the header fit but not the line. Room 0 skips the full-disk step and checks that
    // an existing empty file gets its header.
    const Case cases[] = {
        {"data line cut", header + data, true, 10, header + data + data},
        {"new file, header cut", {}, false, 20, header + data},
        {"new file, data line cut", {}, false, header.size() + 5, header + data},
        {"empty file", {}, true, 0, header + data},
    };
    // Each case uses its own channel, and so its own file, so no case sees another's bytes.
    int channel = 0;
    for (const Case& c : cases) {
        ++channel;
        const QString path = DayFilePath(dir.path(), 2026, 12, 13, channel);
        ASSERT_TRUE(QDir().mkpath(QFileInfo(path).path()));
        if (c.exists) WriteFile(path, c.before);
        if (c.room > 0) {
            DayAppend full;
            {
                // The limit is the file's present size plus the room; it lives only inside this
                // block, so the retry below runs without it.
                qv8t::test::FileSizeLimit limit(static_cast<rlim_t>(c.before.size() + c.room));
                ASSERT_TRUE(limit.Ok());
                full = AppendDayLine(dir.path(), 2026, 12, 13, channel, kHeaders, line);
            }
            // A line that does not fit is reported as OpenFailed, and the file keeps exactly its
            // earlier bytes, with no part of the header or line left behind.
            EXPECT_EQ(full, DayAppend::OpenFailed) << c.what;
            EXPECT_EQ(FileBytes(path), c.before) << c.what;
        }
        // The retry runs with no limit and must write the header when the file is empty, and the
        // line after it.
        EXPECT_EQ(AppendDayLine(dir.path(), 2026, 12, 13, channel, kHeaders, line), DayAppend::Written) << c.what;
        EXPECT_EQ(FileBytes(path), c.after) << c.what;
    }
}

TEST(DayFile, Failures) {
    QTemporaryDir dir;
    const QString root = dir.path();
    // A plain file where the year folder belongs.
    WriteFile(root + "/2013", "x");
    // A folder where channel 2's file belongs: it exists but cannot be opened for writing.
    ASSERT_TRUE(QDir().mkpath(DayFilePath(root, 2012, 6, 9, 2)));
    // A link to nowhere where channel 4's file belongs: the file cannot be created.
    ASSERT_TRUE(QDir().mkpath(DayFolder(root, 2012, 6, 9)));
    // The link points into a "nowhere" folder that does not exist, so following it to create the
    // file fails.
    ASSERT_TRUE(QFile::link(root + "/nowhere/x", DayFilePath(root, 2012, 6, 9, 4)));

    struct Case {
        const char* what;
        QString root;
        int year, month, channel;
        DayAppend result;
    };
    // An empty root fails at the folder step, and a month without a name is refused as NoMonth.
    const Case cases[] = {
        {"empty root", "", 2012, 6, 1, DayAppend::FolderFailed},
        {"folder blocked", root, 2013, 6, 1, DayAppend::FolderFailed},
        {"file is a folder", root, 2012, 6, 2, DayAppend::OpenFailed},
        {"file not creatable", root, 2012, 6, 4, DayAppend::CreateFailed},
        {"month 13", root, 2012, 13, 1, DayAppend::NoMonth},
        {"month 0", root, 2012, 0, 1, DayAppend::NoMonth},
    };
    // A snapshot of the root's entries, taken so that the check after the loop shows no failing
    // append created anything there.
    const QStringList before = QDir(root).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::System);
    for (const Case& c : cases) {
        EXPECT_EQ(AppendDayLine(c.root, c.year, c.month, 9, c.channel, kHeaders, {"a", "b"}), c.result) << c.what;
    }
    EXPECT_EQ(QDir(root).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::System), before);
    // The dangling link's target folder must not have been made by the attempt on channel 4.
    EXPECT_FALSE(QFileInfo::exists(root + "/nowhere"));
}

// Copies each line the scanner hands to the callback into plain strings through Cell, so cases can
// be compared as nested vectors.
std::vector<std::vector<std::string>> Scan(const std::string& bytes) {
    std::vector<std::vector<std::string>> lines;
    ScanDayFile(bytes, [&](const DayLine& line) {
        std::vector<std::string> cells;
        for (int c = 0; c < line.count; ++c) cells.emplace_back(line.Cell(c));
        lines.push_back(cells);
    });
    return lines;
}

// The writer a program holds: its column set is the header, its failures one box each, a month
// with no name silent.
TEST(DayFile, WriterWithItsOwnColumns) {
    // Records the texts passed to Error and ErrorOnce; Question always answers no.
    struct Boxes : Prompt {
        void Information(const QString&) override {}
        void Error(const QString& text) override { modal << text; }
        bool Question(const QString&) override { return false; }
        void ErrorOnce(const QString& text) override { once << text; }
        QStringList modal, once;
    } boxes;
    QTemporaryDir dir;
    // The columns given to the writer become the header of every file it creates.
    DayFileWriter writer({"A", "B"}, boxes);
    writer.SetRoot(dir.path());
    EXPECT_EQ(writer.Append(2012, 6, 9, 3, {"1", ""}), DayAppend::Written);
    // A month with no name returns NoMonth and shows no box; the check on once below confirms
    // this.
    EXPECT_EQ(writer.Append(2012, 13, 9, 3, {"1", "2"}), DayAppend::NoMonth);
    EXPECT_TRUE(boxes.once.isEmpty());
    QFile file(DayFilePath(dir.path(), 2012, 6, 9, 3));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), QByteArray("A\tB\t\r\n1\t-\t\r\n"));

    // An empty root fails at the folder step and is reported through ErrorOnce, never through
    // Error.
    writer.SetRoot(QString());  // no archive folder: the folder box, as a box that never stacks
    EXPECT_EQ(writer.Append(2012, 6, 9, 3, {"1", "2"}), DayAppend::FolderFailed);
    EXPECT_EQ(boxes.once, QStringList{QString::fromUtf8("Невозможно создать каталог хранения архива")});
    EXPECT_TRUE(boxes.modal.isEmpty());
}

TEST(DayFile, Scanner) {
    using Lines = std::vector<std::vector<std::string>>;
    // 250 characters, to show a cell is cut to 199.
    const std::string longCell(250, 'x');
    std::string manyCells;
    // Twenty cells, more than the scanner keeps; the expected line holds only the first
    // kDayLineMaxCells of them.
    for (int k = 0; k < 20; ++k) manyCells += std::to_string(k) + "\t";
    Lines manyExpected(1);
    for (int k = 0; k < kDayLineMaxCells; ++k) manyExpected[0].push_back(std::to_string(k));
    struct Case {
        const char* what;
        std::string bytes;
        Lines lines;
    };
    // The first line is the header and is never handed on, and only a line ended by CR LF is
    // handed on. A cell ends at a TAB, so text after the last TAB is dropped, while a lone CR or
    // LF stays inside a cell.
    const Case cases[] = {
        {"empty file", "", {}},
        {"header only", "a\tb\t\r\n", {}},
        {"header without line end", "a\tb\t", {}},
        {"two lines", "h\t\r\n1\t2\t\r\n3\t4\t\r\n", {{"1", "2"}, {"3", "4"}}},
        {"text after the last TAB dropped", "h\t\r\n1\t2\ttail\r\n", {{"1", "2"}}},
        {"last line without CR LF not handed on", "h\t\r\n1\t2\t\r\n3\t4\t", {{"1", "2"}}},
        {"lone CR and LF are characters", "h\r\n1\r2\t3\n\t\r\n", {{"1\r2", "3\n"}}},
        {"empty cells", "h\r\n\t\t\r\n", {{"", ""}}},
        {"cell cut at 199", "h\r\n" + longCell + "\tz\t\r\n", {{std::string(199, 'x'), "z"}}},
        {"cells past the limit dropped", "h\r\n" + manyCells + "\r\n", manyExpected},
    };
    for (const Case& c : cases) EXPECT_EQ(Scan(c.bytes), c.lines) << c.what;
}

TEST(DayFile, TimesAndNumbers) {
    struct TimeCase {
        const char* text;
        int seconds;  // -1: not a time
    };
    // Each part needs two digits, hours 0..23 and minutes and seconds 0..59; "08:05:09" gives
    // 8*3600+5*60+9 = 29109.
    for (const TimeCase& c : std::initializer_list<TimeCase>{{"00:00:00", 0},
                                                             {"08:05:09", 8 * 3600 + 5 * 60 + 9},
                                                             {"23:59:59", 86399},
                                                             {"24:00:00", -1},
                                                             {"12:60:00", -1},
                                                             {"12:00:60", -1},
                                                             {"8:05:09", -1},
                                                             {"08-05-09", -1},
                                                             {"-", -1},
                                                             {"", -1}}) {
        const auto t = ParseDayTime(c.text);
        EXPECT_EQ(t.value_or(-1), c.seconds) << c.text;
    }
    struct NumberCase {
        const char* text;
        std::optional<double> value;
    };
    // Comma or point serve as the decimal mark, blanks around the number are allowed and an
    // exponent is taken; dashes, an empty cell, inner blanks, trailing text, a bare exponent and
    // "NAN" are refused.
    for (const NumberCase& c : std::initializer_list<NumberCase>{{"12,34", 12.34},
                                                                 {"12.34", 12.34},
                                                                 {"-5,2", -5.2},
                                                                 {"1234", 1234.0},
                                                                 {"6553,5", 6553.5},
                                                                 {" 0,01 ", 0.01},
                                                                 {"1,5E-6", 1.5e-6},
                                                                 {"1E20", 1e20},
                                                                 {",5", 0.5},
                                                                 {"---", std::nullopt},
                                                                 {"-", std::nullopt},
                                                                 {"", std::nullopt},
                                                                 {"1 234", std::nullopt},
                                                                 {"12,3x", std::nullopt},
                                                                 {"1E", std::nullopt},
                                                                 {"NAN", std::nullopt}}) {
        EXPECT_EQ(ParseDayNumber(c.text), c.value) << c.text;
    }
    // Many digits still give the nearest double.
    EXPECT_DOUBLE_EQ(*ParseDayNumber("3,14159265358979323846264"), 3.14159265358979323846264);
}

TEST(DayGridModel, LoadsRowsAndGrowsLikeTheChannelGrid) {
    // A new grid holds one empty row, not zero rows.
    DayGridModel grid(kHeaders, 2);
    EXPECT_EQ(grid.RowCount(), 1);
    EXPECT_EQ(grid.Text(0, 1), "");

    // The first measurement fills the empty row, the next one adds a row.
    grid.AppendRow(Strings({"Канал1", "08:00:00", "1"}));
    grid.AppendRow(Strings({"Канал1", "08:00:01", "1", "12,5"}));
    ASSERT_EQ(grid.RowCount(), 2);
    EXPECT_EQ(grid.Text(0, 0), QString::fromUtf8("Канал1"));
    // A cell the appended line did not supply reads as "".
    EXPECT_EQ(grid.Text(0, 3), "");
    EXPECT_EQ(grid.Text(1, 3), "12,5");
    EXPECT_EQ(grid.data(grid.index(1, 1), Qt::DisplayRole).toString(), "08:00:01");
    EXPECT_EQ(grid.headerData(3, Qt::Horizontal, Qt::DisplayRole).toString(), QString::fromUtf8("Влажность, %"));

    // A file: its data lines become the rows; a cut-short last line is not shown.
    const QByteArray file = ToCp1251(QString::fromUtf8("header\t\r\nБ\t09:00:00\t2\t\r\nВ\t09:00:01\t\r\nГ\t09:00"));
    grid.LoadDayBytes(std::string_view(file.constData(), static_cast<std::size_t>(file.size())));
    ASSERT_EQ(grid.RowCount(), 2);
    EXPECT_EQ(grid.Text(0, 0), QString::fromUtf8("Б"));
    EXPECT_EQ(grid.Text(0, 2), "2");
    EXPECT_EQ(grid.Text(1, 1), "09:00:01");
    EXPECT_EQ(grid.Text(1, 2), "");
    // Asking for a cell outside the grid gives "" instead of failing.
    EXPECT_EQ(grid.Text(2, 0), "");  // outside the grid
    grid.AppendRow(Strings({"Д", "09:00:02"}));
    EXPECT_EQ(grid.RowCount(), 3);

    // An unreadable file leaves the grid as it was.
    QTemporaryDir dir;
    // A missing file and a folder both return false without touching the rows.
    EXPECT_FALSE(grid.LoadDayFile(dir.path() + "/missing.mes"));
    EXPECT_FALSE(grid.LoadDayFile(dir.path()));
    EXPECT_EQ(grid.RowCount(), 3);

    // A file of the header alone, like an empty day: one empty row.
    WriteFile(dir.path() + "/h.mes", "h\t\r\n");
    // A header-only file gives the single empty row, which the next append fills, so the count
    // stays 1; Clear also leaves one empty row.
    EXPECT_TRUE(grid.LoadDayFile(dir.path() + "/h.mes"));
    EXPECT_EQ(grid.RowCount(), 1);
    EXPECT_EQ(grid.Text(0, 1), "");
    grid.AppendRow(Strings({"Е", "10:00:00"}));
    EXPECT_EQ(grid.RowCount(), 1);
    grid.Clear();
    EXPECT_EQ(grid.RowCount(), 1);
    EXPECT_EQ(grid.Text(0, 0), "");
}

}  // namespace
