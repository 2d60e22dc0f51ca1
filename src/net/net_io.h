// Transport modules and their addresses: the module contexts a side polls,
// address references, the two loopback ends for a program that runs a server
// and plays on it, and the UDP module for everything else.
#pragma once

#include <sys/socket.h>
#include <sys/types.h>

#include "net/net_defs.h"

// A new empty context (never freed); appending beyond NET_MAX_MODULES is
// fatal.  Adding does not initialise the module.
net_context_t *NET_NewContext(void);
void NET_AddModule(net_context_t *context, net_module_t *module);

// Asks the context's modules in order; the first address obtained, without
// a reference taken, or null.
net_addr_t *NET_ResolveAddress(net_context_t *context, const char *text);

// Taking and dropping a reference; the last release hands the address back
// to its module.  Releasing null does nothing.
void NET_ReferenceAddress(net_addr_t *addr);
void NET_ReleaseAddress(net_addr_t *addr);

// The two ends of the in-process pipe: the client end talks to "local
// server", the server end to "local client".  Each queue holds 15 packets;
// a packet sent into a full queue is dropped.
extern net_module_t net_loop_client_module;
extern net_module_t net_loop_server_module;

// UDP over IPv4.
extern net_module_t netlib_module;
// Every server of the local network: 255.255.255.255 at the game port.
extern net_addr_t net_broadcast_addr;

// Interns a numeric "a.b.c.d[:port]" text without any name lookup (for
// address texts that arrive from the network), or null.
net_addr_t *NETLIB_ResolveNumeric(const char *text);

// The send call of the UDP module; tests point it elsewhere to make sends
// fail.  Failed sends are warned about and dropped, and counted here.
extern ssize_t (*netlib_sendto)(int fd, const void *buf, size_t len, int flags, const struct sockaddr *to,
                                socklen_t to_len);
extern int netlib_send_failures;
// Where a broadcast goes: the host (host byte order, 255.255.255.255 by
// default) and the port (0: the game port).  Tests point it at 127.0.0.1 so
// that nothing is ever broadcast on a real network.
extern uint32_t netlib_broadcast_host;
extern int netlib_broadcast_port;
// The name lookup of typed host names; tests count its calls.
struct addrinfo;
extern int (*netlib_getaddrinfo)(const char *node, const char *service, const struct addrinfo *hints,
                                 struct addrinfo **result);
// Datagrams dropped on receipt because they were longer than
// NET_MAX_DATAGRAM.
extern int netlib_oversized_drops;
