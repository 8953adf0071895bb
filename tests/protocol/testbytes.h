// Small helpers shared by the protocol tests.
#pragma once

#include "qv8t/protocol/frame.h"

namespace qv8t::protocol::test {

// The message as it arrives: data bytes followed by their LRC.
inline Bytes WithLrc(Bytes data) {
    data.push_back(ComputeLrc(data));
    return data;
}

}  // namespace qv8t::protocol::test
