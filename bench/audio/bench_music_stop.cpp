// How long a stop of the music waits for the player thread, over a normal
// score and songs of 3000 to 300000 notes at one tick (the argument; 0 is
// the normal score).  The thread looks at its stop flag between any two
// buffers it decodes, so the longest stretch between two looks is the
// longest render of one 4096-frame buffer: BM_LongestRender renders the
// looping song buffer after buffer and reports that longest render
// (longest_ms) beside the mean.  BM_LevelChange plays the song through the
// player thread on a loopback device and times what a level change does to
// the music: stopping that song (stop_ms, the wait for the player thread)
// and starting the next level's (a normal score); start_ms is the time the
// song itself took to start.  BM_PlayerChange starts the music on one
// player (the first argument after the song: 0 and 1 the first two
// FluidSynth sound fonts, 2 and 3 the FM player with either instrument
// bank), then picks the other player of the pair in the menu and back
// again while the song plays, and runs the main loop's frames until the
// song plays on the new player: the time of a change is the longest frame
// of the change, the main loop's longest stall.  The first change after
// the start is in every run (first_ms), as is the longest of all changes
// (longest_ms).  With `held` the second player is a sound font not loaded
// yet whose load the benchmark holds open for the whole change: the pick
// of it, frames of the main loop while it loads, and the pick back to the
// first player while it still loads, which then plays; nothing of that
// may wait for the load.  BM_LargeFontLetGo plays a sound font it makes,
// of KV_BENCH_FONT_MB megabytes (8 when unset; about 600 is a large font
// of the kind users install), and lets go of it twice while the song
// plays: a FluidSynth setting change (reverb) makes it again with the new
// settings, then two picks of other fonts push that one out.  The longest
// frame of each (setting_ms, pick_ms) and of both (longest_ms) are the
// main loop's longest stalls; freeing the large font must not be one.  The
// smoke run's level change plays a song of 3000 notes where the others play
// 300000, and its player changes change once, over the normal score.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "audio/i_music.h"
#include "audio/i_oalsound.h"
#include "audio/s_music.h"
#include "audio/s_settings.h"
#include "core/m_array.h"
#include "core/m_misc.h"
#include "core/w_wad.h"
#include "menus/mn_setup_actions.h"
#include "state/d_gameopts.h"
#include "support/audio_loopback.h"
#include "support/held_load.h"
#include "support/lump_directory.h"
#include "support/music_builder.h"
#include "support/test_env.h"

#include "bench_state.h"

namespace bench_music_stop
{

namespace
{

using Clock = std::chrono::steady_clock;

constexpr int CHUNK = 4096;

// The heaviest song of the level changes.
const int64_t kHeavySong = kvbench::Smoke() ? 3000 : 300000;

std::vector<uint8_t> Song(int64_t notes)
{
    return notes ? kvtest::MakeNoteBurstSong(static_cast<int>(notes)) : kvtest::MakeMusScore(8);
}

double Seconds(Clock::duration d)
{
    return std::chrono::duration<double>(d).count();
}

// The FluidSynth player on the sound fonts of `folder` (by default the
// folder of the first sound font found), for the scope.
struct FontPlayer
{
    explicit FontPlayer(const std::string &folder = {}) : dir(folder), keep(soundfont_dirs)
    {
        if (dir.empty())
        {
            const kvtest::SoundFont font = kvtest::InstalledSoundFont();
            dir = font.path.substr(0, font.path.rfind('/'));
        }
        soundfont_dirs = dir.data();
        I_ResetMusicDeviceLists();
    }
    ~FontPlayer() { I_ResetMusicDeviceLists(); }
    std::string dir;
    kvbench::KeepGlobals<char *> keep;
};

void BM_LongestRender(benchmark::State &state)
{
    FontPlayer font;
    std::vector<uint8_t> song = Song(state.range(0));
    int format = 0, rate = 0, frame_size = 0;
    if (!stream_fl_module.DeviceList() || !stream_fl_module.InitStream(0))
    {
        state.SkipWithError("no sound font");
        return;
    }
    if (!stream_fl_module.OpenStream(song.data(), static_cast<int>(song.size()), &format, &rate, &frame_size))
    {
        state.SkipWithError("the song was refused");
        stream_fl_module.ShutdownStream();
        return;
    }
    stream_fl_module.PlayStream(true);
    std::vector<float> pcm(2 * CHUNK);
    double longest = 0.0;
    for (auto _ : state)
    {
        const Clock::time_point start = Clock::now();
        stream_fl_module.FillStream(pcm.data(), CHUNK);
        const double took = Seconds(Clock::now() - start);
        longest = std::max(longest, took);
        state.SetIterationTime(took);
        benchmark::DoNotOptimize(pcm.data());
    }
    stream_fl_module.CloseStream();
    stream_fl_module.ShutdownStream();
    state.counters["longest_ms"] = longest * 1000.0;
}

// FluidSynth with its decoded buffers counted, in the first slot of the
// OpenAL module's decoders.
std::atomic<int> decoded;
stream_module_t counting;

int CountingFill(void *buffer, int frames)
{
    const int n = stream_fl_module.FillStream(buffer, frames);
    ++decoded;
    return n;
}

// The FM player, counted the same way, for the player changes.
stream_module_t counting_opl;

int CountingOplFill(void *buffer, int frames)
{
    const int n = stream_opl_module.FillStream(buffer, frames);
    ++decoded;
    return n;
}

void ForgetRows(void)
{
    S_music[1].lumpnum = S_music[2].lumpnum = 0;
    S_music[1].handle = S_music[2].handle = nullptr;
}

// The music output on a loopback device for the scope, with the data
// files' lumps and the FluidSynth player on the first sound font; the
// buffers that FluidSynth and the FM player decode are counted.
struct PlayingMusic
{
    explicit PlayingMusic(const std::vector<kvtest::Lump> &lumps, const char *start_player = "",
                          const std::string &font_folder = {})
        : font(font_folder),
          keep(nosfxparm, nomusicparm, midi_player_menu, oal_stream_modules[0], oal_stream_modules[1]),
          saved_player(midi_player_string ? midi_player_string : "")
    {
        kvtest::LoadWad(dir.File("music.wad"), lumps);
        kvbench::loaded_by = nullptr;
        nosfxparm = 1;
        nomusicparm = 0;
        midi_player_menu = 0;
        std::free(midi_player_string);
        midi_player_string = M_StringDuplicate(start_player);
        I_InitSound();
        I_InitMusic();
        counting = stream_fl_module;
        counting.FillStream = CountingFill;
        counting_opl = stream_opl_module;
        counting_opl.FillStream = CountingOplFill;
        oal_stream_modules[0] = &counting;
        oal_stream_modules[1] = &counting_opl;
        ForgetRows();
    }
    ~PlayingMusic()
    {
        S_StopMusic();
        I_ShutdownMusic();
        midi_module = nullptr;
        I_ShutdownSound();
        ForgetRows();
        std::free(midi_player_string);
        midi_player_string = M_StringDuplicate(saved_player.c_str());
    }
    PlayingMusic(const PlayingMusic &) = delete;
    PlayingMusic &operator=(const PlayingMusic &) = delete;

    kvtest::TempDir dir;
    FontPlayer font;
    kvtest::LoopbackOutput loopback;
    kvbench::KeepGlobals<int, int, int, const stream_module_t *, const stream_module_t *> keep;
    std::string saved_player;
};

void BM_LevelChange(benchmark::State &state)
{
    PlayingMusic music({{"D_E1M1", Song(state.range(0))}, {"D_E1M2", kvtest::MakeMusScore(8)}});
    double started = 0.0, stopped = 0.0;
    for (auto _ : state)
    {
        decoded = 0;
        const Clock::time_point start = Clock::now();
        S_ChangeMusic(1, 1);
        started += Seconds(Clock::now() - start);
        // The song plays: the device takes its buffers, the thread decodes.
        while (decoded < 6)
        {
            kvtest::RenderFrames(CHUNK);
        }
        // The change: the wait for the player thread, then the rest.
        const Clock::time_point change = Clock::now();
        music_oal_module.StopSong(S_music[1].handle);
        stopped += Seconds(Clock::now() - change);
        S_ChangeMusic(2, 1);
        state.SetIterationTime(Seconds(Clock::now() - change));
        S_StopMusic();
    }
    const double runs = state.iterations() ? static_cast<double>(state.iterations()) : 1.0;
    state.counters["start_ms"] = 1000.0 * started / runs;
    state.counters["stop_ms"] = 1000.0 * stopped / runs;
}

int DeviceIndex(const char *prefix)
{
    const char **devices = I_DeviceList();
    for (int i = 0; devices && i < array_size(devices); ++i)
    {
        if (!std::strncmp(devices[i], prefix, std::strlen(prefix)))
        {
            return i;
        }
    }
    return -1;
}

// The device name of a player of BM_PlayerChange (see the head of the
// file), or an empty text when this machine has no such player.
std::string PlayerName(int player)
{
    const char **devices = I_DeviceList();
    const int count = devices ? array_size(devices) : 0;
    int fonts = 0;
    for (int i = 0; i < count; ++i)
    {
        if (!std::strncmp(devices[i], "FluidSynth: ", 12) && fonts++ == player)
        {
            return devices[i];
        }
    }
    const char *banks[2] = {"OPL3 Emulation: GENMIDI", "OPL3 Emulation: DMXOPL"};
    return player >= 2 && DeviceIndex(banks[player - 2]) >= 0 ? banks[player - 2] : "";
}

// A frame of the main loop: the player update, then 1/35 s of sound.
void Frame(void)
{
    I_UpdateMidiPlayer();
    kvtest::RenderFrames(44100 / 35);
}

void BM_PlayerChange(benchmark::State &state)
{
    const std::vector<uint8_t> bank = kvtest::MakeOplBank();
    const std::vector<kvtest::Lump> lumps = {{"D_E1M1", Song(state.range(0))}, {"GENMIDI", bank}, {"DMXOPL", bank}};
    const bool held = state.range(3) != 0;
    std::string names[2];
    {
        // The names, from the device list of these lumps and sound fonts.
        kvtest::TempDir dir;
        FontPlayer font;
        kvtest::LoadWad(dir.File("names.wad"), lumps);
        kvbench::loaded_by = nullptr;
        names[0] = PlayerName(static_cast<int>(state.range(1)));
        names[1] = PlayerName(static_cast<int>(state.range(2)));
    }
    if (names[0].empty() || names[1].empty() || (held && names[1].rfind("FluidSynth: ", 0) != 0))
    {
        state.SkipWithError("this machine lacks one of the two players");
        return;
    }
    PlayingMusic music(lumps, names[0].c_str());
    const int players[2] = {DeviceIndex(names[0].c_str()), DeviceIndex(names[1].c_str())};
    decoded = 0;
    S_ChangeMusic(1, 1);
    while (decoded < 3)
    {
        kvtest::RenderFrames(CHUNK);
    }
    double longest = 0.0, first = -1.0;
    int next = 1;
    for (auto _ : state)
    {
        std::unique_ptr<kvtest::HeldFontWork> hold;
        if (held)
        {
            // The font is loaded anew each time, and held loading.
            I_FL_FreeSoundFonts();
            hold = std::make_unique<kvtest::HeldFontWork>(names[1].substr(12));
        }
        double stall = 0.0;
        auto timed = [&stall](void (*work)(void)) {
            const Clock::time_point start = Clock::now();
            work();
            stall = std::max(stall, Seconds(Clock::now() - start));
        };
        // The frame of the pick, then frames of 1/35 s of sound until the
        // new player has decoded three buffers.
        decoded = 0;
        midi_player_menu = players[next];
        timed(SetMidiPlayer);
        if (held)
        {
            // Frames while the font loads, then the pick back.
            hold->WaitHeld();
            for (int i = 0; i < 10; ++i)
            {
                timed(Frame);
            }
            decoded = 0;
            midi_player_menu = players[0];
            timed(SetMidiPlayer);
        }
        while (decoded < 3 && Clock::now() < kvtest::RunDeadline())
        {
            timed(Frame);
        }
        hold.reset(); // the load goes on to its end, and is dropped
        if (decoded < 3)
        {
            state.SkipWithError("the new player never played");
            return;
        }
        longest = std::max(longest, stall);
        if (first < 0.0)
        {
            first = stall;
        }
        state.SetIterationTime(stall);
        next = held ? 1 : 1 - next;
    }
    state.counters["first_ms"] = first * 1000.0;
    state.counters["longest_ms"] = longest * 1000.0;
}

void BM_LargeFontLetGo(benchmark::State &state)
{
    const char *size = std::getenv("KV_BENCH_FONT_MB");
    const long megabytes = std::clamp(size ? std::atol(size) : 8L, 1L, 2000L);
    kvtest::TempDir fonts;
    const uint32_t large_frames = static_cast<uint32_t>(megabytes * 1024 * 1024 / 2);
    if (!kvtest::WriteSoundFont(fonts.File("a-large.sf2"), large_frames) ||
        !kvtest::WriteSoundFont(fonts.File("b.sf2"), 100000) || !kvtest::WriteSoundFont(fonts.File("c.sf2"), 100000))
    {
        state.SkipWithError("the sound fonts could not be written");
        return;
    }
    int &fl_reverb = kvtest::FlReverb();
    kvbench::KeepGlobals<int> keep_reverb(fl_reverb);
    fl_reverb = 0;
    PlayingMusic music({{"D_E1M1", Song(0)}}, "FluidSynth: a-large.sf2", fonts.path);
    // FluidSynth itself decodes: its setting changes restart the player in
    // use only.
    oal_stream_modules[0] = &stream_fl_module;
    if (I_FL_FontState() != FL_FONT_READY)
    {
        state.SkipWithError("the large sound font did not load");
        return;
    }
    const int picks[2] = {DeviceIndex("FluidSynth: b.sf2"), DeviceIndex("FluidSynth: c.sf2")};
    double setting = 0.0, pick = 0.0;
    for (auto _ : state)
    {
        double stall = 0.0;
        auto timed = [&stall](void (*work)(void)) {
            const Clock::time_point start = Clock::now();
            work();
            stall = std::max(stall, Seconds(Clock::now() - start));
        };
        // Frames of the main loop until the font picked has loaded, and
        // ten more with it.
        auto plays = [&timed](bool timing) {
            for (int after = 0; after < 10 && Clock::now() < kvtest::RunDeadline();)
            {
                timing ? timed(Frame) : Frame();
                after += I_FL_FontState() != FL_FONT_LOADING;
            }
        };
        S_ChangeMusic(1, 1);
        plays(false);
        // The setting change: the large font is let go of and loads
        // again, with reverb.
        fl_reverb = 1 - fl_reverb;
        timed(SetMidiPlayerFluidSynth);
        plays(true);
        setting = std::max(setting, stall);
        // The third pick: b plays, then c pushes out the large font.
        const double before = stall;
        stall = 0.0;
        for (const int device : picks)
        {
            midi_player_menu = device;
            timed(SetMidiPlayer);
            plays(true);
        }
        pick = std::max(pick, stall);
        state.SetIterationTime(std::max(before, stall));
        // Back to the large font for the next run, not timed.
        midi_player_menu = DeviceIndex("FluidSynth: a-large.sf2");
        SetMidiPlayer();
        plays(false);
        S_StopMusic();
    }
    // The frees end before the next benchmark.
    while (I_FL_FontThreadsRunning() > 0 && Clock::now() < kvtest::RunDeadline())
    {
        Frame();
    }
    if (I_FL_FontThreadsRunning() > 0 || I_FL_FontState() == FL_FONT_LOADING)
    {
        state.SkipWithError("a sound font's load or free never ended");
        return;
    }
    state.counters["font_mb"] = static_cast<double>(megabytes);
    state.counters["setting_ms"] = setting * 1000.0;
    state.counters["pick_ms"] = pick * 1000.0;
    state.counters["longest_ms"] = std::max(setting, pick) * 1000.0;
}

// Every ordered pair of players, over the normal score and the heavy song;
// and from the FM player to the first sound font with its load held open.
void PlayerPairs(benchmark::internal::Benchmark *b)
{
    b->ArgNames({"notes", "from", "to", "held"});
    for (const int64_t notes : kvbench::Smoke() ? std::vector<int64_t>{0} : std::vector<int64_t>{0, 300000})
    {
        for (int from = 0; from < 4; ++from)
        {
            for (int to = 0; to < 4; ++to)
            {
                if (from != to)
                {
                    b->Args({notes, from, to, 0});
                }
            }
        }
    }
    b->Args({0, 2, 0, 1});
}

} // namespace

BENCHMARK(BM_LongestRender)->Arg(0)->Arg(3000)->Arg(20000)->Arg(100000)->Arg(300000)->UseManualTime()->Unit(
    benchmark::kMillisecond);
BENCHMARK(BM_LevelChange)->Arg(0)->Arg(kHeavySong)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlayerChange)->Apply(PlayerPairs)->Iterations(kvbench::Smoke() ? 1 : 4)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LargeFontLetGo)->Iterations(2)->UseManualTime()->Unit(benchmark::kMillisecond);

} // namespace bench_music_stop
