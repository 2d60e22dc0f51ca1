// The music front end and the OpenAL music module: extra tracks chosen by
// TRAKINFO, missing track lumps, the rows named by their stems, the player
// choice when nothing can play MIDI, automatic gain, FluidSynth with the
// installed sound font and with a SNDFONT lump, damaged songs refused and
// named, songs that take no time, loop, change their tempo or start more
// notes than there are voices, the player thread started and stopped many
// times and waited for however long its decoder takes, the fallbacks of the
// player choice and the user's pick in the menu (a sound font that fails to
// load on its thread among them), the sound fonts kept loaded, nothing
// waiting for a sound font that loads (a setting change, picks, a player
// change, a music stop, a level change or the quit, and the program's end
// while the load goes on), the fonts let go of freed off the game's thread,
// GLib lines outside a font's load, and fatal ones, left where they go,
// damaged sound fonts named without a library's line, streamed songs that
// fail while they play, songs behind an ID3v2 tag or noise, and
// FluidSynth's messages.
#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include <ebur128.h>
#include <glib.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sndfile.h>
#include <unistd.h>

#include "actors/p_player.h"
#include "audio/i_music.h"
#include "audio/i_oalsound.h"
#include "audio/s_music.h"
#include "core/i_threads.h"
#include "audio/s_sound.h"
#include "core/d_mode.h"
#include "core/i_system.h"
#include "core/kv_sanitizer.h"
#include "core/m_array.h"
#include "core/m_cfgfile.h"
#include "core/m_config.h"
#include "core/m_misc.h"
#include "core/m_sha1.h"
#include "core/w_wad.h"
#include "core/z_zone.h"
#include "frame/d_loop.h"
#include "frame/d_main.h"
#include "frame/m_settings.h"
#include "menus/mn_setup.h"
#include "menus/mn_setup_actions.h"
#include "state/d_state.h"
#include "support/text_count.h"
#include "support/audio_loopback.h"
#include "support/held_load.h"
#include "support/lump_directory.h"
#include "support/map_builder.h"
#include "support/map_loader.h"
#include "support/music_builder.h"
#include "support/sound_builder.h"
#include "support/test_env.h"
#include "support/wait_for.h"
#include "support/kept_value.h"
#include "world/p_maputl.h"
#include "world/p_setup.h"

namespace kvtest
{

namespace
{

// The installed sound font as the FluidSynth module finds it through its
// folder setting, and that font's folder.
const SoundFont &Font()
{
    static const SoundFont font = InstalledSoundFont();
    return font;
}

const char *FontDir()
{
    static const std::string dir = Font().path.substr(0, Font().path.rfind('/'));
    return dir.c_str();
}

std::vector<uint8_t> TextBytes(const std::string &text)
{
    return std::vector<uint8_t>(text.begin(), text.end());
}

std::string Sha1Hex(const std::vector<uint8_t> &data)
{
    sha1_context_t context;
    uint8_t digest[20];
    SHA1_Init(&context);
    SHA1_Update(&context, data.data(), data.size());
    SHA1_Final(&context, digest);
    std::string hex;
    char pair[3];
    for (uint8_t b : digest)
    {
        std::snprintf(pair, sizeof pair, "%02X", b);
        hex += pair;
    }
    return hex;
}

// Puts the music front end back to its start state around each test.
class MusicTest : public testing::Test
{
  protected:
    void SetUp() override
    {
        saved_nomusic_ = nomusicparm;
        saved_extra_ = extra_music;
        saved_dirs_ = soundfont_dirs;
        saved_gain_ = auto_gain;
        saved_player_ = midi_player_string;
        midi_player_string = M_StringDuplicate("");
        nomusicparm = 0;
        extra_music = 0;
        Reset();
    }
    void TearDown() override
    {
        Reset();
        I_ShutdownMusic();
        midi_module = nullptr;
        I_ResetMusicDeviceLists();
        W_ResetDirectory();
        nomusicparm = saved_nomusic_;
        extra_music = saved_extra_;
        soundfont_dirs = saved_dirs_;
        auto_gain = saved_gain_;
        free(midi_player_string);
        midi_player_string = saved_player_;
    }
    static void Reset()
    {
        S_StopMusic();
        for (musicinfo_t &row : S_music)
        {
            row.lumpnum = 0;
            row.handle = nullptr;
        }
        S_music[mus_musinfo].lumpnum = -1;
        for (int i = 0; trakinfo && i < array_size(trakinfo); ++i)
        {
            free(trakinfo[i].remixed);
            free(trakinfo[i].midi);
        }
        array_free(trakinfo);
        trakinfo_found = false;
        current_musicnum = -1;
        musinfo.current_item = -1;
        S_ResetMissingMusicWarnings();
    }
    void Wad(const std::vector<Lump> &lumps)
    {
        LoadWad(dir_.File("music.wad"), lumps);
    }

    TempDir dir_;
    int saved_nomusic_ = 0, saved_extra_ = 0, saved_gain_ = 1;
    char *saved_dirs_ = nullptr;
    char *saved_player_ = nullptr;
};

} // namespace

TEST_F(MusicTest, ExtraTrackChosenByTheDigestOfTheOwnLump)
{
    const std::vector<uint8_t> own = TextBytes("MThd the level's own song");
    const std::vector<uint8_t> remix = TextBytes("the remixed song");
    const std::string key = Sha1Hex(own);
    const std::string first = "{ // tracks\n \"" + key + "tail\": {\"MIDI\": 5},\n \"" + key.substr(0, 39) +
                              "\": {\"Remixed\": \"D_REMIX\"},\n \"" + key + "\": {\"Remixed\": \"D_REMIX\"} }";
    const std::string second = "{\"" + key + "\": {\"MIDI\": \"D_MIDI\"}}";
    Wad({{"D_E1M1", own}, {"D_REMIX", remix}, {"TRAKINFO", TextBytes(first)}, {"TRAKMORE", TextBytes(second)}});
    RecordingMusicModule recorder;

    testing::internal::CaptureStderr();
    S_ParseTrakInfo(W_CheckNumForName("TRAKINFO", LUMPNS_GLOBAL));
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("TRAKINFO: wrong key " + key.substr(0, 39)), std::string::npos) << err;
    // The 44-character key counts by its first 40, so the plain key that
    // follows replaces its entry; a non-string name stays empty.
    ASSERT_EQ(array_size(trakinfo), 1);
    EXPECT_STREQ(trakinfo[0].remixed, "D_REMIX");
    EXPECT_EQ(trakinfo[0].midi, nullptr);

    extra_music = 1;
    const int own_lump = W_CheckNumForName("D_E1M1", LUMPNS_GLOBAL);
    S_ChangeMusic(1, 1);
    ASSERT_EQ(recorded_songs.size(), 1u);
    EXPECT_EQ(recorded_songs[0], remix);
    EXPECT_EQ(S_music[1].lumpnum, own_lump);
    EXPECT_EQ(S_MusicPlayingLump(), own_lump);

    // The row already playing is neither restarted nor registered again;
    // after a stop it starts again from the own lump's digest.
    S_ChangeMusic(1, 1);
    EXPECT_EQ(recorded_songs.size(), 1u);
    S_StopMusic();
    S_ChangeMusic(1, 1);
    ASSERT_EQ(recorded_songs.size(), 2u);
    EXPECT_EQ(recorded_songs[1], remix);

    // A newer lump with the same key replaces both names: no remix any more.
    S_ParseTrakInfo(W_CheckNumForName("TRAKMORE", LUMPNS_GLOBAL));
    S_StopMusic();
    S_ChangeMusic(1, 1);
    ASSERT_EQ(recorded_songs.size(), 3u);
    EXPECT_EQ(recorded_songs[2], own);
}

TEST_F(MusicTest, PausedRestartLeavesTheNewSongPaused)
{
    Wad({{"D_E1M1", TextBytes("song one")}});
    RecordingMusicModule recorder;
    current_musicnum = 1;
    const int saved_paused = paused;
    paused = 1;
    S_RestartMusic();
    paused = saved_paused;
    EXPECT_EQ(recorded_songs.size(), 1u);
    EXPECT_EQ(mus_paused, 1);
    recorded_calls.clear();
    S_StopMusic();
    // A paused song is resumed before it is stopped.
    ASSERT_EQ(recorded_calls.size(), 3u);
    EXPECT_EQ(recorded_calls[0], "song");
    EXPECT_EQ(recorded_calls[1], "stop");
    EXPECT_EQ(mus_paused, 0);
}

TEST_F(MusicTest, NoMusicStillRecordsAndChecksTheNumber)
{
    nomusicparm = 1;
    S_ChangeMusic(5, 1);
    EXPECT_EQ(current_musicnum, 5);
    EXPECT_EQ(mus_playing, nullptr);
    EXPECT_DEATH(S_ChangeMusic(77, 1), "Bad music number 77");
}

// Level set-up of fixture levels whose music lump is missing.
TEST_F(MusicTest, MissingLevelMusicIsNamedOnce)
{
    const gamemode_t saved_mode = gamemode;
    const int saved_version = demo_version;
    gamemode = GAMEMODE_COMMERCIAL;
    demo_version = 221;
    demoplayback = demorecording = netgame = deathmatch = 0;
    restore_comp = 0;
    comp_database = nullptr;
    idmusnum = -1;
    tmthing = nullptr;
    ResetLevelMemory();
    MapData level = SquareRoomMap("MAP01");
    std::vector<Lump> lumps = BuildMapLumps(level);
    MapData second = SquareRoomMap("MAP02");
    for (const Lump &lump : BuildMapLumps(second))
    {
        lumps.push_back(lump);
    }
    Wad(lumps);
    std::string err;
    for (int map : {1, 1, 2})
    {
        testing::internal::CaptureStderr();
        P_SetupLevel(1, map);
        err += testing::internal::GetCapturedStderr();
    }
    EXPECT_EQ(CountOf(err, "d_runnin"), 1) << err;
    EXPECT_EQ(CountOf(err, "d_stalks"), 1) << err;
    EXPECT_EQ(current_musicnum, 43);
    Z_FreeTag(TAG_LEVEL);
    gamemode = saved_mode;
    demo_version = saved_version;
}

// Rows 75 and 76 are named by their stems; data that names those lumps
// otherwise plays nothing for them, with the one warning.
TEST_F(MusicTest, TitleAndIntermissionRowsUseTheirStems)
{
    EXPECT_STREQ(S_music[75].name, "vk2ttl");
    EXPECT_STREQ(S_music[76].name, "vk2int");
    Wad({{"D_ALTTTL", MakeMusScore(1)}, {"D_ALTINT", MakeMusScore(1)}});
    RecordingMusicModule recorder;
    std::string err;
    for (int round = 0; round < 2; ++round)
    {
        testing::internal::CaptureStderr();
        S_ChangeMusic(76, 1);
        S_StopMusic();
        err += testing::internal::GetCapturedStderr();
    }
    EXPECT_TRUE(recorded_songs.empty());
    EXPECT_EQ(CountOf(err, "d_vk2int"), 1) << err;
    EXPECT_EQ(mus_playing, nullptr);
}

// The music output on a loopback device.
class MusicOutput : public MusicTest
{
  protected:
    void SetUp() override
    {
        MusicTest::SetUp();
        saved_nosfx_ = nosfxparm;
        nosfxparm = 1;
        I_InitSound();
    }
    void TearDown() override
    {
        MusicTest::TearDown();
        I_ShutdownSound();
        nosfxparm = saved_nosfx_;
    }
    void StartMusic(const char *dirs)
    {
        soundfont_dirs = const_cast<char *>(dirs);
        I_ResetMusicDeviceLists();
        midi_player_menu = 0;
        I_InitMusic();
    }
    // The music started anew on the sound fonts of `dirs`, with these
    // lumps and `player` configured, playing the first level's song.
    void StartAnew(const char *dirs, const std::vector<Lump> &lumps, const char *player)
    {
        Reset();
        I_ShutdownMusic();
        midi_module = nullptr;
        W_ResetDirectory();
        Wad(lumps);
        free(midi_player_string);
        midi_player_string = M_StringDuplicate(player);
        StartMusic(dirs);
        S_ChangeMusic(1, 1);
    }

    LoopbackOutput loopback_;
    int saved_nosfx_ = 0;
};

TEST_F(MusicOutput, NothingToPlayMidiWarnsOnceAndTheGameGoesOn)
{
    TempDir empty;
    Wad({{"D_E1M1", MakeMusScore(1)}});
    testing::internal::CaptureStderr();
    StartMusic(empty.path.c_str());
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(CountOf(err, "No music module could be initialized"), 1) << err;
    EXPECT_EQ(midi_module, nullptr);
    EXPECT_EQ(nomusicparm, 1);
    S_ChangeMusic(1, 1);
    EXPECT_EQ(mus_playing, nullptr);
}

TEST_F(MusicOutput, AutomaticGainLevelsSteadyNoise)
{
    TempDir empty;
    StartMusic(empty.path.c_str());
    nomusicparm = 0;
    // Scale the noise to -13 LUFS as measured by the meter itself.
    const int rate = 44100;
    std::vector<short> noise = Noise(rate, 6, 0.1);
    ebur128_state *meter = ebur128_init(2, rate, EBUR128_MODE_I);
    ebur128_add_frames_short(meter, noise.data(), noise.size() / 2);
    double measured = 0;
    ebur128_loudness_global(meter, &measured);
    ebur128_destroy(&meter);
    noise = Noise(rate, 6, 0.1 * std::pow(10.0, (-13.0 - measured) / 20.0));
    std::vector<uint8_t> wav = MakeSoundFile(SF_FORMAT_WAV | SF_FORMAT_PCM_16, 2, rate, noise);

    ASSERT_NE(music_oal_module.RegisterSong(wav.data(), static_cast<int>(wav.size())), nullptr);
    EXPECT_FLOAT_EQ(I_OAL_AutoGainFactor(), 1.0f);
    stream_snd_module.PlayStream(false);
    std::vector<short> chunk(2 * 4096);
    int got;
    while ((got = stream_snd_module.FillStream(chunk.data(), 4096)) > 0)
    {
        I_OAL_AutoGainStep(chunk.data(), got);
    }
    const double db = 20.0 * std::log10(I_OAL_AutoGainFactor());
    EXPECT_NEAR(db, -10.0, 1.0);
    music_oal_module.UnRegisterSong(nullptr);
}

TEST_F(MusicOutput, PlayerThreadStartsAndStopsWhileSongsChange)
{
    TempDir empty;
    StartMusic(empty.path.c_str());
    nomusicparm = 0;
    const std::vector<uint8_t> short_song = MakeSoundFile(SF_FORMAT_WAV | SF_FORMAT_PCM_16, 1, 22050,
                                                          std::vector<short>(3000, 1000));
    const std::vector<uint8_t> long_song = MakeTrackerModule();
    for (int i = 0; i < 100; ++i)
    {
        const std::vector<uint8_t> &song = i % 2 ? short_song : long_song;
        void *handle = music_oal_module.RegisterSong(const_cast<uint8_t *>(song.data()), static_cast<int>(song.size()));
        ASSERT_NE(handle, nullptr) << i;
        music_oal_module.SetMusicVolume(8);
        music_oal_module.PlaySong(handle, i % 3 == 0);
        if (i % 10 == 0)
        {
            RenderFrames(2048);
            music_oal_module.PauseSong(handle);
            music_oal_module.ResumeSong(handle);
        }
        music_oal_module.StopSong(handle);
        music_oal_module.UnRegisterSong(handle);
    }
    // A short unlooped song plays out: the thread ends by itself and the
    // next stop still waits for it.
    void *handle = music_oal_module.RegisterSong(const_cast<uint8_t *>(short_song.data()),
                                                 static_cast<int>(short_song.size()));
    music_oal_module.PlaySong(handle, false);
    // The loopback device renders only when asked, silence until the player
    // thread has queued its first buffer and started the source.
    EXPECT_TRUE(WaitFor(RunDeadline(), [] { return ChannelRms(RenderFrames(4410), 0) > 0.0; }));
    music_oal_module.StopSong(handle);
    music_oal_module.UnRegisterSong(handle);
}

// The player's thread refused (once): the song does not play, told in a
// line, and the game goes on; the next song plays.
TEST_F(MusicOutput, ASongWhosePlayerThreadIsRefusedIsToldAndTheNextPlays)
{
    TempDir empty;
    StartMusic(empty.path.c_str());
    nomusicparm = 0;
    const std::vector<uint8_t> song = MakeSoundFile(SF_FORMAT_WAV | SF_FORMAT_PCM_16, 1, 22050,
                                                    std::vector<short>(22050, 1000));
    i_thread_refusal = [] {
        i_thread_refusal = nullptr;
        return EAGAIN;
    };
    for (const bool refused : {true, false})
    {
        SCOPED_TRACE(refused ? "refused" : "the next");
        void *handle = music_oal_module.RegisterSong(const_cast<uint8_t *>(song.data()), static_cast<int>(song.size()));
        ASSERT_NE(handle, nullptr);
        music_oal_module.SetMusicVolume(8);
        testing::internal::CaptureStderr();
        music_oal_module.PlaySong(handle, true);
        const std::string err = testing::internal::GetCapturedStderr();
        const bool told =
            err.find("I_OAL_PlaySong: No thread for the music (Resource temporarily unavailable); the song does not "
                     "play.") != std::string::npos;
        EXPECT_EQ(told, refused) << err;
        if (refused)
        {
            EXPECT_EQ(ChannelRms(RenderFrames(4410), 0), 0.0);
        }
        else
        {
            EXPECT_TRUE(WaitFor(RunDeadline(), [] { return ChannelRms(RenderFrames(4410), 0) > 0.0; }));
        }
        music_oal_module.StopSong(handle);
        music_oal_module.UnRegisterSong(handle);
    }
    i_thread_refusal = nullptr;
}

TEST_F(MusicOutput, FluidSynthPlaysMusThroughTheInstalledFont)
{
    StartMusic(FontDir());
    const char **devices = I_DeviceList();
    ASSERT_NE(devices, nullptr);
    ASSERT_GT(array_size(devices), 0);
    EXPECT_EQ(std::string(devices[0]).rfind("FluidSynth: ", 0), 0u);
    ASSERT_EQ(midi_module, &music_oal_module);
    EXPECT_STRNE(midi_player_string, "");

    std::vector<uint8_t> mus = MakeMusScore(2);
    ASSERT_NE(music_oal_module.RegisterSong(mus.data(), static_cast<int>(mus.size())), nullptr);
    EXPECT_STREQ(music_oal_module.MusicFormat(), "MUS (FluidSynth)");
    EXPECT_EQ(music_oal_module.MidiPlayerType(), MIDI_PLAYER_FLUIDSYNTH);
    stream_fl_module.PlayStream(true);
    std::vector<float> chunk(2 * 4096);
    float peak = 0;
    for (int i = 0; i < 10; ++i)
    {
        ASSERT_EQ(stream_fl_module.FillStream(chunk.data(), 4096), 4096);
        for (float s : chunk)
        {
            peak = std::fmax(peak, std::fabs(s));
        }
    }
    EXPECT_GT(peak, 0.001f);
    music_oal_module.UnRegisterSong(nullptr);

    // Four bytes or fewer, or other data, are refused by the synthesizer.
    int format, rate, size;
    uint8_t tiny[4] = {'M', 'T', 'h', 'd'};
    EXPECT_FALSE(stream_fl_module.OpenStream(tiny, 4, &format, &rate, &size));
}

TEST_F(MusicOutput, SoundFontLumpIsTheOnlyDevice)
{
    const std::vector<uint8_t> font = ReadFile(Font().path);
    ASSERT_FALSE(font.empty());
    Wad({{"SNDFONT", font}});
    StartMusic(FontDir());
    // The only FluidSynth device; the OPL devices follow it.
    const char **devices = I_DeviceList();
    ASSERT_NE(devices, nullptr);
    ASSERT_EQ(array_size(devices), 3);
    EXPECT_STREQ(devices[0], "FluidSynth: SNDFONT");
    EXPECT_STREQ(devices[1], "OPL3 Emulation: GENMIDI");
    EXPECT_STREQ(devices[2], "OPL3 Emulation: DMXOPL");
    ASSERT_EQ(midi_module, &music_oal_module);
    std::vector<uint8_t> mus = MakeMusScore(1);
    ASSERT_NE(music_oal_module.RegisterSong(mus.data(), static_cast<int>(mus.size())), nullptr);
    stream_fl_module.PlayStream(false);
    std::vector<float> chunk(2 * 4096);
    float peak = 0;
    for (int i = 0; i < 8; ++i)
    {
        stream_fl_module.FillStream(chunk.data(), 4096);
        for (float s : chunk)
        {
            peak = std::fmax(peak, std::fabs(s));
        }
    }
    EXPECT_GT(peak, 0.001f);
    music_oal_module.UnRegisterSong(nullptr);
}

TEST_F(MusicOutput, FluidSynthStartsWithoutErrors)
{
    // Settings this FluidSynth lacks are not set, so its error log stays
    // quiet at every start.
    testing::internal::CaptureStderr();
    StartMusic(FontDir());
    const std::string err = testing::internal::GetCapturedStderr();
    ASSERT_EQ(midi_module, &music_oal_module);
    EXPECT_EQ(err.find("FluidSynth: \""), std::string::npos) << err;
}

// Each damaged song plays nothing: the front end names its lump and says
// why at warning level, once, and the game goes on.
TEST_F(MusicOutput, DamagedSongsAreNamedAndPlayNothing)
{
    StartMusic(FontDir());
    ASSERT_EQ(midi_module, &music_oal_module);
    for (const DamagedSong &song : DamagedSongs())
    {
        SCOPED_TRACE(song.what);
        Reset();
        W_ResetDirectory();
        Wad({{"D_E1M1", song.data}});
        std::string err;
        for (int round = 0; round < 2; ++round)
        {
            testing::internal::CaptureStderr();
            S_ChangeMusic(1, 1);
            S_StopMusic();
            err += testing::internal::GetCapturedStderr();
        }
        const std::string warning = std::string("S_ChangeMusic: music lump D_E1M1 (music.wad) plays nothing: ") +
                                    song.why;
        EXPECT_NE(err.find(warning), std::string::npos) << err;
        EXPECT_EQ(CountOf(err, "plays nothing"), 1) << err;
        EXPECT_EQ(S_ActiveMusicModule(), nullptr);
    }
}

// A short looping song starts again after its end, without the pause
// FluidSynth keeps after a song; played once it falls silent.
TEST_F(MusicOutput, FluidSynthLoopsAShortSong)
{
    StartMusic(FontDir());
    // A note of 0.2 s in a song of 0.5 s (96 ticks a beat at 120 beats a
    // minute).
    std::vector<uint8_t> song = MakeMidiFile({{0x00, 0x90, 60, 110, 0x26, 0x80, 60, 0, 0x3A, 0xFF, 0x01, 0x00}});
    for (bool looping : {true, false})
    {
        SCOPED_TRACE(looping ? "looping" : "once");
        ASSERT_NE(music_oal_module.RegisterSong(song.data(), static_cast<int>(song.size())), nullptr);
        stream_fl_module.PlayStream(looping);
        std::vector<float> all;
        std::vector<float> chunk(2 * 4096);
        while (all.size() < 2 * 44100 * 3)
        {
            ASSERT_EQ(stream_fl_module.FillStream(chunk.data(), 4096), 4096);
            all.insert(all.end(), chunk.begin(), chunk.end());
        }
        // The fifth start is due at 2.0 s: its note sounds from then on.
        const std::vector<float> fifth(all.begin() + 2 * 88200 + 2 * 441, all.begin() + 2 * 96000);
        if (looping)
        {
            EXPECT_GT(ChannelRms(fifth, 0), 0.005);
        }
        else
        {
            EXPECT_LT(ChannelRms(fifth, 0), 0.0005);
        }
        music_oal_module.UnRegisterSong(nullptr);
    }
}

// A looping song goes on across its loop point as the same song written
// out twice would: a note held from the first pass still sounds after the
// loop point, nothing is cut there.
TEST_F(MusicOutput, FluidSynthLoopKeepsHeldNotes)
{
    StartMusic(FontDir());
    // One pass: 96 ticks a beat at 1.28 s a beat (a whole number of the
    // synthesizer's 64-frame blocks), an organ, a note at once and another
    // from half-way, neither released.
    const std::vector<uint8_t> pass = {0x00, 0xFF, 0x51, 0x03, 0x13, 0x88, 0x00, 0x00, 0xC0, 19,  0x00,
                                       0x90, 60,   100,  0x30, 0x90, 67,   100,  0x30, 0xB0, 0x07, 100};
    std::vector<uint8_t> written_out;
    for (int i = 0; i < 3; ++i)
    {
        written_out.insert(written_out.end(), pass.begin(), pass.end());
    }
    constexpr int PASS_FRAMES = 56448;
    constexpr int WINDOW = PASS_FRAMES / 4;
    auto render = [](std::vector<uint8_t> song, bool looping) {
        std::vector<float> out(2 * 10 * WINDOW);
        // What the synthesizer still plays from an earlier song fades out
        // first.
        for (int i = 0; i < 11; ++i)
        {
            stream_fl_module.FillStream(out.data(), 4096);
        }
        EXPECT_NE(music_oal_module.RegisterSong(song.data(), static_cast<int>(song.size())), nullptr);
        stream_fl_module.PlayStream(looping);
        for (size_t at = 0; at < out.size(); at += 2 * 4096)
        {
            const int frames = static_cast<int>(std::min<size_t>(4096, (out.size() - at) / 2));
            stream_fl_module.FillStream(out.data() + at, frames);
        }
        music_oal_module.UnRegisterSong(nullptr);
        return out;
    };
    const std::vector<float> looped = render(MakeMidiFile({pass}), true);
    const std::vector<float> written = render(MakeMidiFile({written_out}), false);
    for (int w = 0; w < 10; ++w)
    {
        const std::vector<float> expected(written.begin() + 2 * w * WINDOW, written.begin() + 2 * (w + 1) * WINDOW);
        std::vector<float> difference(expected.size());
        for (size_t i = 0; i < expected.size(); ++i)
        {
            difference[i] = looped[2 * w * WINDOW + i] - expected[i];
        }
        const double level = ChannelRms(expected, 0);
        EXPECT_GT(level, 0.002) << "window " << w;
        EXPECT_LT(ChannelRms(difference, 0), 0.01 * level) << "window " << w;
    }
}

// A tempo change holds from its tick on, and each pass of a looping song
// starts again at the default tempo (120 beats a minute).
TEST_F(MusicOutput, FluidSynthFollowsTempoChangesAndStartsEachPassAtTheDefault)
{
    StartMusic(FontDir());
    // An organ; note A (C5) at tick 0, twice the speed from tick 96 (0.5 s),
    // note B (E5) at tick 192 (0.75 s), the pass ends at tick 288 (1.0 s).
    const std::vector<uint8_t> song = MakeMidiFile({{0x00, 0xC0, 19,   0x00, 0x90, 72, 100, 0x18, 0x80, 72,
                                                     0,    0x48, 0xFF, 0x51, 0x03, 0x03, 0xD0, 0x90, 0x60, 0x90,
                                                     76,   100,  0x18, 0x80, 76,   0,    0x48, 0xB0, 7,    100}});
    ASSERT_NE(music_oal_module.RegisterSong(const_cast<uint8_t *>(song.data()), static_cast<int>(song.size())),
              nullptr);
    stream_fl_module.PlayStream(true);
    std::vector<float> all(2 * 44100 * 2);
    for (size_t at = 0; at < all.size(); at += 2 * 4096)
    {
        const int frames = static_cast<int>(std::min<size_t>(4096, (all.size() - at) / 2));
        ASSERT_EQ(stream_fl_module.FillStream(all.data() + at, frames), frames);
    }
    music_oal_module.UnRegisterSong(nullptr);
    // The level of note B's pitch in [from, to) seconds.
    auto b_level = [&all](double from, double to) {
        const std::vector<float> part(all.begin() + 2 * static_cast<long>(from * 44100),
                                      all.begin() + 2 * static_cast<long>(to * 44100));
        return ToneLevel(part, 0, 659.26);
    };
    for (double onset : {0.75, 1.75})
    {
        SCOPED_TRACE(onset);
        const double before = b_level(onset - 0.1, onset - 0.01), after = b_level(onset + 0.01, onset + 0.05);
        EXPECT_GT(after, 0.005);
        EXPECT_GT(after, 10 * before);
    }
}

namespace
{

// Puts a stream module in the OpenAL music module's first slot for its
// scope.
struct FirstStreamModule
{
    explicit FirstStreamModule(const stream_module_t *module) : saved(oal_stream_modules[0])
    {
        oal_stream_modules[0] = module;
    }
    ~FirstStreamModule()
    {
        oal_stream_modules[0] = saved;
    }
    FirstStreamModule(const FirstStreamModule &) = delete;
    FirstStreamModule &operator=(const FirstStreamModule &) = delete;

    const stream_module_t *const saved;
};

} // namespace

// Songs whose passes take no time, or start far more notes than there are
// voices, play without keeping the player thread from stopping at once.
TEST_F(MusicOutput, FluidSynthSongsStopPromptly)
{
    StartMusic(FontDir());
    ASSERT_EQ(midi_module, &music_oal_module);
    // FluidSynth with its decoded buffers counted (it outlives the test:
    // the music module keeps pointing at its last stream module).
    static std::atomic<int> decoded;
    static stream_module_t counting = stream_fl_module;
    counting.FillStream = [](void *buffer, int frames) {
        const int n = stream_fl_module.FillStream(buffer, frames);
        ++decoded;
        return n;
    };
    const FirstStreamModule slot(&counting);
    struct Case
    {
        const char *what;
        std::vector<uint8_t> song;
    };
    for (const Case &c : {Case{"no time", MakeEmptyMidiSong()}, Case{"note burst", MakeNoteBurstSong(3000)},
                          Case{"300000 notes at one tick", MakeNoteBurstSong(300000)}})
    {
        SCOPED_TRACE(c.what);
        Reset();
        W_ResetDirectory();
        Wad({{"D_E1M1", c.song}});
        decoded = 0;
        S_ChangeMusic(1, 1);
        ASSERT_EQ(S_ActiveMusicModule(), &music_oal_module);
        EXPECT_TRUE(WaitFor(RunDeadline(), [] { return decoded >= 3; })) << decoded;
        const int before = decoded;
        S_StopMusic();
        // A buffer sends at most a bounded number of a burst's notes; the
        // stop waits for at most the one buffer being decoded.
        EXPECT_LE(decoded - before, 1);
    }
}

namespace
{

// A decoder whose first buffer lasts until the song's stop has been asked
// and the thread that asked it sleeps (in its wait for the player thread),
// so that a stop that does not wait finds the thread still decoding however
// fast or busy the machine; it records whether it is decoding and whether
// its song was closed while it did.
std::atomic<bool> slow_inside;
std::atomic<int> slow_fills;
std::atomic<int> slow_closes;
std::atomic<bool> closed_while_decoding;
std::atomic<pid_t> stopping_thread;

// Whether thread tid of this process sleeps or waits.
bool Sleeping(pid_t tid)
{
    std::ifstream stat("/proc/self/task/" + std::to_string(tid) + "/stat");
    const std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
    const size_t name_end = text.rfind(')');
    return name_end != std::string::npos && name_end + 2 < text.size() &&
           (text[name_end + 2] == 'S' || text[name_end + 2] == 'D');
}

bool Slow_OpenStream(void *data, int size, int *format, int *freq, int *frame_size)
{
    if (size < 4 || std::memcmp(data, "SLOW", 4) != 0)
    {
        return false;
    }
    *format = MUSIC_AL_FORMAT_STEREO16;
    *freq = 44100;
    *frame_size = 4;
    return true;
}

int Slow_FillStream(void *buffer, int frames)
{
    slow_inside = true;
    if (slow_fills++ == 0)
    {
        WaitFor(RunDeadline(), [] { return !I_OAL_PlayerRunning() && Sleeping(stopping_thread); }, 1);
    }
    std::memset(buffer, 0, static_cast<size_t>(frames) * 4);
    slow_inside = false;
    return frames;
}

void Slow_CloseStream(void)
{
    ++slow_closes;
    closed_while_decoding = closed_while_decoding || slow_inside;
}

void Slow_Nothing(void)
{
}

const stream_module_t slow_module = {
    [](int) { return true; }, Slow_OpenStream, Slow_FillStream, [](bool) {}, Slow_CloseStream, Slow_Nothing,
    [] { return static_cast<const char **>(nullptr); }, Slow_Nothing, [] { return "Slow"; },
};

} // namespace

// A stop waits for the player thread however long its decoder takes: the
// song is closed only after the thread has ended.
TEST_F(MusicOutput, StopWaitsForTheDecoder)
{
    TempDir empty;
    StartMusic(empty.path.c_str());
    nomusicparm = 0;
    const FirstStreamModule slot(&slow_module);
    slow_fills = 0;
    slow_closes = 0;
    closed_while_decoding = false;
    stopping_thread = gettid();
    std::vector<uint8_t> song = TextBytes("SLOW song");
    void *handle = music_oal_module.RegisterSong(song.data(), static_cast<int>(song.size()));
    ASSERT_NE(handle, nullptr);
    music_oal_module.PlaySong(handle, true);
    ASSERT_TRUE(WaitFor(RunDeadline(), [] { return slow_inside.load(); }));
    music_oal_module.StopSong(handle);
    EXPECT_FALSE(slow_inside);
    const int fills = slow_fills;
    music_oal_module.UnRegisterSong(handle);
    EXPECT_EQ(slow_closes, 1);
    EXPECT_FALSE(closed_while_decoding);
    EXPECT_EQ(slow_fills, fills);
}

// A damaged SNDFONT lump is named once with FluidSynth's reason, and the
// next player that plays (the OPL player with the bank of the data files)
// takes over; the configuration keeps naming the lump's player.
TEST_F(MusicOutput, DamagedSoundFontLumpFallsBackToAPlayerThatWorks)
{
    std::vector<uint8_t> font = ReadFile(Font().path);
    ASSERT_GT(font.size(), 65536u);
    font.resize(65536);
    Wad({{"SNDFONT", font}, {"GENMIDI", MakeOplBank()}});
    free(midi_player_string);
    midi_player_string = M_StringDuplicate("FluidSynth: SNDFONT");
    testing::internal::CaptureStderr();
    StartMusic(FontDir());
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(CountOf(err, "FluidSynth: the SNDFONT lump (music.wad) is not a sound font FluidSynth can load: "), 1)
        << err;
    EXPECT_EQ(err.find("FluidSynth: \""), std::string::npos) << err;
    EXPECT_EQ(err.find("No music module"), std::string::npos) << err;
    EXPECT_EQ(CountOf(err, "I_SetMidiPlayer: OPL3 Emulation: GENMIDI plays the music in place of FluidSynth: SNDFONT, "
                         "which did not start."),
              1)
        << err;
    ASSERT_EQ(midi_module, &music_oal_module);
    EXPECT_STREQ(midi_player_string, "FluidSynth: SNDFONT");
    std::vector<uint8_t> mus = MakeMusScore(1);
    ASSERT_NE(music_oal_module.RegisterSong(mus.data(), static_cast<int>(mus.size())), nullptr);
    EXPECT_EQ(music_oal_module.MidiPlayerType(), MIDI_PLAYER_OPL);
    music_oal_module.UnRegisterSong(nullptr);
}

// Music stopped before any song has played stops the MIDI player too:
// started again on other data, the player reads that data's instrument
// bank and holds nothing of the data that went.
TEST_F(MusicOutput, MusicStoppedBeforeAnySongStartsAgainOnOtherData)
{
    TempDir empty;
    free(midi_player_string);
    midi_player_string = M_StringDuplicate("OPL3 Emulation: GENMIDI");
    for (int start = 0; start < 2; ++start)
    {
        SCOPED_TRACE(start);
        Wad({{"GENMIDI", MakeOplBank()}});
        StartMusic(empty.path.c_str());
        ASSERT_EQ(midi_module, &music_oal_module);
        std::vector<uint8_t> mus = MakeMusScore(1);
        ASSERT_NE(music_oal_module.RegisterSong(mus.data(), static_cast<int>(mus.size())), nullptr);
        EXPECT_EQ(music_oal_module.MidiPlayerType(), MIDI_PLAYER_OPL);
        music_oal_module.UnRegisterSong(nullptr);
        I_ShutdownMusic();
        EXPECT_EQ(midi_module, nullptr);
    }
}

// A player chosen in the menu that cannot start (an instrument bank the
// data files lack) gives way to the configured player: the menu shows the
// player that is saved, and that player plays.
TEST_F(MusicOutput, PlayerThatCannotStartLeavesTheMenuOnTheSavedPlayer)
{
    Wad({{"D_E1M1", MakeMusScore(1)}});
    free(midi_player_string);
    midi_player_string = M_StringDuplicate(Font().device.c_str());
    StartMusic(FontDir());
    const char **devices = I_DeviceList();
    auto index = [devices](const char *name) {
        for (int i = 0; i < array_size(devices); ++i)
        {
            if (!std::strcmp(devices[i], name))
            {
                return i;
            }
        }
        return -1;
    };
    ASSERT_GE(index(Font().device.c_str()), 0);
    EXPECT_EQ(midi_player_menu, index(Font().device.c_str()));
    midi_player_menu = index("OPL3 Emulation: DMXOPL");
    ASSERT_GE(midi_player_menu, 0);
    testing::internal::CaptureStderr();
    I_SetMidiPlayer();
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("No DMXOPL instrument bank found"), std::string::npos) << err;
    EXPECT_STREQ(midi_player_string, Font().device.c_str());
    EXPECT_STREQ(devices[midi_player_menu], midi_player_string);
    EXPECT_EQ(midi_module, &music_oal_module);
}

// A player standing in for a configured one that is absent is not saved,
// also when one of its options makes it start again; once the user picks
// it in the menu, the configuration written at exit names it.
TEST_F(MusicOutput, PickingTheStandInInTheMenuSavesIt)
{
    if (!defaults)
    {
        M_InitConfig();
    }
    Wad({{"D_E1M1", MakeMusScore(1)}});
    free(midi_player_string);
    midi_player_string = M_StringDuplicate("Studio Synth Port 1");
    StartMusic(FontDir());
    ASSERT_EQ(midi_module, &music_oal_module);
    const std::string standing = I_DeviceList()[midi_player_menu];
    EXPECT_EQ(standing, Font().device);
    EXPECT_STREQ(midi_player_string, "Studio Synth Port 1");
    S_ChangeMusic(1, 1);
    ASSERT_EQ(music_oal_module.MidiPlayerType(), MIDI_PLAYER_FLUIDSYNTH);
    SetMidiPlayerFluidSynth();
    EXPECT_STREQ(midi_player_string, "Studio Synth Port 1");

    // The user confirms the entry the menu's player row shows.
    const setup_item_t *row = nullptr;
    for (int screen = 0; screen < NUM_SETUP_SCREENS && !row; ++screen)
    {
        for (int page = 0; setup_screens[screen] && setup_screens[screen][page] && !row; ++page)
        {
            for (const setup_item_t *item = setup_screens[screen][page]; !(item->flags & SETUP_END); ++item)
            {
                if (item->key && !std::strcmp(item->key, "midi_player_menu"))
                {
                    row = item;
                    break;
                }
            }
        }
    }
    ASSERT_NE(row, nullptr);
    MN_RunRowAction(row);
    EXPECT_EQ(midi_player_string, standing);
    EXPECT_EQ(S_ActiveMusicModule(), &music_oal_module);

    // The exit writes the configuration.
    char *const saved_file = defaultfile;
    const int saved_loaded = defaults_loaded;
    defaultfile = M_StringDuplicate(dir_.File("kestro-vark.cfg").c_str());
    defaults_loaded = 1;
    M_SaveDefaults();
    const std::vector<uint8_t> written = ReadFile(defaultfile);
    free(defaultfile);
    defaultfile = saved_file;
    defaults_loaded = saved_loaded;
    const std::string text(written.begin(), written.end());
    const size_t key = text.find("\nmidi_player_string ");
    ASSERT_NE(key, std::string::npos) << text;
    const std::string line = text.substr(key + 1, text.find('\n', key + 1) - key - 1);
    EXPECT_EQ(line.substr(line.find_first_not_of(' ', line.find(' '))), "\"" + standing + "\"") << line;
}

// A player change while a song plays hands the song already read to the
// new player, and a sound font (a file, or the SNDFONT lump) loads once a
// run: picked while the game runs, it loads on a thread of its own while
// the song waits in silence, then plays; picked again, it is there.
TEST_F(MusicOutput, PlayerChangesKeepTheSongAndLoadEachSoundFontOnce)
{
    const std::vector<uint8_t> song = MakeMusScore(8);
    for (const bool lump : {false, true})
    {
        SCOPED_TRACE(lump ? "SNDFONT lump" : "sound font file");
        Reset();
        I_ShutdownMusic();
        midi_module = nullptr;
        W_ResetDirectory();
        std::vector<Lump> lumps = {{"D_E1M1", song}, {"GENMIDI", MakeOplBank()}};
        if (lump)
        {
            lumps.push_back({"SNDFONT", ReadFile(Font().path)});
        }
        Wad(lumps);
        free(midi_player_string);
        midi_player_string = M_StringDuplicate("OPL3 Emulation: GENMIDI");
        testing::internal::CaptureStdout();
        StartMusic(FontDir());
        ASSERT_EQ(midi_module, &music_oal_module);
        S_ChangeMusic(1, 1);
        ASSERT_EQ(music_oal_module.MidiPlayerType(), MIDI_PLAYER_OPL);
        const std::string device = lump ? "FluidSynth: SNDFONT" : Font().device;
        int fluidsynth = -1;
        for (int i = 0; i < array_size(I_DeviceList()); ++i)
        {
            fluidsynth = device == I_DeviceList()[i] ? i : fluidsynth;
        }
        ASSERT_GE(fluidsynth, 0);
        const int opl = midi_player_menu;
        for (const int player : {fluidsynth, opl, fluidsynth, opl, fluidsynth})
        {
            midi_player_menu = player;
            SetMidiPlayer();
            ASSERT_EQ(music_oal_module.MidiPlayerType(), player == opl ? MIDI_PLAYER_OPL : MIDI_PLAYER_FLUIDSYNTH);
            // The first frames rendered after a change hold the fade-out of
            // the player stopped; the wait is for the new one's sound (a font
            // loading on its thread gives none until it is there).
            RenderFrames(4096);
            EXPECT_TRUE(WaitFor(RunDeadline(), [] { return ChannelRms(RenderFrames(4096), 0) > 0.001; }));
        }
        const std::string out = testing::internal::GetCapturedStdout();
        EXPECT_EQ(CountOf(out, "FluidSynth Init: Using"), 1) << out;
        // The song in use is the one read first, whoever offers its bytes.
        const std::vector<uint8_t> copy = song;
        EXPECT_EQ(I_LoadMidiSong(copy.data(), copy.size()), I_LoadMidiSong(song.data(), song.size()));
    }
}

namespace
{

// Frames of the main loop with sound, until a sound font loading on its
// own thread has loaded (or failed) and the main loop has seen it, then
// until the song sounds.
bool Sounds(void)
{
    return WaitFor(RunDeadline(), [] {
               const bool loaded = I_FL_FontState() != FL_FONT_LOADING;
               I_UpdateMidiPlayer();
               RenderFrames(4096);
               return loaded;
           }) &&
           WaitFor(RunDeadline(), [] { return ChannelRms(RenderFrames(4096), 0) > 0.001; });
}

} // namespace

// A sound font picked while a song plays that FluidSynth cannot load (it
// loads on a thread of its own) gives way to the player that played
// before: the song plays on it, one line names the font with FluidSynth's
// reason and one the two players, and nothing is saved, so that the next
// start plays the saved player without trying the font.
TEST_F(MusicOutput, SoundFontPickedInTheGameThatDoesNotLoadGivesWay)
{
    TempDir fonts;
    std::vector<uint8_t> cut = ReadFile(Font().path);
    ASSERT_GT(cut.size(), 65536u);
    cut.resize(65536);
    WriteFile(fonts.File("a-good.sf2"), ReadFile(Font().path));
    WriteFile(fonts.File("b-cut.sf2"), cut);
    Wad({{"D_E1M1", MakeMusScore(8)}, {"GENMIDI", MakeOplBank()}});
    free(midi_player_string);
    midi_player_string = M_StringDuplicate("OPL3 Emulation: GENMIDI");
    StartMusic(fonts.path.c_str());
    ASSERT_EQ(midi_module, &music_oal_module);
    const int opl = midi_player_menu;
    ASSERT_STREQ(I_DeviceList()[1], "FluidSynth: b-cut.sf2");
    S_ChangeMusic(1, 1);
    ASSERT_EQ(music_oal_module.MidiPlayerType(), MIDI_PLAYER_OPL);
    testing::internal::CaptureStderr();
    midi_player_menu = 1;
    SetMidiPlayer();
    EXPECT_STREQ(midi_player_string, "OPL3 Emulation: GENMIDI"); // not saved while it loads
    EXPECT_TRUE(WaitFor(RunDeadline(), [] {
        I_UpdateMidiPlayer();
        return music_oal_module.MidiPlayerType() == MIDI_PLAYER_OPL;
    }));
    RenderFrames(4096); // the fade-out of the player stopped first
    EXPECT_TRUE(Sounds());
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(CountOf(err, "FluidSynth: " + fonts.File("b-cut.sf2") + " is not a sound font FluidSynth can load: "), 1)
        << err;
    EXPECT_EQ(CountOf(err, "I_SetMidiPlayer: OPL3 Emulation: GENMIDI plays the music in place of FluidSynth: "
                         "b-cut.sf2, which did not start."),
              1)
        << err;
    EXPECT_STREQ(midi_player_string, "OPL3 Emulation: GENMIDI");
    EXPECT_EQ(midi_player_menu, opl);
    ASSERT_NE(mus_playing, nullptr);
    EXPECT_EQ(S_ActiveMusicModule(), &music_oal_module);

    // The next start: the saved player, and no word of the font.
    S_StopMusic();
    I_ShutdownMusic();
    midi_module = nullptr;
    testing::internal::CaptureStderr();
    testing::internal::CaptureStdout();
    StartMusic(fonts.path.c_str());
    S_ChangeMusic(1, 1);
    const std::string out = testing::internal::GetCapturedStdout() + testing::internal::GetCapturedStderr();
    EXPECT_EQ(music_oal_module.MidiPlayerType(), MIDI_PLAYER_OPL);
    EXPECT_EQ(out.find("FluidSynth"), std::string::npos) << out;
    EXPECT_STREQ(midi_player_string, "OPL3 Emulation: GENMIDI");
}

// A sound font picked in the menu is saved once it plays, and of the fonts
// picked in turn only the one in use and the one before it stay loaded: a
// pick of the one before costs no load, a pick of an older one loads it
// again.
TEST_F(MusicOutput, SoundFontsKeptAreTheOneInUseAndTheOneBefore)
{
    TempDir fonts;
    const std::vector<uint8_t> font = ReadFile(Font().path);
    for (const char *name : {"a.sf2", "b.sf2", "c.sf2"})
    {
        WriteFile(fonts.File(name), font);
    }
    Wad({{"D_E1M1", MakeMusScore(8)}, {"GENMIDI", MakeOplBank()}});
    free(midi_player_string);
    midi_player_string = M_StringDuplicate("OPL3 Emulation: GENMIDI");
    StartMusic(fonts.path.c_str());
    ASSERT_EQ(midi_module, &music_oal_module);
    S_ChangeMusic(1, 1);
    // What each pick gave: whether it sounded, the saved player, the fonts
    // kept (checked once the output is no longer captured).
    struct Outcome
    {
        bool sounded;
        std::string saved;
        int kept;
    };
    std::vector<Outcome> outcomes;
    const std::vector<int> picks = {0, 1, 2, 1, 0};
    testing::internal::CaptureStdout();
    for (const int pick : picks)
    {
        midi_player_menu = pick;
        SetMidiPlayer();
        RenderFrames(4096);
        const bool sounded = Sounds();
        outcomes.push_back({sounded, midi_player_string, I_FL_KeptFonts()});
    }
    const std::string out = testing::internal::GetCapturedStdout();
    for (size_t i = 0; i < picks.size(); ++i)
    {
        SCOPED_TRACE(i);
        EXPECT_TRUE(outcomes[i].sounded);
        EXPECT_EQ(outcomes[i].saved, I_DeviceList()[picks[i]]);
        EXPECT_LE(outcomes[i].kept, 2);
    }
    EXPECT_EQ(CountOf(out, "FluidSynth Init: Using '" + fonts.File("a.sf2") + "'."), 2) << out;
    EXPECT_EQ(CountOf(out, "FluidSynth Init: Using '" + fonts.File("b.sf2") + "'."), 1) << out;
    EXPECT_EQ(CountOf(out, "FluidSynth Init: Using '" + fonts.File("c.sf2") + "'."), 1) << out;
}

namespace
{

// A frame of the main loop: the player update, then a frame's sound.
void Frame(void)
{
    I_UpdateMidiPlayer();
    RenderFrames(1260);
}

// Calls of the game's thread while the test holds a font's load or free
// open.  A call that waited for it would return only once the run's
// deadline had let it go: each must return with it still held.
struct GameCalls
{
    explicit GameCalls(const HeldFontWork &hold) : held(hold) {}

    void Call(const std::function<void()> &work)
    {
        work();
        waited = waited || !held.Held();
    }
    // Frames while the work is held, then the frames after letting it go
    // until every loader and freer has ended and the game has seen it end.
    void LetGo()
    {
        for (int i = 0; i < 3; ++i)
        {
            Call(Frame);
        }
        held.Release();
        WaitFor(RunDeadline(), [] {
            Frame();
            return I_FL_FontThreadsRunning() == 0;
        }, 5);
        Frame();
    }

    const HeldFontWork &held;
    bool waited = false; // a call returned with the work no longer held
};

int DeviceOf(const std::string &name)
{
    const char **devices = I_DeviceList();
    for (int i = 0; devices && i < array_size(devices); ++i)
    {
        if (name == devices[i])
        {
            return i;
        }
    }
    return -1;
}

} // namespace

// Nothing the game does waits for a sound font that loads on its own
// thread.  A font picked while a song plays is held loading (the test lets
// it go later); each row then meets the load under way, and every call of
// the game's thread returns while the load is still held.  Once the load
// has ended, the player that plays and the one saved are the rule's: a
// load no longer wanted ends on its own and is dropped unprinted, the font
// that played before a failed pick plays again without a load, and the
// quit saves nothing.
TEST_F(MusicOutput, NothingWaitsForASoundFontThatLoads)
{
    TempDir fonts;
    const std::vector<uint8_t> good = ReadFile(Font().path);
    std::vector<uint8_t> cut = good;
    ASSERT_GT(cut.size(), 65536u);
    cut.resize(65536);
    for (const char *name : {"a.sf2", "b-held.sf2", "c.sf2"})
    {
        WriteFile(fonts.File(name), good);
    }
    WriteFile(fonts.File("d-cut.sf2"), cut);
    const std::string a = "FluidSynth: a.sf2", b = "FluidSynth: b-held.sf2", c = "FluidSynth: c.sf2",
                      d = "FluidSynth: d-cut.sf2", opl = "OPL3 Emulation: GENMIDI";
    const std::string using_b = "FluidSynth Init: Using '" + fonts.File("b-held.sf2") + "'.";
    int &fl_reverb = FlReverb();
    struct Row
    {
        const char *what;
        std::function<void()> meet; // on the game's thread, while the load is held
        std::string plays;          // the player in use at the end; empty: none
        std::string saved;
        std::vector<std::string> lines; // each printed once after the pick
    };
    const Row rows[] = {
        {"a FluidSynth setting change",
         [&fl_reverb] {
             fl_reverb = 1;
             SetMidiPlayerFluidSynth();
         },
         b, b, {using_b}},
        {"a second pick",
         [&c] {
             midi_player_menu = DeviceOf(c);
             SetMidiPlayer();
         },
         c, c, {"FluidSynth Init: Using '" + fonts.File("c.sf2") + "'."}},
        {"a failed pick after a second pick",
         [&d] {
             midi_player_menu = DeviceOf(d);
             SetMidiPlayer();
         },
         a, a,
         {"FluidSynth: " + fonts.File("d-cut.sf2") + " is not a sound font FluidSynth can load: ",
          "I_SetMidiPlayer: " + a + " plays the music in place of " + d + ", which did not start."}},
        {"a player change",
         [&opl] {
             midi_player_menu = DeviceOf(opl);
             SetMidiPlayer();
         },
         opl, opl, {}},
        {"a music stop", [] { S_StopMusic(); }, b, b, {using_b}},
        {"a level change", [] { S_ChangeMusic(2, 1); }, b, b, {using_b}},
        {"the quit", [] { I_ShutdownMusic(); }, "", a, {}},
    };
    const std::vector<Lump> lumps = {
        {"D_E1M1", MakeMusScore(8)}, {"D_E1M2", MakeMusScore(8)}, {"GENMIDI", MakeOplBank()}};
    for (const Row &row : rows)
    {
        SCOPED_TRACE(row.what);
        fl_reverb = 0;
        StartAnew(fonts.path.c_str(), lumps, a.c_str());
        ASSERT_EQ(midi_module, &music_oal_module);
        ASSERT_EQ(music_oal_module.MidiPlayerType(), MIDI_PLAYER_FLUIDSYNTH);
        testing::internal::CaptureStdout();
        testing::internal::CaptureStderr();
        bool held_open = false, waited = false;
        {
            HeldFontWork held("b-held");
            GameCalls calls(held);
            midi_player_menu = DeviceOf(b);
            SetMidiPlayer();
            // A pick that waited for the load would see it held only after
            // the hold's limit let it go.
            held_open = held.WaitHeld();
            calls.Call(row.meet);
            calls.LetGo();
            waited = calls.waited;
        }
        const bool playing = midi_module != nullptr && mus_playing != nullptr;
        const bool sounds = playing && WaitFor(RunDeadline(), [] { return ChannelRms(RenderFrames(4096), 0) > 0.001; }, 5);
        const std::string out = testing::internal::GetCapturedStdout();
        const std::string err = testing::internal::GetCapturedStderr();
        fl_reverb = 0;
        EXPECT_TRUE(held_open);
        EXPECT_FALSE(waited) << "the game's thread waited for a load";
        EXPECT_STREQ(midi_player_string, row.saved.c_str());
        if (row.plays.empty())
        {
            EXPECT_EQ(midi_module, nullptr);
            EXPECT_EQ(I_FL_KeptFonts(), 0);
        }
        else
        {
            EXPECT_EQ(midi_player_menu, DeviceOf(row.plays));
            EXPECT_EQ(midi_module, &music_oal_module);
            EXPECT_EQ(music_oal_module.MidiPlayerType(),
                      row.plays == opl ? MIDI_PLAYER_OPL : MIDI_PLAYER_FLUIDSYNTH);
            EXPECT_EQ(I_FL_FontState(), row.plays == opl ? FL_FONT_NONE : FL_FONT_READY);
            EXPECT_LE(I_FL_KeptFonts(), 2);
        }
        if (mus_playing && !row.plays.empty())
        {
            EXPECT_TRUE(sounds);
        }
        const std::string all = out + err;
        for (const std::string &line : row.lines)
        {
            EXPECT_EQ(CountOf(all, line), 1) << line << "\n" << all;
        }
        // No other load is named (a dropped one, or the font that played
        // before loaded again), and nothing else is said: no library speaks.
        const auto loads = std::count_if(row.lines.begin(), row.lines.end(), [](const std::string &line) {
            return line.rfind("FluidSynth Init: Using", 0) == 0;
        });
        EXPECT_EQ(CountOf(all, "FluidSynth Init: Using"), loads) << all;
        EXPECT_EQ(CountOf(err, "\n") - CountOf(err, "\n\n"), static_cast<int>(row.lines.size() - loads)) << err;
    }
}

// A pick in play that fails to load while the player that played before
// cannot start any more (its instrument bank has gone, as a MIDI port
// may): the players that stand in load on their own threads too, one
// after the other until one plays (a damaged font gives way to the next),
// with the game's thread never waiting; one line names the player that
// plays with the one picked, and nothing is saved.  A FluidSynth setting
// change while a stand-in loads starts it again as the same stand-in: a
// failing one does not bring back the players tried before it, and the
// one that plays is still named.
TEST_F(MusicOutput, StandInsLoadOffTheGamesThread)
{
    TempDir fonts;
    const std::vector<uint8_t> good = ReadFile(Font().path);
    const std::vector<uint8_t> cut(good.begin(), good.begin() + 65536);
    WriteFile(fonts.File("a-cut.sf2"), cut);
    WriteFile(fonts.File("b-cut.sf2"), cut);
    WriteFile(fonts.File("c-held.sf2"), good);
    const std::vector<uint8_t> song = MakeMusScore(8);
    int &fl_reverb = FlReverb();
    const kvtest::Kept kept_reverb{fl_reverb};
    struct Row
    {
        const char *what;
        const char *held; // the stand-in whose load is held
        bool change;      // a setting change while it is held
    };
    for (const Row &row : {Row{"no change", "c-held", false},
                           Row{"a setting change while the stand-in that fails loads", "b-cut", true},
                           Row{"a setting change while the stand-in that plays loads", "c-held", true}})
    {
        SCOPED_TRACE(row.what);
        fl_reverb = 0;
        StartAnew(fonts.path.c_str(), {{"D_E1M1", song}, {"GENMIDI", MakeOplBank()}}, "OPL3 Emulation: GENMIDI");
        ASSERT_EQ(midi_module, &music_oal_module);
        ASSERT_EQ(music_oal_module.MidiPlayerType(), MIDI_PLAYER_OPL);
        testing::internal::CaptureStdout();
        testing::internal::CaptureStderr();
        bool held_open = false, waited = false;
        {
            HeldFontWork held(row.held);
            GameCalls calls(held);
            midi_player_menu = DeviceOf("FluidSynth: a-cut.sf2");
            SetMidiPlayer();
            // The bank goes; the song starts again on the data that stays.
            Reset();
            W_ResetDirectory();
            Wad({{"D_E1M1", song}});
            S_ChangeMusic(1, 1);
            held_open = WaitFor(RunDeadline(), [&held] {
                Frame();
                return held.Held();
            }, 5);
            if (row.change)
            {
                fl_reverb = 1;
                calls.Call(SetMidiPlayerFluidSynth);
            }
            calls.LetGo();
            waited = calls.waited;
        }
        // Until the stand-in that plays has loaded and the game has seen it.
        WaitFor(RunDeadline(), [] {
            Frame();
            return I_FL_FontThreadsRunning() == 0 && I_FL_FontState() != FL_FONT_LOADING;
        }, 5);
        Frame();
        const bool sounds = WaitFor(RunDeadline(), [] { return ChannelRms(RenderFrames(4096), 0) > 0.001; }, 5);
        const std::string all = testing::internal::GetCapturedStdout() + testing::internal::GetCapturedStderr();
        EXPECT_TRUE(held_open);
        EXPECT_FALSE(waited) << "the game's thread waited for a load";
        EXPECT_TRUE(sounds);
        EXPECT_EQ(midi_player_menu, DeviceOf("FluidSynth: c-held.sf2"));
        EXPECT_EQ(music_oal_module.MidiPlayerType(), MIDI_PLAYER_FLUIDSYNTH);
        EXPECT_STREQ(midi_player_string, "OPL3 Emulation: GENMIDI");
        for (const char *name : {"a-cut.sf2", "b-cut.sf2"})
        {
            EXPECT_EQ(CountOf(all, "FluidSynth: " + fonts.File(name) + " is not a sound font FluidSynth can load: "),
                      1)
                << all;
        }
        EXPECT_EQ(CountOf(all, "I_SetMidiPlayer: "), 1) << all;
        EXPECT_EQ(CountOf(all, "I_SetMidiPlayer: FluidSynth: c-held.sf2 plays the music in place of FluidSynth: "
                             "a-cut.sf2, which did not start."),
                  1)
            << all;
        EXPECT_EQ(CountOf(all, "FluidSynth Init: Using '" + fonts.File("c-held.sf2") + "'."), 1) << all;
    }
}

// A sound font the game lets go of is freed on a thread of its own: the
// font that played is held freeing (the test lets it go later) when a
// setting change makes it again with other settings, when a third pick
// pushes it out, and at the quit; the call returns, and the game plays on
// with the font that replaces it, while the free is still held.
TEST_F(MusicOutput, SoundFontsLetGoOfAreFreedOffTheGamesThread)
{
    TempDir fonts;
    const std::vector<uint8_t> good = ReadFile(Font().path);
    for (const char *name : {"a.sf2", "b.sf2", "c.sf2"})
    {
        WriteFile(fonts.File(name), good);
    }
    int &fl_reverb = FlReverb();
    const kvtest::Kept kept_reverb{fl_reverb};
    // Until the player picked plays its font.
    const auto plays = [] {
        return WaitFor(RunDeadline(), [] {
            Frame();
            return I_FL_FontState() == FL_FONT_READY;
        }, 5);
    };
    const auto pick = [](const char *device) {
        midi_player_menu = DeviceOf(device);
        SetMidiPlayer();
    };
    struct Row
    {
        const char *what;
        std::function<void()> before; // the game's thread, before the hold
        std::function<void()> drop;   // lets go of a.sf2
        bool plays_on;
    };
    const Row rows[] = {
        {"a FluidSynth setting change", [] {},
         [&fl_reverb] {
             fl_reverb = 1;
             SetMidiPlayerFluidSynth();
         },
         true},
        {"a third pick",
         [&pick, &plays] {
             pick("FluidSynth: b.sf2");
             plays();
         },
         [&pick] { pick("FluidSynth: c.sf2"); }, true},
        {"the quit", [] {}, [] { I_ShutdownMusic(); }, false},
    };
    for (const Row &row : rows)
    {
        SCOPED_TRACE(row.what);
        fl_reverb = 0;
        StartAnew(fonts.path.c_str(), {{"D_E1M1", MakeMusScore(8)}}, "FluidSynth: a.sf2");
        ASSERT_EQ(midi_module, &music_oal_module);
        row.before();
        bool held_open = false, waited = false, sounds = false;
        {
            // Held past anything the loads and frames of the row take.
            HeldFontWork held("/a.sf2", FontWork::free);
            GameCalls calls(held);
            row.drop();
            // A free on the game's thread would have been held there, and
            // let go by the hold's limit before the call returned.
            held_open = held.WaitHeld();
            if (row.plays_on)
            {
                calls.Call([&plays] { plays(); });
                sounds = WaitFor(RunDeadline(), [] { return ChannelRms(RenderFrames(4096), 0) > 0.001; }, 5);
                calls.Call([] {});
            }
            calls.LetGo();
            waited = calls.waited;
        }
        EXPECT_TRUE(held_open);
        EXPECT_FALSE(waited) << "the game's thread freed the sound font";
        EXPECT_EQ(sounds, row.plays_on);
        EXPECT_EQ(I_FL_FontThreadsRunning(), 0);
    }
}

// GLib lines keep their place but for those the sound-font libraries log
// while they load a font: a line logged on the loader's thread during the
// load is a debug line of ours, printed with the line of the load, while
// one of another domain on the game's thread during the load, and one
// after it, are printed by GLib as before.
TEST_F(MusicOutput, GLibLinesOutsideASoundFontLoadKeepTheirPlace)
{
    TempDir fonts;
    const std::vector<uint8_t> good = ReadFile(Font().path);
    WriteFile(fonts.File("a.sf2"), good);
    WriteFile(fonts.File("b-held.sf2"), good);
    StartAnew(fonts.path.c_str(), {{"D_E1M1", MakeMusScore(8)}}, "FluidSynth: a.sf2");
    ASSERT_EQ(midi_module, &music_oal_module);
    const print_level_t saved_verbosity = verbosity;
    verbosity = PRINT_DEBUG;
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    // The loader logs a line as its load starts, then waits until the
    // test has logged its own on the game's thread.
    static std::atomic<bool> in_load, let_go;
    in_load = let_go = false;
    I_FL_SetLoadHook([](const char *) {
        g_log("KvLoad", G_LOG_LEVEL_WARNING, "a line of the load");
        in_load = true;
        WaitFor(RunDeadline(), [] { return let_go.load(); }, 5);
    });
    midi_player_menu = DeviceOf("FluidSynth: b-held.sf2");
    SetMidiPlayer();
    EXPECT_TRUE(WaitFor(RunDeadline(), [] { return in_load.load(); }, 5));
    g_log("KvElsewhere", G_LOG_LEVEL_WARNING, "a line of another domain during the load");
    let_go = true;
    WaitFor(RunDeadline(), [] {
        Frame();
        return I_FL_FontThreadsRunning() == 0 && I_FL_FontState() == FL_FONT_READY;
    }, 5);
    Frame();
    I_FL_SetLoadHook(nullptr);
    g_log(nullptr, G_LOG_LEVEL_WARNING, "a line after the load");
    const std::string out = testing::internal::GetCapturedStdout();
    const std::string err = testing::internal::GetCapturedStderr();
    verbosity = saved_verbosity;
    const std::string all = out + err;
    for (const char *line : {"a line of another domain during the load", "a line after the load"})
    {
        EXPECT_EQ(CountOf(all, line), 1) << all;
        EXPECT_EQ(CountOf(all, std::string(": ") + line + "\""), 0) << all;
    }
    EXPECT_EQ(CountOf(all, "KvElsewhere"), 1) << all;
    EXPECT_EQ(CountOf(all, "FluidSynth: \"KvLoad: a line of the load\""), 1) << all;
    EXPECT_EQ(CountOf(all, "a line of the load"), 1) << all;
}

// A fatal GLib line keeps its place even when a sound font's load logs
// it: GLib prints it as its own, not as a line of ours ("GLib: " and the
// message), and ends the program.
TEST_F(MusicOutput, FatalGLibLineOfASoundFontLoadEndsTheProgramWithIt)
{
    TempDir fonts;
    const std::vector<uint8_t> good = ReadFile(Font().path);
    WriteFile(fonts.File("a.sf2"), good);
    WriteFile(fonts.File("b.sf2"), good);
    StartAnew(fonts.path.c_str(), {{"D_E1M1", MakeMusScore(8)}}, "FluidSynth: a.sf2");
    ASSERT_EQ(midi_module, &music_oal_module);
    const std::string saved_style = GTEST_FLAG_GET(death_test_style);
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_DEATH(
        {
            I_FL_SetLoadHook([](const char *) { g_error("a fatal line of the load"); });
            midi_player_menu = DeviceOf("FluidSynth: b.sf2");
            SetMidiPlayer();
            WaitFor(RunDeadline(), [] { return false; });
        },
        testing::AllOf(testing::HasSubstr("a fatal line of the load"),
                       testing::Not(testing::HasSubstr("GLib: a fatal line of the load"))));
    GTEST_FLAG_SET(death_test_style, saved_style);
}

namespace
{

// The held load and free of the quit test's child; none in any other run.
HeldFontWork *quit_load;
HeldFontWork *quit_free;

// Near the end of the process exit, after the program's exit functions
// and the destructors of its statics: the exit went by while the child's
// load and free were still held (nothing of it waited for them); they are
// let go now, and run to their end while the process has released all it
// releases, so that a loader or freer that touches anything the exit took
// away, or leaves anything unfreed, is caught whatever the timing.  A
// sanitizer build's exit waits for them itself before its leak check.
void LetGoAtTheEnd(void)
{
    if (!quit_load)
    {
        return;
    }
    // The freer starts during the exit and may not have reached its hold
    // yet on a busy machine: it is waited for here, until the run's
    // deadline, which also ends the holds.  An exit that had waited for
    // either would have seen it let go by then, and nothing holds it again.
    const bool held = quit_load->WaitHeld() && quit_free->WaitHeld();
    quit_load->Release();
    quit_free->Release();
    if (!held)
    {
        std::fprintf(stderr, "the exit waited for a sound font's thread\n");
        std::_Exit(4);
    }
    if (!KV_ASAN && !WaitFor(RunDeadline(), [] { return I_FL_FontThreadsRunning() == 0; }, 5))
    {
        std::fprintf(stderr, "a sound font's thread did not end\n");
        std::_Exit(5);
    }
}

// The very last of a sanitizer build's exit, right before its leak check,
// after the FluidSynth module joined its threads: the loader and freer let
// go of above have done their work, so that the check, which stops every
// thread to trace memory, finds none at work.
void NoneAtWorkAtTheLeakCheck(void)
{
    if (quit_load && I_FL_FontThreadsRunning() != 0)
    {
        std::fprintf(stderr, "a sound font's thread was at work at the leak check\n");
        std::_Exit(6);
    }
}

// Registered before any static of the program is made, so that they run
// after their destructors at the exit (and before the sanitizers' leak
// check, registered before them): the let-go before the end of the
// FluidSynth module's exit (priority 102), the look after it.
[[gnu::constructor(103)]] void RegisterLetGoAtTheEnd(void)
{
    std::atexit(LetGoAtTheEnd);
}

[[gnu::constructor(101)]] void RegisterNoneAtWorkAtTheLeakCheck(void)
{
    if (KV_ASAN)
    {
        std::atexit(NoneAtWorkAtTheLeakCheck);
    }
}

// The child of the quit test, with its sound fonts in `dir`: a sound font
// picked while a song plays loads (held), and the font that played before
// it is kept; the program quits as the menu and SIGTERM make it quit, by
// its exit functions and the process exit, which frees that font on a
// thread of its own (held too).  Both are let go at the very end.
[[noreturn]] void QuitWhileAFontLoads(const std::string &dir)
{
    std::filesystem::create_directories(dir);
    const std::vector<uint8_t> good = ReadFile(Font().path);
    WriteFile(dir + "/a.sf2", good);
    WriteFile(dir + "/b-held.sf2", good);
    LoadWad(dir + "/music.wad", {{"D_E1M1", MakeMusScore(8)}, {"GENMIDI", MakeOplBank()}});
    free(midi_player_string);
    midi_player_string = M_StringDuplicate("FluidSynth: a.sf2");
    soundfont_dirs = const_cast<char *>(dir.c_str());
    I_ResetMusicDeviceLists();
    I_InitMusic();
    S_ChangeMusic(1, 1);
    quit_free = new HeldFontWork("/a.sf2", FontWork::free);
    quit_load = new HeldFontWork("b-held");
    midi_player_menu = DeviceOf("FluidSynth: b-held.sf2");
    SetMidiPlayer();
    if (midi_module != &music_oal_module || !quit_load->WaitHeld())
    {
        std::fprintf(stderr, "the load was not held\n");
        std::_Exit(3);
    }
    I_SafeExit(0);
}

} // namespace

// The quit while a sound font loads ends the program at once: nothing
// waits for the loader, nor for the freer of the font that played, both
// held through the whole exit; let go at its very end, they touch nothing
// the exit took away and leave nothing unfreed (no sanitizer report, no
// crash).  A sanitizer build's exit then waits for them before its leak
// check, which finds neither at work.
TEST_F(MusicOutput, QuitWhileASoundFontLoadsEndsTheProgram)
{
    // In the run's home folder, which the test program removes when it
    // ends: the child that quits leaves its files behind.
    const std::string dir = std::string(std::getenv("HOME")) + "/quit-while-loading";
    // The test programs leave leaks unchecked (their zone goes with the
    // process); the child that quits checks them.
    const char *const options = std::getenv("ASAN_OPTIONS");
    const std::string saved_options = options ? options : "";
    setenv("ASAN_OPTIONS", (saved_options + (options ? ":" : "") + "detect_leaks=1").c_str(), 1);
    const std::string saved_style = GTEST_FLAG_GET(death_test_style);
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(QuitWhileAFontLoads(dir), testing::ExitedWithCode(0),
                testing::AllOf(testing::Not(testing::HasSubstr("Sanitizer")),
                               testing::Not(testing::HasSubstr("runtime error")),
                               testing::Not(testing::HasSubstr("sound font's thread"))));
    GTEST_FLAG_SET(death_test_style, saved_style);
    if (options)
    {
        setenv("ASAN_OPTIONS", saved_options.c_str(), 1);
    }
    else
    {
        unsetenv("ASAN_OPTIONS");
    }
    std::filesystem::remove_all(dir);
}

// A damaged sound font (cut short, empty, of another kind, with a chunk
// size past its end) is named in one line with FluidSynth's reason, and
// the player standing in for it in another; that player is the one in
// use, and the configuration keeps naming the font's.  The libraries
// under FluidSynth print nothing themselves: their lines, if any, are
// debug lines of ours printed with the line of the load.
TEST_F(MusicOutput, DamagedSoundFontsPrintOurLineAndNoLibraryLine)
{
    const std::vector<uint8_t> good = ReadFile(Font().path);
    ASSERT_GT(good.size(), 65536u);
    std::vector<uint8_t> magic = good;
    std::memcpy(magic.data(), "XXXX", 4);
    std::vector<uint8_t> chunk = good;
    // The size of the first list chunk, past the end of the file.
    ASSERT_EQ(std::string(chunk.begin() + 12, chunk.begin() + 16), "LIST");
    chunk[19] = 0x7f;
    struct Case
    {
        const char *file;
        std::vector<uint8_t> font;
    };
    const Case cases[] = {
        {"cut-short.sf2", std::vector<uint8_t>(good.begin(), good.begin() + 65536)},
        {"zero-bytes.sf2", {}},
        {"wrong-magic.sf2", magic},
        {"chunk-past-end.sf2", chunk},
    };
    Wad({{"GENMIDI", MakeOplBank()}});
    const print_level_t saved_verbosity = verbosity;
    for (const Case &c : cases)
    {
        SCOPED_TRACE(c.file);
        TempDir fonts;
        WriteFile(fonts.File(c.file), c.font);
        I_ShutdownMusic();
        midi_module = nullptr;
        const std::string device = std::string("FluidSynth: ") + c.file;
        free(midi_player_string);
        midi_player_string = M_StringDuplicate(device.c_str());
        // The first case with debug lines: the libraries' lines are ours.
        const bool debug = &c == cases;
        verbosity = debug ? PRINT_DEBUG : saved_verbosity;
        testing::internal::CaptureStdout();
        testing::internal::CaptureStderr();
        StartMusic(fonts.path.c_str());
        const std::string out = testing::internal::GetCapturedStdout();
        const std::string err = testing::internal::GetCapturedStderr();
        verbosity = saved_verbosity;
        const std::string named = "FluidSynth: " + fonts.File(c.file) + " is not a sound font FluidSynth can load: ";
        EXPECT_EQ(CountOf(err, named), 1) << err;
        // FluidSynth's reason follows, in its own words.
        const size_t at = err.find(named);
        const std::string why =
            at == std::string::npos ? "" : err.substr(at + named.size(), err.find('\n', at) - at - named.size());
        EXPECT_NE(why.find_first_not_of(' '), std::string::npos) << err;
        EXPECT_EQ(midi_module, &music_oal_module);
        EXPECT_EQ(midi_player_menu, DeviceOf("OPL3 Emulation: GENMIDI"));
        EXPECT_STREQ(midi_player_string, device.c_str());
        EXPECT_EQ(CountOf(err, "I_SetMidiPlayer: OPL3 Emulation: GENMIDI plays the music in place of " + device +
                                 ", which did not start."),
                  1)
            << err;
        for (const std::string &text : {out, err})
        {
            EXPECT_EQ(text.find("CRITICAL"), std::string::npos) << text;
            EXPECT_EQ(text.find("** ("), std::string::npos) << text;
        }
        if (debug)
        {
            // Whatever the libraries say, they say it in debug lines of
            // ours printed with the line of the load (none after it).
            const size_t load = err.find(named);
            EXPECT_EQ(err.find("FluidSynth: \"", load), std::string::npos) << err;
        }
        else
        {
            EXPECT_EQ(CountOf(err, "\n") - CountOf(err, "\n\n"), 2) << err;
        }
    }
}

// A streamed song that fails in its middle plays until its decoder gives
// up, then stops with one line naming its lump and why; a cut one is
// refused with one and plays nothing; nothing else is printed, whichever
// library decodes it.
TEST_F(MusicOutput, DamagedStreamsAreNamedInOneLine)
{
    StartMusic(FontDir());
    for (const DamagedStream &song : DamagedStreams())
    {
        SCOPED_TRACE(song.what);
        Reset();
        W_ResetDirectory();
        Wad({{"D_E1M1", song.data}});
        testing::internal::CaptureStderr();
        S_ChangeMusic(1, 1);
        const bool playing = S_ActiveMusicModule() != nullptr;
        bool ended = false, silent = false;
        if (playing)
        {
            EXPECT_TRUE(WaitFor(RunDeadline(), [] { return ChannelRms(RenderFrames(4096), 0) > 0.01; }));
            // The output pulls the song along: the player thread ends by
            // itself only once the decoder has given up and all it gave
            // has played (a starved queue only stops the source a while).
            ended = WaitFor(RunDeadline(), [] {
                RenderFrames(4096);
                return !I_OAL_PlayerRunning();
            }, 5);
            silent = ChannelRms(RenderFrames(4096), 0) == 0.0;
        }
        S_StopMusic();
        const std::string err = testing::internal::GetCapturedStderr();
        const bool stops = std::string(song.why).rfind("stops: ", 0) == 0;
        EXPECT_EQ(playing, stops);
        if (stops)
        {
            EXPECT_TRUE(ended);
            EXPECT_TRUE(silent);
        }
        EXPECT_EQ(CountOf(err, "\n"), 1) << err;
        EXPECT_EQ(LinesSayingWhy(err, "music lump D_E1M1 (music.wad) ", song.why), 1) << song.why << "\n" << err;
    }
}

// Songs behind the ID3v2 tag a tagger put in front go to the decoder of
// what follows the tag, which reads every frame (the FLAC's loop points
// too) without a line: WAV and FLAC to the sound library, MPEG audio to
// the MP3 decoder.
TEST_F(MusicOutput, TaggedSongsPlayThroughTheDecoderOfWhatFollowsTheTag)
{
    TempDir empty;
    StartMusic(empty.path.c_str());
    nomusicparm = 0;
    constexpr int rate = 44100;
    struct Case
    {
        const char *what;
        std::vector<uint8_t> song;
        const stream_module_t *module;
        int64_t frames; // mono 16-bit frames marked with their number; -1: any number of frames
    };
    const std::vector<uint8_t> mp3 = MakeMp3(rate, 1);
    ASSERT_FALSE(mp3.empty());
    const Case cases[] = {
        {"WAV of 20 s", WithId3Tag(MakeSoundFile(SF_FORMAT_WAV | SF_FORMAT_PCM_16, 1, rate, MarkedFrames(882000))),
         &stream_snd_module, 882000},
        {"FLAC of 20 s ending at its loop end at 10 s",
         WithId3Tag(MakeFlacWithComments(1, rate, MarkedFrames(882000), {"LOOP_START=88200", "LOOP_END=441000"})),
         &stream_snd_module, 441000},
        {"MP3", WithId3Tag(mp3), &stream_mp3_module, -1},
        // A tagger's slips: the song behind the tag is found as the sound
        // effects find it.
        {"MP3 behind a tag whose size says 100 bytes too many", WithId3Tag(mp3, {.size_error = 100}),
         &stream_mp3_module, -1},
        {"MP3 behind a tag whose size says 100 bytes too few", WithId3Tag(mp3, {.size_error = -100}),
         &stream_mp3_module, -1},
        {"MP3 behind a tag whose size is not in 7-bit bytes", WithId3Tag(mp3, {.plain_size = true}),
         &stream_mp3_module, -1},
        {"MP3 behind a tag and zero bytes", WithId3Tag(mp3, {.zeros_after = 333}), &stream_mp3_module, -1},
        {"WAV of 1 s behind a tag and zero bytes",
         WithId3Tag(MakeSoundFile(SF_FORMAT_WAV | SF_FORMAT_PCM_16, 1, rate, MarkedFrames(44100)),
                    {.zeros_after = 333}),
         &stream_snd_module, 44100},
        {"MP3 in WAV", MakeMp3InWav(mp3, rate, 2), &stream_mp3_module, -1},
        // The bytes decide, as they do for sound effects: MPEG audio in a
        // WAVE_FORMAT_EXTENSIBLE file, bare or behind a tag, and behind
        // bytes of noise.
        {"MP3 in an extensible WAV", MakeMp3InWav(mp3, rate, 2, true), &stream_mp3_module, -1},
        {"MP3 in an extensible WAV behind a tag", WithId3Tag(MakeMp3InWav(mp3, rate, 2, true)), &stream_mp3_module,
         -1},
        {"MP3 behind 600 bytes of noise", WithNoiseInFront(mp3, 600), &stream_mp3_module, -1},
    };
    for (const Case &c : cases)
    {
        SCOPED_TRACE(c.what);
        testing::internal::CaptureStderr();
        ASSERT_NE(music_oal_module.RegisterSong(const_cast<uint8_t *>(c.song.data()), static_cast<int>(c.song.size())),
                  nullptr);
        EXPECT_STREQ(music_oal_module.MusicFormat(), c.module->MusicFormat());
        c.module->PlayStream(false);
        std::vector<float> chunk(2 * 4096);
        const short *mono = reinterpret_cast<const short *>(chunk.data());
        int64_t frames = 0;
        bool marked = true;
        for (int got; (got = c.module->FillStream(chunk.data(), 4096)) > 0; frames += got)
        {
            for (int i = 0; c.frames >= 0 && i < got; ++i)
            {
                marked = marked && mono[i] == MarkerValue(frames + i);
            }
        }
        music_oal_module.UnRegisterSong(nullptr);
        EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
        if (c.frames >= 0)
        {
            EXPECT_EQ(frames, c.frames);
            EXPECT_TRUE(marked);
        }
        else
        {
            EXPECT_GE(frames, rate);
        }
    }
}

// Songs FluidSynth would not play, and music data of a format the sound
// library knows but cannot read, play nothing and are named with the
// reason (where it is the library's, in whatever words it has).
TEST_F(MusicOutput, SongsOfAKnownFormatAreNamedWithTheReason)
{
    StartMusic(FontDir());
    ASSERT_EQ(midi_module, &music_oal_module);
    struct Case
    {
        const char *what;
        std::vector<uint8_t> song;
        const char *why; // how the reason starts: our words, up to where a library's reason goes
    };
    const Case cases[] = {
        {"SMPTE time division", MakeMidiFile({{0x00, 0x90, 60, 100, 0x60, 0x80, 60, 0}}, 0xE728),
         "its time division counts SMPTE frames (0xe728), which FluidSynth does not play"},
        {"Ogg Vorbis cut after its first page", MakeCutOggVorbis(),
         "damaged sound data ("},
        {"Ogg Vorbis behind an ID3v2 tag",
         WithId3Tag(MakeSoundFile(SF_FORMAT_OGG | SF_FORMAT_VORBIS, 1, 22050, ToneFrames(1, 22050, 22050))),
         "Ogg data behind an ID3v2 tag ("},
        {"Ogg Vorbis behind a tag whose size is not in 7-bit bytes",
         WithId3Tag(MakeSoundFile(SF_FORMAT_OGG | SF_FORMAT_VORBIS, 1, 22050, ToneFrames(1, 22050, 22050)),
                    {.plain_size = true}),
         "Ogg data behind an ID3v2 tag ("},
        {"a tag alone", WithId3Tag({}), "only an ID3v2 tag, with no sound data behind it"},
    };
    for (const Case &c : cases)
    {
        SCOPED_TRACE(c.what);
        Reset();
        W_ResetDirectory();
        Wad({{"D_E1M1", c.song}});
        testing::internal::CaptureStderr();
        S_ChangeMusic(1, 1);
        EXPECT_EQ(S_ActiveMusicModule(), nullptr);
        S_StopMusic();
        const std::string err = testing::internal::GetCapturedStderr();
        EXPECT_NE(err.find(std::string("S_ChangeMusic: music lump D_E1M1 (music.wad) plays nothing: ") + c.why),
                  std::string::npos)
            << err;
        EXPECT_EQ(err.find("FluidSynth: \""), std::string::npos) << err;
    }
}

// With debug output each distinct FluidSynth message comes once a song,
// however often FluidSynth repeats it.
TEST_F(MusicOutput, FluidSynthMessagesOnceASong)
{
    StartMusic(FontDir());
    const Kept kept_verbosity{verbosity};
    verbosity = PRINT_DEBUG;
    std::vector<uint8_t> song = MakeNoteBurstSong(1000);
    std::vector<float> chunk(2 * 4096);
    for (int round = 0; round < 2; ++round)
    {
        SCOPED_TRACE(round);
        testing::internal::CaptureStderr();
        ASSERT_NE(music_oal_module.RegisterSong(song.data(), static_cast<int>(song.size())), nullptr);
        stream_fl_module.PlayStream(true);
        for (int i = 0; i < 4; ++i)
        {
            stream_fl_module.FillStream(chunk.data(), 4096);
        }
        music_oal_module.UnRegisterSong(nullptr);
        const std::string err = testing::internal::GetCapturedStderr();
        std::map<std::string, int> lines;
        size_t start = 0;
        for (size_t end = err.find('\n'); end != std::string::npos; start = end + 1, end = err.find('\n', start))
        {
            const std::string line = err.substr(start, end - start);
            if (line.find("FluidSynth: \"") != std::string::npos)
            {
                ++lines[line];
            }
        }
        EXPECT_FALSE(lines.empty()) << err.substr(0, 2000);
        for (const auto &[line, n] : lines)
        {
            EXPECT_EQ(n, 1) << line;
        }
    }
}

} // namespace kvtest
