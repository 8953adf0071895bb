// Start-up from the settings store, the after-login start and the two ways out.
#include <QFile>
#include <QTextBlock>
#include <QTextDocument>
#include <QTimer>

#include "fakes.h"
#include "qv8t/common/text1251.h"

namespace qv8t::meterview::test {
namespace {

// Reads the whole file. If the file cannot be opened it returns an empty array, so a missing event
// file fails the endsWith check below instead of stopping the test.
QByteArray FileBytes(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// A provisioned store with one extra account must start without a failure message. It stops at the
// login stage, with settings, channel lists and timers in place and no connection opened.
TEST_F(ClientTest, ProvisionedStoreStartsToTheLoginWithoutConnecting) {
    config.port = 5011;
    config.serverAddress = QStringLiteral("127.0.0.1");
    Provision();
    AddUser(3, QStringLiteral("oper"), QStringLiteral("12345"));
    // The time-out is stored with a leading space. The checks after the start show that this text
    // is accepted as 10.
    ASSERT_TRUE(settings->Write(schema::kRoot, schema::kMainTableClearTimeOut, QStringLiteral(" 10")));
    // The key for channel 7 is set to hidden. Yet Channel(6) reads "false" and Channel(7) reads
    // "true", so the stored keys number channels from one while Channel() counts from zero.
    ASSERT_TRUE(settings->Write(schema::ChannelKey(7), schema::kVisible, QStringLiteral("false")));
    // StartClient returns an optional failure message; an empty result means the start succeeded.
    ASSERT_FALSE(StartClient());

    EXPECT_EQ(client->Caption(), kSearchingCaption);
    EXPECT_EQ(client->ServerPort(), 5011);
    EXPECT_EQ(client->ServerAddress(), QStringLiteral("127.0.0.1"));
    EXPECT_EQ(client->ArchivePath(), ArchiveDir());
    EXPECT_EQ(client->LoginList(), (QStringList{QStringLiteral("admin"), QStringLiteral("oper")}));
    EXPECT_EQ(client->LoggedInUser(), -1);
    // The day and the chart title follow the date of the fixture's clock, not the real one.
    EXPECT_EQ(client->CurrentDay(), 15);
    EXPECT_EQ(client->ChartTitle(), QStringLiteral("Тренды за 15.03.2024"));
    EXPECT_FLOAT_EQ(client->AxisMax(1), 2000.0f);
    EXPECT_EQ(client->ControlValue(), 0);
    EXPECT_EQ(client->Channel(6).visible, QStringLiteral("false"));
    EXPECT_EQ(client->Channel(7).visible, QStringLiteral("true"));
    // There is one switch entry per channel, 30 in all. Entry 29 is labelled "Канал 30", so the
    // labels count from one.
    EXPECT_EQ(client->ChannelSwitch()->stringList().size(), 30);
    EXPECT_EQ(client->ChannelSwitch()->stringList().at(29), QStringLiteral("Канал 30: "));
    EXPECT_EQ(client->ChannelLabel(), QStringLiteral("Текущие данные по каналу №1: "));
    EXPECT_TRUE(client->OptionalColumnsShown());
    EXPECT_TRUE(client->TablesFullChecked());

    // The time-out is applied and written back as the decimal it was, before any dialog.
    EXPECT_EQ(settings->Read(schema::kRoot, schema::kMainTableClearTimeOut), QStringLiteral("10"));
    // Both the first channel (index 0) and the last (index 29) take the stored 10, not a built-in
    // default.
    EXPECT_EQ(client->NoDataReload(0), 10);
    EXPECT_EQ(client->NoDataCountdown(29), 10);
    // Silent-channel marking and the day check run from start; no connection before a login.
    EXPECT_TRUE(client->NoDataChannelTimer()->isActive());
    EXPECT_TRUE(client->TimerNewDayCheck()->isActive());
    // The two start-up timers stay idle until a login, so nothing below has touched the
    // connection.
    EXPECT_FALSE(client->StartProgTimer()->isActive());
    EXPECT_FALSE(client->TimerTcpConnectOnStartProg()->isActive());
    EXPECT_EQ(connection.opens, 0);
    EXPECT_TRUE(prompt.boxes.empty());
}

// The stored view text picks which columns show and which of the two menu items is checked. Only
// the exact "SHORT" hides the optional columns. Lowercase "short" and an empty value behave like
// neither choice: the columns show and neither item is checked.
TEST_F(ClientTest, TablesViewChoosesTheColumnSet) {
    struct Case {
        const char* stored;
        bool shown, full, brief;
    };
    for (const Case c : {Case{"SHORT", false, false, true}, Case{"FULL", true, true, false}, Case{"short", true, false, false},
                         Case{"", true, false, false}}) {
        SCOPED_TRACE(c.stored);
        // Each pass provisions again and starts a new client, so the client left after the loop is
        // the one from the empty-value case.
        Provision();
        ASSERT_TRUE(settings->Write(schema::kRoot, schema::kTablesView, QString::fromUtf8(c.stored)));
        ASSERT_FALSE(StartClient());
        EXPECT_EQ(client->OptionalColumnsShown(), c.shown);
        EXPECT_EQ(client->TablesFullChecked(), c.full);
        EXPECT_EQ(client->TablesShortChecked(), c.brief);
    }
    // The menu's choice is stored.
    client->MMTablesShortClick();
    EXPECT_EQ(settings->Read(schema::kRoot, schema::kTablesView), QStringLiteral("SHORT"));
    EXPECT_FALSE(client->OptionalColumnsShown());
    client->MMTablesFullClick();
    EXPECT_EQ(settings->Read(schema::kRoot, schema::kTablesView), QStringLiteral("FULL"));
    EXPECT_TRUE(client->OptionalColumnsShown());
}

// Each case breaks exactly one value that start-up converts, then expects the start to fail with a
// message that quotes the raw text.
TEST_F(ClientTest, EachConvertedValueMissingOrMalformedEndsStartUp) {
    using namespace schema;
    struct Case {
        QString subKey, name;
        const char* value;  // nullptr: the value is missing
        const char* message;
    };
    // Trailing spaces ("5000 "), a unit ("1s"), a decimal point for an integer ("30.0") and a
    // grouping space in a float ("1 000") are all rejected. A missing value is quoted as empty
    // text.
    const Case cases[] = {
        {kRoot, kReportRefresh, nullptr, "'' is not a valid integer value"},
        {kRoot, kReportRefresh, "1s", "'1s' is not a valid integer value"},
        {kRoot, kTcpIpPort, nullptr, "'' is not a valid integer value"},
        {kRoot, kTcpIpPort, "5000 ", "'5000 ' is not a valid integer value"},
        {kRoot, kMainTableClearTimeOut, "30.0", "'30.0' is not a valid integer value"},
        {kChart, MaxYControlValue(0), nullptr, "'' is not a valid floating point value"},
        {kChart, MaxYControlValue(4), "1 000", "'1 000' is not a valid floating point value"},
        {kChart, kControlValue, "one", "'one' is not a valid integer value"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name.toStdString());
        // The file is removed first, so Provision builds it from nothing and the previous case's
        // damage does not carry over.
        QFile::remove(settings->FilePath());
        Provision();
        // The value is written straight through QSettings in INI form, bypassing the store's own
        // Write, so text the store might normalise reaches the file unchanged.
        QSettings raw(settings->FilePath(), QSettings::IniFormat);
        // An empty subKey puts the name at the top level; otherwise the key is written as
        // "group/name".
        const QString key = c.subKey.isEmpty() ? c.name : c.subKey + QLatin1Char('/') + c.name;
        if (c.value) {
            raw.setValue(key, QString::fromUtf8(c.value));
        } else {
            raw.remove(key);
        }
        // Flushes to disk before the client opens the same file.
        raw.sync();
        const auto failure = StartClient();
        ASSERT_TRUE(failure);
        EXPECT_EQ(*failure, QString::fromUtf8(c.message));
        // Nothing stored changes: a later failure finds the time-out written back as it was.
        EXPECT_EQ(settings->Read(kRoot, kMainTableClearTimeOut),
                  c.name == kMainTableClearTimeOut ? QString::fromUtf8(c.value) : QStringLiteral("30"));
    }
}

// With no Provision, the first integer read meets an empty value and fails. The checks then show
// that the settings file, the users file and the archive folder are never created.
TEST_F(ClientTest, EmptyStoreFailsAndWritesNothing) {
    const auto failure = StartClient();
    ASSERT_TRUE(failure);
    EXPECT_EQ(*failure, QStringLiteral("'' is not a valid integer value"));
    EXPECT_FALSE(QFile::exists(settings->FilePath()));
    EXPECT_FALSE(QFile::exists(users->FilePath()));
    EXPECT_FALSE(QDir(ArchiveDir()).exists());
}

// The test calls the timer slots by hand instead of waiting. The login arms a 50 ms timer. Firing
// it stops it, requests one layout and arms a 3000 ms timer. Only firing that second timer opens
// the connection.
TEST_F(ClientTest, LoginStartsTheConnectionThroughTheTwoTimers) {
    Provision();
    StartWithMonitor();
    int layouts = 0;
    // Counts layoutRequested emissions. Exactly one must come from the first timer step.
    QObject::connect(client.get(), &MeterClient::layoutRequested, [&] { ++layouts; });
    ASSERT_TRUE(client->btnEnterClick(QStringLiteral("admin"), QStringLiteral("secret")));
    EXPECT_TRUE(client->StartProgTimer()->isActive());
    EXPECT_EQ(client->StartProgTimer()->interval(), 50);
    EXPECT_EQ(connection.opens, 0);

    client->StartProgTimerTimer();
    EXPECT_FALSE(client->StartProgTimer()->isActive());
    EXPECT_EQ(layouts, 1);
    EXPECT_TRUE(client->TimerTcpConnectOnStartProg()->isActive());
    EXPECT_EQ(client->TimerTcpConnectOnStartProg()->interval(), 3000);
    EXPECT_EQ(connection.opens, 0);

    client->TimerTcpConnectOnStartProgTimer();
    EXPECT_FALSE(client->TimerTcpConnectOnStartProg()->isActive());
    EXPECT_EQ(connection.opens, 1);
}

// The two ways out: the same question; the banner before the connection is closed; an event
// line only when the window is closed.
TEST_F(ClientTest, ShutdownPaths) {
    Provision();
    AddUser(2, QStringLiteral("oper"), QStringLiteral("12345"));
    struct Case {
        bool closeWindow;
        bool loggedIn;
        bool answer;
        const char* event;  // the last line of the list afterwards, nullptr: nothing new
    };
    // The cases cover window or menu, logged in or not, and a yes or no answer. Only a window
    // close answered yes adds a line: the user's name when someone is logged in, otherwise a
    // generic one. A no answer never closes the connection.
    const Case cases[] = {
        {false, false, true, nullptr},
        {false, true, true, nullptr},
        {true, false, true, "Завершение работы программы."},
        {true, true, true, "Пользователь oper завершил работу с программой."},
        {true, true, false, nullptr},
        {false, true, false, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.closeWindow << c.loggedIn << c.answer);
        StartWithMonitor();
        if (c.loggedIn) {
            ASSERT_TRUE(client->btnEnterClick(QStringLiteral("oper"), QStringLiteral("12345")));
        }
        // Forces the connection open and resets the counters, so each case counts only its own
        // close.
        connection.open = true;
        connection.closes = 0;
        prompt.Clear();
        prompt.answers = {c.answer};
        const int linesBefore = client->Events().Document()->blockCount();
        bool bannerWhileOpen = false;
        // Records the connection state at the moment the banner is requested. true under a yes
        // answer shows the banner comes before the close.
        QObject::connect(client.get(), &MeterClient::shutdownBannerRequested, [&] { bannerWhileOpen = connection.open; });

        // Both exits return whether the program is leaving, which must equal the answer given to
        // the single question box.
        const bool leaving = c.closeWindow ? client->FormCloseQuery() : client->MMExitClick();

        EXPECT_EQ(leaving, c.answer);
        ASSERT_EQ(prompt.boxes.size(), 1u);
        EXPECT_EQ(prompt.boxes[0].caption, QStringLiteral("QV8T"));
        EXPECT_EQ(prompt.boxes[0].text, QStringLiteral("Завершить работу программы?"));
        EXPECT_EQ(prompt.boxes[0].icon, common::PromptBox::Icon::Information);
        EXPECT_TRUE(prompt.boxes[0].yesNo);
        EXPECT_EQ(bannerWhileOpen, c.answer);
        EXPECT_EQ(connection.closes, c.answer ? 1 : 0);
        const QTextDocument* list = client->Events().Document();
        if (c.event) {
            ASSERT_EQ(list->blockCount(), linesBefore + 1);
            EXPECT_TRUE(list->lastBlock().text().endsWith(QString::fromUtf8(c.event)));
            // The event file must end with the same line in CP1251, followed by CRLF.
            EXPECT_TRUE(FileBytes(client->Events().FilePath()).endsWith(common::ToCp1251(QString::fromUtf8(c.event)) + "\r\n"));
        } else {
            EXPECT_EQ(list->blockCount(), linesBefore);
        }
    }
}

}  // namespace
}  // namespace qv8t::meterview::test
