/*
 * Builds meterview's ProgramUsage and hands it to the shared command-line parser, which returns
 * the parsed CommandLine. ProgramUsage carries the program name, the usage text, the environment
 * text and the description of the screenshot option, plus two further values passed as they stand.
 * The output and error streams are handed on unchanged. This file holds only meterview's own
 * texts.
 */
#include "commandline.h"

#include <QTextStream>

namespace qv8t::meterview {

namespace {

// Help text for the main program and for --provision, including the exit statuses as they are
// documented to the user.
const char* const kUsage =
    "Usage: meterview [--screenshot DIR [--screenshot-delay MS]]\n"
    "       echo PASSWORD | meterview --provision --admin LOGIN [--server ADDRESS] [--port N]\n"
    "                                 [--archive DIR] [--config-dir DIR] [--force]\n"
    "\n"
    "The QV8T display and recording client: logs a user in, connects to pollsrv over TCP, shows the\n"
    "measurements in tables, indicators and the day's trends, and writes the archive day files and\n"
    "Events.log below its archive folder.\n"
    "It keeps no defaults: write a first configuration, with the administrator's account, by\n"
    "--provision (the password is read as one line from standard input; meterview --provision --help\n"
    "lists its options). Exit status: 0 ended normally, 1 start-up failed (the configuration is\n"
    "missing or a value does not convert; the reason is on standard error), 2 bad command line.\n"
    "--provision: 0 written, 1 a configuration exists (use --force), 2 a value it cannot use\n"
    "(nothing written), 3 the store cannot be written.\n";

// Printed after the usage text. It lists the environment variables the documentation names,
// including the logging categories that can be enabled.
const char* const kEnvironment =
    "\n"
    "Environment:\n"
    "  QV8T_CONFIG_DIR   configuration folder (meterview.ini, QV8T_USERS.ini); default\n"
    "                    $XDG_CONFIG_HOME/qv8t or ~/.config/qv8t\n"
    "  XDG_DATA_HOME     --provision's default archive folder is $XDG_DATA_HOME/qv8t/meterview\n"
    "                    (else ~/.local/share/qv8t/meterview)\n"
    "  QV8T_NO_MODAL=1   a failing start-up reports on standard error only, with no message box\n"
    "  QT_LOGGING_RULES  diagnostics, e.g. \"qv8t.meterview.intake.debug=true\" (categories\n"
    "                    qv8t.meterview.intake, qv8t.meterview.trends, qv8t.meterview.events,\n"
    "                    qv8t.settings; warnings are on)\n"
    "  QT_QPA_PLATFORM   offscreen to run without a display\n";

}  // namespace

CommandLine ParseCommandLine(const QStringList& args, QTextStream& out, QTextStream& err) {
    // The screenshot description says what --screenshot DIR saves: the login box, then, after a
    // login, each page, the link monitor and each dialog.
    const common::ProgramUsage usage{
        QStringLiteral("meterview"), QString::fromUtf8(kUsage), QString::fromUtf8(kEnvironment),
        QStringLiteral("Save the login box as a PNG file in DIR; once somebody has logged in, each page, the link "
                       "monitor and each dialog too, then end."),
        1500,
        {}};
    return common::ParseProgramCommandLine(args, usage, out, err);
}

}  // namespace qv8t::meterview
