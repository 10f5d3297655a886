#pragma once

// Raw HTTP on the loopback address, for tests that send what no well-behaved
// client would: cut requests, oversized heads and bodies, forged headers.

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <string>

namespace corvane::testing {

// A connected socket to 127.0.0.1:port, or -1.
inline int connectTo(int port) {
    int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return -1;
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<std::uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

// Sends what it can of the bytes on a connection of its own (the server may
// close part way through a request it refuses) and reads the answer until the
// server closes or waitMilliseconds pass without a byte.
inline std::string rawExchange(int port, const std::string& bytes, int waitMilliseconds = 2000) {
    int fd = connectTo(port);
    if (fd < 0) return "";
    std::size_t sent = 0;
    while (sent < bytes.size()) {
        ssize_t n = ::send(fd, bytes.data() + sent, std::min<std::size_t>(bytes.size() - sent, 1 << 20), MSG_NOSIGNAL);
        if (n <= 0) break;
        sent += static_cast<std::size_t>(n);
    }
    std::string answer;
    char buffer[8192];
    pollfd p{fd, POLLIN, 0};
    while (::poll(&p, 1, waitMilliseconds) > 0) {
        ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
        if (n <= 0) break;
        answer.append(buffer, static_cast<std::size_t>(n));
    }
    ::close(fd);
    return answer;
}

// The status of an HTTP/1.1 answer, or 0 when there is none.
inline int statusOf(const std::string& answer) {
    return answer.size() > 12 && answer.rfind("HTTP/1.1 ", 0) == 0 ? std::stoi(answer.substr(9, 3)) : 0;
}

} // namespace corvane::testing
