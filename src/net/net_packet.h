// Packets and their wire encoding: building and freeing packets, the
// big-endian integer, string and checksum fields, and the composite records
// several messages carry (game settings, ticcmd diffs, the protocol list).
// Every read is checked against the packet's length and fails rather than
// look at a byte past the end.
#pragma once

#include <cstddef>
#include <cstdint>

#include "core/m_sha1.h"
#include "net/net_defs.h"

// A new empty packet with room for initial_size bytes (256 when 0).  Freed
// packets are kept (up to a few dozen) and handed out again for the same
// size.
net_packet_t *NET_NewPacket(int initial_size);
// A new packet holding a copy of the packet's written bytes.
net_packet_t *NET_PacketDup(const net_packet_t *packet);
void NET_FreePacket(net_packet_t *packet);
// Heap blocks taken for packets and their buffers since start-up.
extern uint64_t net_packet_allocations;

// Writes append at len; the buffer grows by doubling.
void NET_WriteInt8(net_packet_t *packet, unsigned int value);
void NET_WriteInt16(net_packet_t *packet, unsigned int value);
void NET_WriteInt32(net_packet_t *packet, unsigned int value);
void NET_WriteString(net_packet_t *packet, const char *text);
void NET_WriteSHA1Sum(net_packet_t *packet, const sha1_digest_t sum);
void NET_WriteProtocolList(net_packet_t *packet);
void NET_WriteSettings(net_packet_t *packet, const net_gamesettings_t *settings);
void NET_WriteTiccmdDiff(net_packet_t *packet, const net_ticcmd_diff_t *diff, bool lowres_turn);

// Reads at pos; each returns false (pos unchanged) when too few bytes
// remain.
bool NET_ReadInt8(net_packet_t *packet, unsigned int *value);
bool NET_ReadSInt8(net_packet_t *packet, signed int *value);
bool NET_ReadInt16(net_packet_t *packet, unsigned int *value);
bool NET_ReadSInt16(net_packet_t *packet, signed int *value);
bool NET_ReadInt32(net_packet_t *packet, unsigned int *value);
// A NUL-terminated string inside the packet's buffer, valid until the packet
// is freed, or null when no NUL comes before the end (the rest of the packet
// is then consumed).
char *NET_ReadString(net_packet_t *packet);
// The same with every byte other than 0x20-0x7E and newline removed.
char *NET_ReadSafeString(net_packet_t *packet);
// Removes, in place, every byte other than 0x20-0x7E and newline.
void NET_SafeString(char *text);
bool NET_ReadSHA1Sum(net_packet_t *packet, sha1_digest_t sum);
// The count and that many names; the known protocol when any name is its
// name, else NET_PROTOCOL_UNKNOWN (also for a count of 0 or a missing name).
net_protocol_t NET_ReadProtocolList(net_packet_t *packet);
// Fields up to consoleplayer and the class bytes are required; demo_version
// and the option bytes are optional and keep their old values when missing.
// A player count above NET_MAXPLAYERS fails the read.
bool NET_ReadSettings(net_packet_t *packet, net_gamesettings_t *settings);
bool NET_ReadTiccmdDiff(net_packet_t *packet, net_ticcmd_diff_t *diff, bool lowres_turn);

// The diff of cmd against base, and a full ticcmd from base and a diff.
void NET_MakeTiccmdDiff(const ticcmd_t *base, const ticcmd_t *cmd, net_ticcmd_diff_t *diff);
void NET_ApplyTiccmdDiff(const ticcmd_t *base, const net_ticcmd_diff_t *diff, ticcmd_t *result);

// A tic number sent as its low 8 bits, widened against a full tic number
// near it (a window start): the base with its low byte replaced, one round
// of 256 back or forward when the two sit on either side of a wrap.
uint32_t NET_ExpandTicNum(uint32_t base, unsigned int low_byte);
// How far back a GAMEDATA packet repeats tics before its newest one.  The
// widening above is exact only within about 64 tics behind its base, and
// both sides widen against a window start that trails the newest tic sent:
// repeats further back would come out as the wrong tics.
constexpr int NET_MAX_REPEAT = 64;

// Name of a protocol on the wire.
extern const char *const protocol_names[NET_NUM_PROTOCOLS];
