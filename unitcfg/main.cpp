// unitcfg: the configurator of one field unit on a serial port.
#include <QApplication>
#include <QDir>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QTabWidget>
#include <QTextStream>
#include <QTimer>
#include <cstdio>

#include "core/commandline.h"
#include "qv8t/common/commandline.h"
#include "qv8t/widgets/programstart.h"
#include "core/configurator.h"
#include "core/constbo.h"
#include "core/relaysettings.h"
#include "core/schema.h"
#include "core/sensorconst.h"
#include "core/setdatetime.h"
#include "core/settingsfile.h"
#include "core/settingstransfer.h"
#include "core/tartab.h"
#include "qv8t/common/clock.h"
#include "qv8t/common/serialline.h"
#include "qv8t/common/settingsstore.h"
#include "qv8t/widgets/qtprompt.h"
#include "ui/taddressforms.h"
#include "ui/tcommportform.h"
#include "ui/tconstboform.h"
#include "ui/tdatarsform.h"
#include "ui/tfrmprogressbar.h"
#include "ui/tmainform.h"
#include "ui/trelaysettingsform.h"
#include "ui/tsensorconstform.h"
#include "ui/tsetdatetimeform.h"
#include "ui/ttartabform.h"

namespace {

using namespace qv8t::unitcfg;

const QString kAppTitle = QStringLiteral("Конфигуратор ЖТР");
const QString kCaption = QStringLiteral("QV8T");

// `--screenshot DIR`: after a few seconds, save the main window, its menus and each dialog as
// pictures and end. Used to look at the windows without a desktop.
void ScheduleScreenshots(TMainForm& window, QList<QWidget*> dialogs, Configurator& core, const QString& dir, int delayMs) {
    QTimer::singleShot(delayMs, &window, [&window, dialogs, &core, dir] {
        QDir().mkpath(dir);
        auto save = [&dir](QWidget* w, const QString& name) {
            QApplication::processEvents();
            w->grab().save(QDir(dir).filePath(name + QStringLiteral(".png")));
        };
        save(&window, QStringLiteral("unitcfg-main"));
        window.PageControl()->setCurrentIndex(1);
        save(&window, QStringLiteral("unitcfg-main-channel"));
        window.PageControl()->setCurrentIndex(0);
        for (QMenu* menu : window.menuBar()->findChildren<QMenu*>(Qt::FindDirectChildrenOnly)) {
            if (menu->objectName().isEmpty()) continue;  // the menu bar's own overflow menu
            menu->popup(window.mapToGlobal(QPoint(40, 40)));
            save(menu, QStringLiteral("unitcfg-menu-") + menu->objectName());
            menu->hide();
        }
        core.TransferProgress().Show(QStringLiteral("Чтение настроек"), 98);
        core.TransferProgress().SetPosition(40);
        for (QWidget* dialog : dialogs) {
            dialog->show();
            save(dialog, QStringLiteral("unitcfg-") + dialog->objectName());
            dialog->hide();
        }
        core.TransferProgress().Close();
        QApplication::exit(0);
    });
}

}  // namespace

int main(int argc, char** argv) {
    // Read before the application exists: --help and a mistyped option need no display and
    // leave no settings or folders behind.
    const auto commandLine = qv8t::common::ReadCommandLine(argc, argv, ParseCommandLine);
    if (!commandLine.run) return commandLine.exitCode;

    QApplication app(argc, argv);
    qv8t::widgets::StartWindows(app, kAppTitle);
    const QString screenshotDir = commandLine.screenshotDir;
    const int screenshotDelay = commandLine.screenshotDelayMs;

    qv8t::common::SettingsStore store(kRootKey, {}, qv8t::common::SettingsStore::NameCase::Insensitive);
    // Read as it arrives: the line's bound only guards against a runaway unit.
    const auto line = qv8t::common::CreateQtSerialLine(qv8t::common::SerialInputQueue::kReadOnArrivalCapacity);
    qv8t::common::SystemClock clock;
    qv8t::widgets::QtPrompt prompt(kCaption);
    Configurator core(store, *line, prompt, clock, DefaultDataDir());
    // Through the engine: a file message while an answer is acted on never waits for the user.
    SettingsFile settingsFile(core.ServiceFolder(), core.Engine().Prompt());
    SettingsTransfer transfer(core.Engine(), settingsFile, core.TransferProgress(), [&core] { return core.AnswerWait(); });
    ConstBO constBO(core.Engine(), settingsFile);
    SensorConst sensorConst(core.Engine(), settingsFile);
    TarTab tarTab(core.Engine(), settingsFile, [&core] { return core.AnswerWait(); });
    RelaySettings relaySettings(core.Engine(), settingsFile);
    SetDateTime setDateTime(core.Engine(), clock);

    // The windows in the order the program has always created them; the main window's creation
    // reads the settings, and a time-out that is not a number ends the program.
    TMainForm window(core);
    if (const auto failure = core.FormCreate()) {
        std::fprintf(stderr, "unitcfg: %s\n", failure->toLocal8Bit().constData());
        QMessageBox::critical(nullptr, kCaption, *failure);
        return 1;
    }
    TSetAdrBOForm adrBO(core, &window);
    TChangeAdrBOForm changeAdrBO(core, &window);
    TCOMMPortForm commPort(core, &window);
    TConstBOForm constBOForm(constBO, &window);
    TfrmProgressBar progress(core.TransferProgress(), &window);
    TSensorConstForm sensorConstForm(sensorConst, &window);
    TTarTabForm tarTabForm(tarTab, &window);
    TRelaySettingsForm relaySettingsForm(relaySettings, &window);
    TSetDateTimeForm setDateTimeForm(setDateTime, &window);
    TDataRSForm dataRS(core.Monitor(), &window);

    window.ShowFrom(QStringLiteral("MMTerminal"), &commPort);
    window.ShowFrom(QStringLiteral("MMAdrBO"), &adrBO);
    window.ShowFrom(QStringLiteral("MMChangeAdrBO"), &changeAdrBO);
    window.ShowFrom(QStringLiteral("MMRSMonitor"), &dataRS);
    QObject::connect(&core, &Configurator::terminalDialogRequested, &commPort, &QWidget::show);
    window.Bind(QStringLiteral("MMConnstBO"), [&constBOForm] { constBOForm.Open(); });
    window.Bind(QStringLiteral("MMConstSens"), [&sensorConstForm] { sensorConstForm.Open(); });
    window.Bind(QStringLiteral("MMTarTab"), [&tarTabForm] { tarTabForm.Open(); });
    window.Bind(QStringLiteral("MMRelaySettings"), [&relaySettingsForm] { relaySettingsForm.Open(); });
    window.Bind(QStringLiteral("MMDateTime"), [&setDateTimeForm] { setDateTimeForm.Open(); });
    window.Bind(QStringLiteral("mmReadAllSettings"), [&transfer] { transfer.mmReadAllSettingsClick(); });
    window.Bind(QStringLiteral("mmWriteAllSettings"), [&transfer] { transfer.mmWriteAllSettingsClick(); });
    window.Bind(QStringLiteral("mmSignaturesAllSettings"), [&transfer] { transfer.mmSignaturesAllSettingsClick(); });
    window.BindTransfer(transfer);

    window.show();
    window.StartTimers();
    if (!screenshotDir.isEmpty()) {
        ScheduleScreenshots(window, {&commPort, &adrBO, &changeAdrBO, &progress, &constBOForm, &sensorConstForm, &tarTabForm, &relaySettingsForm, &setDateTimeForm, &dataRS}, core, screenshotDir, screenshotDelay);
    }
    return app.exec();
}
