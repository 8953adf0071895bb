// A display client of the benchmarks: a plain socket connecting to the server on loopback.
#pragma once

#include <QtGlobal>
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <cerrno>
#include <cstdlib>

// Starts connecting a non-blocking socket to 127.0.0.1:port; the server accepts it once its
// event loop runs. Aborts the benchmark when the socket cannot be made.
inline int ConnectLoopbackClient(quint16 port) {
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0 || (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 && errno != EINPROGRESS)) {
        std::abort();
    }
    return fd;
}
