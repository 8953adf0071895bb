// The configurator's logic on a fake port: start-up, the terminal dialog, the command engine and
// the answers, the measurement modes and the unit address.
#include <QSignalSpy>

#include "harness.h"
#include "qv8t/protocol/commands.h"
#include "qv8t/protocol/measurement.h"

namespace qv8t::unitcfg::test {
namespace {

namespace p = protocol;
using B = p::Bytes;

// ---- Start-up and the port ------------------------------------------------------------------

TEST_F(ConfiguratorTest, FirstStartWritesTheOfferedTimeOutsAndAsksForAPortOnce) {
    // FormCreate's result carries a start-up failure (a later test compares it with the conversion
    // message); a false result here means a first start with nothing stored went through and wrote
    // its defaults.
    ASSERT_FALSE(cfg->FormCreate());
    EXPECT_EQ(Stored(kWaitAnsewer), QStringLiteral("60"));
    EXPECT_EQ(Stored(kMainTableClearTimeOut), QStringLiteral("60"));
    EXPECT_EQ(cfg->AnswerWait(), 60);
    EXPECT_TRUE(QDir(cfg->ServiceFolder()).exists());
    EXPECT_TRUE(QDir(cfg->DataFolder()).exists());
    EXPECT_TRUE(cfg->ServiceFolder().endsWith(QStringLiteral("/Служебные")));
    EXPECT_TRUE(cfg->DataFolder().endsWith(QStringLiteral("/Данные")));

    // The spy exists before the one-second handler runs, so every dialog request it makes is
    // counted. With no port stored, exactly one question is asked. No dialog is requested and
    // nothing is opened, matching the NaAnsweredNo case of the next test.
    QSignalSpy dialog(cfg.get(), &Configurator::terminalDialogRequested);
    cfg->CheckRSConnectOnStartProgTimer();
    EXPECT_EQ(prompt.questions, QStringList{kChoosePort});
    EXPECT_EQ(Panel(kPanelPort), kNoPort);
    EXPECT_EQ(dialog.count(), 0);
    EXPECT_EQ(line.opens, 0);
}

// Each case sets the stored port, the user's answer and whether COM2 is taken. It then checks the
// questions, errors and dialog requests the one-second handler gives, and the port it leaves open.
TEST_F(ConfiguratorTest, StoredPortDecidesWhatHappensOneSecondAfterStart) {
    struct Case {
        const char* name;
        QString stored;
        bool yes;
        bool held;
        QString panel;       // port panel afterwards
        QString storedAfter; // CurrCOMM afterwards
        int questions, errors, dialogs;
        bool open;
    };
    // Fields in order: name, stored, yes, held, panel, storedAfter, questions, errors, dialogs,
    // open. For example, PortMissing stores COM9, which the fake line lacks: one kPortBusy error,
    // CurrCOMM rewritten to kNoPort, no port opened and no receiving.
    const Case cases[] = {
        {"NaAnsweredNo", kNoPort, false, false, kNoPort, kNoPort, 1, 0, 0, false},
        {"NaAnsweredYes", kNoPort, true, false, QString(), kNoPort, 1, 0, 1, false},
        {"PortOpens", QStringLiteral("COM2"), false, false, QStringLiteral("COM2"), QStringLiteral("COM2"), 0, 0, 0, true},
        {"PortMissing", QStringLiteral("COM9"), false, false, kNoPort, kNoPort, 0, 1, 0, false},
        {"PortHeldElsewhere", QStringLiteral("COM2"), false, true, kNoPort, kNoPort, 0, 1, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh fixture per case, so a port or value left by the previous case cannot decide
        // this one.
        SetUp();
        Put(kCurrComm, c.stored);
        prompt.answerYes = c.yes;
        // The fake line refuses to open a name in heldElsewhere, as if another program held it.
        if (c.held) line.heldElsewhere.insert(QStringLiteral("COM2"));
        ASSERT_FALSE(cfg->FormCreate());
        QSignalSpy dialog(cfg.get(), &Configurator::terminalDialogRequested);
        cfg->CheckRSConnectOnStartProgTimer();
        EXPECT_EQ(prompt.questions.size(), c.questions);
        EXPECT_EQ(prompt.errors, c.errors ? QStringList{kPortBusy} : QStringList{});
        EXPECT_EQ(dialog.count(), c.dialogs);
        // The panel is compared only for a "no": on "yes" the dialog is requested instead, and
        // that case's panel entry is unused.
        if (!c.yes) {
            EXPECT_EQ(Panel(kPanelPort), c.panel);
        }
        EXPECT_EQ(Stored(kCurrComm), c.storedAfter);
        EXPECT_EQ(line.IsOpen(), c.open);
        EXPECT_EQ(cfg->Engine().Receiving(), c.open);
        if (c.open) {
            // Every port the handler opens is set to 9600 baud.
            EXPECT_EQ(line.lastBaud, 9600);
        }
        // Undo this case's hold, open port and recorded boxes before the next case.
        line.heldElsewhere.clear();
        line.Close();
        prompt.Clear();
    }
}

// For each of the two time-out names, both are stored valid and then only that one is broken, so
// the message can only come from it.
TEST_F(ConfiguratorTest, TimeOutThatIsNotANumberEndsStartUp) {
    for (const QString& name : {kWaitAnsewer, kMainTableClearTimeOut}) {
        SetUp();
        Put(kWaitAnsewer, QStringLiteral("60"));
        Put(kMainTableClearTimeOut, QStringLiteral("60"));
        // "6o" holds a letter o, so integer conversion fails and FormCreate returns the message
        // with the value quoted.
        Put(name, QStringLiteral("6o"));
        EXPECT_EQ(cfg->FormCreate(), QStringLiteral("'6o' is not a valid integer value")) << name.toStdString();
    }
}

TEST_F(ConfiguratorTest, ValueNamesAreComparedWithoutRegardToCase) {
    // A lower-case and an upper-case spelling of the stored names must still be found by
    // FormCreate and the port timer.
    Put(QStringLiteral("currcomm"), QStringLiteral("COM3"));
    Put(QStringLiteral("ADRBO"), QStringLiteral("150"));
    ASSERT_FALSE(cfg->FormCreate());
    EXPECT_EQ(Panel(kPanelAddress), QStringLiteral("150"));
    EXPECT_EQ(cfg->TerminalDialogFields().port, QStringLiteral("COM3"));
    cfg->CheckRSConnectOnStartProgTimer();
    // The timer opens the port named by the stored value found under the lower-case name.
    EXPECT_EQ(line.name, QStringLiteral("COM3"));
}

TEST_F(ConfiguratorTest, TerminalDialogConvertsBothTimeOutsBeforeChangingAnything) {
    StartOnCom1();
    const int opens = line.opens;
    // The first set breaks the answer wait, the second the clear time-out. Either one alone must
    // leave the port, the stored values and the line untouched.
    for (const TerminalFields& bad : {TerminalFields{QStringLiteral("COM2"), QStringLiteral("x"), QStringLiteral("30")},
                                      TerminalFields{QStringLiteral("COM2"), QStringLiteral("30"), QStringLiteral("")}}) {
        EXPECT_FALSE(cfg->TerminalDialogOk(bad));
        EXPECT_EQ(line.opens, opens);
        EXPECT_EQ(line.name, QStringLiteral("COM1"));
        EXPECT_EQ(Stored(kWaitAnsewer), QStringLiteral("60"));
        EXPECT_EQ(Stored(kMainTableClearTimeOut), QStringLiteral("60"));
    }
    // One error per rejected dialog, in the order tried, each quoting the text that failed.
    EXPECT_EQ(prompt.errors, (QStringList{QStringLiteral("'x' is not a valid integer value"),
                                          QStringLiteral("'' is not a valid integer value")}));

    // Old text in the message panel shows that an accepted dialog clears it.
    cfg->Status().SetText(kPanelMessage, QStringLiteral("старое"));
    EXPECT_TRUE(cfg->TerminalDialogOk({QStringLiteral("COM2"), QStringLiteral("5"), QStringLiteral("30")}));
    EXPECT_EQ(line.name, QStringLiteral("COM2"));
    EXPECT_EQ(cfg->AnswerWait(), 5);
    EXPECT_EQ(cfg->MainTableClearTimeOut(), 30);
    EXPECT_EQ(Stored(kWaitAnsewer), QStringLiteral("5"));
    EXPECT_EQ(Stored(kMainTableClearTimeOut), QStringLiteral("30"));
    EXPECT_EQ(Stored(kCurrComm), QStringLiteral("COM2"));
    EXPECT_EQ(Panel(kPanelMessage), QString());
    EXPECT_EQ(cfg->TerminalDialogFields().port, QStringLiteral("COM2"));

    // A busy port: the dialog closes, no port is held and receiving stops.
    line.heldElsewhere.insert(QStringLiteral("COM3"));
    // A busy port still returns true, so the dialog closes; the configurator is then left with no
    // port.
    EXPECT_TRUE(cfg->TerminalDialogOk({QStringLiteral("COM3"), QStringLiteral("5"), QStringLiteral("30")}));
    EXPECT_FALSE(line.IsOpen());
    EXPECT_FALSE(cfg->Engine().Receiving());
    EXPECT_EQ(Panel(kPanelPort), kNoPort);
}

// ---- "Команды" and the answers ---------------------------------------------------------------

TEST_F(ConfiguratorTest, EveryCommandSendsItsFrameAndTheAnswerShowsItsMessage) {
    // 225 is sent as the hex pair "E1". For example, the status request is E1 32 plus LRC ED,
    // since 0xE1+0x32 = 0x113, low byte 0x13, and 0x100-0x13 = 0xED.
    StartOnCom1(QStringLiteral("225"));  // 0xE1
    struct Case {
        const char* name;
        void (Configurator::*click)();
        QByteArray request;
        B answer;  // without LRC; empty: the unit does not answer
        QStringList information;
    };
    // StatusPartial: 0x25 is bits 0, 2 and 5, listed as channels 1 3 6. StartAnsweredWith7 shows
    // that a code 51 answer other than 0 or 255 opens no box.
    const Case cases[] = {
        {"Status0", &Configurator::mmCMD50GetStatusBOClick, ":E132ED\r\n", {225, 50, 0},
         {QStringLiteral("ЖТР не опрашивает измерительные каналы")}},
        {"Status255", &Configurator::mmCMD50GetStatusBOClick, ":E132ED\r\n", {225, 50, 255},
         {QStringLiteral("В ЖТР разрешен опрос всех измерительных каналов")}},
        {"StatusPartial", &Configurator::mmCMD50GetStatusBOClick, ":E132ED\r\n", {225, 50, 0x25},
         {QStringLiteral("В ЖТР разрешен опрос измерительного канала 1 3 6 ")}},
        {"Start", &Configurator::MMStartMesClick, ":E133FFED\r\n", {225, 51, 255},
         {QStringLiteral("Команда выполнена. Разрешен опрос всех каналов.")}},
        {"Stop", &Configurator::MMStopMesClick, ":E13300EC\r\n", {225, 51, 0},
         {QStringLiteral("Команда выполнена. Запрещен опрос всех каналов.")}},
        {"StartAnsweredWith7", &Configurator::MMStartMesClick, ":E133FFED\r\n", {225, 51, 7}, {}},
        {"ActiveOn", &Configurator::MMActiveRegOnClick, ":E14CFFD4\r\n", {225, 76}, {QStringLiteral("Команда выполнена")}},
        {"ActiveOff", &Configurator::MMActiveRegOffClick, ":E14C00D3\r\n", {225, 76}, {QStringLiteral("Команда выполнена")}},
        {"Info", &Configurator::MMBOInfoClick, ":E151CE\r\n",
         [] {
             // Bytes after address and code: 15, 3, 24 form the date 15.03.24, then version 7,
             // then the ID text. The file name in the box is the ID without dashes plus ".a90".
             B m{225, 81, 15, 3, 24, 7};
             for (char c : std::string("QV8-SIM-U07-A12-B34")) m.push_back(static_cast<std::uint8_t>(c));
             return m;
         }(),
         {QStringLiteral("Дата прошивки: 15.03.24  | Версия ПО: 7  | ID прошивки: QV8-SIM-U07-A12-B34  | Файл прошивки: "
                         "QV8SIMU07A12B34.a90")}},
        {"Reset", &Configurator::N721Click, ":E148D7\r\n", {}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        (cfg.get()->*c.click)();
        EXPECT_EQ(line.TakeWritten(), c.request);
        EXPECT_EQ(cfg->Status().Bar(kPanelTx), kBarFull);
        // Put the transmit bar out so the next case starts with it dark.
        cfg->Engine().TXBarTimer();
        if (!c.answer.empty()) line.Arrive(Frame(c.answer));
        EXPECT_EQ(prompt.informationOnce, c.information);
        // No box of any other kind may appear beside the information box.
        EXPECT_EQ(prompt.Count(), prompt.informationOnce.size());
        prompt.Clear();
    }
}

TEST_F(ConfiguratorTest, AnswersNobodyAskedForAreActedOnByTheirCode) {
    StartOnCom1();
    struct Case {
        B answer;
        QStringList information, errorsOnce;
    };
    // None of these were asked for. Codes 53, 65, 68, 77 and 82 each open their box, 82 naming the
    // frame's address. 181 with 0x20 reports the CMD53 format error, but with 0x21 nothing.
    // Unknown codes 99 and 200 open nothing.
    const Case cases[] = {
        {{16, 53}, {QStringLiteral("Запись констант канала завершена")}, {}},
        {{16, 65}, {QStringLiteral("Общие настройки записаны в БО")}, {}},
        {{16, 68}, {QStringLiteral("Настройки выходов РЕЛЕ записаны в БО")}, {}},
        {{16, 77}, {QStringLiteral("Синхронизация завершена")}, {}},
        {{50, 82}, {QStringLiteral("Адрес БО изменен на 50")}, {}},
        {{16, 181, 0x20},
         {},
         {QStringLiteral("ЖТР не поддерживает данный формат CMD53. Возможно ЖТР использует прошивку не совместимую с "
                         "данным конфигуратором.")}},
        {{16, 181, 0x21}, {}, {}},
        {{16, 99, 1}, {}, {}},
        {{16, 200}, {}, {}},
    };
    for (const Case& c : cases) {
        line.Arrive(Frame(c.answer));
        EXPECT_EQ(prompt.informationOnce, c.information) << int(c.answer[1]);
        EXPECT_EQ(prompt.errorsOnce, c.errorsOnce) << int(c.answer[1]);
        // Exactly the listed boxes, and none of any other kind.
        EXPECT_EQ(prompt.Count(), c.information.size() + c.errorsOnce.size());
        prompt.Clear();
    }
}

TEST_F(ConfiguratorTest, SignatureAnswersAreComparedWithTheStoredCrc) {
    StartOnCom1();
    CommandEngine& engine = cfg->Engine();
    // ExpectSignature keeps a CRC per code. In a code 55 answer one byte (here 2) comes before the
    // two CRC bytes; in a code 67 answer they follow the code. Both are high byte first.
    engine.ExpectSignature(55, 0x1234);
    engine.ExpectSignature(67, 0xBEEF);
    line.Arrive(Frame({101, 55, 2, 0x12, 0x34}));
    line.Arrive(Frame({101, 67, 0xBE, 0xEF}));
    // 0xBEEE differs from the kept 0xBEEF in one bit. The earlier match did not drop the kept
    // value, so this comparison still runs and fails.
    line.Arrive(Frame({101, 67, 0xBE, 0xEE}));
    EXPECT_EQ(prompt.informationOnce, (QStringList{kSignatureMatches, kSignatureMatches}));
    EXPECT_EQ(prompt.errorsOnce, QStringList{kSignatureDiffers});
}

TEST_F(ConfiguratorTest, FramesAreAssembledAcrossReadsAndDamagedOnesOnlyLightTheErrorBar) {
    StartOnCom1();
    const QByteArray good = Frame({101, 76});
    struct Case {
        const char* name;
        QList<QByteArray> reads;
        int answers;  // "Команда выполнена" boxes
        bool crc;     // error bar lit
    };
    // Frame({101,76}) is ":654C4F\r\n" (0x65+0x4C = 0xB1, LRC 0x4F). Index 5 turns the LRC into
    // "0F".
    QByteArray badLrc = good;
    badLrc[5] = '0';
    // Lower-case hex counts as damaged. A second ':' drops the partial frame. Bytes outside frames
    // and over-long frames, with or without an end, are dropped without lighting the error bar,
    // and the next good frame still reads.
    const Case cases[] = {
        {"Whole", {good}, 1, false},
        {"CrAndLfInTwoReads", {good.left(good.size() - 1), "\n"}, 1, false},
        {"ByteByByte", [&] {
             QList<QByteArray> r;
             for (char c : good) r << QByteArray(1, c);
             return r;
         }(), 1, false},
        {"WrongLrc", {badLrc}, 0, true},
        {"LowerCaseHex", {Frame({0xAB, 76}).toLower()}, 0, true},
        {"SecondColonRestarts", {":E14C", good}, 1, false},
        {"NoiseBetweenFrames", {"xyz\r\n" + good + "\0\0junk" + good}, 2, false},
        {"OverLongDiscarded", {":" + QByteArray(1100, '0') + "\r\n", good}, 1, false},
        {"OverLongWithoutEndThenFrame", {":" + QByteArray(5000, '1'), good}, 1, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (const QByteArray& r : c.reads) line.Arrive(r);
        EXPECT_EQ(prompt.informationOnce.size(), c.answers);
        EXPECT_EQ(cfg->Status().Bar(kPanelCrc), c.crc ? kBarFull : 0);
        EXPECT_EQ(prompt.Count(), prompt.informationOnce.size());
        // Run both timers after every case so each starts with the bars dark.
        cfg->Engine().CRCFailedTimer();
        cfg->Engine().RXBarTimer();
        prompt.Clear();
    }
    // The bar's timers put it out.
    line.Arrive(badLrc);
    // A damaged frame lights the receive bar as well as the error bar.
    EXPECT_EQ(cfg->Status().Bar(kPanelRx), kBarFull);
    cfg->Engine().CRCFailedTimer();
    cfg->Engine().RXBarTimer();
    EXPECT_EQ(cfg->Status().Bar(kPanelCrc), 0);
    EXPECT_EQ(cfg->Status().Bar(kPanelRx), 0);
}

TEST_F(ConfiguratorTest, BarsAskForTheirTimers) {
    StartOnCom1();
    QSignalSpy lit(&cfg->Engine(), &CommandEngine::barLit);
    cfg->MMBOInfoClick();
    QByteArray bad = Frame({101, 76});
    bad[5] = '0';
    line.Arrive(bad);
    // Transmit lights first, for the info request; the damaged frame then lights receive before
    // error.
    ASSERT_EQ(lit.count(), 3);
    EXPECT_EQ(lit[0][0].toInt(), int(kPanelTx));
    EXPECT_EQ(lit[1][0].toInt(), int(kPanelRx));
    EXPECT_EQ(lit[2][0].toInt(), int(kPanelCrc));
}

TEST_F(ConfiguratorTest, NothingIsSentWithoutAPortOrWithAnAddressThatIsNoNumber) {
    // "1O1" has a letter O, so the address does not convert and nothing is sent.
    StartOnCom1(QStringLiteral("1O1"));
    cfg->mmCMD50GetStatusBOClick();
    EXPECT_TRUE(line.TakeWritten().isEmpty());
    EXPECT_EQ(prompt.errors, QStringList{QStringLiteral("'1O1' is not a valid integer value")});
    EXPECT_EQ(cfg->Status().Bar(kPanelTx), 0);

    // A valid address but a closed port: still nothing is sent and the transmit bar stays dark.
    cfg->SetAdrBOOk(QStringLiteral("101"));
    line.Close();
    cfg->mmCMD50GetStatusBOClick();
    EXPECT_EQ(cfg->Status().Bar(kPanelTx), 0);
}

// ---- Measurement modes ----------------------------------------------------------------------

QList<int> PolledChannels(const QByteArray& written) {
    // After splitting on LF, a poll is ":6534" + channel + LRC + CR, 10 characters. For example,
    // ":65340067\r" gives "00", channel 0.
    QList<int> channels;
    for (const QByteArray& part : written.split('\n')) {
        if (part.size() == 10 && part.startsWith(':')) channels << part.mid(5, 2).toInt(nullptr, 16);
    }
    return channels;
}

TEST_F(ConfiguratorTest, ActiveModeShowsWhatTheUnitSends) {
    StartOnCom1();
    // The configurator starts in active mode, and rows are filled only from what arrives.
    EXPECT_FALSE(cfg->QerryMode());
    line.Arrive(Frame(Measurement69(101, 2, 0x07)));
    const QStringList row = [&] {
        QStringList r;
        // Row 2 shows channel 2 of the frame, labelled "Канал 3".
        for (int c = 0; c < kSystemColumns; ++c) r << System()->Text(2, c);
        return r;
    }();
    EXPECT_EQ(row, (QStringList{QStringLiteral("Канал 3"), QStringLiteral("13:04:07"), QStringLiteral("12,34"),
                                QStringLiteral("-1,5"), QStringLiteral("21,7"), QStringLiteral("3500"), QStringLiteral("12,3"),
                                QStringLiteral("25,6"), QStringLiteral("Авар. максимум"), QStringLiteral("9")}));
    // Alarm 0x07 reads "Авар. максимум" in the red value colour, which is exactly RGB 255, 0, 6.
    // Alarm 0x03 reads plain "Максимум".
    EXPECT_EQ(System()->Color(2, kColAlarm), kRedValue);
    EXPECT_EQ(System()->Color(2, kColAlarm), QColor(255, 0, 6));
    line.Arrive(Frame(Measurement69(101, 2, 0x03)));
    EXPECT_EQ(System()->Text(2, kColAlarm), QStringLiteral("Максимум"));
    EXPECT_TRUE(line.TakeWritten().isEmpty());  // nothing is asked in active mode
    // An impossible clock block is not shown.
    line.Arrive(Frame(Measurement69(101, 4, 0, 60)));
    EXPECT_EQ(System()->Text(4, kColTime), QString());
}

TEST_F(ConfiguratorTest, QueryModeMarksASilentChannelAtOnceWithAnswerWaitZeroAndMovesOn) {
    StartOnCom1();
    // An answer wait of 0 means a single timer tick marks the polled channel silent.
    ASSERT_TRUE(cfg->TerminalDialogOk({QStringLiteral("COM1"), QStringLiteral("0"), QStringLiteral("60")}));
    line.TakeWritten();
    QSignalSpy mode(cfg.get(), &Configurator::queryModeChanged);
    cfg->MMQerryRegClick();
    cfg->MMQerryRegClick();  // already in query mode: nothing
    EXPECT_EQ(mode.count(), 1);
    // Entering query mode polls channel 0 at once: 0x65+0x34+0x00 = 0x99, LRC 0x67.
    EXPECT_EQ(line.TakeWritten(), QByteArray(":653400 67\r\n").replace(' ', ""));

    cfg->QerryTimerTimer();
    EXPECT_EQ(System()->Text(0, kColSensor), kNoAnswer);
    EXPECT_EQ(System()->Color(0, kColSensor), kRedValue);
    for (int c = kColTime; c <= kColAlarm; ++c) EXPECT_EQ(System()->Text(0, c), QStringLiteral("-"));
    EXPECT_EQ(PolledChannels(line.TakeWritten()), QList<int>{1});

    // Round the eight channels: the marked row is not rewritten, polling still moves on.
    System()->SetText(0, kColTime, QStringLiteral("x"));
    // Eight ticks poll channels 2 to 7 and then wrap to 0 and 1, after 7.
    for (int i = 0; i < 8; ++i) cfg->QerryTimerTimer();
    EXPECT_EQ(System()->Text(0, kColTime), QStringLiteral("x"));
    EXPECT_EQ(PolledChannels(line.TakeWritten()), (QList<int>{2, 3, 4, 5, 6, 7, 0, 1}));
}

TEST_F(ConfiguratorTest, QueryModeWaitsTheAnswerWaitAndAnAcceptedAnswerMovesOn) {
    StartOnCom1();
    // With an answer wait of 2, two ticks pass silently and the third marks the channel.
    ASSERT_TRUE(cfg->TerminalDialogOk({QStringLiteral("COM1"), QStringLiteral("2"), QStringLiteral("60")}));
    QSignalSpy sendNext(cfg.get(), &Configurator::sendCmd52Requested);
    cfg->MMQerryRegClick();
    line.TakeWritten();
    cfg->QerryTimerTimer();
    cfg->QerryTimerTimer();
    EXPECT_EQ(System()->Text(0, kColSensor), QString());
    cfg->QerryTimerTimer();  // answer wait + 1 ticks
    EXPECT_EQ(System()->Text(0, kColSensor), kNoAnswer);
    EXPECT_EQ(PolledChannels(line.TakeWritten()), QList<int>{1});

    // The fake unit answers any poll with a channel 1 measurement.
    line.unit = [](const QByteArray& w) { return PolledChannels(w).isEmpty() ? QByteArray() : Frame(Measurement69(101, 1)); };
    line.Arrive(Frame(Measurement69(101, 1)));
    // An accepted answer only asks for the next request through sendCmd52Requested and advances
    // QueryChannel to 2. The request leaves when TimerSendCMD52Timer runs.
    EXPECT_EQ(sendNext.count(), 1);
    EXPECT_EQ(cfg->QueryChannel(), 2);
    EXPECT_EQ(System()->Text(1, kColMoisture), QStringLiteral("12,34"));
    // No answer from here on, so the channel 2 request stays in what was written.
    line.unit = nullptr;
    cfg->TimerSendCMD52Timer();
    EXPECT_EQ(PolledChannels(line.TakeWritten()), QList<int>{2});

    // Back to active mode: no more requests, and a late answer does not poll on.
    cfg->MMBOActiveClick();
    EXPECT_FALSE(cfg->QerryMode());
    cfg->QerryTimerTimer();
    cfg->QerryTimerTimer();
    cfg->QerryTimerTimer();
    cfg->TimerSendCMD52Timer();
    line.Arrive(Frame(Measurement69(101, 2)));
    EXPECT_TRUE(line.TakeWritten().isEmpty());
    EXPECT_EQ(sendNext.count(), 1);
}

// ---- Unit address ---------------------------------------------------------------------------

TEST_F(ConfiguratorTest, AddressIsLearntFromAcceptedFramesAboveNinetyNine) {
    StartOnCom1(QStringLiteral("101"));
    QSignalSpy field(cfg.get(), &Configurator::adrBOTextChanged);
    struct Case {
        const char* name;
        bool detection;
        QByteArray bytes;
        QString expected;
    };
    // Frame({150,76}) is ":964C1E\r\n" (0x96+0x4C = 0xE2, LRC 0x1E). Index 6 turns it into "11",
    // so the LRC fails.
    QByteArray bad150 = Frame({150, 76});
    bad150[6] = '1';
    // 16 is 99 or less, so it is ignored. 0xE1 is learnt whatever the code. A damaged frame, or
    // one not yet ended, changes nothing. With detection off, 0xD2 is not taken.
    const Case cases[] = {
        {"Address16Ignored", true, Frame({16, 76}), QStringLiteral("101")},
        {"AddressE1Taken", true, Frame({0xE1, 200}), QStringLiteral("225")},
        {"NotWhenTheLrcFails", true, bad150, QStringLiteral("225")},
        {"NotBeforeTheFrameEnds", true, ":C8", QStringLiteral("225")},
        {"OnceItEnds", true, Frame({200, 76}), QStringLiteral("200")},
        {"NotWhenSwitchedOff", false, Frame({0xD2, 200}), QStringLiteral("200")},
    };
    for (const Case& c : cases) {
        // The menu click toggles detection, so it is clicked only when the state differs from the
        // case.
        if (cfg->AutoDefineAdrBO() != c.detection) cfg->MMAutoDefineAdrBOClick();
        line.Arrive(c.bytes);
        EXPECT_EQ(Panel(kPanelAddress), c.expected) << c.name;
        EXPECT_EQ(Stored(kAdrBO), c.expected) << c.name;
        EXPECT_EQ(cfg->AdrBOText(), c.expected) << c.name;
    }
    // Only the two changes, to 225 and to 200, emit; rejected frames do not.
    EXPECT_EQ(field.count(), 2);

    // The same unit again and again (active mode): the settings file is not written again.
    cfg->MMAutoDefineAdrBOClick();
    ASSERT_TRUE(QFile::remove(store->FilePath()));
    // The stored value is written only when the learnt address changes. Repeats of 200 leave the
    // removed file absent; 201 writes it again.
    for (int i = 0; i < 70; ++i) line.Arrive(Frame({200, 76}));
    EXPECT_FALSE(QFile::exists(store->FilePath()));
    line.Arrive(Frame({201, 76}));
    EXPECT_EQ(Stored(kAdrBO), QStringLiteral("201"));
}

TEST_F(ConfiguratorTest, AddressForThePcIsStoredAsTyped) {
    StartOnCom1();
    // The typed text is stored as it is; conversion fails only when a command is about to be sent.
    cfg->SetAdrBOOk(QStringLiteral("abc"));
    EXPECT_EQ(Panel(kPanelAddress), QStringLiteral("abc"));
    EXPECT_EQ(Stored(kAdrBO), QStringLiteral("abc"));
    cfg->MMBOInfoClick();
    EXPECT_TRUE(line.TakeWritten().isEmpty());
    EXPECT_EQ(prompt.errors, QStringList{QStringLiteral("'abc' is not a valid integer value")});
}

TEST_F(ConfiguratorTest, ChangingTheUnitAddress) {
    StartOnCom1(QStringLiteral("101"));
    // The unit answers from its new address.
    line.unit = [](const QByteArray& w) {
        // Drop the leading ':' and the trailing CR LF (three characters in all) and decode the
        // rest. A code 82 request is answered from the new address it carries.
        const auto text = w.mid(1, w.size() - 3).toStdString();
        const p::DecodedFrame f = p::DecodeFrame(text);
        return f.n >= 3 && f.bytes[1] == 82 ? Frame({f.bytes[2], 82}) : QByteArray();
    };
    // "2x" is rejected before any frame is sent, and the click reports false.
    EXPECT_FALSE(cfg->btnWriteBOAdrClick(QStringLiteral("2x")));
    EXPECT_TRUE(line.TakeWritten().isEmpty());
    EXPECT_EQ(prompt.errors, QStringList{QStringLiteral("'2x' is not a valid integer value")});

    EXPECT_TRUE(cfg->btnWriteBOAdrClick(QStringLiteral("50")));
    // Address 101, code 82, new address 50, as the request to the unit.
    EXPECT_EQ(line.TakeWritten(), Frame({101, 82, 50}));
    EXPECT_EQ(prompt.informationOnce, QStringList{QStringLiteral("Адрес БО изменен на 50")});
    EXPECT_EQ(Panel(kPanelAddress), QStringLiteral("101"));  // 50 is no unit address to learn

    prompt.Clear();
    // 200 is above 99, so the unit's answer from 200 is learnt into the panel and the stored
    // value.
    EXPECT_TRUE(cfg->btnWriteBOAdrClick(QStringLiteral("200")));
    EXPECT_EQ(prompt.informationOnce, QStringList{QStringLiteral("Адрес БО изменен на 200")});
    EXPECT_EQ(Panel(kPanelAddress), QStringLiteral("200"));
    EXPECT_EQ(Stored(kAdrBO), QStringLiteral("200"));
}

}  // namespace
}  // namespace qv8t::unitcfg::test
