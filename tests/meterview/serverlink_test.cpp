// The connection to a real QTcpServer on 127.0.0.1, its timers driven by hand and a fake clock.
#include <QHostAddress>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTextBlock>
#include <QTextDocument>
#include <QTimer>

#include "fakes.h"
#include "relayed.h"
#include "serverlink.h"
#include "support/eventloop.h"

namespace qv8t::meterview::test {
namespace {

using qv8t::test::RunUntil;

// Expected event-log lines, compared as whole strings; kConnecting keeps its trailing space.
const QString kConnecting = QStringLiteral("Отправлен запрос на подключение к удаленному серверу. Ожидание ответа... ");
const QString kRetry = QStringLiteral("Повтоная попытка соединения будет выполнена через 5сек.");
const QString kRefused = QStringLiteral("Ошибка №10061. Удаленный сервер отвергает подключение (сервер не запущен сокет закрыт).");
// Assembled with a Latin 'c' as the first letter of the last word, so the comparison matches the
// logged line character for character.
const QString kAgain = QStringLiteral("Таймаут в 5сек истек. Выполняется попытка связи с ") + QLatin1Char('c') + QStringLiteral("ервером.");

// Provisions the store, starts the client (StartClient is expected to return false) and installs a
// ServerLink on the fake clock and prompt as the client's connection. Timers are never left to
// expire: tests call each timer's slot by hand to stand in for its interval passing.
class LinkTest : public ClientTest {
protected:
    void SetUp() override {
        ClientTest::SetUp();
        Provision();
        ASSERT_FALSE(StartClient());
        link = std::make_unique<ServerLink>(*client, clock, prompt);
        client->SetConnection(link.get());
    }
    void Target(quint16 port) { link->SetTarget(QStringLiteral("127.0.0.1"), port); }
    // A server on a free loopback port, and the link aimed at it.
    bool Serve(QTcpServer& server) {
        const quint16 port = qv8t::test::FreePort();
        Target(port);
        return server.listen(QHostAddress::LocalHost, port);
    }

    std::unique_ptr<ServerLink> link;
};

TEST_F(LinkTest, RefusedServerIsRetriedEveryFiveSeconds) {
    // Nothing listens on this port, so the attempt is refused and the link arms the 5 s retry
    // timer.
    Target(qv8t::test::FreePort());
    link->Open();
    ASSERT_TRUE(RunUntil([&] { return link->ReconnectTCPIPTimer()->isActive(); }, 5000));
    EXPECT_EQ(NewEvents(), (QStringList{kConnecting, kRefused, kRetry}));
    EXPECT_EQ(link->ReconnectTCPIPTimer()->interval(), 5000);
    EXPECT_EQ(client->Caption(), kSearchingCaption);

    // Firing the retry slot by hand stops the timer; the new attempt logs kAgain, is refused again
    // and rearms the timer.
    link->ReconnectTCPIPTimerTimer();
    EXPECT_FALSE(link->ReconnectTCPIPTimer()->isActive());
    ASSERT_TRUE(RunUntil([&] { return link->ReconnectTCPIPTimer()->isActive(); }, 5000));
    EXPECT_EQ(NewEvents(), (QStringList{kConnecting, kAgain, kRefused, kRetry}));
    // Refusals are only logged and never raised as a one-time error prompt.
    EXPECT_TRUE(prompt.errorsOnce.isEmpty());
}

TEST_F(LinkTest, SilentServerIsDroppedAfterThirtySecondsAndRetried) {
    QTcpServer server;
    ASSERT_TRUE(Serve(server));
    link->Open();
    // The silence timer starts once the connection is established, so its activity marks the
    // connected state.
    ASSERT_TRUE(RunUntil([&] { return link->TimerNoTCPData()->isActive(); }, 5000));
    EXPECT_EQ(NewEvents(), (QStringList{kConnecting, QStringLiteral("Установлено соединение с сервером 127.0.0.1")}));
    EXPECT_EQ(client->Caption(), kProductCaption + QStringLiteral(" (Установлено соединение с сервером 127.0.0.1)"));

    // Each slot call counts one silent second: the first kNoDataLimitSeconds - 1 calls log
    // nothing, and the next one drops the connection, which the expected line below places at 30.
    for (int s = 1; s < kNoDataLimitSeconds; ++s) link->TimerNoTCPDataTimer();
    EXPECT_TRUE(NewEvents().isEmpty());
    link->TimerNoTCPDataTimer();
    EXPECT_EQ(NewEvents(), (QStringList{QStringLiteral("Истек таймаут (30сек) ожидания данных от удаленного сервера."),
                                        QStringLiteral("Отключение от сервера."), QStringLiteral("Ожидание нового подключения (5сек)."),
                                        QStringLiteral("Установка связи с сервером.")}));
    EXPECT_EQ(client->Caption(), kProductCaption + QStringLiteral("  (Поиск сервера...)"));
    EXPECT_FALSE(link->TimerNoTCPData()->isActive());
    EXPECT_TRUE(link->ReconnectTCPIPTimer()->isActive());
    link->ReconnectTCPIPTimerTimer();
    ASSERT_TRUE(RunUntil([&] { return link->TimerNoTCPData()->isActive(); }, 5000));
    EXPECT_EQ(NewEvents(), (QStringList{kConnecting, kAgain, QStringLiteral("Установлено соединение с сервером 127.0.0.1")}));
}

TEST_F(LinkTest, ServerClosingIsALostConnectionAndBytesCountOn) {
    QTcpServer server;
    ASSERT_TRUE(Serve(server));
    qint64 shown = 0;
    QObject::connect(link.get(), &ServerLink::bytesReceivedChanged, [&](qint64 total) { shown = total; });
    const QByteArray frame = Frame(Measurement{});
    // Round 1 opens and round 2 reconnects through the retry slot after the loss; BytesReceived
    // keeps counting across both connections instead of starting again at 0.
    for (int round = 1; round <= 2; ++round) {
        SCOPED_TRACE(round);
        if (round == 1) {
            link->Open();
        } else {
            link->ReconnectTCPIPTimerTimer();
        }
        ASSERT_TRUE(RunUntil([&] { return server.hasPendingConnections(); }, 5000));
        QTcpSocket* peer = server.nextPendingConnection();
        ASSERT_TRUE(RunUntil([&] { return link->TimerNoTCPData()->isActive(); }, 5000));
        // Many small writes: each read resets the silence count and flashes the indicator.
        for (int k = 0; k < 3; ++k) link->TimerNoTCPDataTimer();
        // Only the first 20 bytes are sent: a partial frame that counts as received but yields no
        // measurement yet.
        peer->write(frame.left(20));
        peer->flush();
        // The total is cumulative: in round 2 it is one whole frame from round 1 plus these 20
        // bytes.
        ASSERT_TRUE(RunUntil([&] { return link->BytesReceived() >= (round - 1) * frame.size() + 20; }, 5000));
        EXPECT_EQ(link->NoDataSeconds(), 0);
        // Receiving sets the indicator to 10 and starts TCPBarTimer; one tick of that timer brings
        // the indicator back to 0.
        EXPECT_EQ(link->ReceiveIndicator(), 10);
        EXPECT_TRUE(link->TCPBarTimer()->isActive());
        link->TCPBarTimerTimer();
        EXPECT_EQ(link->ReceiveIndicator(), 0);
        peer->write(frame.mid(20));
        peer->flush();
        ASSERT_TRUE(RunUntil([&] { return link->BytesReceived() == round * frame.size(); }, 5000));
        EXPECT_EQ(shown, round * frame.size());
        // Once the whole frame is in, the default main value 1234 appears as "12,34" in row 0,
        // column 3.
        EXPECT_EQ(client->SystemSvodGrid()->Text(0, 3), QStringLiteral("12,34"));
        NewEvents();
        // A close by the server counts as a lost connection, so the retry timer is armed as it is
        // for a refusal.
        peer->close();
        delete peer;
        ASSERT_TRUE(RunUntil([&] { return link->ReconnectTCPIPTimer()->isActive(); }, 5000));
        EXPECT_EQ(NewEvents(), (QStringList{QStringLiteral("Потеряно соединение с сервером."), kRetry}));
        EXPECT_EQ(client->Caption(), kProductCaption + QStringLiteral("  (Поиск сервера...)"));
    }
}

TEST_F(LinkTest, AttemptPendingForTenSecondsIsTimedOut) {
    QTcpServer server;
    ASSERT_TRUE(Serve(server));
    link->Open();  // the event loop has not run: the attempt is still under way
    ASSERT_EQ(link->Socket().state(), QAbstractSocket::ConnectingState);
    EXPECT_TRUE(link->ConnectTimeLimit()->isActive());
    // The limit is checked against the fake clock: 1 ms short of kConnectTimeLimitMs the tick
    // leaves the attempt running, and at exactly the limit it aborts it.
    clock.now = clock.now.addMSecs(kConnectTimeLimitMs - 1);
    link->ConnectTimeLimitTimer();
    EXPECT_TRUE(link->IsOpen());
    clock.now = clock.now.addMSecs(1);
    link->ConnectTimeLimitTimer();
    EXPECT_FALSE(link->IsOpen());
    EXPECT_EQ(NewEvents(), (QStringList{kConnecting,
                                        QStringLiteral("Ошибка №10060. Превышен интервал ожидания синхронизации с сокетом "
                                                       "удаленного сервера (возможно задан неправильный IP адрес)."),
                                        kRetry}));
    EXPECT_TRUE(link->ReconnectTCPIPTimer()->isActive());
    // Lets the event loop run so that a late error from the aborted socket would show up; none may
    // be logged.
    qv8t::test::Pause(100);
    EXPECT_TRUE(NewEvents().isEmpty());
}

TEST_F(LinkTest, OtherErrorsStopTheRetriesAndAreShownOnce) {
    Target(qv8t::test::FreePort());
    link->Open();
    // Emitting the signal by hand stands in for any error other than a refusal or a time-out:
    // NetworkError, value 7 in Qt's enum, is logged by number, retries stop and exactly one error
    // prompt appears.
    emit link->Socket().errorOccurred(QAbstractSocket::NetworkError);
    EXPECT_EQ(NewEvents(), (QStringList{kConnecting, QStringLiteral("Ошибка №7 связи с сервером."),
                                        QStringLiteral("Повторная попытка связи с сервером выполнена не будет, выполните "
                                                       "подкоючение вручную.")}));
    EXPECT_FALSE(link->ReconnectTCPIPTimer()->isActive());
    EXPECT_EQ(prompt.errorsOnce.size(), 1);
    // Close ends the real attempt still under way, so it does not outlive the test.
    link->Close();
}

TEST_F(LinkTest, ShutdownCloseWritesNothing) {
    QTcpServer server;
    ASSERT_TRUE(Serve(server));
    link->Open();
    ASSERT_TRUE(RunUntil([&] { return link->TimerNoTCPData()->isActive(); }, 5000));
    NewEvents();
    // Closing on shutdown writes no event lines and arms no retry, unlike a lost connection.
    link->Close();
    qv8t::test::Pause(50);
    EXPECT_TRUE(NewEvents().isEmpty());
    EXPECT_FALSE(link->ReconnectTCPIPTimer()->isActive());
    EXPECT_FALSE(link->IsOpen());
}

}  // namespace
}  // namespace qv8t::meterview::test
