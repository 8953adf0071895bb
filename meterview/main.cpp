// meterview: the display and recording client. `meterview --provision ...` writes a first
// configuration instead.
#include <QApplication>
#include <QDir>
#include <QMessageBox>
#include <QAction>
#include <QLabel>
#include <QToolButton>
#include <QScreen>
#include <QTabWidget>
#include <QTextStream>
#include <QTimer>
#include <cstdio>
#include <optional>

#include "core/archiveviewers.h"
#include "core/clientsettings.h"
#include "core/commandline.h"
#include "qv8t/common/commandline.h"
#include "core/meterclient.h"
#include "core/provision.h"
#include "core/serverlink.h"
#include "qv8t/common/clock.h"
#include "qv8t/common/regional.h"
#include "qv8t/common/settingsstore.h"
#include "qv8t/widgets/programstart.h"
#include "qv8t/widgets/qtprompt.h"
#include "ui/helpwindow.h"
#include "ui/taboutbox.h"
#include "ui/tdatarsform.h"
#include "ui/tfrmedituser.h"
#include "ui/tfrmeventsmonitor.h"
#include "ui/tfrmshowpleasewait.h"
#include "ui/tfrmuserscreate.h"
#include "ui/archivedialogs.h"
#include "ui/settingsdialogs.h"
#include "ui/trendchartview.h"
#include "ui/tmainform.h"

namespace {

using namespace qv8t::meterview;
using qv8t::widgets::ModalAllowed;

// The windows the screenshot run shows and saves; the main window keeps its own type so its core
// and pages can be reached.
struct Windows {
    TMainForm* main;
    QWidget* linkMonitor;
    QWidget* eventsMonitor;
    QWidget* usersCreate;
    QWidget* editUser;
    QWidget* about;
    QWidget* help;
    std::vector<std::pair<QWidget*, QString>> settings;  // the settings and archive dialogs
};

// `--screenshot DIR [--screenshot-delay MS]`: the login box once the window is up; then, once
// somebody has logged in through the window, the window is given the whole screen and, after the
// delay (with the link monitor receiving for its second half), each page, the link monitor and
// each dialog are saved as pictures, and the program ends. Used to look at the windows without a
// desktop.
void ScheduleScreenshots(const Windows& w, const QString& dir, int delayMs) {
    // The output folder is created up front so each save has a place to go.
    QDir().mkpath(dir);
    const auto save = [dir](QWidget* widget, const QString& name) {
        // Pending events run before the grab so the widget is painted in its current state.
        QApplication::processEvents();
        widget->grab().save(QDir(dir).filePath(QStringLiteral("meterview-%1.png").arg(name)));
    };
    // The login shot comes 1.5 s after scheduling, whatever the delay.
    QTimer::singleShot(1500, w.main, [w, save] { save(w.main, QStringLiteral("login")); });
    auto* poll = new QTimer(w.main);
    // Checks every 200 ms until somebody has logged in; only then does the timed sequence start,
    // once, since the timer stops itself.
    QObject::connect(poll, &QTimer::timeout, w.main, [w, save, poll, delayMs] {
        if (w.main->Core().LoggedInUser() < 0) return;
        poll->stop();
        // Takes the screen's whole available area so pages are captured at full size.
        if (const QScreen* screen = w.main->screen()) w.main->setGeometry(screen->availableGeometry());
        // Halfway through the delay the link monitor is shown and set receiving unless it already
        // is: a delay of 4000 ms shows it at 2000 ms and saves it at 4000 ms.
        QTimer::singleShot(delayMs / 2, w.main, [w] {
            w.linkMonitor->show();
            if (!w.main->Core().Monitor().MonitorReceiving()) w.main->Core().Monitor().RSDataRecivClick();
        });
        QTimer::singleShot(delayMs, w.main, [w, save] {
            save(w.linkMonitor, QStringLiteral("linkmonitor"));
            w.linkMonitor->hide();
            QTabWidget* pages = w.main->MainPageControl();
            // Each tab is shown in turn and saved as page1, page2 and so on; the first tab is
            // shown again afterwards.
            for (int i = 0; i < pages->count(); ++i) {
                pages->setCurrentIndex(i);
                save(w.main, QStringLiteral("page%1").arg(i + 1));
            }
            pages->setCurrentIndex(0);
            const std::pair<QWidget*, QString> dialogs[] = {{w.eventsMonitor, QStringLiteral("events")},
                                                            {w.usersCreate, QStringLiteral("newuser")},
                                                            {w.editUser, QStringLiteral("edituser")},
                                                            {w.about, QStringLiteral("about")},
                                                            {w.help, QStringLiteral("help")}};
            // The fixed dialogs first, then the settings and archive dialogs main passed in.
            std::vector<std::pair<QWidget*, QString>> all(std::begin(dialogs), std::end(dialogs));
            all.insert(all.end(), w.settings.begin(), w.settings.end());
            // Each dialog is shown only for its shot and hidden again.
            for (const auto& [dialog, name] : all) {
                dialog->show();
                QApplication::processEvents();
                save(dialog, name);
                dialog->hide();
            }
            // The run ends with status 0 after the last shot.
            QApplication::exit(0);
        });
    });
    poll->start(200);
}

}  // namespace

int main(int argc, char** argv) {
    // The parsed line picks one of three paths: leave at once with a code, write a first
    // configuration, or run the window program.
    const auto commandLine = qv8t::common::ReadCommandLine(argc, argv, ParseCommandLine);
    if (commandLine.action == CommandLine::Action::Exit) return commandLine.exitCode;
    if (commandLine.action == CommandLine::Action::Provision) {
        // Provisioning needs no widgets, so a console application object serves; it reads and
        // writes through the standard streams.
        QCoreApplication app(argc, argv);
        qv8t::common::PinRegionalSettings();
        QTextStream in(stdin);
        QTextStream out(stdout);
        QTextStream err(stderr);
        return RunProvision(QCoreApplication::arguments(), in, out, err);
    }

    QApplication app(argc, argv);
    qv8t::widgets::StartWindows(app, kAppTitle);
    QApplication::setQuitOnLastWindowClosed(false);  // the main window ends the program itself

    const QString screenshotDir = commandLine.screenshotDir;
    const int screenshotDelay = commandLine.screenshotDelayMs;

    // Program settings and user accounts live in two separate stores.
    qv8t::common::SettingsStore settings(schema::kRootKey);
    qv8t::common::SettingsStore users(schema::kUsersRootKey);
    qv8t::common::SystemClock clock;
    qv8t::widgets::QtPrompt prompt(kBoxCaption);
    MeterClient core(settings, users, prompt, clock);
    // The link and the core refer to each other: the link is built on the core, then handed back
    // to it.
    ServerLink link(core, clock, prompt);
    core.SetConnection(&link);

    // The main window's construction reads the settings: a value that does not convert ends the
    // program before any window opens.
    if (const auto failure = core.Start()) {
        // The failure goes to stderr in the local encoding with a hint naming the settings file;
        // the box appears only where modal dialogs are allowed.
        std::fprintf(stderr, "%s\n", failure->toLocal8Bit().constData());
        std::fprintf(stderr, "meterview: the configuration in %s is missing or incomplete; write one with "
                             "`meterview --provision --admin LOGIN` (see `meterview --provision --help`)\n",
                     settings.FilePath().toLocal8Bit().constData());
        if (ModalAllowed()) QMessageBox::critical(nullptr, kBoxCaption, *failure);
        return 1;
    }

    // Address and port come from the settings Start read, so the target is set only after it
    // succeeds.
    link.SetTarget(core.ServerAddress(), core.ServerPort());
    TMainForm window(core);
    // The link's byte counter and receive indicator feed the main window directly.
    QObject::connect(&link, &ServerLink::bytesReceivedChanged, &window, &TMainForm::ShowBytesReceived);
    QObject::connect(&link, &ServerLink::receiveIndicatorChanged, &window, &TMainForm::ShowReceiveIndicator);
    TAboutBox about;
    TfrmEditUser editUser(core.Users());
    TfrmEventsMonitor eventsMonitor(core.Events());
    // The monitor's creation writes the run's first event.
    core.Events().StartUp();
    TfrmUsersCreate usersCreate(core.Users());
    TDataRSForm linkMonitor(core, &window);
    TfrmShowPleaseWait banner(&window);
    HelpWindow help;
    // The main window gets the windows it opens from its menus.
    window.SetWindows(&about, &eventsMonitor, &usersCreate, &editUser, &help, &banner);
    window.SetLinkMonitor(&linkMonitor);
    ClientSettings clientSettings(core, link, prompt);
    TfrmTCIPSettings tcpIpSettings(clientSettings);
    TfrmArchiveSettings archiveSettings(clientSettings);
    TfrmGrafikSettings chartSettings(clientSettings);
    TfrmGraphicsVisiblty visibility(clientSettings);
    ArchiveViewers viewers(core, clock, prompt);
    TfrmLoadArchiveChart archiveChart(viewers);
    TfrmSingleChannelArchive channelArchive(viewers);
    // The trends page is the chart's parent widget inside the page control.
    const auto showTrends = [&window] { window.MainPageControl()->setCurrentWidget(window.Chart()->parentWidget()); };
    // Wires a menu item, a tool button or both to opening a dialog, switching to the trends page
    // first when `trendsFirst` is set; the dialog is the connection context, so the connection
    // ends with it.
    const auto opens = [&window, showTrends](std::optional<MenuItem> item, std::optional<ToolButton> button, QWidget* dialog,
                                             bool trendsFirst) {
        const auto open = [dialog, showTrends, trendsFirst] {
            if (trendsFirst) showTrends();
            dialog->show();
            dialog->raise();
            dialog->activateWindow();
        };
        if (item) QObject::connect(window.Item(*item), &QAction::triggered, dialog, open);
        if (button) QObject::connect(window.Button(*button), &QToolButton::clicked, dialog, open);
    };
    opens(MenuItem::MMTCPIPSettings, std::nullopt, &tcpIpSettings, false);
    opens(MenuItem::MMArchiveSettings, std::nullopt, &archiveSettings, false);
    opens(MenuItem::MMTrendsControlValue, std::nullopt, &chartSettings, true);
    opens(MenuItem::MMTrendsVisibility, ToolButton::ChartVisibility, &visibility, true);
    opens(MenuItem::MMTrendsArchive, ToolButton::TrendsArchive, &archiveChart, false);
    opens(std::nullopt, ToolButton::ChannelArchive, &channelArchive, false);
    QObject::connect(&viewers, &ArchiveViewers::trendsPageRequested, &window, showTrends);
    // The emptied chart is shown while the day's files are read.
    QObject::connect(&viewers, &ArchiveViewers::chartEmptied, &window, [&window] {
        window.Chart()->repaint();
        // Only non-input events run, so the repaint shows without letting the user act while the
        // files load.
        QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    });
    // A changed server address or port appears at once in the status bar.
    QObject::connect(&clientSettings, &ClientSettings::serverChanged, &window, [&window](const QString& address, int port) {
        window.StatusPanel(kPanelServerAddress)->setText(address);
        window.StatusPanel(kPanelServerPort)->setText(QString::number(port));
    });
    window.show();

    // Screenshots are scheduled only when a folder was given on the command line.
    if (!screenshotDir.isEmpty()) {
        ScheduleScreenshots({&window, &linkMonitor, &eventsMonitor, &usersCreate, &editUser, &about, &help,
                             {{&tcpIpSettings, QStringLiteral("tcpip")},
                              {&chartSettings, QStringLiteral("chartsettings")},
                              {&visibility, QStringLiteral("visibility")},
                              {&archiveSettings, QStringLiteral("archivefolder")},
                              {&archiveChart, QStringLiteral("archivechart")},
                              {&channelArchive, QStringLiteral("channelarchive")}}},
                            screenshotDir,
                            screenshotDelay);
    }
    // The loop ends through the main window or the screenshot run, since closing the last window
    // does not quit.
    return app.exec();
}
