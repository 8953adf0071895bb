// pollsrv's command line as a new user types it.
#include <gtest/gtest.h>

#include <QTextStream>

#include "commandline.h"

namespace qv8t::pollsrv::test {
namespace {

TEST(CommandLine, HelpUnknownOptionsAndWhatRuns) {
    using A = CommandLine::Action;
    const struct {
        QStringList args;
        A action;
        int exitCode;
        const char* out;  // a part of what is printed ("" = nothing)
        const char* err;
    } cases[] = {
        {{"--help"}, A::Exit, 0, "--provision", ""},
        {{"-h"}, A::Exit, 0, "QT_LOGGING_RULES", ""},
        {{"--bogus"}, A::Exit, 2, "", "Unknown option 'bogus'"},
        {{"--verbose"}, A::Exit, 2, "", "--verbose goes with --service"},
        {{"--service"}, A::Run, 0, "", ""},
        {{"--service", "--verbose"}, A::Run, 0, "", ""},
        {{"--service", "--screenshot", "/tmp/x"}, A::Exit, 2, "", "not with --service"},
        {{"stray"}, A::Exit, 2, "", "unexpected argument 'stray'"},
        {{"--screenshot"}, A::Exit, 2, "", "Missing value after '--screenshot'"},
        {{"--screenshot-delay", "soon"}, A::Exit, 2, "", "milliseconds"},
        {{}, A::Run, 0, "", ""},
        {{"-platform", "offscreen", "--screenshot", "/tmp/x"}, A::Run, 0, "", ""},
        {{"--provision", "--whatever"}, A::Provision, 0, "", ""},  // its own options are its own
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args.join(' ').toStdString());
        QString out, err;
        QTextStream o(&out), e(&err);
        const CommandLine line = ParseCommandLine(QStringList{"pollsrv"} + c.args, o, e);
        o.flush();
        e.flush();
        EXPECT_EQ(line.action, c.action);
        EXPECT_EQ(line.exitCode, c.exitCode);
        if (*c.out) {
            EXPECT_TRUE(out.contains(QString::fromUtf8(c.out))) << out.toStdString();
        }
        if (*c.err) {
            EXPECT_TRUE(err.contains(QString::fromUtf8(c.err))) << err.toStdString();
        }
        if (!*c.out) {
            EXPECT_TRUE(out.isEmpty()) << out.toStdString();
        }
        if (!*c.err) {
            EXPECT_TRUE(err.isEmpty()) << err.toStdString();
        }
    }
    QString out, err;
    QTextStream o(&out), e(&err);
    const CommandLine shots =
        ParseCommandLine({"pollsrv", "--screenshot", "/tmp/x", "--screenshot-delay", "1500"}, o, e);
    EXPECT_EQ(shots.screenshotDir, "/tmp/x");
    EXPECT_EQ(shots.screenshotDelayMs, 1500);
    const CommandLine verbose = ParseCommandLine({"pollsrv", "--service", "--verbose"}, o, e);
    EXPECT_TRUE(verbose.service && verbose.verbose);
    const CommandLine quiet = ParseCommandLine({"pollsrv", "--service"}, o, e);
    EXPECT_TRUE(quiet.service && !quiet.verbose);
    EXPECT_FALSE(ParseCommandLine({"pollsrv"}, o, e).service);
}

}  // namespace
}  // namespace qv8t::pollsrv::test
