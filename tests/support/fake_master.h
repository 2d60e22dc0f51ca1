// A master server for tests, on 127.0.0.1: it answers registrations with a
// chosen result and queries with a chosen list of address texts, and
// forwards a client's hole-punch request to the named server when that is
// on 127.0.0.1.
#pragma once

#include <string>
#include <vector>

#include "support/udp_peer.h"

namespace kvtest
{

class FakeMaster
{
  public:
    explicit FakeMaster(std::vector<std::string> servers = {}, int register_result = 1);

    uint16_t port() const { return socket_.port(); }
    std::string Text() const { return socket_.Text(); }

    // Answers the messages that have arrived, until count were handled or
    // none is left; returns the number handled.
    int Serve(int count);
    // Answers count messages, waiting for each until the run's deadline;
    // returns the number handled.
    int ServeWaiting(int count);

    int registrations = 0;
    int queries = 0;
    int punch_all = 0;
    std::vector<std::string> punch_requests;  // the server texts asked for

  private:
    int Answer(int count, bool wait);

    UdpPeer socket_;
    std::vector<std::string> servers_;
    int register_result_;
};

} // namespace kvtest
