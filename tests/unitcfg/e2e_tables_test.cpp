// The calibration table, relay and clock dialogs' logic against the unit simulator on a
// pseudo-terminal. Bounded in time.
#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>
#include <QTimer>

#include "configurator.h"
#include "fakes.h"
#include "qv8t/common/serialline.h"
#include "qv8t/common/settingsstore.h"
#include "qv8t/protocol/settingsimage.h"
#include "relaysettings.h"
#include "ticks.h"
#include "schema.h"
#include "setdatetime.h"
#include "settingsfile.h"
#include "support/eventloop.h"
#include "support/programs.h"
#include "tartab.h"

namespace qv8t::unitcfg::test {
namespace {

namespace p = protocol;
using qv8t::test::RunUntil;
using qv8t::test::UnitsimProcess;


// Encodes a table the way it is stored and copies the bytes into a QByteArray, so a table can be
// compared byte for byte with a slice of the simulator's image file or with another encoded table.
QByteArray Image(const p::CalibrationTable& table) {
    const p::CalibrationImage image = p::EncodeCalibrationTable(table);
    return QByteArray(reinterpret_cast<const char*>(image.data()), static_cast<qsizetype>(image.size()));
}

class TablesEndToEnd : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(portDir.isValid() && configDir.isValid() && dataDir.isValid());
        // Sets QV8T_PORT_DIR in this process to the temporary port folder, the same folder each
        // test passes to the simulator when it starts it.
        qputenv("QV8T_PORT_DIR", portDir.path().toLocal8Bit());
        store = std::make_unique<common::SettingsStore>(kRootKey, configDir.path(), common::SettingsStore::NameCase::Insensitive);
        cfg = std::make_unique<Configurator>(*store, *line, prompt, clock, dataDir.path());
        // The fixture requires FormCreate to return false before the settings file and TarTab are
        // built on cfg.
        ASSERT_FALSE(cfg->FormCreate());
        file = std::make_unique<SettingsFile>(cfg->ServiceFolder(), prompt);
        // The lambda reads cfg->AnswerWait() at each call, so an answer wait set later in a test,
        // for example through TerminalDialogOk, is the one TarTab sees.
        tarTab = std::make_unique<TarTab>(cfg->Engine(), *file, [this] { return cfg->AnswerWait(); });
        // TimerSendNextCMD59 and the watch, as the dialog runs them.
        next.setSingleShot(true);
        // next is single-shot with the TimerSendNextCMD59 tick's period; sendNextRequested starts
        // it and its timeout calls TimerSendNextCMD59Timer, so each further block request comes
        // one period after TarTab asks for it.
        next.setInterval(TickOf(Tick::TimerSendNextCMD59).periodMs);
        QObject::connect(&next, &QTimer::timeout, tarTab.get(), &TarTab::TimerSendNextCMD59Timer);
        QObject::connect(tarTab.get(), &TarTab::sendNextRequested, &next, qOverload<>(&QTimer::start));
        QObject::connect(&watch, &QTimer::timeout, tarTab.get(), &TarTab::TimerTarTabWatchTimer);
        // The watch calls TimerTarTabWatchTimer every second for the whole test, as the dialog's
        // own timer does.
        watch.start(1000);
    }
    // Runs the event loop until text is among the information messages shown once, or ms pass;
    // returns false on time-out.
    bool Shown(const QString& text, int ms) {
        return RunUntil([&] { return prompt.informationOnce.contains(text); }, ms);
    }

    QTemporaryDir portDir, configDir, dataDir;
    // Built when the fixture is constructed, ahead of SetUp, because cfg takes it by reference
    // there.
    std::unique_ptr<common::SerialLine> line = common::CreateQtSerialLine(common::SerialInputQueue::kReadOnArrivalCapacity);
    FakePrompt prompt;
    FakeClock clock;
    std::unique_ptr<common::SettingsStore> store;
    // cfg, file and tarTab are declared after the store and line they refer to; members are
    // destroyed in reverse order of declaration, so these three go first.
    std::unique_ptr<Configurator> cfg;
    std::unique_ptr<SettingsFile> file;
    std::unique_ptr<TarTab> tarTab;
    QTimer next, watch;
};

TEST_F(TablesEndToEnd, TableRelaysAndClockAgainstTheSimulator) {
    // The simulator keeps unit 225's memory in this file, which the test reads to see what a write
    // left in the unit.
    const QString simImage = dataDir.filePath(QStringLiteral("unit225.bin"));
    UnitsimProcess sim;
    ASSERT_TRUE(sim.Start(portDir.path(), {QStringLiteral("--unpaced"), QStringLiteral("--fixed"), QStringLiteral("--line"),
                                           QStringLiteral("COM1"), QStringLiteral("--unit"),
                                           QStringLiteral("225,image=") + simImage}))
        << sim.Log().toStdString();
    ASSERT_TRUE(cfg->OpenPort(QStringLiteral("COM1")));
    cfg->SetAdrBOOk(QStringLiteral("225"));
    prompt.answerYes = true;

    // Channel 5's table in litres, written: the simulator's image holds it byte for byte.
    tarTab->SetChannel(4);
    p::CalibrationTable table;
    table.marker = p::kMarkerLitres;
    // Point i gets level i*11 and second value 65535 - i*3, so every point differs from its
    // neighbours (i = 2 gives {22, 65529}) and a point written to the wrong place shows up in the
    // byte comparison below.
    for (std::size_t i = 0; i < p::kCalibrationPointCount; ++i) {
        table.points[i] = {static_cast<std::uint16_t>(i * 11), static_cast<std::uint16_t>(65535 - i * 3)};
    }
    table.points[0].level = 0;
    tarTab->CellsFromTable(table);
    tarTab->SetVolMore65535(false);
    tarTab->btnWriteTarTabClick();
    ASSERT_TRUE(Shown(QStringLiteral("Таблица отправлена в БО"), 10000)) << prompt.errors.join('|').toStdString();
    // The test expects channel index 4's table at 4 × 1408 = 5632 bytes into the image, 1408 bytes
    // long; the file is polled for up to 3 s after the success message rather than read once.
    EXPECT_TRUE(RunUntil([&] { return FileContent(simImage).mid(4 * 1408, 1408) == Image(table); }, 3000));

    // Read back into a cleared dialog.
    tarTab->CellsFromTable(p::CalibrationTable{});
    // The flag is set opposite to what was written, so the check below shows that reading takes
    // the flag from the unit and not from the dialog's previous state.
    tarTab->SetVolMore65535(true);
    tarTab->btnReadTarTabClick();
    ASSERT_TRUE(Shown(QStringLiteral("Тарировочная таблица принята из БО"), 10000));
    const auto read = tarTab->TableFromCells();
    ASSERT_TRUE(read);
    EXPECT_FALSE(tarTab->VolMore65535());
    // Comparing encoded images checks every point and the marker at once.
    EXPECT_EQ(Image(*read), Image(table));
    EXPECT_TRUE(tarTab->CloseVisible());

    prompt.Clear();
    // After the write and read, the signature check must end with kSignatureMatches as the only
    // information message.
    tarTab->btnSignTarTabClick();
    ASSERT_TRUE(RunUntil([&] { return prompt.Count() > 0; }, 3000));
    EXPECT_EQ(prompt.informationOnce, QStringList{kSignatureMatches});

    // Relay #3 on channel 5's maximum, active high.
    RelaySettings relays(cfg->Engine(), *file);
    relays.Open();
    // Grid rows count from 0, so row 2 is relay #3.
    relays.Grid()->SetText(2, RelaySettings::kColAssignment, QStringLiteral("Канал 5 \"Максимум\""));
    relays.btnWriteRelaySettingsClick();
    ASSERT_TRUE(Shown(QStringLiteral("Настройки выходов РЕЛЕ записаны в БО"), 3000));
    // The three bytes at offset 11264 of the image must equal the expected relay bytes; polled
    // like the table above.
    EXPECT_TRUE(RunUntil([&] { return FileContent(simImage).mid(11264, 3) == QByteArray("\x80\x80\xA5", 3); }, 3000));
    relays.btnCancelClick();
    // The read must give back the assignment written, with the active level shown as "Лог 1".
    relays.btnReadRelaySettingsClick();
    ASSERT_TRUE(Shown(QStringLiteral("Настройки выходов РЕЛЕ прочитаны из БО"), 3000));
    EXPECT_EQ(relays.Grid()->Text(2, RelaySettings::kColAssignment), QStringLiteral("Канал 5 \"Максимум\""));
    EXPECT_EQ(relays.Grid()->Text(2, RelaySettings::kColActive), QStringLiteral("Лог 1"));
    prompt.Clear();
    relays.btnReadSignaturesRelaySettingsClick();
    ASSERT_TRUE(RunUntil([&] { return prompt.Count() > 0; }, 3000));
    EXPECT_EQ(prompt.informationOnce, QStringList{kSignatureMatches});

    // The clock: set from the PC (the day before), then read.
    SetDateTime dateTime(cfg->Engine(), clock);
    // The unit time checked at the end is the day before this value, at the same hour.
    clock.now = QDateTime(QDate(2026, 3, 1), QTime(0, 30, 0));
    prompt.Clear();
    dateTime.SetDateTimeClick();
    ASSERT_TRUE(Shown(QStringLiteral("Синхронизация завершена"), 3000));
    dateTime.GetTimeBOClick();
    ASSERT_TRUE(RunUntil([&] { return dateTime.TimeBO() != kNoUnitTime; }, 3000));
    // Only the tens of minutes are checked, so a reading taken a few minutes after setting still
    // passes.
    EXPECT_TRUE(dateTime.TimeBO().startsWith(QStringLiteral("28.02.2026  00:3"))) << dateTime.TimeBO().toStdString();
}

TEST_F(TablesEndToEnd, UnitSilencedMidTransferEndsWithTheMessage) {
    // Paced at 9600 baud: a block answer takes about 0.3 s, so the silence comes half-way.
    UnitsimProcess sim;
    ASSERT_TRUE(sim.Start(portDir.path(), {QStringLiteral("--line"), QStringLiteral("COM1"), QStringLiteral("--unit"),
                                           QStringLiteral("225")}))
        << sim.Log().toStdString();
    // Opens COM1 through the terminal dialog's values rather than OpenPort; without --unpaced the
    // simulator answers at line speed.
    ASSERT_TRUE(cfg->TerminalDialogOk({QStringLiteral("COM1"), QStringLiteral("1"), QStringLiteral("60")}));
    cfg->SetAdrBOOk(QStringLiteral("225"));
    tarTab->Open();
    prompt.Clear();
    tarTab->btnReadTarTabClick();
    // The silence is injected only once at least three blocks have passed, so the error comes in
    // the middle of the transfer.
    ASSERT_TRUE(RunUntil([&] { return tarTab->TransferPosition() >= 3; }, 5000)) << prompt.errors.join('|').toStdString();
    sim.Command("fault COM1/225 silence");
    ASSERT_TRUE(RunUntil([&] { return !prompt.errors.isEmpty(); }, 6000));
    // The message starts with this prefix and goes on with the count of blocks passed.
    EXPECT_TRUE(prompt.errors[0].startsWith(QStringLiteral("ЖТР не отвечает. Чтение таблицы прервано: передано блоков ")));
    EXPECT_FALSE(tarTab->TransferVisible());
    EXPECT_TRUE(tarTab->CloseVisible());
    // No question is asked: the error alone ends the read.
    EXPECT_TRUE(prompt.questionsOnce.isEmpty());
}

}  // namespace
}  // namespace qv8t::unitcfg::test
