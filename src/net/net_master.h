// Messages to and from the master server, the remote service that keeps the
// list of internet servers.  Servers register with it, browsers ask it for
// its list, and clients ask it for a hole punch towards a server.  Its
// endpoint is the net_master_server setting; when that is empty nothing is
// ever sent to a master.  Address texts that come back from the network are
// taken in numeric form only and never looked up by name.
#pragma once

#include "net/net_defs.h"

// The port a master listens on when its setting names none.
constexpr int NET_MASTER_PORT = 2342;

// The endpoint text: the setting with ":2342" added when it names no port,
// or null when no master is configured.
const char *NET_MasterEndpoint(void);

// The master's address from the first module of the context that resolves
// the endpoint (no reference taken), or null: no master configured, or the
// name does not resolve.
net_addr_t *NET_ResolveMaster(net_context_t *context);

// A message holding just its type: NET_MASTER_REGISTER, NET_MASTER_QUERY or
// NET_MASTER_NAT_HOLE_PUNCH_ALL.
net_packet_t *NET_NewMasterPacket(net_master_packet_type_t type);
// A client's hole-punch request naming the server it wants to reach, as the
// server's module prints it.
net_packet_t *NET_NewMasterHolePunch(net_addr_t *server);

// Readers of the master's messages, each called after the type was read.
// The registration answer: false when the result is missing.
bool NET_ReadMasterRegisterResponse(net_packet_t *packet, bool *registered);
// The server list: calls found for each text that is a numeric address (the
// text filtered to printable characters) and returns the number of texts
// read; a text without its end stops the list.
int NET_ReadMasterQueryResponse(net_packet_t *packet, void (*found)(net_addr_t *addr, const char *text, void *user),
                                void *user);
// The address to punch towards, or null when it is missing or not numeric.
net_addr_t *NET_ReadMasterHolePunch(net_packet_t *packet);
