// The two pictures of the short table, drawn once: the flag of the channel that reported last and
// the hourglass of a channel whose unit waits for its sensor.
#pragma once

#include <QImage>

namespace qv8t::meterview {

QImage FlagIcon();
QImage imgSandClock();

}  // namespace qv8t::meterview
