// Monster attacks: blows at close range and missiles beyond it (with the
// over/under rule), the damage of each attack for the extreme draws, the
// former humans' shots, the lost soul's charge and the homing missile's
// fourth-tic course correction.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "state/info_sounds.h"
#include "actors/p_actions.h"
#include "actors/p_enemy.h"
#include "actors/p_inter.h"
#include "core/m_fixed.h"
#include "core/m_random.h"
#include "state/d_state.h"
#include "state/g_optbind.h"
#include "support/map_builder.h"
#include "support/tic_harness.h"
#include "world/p_sight.h"

namespace test_monster_attack
{

namespace
{

constexpr fixed_t U = FRACUNIT;
constexpr int T_ATTACKER = 1;
constexpr int T_TARGET = 2;

// Sound ids in the order played since the last clear. It is file-wide because the sound hook is a
// plain function pointer, so RecordSound cannot reach a fixture member.
std::vector<int> heard;

void RecordSound(void *, int sfx, int, int)
{
    heard.push_back(sfx);
}

bool AlwaysSeen(mobj_t *, mobj_t *)
{
    return true;
}

int CountType(int type)
{
    int n = 0;
    for (thinker_t *th = thinkercap.next; th != &thinkercap; th = th->next)
    {
        // The function test must come before the cast: the ring holds every kind of thinker, and
        // only those run by P_MobjThinker may be read as a mobj_t.
        if (th->function == P_MobjThinker && reinterpret_cast<mobj_t *>(th)->type == type)
        {
            ++n;
        }
    }
    return n;
}

class MonsterAttack : public testing::Test
{
  protected:
    // The globals are saved before the harness is built and before any is overwritten, so TearDown
    // can put back exactly what was there. Sight is stubbed to true, which leaves distance and
    // height to decide between blow and missile.
    void SetUp() override
    {
        saved_override_ = rng_override;
        saved_casual_ = casual_play;
        saved_over_under_ = over_under;
        saved_sight_ = P_CheckSight;
        saved_sound_ = p_enemy_sound;
        saved_gametic_ = gametic;
        saved_basetic_ = sarn_basetic;
        harness_ = std::make_unique<kvtest::TicHarness>(kvtest::SquareRoomMap("MAP01", 1024));
        casual_play = over_under = 0;
        P_CheckSight = AlwaysSeen;
        p_enemy_sound = RecordSound;
        heard.clear();
        // With a melee range of 64, a target 40 units away can be struck and one 400 away cannot.
        // Health of 1000 outlasts the largest blow tested (80), so 1000 minus the health left is
        // the damage dealt.
        for (int type : {T_ATTACKER, T_TARGET})
        {
            mobjinfo[type].flags = MF_SOLID | MF_SHOOTABLE;
            mobjinfo[type].meleerange = 64 * U;
            mobjinfo[type].health = 1000;
        }
        for (int type : {MT_VarkImpBall, MT_CacodemonBall, MT_BaronBall, MT_RevenantTracer})
        {
            mobjinfo[type].flags = MF_MISSILE | MF_NOGRAVITY | MF_NOBLOCKMAP;
            mobjinfo[type].speed = 10 * U;
        }
    }
    void TearDown() override
    {
        // The harness goes first, while the test's hooks and settings are still in place; only
        // then do the saved values return.
        harness_.reset();
        rng_override = saved_override_;
        casual_play = saved_casual_;
        over_under = saved_over_under_;
        P_CheckSight = saved_sight_;
        p_enemy_sound = saved_sound_;
        gametic = saved_gametic_;
        sarn_basetic = saved_basetic_;
        heard.clear();
    }
    // An attacker at (200, 512) facing east and its target dist units away.
    std::pair<mobj_t *, mobj_t *> Pair(int dist, fixed_t target_z = SPAWN_ON_FLOOR)
    {
        mobj_t *attacker = harness_->Spawn(200, 512, T_ATTACKER);
        mobj_t *target = harness_->Spawn(200 + dist, 512, T_TARGET, target_z);
        // The link is set through P_SetCountedRef, not by plain assignment, so the reference count
        // stays right. Tests release it the same way before removing the pair.
        P_SetCountedRef(&attacker->target, target);
        return {attacker, target};
    }

    int saved_override_, saved_casual_, saved_over_under_, saved_gametic_, saved_basetic_;
    bool (*saved_sight_)(mobj_t *, mobj_t *);
    void (*saved_sound_)(void *, int, int, int);
    std::unique_ptr<kvtest::TicHarness> harness_;
};

// The expected damage fits ((draw % n) + 1) * step. Imp claws have n 8 and step 3: draw 0 gives 3,
// draw 255 gives (7 + 1) * 3 = 24. The demon's bite has n 10 and step 4, so draw 255 gives (5 + 1)
// * 4 = 24, which is not the most a bite can do.
TEST_F(MonsterAttack, MeleeCloseMissileFarDamageByDraw)
{
    struct Row
    {
        const char *label;
        void (*action)(mobj_t *);
        int draw;
        int dist;
        bool above; // casual play with over/under; the target stands 200 units up
        int damage;
        // 0 leaves the sounds unchecked; it does not demand silence.
        int sound;
        int missile; // -1: none
    };
    const Row rows[] = {
        {"imp claws, draw 0", A_TroopAttack, 0, 40, false, 3, sfx_claw, -1},
        {"imp claws, draw 255", A_TroopAttack, 255, 40, false, 24, sfx_claw, -1},
        {"imp throws at range", A_TroopAttack, 0, 400, false, 0, 0, MT_VarkImpBall},
        {"imp throws at a target above it", A_TroopAttack, 0, 40, true, 0, 0, MT_VarkImpBall},
        {"demon bites, draw 0", A_SargAttack, 0, 40, false, 4, 0, -1},
        {"demon bites, draw 255", A_SargAttack, 255, 40, false, 24, 0, -1},
        {"demon at range does nothing", A_SargAttack, 0, 400, false, 0, 0, -1},
        {"demon does not bite a target above it", A_SargAttack, 0, 40, true, 0, 0, -1},
        {"cacodemon bites, draw 255", A_HeadAttack, 255, 40, false, 40, 0, -1},
        {"cacodemon spits at range", A_HeadAttack, 0, 400, false, 0, 0, MT_CacodemonBall},
        {"baron claws, draw 0", A_BruisAttack, 0, 40, false, 10, sfx_claw, -1},
        {"baron claws, draw 255", A_BruisAttack, 255, 40, false, 80, sfx_claw, -1},
        {"baron throws at range", A_BruisAttack, 0, 400, false, 0, 0, MT_BaronBall},
        {"revenant punches, draw 0", A_SkelFist, 0, 40, false, 6, sfx_skepch, -1},
        {"revenant punches, draw 255", A_SkelFist, 255, 40, false, 36, sfx_skepch, -1},
        {"revenant fist at range does nothing", A_SkelFist, 0, 400, false, 0, 0, -1},
    };
    for (const Row &row : rows)
    {
        SCOPED_TRACE(row.label);
        rng_override = row.draw;
        casual_play = over_under = row.above ? 1 : 0;
        heard.clear();
        // The raised target is still only 40 units away on the map, so height alone must turn the
        // blow into a throw, or into nothing for the demon.
        auto [attacker, target] = Pair(row.dist, row.above ? 200 * U : SPAWN_ON_FLOOR);
        // Missiles from earlier rows are not removed and may still be in the list, so the check is
        // for one more than before, not for a fixed count.
        const int missiles_before = row.missile >= 0 ? CountType(row.missile) : 0;
        row.action(attacker);
        EXPECT_EQ(1000 - target->health, row.damage);
        if (row.sound)
        {
            EXPECT_EQ(heard, std::vector<int>{row.sound});
        }
        if (row.missile >= 0)
        {
            EXPECT_EQ(CountType(row.missile), missiles_before + 1);
        }
        // All rows share one level and one spawn point. The pair is unlinked and removed so the
        // next row's attacker does not start inside the old one.
        P_SetCountedRef(&attacker->target, nullptr);
        P_RemoveMobj(attacker);
        P_RemoveMobj(target);
    }
}

TEST_F(MonsterAttack, FormerHumansShootAndStayQuietWithoutTarget)
{
    struct Row
    {
        const char *label;
        void (*action)(mobj_t *);
        int damage; // draw 4: ((4 % 5) + 1) * 3 per bullet, no spread
    };
    const Row rows[] = {
        {"zombieman: one bullet", A_PosAttack, 15},
        {"shotgun guy: three pellets", A_SPosAttack, 45},
        {"chaingunner: one bullet", A_CPosAttack, 15},
    };
    // Every draw is 4, so a spread taken as the difference of two draws is 0 and each bullet flies
    // straight at the target.
    rng_override = 4;
    for (const Row &row : rows)
    {
        SCOPED_TRACE(row.label);
        heard.clear();
        auto [attacker, target] = Pair(300);
        row.action(attacker);
        EXPECT_EQ(1000 - target->health, row.damage);
        EXPECT_EQ(heard.size(), 1u);

        heard.clear();
        // The same attacker acts again with its target cleared. This also releases the reference,
        // so the pair can be removed right after.
        P_SetCountedRef(&attacker->target, nullptr);
        row.action(attacker);
        EXPECT_TRUE(heard.empty()) << "no target: not even a sound";
        P_RemoveMobj(attacker);
        P_RemoveMobj(target);
    }
}

// The climb is the height from the soul's feet to the target's centre divided by the tics of
// flight, which are distance / 20 but at least 1. A distance of 10 gives 0, raised to 1, so momz
// is 28 units; 100 gives 5 tics, and (72 + 28) / 5 is 20 units a tic.
TEST_F(MonsterAttack, LostSoulChargesWithinOneTicWhenClose)
{
    struct Row
    {
        const char *label;
        int dist;
        fixed_t target_z;
        fixed_t momz;
    };
    const Row rows[] = {
        // target centre 28 units above the soul's feet
        {"closer than 20 units: the whole height in one tic", 10, 0, 28 * U},
        {"200 units: ten tics", 200, 0, 28 * U / 10},
        {"target above, 100 units: five tics", 100, 72 * U, 100 * U / 5},
    };
    for (const Row &row : rows)
    {
        SCOPED_TRACE(row.label);
        auto [soul, target] = Pair(row.dist, row.target_z);
        A_SkullAttack(soul);
        EXPECT_TRUE(soul->flags & MF_SKULLFLY);
        EXPECT_EQ(soul->momz, row.momz);
        P_SetCountedRef(&soul->target, nullptr);
        P_RemoveMobj(soul);
        P_RemoveMobj(target);
    }
}

TEST_F(MonsterAttack, HomingMissileTurnsOnlyEveryFourthTic)
{
    rng_override = 0;
    auto [missile, target] = Pair(0);
    P_SetCountedRef(&missile->target, nullptr);
    // The target is taken out of the position links before its coordinates change and put back
    // afterwards, because those links depend on where it stands.
    P_UnsetThingPosition(target);
    target->x = 200 * U;
    target->y = 900 * U; // due north of the missile
    P_SetThingPosition(target);
    // Only the info pointer is swapped, which supplies the missile speed of 10; the thing's type
    // stays T_ATTACKER.
    missile->info = &mobjinfo[MT_RevenantTracer];
    missile->angle = 0;
    P_SetCountedRef(&missile->tracer, target);
    // A base tic of 3 shows that the offset counts: 4 - 3 = 1 is no multiple of four, while 7 - 3
    // = 4 is. Testing gametic alone would turn the missile at 4 and not at 7.
    sarn_basetic = 3;

    gametic = 4; // (4 - 3) & 3 != 0
    A_Tracer(missile);
    EXPECT_EQ(missile->angle, 0u);

    gametic = 7;
    A_Tracer(missile);
    // North is 0x40000000 and the missile faces 0, so the full turn would be 90 degrees; a single
    // correction covers only part of it.
    EXPECT_EQ(missile->angle, 0xC000000u) << "turns by at most 16.875 degrees";
    EXPECT_EQ(missile->momz, U / 8) << "climbs toward the target's upper body";
    P_SetCountedRef(&missile->tracer, nullptr);
}

} // namespace

} // namespace test_monster_attack
