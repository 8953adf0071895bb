// The real programs: unitsim plays a unit, pollsrv polls it and relays, meterview (provisioned,
// logged in by typing into its window on a virtual display) shows the values; pollsrv stopped and
// started again. Needs Xvfb and xdotool; bounded in time.
#include <gtest/gtest.h>

#include <algorithm>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>

#include "qv8t/common/dayfile.h"
#include "qv8t/common/text1251.h"
#include "support/eventloop.h"
#include "support/programs.h"

namespace {

using qv8t::test::PollsrvProcess;
using qv8t::test::RunUntil;
using qv8t::test::UnitsimProcess;

// A virtual display of its own, ended with the object.
class VirtualDisplay {
public:
    // Tries display numbers from 90 plus the process id modulo 100 up to 399, skipping any with a
    // socket or lock file; a process id of 12345 starts at 135. The first free number is used, and
    // if Xvfb fails there no other number is tried.
    bool Start() {
        for (int n = 90 + static_cast<int>(QCoreApplication::applicationPid() % 100); n < 400; ++n) {
            if (QFile::exists(QStringLiteral("/tmp/.X11-unix/X%1").arg(n)) || QFile::exists(QStringLiteral("/tmp/.X%1-lock").arg(n))) {
                continue;
            }
            name_ = QStringLiteral(":%1").arg(n);
            // A 1280x1024 screen at 24 bits, not listening on TCP.
            xvfb_.start(QStringLiteral("Xvfb"), {name_, QStringLiteral("-screen"), QStringLiteral("0"), QStringLiteral("1280x1024x24"),
                                                 QStringLiteral("-nolisten"), QStringLiteral("tcp")});
            if (!xvfb_.waitForStarted(5000)) return false;
            // Xvfb can be running before its socket exists, so the socket is polled for up to five
            // seconds.
            return RunUntil([n] { return QFile::exists(QStringLiteral("/tmp/.X11-unix/X%1").arg(n)); }, 5000);
        }
        // No free number between the start and 399.
        return false;
    }
    ~VirtualDisplay() {
        // Asked to end first, killed if it is still running after three seconds.
        xvfb_.terminate();
        if (!xvfb_.waitForFinished(3000)) xvfb_.kill();
    }
    QString Name() const { return name_; }

    // xdotool on this display; its standard output.
    QString Xdotool(const QStringList& args) const {
        // Waits up to ten seconds without reporting a timeout or a failure; a failed call simply
        // returns empty or partial output.
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // DISPLAY is set only in the child's environment, leaving the test's own untouched.
        env.insert(QStringLiteral("DISPLAY"), name_);
        p.setProcessEnvironment(env);
        p.start(QStringLiteral("xdotool"), args);
        p.waitForFinished(10000);
        return QString::fromUtf8(p.readAllStandardOutput()).trimmed();
    }

private:
    QProcess xvfb_;
    QString name_;
};

// The data lines of a day file, cells decoded.
QList<QStringList> DayLines(const QString& path) {
    QList<QStringList> lines;
    const auto bytes = qv8t::common::ReadDayFile(path);
    // A file that cannot be read gives no lines, which the polls below treat as not yet written.
    if (!bytes) return lines;
    qv8t::common::ScanDayFile(std::string_view(bytes->constData(), static_cast<std::size_t>(bytes->size())),
                              [&](const qv8t::common::DayLine& line) {
                                  QStringList cells;
                                  // Each cell is decoded on its own, so a line gives one string
                                  // per cell, ten for a measurement.
                                  for (int c = 0; c < line.count; ++c) cells << qv8t::common::DecodeDayCell(line.Cell(c));
                                  lines << cells;
                              });
    return lines;
}

QString EventsLog(const QString& archive) {
    QFile f(archive + QStringLiteral("/Events.log"));
    // Read as CP1251; a log not yet written gives an empty string, so the polls simply wait.
    return f.open(QIODevice::ReadOnly) ? qv8t::common::FromCp1251(f.readAll()) : QString();
}

// The usage without a display, writing nothing; a mistyped option ends with status 2.
TEST(MeterviewCommandLine, HelpWithoutADisplayAndBadOptions) {
    QTemporaryDir home;
    ASSERT_TRUE(home.isValid());
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // With no display variables the help must still print, so the usage needs no window.
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"}) env.remove(QString::fromLatin1(name));
    // Every config and data location points into the empty temporary home, which the last check
    // finds still empty.
    for (const char* name : {"QV8T_CONFIG_DIR", "XDG_CONFIG_HOME", "XDG_DATA_HOME", "HOME"}) env.insert(QString::fromLatin1(name), home.path());
    // Each case: the arguments, the exit code, text that must appear on standard output and text
    // standard error must contain, where "" means standard error must be empty.
    const struct {
        QStringList args;
        int exitCode;
        QStringList out;  // parts of standard output
        const char* err;  // part of standard error ("" = nothing)
    } cases[] = {
        {{"--help"}, 0, {"--provision --admin LOGIN", "--screenshot DIR", "QV8T_CONFIG_DIR", "Exit status"}, ""},
        {{"-h"}, 0, {"QT_LOGGING_RULES"}, ""},
        {{"--bogus"}, 2, {}, "Unknown option 'bogus'"},
        {{"stray"}, 2, {}, "unexpected argument 'stray'"},
        {{"--screenshot-delay", "soon"}, 2, {}, "milliseconds"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args.join(QLatin1Char(' ')).toStdString());
        QProcess p;
        p.setProcessEnvironment(env);
        p.start(QStringLiteral(METERVIEW_PATH), c.args);
        ASSERT_TRUE(p.waitForFinished(10000));
        EXPECT_EQ(p.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(p.exitCode(), c.exitCode);
        const QString out = QString::fromUtf8(p.readAllStandardOutput());
        const QString err = QString::fromUtf8(p.readAllStandardError());
        for (const QString& part : c.out) EXPECT_TRUE(out.contains(part)) << out.toStdString();
        // The first character tells the two cases apart: a non-empty part must appear, an empty
        // one means no output at all.
        if (*c.err) EXPECT_TRUE(err.contains(QString::fromUtf8(c.err))) << err.toStdString();
        if (!*c.err) EXPECT_TRUE(err.isEmpty()) << err.toStdString();
    }
    // Nothing was written, hidden files included.
    EXPECT_TRUE(QDir(home.path()).isEmpty(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden));
}

TEST(MeterviewEndToEnd, ValuesFromTheUnitThroughPollsrvAndAReconnect) {
    if (QStandardPaths::findExecutable(QStringLiteral("Xvfb")).isEmpty() ||
        QStandardPaths::findExecutable(QStringLiteral("xdotool")).isEmpty()) {
        // Skipped, not failed, when either tool is missing.
        GTEST_SKIP() << "Xvfb and xdotool are needed";
    }
    // The port directory is shared by unitsim and pollsrv; the others keep the server's and the
    // client's configuration and the archive apart.
    QTemporaryDir portDir, serverConfig, clientConfig, archive;
    ASSERT_TRUE(portDir.isValid() && serverConfig.isValid() && clientConfig.isValid() && archive.isValid());
    UnitsimProcess sim;
    ASSERT_TRUE(sim.Start(portDir.path(), {QStringLiteral("--line"), QStringLiteral("COM1"), QStringLiteral("--unit"),
                                           QStringLiteral("11,channels=0")}))
        << sim.Log().toStdString();
    auto server = std::make_unique<PollsrvProcess>();
    // A port of 0 means pollsrv did not start, and its standard error is shown.
    const quint16 port = server->ProvisionAndStart(serverConfig.path(), portDir.path(),
                                                   {QStringLiteral("1;Сушилка;Терминал1;По запросу;11;0;5")},
                                                   {QStringLiteral("1;COM1")});
    ASSERT_NE(port, 0) << server->Process().readAllStandardError().toStdString();

    QProcess provision;
    provision.start(QStringLiteral(METERVIEW_PATH), {QStringLiteral("--provision"), QStringLiteral("--config-dir"), clientConfig.path(),
                                                     QStringLiteral("--archive"), archive.path(), QStringLiteral("--port"),
                                                     QString::number(port), QStringLiteral("--admin"), QStringLiteral("chief")});
    // The administrator's password is given on standard input, which is closed so provisioning
    // reads no more.
    provision.write("secret1\n");
    provision.closeWriteChannel();
    ASSERT_TRUE(provision.waitForFinished(15000));
    ASSERT_EQ(provision.exitCode(), 0) << provision.readAllStandardError().toStdString();

    VirtualDisplay display;
    ASSERT_TRUE(display.Start());
    QProcess client;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("DISPLAY"), display.Name());
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    env.insert(QStringLiteral("QV8T_CONFIG_DIR"), clientConfig.path());
    env.insert(QStringLiteral("QV8T_NO_MODAL"), QStringLiteral("1"));
    // Intake debug logging puts each table line on standard error as "channel 1: ..." lines, which
    // the test reads.
    env.insert(QStringLiteral("QT_LOGGING_RULES"), QStringLiteral("qv8t.meterview.intake.debug=true"));
    // The locale is the suite's (Russian, or a fresh machine's C.UTF-8): the program pins its own.
    client.setProcessEnvironment(env);
    client.start(QStringLiteral(METERVIEW_PATH), {});
    ASSERT_TRUE(client.waitForStarted(5000));
    QByteArray out;
    // Appends what arrived since the last call; the checks below search the whole gathered text,
    // so every poll calls it.
    const auto read = [&] { out += client.readAllStandardError(); };

    // Type the login into the window, as a user does.
    QString window;
    ASSERT_TRUE(RunUntil(
        [&] {
            // The first line of the search is the window's id.
            window = display.Xdotool({QStringLiteral("search"), QStringLiteral("--onlyvisible"), QStringLiteral("--classname"),
                                      QStringLiteral("meterview")})
                         .section(QLatin1Char('\n'), 0, 0);
            return !window.isEmpty();
        },
        40000));  // a loaded machine (several builds on two cores) takes its time to start Qt
    // Without the pause the typing can reach the window before the login box has the focus.
    qv8t::test::Pause(1500);  // the login box takes the focus once the window is up
    display.Xdotool({QStringLiteral("windowfocus"), QStringLiteral("--sync"), window});
    // User name, Tab to the password field, the password, then Return.
    display.Xdotool({QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("20"), QStringLiteral("chief")});
    display.Xdotool({QStringLiteral("key"), QStringLiteral("Tab")});
    display.Xdotool({QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("20"), QStringLiteral("secret1")});
    display.Xdotool({QStringLiteral("key"), QStringLiteral("Return")});
    const auto caption = [&] { return display.Xdotool({QStringLiteral("getwindowname"), window}); };

    // The unit's values in the short table within seconds of the login.
    ASSERT_TRUE(RunUntil(
        [&] {
            read();
            // The channel name padded to ten characters, then the '|' between cells.
            return QString::fromUtf8(out).contains(QStringLiteral("channel 1: Сушилка   |"));
        },
        20000))
        << out.toStdString();
    EXPECT_TRUE(QString::fromUtf8(out).contains(QStringLiteral("|Получены данные")));

    // Every measurement is in today's day file of channel 1, as the tables showed it.
    const QDate today = QDate::currentDate();
    const QString dayFile = qv8t::common::DayFilePath(archive.path(), today.year(), today.month(), today.day(), 1);
    // Waits until at least two measurements are archived before comparing them with the table.
    ASSERT_TRUE(RunUntil([&] { return DayLines(dayFile).size() >= 2; }, 10000)) << dayFile.toStdString();
    const QList<QStringList> archived = DayLines(dayFile);
    for (const QStringList& cells : archived) {
        ASSERT_EQ(cells.size(), 10);
        EXPECT_EQ(cells[0], QStringLiteral("Сушилка   "));
    }
    // The short table's line of each archived measurement (name, time, moisture, density, T2); a
    // line is archived before the table's line is told, so that one may still be on its way.
    int matched = 0;
    EXPECT_TRUE(RunUntil(
        [&] {
            read();
            const QStringList shown = QString::fromUtf8(out).split(QLatin1Char('\n'));
            matched = 0;
            for (const QStringList& cells : archived) {
                // Cells 0, 1, 3, 4 and 6 joined by '|' make the table's line for that measurement.
                const QString row =
                    QStringLiteral("channel 1: ") + QStringList{cells[0], cells[1], cells[3], cells[4], cells[6]}.join(QLatin1Char('|'));
                // Every shown line containing the row counts, so a line shown more than once
                // counts more than once, hence the >= below.
                for (const QString& line : shown) matched += line.contains(row) ? 1 : 0;
            }
            return matched >= archived.size();
        },
        5000))
        << matched << " of " << archived.size() << " archived lines shown";
    EXPECT_TRUE(caption().endsWith(QStringLiteral("(Установлено соединение с сервером 127.0.0.1)")));
    EXPECT_TRUE(EventsLog(archive.path()).contains(QStringLiteral("Авторизован пользователь chief")));
    // Dates as "dd.MM.yyyy" and decimals with "," whatever the machine's locale.
    const QRegularExpression eventLine(QStringLiteral("^\\d\\d\\.\\d\\d\\.\\d{4}  \\d\\d:\\d\\d:\\d\\d:     \\S"));
    // Lines end with CR LF; empty parts are dropped.
    const QStringList events = EventsLog(archive.path()).split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
    ASSERT_FALSE(events.isEmpty());
    for (const QString& line : events) EXPECT_TRUE(eventLine.match(line).hasMatch()) << line.toStdString();
    // The first event was written today.
    EXPECT_TRUE(events.first().startsWith(today.toString(QStringLiteral("dd.MM.yyyy")))) << events.first().toStdString();
    const QRegularExpression number(QStringLiteral("^-?\\d+(,\\d+)?$"));
    for (const QStringList& cells : archived) {
        // Cells 5, 6, 8 and 9 hold a whole number or one with a comma, never a point.
        for (int c : {5, 6, 8, 9}) EXPECT_TRUE(number.match(cells[c]).hasMatch()) << cells.join(QLatin1Char('|')).toStdString();
    }
    // At least one cell holds a comma, so decimals really appeared.
    EXPECT_TRUE(std::any_of(archived.begin(), archived.end(), [](const QStringList& cells) {
        return std::any_of(cells.begin(), cells.end(), [](const QString& cell) { return cell.contains(QLatin1Char(',')); });
    }));

    // pollsrv goes: the lost connection is logged and the caption searches again.
    server.reset();
    // The lost connection must reach the log within ten seconds.
    ASSERT_TRUE(RunUntil([&] { return EventsLog(archive.path()).contains(QStringLiteral("Потеряно соединение с сервером.")); }, 10000));
    EXPECT_TRUE(RunUntil([&] { return caption().endsWith(QStringLiteral("  (Поиск сервера...)")); }, 5000));

    // ... and comes back: values flow again after a reconnect.
    server = std::make_unique<PollsrvProcess>();
    // Started from the existing configuration, not provisioned again.
    server->Start(serverConfig.path(), portDir.path());
    read();
    // What arrived before the restart is read and dropped, so only lines after the reconnect
    // count.
    out.clear();
    ASSERT_TRUE(RunUntil(
        [&] {
            read();
            return QString::fromUtf8(out).contains(QStringLiteral("channel 1: Сушилка   |"));
        },
        30000))
        << EventsLog(archive.path()).toStdString();
    // One connection at the login and at least one after the restart.
    EXPECT_GE(EventsLog(archive.path()).count(QStringLiteral("Установлено соединение с сервером 127.0.0.1")), 2);

    client.terminate();
    if (!client.waitForFinished(5000)) client.kill();

    // A restart loads the day back onto the chart, before anybody logs in.
    const qsizetype archivedLines = DayLines(dayFile).size();
    // Trends debug logging instead of intake, to see how many points each series loads.
    env.insert(QStringLiteral("QT_LOGGING_RULES"), QStringLiteral("qv8t.meterview.trends.debug=true"));
    client.setProcessEnvironment(env);
    out.clear();
    client.start(QStringLiteral(METERVIEW_PATH), {});
    ASSERT_TRUE(client.waitForStarted(5000));
    const QRegularExpression loaded(QStringLiteral("series 1: (\\d+) points from "));
    QRegularExpressionMatch match;
    ASSERT_TRUE(RunUntil(
        [&] {
            read();
            match = loaded.match(QString::fromUtf8(out));
            return match.hasMatch();
        },
        20000))
        << out.toStdString();
    // Series 1 must have at least one point for each archived line.
    EXPECT_GE(match.captured(1).toInt(), archivedLines);
    client.terminate();
    if (!client.waitForFinished(5000)) client.kill();
}

}  // namespace
