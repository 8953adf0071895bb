// Events.log and the monitor list.
#include <QFile>
#include <QTextBlock>
#include <QTextDocument>

#include "eventlog.h"
#include "fakes.h"
#include "qv8t/common/text1251.h"
#include "support/filesizelimit.h"

namespace qv8t::meterview::test {
namespace {

// Returns an empty array when the file cannot be opened, so a missing log compares as no bytes
// instead of stopping the test.
QByteArray FileBytes(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Holds a fresh temporary folder and the fakes; log_ is declared last, so it is destroyed before
// the clock and prompt it was built with.
class EventLogTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir_.isValid());
        // The archive folder is not created here; the tests expect the log to create it when it
        // first writes.
        folder = dir_.filePath(QStringLiteral("archive"));
    }
    EventLog& Log() {
        // The log is built only on the first call, so a test can set the document or change folder
        // first, or reset log_ to get a new log. The lambda reads folder on every call, which is
        // how a changed folder reaches the next event.
        if (!log_) log_ = std::make_unique<EventLog>(clock, prompt, [this] { return folder; });
        return *log_;
    }
    // Blocks come out joined by '\n' with no trailing newline, and the expected strings below rely
    // on that.
    QString ListText() { return Log().Document()->toPlainText(); }

    QTemporaryDir dir_;
    QString folder;
    FakeClock clock;
    FakePrompt prompt;
    std::unique_ptr<EventLog> log_;
};

TEST_F(EventLogTest, LinesByteForByteInWindows1251WithCrLf) {
    // Start-up at 07:03:09 and the event at 17:30:00 give the two stamps checked below.
    clock.now = QDateTime(QDate(2024, 1, 5), QTime(7, 3, 9));
    Log().StartUp();  // no file yet: it is created with the run's first line
    clock.now = QDateTime(QDate(2024, 1, 5), QTime(17, 30, 0));
    // The Latin c of this event's last word is written as it is.
    const QString retry = QStringLiteral("Таймаут в 5сек истек. Выполняется попытка связи с ") + QLatin1Char('c') +
                          QStringLiteral("ервером.");
    Log().AddEvent(retry);
    // Each file line is the stamp dd.MM.yyyy, two spaces, hh:mm:ss, a colon and five spaces, then
    // the text in Windows-1251, ended by CR LF; the stamp part alone is 26 bytes.
    const QByteArray expected = "05.01.2024  07:03:09:     " + common::ToCp1251(QStringLiteral("Запуск программы.")) + "\r\n" +
                                "05.01.2024  17:30:00:     " + common::ToCp1251(retry) + "\r\n";
    EXPECT_EQ(FileBytes(folder + QStringLiteral("/Events.log")), expected);
    EXPECT_TRUE(expected.contains(" c\xe5\xf0\xe2\xe5\xf0\xee\xec."));
    // The list holds the same lines as Unicode text, without CR.
    EXPECT_EQ(ListText(), QStringLiteral("05.01.2024  07:03:09:     Запуск программы.\n05.01.2024  17:30:00:     ") + retry);
    EXPECT_TRUE(prompt.errorsOnce.isEmpty());
}

TEST_F(EventLogTest, MonitorShowsTheEarlierFileThenNewLines) {
    // An earlier run's file is put on disk before the log exists.
    ASSERT_TRUE(QDir().mkpath(folder));
    QFile old(folder + QStringLiteral("/Events.log"));
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    old.write(common::ToCp1251(QStringLiteral("01.01.2024  10:00:00:     Запуск программы.\r\n"
                                              "01.01.2024  10:00:05:     Авторизован пользователь admin\r\n")));
    old.close();
    // StartUp loads the earlier lines into the list, then appends its own start-up line stamped
    // with the fake clock's default 15.03.2024 09:05:07.
    Log().StartUp();
    Log().AddEvent(QStringLiteral("Авторизован пользователь oper"));
    const QStringList lines = ListText().split(QLatin1Char('\n'));
    ASSERT_EQ(lines.size(), 4);
    EXPECT_EQ(lines[0], QStringLiteral("01.01.2024  10:00:00:     Запуск программы."));
    EXPECT_EQ(lines[1], QStringLiteral("01.01.2024  10:00:05:     Авторизован пользователь admin"));
    EXPECT_EQ(lines[2], QStringLiteral("15.03.2024  09:05:07:     Запуск программы."));
    EXPECT_EQ(lines[3], QStringLiteral("15.03.2024  09:05:07:     Авторизован пользователь oper"));
    // The file only grows.
    EXPECT_TRUE(FileBytes(old.fileName()).startsWith(common::ToCp1251(QStringLiteral("01.01.2024  10:00:00:     Запуск"))));
    // Two earlier lines, the start-up line and the new event give four CR LF pairs, and the
    // earlier ones are not rewritten.
    EXPECT_EQ(FileBytes(old.fileName()).count("\r\n"), 4);
}

TEST_F(EventLogTest, ANewFolderTakesEffectWithTheNextEvent) {
    Log().StartUp();
    const QString first = folder;
    // Only what the provider returns changes; the log must read it again at the next event and
    // create the two-level folder.
    folder = dir_.filePath(QStringLiteral("other/nested"));
    Log().AddEvent(QStringLiteral("Установлены новые параметры связи с сервером."));
    // The start-up line stays in the first folder and the event goes only to the new one, while
    // the list keeps both.
    EXPECT_EQ(FileBytes(first + QStringLiteral("/Events.log")).count("\r\n"), 1);
    EXPECT_EQ(FileBytes(folder + QStringLiteral("/Events.log")).count("\r\n"), 1);
    EXPECT_EQ(Log().Document()->blockCount(), 2);
}

TEST_F(EventLogTest, ReadLastLinesKeepsTheNewestOnly) {
    const QString path = dir_.filePath(QStringLiteral("big.log"));
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // Lines long enough that several read blocks are needed.
    for (int i = 1; i <= 5000; ++i) f.write(QByteArray::number(i) + ' ' + QByteArray(40, 'x') + "\r\n");
    f.close();
    struct Case {
        int max;
        int first, count;
    };
    for (const Case c : {Case{1, 5000, 1}, Case{3, 4998, 3}, Case{4999, 2, 4999}, Case{5000, 1, 5000}, Case{9000, 1, 5000}}) {
        SCOPED_TRACE(c.max);
        const QStringList lines = ReadLastLines(path, c.max).split(QLatin1Char('\n'));
        ASSERT_EQ(lines.size(), c.count);
        EXPECT_EQ(lines.first(), QString::number(c.first) + QLatin1Char(' ') + QString(40, QLatin1Char('x')));
        EXPECT_TRUE(lines.last().startsWith(QStringLiteral("5000 ")));
    }
    // A file that does not exist gives an empty string.
    EXPECT_EQ(ReadLastLines(dir_.filePath(QStringLiteral("none.log")), 10), QString());
}

// A damaged log of one line of many MB: the monitor takes only the newest few MB of the file, and
// the line that began before them is left out.
TEST_F(EventLogTest, MonitorReadsOnlyTheNewestMegabytes) {
    ASSERT_TRUE(QDir().mkpath(folder));
    QFile f(folder + QStringLiteral("/Events.log"));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("01.01.2024  10:00:00:     first\r\n");
    // This is one MiB more than kEventListMaxBytes of x's, so the newest-bytes window starts
    // inside this long line and the first line lies wholly before it.
    f.write(QByteArray(kEventListMaxBytes + (1 << 20), 'x'));
    f.write("\r\n01.01.2024  10:00:05:     after\r\n");
    f.close();
    Log().StartUp();
    // The cut-off line is dropped whole, not shown from its middle, so only the last earlier line
    // and this run's start-up line remain.
    EXPECT_EQ(ListText(), QStringLiteral("01.01.2024  10:00:05:     after\n15.03.2024  09:05:07:     Запуск программы."));
}

TEST_F(EventLogTest, MonitorKeepsItsNewestLines) {
    // Set before any event is logged; from then on the document drops its oldest blocks beyond
    // three.
    Log().Document()->setMaximumBlockCount(3);
    for (int i = 0; i < 5; ++i) Log().AddEvent(QStringLiteral("e%1").arg(i));
    EXPECT_EQ(Log().Document()->blockCount(), 3);
    EXPECT_TRUE(Log().Document()->firstBlock().text().endsWith(QStringLiteral("e2")));
    // Trimming the list does not touch the file, which keeps all five lines.
    EXPECT_EQ(FileBytes(folder + QStringLiteral("/Events.log")).count("\r\n"), 5);
}

// Each failure: its message (or none), and the line stands in the list only.
TEST_F(EventLogTest, FailuresKeepTheLineInTheListOnly) {
    const QString aFile = dir_.filePath(QStringLiteral("plain-file"));
    QFile f(aFile);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.close();
    const QString logIsAFolder = dir_.filePath(QStringLiteral("odd"));
    // A directory named Events.log stands where the log file would go.
    ASSERT_TRUE(QDir().mkpath(logIsAFolder + QStringLiteral("/Events.log")));
    struct Case {
        QString folder;
        const char* message;  // nullptr: nothing shown
    };
    const Case cases[] = {
        {QString(), "Невозможно создать каталог хранения архива"},
        {aFile + QStringLiteral("/sub"), "Невозможно создать каталог хранения архива"},
        // Even the superuser cannot create files in /proc.
        {QStringLiteral("/proc"), "Невозможно создать файл журнала"},
        {logIsAFolder, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.folder.toStdString());
        folder = c.folder;
        prompt.Clear();
        // A new log for each case, so no case inherits an open file or state from the one before.
        log_.reset();
        Log().AddEvent(QStringLiteral("Запуск программы."));
        Log().AddEvent(QStringLiteral("Авторизован пользователь admin"));
        // Both events stay in the list whatever failed.
        EXPECT_EQ(Log().Document()->blockCount(), 2);
        if (c.message) {
            // Asked for at every event; the prompt keeps one box open at a time.
            EXPECT_EQ(prompt.errorsOnce, QStringList(2, QString::fromUtf8(c.message)));
        } else {
            EXPECT_TRUE(prompt.errorsOnce.isEmpty());
        }
    }
    // An empty folder must not make the log land at the filesystem root.
    EXPECT_FALSE(QFile::exists(QStringLiteral("/Events.log")));
}

// A global, because qInstallMessageHandler takes a plain function pointer, which cannot capture.
QStringList g_warnings;
void KeepWarning(QtMsgType type, const QMessageLogContext&, const QString& text) {
    if (type == QtWarningMsg) g_warnings << text;
}

// A full disk: no part of the line reaches the file, the list keeps it, the failure is told in
// one box at a time and on standard error; the next line after space returns is whole.
TEST_F(EventLogTest, FullDiskKeepsTheLineInTheListAndTellsIt) {
    Log().StartUp();
    const QString path = folder + QStringLiteral("/Events.log");
    const QByteArray before = FileBytes(path);
    g_warnings.clear();
    // Qt warnings are collected only around the limited writes, and the earlier handler is put
    // back right after.
    const QtMessageHandler previous = qInstallMessageHandler(KeepWarning);
    {
        // The limit allows 10 bytes past the current file, which is less than the 26-byte stamp
        // alone, and it is held only inside this block.
        qv8t::test::FileSizeLimit limit(static_cast<rlim_t>(before.size() + 10));
        ASSERT_TRUE(limit.Ok());
        for (int i = 0; i < 3; ++i) Log().AddEvent(QStringLiteral("Потеряно соединение с сервером."));
    }
    qInstallMessageHandler(previous);
    // Not even part of a line reached the file.
    EXPECT_EQ(FileBytes(path), before);
    // The start-up line plus the three events that failed to reach the file.
    EXPECT_EQ(Log().Document()->blockCount(), 4);
    // ErrorOnce is called once per failed write, each time with the file's path.
    EXPECT_EQ(prompt.errorsOnce, QStringList(3, QStringLiteral("Невозможно записать файл журнала ") + path));
    ASSERT_EQ(g_warnings.size(), 3);
    EXPECT_TRUE(g_warnings[0].contains(path) && g_warnings[0].endsWith(QStringLiteral(":     Потеряно соединение с сервером.")))
        << g_warnings[0].toStdString();

    // With the limit gone, the next line lands whole, straight after the earlier bytes.
    Log().AddEvent(QStringLiteral("Установлено соединение с сервером 127.0.0.1"));
    EXPECT_EQ(FileBytes(path), before + "15.03.2024  09:05:07:     " +
                                   common::ToCp1251(QStringLiteral("Установлено соединение с сервером 127.0.0.1")) + "\r\n");
}

}  // namespace
}  // namespace qv8t::meterview::test
