// The UDP module's one socket of a test process: opened once, as a server
// on a free port of this machine, and shared by every test that needs it.
#pragma once

#include <cstdint>

namespace kvtest
{

// Initialises the UDP module on the first call; its port.
uint16_t NetlibSocketPort();

} // namespace kvtest
