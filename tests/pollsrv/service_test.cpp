// `pollsrv --service` as systemd runs it: no display of any kind, the units on pseudo-terminals,
// a display client on 127.0.0.1, and the signals that drive it.
#include <gtest/gtest.h>

#include <QSerialPort>
#include <QTcpSocket>
#include <QTemporaryDir>

#include <signal.h>

#include "querryschema.h"
#include "qv8t/common/settingsstore.h"
#include "qv8t/common/text1251.h"
#include "support/eventloop.h"
#include "support/programs.h"

namespace qv8t::pollsrv::test {
namespace {

using qv8t::test::PollsrvProcess;
using qv8t::test::RunUntil;
using qv8t::test::UnitsimProcess;

// The relayed frames a client has received, whole lines only.
struct Client {
    QTcpSocket socket;
    QByteArray received;

    bool Connect(quint16 port) {
        socket.connectToHost(QStringLiteral("127.0.0.1"), port);
        return socket.waitForConnected(5000);
    }
    // Waits for a frame carrying `name` (the channel name as the relay writes it), received
    // after this call.
    bool FrameNamed(const QString& name, int ms) {
        const QByteArray hex = common::ToCp1251(name).toHex().toUpper();
        received.clear();
        return RunUntil(
            [&] {
                received += socket.readAll();
                for (const QByteArray& line : received.split('\n')) {
                    if (line.startsWith(":FF34") && line.endsWith('\r') && line.contains(hex)) return true;
                }
                return false;
            },
            ms);
    }
};

TEST(Service, RelaysWithoutADisplayReloadsOnHupAndStopsCleanlyOnTerm) {
    QTemporaryDir portDir;
    QTemporaryDir configDir;
    ASSERT_TRUE(portDir.isValid() && configDir.isValid());
    UnitsimProcess sim;
    ASSERT_TRUE(sim.Start(portDir.path(), {QStringLiteral("--unpaced"), QStringLiteral("--line"), QStringLiteral("COM1"),
                                           QStringLiteral("--unit"), QStringLiteral("11,channels=0")}))
        << sim.Log().toStdString();

    PollsrvProcess service(PollsrvProcess::Mode::Service);
    const QStringList terminals{QStringLiteral("1;COM1")};
    const quint16 port = service.ProvisionAndStart(
        configDir.path(), portDir.path(), {QStringLiteral("1;Влажность;Терминал1;По запросу;11;0;3")}, terminals);
    ASSERT_NE(port, 0) << service.Log().toStdString();
    Client client;
    ASSERT_TRUE(client.Connect(port));
    ASSERT_TRUE(client.FrameNamed(QStringLiteral("Влажность"), 10000)) << service.Log().toStdString();
    EXPECT_TRUE(service.Log().contains("client 127.0.0.1:")) << service.Log().toStdString();

    // A changed configuration is taken as a whole, and the client stays connected.
    ASSERT_TRUE(PollsrvProcess::Provision(configDir.path(), port, {QStringLiteral("1;Плотность;Терминал1;По запросу;11;0;3")},
                                          terminals)
                    .isEmpty());
    const qint64 pid = service.Process().processId();
    ::kill(static_cast<pid_t>(pid), SIGHUP);
    ASSERT_TRUE(client.FrameNamed(QStringLiteral("Плотность"), 10000)) << service.Log().toStdString();
    EXPECT_TRUE(service.Log().contains("configuration taken"));

    // A configuration with a fault is refused whole: the running one goes on.
    common::SettingsStore store(QStringLiteral("QV8T_QUERRY"), configDir.path());
    ASSERT_TRUE(store.Write(ChannelKey(1), QStringLiteral("ChannelName"),
                            QStringLiteral("Новое имя")));
    ASSERT_TRUE(store.Write(ChannelKey(2), QStringLiteral("AddresBO"), QStringLiteral("x")));
    ::kill(static_cast<pid_t>(pid), SIGHUP);
    ASSERT_TRUE(RunUntil([&] { return service.Log().contains("configuration refused"); }, 10000))
        << service.Log().toStdString();
    EXPECT_TRUE(service.Log().contains("CHANNEL02\\AddresBO")) << service.Log().toStdString();
    EXPECT_TRUE(client.FrameNamed(QStringLiteral("Плотность"), 10000)) << service.Log().toStdString();
    EXPECT_EQ(service.Process().state(), QProcess::Running);

    // SIGTERM: the client is let go, the service ends with 0 and the port is free again.
    ::kill(static_cast<pid_t>(pid), SIGTERM);
    ASSERT_TRUE(service.Process().waitForFinished(10000));
    EXPECT_EQ(service.Process().exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(service.Process().exitCode(), 0) << service.Log().toStdString();
    EXPECT_TRUE(RunUntil([&] { return client.socket.state() == QAbstractSocket::UnconnectedState; }, 5000));
    QSerialPort line(portDir.filePath(QStringLiteral("COM1")));
    EXPECT_TRUE(line.open(QIODevice::ReadWrite)) << line.errorString().toStdString();
}

TEST(Service, StartUpFailureNamesTheSettingAndExitsWithOne) {
    QTemporaryDir configDir;
    ASSERT_TRUE(configDir.isValid());
    common::SettingsStore store(QStringLiteral("QV8T_QUERRY"), configDir.path());
    ASSERT_TRUE(store.Write(QString(), QStringLiteral("TCP_IP_Port"), QStringLiteral("порт")));
    PollsrvProcess service(PollsrvProcess::Mode::Service);
    service.Start(configDir.path());
    ASSERT_TRUE(service.Process().waitForFinished(10000));
    EXPECT_EQ(service.Process().exitCode(), 1);
    EXPECT_TRUE(service.Log().contains("start-up failed at QV8T_QUERRY\\TCP_IP_Port")) << service.Log().toStdString();
}

}  // namespace
}  // namespace qv8t::pollsrv::test
