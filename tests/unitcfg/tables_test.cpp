// The calibration tables, relay outputs and unit clock dialogs' logic on a fake port.
#include <QFile>
#include <QSignalSpy>
#include <QLocale>
#include <QProcess>
#include <QTemporaryDir>
#include <clocale>
#include <cstdlib>

#include "harness.h"
#include "qv8t/protocol/commands.h"
#include "qv8t/protocol/crc16.h"
#include "qv8t/protocol/settingsimage.h"
#include "relaysettings.h"
#include "setdatetime.h"
#include "settingsfile.h"
#include "tartab.h"
#include "ui/trelaysettingsform.h"
#include "ui/tsetdatetimeform.h"
#include "ui/ttartabform.h"

#include <QApplication>
#include <QCheckBox>
#include <QFileDialog>
#include <QListView>
#include <QTimer>
#include <QComboBox>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTableView>

namespace qv8t::unitcfg::test {
namespace {

namespace p = protocol;
using B = p::Bytes;


// Tests the calibration-table, relay-output and unit-clock logic, and the dialogs built over them,
// against the harness's fake serial line, fake clock and prompt recorder. The fixture builds one
// SettingsFile over the service folder and hands it to TarTab and RelaySettings, while SetDateTime
// reads the fake clock; each test starts the configurator on COM1 with unit 101 before using them.
// CalibrationUnit puts a simulated unit at the far end of the line: it stores written 128-byte
// blocks in `unitImage`, answers block reads from it and signs it, so write, read and signature
// can be checked end to end. Signature frames end with the CRC high byte, then the low byte, after
// the address, the command code and any head bytes.
B Signature(std::uint8_t address, std::uint8_t code, std::initializer_list<std::uint8_t> head, std::uint16_t crc) {
    B out{address, code};
    for (std::uint8_t b : head) out.push_back(b);
    out.push_back(static_cast<std::uint8_t>(crc >> 8));
    out.push_back(static_cast<std::uint8_t>(crc));
    return out;
}

class TablesTest : public ConfiguratorTest {
protected:
    // The TarTab's answer-wait callable reads cfg->AnswerWait() each time it is called, so
    // terminal settings applied later in a test take effect. Because the "next block" connection
    // is queued, each further request is posted as an event and goes out only when events are
    // processed, which is why tests call Settle after starting a transfer.
    void SetUp() override {
        ConfiguratorTest::SetUp();
        file = std::make_unique<SettingsFile>(cfg->ServiceFolder(), prompt);
        tarTab = std::make_unique<TarTab>(cfg->Engine(), *file, [this] { return cfg->AnswerWait(); });
        relays = std::make_unique<RelaySettings>(cfg->Engine(), *file);
        dateTime = std::make_unique<SetDateTime>(cfg->Engine(), clock);
        // TimerSendNextCMD59 fires at once.
        QObject::connect(tarTab.get(), &TarTab::sendNextRequested, tarTab.get(), &TarTab::TimerSendNextCMD59Timer,
                         Qt::QueuedConnection);
    }
    // Runs the queued "next block" sends until nothing more happens.
    void Settle() {
        // Fifty rounds of event processing give every queued send of an eleven-block transfer its
        // turn with rounds to spare; a transfer that ends early just leaves the remaining rounds
        // idle.
        for (int i = 0; i < 50; ++i) QCoreApplication::processEvents();
    }
    // Reads back the whole settings file that SettingsFile keeps for the given unit address.
    QByteArray FileBytes(int address) { return FileContent(file->FilePath(address)); }
    // A unit that keeps calibration tables in `unitImage` and answers 59, 60, 61 from `address`,
    // falling silent after `silentAfter` blocks.
    void CalibrationUnit(std::uint8_t address) {
        // One write to the line may carry several requests; each gets its own answer frame, and
        // the frames are concatenated into one reply. With `silentAfter` at -1 the unit answers
        // everything, since `answered` starts at 0 and only grows.
        line.unit = [this, address](const QByteArray& w) {
            QByteArray out;
            for (const B& r : Requests(w)) {
                // The transfer label is recorded once per distinct value, so a whole write shows
                // up as the single entry "Запись".
                if (!actions.contains(tarTab->ActionName())) actions << tarTab->ActionName();
                // Once the limit is reached, requests are dropped without counting, so `answered`
                // stays equal to it and the unit stays silent for the rest of the transfer.
                if (answered == silentAfter) continue;
                // Byte 2 is the channel and byte 3 the 1-based block number; block k covers bytes
                // (k-1)·128 onward of the channel's table, so block 11 runs from 1280 to 1408.
                const std::size_t c = r[2];
                if (r[1] == 59) {
                    // Command 59 is a block write: the 128 data bytes after the 4-byte head go
                    // into the image, and the reply echoes only the head.
                    std::copy(r.begin() + 4, r.end(), unitImage.begin() + static_cast<std::ptrdiff_t>(p::CalibrationTableOffset(c) + (r[3] - 1u) * 128));
                    out += Frame({address, 59, r[2], r[3]});
                } else if (r[1] == 60) {
                    // Command 60 is a block read: the reply is the head followed by that block's
                    // 128 image bytes.
                    B a{address, 60, r[2], r[3]};
                    const auto at = unitImage.begin() + static_cast<std::ptrdiff_t>(p::CalibrationTableOffset(c) + (r[3] - 1u) * 128);
                    a.insert(a.end(), at, at + 128);
                    out += Frame(a);
                } else if (r[1] == 61) {
                    // Command 61 signs a whole channel: the stored table is decoded and the
                    // CRC-16/ARC of its signature image is returned after the channel byte, so a
                    // signature check matches only when the screen's table gives the same
                    // signature image.
                    const auto table = p::DecodeCalibrationTable(p::ByteView(unitImage).subspan(p::CalibrationTableOffset(c), p::kCalibrationTableSize));
                    out += Frame(Signature(address, 61, {r[2]}, p::Crc16Arc(p::CalibrationSignatureImage(table))));
                }
                ++answered;
            }
            return out;
        };
    }
    // Column 1 holds a point's level and column 2 its volume; rows 0..351 are the 352 points.
    QString Cell(int row, int col) { return tarTab->Table()->Text(row, col); }
    void SetCell(int row, int col, const QString& text) { tarTab->Table()->SetText(row, col, text); }
    // Each call writes a new file, t1.txt, t2.txt and so on, in the temporary folder, with lines
    // joined by CRLF, a final CRLF, and Latin-1 encoding.
    QString WriteText(const QStringList& lines) {
        const QString path = texts.filePath(QStringLiteral("t%1.txt").arg(++textFiles));
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(lines.join(QStringLiteral("\r\n")).toLatin1() + "\r\n");
        return path;
    }

    std::unique_ptr<SettingsFile> file;
    std::unique_ptr<TarTab> tarTab;
    std::unique_ptr<RelaySettings> relays;
    std::unique_ptr<SetDateTime> dateTime;
    // The simulated unit's memory, starting from the default settings image; tests set its bytes
    // directly to change what the unit reports.
    p::SettingsImage unitImage = p::DefaultSettingsImage();
    // Counts requests answered by CalibrationUnit; tests that loop reset it before each transfer.
    int answered = 0;
    // Number of answered requests after which the unit stops replying; -1 never matches.
    int silentAfter = -1;
    QStringList actions;  // the transfer display's label as each request went out
    QTemporaryDir texts;
    // Counter that makes each WriteText file name unique.
    int textFiles = 0;
};

// ---- Clock ----------------------------------------------------------------------------------

TEST_F(TablesTest, SynchronisingSendsTheDayBeforeWithThePCsTimeOfDay) {
    StartOnCom1(QStringLiteral("101"));
    // Each case expects the date of the day before `now`, with now's time of day: 1 March 2024 at
    // 00:30 gives 29 February (a leap year), year byte 24; 1 March 2026 gives 28 February; 1
    // January 2027 gives 31 December with year byte 26, the previous year.
    struct Case {
        QDateTime now;
        B payload;  // second, minute, hour, day, month, year - 2000, 0, 0
    };
    const Case cases[] = {
        {QDateTime(QDate(2024, 3, 1), QTime(0, 30, 0)), {0, 30, 0, 29, 2, 24, 0, 0}},
        {QDateTime(QDate(2026, 3, 1), QTime(0, 30, 15)), {15, 30, 0, 28, 2, 26, 0, 0}},
        {QDateTime(QDate(2027, 1, 1), QTime(23, 59, 59)), {59, 59, 23, 31, 12, 26, 0, 0}},
    };
    for (const Case& c : cases) {
        clock.now = c.now;
        dateTime->SetDateTimeClick();
        // Command 77 to unit 101 followed by the eight payload bytes; each click must send exactly
        // one request.
        B expected{101, 77};
        expected.insert(expected.end(), c.payload.begin(), c.payload.end());
        EXPECT_EQ(Requests(line.TakeWritten()), std::vector<B>{expected}) << c.now.toString().toStdString();
    }
    // One acknowledgement of command 77 after the three requests brings exactly one
    // "synchronisation finished" message.
    line.Arrive(Frame({101, 77}));
    EXPECT_EQ(prompt.informationOnce, QStringList{QStringLiteral("Синхронизация завершена")});
}

TEST_F(TablesTest, UnitClockIsAskedOnlyWhileTheBoxIsChecked) {
    StartOnCom1(QStringLiteral("101"));
    // Before any answer the unit's time field shows a placeholder mask.
    EXPECT_EQ(dateTime->TimeBO(), QStringLiteral("________        __:__:__"));
    dateTime->Open();
    EXPECT_TRUE(dateTime->CheckTimeBO());
    dateTime->DateTimeTimerTimer();
    EXPECT_EQ(line.TakeWritten(), Frame({101, 78}));
    // The answer's bytes run second, minute, hour, day, month, year - 2000, so 5, 7, 9, 3, 4, 12
    // is shown as 03.04.2012 09:07:05.
    line.Arrive(Frame({101, 78, 5, 7, 9, 3, 4, 12}));
    EXPECT_EQ(dateTime->TimeBO(), QStringLiteral("03.04.2012  09:07:05"));
    EXPECT_EQ(dateTime->PCTime(), QStringLiteral("15.03.2026 14:05:09"));

    // Closed: the unit is no longer asked, the PC clock goes on.
    dateTime->Close();
    clock.now = clock.now.addSecs(1);
    dateTime->DateTimeTimerTimer();
    EXPECT_TRUE(line.TakeWritten().isEmpty());
    EXPECT_EQ(dateTime->PCTime(), QStringLiteral("15.03.2026 14:05:10"));
    // The explicit button still asks the unit while the box is cleared, and it raises no prompt.
    dateTime->GetTimeBOClick();
    EXPECT_EQ(line.TakeWritten(), Frame({101, 78}));
    EXPECT_EQ(prompt.Count(), 0);
}

// ---- Relays ---------------------------------------------------------------------------------

TEST_F(TablesTest, RelayBytesAndTheirTexts) {
    StartOnCom1(QStringLiteral("101"));
    // The assignment pick list holds 29 texts.
    EXPECT_EQ(RelaySettings::AssignmentTexts().size(), 29);
    relays->Open();  // the default file: not used, "Лог 1"
    EXPECT_EQ(relays->Grid()->Text(0, RelaySettings::kColAssignment), QStringLiteral("Не используется."));
    EXPECT_EQ(relays->Grid()->Text(7, RelaySettings::kColActive), QStringLiteral("Лог 1"));
    // Only row 2's assignment changes from "unused", giving 0xA5 in third place; row 3 stays
    // unused but set to "Лог 0" becomes 0x00 where the other defaults are 0x80.
    relays->Grid()->SetText(2, RelaySettings::kColAssignment, QStringLiteral("Канал 5 \"Максимум\""));
    relays->Grid()->SetText(2, RelaySettings::kColActive, QStringLiteral("Лог 1"));
    relays->Grid()->SetText(3, RelaySettings::kColActive, QStringLiteral("Лог 0"));
    const auto block = relays->BlockFromTable();
    ASSERT_TRUE(block);
    EXPECT_EQ(*block, (p::RelayBlock{0x80, 0x80, 0xA5, 0x00, 0x80, 0x80, 0x80, 0x80}));

    struct Case {
        std::uint8_t byte;
        QString assignment, active;
    };
    // Each case repeats one byte across all eight relays and checks the two texts shown for relay
    // 0.
    const Case cases[] = {
        {0x45, QStringLiteral("Минимум по любому каналу"), QStringLiteral("Лог 0")},
        {0x8F, QStringLiteral("Не используется."), QStringLiteral("Лог 1")},
        {0x18, QStringLiteral("Канал 8 \"Авар. максимум\""), QStringLiteral("Лог 0")},
        {0xF3, QStringLiteral("Максимум по любому каналу (длительность срабатывания 5сек)"), QStringLiteral("Лог 1")},
    };
    for (const Case& c : cases) {
        const B bytes(8, c.byte);
        relays->TableFromBlock(bytes);
        EXPECT_EQ(relays->Grid()->Text(0, RelaySettings::kColAssignment), c.assignment) << int(c.byte);
        EXPECT_EQ(relays->Grid()->Text(0, RelaySettings::kColActive), c.active) << int(c.byte);
    }
}

TEST_F(TablesTest, RelayWriteReadSignatureAndClose) {
    StartOnCom1(QStringLiteral("101"));
    relays->Open();
    prompt.Clear();
    // Clears the prompts and writes made by Open, so each step below sees only its own.
    line.TakeWritten();

    // No to the question: nothing.
    relays->btnWriteRelaySettingsClick();
    EXPECT_EQ(prompt.questions, QStringList{QStringLiteral("Записать настройки РЕЛЕ в БО?")});
    EXPECT_TRUE(line.TakeWritten().isEmpty());

    prompt.answerYes = true;
    relays->Grid()->SetText(0, RelaySettings::kColAssignment, QStringLiteral("Канал 1 \"Минимум\""));
    relays->btnWriteRelaySettingsClick();
    // Command 68 carries the eight relay bytes; row 0 set to "Канал 1 \"Минимум\"" gives 0xB1 with
    // the rest at 0x80.
    EXPECT_EQ(line.TakeWritten(), Frame({101, 68, 0xB1, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80}));
    // The same block is stored in unit 101's file at 11264 (8 × 1408), with 0xFF in the byte after
    // it.
    EXPECT_EQ(FileBytes(101).mid(11264, 9), QByteArray("\xB1\x80\x80\x80\x80\x80\x80\x80\xFF", 9));
    // The unit's acknowledgement of command 68 brings the "written" message.
    line.Arrive(Frame({101, 68}));
    EXPECT_EQ(prompt.informationOnce.back(), QStringLiteral("Настройки выходов РЕЛЕ записаны в БО"));

    // Read: Yes stores the unit's block in the answering unit's file; No brings the file back.
    prompt.Clear();
    relays->btnReadRelaySettingsClick();
    EXPECT_EQ(line.TakeWritten(), Frame({101, 69}));
    line.Arrive(Frame({102, 69, 0x45, 0x8F, 0, 0, 0, 0, 0, 0}));
    EXPECT_EQ(prompt.informationOnce, QStringList{QStringLiteral("Настройки выходов РЕЛЕ прочитаны из БО")});
    EXPECT_EQ(prompt.questionsOnce.back(), QStringLiteral("Сохранить настройки в файле?"));
    // The block of the table shown is saved, as a write would send it, not the answer's bytes.
    EXPECT_EQ(relays->Grid()->Text(0, RelaySettings::kColAssignment), QStringLiteral("Минимум по любому каналу"));
    // The answer's first byte 0x45 shows as "Минимум по любому каналу", which writes as 0x40, and
    // its second byte 0x8F is stored as 0x80, the "unused, Лог 1" value the table gives.
    EXPECT_EQ(FileBytes(102).mid(11264, 9), QByteArray("\x40\x80\0\0\0\0\0\0\xFF", 9));
    prompt.answerYes = false;
    // With No, the grid returns to unit 101's file, which still holds the earlier write, so row 0
    // shows "Канал 1 \"Минимум\"" despite the answer's 0x22.
    line.Arrive(Frame({101, 69, 0x22, 0x8F, 0, 0, 0, 0, 0, 0}));
    EXPECT_EQ(relays->Grid()->Text(0, RelaySettings::kColAssignment), QStringLiteral("Канал 1 \"Минимум\""));

    // Signature of the table on screen.
    relays->btnReadSignaturesRelaySettingsClick();
    EXPECT_EQ(line.TakeWritten(), Frame({101, 70}));
    prompt.Clear();
    // The matching signature is the CRC-16/ARC of the eight bytes written above, which is still
    // the table on screen.
    line.Arrive(Frame(Signature(101, 70, {}, p::Crc16Arc(B{0xB1, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80}))));
    EXPECT_EQ(prompt.informationOnce, QStringList{kSignatureMatches});

    // "Закрыть" empties the table; a table with empty cells is refused, not sent.
    relays->btnCancelClick();
    EXPECT_TRUE(relays->Grid()->Text(4, RelaySettings::kColAssignment).isEmpty());
    // After closing, the empty table makes the signature button raise one error and send nothing;
    // Open then reloads the file's block.
    relays->btnReadSignaturesRelaySettingsClick();
    EXPECT_EQ(prompt.errors.size(), 1);
    EXPECT_TRUE(line.TakeWritten().isEmpty());
    relays->Open();
    EXPECT_EQ(relays->Grid()->Text(0, RelaySettings::kColAssignment), QStringLiteral("Канал 1 \"Минимум\""));
}

// ---- Calibration: file, cells, transfers ----------------------------------------------------

TEST_F(TablesTest, CalibrationOpensWithTheFilesTableAndItsUnit) {
    StartOnCom1(QStringLiteral("101"));
    tarTab->Open();  // the default: tens of litres
    // The default file's table is in tens of litres, so the box starts checked.
    EXPECT_TRUE(tarTab->VolMore65535());
    EXPECT_EQ(tarTab->Table()->headerData(2, Qt::Horizontal, Qt::DisplayRole).toString(), QStringLiteral("Объем, x10л"));
    EXPECT_EQ(Cell(0, 1), QStringLiteral("0"));
    EXPECT_EQ(Cell(1, 1), QStringLiteral("10"));
    // Row 351 is point 352; the default top point has level 3400 and volume 20241.
    EXPECT_EQ(Cell(351, 1), QStringLiteral("3400"));
    EXPECT_EQ(Cell(351, 2), QStringLiteral("20241"));
    // Clicking the box changes the heading only.
    tarTab->SetVolMore65535(false);
    EXPECT_EQ(tarTab->Table()->headerData(2, Qt::Horizontal, Qt::DisplayRole).toString(), QStringLiteral("Объем, л"));
    EXPECT_EQ(Cell(351, 2), QStringLiteral("20241"));
}

TEST_F(TablesTest, WriteSendsElevenBlocksWithTheMarkerAndReadBringsThemBack) {
    StartOnCom1(QStringLiteral("101"));
    CalibrationUnit(101);
    tarTab->SetChannel(2);  // channel 3
    prompt.Clear();
    // Levels rise by 7 per row and volumes run from 60000 to 60351, all within 16 bits.
    for (int r = 0; r < 352; ++r) {
        SetCell(r, 1, QString::number(r * 7));
        SetCell(r, 2, QString::number(60000 + r));
    }
    SetCell(0, 1, QStringLiteral("555"));  // point 1 carries the marker whatever its level cell says
    tarTab->SetVolMore65535(false);
    tarTab->btnWriteTarTabClick();
    // While blocks are outstanding the close button is hidden.
    EXPECT_FALSE(tarTab->CloseVisible());
    Settle();
    EXPECT_EQ(actions, QStringList{QStringLiteral("Запись")});
    const auto requests = Requests(line.TakeWritten());
    // Eleven requests of a 4-byte head and 128 data bytes carry the 352 points at 4 bytes each, 32
    // points per block.
    ASSERT_EQ(requests.size(), 11u);
    for (std::size_t k = 0; k < 11; ++k) {
        // The zero-based channel index 2 goes out as channel byte 3, and blocks are numbered 1 to
        // 11.
        EXPECT_EQ(requests[k][2], 3);
        EXPECT_EQ(requests[k][3], k + 1);
        EXPECT_EQ(requests[k].size(), 4u + 128);
    }
    // Point 1's level slot holds the marker, here 1000 for litres, instead of the 555 typed in its
    // cell.
    EXPECT_EQ(p::ReadU16(requests[0], 4), 1000);  // litres
    // Block 11's last point sits at offset 4 + 31·4 and is row 10·32 + 31 = 351, whose level is
    // 351·7 = 2457.
    EXPECT_EQ(p::ReadU16(requests[10], 4 + 31 * 4), 351 * 7);
    EXPECT_EQ(prompt.informationOnce, QStringList{QStringLiteral("Таблица отправлена в БО")});
    EXPECT_FALSE(tarTab->TransferVisible());
    EXPECT_TRUE(tarTab->CloseVisible());
    // The file took the table first, in channel 3's place.
    const QByteArray image(reinterpret_cast<const char*>(unitImage.data() + 2 * 1408), 1408);
    EXPECT_EQ(FileBytes(101).mid(2 * 1408, 1408), image);

    // Read back into a cleared dialog, the unit's table in tens of litres this time.
    unitImage[2 * 1408 + 1] = 100;
    unitImage[2 * 1408] = 0;
    // Blank cells make sure every value shown afterwards came from the read.
    for (int r = 0; r < 352; ++r) {
        SetCell(r, 1, QString());
        SetCell(r, 2, QString());
    }
    prompt.answerYes = true;
    actions.clear();
    tarTab->btnReadTarTabClick();
    Settle();
    EXPECT_EQ(actions, QStringList{QStringLiteral("Чтение")});
    EXPECT_EQ(Requests(line.TakeWritten()).size(), 11u);
    EXPECT_EQ(prompt.informationOnce.back(), QStringLiteral("Тарировочная таблица принята из БО"));
    EXPECT_EQ(prompt.questionsOnce.back(), QStringLiteral("Сохранить таблицу в файле настроек?"));
    // Marker 100 switched the box to tens of litres, and point 1's level comes back as 0 rather
    // than the marker.
    EXPECT_TRUE(tarTab->VolMore65535());
    EXPECT_EQ(Cell(0, 1), QStringLiteral("0"));
    EXPECT_EQ(Cell(0, 2), QStringLiteral("60000"));
    EXPECT_EQ(Cell(351, 1), QString::number(351 * 7));
    EXPECT_EQ(Cell(351, 2), QStringLiteral("60351"));
    EXPECT_EQ(FileBytes(101).mid(2 * 1408, 2), QByteArray("\0\x64", 2));  // Yes: the marker 100 stored
    EXPECT_TRUE(tarTab->CloseVisible());

    // No: the file's table comes back.
    prompt.answerYes = false;
    // The unit's marker becomes 0x03E8 = 1000, and point 2's volume, 60001 = 0xEA61, gets low byte
    // 1; answering No restores the file's table, so the box stays checked and the cell shows
    // 60001.
    unitImage[2 * 1408 + 1] = 0xE8;
    unitImage[2 * 1408] = 0x03;
    unitImage[2 * 1408 + 7] = 1;  // point 2's volume
    tarTab->btnReadTarTabClick();
    Settle();
    line.TakeWritten();
    EXPECT_TRUE(tarTab->VolMore65535());
    EXPECT_EQ(Cell(1, 2), QStringLiteral("60001"));

    // Signature: the unit's table agrees, point 1's volume aside.
    prompt.Clear();
    // Low byte 0x61 restores point 2's volume to 60001 and the marker goes back to 100, so unit
    // and screen now differ only in point 1's volume: 12345 on screen and low byte 0x99 in the
    // unit.
    unitImage[2 * 1408 + 7] = 0x61;
    unitImage[2 * 1408 + 1] = 100;
    unitImage[2 * 1408] = 0;
    SetCell(0, 2, QStringLiteral("12345"));
    unitImage[2 * 1408 + 3] = 0x99;
    tarTab->btnSignTarTabClick();
    // Command 61 carries only the channel number.
    EXPECT_EQ(Requests(line.TakeWritten()), std::vector<B>{B({101, 61, 3})});
    EXPECT_EQ(prompt.informationOnce, QStringList{kSignatureMatches});
}

TEST_F(TablesTest, ReadTakesOnlyTheBlockAskedFor) {
    StartOnCom1(QStringLiteral("101"));
    tarTab->Open();
    const QString lastBefore = Cell(351, 2);
    // block(k) gives every point of block k level k and a volume equal to its index in the block,
    // so each cell shows which block and place it came from.
    const auto block = [](std::uint8_t k) {
        B a{101, 60, 1, k};
        for (int i = 0; i < 32; ++i) a.insert(a.end(), {0, static_cast<std::uint8_t>(k), 0, static_cast<std::uint8_t>(i)});
        return Frame(a);
    };
    prompt.holdQuestions = true;
    tarTab->btnReadTarTabClick();
    line.TakeWritten();
    // Block 11 (or 200) answering the request for block 1: no rows filled, nothing asked next.
    for (std::uint8_t k : {11, 200, 2}) line.Arrive(block(k));
    EXPECT_TRUE(line.TakeWritten().isEmpty());
    // The stray blocks leave the transfer position at 0.
    EXPECT_EQ(tarTab->TransferPosition(), 0);
    EXPECT_EQ(Cell(351, 2), lastBefore);
    // Each block k arrives twice: the first advances the transfer and triggers the request for k +
    // 1, the duplicate is ignored, so ten requests follow, for blocks 2 to 11.
    for (std::uint8_t k = 1; k <= 11; ++k) {
        line.Arrive(block(k));
        if (k < 11) line.Arrive(block(k));  // the same block again is no longer the one asked for
    }
    EXPECT_EQ(Requests(line.TakeWritten()).size(), 10u);
    EXPECT_EQ(prompt.informationOnce, QStringList{QStringLiteral("Тарировочная таблица принята из БО")});
    EXPECT_EQ(Cell(32, 1), QStringLiteral("2"));  // block 2's first point in row 33
    // Row 351 is block 11's point 31, so its volume is 31.
    EXPECT_EQ(Cell(351, 2), QStringLiteral("31"));
}

TEST_F(TablesTest, SignatureLeavesPointOnesVolumeOut) {
    StartOnCom1(QStringLiteral("101"));
    tarTab->Open();
    prompt.Clear();
    SetCell(0, 2, QStringLiteral("4321"));
    tarTab->btnSignTarTabClick();
    // Command 61 for channel 1, the channel selected after Open.
    EXPECT_EQ(line.TakeWritten(), Frame({101, 61, 1}));
    // The image by hand: marker 100, then 0 for point 1's volume, then points 2..352.
    const p::CalibrationImage defaults = p::EncodeCalibrationTable(p::DefaultCalibrationTable());
    B image(defaults.begin(), defaults.end());
    // Zeroing bytes 2 and 3 clears point 1's volume, so the screen's 4321 must be left out for the
    // signatures to match.
    image[2] = image[3] = 0;
    line.Arrive(Frame(Signature(101, 61, {1}, p::Crc16Arc(image))));
    EXPECT_EQ(prompt.informationOnce, QStringList{kSignatureMatches});
}

TEST_F(TablesTest, CellsThatAreNoWholeNumberOf16BitsAreRefusedAndNothingIsSavedOrSent) {
    StartOnCom1(QStringLiteral("101"));
    tarTab->Open();
    const QByteArray file0 = FileBytes(101);
    const QString text = texts.filePath(QStringLiteral("out.txt"));
    prompt.Clear();
    prompt.answerYes = true;
    struct Case {
        int row, col;
        QString text, column;
    };
    // The cases are a value above 16 bits, a negative, a decimal comma, letters and an empty cell;
    // the message's row is 1-based, so index 199 appears as row 200.
    const Case cases[] = {
        {199, 2, QStringLiteral("65536"), QStringLiteral("Объем, x10л")},
        {0, 1, QStringLiteral("-1"), QStringLiteral("Уровень, мм")},
        {351, 2, QStringLiteral("1,5"), QStringLiteral("Объем, x10л")},
        {10, 1, QStringLiteral("abc"), QStringLiteral("Уровень, мм")},
        {10, 1, QString(), QStringLiteral("Уровень, мм")},
    };
    for (const Case& c : cases) {
        const QString old = Cell(c.row, c.col);
        SetCell(c.row, c.col, c.text);
        // Write, signature and text save each check the cells first and each report the same
        // message, which makes three errors.
        tarTab->btnWriteTarTabClick();
        tarTab->btnSignTarTabClick();
        tarTab->bntSaveTarTabToTXTClick(text);
        const QString message = QStringLiteral("Значение «%1» в строке %2, столбец «%3», недопустимо: разрешено целое число от 0 до 65535.")
                                    .arg(c.text)
                                    .arg(c.row + 1)
                                    .arg(c.column);
        EXPECT_EQ(prompt.errors, (QStringList{message, message, message}));
        EXPECT_TRUE(line.TakeWritten().isEmpty());
        EXPECT_EQ(FileBytes(101), file0);
        EXPECT_FALSE(QFile::exists(text));
        EXPECT_FALSE(tarTab->TransferVisible());
        // Putting the old value back keeps the next case's only bad cell its own.
        SetCell(c.row, c.col, old);
        prompt.Clear();
    }
}

TEST_F(TablesTest, RefusedWriteEndsATableTransferAtOnce) {
    StartOnCom1(QStringLiteral("101"));
    CalibrationUnit(101);
    tarTab->Open();
    for (bool writing : {true, false}) {
        // The expected error reports `accepted` blocks passed out of 11, for writes and reads
        // alike, with no success message.
        for (int accepted : {0, 4}) {
            SCOPED_TRACE(QStringLiteral("%1 after %2").arg(writing ? "write" : "read").arg(accepted).toStdString());
            answered = 0;
            prompt.Clear();
            line.acceptWrites = accepted;
            if (writing) {
                tarTab->btnWriteTarTabClick();
            } else {
                tarTab->btnReadTarTabClick();
            }
            Settle();
            EXPECT_FALSE(tarTab->TransferVisible());
            EXPECT_TRUE(tarTab->CloseVisible());
            EXPECT_EQ(tarTab->Running(), TarTab::Mode::None);
            // The message may come through either error kind, but exactly one must appear in
            // total.
            EXPECT_EQ(prompt.errors + prompt.errorsOnce,
                      QStringList{QStringLiteral("Запрос в ЖТР не отправлен. %1: передано блоков %2 из 11.")
                                      .arg(writing ? QStringLiteral("Запись таблицы прервана") : QStringLiteral("Чтение таблицы прервано"))
                                      .arg(accepted)});
            EXPECT_TRUE(prompt.informationOnce.isEmpty());
            line.acceptWrites = -1;
        }
    }
}

TEST_F(TablesTest, SilentUnitEndsATableTransferAfterTheAnswerWait) {
    StartOnCom1(QStringLiteral("101"));
    // Terminal settings applied through the dialog; the answer-wait callable from SetUp reads what
    // they set.
    ASSERT_TRUE(cfg->TerminalDialogOk({QStringLiteral("COM1"), QStringLiteral("2"), QStringLiteral("60")}));
    CalibrationUnit(101);
    tarTab->Open();
    for (bool writing : {true, false}) {
        SCOPED_TRACE(writing ? "write" : "read");
        answered = 0;
        // The unit answers four blocks and then goes silent, so the transfer stops at position 4.
        silentAfter = 4;
        prompt.Clear();
        if (writing) {
            tarTab->btnWriteTarTabClick();
        } else {
            tarTab->btnReadTarTabClick();
        }
        Settle();
        EXPECT_EQ(tarTab->TransferPosition(), 4);
        // The first two watch ticks leave the transfer running; the third ends it with the "no
        // answer" error and no save question.
        tarTab->TimerTarTabWatchTimer();
        tarTab->TimerTarTabWatchTimer();
        EXPECT_TRUE(tarTab->TransferVisible());
        tarTab->TimerTarTabWatchTimer();
        EXPECT_FALSE(tarTab->TransferVisible());
        EXPECT_TRUE(tarTab->CloseVisible());
        EXPECT_EQ(prompt.errors, QStringList{QStringLiteral("ЖТР не отвечает. %1: передано блоков 4 из 11.")
                                                 .arg(writing ? QStringLiteral("Запись таблицы прервана")
                                                              : QStringLiteral("Чтение таблицы прервано"))});
        EXPECT_TRUE(prompt.questionsOnce.isEmpty());
        // A late answer changes nothing.
        line.Arrive(Frame({101, 59, 1, 5}));
        EXPECT_EQ(prompt.informationOnce.size(), 0);
    }
}

// ---- Calibration: text files ----------------------------------------------------------------

TEST_F(TablesTest, TextFileWrittenUpToTheFirstRepeatedLevel) {
    StartOnCom1(QStringLiteral("101"));
    tarTab->Open();
    // From row 199 on, every row repeats level 995 and volume 598, so the file ends after row 200,
    // the first repeated level.
    for (int r = 0; r < 352; ++r) {
        SetCell(r, 1, QString::number(std::min(r, 199) * 5));
        SetCell(r, 2, QString::number(std::min(r, 199) * 3 + 1));
    }
    const QString path = texts.filePath(QStringLiteral("table.txt"));
    // The same path is written first in tens of litres, then in litres, where the file already
    // exists.
    for (bool tens : {true, false}) {
        tarTab->SetVolMore65535(tens);
        prompt.Clear();
        prompt.answerYes = true;
        tarTab->bntSaveTarTabToTXTClick(path);
        EXPECT_EQ(prompt.questions.size(), tens ? 0 : 1);  // the second time the file exists
        EXPECT_EQ(prompt.information, QStringList{QStringLiteral("Таблица сохранена в файл ") + path});
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        const QList<QByteArray> lines = f.readAll().split('\n');
        ASSERT_EQ(lines.size(), 1 + 200 + 1 + 1);  // first line, rows 1..200, "-", and the end of the last line
        // The first line repeats the top point written: level 995 and volume 598 in m3, 5.98 for
        // tens of litres (598 × 10 l) or 0.598 for litres; row 1's volume 1 becomes 0.01 or 0.001.
        EXPECT_EQ(lines[0], tens ? QByteArray("995\t5.98\r") : QByteArray("995\t0.598\r"));
        EXPECT_EQ(lines[1], tens ? QByteArray("0\t0.01\r") : QByteArray("0\t0.001\r"));
        EXPECT_EQ(lines[200], tens ? QByteArray("995\t5.98\r") : QByteArray("995\t0.598\r"));
        EXPECT_EQ(lines[201], QByteArray("-\r"));
        EXPECT_EQ(lines[202], QByteArray());
    }
    // No to overwriting leaves the file.
    prompt.answerYes = false;
    prompt.Clear();
    tarTab->bntSaveTarTabToTXTClick(path);
    EXPECT_TRUE(prompt.information.isEmpty());
}

TEST_F(TablesTest, TextFilesRead) {
    StartOnCom1(QStringLiteral("101"));
    tarTab->Open();
    // Point i has level i·10 and volume i·0.15 m3, so point 351 is level 3510 and 52.65 m3.
    const auto points = [](int from, int count) {
        QStringList out;
        for (int i = from; i < from + count; ++i) out << QStringLiteral("%1\t%2").arg(i * 10).arg(i * 0.15);
        return out;
    };
    struct Case {
        const char* name;
        QStringList lines;
        bool tens;
        int lastRow;        // row (1-based) of the last point read; the rest repeat it
        int lastLevel;
        QString lastVolume;
        int dropped;
    };
    // The test expects the first line to pick the unit: 65.5 loads as litres and 65.51 as tens of
    // litres, so 52.65 m3 lands as 52650 or 5265. Short files fill the rest with their last point
    // (8 points: level 70, 1.05 m3 = 1050 l), and the 400-point file keeps 352 and reports 48
    // dropped.
    const Case cases[] = {
        {"65.5 is litres", QStringList{QStringLiteral("3510\t65.5")} + points(0, 352) + QStringList{QStringLiteral("-")}, false, 352,
         3510, QStringLiteral("52650"), 0},
        {"65.51 is tens", QStringList{QStringLiteral("3510\t65.51")} + points(0, 352) + QStringList{QStringLiteral("-")}, true, 352,
         3510, QStringLiteral("5265"), 0},
        {"10 lines", QStringList{QStringLiteral("70\t1.05")} + points(0, 8) + QStringList{QStringLiteral("-")}, false, 8, 70,
         QStringLiteral("1050"), 0},
        {"no closing line", QStringList{QStringLiteral("70\t1.05")} + points(0, 8), false, 8, 70, QStringLiteral("1050"), 0},
        {"400 points", QStringList{QStringLiteral("3990\t59.85")} + points(0, 400) + QStringList{QStringLiteral("-")}, false, 352,
         3510, QStringLiteral("52650"), 48},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        prompt.Clear();
        // The box starts opposite to the expected unit, so only the file can set it.
        tarTab->SetVolMore65535(!c.tens);
        const QString path = WriteText(c.lines);
        tarTab->btnReatTarTabFromTXTClick(path);
        EXPECT_EQ(tarTab->VolMore65535(), c.tens);
        EXPECT_EQ(prompt.information.value(0), QStringLiteral("Таблица загружена из файла ") + path);
        EXPECT_EQ(prompt.information.size(), c.dropped ? 2 : 1);
        if (c.dropped) {
            // The count of dropped points appears in parentheses in the second message.
            EXPECT_TRUE(prompt.information.value(1).contains(QStringLiteral("(%1)").arg(c.dropped)));
        }
        EXPECT_EQ(Cell(0, 1), QStringLiteral("0"));
        EXPECT_EQ(Cell(1, 2), c.tens ? QStringLiteral("15") : QStringLiteral("150"));  // 0.15 m3, not 149 l
        // Both the last point read and row 352 show that point.
        for (int row : {c.lastRow, 352}) {
            EXPECT_EQ(Cell(row - 1, 1), QString::number(c.lastLevel)) << row;
            EXPECT_EQ(Cell(row - 1, 2), c.lastVolume) << row;
        }
        EXPECT_TRUE(line.TakeWritten().isEmpty());  // nothing goes to the unit
    }

    // A file that is no table leaves the table as it was: a line that is no point, a value that no
    // cell holds (0..65535), a file larger than any table. A bad line is quoted up to 60 characters.
    const QString longLine = QStringLiteral("x").repeated(10000);
    const struct Refused {
        const char* name;
        QStringList lines;
        QString start;
    } refused[] = {
        {"NoPoint", {"10\t1", "0\t0", "x", "-"}, QStringLiteral("Строка 3 файла ")},
        {"LongLine", {"10\t1", longLine, "-"}, QStringLiteral("Строка 2 файла ")},
        {"HugeVolume", {"10\t1", "0\t0", "10\t1e300", "-"}, QStringLiteral("Строка 3 файла ")},
        {"VolumeAboveACell", {"10\t1", "10\t65.536", "-"}, QStringLiteral("Строка 2 файла ")},
        {"NegativeVolume", {"10\t1", "10\t-1", "-"}, QStringLiteral("Строка 2 файла ")},
        {"HugeNegativeLevel", {"10\t1", "-9223372036854775808\t1", "-"}, QStringLiteral("Строка 2 файла ")},
        {"LevelAboveACell", {"65536\t1", "0\t0", "-"}, QStringLiteral("Строка 1 файла ")},
        {"OneHugeLine", {QStringLiteral("1").repeated(300 * 1024)}, QStringLiteral("Файл ")},
    };
    for (const Refused& c : refused) {
        SCOPED_TRACE(c.name);
        prompt.Clear();
        tarTab->btnReatTarTabFromTXTClick(WriteText(c.lines));
        ASSERT_EQ(prompt.errors.size(), 1);
        EXPECT_TRUE(prompt.errors[0].startsWith(c.start)) << prompt.errors[0].toStdString();
        // Even the 10000-character line leaves a message under 300 characters.
        EXPECT_LT(prompt.errors[0].size(), 300);
        EXPECT_TRUE(prompt.information.isEmpty());
        // The table left by the 400-point file, in litres, stays at 3510 and 52650 after every
        // refusal.
        EXPECT_EQ(Cell(351, 1), QStringLiteral("3510"));
        EXPECT_EQ(Cell(351, 2), QStringLiteral("52650"));
    }
    // The first error now comes from the single huge line, refused by the file's size.
    EXPECT_TRUE(prompt.errors[0].endsWith(QStringLiteral(" КБ и не может быть градуировочной таблицей. Таблица не загружена.")));
}

// The process under Russian regional settings or the C locale: Qt's default locale and the C
// library's numbers (strtod follows the latter). The Russian numbers come from the system's
// ru_RU.UTF-8, or from one compiled for the test from the locale sources (Debian's "locales",
// which scripts/install-deps.sh installs) when the system has none.
bool UseRegionalSettings(bool russian) {
    // The C locale sets both Qt's default and the C library's numbers, so no compiling is needed.
    if (!russian) {
        QLocale::setDefault(QLocale::c());
        return std::setlocale(LC_NUMERIC, "C") != nullptr;
    }
    QLocale::setDefault(QLocale(QLocale::Russian, QLocale::Russia));
    // A system-installed ru_RU.UTF-8 is used directly when setlocale accepts it.
    if (std::setlocale(LC_NUMERIC, "ru_RU.UTF-8")) return true;
    // Both statics live for the process, so localedef runs at most once, and the compiled folder
    // stays in place for later calls.
    static QTemporaryDir compiled;
    static const bool made = QProcess::execute(QStringLiteral("localedef"), {QStringLiteral("-i"), QStringLiteral("ru_RU"),
                                                                             QStringLiteral("-f"), QStringLiteral("UTF-8"),
                                                                             compiled.filePath(QStringLiteral("ru_RU.UTF-8"))}) >= 0;
    if (!made) return false;
    // LOCPATH makes the C library look for locales in the compiled folder before setlocale is
    // tried again.
    qputenv("LOCPATH", compiled.path().toLocal8Bit());
    return std::setlocale(LC_NUMERIC, "ru_RU.UTF-8") != nullptr;
}

TEST_F(TablesTest, TextFileRoundTripsUnderEitherRegionalSettings) {
    StartOnCom1(QStringLiteral("101"));
    tarTab->Open();  // the default table, tens of litres (202.41 m3 at the top), levels rising to point 341
    // The table as read from the cells before any file round trip, kept for comparison.
    const auto before = tarTab->TableFromCells();
    ASSERT_TRUE(before);
    QByteArray written[2];
    for (bool russian : {false, true}) {
        SCOPED_TRACE(russian ? "ru_RU" : "C");
        ASSERT_TRUE(UseRegionalSettings(russian));
        // Under ru_RU the C library's decimal separator is a comma, so strtod stops at the point
        // and reads 20.0; this confirms the switch took effect before the file is written.
        ASSERT_EQ(std::strtod("20.241", nullptr), russian ? 20.0 : 20.241);  // what the C library reads now
        const QString path = texts.filePath(QStringLiteral("round%1.txt").arg(int(russian)));
        tarTab->bntSaveTarTabToTXTClick(path);
        // All volumes are zeroed so that only the file read can bring them back.
        for (int r = 0; r < 352; ++r) SetCell(r, 2, QStringLiteral("0"));
        tarTab->btnReatTarTabFromTXTClick(path);
        const auto after = tarTab->TableFromCells();
        ASSERT_TRUE(after);
        // Comparing the encoded images checks every level, volume and the marker at once.
        EXPECT_EQ(p::EncodeCalibrationTable(*after), p::EncodeCalibrationTable(*before));
        written[russian] = FileContent(path);
    }
    // Sets the C library's numbers back to "C" and Qt's default to Russian, whatever the last pass
    // left.
    std::setlocale(LC_NUMERIC, "C");
    QLocale::setDefault(QLocale(QLocale::Russian, QLocale::Russia));
    EXPECT_EQ(written[0], written[1]);
    // The file starts with the top point, 3400 and 202.41 m3 (20241 tens of litres), then point 1
    // as 0 and 0, then point 2 with 5 tens of litres written as 0.05.
    EXPECT_TRUE(written[0].startsWith("3400\t202.41\r\n0\t0\r\n10\t0.05\r\n"));
}

// ---- The dialogs over their logic --------------------------------------------------------------

TEST_F(TablesTest, DialogsBindTheirLogic) {
    StartOnCom1(QStringLiteral("101"));
    prompt.answerYes = true;

    // Calibration: the transfer display replaces "Закрыть" while blocks are outstanding.
    TTarTabForm tables(*tarTab);
    tables.Open();
    auto* close = tables.findChild<QPushButton*>(QStringLiteral("btnClose"));
    auto* progress = tables.findChild<QProgressBar*>(QStringLiteral("TarTabProgress"));
    EXPECT_FALSE(close->isHidden());
    EXPECT_TRUE(progress->parentWidget()->isHidden());
    EXPECT_TRUE(tables.findChild<QCheckBox*>(QStringLiteral("VolMore65535"))->isChecked());
    // Index 6 is channel 7, which the read request carries.
    tables.findChild<QComboBox*>(QStringLiteral("cbTarTabChannelSelector"))->setCurrentIndex(6);
    line.TakeWritten();
    tables.findChild<QPushButton*>(QStringLiteral("btnReadTarTab"))->click();
    EXPECT_EQ(line.TakeWritten(), Frame({101, 60, 7, 1}));
    EXPECT_TRUE(close->isHidden());
    EXPECT_FALSE(progress->parentWidget()->isHidden());
    // An all-zero answer for block 1 moves the progress to 1 and brings the request for block 2;
    // its marker 0 clears the box.
    B answer{101, 60, 7, 1};
    answer.resize(4 + 128, 0);
    line.Arrive(Frame(answer));
    EXPECT_EQ(progress->value(), 1);
    EXPECT_EQ(line.TakeWritten(), Frame({101, 60, 7, 2}));
    EXPECT_FALSE(tables.findChild<QCheckBox*>(QStringLiteral("VolMore65535"))->isChecked());  // marker 0: litres

    // Relays: an open pick list is committed before the button acts.
    TRelaySettingsForm relayForm(*relays);
    relayForm.Open();
    auto* grid = relayForm.findChild<QTableView*>(QStringLiteral("RelaySettingsGrid"));
    const QModelIndex cell = relays->Grid()->index(2, RelaySettings::kColAssignment);
    grid->setCurrentIndex(cell);
    // The pick list editor stays open with its new text uncommitted when the write button is
    // clicked.
    grid->edit(cell);
    auto* box = grid->findChild<QComboBox*>();
    ASSERT_TRUE(box);
    box->setCurrentText(QStringLiteral("Канал 5 \"Максимум\""));
    line.TakeWritten();
    relayForm.findChild<QPushButton*>(QStringLiteral("btnWriteRelaySettings"))->click();
    // The write still sends 0xA5 for row 2, so the open editor's choice was taken first.
    EXPECT_EQ(line.TakeWritten(), Frame({101, 68, 0x80, 0x80, 0xA5, 0x80, 0x80, 0x80, 0x80, 0x80}));
    // Cancel hides the form and empties the grid.
    relayForm.findChild<QPushButton*>(QStringLiteral("btnCancel"))->click();
    EXPECT_TRUE(relayForm.isHidden());
    EXPECT_TRUE(relays->Grid()->Text(2, RelaySettings::kColAssignment).isEmpty());

    // Clock: shown, the box is checked; hidden, it is cleared.
    TSetDateTimeForm clockForm(*dateTime);
    clockForm.Open();
    // Opening the form checks the box, and the time answer that arrives is shown in its field.
    EXPECT_TRUE(clockForm.findChild<QCheckBox*>(QStringLiteral("CheckTimeBO"))->isChecked());
    line.Arrive(Frame({101, 78, 5, 7, 9, 3, 4, 12}));
    EXPECT_EQ(clockForm.findChild<QLineEdit*>(QStringLiteral("TimeBO"))->text(), QStringLiteral("03.04.2012  09:07:05"));
    clockForm.findChild<QPushButton*>(QStringLiteral("CloseBtn"))->click();
    // Closing the form clears the box, so the unit is no longer asked.
    EXPECT_FALSE(dateTime->CheckTimeBO());
}

TEST_F(TablesTest, TextFileDialogsListTheTextFiles) {
    StartOnCom1(QStringLiteral("101"));
    TTarTabForm tables(*tarTab);
    tables.Open();
    // Two files, of which only the .txt one should be listed.
    for (const char* name : {"table.txt", "other.dat"}) {
        QFile f(texts.filePath(QString::fromLatin1(name)));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    // The dialogs open in the working folder.
    const QString cwd = QDir::currentPath();
    // The dialogs open in the working folder, so it points at the temporary folder with the two
    // files.
    QDir::setCurrent(texts.path());
    for (const char* button : {"btnReatTarTabFromTXT", "bntSaveTarTabToTXT"}) {
        SCOPED_TRACE(button);
        QStringList filters, listed;
        int ticks = 0;
        QTimer poll;
        // The file dialog runs its own modal event loop, so this timer fires inside it; each tick
        // looks for the dialog and reads its list.
        QObject::connect(&poll, &QTimer::timeout, [&] {
            auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
            if (!dialog) return;
            // The folder is read in the background: wait for its files, or give up after a while.
            auto* view = dialog->findChild<QListView*>(QStringLiteral("listView"));
            listed.clear();
            for (int r = 0; view && r < view->model()->rowCount(view->rootIndex()); ++r) {
                listed << view->model()->index(r, 0, view->rootIndex()).data().toString();
            }
            // An empty list is retried for up to 100 ticks of 10 ms, about a second, before the
            // filters are taken anyway.
            if (listed.isEmpty() && ++ticks < 100) return;
            filters = dialog->nameFilters();
            // Rejecting the dialog ends its event loop, so the button click returns and the checks
            // run.
            dialog->reject();
        });
        poll.start(10);
        tables.findChild<QPushButton*>(QString::fromLatin1(button))->click();
        EXPECT_EQ(filters, QStringList{QStringLiteral("Градуировочная таблица в текстовом формате (*.txt)")});
        EXPECT_EQ(listed, QStringList{QStringLiteral("table.txt")});
    }
    // Restores the working folder for later tests.
    QDir::setCurrent(cwd);
}

}  // namespace
}  // namespace qv8t::unitcfg::test
