// The server's logic as the user sees it: grid texts and colours, bytes on the lines, messages.
#include <QFile>
#include <QTextBlock>
#include <QTextDocument>

#include "../support/unwritablefolder.h"
#include "harness.h"
#include "qv8t/protocol/measurement.h"

namespace qv8t::pollsrv::test {
namespace {

using protocol::Bytes;

const QString T1 = QStringLiteral("Терминал1");
const QString T2 = QStringLiteral("Терминал2");
const QString kWait5 = QStringLiteral("Ожидание ответа 5 сек");

// ---------------------------------------------------------------------------------------------
// Start-up

struct StartupFailureCase {
    const char* what;
    std::function<void(common::SettingsStore&)> spoil;  // applied after a complete configuration
    QString message;
    QString setting;  // named on stderr besides the message
};

class StartupFailure : public ServerTest, public ::testing::WithParamInterface<StartupFailureCase> {};

TEST_P(StartupFailure, ShowsTheConversionMessageAndWritesNothing) {
    const StartupFailureCase& c = GetParam();
    const bool emptyStore = !c.spoil;
    if (!emptyStore) {
        WriteQuickly(config);
        c.spoil(*store);
    }
    QFile file(store->FilePath());
    const QByteArray before = file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    file.close();

    PollServer server(*store, ports, prompt, clock);
    const auto failure = server.Start();
    ASSERT_TRUE(failure.has_value());
    EXPECT_EQ(failure->message, c.message);
    EXPECT_EQ(failure->setting, c.setting);

    if (emptyStore) {
        EXPECT_FALSE(QFile::exists(store->FilePath()));
    } else {
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        EXPECT_EQ(file.readAll(), before);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Values, StartupFailure,
    ::testing::Values(
        StartupFailureCase{"EmptyStore", {}, QStringLiteral("'' is not a valid integer value"),
                           QStringLiteral("QV8T_QUERRY\\TCP_IP_Port")},
        StartupFailureCase{"BadPort",
                           [](common::SettingsStore& s) { s.Write({}, QStringLiteral("TCP_IP_Port"), QStringLiteral("50x")); },
                           QStringLiteral("'50x' is not a valid integer value"), QStringLiteral("QV8T_QUERRY\\TCP_IP_Port")},
        StartupFailureCase{"Row12AddressMissing",
                           [](common::SettingsStore& s) {
                               s.Write(QStringLiteral("MEASURING_CHANNELS/CHANNEL12"), QStringLiteral("AddresBO"), {});
                           },
                           QStringLiteral("'' is not a valid integer value"),
                           QStringLiteral("QV8T_QUERRY\\MEASURING_CHANNELS\\CHANNEL12\\AddresBO")},
        StartupFailureCase{"Row30TimeoutNotANumber",
                           [](common::SettingsStore& s) {
                               s.Write(QStringLiteral("MEASURING_CHANNELS/CHANNEL30"), QStringLiteral("Timeout"),
                                       QStringLiteral("пять"));
                           },
                           QStringLiteral("'пять' is not a valid integer value"),
                           QStringLiteral("QV8T_QUERRY\\MEASURING_CHANNELS\\CHANNEL30\\Timeout")}),
    [](const auto& info) { return std::string(info.param.what); });

TEST_F(ServerTest, PortThatCannotBeListenedOnStopsStartUp) {
    WriteQuickly(config);
    PollServer server(*store, ports, prompt, clock);
    int askedPort = 0;
    const auto failure = server.Start([&](int port) -> std::optional<QString> {
        askedPort = port;
        return QStringLiteral("The bound address is already in use");
    });
    EXPECT_EQ(askedPort, 5000);
    ASSERT_TRUE(failure.has_value());
    EXPECT_EQ(failure->message, QStringLiteral("The bound address is already in use"));
    EXPECT_EQ(failure->setting, QStringLiteral("QV8T_QUERRY\\TCP_IP_Port"));
}

TEST_F(ServerTest, StartUpFillsBothGridsFromTheStore) {
    SetRow(3, QStringLiteral("Терминал3"), QStringLiteral("По запросу"), 300, 258, 7, QStringLiteral("Печь"));
    SetTerminal(1, QStringLiteral("COM1"));
    SetTerminal(2, QStringLiteral("COM2"));
    config.terminals[1].Parity = QStringLiteral("Чет");
    ports.Port(QStringLiteral("COM2")).heldElsewhere = true;
    StartServer();

    // Numbers are shown as the 8-bit values the server keeps.
    EXPECT_EQ(Cell(3, kColId), QStringLiteral("3"));
    EXPECT_EQ(Cell(3, kColName), QStringLiteral("Печь"));
    EXPECT_EQ(Cell(3, kColTerminal), QStringLiteral("Терминал3"));
    EXPECT_EQ(Cell(3, kColRegime), QStringLiteral("По запросу"));
    EXPECT_EQ(Cell(3, kColAddress), QStringLiteral("44"));
    EXPECT_EQ(Cell(3, kColChannel), QStringLiteral("2"));
    EXPECT_EQ(Cell(3, kColTimeout), QStringLiteral("7"));
    EXPECT_EQ(Cell(30, kColName), QStringLiteral("Канал 30"));

    GridModel* rs = core->RSSettings();
    EXPECT_EQ(rs->Text(kRowComName, 2), QStringLiteral("COM2"));
    EXPECT_EQ(rs->Text(kRowParity, 2), QStringLiteral("Чет"));
    EXPECT_EQ(rs->Text(kRowStatus, 1), QStringLiteral("Подключен"));
    EXPECT_EQ(rs->Color(kRowStatus, 1), kGreen);
    EXPECT_EQ(rs->Text(kRowStatus, 2), QStringLiteral("Занят"));
    EXPECT_EQ(rs->Color(kRowStatus, 2), kRed);
    EXPECT_EQ(rs->Text(kRowStatus, 10), QStringLiteral("-"));
    EXPECT_EQ(rs->Color(kRowStatus, 10), kBlack);
    EXPECT_TRUE(ports.Port(QStringLiteral("COM1")).openHere);
}

// ---------------------------------------------------------------------------------------------
// "Применить" of the query list

TEST_F(ServerTest, ApplyWithOneBadCellAppliesNothingAndPollingGoesOn) {
    SetTerminal(1, QStringLiteral("COM1"));
    SetRow(1, T1, QStringLiteral("По запросу"), 11, 0, 5);
    SetRow(2, T1, QStringLiteral("По запросу"), 12, 0, 5);
    SetRow(3, T1, QStringLiteral("По запросу"), 13, 0, 5);
    StartServer();
    FakePort& port = ports.Port(QStringLiteral("COM1"));
    port.units = PromptUnits();
    Run(10);
    const QByteArray storedBefore = [&] {
        QFile f(store->FilePath());
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }();

    // As a new user tries it: a name changed in row 1, the address of row 2 emptied.
    Edit(1, kColName, QStringLiteral("Сушилка"));
    Edit(2, kColAddress, QString());
    Edit(3, kColTerminal, QStringLiteral("Не подключен"));
    core->btnApplyQuerryListClick();

    EXPECT_EQ(prompt.errors, QStringList{QStringLiteral("'' is not a valid integer value")});
    QFile f(store->FilePath());
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), storedBefore);
    EXPECT_EQ(core->Channel(0).ChannelName, QStringLiteral("Канал 1"));
    EXPECT_EQ(core->Channel(2).Terminal, T1);
    // The grid keeps what was typed, to be corrected.
    EXPECT_EQ(Cell(1, kColName), QStringLiteral("Сушилка"));
    EXPECT_EQ(Cell(2, kColAddress), QString());

    // Every row is still polled in turn and answers.
    port.written.clear();
    std::vector<int> addresses;
    for (int second = 0; second < 3; ++second) {
        const qsizetype before = port.written.size();
        Run(10);
        for (const Bytes& m : WrittenMessages(port.written.mid(before))) addresses.push_back(m[0]);
    }
    EXPECT_EQ(addresses, (std::vector<int>{12, 13, 11}));
    for (int n : {1, 2, 3}) EXPECT_EQ(Cell(n, kColStatus), QStringLiteral("Получены данные")) << n;
}

// A configuration folder that cannot be written: each "Применить" applies what it applies and
// says, once, that the settings were not stored.
TEST_F(ServerTest, ApplyIntoAStoreThatCannotBeWrittenSaysSo) {
    SetTerminal(1, QStringLiteral("COM1"));
    SetRow(1, T1, QStringLiteral("По запросу"), 11, 0, 5);
    StartServer();
    const QString message = common::NotStoredMessage(*store);
    {
        qv8t::test::UnwritableFolder locked(dir_.path());
        ASSERT_TRUE(locked.Ok());
        Edit(1, kColAddress, QStringLiteral("12"));
        core->btnApplyQuerryListClick();
        EXPECT_EQ(prompt.errorsOnce, QStringList{message});
        EXPECT_EQ(core->Channel(0).AddresBO, 12);  // in force until the program ends

        core->RSSettings()->SetText(kRowComName, 2, QStringLiteral("COM2"));
        core->btnApplyCOMClick();
        EXPECT_EQ(prompt.errorsOnce, (QStringList{message, message}));
        EXPECT_TRUE(ports.Port(QStringLiteral("COM2")).openHere);
    }
    EXPECT_TRUE(prompt.errors.isEmpty());
    EXPECT_EQ(store->Read(ChannelKey(1), QStringLiteral("AddresBO")), QStringLiteral("11"));
    EXPECT_EQ(store->Read(TerminalKey(2), QStringLiteral("COMName")), QStringLiteral("Не определен"));

    // Written again once the folder can be written.
    core->btnApplyQuerryListClick();
    EXPECT_EQ(prompt.errorsOnce.size(), 2);
    EXPECT_EQ(store->Read(ChannelKey(1), QStringLiteral("AddresBO")), QStringLiteral("12"));
}

// ---------------------------------------------------------------------------------------------
// Polling and time-outs

TEST_F(ServerTest, SilentUnitCountsDownThenShowsNoAnswerAndTheNextPollFollows) {
    SetTerminal(1, QStringLiteral("COM1"));
    SetRow(1, T1, QStringLiteral("По запросу"), 1, 0, 5);
    StartServer();
    FakePort& port = ports.Port(QStringLiteral("COM1"));

    Run(10);
    EXPECT_EQ(port.written, QByteArray(":013400CB\r\n"));
    EXPECT_EQ(core->Indicator(), LinkIndicator::Alert);

    QStringList shown{Cell(1, kColWait)};
    int expiredAt = 0;
    while (step < 80 && expiredAt == 0) {
        Step();
        if (shown.last() != Cell(1, kColWait)) shown << Cell(1, kColWait);
        if (Cell(1, kColStatus) == QStringLiteral("ЖТР не отвечает")) expiredAt = step;
    }
    EXPECT_EQ(shown, (QStringList{kWait5, QStringLiteral("Ожидание ответа 4 сек"), QStringLiteral("Ожидание ответа 3 сек"),
                                  QStringLiteral("Ожидание ответа 2 сек"), QStringLiteral("Ожидание ответа 1 сек"),
                                  QStringLiteral("Ожидание ответа 0 сек"), QString()}));
    EXPECT_EQ(expiredAt, 10 + 51);
    EXPECT_EQ(CellColor(1, kColStatus), kRed);
    EXPECT_EQ(Cell(1, kColVersion), QStringLiteral("???"));

    // Nothing more until the next one-second tick, which polls again.
    Run(70 - step - 1);
    EXPECT_EQ(WrittenMessages(port.written).size(), 1u);
    Step();
    EXPECT_EQ(WrittenMessages(port.written).size(), 2u);
    EXPECT_EQ(Cell(1, kColWait), kWait5);
}

TEST_F(ServerTest, ThreePromptRowsOnOneTerminalAreEachPolledEveryThreeSeconds) {
    SetTerminal(1, QStringLiteral("COM1"));
    SetRow(1, T1, QStringLiteral("По запросу"), 11, 0, 5);
    SetRow(2, T1, QStringLiteral("По запросу"), 12, 1, 5);
    SetRow(4, T1, QStringLiteral("По запросу"), 14, 2, 5);
    SetRow(5, T1, QStringLiteral("Активный БО"), 15, 0, 5);  // active: never polled
    StartServer();
    FakePort& port = ports.Port(QStringLiteral("COM1"));
    port.units = PromptUnits();

    std::vector<int> addressPerSecond;
    for (int second = 1; second <= 9; ++second) {
        const qsizetype before = port.written.size();
        Run(10);
        const auto sent = WrittenMessages(port.written.mid(before));
        ASSERT_EQ(sent.size(), 1u) << "second " << second;
        addressPerSecond.push_back(sent[0][0]);
    }
    EXPECT_EQ(addressPerSecond, (std::vector<int>{11, 12, 14, 11, 12, 14, 11, 12, 14}));
    for (int n : {1, 2, 4}) {
        EXPECT_EQ(Cell(n, kColStatus), QStringLiteral("Получены данные"));
        EXPECT_EQ(CellColor(n, kColStatus), kGreen);
    }
}

TEST_F(ServerTest, SilentActiveRowShowsNoDataEveryTimeoutSeconds) {
    SetTerminal(1, QStringLiteral("COM1"));
    SetRow(1, T1, QStringLiteral("Активный БО"), 3, 1, 2);
    StartServer();

    Run(19);
    EXPECT_EQ(Cell(1, kColStatus), QString());
    EXPECT_EQ(Cell(1, kColWait), QStringLiteral("Ожидание ответа 0 сек"));
    Run(1);
    EXPECT_EQ(Cell(1, kColStatus), QStringLiteral("Нет данных от ЖТР"));
    EXPECT_EQ(CellColor(1, kColStatus), kRed);
    EXPECT_EQ(Cell(1, kColVersion), QStringLiteral("???"));
    Run(1);
    EXPECT_EQ(Cell(1, kColWait), QStringLiteral("Ожидание ответа 1 сек"));  // counting again

    // A message at 2.5 s restarts the count: red again 2 s later, not at 4 s.
    Run(4);
    Send(QStringLiteral("COM1"), Frame(Direct(3, 1, 0)));
    Drain();
    EXPECT_EQ(Cell(1, kColStatus), QStringLiteral("Получены данные"));
    Run(19);
    EXPECT_EQ(Cell(1, kColStatus), QStringLiteral("Получены данные"));
    Run(1);
    EXPECT_EQ(Cell(1, kColStatus), QStringLiteral("Нет данных от ЖТР"));
    EXPECT_TRUE(ports.Port(QStringLiteral("COM1")).written.isEmpty());
}

TEST_F(ServerTest, PortHeldElsewhereShowsBusyAndIsTakenBackOnceFree) {
    SetTerminal(1, QStringLiteral("COM1"));
    SetRow(1, T1, QStringLiteral("По запросу"), 1, 0, 5);
    FakePort& port = ports.Port(QStringLiteral("COM1"));
    port.heldElsewhere = true;
    StartServer();

    Run(10);
    EXPECT_EQ(Cell(1, kColStatus), QStringLiteral("COM порт занят!"));
    EXPECT_EQ(CellColor(1, kColStatus), kRed);
    EXPECT_EQ(Cell(1, kColWait), QString());
    EXPECT_FALSE(core->SerialTerminals().Busy(0));

    port.heldElsewhere = false;
    Run(10);
    EXPECT_TRUE(port.openHere);
    EXPECT_EQ(port.written, QByteArray(":013400CB\r\n"));
    EXPECT_EQ(Cell(1, kColWait), kWait5);
}

TEST_F(ServerTest, TerminalOfActiveRowsIsOpenedAgainOnceItsLineComesBack) {
    SetTerminal(1, QStringLiteral("COM1"));
    SetRow(1, T1, QStringLiteral("Активный БО"), 1, 0, 3);
    StartServer();
    auto status = [&] { return core->RSSettings()->Text(kRowStatus, 1); };
    Send(QStringLiteral("COM1"), Frame(Direct(1, 0, 0)));
    Run(10);
    ASSERT_EQ(sink.messages.size(), 1u);
    EXPECT_EQ(status(), QStringLiteral("Подключен"));

    // The device goes away: the line closes at its next read, and while it cannot be opened the
    // terminal says so.
    ports.Port(QStringLiteral("COM1")).vanished = true;
    Run(40);
    EXPECT_EQ(status(), QStringLiteral("Занят"));
    EXPECT_EQ(Cell(1, kColStatus), QStringLiteral("Нет данных от ЖТР"));

    ports.Port(QStringLiteral("COM1")).vanished = false;
    Run(10);
    EXPECT_EQ(status(), QStringLiteral("Подключен"));
    Send(QStringLiteral("COM1"), Frame(Direct(1, 0, 0)));
    Run(10);
    EXPECT_EQ(sink.messages.size(), 2u);
    EXPECT_EQ(Cell(1, kColStatus), QStringLiteral("Получены данные"));
}

// A poll finds the port the terminal holds and keeps it as it is: opening it again would drop
// what has arrived on it and is not read yet, here the first part of an active unit's answer.
TEST_F(ServerTest, PollKeepsThePortTheTerminalHoldsAndWhatArrivedOnIt) {
    SetTerminal(1, QStringLiteral("COM1"));
    SetRow(1, T1, QStringLiteral("По запросу"), 2, 0, 1);  // never answers
    SetRow(2, T1, QStringLiteral("Активный БО"), 1, 0, 60);
    StartServer();
    FakePort& port = ports.Port(QStringLiteral("COM1"));
    const QByteArray answer = Frame(Direct(1, 0, 0));

    Send(QStringLiteral("COM1"), answer.left(15));
    core->TimerSendQuerryTimer();
    Send(QStringLiteral("COM1"), answer.mid(15));
    Drain();
    EXPECT_EQ(WrittenMessages(port.written).size(), 1u);
    EXPECT_EQ(sink.messages.size(), 1u);
    EXPECT_EQ(Cell(2, kColStatus), QStringLiteral("Получены данные"));

    Run(50);
    EXPECT_GE(WrittenMessages(port.written).size(), 3u);
    EXPECT_EQ(port.opens, 1);
}

TEST_F(ServerTest, NotConnectedRowShowsDashAndIsNeverPolled) {
    SetTerminal(1, QStringLiteral("COM1"));
    SetRow(1, QStringLiteral("Не подключен"), QStringLiteral("По запросу"), 1, 0, 5);
    StartServer();
    Edit(1, kColStatus, QStringLiteral("старый"));
    Run(30);
    EXPECT_EQ(Cell(1, kColStatus), QStringLiteral("-"));
    EXPECT_EQ(CellColor(1, kColStatus), kBlack);
    EXPECT_EQ(Cell(1, kColVersion), QStringLiteral("???"));
    EXPECT_TRUE(ports.Port(QStringLiteral("COM1")).written.isEmpty());
}

TEST_F(ServerTest, TerminalSetToNoPortReleasesItsPort) {
    SetTerminal(1, QStringLiteral("COM1"));
    SetRow(1, T1, QStringLiteral("По запросу"), 1, 0, 1);
    StartServer();
    FakePort& port = ports.Port(QStringLiteral("COM1"));
    ASSERT_TRUE(port.openHere);

    core->RSSettings()->SetText(kRowComName, 1, QStringLiteral("Не определен"));
    core->btnApplyCOMClick();
    EXPECT_FALSE(port.openHere);  // the configurator may take it now
    EXPECT_EQ(core->RSSettings()->Text(kRowStatus, 1), QStringLiteral("-"));
    EXPECT_EQ(store->Read(TerminalKey(1), QStringLiteral("COMName")), QStringLiteral("Не определен"));

    // Its rows are still "polled" into nothing and time out; the port stays free.
    Run(30);
    EXPECT_EQ(Cell(1, kColStatus), QStringLiteral("ЖТР не отвечает"));
    EXPECT_FALSE(port.openHere);
    EXPECT_TRUE(port.written.isEmpty());
}

TEST_F(ServerTest, ApplyComStoresAllFiveTextsAndReopensAtTheNewSpeed) {
    StartServer();
    GridModel* rs = core->RSSettings();
    rs->SetText(kRowComName, 10, QStringLiteral("COM7"));
    rs->SetText(kRowBaudRate, 10, QStringLiteral("19200"));
    rs->SetText(kRowDataBits, 10, QStringLiteral("7"));
    rs->SetText(kRowStopBits, 10, QStringLiteral("2"));
    rs->SetText(kRowParity, 10, QStringLiteral("Нечет"));
    core->btnApplyCOMClick();

    const QString key = QStringLiteral("RS/TERMINAL10");
    EXPECT_EQ(store->Read(key, QStringLiteral("COMName")), QStringLiteral("COM7"));
    EXPECT_EQ(store->Read(key, QStringLiteral("BaudRate")), QStringLiteral("19200"));
    EXPECT_EQ(store->Read(key, QStringLiteral("DataBits")), QStringLiteral("7"));
    EXPECT_EQ(store->Read(key, QStringLiteral("StopBits")), QStringLiteral("2"));
    EXPECT_EQ(store->Read(key, QStringLiteral("Parity")), QStringLiteral("Нечет"));
    EXPECT_TRUE(ports.Port(QStringLiteral("COM7")).openHere);
    EXPECT_EQ(rs->Text(kRowStatus, 10), QStringLiteral("Подключен"));
    EXPECT_EQ(rs->Color(kRowStatus, 10), kGreen);
}

// ---------------------------------------------------------------------------------------------
// Channel states

struct AnswerCase {
    const char* what;
    Bytes answer;  // without LRC
    QString status;
    QColor color;
    QString version;  // column 9 after the answer; "prev" when left as it was
};

class AnswerState : public ServerTest, public ::testing::WithParamInterface<AnswerCase> {};

TEST_P(AnswerState, ShowsStatusColourAndVersion) {
    const AnswerCase& c = GetParam();
    SetTerminal(1, QStringLiteral("COM1"));
    SetRow(2, T1, QStringLiteral("По запросу"), 9, 3, 5);
    StartServer();
    Run(10);  // the poll is out
    ASSERT_EQ(Cell(2, kColWait), kWait5);
    Edit(2, kColVersion, QStringLiteral("prev"));

    Send(QStringLiteral("COM1"), Frame(c.answer));
    Drain();
    EXPECT_EQ(Cell(2, kColStatus), c.status);
    EXPECT_EQ(CellColor(2, kColStatus), c.color);
    EXPECT_EQ(Cell(2, kColVersion), c.version);
    // The wait is over and the terminal free for the next poll.
    EXPECT_EQ(Cell(2, kColWait), QString());
    EXPECT_FALSE(core->SerialTerminals().Busy(0));
    EXPECT_EQ(core->Indicator(), LinkIndicator::Intact);
    ASSERT_EQ(sink.messages.size(), 1u);
    EXPECT_EQ(sink.messages[0].size(), c.answer[3] == 0 ? 78u : 21u);
}

const QString kReceived = QStringLiteral("Получены данные");
const QString kV1 = QStringLiteral("ZEV.000.470.DTC.001");
const QString kV2 = QStringLiteral("ZEV.000.470.DTC.002");
const QString kPrev = QStringLiteral("prev");
const QString kUnknown = QStringLiteral("???");

INSTANTIATE_TEST_SUITE_P(
    Table, AnswerState,
    ::testing::Values(
        AnswerCase{"Direct0Type1", Direct(9, 3, 0, 12, 7, {0, 0x31}), kReceived, kGreen, kV1},
        AnswerCase{"Direct0Type2", Direct(9, 3, 0, 12, 7, {0, 0x02}), kReceived, kGreen, kV2},
        AnswerCase{"Direct0Type5", Direct(9, 3, 0, 63, 7, {0, 0x05}), kReceived, kGreen, kPrev},
        AnswerCase{"Direct1", Direct(9, 3, 1, 12, 7, {0, 0x01}), QStringLiteral("ЖТР ожидает ответа от датчика"), kBlue,
                   kPrev},
        AnswerCase{"Direct2", Direct(9, 3, 2, 12, 3), QStringLiteral("Нет сигнала от датчика (адрес 3)"), kRed, kPrev},
        AnswerCase{"Direct3Type2", Direct(9, 3, 3, 12, 7, {0, 0x02}), QStringLiteral("Нет тарировочной таблицы"), kRed,
                   kV2},
        AnswerCase{"Direct4", Direct(9, 3, 4, 6), QStringLiteral("ЖТР не опрашивает этот канал"), kBlue, kUnknown},
        AnswerCase{"Direct5", Direct(9, 3, 5, 69), QStringLiteral("Недопустимый номер канала (0..7)"), kRed, kUnknown},
        AnswerCase{"Direct9", Direct(9, 3, 9, 12, 7, {0, 0x01}), kReceived, kGreen, kPrev},
        AnswerCase{"Packed0", Packed(9, 3, 0, 58), kReceived, kGreen, kV1},
        AnswerCase{"Packed1", Packed(9, 3, 1, 64), QStringLiteral("ЖТР ожидает ответа от датчика"), kBlue, kV1},
        AnswerCase{"Packed2", Packed(9, 3, 2), QStringLiteral("Нет сигнала от датчика (адрес 3)"), kRed, kV1},
        AnswerCase{"Packed3", Packed(9, 3, 3), QStringLiteral("Нет тарировочной таблицы"), kRed, kV1},
        AnswerCase{"Packed4", Packed(9, 3, 4), kReceived, kGreen, kV1},
        AnswerCase{"Packed5", Packed(9, 3, 5), kReceived, kGreen, kV1},
        AnswerCase{"Packed200", Packed(9, 3, 200), kReceived, kGreen, kV1}),
    [](const auto& info) { return std::string(info.param.what); });

TEST_F(ServerTest, AnswerGoesToTheFirstMatchingRowOfTheTerminalItCameOn) {
    // Addresses are per bus: unit 101 channel 0 is on terminals 2 and 3 alike.
    SetTerminal(2, QStringLiteral("COM2"));
    SetTerminal(3, QStringLiteral("COM3"));
    const QString T3 = QStringLiteral("Терминал3");
    SetRow(1, T2, QStringLiteral("Активный БО"), 101, 0, 10, QStringLiteral("Линия2"));
    SetRow(2, T3, QStringLiteral("Активный БО"), 101, 0, 10, QStringLiteral("Линия3"));
    SetRow(5, T3, QStringLiteral("Активный БО"), 101, 0, 10);
    SetRow(7, QStringLiteral("Не подключен"), QStringLiteral("Активный БО"), 6, 1, 10);
    StartServer();

    Send(QStringLiteral("COM3"), Frame(Direct(101, 0, 1)) + Frame(Direct(7, 1, 0)) + Frame(Direct(6, 1, 0)));
    Drain();
    EXPECT_EQ(Cell(1, kColStatus), QString());
    EXPECT_EQ(Cell(2, kColStatus), QStringLiteral("ЖТР ожидает ответа от датчика"));
    EXPECT_EQ(Cell(5, kColStatus), QString());  // the first match of the terminal wins
    // Unit 7 matches no row, unit 6 only a row not in use: neither is relayed.
    ASSERT_EQ(sink.messages.size(), 1u);
    EXPECT_EQ(sink.messages[0][4], 1);
    // Under row 2's name, "Линия3".
    EXPECT_EQ(Bytes(sink.messages[0].begin() + 11, sink.messages[0].begin() + 17),
              (Bytes{0xCB, 0xE8, 0xED, 0xE8, 0xFF, 0x33}));

    Send(QStringLiteral("COM2"), Frame(Direct(101, 0, 0)));
    Drain();
    EXPECT_EQ(Cell(1, kColStatus), kReceived);
    ASSERT_EQ(sink.messages.size(), 2u);
    EXPECT_EQ(sink.messages[1][4], 0);
}

// ---------------------------------------------------------------------------------------------
// Relay seam

struct RelayCase {
    const char* what;
    Bytes answer;
    Bytes expected;  // the relayed form without LRC
};

// Shown by its name: the framework's raw-byte dump of the case would read its padding.
void PrintTo(const RelayCase& c, std::ostream* os) { *os << c.what; }

class Relay : public ServerTest, public ::testing::WithParamInterface<RelayCase> {};

TEST_P(Relay, HandsTheRelayedFormToTheSink) {
    SetTerminal(1, QStringLiteral("COM1"));
    SetRow(3, T1, QStringLiteral("Активный БО"), 5, 1, 10, QStringLiteral("Сушка-1"));
    StartServer();
    clock.now = QDateTime(QDate(2031, 12, 24), QTime(23, 58, 7));
    Send(QStringLiteral("COM1"), Frame(GetParam().answer));
    Drain();
    ASSERT_EQ(sink.messages.size(), 1u);
    EXPECT_EQ(sink.messages[0], GetParam().expected);
}

const Bytes kName{0xD1, 0xF3, 0xF8, 0xEA, 0xE0, 0x2D, 0x31, 0x20, 0x20, 0x20};  // "Сушка-1" in 1251
const Bytes kServerClock{7, 58, 23, 24, 12, 31};

Bytes Concat(std::initializer_list<Bytes> parts) {
    Bytes out;
    for (const Bytes& p : parts) out.insert(out.end(), p.begin(), p.end());
    return out;
}

Bytes PackedWithClock(const Bytes& clock) {
    Bytes m = Packed(5, 1, 0, 64);
    m[21] = 0x12;  // main value
    m[22] = 0x34;
    m[29] = 0x91;  // T1 25.0625 degrees
    m[30] = 0x01;
    for (std::size_t i = 0; i < 6; ++i) m[57 + i] = clock[i];
    return m;
}

Bytes ExpectedPackedMeasurement(const Bytes& clock) {
    Bytes r(78, 0);
    r[0] = 255;
    r[1] = 52;
    r[2] = 1;
    r[4] = 2;
    r[5] = 0x60;
    r[24] = 0x12;
    r[25] = 0x34;
    r[32] = 0x00;
    r[33] = 0xFA;
    for (std::size_t i = 0; i < 6; ++i) r[62 + i] = clock[i];
    for (std::size_t i = 0; i < 10; ++i) r[68 + i] = kName[i];
    return r;
}

INSTANTIATE_TEST_SUITE_P(
    Forms, Relay,
    ::testing::Values(
        RelayCase{"DirectStateWithUnitClock", Direct(5, 1, 2, 12, 33, {10, 20, 13, 5, 6, 24}),
                  Concat({{255, 52, 33, 2, 2}, {10, 20, 13, 5, 6, 24}, kName})},
        RelayCase{"DirectStateClockOutOfRange", Direct(5, 1, 2, 12, 33, {10, 20, 13, 32, 6, 24}),
                  Concat({{255, 52, 33, 2, 2}, kServerClock, kName})},
        // A unit whose calendar reads zeros: the server's clock, not the date 00.00.2000.
        RelayCase{"DirectStateClockDayZero", Direct(5, 1, 2, 12, 33, {10, 20, 13, 0, 6, 24}),
                  Concat({{255, 52, 33, 2, 2}, kServerClock, kName})},
        RelayCase{"DirectStateClockMonthZero", Direct(5, 1, 2, 12, 33, {10, 20, 13, 5, 0, 24}),
                  Concat({{255, 52, 33, 2, 2}, kServerClock, kName})},
        RelayCase{"DirectStateWithoutClock", Direct(5, 1, 1, 8, 33), Concat({{255, 52, 33, 1, 2}, kServerClock, kName})},
        RelayCase{"PackedMeasurementUnitClock", PackedWithClock({1, 2, 3, 4, 5, 6}),
                  ExpectedPackedMeasurement({1, 2, 3, 4, 5, 6})},
        RelayCase{"PackedMeasurementHour24", PackedWithClock({1, 2, 24, 4, 5, 6}),
                  ExpectedPackedMeasurement(kServerClock)}),
    [](const auto& info) { return std::string(info.param.what); });

// ---------------------------------------------------------------------------------------------
// Receiver

TEST_F(ServerTest, FramesAreAssembledAcrossReads) {
    SetTerminal(1, QStringLiteral("COM1"));
    SetRow(1, T1, QStringLiteral("Активный БО"), 1, 0, 60);
    SetRow(2, T1, QStringLiteral("Активный БО"), 2, 0, 60);
    SetRow(3, T1, QStringLiteral("Активный БО"), 3, 0, 60);
    StartServer();
    std::vector<LinkIndicator> indicator;
    QObject::connect(core.get(), &PollServer::linkIndicatorChanged, [&](LinkIndicator v) { indicator.push_back(v); });

    // 27 characters arriving in three reads: complete with the third. Then noise and a frame
    // whose CR ends one read and whose LF comes in the next.
    const QByteArray first = Frame(Direct(1, 0, 0));
    for (const QByteArray& piece : {first.left(10), first.mid(10, 10)}) {
        Send(QStringLiteral("COM1"), piece);
        Drain();
    }
    EXPECT_EQ(Cell(1, kColStatus), QString());
    Send(QStringLiteral("COM1"), first.mid(20));
    Drain();
    EXPECT_EQ(Cell(1, kColStatus), kReceived);

    Send(QStringLiteral("COM1"), QByteArray("zzzz") + Frame(Direct(2, 0, 1)).chopped(1));
    Drain();
    EXPECT_EQ(Cell(2, kColStatus), QString());
    Send(QStringLiteral("COM1"), "\n");
    Drain();
    EXPECT_EQ(Cell(2, kColStatus), QStringLiteral("ЖТР ожидает ответа от датчика"));

    // A ':' inside a frame silently drops the part before it; no red blink.
    indicator.clear();
    Send(QStringLiteral("COM1"), QByteArray(":0134") + Frame(Direct(3, 0, 3)));
    Drain();
    EXPECT_EQ(Cell(3, kColStatus), QStringLiteral("Нет тарировочной таблицы"));
    EXPECT_EQ(indicator, std::vector<LinkIndicator>{LinkIndicator::Intact});
}

// Everything a read brings is handled before it returns: answers arriving together are each
// shown and relayed, in the order they came, with no later read needed.
TEST_F(ServerTest, AnswersArrivingTogetherAreAllHandledInOneRead) {
    SetTerminal(1, QStringLiteral("COM1"));
    for (int n = 1; n <= 3; ++n) SetRow(n, T1, QStringLiteral("Активный БО"), 1, n - 1, 60);
    StartServer();
    Send(QStringLiteral("COM1"), Frame(Direct(1, 0, 0)) + Frame(Direct(1, 1, 1)) + Frame(Direct(1, 2, 3)));
    ports.ReportArrivals();
    ASSERT_EQ(sink.messages.size(), 3u);
    for (std::size_t i = 0; i < 3; ++i) EXPECT_EQ(sink.messages[i][4], i);
    EXPECT_EQ(Cell(3, kColStatus), QStringLiteral("Нет тарировочной таблицы"));
}

TEST_F(ServerTest, BadFramesBlinkRedAndChangeNothing) {
    SetTerminal(1, QStringLiteral("COM1"));
    SetRow(1, T1, QStringLiteral("Активный БО"), 1, 0, 60);
    StartServer();
    int blinks = 0;
    QObject::connect(core.get(), &PollServer::linkIndicatorChanged, [&](LinkIndicator v) { blinks += v != LinkIndicator::Idle; });

    // Lower-case hex decodes to other bytes and fails the LRC.
    const QByteArray lowerCase = Frame(Direct(1, 0, 0, 12, 0x1B)).toLower();
    QByteArray badLrc = Frame(Direct(1, 0, 0));
    badLrc[badLrc.size() - 3] = badLrc[badLrc.size() - 3] == '0' ? '1' : '0';
    Send(QStringLiteral("COM1"), lowerCase + badLrc);
    Drain();
    EXPECT_EQ(Cell(1, kColStatus), QString());
    EXPECT_EQ(core->Indicator(), LinkIndicator::Alert);
    EXPECT_EQ(blinks, 2);

    // Intact frames that are no measurement answer: green blink, nothing else.
    // The empty frame, a code-52 frame of 60 bytes (no answer form) and another code.
    Bytes sixty(59, 0);
    sixty[0] = 1;
    sixty[1] = 52;
    Send(QStringLiteral("COM1"), QByteArray(":\r\n") + Frame(sixty) + Frame({1, 53, 0, 0}));
    Drain();
    EXPECT_EQ(Cell(1, kColStatus), QString());
    EXPECT_EQ(core->Indicator(), LinkIndicator::Intact);
    EXPECT_EQ(blinks, 5);
    EXPECT_TRUE(sink.messages.empty());

    core->TimerBlinkTimer();
    EXPECT_EQ(core->Indicator(), LinkIndicator::Idle);
}

TEST_F(ServerTest, FramesWithOtherThanUpperCaseHexAreNeverRelayed) {
    SetTerminal(1, QStringLiteral("COM1"));
    SetRow(1, T1, QStringLiteral("Активный БО"), 1, 0, 60);
    StartServer();
    core->Monitor().SetReciveToMemo(true);

    // 33.54 % (0x0D1A) with eight hex letters in low nibbles. Written in lower case each of them
    // adds 0x20 to its byte, so the sum still comes to 0 and the value reads 0x2D3A, 115.78 %.
    Bytes m = Direct(1, 0, 0, 69);
    for (std::size_t i = 0; i < 6; ++i) m[8 + i] = static_cast<std::uint8_t>(0x0A + i);
    m[24] = 0x0D;
    m[25] = 0x1A;
    m[58] = 0x41;
    const Bytes unitClock{50, 40, 9, 16, 3, 24};
    std::copy(unitClock.begin(), unitClock.end(), m.begin() + 62);
    const QByteArray upper = Frame(m);
    const QByteArray lower = upper.toLower();
    // " 1" for "01": the units' arithmetic reads a blank as a zero high nibble.
    QByteArray blank = upper;
    blank[1] = ' ';
    for (const QByteArray& f : {lower, blank}) {
        const protocol::DecodedFrame d = protocol::DecodeFrame(f.mid(1, f.size() - 3).toStdString());
        ASSERT_TRUE(d.intact) << f.constData();  // the LRC alone lets them through
    }

    Send(QStringLiteral("COM1"), lower + blank);
    Drain();
    EXPECT_TRUE(sink.messages.empty());
    EXPECT_EQ(Cell(1, kColStatus), QString());
    EXPECT_EQ(core->Indicator(), LinkIndicator::Alert);
    // The monitor still lists what arrived.
    EXPECT_EQ(core->Monitor().Document()->toPlainText().count(QStringLiteral("Адрес ЖТР: 1")), 2);

    Send(QStringLiteral("COM1"), upper);
    Drain();
    ASSERT_EQ(sink.messages.size(), 1u);
    EXPECT_EQ(protocol::ReadU16(sink.messages[0], 24), 0x0D1A);
    EXPECT_EQ(Cell(1, kColStatus), kReceived);
}

TEST_F(ServerTest, OverlongFrameIsDiscardedAndTheNextOneAssembled) {
    SetTerminal(1, QStringLiteral("COM1"));
    SetRow(1, T1, QStringLiteral("Активный БО"), 1, 0, 60);
    StartServer();
    // 600 characters after ':' and a CR LF: more than the 512-character buffer holds. They come
    // no faster than they are read, so the line's input queue keeps them all.
    const QByteArray bytes = QByteArray(":") + QByteArray(600, '0') + "\r\n" + Frame(Direct(1, 0, 2));
    for (qsizetype i = 0; i < bytes.size(); i += 10) {
        Send(QStringLiteral("COM1"), bytes.mid(i, 10));
        Drain();
    }
    EXPECT_EQ(Cell(1, kColStatus), QStringLiteral("Нет сигнала от датчика (адрес 7)"));
    EXPECT_EQ(sink.messages.size(), 1u);
}

TEST_F(ServerTest, UnitSendingAlmostAsFastAsItsLineIsRelayedAsItArrives) {
    SetTerminal(1, QStringLiteral("COM1"));
    SetRow(1, T1, QStringLiteral("Активный БО"), 1, 0, 60);
    StartServer();

    // An active unit sending six 69-byte answers a second, 846 characters, each marked with the
    // 100-ms step its first character went out in (data bytes 10 and 11, which are relayed).
    auto answerAt = [](int tick) {
        Bytes m = Direct(1, 0, 0, 69);
        m[10] = static_cast<std::uint8_t>(tick >> 8);
        m[11] = static_cast<std::uint8_t>(tick);
        return Frame(m);
    };

    QByteArray unsent;
    int begun = 0;  // answers whose first character has gone out
    std::size_t seen = 0;
    int worstAge = 0;
    for (int tick = 0; tick < 300; ++tick) {
        const int count = (tick + 1) * 846 / 10 - tick * 846 / 10;
        while (unsent.size() < count) {
            unsent += answerAt(tick);
            ++begun;
        }
        Send(QStringLiteral("COM1"), unsent.left(count));
        unsent.remove(0, count);
        Step();
        for (; seen < sink.messages.size(); ++seen) {
            const Bytes& r = sink.messages[seen];
            worstAge = std::max(worstAge, tick - ((r[10] << 8) | r[11]));
        }
    }
    // Every answer whose last character went out is relayed, within two steps of its first.
    EXPECT_EQ(sink.messages.size(), std::size_t(begun - (unsent.isEmpty() ? 0 : 1)));
    EXPECT_LE(worstAge, 2);
    EXPECT_EQ(Cell(1, kColStatus), kReceived);
}

// ---------------------------------------------------------------------------------------------
// Link monitor

TEST_F(ServerTest, MonitorShowsEachIntactFrameAsABlock) {
    SetTerminal(2, QStringLiteral("COM4"));
    StartServer();
    QTextDocument* memo = core->Monitor().Document();

    Send(QStringLiteral("COM4"), Frame({5, 81, 1, 2, 3}));
    Drain();
    EXPECT_TRUE(memo->isEmpty());  // monitoring is off at start

    core->Monitor().SetReciveToMemo(true);
    Send(QStringLiteral("COM4"), Frame({5, 81, 1, 2, 3}));
    Drain();
    const QString example = QStringLiteral(
        "Терминал 2 (COM4)\n"
        "Адрес ЖТР: 5\n"
        "Сообщение: #81\n"
        "   Данные: 01 02 03\n"
        "      CRC: A4\n"
        "+---------------------------------+");
    EXPECT_EQ(memo->toPlainText(), QStringLiteral("+---------------------------------+\n") + example);

    // Ten data bytes: two lines; a bad frame adds nothing; three bytes have no data line.
    Send(QStringLiteral("COM4"), Frame({200, 52, 0xA0, 1, 2, 3, 4, 5, 6, 7, 8, 0xFF}) + ":0102\r\n" + Frame({9, 1}));
    Drain();
    EXPECT_EQ(memo->toPlainText(), QStringLiteral("+---------------------------------+\n") + example +
                                       QStringLiteral("\nТерминал 2 (COM4)\n"
                                                      "Адрес ЖТР: 200\n"
                                                      "Сообщение: #52\n"
                                                      "   Данные: A0 01 02 03 04 05 06 07\n"
                                                      "           08 FF\n"
                                                      "      CRC: 41\n"
                                                      "+---------------------------------+\n"
                                                      "Терминал 2 (COM4)\n"
                                                      "Адрес ЖТР: 9\n"
                                                      "Сообщение: #1\n"
                                                      "      CRC: F6\n"
                                                      "+---------------------------------+"));

    core->Monitor().btnClearReciveMemoClick();
    Send(QStringLiteral("COM4"), Frame({5, 81, 1, 2, 3}));
    Drain();
    EXPECT_EQ(memo->toPlainText(), QStringLiteral("+---------------------------------+\n") + example);
}

TEST_F(ServerTest, MonitorKeepsOnlyTheNewestLines) {
    SetTerminal(1, QStringLiteral("COM1"));
    StartServer();
    core->Monitor().SetReciveToMemo(true);
    core->Monitor().SetLineLimit(40);
    // 7 blocks of 6 lines and the first separator: 43 lines.
    QByteArray frames;
    for (int i = 0; i < 7; ++i) frames += Frame({static_cast<std::uint8_t>(i), 1, 2, 3});
    Send(QStringLiteral("COM1"), frames);
    Drain();

    QTextDocument* memo = core->Monitor().Document();
    EXPECT_EQ(memo->blockCount(), 40);
    EXPECT_EQ(memo->firstBlock().text(), QStringLiteral("Сообщение: #1"));  // oldest 3 lines gone
    EXPECT_EQ(memo->lastBlock().text(), QStringLiteral("+---------------------------------+"));
    EXPECT_EQ(memo->lastBlock().previous().previous().previous().previous().text(), QStringLiteral("Адрес ЖТР: 6"));
    // Cleared, it starts again with the separator.
    core->Monitor().btnClearReciveMemoClick();
    Send(QStringLiteral("COM1"), Frame({9, 1}));
    Drain();
    EXPECT_EQ(memo->firstBlock().text(), QStringLiteral("+---------------------------------+"));
    EXPECT_EQ(memo->blockCount(), 6);
}

// ---------------------------------------------------------------------------------------------
// Client commands

TEST_F(ServerTest, ClientRequestQueuesOneCommandForTheNamedRow) {
    SetTerminal(1, QStringLiteral("COM1"));
    SetTerminal(2, QStringLiteral("COM2"));
    SetRow(5, T1, QStringLiteral("Активный БО"), 5, 1, 60);
    SetRow(7, T2, QStringLiteral("Активный БО"), 8, 2, 60);
    StartServer();

    core->Scheduler().ClientRequest("053");
    EXPECT_EQ(core->Scheduler().PendingCommand(), QByteArray(":0563010394\r\n"));
    EXPECT_EQ(core->Scheduler().PendingRow(), 5);
    core->Scheduler().ClientRequest("074xyz");  // replaces; text after the third character is ignored
    core->Scheduler().ClientRequest("124");     // row 12 is "Не подключен": ignored
    core->Scheduler().ClientRequest("310");     // no such row
    core->Scheduler().ClientRequest("000");
    EXPECT_EQ(core->Scheduler().PendingRow(), 7);
    EXPECT_TRUE(prompt.errorsOnce.isEmpty());

    Run(10);
    EXPECT_TRUE(ports.Port(QStringLiteral("COM1")).written.isEmpty());
    EXPECT_EQ(WrittenMessages(ports.Port(QStringLiteral("COM2")).written), (std::vector<Bytes>{{8, 99, 2, 4, 143}}));
    EXPECT_EQ(core->Scheduler().PendingRow(), 0);
    Run(10);
    EXPECT_EQ(ports.Port(QStringLiteral("COM2")).written.size(), 13);
}

TEST_F(ServerTest, MalformedClientRequestShowsOneMessageAndPollingGoesOn) {
    SetTerminal(1, QStringLiteral("COM1"));
    SetRow(1, T1, QStringLiteral("По запросу"), 1, 0, 0);
    SetRow(5, T1, QStringLiteral("Активный БО"), 5, 1, 60);
    StartServer();
    core->Scheduler().ClientRequest("053");
    core->Scheduler().ClientRequest("a53");
    EXPECT_EQ(prompt.errorsOnce, QStringList{QStringLiteral("'a5' is not a valid integer value")});
    core->Scheduler().ClientRequest("05x");
    EXPECT_EQ(prompt.errorsOnce.last(), QStringLiteral("'x' is not a valid integer value"));
    // A blank or a sign passes the plain conversion, but a request is three decimal digits.
    core->Scheduler().ClientRequest(" 12");
    EXPECT_EQ(prompt.errorsOnce.last(), QStringLiteral("' 1' is not a valid integer value"));
    core->Scheduler().ClientRequest("+13");
    EXPECT_EQ(prompt.errorsOnce.last(), QStringLiteral("'+1' is not a valid integer value"));
    core->Scheduler().ClientRequest("01+");
    EXPECT_EQ(prompt.errorsOnce.last(), QStringLiteral("'+' is not a valid integer value"));
    EXPECT_EQ(core->Scheduler().PendingRow(), 5);  // the earlier command stands

    Run(10);
    EXPECT_EQ(WrittenMessages(ports.Port(QStringLiteral("COM1")).written),
              (std::vector<Bytes>{{5, 99, 1, 3, 148}, {1, 52, 0, 203}}));
}

TEST_F(ServerTest, CommandForTheDueRowGoesOutInsteadOfItsPoll) {
    SetTerminal(1, QStringLiteral("COM1"));
    SetRow(5, T1, QStringLiteral("По запросу"), 5, 1, 1);
    StartServer();
    // The grid shows another terminal than the applied one: the command still goes out on
    // terminal 1 when row 5 is due there, in place of its poll.
    Edit(5, kColTerminal, QStringLiteral("Терминал4"));
    core->Scheduler().ClientRequest("053");
    Run(10);
    EXPECT_EQ(ports.Port(QStringLiteral("COM1")).written, QByteArray(":0563010394\r\n"));
    EXPECT_EQ(Cell(5, kColWait), QString());
    Run(10);  // the poll list did not advance: row 5 is polled now
    EXPECT_EQ(WrittenMessages(ports.Port(QStringLiteral("COM1")).written).back(), (Bytes{5, 52, 1, 198}));
}

}  // namespace
}  // namespace qv8t::pollsrv::test
