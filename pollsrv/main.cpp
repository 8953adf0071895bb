// pollsrv: the polling server. `pollsrv --provision ...` writes a first configuration instead.
#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QMenu>
#include <QMessageBox>
#include <QTabWidget>
#include <QTextStream>
#include <QTimer>

#include "core/commandline.h"
#include "qv8t/common/commandline.h"
#include "core/pollserver.h"
#include "core/provision.h"
#include "core/service.h"
#include "core/tcprelay.h"
#include "qv8t/common/clock.h"
#include "qv8t/common/descriptors.h"
#include "qv8t/common/regional.h"
#include "qv8t/widgets/programstart.h"
#include "qv8t/widgets/qtprompt.h"
#include "qv8t/common/serialline.h"
#include "qv8t/common/settingsstore.h"
#include "ui/taboutbox.h"
#include "ui/tcpiptab.h"
#include "ui/tformmain.h"
#include "ui/trayshell.h"

namespace {

const QString kAppTitle = QStringLiteral("Программа опроса блоков ЖТР");

// `--screenshot DIR`: after a few seconds of work, save each tab of the window as a picture and
// end. Used to look at the window without a desktop.
void ScheduleScreenshots(qv8t::pollsrv::TFormMain& window, QMenu& trayMenu, const QString& dir, int delayMs) {
    // The link monitor is switched on half-way, so that its picture shows some traffic.
    QTimer::singleShot(delayMs / 2, &window, [&window] {
        if (auto* monitor = window.findChild<QCheckBox*>(QStringLiteral("chkReciveToMemo"))) monitor->setChecked(true);
    });
    QTimer::singleShot(delayMs, &window, [&window, &trayMenu, dir] {
        QDir().mkpath(dir);
        QTabWidget* tabs = window.MainPageControl();
        for (int i = 0; i < tabs->count(); ++i) {
            tabs->setCurrentIndex(i);
            QApplication::processEvents();
            window.grab().save(QDir(dir).filePath(QStringLiteral("pollsrv-tab%1.png").arg(i + 1)));
        }
        tabs->setCurrentIndex(0);
        // The tray menu as it pops up (a desktop without a notification area cannot show it).
        trayMenu.popup(window.mapToGlobal(QPoint(60, 60)));
        QApplication::processEvents();
        trayMenu.grab().save(QDir(dir).filePath(QStringLiteral("pollsrv-traymenu.png")));
        trayMenu.hide();
        // exit(), not quit(): quit() asks the windows to close, and the main window only hides.
        QApplication::exit(0);
    });
}

}  // namespace

int main(int argc, char** argv) {
    const auto commandLine = qv8t::common::ReadCommandLine(argc, argv, qv8t::pollsrv::ParseCommandLine);
    if (commandLine.action == qv8t::pollsrv::CommandLine::Action::Exit) return commandLine.exitCode;
    if (commandLine.action == qv8t::pollsrv::CommandLine::Action::Provision) {
        QCoreApplication app(argc, argv);
        qv8t::common::PinRegionalSettings();
        QTextStream out(stdout);
        QTextStream err(stderr);
        return qv8t::pollsrv::RunProvision(QCoreApplication::arguments(), out, err);
    }

    // Every display client holds a descriptor: take all the system allows this process.
    qv8t::common::RaiseDescriptorLimit();
    if (commandLine.service) {
        return qv8t::pollsrv::RunService(argc, argv, {commandLine.verbose});
    }
    QApplication app(argc, argv);
    qv8t::widgets::StartWindows(app, kAppTitle);

    const QString screenshotDir = commandLine.screenshotDir;
    const int screenshotDelay = commandLine.screenshotDelayMs;

    qv8t::common::SettingsStore store(qv8t::pollsrv::kRootKey);
    qv8t::common::QtSerialLineFactory lines;
    qv8t::common::SystemClock clock;
    qv8t::widgets::QtPrompt prompt(kAppTitle);
    qv8t::pollsrv::PollServer core(store, lines, prompt, clock);
    qv8t::pollsrv::TcpRelay relay(&store, &prompt);
    core.SetRelaySink(&relay);
    QObject::connect(&relay, &qv8t::pollsrv::TcpRelay::clientRequest, &core,
                     [&core](const QByteArray& text) { core.Scheduler().ClientRequest(text); });

    // The window is built and the tray icon put in, idle, before the configuration is read: a
    // start-up that fails shows its message with the icon there, and the icon goes with the
    // program.
    qv8t::pollsrv::TFormMain window(core);
    qv8t::pollsrv::TAboutBox about;
    qv8t::pollsrv::TrayShell shell(&window, &about);
    QObject::connect(&core, &qv8t::pollsrv::PollServer::linkIndicatorChanged, &shell,
                     &qv8t::pollsrv::TrayShell::SetLinkIndicator);

    if (const auto failure = core.Start([&relay](int port) { return relay.ListenOn(port); })) {
        qv8t::pollsrv::ReportStartFailure(*failure, store);
        if (qv8t::widgets::ModalAllowed()) QMessageBox::critical(nullptr, kAppTitle, failure->message);
        return 1;
    }

    qv8t::pollsrv::TcpIpTab::Install(window.TcpIpTab(), relay, core.PortText());
    window.StartTimers();
    window.show();
    if (!screenshotDir.isEmpty()) ScheduleScreenshots(window, *shell.PopupMenu1, screenshotDir, screenshotDelay);
    return app.exec();
}
