// The main window and the dialogs bound to the logic, headless.
#include <QAction>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QStatusBar>
#include <QTableView>
#include <QTabWidget>
#include <QHeaderView>
#include <QApplication>
#include <QMessageBox>
#include <QTimer>

#include "harness.h"
#include "qv8t/widgets/qtprompt.h"
#include "ui/taddressforms.h"
#include "ui/tcommportform.h"
#include "ui/tdatarsform.h"
#include "ui/tmainform.h"

namespace qv8t::unitcfg::test {
namespace {

// Flattens a menu into its item texts in order, writing each separator as "-" so an expected list
// also pins where the separators sit.
QStringList Items(QMenu* menu) {
    QStringList texts;
    for (QAction* a : menu->actions()) texts << (a->isSeparator() ? QStringLiteral("-") : a->text());
    return texts;
}

TEST_F(ConfiguratorTest, MenusInTheirOrderAndTheStatusBar) {
    StartOnCom1(QStringLiteral("225"));
    TMainForm window(*cfg);
    const QList<QMenu*> menus = window.menuBar()->findChildren<QMenu*>(QString(), Qt::FindDirectChildrenOnly);
    QStringList titles;
    // The menu bar's own actions give the top-level titles in display order, which is what this
    // comparison checks.
    for (QAction* a : window.menuBar()->actions()) titles << a->text();
    EXPECT_EQ(titles, (QStringList{QStringLiteral("Система"), QStringLiteral("Настройка"), QStringLiteral("Команды")}));
    // Submenus are looked up by object name, so renaming a menu object breaks these lookups even
    // if its title stays the same.
    auto menu = [&](const QString& name) { return window.findChild<QMenu*>(name); };
    // The texts are compared character for character, so spacing inside an item, such as the
    // trailing space after "Смена адреса БО", is part of the expectation.
    EXPECT_EQ(Items(menu(QStringLiteral("MMSystem"))),
              (QStringList{"Учет", "Подробная таблица", "-", "Мониторинг линии связи", "-", "БО активен",
                           "Режим запроса информации", "-", "Автоматическое определение адреса БО", "-", "Выход"}));
    EXPECT_EQ(Items(menu(QStringLiteral("MMSettings"))),
              (QStringList{"Терминал", "-", "Адрес БО (для ПЭВМ)", "Смена адреса БО ", "Натройка выходов РЕЛЕ", "Константы БО",
                           "Градуировочные таблицы", "Дата и время", "-", "Константы датчиков", "-", "Прочитать все настройки",
                           "Записать все настройки", "Сигнатура всех настроек ЖТР"}));
    EXPECT_EQ(Items(menu(QStringLiteral("MMCommands"))),
              (QStringList{"#50 Запрос состояния БО", "#51 Начать измерения", "#51 Прекратить измерения", "#76 Вкл активный режим",
                           "#76 Выкл активный режим", "#81 Информация о БО", "-", "#72 Сброс контроллера"}));
    // After StartOnCom1 both of these items start out checked.
    EXPECT_TRUE(window.MenuItem(QStringLiteral("MMBOActive"))->isChecked());
    EXPECT_TRUE(window.MenuItem(QStringLiteral("MMAutoDefineAdrBO"))->isChecked());

    // A menu click goes to the logic; the mode items follow the mode.
    window.MenuItem(QStringLiteral("mmCMD50GetStatusBO"))->trigger();
    // The click has to put exactly one frame on the line: the start address 225, then command 50,
    // as the "#50" caption says.
    EXPECT_EQ(line.TakeWritten(), Frame({225, 50}));
    // Choosing query mode checks its item and unchecks "БО активен", so the two mode items behave
    // as a pair.
    window.MenuItem(QStringLiteral("MMQerryReg"))->trigger();
    EXPECT_TRUE(window.MenuItem(QStringLiteral("MMQerryReg"))->isChecked());
    EXPECT_FALSE(window.MenuItem(QStringLiteral("MMBOActive"))->isChecked());
    window.MenuItem(QStringLiteral("MMQerryReg"))->trigger();  // already checked: stays
    EXPECT_TRUE(window.MenuItem(QStringLiteral("MMQerryReg"))->isChecked());

    // Panels are found by object names StatusBar0 upward; a missing label is skipped rather than
    // added as an empty string.
    QStringList panels;
    for (int p = 0; p < kPanelCount; ++p) {
        if (auto* label = window.findChild<QLabel*>(QStringLiteral("StatusBar%1").arg(p))) panels << label->text();
    }
    // The address panel shows the value passed to StartOnCom1, and the port panel shows the port
    // that was opened.
    EXPECT_EQ(panels, (QStringList{"", "Терминал", "COM1", "Адрес БО", "225", "RX", "TX", "Ошибка CRC", ""}));
}

TEST_F(ConfiguratorTest, TerminalDialogStaysOpenOnABadTimeOut) {
    StartOnCom1();
    TMainForm window(*cfg);
    TCOMMPortForm dialog(*cfg, &window);
    dialog.show();
    EXPECT_EQ(dialog.findChild<QComboBox*>(QStringLiteral("cbComPort"))->currentText(), QStringLiteral("COM1"));
    // The port selector offers 15 entries, and COM1 is selected because the test started on it.
    EXPECT_EQ(dialog.findChild<QComboBox*>(QStringLiteral("cbComPort"))->count(), 15);
    // A non-numeric wait time must not be accepted: pressing OK leaves the dialog open and keeps
    // the stored value.
    dialog.findChild<QLineEdit*>(QStringLiteral("txtWaitAnsewer"))->setText(QStringLiteral("пять"));
    dialog.findChild<QPushButton*>(QStringLiteral("btnOK1"))->click();
    EXPECT_TRUE(dialog.isVisible());
    dialog.findChild<QLineEdit*>(QStringLiteral("txtWaitAnsewer"))->setText(QStringLiteral("7"));
    // Once the text is numeric, OK closes the dialog and the value reaches the configuration as 7.
    dialog.findChild<QPushButton*>(QStringLiteral("btnOK2"))->click();
    EXPECT_FALSE(dialog.isVisible());
    EXPECT_EQ(cfg->AnswerWait(), 7);
}

TEST_F(ConfiguratorTest, AddressDialogFieldFollowsDetection) {
    StartOnCom1(QStringLiteral("101"));
    TMainForm window(*cfg);
    TSetAdrBOForm dialog(*cfg, &window);
    auto* field = dialog.findChild<QLineEdit*>(QStringLiteral("AdrBOText"));
    // The field starts with the address given to StartOnCom1.
    EXPECT_EQ(field->text(), QStringLiteral("101"));
    // A command-76 frame from address 0xE1 (225) arrives; with detection on, the field updates to
    // the detected address.
    line.Arrive(Frame({0xE1, 76}));
    EXPECT_EQ(field->text(), QStringLiteral("225"));
}

TEST_F(ConfiguratorTest, LinkMonitorWindowAndTheLiveTables) {
    StartOnCom1();
    TMainForm window(*cfg);
    TDataRSForm monitor(cfg->Monitor(), &window);
    // Binds the menu item to this monitor window, so triggering the item shows it.
    window.ShowFrom(QStringLiteral("MMRSMonitor"), &monitor);
    window.MenuItem(QStringLiteral("MMRSMonitor"))->trigger();
    ASSERT_TRUE(monitor.isVisible());
    auto* button = monitor.findChild<QPushButton*>(QStringLiteral("RSDataReciv"));
    button->click();
    EXPECT_EQ(button->text(), QStringLiteral("Остановить прием"));
    // A raw text line arrives; the monitor reads hex "65" as address 101 and "34" as message
    // number 52.
    line.Arrive(":6534\r\n");
    EXPECT_EQ(monitor.findChild<QLineEdit*>(QStringLiteral("AdrBO"))->text(), QStringLiteral("101"));
    EXPECT_EQ(monitor.findChild<QLineEdit*>(QStringLiteral("MsgNum"))->text(), QStringLiteral("52"));
    monitor.findChild<QPushButton*>(QStringLiteral("ClearButton"))->click();
    EXPECT_EQ(monitor.findChild<QLineEdit*>(QStringLiteral("AdrBO"))->text(), QString());
    // Closing the window stops receiving and restores the caption.
    monitor.close();
    EXPECT_FALSE(cfg->Monitor().Receiving());
    EXPECT_EQ(button->text(), QStringLiteral("Начать прием"));

    // The tables share out their width (the rest to "Сигнализация") and the selector picks the
    // per-channel table's channel.
    window.resize(1003, 700);
    window.show();
    auto* table = window.findChild<QTableView*>(QStringLiteral("SmallTableInfo"));
    // Three pixels are held back and the rest is split ten ways. Example: a 1000-pixel table gives
    // 997/10 = 99 per column, and the alarm column gets 1000-3-891 = 106.
    const int each = (table->width() - 3) / 10;
    EXPECT_EQ(table->columnWidth(0), each);
    EXPECT_EQ(table->columnWidth(kColAlarm), table->width() - 3 - 9 * each);
    EXPECT_GE(table->font().pointSize(), kTableFontSmallest);
    EXPECT_LE(table->font().pointSize(), kTableFontLargest);
    // Selector index 4 selects channel 4, so index and channel number are the same here.
    window.findChild<QComboBox*>(QStringLiteral("cbChannelSwitch"))->setCurrentIndex(4);
    EXPECT_EQ(cfg->Live().SelectedChannel(), 4);
}

// The program's real boxes: a burst of unasked answers opens one box that waits for nobody, and
// the line goes on while it is open.
TEST_F(ConfiguratorTest, BurstOfUnaskedAnswersOpensOneBoxAndTheLineGoesOn) {
    Put(kCurrComm, QStringLiteral("COM1"));
    Put(kAdrBO, QStringLiteral("101"));
    // Uses the real prompt implementation instead of a fake, so any actual message boxes appear in
    // this test.
    widgets::QtPrompt boxes(QStringLiteral("QV8T"));
    Configurator c(*store, line, boxes, clock, dir_.filePath(QStringLiteral("boxes")));
    // The test only continues if FormCreate returns false.
    ASSERT_FALSE(c.FormCreate());
    // This startup check is what opens COM1, which the next assertion confirms.
    c.CheckRSConnectOnStartProgTimer();
    ASSERT_TRUE(line.IsOpen());
    // A box that waited for the user would be closed here after a while, and counted.
    int modal = 0;
    // Every 20 ms the timer closes whatever modal widget is active and counts it, so a modal box
    // would show up as a nonzero count.
    QTimer closer;
    QObject::connect(&closer, &QTimer::timeout, [&modal] {
        if (QWidget* box = QApplication::activeModalWidget()) {
            ++modal;
            box->close();
        }
    });
    closer.start(20);
    const auto visibleBoxes = [] {
        int n = 0;
        // Counts only visible top-level message boxes, so a box that was closed but not yet
        // deleted is not counted.
        for (QWidget* w : QApplication::topLevelWidgets()) n += qobject_cast<QMessageBox*>(w) && w->isVisible();
        return n;
    };

    QByteArray burst;
    // 200 identical unasked answers from address 101 arrive in a single read.
    for (int i = 0; i < 200; ++i) burst += Frame({101, 76, 0xFF});
    line.Arrive(burst);
    EXPECT_EQ(modal, 0);
    // The whole burst yields one visible box, not one box per frame.
    EXPECT_EQ(visibleBoxes(), 1);
    ASSERT_NE(boxes.OpenOnceBox(), nullptr);
    EXPECT_EQ(boxes.OpenOnceBox()->text(), QStringLiteral("Команда выполнена"));
    // A measurement for channel 3 is processed while the box is still open, which shows the line
    // keeps going.
    line.Arrive(Frame(Measurement69(101, 3)));
    EXPECT_EQ(c.Live().SmallTableInfo()->Text(3, kColTime), QStringLiteral("13:04:07"));
    boxes.OpenOnceBox()->close();
    // Deferred deletes are flushed so that the closed box is really destroyed before the final
    // count.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(visibleBoxes(), 0);
}

}  // namespace
}  // namespace qv8t::unitcfg::test
