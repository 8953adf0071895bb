/*
 * Tests SettingsStore, which keeps the values of one root key in an INI file named after that key
 * inside a folder. Sub-keys, written with slash or backslash, become INI groups, and values are
 * read and written as text or as bytes, one at a time or in a SettingsBatch. The tests also cover
 * case-insensitive name lookup, removing whole sub-keys, owner-only file permissions, failing
 * writes, and choosing the folder from environment variables. Each test gets a fresh temporary
 * folder from the fixture, and EnvScope restores any environment variable it changes.
 */
#include "qv8t/common/settingsstore.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QSettings>
#include <QTemporaryDir>

#include <optional>

namespace {

using qv8t::common::SettingsBatch;
using qv8t::common::SettingsStore;
using qv8t::common::SettingsBatch;

// Sets an environment variable (or unsets it, for nullopt) and restores it afterwards.
class EnvScope {
public:
    // The old state is captured before the change. had_ is needed because qgetenv gives an empty
    // array both for an unset variable and for one set to empty, and the destructor must tell
    // these apart.
    EnvScope(const char* name, std::optional<QByteArray> value)
        : name_(name), had_(qEnvironmentVariableIsSet(name)), old_(qgetenv(name)) {
        if (value) qputenv(name, *value); else qunsetenv(name);
    }
    // Puts the variable back as it was: re-set to the old value, even an empty one, if it existed,
    // or unset otherwise.
    ~EnvScope() {
        if (had_) qputenv(name_, old_); else qunsetenv(name_);
    }

private:
    // Only the pointer is kept, so the name must outlive the scope; every caller here passes a
    // string literal.
    const char* name_;
    bool had_;
    QByteArray old_;
};

// Gives an empty array when the file cannot be opened, so the content checks that use it fail
// rather than stop the run.
QByteArray FileBytes(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

class SettingsStoreTest : public ::testing::Test {
protected:
    // Every store in these tests lives under dir_.path(), so a folder that could not be created
    // ends the test here.
    void SetUp() override { ASSERT_TRUE(dir_.isValid()); }
    QTemporaryDir dir_;
};

TEST_F(SettingsStoreTest, ValuesRoundTripExactly) {
    SettingsStore store(QStringLiteral("QV8T_QUERRY"), dir_.path());
    // Each value is something INI text treats specially or could be read back as another type:
    // non-ASCII text, a comma, quotes with a semicolon, hash and equals, outer spaces, an
    // @ByteArray prefix, backslashes, empty, boolean-, integer- and float-looking text, and a
    // newline.
    const char* values[] = {
        "Терминал1",  "Не подключен", "Активный БО", "a,b", "He said \"hi\"; ok #1 = 2",
        "  padded  ", "@ByteArray(x)", "C:\\Архив\\2024", "", "true", "5000", "1.5", "line1\nline2",
    };
    // Names run Value0 to Value12. The counter is reset before the reading loop so that each name
    // pairs with the same value again.
    int i = 0;
    for (const char* v : values) {
        const QString name = QStringLiteral("Value%1").arg(i++);
        ASSERT_TRUE(store.Write(QStringLiteral("MEASURING_CHANNELS/CHANNEL01"), name, QString::fromUtf8(v))) << v;
    }
    // A separate store object on the same root key and folder, so the values must come back
    // through the file and not from the first object.
    SettingsStore again(QStringLiteral("QV8T_QUERRY"), dir_.path());
    i = 0;
    for (const char* v : values) {
        const QString name = QStringLiteral("Value%1").arg(i++);
        EXPECT_EQ(again.Read(QStringLiteral("MEASURING_CHANNELS/CHANNEL01"), name), QString::fromUtf8(v)) << v;
    }
}

TEST_F(SettingsStoreTest, MissingValueReadsEmpty) {
    SettingsStore store(QStringLiteral("meterview"), dir_.path());
    // Nothing has been written yet, so no file exists; Read still gives a null string.
    EXPECT_EQ(store.Read(QStringLiteral("CHART"), QStringLiteral("Nothing")), QString());  // no file yet
    EXPECT_FALSE(store.Contains(QStringLiteral("CHART"), QStringLiteral("Nothing")));
    // An empty value is still an entry: Contains tells it apart from a missing one, while Read
    // gives the same empty string for both.
    ASSERT_TRUE(store.Write(QStringLiteral("CHART"), QStringLiteral("Empty"), QString()));
    EXPECT_TRUE(store.Contains(QStringLiteral("CHART"), QStringLiteral("Empty")));
    EXPECT_EQ(store.Read(QStringLiteral("CHART"), QStringLiteral("Nothing")), QString());
    // A name is looked up only under its own sub-key; the same name under OTHER is not found.
    EXPECT_EQ(store.Read(QStringLiteral("OTHER"), QStringLiteral("Empty")), QString());
}

TEST_F(SettingsStoreTest, OneIniFilePerRootKeyWithSubKeysAsGroups) {
    SettingsStore server(QStringLiteral("QV8T_QUERRY"), dir_.path());
    SettingsStore client(QStringLiteral("meterview"), dir_.path());
    // An empty sub-key addresses the root key itself, so the value sits at the top level of the
    // file.
    ASSERT_TRUE(server.Write(QString(), QStringLiteral("TCP_IP_Port"), QStringLiteral("5000")));
    ASSERT_TRUE(server.Write(QStringLiteral("RS/TERMINAL10"), QStringLiteral("COMName"), QStringLiteral("COM3")));
    // The registry's backslash names the same sub-key.
    ASSERT_TRUE(server.Write(QStringLiteral("MEASURING_CHANNELS\\CHANNEL12"), QStringLiteral("ChannelName"),
                             QString::fromUtf8("Сушилка")));
    ASSERT_TRUE(client.Write(QString(), QStringLiteral("TCP_IP_Port"), QStringLiteral("6000")));

    // The file path is the folder plus the root key plus ".ini", so the two stores in one folder
    // keep separate values, as the reads of port 5000 and 6000 show.
    EXPECT_EQ(server.FilePath(), dir_.filePath(QStringLiteral("QV8T_QUERRY.ini")));
    EXPECT_EQ(client.FilePath(), dir_.filePath(QStringLiteral("meterview.ini")));
    EXPECT_EQ(server.Read(QString(), QStringLiteral("TCP_IP_Port")), QStringLiteral("5000"));
    EXPECT_EQ(client.Read(QString(), QStringLiteral("TCP_IP_Port")), QStringLiteral("6000"));
    EXPECT_EQ(server.Read(QStringLiteral("MEASURING_CHANNELS/CHANNEL12"), QStringLiteral("ChannelName")),
              QString::fromUtf8("Сушилка"));

    // The file is on disk when Write returns, readable as ordinary INI groups (what an
    // administrator or the provisioning tool sees), with Russian text as UTF-8.
    const QByteArray file = FileBytes(server.FilePath());
    // QSettings' INI form puts the first path segment in the group header. The rest of the path
    // stays in the entry name with a backslash, as in TERMINAL10\COMName.
    EXPECT_TRUE(file.contains("[RS]")) << file.constData();
    EXPECT_TRUE(file.contains("TERMINAL10\\COMName=COM3")) << file.constData();
    EXPECT_TRUE(file.contains(QString::fromUtf8("CHANNEL12\\ChannelName=Сушилка").toUtf8())) << file.constData();
    // A plain QSettings on the same file, using slash paths, sees the value, so the file needs no
    // reader of its own.
    QSettings plain(server.FilePath(), QSettings::IniFormat);
    EXPECT_EQ(plain.value(QStringLiteral("RS/TERMINAL10/COMName")).toString(), QStringLiteral("COM3"));
}

TEST_F(SettingsStoreTest, InsensitiveNamesFindAndKeepTheStoredSpelling) {
    // By default names are matched exactly, so CurrComm does not find CurrCOMM.
    SettingsStore exact(QStringLiteral("ZuzodoDI8D_e004"), dir_.path());
    ASSERT_TRUE(exact.Write(QString(), QStringLiteral("CurrCOMM"), QStringLiteral("COM3")));
    ASSERT_TRUE(exact.Write(QStringLiteral("SUB"), QStringLiteral("Value"), QStringLiteral("1")));
    EXPECT_EQ(exact.Read(QString(), QStringLiteral("CurrComm")), QString());

    // Insensitive mode ignores case in value names only. Sub-key paths are still compared exactly,
    // which is why "sub" finds nothing.
    SettingsStore store(QStringLiteral("ZuzodoDI8D_e004"), dir_.path(), SettingsStore::NameCase::Insensitive);
    EXPECT_EQ(store.Read(QString(), QStringLiteral("CurrComm")), QStringLiteral("COM3"));
    EXPECT_TRUE(store.Contains(QString(), QStringLiteral("currcomm")));
    EXPECT_EQ(store.Read(QStringLiteral("SUB"), QStringLiteral("VALUE")), QStringLiteral("1"));
    EXPECT_EQ(store.Read(QStringLiteral("sub"), QStringLiteral("Value")), QString());  // sub-keys are not names

    // A write under another spelling replaces the value: one entry, the first spelling.
    ASSERT_TRUE(store.Write(QString(), QStringLiteral("CurrComm"), QStringLiteral("n/a")));
    SettingsBatch batch;
    batch.Set(QStringLiteral("SUB"), QStringLiteral("vALUE"), QStringLiteral("2"));
    ASSERT_TRUE(store.Write(batch));
    QSettings plain(store.FilePath(), QSettings::IniFormat);
    EXPECT_EQ(plain.allKeys(), (QStringList{QStringLiteral("CurrCOMM"), QStringLiteral("SUB/Value")}));
    EXPECT_EQ(plain.value(QStringLiteral("CurrCOMM")).toString(), QStringLiteral("n/a"));
    EXPECT_EQ(plain.value(QStringLiteral("SUB/Value")).toString(), QStringLiteral("2"));
}

TEST_F(SettingsStoreTest, HandWrittenUnquotedCommaValueReadsAsText) {
    // The file is written by hand before the store opens it. QSettings reads an unquoted comma
    // value as a list, yet the store must return the whole text as written.
    QFile f(dir_.filePath(QStringLiteral("meterview.ini")));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(QString::fromUtf8("[MEASURING_CHANNELS]\nCHANNEL01\\ChannelName=Линия 1, бункер\n").toUtf8());
    f.close();
    SettingsStore store(QStringLiteral("meterview"), dir_.path());
    EXPECT_EQ(store.Read(QStringLiteral("MEASURING_CHANNELS/CHANNEL01"), QStringLiteral("ChannelName")),
              QString::fromUtf8("Линия 1, бункер"));
}

TEST_F(SettingsStoreTest, BinaryValueRoundTrips) {
    SettingsStore store(QStringLiteral("QV8T_USERS"), dir_.path());
    QByteArray all;
    // The data holds every byte value from 0 to 255 once, including zero and high bytes. A fresh
    // store reads it back, and a missing name gives an empty array.
    for (int b = 0; b < 256; ++b) all.append(static_cast<char>(b));
    ASSERT_TRUE(store.WriteBinary(QStringLiteral("USER1"), QStringLiteral("Password"), all));
    EXPECT_EQ(SettingsStore(QStringLiteral("QV8T_USERS"), dir_.path())
                  .ReadBinary(QStringLiteral("USER1"), QStringLiteral("Password")),
              all);
    EXPECT_EQ(store.ReadBinary(QStringLiteral("USER1"), QStringLiteral("Missing")), QByteArray());
}

TEST_F(SettingsStoreTest, BatchStoresEveryValueTogether) {
    SettingsStore store(QStringLiteral("QV8T_QUERRY"), dir_.path());
    // The batch below overwrites this 5000 with 5001, so batch values replace earlier ones.
    ASSERT_TRUE(store.Write(QString(), QStringLiteral("TCP_IP_Port"), QStringLiteral("5000")));
    qv8t::common::SettingsBatch batch;
    batch.Set(QString(), QStringLiteral("TCP_IP_Port"), QStringLiteral("5001"));
    for (int row = 1; row <= 30; ++row) {
        // Pads row numbers to two digits: row 7 gives CHANNEL07 and row 30 gives CHANNEL30.
        // Channels are set with a backslash path and read with a slash one.
        batch.Set(QStringLiteral("MEASURING_CHANNELS\\CHANNEL%1").arg(row, 2, 10, QLatin1Char('0')),
                  QStringLiteral("ChannelName"), QString::fromUtf8("Канал %1").arg(row));
    }
    // The length is given as 3 so that the embedded zero byte and the bytes after it are kept.
    batch.SetBinary(QStringLiteral("USER1"), QStringLiteral("Password"), QByteArray("\x03\x00\xff", 3));
    ASSERT_TRUE(store.Write(batch));

    SettingsStore again(QStringLiteral("QV8T_QUERRY"), dir_.path());
    EXPECT_EQ(again.Read(QString(), QStringLiteral("TCP_IP_Port")), QStringLiteral("5001"));
    EXPECT_EQ(again.Read(QStringLiteral("MEASURING_CHANNELS/CHANNEL30"), QStringLiteral("ChannelName")),
              QString::fromUtf8("Канал 30"));
    EXPECT_EQ(again.ReadBinary(QStringLiteral("USER1"), QStringLiteral("Password")), QByteArray("\x03\x00\xff", 3));
    // Writing an empty batch succeeds.
    EXPECT_TRUE(store.Write(qv8t::common::SettingsBatch()));
}

TEST_F(SettingsStoreTest, KeysExistWhileTheyHoldValuesAndAreRemovedWhole) {
    SettingsStore users(QStringLiteral("QV8T_USERS"), dir_.path());
    EXPECT_FALSE(users.HasKey(QStringLiteral("User0")));
    ASSERT_TRUE(users.Write(QStringLiteral("User0"), QStringLiteral("LogIn"), QStringLiteral("admin")));
    ASSERT_TRUE(users.WriteBinary(QStringLiteral("User1"), QStringLiteral("Password"), QByteArray("\x01\x02", 2)));
    EXPECT_TRUE(users.HasKey(QStringLiteral("User0")));
    EXPECT_TRUE(users.HasKey(QStringLiteral("User1")));
    // User10 is not reported just because it starts with the existing User0 or User1; the match is
    // on the whole name.
    EXPECT_FALSE(users.HasKey(QStringLiteral("User10")));  // not a prefix match
    // The empty name is the root key, which exists once any value is stored beneath it.
    EXPECT_TRUE(users.HasKey(QString()));

    // RemoveKey drops the sub-key with all its values and leaves the others alone. It returns true
    // for an absent key and refuses the empty root key with false.
    ASSERT_TRUE(users.RemoveKey(QStringLiteral("User1")));
    EXPECT_FALSE(users.HasKey(QStringLiteral("User1")));
    EXPECT_TRUE(users.ReadBinary(QStringLiteral("User1"), QStringLiteral("Password")).isEmpty());
    EXPECT_EQ(users.Read(QStringLiteral("User0"), QStringLiteral("LogIn")), QStringLiteral("admin"));
    EXPECT_TRUE(users.RemoveKey(QStringLiteral("User7")));  // nothing there: still fine
    EXPECT_FALSE(users.RemoveKey(QString()));               // never the whole store
    EXPECT_TRUE(users.HasKey(QStringLiteral("User0")));
}

TEST_F(SettingsStoreTest, OwnerOnlyStoreIsCreatedAndKeptPrivate) {
    SettingsStore users(QStringLiteral("QV8T_USERS"), dir_.path());
    // Set before the first write, so the file is private from the moment it is created.
    users.SetOwnerOnly(true);
    const auto ownerOnly = QFileDevice::ReadOwner | QFileDevice::WriteOwner;
    // Only these bits are compared. ExeOwner is in the mask so that the owner's execute bit must
    // also be off.
    const auto others = QFileDevice::ReadGroup | QFileDevice::WriteGroup | QFileDevice::ReadOther |
                        QFileDevice::WriteOther | QFileDevice::ExeOwner;
    ASSERT_TRUE(users.WriteBinary(QStringLiteral("User0"), QStringLiteral("Password"), QByteArray("secret")));
    EXPECT_EQ(QFile::permissions(users.FilePath()) & (ownerOnly | others), ownerOnly);
    // Loosened from outside: the next write makes it private again.
    ASSERT_TRUE(QFile::setPermissions(users.FilePath(), ownerOnly | QFileDevice::ReadOther | QFileDevice::ReadGroup));
    SettingsBatch batch;
    batch.Set(QStringLiteral("User1"), QStringLiteral("LogIn"), QStringLiteral("op"));
    ASSERT_TRUE(users.Write(batch));
    EXPECT_EQ(QFile::permissions(users.FilePath()) & (ownerOnly | others), ownerOnly);
    ASSERT_TRUE(users.RemoveKey(QStringLiteral("User1")));
    EXPECT_EQ(QFile::permissions(users.FilePath()) & (ownerOnly | others), ownerOnly);
}

TEST_F(SettingsStoreTest, UnwritableStoreReportsFailure) {
    // A plain file where the folder should be: nothing can be created below it.
    QFile blocker(dir_.filePath(QStringLiteral("blocker")));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    // blocker is a regular file, so the folder blocker/sub cannot be made. Single and batch writes
    // both report false, and nothing can be read back.
    SettingsStore store(QStringLiteral("QV8T_QUERRY"), dir_.filePath(QStringLiteral("blocker/sub")));
    EXPECT_FALSE(store.Write(QString(), QStringLiteral("TCP_IP_Port"), QStringLiteral("5000")));
    qv8t::common::SettingsBatch batch;
    batch.Set(QString(), QStringLiteral("TCP_IP_Port"), QStringLiteral("5000"));
    EXPECT_FALSE(store.Write(batch));
    EXPECT_EQ(store.Read(QString(), QStringLiteral("TCP_IP_Port")), QString());
}

TEST_F(SettingsStoreTest, ConfigDirFromTheEnvironment) {
    const QString own = dir_.filePath(QStringLiteral("own"));
    const QString xdg = dir_.filePath(QStringLiteral("xdg"));
    struct Case {
        // nullopt means the variable is unset; an empty QByteArray means it is set to empty.
        std::optional<QByteArray> configDir, xdgHome;
        QString expected;
    };
    // Order of precedence: QV8T_CONFIG_DIR if set and non-empty, else XDG_CONFIG_HOME with /qv8t
    // appended, else the home folder's .config/qv8t.
    const Case cases[] = {
        {own.toLocal8Bit(), xdg.toLocal8Bit(), own},
        {std::nullopt, xdg.toLocal8Bit(), xdg + QStringLiteral("/qv8t")},
        {QByteArray(), xdg.toLocal8Bit(), xdg + QStringLiteral("/qv8t")},  // empty counts as unset
        {std::nullopt, std::nullopt, QDir::homePath() + QStringLiteral("/.config/qv8t")},
    };
    for (const auto& c : cases) {
        // Both scopes end with each loop pass, so every case starts from the variables as they
        // were before the test.
        EnvScope a("QV8T_CONFIG_DIR", c.configDir);
        EnvScope b("XDG_CONFIG_HOME", c.xdgHome);
        EXPECT_EQ(SettingsStore::ConfigDir(), c.expected);
    }

    // A store made without a folder writes below QV8T_CONFIG_DIR, creating it.
    EnvScope a("QV8T_CONFIG_DIR", own.toLocal8Bit());
    // A store made without a folder uses ConfigDir(), here the not yet existing "own" folder. The
    // write creates that folder and the INI file inside it.
    SettingsStore store(QStringLiteral("ZuzodoDI8D_e004"));
    ASSERT_TRUE(store.Write(QString(), QStringLiteral("COMPort"), QStringLiteral("COM1")));
    EXPECT_TRUE(QFile::exists(own + QStringLiteral("/ZuzodoDI8D_e004.ini")));
}

}  // namespace
