// The crowded level (see the header).

#include "support/crowded_level.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "actors/p_inter.h"
#include "actors/p_mobj.h"
#include "actors/p_pspr.h"
#include "core/m_random.h"
#include "core/z_zone.h"
#include "saves/g_demo.h"
#include "saves/g_save.h"
#include "state/am_marks.h"
#include "state/d_state.h"
#include "state/g_hooks.h"
#include "world/p_ambient.h"
#include "world/p_init.h"
#include "world/p_levelsvc.h"
#include "world/p_maputl.h"
#include "world/p_scroll.h"
#include "world/p_sight.h"
#include "world/p_spec.h"
#include "support/save_game.h"
#include "support/save_level.h"
#include "support/test_env.h"

namespace kvtest
{

namespace
{

// The field of mover sectors: squares of ISLAND units, one every PITCH
// units, on the floor of the room (floor 0, ceiling 256); the things stand
// in the open part of the room east of the field.
constexpr int ISLAND = 64;
constexpr int PITCH = 128;
constexpr int ROOM_CEILING = 256;
constexpr int OPEN_WIDTH = 2048;
constexpr int THING_PITCH = 96;
constexpr int THING_COLUMNS = OPEN_WIDTH / THING_PITCH - 1;

// The groups of the field, each of per_kind squares, and what starts on
// them.  A group's squares take its types in turn, each type under a tag
// of its own; the first type of the ceilings and of the lifts is stopped
// after a few tics (in stasis).
enum Group
{
    CEILINGS,
    DOORS,
    FLOORS,
    LIFTS,
    ELEVATORS,
    // Movers that reach their end on the last tic: each moves its plane to
    // its goal in one tic and ends in the next (a lift, at half the speed,
    // in the next two), so they start two or three tics before the save.
    ENDING_CEILINGS,
    ENDING_DOORS,
    ENDING_FLOORS,
    ENDING_LIFTS,
    ENDING_ELEVATORS,
    NUM_GROUPS
};

struct GroupRow
{
    int floor, ceiling;
    std::vector<int> types;
    int light;   // sector special of its squares: the lights of each kind
};

const GroupRow group_rows[NUM_GROUPS] = {
    {64, 192, {CEIL_CRUSH_AND_RAISE, CEIL_LOWER_TO_FLOOR, CEIL_RAISE_TO_HIGHEST, CEIL_LOWER_AND_CRUSH,
               CEIL_FAST_CRUSH_AND_RAISE, CEIL_SILENT_CRUSH_AND_RAISE}, 1},
    {64, 192, {DOOR_NORMAL, DOOR_CLOSE_WAIT_OPEN, DOOR_CLOSE, DOOR_BLAZE_RAISE, DOOR_OPEN}, 2},
    {64, 192, {FLOOR_LOWER, FLOOR_LOWER_TO_LOWEST, FLOOR_RAISE, FLOOR_RAISE_24, FLOOR_RAISE_CRUSH,
               FLOOR_RAISE_512}, 8},
    {64, 192, {PLAT_PERPETUAL_RAISE, PLAT_DOWN_WAIT_UP_STAY, PLAT_BLAZE_DWUS, PLAT_RAISE_AND_CHANGE,
               PLAT_TOGGLE_UP_DOWN}, 17},
    {64, 192, {ELEV_DOWN, ELEV_CURRENT}, 3},
    {64, 65, {CEIL_LOWER_TO_FLOOR}, 0},
    {64, 72, {DOOR_BLAZE_CLOSE}, 0},
    {1, 128, {FLOOR_LOWER_TO_LOWEST}, 0},
    {-1, 128, {PLAT_RAISE_TO_NEAREST_AND_CHANGE}, 0},
    {4, 132, {ELEV_DOWN}, 0},
};

// Every 5th door square starts as a door that closes in 30 seconds or one
// that opens in 5 minutes (sector specials 10 and 14).
constexpr int TIMED_DOORS = 5;

// Switch textures of the level: one pair.
int switch_pair[] = {100, 101, -1};

int Tag(int group, int type)
{
    return 1 + group * 16 + type;
}

struct Square
{
    int sector;
    int first_line;   // its four lines follow; the first one faces the room
};

struct Field
{
    MapData map;
    std::vector<std::vector<Square>> groups = std::vector<std::vector<Square>>(NUM_GROUPS);
    int open_x = 0, open_y = 0;   // where the player stands; the things east of it
};

Field CrowdedMap(int things, int per_kind)
{
    // The player, the things, the removed monsters with the items that
    // name them and the thing in the last row.
    const int standing = 1 + things + 2 * per_kind + 1;
    Field f;
    MapSector room;
    room.ceiling = ROOM_CEILING;
    const int r = f.map.AddSector(room);
    const int squares = NUM_GROUPS * per_kind;
    const int columns = std::max(1, static_cast<int>(std::ceil(std::sqrt(squares))));
    const int rows = (squares + columns - 1) / columns;
    const int field_width = columns * PITCH;
    f.open_x = field_width + PITCH;
    const int thing_rows = (standing + THING_COLUMNS - 1) / THING_COLUMNS + 1;
    f.open_y = PITCH;
    const int width = f.open_x + OPEN_WIDTH, height = std::max(rows * PITCH, thing_rows * THING_PITCH) + 2 * PITCH;
    f.map.AddRoom(r, {{0, 0}, {0, height}, {width, height}, {width, 0}});

    for (int g = 0, n = 0; g < NUM_GROUPS; ++g)
    {
        const GroupRow &row = group_rows[g];
        for (int k = 0; k < per_kind; ++k, ++n)
        {
            const int type = k % static_cast<int>(row.types.size());
            MapSector sector;
            sector.floor = static_cast<int16_t>(row.floor);
            sector.ceiling = static_cast<int16_t>(row.ceiling);
            sector.tag = static_cast<int16_t>(Tag(g, type));
            sector.special = static_cast<int16_t>(row.light);
            if (g == DOORS && k % TIMED_DOORS == TIMED_DOORS - 1)
            {
                sector.special = static_cast<int16_t>(k % 2 ? 10 : 14);
            }
            const int s = f.map.AddSector(sector);
            const int x0 = PITCH / 2 + (n % columns) * PITCH, y0 = PITCH / 2 + (n / columns) * PITCH;
            const int x1 = x0 + ISLAND, y1 = y0 + ISLAND;
            // The first line faces the room: a mover's model sector.
            const int first = f.map.AddWall(x0, y0, x1, y0, r, s);
            f.map.lines[static_cast<size_t>(first)].tag = sector.tag;
            f.map.AddWall(x0, y0, x0, y1, s, r);
            f.map.AddWall(x0, y1, x1, y1, s, r);
            f.map.AddWall(x1, y1, x1, y0, s, r);
            f.groups[static_cast<size_t>(g)].push_back({s, first});
        }
    }
    // Level-start specials on the squares' other lines: wall scrollers on
    // per_kind squares, and per type of the groups below a scroller of
    // their flats (ceilings, floors, things carried) or a wind.
    for (int n = 0, g = 0; g < NUM_GROUPS && n < per_kind; ++g)
    {
        for (const Square &sq : f.groups[static_cast<size_t>(g)])
        {
            if (n++ < per_kind)
            {
                f.map.lines[static_cast<size_t>(sq.first_line + 1)].special = 48;
            }
        }
    }
    const struct
    {
        Group group;
        int special;
    } tagged[] = {{CEILINGS, 250}, {FLOORS, 251}, {LIFTS, 252}, {DOORS, 224}};
    for (const auto &t : tagged)
    {
        const std::vector<Square> &group = f.groups[t.group];
        for (size_t type = 0; type < group_rows[t.group].types.size() && type < group.size(); ++type)
        {
            MapLine &line = f.map.lines[static_cast<size_t>(group[type].first_line + 2)];
            line.special = static_cast<int16_t>(t.special);
            line.tag = static_cast<int16_t>(Tag(t.group, static_cast<int>(type)));
        }
    }
    f.map.AddThing(f.open_x, f.open_y, 1);
    return f;
}

// Starts every type of the group on its squares.
void StartGroup(const Field &f, Group g)
{
    const std::vector<Square> &squares = f.groups[g];
    const GroupRow &row = group_rows[g];
    for (size_t type = 0; type < row.types.size() && type < squares.size(); ++type)
    {
        line_t *line = &lines[squares[type].first_line];
        const int t = row.types[type];
        switch (g)
        {
            case CEILINGS:
            case ENDING_CEILINGS: EV_DoCeiling(line, t); break;
            case DOORS:
            case ENDING_DOORS: EV_DoDoor(line, t); break;
            case FLOORS:
            case ENDING_FLOORS: EV_DoFloor(line, t); break;
            case LIFTS:
            case ENDING_LIFTS: EV_DoPlat(line, t, 24); break;
            default: EV_DoElevator(line, t); break;
        }
    }
}

// The thing types in the order the level spawns them: monsters, missiles,
// then the rest (the player's type aside).
std::vector<int> TypesInTurn()
{
    std::vector<int> monsters, missiles, rest;
    for (int t = 1; t < num_mobj_types; ++t)
    {
        const uint32_t flags = mobjinfo[t].flags;
        const bool monster = (flags & MF_COUNTKILL) != 0 || t == MT_LostSoul;
        (monster ? monsters : (flags & MF_MISSILE) != 0 ? missiles : rest).push_back(t);
    }
    monsters.insert(monsters.end(), missiles.begin(), missiles.end());
    monsters.insert(monsters.end(), rest.begin(), rest.end());
    return monsters;
}

// Runs tics as the game does between its own calls into the world: the
// movement check's thing (left by the spawns and starts made here) is
// cleared first.
void RunTics(TicHarness &harness, int tics)
{
    tmthing = nullptr;
    harness.RunTics(tics);
}

} // namespace

CrowdedLevel::CrowdedLevel(int things, int per_kind) : saved_demo_version_(demo_version)
{
    // A game of the newest compatibility level: its winds and carrying
    // scrollers start with the level.
    demo_version = 221;
    ClearLevelLists();
    const Field f = CrowdedMap(things, per_kind);
    harness = std::make_unique<TicHarness>(f.map, TicHarness::TablesInPlace{});
    P_BuildSightLines();
    // Lights, door timers, scrollers and winds, as a level start makes them.
    P_SpawnSpecials();
    switchlist = switch_pair;
    numswitches = 1;

    mobj_t *player = harness->SpawnPlayer(f.open_x, f.open_y, MT_VarkPlayer);
    player_t &p = players[0];
    p.weaponowned[WP_FIST] = p.weaponowned[WP_PISTOL] = 1;
    p.ammo[AMMO_CLIP] = 50;
    p.maxammo[AMMO_CLIP] = 200;
    p.readyweapon = p.pendingweapon = WP_PISTOL;
    P_BringUpWeapon(&p);

    // The things stand in rows east of the player.
    int placed = 1;
    const auto spawn = [&](int type) {
        const int x = f.open_x + THING_PITCH * (placed % THING_COLUMNS);
        const int y = f.open_y + THING_PITCH * (placed / THING_COLUMNS);
        ++placed;
        return harness->Spawn(x, y, type);
    };
    const std::vector<int> types = TypesInTurn();
    std::vector<mobj_t *> monsters;
    for (int i = 0; i < things; ++i)
    {
        const int type = types[static_cast<size_t>(i) % types.size()];
        const mobjinfo_t &info = mobjinfo[type];
        if (info.flags & MF_MISSILE)
        {
            // Fired at the player by a monster, or from a thing of its own.
            mobj_t *source = monsters.empty() ? spawn(MT_ZombieMan) : monsters[static_cast<size_t>(i) % monsters.size()];
            P_SpawnMissile(source, player, type);
            continue;
        }
        mobj_t *mo = spawn(type);
        if (info.flags & MF_COUNTKILL || type == MT_LostSoul)
        {
            monsters.push_back(mo);
            if (monsters.size() % 4 == 0)
            {
                mo->flags |= MF_FRIEND;
                P_RelinkThinkerClass(&mo->thinker);
            }
            else
            {
                P_SetCountedRef(&mo->target, player);
                if (info.seestate > 0)
                {
                    P_SetMobjState(mo, info.seestate);
                }
            }
        }
        if (i % 7 == 0)
        {
            P_LinkTid(mo, 100 + i);
        }
    }
    // A thing in the last row of the state table.
    P_SetMobjState(spawn(MT_TechLamp), num_states - 1);

    // Monsters that are removed at the end while items still name them.
    std::vector<mobj_t *> removed, holders;
    for (int i = 0; i < per_kind; ++i)
    {
        removed.push_back(spawn(types[static_cast<size_t>(i) % types.size()]));
        holders.push_back(spawn(MT_HealthBonus));
    }

    // What only a level start makes: icy floors, ambient emitters beside
    // the things, and the floor and ceiling scrollers of text maps.
    const std::vector<Square> &squares = f.groups[CEILINGS];
    for (int i = 0; i < per_kind; ++i)
    {
        const int sector = squares[static_cast<size_t>(i) % squares.size()].sector;
        friction_t *ice = AddThinker<friction_t>(T_FrictionAdapter);
        ice->friction = 0xF900;
        ice->movefactor = 0x400;
        ice->affectee = sector;
        ambient_t *amb = AddThinker<ambient_t>(T_AmbientSoundAdapter);
        mobj_t *source = holders[static_cast<size_t>(i)];
        P_SetCountedRef(&amb->source, source);
        amb->origin = source;
        amb->ambient_data.mode = i % 3;
        amb->ambient_data.volume_scale = 0.5f;
        amb->wait_tics = 30 + i;
        amb->recheck_tics = AMBIENT_RECHECK_TICS;
        for (void (*function)(thinker_t *) : {T_ParamScrollFloorAdapter, T_ParamScrollCeilingAdapter})
        {
            scroller_t *s = AddThinker<scroller_t>(function);
            s->dx = FRACUNIT;
            s->dy = -FRACUNIT / 2;
            s->affectee = sector;
            s->control = -1;
            s->type = 1 | 2;
        }
    }

    // The movers, some of them stopped after a few tics.
    for (Group g : {CEILINGS, DOORS, FLOORS, LIFTS, ELEVATORS})
    {
        StartGroup(f, g);
    }
    RunTics(*harness, 4);
    EV_CeilingCrushStop(&lines[f.groups[CEILINGS][0].first_line]);
    EV_StopPlat(&lines[f.groups[LIFTS][0].first_line]);
    // Switches pressed: their timers run.
    for (size_t i = 0; i < squares.size() && i < 4; ++i)
    {
        line_t *line = &lines[squares[i].first_line + 3];
        sides[line->sidenum[0]].midtexture = static_cast<int16_t>(switch_pair[0]);
        P_ChangeSwitchTexture(line, 1);
    }
    if (!markpoints)
    {
        markpoints = static_cast<markpoint_t *>(Z_Malloc(16 * sizeof(markpoint_t), TAG_STATIC, nullptr));
        markpointnum_max = 16;
    }
    markpoints[0] = {f.open_x << 12, f.open_y << 12, 1};   // automap coordinates (map >> 4)
    markpoints[1] = {PITCH << 12, PITCH << 12, 2};
    markpointnum = 2;
    RunTics(*harness, 8);

    StartGroup(f, ENDING_LIFTS);
    RunTics(*harness, 1);
    for (Group g : {ENDING_CEILINGS, ENDING_DOORS, ENDING_FLOORS, ENDING_ELEVATORS})
    {
        StartGroup(f, g);
    }
    for (size_t i = 0; i < removed.size(); ++i)
    {
        P_SetCountedRef(&holders[i]->target, removed[i]);
        P_RemoveMobj(removed[i]);
    }
    RunTics(*harness, 2);
}

CrowdedLevel::~CrowdedLevel()
{
    harness.reset();
    ClearLevelLists();
    demo_version = saved_demo_version_;
}

std::vector<uint8_t> CrowdedLevel::Save()
{
    TempDir dir;
    SaveHooks hooks(dir.path);
    frame_hooks.save_finished = []() {};
    const std::string path = dir.File("kestsav0.dsg");
    std::vector<char> name(path.begin(), path.end());
    name.push_back('\0');
    DoSaveGame(name.data());
    G_WaitForSaves();
    return ReadFile(path);
}

} // namespace kvtest
