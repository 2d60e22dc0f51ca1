// Raw UDP sockets on 127.0.0.1 for the network tests.
#include "support/udp_peer.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "support/test_env.h"

namespace kvtest
{
namespace
{

// Gives tests UDP sockets tied to the loopback address. A peer binds once when made and keeps its
// descriptor until destroyed; both receiving calls share one poll loop and differ only in how long
// it may wait. A failed open, bind or send is reported as a test failure without stopping the
// test, while a receive that gets nothing returns false.
sockaddr_in Loopback(uint16_t port)
{
    sockaddr_in sa;
    std::memset(&sa, 0, sizeof(sa));
    sa.sin_family = AF_INET;
    sa.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    sa.sin_port = htons(port);
    return sa;
}

int BindLoopback(uint16_t *port)
{
    const int fd = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    EXPECT_GE(fd, 0);
    sockaddr_in sa = Loopback(0);
    // Binding port 0 lets the system pick a free port; getsockname then reads back which one it
    // was.
    EXPECT_EQ(bind(fd, reinterpret_cast<sockaddr *>(&sa), sizeof(sa)), 0);
    socklen_t len = sizeof(sa);
    getsockname(fd, reinterpret_cast<sockaddr *>(&sa), &len);
    *port = ntohs(sa.sin_port);
    return fd;
}

} // namespace

uint16_t FreeUdpPort()
{
    uint16_t port = 0;
    // Closing the socket releases the port, so nothing reserves the number once this returns.
    close(BindLoopback(&port));
    return port;
}

// BindLoopback fills port_ while fd_ is being initialised. This works because port_ has no
// initialiser of its own, which would run later and overwrite the number.
UdpPeer::UdpPeer() : fd_(BindLoopback(&port_)) {}

UdpPeer::~UdpPeer()
{
    close(fd_);
}

std::string UdpPeer::Text() const
{
    return "127.0.0.1:" + std::to_string(port_);
}

void UdpPeer::SendTo(uint16_t port, const std::vector<byte> &data)
{
    sockaddr_in to = Loopback(port);
    const ssize_t sent =
        sendto(fd_, data.data(), data.size(), 0, reinterpret_cast<sockaddr *>(&to), sizeof(to));
    EXPECT_EQ(sent, static_cast<ssize_t>(data.size()));
}

bool UdpPeer::Recv(std::vector<byte> *data, uint16_t *from_port)
{
    return Receive(data, from_port, true);
}

bool UdpPeer::TryRecv(std::vector<byte> *data, uint16_t *from_port)
{
    return Receive(data, from_port, false);
}

bool UdpPeer::Receive(std::vector<byte> *data, uint16_t *from_port, bool wait)
{
    pollfd pfd = {fd_, POLLIN, 0};
    for (;;)
    {
        long long left_ms = 0;
        if (wait)
        {
            left_ms = std::chrono::duration_cast<std::chrono::milliseconds>(RunDeadline() -
                                                                            std::chrono::steady_clock::now())
                          .count();
            // The cap keeps the value within poll's int; with 150 seconds left the loop polls for
            // 60, 60 and about 30 seconds. Past the deadline it becomes 0, which still allows one
            // last look.
            left_ms = std::clamp(left_ms, 0LL, 60000LL);
        }
        const int ready = poll(&pfd, 1, static_cast<int>(left_ms));
        if (ready > 0)
        {
            break;
        }
        // A timeout ends the loop only if the poll had no time to wait; after a longer one, or an
        // interrupting signal, the time left is worked out afresh.
        if ((ready == 0 && left_ms == 0) || (ready < 0 && errno != EINTR))
        {
            return false;
        }
    }
    // Larger than any UDP payload over IPv4, so no datagram is cut short.
    byte buffer[65536];
    sockaddr_in from;
    socklen_t len = sizeof(from);
    const ssize_t got = recvfrom(fd_, buffer, sizeof(buffer), 0, reinterpret_cast<sockaddr *>(&from), &len);
    if (got < 0)
    {
        return false;
    }
    // An empty datagram counts as received: data becomes empty and the result is true. When the
    // result is false, data is left untouched.
    data->assign(buffer, buffer + got);
    if (from_port != nullptr)
    {
        *from_port = ntohs(from.sin_port);
    }
    return true;
}

} // namespace kvtest
