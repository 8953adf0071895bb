// The message boxes that a unit's answers open: none of them stops the line. While one is open
// (or its question waits for the user) a unit in active mode goes on sending, and every
// measurement it sends reaches its day file.
#include <QDir>

#include "../support/unwritablefolder.h"
#include "constbo.h"
#include "harness.h"
#include "qv8t/protocol/commands.h"
#include "qv8t/protocol/crc16.h"
#include "qv8t/protocol/settingsimage.h"
#include "relaysettings.h"
#include "sensorconst.h"
#include "settingsfile.h"
#include "settingstransfer.h"
#include "tartab.h"

namespace qv8t::unitcfg::test {
namespace {

namespace p = protocol;
using B = p::Bytes;

// More than the bytes the configurator keeps unread: 600 measurements of 143 characters.
constexpr int kFlood = 600;

class AnswerBoxesTest : public ConfiguratorTest {
protected:
    void SetUp() override {
        ConfiguratorTest::SetUp();
        file = std::make_unique<SettingsFile>(cfg->ServiceFolder(), cfg->Engine().Prompt());
        transfer = std::make_unique<SettingsTransfer>(cfg->Engine(), *file, cfg->TransferProgress(), [this] { return cfg->AnswerWait(); });
        constBO = std::make_unique<ConstBO>(cfg->Engine(), *file);
        sensor = std::make_unique<SensorConst>(cfg->Engine(), *file);
        tarTab = std::make_unique<TarTab>(cfg->Engine(), *file, [this] { return cfg->AnswerWait(); });
        relays = std::make_unique<RelaySettings>(cfg->Engine(), *file);
    }

    // Measurement lines of channel 1's day file (the measurements carry the unit's clock, 15.03.2026).
    int DayLines() {
        const QByteArray bytes = FileContent(QDir(cfg->DataFolder()).filePath(QStringLiteral("2026/Март/15/Измерения по каналу 1.mes")));
        return std::max(0, static_cast<int>(bytes.count("\r\n")) - 1);  // without the header
    }
    // The unit in active mode sends kFlood measurements of channel 1, a few at a time.
    void Flood() {
        QByteArray burst;
        for (int i = 0; i < kFlood; ++i) {
            burst += Frame(Measurement69(101, 0, 0, static_cast<std::uint8_t>(i % 60)));
            if (burst.size() > 4000) line.Arrive(std::exchange(burst, {}));
        }
        line.Arrive(burst);
    }

    std::unique_ptr<SettingsFile> file;
    std::unique_ptr<SettingsTransfer> transfer;
    std::unique_ptr<ConstBO> constBO;
    std::unique_ptr<SensorConst> sensor;
    std::unique_ptr<TarTab> tarTab;
    std::unique_ptr<RelaySettings> relays;
};

B WithBytes(B head, std::size_t count, std::uint8_t value) {
    head.insert(head.end(), count, value);
    return head;
}

TEST_F(AnswerBoxesTest, LineIsReadWhileTheBoxOfAnAnswerIsOpenOrItsQuestionWaits) {
    StartOnCom1(QStringLiteral("101"));
    prompt.answerYes = true;  // the user's own questions ("Прочитать все настройки ЖТР?")
    const std::uint16_t fileCrc = p::Crc16Arc(p::DefaultSettingsImage());
    struct Case {
        const char* name;
        std::function<void()> before;  // what the user did, and the answers up to the last one
        B answer;
        QString box;
        QString question;  // asked after the box, answered once the flood is in
    };
    const auto ackBlocks = [this](std::uint8_t code, int first, int last) {
        for (int n = first; n <= last; ++n) {
            if (code == 59) {
                line.Arrive(Frame({101, 59, 1, static_cast<std::uint8_t>(n)}));
                tarTab->TimerSendNextCMD59Timer();
            } else if (code == 60) {
                line.Arrive(Frame(WithBytes({101, 60, 1, static_cast<std::uint8_t>(n)}, 128, 0)));
            } else if (code == 87) {
                line.Arrive(Frame(WithBytes({101, 87, static_cast<std::uint8_t>(n)}, 128, 0)));
            } else {
                line.Arrive(Frame({101, code, static_cast<std::uint8_t>(n)}));
            }
        }
    };
    const Case cases[] = {
        {"Active76", [] {}, {101, 76, 0xFF}, QStringLiteral("Команда выполнена"), {}},
        {"Start51", [] {}, {101, 51, 0xFF}, QStringLiteral("Команда выполнена. Разрешен опрос всех каналов."), {}},
        {"Status50", [] {}, {101, 50, 0}, QStringLiteral("ЖТР не опрашивает измерительные каналы"), {}},
        {"Address82", [] {}, {101, 82}, QStringLiteral("Адрес БО изменен на 101"), {}},
        {"Relays68", [] {}, {101, 68}, QStringLiteral("Настройки выходов РЕЛЕ записаны в БО"), {}},
        {"Common67", [this] { cfg->Engine().ExpectSignature(67, 0x1234); }, {101, 67, 0x12, 0x34}, kSignatureMatches, {}},
        {"Table59", [&] {
             tarTab->Open();
             tarTab->btnWriteTarTabClick();
             ackBlocks(59, 1, 10);
         }, {101, 59, 1, 11},
         QStringLiteral("Таблица отправлена в БО"), {}},
        {"Table60", [&] { tarTab->btnReadTarTabClick(); ackBlocks(60, 1, 10); }, WithBytes({101, 60, 1, 11}, 128, 0),
         QStringLiteral("Тарировочная таблица принята из БО"), QStringLiteral("Сохранить таблицу в файле настроек?")},
        {"Relays69", [] {}, {101, 69, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80},
         QStringLiteral("Настройки выходов РЕЛЕ прочитаны из БО"), QStringLiteral("Сохранить настройки в файле?")},
        {"Common66", [] {}, WithBytes({101, 66}, 20, 0), QStringLiteral("Общие настройки прочитаны из БО"),
         QStringLiteral("Сохранить настройки в файле?")},
        {"Sensor54", [] {}, WithBytes({101, 54, 0}, 25, 0), QStringLiteral("Блок констант канала получен от БО"),
         QStringLiteral("Сохранить константы в файле?")},
        {"ReadAll87", [&] { transfer->mmReadAllSettingsClick(); ackBlocks(87, 0, 96); }, WithBytes({101, 87, 97}, 128, 0xFF),
         QStringLiteral("Настройки считаны и сохранены в файл."), {}},
        {"WriteAll86", [&] { transfer->mmWriteAllSettingsClick(); ackBlocks(86, 0, 96); }, {101, 86, 97},
         QStringLiteral("Все настройки записаны в ЖТР."), {}},
        {"Signature88", [&] { file->WriteBlock(101, 0, p::DefaultSettingsImage()); },
         {101, 88, static_cast<std::uint8_t>(fileCrc >> 8), static_cast<std::uint8_t>(fileCrc)}, kSignatureMatches, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.before();
        prompt.Clear();
        prompt.holdQuestions = true;
        const int linesBefore = DayLines();
        // A box that waits for the user would have the unit send on while it is open.
        bool flooded = false;
        bool armed = true;
        prompt.whileModal = [&] {
            if (armed && !flooded) {
                flooded = true;
                Flood();
            }
        };
        line.Arrive(Frame(c.answer));
        armed = false;
        EXPECT_FALSE(flooded) << "a box of the answer waited for the user";
        EXPECT_EQ(prompt.informationOnce, QStringList{c.box});
        // The box is open, its question waits: the unit sends on, and all of it is taken.
        if (!flooded) Flood();
        EXPECT_EQ(DayLines() - linesBefore, kFlood);
        EXPECT_EQ(prompt.questionsOnce, c.question.isEmpty() ? QStringList{} : QStringList{c.question});
        EXPECT_EQ(prompt.pending.size(), c.question.isEmpty() ? 0u : 1u);
        if (!prompt.pending.empty()) prompt.Answer(true);
        prompt.holdQuestions = false;
        prompt.whileModal = nullptr;
        EXPECT_TRUE(prompt.errors.isEmpty() && prompt.errorsOnce.isEmpty()) << prompt.errors.join(QLatin1Char('|')).toStdString();
    }
}

TEST_F(AnswerBoxesTest, QuestionOfAReadIsAnsweredWhenTheUserAnswersIt) {
    StartOnCom1(QStringLiteral("101"));
    relays->Open();
    const QByteArray before = FileContent(file->FilePath(101));
    prompt.holdQuestions = true;
    for (bool yes : {false, true}) {
        SCOPED_TRACE(yes);
        line.Arrive(Frame({101, 69, 0xA5, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80}));
        ASSERT_EQ(prompt.pending.size(), 1u);
        // Nothing is decided before the answer: the file is as it was, the table shows the unit's.
        EXPECT_EQ(FileContent(file->FilePath(101)), before);
        EXPECT_EQ(relays->Grid()->Text(0, RelaySettings::kColAssignment), QStringLiteral("Канал 5 \"Максимум\""));
        prompt.Answer(yes);
        EXPECT_EQ(FileContent(file->FilePath(101)).at(11264) == '\xA5', yes);
        EXPECT_EQ(relays->Grid()->Text(0, RelaySettings::kColAssignment),
                  yes ? QStringLiteral("Канал 5 \"Максимум\"") : QStringLiteral("Не используется."));
    }
}

// A helper that user actions share shows its boxes the same way when an answer calls it: the
// settings file that cannot be written at the end of a read of all settings.
TEST_F(AnswerBoxesTest, SettingsFileFailureInsideAnAnswerWaitsForNobody) {
    StartOnCom1(QStringLiteral("101"));
    prompt.answerYes = true;
    transfer->mmReadAllSettingsClick();
    for (std::uint8_t n = 0; n < 97; ++n) line.Arrive(Frame(WithBytes({101, 87, n}, 128, 0)));
    ASSERT_TRUE(QDir().mkpath(cfg->ServiceFolder()));
    qv8t::test::UnwritableFolder locked(cfg->ServiceFolder());
    ASSERT_TRUE(locked.Ok());
    prompt.whileModal = [] { ADD_FAILURE() << "a box waited for the user"; };
    line.Arrive(Frame(WithBytes({101, 87, 97}, 128, 0)));
    // The file or, for root, its folder cannot be created.
    ASSERT_EQ(prompt.errorsOnce.size(), 1);
    EXPECT_TRUE(prompt.errorsOnce[0] == kCannotCreateFile || prompt.errorsOnce[0] == kCannotCreateFolder);
    EXPECT_TRUE(prompt.errors.isEmpty());
    EXPECT_TRUE(prompt.informationOnce.isEmpty());
    EXPECT_FALSE(transfer->Busy());
}

}  // namespace
}  // namespace qv8t::unitcfg::test
