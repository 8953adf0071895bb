// pollsrv: the polling server. `pollsrv --provision ...` writes a first configuration instead.
#include <QApplication>
#include <QDir>
#include <QMessageBox>
#include <QTabWidget>
#include <QTextStream>
#include <QTimer>
#include <cstdio>
#include <cstring>

#include "core/pollserver.h"
#include "core/provision.h"
#include "qv8t/common/clock.h"
#include "qv8t/common/qtprompt.h"
#include "qv8t/common/serialline.h"
#include "qv8t/common/settingsstore.h"
#include "ui/tformmain.h"

namespace {

const QString kAppTitle = QStringLiteral("Программа опроса блоков ЖТР");

bool HasArgument(int argc, char** argv, const char* name) {
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], name) == 0) return true;
    }
    return false;
}

// Scripts and tests run without anyone to close a box: the message goes to stderr only.
bool ModalAllowed() {
    return QGuiApplication::platformName() != QLatin1String("offscreen") && qEnvironmentVariable("QV8T_NO_MODAL") != QLatin1String("1");
}

// `--screenshot DIR`: after a few seconds of work, save each tab of the window as a picture and
// end. Used to look at the window without a desktop.
void ScheduleScreenshots(qv8t::pollsrv::TFormMain& window, const QString& dir, int delayMs) {
    QTimer::singleShot(delayMs, &window, [&window, dir] {
        QDir().mkpath(dir);
        QTabWidget* tabs = window.MainPageControl();
        for (int i = 0; i < tabs->count(); ++i) {
            tabs->setCurrentIndex(i);
            QApplication::processEvents();
            window.grab().save(QDir(dir).filePath(QStringLiteral("pollsrv-tab%1.png").arg(i + 1)));
        }
        tabs->setCurrentIndex(0);
        QApplication::quit();
    });
}

}  // namespace

int main(int argc, char** argv) {
    if (HasArgument(argc, argv, "--provision")) {
        QCoreApplication app(argc, argv);
        QTextStream out(stdout);
        QTextStream err(stderr);
        return qv8t::pollsrv::RunProvision(QCoreApplication::arguments(), out, err);
    }

    QApplication app(argc, argv);
    // The application's title; not a display name, which Qt would append to every caption.
    QApplication::setApplicationName(kAppTitle);

    QString screenshotDir;
    int screenshotDelay = 4000;
    const QStringList args = QApplication::arguments();
    for (int i = 1; i + 1 < args.size(); ++i) {
        if (args[i] == QLatin1String("--screenshot")) screenshotDir = args[i + 1];
        if (args[i] == QLatin1String("--screenshot-delay")) screenshotDelay = args[i + 1].toInt();
    }

    qv8t::common::SettingsStore store(QStringLiteral("QV8T_QUERRY"));
    qv8t::common::QtSerialLineFactory lines;
    qv8t::common::SystemClock clock;
    qv8t::common::QtPrompt prompt(kAppTitle);
    qv8t::pollsrv::PollServer core(store, lines, prompt, clock);

    if (const auto failure = core.Start()) {
        std::fprintf(stderr, "%s\n", failure->toLocal8Bit().constData());
        if (ModalAllowed()) QMessageBox::critical(nullptr, kAppTitle, *failure);
        return 1;
    }

    qv8t::pollsrv::TFormMain window(core);
    window.StartTimers();
    window.show();
    if (!screenshotDir.isEmpty()) ScheduleScreenshots(window, screenshotDir, screenshotDelay);
    return app.exec();
}
