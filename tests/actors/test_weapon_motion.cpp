// Weapon motion: the drawn offsets of the weapon in each bob style at
// chosen tics, amplitude 0, the classic bob of strict mode, centring while
// firing, the squat decay, and the inertia of a turn; the flash sprite
// follows the weapon.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>

#include "state/p_info.h"
#include "actors/p_pspr.h"
#include "frame/d_main.h"
#include "state/d_state.h"
#include "state/g_optbind.h"
#include "core/r_tables.h"
#include "support/map_builder.h"
#include "support/tic_harness.h"

namespace test_weapon_motion
{

namespace
{

constexpr fixed_t U = FRACUNIT;
constexpr fixed_t BOB = 16 * U;

struct SavedMotionGlobals
{
    int strict = strictmode, style = bobbing_style, pct = weapon_bobbing_pct, speed = weapon_bobbing_speed_pct;
    int center = center_weapon, always = always_bob, sbob = switch_bob, sxfix = sx_fix;
    int scale = weapon_inertia_scale, fire = weapon_inertia_fire_scale;
    player_t player0 = players[0];
    weaponinfo_t pistol = weaponinfo[WP_PISTOL];
    ~SavedMotionGlobals()
    {
        weaponinfo[WP_PISTOL] = pistol;
        strictmode = strict;
        bobbing_style = style;
        weapon_bobbing_pct = pct;
        weapon_bobbing_speed_pct = speed;
        center_weapon = center;
        always_bob = always;
        switch_bob = sbob;
        sx_fix = sxfix;
        weapon_inertia_scale = scale;
        weapon_inertia_fire_scale = fire;
        players[0] = player0;
    }
};

class WeaponMotion : public testing::Test
{
  protected:
    void SetUp() override
    {
        saved_ = std::make_unique<SavedMotionGlobals>();
        harness_ = std::make_unique<kvtest::TicHarness>(kvtest::SquareRoomMap("MAP01", 512));
        strictmode = 0;
        bobbing_style = 0;
        weapon_bobbing_pct = 100;
        weapon_bobbing_speed_pct = 100;
        center_weapon = 0;
        always_bob = 0;
        switch_bob = 0;
        sx_fix = 0;
        weapon_inertia_scale = weapon_inertia_fire_scale = 0;
        // A ready state that runs the ready action every tic.
        states[12] = kvtest::TicState(1, ACT_WeaponReady, 12);
        weaponinfo[WP_PISTOL].readystate = 12;
        player_ = &players[0];
        *player_ = player_t{};
        player_->mo = harness_->Spawn(256, 256, 0);
        player_->mo->player = player_;
        player_->health = 100;
        player_->readyweapon = WP_PISTOL;
        player_->pendingweapon = WP_NOCHANGE;
        player_->bob = BOB;
        psp_ = &player_->psprites[PSPRITE_WEAPON];
        P_SetPspritePtr(player_, PSPRITE_WEAPON, 12);
    }
    void TearDown() override
    {
        harness_.reset();
        saved_.reset();
    }
    // One tic at the given level time.
    void Tic(int time)
    {
        leveltime = time;
        P_MovePsprites(player_);
    }
    std::unique_ptr<SavedMotionGlobals> saved_;
    std::unique_ptr<kvtest::TicHarness> harness_;
    player_t *player_ = nullptr;
    psprite_t *psp_ = nullptr;
};

int64_t Part(fixed_t table)
{
    return (int64_t{BOB} * table) >> 16;
}

// Offsets of each style at a quarter and an eighth of the bob cycle.
TEST_F(WeaponMotion, BobStylesAtChosenTics)
{
    for (int time : {16, 8, 40})
    {
        const int a = (128 * time) & FINEMASK;
        const int h = (128 * time) & 4095;
        const int64_t c = Part(finecosine[a]);
        const int64_t s = Part(finesine[h]);
        const int64_t c2 = Part(finecosine[(2 * a) & 8190]);
        const int64_t sa = Part(finesine[a]);
        struct Case
        {
            int style;
            int64_t sx2, sy2;
        };
        const Case cases[] = {
            {0, U + c, 32 * U + s},
            {1, U + c, 32 * U + BOB - s},
            {2, sa, 32 * U + s},
            {3, sa, 32 * U + BOB - s},
            {4, U + c, 32 * U + (BOB - c2) / 2},
            {5, U + c, 32 * U + (BOB + c2) / 2},
            {6, 0, 32 * U + s},
        };
        for (const Case &k : cases)
        {
            SCOPED_TRACE(testing::Message() << "time " << time << " style " << k.style);
            bobbing_style = k.style;
            Tic(time);
            EXPECT_EQ(psp_->sx2, k.sx2);
            EXPECT_EQ(psp_->sy2, k.sy2);
            EXPECT_EQ(player_->psprites[PSPRITE_FLASH].sx2, psp_->sx2);
            EXPECT_EQ(player_->psprites[PSPRITE_FLASH].sy2, psp_->sy2);
        }
    }
}

TEST_F(WeaponMotion, AmplitudeSpeedStrictAndCentring)
{
    const int time = 8;
    // Amplitude 0: at rest whatever the style; squat adds below.
    weapon_bobbing_pct = 0;
    bobbing_style = 3;
    sx_fix = 1;
    psp_->dy = 5 * U;
    Tic(time);
    EXPECT_EQ(psp_->sx2, U - U);
    EXPECT_EQ(psp_->sy2, 32 * U + 5 * U);
    EXPECT_EQ(psp_->dy, 4 * U);   // the squat decays one unit a tic
    sx_fix = 0;
    psp_->dy = 0;

    // Half amplitude and double speed.
    weapon_bobbing_pct = 50;
    weapon_bobbing_speed_pct = 200;
    bobbing_style = 0;
    Tic(time);
    const int u = 256 * time;
    EXPECT_EQ(psp_->sx2, U + ((int64_t{BOB / 2} * finecosine[u & FINEMASK]) >> 16));
    EXPECT_EQ(psp_->sy2, 32 * U + ((int64_t{BOB / 2} * finesine[u & 4095]) >> 16));

    // Strict mode: the classic bob at normal speed whatever the options.
    strictmode = 1;
    bobbing_style = 5;
    Tic(time);
    EXPECT_EQ(psp_->sx2, U + ((int64_t{BOB / 2} * finecosine[(128 * time) & 8064]) >> 16));
    EXPECT_EQ(psp_->sy2, 32 * U + ((int64_t{BOB / 2} * finesine[(128 * time) & 4095]) >> 16));
    strictmode = 0;
    weapon_bobbing_pct = 100;
    weapon_bobbing_speed_pct = 100;

    // Centring while the attack is held (no ready action runs then).
    struct Case
    {
        int center;
        bool x_centred, y_top;
    };
    for (const Case &c : {Case{1, true, true}, Case{3, true, false}})
    {
        SCOPED_TRACE(c.center);
        center_weapon = c.center;
        psp_->sx2 = 7 * U;
        psp_->sy2 = 40 * U;
        player_->attackdown = 1;
        weaponinfo[WP_PISTOL].attackstate = 13;
        states[13] = kvtest::TicState(5, ACT_NULL, 12);
        P_SetPspritePtr(player_, PSPRITE_WEAPON, 13);
        Tic(time);
        EXPECT_EQ(psp_->sx2, U);
        EXPECT_EQ(psp_->sy2, c.y_top ? 32 * U : 40 * U);
    }
}

// A turn pushes the weapon against it; the push halves away each tic and a
// negative scale pushes the other way.
TEST_F(WeaponMotion, InertiaOfATurn)
{
    for (int pct : {100, -100})
    {
        SCOPED_TRACE(pct);
        weapon_inertia_scale = pct * 600;
        psp_->wix = 0;
        player_->mo->oldangle = 0;
        player_->mo->angle = 200u << 19;   // 200 fine steps counter-clockwise
        Tic(3);
        const int64_t v = (int64_t{200} * 8 * weapon_inertia_scale) >> 16;
        const int64_t curve = U - ((U - v) * (U - v)) / U;
        int64_t push = 320 * curve;
        if (push > 320 * U)
        {
            push = 320 * U;
        }
        fixed_t expected = static_cast<fixed_t>(push) >> 1;
        if (expected >= -65535 && expected <= 65535)
        {
            expected = 0;
        }
        EXPECT_EQ(psp_->wix, expected);
        EXPECT_NE(psp_->wix, 0);
        EXPECT_EQ(pct > 0, psp_->wix > 0);
        player_->mo->oldangle = player_->mo->angle;
        Tic(4);
        EXPECT_EQ(psp_->oldwix, expected);
    }
    // Strict mode applies no inertia.
    strictmode = 1;
    psp_->wix = 0;
    player_->mo->oldangle = 0;
    player_->mo->angle = 200u << 19;
    Tic(5);
    EXPECT_EQ(psp_->wix, 0);
    EXPECT_EQ(weapon_inertia, 0);
}

} // namespace

} // namespace test_weapon_motion
