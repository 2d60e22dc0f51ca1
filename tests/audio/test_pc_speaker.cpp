// The PC Speaker module: the tone generator run on byte sequences, the
// lump checks and the one-sound-at-a-time rules of the module's start and
// stop, its audibility by distance, and a tone heard end to end on a
// loopback output through the fed streaming source.

#include <gtest/gtest.h>

#include <cerrno>
#include <cmath>
#include <string>
#include <vector>

#include "core/m_scope.h"
#include "audio/i_oalsound.h"
#include "audio/i_pcsound.h"
#include "core/i_threads.h"
#include "state/d_state.h"
#include "support/audio_loopback.h"
#include "support/lump_directory.h"
#include "support/test_env.h"
#include "support/wait_for.h"

namespace kvtest
{

namespace
{

constexpr int STEP = 308; // samples of one 7 ms step

// Frames of the generator over the tone bytes (left channel only; the right
// one is checked to match).
std::vector<int> Generate(const std::vector<uint8_t> &bytes, int frames, pcs_tone_state_t *state_out = nullptr)
{
    pcs_tone_state_t state{};
    state.sound_pos = bytes.data();
    state.sound_remaining = static_cast<int>(bytes.size());
    std::vector<int16_t> stereo(2 * static_cast<size_t>(frames));
    // In two calls: the state carries over between them.
    PCS_GenerateTones(&state, stereo.data(), frames / 3);
    PCS_GenerateTones(&state, stereo.data() + 2 * (frames / 3), frames - frames / 3);
    std::vector<int> left;
    for (int i = 0; i < frames; ++i)
    {
        EXPECT_EQ(stereo[2 * i], stereo[2 * i + 1]);
        left.push_back(stereo[2 * i]);
    }
    if (state_out)
    {
        *state_out = state;
    }
    return left;
}

int Square(int freq, int phase)
{
    return (static_cast<int64_t>(freq) * phase * 2 / PCS_MIXING_FREQ) % 2 == 0 ? 4096 : -4096;
}

std::vector<uint8_t> SpeakerLump(const std::vector<uint8_t> &tones, int count = -1, size_t size = 0)
{
    const int n = count < 0 ? static_cast<int>(tones.size()) : count;
    std::vector<uint8_t> lump = {0, 0, static_cast<uint8_t>(n), static_cast<uint8_t>(n >> 8)};
    lump.reserve(lump.size() + tones.size());
    lump.insert(lump.end(), tones.begin(), tones.end());
    if (size)
    {
        lump.resize(size);
    }
    return lump;
}

} // namespace

TEST(PcSpeakerTones, SquareWavesStepsAndSilence)
{
    EXPECT_EQ(1193181 / divisors[1], 175);
    EXPECT_EQ(1193181 / divisors[127], 6665);

    // Equal bytes: one square wave across the step boundaries.
    const std::vector<int> same = Generate({1, 1, 1}, 3 * STEP);
    for (int i = 0; i < 3 * STEP; ++i)
    {
        ASSERT_EQ(same[i], Square(175, i)) << i;
    }
    int changes = 0;
    for (int i = 1; i < 3 * STEP; ++i)
    {
        changes += same[i] != same[i - 1];
    }
    EXPECT_EQ(changes, 175 * 2 * 3 * STEP / PCS_MIXING_FREQ);

    // A different tone starts its own phase at the step boundary.
    const int f2 = 1193181 / divisors[2];
    const std::vector<int> two = Generate({1, 2}, 2 * STEP);
    for (int i = STEP; i < 2 * STEP; ++i)
    {
        ASSERT_EQ(two[i], Square(f2, i - STEP)) << i;
    }

    // Byte 0 and bytes of 128 and above are silent steps; after the last
    // byte the output stays silent.
    pcs_tone_state_t state{};
    const std::vector<int> silent = Generate({0, 128, 255, 1}, 5 * STEP, &state);
    for (int i = 0; i < 5 * STEP; ++i)
    {
        ASSERT_EQ(silent[i] != 0, i >= 3 * STEP && i < 4 * STEP) << i;
    }
    EXPECT_EQ(state.sound_remaining, 0);
}

namespace
{

// A sound table of PC-speaker lumps, no output open.
struct SpeakerSounds
{
    SpeakerSounds()
    {
        saved_sfx = S_sfx;
        saved_num = num_sfx;
        LoadWad(dir.File("speaker.wad"), {{"DPTONE", SpeakerLump({1, 2, 3})},
                                          {"DPSHORT", SpeakerLump(std::vector<uint8_t>(9, 5), 10, 13)},
                                          {"DPFULL", SpeakerLump(std::vector<uint8_t>(10, 5), 10, 14)},
                                          {"DPBAD", {1, 0, 1, 0, 5}},
                                          {"DPSAWIDL", SpeakerLump({1, 2})}});
        const char *names[] = {"none", "tone", "short", "full", "bad", "sawidl", "missing"};
        for (int i = 0; i < 7; ++i)
        {
            table[i].name = names[i];
            table[i].lumpnum = -1;
        }
        S_sfx = table;
        num_sfx = 7;
    }
    ~SpeakerSounds()
    {
        I_PCS_StopSound(0);
        S_sfx = saved_sfx;
        num_sfx = saved_num;
    }
    TempDir dir;
    sfxinfo_t table[7]{};
    sfxinfo_t *saved_sfx;
    int saved_num;
};

} // namespace

TEST(PcSpeakerModule, StartsOneValidLumpAtATime)
{
    SpeakerSounds sounds;
    sfxparams_t params{};
    struct Case
    {
        int row, cache, start;
    };
    const Case cases[] = {{1, 1, 1}, {2, 1, 0}, {3, 1, 1}, {4, 1, 0}, {5, 0, 0}, {6, 0, 0}};
    for (const Case &c : cases)
    {
        SCOPED_TRACE(sounds.table[c.row].name);
        sounds.table[c.row].lumpnum = -1;
        EXPECT_EQ(I_PCS_CacheSound(&sounds.table[c.row]), c.cache);
        EXPECT_EQ(I_PCS_StartSound(3, &sounds.table[c.row], &params), c.start);
        // Without a tone source nothing consumes the bytes: a started sound
        // plays until replaced or stopped.
        EXPECT_EQ(I_PCS_SoundIsPlaying(3), c.start);
    }

    ASSERT_EQ(I_PCS_StartSound(4, &sounds.table[1], &params), 1);
    EXPECT_EQ(I_PCS_SoundIsPlaying(3), 0);
    EXPECT_EQ(I_PCS_SoundIsPlaying(4), 1);
    I_PCS_StopSound(3); // not the current one
    EXPECT_EQ(I_PCS_SoundIsPlaying(4), 1);
    I_PCS_StopSound(4);
    EXPECT_EQ(I_PCS_SoundIsPlaying(4), 0);

    // A start whose lump is missing still ends the sound that played.
    ASSERT_EQ(I_PCS_StartSound(4, &sounds.table[1], &params), 1);
    EXPECT_EQ(I_PCS_StartSound(5, &sounds.table[6], &params), 0);
    EXPECT_EQ(I_PCS_SoundIsPlaying(4), 0);

    // Ambient sounds never play here, though their lump exists.
    sounds.table[1].flags = SFX_AMBIENT;
    EXPECT_EQ(I_PCS_CacheSound(&sounds.table[1]), 0);
    EXPECT_EQ(I_PCS_StartSound(4, &sounds.table[1], &params), 0);
    sounds.table[1].flags = 0;

    // A module switch forgets the lumps of all but the ambient rows.
    sounds.table[2].flags = SFX_AMBIENT;
    sounds.table[2].lumpnum = 7;
    I_PCS_ShutdownModule();
    EXPECT_EQ(sounds.table[1].lumpnum, -1);
    EXPECT_EQ(sounds.table[2].lumpnum, 7);
}

TEST(PcSpeakerModule, AudibleByDistance)
{
    const int saved = snd_SfxVolume;
    snd_SfxVolume = 15;
    mobj_t listener{};
    struct Case
    {
        bool origin;
        int x, y;
        int result, volume;
    };
    const Case cases[] = {
        {false, 0, 0, 1, -1}, {true, 199, 0, 1, 15}, {true, 120, 120, 1, 15}, {true, 700, 0, 1, 7},
        {true, 1199, 0, 0, 0}, {true, 1200, 0, 0, -1}, {true, -30000, 30000, 0, -1},
    };
    for (const Case &c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.x << "," << c.y);
        mobj_t source{};
        source.x = c.x * 65536;
        source.y = c.y * 65536;
        sfxparams_t p{};
        p.volume_out = -1;
        const int result = I_PCS_AdjustSoundParams(&listener, c.origin ? &source : nullptr, &p);
        EXPECT_EQ(result, c.result);
        EXPECT_EQ(p.volume_out, c.volume);
    }
    snd_SfxVolume = saved;
}

TEST(PcSpeakerModule, ToneReachesTheOutput)
{
    LoopbackOutput loopback;
    SpeakerSounds sounds;
    const int saved_volume = snd_SfxVolume;
    const m_scope_end_t put_back{[saved_volume] {
        I_PCS_ShutdownSound();
        snd_SfxVolume = saved_volume;
    }};
    snd_SfxVolume = 15;
    ASSERT_EQ(I_PCS_InitSound(), 1);
    // 300 steps (2.1 s) of tone byte 20: 1193181 / 3950 = 302 Hz.
    LoadWad(sounds.dir.File("tone.wad"), {{"DPTONE", SpeakerLump(std::vector<uint8_t>(300, 20))}});
    sounds.table[1].lumpnum = -1;
    sfxparams_t params{};
    ASSERT_EQ(I_PCS_StartSound(0, &sounds.table[1], &params), 1);

    // Render the whole queue (four buffers of 1024 frames) at a time, each
    // time once the feeder has filled it again.
    std::vector<float> out;
    for (int i = 0; i < 20 && out.size() < 2u * 22050; ++i)
    {
        ASSERT_TRUE(WaitFor(RunDeadline(), [] { return I_PCS_QueuedToneBuffers() == 4; })) << i;
        std::vector<float> piece = RenderFrames(4096);
        if (i >= 1) // past the silence queued before the start
        {
            out.insert(out.end(), piece.begin(), piece.end());
        }
    }
    EXPECT_GT(ToneLevel(out, 0, 302), 0.05);
    EXPECT_LT(ToneLevel(out, 0, 250), 0.02);
    EXPECT_EQ(I_PCS_SoundIsPlaying(0), 1);
}

// The feeder's thread refused (once): the PC speaker's sound is off, told
// in a line, and the game goes on; the next start of the sound makes it.
TEST(PcSpeakerModule, AFeederThreadTheSystemRefusesLeavesTheSoundOffAndTold)
{
    LoopbackOutput loopback;
    SpeakerSounds sounds;
    i_thread_refusal = [] {
        i_thread_refusal = nullptr;
        return EAGAIN;
    };
    testing::internal::CaptureStderr();
    const int started = I_PCS_InitSound();
    const std::string err = testing::internal::GetCapturedStderr();
    i_thread_refusal = nullptr;
    EXPECT_EQ(started, 1);
    EXPECT_NE(err.find("InitPCSound: No thread for the PC speaker's sound (Resource temporarily unavailable); "
                       "it is off."),
              std::string::npos)
        << err;
    EXPECT_EQ(I_PCS_QueuedToneBuffers(), 0);

    ASSERT_EQ(I_PCS_ReinitSound(), 1);
    EXPECT_TRUE(WaitFor(RunDeadline(), [] { return I_PCS_QueuedToneBuffers() == 4; }));
    I_PCS_ShutdownSound();
}

} // namespace kvtest
