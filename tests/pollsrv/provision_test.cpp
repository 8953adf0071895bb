// `pollsrv --provision`: a first configuration the server starts from, never written over an
// existing one unless asked.
#include <QFile>
#include <QTemporaryDir>
#include <QTextStream>

#include "harness.h"

namespace qv8t::pollsrv::test {
namespace {

// Each test gets a fresh temporary folder that is deleted with the fixture, so no configuration
// from one test carries into the next.
class Provision : public ::testing::Test {
protected:
    // Clears both streams first, so the assertions after each call see only that run's output;
    // always provisions into the fixture's folder and returns the exit status.
    int Run(QStringList options) {
        out.clear();
        err.clear();
        QTextStream o(&out);
        QTextStream e(&err);
        QStringList args{QStringLiteral("pollsrv"), QStringLiteral("--provision"), QStringLiteral("--config-dir"), dir.path()};
        args += options;
        return RunProvision(args, o, e);
    }
    QString Value(const QString& key, const QString& name) {
        // Opens a new store for every read, so the value comes from disk and not from a copy
        // cached by the run.
        return common::SettingsStore(QStringLiteral("QV8T_QUERRY"), dir.path()).Read(key, name);
    }
    QByteArray FileBytes() {
        QFile f(dir.filePath(QStringLiteral("QV8T_QUERRY.ini")));
        // Returns an empty array when the file is missing, so a raw byte comparison can prove that
        // a refused run left the file untouched.
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

    QTemporaryDir dir;
    QString out, err;
};

TEST_F(Provision, QuerrySettingsLetsTheServerStart) {
    // With no options, provisioning must still produce a configuration that starts: port 5000, 30
    // rows named "Канал N" from 1, and defaults for terminal 10.
    ASSERT_EQ(Run({}), 0) << err.toStdString();
    common::SettingsStore store(QStringLiteral("QV8T_QUERRY"), dir.path());
    FakePorts ports;
    FakePrompt prompt;
    FakeClock clock;
    PollServer server(store, ports, prompt, clock);
    ASSERT_FALSE(server.Start().has_value());
    EXPECT_EQ(server.ListenPort(), 5000);
    EXPECT_EQ(server.QueryList()->Text(0, kColName), QStringLiteral("Канал 1"));
    EXPECT_EQ(server.QueryList()->Text(29, kColTerminal), QStringLiteral("Не подключен"));
    EXPECT_EQ(server.RSSettings()->Text(kRowComName, 10), QStringLiteral("Не определен"));
    EXPECT_EQ(server.RSSettings()->Text(kRowParity, 10), QStringLiteral("Нет"));
    EXPECT_EQ(Value(QStringLiteral("MEASURING_CHANNELS/CHANNEL03"), QStringLiteral("ChannelName")), QStringLiteral("Канал 3"));
    EXPECT_EQ(Value(QStringLiteral("RS/TERMINAL10"), QStringLiteral("BaudRate")), QStringLiteral("9600"));
}

TEST_F(Provision, SeedFileAndOptionsChooseRowsTerminalsAndPort) {
    QFile seed(dir.filePath(QStringLiteral("seed.txt")));
    ASSERT_TRUE(seed.open(QIODevice::WriteOnly));
    // Lines starting with '#' are skipped; row fields follow the order
    // number;name;terminal;regime;AddresBO;ChannelBONumber;Timeout, and missing or empty fields
    // take their defaults.
    seed.write("# demo lines\n"
               "port=5123\n"
               "row=2;Сушилка;Терминал1;Активный БО;7;3;10\n"
               "row=12;;Терминал2\n"
               "terminal=1;COM5;19200\n");
    seed.close();
    // The seed file and command-line options are combined: row 30 and terminal 2 come from
    // options, everything else from the seed.
    ASSERT_EQ(Run({QStringLiteral("--from"), seed.fileName(), QStringLiteral("--row"), QStringLiteral("30;Последний"),
                   QStringLiteral("--terminal"), QStringLiteral("2;COM6")}),
              0)
        << err.toStdString();

    // An empty group reads the top-level key where the port is stored.
    EXPECT_EQ(Value({}, QStringLiteral("TCP_IP_Port")), QStringLiteral("5123"));
    const QString row2 = QStringLiteral("MEASURING_CHANNELS/CHANNEL02");
    EXPECT_EQ(Value(row2, QStringLiteral("ChannelName")), QStringLiteral("Сушилка"));
    EXPECT_EQ(Value(row2, QStringLiteral("Regime")), QStringLiteral("Активный БО"));
    EXPECT_EQ(Value(row2, QStringLiteral("AddresBO")), QStringLiteral("7"));
    EXPECT_EQ(Value(row2, QStringLiteral("ChannelBONumber")), QStringLiteral("3"));
    EXPECT_EQ(Value(row2, QStringLiteral("Timeout")), QStringLiteral("10"));
    const QString row12 = QStringLiteral("MEASURING_CHANNELS/CHANNEL12");
    EXPECT_EQ(Value(row12, QStringLiteral("ChannelName")), QStringLiteral("Канал 12"));  // empty field: default
    EXPECT_EQ(Value(row12, QStringLiteral("Terminal")), QStringLiteral("Терминал2"));
    EXPECT_EQ(Value(row12, QStringLiteral("Regime")), QStringLiteral("По запросу"));
    EXPECT_EQ(Value(QStringLiteral("MEASURING_CHANNELS/CHANNEL30"), QStringLiteral("ChannelName")), QStringLiteral("Последний"));
    EXPECT_EQ(Value(QStringLiteral("RS/TERMINAL1"), QStringLiteral("COMName")), QStringLiteral("COM5"));
    EXPECT_EQ(Value(QStringLiteral("RS/TERMINAL1"), QStringLiteral("BaudRate")), QStringLiteral("19200"));
    EXPECT_EQ(Value(QStringLiteral("RS/TERMINAL2"), QStringLiteral("COMName")), QStringLiteral("COM6"));
}

TEST_F(Provision, ExistingConfigurationIsReplacedOnlyWithForce) {
    ASSERT_EQ(Run({QStringLiteral("--port"), QStringLiteral("6000")}), 0);
    const QByteArray first = FileBytes();

    // Exit status 1 means a configuration is already present; the bytes comparison shows nothing
    // was rewritten.
    EXPECT_EQ(Run({QStringLiteral("--port"), QStringLiteral("7000")}), 1);
    EXPECT_FALSE(err.isEmpty());
    EXPECT_EQ(FileBytes(), first);

    EXPECT_EQ(Run({QStringLiteral("--force"), QStringLiteral("--port"), QStringLiteral("7000")}), 0);
    EXPECT_EQ(Value({}, QStringLiteral("TCP_IP_Port")), QStringLiteral("7000"));
}

TEST_F(Provision, PartOfAConfigurationCountsAsExisting) {
    common::SettingsStore(QStringLiteral("QV8T_QUERRY"), dir.path())
        .Write(QStringLiteral("RS/TERMINAL10"), QStringLiteral("Parity"), QStringLiteral("Чет"));
    // One stray value is enough to refuse with 1, and the empty port shows that nothing was added
    // next to it.
    EXPECT_EQ(Run({}), 1);
    EXPECT_EQ(Value({}, QStringLiteral("TCP_IP_Port")), QString());
}

TEST_F(Provision, FolderThatCannotBeWrittenFailsWithItsReason) {
    // The configuration folder's parent is a plain file.
    QFile plain(dir.filePath(QStringLiteral("X")));
    ASSERT_TRUE(plain.open(QIODevice::WriteOnly));
    plain.close();
    QTextStream o(&out);
    QTextStream e(&err);
    const int status = RunProvision({QStringLiteral("pollsrv"), QStringLiteral("--provision"), QStringLiteral("--config-dir"),
                                     dir.filePath(QStringLiteral("X/cfg"))},
                                    o, e);
    // Status 3 is used for write failures; the error names both the target folder and the file
    // that stands in its path.
    EXPECT_EQ(status, 3);
    EXPECT_TRUE(out.isEmpty());
    EXPECT_TRUE(err.contains(QStringLiteral("cannot write the configuration to ") + dir.filePath(QStringLiteral("X/cfg"))))
        << err.toStdString();
    EXPECT_TRUE(err.contains(plain.fileName() + QStringLiteral(" is not a folder"))) << err.toStdString();
}

// Runs the same rejection check over each argument vector listed in INSTANTIATE_TEST_SUITE_P.
class ProvisionRejects : public Provision, public ::testing::WithParamInterface<std::vector<const char*>> {};

TEST_P(ProvisionRejects, BadValuesWriteNothing) {
    QStringList options;
    for (const char* o : GetParam()) options << QString::fromUtf8(o);
    // Status 2 is used for bad input, and the missing ini file shows that validation finishes
    // before anything is written.
    EXPECT_EQ(Run(options), 2);
    EXPECT_FALSE(err.isEmpty());
    EXPECT_FALSE(QFile::exists(dir.filePath(QStringLiteral("QV8T_QUERRY.ini"))));
}

// Cases: a non-numeric port, a port above 65535, row 31 past the 30 rows, terminal 11, an unknown
// regime, AddresBO 256, a negative timeout, COM256, a baud rate of 9601, a fourth terminal field
// of 9, terminal 0, a missing seed file and a stray positional argument.
INSTANTIATE_TEST_SUITE_P(
    Values, ProvisionRejects,
    ::testing::Values(std::vector<const char*>{"--port", "50x"}, std::vector<const char*>{"--port", "70000"},
                      std::vector<const char*>{"--row", "31;Лишний"}, std::vector<const char*>{"--row", "1;A;Терминал11"},
                      std::vector<const char*>{"--row", "1;A;Терминал1;Пассивный"},
                      std::vector<const char*>{"--row", "1;A;Терминал1;По запросу;256"},
                      std::vector<const char*>{"--row", "1;A;Терминал1;По запросу;1;0;-1"},
                      std::vector<const char*>{"--terminal", "1;COM256"}, std::vector<const char*>{"--terminal", "1;COM1;9601"},
                      std::vector<const char*>{"--terminal", "1;COM1;9600;9"}, std::vector<const char*>{"--terminal", "0;COM1"},
                      std::vector<const char*>{"--from", "/nonexistent/seed.txt"}, std::vector<const char*>{"stray"}));

}  // namespace
}  // namespace qv8t::pollsrv::test
