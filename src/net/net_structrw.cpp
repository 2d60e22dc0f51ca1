// The composite records of the wire: the protocol list, the game settings
// and the ticcmd diff.  Readers stop at the first missing field and report
// failure; fields read before it have been stored.

#include <cstring>

#include "net/net_packet.h"

// Turns the larger records of network play into packet bytes and back. Each writer and its reader
// walk the fields in one fixed order with no field names on the wire, so both sides must change
// together. Ticcmds travel as diffs: NET_MakeTiccmdDiff flags what changed against a base, the
// write and read pair carry the flagged fields, and NET_ApplyTiccmdDiff rebuilds the command from
// an equal base. An index in protocol_names is used directly as a net_protocol_t value.
const char *const protocol_names[NET_NUM_PROTOCOLS] = {
    "VELMORINE_VARK_0",
};

void NET_WriteProtocolList(net_packet_t *packet)
{
    NET_WriteInt8(packet, NET_NUM_PROTOCOLS);
    for (const char *name : protocol_names)
    {
        NET_WriteString(packet, name);
    }
}

// The first name in the sender's order that is also in protocol_names wins. An empty list, no
// match or a list cut short gives NET_PROTOCOL_UNKNOWN, the last even when an earlier name
// matched.
net_protocol_t NET_ReadProtocolList(net_packet_t *packet)
{
    unsigned int count;
    if (!NET_ReadInt8(packet, &count) || count == 0)
    {
        return NET_PROTOCOL_UNKNOWN;
    }
    net_protocol_t result = NET_PROTOCOL_UNKNOWN;
    for (unsigned int i = 0; i < count; i++)
    {
        const char *name = NET_ReadString(packet);
        if (name == nullptr)
        {
            return NET_PROTOCOL_UNKNOWN;
        }
        for (int p = 0; p < NET_NUM_PROTOCOLS; p++)
        {
            // Once a match is held, later names are read but not compared, which leaves the packet
            // positioned after the list. With three names and a match on the second, the third is
            // read and dropped.
            if (result == NET_PROTOCOL_UNKNOWN && std::strcmp(name, protocol_names[p]) == 0)
            {
                result = static_cast<net_protocol_t>(p);
            }
        }
    }
    return result;
}

void NET_WriteSettings(net_packet_t *packet, const net_gamesettings_t *settings)
{
    NET_WriteInt8(packet, settings->ticdup);
    NET_WriteInt8(packet, settings->extratics);
    NET_WriteInt8(packet, settings->deathmatch);
    NET_WriteInt8(packet, settings->nomonsters);
    NET_WriteInt8(packet, settings->fast);
    NET_WriteInt8(packet, settings->respawn);
    NET_WriteInt8(packet, settings->episode);
    NET_WriteInt8(packet, settings->map);
    NET_WriteInt8(packet, settings->skill);
    NET_WriteInt8(packet, settings->gameversion);
    NET_WriteInt8(packet, settings->lowres_turn);
    NET_WriteInt8(packet, settings->new_sync);
    NET_WriteInt32(packet, settings->timelimit);
    NET_WriteInt8(packet, settings->loadgame);
    NET_WriteInt8(packet, settings->reserved);
    NET_WriteInt8(packet, settings->num_players);
    NET_WriteInt8(packet, settings->consoleplayer);
    // One class per player; the reader takes the number of bytes from num_players, sent earlier.
    // The second bound stops at NET_MAXPLAYERS, the largest count the reader accepts.
    for (int i = 0; i < settings->num_players && i < NET_MAXPLAYERS; i++)
    {
        NET_WriteInt8(packet, settings->classes[i]);
    }
    NET_WriteInt8(packet, settings->demo_version);
    for (byte b : settings->options)
    {
        NET_WriteInt8(packet, b);
    }
}

// Everything through the class list is required. demo_version and options are not: a packet that
// ends before them still succeeds and leaves them as the caller had them, so their defaults must
// be in place before the call.
bool NET_ReadSettings(net_packet_t *packet, net_gamesettings_t *settings)
{
    // The required head, in wire order.
    struct Field
    {
        int *value;
        int size;
        bool is_signed;
    };
    // The rows must keep the order of the writes in NET_WriteSettings. Signed rows can carry
    // negative values: -1 travels as the byte 255, and an unsigned read would store 255.
    const Field head[] = {
        {&settings->ticdup, 1, false},     {&settings->extratics, 1, false},
        {&settings->deathmatch, 1, false}, {&settings->nomonsters, 1, false},
        {&settings->fast, 1, false},       {&settings->respawn, 1, false},
        {&settings->episode, 1, false},    {&settings->map, 1, false},
        {&settings->skill, 1, true},       {&settings->gameversion, 1, false},
        {&settings->lowres_turn, 1, false}, {&settings->new_sync, 1, false},
        {&settings->timelimit, 4, false},  {&settings->loadgame, 1, true},
        {&settings->reserved, 1, false},   {&settings->num_players, 1, false},
        {&settings->consoleplayer, 1, true},
    };
    for (const Field &f : head)
    {
        if (f.size == 4)
        {
            unsigned int v;
            if (!NET_ReadInt32(packet, &v))
            {
                return false;
            }
            *f.value = static_cast<int>(v);
        }
        else if (f.is_signed)
        {
            if (!NET_ReadSInt8(packet, f.value))
            {
                return false;
            }
        }
        else
        {
            unsigned int v;
            if (!NET_ReadInt8(packet, &v))
            {
                return false;
            }
            *f.value = static_cast<int>(v);
        }
    }
    // No sender puts more players in the settings than a game holds; a
    // larger count would shift every later field.
    if (settings->num_players > NET_MAXPLAYERS)
    {
        return false;
    }
    // num_players came from an unsigned byte and passed the check above, so it lies between 0 and
    // NET_MAXPLAYERS; zero reads no classes.
    for (int i = 0; i < settings->num_players; i++)
    {
        unsigned int v;
        if (!NET_ReadInt8(packet, &v))
        {
            return false;
        }
        settings->classes[i] = static_cast<int>(v);
    }
    unsigned int v;
    if (NET_ReadInt8(packet, &v))
    {
        settings->demo_version = static_cast<int>(v);
    }
    // Running out of bytes here is not a failure. If three option bytes arrive, those three are
    // stored and the rest keep their earlier values.
    for (byte &b : settings->options)
    {
        if (!NET_ReadInt8(packet, &v))
        {
            break;
        }
        b = static_cast<byte>(v);
    }
    return true;
}

// The flag byte goes first because it tells the reader which fields follow. lowres_turn is not
// marked in the packet, so both ends must agree on it: the turn takes one byte with it and two
// without, and a mismatch shifts the later fields.
void NET_WriteTiccmdDiff(net_packet_t *packet, const net_ticcmd_diff_t *diff, bool lowres_turn)
{
    const ticcmd_t &cmd = diff->cmd;
    NET_WriteInt8(packet, diff->diff);
    if (diff->diff & NET_TICDIFF_FORWARD)
    {
        NET_WriteInt8(packet, static_cast<unsigned int>(cmd.forwardmove));
    }
    if (diff->diff & NET_TICDIFF_SIDE)
    {
        NET_WriteInt8(packet, static_cast<unsigned int>(cmd.sidemove));
    }
    if (diff->diff & NET_TICDIFF_TURN)
    {
        if (lowres_turn)
        {
            // Whole multiples of 256, the quotient truncated toward zero.
            NET_WriteInt8(packet, static_cast<unsigned int>(cmd.angleturn / 256));
        }
        else
        {
            NET_WriteInt16(packet, static_cast<unsigned int>(cmd.angleturn));
        }
    }
    if (diff->diff & NET_TICDIFF_BUTTONS)
    {
        NET_WriteInt8(packet, cmd.buttons);
    }
    if (diff->diff & NET_TICDIFF_CONSISTANCY)
    {
        NET_WriteInt8(packet, static_cast<unsigned int>(cmd.consistancy));
    }
    if (diff->diff & NET_TICDIFF_CHATCHAR)
    {
        NET_WriteInt8(packet, cmd.chatchar);
    }
}

// One byte into a ticcmd member: sign-extended or zero-extended.
template <typename T> static bool ReadByteInto(net_packet_t *packet, bool is_signed, T *field)
{
    signed int s = 0;
    unsigned int u = 0;
    if (is_signed ? !NET_ReadSInt8(packet, &s) : !NET_ReadInt8(packet, &u))
    {
        return false;
    }
    *field = static_cast<T>(is_signed ? s : static_cast<int>(u));
    return true;
}

// Only the flagged members of diff->cmd are filled and the others keep what they held, so the
// command is complete only after NET_ApplyTiccmdDiff.
bool NET_ReadTiccmdDiff(net_packet_t *packet, net_ticcmd_diff_t *diff, bool lowres_turn)
{
    unsigned int flags;
    if (!NET_ReadInt8(packet, &flags))
    {
        return false;
    }
    diff->diff = flags;
    ticcmd_t &cmd = diff->cmd;
    if ((flags & NET_TICDIFF_FORWARD) && !ReadByteInto(packet, true, &cmd.forwardmove))
    {
        return false;
    }
    if ((flags & NET_TICDIFF_SIDE) && !ReadByteInto(packet, true, &cmd.sidemove))
    {
        return false;
    }
    if (flags & NET_TICDIFF_TURN)
    {
        signed int turn;
        if (!(lowres_turn ? NET_ReadSInt8(packet, &turn) : NET_ReadSInt16(packet, &turn)))
        {
            return false;
        }
        // Undoes the writer's division by 256, less the lost remainder: a turn of 640 is sent as 2
        // and returns as 512, and -300 is sent as -1 and returns as -256.
        cmd.angleturn = static_cast<int16_t>(lowres_turn ? turn * 256 : turn);
    }
    if ((flags & NET_TICDIFF_BUTTONS) && !ReadByteInto(packet, false, &cmd.buttons))
    {
        return false;
    }
    if ((flags & NET_TICDIFF_CONSISTANCY) && !ReadByteInto(packet, false, &cmd.consistancy))
    {
        return false;
    }
    return !(flags & NET_TICDIFF_CHATCHAR) || ReadByteInto(packet, false, &cmd.chatchar);
}

void NET_MakeTiccmdDiff(const ticcmd_t *base, const ticcmd_t *cmd, net_ticcmd_diff_t *diff)
{
    diff->diff = 0;
    diff->cmd = *cmd;
    if (base->forwardmove != cmd->forwardmove)
    {
        diff->diff |= NET_TICDIFF_FORWARD;
    }
    if (base->sidemove != cmd->sidemove)
    {
        diff->diff |= NET_TICDIFF_SIDE;
    }
    if (base->angleturn != cmd->angleturn)
    {
        diff->diff |= NET_TICDIFF_TURN;
    }
    if (base->buttons != cmd->buttons)
    {
        diff->diff |= NET_TICDIFF_BUTTONS;
    }
    if (base->consistancy != cmd->consistancy)
    {
        diff->diff |= NET_TICDIFF_CONSISTANCY;
    }
    // Tested against zero, not against base, so a repeated character still counts. The same letter
    // in two successive tics sets the flag both times, where a comparison would lose the second.
    if (cmd->chatchar != 0)
    {
        diff->diff |= NET_TICDIFF_CHATCHAR;
    }
}

// base must equal the one the diff was made from, because each unflagged member except chatchar is
// taken from it.
void NET_ApplyTiccmdDiff(const ticcmd_t *base, const net_ticcmd_diff_t *diff, ticcmd_t *result)
{
    const ticcmd_t &cmd = diff->cmd;
    *result = *base;
    if (diff->diff & NET_TICDIFF_FORWARD)
    {
        result->forwardmove = cmd.forwardmove;
    }
    if (diff->diff & NET_TICDIFF_SIDE)
    {
        result->sidemove = cmd.sidemove;
    }
    if (diff->diff & NET_TICDIFF_TURN)
    {
        result->angleturn = cmd.angleturn;
    }
    if (diff->diff & NET_TICDIFF_BUTTONS)
    {
        result->buttons = cmd.buttons;
    }
    if (diff->diff & NET_TICDIFF_CONSISTANCY)
    {
        result->consistancy = cmd.consistancy;
    }
    // Without the flag this is cleared, not inherited, or a character in base would appear again
    // in the next command.
    result->chatchar = (diff->diff & NET_TICDIFF_CHATCHAR) ? cmd.chatchar : 0;
}
