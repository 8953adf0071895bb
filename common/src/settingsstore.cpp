#include "qv8t/common/settingsstore.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <QStringList>
#include <QVariant>

#include "qv8t/common/logging.h"

#include <functional>
#include <memory>
#include <utility>

namespace qv8t::common {
namespace {

// "MEASURING_CHANNELS\CHANNEL01" (registry style) and "MEASURING_CHANNELS/CHANNEL01" name the
// same sub-key; QSettings wants '/' between groups.
QString KeyPath(const QString& subKey, const QString& name) {
    QString path = subKey;
    path.replace(QLatin1Char('\\'), QLatin1Char('/'));
    while (path.endsWith(QLatin1Char('/'))) path.chop(1);
    while (path.startsWith(QLatin1Char('/'))) path.remove(0, 1);
    return path.isEmpty() ? name : path + QLatin1Char('/') + name;
}

// The group of a sub-key, "" for the root key.
QString GroupPath(const QString& subKey) {
    const QString path = KeyPath(subKey, QStringLiteral("x"));
    return path.size() > 1 ? path.chopped(2) : QString();
}

// A string value as text. QSettings reads an unquoted a,b written into the file by hand as a
// list, whose toString() is empty: give it back joined the way people write lists. Values we
// write ourselves are quoted and come back as strings.
QString AsText(const QVariant& v) {
    if (!v.isValid()) return {};
    if (v.metaType().id() == QMetaType::QStringList) return v.toStringList().join(QStringLiteral(", "));
    if (v.metaType().id() == QMetaType::QByteArray) return QString::fromUtf8(v.toByteArray());
    return v.toString();
}

// The key as it is spelt in the file when names are compared without regard to case: an
// existing value keeps its spelling, a new one takes the caller's.
QString StoredKey(QSettings& settings, const QString& key, SettingsStore::NameCase names) {
    if (names == SettingsStore::NameCase::Exact || settings.contains(key)) return key;
    const qsizetype slash = key.lastIndexOf(QLatin1Char('/'));
    const QString group = slash < 0 ? QString() : key.left(slash);
    const QString name = key.mid(slash + 1);
    settings.beginGroup(group);
    const QStringList stored = settings.childKeys();
    settings.endGroup();
    for (const QString& candidate : stored) {
        if (candidate.compare(name, Qt::CaseInsensitive) == 0) return group.isEmpty() ? candidate : group + QLatin1Char('/') + candidate;
    }
    return key;
}

}  // namespace

SettingsStore::SettingsStore(QString rootKey, QString configDir, NameCase names)
    : rootKey_(std::move(rootKey)),
      configDir_(configDir.isEmpty() ? ConfigDir() : std::move(configDir)),
      names_(names) {}

QString SettingsStore::ConfigDir() {
    const QString own = qEnvironmentVariable("QV8T_CONFIG_DIR");
    if (!own.isEmpty()) return own;
    const QString xdg = qEnvironmentVariable("XDG_CONFIG_HOME");
    if (!xdg.isEmpty()) return xdg + QStringLiteral("/qv8t");
    return QDir::homePath() + QStringLiteral("/.config/qv8t");
}

QString SettingsStore::FilePath() const {
#ifdef Q_OS_WIN
    return QStringLiteral("HKEY_CURRENT_USER\\") + rootKey_;
#else
    return QDir(configDir_).filePath(rootKey_ + QStringLiteral(".ini"));
#endif
}

// Every call opens the store afresh and closes it again, like the registry handle of the
// programs; QSettings keeps the parsed file cached and re-reads it when it changed on disk.
static std::unique_ptr<QSettings> OpenStore(const QString& path) {
#ifdef Q_OS_WIN
    return std::make_unique<QSettings>(path, QSettings::NativeFormat);
#else
    return std::make_unique<QSettings>(path, QSettings::IniFormat);
#endif
}

QString SettingsStore::Read(const QString& subKey, const QString& name) const {
    const auto settings = OpenStore(FilePath());
    return AsText(settings->value(StoredKey(*settings, KeyPath(subKey, name), names_)));
}

bool SettingsStore::Contains(const QString& subKey, const QString& name) const {
    const auto settings = OpenStore(FilePath());
    return settings->contains(StoredKey(*settings, KeyPath(subKey, name), names_));
}

QByteArray SettingsStore::ReadBinary(const QString& subKey, const QString& name) const {
    const auto settings = OpenStore(FilePath());
    const QVariant v = settings->value(StoredKey(*settings, KeyPath(subKey, name), names_));
    return v.metaType().id() == QMetaType::QByteArray ? v.toByteArray() : QByteArray();
}

// Put the values and then the file on disk before returning: a store that cannot be written (a
// read-only folder, a full disk) reports false instead of losing the values quietly. On Linux
// QSettings saves through a temporary file and a rename, so a crash leaves the old or the new file.
bool SettingsStore::Put(const std::function<void(QSettings&)>& put) {
    const QString path = FilePath();
#ifndef Q_OS_WIN
    if (!QDir().mkpath(QFileInfo(path).absolutePath())) return false;
    // The file is made private before anything is put into it: QSettings' save keeps the
    // permissions of the file it replaces, so the secrets are never readable by others.
    constexpr auto kOwnerOnly = QFileDevice::ReadOwner | QFileDevice::WriteOwner;
    if (ownerOnly_) {
        QFile file(path);
        if (!file.exists()) {
            if (!file.open(QIODevice::WriteOnly)) return false;
            file.close();
        }
        if (!file.setPermissions(kOwnerOnly)) return false;
    }
#endif
    const auto settings = OpenStore(path);
    if (settings->status() != QSettings::NoError || !settings->isWritable()) return false;
    put(*settings);
    settings->sync();
#ifndef Q_OS_WIN
    if (ownerOnly_ && !QFile::setPermissions(path, kOwnerOnly)) return false;
#endif
    return settings->status() == QSettings::NoError;
}

bool SettingsStore::RestrictToOwner() {
#ifndef Q_OS_WIN
    const QString path = FilePath();
    constexpr auto kOthers = QFileDevice::ReadGroup | QFileDevice::WriteGroup | QFileDevice::ExeGroup |
                             QFileDevice::ReadOther | QFileDevice::WriteOther | QFileDevice::ExeOther;
    if (!QFileInfo::exists(path) || !(QFile::permissions(path) & kOthers)) return false;
    const bool done = QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    qCWarning(lcSettings).noquote() << (done ? QStringLiteral("%1 was readable by others; set back to its owner only")
                                             : QStringLiteral("%1 is readable by others and could not be set back to its owner only"))
                                           .arg(path);
    return done;
#else
    return false;
#endif
}

void SettingsBatch::Set(const QString& subKey, const QString& name, const QString& value) {
    values_.push_back({KeyPath(subKey, name), value});
}

void SettingsBatch::SetBinary(const QString& subKey, const QString& name, const QByteArray& value) {
    values_.push_back({KeyPath(subKey, name), value});
}

bool SettingsStore::Write(const QString& subKey, const QString& name, const QString& value) {
    const QString key = KeyPath(subKey, name);
    return Put([&](QSettings& s) { s.setValue(StoredKey(s, key, names_), value); });
}

bool SettingsStore::WriteBinary(const QString& subKey, const QString& name, const QByteArray& value) {
    const QString key = KeyPath(subKey, name);
    return Put([&](QSettings& s) { s.setValue(StoredKey(s, key, names_), value); });
}

bool SettingsStore::Write(const SettingsBatch& batch) {
    if (batch.IsEmpty()) return true;
    return Put([&](QSettings& s) {
        for (const auto& v : batch.values_) s.setValue(StoredKey(s, v.key, names_), v.value);
    });
}

bool SettingsStore::HasKey(const QString& subKey) const {
    const auto settings = OpenStore(FilePath());
    const QString group = GroupPath(subKey);
    if (group.isEmpty()) return !settings->allKeys().isEmpty();
    settings->beginGroup(group);
    return !settings->childKeys().isEmpty() || !settings->childGroups().isEmpty();
}

bool SettingsStore::RemoveKey(const QString& subKey) {
    const QString group = GroupPath(subKey);
    if (group.isEmpty()) return false;  // never the whole root key
    return Put([&](QSettings& s) { s.remove(group); });
}

QString NotStoredMessage(const SettingsStore& store) {
    return QStringLiteral("Не удалось сохранить настройки в ") + store.FilePath() +
           QStringLiteral(". Изменения действуют до выхода из программы.");
}

}  // namespace qv8t::common
