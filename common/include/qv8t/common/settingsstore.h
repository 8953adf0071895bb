// Registry-style settings: one string value per call under a root key and a sub-key path.
// Linux: <configDir>/<rootKey>.ini with sub-keys as groups; Windows: HKCU\<rootKey>.
#pragma once

#include <QByteArray>
#include <QString>

namespace qv8t::common {

class SettingsStore {
public:
    // configDir empty -> ConfigDir().
    explicit SettingsStore(QString rootKey, QString configDir = {});

    // subKey like "MEASURING_CHANNELS/CHANNEL01" ("" for the root key). A missing value reads
    // as empty text (the store has no defaults).
    QString Read(const QString& subKey, const QString& name) const;
    bool Write(const QString& subKey, const QString& name, const QString& value);
    bool Contains(const QString& subKey, const QString& name) const;
    QByteArray ReadBinary(const QString& subKey, const QString& name) const;
    bool WriteBinary(const QString& subKey, const QString& name, const QByteArray& value);

    QString FilePath() const;  // the INI file (Linux)
    // $QV8T_CONFIG_DIR, else $XDG_CONFIG_HOME/qv8t, else ~/.config/qv8t.
    static QString ConfigDir();

private:
    QString rootKey_;
    QString configDir_;
};

}  // namespace qv8t::common
