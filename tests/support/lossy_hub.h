// A lossy in-memory network for tests with one server and several clients:
// each client end has its own address on the server's side, and every
// packet passes the same deterministic drop, delay and reorder pattern as
// the two-ended lossy pipe.  Tests may also put raw bytes on the wire from
// any endpoint, untouched by the pattern.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "core/kv_types.h"
#include "net/net_defs.h"
#include "support/lossy_transport.h"

namespace kvtest
{

constexpr int kHubEnds = 6;

// The module of client end i; its server address resolves from a null text.
net_module_t *HubClientModule(int end);
net_addr_t *HubServerAddr(int end);
// The server's module; end i appears to it as HubClientAddr(i).
extern net_module_t hub_server_module;
net_addr_t *HubClientAddr(int end);

// Empties every queue, names each client end "127.0.0.<end + 1>" on the
// server's side and starts the pattern anew.
void HubReset(const LossyPattern &pattern);
// The text the server's module prints for client end i.
void HubSetClientText(int end, const std::string &text);
// One step of time: held packets whose wait is over are delivered.
void HubStep();
LossyStats HubCounts();

// Raw bytes from end i to the server, or from the server to end i.
void HubSendToServer(int end, const std::vector<byte> &data);
void HubSendToClient(int end, const std::vector<byte> &data);
// Takes what the server sent to end i and no client polled (in order).
std::vector<std::vector<byte>> HubTakeFromServer(int end);
// Takes what the clients sent and the server did not poll (in order).
std::vector<std::vector<byte>> HubTakeToServer();

} // namespace kvtest
