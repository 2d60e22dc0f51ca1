// The shared UDP module socket of the network tests.
#include "support/netlib_socket.h"

#include <string>

#include <gtest/gtest.h>

#include "net/net_io.h"
#include "support/command_line.h"
#include "support/udp_peer.h"

namespace kvtest
{

uint16_t NetlibSocketPort()
{
    static uint16_t port = 0;
    if (port == 0)
    {
        port = FreeUdpPort();
        CommandLine line({"-port", std::to_string(port)});
        EXPECT_TRUE(netlib_module.InitServer());
    }
    return port;
}

} // namespace kvtest
