// Windows-1251 at the boundaries (archive files, event log, relayed channel names).
#pragma once

#include <QByteArray>
#include <QString>

namespace qv8t::common {

// A character the code page lacks becomes '?'.
QByteArray ToCp1251(const QString& text);
// Every byte decodes (0x98, unassigned, to U+0098).
QString FromCp1251(const QByteArray& bytes);

namespace detail {
// The code page's upper half (bytes 0x80..0xFF) as built into the library for Qt builds
// without ICU, and whether this build took the code page from ICU instead.
QString Cp1251BuiltInTable();
bool Cp1251FromIcu();
}  // namespace detail

}  // namespace qv8t::common
