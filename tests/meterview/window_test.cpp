// The windows over the logic: what is shown before and after a login, the account dialogs, the
// event monitor and its message boxes.
#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTableView>
#include <QTableWidget>
#include <QTextBlock>
#include <QTextBrowser>
#include <QTextDocument>

#include <QFile>
#include <QFileInfo>
#include <QToolButton>
#include <functional>

#include "dayarchive.h"
#include "fakes.h"
#include "qv8t/common/dayfile.h"
#include "qv8t/widgets/qtprompt.h"
#include "ui/helpwindow.h"
#include "ui/taboutbox.h"
#include "ui/tdatarsform.h"
#include "ui/tfrmedituser.h"
#include "ui/tfrmeventsmonitor.h"
#include "ui/tfrmshowpleasewait.h"
#include "ui/tfrmuserscreate.h"
#include "ui/indicatorgroup.h"
#include "ui/tmainform.h"

namespace qv8t::meterview::test {
namespace {

// Finds an action by object name. A missing action fails the test and reads as hidden.
bool Visible(TMainForm& w, const char* item) {
    QAction* a = w.findChild<QAction*>(QLatin1String(item));
    EXPECT_NE(a, nullptr) << item;
    return a && a->isVisible();
}

// Drives the window's real widgets, so the login passes through the window's own button handler
// instead of calling btnEnterClick.
void TypeLogin(TMainForm& w, const QString& login, const QString& password) {
    w.findChild<QComboBox*>(QStringLiteral("cbUserName"))->setEditText(login);
    w.findChild<QLineEdit*>(QStringLiteral("txtMaskPassword"))->setText(password);
    w.findChild<QPushButton*>(QStringLiteral("btnEnter"))->click();
}

TEST_F(ClientTest, WindowBeforeAndAfterLogin) {
    config.port = 5002;
    Provision();
    AddUser(1, QStringLiteral("oper"), QStringLiteral("12345"));
    // Stores the short view, so both detailed grids open with their optional columns hidden.
    ASSERT_TRUE(settings->Write(schema::kRoot, schema::kTablesView, schema::kTablesShort));
    StartWithMonitor();
    TMainForm window(*client);

    EXPECT_EQ(window.windowTitle(), kSearchingCaption);
    EXPECT_EQ(window.minimumSize(), QSize(1024, 748));
    // Before login: the login box, "Выход" and "?".
    EXPECT_TRUE(window.LoginBox()->isVisibleTo(&window));
    EXPECT_EQ(window.LoginBox()->title(), QStringLiteral("Авторизация пользователя"));
    EXPECT_FALSE(window.MainPageControl()->isVisibleTo(&window));
    for (const char* hidden : {"MMShortTableVisible", "MMFullTableVisible", "N3", "mmSettings", "mmTrends"}) {
        EXPECT_FALSE(Visible(window, hidden)) << hidden;
    }
    for (const char* shown : {"MMExit", "mmAboutProgram", "mmHelp"}) EXPECT_TRUE(Visible(window, shown)) << shown;
    auto* logins = window.findChild<QComboBox*>(QStringLiteral("cbUserName"));
    // The combo lists the logins in ID order, with nothing preselected.
    ASSERT_EQ(logins->count(), 2);
    EXPECT_EQ(logins->itemText(1), QStringLiteral("oper"));
    EXPECT_EQ(logins->currentText(), QString());
    EXPECT_EQ(window.findChild<QLineEdit*>(QStringLiteral("txtMaskPassword"))->echoMode(), QLineEdit::Password);

    // Status bar: 17 panels with their texts; address and port from the settings.
    const char* texts[17] = {"", "", "", "", "Удаленный сервер QV8T", "", "IP адрес", "127.0.0.1", "Порт", "5002",
                             "", "RX", "", "Ошибка CRC", "", "Принято байт", ""};
    for (int i = 0; i < 17; ++i) EXPECT_EQ(window.StatusPanel(i)->text(), QString::fromUtf8(texts[i])) << i;
    EXPECT_NE(window.findChild<QWidget*>(QStringLiteral("TCPIPBar")), nullptr);
    EXPECT_NE(window.findChild<QWidget*>(QStringLiteral("CRCFailedInicator")), nullptr);

    QTabWidget* pages = window.MainPageControl();
    ASSERT_EQ(pages->count(), 4);
    EXPECT_EQ(pages->tabText(0), QStringLiteral("Измерения по системе"));
    EXPECT_EQ(pages->tabText(1), QStringLiteral("Измерения по каналам"));
    EXPECT_EQ(pages->tabText(2), QStringLiteral("Мнемонически"));
    EXPECT_EQ(pages->tabText(3), QStringLiteral("Тренды"));
    EXPECT_EQ(pages->tabPosition(), QTabWidget::South);
    // "SHORT": the four optional columns of both detailed grids are hidden, "Сокращенная" checked.
    for (const char* grid : {"SystemSvodGrid", "ChannelFullGrid"}) {
        auto* view = window.findChild<QTableView*>(QLatin1String(grid));
        ASSERT_NE(view, nullptr) << grid;
        for (int col = 0; col < kDetailedColumns; ++col) {
            const bool optional = col == 5 || col == 7 || col == 8 || col == 9;
            EXPECT_EQ(view->isColumnHidden(col), optional) << grid << " " << col;
        }
    }
    EXPECT_TRUE(window.Item(MenuItem::MMTablesShort)->isChecked());
    EXPECT_FALSE(window.Item(MenuItem::MMTablesFull)->isChecked());
    // Indicators number from one: index 29 is "Канал №30".
    EXPECT_EQ(window.Indicator(29)->title(), QStringLiteral("Канал №30"));

    // A wrong password leaves everything as it was.
    prompt.Clear();
    // A wrong password typed into the window shows the error box and keeps the pages hidden.
    TypeLogin(window, QStringLiteral("oper"), QStringLiteral("54321"));
    EXPECT_EQ(prompt.Shown(), QStringList{QStringLiteral("ОШИБКА|Неверный пароль")});
    EXPECT_FALSE(window.MainPageControl()->isVisibleTo(&window));

    TypeLogin(window, QStringLiteral("oper"), QStringLiteral("12345"));
    EXPECT_TRUE(window.MainPageControl()->isVisibleTo(&window));
    EXPECT_EQ(window.windowTitle(), kSearchingCaption + QStringLiteral(" - пользователь Иванов Иван Иванович"));
    // After a login the working menus appear. N4 and N9 stay hidden for an ordinary user, while
    // the next test shows the administrator sees them. The Enter button is disabled and the
    // password field cleared.
    for (const char* shown : {"MMShortTableVisible", "MMFullTableVisible", "N3", "mmSettings", "mmTrends", "N12",
                              "MMEventMonitorShow", "MMExit"}) {
        EXPECT_TRUE(Visible(window, shown)) << shown;
    }
    EXPECT_FALSE(Visible(window, "N4"));
    EXPECT_FALSE(Visible(window, "N9"));
    EXPECT_FALSE(window.findChild<QPushButton*>(QStringLiteral("btnEnter"))->isEnabled());
    EXPECT_TRUE(window.findChild<QLineEdit*>(QStringLiteral("txtMaskPassword"))->text().isEmpty());
}

TEST_F(ClientTest, AdministratorSeesTheUsersMenu) {
    Provision();
    StartWithMonitor();
    TMainForm window(*client);
    TypeLogin(window, QStringLiteral("admin"), QStringLiteral("secret"));
    EXPECT_TRUE(Visible(window, "N4"));
    EXPECT_TRUE(Visible(window, "N9"));
    EXPECT_TRUE(window.windowTitle().endsWith(QStringLiteral(" (администратор)")));
}

// After a file and after an archive day, "Текущие данные" brings the channel page back to today's
// file of the selected channel.
TEST_F(ClientTest, CurrentDataButtonReturnsTheChannelPageToToday) {
    Provision();
    // Writes an archive day file for channel 1: a header, then one row whose second column holds
    // the given time. The ASSERTs inside return only from the lambda.
    const auto write = [this](const QDate& day, const QString& time) {
        const QString path = common::DayFilePath(ArchiveDir(), day.year(), day.month(), day.day(), 1);
        ASSERT_TRUE(QDir().mkpath(QFileInfo(path).path()));
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(common::DayFileLine(DetailedHeaders()));
        f.write(common::DayFileLine({QStringLiteral("Печь"), time, "1", "12,5", "---", "21,5", "22,5", "1234", "1", "2"}));
    };
    // Today's row reads 08:00:00 and yesterday's 07:00:00, so cell (0, 1) of the channel grid
    // shows which day is on the page.
    const QDate today = clock.now.date();
    write(today, QStringLiteral("08:00:00"));
    write(today.addDays(-1), QStringLiteral("07:00:00"));
    StartWithMonitor();
    TMainForm window(*client);
    const QString todayLabel = QStringLiteral("Текущие данные по каналу №1: ");
    const auto shown = [this] { return client->ChannelFullGrid()->Text(0, 1); };
    ASSERT_EQ(shown(), QStringLiteral("08:00:00"));

    const QDate before = today.addDays(-1);
    const QString yesterday = common::DayFilePath(ArchiveDir(), before.year(), before.month(), before.day(), 1);
    // Two ways off today: loading yesterday's file by path, and loading the archive day.
    const std::function<void()> leaveToday[] = {
        [&] { ASSERT_TRUE(client->Archive().LoadFileToChannelPage(yesterday)); },
        [&] { ASSERT_TRUE(client->Archive().LoadArchiveDayToChannelPage(before, 0)); },
    };
    for (const auto& leave : leaveToday) {
        leave();
        // Marks the page as showing a file, so the button must also clear this flag.
        client->Archive().SetChannelPageFromFile(true);
        ASSERT_EQ(shown(), QStringLiteral("07:00:00"));
        ASSERT_NE(client->ChannelLabel(), todayLabel);
        // The button reloads today's file, restores the current-data label and clears the file
        // flag, whichever way the page left today.
        window.Button(ToolButton::ChannelCurrent)->click();
        EXPECT_EQ(shown(), QStringLiteral("08:00:00"));
        EXPECT_EQ(client->ChannelLabel(), todayLabel);
        EXPECT_FALSE(client->Archive().ChannelPageFromFile());
    }
}

TEST_F(ClientTest, ClosingTheWindowAndAnsweringNoKeepsItOpen) {
    Provision();
    StartWithMonitor();
    TMainForm window(*client);
    window.show();
    const int lines = client->Events().Document()->blockCount();
    // The fake prompt takes its answers from this list. A "no" makes close() return false, and the
    // window stays visible with no new event line.
    prompt.answers = {false};
    EXPECT_FALSE(window.close());
    EXPECT_TRUE(window.isVisible());
    EXPECT_EQ(client->Events().Document()->blockCount(), lines);
    prompt.answers = {true};
    EXPECT_TRUE(window.close());
    EXPECT_TRUE(client->Events().Document()->lastBlock().text().endsWith(QStringLiteral("Завершение работы программы.")));
}

TEST_F(ClientTest, UserDialogs) {
    Provision();
    AddUser(3, QStringLiteral("oper"), QStringLiteral("12345"));
    StartWithMonitor();

    TfrmUsersCreate create(client->Users());
    EXPECT_EQ(create.windowTitle(), QStringLiteral("Новый пользователь"));
    // Text typed before show must be gone, since the dialog clears its fields each time it is
    // shown.
    create.Fields().txtLogin->setText(QStringLiteral("stale"));
    create.show();
    EXPECT_TRUE(create.Fields().txtLogin->text().isEmpty());  // cleared on every show
    create.Fields().txtSurName->setText(QStringLiteral("Кузнецов"));
    create.Fields().txtLogin->setText(QStringLiteral("kuz"));
    create.Fields().txtPassword->setText(QStringLiteral("qwerty"));
    // Unlike the login field, the create dialog shows the password as typed.
    EXPECT_EQ(create.Fields().txtPassword->echoMode(), QLineEdit::Normal);
    create.findChild<QPushButton*>(QStringLiteral("Button1"))->click();
    // The new account takes ID 1, the lowest free, because 0 and 3 are in use.
    EXPECT_EQ(prompt.Shown().last(), QStringLiteral("Сообщение|Создан новый пользователь kuz (ID1)"));
    EXPECT_EQ(create.Fields().txtLogin->text(), QStringLiteral("kuz"));  // stays as typed

    TfrmEditUser edit(client->Users());
    EXPECT_EQ(edit.windowTitle(), QStringLiteral("Изменения днанных пользователей"));
    edit.show();
    QTableWidget* grid = edit.gridUserList();
    // The grid always has ten rows. The existing accounts fill it from the top, so row 2 holds ID
    // 3 and row 3 is empty.
    ASSERT_EQ(grid->rowCount(), 10);
    EXPECT_EQ(grid->horizontalHeaderItem(0)->text(), QStringLiteral("ID"));
    EXPECT_EQ(grid->columnWidth(1), 124);
    // Rows from the top, in ID order; row and ID differ where IDs are missing.
    const char* ids[] = {"0", "1", "3"};
    const char* logins[] = {"admin", "kuz", "oper"};
    for (int r = 0; r < 3; ++r) {
        EXPECT_EQ(grid->item(r, 0)->text(), QString::fromUtf8(ids[r]));
        EXPECT_EQ(grid->item(r, 1)->text(), QString::fromUtf8(logins[r]));
    }
    EXPECT_EQ(grid->item(3, 0), nullptr);
    // The first row is selected on show, and the ID field is read-only.
    EXPECT_EQ(edit.txtID()->text(), QStringLiteral("0"));
    EXPECT_TRUE(edit.txtID()->isReadOnly());
    edit.SelectRow(2);
    EXPECT_EQ(edit.txtID()->text(), QStringLiteral("3"));
    EXPECT_EQ(edit.Fields().txtPassword->text(), QStringLiteral("12345"));
    EXPECT_TRUE(edit.btnSave()->isEnabled());
    // Selecting an empty row clears the fields and disables both Save and Delete.
    edit.SelectRow(5);
    EXPECT_TRUE(edit.txtID()->text().isEmpty());
    EXPECT_TRUE(edit.Fields().txtLogin->text().isEmpty());
    EXPECT_FALSE(edit.btnSave()->isEnabled());
    EXPECT_FALSE(edit.btnDelete()->isEnabled());

    edit.SelectRow(2);
    edit.Fields().txtLogin->setText(QStringLiteral("operator"));
    // A saved login change is shown at once in the grid row.
    edit.btnSave()->click();
    EXPECT_EQ(prompt.Shown().last(), QStringLiteral("Сообщение|Данные пользователя operator (ID3) сохранены."));
    EXPECT_EQ(grid->item(2, 1)->text(), QStringLiteral("operator"));
    prompt.answers = {true};
    // With a yes answer, Delete removes the account and empties its grid row.
    edit.btnDelete()->click();
    EXPECT_EQ(prompt.Shown().last(), QStringLiteral("Сообщение|Пользователь operator (ID3) удален"));
    EXPECT_EQ(grid->item(2, 0), nullptr);
    // The selected row is now empty: nothing to save or delete.
    EXPECT_FALSE(edit.btnDelete()->isEnabled());
}

// The log's boxes never stack: while one is open, failing events only add their line.
TEST_F(ClientTest, EventMonitorAndItsBoxes) {
    Provision();
    ASSERT_FALSE(StartClient());
    // A real QtPrompt is used, so the log's boxes are actual QMessageBox windows that can be
    // counted among the top-level widgets.
    widgets::QtPrompt boxes(kBoxCaption);
    EventLog log(clock, boxes, [] { return QString(); });
    TfrmEventsMonitor monitor(log);
    EXPECT_EQ(monitor.windowTitle(), QStringLiteral("Мониторинг событий"));
    EXPECT_TRUE(monitor.windowFlags() & Qt::WindowStaysOnTopHint);
    monitor.show();
    // After the start-up and two events, exactly one box is open, and the monitor still shows all
    // three lines.
    log.StartUp();
    log.AddEvent(QStringLiteral("Авторизован пользователь admin"));
    log.AddEvent(QStringLiteral("Пользователь admin завершил работу с программой."));
    int open = 0;
    // Counts the visible message boxes and checks the text, caption and icon of each.
    for (QWidget* w : QApplication::topLevelWidgets()) {
        if (auto* box = qobject_cast<QMessageBox*>(w); box && box->isVisible()) {
            ++open;
            EXPECT_EQ(box->text(), QStringLiteral("Невозможно создать каталог хранения архива"));
            EXPECT_EQ(box->windowTitle(), QStringLiteral("QV8T"));
            EXPECT_EQ(box->icon(), QMessageBox::Critical);
        }
    }
    EXPECT_EQ(open, 1);
    EXPECT_EQ(monitor.memoEventList()->document()->blockCount(), 3);
    EXPECT_TRUE(monitor.memoEventList()->toPlainText().endsWith(QStringLiteral("завершил работу с программой.")));
    // Closes the open box, then checks that the Close button hides the monitor.
    boxes.OpenOnceBox()->close();
    monitor.findChild<QPushButton*>(QStringLiteral("btnClose"))->click();
    EXPECT_FALSE(monitor.isVisible());
}

TEST_F(ClientTest, TableLayoutShareAndFontBound) {
    Provision();
    ASSERT_TRUE(settings->Write(schema::kRoot, schema::kTablesView, schema::kTablesShort));
    ASSERT_FALSE(StartClient());
    TMainForm window(*client);
    window.resize(1200, 800);
    window.MainPageControl()->setCurrentIndex(0);
    TypeLogin(window, QStringLiteral("admin"), QStringLiteral("secret"));
    window.show();
    // Shows the full tables and lets pending events settle before laying out the tables by hand.
    window.Item(MenuItem::MMFullTableVisible)->trigger();
    QApplication::processEvents();
    window.LayoutTables();
    auto* detailed = window.findChild<QTableView*>(QStringLiteral("SystemSvodGrid"));
    // "Сокращенная": the six shown columns share the width; column 0 takes what is left over.
    const int share = (detailed->width() - 3) / 6;
    for (int c : {1, 2, 3, 4, 6}) EXPECT_EQ(detailed->columnWidth(c), share) << c;
    EXPECT_GE(detailed->columnWidth(0), share);
    EXPECT_LE(detailed->columnWidth(0), share + 6);
    // The fitted font size of the short table stays between 6 and 14 points.
    const int fitted = window.ShortTableFontSize();
    EXPECT_GE(fitted, 6);
    EXPECT_LE(fitted, 14);
    // A text that fits no width ends the fitting at 6 points, not in an endless loop.
    client->SmallTableInfo()->SetText(3, kShortName, QString(400, QLatin1Char('W')));
    window.LayoutTables();
    EXPECT_EQ(window.ShortTableFontSize(), 6);
    // The indicators grow with the window.
    const int before = window.Indicator(0)->width();
    // The extra 100 pixels give each indicator 10 more, and the step from 8 to 9 equals the step
    // from 0 to 1, so the indicators stay evenly spaced.
    window.resize(window.width() + 100, window.height());  // laid out again on the resize
    EXPECT_EQ(window.Indicator(0)->width(), before + 10);
    EXPECT_EQ(window.Indicator(9)->x() - window.Indicator(8)->x(), window.Indicator(1)->x() - window.Indicator(0)->x());
}

// The button starts and stops receiving and changes its text to match. Closing the window stops
// receiving, and reopening it shows the start text again.
TEST_F(ClientTest, LinkMonitorWindow) {
    Provision();
    ASSERT_FALSE(StartClient());
    QWidget main;
    TDataRSForm monitor(*client, &main);
    EXPECT_EQ(monitor.windowTitle(), QStringLiteral("Принятые данные"));
    EXPECT_TRUE(monitor.windowFlags() & Qt::WindowStaysOnTopHint);
    monitor.show();
    EXPECT_EQ(monitor.RSDataReciv()->text(), QStringLiteral("Начать прием"));
    monitor.RSDataReciv()->click();
    EXPECT_TRUE(client->Monitor().MonitorReceiving());
    EXPECT_EQ(monitor.RSDataReciv()->text(), QStringLiteral("Остановить прием"));
    monitor.close();
    EXPECT_FALSE(client->Monitor().MonitorReceiving());
    monitor.show();
    EXPECT_EQ(monitor.RSDataReciv()->text(), QStringLiteral("Начать прием"));
}

// Checks the fixed texts of the small windows: the about box's version label and default OK
// button, the wait banner's size and 30-point label, and the help page's contents and topics.
TEST(SmallWindows, AboutBannerAndHelp) {
    TAboutBox about;
    EXPECT_EQ(about.windowTitle(), QStringLiteral("О программе"));
    EXPECT_EQ(about.findChild<QLabel*>(QStringLiteral("Version"))->text(), QStringLiteral("Версия 1.03"));
    EXPECT_TRUE(about.findChild<QPushButton*>(QStringLiteral("OKButton"))->isDefault());

    QWidget main;
    TfrmShowPleaseWait banner(&main);
    EXPECT_EQ(banner.size(), QSize(742, 136));
    auto* label = banner.findChild<QLabel*>(QStringLiteral("lblPleaseWait"));
    EXPECT_EQ(label->text(), QStringLiteral("ЗАВЕРШЕНИЕ РАБОТЫ, ЖДИТЕ..."));
    EXPECT_EQ(label->font().pointSize(), 30);

    HelpWindow help;
    help.show();
    const QString text = help.Browser()->toPlainText();
    EXPECT_TRUE(text.contains(QStringLiteral("Содержание")));
    for (const char* topic : {"Вход в программу", "Пользователи", "meterview --provision", "Журнал событий", "Архив", "Тренды"}) {
        EXPECT_TRUE(text.contains(QString::fromUtf8(topic))) << topic;
    }
}

}  // namespace
}  // namespace qv8t::meterview::test
