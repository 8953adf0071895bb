// The tray shell, the About box and the TCP/IP tab, headless.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCloseEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenu>
#include <QPushButton>
#include <QSystemTrayIcon>
#include <QTableView>
#include <QTcpServer>
#include <QTimer>

#include "ui/taboutbox.h"
#include "ui/tcpiptab.h"
#include "ui/trayicons.h"
#include "ui/trayshell.h"
#include "tcprelay.h"

using namespace qv8t::pollsrv;

namespace {

// Renders at 16x16 in one fixed pixel format, so two icons compare equal exactly when their pixels
// match, whatever objects or formats they came from.
QImage Picture(const QIcon& icon) {
    return icon.pixmap(16, 16).toImage().convertToFormat(QImage::Format_ARGB32_Premultiplied);
}
QImage Picture(LinkIndicator indicator) {
    return LinkIndicatorPixmap(indicator).toImage().convertToFormat(QImage::Format_ARGB32_Premultiplied);
}

// The members are built in declaration order, so the window and the About box exist before the
// shell takes their addresses, and the shell is destroyed first.
struct Shell {
    QMainWindow window;
    TAboutBox about;
    TrayShell shell{&window, &about};
};

}  // namespace

TEST(TrayShell, IconsAreDistinctAndFollowTheIndicator) {
    Shell s;
    EXPECT_EQ(s.shell.TrayIcon->toolTip(), QString("Программа опроса ЖТР v1.0.1"));
    EXPECT_EQ(Picture(s.shell.TrayIcon->icon()), Picture(LinkIndicator::Idle));
    const LinkIndicator all[] = {LinkIndicator::Idle, LinkIndicator::Intact, LinkIndicator::Alert, LinkIndicator::Blue};
    // Each pair is compared once: with four indicators that makes six comparisons, and the failure
    // message names the two indices.
    for (int a = 0; a < 4; ++a) {
        EXPECT_EQ(LinkIndicatorPixmap(all[a]).size(), QSize(16, 16));
        for (int b = a + 1; b < 4; ++b) EXPECT_NE(Picture(all[a]), Picture(all[b])) << a << " " << b;
    }
    s.shell.SetLinkIndicator(LinkIndicator::Alert);
    EXPECT_EQ(Picture(s.shell.TrayIcon->icon()), Picture(LinkIndicator::Alert));
}

TEST(TrayShell, ClosingTheWindowHidesItAndKeepsItReachable) {
    struct Case {
        bool trayThere;
        bool visibleAfter;
        bool minimisedAfter;
    };
    // Without a notification area nothing could show a hidden window again: it is minimised.
    for (const Case c : {Case{true, false, false}, Case{false, true, true}}) {
        SCOPED_TRACE(c.trayThere);
        Shell s;
        // The probe replaces the real notification-area check, so both branches run even headless.
        s.shell.SetTrayAvailableProbe([&] { return c.trayThere; });
        s.window.show();
        // close() returns false because the close is refused; the window is then hidden or
        // minimised, depending on the case.
        EXPECT_FALSE(s.window.close());
        EXPECT_EQ(s.window.isVisible(), c.visibleAfter);
        EXPECT_EQ(s.window.isMinimized(), c.minimisedAfter);
        // A refused close does not count as shutting down; only the shutdown action makes
        // Closing() true.
        EXPECT_FALSE(s.shell.Closing());

        // Open brings the window back from both states, hidden or minimised.
        s.shell.pumOpenForm->trigger();
        EXPECT_TRUE(s.window.isVisible());
        EXPECT_FALSE(s.window.isMinimized());
    }
}

TEST(TrayShell, PopupMenuIsAlsoTheWindowsContextMenu) {
    Shell s;
    QStringList captions;
    // Captions are collected in menu order, so the comparison checks the order as well as the
    // texts.
    for (const QAction* action : s.shell.PopupMenu1->actions()) captions << action->text();
    EXPECT_EQ(captions, (QStringList{"Открыть", "О программе", "Выключить программу"}));
    EXPECT_EQ(s.shell.TrayIcon->contextMenu(), s.shell.PopupMenu1);

    s.window.show();
    // Emitting the signal does what a right-click on the window would request, without real mouse
    // input.
    emit s.window.customContextMenuRequested(QPoint(10, 10));
    EXPECT_TRUE(s.shell.PopupMenu1->isVisible());
    // Hidden so the open menu does not affect the About-box checks that follow.
    s.shell.PopupMenu1->hide();

    s.shell.mmAboutProg->trigger();
    EXPECT_TRUE(s.about.isVisible());
    EXPECT_TRUE(s.window.isEnabled());  // the box does not block the window
    s.about.close();
}

TEST(TrayShell, ShutdownEndsTheProgramAndRemovesTheIcon) {
    Shell s;
    s.window.hide();  // works while the window is hidden
    s.about.show();
    s.about.close();  // closing the last visible box does not end the program by itself
    // Queued with a zero delay, so the trigger runs inside the loop that exec() starts, and the
    // shutdown must end that loop with code 0.
    QTimer::singleShot(0, s.shell.pumShutdown, &QAction::trigger);
    // If the shutdown never ends the loop, it ends with 99, and the expectation that follows
    // fails.
    QTimer::singleShot(5000, [] { QCoreApplication::exit(99); });  // bound if it never ends
    EXPECT_EQ(QApplication::exec(), 0);
    EXPECT_TRUE(s.shell.Closing());
    EXPECT_FALSE(s.shell.TrayIcon->isVisible());
    // Shown again so the close can be checked: now the close is accepted instead of refused.
    s.window.show();
    EXPECT_TRUE(s.window.close());  // the closing flag lets the window really close
}

TEST(TAboutBox, ShowsItsLinesOnTopWithoutBlocking) {
    TAboutBox box;
    EXPECT_EQ(box.windowTitle(), QString("О программе"));
    EXPECT_TRUE(box.windowFlags() & Qt::WindowStaysOnTopHint);
    EXPECT_FALSE(box.isModal());
    EXPECT_EQ(box.ProgramIcon->size(), QSize(150, 80));
    EXPECT_EQ(box.ProductName->text(), QString("Программа опроса блоков ЖТР системы QV8T "));
    EXPECT_EQ(box.Version->text(), QString("Версия 1.0.1 Beta"));
    EXPECT_TRUE(box.Version->font().bold());
    EXPECT_EQ(box.Version->palette().color(QPalette::WindowText), QColor(0, 0, 255));
    EXPECT_FALSE(box.Copyright->text().isEmpty());
    EXPECT_TRUE(box.OKButton->isDefault());
    box.show();
    box.OKButton->click();
    EXPECT_FALSE(box.isVisible());
}

TEST(TcpIpTab, ApplyTakesThePortFieldText) {
    TcpRelay relay;
    // The tab starts with the given port text and shows the relay's own connections model.
    TcpIpTab tab(relay, "5000");
    EXPECT_EQ(tab.txtTCP_PORT->text(), QString("5000"));
    EXPECT_EQ(tab.tblCurrentConnections->model(), relay.ConnectionsModel());

    quint16 port;
    {
        // Listening on port 0 lets the system choose a free port; the probe closes at the brace,
        // releasing the port before the tab binds it.
        QTcpServer probe;
        probe.listen(QHostAddress::Any, 0);
        port = probe.serverPort();
    }
    tab.txtTCP_PORT->setText(QString::number(port));
    // Apply makes the relay listen on the port taken from the field's text.
    tab.btnSaveTcpSettings->click();
    EXPECT_TRUE(relay.IsListening());
    EXPECT_EQ(relay.ListeningPort(), port);
}
