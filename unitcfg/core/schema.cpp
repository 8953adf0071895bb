/*
 * Picks the data folder from two environment variables and the home folder, and the first
 * non-empty one wins.
 */
#include "schema.h"

#include <QDir>

namespace qv8t::unitcfg {

QString DefaultDataDir() {
    const QString own = qEnvironmentVariable("QV8T_DATA_DIR");
    if (!own.isEmpty()) return own;
    const QString xdg = qEnvironmentVariable("XDG_DATA_HOME");
    if (!xdg.isEmpty()) return xdg + QStringLiteral("/qv8t/unitcfg");
    return QDir::homePath() + QStringLiteral("/.local/share/qv8t/unitcfg");
}

}  // namespace qv8t::unitcfg
