// The settings dialogs' logic against a store in a temporary folder and a real connection to
// servers on 127.0.0.1; the TCP/IP dialog's key filter and its refusal to close on bad input.
#include <QFile>
#include <QHostAddress>
#include <QLineEdit>
#include <QPushButton>
#include <QTcpServer>
#include <QApplication>
#include <QKeyEvent>
#include <QTextBlock>
#include <QTextDocument>
#include <QTimer>

#include "clientsettings.h"
#include "fakes.h"
#include "serverlink.h"
#include "settingsdialogs.h"
#include "support/eventloop.h"

namespace qv8t::meterview::test {
namespace {

using qv8t::test::RunUntil;

// Lines logged whenever new settings are applied; kUserDisconnectLines come before them when the
// link was open.
const QStringList kNewSettingsLines{QStringLiteral("Установлены новые параметры связи с сервером."),
                                    QStringLiteral("Установка связи с сервером..."),
                                    QStringLiteral("Ожидание завершения предыдущей операции...")};
const QStringList kUserDisconnectLines{QStringLiteral("Соединение разорвано пользователем"),
                                       QStringLiteral("Ожидание нового подключения (5сек).")};

// Same start as the link tests, plus ClientSettings, the logic behind the TCP/IP and archive
// dialogs; each serverChanged emission is recorded in shown as "address:port".
class ClientSettingsTest : public ClientTest {
protected:
    void SetUp() override {
        ClientTest::SetUp();
        Provision();
        ASSERT_FALSE(StartClient());
        link = std::make_unique<ServerLink>(*client, clock, prompt);
        client->SetConnection(link.get());
        logic = std::make_unique<ClientSettings>(*client, *link, prompt);
        QObject::connect(logic.get(), &ClientSettings::serverChanged,
                         [this](const QString& a, int p) { shown << a + QLatin1Char(':') + QString::number(p); });
    }
    // Raw bytes of the settings file, or empty if it cannot be opened; comparing two snapshots
    // proves nothing was written.
    QByteArray StoreBytes() const {
        QFile f(settings->FilePath());
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    // Splits a dotted address into the four boxes; missing parts become empty strings, so "10.1.."
    // gives "10", "1", "", "".
    static TcpIpFields Fields(const QString& address, const QString& port, const QString& timeOut) {
        TcpIpFields f;
        const QStringList parts = address.split(QLatin1Char('.'));
        for (int i = 0; i < 4; ++i) f.address[static_cast<std::size_t>(i)] = parts.value(i);
        f.port = port;
        f.timeOut = timeOut;
        return f;
    }

    std::unique_ptr<ServerLink> link;
    std::unique_ptr<ClientSettings> logic;
    QStringList shown;
};

TEST_F(ClientSettingsTest, TcpIpShowsAddressPortAndChannelOnesTimeOut) {
    EXPECT_EQ(logic->TcpIpShow(), Fields(QStringLiteral("127.0.0.1"), QStringLiteral("5000"), QStringLiteral("30")));
    // The stored address has a non-numeric third part; in this case the third and fourth boxes
    // both come out empty, and the time-out still shows 30.
    client->SetServer(QStringLiteral("10.1.x.4"), 7);
    EXPECT_EQ(logic->TcpIpShow(), Fields(QStringLiteral("10.1..") , QStringLiteral("7"), QStringLiteral("30")));
}

// Confirmed while connected: stored, every channel's time-out set, the user's disconnect and the
// three lines of new settings, then the retry 5 s later reaches the new server.
TEST_F(ClientSettingsTest, ValidInputStoresAppliesAndReconnectsToTheNewServer) {
    QTcpServer first, second;
    // Listening without a port lets the system choose one, so the two servers never clash.
    ASSERT_TRUE(first.listen(QHostAddress::LocalHost));
    ASSERT_TRUE(second.listen(QHostAddress::LocalHost));
    link->SetTarget(QStringLiteral("127.0.0.1"), first.serverPort());
    link->Open();
    ASSERT_TRUE(RunUntil([&] { return link->TimerNoTCPData()->isActive(); }, 5000));
    NewEvents();

    const QString port = QString::number(second.serverPort());
    // Confirmed while connected to the first server. The space inside the first box is dropped, so
    // the address applied and stored is 127.0.0.1.
    ASSERT_TRUE(logic->TcpIpOk(Fields(QStringLiteral("12 7.0.0.1"), port, QStringLiteral("45"))));
    EXPECT_EQ(NewEvents(), kUserDisconnectLines + kNewSettingsLines);
    EXPECT_EQ(shown, QStringList{QStringLiteral("127.0.0.1:") + port});
    EXPECT_EQ(client->ServerAddress(), QStringLiteral("127.0.0.1"));
    EXPECT_EQ(client->ServerPort(), second.serverPort());
    // The new time-out goes to every channel, both to its reload value and to its running
    // countdown.
    for (int i = 0; i < kChannelCount; ++i) {
        EXPECT_EQ(client->NoDataReload(i), 45);
        EXPECT_EQ(client->NoDataCountdown(i), 45);
    }
    EXPECT_EQ(settings->Read(schema::kRoot, schema::kTcpIpPort), port);
    EXPECT_EQ(settings->Read(schema::kRoot, schema::kTcpServerIp), QStringLiteral("127.0.0.1"));
    EXPECT_EQ(settings->Read(schema::kRoot, schema::kMainTableClearTimeOut), QStringLiteral("45"));
    // Valid input shows no message box.
    EXPECT_TRUE(prompt.boxes.empty());

    // The new server is reached only when the pending retry fires; calling its slot stands in for
    // the 5 s wait.
    ASSERT_TRUE(link->ReconnectTCPIPTimer()->isActive());
    link->ReconnectTCPIPTimerTimer();
    EXPECT_TRUE(RunUntil([&] { return second.hasPendingConnections(); }, 5000));
}

// Each bad field: the conversion message, the dialog stays open, nothing applied or stored.
TEST_F(ClientSettingsTest, BadFieldChangesNothing) {
    struct Case {
        const char* port;
        const char* timeOut;
        QString message;
    };
    // Integer conversion fails with the text quoted as typed, including "99999999999", which is
    // too large for an int; ports that are integers but lie outside 1..65535 get their own
    // message.
    const Case cases[] = {
        {"", "30", QStringLiteral("'' is not a valid integer value")},
        {"50a0", "30", QStringLiteral("'50a0' is not a valid integer value")},
        {"99999999999", "30", QStringLiteral("'99999999999' is not a valid integer value")},
        {"70000", "30", QStringLiteral("Недопустимый номер порта: 70000 (1..65535)")},
        {"0", "30", QStringLiteral("Недопустимый номер порта: 0 (1..65535)")},
        {"6000", "", QStringLiteral("'' is not a valid integer value")},
        {"6000", "сорок", QStringLiteral("'сорок' is not a valid integer value")},
        {"6000", "99999999999", QStringLiteral("'99999999999' is not a valid integer value")},
    };
    const QByteArray before = StoreBytes();
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.port) + " / " + c.timeOut);
        prompt.Clear();
        EXPECT_FALSE(logic->TcpIpOk(Fields(QStringLiteral("10.0.0.9"), QString::fromUtf8(c.port), QString::fromUtf8(c.timeOut))));
        EXPECT_EQ(prompt.Shown(), QStringList{QStringLiteral("|") + c.message});
        EXPECT_EQ(client->ServerAddress(), QStringLiteral("127.0.0.1"));
        EXPECT_EQ(client->ServerPort(), 5000);
        EXPECT_EQ(client->NoDataReload(29), 30);
        EXPECT_EQ(StoreBytes(), before);
        EXPECT_TRUE(NewEvents().isEmpty());
        EXPECT_TRUE(shown.isEmpty());
    }
}

// An empty address box is stored as typed; the attempt then fails with an error that stops the
// retries, and confirming the dialog again is the way back.
TEST_F(ClientSettingsTest, EmptyAddressBoxIsStoredAndFailsThenTheDialogRestartsTheRetries) {
    // The third box is empty, and the address is stored with that gap.
    ASSERT_TRUE(logic->TcpIpOk(Fields(QStringLiteral("127.0..1"), QStringLiteral("5000"), QStringLiteral("30"))));
    EXPECT_EQ(settings->Read(schema::kRoot, schema::kTcpServerIp), QStringLiteral("127.0..1"));
    EXPECT_EQ(NewEvents(), kNewSettingsLines);  // nothing was open: no disconnect of the user's

    link->Open();
    // The attempt to this address fails; up to 10 s is allowed for the link to stop retrying.
    ASSERT_TRUE(RunUntil([&] { return link->Stopped(); }, 10000));
    const QStringList failed = NewEvents();
    ASSERT_FALSE(failed.isEmpty());
    EXPECT_TRUE(failed.contains(QStringLiteral("Повторная попытка связи с сервером выполнена не будет, выполните подкоючение вручную.")))
        << failed.join(QLatin1Char('\n')).toStdString();
    EXPECT_FALSE(link->ReconnectTCPIPTimer()->isActive());
    EXPECT_EQ(prompt.errorsOnce.size(), 1);

    QTcpServer server;
    ASSERT_TRUE(server.listen(QHostAddress::LocalHost));
    // Confirming valid settings clears the stopped state and arms the retry again; this time the
    // disconnect lines are logged as well.
    ASSERT_TRUE(logic->TcpIpOk(Fields(QStringLiteral("127.0.0.1"), QString::number(server.serverPort()), QStringLiteral("30"))));
    EXPECT_EQ(NewEvents(), kUserDisconnectLines + kNewSettingsLines);
    EXPECT_FALSE(link->Stopped());
    ASSERT_TRUE(link->ReconnectTCPIPTimer()->isActive());
    link->ReconnectTCPIPTimerTimer();
    EXPECT_TRUE(RunUntil([&] { return server.hasPendingConnections(); }, 5000));
}

// A retry already waiting is left to run; it takes the new target.
TEST_F(ClientSettingsTest, WaitingRetryKeepsRunning) {
    // An unused port: the attempt is refused, and the retry timer is left waiting.
    link->SetTarget(QStringLiteral("127.0.0.1"), qv8t::test::FreePort());
    link->Open();
    ASSERT_TRUE(RunUntil([&] { return link->ReconnectTCPIPTimer()->isActive(); }, 5000));
    NewEvents();
    QTcpServer server;
    ASSERT_TRUE(server.listen(QHostAddress::LocalHost));
    ASSERT_TRUE(logic->TcpIpOk(Fields(QStringLiteral("127.0.0.1"), QString::number(server.serverPort()), QStringLiteral("30"))));
    // Only the new-settings lines appear, since nothing was open to disconnect; the armed retry
    // stays armed and, when fired, goes to the new port.
    EXPECT_EQ(NewEvents(), kNewSettingsLines);
    ASSERT_TRUE(link->ReconnectTCPIPTimer()->isActive());
    link->ReconnectTCPIPTimerTimer();
    EXPECT_TRUE(RunUntil([&] { return server.hasPendingConnections(); }, 5000));
}

TEST_F(ClientSettingsTest, NewArchiveFolderTakesTheNextEventLine) {
    // StartUp opens the event log; after ArchiveOk the next line must go to Events.log in the new
    // folder.
    client->Events().StartUp();
    const QString folder = dir_.filePath(QStringLiteral("elsewhere"));
    EXPECT_EQ(logic->ArchiveShow(), ArchiveDir());
    logic->ArchiveOk(folder);
    EXPECT_EQ(settings->Read(schema::kRoot, schema::kArchivePath), folder);
    EXPECT_EQ(client->ArchivePath(), folder);
    client->Events().AddEvent(QStringLiteral("после смены папки"));
    QFile log(QDir(folder).filePath(QStringLiteral("Events.log")));
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    // Exactly one line: the file in the new folder holds only what was added after the change.
    EXPECT_EQ(log.readAll().count('\n'), 1);
}

// The dialog: letters and Backspace never reach port and time-out; a bad field keeps it open.
void Type(QWidget* w, Qt::Key key, const QString& text) {
    // Sends one key press, without a release, straight to the widget and returns once the widget
    // has handled it.
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, text);
    QApplication::sendEvent(w, &press);
}

TEST_F(ClientSettingsTest, DialogFiltersKeysAndStaysOpenOnBadInput) {
    TfrmTCIPSettings dialog(*logic);
    dialog.show();
    EXPECT_EQ(dialog.Address(3)->displayText().trimmed(), QStringLiteral("1"));
    QLineEdit* port = dialog.txtTCPPort();
    port->setFocus();
    // Moves the cursor to the end so typed digits are appended to "5000".
    port->end(false);
    Type(port, Qt::Key_1, QStringLiteral("1"));
    Type(port, Qt::Key_X, QStringLiteral("x"));
    Type(port, Qt::Key_2, QStringLiteral("2"));
    Type(port, Qt::Key_Backspace, QStringLiteral("\b"));
    // The digits 1 and 2 are appended, the letter is dropped and Backspace never reaches the box:
    // 5000 followed by 1 and 2 gives 500012.
    EXPECT_EQ(port->text(), QStringLiteral("500012"));

    // An empty time-out fails conversion: the click shows the message, the dialog stays visible
    // and the port stays 5000.
    dialog.txtTimeOutWaitData()->clear();
    dialog.findChild<QPushButton*>(QStringLiteral("btnOK"))->click();
    EXPECT_TRUE(dialog.isVisible());
    EXPECT_EQ(prompt.Shown(), QStringList{QStringLiteral("|'' is not a valid integer value")});
    EXPECT_EQ(client->ServerPort(), 5000);
}

}  // namespace
}  // namespace qv8t::meterview::test
