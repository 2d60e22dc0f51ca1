// The chase scene: see chase_scene.h.
#include "support/chase_scene.h"

#include <cstring>

#include "actors/p_actions.h"
#include "actors/p_enemy.h"
#include "core/m_random.h"
#include "world/p_levelsvc.h"
#include "world/p_maputl.h"

namespace kvtest
{

namespace
{

// Builds the grid, puts the player near its middle and gives each monster its see state and the
// player as target, so that the chase is on from the first tic. Tic then runs the harness and
// steps the monsters in the order they were spawned, and StateChecksum reads them in that same
// order. The global player slot is borrowed for the scene's lifetime and handed back by the
// destructor.
constexpr int kPlayer = 1;
constexpr int kChaser = 2;
constexpr int kSeeState = 2;

} // namespace

ChaseScene::ChaseScene(int size, int count) : harness(GridMap("MAP01", size, size, 128, true))
{
    P_SpawnSpecials(); // the tag chains, as level set-up builds them
    // Both copies must be taken before slot 0 is wiped and marked in game below.
    saved_player_ = players[0];
    memcpy(saved_ingame_, playeringame, sizeof(saved_ingame_));

    mobjinfo[kPlayer].flags = MF_SOLID | MF_SHOOTABLE | MF_FRIEND;
    mobjinfo_t &info = mobjinfo[kChaser];
    info.flags = MF_SOLID | MF_SHOOTABLE | MF_COUNTKILL;
    info.seestate = kSeeState;
    info.spawnstate = 1;
    info.speed = 8;
    info.radius = 20 * FRACUNIT;

    const int middle = size / 2;
    player = harness.Spawn(middle * 128 + 24, middle * 128 + 24, kPlayer);
    memset(&players[0], 0, sizeof(players[0]));
    players[0].mo = player;
    players[0].health = 100;
    players[0].playerstate = PLAYER_LIVE;
    player->player = &players[0];
    playeringame[0] = 1;

    // Cells count along rows: with size 8, cell 10 is column 2, row 1. The player's cell is passed
    // over without counting, and a small grid runs out of cells before count is reached.
    for (int cell = 0; cell < size * size && (int)monsters.size() < count; cell += 5)
    {
        const int i = cell % size, j = cell / size;
        if (i == middle && j == middle)
        {
            continue;
        }
        mobj_t *mo = harness.Spawn(i * 128 + 24, j * 128 + 24, kChaser);
        P_SetMobjState(mo, kSeeState);
        P_SetCountedRef(&mo->target, player);
        monsters.push_back(mo);
    }
}

ChaseScene::~ChaseScene()
{
    // The harness is a member, so it is destroyed after this body and the monsters still exist
    // while their counted references are dropped.
    for (mobj_t *mo : monsters)
    {
        P_SetCountedRef(&mo->target, nullptr);
    }
    players[0] = saved_player_;
    memcpy(playeringame, saved_ingame_, sizeof(saved_ingame_));
}

void ChaseScene::Tic()
{
    harness.RunTics(1);
    for (mobj_t *mo : monsters)
    {
        A_Chase(mo);
    }
    tmthing = nullptr; // as the end of a tic leaves it
}

uint64_t ChaseScene::StateChecksum() const
{
    uint64_t h = 1469598103934665603ull;
    const auto mix = [&h](int64_t v) {
        h ^= (uint64_t)v;
        h *= 1099511628211ull;
    };
    for (const mobj_t *mo : monsters)
    {
        // Pointers enter as indices into their arrays, or -1 for null, because addresses can
        // differ between two runs that play the same.
        for (int64_t v : {(int64_t)mo->x, (int64_t)mo->y, (int64_t)mo->z, (int64_t)mo->momx, (int64_t)mo->momy,
                          (int64_t)mo->momz, (int64_t)mo->angle, (int64_t)mo->movedir, (int64_t)mo->movecount,
                          (int64_t)mo->reactiontime, (int64_t)mo->tics, (int64_t)mo->health,
                          (int64_t)(mo->state ? mo->state - states : -1), (int64_t)mo->floorz, (int64_t)mo->ceilingz,
                          (int64_t)(mo->subsector ? mo->subsector - subsectors : -1)})
        {
            mix(v);
        }
    }
    mix(rng.rndindex);
    mix(rng.prndindex);
    for (uint64_t seed : rng.seeds)
    {
        mix((int64_t)seed);
    }
    return h;
}

} // namespace kvtest
