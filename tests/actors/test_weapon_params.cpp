// Parameterised weapon actions: a player on a built level with a target 56
// units ahead runs each action from a weapon-sprite state holding its
// arguments (a table of rows: damage, sounds, turns, ammunition and jumps),
// the projectile's direction, offsets and smart-autoaim set-up, the draws
// and the added slope of a volley without vertical spread, and nothing at
// all at level 220 or on a sprite without a state.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <vector>

#include "actors/p_actions.h"
#include "actors/p_cheats.h"
#include "actors/p_inter.h"
#include "actors/p_pspr.h"
#include "actors/p_user.h"
#include "core/m_random.h"
#include "frame/d_main.h"
#include "state/d_state.h"
#include "state/g_optbind.h"
#include "core/r_tables.h"
#include "support/map_builder.h"
#include "support/tic_harness.h"
#include "world/p_hitscan.h"
#include "state/g_input.h"

namespace test_weapon_params
{

namespace
{

// Runs weapon actions one at a time through the action table and compares what each one did with
// literal expectations. The fixture swaps the engine's damage, sound, noise, missile and aim hooks
// for recorders, which all write to one shared record. Run loads an action with its arguments into
// a spare state and calls the handler directly, with no tic in between; the tests then read the
// record, the sprite states and the player. The record adds up from call to call, so it has to be
// emptied before an action whose effects are to be judged alone. Engine globals are copied before
// set-up touches them and put back last.
constexpr fixed_t U = FRACUNIT;
constexpr int T_PLAYER = 0;
constexpr int T_TARGET = 1;
constexpr int T_MISSILE = 2;
// The actions read their arguments from S_ACTION. S_JUMP and S_FLASH serve as destinations, so a
// sprite still in S_ACTION after a run has not jumped.
constexpr int S_ACTION = 500;
constexpr int S_JUMP = 600;
constexpr int S_FLASH = 601;
// An argument of 90 * DEGREES is 5898240, that is 90.0 in 16.16 fixed point. These are not angle_t
// units, where 90 degrees is ANG90.
constexpr int DEGREES = 65536; // fixed-point degrees of the arguments

struct SoundCall
{
    mobj_t *origin;
    int sfx;
    int rumble;
};

// What the actions reached through the engine's hooks.
struct Calls
{
    // Sum of the amounts handed to the damage service, taken before the engine applies them to the
    // target.
    int damage = 0;
    // Random draws made inside the damage code, kept apart so that a test can subtract them from
    // the total and be left with the draws of the action itself.
    int damage_draws = 0;
    std::vector<SoundCall> sounds;
    int noises = 0;
    mobj_t *noise_target = nullptr;
    std::vector<mobj_t *> missiles;
    // Start point of the aim as it stood when the aim was called. It is copied because the offsets
    // behind it are cleared by the time the action returns.
    fixed_t aim_sa_x = 0, aim_sa_y = 0, aim_sa_z = 0;
};
// Lives at namespace scope because the hooks are plain function pointers and cannot carry a
// pointer to the fixture.
Calls calls;

// Passes the hit on to the real damage code, so the target does lose health, and measures how far
// the random index moved meanwhile. The mask handles the wrap of the 256-entry index: from 250 to
// 3 is -247, and -247 & 0xff is 9 draws.
void RecordDamage(mobj_t *target, mobj_t *inflictor, mobj_t *source, int damage, int kind)
{
    calls.damage += damage;
    const int before = rng.rndindex;
    P_DamageMobjBy(target, inflictor, source, damage, kind);
    calls.damage_draws += (rng.rndindex - before) & 0xff;
}
// Puffs and blood do nothing here, so they add no random draws to those counted for a volley and
// leave no extra things on the level.
void NoPuff(fixed_t, fixed_t, fixed_t) {}
void NoBlood(fixed_t, fixed_t, fixed_t, int, mobj_t *) {}
void RecordSound(mobj_t *origin, int sfx, int, int rumble)
{
    calls.sounds.push_back({origin, sfx, rumble});
}
void RecordNoise(mobj_t *target, mobj_t *)
{
    ++calls.noises;
    calls.noise_target = target;
}
// Keeps a pointer to the missile and not a copy, so the tests see its position and momentum as
// they are once the action has finished. The pointers are of use only while the level of the
// harness exists.
bool RecordMissile(mobj_t *missile)
{
    calls.missiles.push_back(missile);
    return true;
}
// Notes the start point first and then runs the real aim, so the projectile still finds its target
// and gets its tracer from it.
fixed_t RecordAim(mobj_t *thing, angle_t angle, fixed_t range, int flags)
{
    calls.aim_sa_x = sa_x;
    calls.aim_sa_y = sa_y;
    calls.aim_sa_z = sa_z;
    return P_AimLineAttack(thing, angle, range, flags);
}

// Copies the globals as it is constructed and writes them back as it is destroyed. It has to be
// created before the first change to them; a global newly changed by a test needs both a member
// here and a line in the destructor.
struct SavedParamGlobals
{
    int version = demo_version, override_value = rng_override, casual = casual_play, smart = smart_autoaim,
        nosnap = comp_nomeleesnap, vaim = vertical_aiming, rpitch = weapon_recoilpitch,
        rscale = weapon_recoilpitch_scale_pct, rumble = joy_rumble,
        display = displayplayer;
    rng_t random = rng;
    weaponinfo_t weapons[NUMWEAPONINFO];
    attack_services_t services = attack_services;
    void (*sound)(mobj_t *, int, int, int) = p_player_sound;
    void (*noise)(mobj_t *, mobj_t *) = p_weapon_noise;
    bool (*spawn_check)(mobj_t *) = P_MissileSpawnCheckHook;
    fixed_t (*aim)(mobj_t *, angle_t, fixed_t, int) = P_MissileAimHook;
    player_t player0 = players[0];
    int ingame0 = playeringame[0];
    // An array member cannot be initialised from another array, so the weapon table is copied in
    // the constructor body.
    SavedParamGlobals() { std::memcpy(weapons, weaponinfo, sizeof weapons); }
    ~SavedParamGlobals()
    {
        demo_version = version;
        rng_override = override_value;
        casual_play = casual;
        smart_autoaim = smart;
        comp_nomeleesnap = nosnap;
        vertical_aiming = vaim;
        weapon_recoilpitch = rpitch;
        weapon_recoilpitch_scale_pct = rscale;
        joy_rumble = rumble;
        displayplayer = display;
        rng = random;
        std::memcpy(weaponinfo, weapons, sizeof weapons);
        attack_services = services;
        p_player_sound = sound;
        p_weapon_noise = noise;
        P_MissileSpawnCheckHook = spawn_check;
        P_MissileAimHook = aim;
        players[0] = player0;
        playeringame[0] = ingame0;
    }
};

// Holds one player facing east and one target in a square room, with the recorders installed.
// Tests change the options they need after SetUp and leave the restoring to TearDown.
class WeaponParams : public testing::Test
{
  protected:
    void SetUp() override
    {
        // The copy comes before the harness, so it holds the values from before the level was
        // built. TearDown goes the other way round: level first, globals last.
        saved_ = std::make_unique<SavedParamGlobals>();
        harness_ = std::make_unique<kvtest::TicHarness>(kvtest::SquareRoomMap("MAP01", 1024), 700, 10);
        demo_version = 221;
        rng_override = 7;
        casual_play = smart_autoaim = comp_nomeleesnap = 0;
        vertical_aiming = 0;
        weapon_recoilpitch = 0;
        joy_rumble = 0;
        displayplayer = 0;
        calls = Calls{};
        attack_services.damage = RecordDamage;
        attack_services.spawn_puff = NoPuff;
        attack_services.spawn_blood = NoBlood;
        p_player_sound = RecordSound;
        p_weapon_noise = RecordNoise;
        P_MissileSpawnCheckHook = RecordMissile;
        P_MissileAimHook = RecordAim;

        mobjinfo[T_PLAYER].flags = MF_SOLID | MF_SHOOTABLE;
        // This is the reach of a blow whose range argument is 0. At 64 units it covers the target
        // 56 units away.
        mobjinfo[T_PLAYER].meleerange = 64 * U;
        mobjinfo[T_TARGET].flags = MF_SOLID | MF_SHOOTABLE | MF_COUNTKILL;
        // The health outlasts the whole table of rows, whose hits add up to only 124 points, and a
        // pain chance of 0 keeps the target out of its pain state.
        mobjinfo[T_TARGET].health = 100000;
        mobjinfo[T_TARGET].painchance = 0;
        mobjinfo[T_MISSILE].flags = MF_MISSILE | MF_NOGRAVITY | MF_DROPOFF | MF_NOBLOCKMAP;
        mobjinfo[T_MISSILE].speed = 10 * U;
        mobjinfo[T_MISSILE].radius = mobjinfo[T_MISSILE].height = 8 * U;

        mo_ = harness_->Spawn(256, 512, T_PLAYER);
        mo_->angle = 0;
        player_ = &players[0];
        *player_ = player_t{};
        playeringame[0] = 1;
        player_->mo = mo_;
        mo_->player = player_;
        player_->health = mo_->health = 100;
        player_->pendingweapon = WP_NOCHANGE;
        // This weapon uses cells, which is why Cells() and most rows deal with AMMO_CELL alone.
        // Rows that need another ammunition type, or none, switch the ready weapon.
        player_->readyweapon = WP_PLASMA;
        target_ = harness_->Spawn(256 + 56, 512, T_TARGET);
    }
    void TearDown() override
    {
        harness_.reset();
        saved_.reset();
    }

    // Puts the action and its arguments in the action state and runs it from
    // the weapon sprite.
    void Run(actionid_t action, const std::vector<int> &args)
    {
        // The state is shared by all runs, so its arguments are zeroed first. Otherwise a short
        // list would inherit old values: {2, 10, U, 99} after a row with a reach of 30 * U would
        // keep that reach in its fifth argument.
        state_t &st = states[S_ACTION];
        st.action = action;
        std::memset(st.args, 0, sizeof st.args);
        for (size_t k = 0; k < args.size() && k < 8; ++k)
        {
            st.args[k] = args[k];
        }
        psp_ = &player_->psprites[PSPRITE_WEAPON];
        psp_->state = &st;
        // Calls the handler directly and not through a state change, so only this action runs and
        // the state's duration plays no part.
        actiondefs[action].weapon(player_, psp_);
    }
    int Cells() const { return player_->ammo[AMMO_CELL]; }
    // Turns the state pointer back into its index by subtracting the start of the table, or gives
    // -1 for a sprite without a state.
    int WeaponState() const
    {
        const state_t *st = player_->psprites[PSPRITE_WEAPON].state;
        return st ? static_cast<int>(st - states) : -1;
    }

    // Members are destroyed in reverse order of declaration, so the harness goes before the saved
    // globals even if TearDown does not run.
    std::unique_ptr<SavedParamGlobals> saved_;
    std::unique_ptr<kvtest::TicHarness> harness_;
    // The two things belong to the level of the harness and the player is players[0]; the fixture
    // owns none of them. The sprite pointer stays null until an action is run.
    mobj_t *mo_ = nullptr;
    mobj_t *target_ = nullptr;
    player_t *player_ = nullptr;
    psprite_t *psp_ = nullptr;
};

// Every draw is 7 (the random override): a volley of 3 at 5 x (7 % 3 + 1)
// deals 30, a blow of 2 x (7 % 10 + 1) deals 16, and nothing spreads.
TEST_F(WeaponParams, EachActionDoesWhatItsRowSays)
{
    // Setup runs after the common reset and just before the action, check just after it. A row
    // therefore states only what differs from the defaults set in the loop.
    struct Row
    {
        const char *label;
        actionid_t action;
        std::vector<int> args;
        std::function<void()> setup;
        std::function<void()> check;
    };
    // 0x04000000 is 1/64 of a full turn, 5.625 degrees. Over 56 units that passes about 5.5 units
    // beside the target's centre, close enough to hit and far enough off for the turn towards it
    // to show.
    const angle_t off = 0x04000000; // about 5.6 degrees left of the target
    const Row rows[] = {
        {"volley: count x base x (draw % dice + 1)", ACT_WeaponBulletAttack, {0, 0, 3, 5, 3}, [] {},
         [] {
             EXPECT_EQ(calls.damage, 30);
             EXPECT_EQ(attackrange, 2048 * U);
         }},
        {"volley: recoil pitch of the ready weapon, scaled", ACT_WeaponBulletAttack, {0, 0, 1, 5, 3},
         [] {
             // With the scale at 50 percent the expected pitch is 11930464, which is 2^32 / 360
             // rounded down, or one degree in angle units. The unscaled kick is thus about two
             // degrees.
             weapon_recoilpitch = 1;
             weapon_recoilpitch_scale_pct = 50;
         },
         [&] { EXPECT_EQ(player_->recoilpitch, 11930464u); }},
        {"volley: a dice of 0 deals the base", ACT_WeaponBulletAttack, {0, 0, 1, 4, 0}, [] {},
         [] { EXPECT_EQ(calls.damage, 4); }},
        {"blow: hits, sounds and turns to the target", ACT_WeaponMeleeAttack, {2, 10, U, 99, 0},
         [&] { mo_->angle = off; },
         [&] {
             EXPECT_EQ(calls.damage, 16);
             EXPECT_EQ(attackrange, 64 * U);
             ASSERT_EQ(calls.sounds.size(), 1u);
             EXPECT_EQ(calls.sounds[0].sfx, 99);
             EXPECT_EQ(calls.sounds[0].origin, mo_);
             EXPECT_EQ(mo_->angle, 0u);
             // The turn is also added to the look angle: from off to 0 is 0 - off, which wraps to
             // 0xFC000000 in unsigned arithmetic.
             EXPECT_EQ(player_->lookangle, 0u - off);
         }},
        {"blow: the berserk factor scales the damage", ACT_WeaponMeleeAttack, {2, 10, 3 * U, 0, 0},
         [&] { player_->powers[pw_strength] = 1; }, [] { EXPECT_EQ(calls.damage, 48); }},
        {"blow: a short reach misses, no sound, no turn", ACT_WeaponMeleeAttack, {2, 10, U, 99, 30 * U},
         [&] { mo_->angle = off; },
         [&] {
             EXPECT_EQ(calls.damage, 0);
             // The fifth argument replaces the default reach of 64 units, and 30 units fall short
             // of the target.
             EXPECT_EQ(attackrange, 30 * U);
             EXPECT_TRUE(calls.sounds.empty());
             EXPECT_EQ(mo_->angle, off);
             EXPECT_EQ(player_->lookangle, 0u);
         }},
        {"blow: no snap in casual play with the option", ACT_WeaponMeleeAttack, {2, 10, U, 99, 0},
         [&] {
             mo_->angle = off;
             casual_play = comp_nomeleesnap = 1;
         },
         [&] {
             EXPECT_EQ(calls.damage, 16);
             EXPECT_EQ(calls.sounds.size(), 1u);
             EXPECT_EQ(mo_->angle, off);
         }},
        {"sound from the player, with rumble", ACT_WeaponSound, {77, 0}, [] { joy_rumble = 1; },
         [&] {
             ASSERT_EQ(calls.sounds.size(), 1u);
             EXPECT_EQ(calls.sounds[0].sfx, 77);
             EXPECT_EQ(calls.sounds[0].origin, mo_);
             EXPECT_EQ(calls.sounds[0].rumble, 8);
         }},
        {"sound at full volume has no origin", ACT_WeaponSound, {77, 1}, [] {},
         [] {
             ASSERT_EQ(calls.sounds.size(), 1u);
             EXPECT_EQ(calls.sounds[0].origin, nullptr);
         }},
        {"alert from the player", ACT_WeaponAlert, {}, [] {},
         [&] {
             EXPECT_EQ(calls.noises, 1);
             EXPECT_EQ(calls.noise_target, mo_);
         }},
        {"jump: draw below the chance", ACT_WeaponJump, {S_JUMP, 8}, [] {},
         [&] { EXPECT_EQ(WeaponState(), S_JUMP); }},
        {"jump: draw not below the chance", ACT_WeaponJump, {S_JUMP, 7}, [] {},
         [&] { EXPECT_EQ(WeaponState(), S_ACTION); }},
        {"consume: 5 of 3 cells leaves 0", ACT_ConsumeAmmo, {5}, [&] { player_->ammo[AMMO_CELL] = 3; },
         [&] { EXPECT_EQ(Cells(), 0); }},
        {"consume: 0 takes the ammo per shot", ACT_ConsumeAmmo, {0},
         [&] {
             // Starting from 100 cells, the expected 60 means that one shot of this weapon costs
             // 40.
             player_->readyweapon = WP_BFG;
             player_->ammo[AMMO_CELL] = 100;
         },
         [&] { EXPECT_EQ(Cells(), 60); }},
        {"consume: infinite ammunition keeps it", ACT_ConsumeAmmo, {5},
         [&] {
             player_->ammo[AMMO_CELL] = 10;
             player_->cheats = PLAYER_CHEAT_INFAMMO;
         },
         [&] { EXPECT_EQ(Cells(), 10); }},
        {"consume: a weapon without ammunition takes none", ACT_ConsumeAmmo, {5},
         [&] {
             player_->readyweapon = WP_FIST;
             // Each ammunition type gets the same non-zero count, so a subtraction from the wrong
             // one would show up as well.
             for (int &a : player_->ammo)
             {
                 a = 9;
             }
         },
         [&] {
             for (int a : player_->ammo)
             {
                 EXPECT_EQ(a, 9);
             }
         }},
        {"check ammo: short jumps", ACT_CheckAmmo, {S_JUMP, 0}, [&] { player_->ammo[AMMO_CELL] = 0; },
         [&] { EXPECT_EQ(WeaponState(), S_JUMP); }},
        {"check ammo: enough stays", ACT_CheckAmmo, {S_JUMP, 5}, [&] { player_->ammo[AMMO_CELL] = 5; },
         [&] { EXPECT_EQ(WeaponState(), S_ACTION); }},
        {"check ammo: the cheat is not considered", ACT_CheckAmmo, {S_JUMP, 5},
         [&] { player_->cheats = PLAYER_CHEAT_INFAMMO; }, [&] { EXPECT_EQ(WeaponState(), S_JUMP); }},
        {"check ammo: no ammo type never jumps", ACT_CheckAmmo, {S_JUMP, 5},
         [&] { player_->readyweapon = WP_FIST; }, [&] { EXPECT_EQ(WeaponState(), S_ACTION); }},
        {"refire: held with ammunition jumps", ACT_RefireTo, {S_JUMP, 0},
         [&] {
             // Bit 0 of the buttons is the attack button, so 1 means that fire is held down.
             player_->cmd.buttons = 1;
             player_->ammo[AMMO_CELL] = 5;
         },
         [&] { EXPECT_EQ(WeaponState(), S_JUMP); }},
        {"refire: empty stays", ACT_RefireTo, {S_JUMP, 0}, [&] { player_->cmd.buttons = 1; },
         [&] { EXPECT_EQ(WeaponState(), S_ACTION); }},
        {"refire: skipping the check refires empty", ACT_RefireTo, {S_JUMP, 1}, [&] { player_->cmd.buttons = 1; },
         [&] { EXPECT_EQ(WeaponState(), S_JUMP); }},
        {"refire: released stays", ACT_RefireTo, {S_JUMP, 1}, [] {},
         [&] { EXPECT_EQ(WeaponState(), S_ACTION); }},
        {"refire: a pending weapon stays", ACT_RefireTo, {S_JUMP, 1},
         [&] {
             player_->cmd.buttons = 1;
             player_->pendingweapon = WP_PISTOL;
         },
         [&] { EXPECT_EQ(WeaponState(), S_ACTION); }},
        {"refire: dead stays", ACT_RefireTo, {S_JUMP, 1},
         [&] {
             player_->cmd.buttons = 1;
             player_->health = 0;
         },
         [&] { EXPECT_EQ(WeaponState(), S_ACTION); }},
        {"flash: player fires and the flash shows", ACT_GunFlashTo, {S_FLASH, 0}, [] {},
         [&] {
             EXPECT_EQ(player_->psprites[PSPRITE_FLASH].state, &states[S_FLASH]);
             EXPECT_EQ(mo_->state, &states[S_PLAY_ATK2]);
         }},
        {"flash: only the flash with a1 set", ACT_GunFlashTo, {S_FLASH, 1}, [] {},
         [&] {
             EXPECT_EQ(player_->psprites[PSPRITE_FLASH].state, &states[S_FLASH]);
             EXPECT_EQ(mo_->state, &states[1]);
         }},
    };
    for (const Row &row : rows)
    {
        SCOPED_TRACE(row.label);
        // Undoes what earlier rows may have changed, since they all share one player and one
        // level. A setup that touches a further field needs a reset here too, or the rows after it
        // will depend on their order.
        calls = Calls{};
        mo_->angle = 0;
        // State 1 is the resting state of the player's thing. The flash rows compare against it to
        // tell whether the firing pose was set.
        P_SetMobjState(mo_, 1);
        casual_play = comp_nomeleesnap = joy_rumble = weapon_recoilpitch = 0;
        player_->lookangle = 0;
        player_->recoilpitch = 0;
        player_->powers[pw_strength] = 0;
        player_->cheats = 0;
        player_->cmd.buttons = 0;
        player_->health = 100;
        player_->pendingweapon = WP_NOCHANGE;
        player_->readyweapon = WP_PLASMA;
        std::memset(player_->ammo, 0, sizeof player_->ammo);
        player_->psprites[PSPRITE_FLASH].state = nullptr;
        row.setup();
        Run(row.action, row.args);
        row.check();
    }
}

// Each bullet draws five times even without spread, and a vertical spread
// of 0 still adds the tangent table's value at angle 0 (25) to the slope.
TEST_F(WeaponParams, VolleyDrawsFivePerBulletAndAddsTheZeroPitchSlope)
{
    // The fixed draw is switched off so that the random index advances and the draws can be
    // counted.
    rng_override = -1;
    vertical_aiming = 1; // the volley's slope starts at the player's own
    player_->slope = 0;
    const int before = rng.rndindex;
    Run(ACT_WeaponBulletAttack, {0, 0, 4, 5, 3});
    // Four bullets should leave 20 draws once those of the damage code are taken away. The masked
    // difference holds only while the whole volley, damage included, makes fewer than 256 draws.
    EXPECT_EQ(((rng.rndindex - before) & 0xff) - calls.damage_draws, 4 * 5);
    EXPECT_EQ(aimslope, 25);
}

// The projectile turns by a1, is pitched by a2, starts a3 to the right and
// a4 higher, and tracks what the aim found; in casual play with smart
// autoaim the aim starts where the projectile will, and the offsets are
// cleared after it.
TEST_F(WeaponParams, ProjectileDirectionOffsetsAndAim)
{
    casual_play = smart_autoaim = 1;
    // The type argument counts from 1, so T_MISSILE + 1 selects type 2 and 0 is free to mean no
    // projectile.
    Run(ACT_WeaponProjectile, {T_MISSILE + 1, 90 * DEGREES, 0, 8 * U, 4 * U});
    ASSERT_EQ(calls.missiles.size(), 1u);
    const mobj_t *th = calls.missiles[0];
    EXPECT_EQ(th->type, T_MISSILE);
    EXPECT_EQ(th->angle, ANG90); // the aim found the target straight ahead
    // The tolerance of 640 is about 0.01 unit. The cosine table is off by 25 at a right angle,
    // which at speed 10 gives a sideways drift of about 250.
    EXPECT_LE(std::abs(th->momx), 10 * 64);
    EXPECT_NEAR(th->momy, 10 * U, 10 * 64);
    EXPECT_EQ(th->tracer, target_);
    // Right of a player facing east (the sine and cosine tables are a
    // half step off the axes, so the other axis moves by a fraction).
    EXPECT_NEAR(th->x, mo_->x, 256);
    EXPECT_NEAR(th->y, mo_->y - 8 * U, 256);
    // The projectile starts 32 units above the player's feet, and the height argument of 4 units
    // comes on top, so 36 in all.
    EXPECT_EQ(th->z, mo_->z + 32 * U + 4 * U);
    EXPECT_EQ(calls.aim_sa_z, mo_->z + 32 * U + 4 * U);
    EXPECT_NEAR(calls.aim_sa_y, mo_->y + 8 * U, 256); // along the turned angle
    EXPECT_NEAR(calls.aim_sa_x, mo_->x, 256);
    EXPECT_EQ(sa_xofs, 0);
    EXPECT_EQ(sa_yofs, 0);
    EXPECT_EQ(sa_zofs, 0);

    // Facing away from the target: no tracer, and a 45-degree upward pitch
    // adds about the speed to the climb.
    calls = Calls{};
    casual_play = smart_autoaim = 0;
    mo_->angle = ANG180;
    // A negative pitch points upwards. The tangent of 45 degrees is 1, so the climb equals the
    // speed of 10 units a tic.
    Run(ACT_WeaponProjectile, {T_MISSILE + 1, 0, -45 * DEGREES, 0, 0});
    ASSERT_EQ(calls.missiles.size(), 1u);
    th = calls.missiles[0];
    EXPECT_EQ(th->tracer, nullptr);
    EXPECT_EQ(th->angle, ANG180);
    EXPECT_NEAR(th->momz, 10 * U, 10 * 64);

    // Argument 0 fires nothing.
    calls = Calls{};
    Run(ACT_WeaponProjectile, {0, 0, 0, 0, 0});
    EXPECT_TRUE(calls.missiles.empty());
}

// At level 220 and below, and on a sprite without a state, no action does
// anything: no draw, damage, sound, noise, missile, jump or ammunition use.
TEST_F(WeaponParams, NothingAtLevel220OrWithoutAState)
{
    struct Case
    {
        actionid_t action;
        std::vector<int> args;
    };
    // The arguments are picked so that the actions would leave a trace if they ran: a chance of
    // 256 exceeds every draw from 0 to 255, 50 cells are more than the 10 held, and the refire
    // skips its ammunition check.
    const Case cases[] = {
        {ACT_WeaponProjectile, {T_MISSILE + 1}}, {ACT_WeaponBulletAttack, {0, 0, 1, 5, 3}},
        {ACT_WeaponMeleeAttack, {2, 10, U, 99}}, {ACT_WeaponSound, {77}},
        {ACT_WeaponAlert, {}},                   {ACT_WeaponJump, {S_JUMP, 256}},
        {ACT_ConsumeAmmo, {1}},                  {ACT_CheckAmmo, {S_JUMP, 50}},
        {ACT_RefireTo, {S_JUMP, 1}},             {ACT_GunFlashTo, {S_FLASH}},
    };
    rng_override = -1;
    player_->cmd.buttons = 1;
    for (int stateless = 0; stateless < 2; ++stateless)
    {
        // Each pass tests one condition alone: first level 220 with a valid state, then level 221
        // with the state missing.
        demo_version = stateless ? 221 : 220;
        for (const Case &c : cases)
        {
            SCOPED_TRACE(actiondefs[c.action].name);
            SCOPED_TRACE(stateless ? "no state" : "level 220");
            calls = Calls{};
            P_SetMobjState(mo_, 1);
            player_->ammo[AMMO_CELL] = 10;
            player_->psprites[PSPRITE_FLASH].state = nullptr;
            const int before = rng.rndindex;
            if (stateless)
            {
                // Run would give the sprite a state, so the handler is called directly with a null
                // one.
                states[S_ACTION].action = c.action;
                psp_ = &player_->psprites[PSPRITE_WEAPON];
                psp_->state = nullptr;
                actiondefs[c.action].weapon(player_, psp_);
                EXPECT_EQ(psp_->state, nullptr);
            }
            else
            {
                Run(c.action, c.args);
                EXPECT_EQ(WeaponState(), S_ACTION);
            }
            // Compared without a mask, because the index must not have moved at all.
            EXPECT_EQ(rng.rndindex, before);
            EXPECT_EQ(calls.damage, 0);
            EXPECT_TRUE(calls.sounds.empty());
            EXPECT_EQ(calls.noises, 0);
            EXPECT_TRUE(calls.missiles.empty());
            EXPECT_EQ(player_->ammo[AMMO_CELL], 10);
            EXPECT_EQ(player_->psprites[PSPRITE_FLASH].state, nullptr);
            EXPECT_EQ(mo_->state, &states[1]);
        }
    }
}

} // namespace

} // namespace test_weapon_params
