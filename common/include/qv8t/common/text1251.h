// Windows-1251 at the boundaries (archive files, event log, relayed channel names).
#pragma once

#include <QByteArray>
#include <QString>

namespace qv8t::common {

QByteArray ToCp1251(const QString& text);
QString FromCp1251(const QByteArray& bytes);

}  // namespace qv8t::common
