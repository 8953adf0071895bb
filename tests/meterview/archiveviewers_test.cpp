// The archive dialogs and the chart settings against day files in a temporary archive.
#include <QDir>
#include <QFile>
#include <set>

#include "archiveviewers.h"
#include "clientsettings.h"
#include "fakes.h"
#include "qv8t/common/dayfile.h"
#include "serverlink.h"
#include "archivedialogs.h"
#include "settingsdialogs.h"
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>

namespace qv8t::meterview::test {
namespace {

// Today is 15.03.2024: channel 5 recorded today, channels 1 and 2 on the 10th, channel 3 on the
// 11th, nobody on the 12th. Channels 2 and 4 are hidden in the settings.
class ArchiveViewersTest : public ClientTest {
protected:
    // Everything is built in order: the store hides channels 2 and 4 and the day files exist
    // before the client starts, so start-up loads the 15th's file for channel 5; the viewers, the
    // link and the chart settings, which need the link, are built on that client.
    void SetUp() override {
        ClientTest::SetUp();
        Provision();
        // A failed ASSERT here returns only from SetUp, not from the test.
        for (int n : {2, 4}) ASSERT_TRUE(settings->Write(schema::ChannelKey(n), schema::kVisible, QStringLiteral("false")));
        Write(QDate(2024, 3, 10), 1, "12,5");
        Write(QDate(2024, 3, 10), 2, "13,5");
        Write(QDate(2024, 3, 11), 3, "14,5");
        Write(QDate(2024, 3, 15), 5, "15,5");
        ASSERT_FALSE(StartClient());
        viewers = std::make_unique<ArchiveViewers>(*client, clock, prompt);
        link = std::make_unique<ServerLink>(*client, clock, prompt);
        chartSettings = std::make_unique<ClientSettings>(*client, *link, prompt);
        // Counts every request for the trends page, checked once at the end of the sequence test.
        QObject::connect(viewers.get(), &ArchiveViewers::trendsPageRequested, [this] { ++trendsPage; });
    }
    // One data line per file: moisture in cell 3, 1100,5 in cell 4 and 22,5 in cell 6, the values
    // that quantities 0, 1 and 2 show on the chart.
    void Write(const QDate& day, int channel, const char* moisture) {
        const QString path = common::DayFilePath(ArchiveDir(), day.year(), day.month(), day.day(), channel);
        ASSERT_TRUE(QDir().mkpath(QFileInfo(path).path()));
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(common::DayFileLine(DetailedHeaders()));
        // The name here is "Печь N" without padding, as the single-channel label expects.
        f.write(common::DayFileLine({QStringLiteral("Печь %1").arg(channel), "08:00:00", "1", moisture, "1100,5", "21,5",
                                     "22,5", "1234", "12,3", "45,6"}));
    }
    // Turns the zero-based series index into the one-based channel number; visible series 0 and 2
    // give {1, 3}.
    std::set<int> ShownSeries() const {
        std::set<int> out;
        for (int i = 0; i < kChannelCount; ++i) {
            if (client->Trends().Series(i).visible) out.insert(i + 1);
        }
        return out;
    }
    // Reads the client's own visibility, which archive days change, unlike the store read at the
    // end of the sequence test.
    std::set<int> SettingsTrue() const {
        std::set<int> out;
        for (int i = 0; i < kChannelCount; ++i) {
            if (client->ChannelVisible(i) == QLatin1String("true")) out.insert(i + 1);
        }
        return out;
    }
    // Every channel number from 1 up except those given; AllBut({2, 4}) is the start-up
    // visibility.
    static std::set<int> AllBut(std::set<int> hidden) {
        std::set<int> out;
        for (int n = 1; n <= kChannelCount; ++n) {
            if (!hidden.count(n)) out.insert(n);
        }
        return out;
    }

    std::unique_ptr<ArchiveViewers> viewers;
    std::unique_ptr<ServerLink> link;
    std::unique_ptr<ClientSettings> chartSettings;
    // Not reset by SetUp, so it adds up over every sequence.
    int trendsPage = 0;
};

// Sequences of archive days and "Текущие данные"; after each step the series shown, the
// settings, the chart's state and the message.
TEST_F(ArchiveViewersTest, ArchiveDaysAndLiveTrendsAsSequences) {
    // One step: what is opened, then the series shown, the client's visibility, the chart's
    // source, its title and the one message expected.
    struct Step {
        int day;  // 0: "Текущие данные"
        std::set<int> shown;
        std::set<int> settingsTrue;
        bool fromArchive;
        QString title;
        QString message;
    };
    // The visibility from the store, before any archive day.
    const std::set<int> before = AllBut({2, 4});
    const QString live = QStringLiteral("Тренды за 15.03.2024");
    // Three sequences: an archive day then live; two archive days, a missing day and live; a
    // missing day straight from live.
    const std::vector<std::vector<Step>> sequences = {
        {{10, {1, 2}, {1, 2}, true, QStringLiteral("Архив трендов за 10.03.2024"), {}},
         {0, before, before, false, live, {}}},
        {{10, {1, 2}, {1, 2}, true, QStringLiteral("Архив трендов за 10.03.2024"), {}},
         {11, {3}, {3}, true, QStringLiteral("Архив трендов за 11.03.2024"), {}},
         // No file: live again, the settings of before the first archive day, the series as they were.
         {12, {3}, before, false, live, QStringLiteral("QV8T|Нет архивных данных за 12.03.2024")},
         {0, before, before, false, live, {}}},
        {{12, before, before, false, live, QStringLiteral("QV8T|Нет архивных данных за 12.03.2024")}},
    };
    for (std::size_t s = 0; s < sequences.size(); ++s) {
        // Rebuilt before each sequence, the first included, so no sequence starts from the chart
        // another one left.
        SetUp();
        for (std::size_t k = 0; k < sequences[s].size(); ++k) {
            const Step& step = sequences[s][k];
            SCOPED_TRACE("sequence " + std::to_string(s) + " step " + std::to_string(k));
            // Cleared so each step sees only its own message.
            prompt.Clear();
            if (step.day == 0) {
                client->Trends().ShowTodayTrends();
            } else {
                viewers->LoadArchiveChartOk(QDate(2024, 3, step.day));
            }
            EXPECT_EQ(ShownSeries(), step.shown);
            EXPECT_EQ(SettingsTrue(), step.settingsTrue);
            EXPECT_EQ(client->ChartFromArchive(), step.fromArchive);
            EXPECT_EQ(client->ChartTitle(), step.title);
            // An empty expected message means no box at all; otherwise exactly one box, shown as
            // caption and text joined by '|'.
            EXPECT_EQ(prompt.Shown(), step.message.isEmpty() ? QStringList{} : QStringList{step.message});
            // A missing archive day is reported with the critical icon.
            if (!prompt.boxes.empty()) EXPECT_EQ(prompt.boxes[0].icon, common::PromptBox::Icon::Critical);
            // Live trends show today's file of channel 5; an archive day shows its own files only.
            EXPECT_EQ(client->Trends().Series(4).points.size(), step.fromArchive ? 0u : 1u);
        }
        // The store keeps the settings of the live chart throughout.
        for (int n = 1; n <= kChannelCount; ++n) {
            // However the steps changed the client's visibility, the store still holds the live
            // chart's settings: only channels 2 and 4 are "false".
            EXPECT_EQ(settings->Read(schema::ChannelKey(n), schema::kVisible), before.count(n) ? "true" : "false") << n;
        }
    }
    EXPECT_GT(trendsPage, 0);
}

// A change of quantity reloads what the chart shows: the archive day, or the file.
TEST_F(ArchiveViewersTest, ChangeOfQuantityReloadsTheSameDayOrFile) {
    // The 10th has files for channels 1 and 2.
    viewers->LoadArchiveChartOk(QDate(2024, 3, 10));
    // Quantity 1 with a maximum of 2500: the same archive day is reloaded with cell 4, so channel
    // 2's point becomes 1100,5 and the axis takes the density title.
    ASSERT_TRUE(chartSettings->GrafikApply(1, QStringLiteral("2500"), QStringLiteral("0")));
    const TrendChart& chart = client->Trends();
    ASSERT_EQ(chart.Series(1).points.size(), 1u);
    EXPECT_FLOAT_EQ(chart.Series(1).points[0].y, 1100.5f);
    // Channel 5's only file is the 15th's, which an archive day never loads.
    EXPECT_TRUE(chart.Series(4).points.empty());
    EXPECT_EQ(chart.Axis().title, QStringLiteral("Плотность, кг/м3"));
    EXPECT_EQ(chart.Axis().maximum, 2500);

    // The chart still shows the archive, so the apply above reloaded the day instead of the live
    // chart.
    ASSERT_TRUE(chart.ChartFromArchive());
    // One file, the 11th's of channel 3, whose line lands in series 0 instead of channel 3's
    // series 2, as the checks below show.
    ASSERT_TRUE(client->Trends().ShowFileTrends(common::DayFilePath(ArchiveDir(), 2024, 3, 11, 3)));
    // Quantity 2 reads cell 6, so the file's point becomes 22,5; "80,5" with a comma is read as
    // 80.5.
    ASSERT_TRUE(chartSettings->GrafikApply(2, QStringLiteral("80,5"), QStringLiteral("0")));
    ASSERT_EQ(chart.Series(0).points.size(), 1u);
    EXPECT_FLOAT_EQ(chart.Series(0).points[0].y, 22.5f);
    EXPECT_TRUE(chart.Series(2).points.empty());
    EXPECT_EQ(chart.Axis().maximum, 80.5);
}

// Live: the quantity and maximum reach the axes, the store and the series; a maximum that is no
// number stores nothing.
TEST_F(ArchiveViewersTest, ChartSettingsStoreAndFollowQuantityAndMaximum) {
    // Quantity 0's maximum before anything is stored.
    EXPECT_EQ(chartSettings->MaxYText(0), QStringLiteral("100"));
    // The minimum "7" is stored as text, yet the axis minimum stays 0.
    ASSERT_TRUE(chartSettings->GrafikApply(0, QStringLiteral("55,5"), QStringLiteral("7")));
    EXPECT_EQ(client->Trends().Axis().maximum, 55.5);
    // Each quantity keeps its own maximum under its own key.
    EXPECT_EQ(settings->Read(schema::kChart, schema::MaxYControlValue(0)), QStringLiteral("55,5"));
    EXPECT_EQ(settings->Read(schema::kChart, schema::kMinY), QStringLiteral("7"));
    EXPECT_EQ(client->Trends().Axis().minimum, 0);

    // Quantity 2 on the live chart: channel 5's line from today gives 22,5 from cell 6.
    ASSERT_TRUE(chartSettings->GrafikApply(2, QStringLiteral("120"), QStringLiteral("0")));
    EXPECT_EQ(client->ControlValue(), 2);
    EXPECT_EQ(settings->Read(schema::kChart, schema::kControlValue), QStringLiteral("2"));
    EXPECT_EQ(client->Trends().Axis().title, QStringLiteral("Температура, град. С"));
    EXPECT_FLOAT_EQ(client->Trends().Series(4).points.at(0).y, 22.5f);

    // Quantity 1's stored maximum before the bad inputs; each of them must leave it and the chosen
    // quantity 2 as they were.
    const QByteArray stored = settings->Read(schema::kChart, schema::MaxYControlValue(1)).toUtf8();
    // Empty, two commas, a word, a space inside the digits: none of them parses as a number.
    for (const char* bad : {"", "12,5,1", "сто", "1 000"}) {
        SCOPED_TRACE(bad);
        prompt.Clear();
        EXPECT_FALSE(chartSettings->GrafikApply(1, QString::fromUtf8(bad), QStringLiteral("0")));
        // The box has an empty caption, then the text quoted in single quotes.
        EXPECT_EQ(prompt.Shown(), QStringList{QStringLiteral("|'") + QString::fromUtf8(bad) + QStringLiteral("' is not a valid floating point value")});
        EXPECT_EQ(settings->Read(schema::kChart, schema::MaxYControlValue(1)).toUtf8(), stored);
        EXPECT_EQ(settings->Read(schema::kChart, schema::kControlValue), QStringLiteral("2"));
        EXPECT_EQ(client->ControlValue(), 2);
    }
}

TEST_F(ArchiveViewersTest, VisibilityClicksStoreAndApply) {
    // One flag per channel, zero-based: index 1 is channel 2, hidden, and index 2 is channel 3,
    // shown.
    std::array<bool, kChannelCount> ticked = chartSettings->VisibilityShow();
    EXPECT_FALSE(ticked[1]);
    EXPECT_TRUE(ticked[2]);
    ticked.fill(false);
    // Index 6 is channel 7, the only one left ticked.
    ticked[6] = true;
    // The click applies to the series and writes the store at once, "true" for channel 7 and
    // "false" for channel 8.
    chartSettings->VisibilityClick(ticked);
    EXPECT_EQ(ShownSeries(), std::set<int>{7});
    EXPECT_EQ(settings->Read(schema::ChannelKey(7), schema::kVisible), QStringLiteral("true"));
    EXPECT_EQ(settings->Read(schema::ChannelKey(8), schema::kVisible), QStringLiteral("false"));
}

TEST_F(ArchiveViewersTest, SingleChannelDayAndItsMessage) {
    // The channel is zero-based: 1 is channel 2, whose file on the 10th fills the grid and names
    // the label.
    viewers->SingleChannelOk(QDate(2024, 3, 10), 1);
    EXPECT_TRUE(client->ChannelPageFromFile());
    EXPECT_EQ(client->ChannelFullGrid()->Text(0, 0), QStringLiteral("Печь 2"));
    EXPECT_EQ(client->ChannelLabel(), QStringLiteral("Архив за 10.03.2024 по каналу №2: Печь 2"));
    EXPECT_TRUE(prompt.boxes.empty());

    // Index 6 is channel 7, which has no file on the 10th: the page does not come from a file and
    // the message names channel 7.
    viewers->SingleChannelOk(QDate(2024, 3, 10), 6);
    EXPECT_FALSE(client->ChannelPageFromFile());
    EXPECT_EQ(prompt.Shown(), QStringList{QStringLiteral("QV8T|Нет архивных данных за 10.03.2024 по каналу №7")});
}

}  // namespace
}  // namespace qv8t::meterview::test

namespace qv8t::meterview::test {
namespace {

// The dialogs are built once: the date picked last is there when one opens again, "Сегодня"
// brings back today; choosing a quantity and closing stores nothing.
TEST_F(ArchiveViewersTest, DialogsKeepTheirDateAndCloseWithoutChange) {
    // The calendar opens on the clock's day, the 15th.
    TfrmLoadArchiveChart dialog(*viewers);
    dialog.show();
    EXPECT_EQ(dialog.Calendar()->SelectedDate(), QDate(2024, 3, 15));
    EXPECT_EQ(dialog.Calendar()->TodayButton()->text(), QStringLiteral("Сегодня 15.03.2024"));
    dialog.Calendar()->Calendar()->setSelectedDate(QDate(2024, 3, 10));
    // OK loads the archive day and hides the dialog.
    dialog.btnOKClick();
    EXPECT_FALSE(dialog.isVisible());
    EXPECT_EQ(client->ChartTitle(), QStringLiteral("Архив трендов за 10.03.2024"));
    // Shown again, the same dialog keeps the 10th picked last.
    dialog.show();
    EXPECT_EQ(dialog.Calendar()->SelectedDate(), QDate(2024, 3, 10));
    dialog.Calendar()->TodayButton()->click();
    EXPECT_EQ(dialog.Calendar()->SelectedDate(), QDate(2024, 3, 15));

    TfrmGrafikSettings chart(*chartSettings);
    chart.show();
    chart.cbControlValue()->setCurrentIndex(1);
    // Setting the index from code does not emit activated, so it is emitted here to reach the
    // dialog's handler, which puts quantity 1's maximum into the field.
    emit chart.cbControlValue()->activated(1);
    EXPECT_EQ(chart.txtMaxY()->text(), QStringLiteral("2000"));
    // Close stores nothing: the quantity, the store and the axis keep quantity 0.
    chart.findChild<QPushButton*>(QStringLiteral("btnClose"))->click();
    EXPECT_EQ(client->ControlValue(), 0);
    EXPECT_EQ(settings->Read(schema::kChart, schema::kControlValue), QStringLiteral("0"));
    EXPECT_EQ(client->Trends().Axis().title, QStringLiteral("Влажность, %"));
}

}  // namespace
}  // namespace qv8t::meterview::test
