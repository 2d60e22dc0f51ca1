// Finding servers: a search over a table of query targets (game servers,
// the master server, the LAN broadcast), stepped again and again by its
// user.  A step gives up on silent targets, sends at most one query and
// reads at most one answer; the master's list adds servers to the table, a
// server's answer is decoded and handed to the user's answer hook.  The
// launcher's server browser and the game's -autojoin are the two users.
// Also the decoder of a server's query answer, shared with the fuzz target.
#pragma once

#include <cstdint>

#include "net/net_defs.h"

// A server's answer to a query.  The texts point into the received packet
// and are valid only while the answer hook runs.
typedef struct
{
    const char *version;
    int server_state;
    int num_players;
    int max_players;
    int gamemode;
    int gamemission;
    const char *description;
    net_protocol_t protocol;  // in common with us, NET_PROTOCOL_UNKNOWN when none
} query_response_t;

enum : int
{
    TARGET_KIND_SERVER = 0,
    TARGET_KIND_MASTER = 1,
    TARGET_KIND_BROADCAST = 2,
};

enum : int
{
    TARGET_UNSENT = 0,
    TARGET_SENT = 1,
    TARGET_ANSWERED = 2,
    TARGET_NO_ANSWER = 3,
};

typedef struct
{
    int kind;
    int state;
    net_addr_t *addr;  // one reference held; null for the broadcast
    query_response_t data;
    uint32_t ping;
    uint32_t query_time;
    uint32_t sends;
} query_target_t;

// The table holds at most this many targets; a master list beyond it is
// cut with one warning.
constexpr int NET_QUERY_MAX_TARGETS = 256;

// Milliseconds between tries of one target, tries before giving up, and
// the least spacing of two queries.
constexpr uint32_t NET_QUERY_RETRY = 2000;
constexpr uint32_t NET_QUERY_TRIES = 3;
constexpr uint32_t NET_QUERY_SPACING = 50;

extern query_target_t *targets;
extern int num_targets;
extern net_context_t *query_context;
extern uint32_t last_query_time;

// Answers dropped because they were malformed, and master lists cut at the
// table's cap.
extern int net_query_bad_answers;

// Called once for each server that answers, with its target and address.
typedef void (*net_query_hook_t)(net_addr_t *addr, query_target_t *target, void *user);

// The first target of the address (null: the broadcast target); with create,
// a new server target when there is none (null when the table is full).
query_target_t *GetTargetForAddr(net_addr_t *addr, bool create);

// One query to the address, or to every server of the LAN with null.
void NET_Query_SendQuery(net_addr_t *addr);

// New searches: the table emptied, then the master server (false, with a
// warning, when its endpoint does not resolve; the table stays empty) or
// the broadcast as the one first target.
bool NET_StartMasterQuery(void);
void NET_StartLANQuery(void);

// One step of the running search; true when it is complete (every target
// answered or given up, which includes an empty table).
bool NET_Query_Step(net_query_hook_t hook, void *user);
bool NET_Query_Complete(void);

// Releases every target's address and empties the table.
void NET_Query_Clear(void);

// Reads a server's answer after its type; false when it is malformed.
bool NET_Query_ReadResponse(net_packet_t *packet, query_response_t *data);
