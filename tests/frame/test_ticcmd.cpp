// Ticcmd building: held inputs and motion per tic to the ticcmd each tic
// builds.
#include <gtest/gtest.h>

#include <cstring>
#include <initializer_list>
#include <optional>
#include <vector>

#include "state/d_state.h"
#include "frame/g_ticcmd.h"
#include "frame/g_weapon.h"
#include "frame/m_input.h"
#include "frame/d_event.h"
#include "state/g_input.h"
#include "frame/i_gamepad.h"
#include "frame/i_gyro.h"
#include "actors/p_deh.h"
#include "actors/p_player.h"
#include "audio/s_music.h"
#include "audio/s_sound.h"
#include "menus/m_menu.h"
#include "net/net_client.h"
#include "render/r_main.h"
#include "saves/g_demo.h"
#include "screens/st_stuff.h"
#include "world/p_setup.h"
#include "frame/d_display.h"
#include "frame/d_loop.h"
#include "frame/d_main.h"
#include "frame/d_titleloop.h"
#include "frame/g_compat.h"
#include "frame/g_game.h"
#include "frame/g_level.h"
#include "frame/i_input.h"
#include "frame/i_palette.h"
#include "frame/i_video.h"
#include "core/i_timer.h"
#include "support/game_flags.h"
#include "support/input_keys.h"
#include "support/kept_ints.h"

namespace
{
// Stands in for the input layer: tests write held keys, mouse counts and requests straight into
// the globals, and each Build() call then makes one tic's command from them. Turn remainders, key
// hold time and queued requests carry over from one call to the next, so the number and order of
// Build() calls are part of what is tested. SetUp brings everything to a known start, and table
// tests call it again for each row. After a setting changes, the matching G_Update function has to
// run before the next tic, because speeds and turn functions are derived from the settings.
constexpr int KEY_RIGHTARROW = 174;
constexpr int KEY_SHIFT = 140;
constexpr int KEY_ALT = 142;

class Ticcmd : public testing::Test
{
  protected:
    kvtest::SavedGameFlags saved_flags_;
    kvtest::SavedInputs saved_inputs_;
    // The settings and requests the cases set, put back before the derived
    // tables are made again from them.
    std::optional<kvtest::KeptInts> kept_{std::in_place,
        std::initializer_list<int *>{&uncapped, &lowres_turn, &fake_longtics, &ticdup, &autorun, &novert, &freelook,
                                     &autostrafe50, &mouse_acceleration, &mouse_sensitivity,
                                     &mouse_sensitivity_strafe, &quickstart_cache_tics, &death_use_action,
                                     &sendpause, &sendsave, &sendreload, &sendjoin, &turnheld, &savegameslot}};
    // The order counts: kept_ is an optional so that reset() can put the settings back here,
    // before the three update calls derive from them. A plain member would do so only when the
    // fixture is destroyed, after this function, leaving the tables made from the test's values.
    void TearDown() override
    {
        std::memset(gamekeydown, 0, sizeof gamekeydown);
        head = tail = 0;
        G_ClearInput();
        kept_.reset();
        G_UpdateMouseVariables();
        G_UpdateSideMove();
        G_UpdateAngleFunctions();
    }
    // Also called by tests at the top of their loops, so it must work on a state that earlier tics
    // have already changed. Anything a row sets differently has to be set after this call.
    void SetUp() override
    {
        kvtest::ClearAllInputs();
        kvtest::BindKey(input_forward, 'w');
        kvtest::BindKey(input_backward, 's');
        kvtest::BindKey(input_strafeleft, 'a');
        kvtest::BindKey(input_straferight, 'd');
        kvtest::BindKey(input_turnright, KEY_RIGHTARROW);
        kvtest::BindKey(input_speed, KEY_SHIFT);
        kvtest::BindKey(input_strafe, KEY_ALT);
        kvtest::BindKey(input_use, ' ');
        kvtest::BindKey(input_fire, 'f');
        std::memset(gamekeydown, 0, sizeof gamekeydown);

        strictmode = 0;
        netgame = 0;
        solonet = 0;
        demorecording = 0;
        demoplayback = 0;
        uncapped = 0;
        lowres_turn = 0;
        fake_longtics = 0;
        ticdup = 1;
        autorun = 0;
        // Keeps vertical mouse motion from moving the player; the test of extreme motion turns it
        // off.
        novert = 1;
        freelook = 0;
        autostrafe50 = 0;
        mouse_acceleration = 0;
        mouse_sensitivity = 5; // 8 turn units per count
        mouse_sensitivity_strafe = 11; // 3.2 side units per count
        quickstart_cache_tics = 0;
        death_use_action = 0;
        gamestate = GAMESTATE_LEVEL;
        gameaction = GAMEACTION_NONE;
        consoleplayer = 0;
        players[0] = player_t{};
        players[0].readyweapon = WP_PISTOL;
        players[0].pendingweapon = WP_NOCHANGE;
        head = tail = 0;
        sendpause = sendsave = sendreload = sendjoin = 0;
        turnheld = 0;
        // These read the settings above, so they have to come after them.
        G_UpdateMouseVariables();
        G_UpdateSideMove();
        G_UpdateAngleFunctions();
        UpdateLocalView = ClearLocalView;
        G_ClearInput();
    }

    ticcmd_t Build()
    {
        // Left uninitialised, so G_BuildTiccmd itself has to write each field that a test reads.
        ticcmd_t cmd;
        G_BuildTiccmd(&cmd);
        return cmd;
    }
};

TEST_F(Ticcmd, MovementSpeedsForWalkAndRun)
{
    struct Case
    {
        std::vector<int> keys;
        int autorun;
        int autostrafe50;
        // Left and backward are negative, and opposite keys cancel out. Sideways speed is 24
        // walking and 40 running; autostrafe50 raises the running one to 50.
        int forward, side;
    };
    const Case cases[] = {
        {{'w'}, 0, 0, 25, 0},
        {{'w'}, 1, 0, 50, 0},
        {{'w', KEY_SHIFT}, 1, 0, 25, 0}, // run key with always-run walks
        {{'w', KEY_SHIFT}, 0, 0, 50, 0},
        {{'s', 'd'}, 0, 0, -25, 24},
        {{'a'}, 1, 0, 0, -40},
        {{'a'}, 1, 1, 0, -50},
        {{'w', 's'}, 1, 0, 0, 0},
    };
    for (const Case &c : cases)
    {
        SetUp();
        autorun = c.autorun;
        autostrafe50 = c.autostrafe50;
        // The side speeds depend on autostrafe50, which has just changed since SetUp derived them.
        G_UpdateSideMove();
        for (int key : c.keys)
        {
            gamekeydown[key] = 1;
        }
        const ticcmd_t cmd = Build();
        EXPECT_EQ(cmd.forwardmove, c.forward) << "case keys " << c.keys.size() << " autorun " << c.autorun;
        EXPECT_EQ(cmd.sidemove, c.side) << "case keys " << c.keys.size() << " autorun " << c.autorun;
    }
}

TEST_F(Ticcmd, TurnKeyStartsSlowThenTurnsAtFullSpeed)
{
    for (int run = 0; run < 2; run++)
    {
        SetUp();
        autorun = run;
        gamekeydown[KEY_RIGHTARROW] = 1;
        std::vector<int> turns;
        for (int tic = 0; tic < 7; tic++)
        {
            turns.push_back(Build().angleturn);
        }
        // The first five tics of a held key turn by 320 whether walking or running; only from the
        // sixth does the run setting double the speed. Right turns are negative.
        const int fast = run ? -1280 : -640;
        EXPECT_EQ(turns, (std::vector<int>{-320, -320, -320, -320, -320, fast, fast}));

        gamekeydown[KEY_RIGHTARROW] = 0;
        // A tic has to be built with the key up for the release to be noticed; lifting and
        // pressing it between two builds would look like one long hold.
        Build();
        gamekeydown[KEY_RIGHTARROW] = 1;
        EXPECT_EQ(Build().angleturn, -320) << "releasing the key restarts the slow turn";
    }
}

TEST_F(Ticcmd, MouseTurnCarriesFractionsToLaterTics)
{
    std::vector<int> turns;
    for (int tic = 0; tic < 5; tic++)
    {
        mousex = -0.05f; // 0.4 units to the left
        turns.push_back(Build().angleturn);
    }
    // Each tic adds 0.4 to what is left: 0.4 sends 0, 0.8 sends 1 and leaves -0.2, then 0.2 sends
    // 0, 0.6 sends 1 and leaves -0.4, and the last tic comes to 0. The sum is 2, exactly five
    // times 0.4.
    EXPECT_EQ(turns, (std::vector<int>{0, 1, 0, 1, 0}));
}

TEST_F(Ticcmd, LowResolutionTurnsSendMultiplesOf256AndKeepTheRest)
{
    lowres_turn = 1;
    // Selects the turn functions for low resolution; setting lowres_turn alone would leave the
    // full-resolution ones from SetUp in place.
    G_UpdateAngleFunctions();
    int sent = 0;
    double wanted = 0;
    for (int tic = 0; tic < 20; tic++)
    {
        mousex = -12.5f; // 100 units per tic
        wanted += 100;
        const ticcmd_t cmd = Build();
        EXPECT_EQ(cmd.angleturn % 256, 0);
        sent += cmd.angleturn;
        // Rounding to the nearest multiple of 256 leaves at most half a step over. With 100 per
        // tic the first tics send 0, 256, 0, 256: after four, 512 went out for 400 wanted, 112
        // apart.
        EXPECT_LE(std::abs(wanted - sent), 128.0) << "tic " << tic;
    }
}

TEST_F(Ticcmd, StrafeModifierTurnsMouseMotionIntoStrafing)
{
    gamekeydown[KEY_ALT] = 1;
    mousex = 1.0f;
    ticcmd_t cmd = Build();
    EXPECT_EQ(cmd.angleturn, 0);
    EXPECT_EQ(cmd.sidemove, 3); // 3.2 rounded

    // Strict strafing rounds to even values.
    strictmode = 1;
    // The strict setting came after SetUp, so the sideways handling is derived again and the input
    // cleared to start the second half from nothing. The same 3.2 then goes to 4, the nearest even
    // value, instead of 3.
    G_UpdateSideMove();
    G_ClearInput();
    mousex = 1.0f;
    cmd = Build();
    EXPECT_EQ(cmd.sidemove, 4);
}

TEST_F(Ticcmd, ExtremeMotionWrapsTurnsAndSaturatesMovement)
{
    // A turn is sent modulo a full turn: two turns and 300 units go out as
    // 300 units.
    mousex = -(2 * 65536 + 300) / 8.0f;
    // The motion comes to 131372 units at 8 per count, and 131372 - 2 * 65536 = 300. Negative
    // mouse x is a left turn, which is positive here.
    EXPECT_EQ(Build().angleturn, 300);

    // Turns far beyond any integer wrap without overflowing a conversion.
    mouse_sensitivity = 2000000000;
    G_UpdateMouseVariables();
    // At this size neighbouring floating-point values lie far more than 65536 apart, so the turn
    // is a multiple of a full turn and its remainder is exactly 0.
    for (float x : {-3.0e30f, 3.0e30f})
    {
        SCOPED_TRACE(x);
        G_ClearInput();
        mousex = x;
        EXPECT_EQ(Build().angleturn, 0) << "a whole number of full turns";
    }

    mouse_sensitivity_y = 2000000000;
    novert = 0;
    G_UpdateMouseVariables();
    mousey = 1.0e30f;
    // The limit is the run speed of 50 although autorun is off and no run key is held.
    EXPECT_EQ(Build().forwardmove, 50) << "clamped to the run speed";
}

// The half-turn key sends half a turn as -32768 and carries nothing that
// disturbs the turns after it, at full and at low resolution in every turn
// variant.  The mouse then turns 300 units right per tic.
TEST_F(Ticcmd, HalfTurnKeyThenMouseTurnsAreSentAsExpected)
{
    struct Case
    {
        const char *label;
        int16_t (*carry_angle)(double);
        int16_t (*carry_angle_tic)(double);
        void (*update_local_view)(void);
        std::vector<int> turns;
    };
    const std::vector<int> full = {-32768, -300, -300, -300, -300};
    // The rest carries over: -300 sends -256 and leaves -44; -344 sends -256 and leaves -88; -388
    // is nearer to -512 and leaves 124; -176 sends -256.
    const std::vector<int> low = {-32768, -256, -256, -512, -256};
    const Case cases[] = {
        {"full resolution", CarryAngleTic_Full, CarryAngleTic_Full, ClearLocalView, full},
        {"full resolution, view turned per event", CarryAngle_Full, CarryAngleTic_Full, ClearLocalView, full},
        {"low resolution", CarryAngleTic_LowRes, CarryAngleTic_LowRes, ClearLocalView, low},
        {"low resolution, view turned per event", CarryAngle_LowRes, CarryAngleTic_LowRes, ClearLocalView, low},
        {"low resolution, faked high resolution", CarryAngle_FakeLongTics, CarryAngleTic_LowRes,
         UpdateLocalView_FakeLongTics, low},
    };
    constexpr int KEY_BACKSPACE = 127;
    for (const Case &c : cases)
    {
        SCOPED_TRACE(c.label);
        SetUp();
        kvtest::BindKey(input_reverse, KEY_BACKSPACE);
        // Set after SetUp, whose G_UpdateAngleFunctions call would otherwise replace them with its
        // own choice.
        G_CarryAngle = c.carry_angle;
        G_CarryAngleTic = c.carry_angle_tic;
        UpdateLocalView = c.update_local_view;

        std::vector<int> turns;
        gamekeydown[KEY_BACKSPACE] = 1;
        const ticcmd_t half = Build();
        EXPECT_EQ(half.ticangleturn, -32768);
        EXPECT_EQ(gamekeydown[KEY_BACKSPACE], 0) << "one press turns once";
        turns.push_back(half.angleturn);
        for (int tic = 0; tic < 4; tic++)
        {
            mousex = 300 / 8.0f;
            turns.push_back(Build().angleturn);
        }
        EXPECT_EQ(turns, c.turns);
    }
    // The last row leaves the faked view function installed, so the plain one is put back for
    // whatever runs next.
    UpdateLocalView = ClearLocalView;
}

TEST_F(Ticcmd, SpecialButtonsReplaceTheTicsButtons)
{
    struct Case
    {
        int *request;
        int slot;
        // 0x80 marks a special command and the low two bits tell which: 1 pause, 2 save, 3 reload.
        // A save adds its slot shifted left by two: slot 5 gives 0x80 + 0x02 + 0x14 = 0x96.
        int buttons;
    };
    const Case cases[] = {
        {&sendpause, 0, 0x81},
        {&sendsave, 5, 0x96},
        {&sendsave, 0, 0x82},
        {&sendreload, 0, 0x83},
    };
    for (const Case &c : cases)
    {
        SetUp();
        // Fire is held throughout, so the first build shows that the request displaces the attack
        // button and the second that the attack comes back one tic later.
        gamekeydown[int{'f'}] = 1;
        savegameslot = c.slot;
        *c.request = 1;
        EXPECT_EQ(Build().buttons, c.buttons);
        EXPECT_EQ(*c.request, 0) << "a request is sent once";
        EXPECT_EQ(Build().buttons, BUTTON_ATTACK);
    }

    // The join request adds to the buttons.
    gamekeydown[int{'f'}] = 1;
    sendjoin = 1;
    EXPECT_EQ(Build().buttons, BUTTON_ATTACK | BUTTON_JOIN);

    // No save goes into a played-back demo.
    demoplayback = 1;
    // The request stays out of the command during playback, so only the held attack button
    // remains.
    sendsave = 1;
    EXPECT_EQ(Build().buttons, BUTTON_ATTACK);
}

TEST_F(Ticcmd, ChatCharactersGoOutOnePerTic)
{
    chatchars[0] = 'h';
    chatchars[1] = 'i';
    // head is where the next character would be written and tail where the next is read, so 2
    // against the 0 from SetUp means two waiting. Once they meet, the command carries 0.
    head = 2;
    EXPECT_EQ(Build().chatchar, 'h');
    EXPECT_EQ(Build().chatchar, 'i');
    EXPECT_EQ(Build().chatchar, 0);
}

TEST_F(Ticcmd, UseWhileDeadFollowsTheDeathUseAction)
{
    players[0].playerstate = PLAYER_DEAD;
    gamekeydown[int{' '}] = 1;

    // Action 0 passes the use button through, 2 drops it, and 1 drops it and asks for a reload
    // through death_use_state, except while recording.
    death_use_action = 0;
    EXPECT_EQ(Build().buttons & BUTTON_USE, BUTTON_USE);

    death_use_action = 2;
    EXPECT_EQ(Build().buttons & BUTTON_USE, 0);

    death_use_action = 1;
    // Cleared first, so that the 1 below can only come from this tic.
    death_use_state = 0;
    EXPECT_EQ(Build().buttons & BUTTON_USE, 0);
    EXPECT_EQ(death_use_state, 1) << "a reload of the last save is requested";

    death_use_state = 0;
    demorecording = 1;
    EXPECT_EQ(Build().buttons & BUTTON_USE, 0);
    EXPECT_EQ(death_use_state, 0) << "no reload while a demo is recorded";
}

TEST_F(Ticcmd, QuickstartReplaysTheCachedTurns)
{
    quickstart_cache_tics = 3;
    // One motion more than the cache holds, so the oldest turn of 100 has to fall out.
    const float motion[] = {-12.5f, -25.0f, -37.5f, -50.0f}; // 100, 200, 300, 400 units
    for (float m : motion)
    {
        mousex = m;
        mousex_tic = m;
        Build();
    }
    quickstart_queued = 1;
    EXPECT_EQ(Build().angleturn, 900) << "the last three tics: 200 + 300 + 400";
    EXPECT_EQ(quickstart_queued, 0);
}

TEST_F(Ticcmd, StrictRecordingLetsOnlyTheFirstDeviceMove)
{
    strictmode = 1;
    demorecording = 1;
    // Marks that no device has been chosen yet. The first button event decides, and is passed on
    // (false) so that it still does its own work; afterwards the other device's events are
    // swallowed (true).
    first_event = 1;
    enable_mouse = 0;
    enable_gamepad = 0;

    const event_t pad_button{EVENT_GAMEPAD_BUTTON_DOWN, 0, 0, 0, 0};
    EXPECT_FALSE(G_MovementResponder(&pad_button)) << "the deciding button goes on";
    EXPECT_EQ(enable_gamepad, 1);

    const event_t motion{EVENT_MOUSE_MOTION, D_FloatToEventWord(10.0f), 0, 0, 0};
    EXPECT_TRUE(G_MovementResponder(&motion));
    EXPECT_EQ(mousex, 0.0f) << "mouse motion is ignored once the gamepad was chosen";
    const event_t mouse_button{EVENT_MOUSE_BUTTON_DOWN, 0, 0, 0, 0};
    EXPECT_TRUE(G_MovementResponder(&mouse_button));

    // The fixture's kept_ list does not hold these two, so they are set back by hand.
    first_event = 1;
    enable_gamepad = 0;
}
TEST_F(Ticcmd, DemoSkipEndsPastItsTargetAndRestoresTheSwitches)
{
    struct Case
    {
        int warp_first; // playback_warp of an earlier tic, -1 none
        // The skip ends on the first tic beyond its target, not on the target itself. A negative
        // skip gives 500 - 400 = 100; after a warp the target is 50 + 60 = 110, so tic 111 ends it
        // and tic 100 does not.
        int skip, tic, levelstart;
        bool ends;
    };
    const Case cases[] = {
        {-1, 100, 100, 0, false},
        {-1, 100, 101, 0, true},
        {-1, -400, 101, 0, true},   // counted back from the end of 500 tics
        {-1, -400, 100, 0, false},
        {2, 60, 100, 50, false},    // after a warp, counted from the level's start
        {2, 60, 111, 50, true},
    };
    const kvtest::KeptInts switches{&nodrawers, &nomusicparm, &nosfxparm};
    for (const Case &c : cases)
    {
        SetUp();
        playback_totaltics = 500;
        playback_levelstarttic = c.levelstart;
        playback_skiptics = c.skip;
        // A tic is built while the warp is still set, so that the playback code sees it. The warp
        // is then cleared, leaving only its effect on how the skip is counted.
        if (c.warp_first >= 0)
        {
            playback_warp = c.warp_first;
            Build();
        }
        playback_warp = -1;
        playback_tic = c.tic;
        // Zeroed before the skip begins, because these are the values its end must bring back.
        nodrawers = nomusicparm = nosfxparm = 0;
        G_EnableWarp(1); // as the skip began
        Build();
        EXPECT_EQ(playback_skiptics == 0, c.ends) << "skip " << c.skip << " tic " << c.tic;
        // A sum of 3 means all three switches are still on, and 0 that each was restored.
        EXPECT_EQ(nodrawers + nomusicparm + nosfxparm, c.ends ? 0 : 3) << "skip " << c.skip << " tic " << c.tic;
        EXPECT_EQ(I_GetTime == I_GetTime_FastDemo, !c.ends) << "skip " << c.skip << " tic " << c.tic;
        // A warp after the skip (the next-level key) runs on the fast
        // clock again.
        G_EnableWarp(1);
        EXPECT_EQ(I_GetTime, I_GetTime_FastDemo) << "skip " << c.skip << " tic " << c.tic;
        // Turns the fast clock off again, so the next row starts from the normal one.
        G_EnableWarp(0);
        S_StopMusic(); // the skip's end started it again
    }
    playback_skiptics = playback_totaltics = 0;
}

} // namespace
