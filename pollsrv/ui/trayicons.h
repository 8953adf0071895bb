// The pictures of the server's windows, drawn in code so the program carries no image files:
// the four 16 x 16 link-indicator icons and the About box picture.
#pragma once

#include <QIcon>
#include <QPixmap>

#include "core/ticks.h"

namespace qv8t::pollsrv {

// Link indicator -> tray picture: black (idle), green (intact frame), red (poll written or bad
// frame), blue.
QIcon LinkIndicatorIcon(LinkIndicator indicator);
QPixmap LinkIndicatorPixmap(LinkIndicator indicator);

// 150 x 80 picture of the About box.
QPixmap AboutPicture();

}  // namespace qv8t::pollsrv
