// The cast call: the built-in parade with fixed random numbers (states,
// attacks, sounds, deaths on a press, member keys), its extended viewer
// (animation requests, pause, sprite offset, background and help), and the
// cast of a finale lump (frames, sounds, deaths, the next member, short
// tables drawn without them).

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "actors/p_deh.h"
#include "core/d_mode.h"
#include "core/m_random.h"
#include "core/w_wad.h"
#include "screens/f_finale.h"
#include "state/d_gameopts.h"
#include "state/d_state.h"
#include "state/g_hooks.h"
#include "state/info_sounds.h"
#include "state/m_inputids.h"
#include "state/p_info.h"
#include "support/fake_sound_module.h"
#include "support/finale_builder.h"
#include "support/lump_directory.h"
#include "support/test_env.h"
#include "support/wad_builder.h"
#include "support/wipe_frame.h"
#include "world/p_setup.h"

namespace
{

using kvtest::Lump;

// PressKey sets this for the length of one event, and the input hook compares against it. The
// tests use -1 for a key that is bound to none of the inputs.
int pressed_input = -1;

class Cast : public testing::Test
{
  protected:
    void SetUp() override
    {
        saved_hooks_ = frame_hooks;
        frame_hooks.force_wipe = [] {};
        // The lambda captures nothing and reads the file-level variable, so PressKey can change
        // the answer without replacing the hook.
        frame_hooks.input_activated = [](int number) { return number == pressed_input; };
        // The state and thing tables are global pointers, so they are saved here and pointed at
        // the original tables. TearDown puts them back for the tests that follow.
        saved_states_ = states;
        saved_num_states_ = num_states;
        saved_mobjinfo_ = mobjinfo;
        saved_num_types_ = num_mobj_types;
        states = original_states;
        num_states = NUM_ORIGINAL_STATES;
        mobjinfo = original_mobjinfo;
        num_mobj_types = NUM_ORIGINAL_MOBJTYPES;
        gamemapinfo = nullptr;
        nomusicparm = 1;
        // A fixed 0 makes each random pick take its first choice, which the expected sounds rely
        // on. Tests that need another pick change it themselves, and TearDown sets it to -1.
        rng_override = 0;
        fc_enabled = 0;
        fc_paused = 0;
        fc_spriteoffset = 0;
        fc_state = -1;
        castskip = 0;
        castangle = 0;
        pressed_input = -1;
    }
    void TearDown() override
    {
        frame_hooks = saved_hooks_;
        states = saved_states_;
        num_states = saved_num_states_;
        mobjinfo = saved_mobjinfo_;
        num_mobj_types = saved_num_types_;
        rng_override = -1;
        fc_enabled = 0;
        gamemapinfo = nullptr;
        // Only the lump tests load a record, so this also runs with a null pointer. Clearing the
        // pointer afterwards keeps the next test from freeing the same record twice.
        F_FreeEndFinale(endfinale);
        endfinale = nullptr;
        finalestage = 0;
        W_ResetDirectory();
    }

    // Sends one key-down event while the given input counts as active, and returns whether the
    // finale took it. Many keys only leave a request behind, so a test often has to run
    // F_CastTicker before the effect shows.
    bool PressKey(int input)
    {
        pressed_input = input;
        const event_t ev = {EVENT_KEY_DOWN, 1, 0, 0, 0};
        const bool taken = F_HandleFinaleInput(&ev);
        pressed_input = -1;
        return taken;
    }

    // The sounds started since the last call.
    static std::vector<int> Sounds()
    {
        // Reading empties the log, so each call covers only what happened since the previous one.
        // Tests also call it just to drop sounds they don't care about. Calls other than "start"
        // are discarded with the rest.
        std::vector<int> out;
        for (const kvtest::FakeModuleCall &call : kvtest::fake_calls)
        {
            if (call.op == "start")
            {
                out.push_back(call.sfx);
            }
        }
        kvtest::fake_calls.clear();
        return out;
    }

    // The index of the current state, valid only while caststate points into the table that states
    // points to.
    int StateNow() const { return int(caststate - states); }

    kvtest::TempDir dir_;
    frame_hooks_t saved_hooks_{};
    state_t *saved_states_ = nullptr;
    int saved_num_states_ = 0;
    mobjinfo_t *saved_mobjinfo_ = nullptr;
    int saved_num_types_ = 0;
};

TEST_F(Cast, BuiltinMembersWalkAttackAndDieOnAPress)
{
    kvtest::FakeSoundModule sound(120);
    F_StartCast();
    EXPECT_EQ(finalestage, 2);
    ASSERT_STREQ(castorder[0].name, DEH_String(DEH_StringForMnemonic("CC_ZOMBIE")));
    EXPECT_EQ(castorder[16].type, MT_VarkPlayer);
    // Rows 0 to 16 are the 17 members. The null name in row 17 ends the list, and the wrap-around
    // test steps through it.
    EXPECT_EQ(castorder[17].name, nullptr);
    const mobjinfo_t &zombie = mobjinfo[MT_ZombieMan];
    EXPECT_EQ(StateNow(), zombie.seestate);
    Sounds();

    // Twelve state changes of walking, then the missile attack; its shot sounds.
    int tics = 0;
    // The limit turns a ticker that never attacks into a failed check below instead of an endless
    // loop.
    while (!castattacking && tics < 1000)
    {
        F_CastTicker();
        tics++;
    }
    EXPECT_EQ(StateNow(), zombie.missilestate);
    // The flag already reads 1 while the missile state has only just begun.
    EXPECT_EQ(castonmelee, 1);
    // The first attack state is silent. The shot belongs to a later state, so it is collected only
    // after the second loop.
    EXPECT_TRUE(Sounds().empty());
    // The count of tics carries on from the walking loop, so this limit covers both phases
    // together.
    while (castattacking && tics < 2000)
    {
        F_CastTicker();
        tics++;
    }
    EXPECT_EQ(Sounds(), std::vector<int>{sfx_pistol});
    EXPECT_EQ(StateNow(), zombie.seestate);

    // A press kills it with its death sound (the first of its group).
    EXPECT_TRUE(PressKey(-1));
    EXPECT_EQ(castdeath, 1);
    EXPECT_EQ(StateNow(), zombie.deathstate);
    EXPECT_EQ(Sounds(), std::vector<int>{sfx_podth1});
    EXPECT_TRUE(PressKey(-1)); // already dying: nothing more
    EXPECT_TRUE(Sounds().empty());

    // After the corpse the next member comes on with its see sound.
    while (castnum == 0 && tics < 3000)
    {
        F_CastTicker();
        tics++;
    }
    EXPECT_EQ(castnum, 1);
    EXPECT_EQ(castdeath, 0);
    EXPECT_EQ(StateNow(), mobjinfo[MT_ShotgunGuy].seestate);
    const std::vector<int> see = Sounds();
    ASSERT_FALSE(see.empty());
    // Only the last sound is compared, because the wait ran through the whole death and may have
    // logged others before the next member came on.
    EXPECT_EQ(see.back(), sfx_posit1);

    // The run key gives the extreme death with its own sound.
    EXPECT_TRUE(PressKey(input_speed));
    EXPECT_EQ(StateNow(), mobjinfo[MT_ShotgunGuy].xdeathstate);
    EXPECT_EQ(Sounds(), std::vector<int>{sfx_slop});

    // Releases go on down the responder chain.
    const event_t up = {EVENT_KEY_UP, 1, 0, 0, 0};
    EXPECT_FALSE(F_HandleFinaleInput(&up));
}

TEST_F(Cast, MemberAndRotationKeys)
{
    F_StartCast();
    EXPECT_TRUE(PressKey(input_strafeleft));
    // The key stores an offset and leaves castnum alone. One step back from member 0 is stored as
    // 16 forward, since 0 + 16 is the last member.
    EXPECT_EQ(castskip, 16);
    // With one tic left, the next ticker call finishes the current state and carries out the
    // stored skip.
    casttics = 1;
    F_CastTicker();
    EXPECT_EQ(castnum, 16);
    EXPECT_TRUE(PressKey(input_straferight));
    casttics = 1;
    F_CastTicker();
    EXPECT_EQ(castnum, 0); // through the empty row
    PressKey(input_turnright);
    // There are eight rotations: one step right from 0 wraps to 7, then two steps left go 7 to 0
    // to 1.
    EXPECT_EQ(castangle, 7);
    PressKey(input_turnleft);
    PressKey(input_turnleft);
    EXPECT_EQ(castangle, 1);
    EXPECT_EQ(castdeath, 0);
}

TEST_F(Cast, RandomizedSoundsTakeTheSameMemberUnderOverride)
{
    struct Case
    {
        int in, r, out;
    };
    // The result depends on the group of the sound and the random number, not on which member came
    // in. With three posit sounds, 5 mod 3 = 2 picks the third. With two bgsit sounds, 3 mod 2 = 1
    // picks the second. A sound outside the groups comes back unchanged.
    const Case cases[] = {{sfx_posit2, 0, sfx_posit1}, {sfx_posit1, 5, sfx_posit3}, {sfx_bgsit1, 3, sfx_bgsit2},
                          {sfx_podth3, 4, sfx_podth2}, {sfx_bgdth2, 2, sfx_bgdth1}, {sfx_pistol, 3, sfx_pistol}};
    for (const Case &c : cases)
    {
        rng_override = c.r;
        EXPECT_EQ(F_RandomizeSound(c.in), c.out) << c.in << " with " << c.r;
    }
}

TEST_F(Cast, ViewerRequestsPauseAndOffsets)
{
    kvtest::FakeSoundModule sound(120);
    F_StartCast();
    Sounds();
    EXPECT_TRUE(PressKey(input_cast_toggle));
    EXPECT_EQ(fc_enabled, 1);
    EXPECT_EQ(fc_titletimer, 105);
    EXPECT_EQ(Sounds(), std::vector<int>{sfx_tink});
    F_CastTicker();
    // Switching the viewer on asks for the standing animation, which appears only once the ticker
    // has run. The same tic takes the title timer from 105 to 104.
    EXPECT_EQ(StateNow(), mobjinfo[MT_ZombieMan].spawnstate);
    EXPECT_EQ(casttics, 1); // (0 mod tics) + 1
    EXPECT_EQ(fc_titletimer, 104);

    // Paused, the countdown stops.
    PressKey(input_cast_pause);
    // A value well above 1 lets the countdown be watched without a state change getting in the
    // way.
    casttics = 5;
    F_CastTicker();
    EXPECT_EQ(casttics, 5);
    PressKey(input_cast_pause);
    F_CastTicker();
    EXPECT_EQ(casttics, 4);

    // Raise on a thing without a raise state changes nothing.
    castnum = 5; // lost soul
    caststate = F_State(mobjinfo[MT_LostSoul].seestate);
    PressKey(input_cast_state8);
    F_CastTicker();
    // The earlier countdown left 4 tics, so one more tic can't advance the state. A change here
    // could only come from the refused request.
    EXPECT_EQ(StateNow(), mobjinfo[MT_LostSoul].seestate);

    // Deaths shorten their first state by the random amount, never below 1.
    rng_override = 3;
    PressKey(input_cast_state6);
    F_CastTicker();
    EXPECT_EQ(StateNow(), mobjinfo[MT_LostSoul].deathstate);
    // With a random amount of 3, a state of 2 tics would give max(1, -1) = 1, so it still lasts a
    // tic.
    EXPECT_EQ(casttics, std::max(1, states[mobjinfo[MT_LostSoul].deathstate].tics - 3));

    // The player's missile animation: the second shot frame three times in
    // four, with its sound.
    castnum = 16;
    // An override of 1 lands among the three in four that use the second shot frame. The 0 set
    // further down is the remaining case.
    rng_override = 1;
    Sounds();
    PressKey(input_cast_state4);
    F_CastTicker();
    EXPECT_EQ(StateNow(), S_PLAY_ATK2);
    EXPECT_EQ(Sounds(), std::vector<int>{sfx_dshtgn});
    rng_override = 0;
    PressKey(input_cast_state4);
    F_CastTicker();
    EXPECT_EQ(StateNow(), S_PLAY_ATK1);

    for (int i = 0; i < 100; i++)
    {
        PressKey(input_cast_offset_up);
    }
    EXPECT_EQ(fc_spriteoffset, 48);
    // From 48 down to -30 is 78 units, so 200 presses run well past the limit and show that the
    // offset stops there.
    for (int i = 0; i < 200; i++)
    {
        PressKey(input_cast_offset_down);
    }
    EXPECT_EQ(fc_spriteoffset, -30);

    // Any other press does nothing while the viewer is on; turning it off
    // returns the member to walking.
    EXPECT_TRUE(PressKey(-1));
    EXPECT_EQ(castdeath, 0);
    PressKey(input_cast_toggle);
    EXPECT_EQ(fc_enabled, 0);
    // No ticker call comes between the key and this check, so leaving the viewer takes effect at
    // once.
    EXPECT_EQ(StateNow(), mobjinfo[MT_VarkPlayer].seestate);
}

TEST_F(Cast, ViewerBackgroundAndHelpBox)
{
    kvtest::LoadWad(dir_.File("cast.wad"), {{"PLAYPAL", kvtest::MakePlaypal(1)},
                                             {"BOSSBACK", kvtest::SolidPicture(320, 200, 70)}});
    kvtest::WipeFrame frame(200, 0, false);
    F_StartCast();
    // -1 means the background lump has not been found yet. It stays -1 after a failed lookup, so
    // the second WAD's KTCASTBG can still be picked up below.
    fc_bg_lumpnum = -1;
    fc_enabled = 1;
    fc_titletimer = 0;
    fc_showhelp = 1;
    F_CastDrawer();
    // No KTCASTBG: the usual background.
    EXPECT_EQ(frame.Index(5, 5), 70);
    EXPECT_EQ(fc_bg_lumpnum, -1);

    kvtest::LoadWad(dir_.File("cast2.wad"), {{"PLAYPAL", kvtest::MakePlaypal(1)},
                                              {"BOSSBACK", kvtest::SolidPicture(320, 200, 70)},
                                              {"KTCASTBG", kvtest::SolidPicture(320, 200, 71)}});
    fc_showhelp = 0;
    F_CastDrawer();
    EXPECT_EQ(frame.Index(5, 5), 71);
    fc_background = 0;
    F_CastDrawer();
    EXPECT_EQ(frame.Index(5, 5), 70);
    fc_background = 1;
    // The stored number belongs to this test's directory, and TearDown doesn't reset it.
    fc_bg_lumpnum = -1;
}

class LumpCast : public Cast
{
  protected:
    // Loads the sample lumps with the given data as FIN, lets F_StartFinale read the record, then
    // starts the cast directly without playing the text stage. The ASSERT returns only from this
    // helper, not from the test that called it.
    void Start(const std::string &data, std::vector<Lump> extra = {})
    {
        std::vector<Lump> lumps = kvtest::SampleCastLumps();
        lumps.insert(lumps.begin(), Lump{"PLAYPAL", kvtest::MakePlaypal(1)});
        lumps.push_back({"FIN", kvtest::Bytes(kvtest::FinaleLump(data))});
        lumps.insert(lumps.end(), extra.begin(), extra.end());
        kvtest::LoadWad(dir_.File("cast.wad"), lumps);
        mapinfo_ = mapinfo_t{};
        mapinfo_.flags = MI_END_FINALE | MI_END_GAME;
        std::strcpy(mapinfo_.endfinale, "FIN");
        gamemapinfo = &mapinfo_;
        F_StartFinale();
        ASSERT_NE(endfinale, nullptr);
        F_StartCast();
    }
    mapinfo_t mapinfo_{};
};

TEST_F(LumpCast, FramesSoundsDeathAndTheNextMember)
{
    kvtest::FakeSoundModule sound(120);
    Start(kvtest::SampleCastFinaleData());
    EXPECT_EQ(finalestage, 2);
    EXPECT_EQ(ef_callee_count, 2);
    EXPECT_STREQ(ef_current_frame->lump, "CASTA0");
    EXPECT_EQ(Sounds(), std::vector<int>{36});

    // The frame before each tic: 2 tics of the first, 3 of the second, ...
    const char *const expected[] = {"CASTA0", "CASTA0", "CASTB0", "CASTB0", "CASTB0", "CASTA0", "CASTA0"};
    std::vector<int> heard;
    for (const char *lump : expected)
    {
        EXPECT_STREQ(ef_current_frame->lump, lump);
        EXPECT_EQ(F_CastTicker(), 0);
        for (int s : Sounds())
        {
            heard.push_back(s);
        }
    }
    // CASTB0 comes on after the second tic and again after the seventh, which accounts for two
    // sounds in seven tics.
    EXPECT_EQ(heard, (std::vector<int>{1, 1}));

    EXPECT_TRUE(PressKey(-1));
    EXPECT_EQ(ef_current_alive, 0);
    EXPECT_STREQ(ef_current_frame->lump, "CASTC0");
    EXPECT_EQ(Sounds(), std::vector<int>{2});
    EXPECT_TRUE(PressKey(-1));
    EXPECT_STREQ(ef_current_frame->lump, "CASTC0");
    // The two death frames last one tic each, so the second tic already brings on the next member
    // with its alert sound.
    F_CastTicker();
    EXPECT_STREQ(ef_current_frame->lump, "CASTD0");
    F_CastTicker();
    EXPECT_EQ(ef_callee_point, 1);
    EXPECT_EQ(ef_current_alive, 1);
    EXPECT_STREQ(ef_current_frame->lump, "CASTE0");
    EXPECT_EQ(Sounds(), std::vector<int>{39});

    // After the last member the first comes back.
    PressKey(-1);
    F_CastTicker();
    EXPECT_EQ(ef_callee_point, 0);

    kvtest::WipeFrame frame(200, 0, false);
    F_CastDrawer();
    EXPECT_EQ(frame.Index(5, 5), 5);      // the record's background
    EXPECT_EQ(frame.Index(160, 170), 40); // CASTA0 at (160, 170)
}

TEST_F(LumpCast, ShortTablesAreDrawnWithout)
{
    const std::string data =
        "{\"type\": 2, \"music\": \"D_CAST\", \"background\": \"CASTBG\", \"castrollcall\": {\"castanims\": ["
        "{\"name\": \"CC_IMP\", \"aliveframes\": [{\"lump\": \"CASTA0\", \"tranmap\": \"SHORTMAP\","
        " \"translation\": \"FULLTR\"}, {\"lump\": \"CASTB0\", \"tranmap\": \"FULLMAP\"}]}]}}";
    // The record is read inside Start, so capturing has to begin before it.
    testing::internal::CaptureStderr();
    Start(data, {{"SHORTMAP", std::vector<uint8_t>(100, 1)},
                 {"FULLMAP", std::vector<uint8_t>(65536, 1)},
                 {"FULLTR", std::vector<uint8_t>(256, 1)}});
    const std::string err = testing::internal::GetCapturedStderr();
    const finale_castframe_t *frames = endfinale->castanims[0].aliveframes;
    EXPECT_EQ(frames[0].tranmap_table, nullptr);
    EXPECT_NE(frames[0].translation_table, nullptr);
    EXPECT_NE(frames[1].tranmap_table, nullptr);
    EXPECT_NE(err.find("SHORTMAP"), std::string::npos) << err;
    // This table is also named in the messages, although it is kept.
    EXPECT_NE(err.find("FULLTR"), std::string::npos) << err;

    kvtest::WipeFrame frame(200, 0, false);
    F_CastDrawer();
    // Each entry of FULLTR is 1, so the picture's colour 40 turns into 1.
    EXPECT_EQ(frame.Index(160, 170), 1); // through its translation, without the short map
}

TEST_F(LumpCast, CastWithoutMembersEndsAsTheGame)
{
    Start("{\"type\": 2, \"music\": \"D_CAST\", \"background\": \"CASTBG\"}");
    // With no members the cast is not started: the stage becomes the art stage, and the cleared
    // flag hands the ending to the game's own rules.
    EXPECT_EQ(finalestage, 1);
    EXPECT_EQ(mapinfo_finale, 0);
}

} // namespace
