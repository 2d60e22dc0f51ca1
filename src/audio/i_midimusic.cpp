// The native MIDI music module: plays MIDI and MUS songs by sending MIDI
// messages in real time to an output port of the sequencer (a hardware or
// software synthesizer).  It owns the sequencer connection and its port
// list, the player thread with its state machine and timing, the loop
// handling and the module operations of music_mid_module.  What each event
// sends is decided by the processors in i_midievent.cpp.  A player thread
// the system refuses leaves the song unplayed, and memory that runs out
// while it plays ends it, each told in a line; the game goes on.
#include "audio/i_midimusic.h"

#include <alsa/asoundlib.h>
#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <new>
#include <thread>
#include <vector>

#include <SDL2/SDL.h>

#include "audio/i_music.h"
#include "audio/mus2mid.h"
#include "core/i_system.h"
#include "core/i_threads.h"
#include "core/i_timer.h"
#include "core/m_array.h"
#include "core/m_config.h"
#include "core/m_memio.h"
#include "core/m_misc.h"

// The initial values of these six settings equal the defaults given in mid_rows, so a change to
// one belongs in both places.
int midi_complevel = 1;
int midi_reset_type = 1;
int midi_reset_delay = -1;
int midi_ctf = 1;
int midi_sysex_volume;
int midi_gain;

namespace midi_native
{

native_song_t song;
int midi_state;
uint32_t ticks_per_beat;
// 500000 microseconds per beat is the standard MIDI default of 120 beats per minute, in force
// until the song sets a tempo.
uint32_t us_per_beat = 500000;
int64_t start_time;
int64_t pause_time;
// The player thread holds this for one pass and releases it before sleeping; pause, resume and
// volume changes take it too, so their state changes and messages fall between passes.
std::mutex music_lock;

int allow_bank_select;
float volume_factor;
uint16_t master_volume;
// Holds the song's volume before volume_factor is applied, so that a later change of the music
// volume can rescale it without accumulating rounding.
uint8_t channel_volume[16];
int channel_used[16];
uint8_t bank_msb[16];
uint8_t drum_map[16];
void (*ProcessEvent)(const midi_event_t *event, native_track_t *track) = ProcessEvent_Standard;

namespace
{

int music_initialized;
const char *music_format = "Unknown";
int old_state;
// Stays 1 from I_MID_PlaySong until I_MID_StopSong, even after the song has ended or the thread
// has given up, so it tells that a thread must be joined rather than that notes are sounding.
std::atomic<int> player_thread_running;
std::thread player_thread_handle;

// The event waiting for its time.
const midi_event_t *waiting_event;
// Points into song.tracks, so FreeSong must not run while a player thread could still process the
// waiting event.
native_track_t *waiting_track;

// The index of an entry in ports is also the device number: GetDevices pushes the names in the
// same order, and SeqOpenDevice looks the address up by that index.
typedef struct
{
    char *name;
    int port;
    int client;
} port_t;

std::vector<port_t> ports;
const char **midi_devices; // growable array, built once
const midi_output_t *output = &midi_output_seq;

// The sequencer.
snd_seq_t *seq;
int vport = -1;
snd_seq_port_subscribe_t *subscription;
snd_midi_event_t *coder;
size_t buffer_size;

// Set once the sequencer could not be opened was said: the device list is
// asked for again and again, and the reason does not change.
bool seq_failure_said;

// The sequencer library's own error lines name its source files; the one
// line of SeqInit says what matters.
void QuietAlsaError(const char *, int, const char *, int, const char *, ...)
{
}

// May be called repeatedly: GetDevices opens the sequencer for the list and I_MID_InitMusic calls
// again before connecting, which then returns at once. On failure seq is null again, so a later
// call makes a new attempt.
bool SeqInit(void)
{
    if (seq)
    {
        return true;
    }
    snd_lib_error_set_handler(QuietAlsaError);
    const int r = snd_seq_open(&seq, "default", SND_SEQ_OPEN_OUTPUT, 0);
    snd_lib_error_set_handler(nullptr);
    if (r < 0)
    {
        if (!seq_failure_said)
        {
            I_Printf(PRINT_ERROR, "Init: %s; the native MIDI devices are unavailable.", snd_strerror(r));
            seq_failure_said = true;
        }
        seq = nullptr;
        return false;
    }
    // The ports are listed once: the device list refers to them.
    if (ports.empty())
    {
        snd_seq_client_info_t *cinfo;
        snd_seq_port_info_t *pinfo;
        snd_seq_client_info_alloca(&cinfo);
        snd_seq_port_info_alloca(&pinfo);
        // The queries return the next client or port after the given number, so -1 makes them
        // start with the first one.
        snd_seq_client_info_set_client(cinfo, -1);
        while (snd_seq_query_next_client(seq, cinfo) >= 0)
        {
            const int client = snd_seq_client_info_get_client(cinfo);
            if (client == SND_SEQ_CLIENT_SYSTEM)
            {
                continue;
            }
            snd_seq_port_info_set_client(pinfo, client);
            snd_seq_port_info_set_port(pinfo, -1);
            while (snd_seq_query_next_port(seq, pinfo) >= 0)
            {
                // Messages reach the device through a subscription, so a port that does not accept
                // write subscriptions is left out of the list.
                if (!(snd_seq_port_info_get_capability(pinfo) & SND_SEQ_PORT_CAP_SUBS_WRITE))
                {
                    continue;
                }
                MID_AddPort(snd_seq_port_info_get_name(pinfo), snd_seq_port_info_get_port(pinfo), client);
            }
        }
    }
    // The encoder starts with room for 32 bytes; buffer_size mirrors that room so that
    // SeqSendMessage knows when to enlarge it.
    snd_midi_event_new(32, &coder);
    buffer_size = 32;
    snd_midi_event_init(coder);
    return true;
}

// Also cleans up after a SeqOpenDevice that failed halfway, which is why each resource is tested
// by itself. The subscription and the port go before the handle they were made with is closed, and
// the cleared fields let SeqInit start anew.
void SeqCleanup(void)
{
    if (!seq)
    {
        return;
    }
    if (subscription)
    {
        snd_seq_unsubscribe_port(seq, subscription);
        snd_seq_port_subscribe_free(subscription);
        subscription = nullptr;
    }
    if (vport >= 0)
    {
        snd_seq_delete_simple_port(seq, vport);
        vport = -1;
    }
    if (coder)
    {
        snd_midi_event_free(coder);
        coder = nullptr;
    }
    snd_seq_close(seq);
    seq = nullptr;
}

// Creates a port of its own and subscribes the chosen device to it. Each step runs only if r shows
// that the one before succeeded, and one failure closes the whole sequencer, so SeqInit has to run
// again before another attempt. The index must be valid; I_MID_InitMusic checks it.
bool SeqOpenDevice(int index)
{
    int r = snd_seq_create_simple_port(seq, nullptr,
                                       SND_SEQ_PORT_CAP_READ | SND_SEQ_PORT_CAP_WRITE | SND_SEQ_PORT_CAP_SUBS_READ,
                                       SND_SEQ_PORT_TYPE_MIDI_GENERIC | SND_SEQ_PORT_TYPE_APPLICATION);
    if (r >= 0)
    {
        vport = r;
        r = snd_seq_port_subscribe_malloc(&subscription);
    }
    if (r >= 0)
    {
        snd_seq_addr_t sender, dest;
        sender.client = static_cast<unsigned char>(snd_seq_client_id(seq));
        sender.port = static_cast<unsigned char>(vport);
        dest.client = static_cast<unsigned char>(ports[index].client);
        dest.port = static_cast<unsigned char>(ports[index].port);
        snd_seq_port_subscribe_set_sender(subscription, &sender);
        snd_seq_port_subscribe_set_dest(subscription, &dest);
        snd_seq_port_subscribe_set_time_update(subscription, 1);
        snd_seq_port_subscribe_set_time_real(subscription, 1);
        r = snd_seq_subscribe_port(seq, subscription);
    }
    if (r < 0)
    {
        I_Printf(PRINT_ERROR, "MIDI_OpenDevice: %s", snd_strerror(r));
        SeqCleanup();
        return false;
    }
    return true;
}

// Feeds the bytes to the encoder until it reports a complete event, then sends that event and
// stops. One call therefore carries one message, which must begin with its status byte because the
// encoder is reset first. Without an open sequencer the message is dropped.
void SeqSendMessage(const uint8_t *bytes, unsigned length)
{
    if (!seq || !coder)
    {
        return;
    }
    if (length > buffer_size)
    {
        // The loop below sends just the first completed event, so the encoder needs room for the
        // entire message; a long SysEx message would otherwise be cut into several events.
        snd_midi_event_resize_buffer(coder, length);
        buffer_size = length;
    }
    // A message never continues the previous one.
    snd_midi_event_reset_encode(coder);
    snd_seq_event_t ev;
    snd_seq_ev_clear(&ev);
    for (unsigned i = 0; i < length; ++i)
    {
        if (snd_midi_event_encode_byte(coder, bytes[i], &ev) == 1)
        {
            // Direct delivery bypasses the sequencer's queues: the message leaves at once, and the
            // timing rests entirely with the player thread. The subscribers addressed here include
            // the device connected by SeqOpenDevice.
            snd_seq_ev_set_direct(&ev);
            snd_seq_ev_set_source(&ev, vport);
            snd_seq_ev_set_subs(&ev);
            const int r = snd_seq_event_output_direct(seq, &ev);
            if (r < 0)
            {
                I_Printf(PRINT_ERROR, "SendMessage: %s", snd_strerror(r));
                return;
            }
            break;
        }
    }
    snd_seq_drain_output(seq);
}

// Builds the list on the first call that finds ports. While none are found the list stays empty
// and each call asks the back end again.
void GetDevices(void)
{
    if (array_size(midi_devices) > 0)
    {
        return;
    }
    output->Init();
    if (ports.empty())
    {
        return;
    }
    for (const port_t &p : ports)
    {
        // The list borrows the name from ports, so both have to be discarded together, as
        // MID_SetOutput does.
        array_push(midi_devices, static_cast<const char *>(p.name));
    }
}

int DeviceCount(void)
{
    return array_size(midi_devices);
}

// Clearing the pointers makes a repeated call harmless. I_MID_PlaySong also calls this for a newly
// registered song, for which nothing has been loaded yet.
void FreeSong(void)
{
    std::free(song.tracks);
    MIDI_FreeFile(song.file);
    song.tracks = nullptr;
    song.file = nullptr;
}

// Time of a song position under the current tempo, in microseconds.
int64_t PositionTime(uint32_t ticks)
{
    if (ticks_per_beat == 0)
    {
        return 0;
    }
    // The product is formed in 64 bits because it soon exceeds 32. At 480 ticks per beat and
    // 500000 microseconds per beat, tick 960 gives 1000000 microseconds. The whole position is
    // measured with the current tempo, so start_time has to be rebased through RestartTimer
    // whenever us_per_beat changes.
    return static_cast<int64_t>(static_cast<uint64_t>(ticks) * us_per_beat / ticks_per_beat);
}

// Parses song.data into song.file, converting MUS to MIDI in memory first. On failure no file is
// left behind and the caller gets false.
bool LoadSong(void)
{
    if (song.size > 4 && !std::memcmp(song.data, "MThd", 4))
    {
        song.file = MIDI_LoadFile(song.data, static_cast<size_t>(song.size));
    }
    else
    {
        mem_stream_t *in = mem_fopen_read(song.data, static_cast<size_t>(song.size));
        mem_stream_t *out = mem_fopen_write(1024);
        if (mus2mid(in, out) == 0)
        {
            void *buf;
            size_t len;
            // The buffer belongs to the out stream, so it is parsed before the streams are closed.
            mem_get_buf(out, &buf, &len);
            song.file = MIDI_LoadFile(buf, len);
        }
        mem_fclose(in);
        mem_fclose(out);
    }
    if (!song.file)
    {
        return false;
    }
    const uint16_t division = MIDI_TimeDivision(song.file);
    if (division & 0x8000)
    {
        const int fps = -static_cast<int8_t>(division >> 8);
        ticks_per_beat = static_cast<uint32_t>(fps * (division & 0xFF));
    }
    else
    {
        ticks_per_beat = division;
    }
    // Without ticks there is no timing: such a file is not played.
    if (ticks_per_beat == 0)
    {
        FreeSong();
        return false;
    }
    return true;
}

// Reads the EMIDI controllers in the first beat of a track to decide whether its channel events
// are played and where its programs and volumes come from. An event exactly one beat in, such as
// tick 480 at 480 ticks per beat, already ends the scan.
void EmidiScan(native_track_t *track)
{
    bool seen_designation = false;
    uint32_t time = 0;
    for (;;)
    {
        const midi_event_t *e = MIDI_NextEvent(&track->cursor);
        if (!e)
        {
            break;
        }
        time += e->delta_time;
        if (time >= ticks_per_beat)
        {
            break;
        }
        if (e->event_type != MIDI_EVENT_CONTROLLER)
        {
            continue;
        }
        const unsigned value = e->data.channel.param2 & 0x7F;
        switch (e->data.channel.param1 & 0x7F)
        {
            case 110:
                if (value == 0 || value == 127)
                {
                    track->designated = 1;
                }
                else if (!seen_designation)
                {
                    // Another value excludes the track only if it is the first controller 110
                    // seen. Values 1 then 0 end up designated, and so do 0 then 1, so one matching
                    // value is enough.
                    track->designated = 0;
                }
                seen_designation = true;
                break;
            case 111:
                if (value == 0 || value == 127)
                {
                    track->designated = 0;
                }
                break;
            case 112:
                track->emidi_program = 1;
                break;
            case 113:
                track->emidi_volume = 1;
                break;
            default:
                break;
        }
    }
    // The scan moved the same cursor that playback uses; without the rewind the first beat's
    // events would be skipped.
    track->cursor.position = 0;
    track->cursor.loop_position = 0;
}

// Runs on the player thread as the first pass of a song. If loading fails the state becomes
// stopped, and the thread goes on sleeping until I_MID_StopSong joins it.
void StartSong(void)
{
    us_per_beat = 500000;
    song.elapsed = 0;
    song.loop_start = 0;
    song.loop_start_seen = 0;
    song.loop_end_hit = 0;
    if (!LoadSong())
    {
        I_Printf(PRINT_ERROR, "I_MID_RegisterSong: Failed to load MID.");
        midi_state = MIDI_STATE_STOPPED;
        return;
    }
    song.num_tracks = song.file->num_tracks;
    // At least one element is requested, because calloc may return null for a size of zero.
    const size_t count = song.num_tracks ? song.num_tracks : 1;
    song.tracks = static_cast<native_track_t *>(std::calloc(count, sizeof(native_track_t)));
    for (uint32_t i = 0; i < song.num_tracks; ++i)
    {
        // Tracks are played unless the EMIDI scan says otherwise. The other fields start at zero
        // from calloc, so a loop restart without a saved loop point goes back to the beginning.
        song.tracks[i].designated = 1;
        song.tracks[i].cursor.track = &song.file->tracks[i];
    }
    // A lone controller 111 marks a loop start here. The scan is then skipped, since it would take
    // a 111 with value 0 or 127 as an order to exclude the track.
    song.ctrl111_loop = song.file->loop_controller_count == 1 && song.file->emidi_controller_count == 0;
    if (!song.ctrl111_loop)
    {
        for (uint32_t i = 0; i < song.num_tracks; ++i)
        {
            EmidiScan(&song.tracks[i]);
        }
    }
    ResetDevice();
    midi_state = MIDI_STATE_PLAYING;
    // The clock starts after the device reset, so the time the reset takes does not count as song
    // time and the first events are not late.
    RestartTimer(0);
}

// Called when every track has ended. A loop marked in the song takes precedence over the looping
// flag and applies even without it; otherwise a looping song starts over from tick 0.
void SongEnd(void)
{
    // A song that ends at tick 0 has no length. Looping it would keep the player thread busy
    // without ever sleeping.
    if (song.elapsed == 0)
    {
        midi_state = MIDI_STATE_STOPPED;
    }
    else if (song.loop_end_hit || song.ctrl111_loop)
    {
        song.loop_end_hit = 0;
        RestartLoop();
    }
    else if (song.looping)
    {
        for (unsigned c = 0; c < 16; ++c)
        {
            if (!channel_used[c])
            {
                continue;
            }
            const uint8_t reset[3] = {static_cast<uint8_t>(0xB0 | c), 121, 0};
            SendMessage(reset, 3);
            unsigned value = 100;
            if (!midi_sysex_volume)
            {
                // Without SysEx volume the music volume is worked into each channel volume: a
                // factor of 0.5 sends 50. With it the plain 100 is sent.
                value = std::min(127u, static_cast<unsigned>(std::lround(100.0f * volume_factor)));
            }
            const uint8_t volume[3] = {static_cast<uint8_t>(0xB0 | c), 7, static_cast<uint8_t>(value)};
            SendMessage(volume, 3);
            // The unscaled value is stored, because I_MID_SetMusicVolume multiplies it by the
            // factor again.
            channel_volume[c] = 100;
            channel_used[c] = 0;
        }
        for (uint32_t i = 0; i < song.num_tracks; ++i)
        {
            // Only the positions and counters are reset; designated, emidi_program and
            // emidi_volume keep what the scan found, as it is not run again.
            native_track_t *t = &song.tracks[i];
            t->cursor.position = 0;
            t->cursor.loop_position = 0;
            t->elapsed = 0;
            t->end_of_track = 0;
            t->emidi_loop_count = 0;
        }
        song.elapsed = 0;
        RestartTimer(0);
    }
    else
    {
        midi_state = MIDI_STATE_STOPPED;
    }
}

// Merges the tracks by taking the one whose next event is earliest. Each pass handles at most one
// event: it is sent at once, left for the waiting state, or found missing, which ends the track
// and leaves the choice to the next pass.
void ChooseNextEvent(void)
{
    native_track_t *winner = nullptr;
    uint32_t best = 0;
    for (uint32_t i = 0; i < song.num_tracks; ++i)
    {
        native_track_t *t = &song.tracks[i];
        if (t->end_of_track)
        {
            continue;
        }
        const uint32_t candidate = t->elapsed + MIDI_NextDelta(&t->cursor);
        // The strict comparison gives ties to the lower track number. With track 0 at 480 and a
        // delta of 240, and track 1 at 600 with a delta of 0, the candidates are 720 and 600, so
        // track 1 wins.
        if (!winner || candidate < best)
        {
            winner = t;
            best = candidate;
        }
    }
    if (!winner)
    {
        SongEnd();
        return;
    }
    const uint32_t previous = song.elapsed;
    winner->elapsed = best;
    song.elapsed = best;
    const midi_event_t *event = MIDI_NextEvent(&winner->cursor);
    if (!event)
    {
        winner->end_of_track = 1;
        return;
    }
    const midi_event_t *further = nullptr;
    {
        // The look ahead uses a copy, so the track's own cursor stays on the event to be played
        // next.
        midi_cursor_t peek = winner->cursor;
        further = MIDI_NextEvent(&peek);
    }
    if (song.loop_end_hit && further && further->delta_time != 0)
    {
        song.loop_end_hit = 0;
        RestartLoop();
        return;
    }
    // An event at the same tick as the last one needs no timer, so the notes of a chord go out in
    // consecutive passes without a sleep.
    if (best == previous)
    {
        ProcessEvent(event, winner);
        return;
    }
    waiting_event = event;
    waiting_track = winner;
    midi_state = MIDI_STATE_WAITING;
}

// Repeats MID_PlayerPass until the flag is lowered. The sleep comes before the lock is taken, so
// pause, resume and volume calls can get in while the player is idle.
void PlayerThread(void)
{
    SDL_SetThreadPriority(SDL_THREAD_PRIORITY_TIME_CRITICAL);
    bool sleep = false;
    // Memory that runs out while the song is read ends the song (its
    // flag stays up: the stop joins the thread as ever).
    try
    {
        while (player_thread_running.load())
        {
            if (sleep)
            {
                SleepMicroseconds(500);
            }
            std::lock_guard<std::mutex> guard(music_lock);
            sleep = MID_PlayerPass();
        }
    }
    catch (const std::bad_alloc &)
    {
        I_Printf(PRINT_ERROR, "I_MID_PlaySong: Out of memory; the song stops.");
    }
}

bool I_MID_InitMusic(int device)
{
    GetDevices();
    if (DeviceCount() == 0)
    {
        I_Printf(PRINT_ERROR, "I_MID_InitMusic: No devices found.");
        return false;
    }
    if (device < 0 || device >= DeviceCount())
    {
        return false;
    }
    if (!output->Init() || !output->OpenDevice(device))
    {
        return false;
    }
    // The processor and the bank select rule are chosen here, so a changed midi_complevel takes
    // effect at the next initialization. Level 1 forbids bank selects only with the GM reset (type
    // 1).
    switch (midi_complevel)
    {
        case 0:
            ProcessEvent = ProcessEvent_Vanilla;
            allow_bank_select = 0;
            break;
        case 1:
            ProcessEvent = ProcessEvent_Standard;
            allow_bank_select = midi_reset_type != 1;
            break;
        default:
            ProcessEvent = ProcessEvent_Standard;
            allow_bank_select = 1;
            break;
    }
    music_initialized = 1;
    I_Printf(PRINT_INFO, "MIDI Init: Using '%s'.", midi_devices[device]);
    return true;
}

void I_MID_StopSong(void *);
void I_MID_UnRegisterSong(void *);

// The order matters: the player is joined before the song is freed, and the device is reset while
// the output is still open.
void I_MID_ShutdownMusic(void)
{
    if (!music_initialized)
    {
        return;
    }
    I_MID_StopSong(nullptr);
    I_MID_UnRegisterSong(nullptr);
    ResetDevice();
    output->Cleanup();
    music_initialized = 0;
}

void I_MID_SetMusicVolume(int volume)
{
    // The volume runs to 15 and the gain is in decibels, with 40 per factor of ten. Volume 15 and
    // gain -20 give about 0.316, so a channel volume of 100 is sent as 32.
    const float factor =
        static_cast<float>(volume) / 15.0f * std::pow(10.0f, static_cast<float>(midi_gain) / 40.0f);
    // Without a player only the factor is stored; no other thread reads it then, so no lock is
    // needed.
    if (!player_thread_running.load())
    {
        volume_factor = factor;
        return;
    }
    std::lock_guard<std::mutex> guard(music_lock);
    volume_factor = factor;
    if (midi_sysex_volume)
    {
        SendMasterVolumeMsg(master_volume);
        return;
    }
    for (unsigned c = 0; c < 16; ++c)
    {
        const unsigned value = std::min(127u, static_cast<unsigned>(std::lround(channel_volume[c] * volume_factor)));
        const uint8_t msg[3] = {static_cast<uint8_t>(0xB0 | c), 7, static_cast<uint8_t>(value)};
        SendMessage(msg, 3);
    }
}

// Only requests the pause; the next player pass silences the notes and records the time. old_state
// remembers what to continue with.
void I_MID_PauseSong(void *)
{
    if (!music_initialized)
    {
        return;
    }
    std::lock_guard<std::mutex> guard(music_lock);
    old_state = midi_state;
    midi_state = MIDI_STATE_PAUSING;
}

void I_MID_ResumeSong(void *)
{
    if (!music_initialized)
    {
        return;
    }
    std::lock_guard<std::mutex> guard(music_lock);
    if (midi_state != MIDI_STATE_PAUSED)
    {
        return;
    }
    // pause_time is set at this point, so this moves start_time forward by the length of the pause
    // instead of starting from zero. An event that was waiting keeps its remaining time.
    RestartTimer(0);
    midi_state = old_state;
}

void *I_MID_RegisterSong(void *data, int size)
{
    if (!music_initialized || !data || size < 5)
    {
        return nullptr;
    }
    const uint8_t *bytes = static_cast<const uint8_t *>(data);
    if (!std::memcmp(bytes, "MThd", 4))
    {
        music_format = "MIDI (Native)";
    }
    else if (!std::memcmp(bytes, "MUS\x1a", 4))
    {
        music_format = "MUS (Native)";
    }
    else
    {
        return nullptr;
    }
    // Read here, on the game's thread, so that damaged data is refused with
    // its reason; the player thread reads it again when the song starts.
    if (!I_LoadMidiSong(bytes, static_cast<size_t>(size)))
    {
        return nullptr;
    }
    // The data is borrowed, not copied: it must stay valid until the song is unregistered, because
    // every start of the song parses it again.
    song.data = bytes;
    song.size = size;
    return &song;
}

void I_MID_PlaySong(void *, bool looping)
{
    if (!music_initialized || player_thread_running.load())
    {
        return;
    }
    // A song played again is loaded anew.
    FreeSong();
    song.looping = looping;
    midi_state = MIDI_STATE_STARTUP;
    // A song stopped while paused leaves pause_time set, and RestartTimer would then shift the old
    // start time instead of setting a new one.
    pause_time = 0;
    // The flag goes up before the thread starts, since PlayerThread tests it first and would
    // return at once if it were still 0.
    player_thread_running.store(1);
    const int refused = I_StartThread(&player_thread_handle, PlayerThread);
    if (refused != 0)
    {
        // No song plays without its player; the next one tries again.
        player_thread_running.store(0);
        I_Printf(PRINT_ERROR, "I_MID_PlaySong: No thread for the music (%s); the song does not play.",
                 strerror(refused));
    }
}

// The caller must not hold music_lock: the player may need it to finish its pass, and the join
// would then wait forever.
void I_MID_StopSong(void *)
{
    if (!music_initialized || !player_thread_running.load())
    {
        return;
    }
    player_thread_running.store(0);
    if (player_thread_handle.joinable())
    {
        player_thread_handle.join();
    }
    // Sent after the join, so the player cannot start another note behind the silencing messages.
    SendNotesSoundOff();
}

void I_MID_UnRegisterSong(void *)
{
    if (!music_initialized)
    {
        return;
    }
    FreeSong();
    song = native_song_t{};
}

const char **I_MID_DeviceList(void)
{
    GetDevices();
    return midi_devices;
}

midiplayertype_t I_MID_MidiPlayerType(void)
{
    return MIDI_PLAYER_NATIVE;
}

const char *I_MID_MusicFormat(void)
{
    return music_format;
}

const config_row_t mid_rows[] = {
    CFG_Num("midi_complevel", &midi_complevel, nullptr, 1, 0, 2, SETUP_SCREEN_NONE, "[Native MIDI] Compatibility level (0 = Vanilla; 1 = Standard; 2 = Full)"),
    CFG_Num("midi_reset_type", &midi_reset_type, nullptr, 1, 0, 3, SETUP_SCREEN_NONE, "[Native MIDI] Reset type (0 = No SysEx; 1 = GM; 2 = GS; 3 = XG)"),
    CFG_Num("midi_reset_delay", &midi_reset_delay, nullptr, -1, -1, 2000, SETUP_SCREEN_NONE, "[Native MIDI] Delay after reset (-1 = Auto; 0 = None; 1-2000 = Milliseconds)"),
    CFG_Bool("midi_ctf", &midi_ctf, nullptr, 1, SETUP_SCREEN_NONE, 0, "[Native MIDI] Fix invalid instruments by emulating SC-55 capital tone fallback"),
    CFG_Bool("midi_sysex_volume", &midi_sysex_volume, nullptr, 0, SETUP_SCREEN_NONE, 0, "[Native MIDI] Use SysEx messages to control volume"),
    CFG_Num("midi_gain", &midi_gain, nullptr, 0, -20, 0, SETUP_SCREEN_NONE, "[Native MIDI] Gain [dB]"),
};

} // namespace

const midi_output_t midi_output_seq = {SeqInit, SeqCleanup, SeqOpenDevice, SeqSendMessage};

// Releases the names in ports together with the device list that points to them. The next
// GetDevices call then fills both from the new back end; null selects the sequencer.
void MID_SetOutput(const midi_output_t *out)
{
    for (port_t &p : ports)
    {
        std::free(p.name);
    }
    ports.clear();
    array_free(midi_devices);
    seq_failure_said = false;
    output = out ? out : &midi_output_seq;
}

void MID_AddPort(const char *name, int port, int client)
{
    // The name is copied because SeqInit passes one held in a port info on its stack, which is
    // gone when it returns. MID_SetOutput frees the copy.
    ports.push_back({M_StringDuplicate(name), port, client});
}

void SendMessage(const uint8_t *bytes, unsigned length)
{
    output->SendMessage(bytes, length);
}

int64_t MID_Now(void)
{
    I_GetTimeMS(); // sets the base and the frequency at the first reading
    const uint64_t counts = I_PerformanceCounter() - basecounter;
    // Whole seconds and the remainder are converted separately, so the multiplication does not
    // overflow after long running. At 1000000000 counts per second, 2500000000 counts give 2000000
    // + 500000 microseconds.
    const uint64_t us = counts / basefreq * 1000000 + counts % basefreq * 1000000 / basefreq;
    return static_cast<int64_t>(us);
}

void RestartTimer(int64_t offset)
{
    const int64_t now = MID_Now();
    if (pause_time)
    {
        // After a pause the offset is ignored and the start moves by the time lost. With a start
        // of 1000000, a pause at 5000000 and a resume at 8000000, the start becomes 4000000, and
        // the song is 4000000 microseconds in, as before.
        start_time += now - pause_time;
        pause_time = 0;
    }
    else
    {
        // An offset of PositionTime(x) places tick x at the present moment.
        start_time = now - offset;
    }
}

// Saves the position, time and end flag of every track together, since RestartLoop has to bring
// them back as one consistent moment of the song.
void SetLoopPoint(void)
{
    for (uint32_t i = 0; i < song.num_tracks; ++i)
    {
        native_track_t *t = &song.tracks[i];
        t->cursor.loop_position = t->cursor.position;
        t->saved_elapsed = t->elapsed;
        t->saved_end_of_track = t->end_of_track;
    }
    song.loop_start = song.elapsed;
}

void RestartLoop(void)
{
    for (uint32_t i = 0; i < song.num_tracks; ++i)
    {
        native_track_t *t = &song.tracks[i];
        t->cursor.position = t->cursor.loop_position;
        t->elapsed = t->saved_elapsed;
        t->end_of_track = t->saved_end_of_track;
    }
    song.elapsed = song.loop_start;
    // The loop start may have been reached under another tempo, so its time is computed afresh
    // with the current one; the next event is then due its own delta later.
    RestartTimer(PositionTime(song.loop_start));
}

void SendNotesSoundOff(void)
{
    for (unsigned c = 0; c < 16; ++c)
    {
        const uint8_t off[3] = {static_cast<uint8_t>(0xB0 | c), 123, 0};
        // Controller 120 follows 123 because notes held by the sustain pedal or still fading can
        // outlast an all notes off.
        const uint8_t sound_off[3] = {static_cast<uint8_t>(0xB0 | c), 120, 0};
        SendMessage(off, 3);
        SendMessage(sound_off, 3);
    }
}

// Sleeps until an absolute time, so a sleep interrupted by a signal resumes towards the same
// deadline and does not grow longer. With 999800000 nanoseconds on the clock, 500 microseconds
// carry into the next second and leave 300000.
void SleepMicroseconds(uint64_t us)
{
    timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    const uint64_t ns = static_cast<uint64_t>(ts.tv_nsec) + us * 1000;
    ts.tv_sec += static_cast<time_t>(ns / 1000000000);
    ts.tv_nsec = static_cast<long>(ns % 1000000000);
    while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &ts, nullptr) == EINTR)
    {
    }
}

bool MID_PlayerPass(void)
{
    switch (midi_state)
    {
        case MIDI_STATE_STARTUP:
            StartSong();
            return false;
        case MIDI_STATE_PLAYING:
            ChooseNextEvent();
            return false;
        case MIDI_STATE_PAUSING:
            SendNotesSoundOff();
            pause_time = MID_Now();
            midi_state = MIDI_STATE_PAUSED;
            return false;
        case MIDI_STATE_WAITING:
        {
            const int64_t due = PositionTime(song.elapsed) + start_time - MID_Now();
            // The thread sleeps 500 microseconds at a time while more than a millisecond remains,
            // so an event goes out up to a millisecond early rather than a sleep too late.
            if (due > 1000)
            {
                return true;
            }
            // The state is set before the event is processed, so that a change of state made by
            // the processor would not be overwritten.
            midi_state = MIDI_STATE_PLAYING;
            ProcessEvent(waiting_event, waiting_track);
            return false;
        }
        // Stopped and paused songs have nothing to do, so the thread sleeps between passes until
        // the state or the running flag changes.
        default:
            return true;
    }
}

} // namespace midi_native

using namespace midi_native;

const music_module_t music_mid_module = {
    I_MID_InitMusic,  I_MID_ShutdownMusic,   I_MID_SetMusicVolume, I_MID_PauseSong,
    I_MID_ResumeSong, I_MID_RegisterSong,    I_MID_PlaySong,       I_MID_StopSong,
    I_MID_UnRegisterSong, I_MID_DeviceList,  I_MID_BindVariables,  I_MID_MidiPlayerType,
    I_MID_MusicFormat,
};

void I_MID_BindVariables(void)
{
    M_RegisterRows(mid_rows);
}
