// The front end's choice of a channel over a recording module: priority
// eviction, the singularity rule, the per-sound limiter and its volume
// scaling, the guard against sound numbers past the table, and the bounds
// of one tic's starts.
#include <algorithm>
#include <string>

#include <gtest/gtest.h>

#include "audio/s_settings.h"
#include "audio/s_sound.h"
#include "core/m_random.h"
#include "core/m_scope.h"
#include "frame/d_loop.h"
#include "state/d_state.h"
#include "world/p_ambient.h"
#include "support/fake_sound_module.h"
#include "support/kept_ints.h"
#include "support/kept_value.h"

namespace kvtest
{

namespace
{

int Starts(int slot)
{
    int n = 0;
    for (const FakeModuleCall &call : fake_calls)
    {
        n += call.op == "start" && call.slot == slot;
    }
    return n;
}

bool Stopped(int slot)
{
    for (const FakeModuleCall &call : fake_calls)
    {
        if (call.op == "stop" && call.slot == slot)
        {
            return true;
        }
    }
    return false;
}

struct EvictionCase
{
    const char *what;
    int playing[4]; // adjusted priorities of the four channels
    int next;       // adjusted priority of the fifth sound
    int result;     // StartSoundEx's result
    int evicted;    // channel (= slot) given up, -1 none
};

} // namespace

TEST(SoundChannels, FullChannelsEvictTheFirstLeastImportantOrRefuse)
{
    const EvictionCase cases[] = {
        {"equal priority replaces channel 0", {60, 60, 60, 60}, 60, 1, 0},
        {"less important is refused", {60, 60, 60, 60}, 61, 0, -1},
        {"the least important goes first", {60, 70, 70, 60}, 65, 1, 1},
        {"more important than all", {60, 60, 60, 60}, 10, 1, 0},
    };
    for (const EvictionCase &c : cases)
    {
        SCOPED_TRACE(c.what);
        FakeSoundModule fake;
        snd_channels = 4;
        mobj_t origins[5]{};
        for (int i = 0; i < 4; ++i)
        {
            fake_priority = c.playing[i];
            ASSERT_EQ(StartSoundEx(&origins[i], 1, 0, 0, nullptr), 1);
        }
        fake_calls.clear();
        fake_priority = c.next;
        EXPECT_EQ(StartSoundEx(&origins[4], 2, 0, 0, nullptr), c.result);
        for (int slot = 0; slot < 4; ++slot)
        {
            EXPECT_EQ(Stopped(slot), slot == c.evicted) << "slot " << slot;
        }
        if (c.evicted >= 0)
        {
            // The new sound took the freed slot, on the evicted channel.
            EXPECT_EQ(Starts(c.evicted), 1);
            fake_calls.clear();
            S_StopChannel(c.evicted);
            EXPECT_TRUE(Stopped(c.evicted));
            EXPECT_FALSE(S_ChannelPlaying(c.evicted));
        }
    }
}

TEST(SoundChannels, SingularityReplacesTheSameClassFromOneOrigin)
{
    FakeSoundModule fake;
    snd_channels = 8;
    fake.table[1].singularity = 1;
    fake.table[2].singularity = 1;
    fake.table[3].singularity = 2;
    mobj_t thing{}, other{};

    ASSERT_EQ(StartSoundEx(&thing, 1, 0, 0, nullptr), 1);
    ASSERT_EQ(StartSoundEx(&thing, 2, 0, 0, nullptr), 1); // same class: replaces
    EXPECT_TRUE(Stopped(0));
    EXPECT_TRUE(S_ChannelPlaying(0));
    EXPECT_FALSE(S_ChannelPlaying(1));

    ASSERT_EQ(StartSoundEx(&thing, 3, 0, 0, nullptr), 1); // other class: a channel of its own
    ASSERT_EQ(StartSoundEx(&other, 2, 0, 0, nullptr), 1); // other origin: likewise
    EXPECT_TRUE(S_ChannelPlaying(1));
    EXPECT_TRUE(S_ChannelPlaying(2));

    // Interface sounds (no origin) of one class replace each other too.
    fake_calls.clear();
    ASSERT_EQ(StartSoundEx(nullptr, 1, 2, 0, nullptr), 1);
    ASSERT_EQ(StartSoundEx(nullptr, 2, 2, 0, nullptr), 1);
    EXPECT_TRUE(Stopped(3));
    EXPECT_FALSE(S_ChannelPlaying(4));
}

// A restore about to replace the records in a range lets go of them:
// each sound from inside it stops, or with full sounds plays on from where
// it was (a new sound from the record's address no longer replaces it).
// Sounds from outside the range and without an origin stay as they are.
TEST(SoundChannels, SoundsFromARangeOfRecordsLetGoOfThem)
{
    const int full_was = full_sounds;
    for (int full : {0, 1})
    {
        SCOPED_TRACE(full);
        FakeSoundModule fake;
        snd_channels = 8;
        full_sounds = full;
        fake.table[1].singularity = 1;
        mobj_t things[3]{};
        for (mobj_t &thing : things)
        {
            ASSERT_EQ(StartSoundEx(&thing, 1, 0, 0, nullptr), 1);
        }
        ASSERT_EQ(StartSoundEx(nullptr, 2, 0, 0, nullptr), 1);
        S_UnlinkSoundsWithin(&things[0], &things[2]);
        EXPECT_EQ(S_ChannelPlaying(0), full);
        EXPECT_EQ(S_ChannelPlaying(1), full);
        EXPECT_TRUE(S_ChannelPlaying(2));
        EXPECT_TRUE(S_ChannelPlaying(3));

        fake_calls.clear();
        ASSERT_EQ(StartSoundEx(&things[0], 1, 0, 0, nullptr), 1);
        EXPECT_EQ(S_ChannelPlaying(0), 1);
        EXPECT_EQ(S_ChannelPlaying(4), full) << "a channel of its own beside the one let go";
        ASSERT_EQ(StartSoundEx(&things[2], 1, 0, 0, nullptr), 1);
        EXPECT_TRUE(Stopped(2)) << "outside the range: replaced as before";
    }
    full_sounds = full_was;
}

TEST(SoundChannels, LimiterKeepsTwoCopiesOfOneSound)
{
    struct Case
    {
        const char *what;
        int first, second, third; // adjusted priorities
        int result;
        int evicted; // channel of the copy given up, -1 none
    };
    const Case cases[] = {
        {"replaces the least important copy", 60, 70, 65, 1, 1},
        {"first copy on ties", 70, 70, 70, 1, 0},
        {"refused when less important than both", 60, 70, 75, 0, -1},
    };
    for (const Case &c : cases)
    {
        SCOPED_TRACE(c.what);
        FakeSoundModule fake;
        snd_channels = 8;
        snd_limiter = 1;
        snd_channels_per_sfx = 2;
        snd_volume_per_sfx = 3200;
        S_Init(15, 0);
        mobj_t things[3]{};
        fake_priority = c.first;
        ASSERT_EQ(StartSoundEx(&things[0], 1, 0, 0, nullptr), 1);
        fake_priority = c.second;
        ASSERT_EQ(StartSoundEx(&things[1], 1, 0, 0, nullptr), 1);
        fake_calls.clear();
        fake_priority = c.third;
        EXPECT_EQ(StartSoundEx(&things[2], 1, 0, 0, nullptr), c.result);
        EXPECT_EQ(S_ChannelPlaying(2), false) << "a third channel was used";
        for (int slot = 0; slot < 2; ++slot)
        {
            EXPECT_EQ(Stopped(slot), slot == c.evicted) << "slot " << slot;
        }
    }
}

TEST(SoundChannels, VolumeLimiterScalesCopiesOverTheLimit)
{
    FakeSoundModule fake;
    snd_channels = 8;
    snd_limiter = 1;
    snd_channels_per_sfx = 4;
    snd_volume_per_sfx = 200; // 2 x 127 in volume
    S_Init(15, 0);
    mobj_t things[3]{};
    ASSERT_EQ(StartSoundEx(&things[0], 1, 0, 0, nullptr), 1);
    ASSERT_EQ(StartSoundEx(&things[1], 1, 0, 0, nullptr), 1);
    EXPECT_EQ(std::count_if(fake_calls.begin(), fake_calls.end(), [](auto &c) { return c.op == "gain"; }), 0);
    ASSERT_EQ(StartSoundEx(&things[2], 1, 0, 0, nullptr), 1);
    // Three copies at 127 sum to 381 > 254: each is scaled.
    EXPECT_EQ(std::count_if(fake_calls.begin(), fake_calls.end(), [](auto &c) { return c.op == "gain"; }), 3);
}

TEST(SoundChannels, SoundNumberAtTheTableEndIsFatal)
{
    const std::string saved_style = GTEST_FLAG_GET(death_test_style);
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    FakeSoundModule fake;
    EXPECT_EXIT(StartSoundEx(nullptr, num_sfx, 0, 0, nullptr), testing::ExitedWithCode(255), "Bad sfx #: 10");
    GTEST_FLAG_SET(death_test_style, saved_style);
    EXPECT_EQ(StartSoundEx(nullptr, 0, 0, 0, nullptr), 0);
}

// Past either bound of one tic's sound work a start is dropped as when
// every channel is busy: it returns 0, leaves the channels as they are and
// asks nothing of the module; the next tic starts afresh.  Played or
// dropped, a start draws no random number of the play simulation.
TEST(SoundChannels, StartsOfOneTicPastItsBoundsAreDropped)
{
    struct Case
    {
        const char *what;
        bool heard; // the starts up to the bound are heard
        int bound;
    };
    const Case cases[] = {
        {"heard starts", true, S_HEARD_STARTS_A_TIC},
        {"starts out of earshot", false, S_STARTS_A_TIC},
    };
    KeptInts kept{&gametic};
    const rng_t saved_rng = rng;
    for (const Case &c : cases)
    {
        SCOPED_TRACE(c.what);
        FakeSoundModule fake;
        snd_channels = 8;
        pitched_sounds = 1;
        mobj_t origins[16]{};
        ++gametic;
        fake_heard = c.heard;
        int played = 0;
        for (int n = 0; n < c.bound; ++n)
        {
            played += StartSoundEx(&origins[n % 16], 1 + n % 9, 0, 0, nullptr);
        }
        EXPECT_EQ(played, c.heard ? c.bound : 0);
        EXPECT_EQ(std::count_if(fake_calls.begin(), fake_calls.end(), [](const FakeModuleCall &call) {
                      return call.op == "start";
                  }),
                  played);

        fake_heard = true;
        const size_t calls = fake_calls.size();
        bool playing[8];
        for (int ch = 0; ch < 8; ++ch)
        {
            playing[ch] = S_ChannelPlaying(ch);
        }
        for (int n = 0; n < 100; ++n)
        {
            played += StartSoundEx(&origins[n % 16], 1, 0, 0, nullptr);
        }
        EXPECT_EQ(played, c.heard ? c.bound : 0) << "past the bound nothing plays";
        EXPECT_EQ(fake_calls.size(), calls) << "nor stops";
        for (int ch = 0; ch < 8; ++ch)
        {
            EXPECT_EQ(S_ChannelPlaying(ch), playing[ch]) << "channel " << ch;
        }
        EXPECT_EQ(S_TicStarts().asked, c.bound + 100);
        EXPECT_EQ(S_TicStarts().heard, c.heard ? c.bound : 0);

        ++gametic;
        EXPECT_EQ(StartSoundEx(&origins[0], 1, 0, 0, nullptr), 1) << "the next tic starts afresh";
        EXPECT_EQ(S_TicStarts().asked, 1);

        EXPECT_EQ(rng.rndindex, saved_rng.rndindex);
        for (int i = 0; i < NUMRANDOMCLASSES; ++i)
        {
            if (i != pr_own_index)
            {
                EXPECT_EQ(rng.seeds[i], saved_rng.seeds[i]) << "class " << i;
            }
        }
    }
    rng = saved_rng;
}

TEST(SoundChannels, OptionalSoundFallsBack)
{
    FakeSoundModule fake(140);
    for (int i = 0; i < 24; ++i)
    {
        optional_sounds[i] = -1;
    }
    optional_sounds[126 - 121] = 5;
    S_StartSoundPitchOptional(126, 2, 2);
    S_StartSoundPitchOptional(127, 3, 2);
    S_StartSoundPitchOptional(128, -1, 2);
    std::vector<int> started;
    for (const FakeModuleCall &call : fake_calls)
    {
        if (call.op == "start")
        {
            started.push_back(call.sfx);
        }
    }
    EXPECT_EQ(started, (std::vector<int>{126, 3}));
}

TEST(SoundChannels, ContinuousAmbientSoundResumesWhereItWouldBe)
{
    struct Case
    {
        const char *what;
        float length;       // of the sound, seconds
        int elapsed_tics;   // since the emitter lost its channel
        float last_offset;
        float offset;       // expected start offset
    };
    const Case cases[] = {
        {"within the sound", 4.0f, 35, 0.5f, 1.5f},
        {"wraps around its length", 2.0f, 70, 1.5f, 1.5f},
        {"no known length starts over", 0.0f, 70, 1.5f, 0.0f},
    };
    for (const Case &c : cases)
    {
        SCOPED_TRACE(c.what);
        FakeSoundModule fake;
        snd_channels = 8;
        fake.table[4].flags = SFX_AMBIENT;
        fake.table[4].looping = 1;
        fake.table[4].length = c.length;
        const Kept kept_time{leveltime};
        const Kept kept_rate{realtic_clock_rate};
        leveltime = 1000;
        realtic_clock_rate = 100;
        mobj_t origin{};
        ambient_t emitter{};
        emitter.origin = &origin;
        emitter.ambient_data.mode = 0;
        emitter.ambient_data.close_dist = 200;
        emitter.ambient_data.clipping_dist = 1200;
        emitter.ambient_data.volume_scale = 127;
        emitter.active = 1;
        emitter.last_offset = c.last_offset;
        emitter.last_leveltime = leveltime - c.elapsed_tics;
        const m_scope_end_t evicted{[] { S_EvictChannels(); }}; // before the emitter goes
        ASSERT_EQ(StartSoundEx(&origin, 4, 2, 0, &emitter), 1);
        ASSERT_FALSE(fake_calls.empty());
        EXPECT_FLOAT_EQ(fake_calls.back().offset, c.offset);
        EXPECT_FLOAT_EQ(emitter.offset, c.offset);
    }
}

} // namespace kvtest
