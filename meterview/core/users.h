// The user accounts (root key QV8T_USERS, one sub-key User0..User9 per ID; ID 0 is the
// administrator), the login check and the rules of the two account dialogs.
#pragma once

#include <QByteArray>
#include <QString>
#include <array>
#include <optional>

#include "schema.h"

#include "qv8t/common/settingsstore.h"

namespace qv8t::common {
class Prompt;
}  // namespace qv8t::common

namespace qv8t::meterview {

inline constexpr int kAdministratorId = 0;
inline constexpr int kPasswordMin = 5;
inline constexpr int kPasswordMax = 50;
inline constexpr int kPasswordStoredMax = 100;  // longest stored value the reader accepts

struct UserRecord {
    QString Name, SurName, DadName, Position, LogIn, Password;
};

// Stored form of a password of L characters: L + 2 bytes, a leading key byte, the L Windows-1251
// bytes each mixed with a running key, and a trailing check byte. Reversible by design (the
// account dialog shows the password); it keeps the password out of plain sight in the file, it is
// not encryption. `salt` makes equal passwords look different.
QByteArray ScramblePassword(const QString& password, quint8 salt);
// The password back; empty for a value that is not a scrambled password (wrong length or check).
QString UnscramblePassword(const QByteArray& stored);

// The six values of account `id` as one write (the password scrambled with a fresh salt).
common::SettingsBatch UserValues(int id, const UserRecord& fields);

class UserTable {
public:
    UserTable(common::SettingsStore& store, common::Prompt& prompt);

    // Refreshes record `id` from the store; false (login and password emptied) when the account
    // does not exist.
    bool LoadUser(int id);
    // The users file back to owner-only if others may read it (start-up).
    bool RestrictToOwner() { return store_.RestrictToOwner(); }
    const UserRecord& User(int id) const { return users_[static_cast<std::size_t>(id)]; }
    bool Exists(int id) const;

    // The ID whose login is `login` (first non-empty match, exact), if any.
    std::optional<int> FindLogin(const QString& login) const;
    // Whether `password` is the record's password (an empty stored password never matches).
    bool PasswordMatches(int id, const QString& password) const;

    // "Создать" of the new-user dialog: the checks in their order, each with its message box.
    // Returns the new ID when the account was written.
    std::optional<int> Create(const UserRecord& fields);
    // "Сохранить изменения" of the user list dialog for account `id`.
    bool Save(int id, const UserRecord& fields);
    // "Удалить пользователя" for account `id` with its login as shown: asks first.
    bool Delete(int id, const QString& login);

private:
    bool PasswordLengthOk(const QString& password);
    bool WriteUser(int id, const UserRecord& fields);
    UserRecord& Record(int id) { return users_[static_cast<std::size_t>(id)]; }

    common::SettingsStore& store_;
    common::Prompt& prompt_;
    std::array<UserRecord, kUserCount> users_;
};

}  // namespace qv8t::meterview
