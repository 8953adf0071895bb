/*
 * Turns unitcfg's argument list into a CommandLine value before any window exists. The usage and
 * environment texts go to the common option parser, which deals with --help and unknown options.
 * After that, the screenshot folder and delay are read here. When the program should stop, the
 * value has run set to false and exitCode holds the status. Otherwise the struct's defaults stand
 * for every option not given.
 */
#include "commandline.h"

#include <QCommandLineParser>
#include <QTextStream>

#include "qv8t/common/commandline.h"

namespace qv8t::unitcfg {

namespace {

// Help text handed to the common parser through ProgramHelp; the exit statuses it lists are the
// ones callers of ParseCommandLine must keep.
const char* const kUsage =
    "Usage: unitcfg [--screenshot DIR [--screenshot-delay MS]]\n"
    "\n"
    "The QV8T configurator: talks to one field unit on a serial port at 9600 baud, reads, writes\n"
    "and verifies its settings (a settings file per unit address is the PC's copy), and shows and\n"
    "records the measurements the unit sends. The port is chosen in Настройка > Терминал.\n"
    "Exit status: 0 ended normally, 1 start-up failed (a time-out setting that is no number, named\n"
    "on standard error), 2 bad command line.\n";

const char* const kEnvironment =
    "\n"
    "Environment:\n"
    "  QV8T_CONFIG_DIR   configuration folder (ZuzodoDI8D_e004.ini); default $XDG_CONFIG_HOME/qv8t\n"
    "                    or ~/.config/qv8t\n"
    "  QV8T_DATA_DIR     data folder: Служебные (a settings file per unit) and Данные (day files of\n"
    "                    the measurements); default $XDG_DATA_HOME/qv8t/unitcfg or\n"
    "                    ~/.local/share/qv8t/unitcfg\n"
    "  QV8T_PORT_DIR     folder of COMn links (the unit simulator makes them); without a link\n"
    "                    COMn is /dev/ttyS<n-1>\n"
    "  QT_LOGGING_RULES  diagnostics, e.g. \"qv8t.serial.info=true\" (answers ignored by a transfer)\n"
    "                    or \"qv8t.prompt.info=true\" (messages not shown while a box was open)\n"
    "  QT_QPA_PLATFORM   offscreen to run without a display\n";

}  // namespace

CommandLine ParseCommandLine(const QStringList& args, QTextStream& out, QTextStream& err) {
    CommandLine line;
    QCommandLineParser parser;
    // Passed to ParseProgramOptions as well, so both -h and --help are recognised there.
    const QCommandLineOption help(QStringList{QStringLiteral("h"), QStringLiteral("help")},
                                  QStringLiteral("Show this help and end."));
    const QCommandLineOption screenshot(QStringLiteral("screenshot"),
                                        QStringLiteral("After a few seconds save the main window, its menus and each "
                                                       "dialog as PNG files in DIR, then end."),
                                        QStringLiteral("DIR"));
    const QCommandLineOption delay(QStringLiteral("screenshot-delay"),
                                   QStringLiteral("Milliseconds before the pictures (default 3000)."), QStringLiteral("MS"));
    parser.addOptions({help, screenshot, delay});

    // Captures line by reference and returns a copy, so the result carries whatever screenshot
    // values were read before the stop.
    const auto exit = [&line](int code) {
        line.run = false;
        line.exitCode = code;
        return line;
    };
    const common::ProgramHelp about{QStringLiteral("unitcfg"), QString::fromUtf8(kUsage), QString::fromUtf8(kEnvironment)};
    // A status here means help was printed or the command line was refused; that status becomes
    // exitCode.
    if (const auto status = common::ParseProgramOptions(parser, args, help, about, out, err)) return exit(*status);
    // No default value is set, so an absent --screenshot gives an empty string, and an empty
    // folder means no screenshots.
    line.screenshotDir = parser.value(screenshot);
    if (parser.isSet(delay)) {
        bool ok = false;
        // Without --screenshot-delay the struct's 3000 stays. "abc", "2.5" or a number too large
        // for int give ok false; "-1" parses but fails the range check; "0" is accepted.
        line.screenshotDelayMs = parser.value(delay).toInt(&ok);
        if (!ok || line.screenshotDelayMs < 0) {
            // BadCommandLine reports on err and its result is the exit code, 2 for a bad command
            // line per the header.
            return exit(common::BadCommandLine(about.program, QStringLiteral("--screenshot-delay wants milliseconds"), err));
        }
    }
    return line;
}

}  // namespace qv8t::unitcfg
