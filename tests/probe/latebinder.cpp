// SPDX-License-Identifier: Apache-2.0
// A program that wants another program's datagrams: it binds a UDP socket to ADDRESS:PORT with the reuse
// options named (reuseaddr, reuseport or both), as "socat UDP-RECV:PORT,reuseaddr" would, and if the kernel
// lets it, counts what arrives for MS milliseconds. Plain C++ on the C library, so that any user can run a
// copy of it from anywhere.
// Usage: confdev-latebinder ADDRESS PORT reuseaddr|reuseport|both MS
// Prints "bound, N datagrams" (exit 0) or "refused: REASON" (exit 1); 2 for a usage error.
#include <arpa/inet.h>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <time.h>
#include <unistd.h>

namespace {

long long nowMs()
{
    timespec t {};
    clock_gettime(CLOCK_MONOTONIC, &t);
    return (long long)t.tv_sec * 1000 + t.tv_nsec / 1000000;
}

} // namespace

int main(int argc, char *argv[])
{
    if (argc != 5)
        return 2;
    const bool reuseAddr = std::strcmp(argv[3], "reuseaddr") == 0 || std::strcmp(argv[3], "both") == 0;
    const bool reusePort = std::strcmp(argv[3], "reuseport") == 0 || std::strcmp(argv[3], "both") == 0;
    sockaddr_in address {};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<unsigned short>(std::atoi(argv[2])));
    if ((!reuseAddr && !reusePort) || inet_pton(AF_INET, argv[1], &address.sin_addr) != 1)
        return 2;
    const int s = socket(AF_INET, SOCK_DGRAM, 0);
    const int on = 1;
    if (reuseAddr)
        setsockopt(s, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    if (reusePort)
        setsockopt(s, SOL_SOCKET, SO_REUSEPORT, &on, sizeof on);
    if (bind(s, reinterpret_cast<const sockaddr *>(&address), sizeof address) != 0) {
        std::printf("refused: %s\n", std::strerror(errno));
        return 1;
    }
    int datagrams = 0;
    const long long end = nowMs() + std::atoi(argv[4]);
    for (long long left = end - nowMs(); left > 0; left = end - nowMs()) {
        pollfd ready { s, POLLIN, 0 };
        if (poll(&ready, 1, int(left)) > 0) {
            char buffer[2048];
            if (recv(s, buffer, sizeof buffer, 0) >= 0)
                ++datagrams;
        }
    }
    std::printf("bound, %d datagrams\n", datagrams);
    return 0;
}
