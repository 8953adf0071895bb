// The pictures of the server's windows, drawn in code so the program carries no image files:
// the four 16 x 16 link-indicator icons and the About box picture.
#pragma once

#include <QIcon>
#include <QPixmap>

namespace qv8t::pollsrv {

// Link indicator value -> tray picture: 0 black (idle), 1 green (intact frame), 2 red (poll
// written or bad frame), 3 blue. Other values give the black picture.
QIcon LinkIndicatorIcon(int indicator);
QPixmap LinkIndicatorPixmap(int indicator);

// 150 x 80 picture of the About box.
QPixmap AboutPicture();

}  // namespace qv8t::pollsrv
