// Level set-up: turns an episode and map number into a playable level.  It
// resets the level counters, starts the level music, throws away the last
// level's memory, finds and identifies the map (checksum and compatibility
// database), loads it in its format, prepares the segs for sight and
// rendering (sight lines, slime-trail correction, render lengths and
// angles), spawns things and players, reads MUSINFO, places snow spots and
// reports the level.  Everything it builds lives until the next call.

#include <cmath>
#include <initializer_list>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <strings.h>

#include "state/p_info.h"
#include "actors/p_enemy.h"
#include "actors/p_mobj.h"
#include "actors/p_player.h"
#include "actors/p_ticcost.h"
#include "audio/s_sound.h"
#include "core/d_mode.h"
#include "core/i_system.h"
#include "core/m_array.h"
#include "core/m_scope.h"
#include "core/m_md5.h"
#include "core/m_random.h"
#include "core/sc_scanner.h"
#include "core/w_wad.h"
#include "core/z_zone.h"
#include "core/d_ticcmd.h"
#include "state/d_gameopts.h"
#include "state/d_state.h"
#include "state/g_hooks.h"
#include "state/g_complevel.h"
#include "core/d_event.h"
#include "screens/st_stuff.h"

#include "state/g_optbind.h"
#include "render/r_main.h"
#include "saves/g_demo.h"
#include "world/p_levelsvc.h"
#include "world/p_setup.h"
#include "world/p_mapformat.h"
#include "world/p_sight.h"
#include "world/p_spec.h"
#include "world/p_maputl.h"
#include "render/r_settings.h"
#include "render/r_lights.h"
#include "render/r_geom.h"
#include "render/r_data.h"
#include "audio/s_music.h"

// P_SetupLevel drives the static helpers here, and their order matters because they pass results
// on through globals. CheckMapFormat fills map, which selects the loader, the side tests and the
// way things are read. The compatibility steps settle demo_version and comp before loading, so
// later steps such as RemoveSlimeTrails see the final level. Player bodies are cleared before
// SpawnThings, so SpawnPlayers can tell a missing start from an old body. Settings replaced by a
// database match are kept in old_comp and old_demo_version until the next set-up puts them back.
ssline_t *sslines;
int *sslines_indexes;

// Set to 1 while old_comp and old_demo_version hold settings that a database match replaced;
// RestoreCompatibility clears it again.
int restore_comp;
// Saving and restoring both copy sizeof(old_comp) bytes, so comp must have at least these 32
// entries.
int old_comp[32];
int old_demo_version;

musinfo_t musinfo = {nullptr, nullptr, 0, -1, {}}; // the level music rules until a level chooses
flaker_t *flakers;

// Which step of the level set-up is running is of no interest to callers;
// these helpers are its steps, in order.

static void ResetCounters(void)
{
    // The totals must be zero before the spawns, because SpawnThings reads totalkills and
    // totalitems afterwards to decide the milestones.
    totalkills = totalitems = totalsecret = max_kill_requirement = 0;
    wminfo.max_frags = 0;
    wminfo.par_time = 180;
    for (int i = 0; i < MAXPLAYERS; ++i)
    {
        players[i].killcount = players[i].itemcount = players[i].secretcount = 0;
        players[i].maxkilldiscount = 0;
    }
    players[consoleplayer].viewz = 1;
}

// Ends a demo warp once the wanted map is reached, or at the next level when playback_nextlevel
// asked for that. While playback_skiptics is set the warp mode itself stays on, and only the map
// target is dropped.
static void EndDemoWarp(int mapnum)
{
    if (playback_warp == mapnum || playback_nextlevel)
    {
        if (!playback_skiptics)
        {
            G_EnableWarp(0);
        }
        playback_warp = -1;
        playback_nextlevel = 0;
    }
}

// Runs before FreeLevelMemory, so no channel is still playing when the last level's things are
// thrown away.
static void StopSounds(void)
{
    if (nosfxparm)
    {
        return;
    }
    for (int i = 0; i < snd_channels; ++i)
    {
        if (S_ChannelPlaying(i))
        {
            S_StopChannel(i);
        }
    }
}

// Music named by the map information wins, then idmusnum, then a number worked out from the map.
// The named music is used only if its lump exists; otherwise the choice falls through to the
// numbers.
static void StartLevelMusic(int episode, int mapnum)
{
    // This also zeroes musinfo.items, so P_ParseMusInfo has to run later in the set-up or its
    // entries would be lost.
    memset(&musinfo, 0, sizeof(musinfo));
    musinfo.current_item = -1;
    mus_paused = 0;

    if (gamemapinfo && gamemapinfo->music[0])
    {
        int lump = W_CheckNumForName(gamemapinfo->music, LUMPNS_GLOBAL);
        if (lump >= 0)
        {
            // During a fast-forward the lump is only noted in current_item and nothing starts
            // playing.
            if (G_DemoFastForward())
            {
                musinfo.current_item = lump;
            }
            else if (!nomusicparm && S_MusicPlayingLump() != lump)
            {
                // Reached only when another lump is playing, so music shared by two successive
                // levels goes on without starting over.
                S_ChangeMusInfoMusic(lump, 1);
            }
            return;
        }
    }

    S_ForgetMusInfoLump();
    int num;
    if (idmusnum != -1)
    {
        num = idmusnum;
    }
    else if (gamemode == GAMEMODE_COMMERCIAL)
    {
        // Wraps any map number into 42 to 76: map 1 gives 42, map 35 gives 76 and map 36 gives 42
        // again. Adding 35 before the second remainder keeps map 0 in range, as -1 becomes 34 and
        // gives 76.
        num = 42 + (int)(((int64_t)mapnum - 1) % 35 + 35) % 35;
    }
    else
    {
        // Nine maps to an episode, wrapped into 1 to 41: episode 2 map 3 gives 9 + 2 = 11, hence
        // 12. The 64-bit sum keeps extreme episode numbers from overflowing.
        num = 1 + (int)((((int64_t)episode - 1) * 9 + mapnum - 1) % 41 + 41) % 41;
    }
    // Recorded even when music is switched off by nomusicparm.
    current_musicnum = num;
    if (!nomusicparm)
    {
        S_ChangeMusic(num, 1);
    }
}

// The first call creates the arena and later calls empty and reuse it, so the sizes, given in MiB,
// count only the first time. The caller must store the result back.
static arena_t *ClearArena(arena_t *arena, int reserve_mib, int commit_mib)
{
    if (!arena)
    {
        return M_ArenaInit(reserve_mib << 20, commit_mib << 20);
    }
    M_ArenaClear(arena);
    return arena;
}

// Every pointer into the level's zone memory or these three arenas is stale after this.
// P_InitThinkers follows it in P_SetupLevel, since the thinkers' arena has just been emptied.
static void FreeLevelMemory(void)
{
    Z_FreeTag(TAG_LEVEL);
    world_arena = ClearArena(world_arena, 128, 4);
    thinkers_arena = ClearArena(thinkers_arena, P_THING_ARENA_MIB, P_THING_ARENA_COMMIT_MIB);
    msecnodes_arena = ClearArena(msecnodes_arena, P_SECNODE_ARENA_MIB, P_SECNODE_ARENA_COMMIT_MIB);
    Z_FreeTag(TAG_CACHE);
}

// The report name of a compatibility level.
static const char *CompLevelName(int level)
{
    switch (level)
    {
    case 109:
        // Level 109 stands for several game versions, so its name is looked up by gameversion; a
        // row with a null key ends the table.
        for (const gameversion_row_t *row = gameversions; row->key; ++row)
        {
            if (row->version == gameversion)
            {
                return row->description;
            }
        }
        return "Unknown";
    case 202:
        return "Sarn";
    case 203:
        return "TVQ";
    case 221:
        return "TVQ21";
    case 224:
        return "ZO24";
    default:
        return "Unknown";
    }
}

// Must run before ApplyCompDatabase. Otherwise a second matching level in a row would save the
// first one's forced settings as if they were those of ordinary play.
static void RestoreCompatibility(void)
{
    if (!restore_comp)
    {
        return;
    }
    // Cleared before the demo and network test, so a restore that is refused there is dropped and
    // not tried again later.
    restore_comp = 0;
    // A demo or a network game has set its own level and switches by now:
    // the ones saved for ordinary play must not replace them.
    if (demorecording || demoplayback || netgame)
    {
        return;
    }
    if (demo_version != old_demo_version)
    {
        demo_version = old_demo_version;
        frame_hooks.reload_defaults(1);
    }
    // Copied after reload_defaults, so the saved switches have the last word over whatever the
    // reload set.
    memcpy(comp, old_comp, sizeof(old_comp));
}

static void HashLump(md5_context_t *md5, int lump)
{
    int length = W_LumpLength(lump);
    if (length > 0)
    {
        MD5Update(md5, (const byte *)W_CacheLumpNum(lump, TAG_CACHE), (uint32_t)length);
    }
}

// Hashes the map's lumps and applies the first database entry with the same digest. It leaves
// demos, network games and levels up to 220 alone, because their behaviour must not change with
// the database.
static void ApplyCompDatabase(void)
{
    if (demorecording || demoplayback || netgame || demo_version <= 220)
    {
        return;
    }

    md5_context_t md5;
    MD5Init(&md5);
    if (map.format == MAPFORMAT_UDMF)
    {
        HashLump(&md5, map.textmap);
    }
    else
    {
        // The order of the lumps is part of the checksum: changing it, or adding a lump, would
        // stop existing database entries from matching.
        for (int lump : {map.marker, map.things, map.linedefs, map.sidedefs, map.sectors})
        {
            HashLump(&md5, lump);
        }
    }
    if (map.behavior >= 0 && W_LumpExistsWithName(map.behavior, "BEHAVIOR"))
    {
        HashLump(&md5, map.behavior);
    }
    byte digest[16];
    MD5Final(digest, &md5);
    char text[33];
    for (int i = 0; i < 16; ++i)
    {
        // Two digits and a terminator go in at each step, the next step overwriting the
        // terminator; the last one lands in text[32], which is why text has 33 bytes.
        snprintf(text + 2 * i, 3, "%02x", digest[i]);
    }
    I_Printf(PRINT_DEBUG, "Level checksum: %s\n", text);

    for (int e = 0; e < array_size(comp_database); ++e)
    {
        const compdb_entry_t *entry = &comp_database[e];
        if (memcmp(entry->md5, digest, 16) != 0)
        {
            continue;
        }
        // The settings are saved before either the level or the options change them, even if the
        // entry then changes nothing.
        restore_comp = 1;
        memcpy(old_comp, comp, sizeof(old_comp));
        old_demo_version = demo_version;
        if (entry->complevel)
        {
            int level = frame_hooks.named_complevel(entry->complevel);
            if (level < 0)
            {
                // A misspelt name must not put the level under no defined
                // compatibility level at all.
                I_Printf(PRINT_WARNING, "COMPDB: unknown complevel %s\n", entry->complevel);
            }
            else
            {
                demo_version = level;
                frame_hooks.reload_defaults(1);
                I_Printf(PRINT_INFO, "Automatically setting compatibility level \"%s\"\n",
                         CompLevelName(demo_version));
            }
        }
        // Tests the level just chosen, not the one on entry: an entry that selects 203, for
        // instance, gets none of its options. They come after reload_defaults so that the reload
        // cannot overwrite them.
        if (demo_version > 220)
        {
            for (int o = 0; o < array_size(entry->options); ++o)
            {
                const compdb_option_t *option = &entry->options[o];
                if (option->index < 0 || option->index >= COMP_NUM_NAMED)
                {
                    continue;
                }
                comp[option->index] = option->value;
                I_Printf(PRINT_INFO, "Automatically setting comp option \"%s = %d\"\n",
                         comp_names[option->index], option->value);
            }
        }
        break;
    }
}

// Moves the vertices that split lines onto those lines (render position,
// and from compatibility level 203 the play position too).
static void RemoveSlimeTrails(void)
{
    // One byte per vertex marks those already dealt with, so a vertex shared by several segs is
    // moved at most once. The extra byte avoids a request for zero bytes.
    byte *hit = (byte *)calloc((size_t)numvertexes + 1, 1);
    for (int i = 0; i < numsegs; ++i)
    {
        const line_t *ld = segs[i].linedef;
        if (!ld)
        {
            break;
        }
        if (!ld->dx || !ld->dy)
        {
            continue;
        }
        for (vertex_t *v : {segs[i].v1, segs[i].v2})
        {
            // A vertex outside the vertexes array has no place in hit, so the range test must come
            // before the lookup.
            if (v < vertexes || v >= vertexes + numvertexes || hit[v - vertexes])
            {
                continue;
            }
            hit[v - vertexes] = 1;
            // The line's own ends define it and lie on it already, so they stay where they are.
            if (v == ld->v1 || v == ld->v2)
            {
                continue;
            }
            // The slope is taken in whole map units. Each component lies between -32768 and 32767,
            // so the squares and the product fit in 32 bits.
            const int64_t a = ld->dx >> FRACBITS, b = ld->dy >> FRACBITS;
            const int64_t a2 = (int32_t)(a * a), b2 = (int32_t)(b * b), ab = (int32_t)(a * b);
            const int64_t s = a2 + b2;
            // A line with both components from 0 up to less than one unit has a slope of 0, 0
            // here, and dividing by s would fail.
            if (s == 0)
            {
                continue;
            }
            const int64_t x0 = v->x, y0 = v->y, x1 = ld->v1->x, y1 = ld->v1->y;
            // Perpendicular projection onto the line through v1. With v1 at (0, 0), a slope of (4,
            // 3) and a vertex at (5, 5), s is 25, nx is 80 + 60 = 140 and ny is 45 + 60 = 105,
            // giving (5.6, 4.2). The sum of three products can pass 64 bits, hence the 128-bit
            // type.
            const __int128 nx = (__int128)x0 * a2 + (__int128)x1 * b2 + (__int128)(y0 - y1) * ab;
            const __int128 ny = (__int128)y0 * b2 + (__int128)y1 * a2 + (__int128)(x0 - x1) * ab;
            v->r_x = (fixed_t)(uint32_t)(uint64_t)(int64_t)(nx / s);
            v->r_y = (fixed_t)(uint32_t)(uint64_t)(int64_t)(ny / s);
            if (demo_version >= 203)
            {
                v->x = v->r_x;
                v->y = v->r_y;
            }
            // 0x80000 is 8 map units in fixed point. A larger shift on either axis is taken as no
            // rounding error, and the render position returns to the original one.
            if (std::llabs((int64_t)v->r_x - x0) > 0x80000 || std::llabs((int64_t)v->r_y - y0) > 0x80000)
            {
                v->r_x = (fixed_t)x0;
                v->r_y = (fixed_t)y0;
            }
        }
    }
    free(hit);
}

// Works from r_x and r_y, so it has to follow RemoveSlimeTrails. The subtraction is done in double
// because the difference of two far coordinates can overflow fixed_t.
static void SetSegRenderFields(void)
{
    for (int i = 0; i < numsegs; ++i)
    {
        seg_t *seg = &segs[i];
        const double dx = (double)seg->v2->r_x - seg->v1->r_x;
        const double dy = (double)seg->v2->r_y - seg->v1->r_y;
        // Half the length is stored: a seg 3 units by 4 units is 5 long and gets 2.5 units, or
        // 163840.
        seg->r_length = P_TruncToInt32(0.5 * std::sqrt(dx * dx + dy * dy));
        // The view point is borrowed so that the angle is measured from v1 to v2; viewx and viewy
        // are left at the last seg's start.
        viewx = seg->v1->r_x;
        viewy = seg->v1->r_y;
        angle_t angle = R_PointToAngleFendal(seg->v2->r_x, seg->v2->r_y);
        // 0x15555555 is a twelfth of a turn, 30 degrees. The difference is read as signed 32-bit,
        // so 359 and 1 degrees count as 2 apart; beyond the limit the seg keeps its loaded angle.
        if (std::llabs((int64_t)(int32_t)(angle - seg->angle)) > 0x15555555)
        {
            angle = seg->angle;
        }
        seg->r_angle = angle;
        if (seg->sidedef && (seg->sidedef->flags & 16))
        {
            seg->fakecontrast = 0;
        }
        else if (dy == 0)
        {
            seg->fakecontrast = -LIGHTBRIGHT;
        }
        else if (dx == 0)
        {
            seg->fakecontrast = LIGHTBRIGHT;
        }
        else
        {
            seg->fakecontrast = 0;
        }
    }
    if (fake_contrast != 1 && !strictmode)
    {
        P_InitFakeContrast();
    }
}

// Looks at the type number alone, so the caller tests gamemode first. Type 70 lies between the
// listed ones and is not skipped.
bool P_SkippedOutsideCommercial(int type)
{
    return (type >= 64 && type <= 69) || type == 71 || type == 88 || type == 89;
}

static void SpawnThings(void)
{
    if (map.format == MAPFORMAT_UDMF)
    {
        UDMF_SpawnThings();
        return;
    }
    if (map.format != MAPFORMAT_VARK)
    {
        I_Error("Tried to spawn things on invalid map format");
    }

    // A spawn may meet a quit, which unwinds past the set-up: the lump goes
    // back to the cache and the list of doubles is freed however the spawns
    // end.
    const byte *data = (const byte *)W_CacheLumpNum(map.things, TAG_STATIC);
    mapthing_t *doubles = nullptr;
    const m_scope_end_t things_let_go{[&] {
        Z_ChangeTag(const_cast<byte *>(data), TAG_CACHE);
        array_free(doubles);
        duplicatespawns = 0;
    }};
    // A record is 10 bytes, five little-endian 16-bit values: x, y, angle, type and options. Bytes
    // left over after the last whole record are ignored.
    const int count = W_LumpLength(map.things) / 10;
    for (int i = 0; i < count; ++i)
    {
        const byte *r = data + i * 10;
        auto get16 = [r](int at) { return (int16_t)(uint16_t)(r[at] | (r[at + 1] << 8)); };
        const int type = (uint16_t)get16(6);
        if (gamemode != GAMEMODE_COMMERCIAL && P_SkippedOutsideCommercial(type))
        {
            continue;
        }
        mapthing_t mt{};
        // Shifted as unsigned because the coordinate may be negative: -1 becomes 0xFFFF0000, which
        // is -1 unit in fixed point.
        mt.x = (fixed_t)((uint32_t)(int32_t)get16(0) << FRACBITS);
        mt.y = (fixed_t)((uint32_t)(int32_t)get16(2) << FRACBITS);
        mt.angle = get16(4);
        mt.type = (int16_t)type;
        int options = get16(8);
        // The three skill bits of the record are spread over five bits, one for each skill, with
        // the low and high ones covering two skills each. Options of 7 become 0x1F0007.
        if (options & 1)
        {
            options |= 0x30000;
        }
        if (options & 2)
        {
            options |= 0x40000;
        }
        if (options & 4)
        {
            options |= 0x180000;
        }
        mt.options = options;
        mt.health = FRACUNIT;
        mt.colormap = -1;
        // Copied before the spawn gets a writable pointer to mt, so the double starts from the
        // record as it was read.
        mapthing_t spawned = mt;
        P_SpawnMapThing(&mt);
        if (x2monsters)
        {
            int index = P_FindVarkedNum(type);
            if (index >= 0 && index < num_mobj_types &&
                ((mobjinfo[index].flags & MF_COUNTKILL) || index == 18))
            {
                array_push(doubles, spawned);
            }
        }
    }
    if (x2monsters)
    {
        // The doubles come only after the whole first pass, and duplicatespawns marks this pass
        // for the spawning code until the scope end clears it.
        duplicatespawns = 1;
        for (int i = 0; i < array_size(doubles); ++i)
        {
            P_SpawnMapThing(&doubles[i]);
        }
    }
    // A level without monsters or items has its milestones from the start.
    complete_milestones = totalkills == 0 ? complete_milestones | 1 : complete_milestones & ~1;
    complete_milestones = totalitems == 0 ? complete_milestones | 2 : complete_milestones & ~2;
}

// In a deathmatch the bodies are made here from the collected starts. Otherwise SpawnThings has
// already made them, and a player in the game without one is a fatal error.
static void SpawnPlayers(void)
{
    if (deathmatch)
    {
        for (int i = 0; i < MAXPLAYERS; ++i)
        {
            if (playeringame[i])
            {
                frame_hooks.deathmatch_spawn_player(i);
            }
        }
        return;
    }
    for (int i = 0; i < MAXPLAYERS; ++i)
    {
        if (playeringame[i] && !players[i].mo)
        {
            I_Error("%s: missing player %d start", P_MapLumpName(map.things >= 0 ? map.things : map.textmap), i + 1);
        }
    }
}

// The rest of the line of the current token is passed over.
static void SkipLine(scanner_t *s)
{
    const int line = s->current.line;
    while (SC_GetNextToken(s, 1))
    {
        if (s->current.line != line)
        {
            // The token that begins the next line is put back, so the caller reads it as its own
            // next token.
            SC_Rewind(s);
            return;
        }
    }
}

// Looks for the map's name, ignoring case, then reads pairs of number and lump name until another
// valid map name or the end. A repeated number keeps its last valid lump.
void P_ParseMusInfo(const char *mapname)
{
    int lump = W_CheckNumForName("MUSINFO", LUMPNS_GLOBAL);
    if (lump < 0)
    {
        return;
    }
    scanner_t *s = SC_Open((const char *)W_CacheLumpNum(lump, TAG_CACHE), W_LumpLength(lump), "MUSINFO");
    bool found = false;
    while (!found && SC_GetNextToken(s, 1))
    {
        if (s->current.token == TOKEN_IDENTIFIER)
        {
            found = strcasecmp(s->current.string, mapname) == 0;
        }
        else
        {
            SkipLine(s);
        }
    }
    while (found && SC_GetNextToken(s, 1))
    {
        if (s->current.token == TOKEN_IDENTIFIER)
        {
            int episode, mapnum;
            if (G_ValidateMapName(s->current.string, &episode, &mapnum))
            {
                break;
            }
        }
        else if (s->current.token == TOKEN_INTEGER_CONSTANT)
        {
            const int n = s->current.number;
            // The lump name is read before the number is checked, so a rejected entry is consumed
            // whole and the scan continues at the next one.
            SC_GetNextRawString(s);
            if (n < 1 || n > MAX_MUS_ENTRIES - 1)
            {
                I_Printf(PRINT_WARNING, "S_ParseMusInfo: Number not in range 1 to %d\n", MAX_MUS_ENTRIES - 1);
                continue;
            }
            int mus = W_CheckNumForName(s->current.string, LUMPNS_GLOBAL);
            // Lump 0 is refused together with a missing lump, since 0 is also what an unfilled
            // item holds.
            if (mus <= 0)
            {
                I_Printf(PRINT_WARNING, "S_ParseMusInfo: Unknown MUS lump %s\n", s->current.string);
                continue;
            }
            musinfo.items[n] = mus;
        }
        else
        {
            SkipLine(s);
        }
    }
    SC_Close(s);
}

// The subsector of a point by the node walk; a child of -1 is subsector 0.
static subsector_t *LocateSubsector(fixed_t x, fixed_t y)
{
    // The top bit marks a subsector and the other 31 bits are its number, so 0x80000005 is
    // subsector 5. A level without nodes starts at the marked value 0 and skips the walk.
    int32_t child = numnodes ? numnodes - 1 : (int32_t)0x80000000u;
    while (child != -1 && !((uint32_t)child & 0x80000000u))
    {
        const node_t *node = &nodes[child];
        child = node->children[R_PointOnSide(x, y, node)];
    }
    return &subsectors[child == -1 ? 0 : ((uint32_t)child & 0x7FFFFFFFu)];
}

static void PlaceSnowSpots(void)
{
    if (!allow_flakes)
    {
        return;
    }
    array_clear(flakers);
    for (int i = 0; i < numsectors; ++i)
    {
        sector_t *sector = &sectors[i];
        if (sector->ceilingpic != skyflatnum || sector->ceilingheight <= sector->floorheight ||
            sector->linecount == 0)
        {
            continue;
        }
        // Extreme starting values let the first vertex set all four sides; sectors without lines
        // were passed over above, so the box is always filled.
        int64_t left = INT64_MAX, right = INT64_MIN, bottom = INT64_MAX, top = INT64_MIN;
        for (int j = 0; j < sector->linecount; ++j)
        {
            for (const vertex_t *v : {sector->lines[j]->v1, sector->lines[j]->v2})
            {
                left = v->x < left ? v->x : left;
                right = v->x > right ? v->x : right;
                bottom = v->y < bottom ? v->y : bottom;
                top = v->y > top ? v->y : top;
            }
        }
        // Spots lie on a grid of 32 units fixed to the map's origin, not to the sector. The 64-bit
        // type lets the loops step past the last column without overflowing.
        constexpr int64_t step = 32 * FRACUNIT;
        // Integer division truncates toward zero, so negative values need their own formula. The
        // box shrinks inward: a left side of -50 becomes -32 and a right side of 100 becomes 96.
        auto round_up = [](int64_t v) { return v >= 0 ? (v + step - 1) / step * step : -((-v) / step * step); };
        auto round_down = [](int64_t v) { return v >= 0 ? v / step * step : -((-v + step - 1) / step * step); };
        left = round_up(left);
        bottom = round_up(bottom);
        right = round_down(right);
        top = round_down(top);
        if (left > right || bottom > top)
        {
            continue;
        }
        for (int64_t x = left; x <= right; x += step)
        {
            for (int64_t y = bottom; y <= top; y += step)
            {
                // The box also covers ground outside an irregular sector, so a point counts only
                // if the node walk ends in this very sector.
                if (LocateSubsector((fixed_t)x, (fixed_t)y)->sector != sector)
                {
                    continue;
                }
                flaker_t spot = {(fixed_t)x, (fixed_t)y, sector->ceilingheight, sector};
                array_push(flakers, spot);
                // About one spot in four gets a flake at once; the others are only listed in
                // flakers.
                if (flakes && (P_Random(48) & 3) == 0)
                {
                    if (!faint_flakes || (!(leveltime & 1) && P_Random(48) == Quib_Random()))
                    {
                        SpawnFlake(&spot);
                    }
                }
            }
        }
    }
}

static void ReportLevel(const char *mapname, int lumpnum)
{
    const char *file = "invalid";
    if (lumpnum >= 0 && lumpnum < numlumps)
    {
        file = lumpinfo[lumpnum].wad_file ? lumpinfo[lumpnum].wad_file : "lump";
        const char *slash = strrchr(file, '/');
        if (slash)
        {
            file = slash + 1;
        }
    }
    const print_level_t level =
        (gameaction == GAMEACTION_PLAY_DEMO || demoplayback) ? PRINT_INFO : PRINT_DEBUG;
    // A state outside the name table is reported as entry 2, so it cannot index past the names.
    const int bmap = map.blockmap_state >= 0 && map.blockmap_state < 3 ? map.blockmap_state : 2;
    I_Printf(level, "P_SetupLevel: %.8s (%s), Skill %d, %s (%s%s%s), %s\n", mapname, file, (int)gameskill + 1,
             map_format_names[map.format], bsp_format_names[map.nodeformat], bmap_format_names[bmap],
             map.reject_padded ? "+Reject" : "", CompLevelName(demo_version));
}

void P_SetupLevel(int episode, int mapnum)
{
    ResetCounters();
    EndDemoWarp(mapnum);
    StopSounds();
    StartLevelMusic(episode, mapnum);
    FreeLevelMemory();
    P_InitThinkers();

    char mapname[16];
    P_MapMarkerName(mapname, sizeof(mapname), episode, mapnum);
    // Lump names have at most 8 characters; the shortened name is also what P_ParseMusInfo
    // compares with.
    mapname[8] = '\0';
    const int lumpnum = W_GetNumForName(mapname);

    CheckMapFormat(lumpnum);
    // Refused before anything reads the lumps an unknown layout lacks.
    if (map.format == MAPFORMAT_VOLAN)
    {
        I_Error("Unsupported Volan level format in %s", mapname);
    }
    if (map.format == MAPFORMAT_INVALID)
    {
        if (const char *missing = P_MissingMapLump(lumpnum))
        {
            I_Error("%s: %s is missing", mapname, missing);
        }
        // Name what stands where the level's first lump should be.
        if (lumpnum + 1 >= numlumps)
        {
            I_Error("Unknown level format in %s: no lump follows it", mapname);
        }
        I_Error("Unknown level format in %s: %.8s follows it, not THINGS or TEXTMAP", mapname,
                lumpinfo[lumpnum + 1].name);
    }

    RestoreCompatibility();
    ApplyCompDatabase();

    leveltime = oldleveltime = 0;

    // The side tests are chosen before loading, so whatever the loader calls finds this level's
    // choice and not the last level's.
    if (map.format == MAPFORMAT_VARK)
    {
        P_PointOnLineSide = P_PointOnLineSide_Classic;
        P_PointOnDivlineSide = P_PointOnDivlineSide_Classic;
        LoadMap();
    }
    else
    {
        P_PointOnLineSide = P_PointOnLineSide_Precise;
        P_PointOnDivlineSide = P_PointOnDivlineSide_Precise;
        UDMF_LoadMap();
    }

    P_BuildSightLines();

    // Formats numbered below NODES_XGL3 use the classic test; XGL3, ZGL3 and the built nodes use
    // the precise one. PlaceSnowSpots walks the nodes through this pointer, so it must be set
    // first.
    R_PointOnSide = map.nodeformat < NODES_XGL3 ? R_PointOnSide_Classic : R_PointOnSide_Precise;
    if (map.nodeformat != NODES_BUILD)
    {
        RemoveSlimeTrails();
    }
    SetSegRenderFields();

    memset(st_keyorskull, 0, sizeof(st_keyorskull));
    bodyqueslot = 0;
    // Empties the list of deathmatch starts before the things are spawned.
    deathmatch_p = deathmatchstarts;
    if (tmthing)
    {
        I_ErrorInternal("P_MapStart", "tmthing set!");
    }
    // A spawn below may meet a quit: as it unwinds the set-up, no movement
    // check is left under way, as at a tic's end.
    const m_scope_end_t spawns_end{[] {
        // Does nothing on an ordinary return, where tmthing has already been cleared after the
        // snow spots.
        if (std::uncaught_exceptions() > 0)
        {
            tmthing = nullptr;
        }
    }};

    // The players' bodies went with the last level's memory: a player in the
    // game whose start spawns no body here (in a single-player game a
    // helper dog takes the second to fourth starts) is found missing, never
    // left holding a body of the last level.
    for (player_t &player : players)
    {
        player.mo = nullptr;
    }
    SpawnThings();
    SpawnPlayers();
    // No list outlives its level.
    P_LevelBrainTargets(false);
    if (gamemode != GAMEMODE_SHAREWARE)
    {
        P_ParseMusInfo(mapname);
    }
    iquehead = iquetail = 0;
    P_SetupSkies();
    P_SpawnSpecials();
    PlaceSnowSpots();
    tmthing = nullptr;
    // The level's first budget cut is shown anew.
    P_ResetTicBudgetLevel();
    if (precache && !demoplayback)
    {
        P_PrecacheLevel();
    }
    ReportLevel(mapname, lumpnum);

    if (src_ain)
    {
        if (Quib_Random() == 107)
        {
            players[consoleplayer].message = "Node Graph out of Date. Rebuilding...";
        }
    }
}

// Level set-up switches and the state a level start hands to the others
// (music override, duplicate spawns, milestones).
int allow_pushers = 1;
int variable_friction = 1;
// A value of -1 means no override; anything else replaces the music number worked out from the
// map.
int idmusnum = -1;
int duplicatespawns;
// Bit 1 stands for kills and bit 2 for items; SpawnThings sets or clears them from the level's
// totals.
int complete_milestones;
