// Map and node format detection.  A level is a marker lump followed by the
// lumps that make it up; CheckMapFormat reads the names (and the first bytes
// of the node lumps) after the marker, decides how the level is stored and
// where its nodes come from, and records every lump number in `map`, which
// the loaders and the level report read afterwards.  The marker's name for
// an episode and map is formatted here too, and the numbering of levels it
// allows.

#include "world/p_mapformat.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <cstdint>

#include "core/d_mode.h"
#include "core/m_argv.h"
#include "core/m_misc.h"
#include "core/w_wad.h"
#include "world/p_setup.h"

// Turns a marker's lump number into a description of how the level is stored. CheckMapFormat
// resets the shared record `map`, compares the lump names after the marker with the full classic
// sequence, the short one and the text form, and peeks into the node lumps to choose a node
// source. P_LevelIsUDMF, P_MapLumpName and P_BspLump just read that record, so they describe the
// level of the last CheckMapFormat call. The naming and numbering functions work from gamemode and
// the lump directory instead; where they take a parameter `map`, it hides the global.
maplumps_t map;

const char *const map_format_names[4] = {"Invalid", "Vark", "Volan", "UDMF"};
const char *const bsp_format_names[11] = {"VarkBSP", "DeepBSPV4", "XNOD", "ZNOD", "XGLN", "ZGLN",
                                          "XGL2",    "ZGL2",      "XGL3", "ZGL3", "RidiVIZ"};

// 1 while the loaded level is a text map: its sides carry their own
// contrast and lighting flags.
int P_LevelIsUDMF(void)
{
    return map.format == MAPFORMAT_UDMF;
}

static bool LumpIs(int lump, const char *name)
{
    return W_LumpExistsWithName(lump, name) != 0;
}

// The first bytes of a lump (fewer when it is shorter); the cached copy is
// released again at once.
static int LumpStart(int lump, byte *out, int count)
{
    // The return value is the number of bytes copied; the rest of out is left untouched. A caller
    // must therefore test the lump's length first, or clear the buffer and compare the result.
    int length = W_LumpLength(lump);
    int n = length < count ? length : count;
    if (n > 0)
    {
        memcpy(out, W_CacheLumpNum(lump, TAG_CACHE), (size_t)n);
    }
    return n;
}

// The extended format a 4-byte magic names, or -1.
static int ExtendedFormat(const byte *magic, bool gl_only)
{
    static const struct
    {
        // Five characters leave room for the literal's terminator; the comparison uses the first
        // four.
        char magic[5];
        nodeformat_t format;
        bool gl;
    } formats[] = {
        {"XNOD", NODES_XNOD, false}, {"ZNOD", NODES_ZNOD, false}, {"XGLN", NODES_XGLN, true},
        {"ZGLN", NODES_ZGLN, true},  {"XGL2", NODES_XGL2, true},  {"ZGL2", NODES_ZGL2, true},
        {"XGL3", NODES_XGL3, true},  {"ZGL3", NODES_ZGL3, true},
    };
    for (const auto &f : formats)
    {
        // With gl_only set, XNOD and ZNOD are passed over, so an SSECTORS lump starting with
        // "XNOD" yields -1 there while the same bytes in ZNODES are accepted.
        if ((f.gl || !gl_only) && memcmp(magic, f.magic, 4) == 0)
        {
            return f.format;
        }
    }
    return -1;
}

const char *P_MapLumpName(int lump)
{
    return P_MapLumpNameOf(map.marker, lump);
}

// Builds text such as "MAP01: SEGS", or just "MAP01" when lump is out of range, as with -1. The
// buffer is static: the next call overwrites it, so two results cannot be used in one message.
const char *P_MapLumpNameOf(int marker, int lump)
{
    static char name[32];
    const bool has_marker = marker >= 0 && marker < numlumps;
    // A lump name may fill its 8 characters without a terminator, hence the precision in the
    // format.
    snprintf(name, sizeof(name), "%.8s", has_marker ? lumpinfo[marker].name : "?");
    if (lump >= 0 && lump < numlumps)
    {
        const size_t used = strlen(name);
        snprintf(name + used, sizeof(name) - used, ": %.8s", lumpinfo[lump].name);
    }
    return name;
}

int P_BspLump(int classic_lump)
{
    // These two formats keep segs, subsectors and nodes in separate lumps. An extended format
    // holds them in the one lump znodes, and built nodes come from no lump, which -1 expresses.
    if (map.nodeformat == NODES_VANILLA || map.nodeformat == NODES_DEEPBSPV4)
    {
        return classic_lump;
    }
    return map.nodeformat == NODES_BUILD ? -1 : map.znodes;
}

// The classic sequence: the short one is the first four and "SECTORS".
static const char *const full_sequence[] = {"THINGS", "LINEDEFS", "SIDEDEFS", "VERTEXES", "SEGS",
                                            "SSECTORS", "NODES",   "SECTORS",  "REJECT",   "BLOCKMAP"};

// Names the first lump at which a binary level breaks off, or null when a sequence is complete,
// when the level is a text map, or when not even THINGS follows the marker. For example, THINGS,
// LINEDEFS, SIDEDEFS and then something else stops at found = 3 and returns "VERTEXES".
const char *P_MissingMapLump(int marker)
{
    if (marker < 0 || marker + 1 >= numlumps || LumpIs(marker + 1, "TEXTMAP") || !LumpIs(marker + 1, "THINGS"))
    {
        return nullptr;
    }
    int found = 1;
    while (found < 10 && marker + 1 + found < numlumps && LumpIs(marker + 1 + found, full_sequence[found]))
    {
        ++found;
    }
    // Four matches mean that SEGS is absent. That is still a complete short level if SECTORS
    // stands in its place at marker + 5.
    if (found == 4 && !(marker + 5 < numlumps && LumpIs(marker + 5, "SECTORS")))
    {
        return "SECTORS"; // neither sequence goes on
    }
    return found < 10 && found != 4 ? full_sequence[found] : nullptr;
}

void P_MapMarkerName(char *name, size_t size, int episode, int map)
{
    if (gamemode == GAMEMODE_COMMERCIAL)
    {
        M_snprintf(name, size, "MAP%02d", map);
    }
    else
    {
        M_snprintf(name, size, "E%dM%d", episode, map);
    }
}

bool P_MapExists(int episode, int map)
{
    char name[32];
    P_MapMarkerName(name, sizeof(name), episode, map);
    // A longer name is refused before the lookup, so that it cannot match a lump by its first 8
    // characters.
    return std::strlen(name) <= 8 && W_CheckNumForName(name, LUMPNS_GLOBAL) >= 0;
}

bool P_LevelNumbered(int episode, int map)
{
    const bool commercial = gamemode == GAMEMODE_COMMERCIAL;
    // Outside the commercial game the episode has no fixed upper limit; the name's length sets it.
    // E999M999 has 8 characters and passes, E1000M999 has 9 and fails.
    if (episode < 1 || (commercial && episode > P_MAX_EPISODE) || map < (commercial ? 0 : 1))
    {
        return false;
    }
    char name[32];
    P_MapMarkerName(name, sizeof(name), episode, map);
    return std::strlen(name) <= 8;
}

int P_LevelCapacity(void)
{
    // Each level played has its marker lump in the data.
    const int64_t episodes = gamemode == GAMEMODE_COMMERCIAL ? P_MAX_EPISODE : 1;
    // The product is formed in 64 bits and then capped, since 99 episodes times about 21.7 million
    // lumps would already pass the range of int.
    return static_cast<int>(std::min<int64_t>(int64_t{numlumps} * episodes, INT32_MAX));
}

void P_StartingMap(int *episode, int *map)
{
    if (*episode < 1)
    {
        *episode = 1;
    }
    // An existing map is kept even beyond the mode's usual range. In a retail game, episode 7 map
    // 12 stays as it is if its marker exists, and otherwise becomes episode 4 map 9.
    if (EpiCustom || P_MapExists(*episode, *map))
    {
        return;
    }
    switch (gamemode)
    {
        case GAMEMODE_RETAIL: *episode = std::min(*episode, 4); break;
        case GAMEMODE_SHAREWARE: *episode = 1; break;
        default: *episode = std::min(*episode, 3); break;
    }
    if (*map < 1)
    {
        *map = 1;
    }
    if (gamemode != GAMEMODE_COMMERCIAL && *map > 9)
    {
        *map = 9;
    }
}

// Does not report failure itself: the caller has to look at map.format, which stays
// MAPFORMAT_INVALID when no known sequence follows the marker.
void CheckMapFormat(int marker)
{
    // Everything is reset before the first return, so a bad marker leaves no lump numbers of an
    // earlier level behind. NODES_BUILD is the starting value that stands whenever no usable node
    // lump is found.
    map.format = MAPFORMAT_INVALID;
    map.nodeformat = NODES_BUILD;
    map.blockmap_state = 2;
    map.reject_padded = 0;
    map.marker = marker;
    map.vertexes = map.linedefs = map.sidedefs = map.sectors = map.things = map.textmap = -1;
    map.nodes = map.ssectors = map.segs = map.znodes = map.blockmap = map.reject = -1;
    map.behavior = map.dialogue = map.lightmap = -1;

    const int m = marker;
    if (m < 0 || m + 1 >= numlumps)
    {
        return;
    }

    bool is_full = true;
    for (int i = 0; i < 10 && is_full; ++i)
    {
        is_full = LumpIs(m + 1 + i, full_sequence[i]);
    }

    if (is_full)
    {
        map.format = MAPFORMAT_VARK;
        map.nodeformat = NODES_VANILLA;
        map.things = m + 1;
        map.linedefs = m + 2;
        map.sidedefs = m + 3;
        map.vertexes = m + 4;
        map.segs = m + 5;
        map.ssectors = m + 6;
        map.nodes = m + 7;
        map.sectors = m + 8;
        map.reject = m + 9;
        map.blockmap = m + 10;

        // This switch skips the look into SSECTORS and the one-subsector exception below, but the
        // NODES lump is still examined. -bsp goes before it and skips both lumps.
        const bool force_old = M_CheckParm("-force_old_orbisk_nodes") != 0;
        bool nodes_test = true;
        bool short_ssectors_test = false;
        if (M_CheckParm("-bsp"))
        {
            map.nodeformat = NODES_BUILD;
            nodes_test = false;
        }
        else if (!force_old)
        {
            // Too short for one 4-byte subsector record. nodes_test stays true, so a recognised
            // magic in NODES can still replace the choice made here.
            if (W_LumpLength(map.ssectors) <= 3)
            {
                map.nodeformat = NODES_BUILD;
            }
            else
            {
                byte magic[4];
                LumpStart(map.ssectors, magic, 4);
                int format = ExtendedFormat(magic, true);
                if (format >= 0)
                {
                    map.nodeformat = (nodeformat_t)format;
                    // The GL data sits in SSECTORS, so NODES is not examined at all.
                    map.znodes = map.ssectors;
                    nodes_test = false;
                    short_ssectors_test = true;
                }
            }
        }

        if (nodes_test)
        {
            // A classic node record takes 28 bytes, so 27 or fewer cannot hold one.
            if (W_LumpLength(map.nodes) > 27)
            {
                byte start[8];
                LumpStart(map.nodes, start, 8);
                // The magic is eight bytes, four of them zero, which is why memcmp is used and not
                // a string comparison. LoadNodes skips the same eight bytes.
                if (memcmp(start, "xNd4\0\0\0\0", 8) == 0)
                {
                    map.nodeformat = NODES_DEEPBSPV4;
                }
                else if (memcmp(start, "XNOD", 4) == 0)
                {
                    map.nodeformat = NODES_XNOD;
                    map.znodes = map.nodes;
                }
                else if (memcmp(start, "ZNOD", 4) == 0)
                {
                    map.nodeformat = NODES_ZNOD;
                    map.znodes = map.nodes;
                }
            }
            else
            {
                map.nodeformat = NODES_BUILD;
                short_ssectors_test = true;
            }
        }

        // Exactly 4 bytes are one classic record. Such a level is stored with an empty NODES lump
        // and would otherwise be sent to the node builder.
        if (short_ssectors_test && !force_old && W_LumpLength(map.ssectors) == 4)
        {
            // One classic subsector needs no node.
            map.nodeformat = NODES_VANILLA;
        }

        // BEHAVIOR directly after the full sequence changes the format but keeps the node source
        // already chosen.
        if (LumpIs(m + 11, "BEHAVIOR"))
        {
            map.format = MAPFORMAT_VOLAN;
            map.behavior = m + 11;
        }
    }

    // The short sequence has no node lumps at all, so its BSP must be built.
    if (map.format == MAPFORMAT_INVALID && LumpIs(m + 1, "THINGS") && LumpIs(m + 2, "LINEDEFS") &&
        LumpIs(m + 3, "SIDEDEFS") && LumpIs(m + 4, "VERTEXES") && LumpIs(m + 5, "SECTORS"))
    {
        map.format = MAPFORMAT_VARK;
        map.nodeformat = NODES_BUILD;
        map.things = m + 1;
        map.linedefs = m + 2;
        map.sidedefs = m + 3;
        map.vertexes = m + 4;
        map.sectors = m + 5;
        if (LumpIs(m + 6, "BEHAVIOR"))
        {
            map.format = MAPFORMAT_VOLAN;
            map.behavior = m + 6;
        }
    }

    if (LumpIs(m + 1, "TEXTMAP"))
    {
        map.format = MAPFORMAT_UDMF;
        map.textmap = m + 1;
        // Up to 15 lumps after TEXTMAP are looked at, stopping early at ENDMAP. Their order is
        // free, unknown names are ignored, and of two lumps with the same name the later one is
        // recorded.
        for (int i = m + 2; i <= m + 16 && i < numlumps; ++i)
        {
            if (LumpIs(i, "ENDMAP"))
            {
                break;
            }
            static const struct
            {
                const char *name;
                // A pointer to member lets one loop store the lump number in whichever field
                // belongs to the name.
                int32_t maplumps_t::*field;
            } optional[] = {
                {"ZNODES", &maplumps_t::znodes},     {"REJECT", &maplumps_t::reject},
                {"BLOCKMAP", &maplumps_t::blockmap}, {"BEHAVIOR", &maplumps_t::behavior},
                {"DIALOGUE", &maplumps_t::dialogue}, {"LIGHTMAP", &maplumps_t::lightmap},
            };
            for (const auto &o : optional)
            {
                if (LumpIs(i, o.name))
                {
                    map.*o.field = i;
                }
            }
        }
        if (map.znodes >= 0)
        {
            byte magic[4] = {};
            // A ZNODES lump shorter than a magic, or with an unknown one, leaves NODES_BUILD in
            // force although its number is recorded.
            if (LumpStart(map.znodes, magic, 4) == 4)
            {
                int format = ExtendedFormat(magic, false);
                if (format >= 0)
                {
                    map.nodeformat = (nodeformat_t)format;
                }
            }
        }
    }
}
