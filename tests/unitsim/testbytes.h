// Message-building helpers shared by the unit-logic tests and the pseudo-terminal tests.
#pragma once

#include <cstdint>
#include <initializer_list>

#include "qv8t/protocol/crc16.h"
#include "qv8t/protocol/frame.h"

namespace qv8t::unitsim::test {

// `head` followed by `tail`.
inline protocol::Bytes Cat(std::initializer_list<std::uint8_t> head, protocol::ByteView tail) {
    protocol::Bytes b(head);
    b.insert(b.end(), tail.begin(), tail.end());
    return b;
}

// `head` followed by the CRC-16 of `over`, high byte first.
inline protocol::Bytes Crc(std::initializer_list<std::uint8_t> head, protocol::ByteView over) {
    protocol::Bytes b(head);
    protocol::AppendU16(b, protocol::Crc16Arc(over));
    return b;
}

}  // namespace qv8t::unitsim::test
