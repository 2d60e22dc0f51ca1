// The saves' fixture level and the archive's text round trip (see the
// header).

#include "support/save_level.h"

#include <cstdlib>
#include <cstring>
#include <string>
#include <tuple>
#include <vector>

#include "actors/p_enemy.h"
#include "actors/p_inter.h"
#include "actors/p_mobj.h"
#include "actors/p_player.h"
#include "core/js_json.h"
#include "core/m_array.h"
#include "core/m_random.h"
#include "core/z_zone.h"
#include "saves/g_demo.h"
#include "saves/p_saveg.h"
#include "state/am_marks.h"
#include "state/d_state.h"
#include "state/g_hooks.h"
#include "menus/m_menu.h"
#include "render/r_sky.h"
#include "state/p_playerrec.h"
#include "world/p_ambient.h"
#include "world/p_hitscan.h"
#include "world/p_init.h"
#include "world/p_lights.h"
#include "world/p_map.h"
#include "world/p_maputl.h"
#include "world/p_scroll.h"
#include "world/p_setup.h"
#include "world/p_sight.h"
#include "world/p_spec.h"

namespace kvtest
{

namespace
{

// Loads a one-row level and, when asked, fills it with things, movers, switches, lights and
// automap marks and runs it, so that an archive has many kinds of record to carry. ArchiveText and
// LoadArchiveText take that state to text and back; Digest boils the play state down to one number
// for comparing, and LevelValues lists further values by name. All of it works on the game's
// globals, so a level must be loaded first and one is in play at a time.
constexpr int kThing = 1;
constexpr int kMonster = 2;

// One pair, ended by -1: texture 100 turns into 101 and back, which is why the pressed switches
// below wear 100.
int switch_pairs[] = {100, 101, -1};

// Sector widths of the row: room, door, lift, crusher, finished lift,
// scroller room, a second door, a rising floor and an elevator.
constexpr int widths[] = {256, 64, 64, 64, 64, 128, 64, 64, 64};

// Each entry pairs with the width of the same index, so row and widths must keep the same length:
// SaveLevelMap makes sectors from one and walls from the other.
struct RowSector
{
    int16_t floor, ceiling, tag;
};
// The ceiling at 1000 and the floor at 1200 give the second door and the elevator a long way to
// go, so they are still moving after the last 200 tics.
constexpr RowSector row[] = {{0, 128, 0}, {0, 0, 1},    {64, 128, 2}, {0, 128, 3},      {32, 128, 4},
                             {0, 128, 0}, {0, 1000, 5}, {0, 128, 6},  {1200, 1300, 7}};

// The monsters' states: looking for a player, then chasing it.
constexpr int kLookState = 800;
constexpr int kChaseState = 801;
// The player's weapon, ready to fire, and its flash.
constexpr int kReadyState = 802;
constexpr int kFlashState = 803;

line_t Tagged(int tag)
{
    line_t line = lines[0];
    line.tag = static_cast<int16_t>(tag);
    return line;
}

uint64_t Mix(uint64_t h, uint64_t v)
{
    h ^= v + 0x9E3779B97F4A7C15ull + (h << 6) + (h >> 2);
    return h * 0x100000001B3ull;
}

} // namespace

void BuildTagChains()
{
    // All links are emptied before any is set, since a bucket's head may lie in a sector later in
    // the array.
    for (int i = 0; i < numsectors; ++i)
    {
        sectors[i].tag_chain_head = sectors[i].tag_chain_next = -1;
    }
    for (int i = 0; i < numsectors; ++i)
    {
        // The unsigned step keeps a negative tag's bucket in range: with 9 sectors, tag -1 is
        // 4294967295 and lands in bucket 3, where a signed remainder would give -1.
        const uint32_t bucket = static_cast<uint32_t>(static_cast<int32_t>(sectors[i].tag)) % uint32_t(numsectors);
        int32_t *link = &sectors[bucket].tag_chain_head;
        // Walks to the chain's end so that sectors stay in rising order: with the fixture's tags,
        // bucket 0 leads to sector 0 and then 5.
        while (*link >= 0)
        {
            link = &sectors[*link].tag_chain_next;
        }
        *link = i;
    }
}

MapData SaveLevelMap()
{
    MapData map;
    for (const RowSector &s : row)
    {
        MapSector sector;
        sector.floor = s.floor;
        sector.ceiling = s.ceiling;
        sector.tag = s.tag;
        map.AddSector(sector);
    }
    const int n = static_cast<int>(std::size(widths));
    // Added first, so this west wall is lines[0], which Tagged copies and the wall scroller uses.
    map.AddWall(0, 0, 0, 128, 0);
    int x0 = 0;
    for (int i = 0; i < n; ++i)
    {
        const int x1 = x0 + widths[i];
        // Top walls run east and bottom walls west, which keeps the sector on the right-hand side
        // of each, the front side in Doom's maps.
        map.AddWall(x0, 128, x1, 128, i);
        map.AddWall(x1, 0, x0, 0, i);
        if (i + 1 < n)
        {
            map.AddWall(x1, 128, x1, 0, i, i + 1);
        }
        x0 = x1;
    }
    map.AddWall(x0, 128, x0, 0, n - 1);
    map.AddThing(32, 64, 1);
    return map;
}

// Empties the lists that are kept in globals and would still refer to the level before;
// LoadSaveLevel calls it ahead of each new level.
void ClearLevelLists()
{
    P_ClearActiveCeilings();
    P_ClearActivePlats();
    memset(buttonlist, 0, sizeof(buttonlist));
    // Only the length drops to 0 and the storage is kept for reuse. A null array has no header to
    // write to, hence the check.
    if (dirty_lines)
    {
        array_ptr(static_cast<dirty_line_t *>(dirty_lines))->length = 0;
    }
    if (dirty_sides)
    {
        array_ptr(static_cast<dirty_side_t *>(dirty_sides))->length = 0;
    }
    markpointnum = 0;
}

// With populate false it stops at the bare level, its tables and random seed set, for a load to
// put its own records into; otherwise it adds state of many kinds and runs it on.
std::unique_ptr<TicHarness> LoadSaveLevel(bool populate)
{
    ClearLevelLists();
    auto h = std::make_unique<TicHarness>(SaveLevelMap());
    P_BuildSightLines();
    mobjinfo[kThing].flags = MF_SOLID | MF_SHOOTABLE;
    mobjinfo[kMonster].flags = MF_SOLID | MF_SHOOTABLE | MF_COUNTKILL;
    for (auto [state, action, tics] : {std::tuple{kLookState, ACT_Look, 2}, std::tuple{kChaseState, ACT_Chase, 2},
                                       std::tuple{kReadyState, ACT_WeaponReady, 1}, std::tuple{kFlashState, ACT_NULL, 3}})
    {
        // Starts from state 1 for the fields not set here, then makes the state follow itself, so
        // an actor repeats its action until something else moves it on.
        states[state] = states[1];
        states[state].action = action;
        states[state].tics = tics;
        states[state].nextstate = state;
    }
    mobjinfo[kMonster].spawnstate = kLookState;
    mobjinfo[kMonster].seestate = kChaseState;
    mobjinfo[kMonster].speed = 8;
    BuildTagChains();
    switchlist = switch_pairs;
    numswitches = 1;
    // A fixed seed makes each run draw the same random numbers, so two builds of the level can be
    // compared.
    P_SeedRandom(12345);
    if (!populate)
    {
        return h;
    }

    h->SpawnPlayer(64, 64, kThing);
    mobj_t *a = h->Spawn(120, 40, kMonster);
    mobj_t *b = h->Spawn(180, 90, kMonster);
    mobj_t *c = h->Spawn(200, 30, kThing);
    mobj_t *tagged = h->Spawn(560, 64, kThing);
    mobj_t *slider = h->Spawn(100, 100, kThing);
    slider->momx = 3 * FRACUNIT;
    slider->momy = -2 * FRACUNIT;
    P_SetCountedRef(&b->target, a);
    // Removed after b has counted a reference to it, so b is left with a target no longer in play.
    P_RemoveMobj(a);
    c->target = &dummy_mobj;
    tagged->tid = 200;
    // Links the thing by hand at the head of its tid's chain; tid_pprev holds the address of the
    // pointer that leads to it.
    mobj_t **head = &tidhash[200 % TIDHASHSIZE];
    tagged->tid_next = *head;
    tagged->tid_pprev = head;
    *head = tagged;

    // The door opens, the crusher stops in stasis, the first lift stops,
    // the second runs to its end and is freed.
    line_t door = Tagged(1), lift = Tagged(2), crusher = Tagged(3), finished = Tagged(4);
    EV_DoDoor(&door, DOOR_NORMAL);
    EV_DoCeiling(&crusher, CEIL_CRUSH_AND_RAISE);
    EV_DoPlat(&lift, PLAT_PERPETUAL_RAISE, 0);
    EV_DoPlat(&finished, PLAT_DOWN_WAIT_UP_STAY, 0);
    h->RunTics(4);
    EV_CeilingCrushStop(&crusher);
    EV_StopPlat(&lift);

    // A wall scroller on the room's west wall and an ambient emitter.
    Add_Scroller(FRACUNIT, 0, -1, lines[0].sidenum[0], 0);
    ambient_t *amb = AddThinker<ambient_t>(T_AmbientSoundAdapter);
    P_SetCountedRef(&amb->source, tagged);
    amb->origin = tagged;
    amb->ambient_data.mode = 1;
    amb->ambient_data.volume_scale = 64;
    amb->offset = 0.5f;
    amb->wait_tics = 30;

    // A once-only switch pressed, and a repeatable one with its timer.
    line_t *once = &lines[1];
    line_t *again = &lines[2];
    sides[once->sidenum[0]].midtexture = 100;
    sides[again->sidenum[0]].midtexture = 100;
    once->special = 7;   // S1 stairs
    again->special = 62; // SR lift
    P_ChangeSwitchTexture(once, 0);
    P_ChangeSwitchTexture(again, 1);

    if (!markpoints)
    {
        markpoints = static_cast<markpoint_t *>(Z_Malloc(16 * sizeof(markpoint_t), TAG_STATIC, nullptr));
        markpointnum_max = 16;
    }
    // Map position 64 is 64 << 16 in fixed point; shifted down by 4 it is 64 << 12, or 262144.
    markpoints[0] = {64 << 12, 64 << 12, 3};   // automap coordinates (map >> 4)
    markpoints[1] = {-1, 0, 0};
    markpointnum = 2;

    // Lights of each kind, a wind and an icy floor.
    P_SpawnLightFlash(&sectors[0]);
    P_SpawnStrobeFlash(&sectors[5], SLOWDARK, 0);
    P_SpawnGlowingLight(&sectors[7]);
    P_SpawnFireFlicker(&sectors[1]);
    pusher_t *wind = AddThinker<pusher_t>(T_PusherAdapter);
    wind->type = 2;
    wind->x_mag = 1;
    wind->magnitude = 1;
    // Sector 5, the scroller room, which spans x from 512 to 640 and so holds the tagged thing at
    // 560.
    wind->affectee = 5;
    friction_t *ice = AddThinker<friction_t>(T_FrictionAdapter);
    ice->friction = 0xF900;
    ice->movefactor = 0x400;
    ice->affectee = 5;

    // Player 0 has the strength power and a weapon ready to fire.
    players[0].powers[pw_strength] = 1;
    // With no weapon pending, the ready action leaves the weapon up instead of starting to lower
    // it.
    players[0].pendingweapon = WP_NOCHANGE;
    P_SetPspritePtr(&players[0], PSPRITE_WEAPON, kReadyState);
    P_SetPspritePtr(&players[0], PSPRITE_FLASH, kFlashState);

    // Movers still on their way when the game is saved: a closing door, a
    // rising floor and a descending elevator.
    line_t door2 = Tagged(5), floor = Tagged(6), elevator = Tagged(7);
    EV_DoDoor(&door2, DOOR_CLOSE);
    EV_DoFloor(&floor, FLOOR_RAISE_512);
    EV_DoElevator(&elevator, ELEV_DOWN);

    // Long enough for the finished lift to go down, wait, rise and be freed.
    h->RunTics(200);
    return h;
}

std::string ArchiveText()
{
    json_mut_doc_t *doc = JS_NewDocument();
    P_ArchiveKeyframe(doc, JS_DocumentRoot(doc));
    size_t length = 0;
    char *text = JS_WriteDocument(doc, &length);
    JS_FreeDocument(doc);
    std::string out(text, length);
    free(text);
    return out;
}

// An empty result means the archive was loaded; text that does not parse gives a fixed word, and a
// refused archive the loader's own message.
std::string LoadArchiveText(const std::string &text)
{
    json_t *root = JS_OpenString(text.c_str(), text.size());
    if (!root)
    {
        return "unreadable";
    }
    char error[256];
    const bool ok = P_UnArchiveKeyframe(root, error, sizeof(error));
    JS_CloseOptions(-1);
    return ok ? std::string() : std::string(error);
}

// Gives 0 also when no record has the class, so the caller must know that there is one.
size_t FirstOfClass(JsonNode &root, int kind)
{
    for (size_t i = 0; i < root["thinkers"].elements.size(); ++i)
    {
        if (root["thinkers"][i]["class"].integer == kind)
        {
            return i;
        }
    }
    return 0;
}

namespace
{

// The play digest; shared: without what each machine has for its own
// screen (its visual-only things, the random class of its own).
uint64_t Digest(std::vector<uint64_t> *parts, bool shared)
{
    // h runs on through the sections and parts takes its value after each, nine in all, so the
    // first part that differs between two digests shows the section at fault: thinkers, sectors,
    // lines, sides, dirty lists, players, random numbers, tid chains, buttons.
    uint64_t h = 14695981039346656037ull;
    for (thinker_t *th = thinkercap.next; th && th != &thinkercap; th = th->next)
    {
        // The place in thinker_kinds stands for the function, whose address says nothing outside
        // this process; an unknown function ends at NUMTHINKERKINDS.
        int kind = 0;
        while (kind < NUMTHINKERKINDS && thinker_kinds[kind] != th->function)
        {
            ++kind;
        }
        // A stopped lift or crusher (no function, still on its active list)
        // counts as its moving kind: a load gives it that function back.
        for (const platlist_t *node = activeplats; kind == NUMTHINKERKINDS && node; node = node->next)
        {
            // 8 here and 2 below are the places of the moving lift and crusher in thinker_kinds
            // and must follow its order.
            kind = &node->plat->thinker == th ? 8 : kind;
        }
        for (const ceilinglist_t *node = activeceilings; kind == NUMTHINKERKINDS && node; node = node->next)
        {
            kind = &node->ceiling->thinker == th ? 2 : kind;
        }
        if (shared && kind <= 1 && reinterpret_cast<const mobj_t *>(th)->isvisual)
        {
            continue;
        }
        h = Mix(h, static_cast<uint64_t>(kind));
        h = Mix(h, static_cast<uint64_t>(th->references));
        if (kind <= 1)
        {
            const mobj_t *mo = reinterpret_cast<const mobj_t *>(th);
            // Pointers go in as 1 or 0 and the state as an index, since a reloaded level may have
            // its things at other addresses.
            const int32_t values[] = {mo->x,     mo->y,     mo->z,      static_cast<int32_t>(mo->angle),
                                      mo->momx,  mo->momy,  mo->momz,   mo->floorz,
                                      mo->ceilingz, mo->health, mo->tics, static_cast<int32_t>(mo->flags),
                                      mo->type,  mo->tid,   mo->target ? 1 : 0,
                                      mo->state ? static_cast<int32_t>(mo->state - states) : -1};
            for (int32_t v : values)
            {
                h = Mix(h, static_cast<uint32_t>(v));
            }
        }
    }
    if (parts)
    {
        parts->push_back(h);
    }
    for (int i = 0; i < numsectors; ++i)
    {
        const sector_t &s = sectors[i];
        const int32_t values[] = {s.floorheight, s.ceilingheight, s.lightlevel, s.special,
                                  s.floordata ? 1 : 0, s.ceilingdata ? 1 : 0};
        for (int32_t v : values)
        {
            h = Mix(h, static_cast<uint32_t>(v));
        }
    }
    if (parts)
    {
        parts->push_back(h);
    }
    for (int i = 0; i < numlines; ++i)
    {
        h = Mix(h, static_cast<uint16_t>(lines[i].special));
        h = Mix(h, lines[i].flags);
        h = Mix(h, static_cast<uint32_t>(lines[i].dirty));
    }
    if (parts)
    {
        parts->push_back(h);
    }
    for (int i = 0; i < numsides; ++i)
    {
        const side_t &s = sides[i];
        const int32_t values[] = {s.textureoffset, s.rowoffset, s.toptexture, s.midtexture, s.bottomtexture, s.dirty};
        for (int32_t v : values)
        {
            h = Mix(h, static_cast<uint32_t>(v));
        }
    }
    if (parts)
    {
        parts->push_back(h);
    }
    const dirty_line_t *dl = static_cast<const dirty_line_t *>(dirty_lines);
    for (int i = 0; i < array_size(dl); ++i)
    {
        h = Mix(Mix(h, static_cast<uint32_t>(dl[i].line)), static_cast<uint16_t>(dl[i].special));
    }
    const dirty_side_t *ds = static_cast<const dirty_side_t *>(dirty_sides);
    for (int i = 0; i < array_size(ds); ++i)
    {
        const int32_t values[] = {ds[i].side, ds[i].textureoffset, ds[i].rowoffset, ds[i].toptexture,
                                  ds[i].bottomtexture, ds[i].midtexture};
        for (int32_t v : values)
        {
            h = Mix(h, static_cast<uint32_t>(v));
        }
    }
    if (parts)
    {
        parts->push_back(h);
    }
    for (int i = 0; i < MAXPLAYERS; ++i)
    {
        if (playeringame[i])
        {
            const player_t &p = players[i];
            const int32_t values[] = {p.viewz, p.health, p.armorpoints, p.readyweapon, p.mo ? p.mo->x : 0};
            for (int32_t v : values)
            {
                h = Mix(h, static_cast<uint32_t>(v));
            }
        }
    }
    if (parts)
    {
        parts->push_back(h);
    }
    for (int i = 0; i < NUMSAVEDSEEDS; ++i)
    {
        // Only the low 32 bits of a seed count, and the shared digest passes over the machine's
        // own class.
        h = shared && i == pr_own_index ? h : Mix(h, rng.seeds[i] & 0xFFFFFFFFu);
    }
    h = Mix(h, static_cast<uint32_t>(rng.rndindex));
    h = shared ? h : Mix(h, static_cast<uint32_t>(rng.prndindex));
    if (parts)
    {
        parts->push_back(h);
    }
    for (int i = 0; i < TIDHASHSIZE; ++i)
    {
        // A sum does not depend on the order of things within one chain, which a load may link
        // differently; the order of the chains still counts.
        uint64_t chain = 0;
        for (const mobj_t *mo = tidhash[i]; mo; mo = mo->tid_next)
        {
            chain += static_cast<uint32_t>(mo->x) ^ static_cast<uint32_t>(mo->tid);
        }
        h = Mix(h, chain);
    }
    if (parts)
    {
        parts->push_back(h);
    }
    for (const button_t &b : buttonlist)
    {
        h = Mix(Mix(h, static_cast<uint32_t>(b.btimer)), static_cast<uint32_t>(b.btexture));
    }
    if (parts)
    {
        parts->push_back(h);
    }
    return h;
}

} // namespace

uint64_t PlayDigest(std::vector<uint64_t> *parts)
{
    return Digest(parts, false);
}

uint64_t SharedPlayDigest()
{
    return Digest(nullptr, true);
}

std::vector<std::pair<std::string, int64_t>> LevelValues()
{
    std::vector<std::pair<std::string, int64_t>> values = {
        {"totalkills", totalkills},
        {"totalitems", totalitems},
        {"totalsecret", totalsecret},
        {"max_kill_requirement", max_kill_requirement},
        {"levelTimer", levelTimer},
        {"levelTimeCount", levelTimeCount},
        {"levelFragLimit", levelFragLimit},
        {"levelFragLimitCount", levelFragLimitCount},
        {"iquehead", iquehead},
        {"iquetail", iquetail},
        {"brain.easy", brain.easy},
        {"brain.targeton", brain.targeton},
        {"numbraintargets", numbraintargets},
        {"bodyqueslot", bodyqueslot},
        {"wrndindex", wrndindex},
        {"w2rndindex", w2rndindex},
        {"splat_index", splat_index},
    };
    const auto add = [&](const std::string &name, int64_t value) { values.emplace_back(name, value); };
    // The queue is a ring, empty when tail and head meet. The mask wraps the index: with a size of
    // 128, a tail of 126 and a head of 1 visit 126, 127 and 0.
    for (int i = iquetail; i != iquehead; i = (i + 1) & (ITEMQUESIZE - 1))
    {
        const std::string at = "itemrespawnque[" + std::to_string(i) + "].";
        add(at + "x", itemrespawnque[i].x);
        add(at + "y", itemrespawnque[i].y);
        add(at + "type", itemrespawnque[i].type);
        add(at + "time", itemrespawntime[i]);
    }
    for (const button_t &b : buttonlist)
    {
        const std::string at = "buttonlist[" + std::to_string(&b - buttonlist) + "].";
        add(at + "line", b.line ? b.line - lines : -1);
        add(at + "where", b.where);
        add(at + "btexture", b.btexture);
        add(at + "btimer", b.btimer);
    }
    for (int i = 0; i < numbraintargets; ++i)
    {
        add("braintargets[" + std::to_string(i) + "].x", braintargets[i]->x);
        add("braintargets[" + std::to_string(i) + "].y", braintargets[i]->y);
    }
    for (int i = 0; i < numsectors; ++i)
    {
        const sector_t &s = sectors[i];
        const std::string at = "sectors[" + std::to_string(i) + "].";
        add(at + "stairlock", s.stairlock);
        add(at + "prevsec", s.prevsec);
        add(at + "nextsec", s.nextsec);
        add(at + "oldspecial", s.oldspecial);
    }
    for (int i = 0; i < array_size(levelskies); ++i)
    {
        const sky_t &sky = levelskies[i];
        const std::string at = "levelskies[" + std::to_string(i) + "].";
        add(at + "x_offset", sky.skytex.x_offset);
        add(at + "y_offset", sky.skytex.y_offset);
        add(at + "foreground.x_offset", sky.foreground.x_offset);
        add(at + "fire_countdown", sky.fire_countdown);
    }
    return values;
}

namespace
{
// The hooks capture nothing and reach the caller's level and count through these, so both must
// outlive the hooks' use.
std::unique_ptr<TicHarness> *loads_level;
int *loads_titles;
} // namespace

// Starts play on the populated level, while a later load that asks for a new level gets the bare
// one.
void StartSaveLevelForLoads(std::unique_ptr<TicHarness> *level, int *titles)
{
    loads_level = level;
    loads_titles = titles;
    *titles = 0;
    frame_hooks.set_music_cheat = [](int) {};
    frame_hooks.save_finished = []() {};
    frame_hooks.start_title = []() { ++*loads_titles; };
    frame_hooks.init_new = [](int, int, int) {
        // The old level goes first; otherwise it would be torn down only after the new one had
        // been built over the same globals.
        loads_level->reset();
        *loads_level = LoadSaveLevel(false);
        // The bare level spawns no player, so player 0 is marked as present by hand.
        playeringame[0] = 1;
    };
    *level = LoadSaveLevel();
    gamestate = GAMESTATE_LEVEL;
    gameaction = GAMEACTION_NONE;
    menuactive = 0;
    messageString = nullptr;
}

} // namespace kvtest
