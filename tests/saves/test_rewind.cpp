// Rewind key frames on the save fixture level: a restored frame gives back
// the play state of its tic, the level's values beside the records
// included, so that a rewound game plays on as it first did; the rewind
// picks the newest frame at least an interval old and walks further back
// on quick repeats, the queue keeps at most its depth, the demo position
// follows a demo buffer that moved, and a recording keeps only whole tics
// when a quit unwinds a rewound tic.
#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "actors/p_enemy.h"
#include "actors/p_inter.h"
#include "audio/s_music.h"
#include "core/d_mode.h"
#include "core/i_system.h"
#include "core/m_array.h"
#include "core/m_random.h"
#include "core/z_zone.h"
#include "frame/g_game.h"
#include "saves/g_demo.h"
#include "saves/p_rewind.h"
#include "render/r_sky.h"
#include "render/r_view.h"
#include "state/d_state.h"
#include "state/g_hooks.h"
#include "state/g_optbind.h"
#include "state/m_inputids.h"
#include "support/kept_ints.h"
#include "support/manual_clock.h"
#include "support/save_level.h"
#include "world/p_levelsvc.h"
#include "world/p_map.h"
#include "world/p_setup.h"
#include "world/p_spec.h"

namespace
{

// What a rewound game must give back: the play state and the level's
// values beside the records.
struct LevelState
{
    uint64_t digest;
    std::vector<std::pair<std::string, int64_t>> values;
    bool operator==(const LevelState &) const = default;
};

LevelState Now()
{
    return {kvtest::PlayDigest(), kvtest::LevelValues()};
}

void PrintTo(const LevelState &state, std::ostream *out)
{
    *out << "digest " << state.digest << testing::PrintToString(state.values);
}

class Rewind : public testing::Test
{
  protected:
    void SetUp() override
    {
        hooks_ = frame_hooks;
        verbosity_ = verbosity;
        verbosity = PRINT_ERROR;
        gametic_ = gametic;
        depth_ = rewind_depth;
        frame_hooks.tic_base = []() { return 0; };
        frame_hooks.rewind_interval_tics = []() { return 3; };   // rewind_interval 100 ms
        frame_hooks.rewind_restored = []() { ++restored; };
        frame_hooks.reset_rewind = []() {};
        restored = 0;
        // A restored frame restarts the music it holds: as in a game, none
        // is chosen yet (the frames then hold MUSINFO item -1).
        musinfo_ = musinfo;
        musicnum_ = current_musicnum;
        musinfo.current_item = -1;
        current_musicnum = -1;
        level_ = kvtest::LoadSaveLevel();
        gamestate = GAMESTATE_LEVEL;
        P_FreeAllKeyframes();
    }
    void TearDown() override
    {
        P_FreeAllKeyframes();
        // A song a frame started lets go of its lump before the fixture's
        // lump directory goes.
        S_StopMusic();
        musinfo = musinfo_;
        current_musicnum = musicnum_;
        level_.reset();
        P_ClearActiveCeilings();
        P_ClearActivePlats();
        frame_hooks = hooks_;
        verbosity = verbosity_;
        gametic = gametic_;
        rewind_depth = depth_;
    }

    // Plays tics tics from gametic 0, storing a frame every third tic as
    // the ticker does, and keeps each stored frame's digest.
    void Play(int tics)
    {
        for (int t = 0; t < tics; ++t)
        {
            gametic = t;
            if (t % 3 == 0)
            {
                P_PushKeyframe(P_SaveKeyframe(t));
                states_[t] = Now();
            }
            level_->RunTics(1);
        }
        gametic = tics;
    }

    static inline int restored;
    // Rewinds in one test come at once after each other: the clock stands.
    kvtest::ManualClock clock_;
    std::unique_ptr<kvtest::TicHarness> level_;
    std::map<int, LevelState> states_;
    frame_hooks_t hooks_{};
    print_level_t verbosity_ = PRINT_ERROR;
    int gametic_ = 0;
    int depth_ = 0;
    musinfo_t musinfo_{};
    int musicnum_ = -1;
};

TEST_F(Rewind, RestoresTheNewestFrameOldEnoughThenWalksBack)
{
    Play(20);   // frames at 0, 3, ... 18; now tic 20
    ASSERT_NE(Now(), states_[15]) << "the fixture's movers change the level";
    ASSERT_EQ(P_KeyframeCount(), 7);

    players[consoleplayer].message = nullptr;
    G_LoadAutoKeyframe();   // 18 is 2 tics old: 15 is restored
    EXPECT_EQ(Now(), states_[15]);
    ASSERT_NE(players[consoleplayer].message, nullptr);
    EXPECT_STREQ(players[consoleplayer].message, "Restored key frame 5");
    EXPECT_EQ(restored, 1);
    EXPECT_EQ(P_KeyframeTic(0), 15) << "the first rewind keeps its frame";

    level_->RunTics(2);
    G_LoadAutoKeyframe();   // at once again: the same frame, then dropped
    EXPECT_EQ(Now(), states_[15]);
    EXPECT_EQ(P_KeyframeTic(0), 12);
    G_LoadAutoKeyframe();
    EXPECT_EQ(Now(), states_[12]);

    // Play on from the restored state: it runs as it did the first time.
    level_->RunTics(3);
    EXPECT_EQ(Now(), states_[15]);
}

// What play changes of the level's values beside its records, at level
// times after the key frame of the test below: a counted monster comes
// (the kills the level requires rise), an item is picked up (its spot
// joins the respawn queue), a repeatable switch is pressed (its timer
// runs), a boss target leaves (the brain's list shrinks), effects draw
// from the free-running random indices, and a stair is being built.
constexpr int kRewindItem = 3;
constexpr int kRewindMonster = 2;

struct ValueChanges
{
    int start;
    mobj_t *item, *target;

    void Run() const
    {
        const int at = leveltime - start;
        if (at == 2)
        {
            P_SpawnMobj(150 * FRACUNIT, 100 * FRACUNIT, SPAWN_ON_FLOOR, kRewindMonster);
        }
        if (at == 3)
        {
            P_RemoveMobj(item);
        }
        if (at == 4)
        {
            P_ChangeSwitchTexture(&lines[2], 1);
        }
        if (at == 5)
        {
            P_RemoveMobj(target);
        }
        if (at == 6)
        {
            Quib_Random();
            W2_Random();
        }
        if (at == 7)
        {
            sectors[7].stairlock = -2;
            sectors[7].nextsec = 8;
            sectors[8].prevsec = 7;
        }
    }
};

// A level of the commercial game (whose brain spits) with a scrolling
// sky, put back as it was when it goes away.
struct CommercialLevelWithSky
{
    gamemode_t mode = gamemode;
    CommercialLevelWithSky()
    {
        gamemode = GAMEMODE_COMMERCIAL;
        AddLevelsky(0, nullptr);
        levelskies[0].skytex.scrollx = 3 * FRACUNIT;
    }
    ~CommercialLevelWithSky()
    {
        R_ClearLevelskies();
        gamemode = mode;
    }
};

TEST_F(Rewind, ARewoundGamePlaysOnAsTheFirstPassLevelValuesIncluded)
{
    constexpr int kTics = 45;
    kvtest::KeptInts kept{&levelTimer, &levelTimeCount, &iquehead, &iquetail, &wrndindex, &w2rndindex,
                          &splat_index, &max_kill_requirement, &totalkills, &numbraintargets,
                          &brain.easy, &brain.targeton};
    CommercialLevelWithSky level;
    // The level's timer runs, the brain has three targets.
    levelTimer = 1;
    levelTimeCount = 5000;
    mobjinfo[kRewindItem].flags = MF_SPECIAL;
    mobjinfo[MT_BossTarget].flags = MF_NOBLOCKMAP | MF_NOSECTOR;
    ValueChanges script{leveltime, level_->Spawn(100, 40, kRewindItem), nullptr};
    for (int x : {40, 80, 120})
    {
        script.target = level_->Spawn(x, 100, MT_BossTarget);
    }
    P_SpawnBrainTargets();
    brain.targeton = 2;

    keyframe_t *frame = P_SaveKeyframe(0);
    std::map<int, LevelState> first;
    for (int t = 0; t < kTics; ++t)
    {
        first[leveltime] = Now();
        script.Run();
        level_->RunTics(1);
    }
    ASSERT_NE(Now().values, first.begin()->second.values) << "the script changes the level's values";

    P_RestoreKeyframe(frame);
    P_FreeKeyframe(frame);
    for (int t = 0; t < kTics; ++t)
    {
        SCOPED_TRACE("level time " + std::to_string(leveltime));
        ASSERT_EQ(Now(), first[leveltime]);
        script.Run();
        level_->RunTics(1);
    }
}

// A rewind gives back the level, not the player's settings: the
// walk-under-hanging-bodies setting, which the configuration saves, keeps
// the value the player gave it after the frame was taken.
TEST_F(Rewind, ARewindLeavesThePlayersSetting)
{
    kvtest::KeptInts kept({&hangsolid});
    hangsolid = 0;
    keyframe_t *frame = P_SaveKeyframe(0);
    hangsolid = 1;
    P_RestoreKeyframe(frame);
    P_FreeKeyframe(frame);
    EXPECT_EQ(hangsolid, 1);
}

TEST_F(Rewind, NothingOldEnoughChangesNothing)
{
    Play(2);   // one frame, at tic 0, never skipped
    gametic = 1;
    P_FreeAllKeyframes();
    P_PushKeyframe(P_SaveKeyframe(1));
    const uint64_t before = kvtest::PlayDigest();
    G_LoadAutoKeyframe();
    EXPECT_EQ(restored, 0);
    EXPECT_EQ(P_KeyframeCount(), 1);
    EXPECT_EQ(kvtest::PlayDigest(), before);
}

TEST_F(Rewind, DepthDropsTheOldestFrame)
{
    rewind_depth = 10;
    for (int t = 0; t < 11; ++t)
    {
        P_PushKeyframe(P_SaveKeyframe(t));
    }
    EXPECT_EQ(P_KeyframeCount(), 10);
    EXPECT_EQ(P_KeyframeTic(0), 10);
    EXPECT_EQ(P_KeyframeTic(9), 1);
    EXPECT_EQ(P_KeyframeTic(10), -1);
}

TEST_F(Rewind, DemoPositionFollowsAGrownBuffer)
{
    maxdemosize = 64;
    demobuffer = static_cast<byte *>(Z_Malloc(maxdemosize, TAG_STATIC, nullptr));
    demo_p = demobuffer + 13;
    keyframe_t *frame = P_SaveKeyframe(0);

    // Recording grows the buffer by moving it, as it does past its end.
    byte *grown = static_cast<byte *>(Z_Malloc(maxdemosize + 0x20010, TAG_STATIC, nullptr));
    std::memcpy(grown, demobuffer, maxdemosize);
    Z_Free(demobuffer);
    demobuffer = grown;
    maxdemosize += 0x20010;
    demo_p = demobuffer + 40;

    P_RestoreKeyframe(frame);
    EXPECT_EQ(demo_p, demobuffer + 13);
    *demo_p = 1;   // writing there stays inside the live buffer
    P_FreeKeyframe(frame);
    Z_Free(demobuffer);
    demobuffer = nullptr;
    demo_p = nullptr;
    maxdemosize = 0;
}

// A recording keeps only whole tics also when the rewind key and a quit
// fall in one tic: the rewind moves the recording's end back to its key
// frame's, the tic records its command there, and the quit that unwinds
// the tic after that takes the command back, leaving the tics up to the
// key frame.
TEST_F(Rewind, AQuitInARewoundTicTakesItsCommandBack)
{
    kvtest::KeptInts kept{&demorecording, &longtics, &rewind_auto, &paused, &menuactive, &autosave};
    demorecording = 1;
    longtics = 0;
    rewind_auto = paused = menuactive = autosave = 0;
    maxdemosize = 64;
    demobuffer = static_cast<byte *>(Z_Malloc(maxdemosize, TAG_STATIC, nullptr));
    demo_p = demobuffer + 8; // two tics recorded when the frame is stored
    gametic = 0;
    P_PushKeyframe(P_SaveKeyframe(0));
    level_->RunTics(3);
    demo_p = demobuffer + 20; // three more since
    gametic = 5;

    // The quit comes as the tic records its command; the tic's next step
    // answers it.
    static int recorded;
    recorded = 0;
    frame_hooks.input_game_active = [](int number) {
        if (number == input_demo_quit)
        {
            ++recorded;
            I_RaiseQuit();
        }
        return false;
    };
    I_ArmQuitAnswer([] {});
    gameaction = GAMEACTION_REWIND;
    EXPECT_THROW(G_Ticker(), quit_unwind_t);
    I_ArmQuitAnswer(nullptr);
    __atomic_store_n(&i_quit_signalled, 0, __ATOMIC_RELAXED);
    EXPECT_EQ(restored, 1) << "the tic rewound";
    EXPECT_EQ(recorded, 1) << "and recorded its command";
    EXPECT_EQ(demo_p - demobuffer, 8) << "the tics up to the key frame";

    Z_Free(demobuffer);
    demobuffer = nullptr;
    demo_p = nullptr;
    maxdemosize = 0;
}

// What lies outside the records and names them comes back with them: the
// corpse queue and the free camera's locked thing, whose reference the
// frame's records count.
TEST_F(Rewind, CorpseQueueAndLockedThingComeBackWithTheirRecords)
{
    mobj_t *corpse = players[0].mo;
    mobj_t *locked = nullptr;
    for (thinker_t *th = thinkercap.next; th != &thinkercap && !locked; th = th->next)
    {
        mobj_t *mo = reinterpret_cast<mobj_t *>(th);
        locked = th->function == P_MobjThinker && mo != corpse ? mo : nullptr;
    }
    ASSERT_NE(locked, nullptr);
    array_resize(bodyque, 2);
    bodyque[0] = corpse;
    bodyque[1] = nullptr;
    bodyqueslot = 1;
    P_SetCountedRef(&freecam.mobj, locked);
    const int references = locked->thinker.references;
    keyframe_t *frame = P_SaveKeyframe(0);

    P_SetCountedRef(&freecam.mobj, nullptr);
    array_resize(bodyque, 3);
    bodyque[0] = bodyque[2] = locked;
    bodyqueslot = 3;
    level_->RunTics(2);
    P_RestoreKeyframe(frame);
    P_FreeKeyframe(frame);

    ASSERT_EQ(array_size(bodyque), 2);
    EXPECT_EQ(bodyque[0], corpse);
    EXPECT_EQ(bodyque[1], nullptr);
    EXPECT_EQ(bodyqueslot, 1);
    EXPECT_EQ(freecam.mobj, locked);
    EXPECT_EQ(locked->thinker.references, references);
    P_SetCountedRef(&freecam.mobj, nullptr);
    array_resize(bodyque, 0);
    bodyqueslot = 0;
}

}  // namespace
