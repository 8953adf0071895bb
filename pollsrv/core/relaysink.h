// Where the server hands every accepted measurement: the TCP relay in the program, a recorder in
// tests. `message` is the relayed form without its LRC (21 or 78 bytes).
#pragma once

#include <cstddef>
#include <cstdint>

class RelaySink {
public:
    virtual ~RelaySink() = default;
    virtual void RelayToClients(const std::uint8_t* message, std::size_t length) = 0;
};
