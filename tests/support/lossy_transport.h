// A lossy transport for tests: two module ends over the loopback pipe that
// drop, delay and reorder packets after a fixed pseudo-random pattern, so
// that every resend path runs and every run is the same.
#pragma once

#include <cstdint>

#include "net/net_defs.h"

namespace kvtest
{

struct LossyPattern
{
    int drop_percent = 0;   // packets lost
    int delay_percent = 0;  // packets held back (and so reordered)
    int max_delay = 3;      // steps a held packet waits, 1 to max_delay
    uint32_t seed = 1;
};

// The ends: the client end talks to the server end and back.  Their
// addresses resolve from a null text, as with the loopback ends.
extern net_module_t lossy_client_module;
extern net_module_t lossy_server_module;

// Empties both pipes and held packets and starts the pattern anew.
void LossyReset(const LossyPattern &pattern);
// One step of time: held packets whose wait is over are delivered.
void LossyStep();

struct LossyStats
{
    int sent;
    int dropped;
    int delayed;
};
LossyStats LossyCounts();

} // namespace kvtest
