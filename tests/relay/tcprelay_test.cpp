// The relay server on real loopback sockets: the connections grid, the frames every client gets,
// a client that stops reading, the request text and "Применить" of the port.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QHostAddress>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <functional>
#include <optional>
#include <vector>

#include "qv8t/common/prompt.h"
#include "qv8t/common/settingsstore.h"
#include "support/eventloop.h"
#include "support/unwritablefolder.h"
#include "tcprelay.h"

using qv8t::pollsrv::TcpRelay;
using qv8t::test::FreePort;

namespace {

// Runs the event loop until `done` holds or the time is up; returns `done()`.
bool WaitUntil(const std::function<bool()>& done, int ms = 5000) {
    QDeadlineTimer deadline(ms);
    while (!done() && !deadline.hasExpired()) QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    return done();
}

class RecordingPrompt : public qv8t::common::Prompt {
public:
    void Information(const QString& text) override { shown.append(text); }
    void Error(const QString& text) override { shown.append(text); }
    bool Question(const QString& text) override {
        shown.append(text);
        return true;
    }
    void ErrorOnce(const QString& text) override { shown.append(text); }
    QStringList shown;
};

QVector<QStringList> GridRows(const QAbstractItemModel& model) {
    QVector<QStringList> rows;
    for (int r = 0; r < model.rowCount(); ++r) {
        QStringList row;
        for (int c = 0; c < model.columnCount(); ++c) row << model.index(r, c).data().toString();
        rows << row;
    }
    return rows;
}

// Connects a client and waits until the relay has listed it, so clients connect in a known order.
void ConnectClient(QTcpSocket& client, TcpRelay& relay) {
    const int before = relay.ClientCount();
    client.connectToHost(QHostAddress::LocalHost, relay.ListeningPort());
    ASSERT_TRUE(WaitUntil([&] { return relay.ClientCount() == before + 1; }));
    ASSERT_TRUE(WaitUntil([&] { return client.state() == QAbstractSocket::ConnectedState; }));
}

}  // namespace

TEST(TcpRelay, ConnectionsGridListsLiveConnectionsInOrder) {
    TcpRelay relay;
    ASSERT_TRUE(relay.Listen(0)) << relay.ErrorString().toStdString();
    const QAbstractItemModel& grid = *relay.ConnectionsModel();
    const QString port = QString::number(relay.ListeningPort());

    QStringList headers;
    for (int c = 0; c < grid.columnCount(); ++c) headers << grid.headerData(c, Qt::Horizontal).toString();
    EXPECT_EQ(headers, (QStringList{"№", "Локальный IP адрес", "Локальный порт", "Удаленный IP адрес",
                                    "Удаленный порт"}));
    const QVector<QStringList> emptyGrid{QStringList(5)};
    EXPECT_EQ(GridRows(grid), emptyGrid);

    QTcpSocket a, b, c;
    ConnectClient(a, relay);
    ConnectClient(b, relay);
    ConnectClient(c, relay);
    auto row = [&](int number, const QTcpSocket& client) {
        return QStringList{QString::number(number), "127.0.0.1", port, "127.0.0.1",
                           QString::number(client.localPort())};
    };
    EXPECT_EQ(GridRows(grid), (QVector<QStringList>{row(1, a), row(2, b), row(3, c)}));

    // The middle one leaves: the others close up and are numbered from 1 again.
    b.disconnectFromHost();
    ASSERT_TRUE(WaitUntil([&] { return relay.ClientCount() == 2; }));
    EXPECT_EQ(GridRows(grid), (QVector<QStringList>{row(1, a), row(2, c)}));

    a.abort();  // reset rather than an orderly close: the same for the list
    c.disconnectFromHost();
    ASSERT_TRUE(WaitUntil([&] { return relay.ClientCount() == 0; }));
    EXPECT_EQ(GridRows(grid), emptyGrid);
}

// Out of descriptors: the connection waiting to be accepted cannot be, and the listening socket
// stays readable. Accepting pauses (no spinning on it), the connected client is still served,
// and a second later (the pause timer, run here directly) the waiting client is accepted.
TEST(TcpRelay, AcceptErrorPausesAcceptingThenResumes) {
    TcpRelay relay;
    ASSERT_TRUE(relay.Listen(0));
    QTcpSocket served;
    ConnectClient(served, relay);

    rlimit normal{};
    ASSERT_EQ(::getrlimit(RLIMIT_NOFILE, &normal), 0);
    QTcpSocket waiting;
    waiting.connectToHost(QHostAddress::LocalHost, relay.ListeningPort());  // its descriptor exists now
    // No descriptor is free below the lowest free one: the server's accept will fail.
    const int lowestFree = ::dup(0);
    ::close(lowestFree);
    rlimit tight = normal;
    tight.rlim_cur = static_cast<rlim_t>(lowestFree);
    ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &tight), 0);
    const bool failed = WaitUntil([&] { return relay.AcceptErrors() > 0; });
    qv8t::test::Pause(200);
    const int errors = relay.AcceptErrors();
    const bool paused = relay.AcceptPaused();
    relay.SendFrame(":01FF\r\n");
    const bool stillServed = WaitUntil([&] { return served.bytesAvailable() == 7; });
    ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &normal), 0);

    ASSERT_TRUE(failed);
    EXPECT_EQ(errors, 1);
    EXPECT_TRUE(paused);
    EXPECT_TRUE(stillServed);
    EXPECT_EQ(relay.ClientCount(), 1);

    relay.ResumeAccepting();
    EXPECT_FALSE(relay.AcceptPaused());
    EXPECT_TRUE(WaitUntil([&] { return relay.ClientCount() == 2; }));
}

TEST(TcpRelay, EveryClientGetsTheSameFramesInOrder) {
    TcpRelay relay;
    ASSERT_TRUE(relay.Listen(0));
    QTcpSocket first, second;
    ConnectClient(first, relay);
    ConnectClient(second, relay);

    // State form of row 3 (index 2), clock 13:20:10 05.06.26, name "Line 3" padded; and of row 1.
    const std::vector<std::uint8_t> row3{255, 52, 7, 2, 2, 10, 20, 13, 5, 6, 26, 'L', 'i', 'n', 'e', ' ', '3',
                                         ' ', ' ', ' ', ' '};
    const std::vector<std::uint8_t> row1{255, 52, 1, 1, 0, 59, 59, 23, 31, 12, 99, 'N', 'o', 'r', 't', 'h',
                                         ' ', ' ', ' ', ' ', ' '};
    relay.RelayToClients(row3.data(), row3.size());
    relay.RelayToClients(row1.data(), row1.size());
    relay.RelayToClients(row3.data(), row3.size());

    const QByteArray a = ":FF340702020A140D05061A4C696E6520332020202017\r\n";
    const QByteArray b = ":FF340101003B3B171F0C634E6F727468202020202005\r\n";
    const QByteArray expected = a + b + a;
    QByteArray gotFirst, gotSecond;
    WaitUntil([&] {
        gotFirst += first.readAll();
        gotSecond += second.readAll();
        return gotFirst.size() >= expected.size() && gotSecond.size() >= expected.size();
    });
    EXPECT_EQ(gotFirst, expected);
    EXPECT_EQ(gotSecond, expected);
}

TEST(TcpRelay, ClientThatStopsReadingLosesWholeFramesOnly) {
    TcpRelay relay;
    relay.SetPendingLimit(256 * 1024);
    ASSERT_TRUE(relay.Listen(0));

    // A client that never reads, with a small receive window so the kernel absorbs little.
    const int stalled = ::socket(AF_INET, SOCK_STREAM, 0);
    ASSERT_GE(stalled, 0);
    int small = 4096;
    ::setsockopt(stalled, SOL_SOCKET, SO_RCVBUF, &small, sizeof small);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(relay.ListeningPort());
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(::connect(stalled, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    ASSERT_TRUE(WaitUntil([&] { return relay.ClientCount() == 1; }));
    QTcpSocket reader;
    ConnectClient(reader, relay);

    // Far more than the bound plus every kernel buffer on the way (at most 4 MiB + 4 KiB here).
    constexpr int kFrames = 60000;
    constexpr int kFrameChars = 161;
    std::vector<QByteArray> sent;
    sent.reserve(kFrames);
    QByteArray readerGot;
    for (int i = 0; i < kFrames; ++i) {
        std::vector<std::uint8_t> message(78, 0);
        message[0] = 255;
        message[1] = 52;
        message[8] = std::uint8_t(i >> 16);
        message[9] = std::uint8_t(i >> 8);
        message[10] = std::uint8_t(i);
        relay.RelayToClients(message.data(), message.size());
        if (i % 20 == 19) {
            QCoreApplication::processEvents();
            readerGot += reader.readAll();
        }
    }
    const quint64 dropped = relay.DroppedFrames();
    ASSERT_GT(dropped, 0u);

    // Now the stalled client reads everything the server still holds for it.
    const qint64 stalledExpected = qint64(kFrames - dropped) * kFrameChars;
    QByteArray stalledGot;
    WaitUntil(
        [&] {
            char chunk[65536];
            for (ssize_t n; (n = ::recv(stalled, chunk, sizeof chunk, MSG_DONTWAIT)) > 0;) stalledGot.append(chunk, n);
            readerGot += reader.readAll();
            return stalledGot.size() >= stalledExpected && readerGot.size() >= qint64(kFrames) * kFrameChars;
        },
        20000);
    ::close(stalled);

    // The reading client lost nothing.
    ASSERT_EQ(readerGot.size(), qint64(kFrames) * kFrameChars);
    for (int i = 0; i < kFrames; i += 997) {
        const QByteArray frame = readerGot.mid(qsizetype(i) * kFrameChars, kFrameChars);
        ASSERT_EQ(frame.mid(17, 6).toInt(nullptr, 16), i);
    }
    // The stalled one got whole frames of the sequence, in order, and exactly those not dropped.
    ASSERT_EQ(stalledGot.size(), stalledExpected);
    int previous = -1;
    for (qsizetype at = 0; at < stalledGot.size(); at += kFrameChars) {
        const QByteArray frame = stalledGot.mid(at, kFrameChars);
        const int sequence = frame.mid(17, 6).toInt(nullptr, 16);
        ASSERT_GT(sequence, previous);
        ASSERT_EQ(frame, readerGot.mid(qsizetype(sequence) * kFrameChars, kFrameChars));
        previous = sequence;
    }
}

TEST(TcpRelay, ClientTextGoesToTheRequestHandler) {
    TcpRelay relay;
    ASSERT_TRUE(relay.Listen(0));
    QList<QByteArray> requests;
    QObject::connect(&relay, &TcpRelay::clientRequest, [&](const QByteArray& text) { requests << text; });
    QTcpSocket client;
    ConnectClient(client, relay);
    client.write("053");
    ASSERT_TRUE(WaitUntil([&] { return requests.size() == 1; }));
    EXPECT_EQ(requests, QList<QByteArray>{"053"});
}

TEST(TcpRelay, ApplyPortStoresOnlyAPortItListensOn) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    QTcpServer occupier;
    ASSERT_TRUE(occupier.listen(QHostAddress::Any, 0));
    const QString busy = QString::number(occupier.serverPort());
    const QString kFree = "<free>";  // a port nothing listens on, picked when the case runs

    struct Case {
        QString text;
        bool onNewPort;     // listening on the new port afterwards (else: on the old one, or not at all)
        bool onOldPort;
        QString stored;     // TCP_IP_Port afterwards ("5000" = untouched; kFree = the new port)
        QString message;    // shown to the user ("" = none)
        bool unwritable = false;  // the configuration folder refuses writes
    };
    const Case cases[] = {
        {kFree, true, false, kFree, ""},
        {"abc", false, false, "5000", "'abc' is not a valid integer value"},
        {"", false, false, "5000", "'' is not a valid integer value"},
        {"70000", false, false, "5000", "Port 70000 is out of range 1..65535"},
        // A port in use: named in the message, not stored, and the server is back on its old port.
        {busy, false, true, "5000", "Порт " + busy + ": "},
        // Listening on the new port, but the store refused it: the user is told.
        {kFree, true, false, "5000", qv8t::common::NotStoredMessage(qv8t::common::SettingsStore("QV8T_QUERRY", dir.path())),
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        qv8t::common::SettingsStore store("QV8T_QUERRY", dir.path());
        ASSERT_TRUE(store.Write("", "TCP_IP_Port", "5000"));
        RecordingPrompt prompt;
        TcpRelay relay(&store, &prompt);
        ASSERT_TRUE(relay.Listen(0));
        const quint16 oldPort = relay.ListeningPort();
        QTcpSocket client;
        ConnectClient(client, relay);
        std::optional<qv8t::test::UnwritableFolder> locked;
        if (c.unwritable) {
            locked.emplace(dir.path());
            ASSERT_TRUE(locked->Ok());
        }

        // A port picked free may be taken by someone else before the relay binds it: pick again.
        QString text = c.text;
        bool listening = false;
        for (int attempt = 0; attempt < 5; ++attempt) {
            if (c.text == kFree) text = QString::number(FreePort());
            prompt.shown.clear();
            listening = relay.btnSaveTcpSettingsClick(text);
            if (c.text != kFree || listening) break;
        }
        EXPECT_EQ(listening, c.onNewPort);

        // Changing the port closes every client connection, whatever happens next.
        EXPECT_TRUE(WaitUntil([&] { return client.state() == QAbstractSocket::UnconnectedState; }));
        EXPECT_EQ(relay.ClientCount(), 0);
        EXPECT_EQ(relay.IsListening(), c.onNewPort || c.onOldPort);
        if (c.onNewPort) EXPECT_EQ(QString::number(relay.ListeningPort()), text);
        if (c.onOldPort) EXPECT_EQ(relay.ListeningPort(), oldPort);
        locked.reset();
        EXPECT_EQ(store.Read("", "TCP_IP_Port"), c.stored == kFree ? text : c.stored);
        if (c.message.isEmpty()) {
            EXPECT_EQ(prompt.shown, QStringList());
        } else {
            ASSERT_EQ(prompt.shown.size(), 1);
            EXPECT_TRUE(prompt.shown[0].startsWith(c.message)) << prompt.shown[0].toStdString();
        }
    }
}
