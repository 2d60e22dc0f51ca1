// The shared records of network play: packets, addresses and the transport
// module table, packet and master-server message numbers, the game settings
// a network game agrees on and the ticcmd difference that tics travel as.
// Client, server, query code and the launcher all speak through these.
#pragma once

#include <cstdint>

#include "core/d_ticcmd.h"
#include "core/kv_types.h"
#include "state/d_state.h"
#include "saves/g_options.h"

// One packet: a growable buffer with a write length and a read position.
typedef struct
{
    byte *data;        // zone block
    uint64_t len;      // bytes written; the length on the wire
    uint64_t alloced;  // size of data
    uint32_t pos;      // read position
} net_packet_t;

// Largest datagram the transports carry; longer ones are dropped.
constexpr int NET_MAX_DATAGRAM = 1500;

typedef struct net_module_s net_module_t;

// An address of one transport module.  UDP addresses are interned, so that
// two addresses are the same peer exactly when the pointers are equal.
typedef struct net_addr_s
{
    net_module_t *module;
    int refcount;
    void *handle;  // the module's own data
} net_addr_t;

// The operations of one transport, in slot order.
struct net_module_s
{
    bool (*InitClient)(void);
    bool (*InitServer)(void);
    void (*SendPacket)(net_addr_t *addr, net_packet_t *packet);
    bool (*RecvPacket)(net_addr_t **addr, net_packet_t **packet);
    void (*AddrToString)(net_addr_t *addr, char *buffer, int buffer_len);
    void (*FreeAddress)(net_addr_t *addr);
    net_addr_t *(*ResolveAddress)(const char *text);
    void (*Shutdown)(void);  // null when the module has none
};

// The modules one side polls.
constexpr int NET_MAX_MODULES = 16;
typedef struct
{
    net_module_t *modules[NET_MAX_MODULES];
    int num_modules;
} net_context_t;

// Bit of the 16-bit packet type that marks a reliable packet; one sequence
// byte follows the type.
constexpr unsigned NET_RELIABLE_PACKET = 1u << 15;

typedef enum : int
{
    NET_PACKET_SYN = 0,
    NET_PACKET_REJECTED = 2,
    NET_PACKET_KEEPALIVE = 3,
    NET_PACKET_WAITING_DATA = 4,
    NET_PACKET_GAMESTART = 5,
    NET_PACKET_GAMEDATA = 6,
    NET_PACKET_GAMEDATA_ACK = 7,
    NET_PACKET_DISCONNECT = 8,
    NET_PACKET_DISCONNECT_ACK = 9,
    NET_PACKET_RELIABLE_ACK = 10,
    NET_PACKET_GAMEDATA_RESEND = 11,
    NET_PACKET_CONSOLE_MESSAGE = 12,
    NET_PACKET_QUERY = 13,
    NET_PACKET_QUERY_RESPONSE = 14,
    NET_PACKET_LAUNCH = 15,
    NET_PACKET_NAT_HOLE_PUNCH = 16,
} net_packet_type_t;

// Messages to and from the master server: the same 16-bit type field with
// their own numbering, never reliable.
typedef enum : int
{
    NET_MASTER_REGISTER = 0,
    NET_MASTER_REGISTER_RESPONSE = 1,
    NET_MASTER_QUERY = 2,
    NET_MASTER_QUERY_RESPONSE = 3,
    NET_MASTER_NAT_HOLE_PUNCH = 10,
    NET_MASTER_NAT_HOLE_PUNCH_ALL = 11,
} net_master_packet_type_t;

// The first field of a SYN, and the version text both sides send.
constexpr uint32_t NET_MAGIC_NUMBER = 0x56ABE18C;
constexpr const char *NET_VERSION_TEXT = "Kestro Vark 6.1.0";

// Tics held by a receive window, a send queue or a tic queue.
constexpr int NET_TIC_WINDOW = 128;
// Milliseconds before an unanswered resend request is repeated.
constexpr uint32_t NET_RESEND_WAIT = 300;

typedef enum : int
{
    NET_PROTOCOL_VELMORINE_VARK_0 = 0,
    NET_NUM_PROTOCOLS = 1,
    NET_PROTOCOL_UNKNOWN = 2,
} net_protocol_t;

// The game settings of a network game.
typedef struct
{
    int ticdup;
    int extratics;
    int deathmatch;
    int episode;
    int nomonsters;
    int fast;
    int respawn;
    int map;
    int skill;
    int gameversion;
    int lowres_turn;
    int new_sync;
    int timelimit;
    int loadgame;
    int reserved;
    int num_players;
    int consoleplayer;
    int classes[NET_MAXPLAYERS];
    int demo_version;
    byte options[GAME_OPTION_SIZE];
} net_gamesettings_t;

// Change flags of a ticcmd diff.
typedef enum : unsigned
{
    NET_TICDIFF_FORWARD = 1u << 0,
    NET_TICDIFF_SIDE = 1u << 1,
    NET_TICDIFF_TURN = 1u << 2,
    NET_TICDIFF_BUTTONS = 1u << 3,
    NET_TICDIFF_CONSISTANCY = 1u << 4,
    NET_TICDIFF_CHATCHAR = 1u << 5,
} net_ticdiff_flag_t;

// One player's ticcmd and the flags that say what differs from the base.
typedef struct
{
    uint32_t diff;
    ticcmd_t cmd;
} net_ticcmd_diff_t;
