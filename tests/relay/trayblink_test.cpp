// The tray icon in the program's wiring: the server's logic on fake ports, its main window and the
// tray shell, connected as the program connects them; the blink runs on the test's clock.
#include <gtest/gtest.h>

#include <QSystemTrayIcon>
#include <QTimer>

#include "harness.h"
#include "tickdriver.h"
#include "ui/taboutbox.h"
#include "ui/tformmain.h"
#include "ui/trayicons.h"
#include "ui/trayshell.h"

namespace qv8t::pollsrv::test {
namespace {

QImage Picture(const QIcon& icon) {
    return icon.pixmap(16, 16).toImage().convertToFormat(QImage::Format_ARGB32_Premultiplied);
}
QImage Picture(LinkIndicator indicator) {
    return LinkIndicatorPixmap(indicator).toImage().convertToFormat(QImage::Format_ARGB32_Premultiplied);
}

class TrayBlink : public ServerTest {};

TEST_F(TrayBlink, BurstOfTrafficGivesOneBlinkInTheLatestColour) {
    SetRow(1, QStringLiteral("Терминал1"), QStringLiteral("По запросу"), 1, 0, 5);
    SetRow(2, QStringLiteral("Терминал2"), QStringLiteral("По запросу"), 2, 0, 5);
    SetTerminal(1, QStringLiteral("COM1"));
    SetTerminal(2, QStringLiteral("COM2"));
    StartServer();
    TFormMain window(*core);
    TAboutBox about;
    TrayShell shell(&window, &about);
    QObject::connect(core.get(), &PollServer::linkIndicatorChanged, &shell, &TrayShell::SetLinkIndicator);
    int blinksEnded = 0;
    QObject::connect(core.get(), &PollServer::linkIndicatorChanged,
                     [&](LinkIndicator value) { blinksEnded += value == LinkIndicator::Idle; });
    TickDriver ticks(*core);
    auto* blinkTimer = window.findChild<QTimer*>(QStringLiteral("TimerBlink"));
    ASSERT_NE(blinkTimer, nullptr);
    EXPECT_EQ(blinkTimer->interval(), 200);

    // Two terminals polled in the same tick: one red blink, 200 ms long.
    core->TimerSendQuerryTimer();
    EXPECT_EQ(Picture(shell.TrayIcon->icon()), Picture(LinkIndicator::Alert));
    EXPECT_TRUE(blinkTimer->isActive());  // the window's timer follows the logic
    ticks.Advance(199);
    EXPECT_EQ(blinksEnded, 0);
    ticks.Advance(1);
    EXPECT_EQ(blinksEnded, 1);
    EXPECT_EQ(Picture(shell.TrayIcon->icon()), Picture(LinkIndicator::Idle));
    EXPECT_FALSE(blinkTimer->isActive());
    ticks.Advance(1000);
    EXPECT_EQ(blinksEnded, 1);

    // An intact answer, then 150 ms later a frame with a bad LRC: red until the blink that the
    // first one started ends; a running blink is not restarted.
    Send(QStringLiteral("COM1"), Frame(Direct(1, 0, 0)));
    Drain();
    EXPECT_EQ(Picture(shell.TrayIcon->icon()), Picture(LinkIndicator::Intact));
    ticks.Advance(150);
    Send(QStringLiteral("COM1"), ":0134FF00\r\n");
    Drain();
    EXPECT_EQ(Picture(shell.TrayIcon->icon()), Picture(LinkIndicator::Alert));
    ticks.Advance(49);
    EXPECT_EQ(Picture(shell.TrayIcon->icon()), Picture(LinkIndicator::Alert));
    ticks.Advance(1);
    EXPECT_EQ(blinksEnded, 2);
    EXPECT_EQ(Picture(shell.TrayIcon->icon()), Picture(LinkIndicator::Idle));
}

}  // namespace
}  // namespace qv8t::pollsrv::test
