// Registry-style settings: one string value per call under a root key and a sub-key path.
// Linux: <configDir>/<rootKey>.ini with sub-keys as groups; Windows: HKCU\<rootKey>.
#pragma once

#include <QByteArray>
#include <QString>
#include <QVariant>
#include <functional>
#include <vector>

class QSettings;

namespace qv8t::common {

// Values that one user action stores together ("Применить" of a whole grid, provisioning): put
// in one pass and made durable with one sync, so they land all together or the write fails.
class SettingsBatch {
public:
    void Set(const QString& subKey, const QString& name, const QString& value);
    void SetBinary(const QString& subKey, const QString& name, const QByteArray& value);
    bool IsEmpty() const { return values_.empty(); }
    int Size() const { return static_cast<int>(values_.size()); }

private:
    friend class SettingsStore;
    struct Value {
        QString key;  // the store's path of the value
        QVariant value;
    };
    std::vector<Value> values_;
};

class SettingsStore {
public:
    // How value names are matched. The registry compares them without regard to case; an INI
    // file does not, so a store whose program spells one name two ways ("CurrCOMM", "CurrComm")
    // asks for Insensitive: reads find the value however it is spelt on disk, and writes
    // replace it under the spelling it already has.
    enum class NameCase { Exact, Insensitive };

    // configDir empty -> ConfigDir().
    explicit SettingsStore(QString rootKey, QString configDir = {}, NameCase names = NameCase::Exact);

    // subKey like "MEASURING_CHANNELS/CHANNEL01" ("" for the root key). A missing value reads
    // as empty text (the store has no defaults).
    QString Read(const QString& subKey, const QString& name) const;
    bool Write(const QString& subKey, const QString& name, const QString& value);
    bool Contains(const QString& subKey, const QString& name) const;
    QByteArray ReadBinary(const QString& subKey, const QString& name) const;
    bool WriteBinary(const QString& subKey, const QString& name, const QByteArray& value);
    // Every value of the batch, then one sync. True when all of them are on disk; false when the
    // store could not be written (a read-only folder, a full disk), and the file is then as it
    // was before (it is replaced atomically). An empty batch writes nothing and succeeds.
    bool Write(const SettingsBatch& batch);

    // Whether the sub-key holds any value or sub-key (a registry key that exists).
    bool HasKey(const QString& subKey) const;
    // Deletes the sub-key with everything below it; true when the store was written (also when
    // there was nothing to delete).
    bool RemoveKey(const QString& subKey);

    // A store that holds secrets (passwords): its file is created readable and writable by its
    // owner only, and kept so on every write (Linux; the registry has its own access rules).
    void SetOwnerOnly(bool ownerOnly) { ownerOnly_ = ownerOnly; }
    // At start, for a store that holds secrets: a file that group or others may read (opened up
    // by hand, a copy, a restore) is set back to its owner only, with a warning on standard
    // error (qv8t.settings). True when it had to be.
    bool RestrictToOwner();

    QString FilePath() const;  // the INI file (Linux)
    // $QV8T_CONFIG_DIR, else $XDG_CONFIG_HOME/qv8t, else ~/.config/qv8t.
    static QString ConfigDir();

private:
    bool Put(const std::function<void(QSettings&)>& put);

    QString rootKey_;
    QString configDir_;
    bool ownerOnly_ = false;
    NameCase names_;
};

// What the user is told when a "Применить" could not store its values: the change holds until
// the program ends, and the file that refused it.
QString NotStoredMessage(const SettingsStore& store);

}  // namespace qv8t::common
