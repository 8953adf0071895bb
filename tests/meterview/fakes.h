// The client's logic on a store in a temporary folder, with message boxes that are recorded and
// answered from a script, a clock that stands still and a connection that only counts.
#pragma once

#include <gtest/gtest.h>

#include <QDir>
#include <QSettings>
#include <QTemporaryDir>
#include <QTextBlock>
#include <QTextDocument>
#include <deque>
#include <memory>

#include "meterclient.h"
#include "provision.h"
#include "qv8t/common/clock.h"
#include "qv8t/common/prompt.h"
#include "qv8t/common/settingsstore.h"
#include "schema.h"

namespace qv8t::meterview::test {

// Records boxes instead of showing them. ErrorOnce texts go only to errorsOnce, apart from boxes,
// so tests can count the two separately.
class FakePrompt : public common::Prompt {
public:
    void Information(const QString& text) override { Record({{}, text, common::PromptBox::Icon::Information}); }
    void Error(const QString& text) override { Record({{}, text, common::PromptBox::Icon::Critical}); }
    // Goes through Show as a Yes/No box, so the question is recorded and takes the next scripted
    // answer.
    bool Question(const QString& text) override { return Show({{}, text, common::PromptBox::Icon::Information, true}); }
    void ErrorOnce(const QString& text) override { errorsOnce << text; }
    bool Show(const common::PromptBox& box) override {
        Record(box);
        // A box without Yes/No answers false and leaves the script untouched.
        if (!box.yesNo) return false;
        if (answers.empty()) return true;
        const bool answer = answers.front();
        answers.pop_front();
        return answer;
    }
    // The texts shown, in order, as "caption|text".
    QStringList Shown() const {
        QStringList out;
        for (const auto& b : boxes) out << b.caption + QLatin1Char('|') + b.text;
        return out;
    }
    // Scripted answers are left as they are.
    void Clear() {
        boxes.clear();
        errorsOnce.clear();
    }

    std::vector<common::PromptBox> boxes;
    QStringList errorsOnce;
    std::deque<bool> answers;  // Yes/No answers, Yes when none are left

private:
    void Record(const common::PromptBox& box) { boxes.push_back(box); }
};

// Time stands at 15 March 2024 09:05:07 unless a test sets now, and the expected stamps in the
// tests come from this default.
class FakeClock : public common::Clock {
public:
    QDateTime Now() const override { return now; }
    QDateTime now{QDate(2024, 3, 15), QTime(9, 5, 7)};
};

// Only counts Open and Close calls and tracks whether it is open; nothing is sent anywhere.
class FakeConnection : public ServerConnection {
public:
    void Open() override {
        ++opens;
        open = true;
    }
    void Close() override {
        ++closes;
        open = false;
    }
    bool IsOpen() const override { return open; }
    int opens = 0, closes = 0;
    bool open = false;
};

class ClientTest : public ::testing::Test {
protected:
    // Both stores live in the same temporary config folder under different root keys. config
    // starts from the defaults, with the archive in the temporary folder and a known administrator
    // login.
    void SetUp() override {
        ASSERT_TRUE(dir_.isValid());
        settings = std::make_unique<common::SettingsStore>(schema::kRootKey, ConfigDir());
        users = std::make_unique<common::SettingsStore>(schema::kUsersRootKey, ConfigDir());
        config = FirstConfiguration::Defaults();
        config.archivePath = ArchiveDir();
        config.adminLogin = QStringLiteral("admin");
        config.adminPassword = QStringLiteral("secret");
    }

    QString ConfigDir() const { return dir_.filePath(QStringLiteral("config")); }
    QString ArchiveDir() const { return dir_.filePath(QStringLiteral("archive")); }

    // Writes config into both stores; IntakeTest runs it before StartClient.
    void Provision() { ASSERT_TRUE(WriteConfiguration(*settings, *users, config)); }
    // An account beside the administrator.
    void AddUser(int id, const QString& login, const QString& password, const QString& surname = QStringLiteral("Иванов")) {
        UserRecord r;
        r.SurName = surname;
        r.Name = QStringLiteral("Иван");
        r.DadName = QStringLiteral("Иванович");
        r.Position = QStringLiteral("Оператор");
        r.LogIn = login;
        r.Password = password;
        ASSERT_TRUE(users->Write(UserValues(id, r)));
    }

    // Builds the logic and runs the main window's construction; the start-up failure, if any.
    std::optional<QString> StartClient() {
        // Each call replaces the client. The stores and fakes are members declared before client,
        // so they outlive it.
        client = std::make_unique<MeterClient>(*settings, *users, prompt, clock);
        client->SetConnection(&connection);
        // Two solid images of different colours, so tests can tell a set picture from a null one.
        QImage flag(16, 16, QImage::Format_ARGB32_Premultiplied), sandClock = flag;
        flag.fill(Qt::red);
        sandClock.fill(Qt::yellow);
        client->SetTablePictures({flag, sandClock});
        return client->Start();
    }
    void StartWithMonitor() {
        const auto failure = StartClient();
        // On failure, the start-up message is printed with the assertion.
        ASSERT_FALSE(failure) << failure->toStdString();
        client->Events().StartUp();
    }

    // Event texts written since the last call.
    QStringList NewEvents() {
        QStringList out;
        const QTextDocument* doc = client->Events().Document();
        // Resumes at the first block not yet returned, and seen_ ends at the block count, so the
        // next call sees only later lines.
        for (QTextBlock b = doc->findBlockByNumber(seen_); b.isValid(); b = b.next()) {
            // Empty blocks are skipped. The stamp is cut at the first colon-and-five-spaces
            // separator, and all the text after it is kept.
            if (!b.text().isEmpty()) out << b.text().section(QStringLiteral(":     "), 1);
        }
        seen_ = doc->blockCount();
        return out;
    }

    QTemporaryDir dir_;
    std::unique_ptr<common::SettingsStore> settings;
    std::unique_ptr<common::SettingsStore> users;
    FirstConfiguration config;
    FakePrompt prompt;
    FakeClock clock;
    FakeConnection connection;
    std::unique_ptr<MeterClient> client;
    int seen_ = 0;
};

}  // namespace qv8t::meterview::test
