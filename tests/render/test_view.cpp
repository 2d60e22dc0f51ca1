// The cameras of the view: the free camera's reset, moves and centring;
// the chase camera behind the player in an open room, in a low room, and
// with a trace height under the floor (it never goes farther than its
// distance); the traces made for the view, which leave the intercepts
// emulation setting as the player set it; the screen shake of explosions.

#include <gtest/gtest.h>

#include <cstdlib>

#include "actors/p_mobj.h"
#include "actors/p_player.h"
#include "core/m_random.h"
#include "core/w_wad.h"
#include "core/z_zone.h"
#include "state/d_state.h"
#include "frame/d_display.h"
#include "frame/i_video.h"
#include "render/r_geom.h"
#include "render/r_main.h"
#include "core/r_tables.h"
#include "render/r_view.h"
#include "support/map_builder.h"
#include "support/map_loader.h"
#include "support/step_watch.h"
#include "support/kept_ints.h"
#include "support/test_env.h"
#include "state/g_input.h"
#include "render/r_settings.h"
#include "state/g_optbind.h"
#include "actors/p_cheats.h"
#include "actors/p_user.h"
#include "screens/st_settings.h"
#include "screens/st_bar.h"
#include "world/p_trace.h"

namespace
{

constexpr int ANG1_ = 11930465;  // one degree of angle units, rounded

struct ViewCameras : testing::Test
{
    kvtest::TempDir dir;
    mobj_t mo{};
    player_t saved_player{};

    void SetUp() override
    {
        Reset();
        saved_player = players[consoleplayer];
        players[consoleplayer] = player_t{};
    }
    void TearDown() override
    {
        players[consoleplayer] = saved_player;
        W_ResetDirectory();
        Z_FreeTag(TAG_LEVEL);
        Reset();
    }
    void Reset()
    {
        freecam = freecam_t{};
        freecam_on = 0;
        chasecam_on = 0;
        chasecam_mode = 0;
        chasecam_distance = 80;
        chasecam_height = 48;
        shake = 0;
        screen_shake = 0;
        screen_shake_intensity_pct = 100;
        strictmode = 0;
        nodrawers = 0;
        gamestate = GAMESTATE_LEVEL;
        uncapped = 0;
        viewx = viewy = viewz = 0;
        viewangle = 0;
        rng_override = -1;
    }
    // A 512-unit square room with the given ceiling; the player stands in
    // its middle facing east.
    player_t &Room(int ceiling)
    {
        kvtest::MapData map = kvtest::SquareRoomMap("MAP01", 512);
        map.sectors[0].ceiling = (int16_t)ceiling;
        kvtest::LoadLevel(dir.File("room.wad"), map);
        mo = mobj_t{};
        mo.x = mo.y = 256 << 16;
        mo.subsector = R_PointInSubsector(mo.x, mo.y);
        mo.ceilingz = ceiling << 16;
        mo.radius = 16 << 16;
        mo.health = 100;
        player_t &player = players[consoleplayer];
        player.mo = &mo;
        player.viewheight = 41 << 16;
        player.playerstate = PLAYER_LIVE;
        displayplayer = consoleplayer;
        return player;
    }
    // Runs shake and chase camera from the player's eye.
    void Chase(player_t &player, int pitch)
    {
        viewx = mo.x;
        viewy = mo.y;
        viewz = mo.z + player.viewheight;
        viewangle = 0;
        int total = pitch;
        R_ShakeAndChase(&player, mo.z, pitch, &total, false);
    }
};

// A reset seats the camera on the player; moves and turns add up; the
// previous values trail by one tic.
TEST_F(ViewCameras, FreeCameraResetAndMoves)
{
    player_t &player = Room(128);
    mo.angle = 0x20000000;
    player.pitch = (angle_t)(5 * ANG1_);
    R_FreecamRequestReset(1);
    R_UpdateFreecam(1 << 16, 0, 0, 100, 0, 0, 0, 0);
    EXPECT_EQ(freecam.x, mo.x) << "the reset tic moves nothing";
    EXPECT_EQ(freecam.z, 41 << 16);
    EXPECT_EQ(freecam.angle, 0x20000000u);
    EXPECT_EQ(freecam.pitch, 5 * ANG1_);
    EXPECT_EQ(freecam.interpolate, 0);

    R_UpdateFreecam(8 << 16, -(4 << 16), 2 << 16, 100, 7, (angle_t)ANG1_, 0, 0);
    EXPECT_EQ(freecam.x, mo.x + (8 << 16));
    EXPECT_EQ(freecam.old_x, mo.x);
    EXPECT_EQ(freecam.y, mo.y - (4 << 16));
    EXPECT_EQ(freecam.z, 43 << 16);
    EXPECT_EQ(freecam.angle, 0x20000000u + 100);
    EXPECT_EQ(freecam.turn, 7u);
    EXPECT_EQ(freecam.pitch, 6 * ANG1_);
    EXPECT_EQ(freecam.interpolate, 1);

    // Looking is clamped to the look limit.
    R_UpdateFreecam(0, 0, 0, 0, 0, (angle_t)(100 * ANG1_), 0, 0);
    EXPECT_EQ(freecam.pitch, (int)max_pitch_angle);

    // The frame draws through the dummy at the camera.
    freecam_on = 1;
    player_t *view = R_FreecamView();
    EXPECT_EQ(view, &dummyplayer);
    EXPECT_EQ(dummymobj.x, freecam.x);
    EXPECT_EQ(dummymobj.subsector, R_PointInSubsector(freecam.x, freecam.y));
    EXPECT_EQ(dummyplayer.viewz, freecam.z);
    EXPECT_EQ(dummyplayer.mo, &dummymobj);
    EXPECT_EQ(dummymobj.player, &dummyplayer);
}

// Centring from 10 degrees of pitch takes 3 tics: 4, 4, then 2 degrees.
TEST_F(ViewCameras, CentringTakesThreeTics)
{
    freecam.pitch = 10 * ANG1_;
    const int step = 47721856;
    const int want[] = {10 * ANG1_ - step, 10 * ANG1_ - 2 * step, 0};
    for (int tic = 0; tic < 3; tic++)
    {
        SCOPED_TRACE(tic);
        R_UpdateFreecam(0, 0, 0, 0, 0, 0, tic == 0, 0);
        EXPECT_EQ(freecam.pitch, want[tic]);
        EXPECT_EQ(freecam.centering, tic < 2 ? 1 : 0);
    }
    R_UpdateFreecam(0, 0, 0, 0, 0, (angle_t)-ANG1_, 0, 0);
    EXPECT_EQ(freecam.pitch, -ANG1_) << "looking works again once centred";
}

// The chase camera behind the player, with the trace meeting no wall.
TEST_F(ViewCameras, ChaseCameraPlacement)
{
    struct Case
    {
        const char *label;
        int ceiling, pitch_degrees, crouch_units;
        bool full;  // moved back the whole distance
    };
    const Case cases[] = {
        {"open room, level view", 128, 0, 0, true},
        {"low room: the trace height stays under the ceiling", 40, 0, 0, true},
        {"looking down in a low room: pulled in along the line", 56, 20, 0, false},
        {"trace height under the floor, level view: never past the distance", 128, 0, 60, true},
    };
    for (const Case &c : cases)
    {
        SCOPED_TRACE(c.label);
        player_t &player = Room(c.ceiling);
        player.crouchoffset = c.crouch_units << 16;
        chasecam_on = 1;
        chasecam_mode = 1;
        leveltime++;
        Chase(player, c.pitch_degrees * ANG1_);
        const int64_t moved = std::llabs((int64_t)viewx - mo.x);
        EXPECT_LT(std::llabs((int64_t)viewy - mo.y), 1 << 16) << "along the line (the fine table is not exactly 0)";
        EXPECT_LE(moved, 80LL << 16);
        if (c.full)
            EXPECT_EQ(moved, 80LL << 16);
        else
            EXPECT_GT(moved, 0);
        EXPECT_LT(viewx, mo.x) << "behind an east-facing player is west";
        EXPECT_GE(viewz, 1 << 16);
        EXPECT_LE(viewz, (c.ceiling - 1) << 16);
        EXPECT_EQ(chasexofs, viewx - mo.x);
    }
}

// In front mode the camera looks back at the player from ahead.
TEST_F(ViewCameras, ChaseCameraInFront)
{
    player_t &player = Room(128);
    chasecam_on = 1;
    chasecam_mode = 2;
    leveltime++;
    Chase(player, 0);
    EXPECT_EQ(viewx, mo.x + (80 << 16));
    EXPECT_EQ(viewangle, ANG180);
    EXPECT_EQ(chaseaofs, ANG180);
}

// The traces made for the view (the chase camera's, the free camera's aim,
// the crosshair's target aid, the line-target display) run without the
// classic intercepts overrun, which would write into the level, and with
// the blockmap fix ruled as when that emulation is off; the emulation
// setting, which the configuration saves, keeps the player's value at every
// step of each trace (a quit answered there writes it) and afterwards, and
// the game's own traces emulate as it says.
TEST_F(ViewCameras, ViewTracesLeaveTheInterceptsSetting)
{
    struct Case
    {
        const char *label;
        void (*run)(player_t &player);
    };
    const Case cases[] = {
        {"chase camera",
         [](player_t &player) {
             chasecam_on = 1;
             chasecam_mode = 1;
             leveltime++;
             viewx = player.mo->x;
             viewy = player.mo->y;
             viewz = player.mo->z + player.viewheight;
             viewangle = 0;
             int total = 0;
             R_ShakeAndChase(&player, player.mo->z, 0, &total, false);
             EXPECT_EQ(viewx, player.mo->x - (80 << 16)) << "the camera placed as ever";
         }},
        {"free camera's aim",
         [](player_t &) {
             freecam_on = 1;
             R_FreecamRequestReset(2);
             R_UpdateFreecam(0, 0, 0, 0, 0, 0, 0, 0);
             R_UpdateFreecam(0, 0, 0, 0, 0, 0, 0, 1);
             EXPECT_FALSE(R_FreecamHasLock()) << "nothing to lock on in the empty room";
         }},
        {"crosshair's target aid",
         [](player_t &) {
             kvtest::KeptInts kept({&hud_crosshair_target, &hud_crosshair_lockon});
             hud_crosshair_target = 1;
             HU_UpdateCrosshair();
         }},
        {"line-target display",
         [](player_t &player) {
             player.cheats |= PLAYER_CHEAT_LINETARGET;
             P_PlayerCounters(&player);
             player.cheats &= ~PLAYER_CHEAT_LINETARGET;
         }},
    };
    kvtest::KeptInts kept({&overflow[emu_intercepts].enabled, &demo_version});
    demo_version = 109;
    for (const Case &c : cases)
    {
        for (const int setting : {1, 0})
        {
            SCOPED_TRACE(testing::Message() << c.label << (setting ? ", emulation on" : ", emulation off"));
            player_t &player = Room(128);
            Reset();
            overflow[emu_intercepts].enabled = setting;
            {
                const kvtest::StepWatch watch({&overflow[emu_intercepts].enabled, &intercepts_emulation_held});
                c.run(player);
                EXPECT_GT(watch.Steps(), 0u) << "the trace's crossings are steps";
                EXPECT_TRUE(watch.Always(0, setting));
                EXPECT_TRUE(watch.Always(1, 1)) << "the trace runs as the view's";
            }
            EXPECT_EQ(overflow[emu_intercepts].enabled, setting);
            EXPECT_EQ(intercepts_emulation_held, 0);
            EXPECT_EQ(P_InterceptsEmulated(), setting == 1) << "the game's traces emulate as set";
        }
    }
}

// Explosions shake the view by distance; never beyond 50, never from five
// times the radius or farther, never in strict mode or when off.
TEST_F(ViewCameras, ExplosionShake)
{
    player_t &player = Room(128);
    (void)player;
    viewx = mo.x;
    viewy = mo.y;
    struct Case
    {
        const char *label;
        int on, strict, dist_units, strength, radius, start, want;
    };
    const Case cases[] = {
        {"at the viewer", 1, 0, 0, 128, 128, 0, 50},
        {"halfway", 1, 0, 16 + 320, 100, 128, 0, 100 * (640 - 320) * 5 / 640 / 10},
        {"at five radii", 1, 0, 16 + 640, 128, 128, 0, 0},
        {"farther", 1, 0, 16 + 2000, 128, 128, 3, 3},
        {"adds up to 50", 1, 0, 0, 20, 128, 45, 50},
        {"switched off", 0, 0, 0, 128, 128, 0, 0},
        {"strict mode", 1, 1, 0, 128, 128, 0, 0},
    };
    for (const Case &c : cases)
    {
        SCOPED_TRACE(c.label);
        screen_shake = c.on;
        strictmode = c.strict;
        shake = c.start;
        R_ExplosionShake(mo.x + (c.dist_units << 16), mo.y, c.strength, c.radius);
        EXPECT_EQ(shake, c.want);
    }
}

// The shake offsets are multiples of the intensity scale, drop with the
// shake once per tic and leave the eye alone when the shake is over.
TEST_F(ViewCameras, ShakeMovesTheEye)
{
    player_t &player = Room(128);
    rng_override = 130;  // (130 - 128) mod 3 = 2
    // The tic before is the last the shake dropped in, whatever tic an
    // earlier test left the renderer with.
    shake = 1;
    leveltime = 99;
    Chase(player, 0);
    shake = 50;
    leveltime = 100;
    Chase(player, 0);
    EXPECT_EQ(viewx, mo.x + 2 * (1 << 16));
    EXPECT_EQ(viewz, (41 << 16) + 2 * (1 << 16));
    EXPECT_EQ(shake, 49);
    Chase(player, 0);
    EXPECT_EQ(shake, 49) << "one drop per tic";
    shake = 0;
    Chase(player, 0);
    EXPECT_EQ(viewx, mo.x);
}

} // namespace
