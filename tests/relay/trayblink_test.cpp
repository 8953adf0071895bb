// The tray icon in the program's wiring: the server's logic on fake ports, its main window (which
// owns TimerBlink) and the tray shell, connected as the program connects them.
#include <gtest/gtest.h>

#include <QEventLoop>
#include <QSystemTrayIcon>
#include <QTimer>

#include "harness.h"
#include "ui/taboutbox.h"
#include "ui/tformmain.h"
#include "ui/trayicons.h"
#include "ui/trayshell.h"

namespace qv8t::pollsrv::test {
namespace {

QImage Picture(const QIcon& icon) {
    return icon.pixmap(16, 16).toImage().convertToFormat(QImage::Format_ARGB32_Premultiplied);
}
QImage Picture(int indicator) {
    return LinkIndicatorPixmap(indicator).toImage().convertToFormat(QImage::Format_ARGB32_Premultiplied);
}

void RunEvents(int ms) {
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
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
    QObject::connect(core.get(), &PollServer::linkIndicatorChanged, [&](int value) { blinksEnded += value == 0; });

    // Two terminals polled in the same tick: one red blink.
    core->TimerSendQuerryTimer();
    EXPECT_EQ(Picture(shell.TrayIcon->icon()), Picture(2));
    RunEvents(600);
    EXPECT_EQ(blinksEnded, 1);
    EXPECT_EQ(Picture(shell.TrayIcon->icon()), Picture(0));

    // An intact answer, then a frame with a bad LRC in the same 200 ms: red until the blink ends.
    Send(QStringLiteral("COM1"), Frame(Direct(1, 0, 0)) + ":0134FF00\r\n");
    Drain();
    EXPECT_EQ(Picture(shell.TrayIcon->icon()), Picture(2));
    RunEvents(600);
    EXPECT_EQ(blinksEnded, 2);
    EXPECT_EQ(Picture(shell.TrayIcon->icon()), Picture(0));
}

}  // namespace
}  // namespace qv8t::pollsrv::test
