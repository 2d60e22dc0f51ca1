// Thing actions that read their parameters from the state they run in: each
// action on a small level does what its parameters say; below its
// compatibility level each does nothing at all; and the cases where the
// random sequence, the tracer choice, one-time line effects and missile
// ownership are easy to get wrong.
#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <functional>
#include <memory>
#include <vector>

#include "actors/p_actions.h"
#include "actors/p_enemy.h"
#include "actors/p_inter.h"
#include "actors/p_params.h"
#include "actors/p_user.h"
#include "core/m_fixed.h"
#include "core/m_random.h"
#include "state/d_state.h"
#include "state/g_optbind.h"
#include "core/r_tables.h"
#include "support/map_builder.h"
#include "support/tic_harness.h"
#include "world/p_hitscan.h"
#include "world/p_maputl.h"
#include "world/p_sight.h"
#include "world/p_blockmap.h"
#include "state/g_input.h"

namespace test_thing_params
{

namespace
{

// Each case builds a fresh level, writes an action's parameters into the state S_RUN, puts the
// actor in that state and calls the action directly; the checks then read the things, the room,
// the recorded sounds and the random state. Sight, sound, missile spawning, puffs and blood go
// through global hooks, which the fixture replaces with stubs that answer from, or record into,
// the variables below. The fixture saves those globals before a test and restores them after it.
// NewScene must come before anything that touches a thing, and calling it again ends the previous
// scene. Two of the tests are plain tables of setup, action and check, run by RunRows; the others
// loop over cases of their own.
constexpr fixed_t U = FRACUNIT;
constexpr int DEG = 65536; // one degree in the parameters' fixed point

// Thing types of the fixture level.
constexpr int T_ACTOR = 1;
constexpr int T_TARGET = 2;
constexpr int T_MISSILE = 3;
// Parameters name a thing by a number counted from 1, so the rows pass T_SPAWNED + 1 to get this
// type, and 0 means no thing.
constexpr int T_SPAWNED = 4;
// States: the one the action runs in, a jump destination, the dead and the
// raised states of a corpse, and the healer's state.
constexpr int S_RUN = 10;
constexpr int S_JUMP = 20;
constexpr int S_DEAD = 30;
constexpr int S_RAISE = 31;
constexpr int S_HEAL = 32;

// RecordSound adds one entry to each of these three lists per call, so equal indexes describe the
// same sound. They must be cleared together.
std::vector<int> heard;
std::vector<void *> heard_from;
std::vector<int> heard_rumble;
// The answer SightHook gives for any two things. A setup makes it false to block sight, and
// RunRows sets it back to true before the next row.
bool sight = true;

void RecordSound(void *origin, int sfx, int, int rumble)
{
    heard.push_back(sfx);
    heard_from.push_back(origin);
    heard_rumble.push_back(rumble);
}

bool SightHook(mobj_t *, mobj_t *)
{
    return sight;
}

// Filled only while RecordDamage is installed as the damage service. The test that installs it
// clears this list itself, because SetUp does not.
std::vector<int> damages;

void RecordDamage(mobj_t *, mobj_t *, mobj_t *, int damage, int)
{
    damages.push_back(damage);
}

// Answers true for any missile, so the outcome of the spawn check does not depend on where in the
// room a shot starts.
bool KeepMissile(mobj_t *)
{
    return true;
}

// The result keeps the order of the thinker list, which callers rely on: one takes the middle shot
// of a fountain, another the last missile spawned.
std::vector<mobj_t *> ThingsOfType(int type)
{
    std::vector<mobj_t *> found;
    for (thinker_t *th = thinkercap.next; th != &thinkercap; th = th->next)
    {
        // The function is compared first because only a thinker run by P_MobjThinker may be read
        // as a mobj_t; the list can hold other kinds.
        if (th->function == P_MobjThinker && reinterpret_cast<mobj_t *>(th)->type == type)
        {
            found.push_back(reinterpret_cast<mobj_t *>(th));
        }
    }
    return found;
}

// Whether the thing is in the list of its blockmap cell.
bool InBlockmap(const mobj_t *mo)
{
    // The cell is the distance from the blockmap's origin in blocks of 128 units: 300 units from
    // it gives column 2. The index is not checked, so the thing must lie inside the blockmap.
    const int bx = (mo->x - bmaporgx) >> MAPBLOCKSHIFT;
    const int by = (mo->y - bmaporgy) >> MAPBLOCKSHIFT;
    for (mobj_t *link = blocklinks[by * bmapwidth + bx]; link; link = link->block_next)
    {
        if (link == mo)
        {
            return true;
        }
    }
    return false;
}

// The distance from the start of the state table is the state's number, so the thing's state must
// point into that table: &states[20] gives S_JUMP.
int StateOf(const mobj_t *mo)
{
    return static_cast<int>(mo->state - states);
}

using Args = std::array<int, 8>;

// The level and things of one case: an actor at (300, 512) facing east and
// its target 40 units ahead.
struct Scene
{
    // The level is the only member that owns anything. The thing pointers below are for use only
    // while this level lives.
    std::unique_ptr<kvtest::TicHarness> level;
    mobj_t *actor = nullptr;
    mobj_t *target = nullptr;
    // An extra thing that some setups add so that their check can find it; null otherwise.
    mobj_t *other = nullptr;

    mobj_t *Spawn(int x, int y, int type, fixed_t z = SPAWN_ON_FLOOR)
    {
        return level->Spawn(x, y, type, z);
    }
    // The parameters go into the shared state table, so each call replaces those of the call
    // before, including runs made inside a setup. The state is assigned directly, which also puts
    // an actor that jumped earlier back into S_RUN without starting any other action.
    void Run(void (*action)(mobj_t *), int misc1, int misc2, const Args &args)
    {
        state_t &st = states[S_RUN];
        st.misc1 = misc1;
        st.misc2 = misc2;
        // The size copied is that of the state's own array, so Args must be at least as large.
        // Arguments a row leaves out are zero, not left over from an earlier run.
        std::memcpy(st.args, args.data(), sizeof st.args);
        actor->state = &st;
        action(actor);
    }
};

class ThingParams : public testing::Test
{
  protected:
    // The old values are saved before the first one is overwritten, so a global added to the
    // second half needs a line in the first half and one in TearDown.
    void SetUp() override
    {
        saved_version_ = demo_version;
        saved_override_ = rng_override;
        saved_rng_ = rng;
        saved_casual_ = casual_play;
        saved_over_under_ = over_under;
        saved_friendlyspawn_ = comp[comp_friendlyspawn];
        saved_sight_ = P_CheckSight;
        saved_sound_ = p_enemy_sound;
        saved_spawncheck_ = P_MissileSpawnCheckHook;
        saved_services_ = attack_services;
        saved_rumble_ = joy_rumble;
        saved_viewed_ = players[displayplayer].mo;
        // The highest level at which the table of level limits below expects an action to do
        // nothing is 220, so at 221 all the actions under test are active.
        demo_version = 221;
        joy_rumble = 0;
        // With -1 the draws come from the generator itself. A setup stores a number from 0 to 255
        // here to fix the result of each draw.
        rng_override = -1;
        casual_play = over_under = 0;
        comp[comp_friendlyspawn] = 1;
        P_CheckSight = SightHook;
        p_enemy_sound = RecordSound;
        P_MissileSpawnCheckHook = KeepMissile;
        // Puffs and blood are empty, so hits add no things to the level and these two services
        // take no draws, which the count of draws per bullet depends on.
        attack_services.spawn_puff = [](fixed_t, fixed_t, fixed_t) {};
        attack_services.spawn_blood = [](fixed_t, fixed_t, fixed_t, int, mobj_t *) {};
        sight = true;
        heard.clear();
        heard_from.clear();
    }
    void TearDown() override
    {
        // The level goes first, while the hooks and settings it ran with are still in place.
        scene_.level.reset();
        demo_version = saved_version_;
        rng_override = saved_override_;
        rng = saved_rng_;
        casual_play = saved_casual_;
        over_under = saved_over_under_;
        comp[comp_friendlyspawn] = saved_friendlyspawn_;
        P_CheckSight = saved_sight_;
        p_enemy_sound = saved_sound_;
        P_MissileSpawnCheckHook = saved_spawncheck_;
        attack_services = saved_services_;
        joy_rumble = saved_rumble_;
        players[displayplayer].mo = saved_viewed_;
        heard.clear();
        heard_from.clear();
        heard_rumble.clear();
    }

    // A fresh level for one case, with the fixture's types and the actor
    // and its target placed.
    Scene &NewScene()
    {
        // The old level is destroyed here, before the new one is built. Without this line the
        // assignment below would construct the new harness first and destroy the old one
        // afterwards, while both work on the same global lists of sectors, lines and thinkers.
        scene_ = Scene{};
        // The room is tagged for the line effects.
        kvtest::MapData map = kvtest::SquareRoomMap("MAP01", 1024);
        map.sectors[0].tag = 5;
        scene_.level = std::make_unique<kvtest::TicHarness>(map);
        // The chain starts at sector 0 and -1 ends it, so a search for tag 5 finds the room and
        // then stops.
        sectors[0].tag_chain_head = 0; // the one sector's chain of tags
        sectors[0].tag_chain_next = -1;
        // The type table is global, so these fields are written again for each scene. That undoes
        // what a case changed, such as an actor's damage of 64 or speed of 0.
        for (int type : {T_ACTOR, T_TARGET, T_SPAWNED, static_cast<int>(MT_LostSoul)})
        {
            mobjinfo_t &info = mobjinfo[type];
            info.flags = MF_SOLID | MF_SHOOTABLE;
            info.health = 1000;
            info.meleerange = 64 * U;
            info.deathstate = S_DEAD;
            // A walking type holds its speed as a plain number, a missile type in fixed point, as
            // in the 20 * U below. A_SeekTracer uses this number as it stands, hence the tiny
            // momenta its rows expect.
            info.speed = 20;
        }
        mobjinfo[T_ACTOR].damage = 5;
        mobjinfo[T_ACTOR].attacksound = 7;
        for (int type : {T_MISSILE, static_cast<int>(MT_FatShot)})
        {
            mobjinfo[type].flags = MF_MISSILE | MF_NOGRAVITY | MF_NOBLOCKMAP | MF_DROPOFF;
            mobjinfo[type].speed = 20 * U;
            mobjinfo[type].damage = 3;
        }
        // A state of -1 tics does not run out, so a killed thing stays in S_DEAD where a check can
        // find it.
        states[S_DEAD].tics = -1;
        mobjinfo[T_TARGET].raisestate = S_RAISE;
        heard.clear();
        heard_from.clear();
        heard_rumble.clear();
        // Things take their flags and health from their type when they are spawned, so the type
        // table must be filled in before this point.
        scene_.actor = scene_.Spawn(300, 512, T_ACTOR);
        scene_.target = scene_.Spawn(340, 512, T_TARGET);
        // Target and tracer are set through P_SetCountedRef and not by plain assignment; setups
        // that change them do the same.
        P_SetCountedRef(&scene_.actor->target, scene_.target);
        // With no viewed thing, a sound does not count as coming from the viewer unless a row sets
        // this pointer.
        players[displayplayer].mo = nullptr;
        casual_play = over_under = 0;
        return scene_;
    }

    // NewScene returns a reference to this one member, so after another call an earlier reference
    // shows the new scene, and thing pointers copied from the old one are dead.
    Scene scene_;
    int saved_version_, saved_override_, saved_casual_, saved_over_under_, saved_friendlyspawn_;
    rng_t saved_rng_;
    bool (*saved_sight_)(mobj_t *, mobj_t *);
    void (*saved_sound_)(void *, int, int, int);
    bool (*saved_spawncheck_)(mobj_t *);
    attack_services_t saved_services_;
    int saved_rumble_;
    mobj_t *saved_viewed_;
};

// One action run with its surroundings: setup changes the fresh scene, the action runs once with
// the parameters given, and check reads the result.
struct Row
{
    const char *label;
    void (*action)(mobj_t *);
    int misc1, misc2;
    Args args;
    std::function<void(Scene &)> setup; // may be empty
    std::function<void(Scene &)> check;
};

// Builds a scene for each row, so no row sees things that another has moved, hurt or spawned. The
// override of the draws and the sight answer are reset here as well, since a setup may have
// changed them.
void RunRows(ThingParams *, const std::vector<Row> &rows, const std::function<Scene &()> &fresh)
{
    for (const Row &row : rows)
    {
        SCOPED_TRACE(row.label);
        rng_override = -1;
        sight = true;
        Scene &s = fresh();
        if (row.setup)
        {
            row.setup(s);
        }
        // Cleared after the setup, because a setup may run actions itself and their sounds must
        // not count as the row's.
        heard.clear();
        heard_from.clear();
        heard_rumble.clear();
        s.Run(row.action, row.misc1, row.misc2, row.args);
        row.check(s);
    }
}

// These actions read misc1 and misc2, in whole degrees and whole units. A random jump is taken
// when the draw is below the chance: draw 255 is below 256 and jumps, while draw 0 is not below 0
// and stays.
TEST_F(ThingParams, MiscFieldActionsDoWhatTheirParametersSay)
{
    const std::vector<Row> rows = {
        {"stop clears all three momenta", A_Stop, 0, 0, {},
         [](Scene &s) { s.actor->momx = s.actor->momy = s.actor->momz = 5 * U; },
         [](Scene &s) {
             EXPECT_EQ(s.actor->momx, 0);
             EXPECT_EQ(s.actor->momy, 0);
             EXPECT_EQ(s.actor->momz, 0);
         }},
        {"turn 90 degrees is exactly a quarter turn", A_Turn, 90, 0, {},
         [](Scene &s) { s.actor->angle = 0x10000000; },
         [](Scene &s) { EXPECT_EQ(s.actor->angle, 0x50000000u); }},
        {"turn 45 degrees", A_Turn, 45, 0, {}, nullptr,
         [](Scene &s) { EXPECT_EQ(s.actor->angle, 0x20000000u); }},
        {"face 180 degrees sets the angle", A_Face, 180, 0, {},
         [](Scene &s) { s.actor->angle = 0x12345678; },
         [](Scene &s) { EXPECT_EQ(s.actor->angle, 0x80000000u); }},
        {"play sound from the thing", A_PlaySound, 9, 0, {}, nullptr,
         [](Scene &s) {
             EXPECT_EQ(heard, std::vector<int>{9});
             EXPECT_EQ(heard_from, std::vector<void *>{s.actor});
         }},
        {"play sound at full volume has no origin", A_PlaySound, 9, 1, {}, nullptr,
         [](Scene &) {
             // A misc2 other than 0 asks for full volume: the sound is played with a null origin,
             // so it belongs to no thing and has no rumble.
             EXPECT_EQ(heard, std::vector<int>{9});
             EXPECT_EQ(heard_from, std::vector<void *>{nullptr});
             EXPECT_EQ(heard_rumble, std::vector<int>{0});
         }},
        {"play sound of the viewed thing rumbles with rumble on", A_PlaySound, 9, 0, {},
         [](Scene &s) {
             // Rumble needs both the setting and the sound's origin being the viewed thing. The
             // next row keeps the setting on and views the target instead.
             joy_rumble = 1;
             players[displayplayer].mo = s.actor;
         },
         [](Scene &) { EXPECT_EQ(heard_rumble, std::vector<int>{8}); }},
        {"play sound of another thing does not rumble", A_PlaySound, 9, 0, {},
         [](Scene &s) {
             joy_rumble = 1;
             players[displayplayer].mo = s.target;
         },
         [](Scene &) { EXPECT_EQ(heard_rumble, std::vector<int>{0}); }},
        {"random jump with chance 256 jumps even on draw 255", A_RandomJump, S_JUMP, 256, {},
         [](Scene &) { rng_override = 255; },
         [](Scene &s) { EXPECT_EQ(StateOf(s.actor), S_JUMP); }},
        {"random jump with chance 0 never jumps, even on draw 0", A_RandomJump, S_JUMP, 0, {},
         [](Scene &) { rng_override = 0; },
         [](Scene &s) { EXPECT_EQ(StateOf(s.actor), S_RUN); }},
        {"random jump to a state the table lacks does nothing", A_RandomJump, 100000, 256, {}, nullptr,
         [](Scene &s) { EXPECT_EQ(StateOf(s.actor), S_RUN); }},
        {"scratch in reach: sound and damage", A_Scratch, 7, 5, {}, nullptr,
         [](Scene &s) {
             // The target is 40 units away and the type's reach is 64, so the hit lands: misc1 is
             // the damage, 1000 - 7 = 993, and misc2 the sound.
             EXPECT_EQ(1000 - s.target->health, 7);
             EXPECT_EQ(heard, std::vector<int>{5});
             EXPECT_EQ(s.actor->angle, 0u) << "faces the target";
         }},
        {"scratch out of reach", A_Scratch, 7, 5, {},
         [](Scene &s) { P_SetCountedRef(&s.actor->target, s.Spawn(500, 512, T_TARGET)); },
         [](Scene &s) {
             EXPECT_EQ(s.target->health, 1000);
             EXPECT_TRUE(heard.empty());
         }},
        {"scratch between friends", A_Scratch, 7, 5, {},
         [](Scene &s) {
             s.actor->flags |= MF_FRIEND;
             s.target->flags |= MF_FRIEND;
         },
         [](Scene &s) { EXPECT_EQ(s.target->health, 1000); }},
        {"spawn a thing 20 units up, friendly like its spawner", A_Spawn, T_SPAWNED + 1, 20, {},
         [](Scene &s) { s.actor->flags |= MF_FRIEND; },
         [](Scene &s) {
             // misc1 is T_SPAWNED + 1, which counts from 1, and misc2 is a height in whole units,
             // so 20 becomes 20 * U above the spawner.
             const auto spawned = ThingsOfType(T_SPAWNED);
             ASSERT_EQ(spawned.size(), 1u);
             EXPECT_EQ(spawned[0]->x, s.actor->x);
             EXPECT_EQ(spawned[0]->z, s.actor->z + 20 * U);
             EXPECT_TRUE(spawned[0]->flags & MF_FRIEND);
         }},
        {"spawn of thing number 0 or one past the table spawns nothing", A_Spawn, 0, 0, {},
         [](Scene &s) { s.Run(A_Spawn, num_mobj_types + 1, 0, {}); },
         [](Scene &) { EXPECT_TRUE(ThingsOfType(T_SPAWNED).empty()); }},
        {"die: killed by its own health", A_Die, 0, 0, {}, nullptr,
         [](Scene &s) {
             // The damage equals the actor's health, 1000, so nothing is left and the death moves
             // it to its type's deathstate.
             EXPECT_LE(s.actor->health, 0);
             EXPECT_EQ(StateOf(s.actor), S_DEAD);
         }},
        {"detonate: blast of the type's damage", A_Detonate, 0, 0, {},
         [](Scene &s) { s.other = s.Spawn(300, 612, T_TARGET); mobjinfo[T_ACTOR].damage = 64; },
         [](Scene &s) {
             // The type's damage of 64 is also the reach of the blast: 40 units is inside it and
             // 100 is outside.
             EXPECT_LT(s.target->health, 1000) << "40 units away";
             EXPECT_EQ(s.other->health, 1000) << "100 units away";
         }},
        {"beta skull bite: draw 3 gives 4 times the damage", A_BetaSkullAttack, 0, 0, {},
         [](Scene &) { rng_override = 3; },
         [](Scene &s) {
             // The draw of 3 gives a factor of 3 + 1, and 4 times the type's damage of 5 is 20.
             // Sound 7 is the type's attacksound.
             EXPECT_EQ(1000 - s.target->health, 20);
             EXPECT_EQ(heard, std::vector<int>{7});
         }},
        {"beta skull does not bite a lost soul", A_BetaSkullAttack, 0, 0, {},
         [](Scene &s) {
             // The scene's target is replaced too, so that the check reads the lost soul and not
             // the first target, which still stands on the same spot.
             s.target = s.Spawn(340, 512, MT_LostSoul);
             P_SetCountedRef(&s.actor->target, s.target);
         },
         [](Scene &s) {
             EXPECT_EQ(s.target->health, 1000);
             EXPECT_TRUE(heard.empty());
         }},
    };
    // NewScene is protected, so the free function RunRows reaches it through this lambda. The
    // return type must be spelled out: a deduced one would be Scene by value, which cannot be
    // copied because it holds a unique_ptr.
    RunRows(this, rows, [this]() -> Scene & { return NewScene(); });
}

// The shots form a square grid of aim points 8 units apart, reaching from minus to plus the type's
// damage. Damage 16 gives -16, -8, 0, 8 and 16 each way, so 5 x 5 = 25 shots; 512 gives 129 each
// way. A negative damage makes the start larger than the end, so there are no shots.
TEST_F(ThingParams, MushroomBlastsAndFiresAFountainOfSlowedFireballs)
{
    struct Case
    {
        const char *label;
        int damage;     // the type's: the fountain's half width
        // A fraction of the fireball's own speed in fixed point, where 0 stands for a half. With a
        // speed of 20 * U, 0 gives 10 * U and U / 4 gives 5 * U.
        fixed_t speed;  // misc2
        size_t shots;
        fixed_t straight_momx; // of the middle shot, fired along the actor's angle
    };
    const Case cases[] = {
        {"damage 8: 3 x 3 shots at half speed", 8, 0, 9, 10 * U},
        {"damage 16: 5 x 5 shots at a quarter speed", 16, U / 4, 25, 5 * U},
        // The fountain's reach is held to 512 units each way, so that no
        // damage makes its work unbounded.
        {"damage 512: 129 x 129 shots", 512, 0, 129 * 129, 10 * U},
        {"largest damage: as wide as 512", INT32_MAX, 0, 129 * 129, 10 * U},
        {"damage 0: one shot", 0, 0, 1, 10 * U},
        {"negative damage: no shots", -8, 0, 0, 0},
        {"smallest damage: no shots", INT32_MIN, 0, 0, 0},
    };
    for (const Case &c : cases)
    {
        SCOPED_TRACE(c.label);
        Scene &s = NewScene();
        mobjinfo[T_ACTOR].damage = c.damage;
        s.other = s.Spawn(300, 612, T_TARGET);
        s.Run(A_Mushroom, 0, c.speed, {});
        // The other thing stands 100 units away and is hurt in each case, even with no shots, so
        // the blast does not depend on the type's damage as the fountain does.
        EXPECT_LT(s.other->health, 1000) << "the blast reaches 128 units";
        const auto shots = ThingsOfType(MT_FatShot);
        ASSERT_EQ(shots.size(), c.shots);
        // A negative damage passes the size check with an empty list, and the indexing below would
        // then read past its end.
        if (shots.empty())
        {
            continue;
        }
        for (const mobj_t *shot : shots)
        {
            EXPECT_FALSE(shot->flags & MF_NOGRAVITY);
            EXPECT_EQ(shot->target, s.actor);
        }
        // The grid is fired row by row and has an odd number of shots, so the middle index is the
        // one with no offset: 9 / 2 is 4, the centre of 0 to 8.
        const mobj_t *middle = shots[shots.size() / 2];
        EXPECT_EQ(middle->momx, c.straight_momx);
        EXPECT_EQ(middle->momz, 0);
        // The first shot is a corner of the grid, aimed higher the further it lies from the
        // centre. When there is only one shot, it is the middle one and flies level, so both sides
        // are false.
        EXPECT_EQ(shots[0]->momz > 0, shots.size() > 1) << "the outer aim points are raised";
    }
}

// These actions read the args array. Angles are in degrees times DEG, distances and speeds in
// fixed point, while state numbers, sounds and dice are plain integers.
TEST_F(ThingParams, ArgumentActionsDoWhatTheirParametersSay)
{
    const int missile = T_MISSILE + 1;
    const std::vector<Row> rows = {
        {"spawn object turned 90 degrees with offsets and motion", A_SpawnObject, 0, 0,
         {T_SPAWNED + 1, 90 * DEG, 32 * U, 16 * U, 8 * U, 10 * U, 0, 2 * U}, nullptr,
         [](Scene &s) {
             const auto spawned = ThingsOfType(T_SPAWNED);
             ASSERT_EQ(spawned.size(), 1u);
             const mobj_t *mo = spawned[0];
             // Offsets and motion are given relative to the spawned thing's own direction. After a
             // quarter turn to the north, 32 forward becomes +32 in y, 16 to the side becomes -16
             // in x, and the forward speed of 10 goes into momy. The height and momz are not
             // turned and so are compared exactly; the others pass through the sine table and may
             // be off by a little.
             EXPECT_EQ(mo->angle, ANG90);
             EXPECT_NEAR(mo->x, s.actor->x - 16 * U, U / 16);
             EXPECT_NEAR(mo->y, s.actor->y + 32 * U, U / 16);
             EXPECT_EQ(mo->z, s.actor->z + 8 * U);
             EXPECT_NEAR(mo->momx, 0, U / 16);
             EXPECT_NEAR(mo->momy, 10 * U, U / 16);
             EXPECT_EQ(mo->momz, 2 * U);
             EXPECT_EQ(mo->target, nullptr) << "not a missile: no owner";
         }},
        {"spawn object of thing number 0 spawns nothing", A_SpawnObject, 0, 0, {0, 0, 0, 0, 0, 0, 0, 0}, nullptr,
         [](Scene &) { EXPECT_TRUE(ThingsOfType(T_SPAWNED).empty()); }},
        {"spawn object copies coloured blood outside strict mode", A_SpawnObject, 0, 0, {T_SPAWNED + 1},
         [](Scene &s) {
             s.actor->flags_extra |= 1;
             s.actor->bloodcolor = 3;
         },
         [](Scene &) {
             const auto spawned = ThingsOfType(T_SPAWNED);
             ASSERT_EQ(spawned.size(), 1u);
             EXPECT_TRUE(spawned[0]->flags_extra & 1);
             EXPECT_EQ(spawned[0]->bloodcolor, 3);
         }},
        {"projectile: owner, tracer and a side offset to the right", A_MonsterProjectile, 0, 0,
         {missile, 0, 0, 16 * U, 4 * U}, nullptr,
         [](Scene &s) {
             const auto shots = ThingsOfType(T_MISSILE);
             ASSERT_EQ(shots.size(), 1u);
             const mobj_t *mo = shots[0];
             EXPECT_EQ(mo->target, s.actor);
             EXPECT_EQ(mo->tracer, s.target);
             // The actor faces east, so its right is south and the offset of 16 lowers y.
             EXPECT_NEAR(mo->y, s.actor->y - 16 * U, U / 16);
             // The shot starts 32 units above the actor's feet, and the height offset of 4 is
             // added to that.
             EXPECT_EQ(mo->z, s.actor->z + 32 * U + 4 * U);
             EXPECT_NEAR(mo->momx, 20 * U, U / 16);
             EXPECT_NEAR(mo->momz, 0, U / 16) << "pitch 0 is level";
         }},
        {"projectile turned 90 degrees and pitched 45 degrees up", A_MonsterProjectile, 0, 0,
         {missile, 90 * DEG, -45 * DEG}, nullptr,
         [](Scene &) {
             const auto shots = ThingsOfType(T_MISSILE);
             ASSERT_EQ(shots.size(), 1u);
             // A negative pitch points up. At 45 degrees the rise equals the forward speed, so
             // momz is a full 20 * U on top of a full momy: the pitch adds a climb and takes
             // nothing from the horizontal speed.
             EXPECT_NEAR(shots[0]->momy, 20 * U, U / 16);
             EXPECT_NEAR(shots[0]->momx, 0, U / 16);
             EXPECT_NEAR(shots[0]->momz, 20 * U, U / 16);
         }},
        {"bullets: three shots of 3 x (4 % 5 + 1)", A_MonsterBulletAttack, 0, 0, {0, 0, 3, 3, 5},
         [](Scene &) { rng_override = 4; },
         [](Scene &s) {
             // The fixed draw of 4 gives each bullet 3 x 5 = 15, and three make 45. The attack
             // sound is heard once for the whole volley, not once per bullet.
             EXPECT_EQ(1000 - s.target->health, 45);
             EXPECT_EQ(heard, std::vector<int>{7});
         }},
        {"bullets with dice 0 take the base damage", A_MonsterBulletAttack, 0, 0, {0, 0, 1, 6, 0},
         [](Scene &) { rng_override = 4; },
         [](Scene &s) { EXPECT_EQ(1000 - s.target->health, 6); }},
        {"melee in the type's reach", A_MonsterMeleeAttack, 0, 0, {3, 8, 6, 0},
         [](Scene &) { rng_override = 7; },
         [](Scene &s) {
             // The base damage of 3 times (7 % 8 + 1) is 24. The last argument is the reach, and 0
             // there means the type's own 64 units.
             EXPECT_EQ(1000 - s.target->health, 24);
             EXPECT_EQ(heard, std::vector<int>{6});
         }},
        {"melee beyond the type's reach", A_MonsterMeleeAttack, 0, 0, {3, 8, 6, 0},
         [](Scene &s) { P_SetCountedRef(&s.actor->target, s.other = s.Spawn(400, 512, T_TARGET)); },
         [](Scene &s) {
             // The new target is 100 units away, beyond the 64 of the type, so there is neither
             // damage nor sound.
             EXPECT_EQ(s.other->health, 1000);
             EXPECT_TRUE(heard.empty());
         }},
        {"melee with a longer reach of its own", A_MonsterMeleeAttack, 0, 0, {3, 8, 0, 128 * U},
         [](Scene &s) {
             // The reach of 128 replaces the type's 64 and covers the 100 units to this thing.
             // Draw 0 gives the smallest hit, 3 x (0 % 8 + 1) = 3.
             rng_override = 0;
             P_SetCountedRef(&s.actor->target, s.other = s.Spawn(400, 512, T_TARGET));
         },
         [](Scene &s) { EXPECT_EQ(1000 - s.other->health, 3); }},
        {"melee misses a target above it under the over/under rule", A_MonsterMeleeAttack, 0, 0, {3, 8, 0, 0},
         [](Scene &s) {
             // The thing is only 40 units away on the map but 100 units up, so height alone spares
             // it. NewScene clears both settings again for the next row.
             casual_play = over_under = 1;
             P_SetCountedRef(&s.actor->target, s.other = s.Spawn(340, 512, T_TARGET, 100 * U));
         },
         [](Scene &s) { EXPECT_EQ(s.other->health, 1000); }},
        {"melee needs sight", A_MonsterMeleeAttack, 0, 0, {3, 8, 0, 0}, [](Scene &) { sight = false; },
         [](Scene &s) { EXPECT_EQ(s.target->health, 1000); }},
        {"radius damage reaches its radius only", A_RadiusDamage, 0, 0, {60, 60},
         [](Scene &s) { s.other = s.Spawn(300, 612, T_TARGET); },
         [](Scene &s) {
             // The second argument, 60, is the radius: the target at 40 units is inside it and the
             // other thing at 100 is not.
             EXPECT_LT(s.target->health, 1000);
             EXPECT_EQ(s.other->health, 1000);
         }},
        {"noise alert: the target is heard at the thing", A_NoiseAlert, 0, 0, {}, nullptr,
         [](Scene &s) { EXPECT_EQ(s.actor->subsector->sector->soundtarget, s.target); }},
        {"heal chase raises a corpse one step ahead", A_HealChase, 0, 0, {S_HEAL, 11},
         [](Scene &s) {
             // The search for a corpse looks at the spot one step along movedir. With speed 20
             // that is x 320, close enough to touch the corpse at 340.
             s.actor->movedir = DIR_EAST;
             s.other = s.Spawn(340, 412, T_TARGET);
             // The actor gets another living target before the first is removed, so it still has
             // one while a corpse takes the first target's place.
             P_SetCountedRef(&s.actor->target, s.other);
             P_RemoveMobj(s.target);
             s.target = s.Spawn(340, 512, T_TARGET);
             // Only a thing flagged as a corpse and lying still, with tics of -1, can be raised.
             // Its type also needs a raisestate, which NewScene gives to T_TARGET.
             s.target->flags = (s.target->flags & ~(MF_SOLID | MF_SHOOTABLE)) | MF_CORPSE;
             s.target->tics = -1;
         },
         [](Scene &s) {
             EXPECT_EQ(StateOf(s.actor), S_HEAL);
             EXPECT_EQ(StateOf(s.target), S_RAISE);
             EXPECT_EQ(heard, std::vector<int>{11});
         }},
        {"heal chase without a corpse chases", A_HealChase, 0, 0, {S_HEAL, 11},
         [](Scene &s) { s.actor->reactiontime = 5; },
         [](Scene &s) {
             // With no corpse in reach the action goes on to the ordinary chase, which counts
             // reactiontime down by one. That is the sign that it ran.
             EXPECT_EQ(StateOf(s.actor), S_RUN);
             EXPECT_EQ(s.actor->reactiontime, 4);
         }},
        {"seek tracer turns by at most the maximum", A_SeekTracer, 0, 0, {10 * DEG, 20 * DEG},
         [](Scene &s) {
             // The tracer is due north, 90 degrees from the actor's heading and well over the
             // threshold of 10, so the turn is held to the maximum of 20.
             s.other = s.Spawn(300, 812, T_TARGET, 100 * U);
             P_SetCountedRef(&s.actor->tracer, s.other);
         },
         [](Scene &s) {
             const angle_t turn = P_ParamAngleD2(20 * DEG);
             EXPECT_EQ(s.actor->angle, turn);
             EXPECT_EQ(s.actor->momx, FixedMul(20, finecosine[turn >> ANGLETOFINESHIFT]));
             // 300 units at speed 20 (fixed): rise 128 units over that many tics.
             EXPECT_EQ(s.actor->momz, (128 * U) / ((300 * U) / 20));
         }},
        {"seek tracer within the threshold turns all the way", A_SeekTracer, 0, 0, {91 * DEG, 1 * DEG},
         [](Scene &s) {
             // The heading is west and the tracer due south, 90 degrees off. That is under the
             // threshold of 91, so the maximum of 1 degree does not apply and the actor faces the
             // tracer at once.
             s.actor->angle = ANG180;
             s.other = s.Spawn(300, 212, T_TARGET);
             P_SetCountedRef(&s.actor->tracer, s.other);
         },
         [](Scene &s) { EXPECT_EQ(s.actor->angle, ANG180 + ANG90); }},
        {"seek tracer of a type of speed 0 stays put", A_SeekTracer, 0, 0, {10 * DEG, 20 * DEG},
         [](Scene &s) {
             // The climb in the rows above comes from the distance divided by the speed. A speed
             // of 0 would make that a division by zero, so both momenta must stay 0 here.
             mobjinfo[T_ACTOR].speed = 0;
             P_SetCountedRef(&s.actor->tracer, s.other = s.Spawn(300, 812, T_TARGET, 100 * U));
         },
         [](Scene &s) {
             EXPECT_EQ(s.actor->momx, 0);
             EXPECT_EQ(s.actor->momz, 0);
         }},
        {"seek tracer drops a tracer that cannot be shot", A_SeekTracer, 0, 0, {10 * DEG, 20 * DEG},
         [](Scene &s) {
             s.other = s.Spawn(300, 812, T_TARGET);
             s.other->flags &= ~MF_SHOOTABLE;
             P_SetCountedRef(&s.actor->tracer, s.other);
             // A small momentum that steering would overwrite: finding it unchanged shows that the
             // action stopped once it had dropped the tracer.
             s.actor->momx = 3;
         },
         [](Scene &s) {
             EXPECT_EQ(s.actor->tracer, nullptr);
             EXPECT_EQ(s.actor->angle, 0u);
             EXPECT_EQ(s.actor->momx, 3);
         }},
        {"clear tracer", A_ClearTracer, 0, 0, {}, [](Scene &s) { P_SetCountedRef(&s.actor->tracer, s.target); },
         [](Scene &s) { EXPECT_EQ(s.actor->tracer, nullptr); }},
        {"health below 101 jumps", A_JumpIfHealthBelow, 0, 0, {S_JUMP, 1001}, nullptr,
         [](Scene &s) { EXPECT_EQ(StateOf(s.actor), S_JUMP); }},
        {"health below its own health does not jump", A_JumpIfHealthBelow, 0, 0, {S_JUMP, 1000}, nullptr,
         [](Scene &s) { EXPECT_EQ(StateOf(s.actor), S_RUN); }},
        {"target ahead within 90 degrees", A_JumpIfTargetInSight, 0, 0, {S_JUMP, 90 * DEG}, nullptr,
         [](Scene &s) { EXPECT_EQ(StateOf(s.actor), S_JUMP); }},
        {"target behind, outside 90 degrees", A_JumpIfTargetInSight, 0, 0, {S_JUMP, 90 * DEG},
         [](Scene &s) { s.actor->angle = ANG180; }, [](Scene &s) { EXPECT_EQ(StateOf(s.actor), S_RUN); }},
        {"target behind with field of view 0 (any)", A_JumpIfTargetInSight, 0, 0, {S_JUMP, 0},
         [](Scene &s) { s.actor->angle = ANG180; }, [](Scene &s) { EXPECT_EQ(StateOf(s.actor), S_JUMP); }},
        {"target ahead but out of sight", A_JumpIfTargetInSight, 0, 0, {S_JUMP, 0}, [](Scene &) { sight = false; },
         [](Scene &s) { EXPECT_EQ(StateOf(s.actor), S_RUN); }},
        {"tracer at 40 degrees within 90", A_JumpIfTracerInSight, 0, 0, {S_JUMP, 90 * DEG},
         [](Scene &s) { P_SetCountedRef(&s.actor->tracer, s.other = s.Spawn(400, 596, T_TARGET)); },
         [](Scene &s) { EXPECT_EQ(StateOf(s.actor), S_JUMP); }},
        {"no tracer, no jump", A_JumpIfTracerInSight, 0, 0, {S_JUMP, 0}, nullptr,
         [](Scene &s) { EXPECT_EQ(StateOf(s.actor), S_RUN); }},
        {"target closer than 41 units", A_JumpIfTargetCloser, 0, 0, {S_JUMP, 41 * U}, nullptr,
         [](Scene &s) { EXPECT_EQ(StateOf(s.actor), S_JUMP); }},
        {"target not closer than 40 units", A_JumpIfTargetCloser, 0, 0, {S_JUMP, 40 * U}, nullptr,
         [](Scene &s) { EXPECT_EQ(StateOf(s.actor), S_RUN); }},
        {"tracer closer than 200 units", A_JumpIfTracerCloser, 0, 0, {S_JUMP, 200 * U},
         [](Scene &s) { P_SetCountedRef(&s.actor->tracer, s.other = s.Spawn(400, 512, T_TARGET)); },
         [](Scene &s) { EXPECT_EQ(StateOf(s.actor), S_JUMP); }},
        {"flags all set", A_JumpIfFlagsSet, 0, 0, {S_JUMP, static_cast<int>(MF_SOLID | MF_SHOOTABLE), 0x4},
         [](Scene &s) { s.actor->flags2 |= 0x4; }, [](Scene &s) { EXPECT_EQ(StateOf(s.actor), S_JUMP); }},
        {"one flag missing", A_JumpIfFlagsSet, 0, 0, {S_JUMP, static_cast<int>(MF_SOLID | MF_FLOAT), 0}, nullptr,
         [](Scene &s) { EXPECT_EQ(StateOf(s.actor), S_RUN); }},
        {"one flags2 bit missing", A_JumpIfFlagsSet, 0, 0, {S_JUMP, static_cast<int>(MF_SOLID), 0x4}, nullptr,
         [](Scene &s) { EXPECT_EQ(StateOf(s.actor), S_RUN); }},
        // An argument is a word of 32 flags: a negative one names bit 31.
        {"bit 31 set", A_JumpIfFlagsSet, 0, 0, {S_JUMP, INT32_MIN, 0},
         [](Scene &s) { s.actor->flags |= MF_TRANSLUCENT; }, [](Scene &s) { EXPECT_EQ(StateOf(s.actor), S_JUMP); }},
        {"add bit 31 and every flags2 bit", A_AddFlags, 0, 0, {INT32_MIN, -1}, nullptr,
         [](Scene &s) {
             EXPECT_EQ(s.actor->flags, MF_SOLID | MF_SHOOTABLE | MF_TRANSLUCENT);
             EXPECT_EQ(s.actor->flags2, 0xFFFFFFFFu);
         }},
        {"add no-blockmap unlinks the thing", A_AddFlags, 0, 0, {static_cast<int>(MF_NOBLOCKMAP | MF_FLOAT), 0x8},
         nullptr,
         [](Scene &s) {
             EXPECT_EQ(s.actor->flags, MF_SOLID | MF_SHOOTABLE | MF_NOBLOCKMAP | MF_FLOAT);
             EXPECT_EQ(s.actor->flags2, 0x8u);
             // Linking and unlinking go by the no-blockmap flag itself. If it were switched on
             // while the thing was linked, a later unlink would skip the blockmap and leave a
             // stale entry in the cell, so the thing has to be unlinked before the change and
             // placed again after it. The subsector shows that it was placed again.
             EXPECT_FALSE(InBlockmap(s.actor));
             EXPECT_NE(s.actor->subsector, nullptr);
         }},
        {"remove no-blockmap links the thing again", A_RemoveFlags, 0, 0,
         {static_cast<int>(MF_NOBLOCKMAP | MF_SOLID), 0x8},
         [](Scene &s) {
             // Bit 0x2 is not among the bits to remove and must survive; only 0x8 goes.
             s.actor->flags2 |= 0x8 | 0x2;
             // The action sets the flag here because it also takes the thing out of its cell. This
             // run overwrites the parameters in S_RUN, but RunRows writes the row's own before the
             // tested call.
             s.Run(A_AddFlags, 0, 0, {static_cast<int>(MF_NOBLOCKMAP)});
             ASSERT_FALSE(InBlockmap(s.actor));
         },
         [](Scene &s) {
             EXPECT_EQ(s.actor->flags, MF_SHOOTABLE);
             EXPECT_EQ(s.actor->flags2, 0x2u);
             EXPECT_TRUE(InBlockmap(s.actor));
         }},
    };
    RunRows(this, rows, [this]() -> Scene & { return NewScene(); });
}

// Each action runs twice on one scene: at its limit it must change nothing, and one level higher,
// with the same parameters, it must change something. The second run shows that the first was
// quiet because of the level and not because the parameters had no effect.
TEST_F(ThingParams, BelowTheirLevelActionsDoNothing)
{
    // Each action with parameters that make it act one level up.
    struct Case
    {
        const char *name;
        void (*action)(mobj_t *);
        int level; // the highest level at which it does nothing
        int misc1, misc2;
        Args args;
        std::function<void(Scene &)> setup;
    };
    const int flags = static_cast<int>(MF_SOLID);
    // A_FindTracer keeps a tracer it already has, so the one set by the loop must be cleared
    // before the action can show anything.
    const auto no_target = [](Scene &s) {
        P_SetCountedRef(&s.actor->target, nullptr);
        P_SetCountedRef(&s.actor->tracer, nullptr);
        s.actor->flags &= ~MF_SHOOTABLE;
    };
// The label is made from the function's name, so the two cannot differ. The variadic part lets
// braced arguments with commas in them pass through the macro whole.
#define CASE(f, ...) {#f, f, __VA_ARGS__}
    const Case cases[] = {
        CASE(A_Stop, 202, 0, 0, {}, nullptr),
        CASE(A_Turn, 202, 20, 0, {}, nullptr),
        CASE(A_Face, 202, 20, 0, {}, nullptr),
        CASE(A_PlaySound, 202, 20, 0, {}, nullptr),
        CASE(A_RandomJump, 202, S_JUMP, 256, {}, nullptr),
        CASE(A_Scratch, 202, 20, 0, {}, nullptr),
        CASE(A_Spawn, 202, T_SPAWNED + 1, 0, {}, nullptr),
        CASE(A_Die, 202, 0, 0, {}, nullptr),
        CASE(A_Detonate, 202, 0, 0, {}, nullptr),
        CASE(A_Mushroom, 202, 0, 0, {}, nullptr),
        CASE(A_LineEffect, 202, 171, 5, {}, nullptr),
        CASE(A_BetaSkullAttack, 202, 0, 0, {}, nullptr),
        CASE(A_SpawnObject, 220, 0, 0, {T_SPAWNED + 1}, nullptr),
        CASE(A_MonsterProjectile, 220, 0, 0, {T_MISSILE + 1}, nullptr),
        CASE(A_MonsterBulletAttack, 220, 0, 0, {0, 0, 1, 3, 5}, nullptr),
        CASE(A_MonsterMeleeAttack, 220, 0, 0, {3, 8, 0, 0}, nullptr),
        CASE(A_RadiusDamage, 220, 0, 0, {60, 60}, nullptr),
        CASE(A_NoiseAlert, 220, 0, 0, {}, nullptr),
        CASE(A_HealChase, 220, 0, 0, {S_HEAL, 0}, nullptr),
        CASE(A_SeekTracer, 220, 0, 0, {0, 10 * DEG}, nullptr),
        CASE(A_FindTracer, 220, 0, 0, {0, 10}, no_target),
        CASE(A_ClearTracer, 220, 0, 0, {}, nullptr),
        CASE(A_JumpIfHealthBelow, 220, 0, 0, {S_JUMP, 2000}, nullptr),
        CASE(A_JumpIfTargetInSight, 220, 0, 0, {S_JUMP, 0}, nullptr),
        CASE(A_JumpIfTargetCloser, 220, 0, 0, {S_JUMP, 100 * U}, nullptr),
        CASE(A_JumpIfTracerInSight, 220, 0, 0, {S_JUMP, 0}, nullptr),
        CASE(A_JumpIfTracerCloser, 220, 0, 0, {S_JUMP, 100 * U}, nullptr),
        CASE(A_JumpIfFlagsSet, 220, 0, 0, {S_JUMP, flags}, nullptr),
        CASE(A_AddFlags, 220, 0, 0, {static_cast<int>(MF_FLOAT)}, nullptr),
        CASE(A_RemoveFlags, 220, 0, 0, {flags}, nullptr),
    };
#undef CASE
    for (const Case &c : cases)
    {
        SCOPED_TRACE(c.name);
        Scene &s = NewScene();
        // With the usual damage of 5 the blast of A_Detonate would not reach the target 40 units
        // away; 64 does.
        mobjinfo[T_ACTOR].damage = 64;
        P_SetCountedRef(&s.actor->tracer, s.target);
        // These values give the quiet actions something to change: A_Stop a momentum to clear, the
        // facing actions a heading slightly off the target, and the chase in A_HealChase a counter
        // to lower.
        s.actor->momx = U;
        s.actor->angle = 0x1000;
        s.actor->reactiontime = 5;
        if (c.setup)
        {
            c.setup(s);
        }
        sector_t &room = *s.actor->subsector->sector;
        const int16_t light = room.lightlevel;
        const size_t things = ThingsOfType(T_TARGET).size() + ThingsOfType(T_SPAWNED).size() +
                              ThingsOfType(T_MISSILE).size() + ThingsOfType(MT_FatShot).size();
        // Run assigns this state itself. It must already be in the snapshot, or the comparison
        // would report a change even when the action did nothing.
        s.actor->state = &states[S_RUN];
        const rng_t rng_before = rng;
        mobj_t before;
        // A byte copy takes the padding along too, so that a later memcmp differs only if
        // something was written to the actor.
        std::memcpy(&before, s.actor, sizeof before);
        // Looks for any trace of the action: a byte of the actor, the target's health, the random
        // state, a sound, the room's noise target or light, or the number of things. The random
        // state matters because an action that only draws would already shift later draws.
        const auto acted = [&]() {
            const size_t now = ThingsOfType(T_TARGET).size() + ThingsOfType(T_SPAWNED).size() +
                               ThingsOfType(T_MISSILE).size() + ThingsOfType(MT_FatShot).size();
            return std::memcmp(&before, s.actor, sizeof before) != 0 || s.target->health != 1000 ||
                   std::memcmp(&rng_before, &rng, sizeof rng) != 0 || !heard.empty() ||
                   room.soundtarget != nullptr || room.lightlevel != light || now != things;
        };

        demo_version = c.level;
        s.Run(c.action, c.misc1, c.misc2, c.args);
        EXPECT_FALSE(acted()) << "at level " << c.level;

        // The snapshot from before the first run is still the right one here, since that run was
        // just shown to have changed nothing.
        demo_version = c.level + 1;
        s.Run(c.action, c.misc1, c.misc2, c.args);
        EXPECT_TRUE(acted()) << "at level " << c.level + 1;
    }
}

// A bullet takes one draw for its damage and four for its spread, and the spread draws are made
// even when the spread is 0, so two bullets take ten. The test replays the draws from a saved copy
// of the random state and compares where both end up.
TEST_F(ThingParams, BulletsDrawFiveTimesEachEvenWithoutSpread)
{
    struct Case
    {
        const char *label;
        Args args;
        int bullets;
    };
    const Case cases[] = {
        {"two bullets, no spread", {0, 0, 2, 3, 5}, 2},
        {"one bullet, wide spread", {30 * DEG, 10 * DEG, 1, 2, 4}, 1},
        {"no bullets", {0, 0, 0, 3, 5}, 0},
    };
    for (const Case &c : cases)
    {
        SCOPED_TRACE(c.label);
        Scene &s = NewScene();
        damages.clear();
        // Hits are recorded instead of applied, so the damage of each bullet can be compared one
        // by one. TearDown puts the saved services back.
        attack_services.damage = RecordDamage;
        P_SeedRandom(1234);
        const rng_t before = rng;
        s.Run(A_MonsterBulletAttack, 0, 0, c.args);
        const rng_t after = rng;

        // Replay the same number of draws of the same class by hand.
        rng = before;
        std::vector<int> expected;
        for (int b = 0; b < c.bullets; ++b)
        {
            // The damage draw comes first in each group of five; in another order the totals would
            // differ although the count matched. With base 3 and 5 sides a bullet does 3, 6, 9, 12
            // or 15.
            expected.push_back(c.args[3] * (P_Random(63) % c.args[4] + 1));
            for (int k = 0; k < 4; ++k)
            {
                P_Random(63);
            }
        }
        EXPECT_EQ(std::memcmp(&after, &rng, sizeof rng), 0) << "five draws per bullet";
        // With a spread, a bullet may miss the target, so only the number of draws is compared
        // there.
        if (c.args[0] == 0)
        {
            EXPECT_EQ(damages, expected) << "every bullet hits the target straight ahead";
        }
    }
}

// The search takes the seeker's own block, then square rings outward. Each ring starts at the left
// of its lowest row, goes up the highest column, back along the highest row and down the lowest
// column. Where this order decides, the expected thing is spawned second, so that spawn order
// cannot produce the answer.
TEST_F(ThingParams, FindTracerSearchesRingByRingAndKeepsATracer)
{
    // The seeker stands in the middle of block (3, 3); candidates are
    // placed in the middles of other blocks.
    struct Case
    {
        const char *label;
        std::vector<std::pair<int, int>> blocks; // candidate blocks, in spawn order
        // Counted in rings of blocks: block (6, 3) is three rings from (3, 3), found with a range
        // of 10 but not with 2.
        int range;
        int keep;  // index of a candidate already the tracer, or -1
        int found; // index of the candidate chosen, or -1
    };
    const Case cases[] = {
        {"own block before the first ring", {{4, 3}, {3, 3}}, 10, -1, 1},
        {"nearer ring first", {{6, 3}, {2, 2}}, 10, -1, 1},
        {"lowest row before the highest column", {{4, 4}, {4, 2}}, 10, -1, 1},
        {"lowest row left to right", {{4, 2}, {2, 2}}, 10, -1, 1},
        {"highest column before the highest row", {{2, 4}, {4, 3}}, 10, -1, 1},
        {"highest column bottom to top", {{4, 4}, {4, 3}}, 10, -1, 1},
        {"highest row before the lowest column", {{2, 3}, {3, 4}}, 10, -1, 1},
        {"highest row right to left", {{2, 4}, {3, 4}}, 10, -1, 1},
        {"lowest column top to bottom (ring 2)", {{1, 2}, {1, 3}}, 10, -1, 1},
        {"out of range", {{6, 3}}, 2, -1, -1},
        {"an existing tracer is kept though a nearer one stands by", {{6, 6}, {3, 3}}, 10, 0, 0},
    };
    for (const Case &c : cases)
    {
        SCOPED_TRACE(c.label);
        Scene &s = NewScene();
        // The fixture's own target is shootable and would be found as well, so it goes before the
        // candidates are placed.
        P_RemoveMobj(s.target);
        P_SetCountedRef(&s.actor->target, nullptr);
        mobj_t *seeker = s.actor;
        // The seeker is a missile: not shootable and not in the blockmap.
        P_UnsetThingPosition(seeker);
        seeker->flags = MF_MISSILE | MF_NOBLOCKMAP;
        // The centre of block 3 is at 448 units, and 20 less is 428, still inside the block's 384
        // to 511. The shift keeps the seeker off the exact spot of a candidate in its own block.
        seeker->x = bmaporgx + (3 * 128 + 64) * U - 20 * U;
        seeker->y = bmaporgy + (3 * 128 + 64) * U - 20 * U;
        P_SetThingPosition(seeker);
        std::vector<mobj_t *> candidates;
        for (auto [bx, by] : c.blocks)
        {
            // The centre of a block: column 4 gives 4 x 128 + 64 = 576 units from the origin.
            // Spawn takes whole units, hence the shift below.
            const fixed_t x = bmaporgx + (bx * 128 + 64) * U;
            const fixed_t y = bmaporgy + (by * 128 + 64) * U;
            candidates.push_back(s.Spawn(x >> FRACBITS, y >> FRACBITS, T_TARGET));
        }
        if (c.keep >= 0)
        {
            P_SetCountedRef(&seeker->tracer, candidates[static_cast<size_t>(c.keep)]);
        }
        // The first argument, a field of view of 0, accepts every direction, so only the order of
        // blocks and the range decide.
        s.Run(A_FindTracer, 0, 0, {0, c.range});
        EXPECT_EQ(seeker->tracer, c.found >= 0 ? candidates[static_cast<size_t>(c.found)] : nullptr);
    }
}

TEST_F(ThingParams, FindTracerHonoursTheFieldOfView)
{
    Scene &s = NewScene();
    P_RemoveMobj(s.target);
    P_SetCountedRef(&s.actor->target, nullptr);
    P_UnsetThingPosition(s.actor);
    s.actor->flags = MF_MISSILE | MF_NOBLOCKMAP;
    P_SetThingPosition(s.actor);
    // This thing is 100 units behind the seeker and the other is 300 units ahead, so a search by
    // nearness alone would take this one. Only the 90 degree field of view rules it out.
    mobj_t *behind = s.Spawn(200, 512, T_TARGET);
    mobj_t *ahead = s.Spawn(600, 512, T_TARGET);
    s.Run(A_FindTracer, 0, 0, {90 * DEG, 10});
    EXPECT_EQ(s.actor->tracer, ahead);
    (void)behind;
}

// Once-only belongs to the thing that ran the effect and not to a line of the level: the same
// thing cannot repeat it, but another thing running the same parameters can. The room's light is
// set back to 100 before each run, so 255 shows that the run had an effect.
TEST_F(ThingParams, LineEffectFiresOnceOrEveryTime)
{
    struct Case
    {
        const char *label;
        int special;
        bool again; // the second run works too
    };
    const Case cases[] = {
        {"once-only light switch", 171, false},
        {"repeatable light switch", 138, true},
        {"once-only walk-over light", 13, false},
        {"repeatable walk-over light", 81, true},
    };
    for (const Case &c : cases)
    {
        SCOPED_TRACE(c.label);
        Scene &s = NewScene();
        sector_t &room = *s.actor->subsector->sector;
        const int16_t first_special = lines[0].special;
        room.lightlevel = 100;
        s.Run(A_LineEffect, c.special, 5, {});
        EXPECT_EQ(room.lightlevel, 255) << "first run";
        EXPECT_EQ(s.actor->player, nullptr) << "the lent player is taken back";
        EXPECT_EQ(lines[0].special, first_special) << "the level's line is left alone";

        room.lightlevel = 100;
        s.Run(A_LineEffect, c.special, 5, {});
        EXPECT_EQ(room.lightlevel, c.again ? 255 : 100) << "second run";

        mobj_t *fresh = s.Spawn(500, 500, T_ACTOR);
        room.lightlevel = 100;
        // Run works on the scene's actor, so the new thing is swapped into that place.
        std::swap(s.actor, fresh);
        s.Run(A_LineEffect, c.special, 5, {});
        EXPECT_EQ(room.lightlevel, 255) << "another thing has its own effect";
    }
}

TEST_F(ThingParams, SpawnedMissileOwnership)
{
    struct Case
    {
        const char *label;
        bool spawner_is_missile;
    };
    const Case cases[] = {
        {"from a monster: the monster owns it and its target is the tracer", false},
        {"from a missile: the owner and tracer carry over", true},
    };
    for (const Case &c : cases)
    {
        SCOPED_TRACE(c.label);
        Scene &s = NewScene();
        // The owner stands far from the spawner, so that it cannot be mistaken for the spawning
        // thing in the checks.
        mobj_t *owner = s.Spawn(100, 100, T_ACTOR);
        mobj_t *spawner = s.actor;
        if (c.spawner_is_missile)
        {
            spawner = s.Spawn(300, 300, T_MISSILE);
            P_SetCountedRef(&spawner->target, owner);
            P_SetCountedRef(&spawner->tracer, s.target);
            // The missile takes the actor's place because Run calls the action on the scene's
            // actor; the local variable holds the old actor from here on.
            std::swap(s.actor, spawner);
        }
        // A missile spawned inside its spawner, flying away from the target.
        s.Run(A_SpawnObject, 0, 0, {T_MISSILE + 1, 180 * DEG, 0, 0, 0, 10 * U});
        auto shots = ThingsOfType(T_MISSILE);
        // New things join the end of the thinker list. In the second case the spawner is a missile
        // of the same type and comes earlier, so the last entry is the new shot.
        mobj_t *shot = shots.back();
        if (c.spawner_is_missile)
        {
            EXPECT_EQ(shot->target, owner);
            EXPECT_EQ(shot->tracer, s.target);
            continue;
        }
        EXPECT_EQ(shot->target, s.actor);
        EXPECT_EQ(shot->tracer, s.target);
        // Three tics at 10 units each carry the shot 30 units west, from x 300 to 270, past the
        // limit of 280 checked below. It starts inside its owner, and a missile does not hit the
        // thing its target field names as the owner.
        s.level->RunTics(3);
        EXPECT_EQ(s.actor->health, 1000) << "the missile passes out of its owner";
        EXPECT_LT(shot->x, s.actor->x - 20 * U) << "and flies on";
    }
}

} // namespace

} // namespace test_thing_params
