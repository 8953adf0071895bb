// The main window over the logic: what it shows and which handlers its controls reach.
#include <QCheckBox>
#include <QComboBox>
#include <QHeaderView>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTableView>

#include "harness.h"
#include "qv8t/widgets/griddelegate.h"
#include "ui/tformmain.h"

namespace qv8t::pollsrv::test {
namespace {

TEST_F(ServerTest, WindowShowsTheThreeTabsOverTheLogic) {
    SetTerminal(1, QStringLiteral("COM1"));
    StartServer();
    // The window takes the already started core and shows its models; it keeps no separate copy of
    // the settings.
    TFormMain window(*core);

    EXPECT_EQ(window.windowTitle(), QStringLiteral("Программа опроса блоков ЖТР v1.0.1"));
    EXPECT_GE(window.width(), 1270);
    EXPECT_LE(window.width(), 1278);
    EXPECT_GE(window.height(), 285);
    EXPECT_LE(window.height(), 812);
    // Equal minimum and maximum sizes fix the window size, so the user cannot resize it.
    EXPECT_EQ(window.minimumSize(), window.maximumSize());

    QTabWidget* tabs = window.MainPageControl();
    ASSERT_EQ(tabs->count(), 3);
    EXPECT_EQ(tabs->tabText(0), QStringLiteral("Порядок опроса"));
    EXPECT_EQ(tabs->tabText(1), QStringLiteral("Настройка COM портов"));
    EXPECT_EQ(tabs->tabText(2), QStringLiteral("TCP/IP"));
    EXPECT_EQ(tabs->widget(2), window.TcpIpTab());

    auto* grid = window.findChild<QTableView*>(QStringLiteral("tblQueryList"));
    ASSERT_NE(grid, nullptr);
    // One grid row per measuring channel, 30 in all, matching the rows provisioning writes.
    EXPECT_EQ(grid->model()->rowCount(), 30);
    EXPECT_EQ(grid->model()->headerData(0, Qt::Horizontal).toString(), QStringLiteral("ID"));
    EXPECT_EQ(grid->model()->headerData(9, Qt::Horizontal).toString(), QStringLiteral("Версия ПО датчика"));
    // Pick lists for the terminal; nothing editable in the state columns.
    QWidget* editor = grid->itemDelegate()->createEditor(grid->viewport(), {}, grid->model()->index(0, kColTerminal));
    auto* box = qobject_cast<QComboBox*>(editor);
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->count(), 11);
    EXPECT_EQ(box->itemText(10), QStringLiteral("Терминал10"));
    // createEditor hands ownership to the caller, so the test deletes it.
    delete editor;
    // The status, wait and ID columns are filled in by the logic, so their cells must not be
    // editable.
    EXPECT_FALSE(grid->model()->flags(grid->model()->index(0, kColStatus)) & Qt::ItemIsEditable);
    EXPECT_FALSE(grid->model()->flags(grid->model()->index(0, kColWait)) & Qt::ItemIsEditable);
    EXPECT_FALSE(grid->model()->flags(grid->model()->index(0, kColId)) & Qt::ItemIsEditable);

    auto* rs = window.findChild<QTableView*>(QStringLiteral("tblRSSettings"));
    ASSERT_NE(rs, nullptr);
    EXPECT_EQ(rs->model()->data(rs->model()->index(0, 0)).toString(), QStringLiteral("СОМ порт"));
    // Column n of the RS grid is terminal n, and column 0 holds the row labels.
    EXPECT_EQ(rs->model()->headerData(10, Qt::Horizontal).toString(), QStringLiteral("Терминал10"));
    editor = rs->itemDelegate()->createEditor(rs->viewport(), {}, rs->model()->index(kRowComName, 3));
    box = qobject_cast<QComboBox*>(editor);
    ASSERT_NE(box, nullptr);
    // The COM name list has 256 entries.
    EXPECT_EQ(box->count(), 256);
    delete editor;

    // The monitor check box switches the logic's monitoring; "Применить" applies the grid.
    auto* check = window.findChild<QCheckBox*>(QStringLiteral("chkReciveToMemo"));
    ASSERT_NE(check, nullptr);
    EXPECT_EQ(check->text(), QStringLiteral("Включить  мониторинг линии связи"));
    EXPECT_FALSE(check->isChecked());
    check->setChecked(true);
    // Checking the box must switch monitoring in the core, not only in the widget.
    EXPECT_TRUE(core->Monitor().ReciveToMemo());
    auto* memo = window.findChild<QPlainTextEdit*>(QStringLiteral("memoRSMonitor"));
    ASSERT_NE(memo, nullptr);
    EXPECT_TRUE(memo->isReadOnly());
    // A frame from address 5 with code 81 reaches the memo only after Drain runs the pending
    // events.
    Send(QStringLiteral("COM1"), Frame({5, 81, 1, 2, 3}));
    Drain();
    EXPECT_TRUE(memo->toPlainText().contains(QStringLiteral("Адрес ЖТР: 5")));

    Edit(4, kColName, QStringLiteral("Новое имя"));
    // Grid edits reach the store only through the apply button, which writes the channel's
    // ChannelName.
    window.findChild<QPushButton*>(QStringLiteral("btnApplyQuerryList"))->click();
    EXPECT_EQ(store->Read(ChannelKey(4), QStringLiteral("ChannelName")), QStringLiteral("Новое имя"));
}

}  // namespace
}  // namespace qv8t::pollsrv::test
