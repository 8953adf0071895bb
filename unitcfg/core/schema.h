// The configurator's settings, written once: the store's root key, its value names and what the
// program offers when a value is missing, and the two fixed folders.
#pragma once

#include <QString>

namespace qv8t::unitcfg {

inline const QString kRootKey = QStringLiteral("ZuzodoDI8D_e004");

// Value names; the store compares them without regard to case.
inline const QString kCurrComm = QStringLiteral("CurrCOMM");
inline const QString kWaitAnsewer = QStringLiteral("WaitAnsewer");
inline const QString kMainTableClearTimeOut = QStringLiteral("MainTableClearTimeOut");
inline const QString kAdrBO = QStringLiteral("AdrBO");

// What the terminal dialog offers, and what a first start writes for a missing time-out.
inline const QString kDefaultPort = QStringLiteral("COM3");
inline const QString kDefaultWaitAnsewer = QStringLiteral("60");
inline const QString kDefaultMainTableClearTimeOut = QStringLiteral("60");
// CurrCOMM after a failed open: the next start asks for a port.
inline const QString kNoPort = QStringLiteral("n/a");

// <dataDir>/Служебные holds the settings files, <dataDir>/Данные the measurement archive.
inline const QString kServiceFolderName = QStringLiteral("Служебные");
inline const QString kDataFolderName = QStringLiteral("Данные");

// $QV8T_DATA_DIR, else $XDG_DATA_HOME/qv8t/unitcfg, else ~/.local/share/qv8t/unitcfg.
QString DefaultDataDir();

}  // namespace qv8t::unitcfg
