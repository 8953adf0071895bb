// `meterview --provision`: what it writes, what it refuses, its exit status.
#include <QFile>
#include <QTextStream>

#include "fakes.h"

namespace qv8t::meterview::test {
namespace {

// What one provisioning run produced: its exit status and the full text it wrote to standard
// output and to standard error.
struct Outcome {
    int status;
    QString out, err;
};

// Runs RunProvision with the program name and --provision put before the given options, reading
// passwordLine as standard input; both output streams write into local strings, which are returned
// once the run has ended.
Outcome Provisioning(const QStringList& options, const QString& passwordLine) {
    QString input = passwordLine, out, err;
    QTextStream in(&input), outStream(&out), errStream(&err);
    const int status = RunProvision(QStringList{QStringLiteral("meterview"), QStringLiteral("--provision")} + options, in,
                                    outStream, errStream);
    return {status, out, err};
}

TEST_F(ClientTest, ProvisionWritesEveryConvertedValueAndTheAdministrator) {
    // Points the data folder into the test folder, so the default archive path lands at
    // data/qv8t/meterview under it, as checked below; it is unset right after the run so later
    // tests start without it.
    qputenv("XDG_DATA_HOME", dir_.filePath(QStringLiteral("data")).toLocal8Bit());
    const Outcome run = Provisioning({QStringLiteral("--config-dir"), ConfigDir(), QStringLiteral("--admin"), QStringLiteral("chief")},
                              QStringLiteral("Пароль1\n"));
    qunsetenv("XDG_DATA_HOME");
    ASSERT_EQ(run.status, 0) << run.err.toStdString();
    using namespace schema;
    // No --port, --server, --archive or chart options are passed, so these are the values the run
    // stores on its own in the root section.
    const std::pair<QString, const char*> expected[] = {
        {kReportRefresh, "1"},          {kTcpIpPort, "5000"},   {kTcpServerIp, "127.0.0.1"},
        {kTablesView, "FULL"},          {kMainTableClearTimeOut, "30"},
    };
    for (const auto& [name, value] : expected) EXPECT_EQ(settings->Read(kRoot, name), QString::fromUtf8(value)) << name.toStdString();
    EXPECT_EQ(settings->Read(kRoot, kArchivePath), dir_.filePath(QStringLiteral("data/qv8t/meterview")));
    // Expected maximum of chart axis k: 2000 for the second axis, 100 for each of the others.
    const char* axes[] = {"100", "2000", "100", "100", "100"};
    for (int k = 0; k < kAxisCount; ++k) EXPECT_EQ(settings->Read(kChart, MaxYControlValue(k)), QString::fromUtf8(axes[k]));
    EXPECT_EQ(settings->Read(kChart, kControlValue), QStringLiteral("0"));
    for (int n = 1; n <= kChannelCount; ++n) EXPECT_EQ(settings->Read(ChannelKey(n), kVisible), QStringLiteral("true"));
    // The password read from input must not be echoed on either stream.
    EXPECT_FALSE(run.out.contains(QStringLiteral("Пароль1")));
    EXPECT_FALSE(run.err.contains(QStringLiteral("Пароль1")));

    // The client starts on it and the administrator logs in.
    StartWithMonitor();
    // Logging in with the provisioned login and password shows that the client can read the user
    // file the run wrote.
    EXPECT_TRUE(client->btnEnterClick(QStringLiteral("chief"), QStringLiteral("Пароль1")));
    EXPECT_TRUE(client->IsAdministrator());
}

TEST_F(ClientTest, ProvisionRefusals) {
    const QStringList base{QStringLiteral("--config-dir"), ConfigDir(), QStringLiteral("--archive"), ArchiveDir()};
    const QStringList admin{QStringLiteral("--admin"), QStringLiteral("chief")};
    struct Case {
        QStringList options;
        QString password;
        int status;
        const char* error;  // part of what it says
    };
    // Password lengths mark the accepted range: 4 and 51 characters fail, and an empty line counts
    // as 0, so only 5 to 50 pass; every other case breaks one option.
    const Case cases[] = {
        {base, QStringLiteral("secret"), 2, "admin: a login is needed"},
        {base + admin, QStringLiteral("1234"), 2, "5 to 50 characters are needed, 4 given"},
        {base + admin, QString(51, QLatin1Char('x')), 2, "51 given"},
        {base + admin, QString(), 2, "0 given"},
        {base + admin + QStringList{QStringLiteral("--port"), QStringLiteral("0")}, QStringLiteral("secret"), 2, "port"},
        {base + admin + QStringList{QStringLiteral("--port"), QStringLiteral("50x")}, QStringLiteral("secret"), 2, "port"},
        {base + admin + QStringList{QStringLiteral("--server"), QStringLiteral("localhost")}, QStringLiteral("secret"), 2, "IPv4"},
        {base + admin + QStringList{QStringLiteral("--server"), QStringLiteral("10.1")}, QStringLiteral("secret"), 2, "IPv4"},
        {base + admin + QStringList{QStringLiteral("--archive"), QString()}, QStringLiteral("secret"), 2, "archive"},
        {base + admin + QStringList{QStringLiteral("--bogus")}, QStringLiteral("secret"), 2, "bogus"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.options.join(QLatin1Char(' ')).toStdString());
        // A newline ends each password so it arrives as one input line; an empty password becomes
        // an empty line.
        const Outcome run = Provisioning(c.options, c.password + QLatin1Char('\n'));
        EXPECT_EQ(run.status, c.status);
        EXPECT_TRUE(run.err.contains(QString::fromUtf8(c.error))) << run.err.toStdString();
        // Short passwords are not searched for, because the empty one would be found in any text.
        if (c.password.size() >= 4) {
            EXPECT_FALSE(run.err.contains(c.password));
        }
        // A refused run writes neither the settings file nor the user file.
        EXPECT_FALSE(QFile::exists(settings->FilePath()));
        EXPECT_FALSE(QFile::exists(users->FilePath()));
    }

    // Written once; a second run changes nothing without --force.
    const QStringList port{QStringLiteral("--port"), QStringLiteral("5001")};
    // The first run stores port 5001; the second, without --force, exits with 1 and leaves the
    // stored port at 5001.
    ASSERT_EQ(Provisioning(base + admin + port, QStringLiteral("secret")).status, 0);
    EXPECT_EQ(Provisioning(base + admin, QStringLiteral("other1")).status, 1);
    EXPECT_EQ(settings->Read(schema::kRoot, schema::kTcpIpPort), QStringLiteral("5001"));
    // With --force the run writes everything again: the port returns to 5000 because no --port is
    // given, and the new password replaces the old one, as the login after the restart shows.
    EXPECT_EQ(Provisioning(base + admin + QStringList{QStringLiteral("--force")}, QStringLiteral("other1")).status, 0);
    EXPECT_EQ(settings->Read(schema::kRoot, schema::kTcpIpPort), QStringLiteral("5000"));
    StartWithMonitor();
    EXPECT_TRUE(client->btnEnterClick(QStringLiteral("chief"), QStringLiteral("other1")));
}

}  // namespace
}  // namespace qv8t::meterview::test
