// The UDP transport over IPv4: one socket per program, non-blocking
// receives, and interned addresses so that one host and port is always the
// same record and peers compare by pointer.  A failed send is a lost
// datagram like any other: it is reported and dropped, and the reliable
// layer and the tic resend requests recover.

#include <cerrno>
#include <cstdarg>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include "core/i_system.h"
#include "core/m_argv.h"
#include "core/m_hold.h"
#include "core/z_zone.h"
#include "net/net_common.h"
#include "net/net_io.h"
#include "net/net_packet.h"

// Carries the game's packets over one IPv4 datagram socket behind the netlib_module function
// table. Both init entries go through Init, which opens the socket and makes the shared receive
// buffer, and one of them must run before a packet is sent. A received datagram is copied into a
// new packet and its sender turned into a record by FindAddress, the same table the resolve
// functions fill, so a reply can go straight back to that record. Failures are formatted into
// errorbuf, and the function pointers here default to the system calls.
ssize_t (*netlib_sendto)(int fd, const void *buf, size_t len, int flags, const struct sockaddr *to,
                         socklen_t to_len) = sendto;
int netlib_send_failures;
// Kept in host byte order; NETLIB_SendPacket applies htonl when it addresses a broadcast.
uint32_t netlib_broadcast_host = INADDR_BROADCAST;
// Zero sends broadcasts to the game port; another value replaces it as the destination port.
int netlib_broadcast_port;
int (*netlib_getaddrinfo)(const char *node, const char *service, const struct addrinfo *hints,
                          struct addrinfo **result) = getaddrinfo;
// Counts datagrams longer than NET_MAX_DATAGRAM, which are dropped whole rather than handed on cut
// short.
int netlib_oversized_drops;

namespace
{

// The port printed without a suffix, whatever the game port is.
constexpr int DEFAULT_PORT = 2342;

// Host and port, both in network byte order.
typedef struct
{
    uint32_t host;
    uint16_t port;
} udp_endpoint_t;

// An interned address and the endpoint its handle points at.
typedef struct
{
    // Has to stay the first member: NETLIB_FreeAddress casts a net_addr_t pointer back to the
    // whole record.
    net_addr_t addr;
    udp_endpoint_t endpoint;
} udp_addr_t;

// In host byte order, unlike the port of an endpoint. Addresses written without a port take this
// one.
int port = DEFAULT_PORT;
// Stays -1 until an open has gone through; the send and receive functions test for that.
int udpsocket = -1;
struct sockaddr_in local_address;
byte *recvbuf;
bool initted;
int netlib_started;
// Null slots can lie between used ones, since a freed address leaves a hole that a later one
// fills.
net_addr_t **addr_table;
int addr_table_size;
char errorbuf[1024];
// The errno of the latest send, or 0 after a success, so that a failure that returns after a good
// send is printed again.
int last_send_errno;

void netlib_set_error(const char *format, ...) PRINTF_ATTR(1, 2);
void netlib_set_error(const char *format, ...)
{
    va_list args;
    va_start(args, format);
    vsnprintf(errorbuf, sizeof(errorbuf), format, args);
    va_end(args);
}

// Ignore SIGPIPE while the socket layer is in use, unless the program
// installed its own handler.
void TakeSigpipe(void)
{
    if (netlib_started == 0)
    {
        struct sigaction old;
        if (sigaction(SIGPIPE, nullptr, &old) == 0 && old.sa_handler == SIG_DFL)
        {
            signal(SIGPIPE, SIG_IGN);
        }
    }
    netlib_started++;
}

void ReleaseSigpipe(void)
{
    // A handler installed in the meantime is not SIG_IGN and stays in place.
    struct sigaction current;
    if (sigaction(SIGPIPE, nullptr, &current) == 0 && current.sa_handler == SIG_IGN)
    {
        signal(SIGPIPE, SIG_DFL);
    }
}

// Publishes the descriptor in udpsocket as the last step, so a failure on the way closes it and
// leaves udpsocket as it was. With bind_port 0 the system picks a free port.
bool netlib_udp_open(int bind_port)
{
    const int fd = socket(AF_INET, SOCK_DGRAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd < 0)
    {
        netlib_set_error("Couldn't create socket");
        return false;
    }
    struct sockaddr_in sa;
    std::memset(&sa, 0, sizeof(sa));
    sa.sin_family = AF_INET;
    sa.sin_addr.s_addr = htonl(INADDR_ANY);
    sa.sin_port = htons(static_cast<uint16_t>(bind_port));
    if (bind(fd, reinterpret_cast<struct sockaddr *>(&sa), sizeof(sa)) < 0)
    {
        netlib_set_error("Couldn't bind to local port");
        close(fd);
        return false;
    }
    socklen_t len = sizeof(local_address);
    if (getsockname(fd, reinterpret_cast<struct sockaddr *>(&local_address), &len) < 0)
    {
        netlib_set_error("Couldn't get socket address");
        close(fd);
        return false;
    }
    // Sending to a broadcast address needs SO_BROADCAST. Unicast traffic needs neither this nor
    // the group join below, so a failure of either does not fail the open.
    const int on = 1;
    setsockopt(fd, SOL_SOCKET, SO_BROADCAST, &on, sizeof(on));
    struct ip_mreq group;
    std::memset(&group, 0, sizeof(group));
    group.imr_multiaddr.s_addr = inet_addr("224.0.0.1");
    group.imr_interface.s_addr = htonl(INADDR_ANY);
    setsockopt(fd, IPPROTO_IP, IP_ADD_MEMBERSHIP, &group, sizeof(group));
    udpsocket = fd;
    return true;
}

// The interned address of a host and port.
net_addr_t *FindAddress(const udp_endpoint_t *endpoint)
{
    // Made on first use, so that an address can be resolved before the socket is open.
    if (addr_table == nullptr)
    {
        addr_table_size = 16;
        addr_table = static_cast<net_addr_t **>(Z_Calloc(addr_table_size, sizeof(net_addr_t *), TAG_STATIC));
    }
    // The scan goes on past a hole because a match may sit in a later slot; stopping early would
    // make a second record for one endpoint and break comparison by pointer.
    int empty = -1;
    for (int i = 0; i < addr_table_size; i++)
    {
        net_addr_t *addr = addr_table[i];
        if (addr == nullptr)
        {
            if (empty < 0)
            {
                empty = i;
            }
            continue;
        }
        const udp_endpoint_t *e = static_cast<const udp_endpoint_t *>(addr->handle);
        // Compared field by field, since the struct can hold padding bytes with no set value.
        if (e->host == endpoint->host && e->port == endpoint->port)
        {
            return addr;
        }
    }
    // A full table doubles: 16 slots become 32, the old pointers keep their places and the new
    // record takes slot 16. The records themselves do not move, so pointers handed out earlier
    // stay valid.
    if (empty < 0)
    {
        const int size = addr_table_size * 2;
        net_addr_t **table = static_cast<net_addr_t **>(Z_Calloc(size, sizeof(net_addr_t *), TAG_STATIC));
        std::memcpy(table, addr_table, sizeof(net_addr_t *) * addr_table_size);
        Z_Free(addr_table);
        empty = addr_table_size;
        addr_table = table;
        addr_table_size = size;
    }
    udp_addr_t *record = static_cast<udp_addr_t *>(Z_Malloc(sizeof(udp_addr_t), TAG_STATIC, nullptr));
    record->endpoint = *endpoint;
    record->addr.module = &netlib_module;
    record->addr.refcount = 0;
    // The handle points into the record's own allocation, so a record cannot be copied elsewhere
    // without setting it again.
    record->addr.handle = &record->endpoint;
    addr_table[empty] = &record->addr;
    return &record->addr;
}

// "host[:port]" split; the port is the game port when there is none.
bool SplitHostPort(const char *text, char *host, size_t host_size, uint16_t *port_out)
{
    // The first colon splits the text: "alpha:2400" gives the host "alpha" and port 2400, stored
    // in network byte order.
    const char *colon = std::strchr(text, ':');
    const size_t host_len = colon != nullptr ? static_cast<size_t>(colon - text) : std::strlen(text);
    // Equal length is refused too, since the terminator needs a byte.
    if (host_len >= host_size)
    {
        return false;
    }
    std::memcpy(host, text, host_len);
    host[host_len] = '\0';
    long p = port;
    if (colon != nullptr)
    {
        // A port past 16 bits names no port: the address is not taken,
        // rather than cut to another port.
        const number_read_t read = M_ReadInteger(colon + 1, 10);
        if (read.status != NUMBER_READ || read.value < 0 || read.value > 65535)
        {
            return false;
        }
        p = static_cast<long>(read.value);
    }
    *port_out = htons(static_cast<uint16_t>(static_cast<unsigned long>(p)));
    return true;
}

// The once-only start of the module: the game port from -port, SIGPIPE,
// and the socket, bound to the game port for a server and to any free port
// for a client.
bool Init(bool server)
{
    // A later call returns at once whichever role it asks for, so the first one decides how the
    // socket is bound.
    if (initted)
    {
        return true;
    }
    const int p = M_CheckParmWithArgs("-port", 1);
    if (p > 0)
    {
        // A client insists on a number; a server binds any free port for
        // text that is not one.
        port = server ? M_ArgIntegerOr(p, 1, 0, 65535, 0) : ArgToIntIn(p, 1, 0, 65535);
    }
    TakeSigpipe();
    if (!netlib_udp_open(server ? port : 0))
    {
        if (server)
        {
            I_ErrorInternal("NETLIB_InitServer", "Unable to bind to port %i", port);
        }
        I_ErrorInternal("NETLIB_InitClient", "Unable to open a socket!");
    }
    // One buffer serves the receives; a packet gets its own copy of the bytes.
    recvbuf = static_cast<byte *>(Z_Malloc(NET_MAX_DATAGRAM, TAG_STATIC, nullptr));
    initted = true;
    return true;
}

bool NETLIB_InitClient(void)
{
    return Init(false);
}

bool NETLIB_InitServer(void)
{
    return Init(true);
}

void NETLIB_SendPacket(net_addr_t *addr, net_packet_t *packet)
{
    if (udpsocket < 0)
    {
        netlib_set_error("Passed a NULL socket");
        I_ErrorInternal("NETLIB_SendPacket", "Error transmitting packet: %s", errorbuf);
    }
    struct sockaddr_in to;
    std::memset(&to, 0, sizeof(to));
    to.sin_family = AF_INET;
    // Told apart by pointer before the handle is read, because the broadcast record's handle is
    // null.
    if (addr == &net_broadcast_addr)
    {
        to.sin_addr.s_addr = htonl(netlib_broadcast_host);
        to.sin_port = htons(static_cast<uint16_t>(netlib_broadcast_port != 0 ? netlib_broadcast_port : port));
    }
    else
    {
        const udp_endpoint_t *e = static_cast<const udp_endpoint_t *>(addr->handle);
        to.sin_addr.s_addr = e->host;
        to.sin_port = e->port;
    }
    const ssize_t sent = netlib_sendto(udpsocket, packet->data, packet->len, MSG_NOSIGNAL,
                                       reinterpret_cast<struct sockaddr *>(&to), sizeof(to));
    if (sent >= 0)
    {
        last_send_errno = 0;
        return;
    }
    // Saved at once, as the calls that follow may change errno.
    const int error = errno;
    netlib_set_error("%s", strerror(error));
    netlib_send_failures++;
    // A run of the same failure is reported once on the console.
    if (error != last_send_errno)
    {
        I_Printf(PRINT_WARNING, "Error transmitting packet: %s\n", errorbuf);
    }
    last_send_errno = error;
    NET_Log("netlib: error transmitting packet: %s", errorbuf);
}

// Takes at most one datagram without waiting, so a caller repeats the call to empty the queue. On
// true, *packet is a new packet and *addr the sender's interned record; on false neither is
// written.
bool NETLIB_RecvPacket(net_addr_t **addr, net_packet_t **packet)
{
    if (udpsocket < 0)
    {
        return false;
    }
    // Bounded, so that a socket that keeps failing cannot hold the loop.
    for (int tries = 0; tries < 64; tries++)
    {
        struct pollfd pfd = {udpsocket, POLLIN, 0};
        const int ready = poll(&pfd, 1, 0);
        if (ready < 0 && errno == EINTR)
        {
            continue;
        }
        if (ready <= 0 || (pfd.revents & POLLIN) == 0)
        {
            return false;
        }
        struct sockaddr_in from;
        socklen_t from_len = sizeof(from);
        // MSG_TRUNC makes recvfrom return the datagram's real length even when it exceeds the
        // buffer, which is how the size test below notices a cut one.
        const ssize_t got = recvfrom(udpsocket, recvbuf, NET_MAX_DATAGRAM, MSG_TRUNC,
                                     reinterpret_cast<struct sockaddr *>(&from), &from_len);
        if (got < 0)
        {
            continue;
        }
        if (got > NET_MAX_DATAGRAM)
        {
            netlib_oversized_drops++;
            NET_Log("netlib: dropped a datagram of %zd bytes", got);
            continue;
        }
        // An empty datagram still counts as a packet: one byte is asked for so that the size is
        // not zero, and len then becomes 0.
        net_packet_t *p = NET_NewPacket(got > 0 ? static_cast<int>(got) : 1);
        std::memcpy(p->data, recvbuf, static_cast<size_t>(got));
        p->len = static_cast<uint64_t>(got);
        const udp_endpoint_t endpoint = {from.sin_addr.s_addr, from.sin_port};
        *addr = FindAddress(&endpoint);
        *packet = p;
        return true;
    }
    return false;
}

void NETLIB_AddrToString(net_addr_t *addr, char *buffer, int buffer_len)
{
    if (buffer_len <= 0)
    {
        return;
    }
    const udp_endpoint_t *e = static_cast<const udp_endpoint_t *>(addr->handle);
    if (addr == &net_broadcast_addr || e == nullptr)
    {
        snprintf(buffer, static_cast<size_t>(buffer_len), "255.255.255.255");
        return;
    }
    // In host order the top byte is the first octet, so the shifts by 24, 16 and 8 print the
    // octets from left to right.
    const uint32_t host = ntohl(e->host);
    const int p = ntohs(e->port);
    if (p != DEFAULT_PORT)
    {
        snprintf(buffer, static_cast<size_t>(buffer_len), "%i.%i.%i.%i:%i", int(host >> 24),
                 int((host >> 16) & 0xff), int((host >> 8) & 0xff), int(host & 0xff), p);
    }
    else
    {
        snprintf(buffer, static_cast<size_t>(buffer_len), "%i.%i.%i.%i", int(host >> 24),
                 int((host >> 16) & 0xff), int((host >> 8) & 0xff), int(host & 0xff));
    }
}

// Finds the record by pointer and frees it. Pointers kept to it are dead afterwards, and the same
// endpoint gets a new record the next time it is seen.
void NETLIB_FreeAddress(net_addr_t *addr)
{
    if (addr == &net_broadcast_addr)
    {
        return;  // static, never interned
    }
    for (int i = 0; i < addr_table_size; i++)
    {
        if (addr_table[i] == addr)
        {
            addr_table[i] = nullptr;
            Z_Free(reinterpret_cast<udp_addr_t *>(addr));
            return;
        }
    }
    I_ErrorInternal("NETLIB_FreeAddress", "Attempted to remove an unused address!");
}

// Gives null on failure; except for null text, the reason is then in errorbuf.
net_addr_t *NETLIB_ResolveAddress(const char *text)
{
    if (text == nullptr)
    {
        return nullptr;
    }
    char host[256];
    udp_endpoint_t endpoint;
    if (!SplitHostPort(text, host, sizeof(host), &endpoint.port))
    {
        netlib_set_error("failed to get host from '%s'", text);
        return nullptr;
    }
    struct in_addr numeric;
    // A dotted address is settled here, without a name lookup that could block.
    if (inet_pton(AF_INET, host, &numeric) == 1)
    {
        endpoint.host = numeric.s_addr;
        return FindAddress(&endpoint);
    }
    struct addrinfo hints;
    std::memset(&hints, 0, sizeof(hints));
    // Restricting the answer to IPv4 is what makes the cast to sockaddr_in below valid.
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_DGRAM;
    struct addrinfo *result = nullptr;
    if (netlib_getaddrinfo(host, nullptr, &hints, &result) != 0 || result == nullptr)
    {
        netlib_set_error("failed to get host from '%s'", host);
        return nullptr;
    }
    // The first result is used, and copied out before the list is released.
    endpoint.host = reinterpret_cast<const struct sockaddr_in *>(result->ai_addr)->sin_addr.s_addr;
    freeaddrinfo(result);
    return FindAddress(&endpoint);
}

void NETLIB_Shutdown(void)
{
    if (initted && netlib_started > 0)
    {
        netlib_started--;
        if (netlib_started == 0)
        {
            ReleaseSigpipe();
        }
    }
}

} // namespace

net_module_t netlib_module = {
    NETLIB_InitClient,   NETLIB_InitServer,   NETLIB_SendPacket,     NETLIB_RecvPacket,
    NETLIB_AddrToString, NETLIB_FreeAddress, NETLIB_ResolveAddress, NETLIB_Shutdown,
};

net_addr_t net_broadcast_addr = {&netlib_module, 1, nullptr};

// Takes a dotted address with an optional port and makes no name lookup, so it does not wait on a
// resolver. Other text gives null and leaves errorbuf alone.
net_addr_t *NETLIB_ResolveNumeric(const char *text)
{
    if (text == nullptr)
    {
        return nullptr;
    }
    // Room for the longest dotted address, 15 characters, and its terminator.
    char host[16];
    const char *colon = std::strchr(text, ':');
    const size_t host_len = colon != nullptr ? static_cast<size_t>(colon - text) : std::strlen(text);
    if (host_len >= sizeof(host))
    {
        return nullptr;
    }
    std::memcpy(host, text, host_len);
    host[host_len] = '\0';
    struct in_addr numeric;
    if (inet_pton(AF_INET, host, &numeric) != 1)
    {
        return nullptr;
    }
    long p = port;
    if (colon != nullptr)
    {
        const char *digits = colon + 1;
        const size_t n = std::strlen(digits);
        // Checked by character because strtol would also take leading spaces and a sign. 70000
        // passes here with its five digits and is refused by the range test below.
        if (n == 0 || n > 5 || std::strspn(digits, "0123456789") != n)
        {
            return nullptr;
        }
        p = std::strtol(digits, nullptr, 10);
        if (p < 1 || p > 65535)
        {
            return nullptr;
        }
    }
    const udp_endpoint_t endpoint = {numeric.s_addr, htons(static_cast<uint16_t>(p))};
    return FindAddress(&endpoint);
}
