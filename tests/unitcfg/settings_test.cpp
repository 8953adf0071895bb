// Settings files, the whole-unit transfers and the two settings dialogs' logic on a fake port.
#include <QFile>
#include <QSignalSpy>

#include "constbo.h"
#include "harness.h"
#include "qv8t/protocol/commands.h"
#include "qv8t/protocol/crc16.h"
#include "qv8t/protocol/settingsimage.h"
#include "sensorconst.h"
#include "settingsfile.h"
#include "settingstransfer.h"
#include "support/filesizelimit.h"
#include "ui/tconstboform.h"
#include "ui/tsensorconstform.h"

#include <QCheckBox>
#include <QComboBox>
#include <QPushButton>

namespace qv8t::unitcfg::test {
namespace {

namespace p = protocol;
using B = p::Bytes;


// Lets an image be compared with a file's bytes directly.
QByteArray ImageBytes(const p::SettingsImage& image) {
    return QByteArray(reinterpret_cast<const char*>(image.data()), static_cast<qsizetype>(image.size()));
}

class SettingsTest : public ConfiguratorTest {
protected:
    void SetUp() override {
        ConfiguratorTest::SetUp();
        file = std::make_unique<SettingsFile>(cfg->ServiceFolder(), prompt);
        // The answer wait is read from the configurator on each call, so a later terminal dialog
        // change applies to transfers already made.
        transfer = std::make_unique<SettingsTransfer>(cfg->Engine(), *file, cfg->TransferProgress(), [this] { return cfg->AnswerWait(); });
        constBO = std::make_unique<ConstBO>(cfg->Engine(), *file);
        sensor = std::make_unique<SensorConst>(cfg->Engine(), *file);
    }
    // One file per unit address, named like VUZ101_SETTINGS.BIN.
    QByteArray FileBytes(int address) { return FileContent(file->FilePath(address)); }
    void WriteFile(int address, const QByteArray& bytes) {
        // The service folder may not exist yet on a fresh configurator.
        QDir().mkpath(cfg->ServiceFolder());
        QFile f(file->FilePath(address));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }
    // A unit that holds `image` and answers 86, 87 and 88 from `address`, while `answering`.
    void UnitWithImage(std::uint8_t address) {
        // The fake unit answers all requests of one write in one reply. Every answer carries
        // `address`, whatever address the request named.
        line.unit = [this, address](const QByteArray& w) {
            QByteArray out;
            for (const B& r : Requests(w)) {
                // Once `answering` is false, no later request gets an answer.
                if (!answering) continue;
                if (r[1] == 87) {
                    B a{address, 87, r[2]};
                    // Code 87 reads block r[2]: its 128 bytes start at r[2] × 128 of the unit's
                    // image.
                    a.insert(a.end(), unitImage.begin() + r[2] * 128, unitImage.begin() + (r[2] + 1) * 128);
                    out += Frame(a);
                    // The block named by `silentAfter` is still answered, then the unit falls
                    // silent.
                    if (r[2] == silentAfter) answering = false;
                } else if (r[1] == 86) {
                    // Code 86 writes the payload after the three header bytes into block r[2],
                    // then acknowledges with address, code and block.
                    std::copy(r.begin() + 3, r.end(), unitImage.begin() + r[2] * 128);
                    out += Frame({address, 86, r[2]});
                    if (r[2] == silentAfter) answering = false;
                } else if (r[1] == 88) {
                    const std::uint16_t crc = p::Crc16Arc(unitImage);
                    // Code 88 answers with the CRC-16/ARC of the whole image, high byte first.
                    out += Frame({address, 88, static_cast<std::uint8_t>(crc >> 8), static_cast<std::uint8_t>(crc)});
                }
            }
            return out;
        };
    }

    std::unique_ptr<SettingsFile> file;
    std::unique_ptr<SettingsTransfer> transfer;
    std::unique_ptr<ConstBO> constBO;
    std::unique_ptr<SensorConst> sensor;
    p::SettingsImage unitImage = [] {
        p::SettingsImage image{};
        // The pattern makes neighbouring bytes and blocks differ, e.g. byte 130 is (910 + 1) mod
        // 256 = 143.
        for (std::size_t i = 0; i < image.size(); ++i) image[i] = static_cast<std::uint8_t>(i * 7 + i / 128);
        return image;
    }();
    bool answering = true;
    // -1 matches no block number, so by default the unit never falls silent.
    int silentAfter = -1;
};

// ---- Settings file --------------------------------------------------------------------------

TEST_F(SettingsTest, FirstContactWritesTheDefaultFileOnce) {
    StartOnCom1(QStringLiteral("101"));
    constBO->Open();
    sensor->Open();
    // The first Open finds no file and writes the default one; the second Open finds it, so only
    // one information box appears.
    ASSERT_EQ(prompt.information.size(), 1);
    EXPECT_TRUE(prompt.information[0].startsWith(QStringLiteral("Файл с настройками ")));
    EXPECT_TRUE(prompt.information[0].contains(QStringLiteral("VUZ101_SETTINGS.BIN отсутствует. Сейчас будут загружены настройки по умолчанию.")));
    EXPECT_EQ(FileBytes(101), ImageBytes(p::DefaultSettingsImage()));
    EXPECT_EQ(constBO->Boxes(), p::CommonSettings{});
    // The default image gives 215,5 in the sensor table.
    EXPECT_EQ(sensor->Table(1)->Text(1, 1), QStringLiteral("215,5"));
}

TEST_F(SettingsTest, ShortFileIsReportedAndTheDialogKeepsItsValues) {
    StartOnCom1(QStringLiteral("101"));
    // Channel 1's slot starts at 11392 + 128 = 11520, so 11600 bytes stop 80 bytes into it.
    WriteFile(101, QByteArray(11600, '\0'));  // ends inside channel 1's constants
    sensor->Table(0)->SetText(0, 1, QStringLiteral("42"));
    sensor->Open();
    // The short file is reported and the table keeps the value typed before Open.
    EXPECT_EQ(sensor->Table(0)->Text(0, 1), QStringLiteral("42"));
    ASSERT_EQ(prompt.errors.size(), 1);
    EXPECT_TRUE(prompt.errors[0].contains(QStringLiteral("VUZ101_SETTINGS.BIN поврежден")));
}

TEST_F(SettingsTest, BlockWriteKeepsTheRestAndCreatesAFileOfWhatIsWritten) {
    StartOnCom1();
    // A missing file is created up to the block's end, zero-filled before offset 4: 4 + 2 = 6
    // bytes.
    ASSERT_TRUE(file->WriteBlock(50, 4, B{1, 2}));
    EXPECT_EQ(FileBytes(50), QByteArray("\0\0\0\0\1\2", 6));
    ASSERT_TRUE(file->WriteBlock(50, 1, B{9}));
    // Writing at offset 1 replaces that byte only; the file's length and other bytes stay.
    EXPECT_EQ(FileBytes(50), QByteArray("\0\x09\0\0\1\2", 6));
}

TEST_F(SettingsTest, FailingWriteLeavesTheOldFileIntact) {
    StartOnCom1();
    ASSERT_TRUE(file->WriteBlock(50, 0, B{1, 2, 3}));
    // A disk that fills up half-way: files may not grow past 4 KiB (write() then fails).
    bool written = true;
    {
        // The limit holds only within this block. The full image of p::kImageSize bytes cannot fit
        // under 4096, so the write fails.
        qv8t::test::FileSizeLimit limit(4096);
        ASSERT_TRUE(limit.Ok());
        written = file->WriteBlock(50, 0, B(p::kImageSize, 7));
    }
    EXPECT_FALSE(written);
    EXPECT_EQ(FileBytes(50), QByteArray("\1\2\3", 3));
    EXPECT_EQ(prompt.errors, QStringList{kCannotCreateFile});
    // The folder holds only the unit's own file, with its old contents, and no leftover file from
    // the failed write.
    EXPECT_EQ(QDir(cfg->ServiceFolder()).entryList(QDir::Files), QStringList{QStringLiteral("VUZ50_SETTINGS.BIN")});
}

// ---- Whole-unit transfers -------------------------------------------------------------------

TEST_F(SettingsTest, ReadAllIsSavedUnderTheAnsweringUnitsAddress) {
    StartOnCom1(QStringLiteral("101"));
    // The unit answers as 225 while the configurator addresses 101.
    UnitWithImage(225);
    QSignalSpy busy(transfer.get(), &SettingsTransfer::busyChanged);
    prompt.answerYes = true;
    // The fake unit answers inside each write, so the whole read finishes before the click
    // returns.
    transfer->mmReadAllSettingsClick();
    EXPECT_EQ(prompt.questions, QStringList{QStringLiteral("Прочитать все настройки ЖТР?")});
    // 98 requests, one per 128-byte block: 98 × 128 = 12544 bytes.
    EXPECT_EQ(Requests(line.TakeWritten()).size(), 98u);
    EXPECT_EQ(FileBytes(225), ImageBytes(unitImage));
    EXPECT_FALSE(QFile::exists(file->FilePath(101)));
    EXPECT_EQ(prompt.informationOnce, QStringList{QStringLiteral("Настройки считаны и сохранены в файл.")});
    EXPECT_FALSE(cfg->TransferProgress().Visible());
    // busyChanged fires once when the transfer starts and once when it ends.
    EXPECT_EQ(busy.count(), 2);
    EXPECT_FALSE(transfer->Busy());
}

TEST_F(SettingsTest, OnlyTheAnswerForTheBlockAskedForMovesATransferOn) {
    StartOnCom1(QStringLiteral("101"));
    // 12544 bytes of 0x77 stand for a file left by another unit.
    WriteFile(101, QByteArray(12544, '\x77'));  // a previous unit's bytes
    prompt.answerYes = true;
    const auto block = [](std::uint8_t n, char fill) {
        // An 87 answer for block `n`: address, code, block number, then 128 bytes of `fill`.
        B a{101, 87, n};
        a.resize(3 + 128, static_cast<std::uint8_t>(fill));
        return Frame(a);
    };
    transfer->mmReadAllSettingsClick();
    line.TakeWritten();
    // Answers naming other blocks than 0 (the last one, one past the image, a later one) change nothing.
    for (std::uint8_t n : {97, 98, 200, 5}) line.Arrive(block(n, 0x11));
    // No stray answer triggered a new request or moved the progress bar.
    EXPECT_TRUE(line.TakeWritten().isEmpty());
    EXPECT_EQ(cfg->TransferProgress().Position(), 0);
    EXPECT_EQ(transfer->Running(), SettingsTransfer::Mode::Read);
    // Each answer names the block asked for next and is filled with its own number, so every block
    // can be checked in the file.
    for (std::uint8_t n = 0; n < 97; ++n) line.Arrive(block(n, static_cast<char>(n)));
    EXPECT_EQ(FileBytes(101), QByteArray(12544, '\x77'));  // nothing saved before the last block
    // The answer to the last request may name 98: it ends the read, its bytes the last block's.
    line.Arrive(block(98, 0x5A));
    EXPECT_EQ(prompt.informationOnce, QStringList{QStringLiteral("Настройки считаны и сохранены в файл.")});
    const QByteArray saved = FileBytes(101);
    ASSERT_EQ(saved.size(), 12544);
    EXPECT_EQ(saved.mid(5 * 128, 128), QByteArray(128, 5));
    // Block 96 holds 96s and block 97 holds the bytes of the answer that named 98.
    EXPECT_EQ(saved.mid(96 * 128), QByteArray(128, 96) + QByteArray(128, 0x5A));

    prompt.Clear();
    line.TakeWritten();
    transfer->mmWriteAllSettingsClick();
    for (std::uint8_t n : {97, 98, 5}) line.Arrive(Frame({101, 86, n}));
    // Only the opening block-0 request; the acknowledgements naming 97, 98 and 5 were not for that
    // block.
    EXPECT_EQ(Requests(line.TakeWritten()).size(), 1u);  // block 0 only
    EXPECT_TRUE(prompt.informationOnce.isEmpty());
    for (std::uint8_t n = 0; n < 97; ++n) line.Arrive(Frame({101, 86, n}));
    EXPECT_TRUE(prompt.informationOnce.isEmpty());
    line.Arrive(Frame({101, 86, 98}));
    EXPECT_EQ(prompt.informationOnce, QStringList{QStringLiteral("Все настройки записаны в ЖТР.")});
    // Acknowledgements for 0..96 each send the next block, 1..97, so 97 requests. The
    // acknowledgement naming 98 ends the write.
    EXPECT_EQ(Requests(line.TakeWritten()).size(), 97u);
    EXPECT_FALSE(cfg->TransferProgress().Visible());
}

TEST_F(SettingsTest, WriteAllSendsTheFileAndSignatureComparesWithIt) {
    StartOnCom1(QStringLiteral("101"));
    p::SettingsImage mine = unitImage;
    // 11392 + 128 × 3 + 5 is a byte inside the slot at 11392 + 3 × 128, so the file differs from
    // the unit in one constant.
    mine[11392 + 128 * 3 + 5] ^= 0xFF;  // one constant changed
    WriteFile(101, ImageBytes(mine));
    UnitWithImage(101);
    prompt.answerYes = true;
    transfer->mmWriteAllSettingsClick();
    EXPECT_TRUE(cfg->TransferProgress().Caption() == QStringLiteral("Запись всех настроек в ЖТР"));
    EXPECT_EQ(prompt.informationOnce, QStringList{QStringLiteral("Все настройки записаны в ЖТР.")});
    // After the write the unit's image is the file's image, the changed byte included.
    EXPECT_EQ(unitImage, mine);
    EXPECT_EQ(Requests(line.TakeWritten()).size(), 98u);

    prompt.Clear();
    transfer->mmSignaturesAllSettingsClick();
    // The whole-settings signature request is just the address and code 88.
    EXPECT_EQ(line.TakeWritten(), Frame({101, 88}));
    EXPECT_EQ(prompt.informationOnce, QStringList{kSignatureMatches});
    // One changed bit in the unit changes its CRC, so the signature no longer matches the file.
    unitImage[0] ^= 1;
    transfer->mmSignaturesAllSettingsClick();
    EXPECT_EQ(prompt.errorsOnce, QStringList{kSignatureDiffers});
    EXPECT_FALSE(transfer->Busy());
}

TEST_F(SettingsTest, WriteAllWithAnUnreadableFileSendsNothing) {
    StartOnCom1(QStringLiteral("101"));
    // 100 bytes cannot hold the image, so the file counts as unreadable.
    WriteFile(101, QByteArray(100, '\0'));
    prompt.answerYes = true;
    transfer->mmWriteAllSettingsClick();
    EXPECT_EQ(prompt.errors, QStringList{QStringLiteral("Не удается прочитать файл с настройками.")});
    EXPECT_TRUE(line.TakeWritten().isEmpty());
    EXPECT_FALSE(cfg->TransferProgress().Visible());
    EXPECT_FALSE(transfer->Busy());
    // The whole-settings signature says the same.
    line.Arrive(Frame({101, 88, 1, 2}));
    EXPECT_EQ(prompt.errorsOnce, QStringList{QStringLiteral("Не удается прочитать файл с настройками.")});
}

TEST_F(SettingsTest, UnitSilencedHalfWayEndsTheTransferAfterTheAnswerWait) {
    StartOnCom1(QStringLiteral("101"));
    // The third value sets the answer wait to 3, which the watch timer checks on each tick.
    ASSERT_TRUE(cfg->TerminalDialogOk({QStringLiteral("COM1"), QStringLiteral("3"), QStringLiteral("60")}));
    WriteFile(101, ImageBytes(p::DefaultSettingsImage()));
    for (bool reading : {true, false}) {
        SCOPED_TRACE(reading ? "read" : "write");
        UnitWithImage(101);
        answering = true;
        // Blocks 0..40 are answered, so the error counts 41 of 98.
        silentAfter = 40;
        prompt.Clear();
        prompt.answerYes = true;
        const QByteArray before = FileBytes(101);
        if (reading) {
            transfer->mmReadAllSettingsClick();
        } else {
            transfer->mmWriteAllSettingsClick();
        }
        EXPECT_TRUE(cfg->TransferProgress().Visible());
        EXPECT_EQ(cfg->TransferProgress().Position(), 40);
        // Three ticks are still within the three-second wait; the transfer is busy.
        for (int tick = 0; tick < 3; ++tick) transfer->TimerTransferWatchTimer();
        EXPECT_TRUE(transfer->Busy());
        transfer->TimerTransferWatchTimer();  // three whole seconds without an answer
        EXPECT_FALSE(transfer->Busy());
        EXPECT_FALSE(cfg->TransferProgress().Visible());
        ASSERT_EQ(prompt.errors.size(), 1);
        EXPECT_EQ(prompt.errors[0], QStringLiteral("ЖТР не отвечает. %1: передано блоков 41 из 98.")
                                        .arg(reading ? QStringLiteral("Чтение настроек прервано")
                                                     : QStringLiteral("Запись настроек прервана")));
        EXPECT_EQ(FileBytes(101), before);  // a partly read image is not saved
    }
    // The busy cursor of the whole-settings signature does not stay either.
    line.unit = nullptr;
    prompt.Clear();
    transfer->mmSignaturesAllSettingsClick();
    // Four ticks exceed the wait here too, ending with the plain "no answer" message.
    for (int tick = 0; tick < 4; ++tick) transfer->TimerTransferWatchTimer();
    EXPECT_FALSE(transfer->Busy());
    EXPECT_EQ(prompt.errors, QStringList{QStringLiteral("ЖТР не отвечает.")});
}

TEST_F(SettingsTest, RefusedWriteEndsTheTransferAtOnce) {
    StartOnCom1(QStringLiteral("101"));
    WriteFile(101, ImageBytes(p::DefaultSettingsImage()));
    prompt.answerYes = true;
    struct Case {
        const char* name;
        void (SettingsTransfer::*click)();
        int accepted;  // writes the line takes before it refuses
        QString message;
    };
    const QString sent = QStringLiteral("Запрос в ЖТР не отправлен.");
    const Case cases[] = {
        {"ReadFirst", &SettingsTransfer::mmReadAllSettingsClick, 0, sent + QStringLiteral(" Чтение настроек прервано: передано блоков 0 из 98.")},
        {"ReadHalfWay", &SettingsTransfer::mmReadAllSettingsClick, 41, sent + QStringLiteral(" Чтение настроек прервано: передано блоков 41 из 98.")},
        {"WriteFirst", &SettingsTransfer::mmWriteAllSettingsClick, 0, sent + QStringLiteral(" Запись настроек прервана: передано блоков 0 из 98.")},
        {"WriteHalfWay", &SettingsTransfer::mmWriteAllSettingsClick, 41, sent + QStringLiteral(" Запись настроек прервана: передано блоков 41 из 98.")},
        {"Signature", &SettingsTransfer::mmSignaturesAllSettingsClick, 0, sent},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        UnitWithImage(101);
        prompt.Clear();
        const QByteArray before = FileBytes(101);
        // With 41 accepted, blocks 0..40 go out and the write of block 41 is refused, hence 41 of
        // 98.
        line.acceptWrites = c.accepted;
        (transfer.get()->*c.click)();
        // Ended with the message at once, not after the answer wait.
        EXPECT_EQ(prompt.errors + prompt.errorsOnce, QStringList{c.message});
        EXPECT_FALSE(transfer->Busy());
        EXPECT_EQ(transfer->Running(), SettingsTransfer::Mode::None);
        EXPECT_FALSE(cfg->TransferProgress().Visible());
        EXPECT_EQ(FileBytes(101), before);
        // Restored so the next case's writes go out.
        line.acceptWrites = -1;
    }
}

// ---- Common settings ------------------------------------------------------------------------

TEST_F(SettingsTest, CommonSettings) {
    StartOnCom1(QStringLiteral("101"));
    prompt.answerYes = true;
    // Open creates the default file, since the answer is Yes, and loads the boxes from it.
    constBO->Open();
    line.TakeWritten();
    prompt.Clear();

    // All boxes clear: twenty zero bytes, stored in the file first.
    constBO->btnWriteCommonSettingsClick();
    // Code 65 followed by 20 data bytes, 22 bytes in all.
    B zeros{101, 65};
    zeros.resize(22, 0);
    EXPECT_EQ(Requests(line.TakeWritten()), std::vector<B>{zeros});
    // An empty 65 acknowledgement completes the write.
    line.Arrive(Frame({101, 65}));
    EXPECT_EQ(prompt.informationOnce, QStringList{QStringLiteral("Общие настройки записаны в БО")});

    // 0x05 read back: active mode and calendar; Yes stores it.
    prompt.Clear();
    constBO->btnReadCommonSettingsClick();
    EXPECT_EQ(line.TakeWritten(), Frame({101, 66}));
    // Only the first data byte carries the boxes; the 0xEE filler after it does not change them.
    B answer{101, 66, 0x05};
    answer.resize(22, 0xEE);
    line.Arrive(Frame(answer));
    EXPECT_EQ(constBO->Boxes(), (p::CommonSettings{true, false, true}));
    EXPECT_EQ(prompt.informationOnce, QStringList{QStringLiteral("Общие настройки прочитаны из БО")});
    // Yes stored the byte in the common settings slot at 11392.
    EXPECT_EQ(FileBytes(101).at(11392), 0x05);

    // No after a read: the file's values again.
    prompt.answerYes = false;
    answer[2] = 0x02;
    line.Arrive(Frame(answer));
    // After No the boxes show the file's values from the earlier Yes, not 0x02.
    EXPECT_EQ(constBO->Boxes(), (p::CommonSettings{true, false, true}));

    // The signature of the boxes on screen, not of the file.
    constBO->SetBoxes({false, true, false});
    constBO->btnCheckSignaturesCommonSettingsClick();
    EXPECT_EQ(line.TakeWritten(), Frame({101, 67}));
    // The expected CRC is taken over the encoded boxes shown on screen.
    const std::uint16_t crc = p::Crc16Arc(p::EncodeCommonSettings({false, true, false}));
    prompt.Clear();
    line.Arrive(Frame({101, 67, static_cast<std::uint8_t>(crc >> 8), static_cast<std::uint8_t>(crc)}));
    EXPECT_EQ(prompt.informationOnce, QStringList{kSignatureMatches});
}

// ---- Sensor constants -----------------------------------------------------------------------

void SetCell(SensorConst& s, int table, int row, const QString& text) { s.Table(table)->SetText(row, 1, text); }

TEST_F(SettingsTest, SensorConstantsScaledAsTheUnitStoresThem) {
    StartOnCom1(QStringLiteral("101"));
    SetCell(*sensor, 1, 1, QStringLiteral("215,5"));
    SetCell(*sensor, 2, 0, QStringLiteral("0.045"));
    SetCell(*sensor, 2, 2, QStringLiteral("0,06"));
    SetCell(*sensor, 0, 0, QStringLiteral("255"));
    SetCell(*sensor, 1, 0, QStringLiteral("65535"));
    // An empty result means some cell did not fit, as the refusal test shows.
    const auto block = sensor->BlockFromTables();
    ASSERT_TRUE(block);
    const B b(block->begin(), block->end());
    // 215,5 is stored in tenths: 2155. The next two store thousandths: 0.045 becomes 45, and a
    // point is accepted as well as a comma.
    EXPECT_EQ(p::ReadU16(b, 5), 2155);
    EXPECT_EQ(p::ReadU16(b, 13), 45);
    EXPECT_EQ(p::ReadU16(b, 17), 60);
    // The sensor address takes a single byte, 255 at most, while the second field holds a full
    // 16-bit value.
    EXPECT_EQ(b[0], 255);
    EXPECT_EQ(p::ReadU16(b, 3), 65535);
}

TEST_F(SettingsTest, CellsThatDoNotFitTheirFieldAreRefusedAndNothingIsSent) {
    StartOnCom1(QStringLiteral("101"));
    prompt.answerYes = true;
    sensor->Open();
    // Snapshot of the default file; a refused cell must leave it unchanged.
    const QByteArray file0 = FileBytes(101);
    prompt.Clear();
    struct Case {
        int table, row;
        QString text, message;
    };
    const Case cases[] = {
        {0, 0, QStringLiteral("300"), QStringLiteral("Значение «300» в строке «Сетевой адрес основного датчика» недопустимо: разрешено от 0 до 255.")},
        {0, 1, QStringLiteral("70000"), QStringLiteral("Значение «70000» в строке «Время ожидания ответа от датчика, мс» недопустимо: разрешено от 0 до 65535.")},
        {1, 1, QStringLiteral("6553,6"), QStringLiteral("Значение «6553,6» в строке «CK1 основного датчика» недопустимо: разрешено от 0 до 6553,5.")},
        {1, 4, QStringLiteral("-0,1"), QStringLiteral("Значение «-0,1» в строке «К, передаточный кэффициент, у.е.» недопустимо: разрешено от 0 до 65,535.")},
        {3, 0, QStringLiteral("пять"), QStringLiteral("'пять' is not a valid floating point value")},
    };
    for (const Case& c : cases) {
        const QString old = sensor->Table(c.table)->Text(c.row, 1);
        SetCell(*sensor, c.table, c.row, c.text);
        sensor->btnWriteConstClick();
        sensor->btnCheckSignaturesClick();
        // The write and the signature both check the tables first and each shows the same error.
        EXPECT_EQ(prompt.errors, (QStringList{c.message, c.message}));
        EXPECT_TRUE(line.TakeWritten().isEmpty());
        EXPECT_EQ(FileBytes(101), file0);
        // Each bad value is tried alone; the cell is restored before the next case.
        SetCell(*sensor, c.table, c.row, old);
        prompt.Clear();
    }
}

TEST_F(SettingsTest, SensorConstantsWriteReadAndSignature) {
    StartOnCom1(QStringLiteral("101"));
    prompt.answerYes = true;
    // Channel index 2 maps to the slot at 11392 + 3 × 128, since the common settings take the
    // first slot.
    sensor->SetChannel(2);
    line.TakeWritten();
    prompt.Clear();

    SetCell(*sensor, 1, 1, QStringLiteral("200"));
    sensor->btnWriteConstClick();
    const auto requests = Requests(line.TakeWritten());
    ASSERT_EQ(requests.size(), 1u);
    // Address, code, channel index, then the 25-byte constants block: 28 bytes.
    EXPECT_EQ(requests[0].size(), 2u + 1 + 25);
    EXPECT_EQ(requests[0][2], 2);
    // The value 200 is sent in tenths, 2000, at block offset 5, after the three header bytes.
    EXPECT_EQ(p::ReadU16(requests[0], 3 + 5), 2000);
    // 2000 is 0x07D0, stored big-endian.
    EXPECT_EQ(FileBytes(101).mid(11392 + 3 * 128 + 5, 2), QByteArray("\x07\xD0", 2));  // 2000 in channel 3's slot

    // A code-54 answer for index 3 lands in slot 4 (offset 11,904) whatever the selector shows.
    sensor->btnReadConstClick();
    EXPECT_EQ(line.TakeWritten(), Frame({101, 54, 2}));
    p::SensorConstants unitValues;
    unitValues.address = 17;
    unitValues.ck1 = 100.5;
    const p::SensorConstantsBlock unitBlock = p::EncodeSensorConstants(unitValues);
    // The answer names index 3 although index 2 was asked for.
    B answer{101, 54, 3};
    answer.insert(answer.end(), unitBlock.begin(), unitBlock.end());
    line.Arrive(Frame(answer));
    EXPECT_EQ(prompt.informationOnce, QStringList{QStringLiteral("Блок констант канала получен от БО")});
    EXPECT_EQ(prompt.questionsOnce.back(), QStringLiteral("Сохранить константы в файле?"));
    EXPECT_EQ(FileBytes(101).mid(11904, 25), QByteArray(reinterpret_cast<const char*>(unitBlock.data()), 25));
    // The 25 bytes fill the start of the 128-byte slot; the other 103 become 0xFF.
    EXPECT_EQ(FileBytes(101).mid(11904 + 25, 103), QByteArray(103, '\xFF'));
    EXPECT_EQ(sensor->Table(1)->Text(1, 1), QStringLiteral("100,5"));
    // The selector stays on the channel the user chose.
    EXPECT_EQ(sensor->Channel(), 2);

    // No: the file's values for the answered channel come back.
    prompt.answerYes = false;
    unitValues.ck1 = 1;
    const p::SensorConstantsBlock other = p::EncodeSensorConstants(unitValues);
    std::copy(other.begin(), other.end(), answer.begin() + 3);
    line.Arrive(Frame(answer));
    // After No the tables show the file's values for index 3, which the Yes before saved as 100,5.
    EXPECT_EQ(sensor->Table(1)->Text(1, 1), QStringLiteral("100,5"));

    // A 54 answer of another length is refused.
    prompt.Clear();
    // One byte short: the block no longer has its 25 bytes.
    answer.pop_back();
    line.Arrive(Frame(answer));
    EXPECT_EQ(prompt.errorsOnce, QStringList{QStringLiteral("Конфигуратор не поддерживает формат полученного от ЖТР сообщения CMD54. Возможно ЖТР использует прошивку не совместимую с данным конфигуратором.")});

    // Signature of the tables.
    sensor->btnCheckSignaturesClick();
    EXPECT_EQ(line.TakeWritten(), Frame({101, 55, 2}));
    // The expected CRC is taken over the block the tables currently encode.
    const std::uint16_t crc = p::Crc16Arc(*sensor->BlockFromTables());
    prompt.Clear();
    // A 55 answer: address, code, channel, then the CRC high byte first.
    line.Arrive(Frame({101, 55, 2, static_cast<std::uint8_t>(crc >> 8), static_cast<std::uint8_t>(crc)}));
    EXPECT_EQ(prompt.informationOnce, QStringList{kSignatureMatches});
}

// ---- The two dialogs bound to their logic ---------------------------------------------------

TEST_F(SettingsTest, DialogsBindTheirLogic) {
    StartOnCom1(QStringLiteral("101"));
    prompt.answerYes = true;
    TConstBOForm common(*constBO);
    common.Open();
    common.findChild<QCheckBox*>(QStringLiteral("ChkUseCalendar"))->setChecked(true);
    common.findChild<QPushButton*>(QStringLiteral("btnWriteCommonSettings"))->click();
    const auto written = Requests(line.TakeWritten());
    ASSERT_EQ(written.size(), 1u);
    EXPECT_EQ(written[0][1], 65);
    // Only the calendar box is checked, so the first data byte is 0x04.
    EXPECT_EQ(written[0][2], 0x04);
    B answer{101, 66, 0x01};
    answer.resize(22, 0);
    line.Arrive(Frame(answer));
    EXPECT_TRUE(common.findChild<QCheckBox*>(QStringLiteral("ActiveReg"))->isChecked());
    // A 66 answer of 0x01 checks ActiveReg and clears the calendar box.
    EXPECT_FALSE(common.findChild<QCheckBox*>(QStringLiteral("ChkUseCalendar"))->isChecked());

    TSensorConstForm sensors(*sensor);
    sensors.Open();
    sensors.findChild<QComboBox*>(QStringLiteral("cbChannelSelector"))->setCurrentIndex(5);
    // The combo box's index drives the logic's channel directly.
    EXPECT_EQ(sensor->Channel(), 5);
    sensors.findChild<QPushButton*>(QStringLiteral("btnReadConst"))->click();
    // The read request carries the channel chosen in the combo box.
    EXPECT_EQ(line.TakeWritten(), Frame({101, 54, 5}));
}

}  // namespace
}  // namespace qv8t::unitcfg::test
