// The walk over a sector's touching things (P_WalkTouchingThings, the
// crusher's and every mover's sector check): handed out in the order of a
// walk that marks each node and starts again from the head after every
// thing, however the handling of a thing changes the lists under it.  A
// reference copy of that restarting walk is kept here; scripted levels,
// a table of named ones and a sweep of generated ones, run under both and
// must hand out the same things and leave the same lists and marks; and a
// crusher's check of a crowd that dies, is removed and bleeds under it
// must leave the level as the check over the restarting walk leaves it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <deque>
#include <map>
#include <random>
#include <stdexcept>
#include <string>
#include <tuple>
#include <unordered_map>
#include <vector>

#include "actors/p_mobj.h"
#include "core/m_arena.h"
#include "state/d_state.h"
#include "state/g_optbind.h"
#include "support/map_builder.h"
#include "support/tic_harness.h"
#include "world/p_blockmap.h"
#include "world/p_map.h"
#include "world/p_maputl.h"
#include "world/p_setup.h"

namespace test_touching_walk
{

namespace
{

constexpr fixed_t U = FRACUNIT;

// The level is two 128-unit rooms side by side (TwoRooms): sector 0 (x 0
// to 128) and sector 1 (x 128 to 256).  A thing of radius 16 stands in one
// room or straddles the line between them.
enum Spot
{
    kRoom0,     // touches sector 0 only
    kStraddle,  // touches both
    kRoom1,     // touches sector 1 only
};

fixed_t SpotX(Spot spot, int id)
{
    switch (spot)
    {
        case kRoom0: return (32 + (id % 8) * 8) * U;
        case kStraddle: return 128 * U;
        case kRoom1: return (160 + (id % 8) * 8) * U;
    }
    return 0;
}

// What handling a thing does, the first time it is handled.
enum ActKind
{
    kRemove,   // unlinks thing `arg` and frees its nodes
    kSpawn,    // links thing `arg` (not yet placed) at its spot
    kMoveTo0,  // relinks thing `arg` inside room 0
    kMoveTo1,  // relinks thing `arg` inside room 1
    kRelink,   // unlinks and links thing `arg` where it stands
    kWalk,     // walks sector `arg`, nested in the walk under way
};

struct Act
{
    ActKind kind;
    int arg;
};

struct Thing
{
    Spot spot;
    bool placed_at_start;
    std::vector<Act> acts;
};

struct Script
{
    int walked_sector;
    std::vector<Thing> things;
};

kvtest::MapData TwoRooms()
{
    return kvtest::GridMap("MAP01", 2, 1, 128, false);
}

// The walk as the sector check first made it: unmark every node, then
// hand out the first unmarked node from the head, again and again.
void RestartingWalk(sector_t *sector, void (*func)(mobj_t *thing))
{
    for (msecnode_t *n = sector->touching_thinglist; n; n = n->m_snext)
    {
        n->visited = 0;
    }
    for (;;)
    {
        msecnode_t *n = sector->touching_thinglist;
        while (n && n->visited)
        {
            n = n->m_snext;
        }
        if (!n)
        {
            break;
        }
        n->visited = 1;
        func(n->m_thing);
    }
}

// The run under way: the script, its things, the walk under test and what
// it handed out.  Walk entries are thing ids; a nested walk of sector s is
// bracketed by -1 - s and -100.
struct Run
{
    const Script *script = nullptr;
    void (*walk)(sector_t *, void (*)(mobj_t *)) = nullptr;
    std::deque<mobj_t> store;
    std::vector<mobj_t *> by_id;
    std::unordered_map<const mobj_t *, int> id_of;
    std::vector<bool> acted;
    std::vector<int> log;
};

Run *run;

void Link(int id, fixed_t x)
{
    mobj_t *mo = run->by_id[static_cast<size_t>(id)];
    mo->x = x;
    mo->y = 64 * U;
    P_SetThingPosition(mo);
}

void Unlink(int id)
{
    P_UnsetThingPosition(run->by_id[static_cast<size_t>(id)]);
}

void Place(int id)
{
    run->store.push_back(mobj_t{});
    mobj_t *mo = &run->store.back();
    mo->radius = 16 * U;
    mo->type = 1;
    run->by_id[static_cast<size_t>(id)] = mo;
    run->id_of[mo] = id;
    Link(id, SpotX(run->script->things[static_cast<size_t>(id)].spot, id));
}

void Handle(mobj_t *mo);

void DoAct(const Act &act)
{
    const size_t i = static_cast<size_t>(act.arg);
    if (act.kind == kWalk)
    {
        run->log.push_back(-1 - act.arg);
        run->walk(&sectors[act.arg], Handle);
        run->log.push_back(-100);
        return;
    }
    if (act.kind == kSpawn)
    {
        if (!run->by_id[i])
        {
            Place(act.arg);
        }
        return;
    }
    mobj_t *mo = run->by_id[i];
    if (!mo || run->id_of.find(mo) == run->id_of.end())
    {
        return;   // never placed, or removed
    }
    switch (act.kind)
    {
        case kRemove:
            Unlink(act.arg);
            P_DelSeclist(sector_list);
            sector_list = nullptr;
            run->id_of.erase(mo);
            break;
        case kMoveTo0:
            Unlink(act.arg);
            Link(act.arg, SpotX(kRoom0, act.arg));
            break;
        case kMoveTo1:
            Unlink(act.arg);
            Link(act.arg, SpotX(kRoom1, act.arg));
            break;
        case kRelink:
            Unlink(act.arg);
            Link(act.arg, mo->x);
            break;
        default: break;
    }
}

void Handle(mobj_t *mo)
{
    const auto it = run->id_of.find(mo);
    if (it == run->id_of.end())
    {
        throw std::runtime_error("handed out a thing no longer linked");
    }
    if (run->log.size() > 10000)
    {
        throw std::runtime_error("the walk does not end");
    }
    const int id = it->second;
    run->log.push_back(id);
    if (run->acted[static_cast<size_t>(id)])
    {
        return;
    }
    run->acted[static_cast<size_t>(id)] = true;
    for (const Act &act : run->script->things[static_cast<size_t>(id)].acts)
    {
        DoAct(act);
    }
}

// What a run handed out and the lists (ids and marks, head first) it left.
struct Outcome
{
    std::vector<int> log;
    std::string error;
    std::vector<std::vector<std::pair<int, int>>> lists;
};

// Empties the thing links of the level loaded, the node arena with them,
// so that every run frees and reuses nodes alike.
void EmptyLinks()
{
    for (int i = 0; i < numsectors; ++i)
    {
        sectors[i].thinglist = nullptr;
        sectors[i].touching_thinglist = nullptr;
    }
    for (int i = 0; blocklinks && i < bmapwidth * bmapheight; ++i)
    {
        blocklinks[i] = nullptr;
    }
    if (msecnodes_arena)
    {
        M_ArenaClear(msecnodes_arena);
    }
    headsecnode = nullptr;
    sector_list = nullptr;
    tmthing = nullptr;
}

// Plays the script on the level loaded (TwoRooms), from empty lists.
Outcome Play(const Script &script, void (*walk)(sector_t *, void (*)(mobj_t *)))
{
    EmptyLinks();
    Run r;
    r.script = &script;
    r.walk = walk;
    r.by_id.assign(script.things.size(), nullptr);
    r.acted.assign(script.things.size(), false);
    run = &r;
    for (size_t id = 0; id < script.things.size(); ++id)
    {
        if (script.things[id].placed_at_start)
        {
            Place(static_cast<int>(id));
        }
    }
    Outcome out;
    try
    {
        walk(&sectors[script.walked_sector], Handle);
    }
    catch (const std::runtime_error &e)
    {
        out.error = e.what();
    }
    out.log = r.log;
    for (int s = 0; s < 2; ++s)
    {
        out.lists.emplace_back();
        for (const msecnode_t *n = sectors[s].touching_thinglist; n; n = n->m_snext)
        {
            const auto it = r.id_of.find(n->m_thing);
            out.lists.back().emplace_back(it == r.id_of.end() ? -1 : it->second, n->visited);
        }
    }
    run = nullptr;
    EmptyLinks();
    return out;
}

class TouchingWalk : public testing::Test
{
  protected:
    void SetUp() override
    {
        saved_demo_version = demo_version;
        saved_critical = critical;
        saved_strictmode = strictmode;
        // Linking as the current rules link.
        demo_version = 221;
        critical = 0;
        strictmode = 0;
    }

    void TearDown() override
    {
        demo_version = saved_demo_version;
        critical = saved_critical;
        strictmode = saved_strictmode;
    }

    // Both walks agree on the script; returns what they handed out.
    static std::vector<int> Agree(const Script &script)
    {
        const Outcome want = Play(script, RestartingWalk);
        const Outcome got = Play(script, P_WalkTouchingThings);
        EXPECT_EQ(want.error, "");
        EXPECT_EQ(got.error, "");
        EXPECT_EQ(got.log, want.log);
        EXPECT_EQ(got.lists, want.lists);
        return got.log;
    }

    int saved_demo_version = 0, saved_critical = 0, saved_strictmode = 0;
};

// Things placed first are deepest in the list: with ids 0 to 3 placed at
// the start the walk meets 3, 2, 1, 0.
TEST_F(TouchingWalk, ScriptedChangesUnderTheWalk)
{
    kvtest::TicHarness level(TwoRooms());
    const Thing r0 = {kRoom0, true, {}};
    const Thing later = {kRoom0, false, {}};
    struct Case
    {
        const char *label;
        Script script;
        std::vector<int> order;
    };
    const Case cases[] = {
        {"nothing changes", {0, {r0, r0, r0, r0}}, {3, 2, 1, 0}},
        {"the thing handled removes the next one",
         {0, {r0, r0, r0, {kRoom0, true, {{kRemove, 2}}}}},
         {3, 1, 0}},
        {"the thing handled removes itself and one already handled",
         {0, {r0, {kRoom0, true, {{kRemove, 1}, {kRemove, 3}}}, r0, r0}},
         {3, 2, 1, 0}},
        {"a spawned thing comes next, then the walk goes on",
         {0, {r0, r0, {kRoom0, true, {{kSpawn, 3}}}, later}},
         {2, 3, 1, 0}},
        {"spawned things come newest first, and what they spawn before them",
         {0,
          {r0, {kRoom0, true, {{kSpawn, 2}, {kSpawn, 3}}}, {kRoom0, false, {{kSpawn, 4}}}, later, later}},
         {1, 3, 2, 4, 0}},
        {"a spawned thing removes one spawned before it and not yet handled",
         {0, {r0, {kRoom0, true, {{kSpawn, 2}, {kSpawn, 3}}}, later, {kRoom0, false, {{kRemove, 2}}}}},
         {1, 3, 0}},
        {"a removed thing's node is reused at the head",
         {0, {r0, r0, {kRoom0, true, {{kRemove, 1}, {kSpawn, 3}}}, later}},
         {2, 3, 0}},
        {"the thing handled removes itself and its node comes back at once",
         {0, {r0, r0, {kRoom0, true, {{kRemove, 2}, {kSpawn, 3}}}, later}},
         {2, 3, 1, 0}},
        {"a thing moved out and back gets a new node at the head",
         {0, {r0, r0, {kRoom0, true, {{kMoveTo1, 0}, {kMoveTo0, 0}}}}},
         {2, 0, 1}},
        {"a thing relinked where it stands keeps its node and place",
         {0, {r0, r0, {kRoom0, true, {{kRelink, 1}, {kRelink, 2}}}}},
         {2, 1, 0}},
        {"a nested walk of the same sector takes every node, then a spawn",
         {0, {r0, r0, {kRoom0, true, {{kWalk, 0}, {kSpawn, 3}}}, later}},
         {2, -1, 2, 1, 0, -100, 3}},
        {"a nested walk of the other sector over straddling things",
         {0,
          {{kStraddle, true, {}}, {kStraddle, true, {{kRemove, 0}}}, {kRoom0, true, {{kWalk, 1}}},
           {kRoom1, true, {{kSpawn, 4}}}, {kStraddle, false, {}}}},
         {2, -2, 3, 4, 1, -100, 4, 1}},
    };
    for (const Case &c : cases)
    {
        SCOPED_TRACE(c.label);
        EXPECT_EQ(Agree(c.script), c.order);
    }
}

// Generated scripts: things in either room or across the line, each doing
// up to three changes of any kind to any thing when first handled, nested
// walks of both sectors included.  A fixed seed: the same scripts every run.
TEST_F(TouchingWalk, GeneratedScriptsAgreeWithTheRestartingWalk)
{
    kvtest::TicHarness level(TwoRooms());
    std::mt19937 rng(149);
    auto pick = [&rng](int n) { return static_cast<int>(rng() % static_cast<uint32_t>(n)); };
    size_t handled = 0;
    for (int trial = 0; trial < 400; ++trial)
    {
        Script script;
        script.walked_sector = pick(4) == 0 ? 1 : 0;
        const int count = 4 + pick(20);
        for (int id = 0; id < count; ++id)
        {
            Thing t;
            t.spot = static_cast<Spot>(pick(3));
            t.placed_at_start = pick(3) != 0;
            for (int n = pick(4); n > 0; --n)
            {
                const auto kind = static_cast<ActKind>(pick(6));
                t.acts.push_back({kind, kind == kWalk ? pick(2) : pick(count)});
            }
            script.things.push_back(t);
        }
        SCOPED_TRACE(testing::Message() << "script " << trial);
        handled += Agree(script).size();
        if (HasFailure())
        {
            break;
        }
    }
    EXPECT_GT(handled, 4000u) << "the scripts reach well past their first things";
}

// The sector check as it was made over the restarting walk.
bool RestartingCheck(sector_t *sector, int crunch)
{
    crushchange = crunch;
    nofit = 0;
    RestartingWalk(sector, [](mobj_t *thing) {
        if (!(thing->flags & MF_NOBLOCKMAP))
        {
            PIT_ChangeSector(thing);
        }
    });
    return nofit;
}

// Every thing of the level in thinker order (where it is, how it moves,
// its health and state) and the crushed sector's touching list (thinker
// positions and marks): blood spawned in another order, or with the random
// draws in another order, shows.
using ThingView = std::tuple<int, fixed_t, fixed_t, fixed_t, fixed_t, fixed_t, int, long, uint32_t>;
struct LevelView
{
    std::vector<ThingView> things;
    std::vector<std::pair<int, int>> touching;
    bool nofit = false;
};

LevelView ViewLevel(const sector_t *sector, bool did_not_fit)
{
    LevelView view;
    view.nofit = did_not_fit;
    std::map<const mobj_t *, int> index;
    for (thinker_t *th = thinkercap.next; th != &thinkercap; th = th->next)
    {
        if (th->function != P_MobjThinker)
        {
            continue;
        }
        const mobj_t *mo = reinterpret_cast<const mobj_t *>(th);
        index[mo] = static_cast<int>(view.things.size());
        view.things.emplace_back(mo->type, mo->x, mo->y, mo->z, mo->momx, mo->momy, mo->health,
                                 static_cast<long>(mo->state - states), mo->flags);
    }
    for (const msecnode_t *n = sector->touching_thinglist; n; n = n->m_snext)
    {
        const auto it = index.find(n->m_thing);
        view.touching.emplace_back(it == index.end() ? -1 : it->second, n->visited);
    }
    return view;
}

// A crowd in room 0 of two rooms (some across the line into room 1): the
// living die over a few crushes and are removed (their death state is the
// null state), dropped items are removed, corpses turn to gibs, and every
// crush on every fourth tic bleeds, the blood taking the freed nodes.
std::vector<LevelView> CrushACrowd(bool (*check)(sector_t *, int))
{
    kvtest::TicHarness h(kvtest::GridMap("MAP01", 2, 1, 256, false));
    mobjinfo[1].flags = MF_SOLID | MF_SHOOTABLE;
    mobjinfo[2].flags = MF_SPECIAL | MF_DROPPED;
    for (int i = 0; i < 200; ++i)
    {
        mobj_t *mo = h.Spawn(8 + (i % 16) * 16, 8 + (i / 16) * 16, i % 5 == 3 ? 2 : 1);
        mo->health = i % 5 == 4 ? 0 : 5 + (i % 3) * 10;
    }
    sector_t *sector = &sectors[0];
    sector->ceilingheight = sector->floorheight + 40 * FRACUNIT;
    std::vector<LevelView> views;
    for (int tic : {4, 5, 8, 12, 16})
    {
        leveltime = tic;
        const bool did_not_fit = check(sector, 1);
        views.push_back(ViewLevel(sector, did_not_fit));
    }
    return views;
}

TEST_F(TouchingWalk, CrusherLeavesTheLevelAsTheRestartingWalkDid)
{
    const int saved_floors = comp[comp_floors];
    comp[comp_floors] = 0;
    const std::vector<LevelView> want = CrushACrowd(RestartingCheck);
    const std::vector<LevelView> got = CrushACrowd(P_CheckSector);
    comp[comp_floors] = saved_floors;
    ASSERT_EQ(got.size(), want.size());
    for (size_t i = 0; i < want.size(); ++i)
    {
        SCOPED_TRACE(testing::Message() << "crush " << i);
        EXPECT_EQ(got[i].nofit, want[i].nofit);
        EXPECT_EQ(got[i].things, want[i].things);
        EXPECT_EQ(got[i].touching, want[i].touching);
    }
    // The crushes did what the comparison needs: things died and went,
    // blood came.
    const auto count = [](const LevelView &v, int type) {
        return std::count_if(v.things.begin(), v.things.end(),
                             [type](const ThingView &t) { return std::get<0>(t) == type; });
    };
    EXPECT_LT(count(got.back(), 1), 160);
    EXPECT_EQ(count(got.back(), 2), 0);
    EXPECT_GT(count(got.back(), MT_BLOOD), 100);
}

} // namespace

} // namespace test_touching_walk
