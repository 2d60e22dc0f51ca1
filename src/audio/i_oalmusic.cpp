// The OpenAL music module: it hands each song to the first stream module
// that can decode it and streams the decoded frames to one OpenAL source
// from a player thread, optionally levelling the loudness to -23 LUFS.  Also
// the choice of the music player from the combined device list, the music
// start-up and the exit function, the module's settings, the reason a song
// was refused, which the front end names, and the one line that names a
// song whose decoder gives up while it plays.
//
// Stopping the player thread always waits for it to end, so nothing it uses
// is closed or freed while it runs.  The thread looks at its flag between
// any two buffers it decodes, and each stream module bounds the work of one
// buffer, so that the wait is short for any song.  A player thread the
// system refuses leaves the song unplayed, and memory that runs out while
// it plays ends it, each told in a line; the game goes on.
//
// The player the user picks in the menu is saved as the configured player
// once it plays: a sound font that loads on its own thread is pending
// until the main loop sees it loaded, and one that fails to load gives way
// as at start-up.  While the game runs every sound font loads on its own
// thread, one of a player standing in too, and nothing here waits for a
// load: a load no longer wanted ends on its own.  A configured player that
// is not in the device list, or one that cannot start, is replaced for
// this run by the player that played before (at start-up the first device
// that starts), and a line names both; the configuration keeps naming the
// configured one, and starting the player in use again (one of its
// options changed) does not change it either.
//
// A player change never reads the song again: the song read last is kept
// with its bytes and handed to the next player, and FluidSynth keeps the
// sound font in use and the one before it loaded (see its module).

#include "audio/i_music.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>
#include <new>
#include <thread>
#include <vector>

#include <AL/al.h>
#include <AL/alc.h>
#include <AL/alext.h>
#include <ebur128.h>

#include "audio/midifile.h"
#include "audio/mus2mid.h"
#include "audio/s_music.h"
#include "core/i_system.h"
#include "core/i_threads.h"
#include "core/m_array.h"
#include "core/m_config.h"
#include "core/m_misc.h"
#include "state/d_state.h"
#include "state/d_gameopts.h"
#include "core/d_ticcmd.h"

int auto_gain = 1;
int fl_gain;
int opl_gain;

const music_module_t *midi_module;

const music_module_t *music_modules[2] = {&music_oal_module, &music_mid_module};

const stream_module_t *oal_stream_modules[5] = {&stream_fl_module, &stream_opl_module, &stream_snd_module,
                                                &stream_xmp_module, &stream_mp3_module};

namespace
{

constexpr int NUM_BUFFERS = 4;
constexpr int BUFFER_FRAMES = 4096;
constexpr float TARGET_LUFS = -23.0f;

char refusal[256];
// The song offered last, as the front end names it, and whether its
// decoder has given up (the player thread reports that once).
char song_name[96];
std::atomic<bool> song_failed;
const stream_module_t *const midi_modules[] = {&stream_fl_module, &stream_opl_module};
const stream_module_t *const stream_modules[] = {&stream_snd_module, &stream_xmp_module, &stream_mp3_module};

struct
{
    ALuint buffers[NUM_BUFFERS];
    ALuint source;
    unsigned char *pcm;
    std::atomic<bool> looping;
    std::atomic<bool> paused;
    std::atomic<float> volume;
    float auto_gain_factor;
    ALenum format;
    int freq;
    int frame_size;
    int channel_count;
    int32_t frames_measured;
} player;

bool music_initialized;
const stream_module_t *active_module;
ebur128_state *ebur_state;
std::atomic<int> player_thread_running;
std::thread player_thread;
const char **oal_devices;
const char **all_devices;

// The MIDI or MUS song read last and the bytes it was read from.
struct
{
    std::vector<uint8_t> bytes;
    std::shared_ptr<midi_file_t> file;
} kept_song;

void SleepMs(void)
{
    timespec ts{0, 1000000};
    clock_nanosleep(CLOCK_MONOTONIC, 0, &ts, nullptr);
}

float DbToFactor(int db)
{
    return std::pow(10.0f, db / 20.0f);
}

void SetSourceGain(void)
{
    alSourcef(player.source, AL_GAIN, player.auto_gain_factor * player.volume.load());
}

void AutoGainStep(const void *frames, int count)
{
    if (!ebur_state)
    {
        return;
    }
    if (player.format == AL_FORMAT_MONO16 || player.format == AL_FORMAT_STEREO16)
    {
        ebur128_add_frames_short(ebur_state, static_cast<const short *>(frames), static_cast<size_t>(count));
    }
    else
    {
        ebur128_add_frames_float(ebur_state, static_cast<const float *>(frames), static_cast<size_t>(count));
    }
    player.frames_measured += count;

    double m = 0.0, s = 0.0, i = 0.0, r = 0.0;
    bool failed = ebur128_loudness_momentary(ebur_state, &m) != EBUR128_SUCCESS;
    failed |= ebur128_loudness_shortterm(ebur_state, &s) != EBUR128_SUCCESS;
    failed |= ebur128_loudness_global(ebur_state, &i) != EBUR128_SUCCESS;
    bool limited = false;
    if (ebur128_relative_threshold(ebur_state, &r) == EBUR128_SUCCESS)
    {
        if (player.frames_measured <= 3 * BUFFER_FRAMES - 1)
        {
            if (!failed && m > -70.0)
            {
                player.auto_gain_factor = std::pow(10.0f, (TARGET_LUFS - static_cast<float>(m)) / 20.0f);
                limited = r > -70.0 && m > r;
            }
        }
        else
        {
            limited = r > -70.0 && m > r && !failed;
        }
    }
    if (limited)
    {
        double peak0 = 0.0, peak1 = 0.0;
        bool ok = ebur128_prev_sample_peak(ebur_state, 0, &peak0) == EBUR128_SUCCESS;
        if (ok && player.channel_count == 2)
        {
            ok = ebur128_prev_sample_peak(ebur_state, 1, &peak1) == EBUR128_SUCCESS;
        }
        if (ok)
        {
            const float l = (0.1f * static_cast<float>(m) + static_cast<float>(s) + static_cast<float>(i)) / 2.1f;
            const float g = std::pow(10.0f, (TARGET_LUFS - l) / 20.0f);
            const float p = static_cast<float>(peak0 > peak1 ? peak0 : peak1);
            if (p >= 0.00001f && p * g < 1.0f)
            {
                player.auto_gain_factor = g;
            }
        }
    }
    SetSourceGain();
}

// Decodes one buffer's worth; 0 when the stream gave nothing.
int Refill(ALuint buffer)
{
    const int frames = active_module->FillStream(player.pcm, BUFFER_FRAMES);
    if (frames > 0)
    {
        if (auto_gain)
        {
            AutoGainStep(player.pcm, frames);
        }
        alBufferData(buffer, player.format, player.pcm, frames * player.frame_size, player.freq);
    }
    return frames;
}

bool Running(void)
{
    return player_thread_running.load() == 1;
}

void PlayBuffers(void)
{
    if (!player.pcm)
    {
        player.pcm = static_cast<unsigned char *>(std::malloc(static_cast<size_t>(BUFFER_FRAMES) * player.frame_size));
        if (!player.pcm)
        {
            throw std::bad_alloc();
        }
    }
    alSourceRewind(player.source);
    alSourcei(player.source, AL_BUFFER, 0);
    active_module->PlayStream(player.looping);

    int filled = 0;
    while (filled < NUM_BUFFERS && Running() && Refill(player.buffers[filled]) > 0)
    {
        ++filled;
    }
    if (alGetError() != AL_NO_ERROR)
    {
        I_Printf(PRINT_ERROR, "StartPlayer: Error buffering for playback.");
    }
    else if (filled > 0)
    {
        alSourceQueueBuffers(player.source, filled, player.buffers);
    }

    while (Running())
    {
        ALint state = 0, processed = 0;
        alGetSourcei(player.source, AL_SOURCE_STATE, &state);
        alGetSourcei(player.source, AL_BUFFERS_PROCESSED, &processed);
        if (alGetError() != AL_NO_ERROR)
        {
            I_Printf(PRINT_ERROR, "UpdatePlayer: Error checking source state");
            break;
        }
        bool failed = false;
        while (processed-- > 0 && Running())
        {
            ALuint buffer = 0;
            alSourceUnqueueBuffers(player.source, 1, &buffer);
            if (Refill(buffer) > 0)
            {
                alSourceQueueBuffers(player.source, 1, &buffer);
            }
            if (alGetError() != AL_NO_ERROR)
            {
                I_Printf(PRINT_ERROR, "UpdatePlayer: Error buffering data");
                failed = true;
                break;
            }
        }
        if (failed || !Running())
        {
            break;
        }
        if (state != AL_PLAYING && state != AL_PAUSED)
        {
            ALint queued = 0;
            alGetSourcei(player.source, AL_BUFFERS_QUEUED, &queued);
            if (queued == 0)
            {
                break;
            }
            if (!player.paused)
            {
                alSourcePlay(player.source);
                if (alGetError() != AL_NO_ERROR)
                {
                    I_Printf(PRINT_ERROR, "UpdatePlayer: Error restarting playback");
                    break;
                }
            }
        }
        SleepMs();
    }
}

// The player thread: memory that runs out (its buffer, or a stream
// module's decoding) ends the song, told in a line.
void PlayerThread(void)
{
    try
    {
        PlayBuffers();
    }
    catch (const std::bad_alloc &)
    {
        I_Printf(PRINT_ERROR, "I_OAL_PlaySong: Out of memory; the song stops.");
    }
    player_thread_running.store(0);
}

// Stops the player thread and waits for it to end; a thread that ended by
// itself is waited for as well.
void JoinPlayer(void)
{
    if (!player_thread.joinable())
    {
        return;
    }
    alSourceStop(player.source);
    player_thread_running.store(0);
    player_thread.join();
    if (alGetError() != AL_NO_ERROR)
    {
        I_Printf(PRINT_ERROR, "I_OAL_StopSong: Error stopping playback.");
    }
}

void ReleaseSong(void)
{
    if (active_module)
    {
        active_module->CloseStream();
    }
    if (ebur_state)
    {
        ebur128_destroy(&ebur_state);
        ebur_state = nullptr;
    }
    std::free(player.pcm);
    player.pcm = nullptr;
}

int CountDevices(const char **list)
{
    return list ? array_size(list) : 0;
}

bool I_OAL_InitMusic(int device)
{
    const int fl_count = CountDevices(stream_fl_module.DeviceList());
    const int opl_count = CountDevices(stream_opl_module.DeviceList());
    if (device >= 0 && device < fl_count)
    {
        return stream_fl_module.InitStream(device);
    }
    if (device >= fl_count && device < fl_count + opl_count)
    {
        return stream_opl_module.InitStream(device - fl_count);
    }
    return false;
}

void I_OAL_ShutdownMusic(void)
{
    // A MIDI player starts on its device whether or not the stream player
    // has a sound device to play through, and stops either way.
    if (music_initialized)
    {
        JoinPlayer();
        ReleaseSong();
    }
    stream_fl_module.ShutdownStream();
    stream_opl_module.ShutdownStream();
}

void I_OAL_SetMusicVolume(int volume)
{
    if (!music_initialized)
    {
        return;
    }
    float gain = volume / 15.0f;
    player.volume = gain;
    if (auto_gain)
    {
        return;
    }
    if (active_module == &stream_opl_module)
    {
        gain *= DbToFactor(opl_gain);
    }
    else if (active_module == &stream_fl_module)
    {
        gain *= DbToFactor(fl_gain);
    }
    player.volume = gain;
    alSourcef(player.source, AL_GAIN, gain);
}

void I_OAL_PauseSong(void *)
{
    if (music_initialized)
    {
        alSourcePause(player.source);
        player.paused = true;
    }
}

void I_OAL_ResumeSong(void *)
{
    if (music_initialized)
    {
        alSourcePlay(player.source);
        player.paused = false;
    }
}

void *I_OAL_RegisterSong(void *data, int len)
{
    if (!music_initialized)
    {
        return nullptr;
    }
    for (const stream_module_t *module : oal_stream_modules)
    {
        int format = 0, freq = 0, frame_size = 0;
        if (!module->OpenStream(data, len, &format, &freq, &frame_size))
        {
            continue;
        }
        active_module = module;
        song_failed = false;
        player.format = format;
        player.freq = freq;
        player.frame_size = frame_size;
        player.channel_count = format == AL_FORMAT_MONO16 || format == AL_FORMAT_MONO_FLOAT32 ? 1 : 2;
        if (ebur_state)
        {
            ebur128_destroy(&ebur_state);
        }
        ebur_state = ebur128_init(static_cast<unsigned>(player.channel_count), static_cast<unsigned long>(freq),
                                  EBUR128_MODE_S | EBUR128_MODE_I | EBUR128_MODE_SAMPLE_PEAK | EBUR128_MODE_HISTOGRAM);
        player.auto_gain_factor = 1.0f;
        player.frames_measured = 0;
        return reinterpret_cast<void *>(1);
    }
    return nullptr;
}

void I_OAL_PlaySong(void *, bool looping)
{
    if (!music_initialized)
    {
        return;
    }
    JoinPlayer(); // a thread that ended by itself is waited for first
    player.looping = looping;
    if (!player.paused)
    {
        alSourcePlay(player.source);
    }
    if (alGetError() != AL_NO_ERROR)
    {
        I_Printf(PRINT_ERROR, "I_OAL_PlaySong: Error starting playback.");
        return;
    }
    player_thread_running.store(1);
    const int refused = I_StartThread(&player_thread, PlayerThread);
    if (refused != 0)
    {
        // No song plays without its player; the next one tries again.
        player_thread_running.store(0);
        alSourceStop(player.source);
        I_Printf(PRINT_ERROR, "I_OAL_PlaySong: No thread for the music (%s); the song does not play.",
                 strerror(refused));
    }
}

void I_OAL_StopSong(void *)
{
    if (music_initialized)
    {
        JoinPlayer();
    }
}

void I_OAL_UnRegisterSong(void *)
{
    if (music_initialized)
    {
        JoinPlayer();
        ReleaseSong();
    }
}

const char **I_OAL_DeviceList(void)
{
    if (oal_devices && array_size(oal_devices) > 0)
    {
        return oal_devices;
    }
    for (const stream_module_t *module : midi_modules)
    {
        const char **list = module->DeviceList();
        for (int i = 0; i < CountDevices(list); ++i)
        {
            array_push(oal_devices, list[i]);
        }
    }
    return oal_devices && array_size(oal_devices) > 0 ? oal_devices : nullptr;
}

midiplayertype_t I_OAL_MidiPlayerType(void)
{
    if (active_module == &stream_fl_module)
    {
        return MIDI_PLAYER_FLUIDSYNTH;
    }
    if (active_module == &stream_opl_module)
    {
        return MIDI_PLAYER_OPL;
    }
    return MIDI_PLAYER_NONE;
}

const char *I_OAL_MusicFormat(void)
{
    return active_module ? active_module->MusicFormat() : "None";
}

const config_row_t oal_music_rows[] = {
    CFG_Bool("auto_gain", &auto_gain, nullptr, 1, SETUP_SCREEN_MUSIC, 0, "Auto Gain"),
    CFG_Num("fl_gain", &fl_gain, nullptr, 0, -20, 20, SETUP_SCREEN_MUSIC, "[FluidSynth] Gain [dB]"),
    CFG_Num("opl_gain", &opl_gain, nullptr, 0, -20, 20, SETUP_SCREEN_MUSIC, "[OPL3 Emulation] Gain [dB]"),
};

// Why a player starts: the user picked it in the menu (it is saved), an
// option of the player in use changed (it starts again, nothing is
// saved), or the program starts with the configured player.
enum class start_reason_t
{
    pick,
    restart,
    start_up,
};

// The last line that named a player standing in for another, so that the
// same pair is named once while the music runs.
std::string named_stand_in;

// Starts device `index` of the combined list on its module; its name, or
// null when the index names no device or the device does not start.
const char *StartDevice(int index)
{
    int base = 0;
    for (const music_module_t *module : music_modules)
    {
        const char **list = module->DeviceList();
        if (!list)
        {
            continue;
        }
        const int count = CountDevices(list);
        if (index >= base && index < base + count)
        {
            if (!module->InitMusic(index - base))
            {
                return nullptr;
            }
            midi_module = module;
            return list[index - base];
        }
        base += count;
    }
    return nullptr;
}

// The index of the configured player in the combined list, or -1.
int ConfiguredDevice(void)
{
    const char **list = I_DeviceList();
    for (int i = 0; midi_player_string && i < CountDevices(list); ++i)
    {
        if (!strcasecmp(list[i], midi_player_string))
        {
            return i;
        }
    }
    return -1;
}

void SetPlayerString(const char *name)
{
    std::free(midi_player_string);
    midi_player_string = M_StringDuplicate(name ? name : "");
}

void NameStandIn(const char *playing, const char *wanted, const char *why)
{
    std::string line = std::string(playing) + " plays the music in place of " + wanted + ", which " + why + ".";
    if (line != named_stand_in)
    {
        named_stand_in = line;
        I_Printf(PRINT_WARNING, "I_SetMidiPlayer: %s", line.c_str());
    }
}

// The player that plays: its index in the combined list, -1 before one
// has started.  A player whose sound font still loads on its own thread
// is the pending one until it plays or gives way: the user's pick (saved
// once it plays), or a player standing in for another (named with it once
// it plays, never saved).
int playing_device = -1;
struct
{
    bool active;
    int device;
    bool save; // the user picked it: saved once it plays
    bool stand_in;
    std::string wanted, why;  // the player it stands in for, and why
    std::vector<int> tried;   // the players of that stand-in that did not start
} pending;

// The player just started waits for its sound font: it is the pending one.
void Pend(int device, bool save, bool stand_in, std::string wanted = {}, std::string why = {},
          std::vector<int> tried = {})
{
    pending = {true, device, save, stand_in, std::move(wanted), std::move(why), std::move(tried)};
}

bool Tried(const std::vector<int> &tried, int device)
{
    return std::find(tried.begin(), tried.end(), device) != tried.end();
}

// Whether the player just started waits for its sound font to load.  A
// load may end on its thread before this looks: one that has failed by
// then waits too, and gives way at the next update as any failed load
// does, rather than counting as a player that plays.
bool StartsLoading(void)
{
    if (midi_module != &music_oal_module)
    {
        return false;
    }
    const fl_font_state_t state = I_FL_FontState();
    return state == FL_FONT_LOADING || state == FL_FONT_FAILED;
}

// Starts the first player that starts of `first` (when not -1) and then
// the whole list in order, all but those `tried`, in place of `wanted`,
// and names it in one line; with none, the game goes on without music.
// While the game runs a sound font loads on its own thread: the player is
// then pending, and named once it plays (when it fails, the next one is
// tried).
void StandIn(int first, std::vector<int> tried, const char *wanted, const char *why)
{
    const char **list = I_DeviceList();
    const int count = CountDevices(list);
    int started = -1;
    for (int i = first >= 0 ? -1 : 0; started < 0 && i < count; ++i)
    {
        const int device = i < 0 ? first : i;
        if (Tried(tried, device) || (i >= 0 && device == first))
        {
            continue;
        }
        if (StartDevice(device))
        {
            started = device;
        }
        else
        {
            tried.push_back(device);
        }
    }
    if (started < 0)
    {
        // No sound font, instrument bank or MIDI port: the game goes on
        // without music rather than stopping.
        I_Printf(PRINT_WARNING, "I_SetMidiPlayer: No music module could be initialized; music is off.");
        nomusicparm = true;
        return;
    }
    midi_player_menu = started;
    const char *in_place_of = wanted && wanted[0] ? wanted : "the configured player";
    if (StartsLoading())
    {
        Pend(started, false, true, in_place_of, why, std::move(tried));
        return;
    }
    playing_device = started;
    NameStandIn(list[started], in_place_of, why);
}

// The pending player plays: it counts as started, a pick is saved, and a
// stand-in is named.
void PendingPlays(void)
{
    playing_device = pending.device;
    if (pending.save)
    {
        SetPlayerString(I_DeviceList()[pending.device]);
    }
    if (pending.stand_in)
    {
        NameStandIn(I_DeviceList()[pending.device], pending.wanted.c_str(), pending.why.c_str());
    }
    pending.active = false;
}

// Starts the player midi_player_menu points at; when it cannot start, the
// player that played before (at start-up the configured player), else the
// first other device that starts, plays in this run and a line names it
// with the player it stands in for.  Only a player that starts as asked,
// on the user's pick or at start-up, is saved, and one whose sound font
// loads on its own thread only once it plays (I_UpdateMidiPlayer).  While
// the game runs no sound font loads on the game's thread, and nothing
// here waits for one that loads.
void SelectPlayer(start_reason_t reason)
{
    if (nomusicparm)
    {
        return;
    }
    const fl_font_state_t state = I_FL_ReportLoads();
    // A pending pick that has come to play counts as started; one still
    // loading or failed is superseded, unless this starts it again with
    // other options: a pick is then still to be saved, and a stand-in
    // still stands in for the player it replaces (it is named with it once
    // it plays, and the players it has tried are not tried again).
    bool save = reason == start_reason_t::pick;
    decltype(pending) stand_in{};
    if (pending.active)
    {
        if (state == FL_FONT_READY)
        {
            PendingPlays();
        }
        else
        {
            const bool again = reason == start_reason_t::restart && pending.device == midi_player_menu;
            save = save || (again && pending.save);
            if (again && pending.stand_in)
            {
                stand_in = std::move(pending);
            }
            pending.active = false;
        }
    }
    if (midi_module)
    {
        midi_module->ShutdownMusic();
        midi_module = nullptr;
    }
    const char **list = I_DeviceList();
    const int count = CountDevices(list);
    const int configured = ConfiguredDevice();
    const bool unsaved = !midi_player_string || !midi_player_string[0];
    // The configured player is absent from this run's list (an add-on's
    // sound font replaces the others, a MIDI port is unplugged).
    const bool absent = reason == start_reason_t::start_up && configured < 0 && !unsaved;
    const int asked = midi_player_menu;
    // A sound font started while the game runs loads on a thread of its
    // own; at start-up one that does not load gives way to the next player.
    fl_load_in_background = reason != start_reason_t::start_up;
    if (const char *name = StartDevice(asked))
    {
        fl_load_in_background = false;
        if (StartsLoading())
        {
            if (stand_in.active)
            {
                pending = std::move(stand_in);
            }
            else
            {
                Pend(asked, save, false);
            }
            return;
        }
        playing_device = asked;
        if (stand_in.active)
        {
            NameStandIn(name, stand_in.wanted.c_str(), stand_in.why.c_str());
        }
        else if (absent)
        {
            NameStandIn(name, midi_player_string, "is not available");
        }
        else if (save || reason == start_reason_t::start_up)
        {
            SetPlayerString(name);
        }
        return;
    }
    if (stand_in.active)
    {
        // The stand-in does not start again: the next one stands in.
        stand_in.tried.push_back(asked);
        StandIn(-1, std::move(stand_in.tried), stand_in.wanted.c_str(), stand_in.why.c_str());
        fl_load_in_background = false;
        return;
    }
    const char *wanted = absent || asked < 0 || asked >= count ? midi_player_string : list[asked];
    const char *why = absent ? "is not available" : "did not start";
    // A device that has just failed is not tried again.
    const int previous = reason == start_reason_t::start_up || playing_device < 0 ? configured : playing_device;
    StandIn(previous, {asked}, wanted, why);
    fl_load_in_background = false;
}

} // namespace

void I_OAL_BindVariables(void)
{
    M_RegisterRows(oal_music_rows);
    stream_fl_module.BindVariables();
    stream_opl_module.BindVariables();
}

float I_OAL_AutoGainFactor(void)
{
    return player.auto_gain_factor;
}

void I_OAL_AutoGainStep(const void *frames, int count)
{
    AutoGainStep(frames, count);
}

bool I_OAL_PlayerRunning(void)
{
    return Running();
}

const music_module_t music_oal_module = {
    I_OAL_InitMusic,   I_OAL_ShutdownMusic, I_OAL_SetMusicVolume, I_OAL_PauseSong,       I_OAL_ResumeSong,
    I_OAL_RegisterSong, I_OAL_PlaySong,     I_OAL_StopSong,       I_OAL_UnRegisterSong,  I_OAL_DeviceList,
    I_OAL_BindVariables, I_OAL_MidiPlayerType, I_OAL_MusicFormat,
};

void I_MusicRefusal(const char *format, ...)
{
    if (refusal[0] != '\0')
    {
        return;
    }
    va_list args;
    va_start(args, format);
    vsnprintf(refusal, sizeof refusal, format, args);
    va_end(args);
}

const char *I_MusicRefusalReason(void)
{
    return refusal;
}

void I_ClearMusicRefusal(void)
{
    refusal[0] = '\0';
}

void I_SetMusicSongName(const char *name)
{
    M_snprintf(song_name, sizeof song_name, "%s", name ? name : "");
}

void I_MusicStreamFailed(const char *format, ...)
{
    if (song_failed.exchange(true))
    {
        return;
    }
    char reason[256];
    va_list args;
    va_start(args, format);
    vsnprintf(reason, sizeof reason, format, args);
    va_end(args);
    I_Printf(PRINT_WARNING, "UpdatePlayer: music lump %s stops: %s", song_name[0] ? song_name : "(unnamed)", reason);
}

std::shared_ptr<midi_file_t> I_LoadMidiSong(const void *data, size_t size)
{
    const auto *bytes = static_cast<const uint8_t *>(data);
    if (kept_song.file && kept_song.bytes.size() == size && !std::memcmp(bytes, kept_song.bytes.data(), size))
    {
        return kept_song.file;
    }
    midi_file_t *file = nullptr;
    if (size > 4 && !std::memcmp(data, "MThd", 4))
    {
        file = MIDI_LoadFile(data, size);
    }
    else if (!mus2mid_memory(data, size, [&file](void *midi, size_t length) { file = MIDI_LoadFile(midi, length); }))
    {
        I_MusicRefusal("damaged MUS data (%s)", mus2mid_error());
        return nullptr;
    }
    if (!file)
    {
        I_MusicRefusal("damaged MIDI data (%s)", MIDI_LoadError());
        return nullptr;
    }
    kept_song.file = std::shared_ptr<midi_file_t>(file, MIDI_FreeFile);
    kept_song.bytes.assign(bytes, bytes + size);
    return kept_song.file;
}

const char **I_DeviceList(void)
{
    if (all_devices && array_size(all_devices) > 0)
    {
        return all_devices;
    }
    for (const music_module_t *module : music_modules)
    {
        const char **list = module->DeviceList();
        for (int i = 0; i < CountDevices(list); ++i)
        {
            array_push(all_devices, list[i]);
        }
    }
    return all_devices;
}

void I_SetMidiPlayer(void)
{
    SelectPlayer(start_reason_t::pick);
}

namespace
{

void UpdatePlayer(void)
{
    const fl_font_state_t state = I_FL_ReportLoads();
    if (!pending.active || nomusicparm)
    {
        return;
    }
    switch (state)
    {
        case FL_FONT_LOADING:
            return;
        case FL_FONT_READY:
            PendingPlays();
            return;
        case FL_FONT_FAILED:
            break;
        case FL_FONT_NONE:
            pending.active = false;
            return;
    }
    // The font did not load: the song starts again on the player that
    // played before (a stand-in that did not load gives way to the next).
    pending.active = false;
    std::vector<int> tried = std::move(pending.tried);
    tried.push_back(pending.device);
    const int first = pending.stand_in ? -1 : playing_device;
    const std::string wanted = pending.stand_in ? pending.wanted : I_DeviceList()[pending.device];
    const std::string why = pending.stand_in ? pending.why : "did not start";
    S_StopMusic();
    if (midi_module)
    {
        midi_module->ShutdownMusic();
        midi_module = nullptr;
    }
    fl_load_in_background = true;
    StandIn(first, std::move(tried), wanted.c_str(), why.c_str());
    fl_load_in_background = false;
    S_RestartMusic();
}

} // namespace

// The sound fonts let go of are freed once the player has done all it
// does in this frame (a stand-in may start a thread).
void I_UpdateMidiPlayer(void)
{
    UpdatePlayer();
    I_FL_StartFrees();
}

void I_RestartMidiPlayer(void)
{
    SelectPlayer(start_reason_t::restart);
}

void I_InitMusic(void)
{
    if (nomusicparm)
    {
        return;
    }
    if (alcGetCurrentContext() && !music_initialized)
    {
        alGetError();
        alGenBuffers(NUM_BUFFERS, player.buffers);
        alGenSources(1, &player.source);
        alSourcef(player.source, AL_MAX_GAIN, 10.0f);
        alSource3f(player.source, AL_POSITION, 0.0f, 0.0f, -1.0f);
        alSourcei(player.source, AL_SOURCE_RELATIVE, AL_TRUE);
        alSourcef(player.source, AL_ROLLOFF_FACTOR, 0.0f);
        if (alIsExtensionPresent("AL_SOFT_direct_channels"))
        {
            alSourcei(player.source, AL_DIRECT_CHANNELS_SOFT, AL_TRUE);
        }
        if (alIsExtensionPresent("AL_SOFT_source_spatialize"))
        {
            alSourcei(player.source, AL_SOURCE_SPATIALIZE_SOFT, AL_FALSE);
        }
        for (const stream_module_t *module : stream_modules)
        {
            module->InitStream(0);
        }
        music_initialized = true;
    }
    I_AtExitPrio(I_ShutdownMusic, true, "I_ShutdownMusic", 1);

    // A configured player that is not in the list is kept in the
    // configuration; the player the menu points at stands in for it.
    const int configured = ConfiguredDevice();
    if (configured >= 0)
    {
        midi_player_menu = configured;
    }
    SelectPlayer(start_reason_t::start_up);
}

void I_ShutdownMusic(void)
{
    // A pick whose sound font has loaded by now has played; one still
    // loading is left to end on its own (the exit does not wait for it).
    const fl_font_state_t state = I_FL_ReportLoads();
    if (pending.active && state == FL_FONT_READY && pending.save)
    {
        SetPlayerString(I_DeviceList()[pending.device]);
    }
    pending.active = false;
    playing_device = -1;
    named_stand_in.clear();
    // The MIDI player stops whether or not a song made it the front end's
    // module: one left running keeps lumps of a directory that may be gone
    // when the music starts again.
    const music_module_t *front = S_ActiveMusicModule();
    if (midi_module && midi_module != front)
    {
        midi_module->ShutdownMusic();
    }
    if (front)
    {
        front->ShutdownMusic();
    }
    midi_module = nullptr;
    if (music_initialized)
    {
        JoinPlayer();
        ReleaseSong();
        for (const stream_module_t *module : stream_modules)
        {
            module->ShutdownStream();
        }
        alGetError();
        alDeleteSources(1, &player.source);
        alDeleteBuffers(NUM_BUFFERS, player.buffers);
        if (alGetError() != AL_NO_ERROR)
        {
            I_Printf(PRINT_ERROR, "I_OAL_ShutdownStream: Failed to delete object IDs.");
        }
        std::memset(player.buffers, 0, sizeof player.buffers);
        player.source = 0;
        player.auto_gain_factor = 1.0f;
        player.paused = false;
        player.looping = false;
        music_initialized = false;
        active_module = nullptr;
    }
    I_FL_FreeSoundFonts();
    kept_song.file.reset();
    kept_song.bytes = {};
}

void I_ResetMusicDeviceLists(void)
{
    array_free(oal_devices);
    array_free(all_devices);
    I_FL_ResetSoundFonts();
}
