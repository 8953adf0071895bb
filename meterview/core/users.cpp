/*
 * Caches one UserRecord per ID in `users_` and mirrors it to a settings store with one key per
 * account, the password held in a reversible scrambled form. LoadUser refreshes an entry from the
 * store, while FindLogin, PasswordMatches and Save's login check read only the cache, so entries
 * must be loaded first. Create, Save and Delete run the account dialogs' checks in a fixed order
 * and report each outcome through the prompt. A write puts all six values of an account into one
 * batch built by UserValues.
 */
#include "users.h"

#include <QRandomGenerator>

#include "qv8t/common/prompt.h"
#include "qv8t/common/settingsstore.h"
#include "qv8t/common/text1251.h"

namespace qv8t::meterview {

using common::PromptBox;

namespace {

const QString kMessageCaption = QStringLiteral("Сообщение");

// The running key of byte i: changes with every position, so repeated characters do not repeat.
quint8 KeyAt(quint8 salt, int i) { return static_cast<quint8>(salt * 29 + i * 71 + 0xA5); }

quint8 Check(const QByteArray& plain, quint8 salt) {
    // A rolling one-byte sum seeded from the salt, so it depends on both the salt and every plain
    // byte.
    quint8 sum = static_cast<quint8>(salt ^ 0x5C);
    for (char c : plain) sum = static_cast<quint8>(sum * 31 + static_cast<quint8>(c));
    return sum;
}

}  // namespace

QByteArray ScramblePassword(const QString& password, quint8 salt) {
    const QByteArray plain = common::ToCp1251(password);
    QByteArray out;
    out.reserve(plain.size() + 2);
    out.append(static_cast<char>(salt));
    // A 5-character password gives 7 bytes: the salt, five mixed bytes, the check byte.
    for (int i = 0; i < plain.size(); ++i) out.append(static_cast<char>(static_cast<quint8>(plain[i]) ^ KeyAt(salt, i)));
    out.append(static_cast<char>(Check(plain, salt)));
    return out;
}

QString UnscramblePassword(const QByteArray& stored) {
    // Shorter than salt plus check, or longer than the reader's limit, is not taken as a password.
    if (stored.size() < 2 || stored.size() > kPasswordStoredMax) return {};
    const quint8 salt = static_cast<quint8>(stored[0]);
    QByteArray plain;
    plain.reserve(stored.size() - 2);
    // Stored byte i holds plain byte i - 1 because byte 0 is the salt; XOR with the same key
    // undoes the mixing.
    for (int i = 1; i + 1 < stored.size(); ++i) plain.append(static_cast<char>(static_cast<quint8>(stored[i]) ^ KeyAt(salt, i - 1)));
    // A check mismatch and an empty password both come back as an empty string.
    if (static_cast<quint8>(stored.back()) != Check(plain, salt)) return {};
    return common::FromCp1251(plain);
}

UserTable::UserTable(common::SettingsStore& store, common::Prompt& prompt) : store_(store), prompt_(prompt) {
    // Set before any account is read or written.
    store_.SetOwnerOnly(true);
}

bool UserTable::Exists(int id) const { return store_.HasKey(schema::UserKey(id)); }

bool UserTable::LoadUser(int id) {
    UserRecord& user = Record(id);
    const QString key = schema::UserKey(id);
    // A missing account clears only login and password; this is what lets FindLogin skip it and
    // Create take its ID as free.
    if (!store_.HasKey(key)) {
        user.LogIn.clear();
        user.Password.clear();
        return false;
    }
    // A value that is not there leaves the field as it was.
    const std::pair<const QString&, QString UserRecord::*> texts[] = {
        {schema::kName, &UserRecord::Name},         {schema::kSurName, &UserRecord::SurName},
        {schema::kDadName, &UserRecord::DadName},   {schema::kPosition, &UserRecord::Position},
        {schema::kLogIn, &UserRecord::LogIn},
    };
    // Pointer-to-member pairs let one loop read the five text fields.
    for (const auto& [name, field] : texts) {
        if (store_.Contains(key, name)) user.*field = store_.Read(key, name);
    }
    // An unreadable value becomes an empty password, which PasswordMatches never accepts.
    if (store_.Contains(key, schema::kPassword)) user.Password = UnscramblePassword(store_.ReadBinary(key, schema::kPassword));
    return true;
}

std::optional<int> UserTable::FindLogin(const QString& login) const {
    for (int id = 0; id < kUserCount; ++id) {
        const QString& stored = User(id).LogIn;
        // Reads the cache, not the store, so the IDs must have been loaded.
        if (!stored.isEmpty() && stored == login) return id;
    }
    return std::nullopt;
}

bool UserTable::PasswordMatches(int id, const QString& password) const {
    const QString& stored = User(id).Password;
    // Compared as stored: in the code page the password is kept in.
    return !stored.isEmpty() && common::ToCp1251(stored) == common::ToCp1251(password);
}

bool UserTable::PasswordLengthOk(const QString& password) {
    // Lengths count QString code units; 5 through 50 pass.
    if (password.size() < kPasswordMin) {
        prompt_.Show({kMessageCaption, QStringLiteral("Пароль не должен быть короче чем 5 символов."), PromptBox::Icon::None});
        return false;
    }
    if (password.size() > kPasswordMax) {
        prompt_.Show({kMessageCaption, QStringLiteral("Пароль не должен превышать длину в 50 символов."), PromptBox::Icon::None});
        return false;
    }
    return true;
}

common::SettingsBatch UserValues(int id, const UserRecord& fields) {
    const QString key = schema::UserKey(id);
    common::SettingsBatch batch;
    batch.Set(key, schema::kName, fields.Name);
    batch.Set(key, schema::kSurName, fields.SurName);
    batch.Set(key, schema::kDadName, fields.DadName);
    batch.Set(key, schema::kPosition, fields.Position);
    batch.Set(key, schema::kLogIn, fields.LogIn);
    batch.SetBinary(key, schema::kPassword,
                    ScramblePassword(fields.Password, static_cast<quint8>(QRandomGenerator::global()->bounded(256))));
    return batch;
}

bool UserTable::WriteUser(int id, const UserRecord& fields) {
    if (store_.Write(UserValues(id, fields))) return true;
    prompt_.Show({kMessageCaption, QStringLiteral("Невозможно сохранить данные пользователя в ") + store_.FilePath(),
                  PromptBox::Icon::Critical});
    return false;
}

std::optional<int> UserTable::Create(const UserRecord& fields) {
    // Checks run as password length, first free ID, duplicate login, then the limit, so a
    // duplicate login is reported even when no ID is free.
    if (!PasswordLengthOk(fields.Password)) return std::nullopt;
    std::optional<int> free;
    for (int id = 0; id < kUserCount; ++id) {
        // Loads from ID 0 upward and stops at the first missing account: with IDs 0 to 2 present,
        // ID 3 is taken.
        if (!LoadUser(id)) {
            free = id;
            break;
        }
    }
    for (const UserRecord& user : users_) {
        // Free records hold an empty login, so an empty login is refused while any ID is free.
        if (user.LogIn == fields.LogIn) {
            prompt_.Show({kMessageCaption, QStringLiteral("Пользователь с таким логином уже существует."), PromptBox::Icon::None});
            return std::nullopt;
        }
    }
    if (!free) {
        prompt_.Show({kMessageCaption, QStringLiteral("Невозможно создать пользователя. Превышен лимит пользователей."),
                      PromptBox::Icon::None});
        return std::nullopt;
    }
    if (!WriteUser(*free, fields)) return std::nullopt;
    prompt_.Show({kMessageCaption,
                  QStringLiteral("Создан новый пользователь ") + fields.LogIn + QStringLiteral(" (ID") + QString::number(*free) +
                      QStringLiteral(")"),
                  PromptBox::Icon::None});
    return free;
}

bool UserTable::Save(int id, const UserRecord& fields) {
    for (int other = 0; other < kUserCount; ++other) {
        // The account's own ID is skipped, so saving with an unchanged login passes; unlike
        // Create, the login check comes before the length check.
        if (other != id && User(other).LogIn == fields.LogIn) {
            prompt_.Show({kMessageCaption, QStringLiteral("Пользователь с таким логином уже существует."), PromptBox::Icon::None});
            return false;
        }
    }
    if (!PasswordLengthOk(fields.Password)) return false;
    if (!WriteUser(id, fields)) return false;
    prompt_.Show({kMessageCaption,
                  QStringLiteral("Данные пользователя ") + fields.LogIn + QStringLiteral(" (ID") + QString::number(id) +
                      QStringLiteral(") сохранены."),
                  PromptBox::Icon::Information});
    return true;
}

bool UserTable::Delete(int id, const QString& login) {
    const QString who = login + QStringLiteral(" (ID") + QString::number(id) + QStringLiteral(")");
    // The administrator is refused before any question is asked.
    if (id == kAdministratorId) {
        prompt_.Show({kMessageCaption, QStringLiteral("Не возможно удалить пользователя с ID=0"), PromptBox::Icon::Warning});
        return false;
    }
    // The trailing true asks for a yes/no answer; anything but yes stops here.
    if (!prompt_.Show({kMessageCaption, QStringLiteral("Удалить пользователя ") + who + QStringLiteral("?"), PromptBox::Icon::Question, true})) {
        return false;
    }
    // An account already absent from the store counts as deleted.
    if (store_.HasKey(schema::UserKey(id)) && !store_.RemoveKey(schema::UserKey(id))) {
        prompt_.Show({kMessageCaption, QStringLiteral("Невозможно удалить пользователя из ") + store_.FilePath(),
                      PromptBox::Icon::Critical});
        return false;
    }
    prompt_.Show({kMessageCaption, QStringLiteral("Пользователь ") + who + QStringLiteral(" удален"), PromptBox::Icon::Information});
    return true;
}

}  // namespace qv8t::meterview
