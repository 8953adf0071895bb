/*
 * Computes the CRC-16/ARC checksum: zero start, reflected polynomial 0xA001 applied least
 * significant bit first, and no final XOR.
 */
#include "qv8t/protocol/crc16.h"

namespace qv8t::protocol {

std::uint16_t Crc16Arc(ByteView bytes) {
    std::uint16_t crc = 0;
    for (std::uint8_t b : bytes) {
        crc ^= b;
        for (int bit = 0; bit < 8; ++bit) {
            crc = static_cast<std::uint16_t>((crc & 1) ? (crc >> 1) ^ 0xA001 : crc >> 1);
        }
    }
    return crc;
}

}  // namespace qv8t::protocol
