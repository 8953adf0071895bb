// Accounts, the login and the rules of the two account dialogs.
#include <QFile>
#include <QTextBlock>
#include <QTextDocument>

#include "fakes.h"
#include "qv8t/common/text1251.h"
#include "users.h"

namespace qv8t::meterview::test {
namespace {

using Icon = common::PromptBox::Icon;

// Checks scramble and unscramble across texts and salts. Each result is exactly two bytes longer
// than the password's character count, including Cyrillic and the empty password. It unscrambles
// to the same text, and for passwords of three or more characters it never contains the first
// three in CP1251.
TEST(Password, StoredFormRoundTripsAndHidesTheText) {
    for (const char* text : {"12345", "Пароль-ёЁ", "x", "", "01234567890123456789012345678901234567890123456789"}) {
        SCOPED_TRACE(text);
        const QString password = QString::fromUtf8(text);
        for (int salt : {0, 1, 77, 255}) {
            const QByteArray stored = ScramblePassword(password, static_cast<quint8>(salt));
            EXPECT_EQ(stored.size(), password.size() + 2);
            EXPECT_EQ(UnscramblePassword(stored), password);
            if (password.size() >= 3) {
                EXPECT_FALSE(stored.contains(common::ToCp1251(password.left(3))));
            }
        }
    }
    // Equal passwords under different salts differ; repeated characters do not repeat.
    EXPECT_NE(ScramblePassword(QStringLiteral("aaaaa"), 1), ScramblePassword(QStringLiteral("aaaaa"), 2));
    // One salt and five equal letters: bytes 1 and 2 must still differ, so each character's code
    // also depends on its place.
    const QByteArray same = ScramblePassword(QStringLiteral("aaaaa"), 9);
    EXPECT_NE(same[1], same[2]);
    // Not a stored password: nothing comes back.
    QByteArray broken = ScramblePassword(QStringLiteral("secret"), 5);
    // Flipping one bit in byte 3 must make the stored form fail its check, and unscrambling then
    // returns an empty string.
    broken[3] = static_cast<char>(broken[3] ^ 1);
    EXPECT_EQ(UnscramblePassword(broken), QString());
    // A one-byte array and a 101-byte array are both refused with an empty string.
    EXPECT_EQ(UnscramblePassword(QByteArray("a")), QString());
    EXPECT_EQ(UnscramblePassword(QByteArray(101, 'a')), QString());
}

// Neither "secret" (the administrator password that logins in the other tests use) nor the new
// account's password may appear in the users file, whether as UTF-8 or as CP1251.
TEST_F(ClientTest, StoredPasswordIsPrivateAndNotInClearText) {
    Provision();
    AddUser(1, QStringLiteral("oper"), QStringLiteral("Секрет123"));
    QFile file(users->FilePath());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    for (const char* clear : {"secret", "Секрет123"}) {
        EXPECT_FALSE(bytes.contains(QByteArray(clear))) << clear;
        EXPECT_FALSE(bytes.contains(common::ToCp1251(QString::fromUtf8(clear)))) << clear;
    }
    // 0x7077 keeps Qt's owner, group and other permission bits and drops the 0x0700 user bits.
    // Only owner read and write may remain.
    EXPECT_EQ(QFile::permissions(users->FilePath()) & 0x7077 /* owner, group and other bits */,
              QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    ASSERT_FALSE(StartClient());
    // After a start the table holds the decoded password again.
    EXPECT_EQ(client->Users().User(1).Password, QStringLiteral("Секрет123"));
}

// A plain function cannot capture state, so the collected warnings live in a global. Messages
// below or above warning level are ignored.
QStringList g_warnings;
void KeepWarning(QtMsgType type, const QMessageLogContext&, const QString& text) {
    if (type == QtWarningMsg) g_warnings << text;
}

// A users file opened up to others (a copy, a restore, by hand) is private again after a start,
// and standard error says so; a private one is left alone without a word.
TEST_F(ClientTest, UsersFileReadableByOthersIsMadePrivateAtStart) {
    Provision();
    const QString path = users->FilePath();
    constexpr auto kPrivate = QFileDevice::ReadOwner | QFileDevice::WriteOwner;
    // Three modes: readable by group and others, writable by others, and already private.
    for (const auto mode : {kPrivate | QFileDevice::ReadGroup | QFileDevice::ReadOther, kPrivate | QFileDevice::WriteOther,
                            kPrivate}) {
        ASSERT_TRUE(QFile::setPermissions(path, mode));
        g_warnings.clear();
        // The handler is installed only around StartClient and then restored, so other output is
        // not collected.
        const QtMessageHandler previous = qInstallMessageHandler(KeepWarning);
        const auto failure = StartClient();
        qInstallMessageHandler(previous);
        ASSERT_FALSE(failure);
        EXPECT_EQ(QFile::permissions(path) & 0x7077 /* owner, group and other bits */, kPrivate);
        if (mode == kPrivate) {
            EXPECT_TRUE(g_warnings.isEmpty());
        } else {
            // A mode open to others gives exactly one warning, and that warning names the file.
            ASSERT_EQ(g_warnings.size(), 1);
            EXPECT_TRUE(g_warnings[0].contains(path)) << g_warnings[0].toStdString();
        }
        // The file still loads after its permissions are changed.
        EXPECT_EQ(client->Users().User(0).LogIn, QStringLiteral("admin"));
    }
}

TEST_F(ClientTest, LoginSteps) {
    Provision();
    AddUser(4, QStringLiteral("oper"), QStringLiteral("12345"), QStringLiteral("Петров"));
    AddUser(6, QStringLiteral("nopass"), QStringLiteral("12345"));
    // An empty stored password for ID 6 makes an account that no typed password matches, not even
    // an empty one.
    ASSERT_TRUE(users->WriteBinary(schema::UserKey(6), schema::kPassword, QByteArray()));
    StartWithMonitor();
    const QString caption = client->Caption();
    const auto lastEvent = [&] { return client->Events().Document()->lastBlock().text(); };

    struct Case {
        const char* login;
        const char* password;
        const char* box;    // "caption|text", or nullptr
        const char* event;  // the line's text after the time, or nullptr
    };
    // Logins match exactly: "Oper" and "oper " are unknown. An unknown login shows a box but
    // writes no event line; only a wrong password for a known login is logged.
    const Case failures[] = {
        {"Oper", "12345", "ОШИБКА|Неверное имя пользователя", nullptr},
        {"oper ", "12345", "ОШИБКА|Неверное имя пользователя", nullptr},
        {"", "", "ОШИБКА|Неверное имя пользователя", nullptr},
        {"oper", "1234", "ОШИБКА|Неверный пароль", "Ошибка авторизации пользователя oper. Введен неверный пароль."},
        {"nopass", "", "ОШИБКА|Неверный пароль", "Ошибка авторизации пользователя nopass. Введен неверный пароль."},
    };
    for (const Case& c : failures) {
        SCOPED_TRACE(c.login);
        prompt.Clear();
        const int lines = client->Events().Document()->blockCount();
        EXPECT_FALSE(client->btnEnterClick(QString::fromUtf8(c.login), QString::fromUtf8(c.password)));
        // prompt.Shown() returns one "caption|text" entry per box shown.
        EXPECT_EQ(prompt.Shown(), QStringList{QString::fromUtf8(c.box)});
        EXPECT_EQ(prompt.boxes[0].icon, Icon::None);
        EXPECT_EQ(client->Events().Document()->blockCount(), lines + (c.event ? 1 : 0));
        if (c.event) {
            // In the log, the event text follows the time, a colon and five spaces.
            EXPECT_TRUE(lastEvent().endsWith(QStringLiteral(":     ") + QString::fromUtf8(c.event)));
        }
        EXPECT_EQ(client->LoggedInUser(), -1);
        EXPECT_EQ(client->Caption(), caption);
    }

    prompt.Clear();
    bool admin = true;
    // admin starts true, so the later false shows that loggedIn was emitted, and with false.
    QObject::connect(client.get(), &MeterClient::loggedIn, [&](bool a) { admin = a; });
    ASSERT_TRUE(client->btnEnterClick(QStringLiteral("oper"), QStringLiteral("12345")));
    EXPECT_TRUE(prompt.boxes.empty());
    EXPECT_EQ(client->LoggedInUser(), 4);
    EXPECT_FALSE(admin);
    EXPECT_FALSE(client->IsAdministrator());
    // The caption gains the record's full name: the surname given to AddUser, then the two other
    // name parts.
    EXPECT_EQ(client->Caption(), caption + QStringLiteral(" - пользователь Петров Иван Иванович"));
    EXPECT_TRUE(lastEvent().endsWith(QStringLiteral(":     Авторизован пользователь oper")));
}

TEST_F(ClientTest, AdministratorLoginMarksTheCaption) {
    // The configured administrator login replaces "admin" for ID 0. The login succeeds as user 0,
    // and the caption carries the administrator mark.
    config.adminLogin = QStringLiteral("root");
    Provision();
    StartWithMonitor();
    bool admin = false;
    QObject::connect(client.get(), &MeterClient::loggedIn, [&](bool a) { admin = a; });
    ASSERT_TRUE(client->btnEnterClick(QStringLiteral("root"), QStringLiteral("secret")));
    EXPECT_TRUE(admin);
    EXPECT_EQ(client->LoggedInUser(), 0);
    EXPECT_EQ(client->Caption(), kSearchingCaption + QStringLiteral(" - пользователь Администратор   (администратор)"));
}

TEST_F(ClientTest, EmptyStoreLetsNobodyIn) {
    Provision();
    // Removing record 0 leaves no accounts. The login list is empty, and both an empty login and
    // the usual administrator login are refused.
    ASSERT_TRUE(users->RemoveKey(schema::UserKey(0)));
    StartWithMonitor();
    EXPECT_TRUE(client->LoginList().isEmpty());
    EXPECT_FALSE(client->btnEnterClick(QString(), QString()));
    EXPECT_FALSE(client->btnEnterClick(QStringLiteral("admin"), QStringLiteral("secret")));
}

// Builds a complete record with fixed name fields, so that only the login and the password vary
// between cases.
UserRecord Fields(const QString& login, const QString& password) {
    UserRecord r;
    r.SurName = QStringLiteral("Сидоров");
    r.Name = QStringLiteral("Петр");
    r.DadName = QStringLiteral("Ильич");
    r.Position = QStringLiteral("Мастер");
    r.LogIn = login;
    r.Password = password;
    return r;
}

// A password must be 5 to 50 characters, inclusive: 4 and 51 are refused, 5 and 50 accepted. Taken
// logins, and the empty login held by free records, are refused. A new account takes the lowest
// free ID: 2, then 3, since 0 and 1 are in use. Every call shows exactly one box.
TEST_F(ClientTest, NewUserRules) {
    Provision();
    AddUser(1, QStringLiteral("oper"), QStringLiteral("12345"));
    ASSERT_FALSE(StartClient());
    UserTable& table = client->Users();
    struct Case {
        const char* login;
        int passwordLength;
        const char* message;
        int id;  // the new ID, -1: refused
    };
    const Case cases[] = {
        {"new", 4, "Пароль не должен быть короче чем 5 символов.", -1},
        {"new", 51, "Пароль не должен превышать длину в 50 символов.", -1},
        {"oper", 5, "Пользователь с таким логином уже существует.", -1},
        // Free records hold an empty login.
        {"", 5, "Пользователь с таким логином уже существует.", -1},
        {"five", 5, "Создан новый пользователь five (ID2)", 2},
        {"fifty", 50, "Создан новый пользователь fifty (ID3)", 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.login);
        prompt.Clear();
        // Builds a password of passwordLength 'p' characters.
        const auto id = table.Create(Fields(QString::fromUtf8(c.login), QString(c.passwordLength, QLatin1Char('p'))));
        EXPECT_EQ(id.value_or(-1), c.id);
        EXPECT_EQ(prompt.Shown(), QStringList{QStringLiteral("Сообщение|") + QString::fromUtf8(c.message)});
        EXPECT_EQ(prompt.boxes[0].icon, Icon::None);
    }
    // Written whole; not offered at login before the next start.
    EXPECT_TRUE(table.LoadUser(3));
    EXPECT_EQ(table.User(3).SurName, QStringLiteral("Сидоров"));
    EXPECT_EQ(table.User(3).Password, QString(50, QLatin1Char('p')));
    EXPECT_EQ(client->LoginList(), (QStringList{QStringLiteral("admin"), QStringLiteral("oper")}));

    // Up to ten accounts.
    for (int i = 4; i < kUserCount; ++i) ASSERT_TRUE(table.Create(Fields(QStringLiteral("u%1").arg(i), QStringLiteral("12345"))));
    prompt.Clear();
    EXPECT_FALSE(table.Create(Fields(QStringLiteral("eleventh"), QStringLiteral("12345"))));
    EXPECT_EQ(prompt.Shown(), QStringList{QStringLiteral("Сообщение|Невозможно создать пользователя. Превышен лимит пользователей.")});
}

TEST_F(ClientTest, EditAndDeleteRules) {
    Provision();
    AddUser(1, QStringLiteral("oper"), QStringLiteral("12345"));
    AddUser(2, QStringLiteral("second"), QStringLiteral("12345"));
    ASSERT_FALSE(StartClient());
    UserTable& table = client->Users();
    // Loads every slot, so that Save can compare a login against all records; empty slots make
    // LoadUser fail, and that result is ignored.
    for (int id = 0; id < kUserCount; ++id) table.LoadUser(id);

    struct SaveCase {
        int id;
        const char* login;
        int passwordLength;
        const char* message;
        Icon icon;
        bool saved;
    };
    // A login counts as taken only when another record holds it: ID 1 may keep "oper" but may not
    // take "second". A successful save shows an Information box; refusals show none.
    const SaveCase saves[] = {
        {1, "second", 5, "Пользователь с таким логином уже существует.", Icon::None, false},
        {1, "oper", 4, "Пароль не должен быть короче чем 5 символов.", Icon::None, false},
        {1, "oper", 51, "Пароль не должен превышать длину в 50 символов.", Icon::None, false},
        {1, "oper", 50, "Данные пользователя oper (ID1) сохранены.", Icon::Information, true},
        // The administrator can be edited, login and password included.
        {0, "chief", 7, "Данные пользователя chief (ID0) сохранены.", Icon::Information, true},
    };
    for (const SaveCase& c : saves) {
        SCOPED_TRACE(c.message);
        prompt.Clear();
        EXPECT_EQ(table.Save(c.id, Fields(QString::fromUtf8(c.login), QString(c.passwordLength, QLatin1Char('q')))), c.saved);
        EXPECT_EQ(prompt.Shown(), QStringList{QStringLiteral("Сообщение|") + QString::fromUtf8(c.message)});
        EXPECT_EQ(prompt.boxes[0].icon, c.icon);
    }
    EXPECT_TRUE(table.LoadUser(0));
    EXPECT_EQ(table.User(0).LogIn, QStringLiteral("chief"));
    EXPECT_EQ(table.User(0).Password, QString(7, QLatin1Char('q')));

    struct DeleteCase {
        int id;
        bool answer;
        QStringList shown;
        bool deleted;
    };
    // ID 0 is refused outright with a Warning box and no question. Answering no deletes nothing.
    // Answering yes shows the question and then an Information box. Deleting the already-deleted
    // ID 2 reports the same success.
    const DeleteCase deletes[] = {
        {0, true, {QStringLiteral("Сообщение|Не возможно удалить пользователя с ID=0")}, false},
        {2, false, {QStringLiteral("Сообщение|Удалить пользователя second (ID2)?")}, false},
        {2, true, {QStringLiteral("Сообщение|Удалить пользователя second (ID2)?"), QStringLiteral("Сообщение|Пользователь second (ID2) удален")}, true},
        // Already gone: the same message.
        {2, true, {QStringLiteral("Сообщение|Удалить пользователя second (ID2)?"), QStringLiteral("Сообщение|Пользователь second (ID2) удален")}, true},
    };
    for (const DeleteCase& c : deletes) {
        SCOPED_TRACE(c.shown.join(QLatin1Char('/')).toStdString());
        prompt.Clear();
        prompt.answers = {c.answer};
        // The second argument is the login used in the messages.
        EXPECT_EQ(table.Delete(c.id, c.id == 0 ? QStringLiteral("chief") : QStringLiteral("second")), c.deleted);
        EXPECT_EQ(prompt.Shown(), c.shown);
        EXPECT_EQ(prompt.boxes[0].icon, c.id == 0 ? Icon::Warning : Icon::Question);
        if (prompt.boxes.size() > 1) {
            EXPECT_EQ(prompt.boxes[1].icon, Icon::Information);
        }
    }
    EXPECT_FALSE(table.Exists(2));
    EXPECT_TRUE(table.Exists(0));
    // A deleted ID is the next new one.
    prompt.Clear();
    // The freed ID 2 is again the lowest free one.
    EXPECT_EQ(table.Create(Fields(QStringLiteral("third"), QStringLiteral("12345"))).value_or(-1), 2);
}

}  // namespace
}  // namespace qv8t::meterview::test
