// The sound-effect hot paths: a full mix of 32 channels through the front
// end, the Standard module and a loopback device (one second of game tics
// and of audio per iteration), and the precache of every sound lump of a
// base-data-sized set of sounds.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>
#include <vector>

#include "audio/i_oalsound.h"
#include "audio/s_settings.h"
#include "frame/d_loop.h"
#include "state/d_state.h"
#include "frame/d_event.h"
#include "state/g_input.h"
#include "support/audio_loopback.h"
#include "support/lump_directory.h"
#include "support/sound_builder.h"
#include "support/test_env.h"

#include "bench_state.h"

namespace
{

constexpr int kSounds = 109; // rows 0-108 of a base data file

// The lump directory of kSounds - 1 tone lumps of 0.3 to 1.3 s at 11025 Hz,
// named after the built-in rows, and a table of those rows.
struct SoundSet
{
    SoundSet()
    {
        std::vector<kvtest::Lump> lumps;
        for (int i = 1; i < kSounds; ++i)
        {
            const int n = 11025 * (3 + i % 11) / 10;
            lumps.push_back({std::string("DS") + original_S_sfx[i].name,
                             kvtest::MakeDigitalSound(11025, kvtest::ToUnsigned8(kvtest::Sine(200 + 37 * i, 11025, n)))});
        }
        kvtest::LoadWad(dir.File("sounds.wad"), lumps);
        table.assign(original_S_sfx, original_S_sfx + kSounds);
        for (sfxinfo_t &row : table)
        {
            row.looping = 1; // keep the channels busy
        }
    }
    kvtest::TempDir dir;
    std::vector<sfxinfo_t> table;
};

struct Session
{
    Session(SoundSet &set)
        : keep(S_sfx, num_sfx, snd_channels, snd_SfxVolume, nomusicparm, joy_enable, players[displayplayer].mo)
    {
        S_sfx = set.table.data();
        num_sfx = kSounds;
        snd_channels = 32;
        snd_SfxVolume = 15;
        nomusicparm = 1;
        players[displayplayer].mo = &listener;
        snd_module = 0;
    }
    ~Session()
    {
        S_EvictChannels();
        I_ShutdownSound();
        for (int i = 0; i < num_sfx; ++i)
        {
            free(S_sfx[i].rumble_low);
            free(S_sfx[i].rumble_high);
            S_sfx[i].rumble_low = S_sfx[i].rumble_high = nullptr;
        }
        FreeFFT();
    }
    kvtest::LoopbackOutput loopback;
    mobj_t listener{};
    kvbench::KeepGlobals<sfxinfo_t *, int, int, int, int, int, mobj_t *> keep;
};

void BM_MixOneSecond(benchmark::State &state)
{
    SoundSet set;
    kvbench::loaded_by = nullptr;
    Session session(set);
    I_InitSound();
    S_Init(15, 0);
    if (!snd_init)
    {
        state.SkipWithError("no sound output");
        return;
    }
    std::vector<mobj_t> things(32);
    for (int i = 0; i < 32; ++i)
    {
        things[i].x = (i * 40 - 640) << 16;
        things[i].y = ((i % 7) * 90 - 300) << 16;
        StartSoundEx(&things[i], 1 + i, 0, 0, nullptr);
    }
    int playing = 0;
    for (int c = 0; c < 32; ++c)
    {
        playing += S_ChannelPlaying(c);
    }
    if (playing != 32 || kvtest::ChannelRms(kvtest::RenderFrames(4410), 0) < 0.01)
    {
        state.SkipWithError("not every channel plays");
        return;
    }
    for (auto _ : state)
    {
        for (int tic = 0; tic < 35; ++tic)
        {
            for (mobj_t &thing : things)
            {
                thing.x += (tic < 17 ? 3 : (tic < 34 ? -3 : 0)) << 16; // back where it began
            }
            S_UpdateSounds();
            benchmark::DoNotOptimize(kvtest::RenderFrames(1260).data());
        }
    }
    playing = 0;
    for (int c = 0; c < 32; ++c)
    {
        playing += S_ChannelPlaying(c);
    }
    if (playing != 32)
    {
        state.SkipWithError("channels were lost during the run");
    }
}
BENCHMARK(BM_MixOneSecond)->Unit(benchmark::kMillisecond);

void BM_PrecacheAll(benchmark::State &state)
{
    SoundSet set;
    kvbench::loaded_by = nullptr;
    Session session(set);
    joy_enable = 1; // with the rumble envelopes
    if (!I_OAL_InitSound(0))
    {
        state.SkipWithError("no sound output");
        return;
    }
    for (auto _ : state)
    {
        for (int i = 1; i < num_sfx; ++i)
        {
            I_OAL_CacheSound(&S_sfx[i]);
        }
        state.PauseTiming();
        I_OAL_ShutdownModule();
        state.ResumeTiming();
    }
    I_OAL_ShutdownSound();
}
BENCHMARK(BM_PrecacheAll)->Unit(benchmark::kMillisecond);

} // namespace
