// The player's tic driven by scripted ticcmds on a map-builder level:
// walking, running and strafing, air control, the view bob and eye height,
// landings, the damaging and secret sectors, the use press reaching the use
// callbacks, weapon changes (untrusted numbers ignored), the fixed colormap
// and the death view.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "state/info_sounds.h"
#include "actors/p_cheats.h"
#include "actors/p_usehooks.h"
#include "actors/p_user.h"
#include "core/d_mode.h"
#include "frame/d_main.h"
#include "state/d_state.h"
#include "frame/g_compat.h"
#include "frame/g_game.h"
#include "state/g_optbind.h"
#include "frame/g_ticcmd.h"
#include "render/r_geom.h"
#include "core/r_tables.h"
#include "saves/g_demo.h"
#include "frame/m_input.h"
#include "support/input_keys.h"
#include "support/map_builder.h"
#include "support/tic_harness.h"
#include "world/p_setup.h"
#include "render/r_settings.h"

namespace test_player
{

namespace
{

constexpr fixed_t U = FRACUNIT;
constexpr fixed_t VH = 41 * U;
constexpr int T_PLAYER = 0;

struct Damage
{
    mobj_t *target;
    int amount;
    int kind;
};

std::vector<Damage> damages;
std::vector<int> sounds;
std::vector<line_t *> used_lines;
bool use_result = true;
bool noway_result = true;

void RecordDamage(mobj_t *target, mobj_t *, mobj_t *, int amount, int kind)
{
    damages.push_back({target, amount, kind});
}

void RecordSound(mobj_t *, int sfx, int, int)
{
    sounds.push_back(sfx);
}

bool RecordUse(intercept_t *in)
{
    if (in->isaline)
    {
        used_lines.push_back(in->crossed.line);
    }
    return use_result;
}

bool RecordNoWay(intercept_t *)
{
    return noway_result;
}

ticcmd_t Cmd(int forward, int side = 0, int buttons = 0)
{
    ticcmd_t cmd{};
    cmd.forwardmove = static_cast<int8_t>(forward);
    cmd.sidemove = static_cast<int8_t>(side);
    cmd.buttons = static_cast<uint8_t>(buttons);
    return cmd;
}

class PlayerTic : public testing::Test
{
  protected:
    kvtest::SavedInputs saved_inputs_;
    void SetUp() override
    {
        for (int *v : ints_)
        {
            saved_ints_.push_back(*v);
        }
        saved_player_ = players[0];
        saved_ingame_ = playeringame[0];
        saved_damage_ = p_player_damage;
        saved_sound_ = p_player_sound;
        saved_use_ = p_use_traverse;
        saved_noway_ = p_noway_traverse;
        p_player_damage = RecordDamage;
        p_player_sound = RecordSound;
        p_use_traverse = RecordUse;
        p_noway_traverse = RecordNoWay;
        damages.clear();
        sounds.clear();
        used_lines.clear();
        use_result = noway_result = true;

        demo_version = 221;
        casual_play = 0;
        strictmode = 0;
        jump_crouch = 0;
        player_bobbing = 1;
        view_bobbing_pct = 100;
        viewheight_value = 41;
        menuactive = 0;
        demoplayback = 0;
        displayplayer = consoleplayer = 0;
        gameaction = GAMEACTION_NONE;
        disable_nuke = 0;
        breathing = 0;
        palette_changes = 1;
        a11y_invul_colormap = 1;
        comp_powerrunout = 0;
        beta_emulation = 0;
        freelook = 0;
        vertical_lockon = 0;
        gamemode = GAMEMODE_COMMERCIAL;
        death_use_state = 0;
        comp[comp_god] = 0;

        harness_ = std::make_unique<kvtest::TicHarness>(kvtest::SquareRoomMap("MAP01", 512));
        body_ = harness_->Spawn(256, 256, T_PLAYER);
        players[0] = player_t{};
        playeringame[0] = 1;
        player_ = &players[0];
        player_->mo = body_;
        body_->player = player_;
        player_->health = body_->health = 100;
        player_->viewheight = VH;
        player_->readyweapon = WP_PISTOL;
        player_->pendingweapon = WP_NOCHANGE;
        player_->weaponowned[WP_FIST] = player_->weaponowned[WP_PISTOL] = 1;
    }

    void TearDown() override
    {
        harness_.reset();
        for (size_t i = 0; i < ints_.size(); ++i)
        {
            *ints_[i] = saved_ints_[i];
        }
        players[0] = saved_player_;
        playeringame[0] = saved_ingame_;
        p_player_damage = saved_damage_;
        p_player_sound = saved_sound_;
        p_use_traverse = saved_use_;
        p_noway_traverse = saved_noway_;
    }

    // One tic: the player's think, then the body moves by its momenta.
    void Tic(const ticcmd_t &cmd)
    {
        player_->cmd = cmd;
        P_PlayerThink(player_);
        harness_->Step(body_, 1);
    }

    std::unique_ptr<kvtest::TicHarness> harness_;
    mobj_t *body_ = nullptr;
    player_t *player_ = nullptr;

  private:
    std::vector<int *> ints_ = {&demo_version, &casual_play, &strictmode, &jump_crouch, &player_bobbing,
                                &view_bobbing_pct, &viewheight_value, &menuactive, &demoplayback, &displayplayer,
                                &consoleplayer, &disable_nuke, &breathing, &palette_changes,
                                &a11y_invul_colormap, &comp_powerrunout, &beta_emulation, &freelook,
                                &vertical_lockon, &death_use_state, &comp[comp_god]};
    std::vector<int> saved_ints_;
    player_t saved_player_;
    int saved_ingame_ = 0;
    void (*saved_damage_)(mobj_t *, mobj_t *, mobj_t *, int, int) = nullptr;
    void (*saved_sound_)(mobj_t *, int, int, int) = nullptr;
    bool (*saved_use_)(intercept_t *) = nullptr;
    bool (*saved_noway_)(intercept_t *) = nullptr;
};

TEST_F(PlayerTic, WalkRunAndStrafe)
{
    struct Case
    {
        const char *name;
        int forward, side;
        angle_t angle;
    };
    fixed_t walk = 0;
    for (const Case &c : {Case{"walk east", 25, 0, 0}, Case{"run east", 50, 0, 0}, Case{"walk north", 25, 0, ANG90},
                          Case{"strafe right facing east", 0, 24, 0}, Case{"back west", -25, 0, 0}})
    {
        SCOPED_TRACE(c.name);
        TearDown();
        SetUp();
        body_->angle = c.angle;
        player_->cmd = Cmd(c.forward, c.side);
        P_PlayerThink(player_);
        const fixed_t along = c.side ? -body_->momy : c.angle == ANG90 ? body_->momy : body_->momx;
        const fixed_t across = c.side ? body_->momx : c.angle == ANG90 ? body_->momx : body_->momy;
        EXPECT_LE(std::abs(across), 64) << "no drift across the move (beyond the sine table's offset)";
        const int move = c.forward ? c.forward : c.side;
        if (walk == 0)
        {
            walk = along;
            EXPECT_GT(walk, 0);
        }
        // Momentum grows with the command, in the direction commanded.
        EXPECT_NEAR(static_cast<double>(along) / walk, move / 25.0, 0.001);
        // The bob follows the same effort above the sarn level.
        EXPECT_NE(player_->momx | player_->momy, 0);
    }
    // Five walking tics carry the body east.
    TearDown();
    SetUp();
    for (int i = 0; i < 5; ++i)
    {
        Tic(Cmd(25));
    }
    EXPECT_GT(body_->x, 256 * U);
    EXPECT_LT(std::abs(body_->y - 256 * U), U / 64);
}

TEST_F(PlayerTic, MovingIntoTheRunningState)
{
    P_SetMobjState(body_, 149);
    player_->cmd = Cmd(0);
    P_PlayerThink(player_);
    EXPECT_EQ(body_->state, &states[149]);
    player_->cmd = Cmd(25);
    P_PlayerThink(player_);
    EXPECT_EQ(body_->state, &states[150]);
}

TEST_F(PlayerTic, NoThrustInTheAirExceptAirControl)
{
    body_->z = 64 * U;
    player_->cmd = Cmd(25);
    P_PlayerThink(player_);
    EXPECT_EQ(body_->momx, 0);
    // Casual play with jumping: the move is added as a plain amount.
    casual_play = 1;
    jump_crouch = 1;
    P_PlayerThink(player_);
    EXPECT_NEAR(body_->momx, 25, 1);
    // A body that cannot act yet does not move and counts down.
    body_->z = 0;
    body_->momx = 0;
    body_->reactiontime = 2;
    P_PlayerThink(player_);
    EXPECT_EQ(body_->momx, 0);
    EXPECT_EQ(body_->reactiontime, 1);
}

TEST_F(PlayerTic, ViewBobAndHeight)
{
    // Walking at the vanilla level: the bob caps at 16 units and the eye
    // swings half of it about the standing view height.
    demo_version = 109;
    fixed_t lowest = INT32_MAX, highest = INT32_MIN;
    for (int i = 0; i < 40; ++i)
    {
        body_->momx = 12 * U;
        body_->momy = 0;
        body_->x = 256 * U;
        player_->cmd = Cmd(0);
        P_PlayerThink(player_);
        ++leveltime;
        EXPECT_EQ(player_->bob, 16 * U);
        lowest = std::min(lowest, player_->viewz);
        highest = std::max(highest, player_->viewz);
    }
    EXPECT_GE(lowest, VH - 8 * U);
    EXPECT_LE(highest, VH + 8 * U);
    EXPECT_LT(lowest, VH - 7 * U);
    EXPECT_GT(highest, VH + 7 * U);

    // Above sarn without player bobbing: a steady eye.
    demo_version = 221;
    player_bobbing = 0;
    player_->cmd = Cmd(25);
    P_PlayerThink(player_);
    EXPECT_EQ(player_->bob, 0);
    EXPECT_EQ(player_->viewz, VH);

    // In the air the eye rides the body without bob.
    player_bobbing = 1;
    body_->z = 30 * U;
    player_->cmd = Cmd(0);
    P_PlayerThink(player_);
    EXPECT_EQ(player_->viewz, 30 * U + VH);

    // A low ceiling holds the eye 4 units below it.
    body_->z = 0;
    body_->ceilingz = 40 * U;
    P_PlayerThink(player_);
    EXPECT_EQ(player_->viewz, 36 * U);
}

TEST_F(PlayerTic, LandingSquatAndRecovery)
{
    struct Case
    {
        const char *name;
        fixed_t momz;   // speed at the landing; the eye dips by an eighth of it a tic
        fixed_t lowest;
    };
    for (const Case &c : {Case{"soft landing", -9 * U, VH - 25 * U / 8}, Case{"hard landing", -40 * U, VH / 2}})
    {
        SCOPED_TRACE(c.name);
        TearDown();
        SetUp();
        player_->deltaviewheight = c.momz / 8;
        fixed_t lowest = VH;
        int tics = 0;
        while (player_->deltaviewheight != 0 && tics < 100)
        {
            Tic(Cmd(0));
            lowest = std::min(lowest, player_->viewheight);
            ++tics;
        }
        EXPECT_LT(tics, 40);
        EXPECT_EQ(lowest, c.lowest);
        EXPECT_GE(lowest, VH / 2);
        EXPECT_EQ(player_->viewheight, VH);
        EXPECT_EQ(player_->viewz, VH);
    }
}

TEST_F(PlayerTic, HurtingAndSecretSectors)
{
    struct Case
    {
        const char *name;
        int special;
        int ironfeet;
        int version;
        int expected;   // damage at a 32-tic check, 0 none
    };
    const Case cases[] = {
        {"5: 10 damage", 5, 0, 221, 10},
        {"5 with iron feet", 5, 2000, 221, 0},
        {"7: 5 damage", 7, 0, 221, 5},
        {"16: 20 damage", 16, 0, 221, 20},
        {"4: 20 damage", 4, 0, 221, 20},
        {"11: 20 damage", 11, 0, 221, 20},
        {"generalised 1: 5 damage", 1 << 5, 0, 221, 5},
        {"generalised 2: 10 damage", 2 << 5, 0, 221, 10},
        {"generalised 3: 20 damage", 3 << 5, 0, 221, 20},
        {"generalised kill", 0x1000 | (1 << 5), 2000, 221, 10000},
        {"generalised kill spares iron feet", 0x1000, 2000, 221, 0},
        {"kill bit ignored at 203", 0x1000 | (1 << 5), 0, 203, 5},
    };
    for (const Case &c : cases)
    {
        SCOPED_TRACE(c.name);
        TearDown();
        SetUp();
        demo_version = c.version;
        sectors[0].special = static_cast<int16_t>(c.special);
        player_->powers[pw_ironfeet] = c.ironfeet;
        leveltime = 31;
        player_->cmd = Cmd(0);
        P_PlayerThink(player_);
        if (c.expected != 10000)
        {
            EXPECT_TRUE(damages.empty()) << "only every 32 tics";
        }
        damages.clear();
        leveltime = 32;
        P_PlayerThink(player_);
        if (c.expected == 0)
        {
            EXPECT_TRUE(damages.empty());
            continue;
        }
        ASSERT_FALSE(damages.empty());
        EXPECT_EQ(damages.back().target, body_);
        EXPECT_EQ(damages.back().amount, c.expected);
        // One unit above the floor (on a step edge) the floor does not hurt.
        damages.clear();
        body_->z = U;
        P_PlayerThink(player_);
        EXPECT_TRUE(damages.empty());
    }

    // Secrets count once and clear their mark.
    TearDown();
    SetUp();
    sectors[0].special = 9;
    P_PlayerThink(player_);
    P_PlayerThink(player_);
    EXPECT_EQ(player_->secretcount, 1);
    EXPECT_EQ(sectors[0].special, 0);
    sectors[0].special = 0x80 | (1 << 5);
    P_PlayerThink(player_);
    EXPECT_EQ(player_->secretcount, 2);
    EXPECT_EQ(sectors[0].special, 1 << 5);
    sectors[0].special = 0x80;
    P_PlayerThink(player_);
    EXPECT_EQ(sectors[0].special, 0);

    // The exit floor ends the level at 10 health and takes god mode away
    // with the god compatibility switch.
    TearDown();
    SetUp();
    sectors[0].special = 11;
    comp[comp_god] = 1;
    player_->cheats = PLAYER_CHEAT_GOD;
    player_->health = 11;
    leveltime = 1;
    P_PlayerThink(player_);
    EXPECT_EQ(player_->cheats & PLAYER_CHEAT_GOD, 0);
    EXPECT_EQ(gameaction, GAMEACTION_NONE);
    player_->health = 10;
    P_PlayerThink(player_);
    EXPECT_EQ(gameaction, GAMEACTION_COMPLETED);
    gameaction = GAMEACTION_NONE;
}

TEST_F(PlayerTic, UsePressReachesTheUseCallbacks)
{
    // Facing the east wall from 32 units away.
    body_->x = 480 * U;
    body_->angle = 0;
    line_t *east = nullptr;
    for (int i = 0; i < numlines; ++i)
    {
        if (lines[i].v1->x == 512 * U && lines[i].v2->x == 512 * U)
        {
            east = &lines[i];
        }
    }
    ASSERT_NE(east, nullptr);

    Tic(Cmd(0, 0, BUTTON_USE));
    ASSERT_EQ(used_lines.size(), 1u);
    EXPECT_EQ(used_lines[0], east);
    // Held: no second use.
    Tic(Cmd(0, 0, BUTTON_USE));
    EXPECT_EQ(used_lines.size(), 1u);
    // Released and pressed again; this time nothing is used and the way is
    // blocked: "no way".
    Tic(Cmd(0));
    EXPECT_EQ(player_->usedown, 0);
    noway_result = false;
    Tic(Cmd(0, 0, BUTTON_USE));
    EXPECT_EQ(used_lines.size(), 2u);
    EXPECT_EQ(sounds, std::vector<int>{sfx_noway});
    // A line that was used stops the press: no second trace.
    sounds.clear();
    use_result = false;
    Tic(Cmd(0));
    Tic(Cmd(0, 0, BUTTON_USE));
    EXPECT_TRUE(sounds.empty());
}

TEST_F(PlayerTic, WeaponChangeFromTheTiccmd)
{
    struct Case
    {
        const char *name;
        int version;
        int weapon;
        int expected;
    };
    const Case cases[] = {
        {"owned shotgun", 221, WP_SHOTGUN, WP_SHOTGUN},
        {"not owned", 221, WP_PLASMA, WP_NOCHANGE},
        {"super shotgun by number", 221, WP_SUPERSHOTGUN, WP_SUPERSHOTGUN},
        {"outside the table is ignored", 221, 9, WP_NOCHANGE},
        {"outside the table is ignored (15)", 221, 15, WP_NOCHANGE},
        {"vanilla masks to 0-7", 109, 9, WP_NOCHANGE},   // 9 & 7 = pistol, already ready
        {"vanilla shotgun becomes the super shotgun", 109, WP_SHOTGUN, WP_SUPERSHOTGUN},
        {"re-selecting the ready weapon", 221, WP_PISTOL, WP_NOCHANGE},
    };
    for (const Case &c : cases)
    {
        SCOPED_TRACE(c.name);
        TearDown();
        SetUp();
        demo_version = c.version;
        player_->weaponowned[WP_SHOTGUN] = player_->weaponowned[WP_SUPERSHOTGUN] = 1;
        Tic(Cmd(0, 0, BUTTON_CHANGE | (c.weapon << BUTTON_WEAPON_SHIFT)));
        EXPECT_EQ(player_->pendingweapon, c.expected);
    }
}

TEST_F(PlayerTic, PowerCountersAndFixedColormap)
{
    struct Case
    {
        const char *name;
        int strict, palette, invul, infrared;
        int expected;
    };
    const Case cases[] = {
        {"strict: invulnerability inverts", 1, 1, 500, 0, 32},
        {"strict: last tics blink off", 1, 1, 100 + 1, 0, 0},   // 100 after the count-down: bit 8 clear
        {"strict: last tics blink on", 1, 1, 104 + 1, 0, 32},
        {"strict: visor is full bright", 1, 1, 0, 500, 1},
        {"palette changes off: invulnerability bright", 0, 0, 500, 0, 1},
        {"nothing", 0, 1, 0, 0, 0},
    };
    for (const Case &c : cases)
    {
        SCOPED_TRACE(c.name);
        TearDown();
        SetUp();
        strictmode = c.strict;
        palette_changes = c.palette;
        player_->powers[pw_invulnerability] = c.invul;
        player_->powers[pw_infrared] = c.infrared;
        player_->cmd = Cmd(0);
        P_PlayerThink(player_);
        EXPECT_EQ(player_->fixedcolormap, c.expected);
    }
    // Invisibility ends with the shadow; flashes count down.
    TearDown();
    SetUp();
    body_->flags |= MF_SHADOW;
    player_->powers[pw_invisibility] = 1;
    player_->powers[pw_strength] = 1;
    player_->bonuscount = 2;
    P_PlayerThink(player_);
    EXPECT_FALSE(body_->flags & MF_SHADOW);
    EXPECT_EQ(player_->powers[pw_strength], 2);
    EXPECT_EQ(player_->bonuscount, 1);
}

TEST_F(PlayerTic, DeathViewTurnsTowardTheKiller)
{
    mobj_t *killer = harness_->Spawn(256, 400, T_PLAYER);   // due north
    player_->playerstate = PLAYER_DEAD;
    player_->attacker = killer;
    player_->damagecount = 10;
    body_->angle = 0;
    const angle_t step = ANG90 / 18;
    const angle_t north = R_PointToAngle2(body_->x, body_->y, killer->x, killer->y);
    int tics = 0;
    while (body_->angle != north && tics < 30)
    {
        const angle_t before = body_->angle;
        Tic(Cmd(0));
        ++tics;
        EXPECT_LE(body_->angle - before, step);
    }
    EXPECT_EQ(body_->angle, north);
    EXPECT_EQ(tics, 19) << "eighteen turns of 5 degrees, then the last few units at once";
    EXPECT_EQ(player_->damagecount, 9) << "counts down once facing the killer";
    // The eye sinks to 6 units.
    for (int i = 0; i < 40; ++i)
    {
        Tic(Cmd(0));
    }
    EXPECT_EQ(player_->viewheight, 6 * U);
    EXPECT_EQ(player_->playerstate, PLAYER_DEAD);
    Tic(Cmd(0, 0, BUTTON_USE));
    EXPECT_EQ(player_->playerstate, PLAYER_REBORN);
}

// With "use-button action upon death" on last save, the use action only
// requests the reload and sends no button: the dead player's tic starts the
// reload from that request alone.
TEST_F(PlayerTic, DeathReloadRequestNeedsNoUseButton)
{
    const int saved_slot = savegameslot, saved_autosave = autosave;
    savegameslot = 3;
    autosave = 0;
    player_->playerstate = PLAYER_DEAD;
    death_use_state = 1;
    Tic(Cmd(0));
    EXPECT_EQ(death_use_state, 2);
    EXPECT_EQ(gameaction, GAMEACTION_LOAD_GAME);
    EXPECT_EQ(player_->playerstate, PLAYER_DEAD);
    gameaction = GAMEACTION_NONE;
    savegameslot = saved_slot;
    autosave = saved_autosave;
}

TEST_F(PlayerTic, JumpAndCrouchInCasualPlay)
{
    casual_play = 1;
    jump_crouch = 1;
    kvtest::ClearAllInputs();
    kvtest::BindKey(input_jump, 'j');
    kvtest::BindKey(input_crouch, 'c');
    std::fill(std::begin(gamekeydown), std::end(gamekeydown), 0);

    // A jump needs free space above the body.
    body_->ceilingz = body_->height;
    gamekeydown[int{'j'}] = 1;
    player_->cmd = Cmd(0);
    P_PlayerThink(player_);
    EXPECT_EQ(body_->momz, 0);
    body_->ceilingz = 128 * U;
    P_PlayerThink(player_);
    EXPECT_EQ(body_->momz, 8 * U);
    EXPECT_EQ(player_->jumptics, 20);
    // Back on the ground with the key still held: not before 20 tics.
    body_->momz = 0;
    P_PlayerThink(player_);
    EXPECT_EQ(body_->momz, 0);
    gamekeydown[int{'j'}] = 0;
    player_->jumptics = 0;

    // Crouching: half height, the eye half a view height lower, half speed.
    player_->cmd = Cmd(25);
    P_PlayerThink(player_);
    const fixed_t walk = body_->momx;
    // Friction is the movement code's: the effort is cleared by hand.
    body_->momx = body_->momy = 0;
    player_->momx = player_->momy = 0;
    gamekeydown[int{'c'}] = 1;
    for (int i = 0; i < 12; ++i)
    {
        player_->cmd = Cmd(0);
        P_PlayerThink(player_);
    }
    gamekeydown[int{'c'}] = 0;
    EXPECT_EQ(body_->height, 28 * U);
    EXPECT_EQ(player_->crouchoffset, VH / 2);
    EXPECT_EQ(player_->viewz, VH / 2);
    player_->cmd = Cmd(25);
    P_PlayerThink(player_);
    EXPECT_NEAR(static_cast<double>(body_->momx) / walk, 12.0 / 25.0, 0.001);
    // No jump while crouched.
    body_->momx = body_->momy = 0;
    player_->momx = player_->momy = 0;
    player_->cmd = Cmd(0);
    gamekeydown[int{'j'}] = 1;
    P_PlayerThink(player_);
    EXPECT_EQ(body_->momz, 0);
    gamekeydown[int{'j'}] = 0;

    // A second press stands up again.
    gamekeydown[int{'c'}] = 1;
    P_PlayerThink(player_);
    gamekeydown[int{'c'}] = 0;
    for (int i = 0; i < 12; ++i)
    {
        player_->cmd = Cmd(0);
        P_PlayerThink(player_);
    }
    EXPECT_EQ(body_->height, 56 * U);
    EXPECT_EQ(player_->crouchoffset, 0);
    EXPECT_EQ(player_->viewz, VH);
    kvtest::ClearAllInputs();
}

} // namespace

} // namespace test_player
