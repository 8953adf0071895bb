// The server's logic on real serial lines: QSerialPort against the unit simulator on
// pseudo-terminals, driven by real timers. Bounded in time.
#include <gtest/gtest.h>

#include <QDir>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>
#include <set>

#include "fakes.h"
#include "harness.h"
#include "pollserver.h"
#include "provision.h"
#include "qv8t/common/clock.h"
#include "qv8t/common/serialline.h"
#include "qv8t/common/settingsstore.h"
#include "support/eventloop.h"
#include "support/programs.h"

namespace qv8t::pollsrv::test {
namespace {

using qv8t::test::PollsrvProcess;
using qv8t::test::RunUntil;
using qv8t::test::UnitsimProcess;

TEST(EndToEnd, PolledAndActiveUnitsOnTwoTerminalsAgainstTheSimulator) {
    QTemporaryDir portDir;
    QTemporaryDir configDir;
    ASSERT_TRUE(portDir.isValid() && configDir.isValid());
    qputenv("QV8T_PORT_DIR", portDir.path().toLocal8Bit());

    // COM1: a polled unit with the long direct answer and an active unit with the short one;
    // COM2: a polled unit answering in the packed form and a unit that never answers.
    UnitsimProcess sim;
    ASSERT_TRUE(sim.Start(portDir.path(), {QStringLiteral("--unpaced"), QStringLiteral("--fixed"), QStringLiteral("--line"),
                                           QStringLiteral("COM1"), QStringLiteral("--unit"),
                                           QStringLiteral("11,form=direct63,channels=0"), QStringLiteral("--unit"),
                                           QStringLiteral("13,form=direct12,channels=0,active=2"), QStringLiteral("--line"),
                                           QStringLiteral("COM2"), QStringLiteral("--unit"),
                                           QStringLiteral("21,form=packed64,channels=0"), QStringLiteral("--unit"),
                                           QStringLiteral("22,channels=0,fault=silence")}))
        << sim.Log().toStdString();

    QuerrySettings config = QuerrySettings::Defaults();
    for (const char* line : {"row=1;Влажность 1;Терминал1;По запросу;11;0;3", "row=2;Активный;Терминал1;Активный БО;13;0;5",
                             "row=3;Плотность;Терминал2;По запросу;21;0;3", "row=4;Молчун;Терминал2;По запросу;22;0;2",
                             "terminal=1;COM1", "terminal=2;COM2"}) {
        ASSERT_FALSE(ApplyProvisionLine(config, QString::fromUtf8(line)));
    }
    common::SettingsStore store(QStringLiteral("QV8T_QUERRY"), configDir.path());
    WriteConfiguration(store, config);

    common::QtSerialLineFactory lines;
    common::SystemClock clock;
    FakePrompt prompt;
    RecordingSink sink;
    PollServer core(store, lines, prompt, clock);
    core.SetRelaySink(&sink);
    ASSERT_FALSE(core.Start().has_value());
    ASSERT_EQ(core.RSSettings()->Text(kRowStatus, 1), QStringLiteral("Подключен"));
    ASSERT_EQ(core.RSSettings()->Text(kRowStatus, 2), QStringLiteral("Подключен"));

    // The lines are read as they report data; only the scheduler and the watchdog are timers.
    QTimer send, wait;
    QObject::connect(&send, &QTimer::timeout, &core, &PollServer::TimerSendQuerryTimer);
    QObject::connect(&wait, &QTimer::timeout, &core, &PollServer::TimerWaitAnsewerTimer);
    send.start(1000);
    wait.start(100);

    GridModel* grid = core.QueryList();
    const auto received = [&](int row) {
        return grid->Text(row, kColStatus) == QStringLiteral("Получены данные") && grid->Color(row, kColStatus) == kGreen;
    };
    const bool settled = RunUntil(
        [&] {
            return received(0) && received(1) && received(2) &&
                   grid->Text(3, kColStatus) == QStringLiteral("ЖТР не отвечает");
        },
        20000);
    for (int r = 0; r < 4; ++r) {
        SCOPED_TRACE(r + 1);
        EXPECT_FALSE(grid->Text(r, kColStatus).isEmpty());
    }
    ASSERT_TRUE(settled) << grid->Text(0, kColStatus).toStdString() << " | " << grid->Text(1, kColStatus).toStdString()
                         << " | " << grid->Text(2, kColStatus).toStdString() << " | "
                         << grid->Text(3, kColStatus).toStdString();
    EXPECT_EQ(grid->Color(3, kColStatus), kRed);
    EXPECT_EQ(grid->Text(2, kColVersion), QStringLiteral("ZEV.000.470.DTC.001"));

    // Every accepted answer reached the relay, named by its row; the silent unit's row never.
    std::set<int> rows;
    for (const protocol::Bytes& m : sink.messages) {
        ASSERT_TRUE(m.size() == 21 || m.size() == 78);
        EXPECT_EQ(m[0], 255);
        rows.insert(m[4]);
    }
    EXPECT_EQ(rows, (std::set<int>{0, 1, 2}));
    EXPECT_TRUE(prompt.errors.isEmpty() && prompt.errorsOnce.isEmpty());
}

// The program itself: an empty store ends start-up with the conversion message and a non-zero
// status, and leaves the store as it was.
TEST(EndToEnd, ProgramRefusesToStartWithoutConfiguration) {
    QTemporaryDir configDir;
    PollsrvProcess server;
    server.Start(configDir.path());
    QProcess& pollsrv = server.Process();
    ASSERT_TRUE(pollsrv.waitForFinished(15000));
    EXPECT_EQ(pollsrv.exitStatus(), QProcess::NormalExit);
    EXPECT_NE(pollsrv.exitCode(), 0);
    EXPECT_TRUE(pollsrv.readAllStandardError().contains("'' is not a valid integer value"));
    EXPECT_TRUE(QDir(configDir.path()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries).isEmpty());
}

}  // namespace
}  // namespace qv8t::pollsrv::test
