// The intermission's course: the single-player counters tic by tic with
// their sounds, a press jumping to the final values (and a held button
// not), the secret percentage of a level without secrets by compatibility
// level, the final pause by edition and setting, the cooperative and
// deathmatch pages with four players, the blinking pointer, a next level in
// another episode and the music.

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "audio/s_music.h"
#include "audio/s_sound.h"
#include "core/m_array.h"
#include "core/m_random.h"
#include "screens/hu_stuff.h"
#include "screens/st_bar.h"
#include "screens/st_settings.h"
#include "screens/wi_stuff.h"
#include "state/d_gameopts.h"
#include "state/d_state.h"
#include "state/info_sounds.h"
#include "support/fake_sound_module.h"
#include "support/wi_world.h"
#include "support/kept_value.h"

namespace
{

// These numbers sit above the classic sounds; the matching optional_sounds entry is the number
// minus 121, so sfx_intnex (135) is entry 14.
constexpr int sfx_inttic = 133, sfx_inttot = 134, sfx_intnex = 135, sfx_intnet = 136;

// The sounds started since the last call, in order.
std::vector<int> Sounds(void)
{
    // Reading the log also empties it, calls other than "start" included, so a test calls this
    // once just to discard what came before the step it wants to check.
    std::vector<int> sounds;
    for (const kvtest::FakeModuleCall &call : kvtest::fake_calls)
    {
        if (call.op == "start")
        {
            sounds.push_back(call.sfx);
        }
    }
    kvtest::fake_calls.clear();
    return sounds;
}

// A tic with fire pressed, then one with it released.
void Press(int player = 0)
{
    // The release tic is needed because a button that stays down does not count as a new press.
    // One call therefore costs two tics, and the counts expected after it include the second one.
    players[player].cmd.buttons = BUTTON_ATTACK;
    WI_TickIntermission();
    players[player].cmd.buttons = 0;
    WI_TickIntermission();
}

// Marks all optional sounds as absent for the length of a test, so the classic ones are started.
// The destructor writes -1 again rather than saved values, which undoes an entry the test itself
// switched on.
struct SoundsOff
{
    SoundsOff()
    {
        for (int &lump : optional_sounds)
        {
            lump = -1;
        }
    }
    ~SoundsOff()
    {
        for (int &lump : optional_sounds)
        {
            lump = -1;
        }
    }
};

} // namespace

TEST(IntermissionSinglePlayer, CountsEachPhaseWithItsSounds)
{
    kvtest::IntermissionWorld world;
    kvtest::FakeSoundModule sound(140);
    SoundsOff sounds_off;
    WI_BeginIntermission(&wminfo);
    Sounds();

    // Kills 7 of 10, items 3 of 5, no secrets, 100 s with par 90 s and 200 s
    // in all: after n tics.
    struct Row
    {
        // The tics are counted from the start of the intermission, and -1 is a count whose phase
        // has not begun. Percentages start at 1 and grow by 2 a tic: kills show 1 at tic 36, 1 + 2
        // * 14 = 29 at tic 50, and at tic 71 the 71 is cut to 70. Times start at 2 and grow by 3,
        // so at tic 292 the total is 2 + 3 * 33 = 101 while the level time is held at 100. A pause
        // of 35 tics separates the phases.
        int tics, sp_state, kills, kills2, items, items2, secret, time, par, total;
    } rows[] = {
        {35, 2, -1, -1, -1, -1, -1, -1, -1, -1},   {36, 2, 1, 0, -1, -1, -1, -1, -1, -1},
        {50, 2, 29, 2, -1, -1, -1, -1, -1, -1},    {71, 3, 70, 7, -1, -1, -1, -1, -1, -1},
        {106, 4, 70, 7, -1, -1, -1, -1, -1, -1},   {107, 4, 70, 7, 1, 0, -1, -1, -1, -1},
        {137, 5, 70, 7, 60, 3, -1, -1, -1, -1},    {173, 6, 70, 7, 60, 3, 1, -1, -1, -1},
        {222, 6, 70, 7, 60, 3, 99, -1, -1, -1},    {223, 7, 70, 7, 60, 3, 100, -1, -1, -1},
        {259, 8, 70, 7, 60, 3, 100, 2, 2, 2},      {292, 8, 70, 7, 60, 3, 100, 100, 90, 101},
        {325, 9, 70, 7, 60, 3, 100, 100, 90, 200}, {360, 10, 70, 7, 60, 3, 100, 100, 90, 200},
    };
    int done = 0;
    std::map<int, int> by_sound;
    for (const Row &r : rows)
    {
        // The rows hold absolute tics, so only the difference is run; they must stay in ascending
        // order.
        world.Tics(r.tics - done);
        done = r.tics;
        for (int s : Sounds())
        {
            by_sound[s]++;
        }
        EXPECT_EQ(wi.sp_state, r.sp_state) << r.tics;
        EXPECT_EQ(wi.cnt_kills[0], r.kills) << r.tics;
        EXPECT_EQ(wi.cnt2_kills, r.kills2) << r.tics;
        EXPECT_EQ(wi.cnt_items[0], r.items) << r.tics;
        EXPECT_EQ(wi.cnt2_items, r.items2) << r.tics;
        EXPECT_EQ(wi.cnt_secret[0], r.secret) << r.tics;
        EXPECT_EQ(wi.cnt_time, r.time) << r.tics;
        EXPECT_EQ(wi.cnt_par, r.par) << r.tics;
        EXPECT_EQ(wi.cnt_total_time, r.total) << r.tics;
    }
    // A tick in each counting tic whose count is a multiple of 4:
    // kills 36..71 (9), items 107..137 (8), secrets 173..223 (12),
    // times 259..325 (17); one "complete" per phase.
    EXPECT_EQ(by_sound[sfx_pistol], 9 + 8 + 12 + 17);
    // The four phases are kills, items, secrets and the times, which count together and so
    // complete once.
    EXPECT_EQ(by_sound[sfx_barexp], 4);
    // Exactly two different sounds were heard, so no optional sound slipped in.
    EXPECT_EQ(by_sound.size(), 2u);

    // The optional sounds replace the classic ones when the data has them.
    optional_sounds[sfx_intnex - 121] = 1;
    Press();
    EXPECT_EQ(Sounds(), std::vector<int>{sfx_intnex});
    EXPECT_EQ(wi.state, STAGE_NEXT_LOCATION);
    // The release tic inside Press has already taken one off the page's 140 tics.
    EXPECT_EQ(wi.cnt, 139);
    // 138 tics bring the count from 139 down to 1; the next one ends the page and starts the final
    // pause of 10 tics, whose last tic hands over to the world.
    world.Tics(138);
    EXPECT_EQ(wi.state, STAGE_NEXT_LOCATION);
    world.Tics(1);
    EXPECT_EQ(wi.state, STAGE_NONE);
    world.Tics(9);
    EXPECT_EQ(kvtest::IntermissionWorld::world_done, 0);
    world.Tics(1);
    EXPECT_EQ(kvtest::IntermissionWorld::world_done, 1);
    EXPECT_EQ(wi_inited, 0);
}

TEST(IntermissionSinglePlayer, NewPressJumpsToFinalValuesButAHeldButtonDoesNot)
{
    kvtest::IntermissionWorld world;
    kvtest::FakeSoundModule sound(140);
    SoundsOff sounds_off;
    // Fire held from the level: no skip while it stays held.
    players[0].attackdown = 1;
    // With attackdown already set, the button looks held since before the page, so the counters
    // must run on normally: after 40 tics kills stand at 1 + 2 * 4 = 9.
    players[0].cmd.buttons = BUTTON_ATTACK;
    WI_BeginIntermission(&wminfo);
    world.Tics(40);
    EXPECT_EQ(wi.sp_state, 2);
    EXPECT_EQ(wi.cnt_kills[0], 9);
    players[0].cmd.buttons = 0;
    // This tic lets the page see the button up, without which the use press below would not be
    // new. Emptying the log afterwards leaves only the sound of the jump to be checked.
    world.Tics(1);
    Sounds();

    // Released and pressed again (use counts as well).
    players[0].cmd.buttons = BUTTON_USE;
    world.Tics(1);
    players[0].cmd.buttons = 0;
    EXPECT_EQ(wi.sp_state, 10);
    EXPECT_EQ(wi.cnt_kills[0], 70);
    EXPECT_EQ(wi.cnt_items[0], 60);
    EXPECT_EQ(wi.cnt_secret[0], 100);
    EXPECT_EQ(wi.cnt2_kills, 7);
    EXPECT_EQ(wi.cnt2_items, 3);
    // The number of secrets found stays 0 although the percentage is 100, because the level has
    // none.
    EXPECT_EQ(wi.cnt2_secret, 0);
    EXPECT_EQ(wi.cnt_time, 100);
    EXPECT_EQ(wi.cnt_par, 90);
    EXPECT_EQ(wi.cnt_total_time, 200);
    EXPECT_EQ(Sounds(), std::vector<int>{sfx_barexp});
    // The request is cleared once served; otherwise the same press would also leave the page.
    EXPECT_EQ(wi.acceleratestage, 0);

    // The next press leaves the page.
    Press();
    EXPECT_EQ(wi.state, STAGE_NEXT_LOCATION);
    EXPECT_EQ(Sounds(), std::vector<int>{sfx_sgcock});
    // A press on the next-location page starts the final pause.
    world.Tics(2);
    Press();
    EXPECT_EQ(wi.state, STAGE_NONE);
    // The final pause is 10 tics, less the release tic in Press.
    EXPECT_EQ(wi.cnt, 9);
}

TEST(IntermissionSinglePlayer, SecretsOfALevelWithoutSecretsByCompatibilityLevel)
{
    for (const int version : {202, 203})
    {
        kvtest::IntermissionWorld world;
        demo_version = version;
        WI_BeginIntermission(&wminfo);
        // Tic 172 is the last before the secrets count: 35 pause, 36 kills, 35 pause, 31 items and
        // 35 pause.
        world.Tics(172);
        ASSERT_EQ(wi.sp_state, 6);
        std::vector<int> shown;
        while (wi.sp_state == 6)
        {
            world.Tics(1);
            // The value is stored after the tic, so the one that completes the phase is included.
            // Level 202 goes straight to 100 in one tic; level 203 runs 1, 3, ... 99 and is cut to
            // 100 on the 51st.
            shown.push_back(wi.cnt_secret[0]);
        }
        if (version == 202)
        {
            EXPECT_EQ(shown, std::vector<int>{100});
        }
        else
        {
            ASSERT_EQ(shown.size(), 51u);
            EXPECT_EQ(shown[0], 1);
            EXPECT_EQ(shown[49], 99);
            EXPECT_EQ(shown[50], 100);
        }
    }
}

TEST(IntermissionSinglePlayer, TotalTimeAtOldCompatibilityJumpsWhenLevelAndParAreDone)
{
    kvtest::IntermissionWorld world;
    demo_version = 202;
    WI_BeginIntermission(&wminfo);
    world.Tics(208);   // secrets shown at once: the times start earlier
    ASSERT_EQ(wi.sp_state, 8);
    // At 3 a tic the total would only be at 101 here. At this compatibility level it jumps to 200
    // as soon as the level time and par are complete, where the newer count needs 33 tics more.
    world.Tics(34);   // the level time (100 s) is there after 34 tics
    EXPECT_EQ(wi.sp_state, 9);
    EXPECT_EQ(wi.cnt_time, 100);
    EXPECT_EQ(wi.cnt_total_time, 200);
}

TEST(IntermissionFinalPause, LengthByEditionSettingAndPlay)
{
    struct Row
    {
        gamemode_t mode;
        int casual, delay, next, ends_game;
        // In the commercial game the pause is 105 tics only with casual play, the delay setting
        // and a next map other than 30; otherwise it is 10. The registered row adds the 140 tics
        // of the next-location page to the final 10.
        int pause;   // tics from leaving the page to the hand-over
        intermission_stage_t after_leaving;
    } rows[] = {
        {GAMEMODE_COMMERCIAL, 1, 1, 5, 0, 105, STAGE_NONE},
        {GAMEMODE_COMMERCIAL, 1, 0, 5, 0, 10, STAGE_NONE},
        {GAMEMODE_COMMERCIAL, 0, 1, 5, 0, 10, STAGE_NONE},
        {GAMEMODE_COMMERCIAL, 1, 1, 30, 0, 10, STAGE_NONE},
        {GAMEMODE_REGISTERED, 1, 1, 5, 0, 150, STAGE_NEXT_LOCATION},
    };
    for (const Row &r : rows)
    {
        kvtest::IntermissionWorld world;
        gamemode = r.mode;
        casual_play = r.casual;
        inter_entering_delay = r.delay;
        wminfo.next = r.next;
        WI_BeginIntermission(&wminfo);
        // The first press completes the counters and the second leaves the page.
        Press();
        Press();
        EXPECT_EQ(wi.state, r.after_leaving) << r.mode << r.casual << r.delay << r.next;
        // One tic of the pause went by in the release half of Press, so pause - 2 tics stop just
        // short of the hand-over and one more reaches it.
        world.Tics(r.pause - 2);
        EXPECT_EQ(kvtest::IntermissionWorld::world_done, 0);
        world.Tics(1);
        EXPECT_EQ(kvtest::IntermissionWorld::world_done, 1) << r.mode << r.casual << r.delay << r.next;
    }

}

TEST(IntermissionFinalPause, PressEndsTheLongPause)
{
    kvtest::IntermissionWorld world;
    gamemode = GAMEMODE_COMMERCIAL;
    WI_BeginIntermission(&wminfo);
    Press();
    Press();
    world.Tics(3);
    EXPECT_EQ(kvtest::IntermissionWorld::world_done, 0);
    players[0].cmd.buttons = BUTTON_ATTACK;
    // This is only the fifth tic after leaving the page, fewer than even the short pause of 10, so
    // the hand-over can only come from the press.
    world.Tics(1);
    EXPECT_EQ(kvtest::IntermissionWorld::world_done, 1);
}

namespace
{

// Four players in a network game.
void FourPlayers(void)
{
    netgame = 1;
    for (int i = 0; i < MAXPLAYERS; i++)
    {
        playeringame[i] = 1;
        // The whole entry is replaced, frags and secrets included, so a test must set its own
        // values after FourPlayers and before WI_BeginIntermission.
        wminfo.plyr[i] = {1, i * 2, i, 0, 35 * 60, {}, 0};
    }
}

} // namespace

TEST(IntermissionCooperative, FragsColumnOnlyWithFrags)
{
    struct Row
    {
        int frags01, suicides2;
        int dofrags;
        // Without frags the page goes from 6 straight to 9, leaving out states 7 and 8 of the
        // frags column.
        std::vector<int> states;   // ng_state after each pause or phase
    } rows[] = {
        {0, 0, 0, {1, 2, 3, 4, 5, 6, 9, 10}},
        {2, 1, 1, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10}},
    };
    for (const Row &r : rows)
    {
        kvtest::IntermissionWorld world;
        kvtest::FakeSoundModule sound(140);
        SoundsOff sounds_off;
        FourPlayers();
        wminfo.plyr[0].frags[1] = r.frags01;
        wminfo.plyr[2].frags[2] = r.suicides2;
        wminfo.max_secrets = 2;
        wminfo.plyr[3].secrets = 1;
        WI_BeginIntermission(&wminfo);
        EXPECT_EQ(wi.dofrags, r.dofrags);
        std::vector<int> states{wi.ng_state};
        // The limit turns a page that never reaches state 10 into a failed comparison instead of
        // an endless loop.
        for (int t = 0; t < 2000 && wi.ng_state != 10; t++)
        {
            world.Tics(1);
            if (wi.ng_state != states.back())
            {
                states.push_back(wi.ng_state);
            }
        }
        EXPECT_EQ(states, r.states);
        for (int i = 0; i < MAXPLAYERS; i++)
        {
            EXPECT_EQ(wi.cnt_kills[i], i * 2 * 100 / 10);
            EXPECT_EQ(wi.cnt_items[i], i * 100 / 5);
            // Player 3 found 1 of the 2 secrets, hence 50.
            EXPECT_EQ(wi.cnt_secret[i], i == 3 ? 50 : 0);
        }
        if (r.dofrags)
        {
            EXPECT_EQ(wi.cnt_frags[0], 2);
            // A player's frags on himself are subtracted from his sum, so one suicide gives -1.
            EXPECT_EQ(wi.cnt_frags[2], -1);
            bool net_sound = false;
            for (int s : Sounds())
            {
                net_sound |= s == sfx_pldeth;
            }
            EXPECT_TRUE(net_sound);
        }
    }
}

TEST(IntermissionDeathmatch, CountsLimitedButAcceleratedUnlimited)
{
    {
    // The inner block ends this world before the second one is built, so the uninterrupted count
    // starts afresh.
    kvtest::IntermissionWorld world;
    FourPlayers();
    deathmatch = 1;
    wminfo.plyr[0].frags[1] = 123;
    wminfo.plyr[2].frags[2] = 1000;   // suicides: a sum of -1000
    WI_BeginIntermission(&wminfo);
    EXPECT_EQ(wi.dm_state, 1);
    world.Tics(35);
    EXPECT_EQ(wi.dm_state, 2);
    world.Tics(10);
    // Single frags climb by one a tic, while the totals show the full sum at once, limited to 999
    // either way: 123 is already there and -1000 shows as -999.
    EXPECT_EQ(wi.dm_frags[0][1], 10);
    EXPECT_EQ(wi.dm_totals[0], 123);
    EXPECT_EQ(wi.dm_totals[2], -999);

    Press();
    EXPECT_EQ(wi.dm_state, 4);
    // The jump copies the real values without the limit, so 1000 and -1000 appear in full.
    EXPECT_EQ(wi.dm_frags[0][1], 123);
    EXPECT_EQ(wi.dm_frags[2][2], 1000);
    EXPECT_EQ(wi.dm_totals[2], -1000);
    Press();
    EXPECT_EQ(wi.state, STAGE_NEXT_LOCATION);
    }

    // Counting to the end without a press stops at 999.
    kvtest::IntermissionWorld counted;
    FourPlayers();
    deathmatch = 1;
    wminfo.plyr[2].frags[2] = 1000;
    WI_BeginIntermission(&wminfo);
    // After the opening pause of 35 tics, 1100 more leave room for 999 steps of one and for the
    // page to finish.
    counted.Tics(35 + 1100);
    EXPECT_EQ(wi.dm_state, 4);
    EXPECT_EQ(wi.dm_frags[2][2], 999);
    EXPECT_EQ(wi.dm_totals[2], -999);
}

TEST(IntermissionNextLocation, PointerBlinksTwentyOnTwelveOff)
{
    kvtest::IntermissionWorld world;
    WI_BeginIntermission(&wminfo);
    Press();
    Press();
    ASSERT_EQ(wi.state, STAGE_NEXT_LOCATION);
    std::string pattern;
    for (int t = 0; t < 64; t++)
    {
        // Press left cnt at 139, so the first sample is taken at 138.
        world.Tics(1);
        pattern += wi.snl_pointeron ? '1' : '0';
    }
    // cnt runs 138, 137, ...: on while cnt % 32 < 20.
    std::string expected;
    for (int cnt = 138; cnt > 138 - 64; cnt--)
    {
        expected += cnt % 32 < 20 ? '1' : '0';
    }
    EXPECT_EQ(pattern, expected);
    // The window begins partway through an on period (138 % 32 is 10), so a full one is looked for
    // further in: cnt 115 to 96 is on for 20 tics, between off stretches of 12.
    EXPECT_NE(pattern.find(std::string(20, '1')), std::string::npos);
    EXPECT_NE(pattern.find("1" + std::string(12, '0') + "1"), std::string::npos);
}

TEST(IntermissionMusic, EditionTrackAtTheFirstTic)
{
    for (const gamemode_t mode : {GAMEMODE_REGISTERED, GAMEMODE_COMMERCIAL})
    {
        kvtest::IntermissionWorld world;
        const kvtest::Kept kept_nomusic{nomusicparm};
        nomusicparm = 1;
        gamemode = mode;
        // -1 stands for no track chosen yet, so a change shows which call picked one: the first
        // tic, not WI_BeginIntermission.
        current_musicnum = -1;
        WI_BeginIntermission(&wminfo);
        EXPECT_EQ(current_musicnum, -1);
        world.Tics(1);
        ASSERT_GT(current_musicnum, 0);
        EXPECT_STREQ(S_music[current_musicnum].name, mode == GAMEMODE_COMMERCIAL ? "vk2int" : "inter");
        // Clearing the number again shows that the second tic does not choose the track anew.
        current_musicnum = -1;
        world.Tics(1);
        EXPECT_EQ(current_musicnum, -1);
    }
}

