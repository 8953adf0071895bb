/*
 * Reads and writes byte ranges of one settings file per unit address, all under one folder,
 * reporting every failure through the prompt and returning false. Reading first creates a missing
 * file from the default image. Writing reads the whole existing file, patches the range in memory
 * and passes the full content to Replace. Replace writes through QSaveFile, so the old file stays
 * until commit succeeds.
 */
#include "settingsfile.h"

#include <QDir>
#include <QFile>
#include <QSaveFile>

#include "qv8t/common/prompt.h"
#include "qv8t/protocol/settingsimage.h"

namespace qv8t::unitcfg {

namespace p = protocol;

SettingsFile::SettingsFile(QString folder, common::Prompt& prompt) : folder_(std::move(folder)), prompt_(prompt) {}

QString SettingsFile::FilePath(int address) const {
    // The address is not padded: address 7 gives "<folder>/VUZ7_SETTINGS.BIN".
    return QDir(folder_).filePath(QStringLiteral("VUZ%1_SETTINGS.BIN").arg(address));
}

bool SettingsFile::Replace(const QString& path, const QByteArray& content) {
    QSaveFile file(path);
    // Unbuffered: a short write (a full disk) shows in write()'s result. Through the buffer it
    // would only happen in commit(), which here reports success and renames the cut file.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered) || file.write(content) != content.size() ||
        !file.commit()) {
        prompt_.Error(kCannotCreateFile);
        return false;
    }
    return true;
}

bool SettingsFile::ReadBlock(int address, std::size_t offset, std::size_t length, p::Bytes& out, bool reportDamage) {
    const QString path = FilePath(address);
    if (!QFile::exists(path)) {
        prompt_.Information(QStringLiteral("Файл с настройками %1 отсутствует. Сейчас будут загружены настройки по умолчанию.")
                                .arg(QDir::toNativeSeparators(path)));
        const p::SettingsImage image = p::DefaultSettingsImage();
        if (!QDir().mkpath(folder_) ||
            !Replace(path, QByteArray(reinterpret_cast<const char*>(image.data()), static_cast<qsizetype>(image.size())))) {
            return false;
        }
    }
    QFile file(path);
    QByteArray bytes;
    // A failed open or seek leaves bytes empty, so the length check below treats it like a file
    // too short for the block.
    if (file.open(QIODevice::ReadOnly) && file.seek(static_cast<qint64>(offset))) bytes = file.read(static_cast<qint64>(length));
    if (static_cast<std::size_t>(bytes.size()) != length) {
        // The program never writes such a file: it is damaged, and the caller keeps what it had.
        if (reportDamage) {
            prompt_.Error(QStringLiteral("Файл с настройками %1 поврежден: в нем нет запрошенного блока настроек.")
                              .arg(QDir::toNativeSeparators(path)));
        }
        return false;
    }
    // Every false return leaves out untouched.
    out.assign(bytes.begin(), bytes.end());
    return true;
}

bool SettingsFile::WriteBlock(int address, std::size_t offset, p::ByteView bytes) {
    if (!QDir().mkpath(folder_)) {
        prompt_.Error(kCannotCreateFolder);
        return false;
    }
    const QString path = FilePath(address);
    QByteArray content;
    // The existing content is read whole so that bytes outside the written range are kept.
    if (QFile::exists(path)) {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly)) {
            prompt_.Error(kCannotCreateFile);
            return false;
        }
        content = file.readAll();
    }
    const auto end = static_cast<qsizetype>(offset + bytes.size());
    // The file only grows: writing 25 bytes at offset 100 into a 50-byte file zero-fills bytes
    // 50..99 and gives 125 bytes, while a longer file keeps its size.
    if (content.size() < end) content.resize(end, '\0');
    std::copy(bytes.begin(), bytes.end(), content.begin() + static_cast<qsizetype>(offset));
    return Replace(path, content);
}

}  // namespace qv8t::unitcfg
