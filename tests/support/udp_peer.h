// Plain UDP sockets for tests, bound to 127.0.0.1 only: a peer that sends
// raw datagrams to the program's socket and reads what comes back, and a
// way to find a free port by binding port 0.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "core/kv_types.h"

namespace kvtest
{

// A port on 127.0.0.1 that was free a moment ago.
uint16_t FreeUdpPort();

class UdpPeer
{
  public:
    UdpPeer();  // bound to 127.0.0.1 at a free port
    ~UdpPeer();
    UdpPeer(const UdpPeer &) = delete;
    UdpPeer &operator=(const UdpPeer &) = delete;

    uint16_t port() const { return port_; }
    // "127.0.0.1:<port>"
    std::string Text() const;

    void SendTo(uint16_t port, const std::vector<byte> &data);
    // One datagram, waiting up to timeout_ms for it; false when none came.
    bool Recv(std::vector<byte> *data, uint16_t *from_port, int timeout_ms);

  private:
    int fd_;
    uint16_t port_;
};

} // namespace kvtest
