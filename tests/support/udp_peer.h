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
    // One datagram, waiting for it until the run's deadline (RunDeadline,
    // test_env.h); false when none came.
    bool Recv(std::vector<byte> *data, uint16_t *from_port);
    // One datagram that has arrived, without waiting; false when none has.
    // A datagram sent over the loopback ends is queued here by the time
    // its send returns, so this tells what was sent before it was called.
    bool TryRecv(std::vector<byte> *data, uint16_t *from_port);

  private:
    // One datagram, waiting for it until the run's deadline when `wait`.
    bool Receive(std::vector<byte> *data, uint16_t *from_port, bool wait);

    int fd_;
    uint16_t port_;
};

} // namespace kvtest
