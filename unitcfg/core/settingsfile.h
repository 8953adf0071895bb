// The PC's master copy of each unit's configuration: one file per unit address,
// "VUZ<address>_SETTINGS.BIN" in the Служебные folder, holding exactly the 12,544-byte settings
// image. The dialogs read and write their blocks here. A file is replaced whole and atomically
// (written beside it, then renamed), so a crash or a full disk never leaves half a master copy.
#pragma once

#include <QString>
#include <cstddef>

#include "qv8t/protocol/frame.h"

namespace qv8t::common {
class Prompt;
}

namespace qv8t::unitcfg {

class SettingsFile {
public:
    SettingsFile(QString folder, common::Prompt& prompt);

    QString FilePath(int address) const;

    // `length` bytes at `offset` of the unit's file into `out`. A missing file is announced and
    // written with the default image first. A file too short for the block is reported as damaged
    // (unless `reportDamage` is off: the caller has its own message) and gives false.
    bool ReadBlock(int address, std::size_t offset, std::size_t length, protocol::Bytes& out, bool reportDamage = true);
    // `bytes` at `offset`; a new file holds only what is written (zeros before the offset).
    bool WriteBlock(int address, std::size_t offset, protocol::ByteView bytes);

private:
    bool Replace(const QString& path, const QByteArray& content);

    QString folder_;
    common::Prompt& prompt_;
};

inline const QString kCannotCreateFile = QStringLiteral("Невозможно создать файл хранения настроек");
inline const QString kCannotCreateFolder = QStringLiteral("Невозможно создать каталог хранения настроек");

}  // namespace qv8t::unitcfg
