// The scripted-tic harness: a map-builder level loaded by the engine and
// things stepped through the movement code one tic at a time.

#include "support/tic_harness.h"

#include <algorithm>
#include <cstring>

#include "core/i_system.h"
#include "core/w_wad.h"
#include "core/z_zone.h"
#include "actors/p_player.h"
#include "actors/p_pspr.h"
#include "actors/p_ticcost.h"
#include "state/d_state.h"
#include "render/r_geom.h"
#include "support/lump_directory.h"
#include "support/map_loader.h"
#include "world/p_map.h"
#include "world/p_maputl.h"
#include "world/p_setup.h"
#include "frame/g_level.h"

namespace kvtest
{

// Things find their subsector by the renderer's node walk: this reference
// (kept, having external linkage) links the module that holds it in ahead
// of the do-nothing stand-in.
angle_t (*link_node_walk)(fixed_t, fixed_t) = R_PointToAngle;

TicHarness::TicHarness(const MapData &map, int numstates, int numtypes) : TicHarness(map, TablesInPlace{})
{
    tables = std::make_unique<PlayTables>(numstates, numtypes);
}

TicHarness::TicHarness(const MapData &map, TablesInPlace, const MapLumpOptions &options)
    : saved_leveltime_(leveltime)
{
    ResetPlayState();
    // The play simulation reads no textures or flats: the level goes in
    // without them, and the loader's look-ups stay quiet.
    MapData bare = map;
    for (MapSide &side : bare.sides)
    {
        side.top = side.bottom = side.mid = "-";
    }
    const print_level_t saved_verbosity = verbosity;
    verbosity = PRINT_ERROR;
    LoadLevel(dir.File("tics.wad"), bare, options);
    verbosity = saved_verbosity;
    P_InitThinkers();
    // As level set-up leaves them: no cut shown.
    P_ResetTicBudgetLevel();
    leveltime = 0;
}

TicHarness::~TicHarness()
{
    ResetPlayState();
    tables.reset();
    W_ResetDirectory();
    Z_FreeTag(TAG_LEVEL);
    tmthing = nullptr;
    leveltime = saved_leveltime_;
}

mobj_t *TicHarness::Spawn(int x, int y, int type, fixed_t z)
{
    return P_SpawnMobj(x * FRACUNIT, y * FRACUNIT, z, type);
}

mobj_t *TicHarness::SpawnPlayer(int x, int y, int type)
{
    mobj_t *mo = Spawn(x, y, type);
    player_t *player = &players[0];
    memset(player, 0, sizeof(*player));
    player->mo = mo;
    player->health = 100;
    player->playerstate = PLAYER_LIVE;
    mo->player = player;
    playeringame[0] = 1;
    return mo;
}

mobj_t *TicHarness::SpawnArmedPlayer(int x, int y)
{
    mobj_t *mo = SpawnPlayer(x, y, MT_VarkPlayer);
    G_PlayerReborn(0);
    players[0].mo = mo;
    mo->player = &players[0];
    mo->health = players[0].health;
    players[0].readyweapon = players[0].pendingweapon = WP_PISTOL;
    P_BringUpWeapon(&players[0]);
    gamestate = GAMESTATE_LEVEL;
    gameaction = GAMEACTION_NONE;
    tmthing = nullptr;
    return mo;
}

int TicHarness::Step(mobj_t *mo, int tics, int dropoff)
{
    int moved = 0;
    for (int i = 0; i < tics; ++i, ++leveltime)
    {
        if (mo->momx == 0 && mo->momy == 0)
        {
            continue;
        }
        const fixed_t x = static_cast<fixed_t>(static_cast<uint32_t>(mo->x) + static_cast<uint32_t>(mo->momx));
        const fixed_t y = static_cast<fixed_t>(static_cast<uint32_t>(mo->y) + static_cast<uint32_t>(mo->momy));
        if (!P_TryMove(mo, x, y, dropoff))
        {
            mo->momx = mo->momy = 0;
            continue;
        }
        // Things walked off a ledge land on their new floor.
        if (!(mo->flags & MF_NOGRAVITY) && mo->z > mo->floorz)
        {
            mo->z = mo->floorz;
        }
        if (mo->z < mo->floorz)
        {
            mo->z = mo->floorz;
        }
        ++moved;
    }
    return moved;
}

void TicHarness::RunTics(int tics)
{
    for (int i = 0; i < tics; ++i)
    {
        P_Ticker();
    }
}

void SpendTicOnARunaway(int64_t left)
{
    for (int64_t i = 0; i <= P_ALLOWANCE[P_COUNT_ENTRIES]; ++i)
    {
        P_TicCount(P_COUNT_ENTRIES);
    }
    P_TicCost(std::max<int64_t>(P_TicBudget() - P_TicBudgetSpent() - left, 0));
}

bool TicHarness::MoveFloor(int sector, fixed_t height, int crunch)
{
    sectors[sector].floorheight = height;
    return P_CheckSector(&sectors[sector], crunch);
}

bool TicHarness::MoveCeiling(int sector, fixed_t height, int crunch)
{
    sectors[sector].ceilingheight = height;
    return P_CheckSector(&sectors[sector], crunch);
}

} // namespace kvtest
