// The configurator's logic on real serial lines: QSerialPort against the unit simulator on
// pseudo-terminals, and a port held by the real polling server. Bounded in time.
#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QElapsedTimer>
#include <QMessageBox>
#include <QProcess>
#include <QTimer>
#include <QStringDecoder>
#include <QTextDocument>

#include "configurator.h"
#include "settingsfile.h"
#include "settingstransfer.h"
#include "fakes.h"
#include "qv8t/common/serialline.h"
#include "qv8t/common/settingsstore.h"
#include "qv8t/protocol/commands.h"
#include "schema.h"
#include "support/eventloop.h"
#include "support/programs.h"
#include "qv8t/widgets/qtprompt.h"

namespace qv8t::unitcfg::test {
namespace {

using qv8t::test::PollsrvProcess;
using qv8t::test::RunUntil;
using qv8t::test::UnitsimProcess;

// The real line, with every write kept for the test to look at.
class RecordingLine : public common::SerialLine {
public:
    // Every call is forwarded to a real Qt serial line; Write alone also keeps a copy of the
    // bytes.
    bool Open(const QString& portName, int baud) override { return line_->Open(portName, baud); }
    void Close() override { line_->Close(); }
    bool IsOpen() const override { return line_->IsOpen(); }
    QByteArray Read(int maxBytes) override { return line_->Read(maxBytes); }
    qint64 Write(const QByteArray& bytes) override {
        // Appended before the real write, so written holds the bytes whatever the real write
        // returns.
        written += bytes;
        return line_->Write(bytes);
    }
    void SetDataArrived(std::function<void()> onData) override { line_->SetDataArrived(std::move(onData)); }

    QByteArray written;

private:
    std::unique_ptr<common::SerialLine> line_ = common::CreateQtSerialLine(common::SerialInputQueue::kReadOnArrivalCapacity);
};

class EndToEnd : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(portDir.isValid() && configDir.isValid() && dataDir.isValid());
        qputenv("QV8T_PORT_DIR", portDir.path().toLocal8Bit());
        store = std::make_unique<common::SettingsStore>(kRootKey, configDir.path(), common::SettingsStore::NameCase::Insensitive);
        // cfg gets the RecordingLine, so each request the Configurator sends ends up in
        // line.written for the cases below.
        cfg = std::make_unique<Configurator>(*store, line, prompt, clock, dataDir.path());
        ASSERT_FALSE(cfg->FormCreate());
    }

    QTemporaryDir portDir, configDir, dataDir;
    RecordingLine line;
    FakePrompt prompt;
    FakeClock clock;
    std::unique_ptr<common::SettingsStore> store;
    // Declared after the store and line it refers to, so it is destroyed before them.
    std::unique_ptr<Configurator> cfg;
};

TEST_F(EndToEnd, EveryCommandAgainstTheSimulator) {
    UnitsimProcess sim;
    ASSERT_TRUE(sim.Start(portDir.path(), {QStringLiteral("--unpaced"), QStringLiteral("--fixed"), QStringLiteral("--line"),
                                           QStringLiteral("COM1"), QStringLiteral("--unit"), QStringLiteral("101,channels=none"),
                                           QStringLiteral("--unit"), QStringLiteral("102,channels=all"), QStringLiteral("--unit"),
                                           QStringLiteral("103,channels=0+2+5"), QStringLiteral("--unit"),
                                           QStringLiteral("104,reject53")}))
        << sim.Log().toStdString();
    ASSERT_TRUE(cfg->OpenPort(QStringLiteral("COM1")));

    // The message expected when unit 104, started with reject53, refuses the request.
    const QString rejection = QStringLiteral(
        "ЖТР не поддерживает данный формат CMD53. Возможно ЖТР использует прошивку не совместимую с данным конфигуратором.");
    // One command per case: the unit address to select, the action, the exact bytes expected on
    // the line (empty skips the check) and the messages expected afterwards.
    struct Case {
        const char* name;
        QString address;
        std::function<void()> act;
        QByteArray request;
        QStringList messages;  // information and errors, in order
    };
    Configurator& c = *cfg;
    const Case cases[] = {
        {"Status0", "101", [&] { c.mmCMD50GetStatusBOClick(); }, ":6532 69\r\n",
         {QStringLiteral("ЖТР не опрашивает измерительные каналы")}},
        {"Status255", "102", [&] { c.mmCMD50GetStatusBOClick(); }, ":6632 68\r\n",
         {QStringLiteral("В ЖТР разрешен опрос всех измерительных каналов")}},
        {"StatusPartial", "103", [&] { c.mmCMD50GetStatusBOClick(); }, ":6732 67\r\n",
         {QStringLiteral("В ЖТР разрешен опрос измерительного канала 1 3 6 ")}},
        {"Stop", "101", [&] { c.MMStopMesClick(); }, ":6533 00 68\r\n",
         {QStringLiteral("Команда выполнена. Запрещен опрос всех каналов.")}},
        {"Start", "101", [&] { c.MMStartMesClick(); }, ":6533 FF 69\r\n",
         {QStringLiteral("Команда выполнена. Разрешен опрос всех каналов.")}},
        {"ActiveOn", "101", [&] { c.MMActiveRegOnClick(); }, ":654C FF 50\r\n", {QStringLiteral("Команда выполнена")}},
        {"ActiveOff", "101", [&] { c.MMActiveRegOffClick(); }, ":654C 00 4F\r\n", {QStringLiteral("Команда выполнена")}},
        {"Info", "101", [&] { c.MMBOInfoClick(); }, ":6551 4A\r\n",
         {QStringLiteral("Дата прошивки: 15.03.24  | Версия ПО: 7  | ID прошивки: QV8-SIM-U07-A12-B34  | Файл прошивки: "
                         "QV8SIMU07A12B34.a90")}},
        {"ResetNoAnswer", "101", [&] { c.N721Click(); }, ":6548 53\r\n", {}},
        {"Rejected53", "104",
         [&] {
             // Sent straight through the engine with an empty payload; the engine passes in the
             // address byte a.
             c.Engine().SendRequest([](std::uint8_t a) { return protocol::BuildWriteSensorConstantsRequest(a, 0, {}); });
         },
         {}, {rejection}},
        {"AddressChange", "103", [&] { ASSERT_TRUE(c.btnWriteBOAdrClick(QStringLiteral("150"))); }, ":6752 96 B1\r\n",
         {QStringLiteral("Адрес БО изменен на 150")}},
    };
    // Cases run in array order on one open port; AddressChange is last, and after it unit 103
    // answers at 150, which the checks after the loop rely on.
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        // Prompt and recorded bytes are cleared for each case, so every check sees only that
        // case's traffic.
        prompt.Clear();
        line.written.clear();
        cfg->SetAdrBOOk(k.address);
        k.act();
        if (!k.request.isEmpty()) {
            // Spaces in the expected request are only for reading and are removed before
            // comparing: ":6533 FF 69\r\n" becomes ":6533FF69\r\n".
            EXPECT_EQ(line.written, QByteArray(k.request).replace(' ', ""));
        }
        // Messages are joined by kind, information shown once, then errors, then errors shown
        // once, so the expected order holds within each kind and not across kinds.
        const auto shown = [&] { return prompt.informationOnce + prompt.errors + prompt.errorsOnce; };
        if (k.messages.isEmpty()) {
            // Nothing is awaited here, so a fixed pause gives any stray message time to arrive
            // before the comparison with an empty list.
            qv8t::test::Pause(300);
        } else {
            // The result is not asserted; a shortfall is reported by the comparison below with
            // both lists.
            RunUntil([&] { return shown().size() >= k.messages.size(); }, 3000);
        }
        EXPECT_EQ(shown(), k.messages);
    }
    // The changed unit answers from its new address, which detection took over (above 99).
    EXPECT_EQ(cfg->Status().Text(kPanelAddress), QStringLiteral("150"));
    // The new address is also stored under kAdrBO.
    EXPECT_EQ(store->Read(QString(), kAdrBO), QStringLiteral("150"));
}

// The real program without a display: --help prints its usage, a bad command line says so, and
// neither starts the program nor leaves settings or folders behind.
TEST(CommandLine, HelpAndBadOptionsNeedNoDisplayAndWriteNothing) {
    // All home, config and data paths point into this folder, so the emptiness check after each
    // run catches anything the program writes.
    QTemporaryDir home;
    ASSERT_TRUE(home.isValid());
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // With the display variables removed, the program must get through argument handling with no
    // display at all.
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"}) env.remove(QString::fromLatin1(name));
    for (const char* name : {"HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME", "QV8T_CONFIG_DIR", "QV8T_DATA_DIR"}) {
        env.insert(QString::fromLatin1(name), home.path());
    }
    const struct {
        QStringList args;
        int exitCode;
        const char* out;  // a part of what is printed on standard output ("" = nothing)
        const char* err;
    } cases[] = {
        {{"--help"}, 0, "QV8T_DATA_DIR", ""},
        {{"-h"}, 0, "Exit status: 0 ended normally, 1 start-up failed", ""},
        {{"--bogus"}, 2, "", "unitcfg: Unknown option 'bogus'."},
        {{"stray"}, 2, "", "unexpected argument 'stray'"},
        {{"--screenshot-delay", "soon"}, 2, "", "milliseconds"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args.join(' ').toStdString());
        QProcess program;
        program.setProcessEnvironment(env);
        // UNITCFG_PATH is a string macro given at build time; each case starts a fresh process
        // with the same environment.
        program.start(QStringLiteral(UNITCFG_PATH), c.args);
        ASSERT_TRUE(program.waitForFinished(10000));
        const QString out = QString::fromUtf8(program.readAllStandardOutput());
        const QString err = QString::fromUtf8(program.readAllStandardError());
        EXPECT_EQ(program.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(program.exitCode(), c.exitCode) << err.toStdString();
        // contains("") is always true, so when "" is expected the second clause demands empty
        // output, and otherwise the text must appear: for --help stdout must hold "QV8T_DATA_DIR"
        // and stderr must be empty.
        EXPECT_EQ(out.contains(QString::fromUtf8(c.out)) && (*c.out || out.isEmpty()), true) << out.toStdString();
        EXPECT_EQ(err.contains(QString::fromUtf8(c.err)) && (*c.err || err.isEmpty()), true) << err.toStdString();
        EXPECT_TRUE(QDir(home.path()).isEmpty());
    }
}

TEST_F(EndToEnd, PortHeldByThePollingServerIsBusyAndTheConfiguratorGoesOn) {
    UnitsimProcess sim;
    // Two lines: unit 101 on COM1 for the configurator, unit 102 on COM2 for the polling server.
    ASSERT_TRUE(sim.Start(portDir.path(), {QStringLiteral("--unpaced"), QStringLiteral("--line"), QStringLiteral("COM1"),
                                           QStringLiteral("--unit"), QStringLiteral("101"), QStringLiteral("--line"),
                                           QStringLiteral("COM2"), QStringLiteral("--unit"), QStringLiteral("102")}))
        << sim.Log().toStdString();
    QTemporaryDir serverConfig;
    ASSERT_TRUE(serverConfig.isValid());
    PollsrvProcess server;
    // The server is provisioned with one row for each list, the second naming COM2; the test
    // requires a nonzero result before going on.
    ASSERT_NE(server.ProvisionAndStart(serverConfig.path(), portDir.path(),
                                       {QStringLiteral("1;Сушилка;Терминал1;По запросу;102;0;5")}, {QStringLiteral("1;COM2")}),
              0)
        << server.Log().toStdString();
    // The server holds COM2 once it has started.
    auto probe = common::CreateQtSerialLine();
    // Returns true once COM2 can no longer be opened; a probe that does open is closed at once so
    // it never keeps the port from the server.
    ASSERT_TRUE(RunUntil([&] {
        if (!probe->Open(QStringLiteral("COM2"), 9600)) return true;
        probe->Close();
        return false;
    }, 10000));

    // Opening the port the server holds fails with kPortBusy as the only error.
    EXPECT_FALSE(cfg->OpenPort(QStringLiteral("COM2")));
    EXPECT_EQ(prompt.errors, QStringList{kPortBusy});
    // The status panel and the stored current port both go back to kNoPort.
    EXPECT_EQ(cfg->Status().Text(kPanelPort), kNoPort);
    EXPECT_EQ(store->Read(QString(), kCurrComm), kNoPort);

    // Another port works as before.
    ASSERT_TRUE(cfg->OpenPort(QStringLiteral("COM1")));
    cfg->SetAdrBOOk(QStringLiteral("101"));
    // The same configurator, now on COM1, still gets answers.
    cfg->mmCMD50GetStatusBOClick();
    EXPECT_TRUE(RunUntil([&] { return !prompt.informationOnce.isEmpty(); }, 3000));
    EXPECT_EQ(prompt.informationOnce, QStringList{QStringLiteral("В ЖТР разрешен опрос всех измерительных каналов")});
}


TEST_F(EndToEnd, WholeUnitReadWriteAndSignatureAgainstTheSimulator) {
    const QString simImage = dataDir.filePath(QStringLiteral("unit225.bin"));
    UnitsimProcess sim;
    ASSERT_TRUE(sim.Start(portDir.path(), {QStringLiteral("--unpaced"), QStringLiteral("--fixed"), QStringLiteral("--line"),
                                           QStringLiteral("COM1"), QStringLiteral("--unit"),
                                           QStringLiteral("225,image=") + simImage}))
        << sim.Log().toStdString();
    ASSERT_TRUE(cfg->OpenPort(QStringLiteral("COM1")));
    cfg->SetAdrBOOk(QStringLiteral("225"));
    // The settings file lives in the configurator's service folder and reports through the same
    // fake prompt.
    SettingsFile file(cfg->ServiceFolder(), prompt);
    SettingsTransfer transfer(cfg->Engine(), file, cfg->TransferProgress(), [this] { return cfg->AnswerWait(); });
    // Every question the transfer asks is answered yes.
    prompt.answerYes = true;

    // Read all: our file is the simulator's image.
    transfer.mmReadAllSettingsClick();
    ASSERT_TRUE(RunUntil([&] { return !prompt.informationOnce.isEmpty(); }, 10000));
    EXPECT_EQ(prompt.informationOnce, QStringList{QStringLiteral("Настройки считаны и сохранены в файл.")});
    const QString ours = file.FilePath(225);
    // The file read is 12544 bytes and must equal the simulator's image byte for byte.
    ASSERT_EQ(FileContent(ours).size(), 12544);
    EXPECT_EQ(FileContent(ours), FileContent(simImage));

    // One constant changed in the file, written all: the simulator's image follows.
    ASSERT_TRUE(file.WriteBlock(225, 11392 + 2 * 128 + 5, protocol::Bytes{0x12, 0x34}));
    prompt.Clear();
    transfer.mmWriteAllSettingsClick();
    ASSERT_TRUE(RunUntil([&] { return !prompt.informationOnce.isEmpty(); }, 10000));
    EXPECT_EQ(prompt.informationOnce, QStringList{QStringLiteral("Все настройки записаны в ЖТР.")});
    // Polled, since the image file may change after the success message.
    EXPECT_TRUE(RunUntil([&] { return FileContent(simImage) == FileContent(ours); }, 3000));

    // The signature compares with the file.
    prompt.Clear();
    transfer.mmSignaturesAllSettingsClick();
    ASSERT_TRUE(RunUntil([&] { return prompt.Count() > 0; }, 3000));
    EXPECT_EQ(prompt.informationOnce, QStringList{kSignatureMatches});
    // After the write, file and unit agree; one byte changed at offset 100 in the file alone must
    // make the next check report kSignatureDiffers.
    ASSERT_TRUE(file.WriteBlock(225, 100, protocol::Bytes{0xA5}));
    prompt.Clear();
    transfer.mmSignaturesAllSettingsClick();
    ASSERT_TRUE(RunUntil([&] { return prompt.Count() > 0; }, 3000));
    EXPECT_EQ(prompt.errorsOnce, QStringList{kSignatureDiffers});
    EXPECT_FALSE(transfer.Busy());
}

TEST_F(EndToEnd, UnitSilencedHalfWayEndsTheTransferAfterTheAnswerWait) {
    // Paced at 9600 baud: a block answer takes about 0.3 s, so the silence comes half-way.
    UnitsimProcess sim;
    ASSERT_TRUE(sim.Start(portDir.path(), {QStringLiteral("--line"), QStringLiteral("COM1"), QStringLiteral("--unit"),
                                           QStringLiteral("225")}))
        << sim.Log().toStdString();
    // Opens COM1 with the terminal dialog's values rather than OpenPort.
    ASSERT_TRUE(cfg->TerminalDialogOk({QStringLiteral("COM1"), QStringLiteral("1"), QStringLiteral("60")}));
    cfg->SetAdrBOOk(QStringLiteral("225"));
    SettingsFile file(cfg->ServiceFolder(), prompt);
    SettingsTransfer transfer(cfg->Engine(), file, cfg->TransferProgress(), [this] { return cfg->AnswerWait(); });
    // The watch calls TimerTransferWatchTimer every second, as the dialog's timer would.
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, &transfer, &SettingsTransfer::TimerTransferWatchTimer);
    watch.start(1000);
    prompt.answerYes = true;

    transfer.mmReadAllSettingsClick();
    // The silence is injected only after three blocks, so it falls in the middle of the read.
    ASSERT_TRUE(RunUntil([&] { return cfg->TransferProgress().Position() >= 3; }, 5000))
        << prompt.errors.join(QLatin1Char('|')).toStdString();
    sim.Command("fault COM1/225 silence");
    ASSERT_TRUE(RunUntil([&] { return !prompt.errors.isEmpty(); }, 6000));
    EXPECT_TRUE(prompt.errors[0].startsWith(QStringLiteral("ЖТР не отвечает. Чтение настроек прервано: передано блоков ")));
    // After the error the progress is hidden and the transfer is no longer busy.
    EXPECT_FALSE(cfg->TransferProgress().Visible());
    EXPECT_FALSE(transfer.Busy());
    EXPECT_FALSE(QFile::exists(file.FilePath(225)));  // nothing saved of a partial read
}

// ---- Live measurements ----------------------------------------------------------------------

QStringList SystemRow(Configurator& c, int row) {
    QStringList cells;
    // One row of the small table, across all kSystemColumns cells.
    for (int col = 0; col < kSystemColumns; ++col) cells << c.Live().SmallTableInfo()->Text(row, col);
    return cells;
}

// The data lines of a day file, decoded.
QStringList DataLines(const QString& path) {
    QFile f(path);
    // A missing or unreadable file gives an empty list, so size checks read 0 instead of failing.
    if (!f.open(QIODevice::ReadOnly)) return {};
    // Day files are windows-1251 text with CRLF line ends; empty lines are skipped.
    const QString text = QStringDecoder("windows-1251").decode(f.readAll());
    QStringList lines = text.split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
    // The first line is dropped, so only the lines after it count as data.
    if (!lines.isEmpty()) lines.removeFirst();
    return lines;
}

TEST_F(EndToEnd, ActiveModeRowsAndTheirDayFiles) {
    UnitsimProcess sim;
    // Paced at the line speed: a batch of three answers at once would overflow the line's input.
    ASSERT_TRUE(sim.Start(portDir.path(), {QStringLiteral("--fixed"), QStringLiteral("--line"),
                                           QStringLiteral("COM1"), QStringLiteral("--unit"),
                                           QStringLiteral("101,channels=0-2,active=1")}))
        << sim.Log().toStdString();
    // Called before the port is opened.
    cfg->Monitor().RSDataRecivClick();
    ASSERT_TRUE(cfg->OpenPort(QStringLiteral("COM1")));
    // The path is fixed because rows are stamped with FakeClock's time; %1 is the channel number
    // counted from 1.
    const QString today = dataDir.filePath(QStringLiteral("Данные/2026/Март/15/Измерения по каналу %1.mes"));
    // Three batches of the three channels, stamped with the PC's clock.
    ASSERT_TRUE(RunUntil([&] { return DataLines(today.arg(3)).size() >= 3; }, 8000)) << sim.Log().toStdString();
    for (int r = 0; r < 3; ++r) {
        SCOPED_TRACE(r);
        const QStringList row = SystemRow(*cfg, r);
        EXPECT_EQ(row[kColTime], QStringLiteral("14:05:09"));
        EXPECT_FALSE(row[kColMoisture].isEmpty());
        // The values are frozen: every line of the file is the row shown.
        for (const QString& line : DataLines(today.arg(r + 1))) EXPECT_EQ(line, row.join(QLatin1Char('\t')) + QLatin1Char('\t'));
    }
    // Row 3, channel 4, is never filled and gets no file, since only channels 0-2 send.
    EXPECT_EQ(SystemRow(*cfg, 3)[kColTime], QString());
    EXPECT_FALSE(QFile::exists(today.arg(4)));
    // Channel 1's rows of today in the per-channel table, as many as its file holds.
    EXPECT_GE(cfg->Live().ChannelFullGrid()->RowCount(), DataLines(today.arg(1)).size());
    EXPECT_EQ(cfg->Live().ChannelFullGrid()->Text(0, kColTime), QStringLiteral("14:05:09"));
    // At least nine blocks in the monitor: three batches of three channels.
    EXPECT_GE(cfg->Monitor().DataRS()->blockCount(), 9);
    EXPECT_EQ(cfg->Monitor().AdrBO(), QStringLiteral("101"));
    EXPECT_EQ(cfg->Monitor().MsgNum(), QStringLiteral("52"));
    EXPECT_TRUE(prompt.errorsOnce.isEmpty() && prompt.errors.isEmpty());
}

// The program's real boxes against a unit in active mode: the answer to "#76 Вкл активный режим"
// opens its box, nobody closes it for a while, and every measurement the unit sends meanwhile
// (far more than the bytes the configurator keeps unread) is in the day files.
TEST_F(EndToEnd, EveryMeasurementSentWhileAnAnswersBoxIsOpenIsInTheDayFiles) {
    // How long the box is left open before the watch closes it.
    constexpr int kHoldMs = 5000;
    UnitsimProcess sim;
    ASSERT_TRUE(sim.Start(portDir.path(), {QStringLiteral("--unpaced"), QStringLiteral("--fixed"), QStringLiteral("--verbose"),
                                           QStringLiteral("--line"), QStringLiteral("COM1"), QStringLiteral("--unit"),
                                           QStringLiteral("101,channels=all,interval=0.05")}))
        << sim.Log().toStdString();
    // Real boxes instead of FakePrompt, so the answer opens a window the watch can find.
    widgets::QtPrompt boxes(QStringLiteral("QV8T"));
    // A separate real line and data folder, so the day files counted below hold only this
    // configurator's measurements.
    const auto realLine = common::CreateQtSerialLine(common::SerialInputQueue::kReadOnArrivalCapacity);
    QTemporaryDir boxData;
    ASSERT_TRUE(boxData.isValid());
    Configurator c(*store, *realLine, boxes, clock, boxData.path());
    ASSERT_FALSE(c.FormCreate());
    ASSERT_TRUE(c.OpenPort(QStringLiteral("COM1")));
    c.SetAdrBOOk(QStringLiteral("101"));

    // The box is closed kHoldMs after it opened, whether it waits for the user or not.
    bool closed = false;
    QTimer watch;
    QElapsedTimer open;
    // Every 20 ms: takes the active modal widget or else OpenOnceBox, starts the clock the first
    // time a box is seen, and closes it once kHoldMs have passed, only once.
    QObject::connect(&watch, &QTimer::timeout, [&] {
        QWidget* box = QApplication::activeModalWidget();
        if (!box) box = boxes.OpenOnceBox();
        if (!box || closed) return;
        if (!open.isValid()) open.start();
        if (open.elapsed() < kHoldMs) return;
        closed = true;
        box->close();
    });
    watch.start(20);
    c.MMActiveRegOnClick();
    // Fails with "no box opened" if no box was closed within kHoldMs plus 5 s.
    ASSERT_TRUE(RunUntil([&] { return closed; }, kHoldMs + 5000)) << "no box opened";
    // The first pause lets frames queued while the box was open be read; active mode is then
    // switched off and the second pause lets the last frames arrive before counting.
    qv8t::test::Pause(300);
    sim.Command("active COM1/101 off");
    qv8t::test::Pause(700);

    // The measurements the simulator sent, by channel (byte 4), from its frame log.
    std::array<int, 8> sentTo{};
    // at + 8 skips "COM1 -> " to the colon, and 9 more characters skip the colon and four hex
    // pairs, so the two characters read are byte 4; & 7 keeps an index 0..7 for the array.
    for (const QByteArray& logLine : sim.Log().split('\n')) {
        const qsizetype at = logLine.indexOf("COM1 -> :6534");
        if (at >= 0) ++sentTo[static_cast<std::size_t>(logLine.mid(at + 8 + 9, 2).toInt(nullptr, 16) & 7)];
    }
    const auto sentBy = [&](int channel) { return sentTo[static_cast<std::size_t>(channel)]; };
    const QString day = boxData.filePath(QStringLiteral("Данные/2026/Март/15/Измерения по каналу %1.mes"));
    int sent = 0;
    for (int ch = 0; ch < 8; ++ch) {
        SCOPED_TRACE(ch);
        // Each channel's file must hold exactly as many lines as frames were sent to it, so no
        // measurement is lost or doubled.
        EXPECT_EQ(DataLines(day.arg(ch + 1)).size(), sentBy(ch));
        sent += sentBy(ch);
    }
    // More than the configurator keeps unread went by while the box was open (131 characters a frame).
    EXPECT_GT(sent * 131, static_cast<int>(kReceiveQueueLimit));
    // The simulator's log says "port buffer full" when the configurator stops reading.
    EXPECT_FALSE(sim.Log().contains("port buffer full")) << "the configurator stopped reading";
}

TEST_F(EndToEnd, QueryModeRoundTheChannelsThenTheUnitFallsSilent) {
    UnitsimProcess sim;
    ASSERT_TRUE(sim.Start(portDir.path(), {QStringLiteral("--unpaced"), QStringLiteral("--fixed"), QStringLiteral("--line"),
                                           QStringLiteral("COM1"), QStringLiteral("--unit"),
                                           QStringLiteral("102,channels=all,form=direct69")}))
        << sim.Log().toStdString();
    ASSERT_TRUE(cfg->TerminalDialogOk({QStringLiteral("COM1"), QStringLiteral("0"), QStringLiteral("2")}));
    cfg->SetAdrBOOk(QStringLiteral("102"));
    // TimerSendCMD52, shortened.
    QObject::connect(cfg.get(), &Configurator::sendCmd52Requested, cfg.get(),
                     [this] { QTimer::singleShot(20, cfg.get(), [this] { cfg->TimerSendCMD52Timer(); }); });
    // Each sendCmd52Requested schedules TimerSendCMD52Timer 20 ms later, so the round over the
    // channels runs quickly.
    cfg->MMQerryRegClick();
    // Waits for row 7, the eighth and last channel, to get a time.
    ASSERT_TRUE(RunUntil([&] { return !SystemRow(*cfg, 7)[kColTime].isEmpty(); }, 8000)) << sim.Log().toStdString();
    // The folder follows the unit's clock, not FakeClock's, since the rows carry the unit's time.
    const QString day = dataDir.filePath(QStringLiteral("Данные/2026/Январь/1/Измерения по каналу %1.mes"));
    for (int r = 0; r < 8; ++r) {
        SCOPED_TRACE(r);
        EXPECT_EQ(SystemRow(*cfg, r)[kColTime], QStringLiteral("12:00:00"));  // the unit's clock
        const QStringList lines = DataLines(day.arg(r + 1));
        ASSERT_FALSE(lines.isEmpty());
        // The first line of each file is the row joined by tabs, with a trailing tab.
        EXPECT_EQ(lines.first(), SystemRow(*cfg, r).join(QLatin1Char('\t')) + QLatin1Char('\t'));
    }
    // Stamped with another day than today: archived, not in the per-channel table.
    EXPECT_EQ(cfg->Live().ChannelFullGrid()->Text(0, kColTime), QString());

    sim.Command("fault COM1/102 silence");
    qv8t::test::Pause(300);
    // The channel being asked when the unit fell silent; calling QerryTimerTimer directly plays
    // the answer time-out at once.
    const int silent = cfg->QueryChannel();
    cfg->QerryTimerTimer();
    EXPECT_EQ(SystemRow(*cfg, silent)[kColSensor], kNoAnswer);
    // After two ticks of TimerTableClear the silent row must be back to its channel name, empty
    // cells and kNoData, with the sensor cell italic.
    cfg->Live().TimerTableClear();
    cfg->Live().TimerTableClear();
    EXPECT_EQ(SystemRow(*cfg, silent),
              (QStringList{QStringLiteral("Канал %1").arg(silent + 1), "", "", "", "", "", "", "", "", kNoData}));
    EXPECT_EQ(cfg->Live().SmallTableInfo()->Style(silent, kColSensor), common::GridModel::kItalic);
}

}  // namespace
}  // namespace qv8t::unitcfg::test
