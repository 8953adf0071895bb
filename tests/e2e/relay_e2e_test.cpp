// The relay end to end: the real unitsim plays the units on pseudo-terminals, the real pollsrv
// (headless, configured with its own --provision) polls them, and TCP clients on loopback get
// what it relays. What the units sent and received is read from unitsim's --verbose log. Every
// wait is bounded.
#include <gtest/gtest.h>

#include <QByteArray>
#include <QCoreApplication>
#include <QDateTime>
#include <QFile>
#include <QHostAddress>
#include <QProcess>
#include <QRegularExpression>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>

#include <algorithm>
#include <map>
#include <memory>
#include <set>
#include <vector>

#include <cstdio>

#include "qv8t/widgets/translations.h"
#include "qv8t/common/text1251.h"
#include "qv8t/protocol/frame.h"
#include "qv8t/protocol/measurement.h"
#include "support/eventloop.h"
#include "support/programs.h"

namespace p = qv8t::protocol;
using qv8t::test::Pause;
using qv8t::test::PollsrvProcess;
using qv8t::test::RunUntil;

namespace {

// The frame text as it travels (":" + hex + CR LF) for a message without its LRC.
QByteArray Frame(const p::Bytes& message) {
    const std::string f = p::EncodeFrame(message);
    return QByteArray(f.data(), qsizetype(f.size()));
}

p::Bytes Decode(const QByteArray& frame) {
    QByteArray text = frame;
    if (text.startsWith(':')) text.remove(0, 1);
    if (text.endsWith("\r\n")) text.chop(2);
    return p::DecodeFrame(text.toStdString()).bytes;
}

// One frame in unitsim's log: "[ time] COM1 -> :0534...<CR><LF> (unit 5)" (sent by a unit) or
// "[ time] COM1 <- :053400C7 (unit 5)" (received by a unit).
struct LogFrame {
    QString line;
    bool sent;
    QByteArray text;  // ":" + hex + CR LF
    qsizetype at;     // offset in the log, to tell before from after
};

// unitsim with --verbose, so that its log holds every frame a unit sent and received.
class Simulator : public qv8t::test::UnitsimProcess {
public:
    bool Start(const QString& portDir, const QStringList& args) {
        return UnitsimProcess::Start(portDir, QStringList{"--verbose"} + args);
    }

    // Frames of `line` from log offset `from` on.
    QList<LogFrame> Frames(const QString& line, bool sent, qsizetype from = 0) {
        static const QRegularExpression re(QStringLiteral(R"((COM\d+) (->|<-) :([0-9A-F]*)(<CR><LF>)? \(unit)"));
        QList<LogFrame> frames;
        const QString log = QString::fromLatin1(Log());
        for (auto it = re.globalMatch(log, from); it.hasNext();) {
            const auto m = it.next();
            if (m.captured(1) != line || (m.captured(2) == QLatin1String("->")) != sent) continue;
            frames.append({line, sent, ":" + m.captured(3).toLatin1() + "\r\n", m.capturedStart()});
        }
        return frames;
    }

    // The answers a unit sent, decoded and keyed by its channel (byte 4 of a direct answer,
    // byte 2 of a packed one), each kept as the set of distinct texts.
    std::map<int, std::set<QByteArray>> Answers(const QString& line, int unit) {
        std::map<int, std::set<QByteArray>> answers;
        for (const LogFrame& f : Frames(line, true)) {
            const p::Bytes m = Decode(f.text);
            if (m.size() < 5 || m[0] != unit || m[1] != 52) continue;
            const bool packed = p::ClassifyAnswer(m.size()) == p::AnswerForm::Packed;
            answers[packed ? m[2] : m[4]].insert(f.text);
        }
        return answers;
    }
};

class Client {
public:
    // Retries until the server listens (it starts listening during its start-up).
    bool Connect(quint16 port, PollsrvProcess& server) {
        return RunUntil(
            [&] {
                if (socket_.state() == QAbstractSocket::ConnectedState) return true;
                if (server.Process().state() == QProcess::NotRunning) return true;  // give up early
                if (socket_.state() == QAbstractSocket::UnconnectedState) socket_.connectToHost(QHostAddress::LocalHost, port);
                socket_.waitForConnected(100);
                return socket_.state() == QAbstractSocket::ConnectedState;
            },
            15000) &&
               socket_.state() == QAbstractSocket::ConnectedState;
    }
    const QByteArray& Received() {
        received_ += socket_.readAll();
        return received_;
    }
    // Complete frames received so far, CR LF included.
    QList<QByteArray> Frames() {
        QList<QByteArray> frames;
        const QByteArray& all = Received();
        for (qsizetype at = 0, end; (end = all.indexOf("\r\n", at)) >= 0; at = end + 2) {
            frames.append(all.mid(at, end + 2 - at));
        }
        return frames;
    }
    void Connect(quint16 port) { socket_.connectToHost(QHostAddress::LocalHost, port); }
    void Close() { socket_.abort(); }
    void Send(const QByteArray& text) {
        socket_.write(text);
        socket_.flush();
    }

private:
    QTcpSocket socket_;
    QByteArray received_;
};

struct Dirs {
    QTemporaryDir ports, config;
    bool Valid() const { return ports.isValid() && config.isValid(); }
};

p::ClockBlock kUnitClock{7, 6, 5, 4, 3, 26};  // --clock "2026-03-04 05:06:07"

QDateTime ClockTime(const p::ClockBlock& c) {
    return QDateTime(QDate(2000 + c.year, c.month, c.day), QTime(c.hour, c.minute, c.second));
}

}  // namespace

// Every answer form on three lines: what a client gets is the unit's answer in the relayed form,
// byte for byte, named by its row; two clients get the same stream.
TEST(RelayEndToEnd, ClientsGetEveryAnswerFormRelayedByteForByte) {
    Dirs dirs;
    ASSERT_TRUE(dirs.Valid());
    Simulator sim;
    ASSERT_TRUE(sim.Start(dirs.ports.path(),
                          {"--unpaced", "--fixed", "--clock", "2026-03-04 05:06:07",
                           "--line", "COM1", "--unit", "5,form=direct63,channels=0",
                           "--unit", "6,form=packed64,channels=0",
                           "--line", "COM2", "--unit", "7,form=direct69,channels=0-1,state=1:2",
                           "--unit", "8,form=packed58,channels=0",
                           "--line", "COM3", "--unit", "10,form=direct63,channels=0,state=0:1",
                           // A unit reporting unasked, alone on its line.
                           "--line", "COM4", "--unit", "9,form=direct12,channels=0,active=2"}))
        << sim.Log().toStdString();

    struct Row {
        int row;
        QString name;
        QString line;  // the unit's line, terminal = its number
        bool active;
        int unit, channel;
        int decodedLength;  // of the relayed frame, LRC included
        bool unitClock;
    };
    const Row rows[] = {
        {1, "Склад №1 длинное имя", "COM1", false, 5, 0, 79, false},  // direct 63: server clock; long name
        {2, "Бункер", "COM1", false, 6, 0, 79, true},                  // packed 64
        {3, "Линия3", "COM2", false, 7, 1, 22, true},                  // state 2, short answer with clock
        {4, "Линия4", "COM2", false, 7, 0, 79, true},                  // direct 69
        {5, "Плотность", "COM2", false, 8, 0, 79, false},              // packed 58: server clock
        {6, "Актив", "COM4", true, 9, 0, 79, true},                    // direct 12 in state 0, unasked
        {7, "Ждёт", "COM3", false, 10, 0, 22, false},                  // state 1 without clock
    };
    QStringList rowSpecs;
    for (const Row& r : rows) {
        rowSpecs << QStringLiteral("%1;%2;Терминал%3;%4;%5;%6;%7")
                        .arg(r.row)
                        .arg(r.name, r.line.mid(3), r.active ? "Активный БО" : "По запросу")
                        .arg(r.unit)
                        .arg(r.channel)
                        .arg(r.active ? 10 : 5);
    }
    PollsrvProcess server;
    const QDateTime started = QDateTime::currentDateTime();
    const quint16 port = server.ProvisionAndStart(dirs.config.path(), dirs.ports.path(), rowSpecs, {"1;COM1", "2;COM2", "3;COM3", "4;COM4"});
    ASSERT_NE(port, 0) << server.Log().toStdString();
    Client first, second;
    ASSERT_TRUE(first.Connect(port, server)) << server.Log().toStdString();
    ASSERT_TRUE(second.Connect(port, server));

    // Until every row has been relayed at least once.
    const auto rowsSeen = [&] {
        std::set<int> seen;
        for (const QByteArray& f : first.Frames()) seen.insert(p::ByteAt(Decode(f), 4));
        return seen;
    };
    ASSERT_TRUE(RunUntil([&] { return rowsSeen().size() >= std::size(rows); }, 45000)) << [&] {
        std::string seen = "row indices seen:";
        for (int r : rowsSeen()) seen += " " + std::to_string(r);
        return seen + "\n" + sim.Log().toStdString();
    }();
    const QDateTime finished = QDateTime::currentDateTime();
    const QList<QByteArray> frames = first.Frames();

    for (const QByteArray& frame : frames) {
        SCOPED_TRACE(frame.toStdString());
        const p::Bytes got = Decode(frame);
        ASSERT_TRUE(frame.startsWith(':') && frame.endsWith("\r\n"));
        ASSERT_TRUE(p::DecodeFrame(frame.mid(1, frame.size() - 3).toStdString()).intact);
        const auto row = std::find_if(std::begin(rows), std::end(rows), [&](const Row& r) { return r.row - 1 == got[4]; });
        ASSERT_NE(row, std::end(rows)) << "a frame for a row not in use";
        ASSERT_EQ(int(got.size()), row->decodedLength);

        // The unit's answer (--fixed: the same bytes every time).
        const auto answers = sim.Answers(row->line, row->unit)[row->channel];
        ASSERT_EQ(answers.size(), 1u);
        const p::Bytes answer = Decode(*answers.begin());

        p::ClockBlock clock = kUnitClock;
        if (!row->unitClock) {
            // The server's clock at the moment it handled the answer.
            const auto relayedClock = p::MeasurementView(got).RelayedClock();
            ASSERT_TRUE(relayedClock && relayedClock->InRange());
            const QDateTime at = ClockTime(*relayedClock);
            EXPECT_GE(at, started.addSecs(-2));
            EXPECT_LE(at, finished.addSecs(2));
            clock = *relayedClock;
        }
        const auto name = p::MakeRelayName(qv8t::common::ToCp1251(row->name).toStdString());
        const bool packed = p::ClassifyAnswer(answer.size()) == p::AnswerForm::Packed;
        const p::Bytes expected = packed ? p::BuildRelayedFromPacked(answer, std::uint8_t(row->row - 1), clock, name)
                                         : p::BuildRelayedFromDirect(answer, std::uint8_t(row->row - 1), clock, name);
        EXPECT_EQ(frame, Frame(expected));
    }

    // A few bytes spelled out by hand, apart from the protocol library.
    for (const QByteArray& frame : frames) {
        const p::Bytes got = Decode(frame);
        const QByteArray bytes(reinterpret_cast<const char*>(got.data()), qsizetype(got.size()));
        switch (got[4]) {
        case 0:  // "Склад №1 длинное имя" cut to 10 characters of code page 1251
            EXPECT_EQ(bytes.mid(68, 10), QByteArray::fromHex("D1EAEBE0E420B93120E4"));
            break;
        case 2: {  // state 2 of unit 7, channel 1: 255, 52, sensor, 2, row index 2, unit clock, name
            const p::Bytes answer = Decode(*sim.Answers("COM2", 7)[1].begin());
            const QByteArray head = QByteArray::fromHex("FF34") + char(answer[2]) + QByteArray::fromHex("020207060504031A");
            EXPECT_EQ(bytes, head + QByteArray::fromHex("CBE8EDE8FF33") + "    " + char(p::ComputeLrc(got.data(), 21)));
            break;
        }
        case 5:  // a 12-byte answer fills the measurement form: what it does not carry is zero
            EXPECT_EQ(bytes.mid(12, 50), QByteArray(50, '\0'));
            EXPECT_EQ(bytes.mid(62, 6), QByteArray::fromHex("07060504031A"));
            break;
        default:
            break;
        }
    }

    // Both clients got the same frames in the same order (the stream may end a frame apart).
    const QList<QByteArray> other = second.Frames();
    const qsizetype common = std::min(frames.size(), other.size());
    EXPECT_GE(common, qsizetype(std::size(rows)));
    EXPECT_LE(std::abs(frames.size() - other.size()), 2);
    EXPECT_EQ(frames.mid(0, common), other.mid(0, common));
}

// Ten lines: line 1's unit answers for three channels in one burst (three long answers back to
// back on the wire, 387 characters, every second); one unit on each other line, active or polled.
// Every answer a unit sends once the client is there reaches the client whole, and in the order
// the line carried it.
TEST(RelayEndToEnd, EveryAnswerOfTenLinesReachesTheClientWholeAndInOrder) {
    Dirs dirs;
    ASSERT_TRUE(dirs.Valid());
    struct Row {
        QString line;
        int unit, channel;
        bool active;
    };
    std::vector<Row> rows;
    QStringList args{"--line", "COM1", "--unit", "1,form=direct63,channels=0-2,interval=1"};
    for (int ch = 0; ch < 3; ++ch) rows.push_back({"COM1", 1, ch, true});
    for (int t = 2; t <= 10; ++t) {
        const bool active = t % 2 == 1;
        args << "--line" << QStringLiteral("COM%1").arg(t) << "--unit"
             << QStringLiteral("%1,form=%2,channels=0%3").arg(t).arg(t % 3 ? "direct63" : "direct69").arg(active ? ",interval=1" : "");
        rows.push_back({QStringLiteral("COM%1").arg(t), t, 0, active});
    }
    Simulator sim;  // paced at 9600 baud; values not fixed, so that every answer is another
    ASSERT_TRUE(sim.Start(dirs.ports.path(), args)) << sim.Log().toStdString();

    QStringList rowSpecs, terminals;
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const Row& r = rows[i];
        rowSpecs << QStringLiteral("%1;Ряд %1;Терминал%2;%3;%4;%5;5")
                        .arg(i + 1)
                        .arg(r.line.mid(3), r.active ? "Активный БО" : "По запросу")
                        .arg(r.unit)
                        .arg(r.channel);
    }
    for (int t = 1; t <= 10; ++t) terminals << QStringLiteral("%1;COM%1").arg(t);
    PollsrvProcess server;
    const quint16 port = server.ProvisionAndStart(dirs.config.path(), dirs.ports.path(), rowSpecs, terminals);
    ASSERT_NE(port, 0) << server.Process().readAllStandardError().toStdString();
    Client client;
    ASSERT_TRUE(client.Connect(port, server)) << server.Process().readAllStandardError().toStdString();
    const qsizetype connected = sim.Log().size();
    sim.Command("active COM1/1 on");
    for (int t = 3; t <= 10; t += 2) sim.Command(QStringLiteral("active COM%1/%1 on").arg(t).toLatin1());

    // The relayed frames of each line, in the order they came.
    const auto relayedPerLine = [&] {
        std::map<QString, QList<QByteArray>> perLine;
        for (const QByteArray& f : client.Frames()) {
            const std::size_t row = p::ByteAt(Decode(f), 4);
            perLine[row < rows.size() ? rows[row].line : QStringLiteral("none")].append(f);
        }
        return perLine;
    };
    ASSERT_TRUE(RunUntil(
        [&] {
            const auto perLine = relayedPerLine();
            if (perLine.count("COM1") == 0 || perLine.at("COM1").size() < 6) return false;
            for (int t = 2; t <= 10; ++t) {
                const auto it = perLine.find(QStringLiteral("COM%1").arg(t));
                if (it == perLine.end() || it->second.size() < 2) return false;
            }
            return true;
        },
        30000))
        << sim.Log().toStdString();
    // What the units queued until now is on the wire well within the pause (a burst takes 0.4 s).
    const qsizetype sent = sim.Log().size();
    Pause(1000);
    const auto perLine = relayedPerLine();
    ASSERT_EQ(perLine.count("none"), 0u) << "a frame for a row not in use";

    // The relayed frame an answer of `line` becomes, given the clock block the server put in.
    const auto relayedForm = [&](const QString& line, const QByteArray& answerText, const p::ClockBlock& clock) {
        const p::Bytes answer = Decode(answerText);
        for (std::size_t i = 0; i < rows.size(); ++i) {
            if (rows[i].line == line && rows[i].unit == p::ByteAt(answer, 0) && rows[i].channel == p::ByteAt(answer, 4)) {
                const auto name = p::MakeRelayName(qv8t::common::ToCp1251(QStringLiteral("Ряд %1").arg(i + 1)).toStdString());
                return Frame(p::BuildRelayedFromDirect(answer, std::uint8_t(i), clock, name));
            }
        }
        return QByteArray();
    };
    for (int t = 1; t <= 10; ++t) {
        const QString line = QStringLiteral("COM%1").arg(t);
        SCOPED_TRACE(line.toStdString());
        const QList<QByteArray> relayed = perLine.at(line);
        const QList<LogFrame> answers = sim.Frames(line, true);
        const auto matches = [&](qsizetype answer, const QByteArray& frame) {
            const p::Bytes message = Decode(frame);
            const auto clock = p::MeasurementView(message).RelayedClock();
            return clock && relayedForm(line, answers[answer].text, *clock) == frame;
        };
        // The first relayed frame is one of the answers, and from there on every answer follows
        // in order, none left out, each whole.
        qsizetype first = 0;
        while (first < answers.size() && !matches(first, relayed.first())) ++first;
        ASSERT_LT(first, answers.size()) << relayed.first().toStdString();
        for (qsizetype k = 0; k < relayed.size(); ++k) {
            ASSERT_LT(first + k, answers.size());
            ASSERT_TRUE(matches(first + k, relayed[k])) << "frame " << k << ": " << relayed[k].toStdString() << "\nanswer "
                                                         << answers[first + k].text.toStdString();
        }
        // Every answer sent after the client connected and before the pause is among them.
        for (qsizetype a = 0; a < answers.size(); ++a) {
            if (answers[a].at < connected || answers[a].at >= sent) continue;
            EXPECT_TRUE(a >= first && a < first + relayed.size()) << "answer " << a << " not relayed: " << answers[a].text.toStdString();
        }
    }
    EXPECT_EQ(server.Process().state(), QProcess::Running);
}

// "053" goes to row 5's unit as command 99 with value 3; "074" sent before the next one-second
// tick replaces it and only that one goes out, on row 7's line. Requests for no row and
// malformed ones are not forwarded and do not stop the polling.
TEST(RelayEndToEnd, ClientRequestReachesTheRowsUnit) {
    Dirs dirs;
    ASSERT_TRUE(dirs.Valid());
    Simulator sim;
    ASSERT_TRUE(sim.Start(dirs.ports.path(), {"--unpaced", "--fixed", "--line", "COM1", "--unit", "21,form=direct12,channels=0-3",
                                              "--line", "COM2", "--unit", "22,form=direct12,channels=0-3"}))
        << sim.Log().toStdString();
    PollsrvProcess server;
    const quint16 port = server.ProvisionAndStart(dirs.config.path(), dirs.ports.path(), {"5;Пятый;Терминал1;По запросу;21;2;3", "7;Седьмой;Терминал2;По запросу;22;3;3"},
                               {"1;COM1", "2;COM2"});
    ASSERT_NE(port, 0) << server.Log().toStdString();
    Client client;
    ASSERT_TRUE(client.Connect(port, server)) << server.Log().toStdString();

    const QByteArray to5 = Frame({21, 99, 2, 3});  // 13 characters
    const QByteArray to7 = Frame({22, 99, 3, 4});
    ASSERT_EQ(to5.size(), 13);
    const auto commandsOn = [&](const QString& line, qsizetype from) {
        QList<QByteArray> commands;
        for (const LogFrame& f : sim.Frames(line, false, from)) {
            if (p::ByteAt(Decode(f.text), 1) == 99) commands.append(f.text);
        }
        return commands;
    };
    const auto pollsOn = [&](const QString& line, qsizetype from) {
        qsizetype polls = 0;
        for (const LogFrame& f : sim.Frames(line, false, from)) polls += p::ByteAt(Decode(f.text), 1) == 52;
        return polls;
    };

    // The server takes the first three characters of one read: each request comes on a
    // connection of its own, so that no two can arrive in one read.
    std::vector<std::unique_ptr<Client>> requesters;
    const auto request = [&](const QByteArray& text) {
        requesters.push_back(std::make_unique<Client>());
        ASSERT_TRUE(requesters.back()->Connect(port, server));
        requesters.back()->Send(text);
        Pause(100);  // and in the order sent
    };

    // Nonsense first: a row that does not exist and a text that is no number.
    request("315");
    request("x71");
    request("053");
    ASSERT_TRUE(RunUntil([&] { return !commandsOn("COM1", 0).isEmpty(); }, 5000)) << sim.Log().toStdString();
    EXPECT_EQ(commandsOn("COM1", 0), QList<QByteArray>{to5});
    EXPECT_TRUE(commandsOn("COM2", 0).isEmpty());

    // Right after a tick (a poll just went out) there is most of a second until the next one.
    const qsizetype mark = sim.Log().size();
    ASSERT_TRUE(RunUntil([&] { return pollsOn("COM1", mark) > 0; }, 5000));
    const qsizetype tick = sim.Log().size();
    request("053");
    request("074");
    ASSERT_TRUE(RunUntil([&] { return !commandsOn("COM2", tick).isEmpty(); }, 5000)) << sim.Log().toStdString();
    // Two more ticks with polls on both lines: the replaced command never went out.
    ASSERT_TRUE(RunUntil([&] { return pollsOn("COM1", tick) >= 2 && pollsOn("COM2", tick) >= 2; }, 8000));
    EXPECT_EQ(commandsOn("COM2", tick), QList<QByteArray>{to7});
    EXPECT_TRUE(commandsOn("COM1", tick).isEmpty());
    EXPECT_EQ(server.Process().state(), QProcess::Running);
}

// Units that never answer: the server polls them, a client receives nothing at all.
TEST(RelayEndToEnd, ClientOfSilentUnitsReceivesNothing) {
    Dirs dirs;
    ASSERT_TRUE(dirs.Valid());
    Simulator sim;
    ASSERT_TRUE(sim.Start(dirs.ports.path(), {"--unpaced", "--line", "COM1", "--unit", "31,channels=0,fault=silence",
                                              "--unit", "32,form=packed64,channels=0,active=1,fault=silence"}))
        << sim.Log().toStdString();
    PollsrvProcess server;
    const quint16 port = server.ProvisionAndStart(dirs.config.path(), dirs.ports.path(), {"1;Тихий;Терминал1;По запросу;31;0;1", "2;Тихий активный;Терминал1;Активный БО;32;0;1"},
                               {"1;COM1"});
    ASSERT_NE(port, 0) << server.Log().toStdString();
    Client client;
    ASSERT_TRUE(client.Connect(port, server)) << server.Log().toStdString();

    // Three polls (and their time-outs) later, then a little more for anything in flight.
    ASSERT_TRUE(RunUntil([&] { return sim.Frames("COM1", false).size() >= 3; }, 10000)) << sim.Log().toStdString();
    Pause(300);
    EXPECT_EQ(client.Received(), QByteArray());
    EXPECT_EQ(server.Process().state(), QProcess::Running);
}

// A port another program holds: start-up ends with the socket layer's message and a non-zero
// status.
TEST(RelayEndToEnd, PortInUseAbandonsStartUp) {
    Dirs dirs;
    ASSERT_TRUE(dirs.Valid());
    QTcpServer holder;
    ASSERT_TRUE(holder.listen(QHostAddress::Any, 0));
    // What the socket layer says about that port, in the program's language.
    qv8t::widgets::InstallQtTranslations(*QCoreApplication::instance());
    QTcpServer second;
    ASSERT_FALSE(second.listen(QHostAddress::Any, holder.serverPort()));

    PollsrvProcess server;
    ASSERT_EQ(server.Provision(dirs.config.path(), holder.serverPort(), {}, {}), QString());
    server.Start(dirs.config.path(), dirs.ports.path());
    ASSERT_TRUE(server.Process().waitForFinished(15000));
    EXPECT_EQ(server.Process().exitStatus(), QProcess::NormalExit);
    EXPECT_NE(server.Process().exitCode(), 0);
    EXPECT_TRUE(server.Log().contains(second.errorString().toLocal8Bit()));
}

// Seconds the main thread of a process has been running or ready to run, from /proc: a thread
// that spins is never waiting for anything, however busy the machine is.
double RunnableSeconds(qint64 pid) {
    QFile stat(QStringLiteral("/proc/%1/schedstat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly)) return -1;
    const QList<QByteArray> f = stat.readAll().trimmed().split(' ');
    return (f.value(0).toDouble() + f.value(1).toDouble()) / 1e9;
}

// pollsrv with 64 descriptors and more clients than it can hold: it does not spin on those it
// cannot accept, keeps relaying to those it has, and takes the others once some leave.
TEST(RelayEndToEnd, ClientsBeyondTheDescriptorLimitWaitWithoutSpinningAndAreServedLater) {
    Dirs dirs;
    ASSERT_TRUE(dirs.Valid());
    Simulator sim;
    ASSERT_TRUE(sim.Start(dirs.ports.path(), {"--unpaced", "--line", "COM1", "--unit", "41,form=direct12,channels=0,active=0.2"}))
        << sim.Log().toStdString();
    PollsrvProcess server;
    server.SetDescriptorLimit(64);
    const quint16 port = server.ProvisionAndStart(dirs.config.path(), dirs.ports.path(), {"1;Поток;Терминал1;Активный БО;41;0;5"}, {"1;COM1"});
    ASSERT_NE(port, 0) << server.Log().toStdString();
    Client first;
    ASSERT_TRUE(first.Connect(port, server)) << server.Log().toStdString();

    // The unit's frames flow before the crowd comes.
    ASSERT_TRUE(RunUntil([&] { return !first.Received().isEmpty(); }, 10000)) << sim.Log().toStdString();

    constexpr int kClients = 90;
    std::vector<std::unique_ptr<Client>> clients;
    for (int i = 0; i < kClients; ++i) {
        clients.push_back(std::make_unique<Client>());
        clients.back()->Connect(port);
    }
    auto served = [&] {
        int n = 0;
        for (auto& c : clients) n += !c->Received().isEmpty();
        return n;
    };
    // Those it can hold get frames within a few seconds; the rest wait.
    RunUntil([&] { return served() > 10; }, 10000);
    Pause(1000);
    const int servedBefore = served();
    ASSERT_GT(servedBefore, 10);
    ASSERT_LT(servedBefore, kClients);

    const qint64 pid = server.Process().processId();
    const double runnableBefore = RunnableSeconds(pid);
    const QByteArray firstBefore = first.Received();
    Pause(2000);
    const double runnable = RunnableSeconds(pid) - runnableBefore;
    EXPECT_LT(runnable, 1.0) << "seconds running or waiting to run, of 2, while out of descriptors";
    EXPECT_GT(first.Received().size(), firstBefore.size()) << "a connected client was no longer served";

    // Forty of the served ones leave: every waiting client is taken on and served.
    int closed = 0;
    std::vector<Client*> waiting;
    for (auto& c : clients) {
        if (c->Received().isEmpty()) {
            waiting.push_back(c.get());
        } else if (closed < 40) {
            c->Close();
            ++closed;
        }
    }
    ASSERT_EQ(closed, 40);
    EXPECT_TRUE(RunUntil(
        [&] { return std::all_of(waiting.begin(), waiting.end(), [](Client* c) { return !c->Received().isEmpty(); }); },
        10000));
    EXPECT_EQ(server.Process().state(), QProcess::Running);
}
