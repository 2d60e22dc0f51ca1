// The sound-effect hot paths: a full mix of 32 channels through the front
// end, the Standard module and a loopback device (one second of game tics
// and of audio per iteration), the precache of every sound lump of a
// base-data-sized set of sounds, and the sound starts of one game tic: what
// the costliest ordinary tics ask for, measured against the bounds of a
// tic's sound work, and what a tic that asks for millions costs.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "actors/p_enemy.h"
#include "actors/p_inter.h"
#include "actors/p_mobj.h"
#include "actors/p_player.h"
#include "audio/i_oalsound.h"
#include "audio/s_settings.h"
#include "audio/s_sound.h"
#include "frame/d_loop.h"
#include "frame/g_compat.h"
#include "render/r_geom.h"
#include "state/d_state.h"
#include "state/g_complevel.h"
#include "frame/d_event.h"
#include "state/g_input.h"
#include "support/audio_loopback.h"
#include "support/definition_tables.h"
#include "support/lump_directory.h"
#include "support/map_builder.h"
#include "support/sound_builder.h"
#include "support/test_env.h"
#include "support/tic_harness.h"
#include "world/p_levelsvc.h"
#include "world/p_sight.h"

#include "bench_state.h"

namespace
{

constexpr int kSounds = 109; // rows 0-108 of a base data file

// The lump directory of kSounds - 1 tone lumps of 0.3 to 1.3 s at 11025 Hz,
// named after the built-in rows, and a table of the first `rows` built-in
// rows, played looped (to keep the channels busy) or once.
struct SoundSet
{
    explicit SoundSet(bool looping = true, int rows = kSounds)
    {
        std::vector<kvtest::Lump> lumps;
        for (int i = 1; i < kSounds; ++i)
        {
            const int n = 11025 * (3 + i % 11) / 10;
            lumps.push_back({std::string("DS") + original_S_sfx[i].name,
                             kvtest::MakeDigitalSound(11025, kvtest::ToUnsigned8(kvtest::Sine(200 + 37 * i, 11025, n)))});
        }
        kvtest::LoadWad(dir.File("sounds.wad"), lumps);
        table.assign(original_S_sfx, original_S_sfx + rows);
        for (sfxinfo_t &row : table)
        {
            row.looping = looping;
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
        num_sfx = static_cast<int>(set.table.size());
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
    // Opens the sound output on the loopback device and starts the front
    // end; false without output.
    bool Open()
    {
        I_InitSound();
        S_Init(15, 0);
        return snd_init;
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
    if (!session.Open())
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

// --- The sound starts of one game tic ---

// The game's own tables and sound table (every built-in row; the game's
// sounds with their lumps, played once), the sound on, and a level of `map`
// with player 0 armed at (x, y), its listener: a level played with sound.
// What it changes is put back when it goes away.
struct NoisyLevel
{
    NoisyLevel(const kvtest::MapData &map, int x, int y, skill_t skill)
        : kept(gamestate, gameaction, gameskill, fastmonsters, respawnmonsters, demo_version, gametic, verbosity),
          set(false, NUM_BUILTIN_SFX)
    {
        kvbench::loaded_by = nullptr;
        verbosity = PRINT_ERROR;
        demo_version = 221;
        kvtest::UseBuiltInDefinitionTables();
        session = std::make_unique<Session>(set);
        sound_on = session->Open();
        gameskill = skill;
        fastmonsters = skill == SKILL_5;
        G_SetSkillParms(gameskill);
        G_SetFastParms(fastmonsters);
        level = std::make_unique<kvtest::TicHarness>(map, kvtest::TicHarness::TablesInPlace{});
        P_SpawnSpecials();
        P_BuildSightLines();
        player = level->SpawnArmedPlayer(x, y);
        players[displayplayer].mo = player;
    }
    ~NoisyLevel()
    {
        level.reset();
        session.reset();
        G_SetFastParms(0);
        kvtest::UseBuiltInDefinitionTables();
    }
    NoisyLevel(const NoisyLevel &) = delete;
    NoisyLevel &operator=(const NoisyLevel &) = delete;

    // count things of the given kinds on a lattice of `spacing` units around
    // the player, nearest first, each facing it and about to act.
    std::vector<mobj_t *> Crowd(int count, int spacing, const std::vector<int> &kinds)
    {
        std::vector<mobj_t *> crowd;
        for (int ring = 1; static_cast<int>(crowd.size()) < count && ring < 1024; ++ring)
        {
            for (int i = -ring; i <= ring && static_cast<int>(crowd.size()) < count; ++i)
            {
                for (int j = -ring; j <= ring && static_cast<int>(crowd.size()) < count; ++j)
                {
                    const int x = (player->x >> FRACBITS) + i * spacing, y = (player->y >> FRACBITS) + j * spacing;
                    if (std::max(std::abs(i), std::abs(j)) != ring || x < 64 || y < 64 || x > kHall - 64 ||
                        y > kHall - 64)
                    {
                        continue;
                    }
                    mobj_t *mo = level->Spawn(x, y, kinds[crowd.size() % kinds.size()]);
                    mo->angle = R_PointToAngle2(mo->x, mo->y, player->x, player->y);
                    mo->tics = 1;
                    crowd.push_back(mo);
                }
            }
        }
        return crowd;
    }

    // Plays tics with fire held: the most starts one of them asked for and
    // heard, and the longest one's time.
    void Play(int tics)
    {
        for (int t = 0; t < tics; ++t)
        {
            players[0].cmd = {};
            players[0].cmd.buttons = BUTTON_ATTACK;
            ++gametic;
            const auto start = std::chrono::steady_clock::now();
            P_Ticker();
            S_UpdateSounds();
            longest = std::max(longest, std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
            most_asked = std::max(most_asked, S_TicStarts().asked);
            most_heard = std::max(most_heard, S_TicStarts().heard);
        }
    }

    static constexpr int kHall = 16384;
    kvbench::KeepGlobals<gamestate_t, gameaction_t, skill_t, int, int, int, int, print_level_t> kept;
    SoundSet set;
    std::unique_ptr<Session> session;
    bool sound_on = false;
    std::unique_ptr<kvtest::TicHarness> level;
    mobj_t *player = nullptr;
    int64_t most_asked = 0;
    int most_heard = 0;
    double longest = 0;
};

const kvtest::MapData &Hall()
{
    static const kvtest::MapData map = kvtest::SquareRoomMap("MAP01", NoisyLevel::kHall);
    return map;
}

void ReportOrdinary(benchmark::State &state, const NoisyLevel &level)
{
    state.SetIterationTime(level.longest);
    state.counters["most_asked"] = static_cast<double>(level.most_asked);
    state.counters["most_heard"] = level.most_heard;
    state.counters["asked_of_bound"] = static_cast<double>(level.most_asked) / S_STARTS_A_TIC;
    state.counters["heard_of_bound"] = static_cast<double>(level.most_heard) / S_HEARD_STARTS_A_TIC;
    if (level.most_asked * 4 > S_STARTS_A_TIC || level.most_heard * 4 > S_HEARD_STARTS_A_TIC)
    {
        state.SkipWithError("an ordinary tic asked for more than a quarter of a bound of sound starts");
    }
}

// The costliest ordinary tics of sound: a crowd of twelve kinds of monsters
// 64 units apart around the player, all woken at once by its shots on the
// fifth skill with fast monsters (each plays its sight sound in the same
// tic, then its attacks, pains and deaths), the player firing the whole
// time; and two thousand barrels among monsters blowing up in chains.
// Each reports the most sound starts one tic asked for and heard, and the
// longest tic's time with sound on.  The smoke run plays small crowds.
void BM_SoundStartsOfOrdinaryTics(benchmark::State &state)
{
    const int scale = kvbench::Smoke() ? 50 : 1;
    const int monsters = static_cast<int>(state.range(0)) / scale;
    const std::vector<int> kinds = {MT_ZombieMan, MT_ShotgunGuy, MT_ChaingunGuy, MT_VarkImp,   MT_Demon,         MT_Cacodemon,
                                    MT_BaronOfHell, MT_Revenant, MT_Fatso,      MT_Arachnotron, MT_PainElemental, MT_Archvile};
    for (auto _ : state)
    {
        NoisyLevel level(Hall(), NoisyLevel::kHall / 2, NoisyLevel::kHall / 2, SKILL_5);
        if (!level.sound_on)
        {
            state.SkipWithError("no sound output");
            return;
        }
        level.Crowd(monsters, 64, kinds);
        P_NoiseAlert(level.player, level.player);
        level.Play(70 / (scale > 1 ? 10 : 1));
        ReportOrdinary(state, level);
    }
}
BENCHMARK(BM_SoundStartsOfOrdinaryTics)
    ->Arg(10000)
    ->Arg(50000)
    ->ArgName("monsters")
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

void BM_SoundStartsOfOrdinaryBarrelTics(benchmark::State &state)
{
    const int scale = kvbench::Smoke() ? 50 : 1;
    const int barrels = 2000 / scale;
    const std::vector<int> kinds = {MT_ExplosiveBarrel, MT_ExplosiveBarrel, MT_ExplosiveBarrel, MT_ZombieMan,
                                    MT_ExplosiveBarrel, MT_ExplosiveBarrel, MT_ExplosiveBarrel, MT_VarkImp};
    for (auto _ : state)
    {
        NoisyLevel level(Hall(), NoisyLevel::kHall / 2, NoisyLevel::kHall / 2, SKILL_5);
        if (!level.sound_on)
        {
            state.SkipWithError("no sound output");
            return;
        }
        for (mobj_t *mo : level.Crowd(barrels * 8 / 6, 48, kinds))
        {
            if (mo->type == MT_ExplosiveBarrel)
            {
                P_DamageMobjBy(mo, nullptr, level.player, mo->health, 0);
            }
        }
        level.Play(70 / (scale > 1 ? 10 : 1));
        ReportOrdinary(state, level);
    }
}
BENCHMARK(BM_SoundStartsOfOrdinaryBarrelTics)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

// A tic whose patch asks for four times S_STARTS_A_TIC sounds of one kind:
// from a thing out of earshot (each start is dropped as inaudible), from
// one thing (each heard start replaces the last on its channel), or from
// 64 things in turn (each evicts a channel).  Past the bounds the starts
// are dropped at once: the tic's sound work stops at S_STARTS_A_TIC cheap
// starts or S_HEARD_STARTS_A_TIC heard ones.  Reports the tic's time and
// the time of one start heard (or asked, out of earshot).  The smoke run
// asks for a thousand.
void BM_SoundStartsOfARunawayTic(benchmark::State &state)
{
    const int kind = static_cast<int>(state.range(0));
    const int64_t asked = kvbench::Smoke() ? 1000 : 4 * static_cast<int64_t>(S_STARTS_A_TIC);
    kvbench::KeepGlobals<int> kept(gametic);
    SoundSet set(false, NUM_BUILTIN_SFX);
    kvbench::loaded_by = nullptr;
    Session session(set);
    if (!session.Open())
    {
        state.SkipWithError("no sound output");
        return;
    }
    std::vector<mobj_t> things(64);
    for (size_t i = 0; i < things.size(); ++i)
    {
        things[i].x = static_cast<fixed_t>(i * 16) << FRACBITS;
        things[i].y = (kind == 0 ? 20000 : 100) << FRACBITS;
    }
    double seconds = 0;
    int64_t worked = 0;
    for (auto _ : state)
    {
        ++gametic;
        const auto start = std::chrono::steady_clock::now();
        for (int64_t n = 0; n < asked; ++n)
        {
            StartSoundEx(&things[kind == 2 ? n % 64 : 0], 1 + static_cast<int>(n % 100), 0, 0, nullptr);
        }
        const double took = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        state.SetIterationTime(took);
        seconds += took;
        worked = kind == 0 ? std::min<int64_t>(asked, S_STARTS_A_TIC) : S_TicStarts().heard;
    }
    state.counters["ns_per_start_worked"] =
        seconds * 1e9 / static_cast<double>(state.iterations()) / static_cast<double>(std::max<int64_t>(worked, 1));
    state.counters["worked"] = static_cast<double>(worked);
}
BENCHMARK(BM_SoundStartsOfARunawayTic)
    ->Arg(0)
    ->Arg(1)
    ->Arg(2)
    ->ArgName("unheard_one_many")
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

} // namespace
