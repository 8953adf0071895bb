// Block signature of the units: CRC-16/ARC (reflected 0x8005, initial 0, no final XOR).
#pragma once

#include <cstdint>

#include "qv8t/protocol/frame.h"

namespace qv8t::protocol {

// "abc" -> 0x9738.
std::uint16_t Crc16Arc(ByteView bytes);

}  // namespace qv8t::protocol
