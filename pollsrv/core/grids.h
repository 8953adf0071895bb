// The two grids of the server's window as the logic writes them: tblQueryList and
// tblRSSettings, their columns, rows and colours.
#pragma once

#include <QColor>
#include <QStringList>

#include "qv8t/common/gridmodel.h"

namespace qv8t::pollsrv {

using common::GridModel;

inline const QColor kGreen{0, 128, 0};
inline const QColor kBlue{0, 0, 255};
inline const QColor kRed{255, 0, 0};
inline const QColor kBlack{0, 0, 0};

// tblQueryList columns (column 0 is the fixed "ID" column).
enum QueryColumn {
    kColId = 0,
    kColName = 1,
    kColTerminal = 2,
    kColRegime = 3,
    kColAddress = 4,
    kColChannel = 5,
    kColTimeout = 6,
    kColStatus = 7,
    kColWait = 8,
    kColVersion = 9,
    kQueryColumns = 10,
};

// tblRSSettings rows (column 0 holds the row titles, column t terminal t).
enum RsRow {
    kRowComName = 0,
    kRowBaudRate = 1,
    kRowDataBits = 2,
    kRowStopBits = 3,
    kRowParity = 4,
    kRowStatus = 5,
    kRsRows = 6,
};

}  // namespace qv8t::pollsrv
