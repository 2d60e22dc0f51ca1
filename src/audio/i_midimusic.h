// The native MIDI music module's shared state: the song being played with
// its per-track cursors, the player's timing and state, the channel and
// volume bookkeeping, the output back end the messages go through, and the
// event processors and device reset that turn song events into messages.
// The module (i_midimusic.cpp) and the processors (i_midievent.cpp) share
// these; everything else reaches the module through music_mid_module.
#pragma once

#include <cstdint>
#include <mutex>

#include "audio/midifile.h"

namespace midi_native
{

typedef struct
{
    midi_cursor_t cursor;
    uint32_t elapsed;       // ticks: time of the last fetched event
    uint32_t saved_elapsed; // at the loop point
    int end_of_track;
    int saved_end_of_track;
    int designated;         // channel events are played
    int emidi_program;      // programs come from controller 112
    int emidi_volume;       // volumes come from controller 113
    int emidi_loop_count;   // 0 none, -1 endless, n loops left
} native_track_t;

typedef struct
{
    const uint8_t *data; // borrowed from the music front end
    int size;
    midi_file_t *file;
    native_track_t *tracks;
    uint32_t elapsed;    // ticks: time of the event most recently chosen
    uint32_t loop_start;
    uint32_t num_tracks;
    int looping;
    int loop_start_seen;
    int loop_end_hit;
    int ctrl111_loop;    // one controller 111 and no EMIDI: it marks the loop start
} native_song_t;

enum
{
    MIDI_STATE_STARTUP = 0,
    MIDI_STATE_PLAYING = 1,
    MIDI_STATE_PAUSING = 2,
    MIDI_STATE_WAITING = 3,
    MIDI_STATE_STOPPED = 4,
    MIDI_STATE_PAUSED = 5,
};

extern native_song_t song;
extern int midi_state;
extern uint32_t ticks_per_beat;
extern uint32_t us_per_beat;
extern int64_t start_time;
extern int64_t pause_time;
extern std::mutex music_lock;

// Channel bookkeeping of the processors.
extern int allow_bank_select;
extern float volume_factor;
extern uint16_t master_volume;
extern uint8_t channel_volume[16];
extern int channel_used[16];
extern uint8_t bank_msb[16];
extern uint8_t drum_map[16];

// Where the messages go: the sequencer, or a test's recorder.
typedef struct
{
    bool (*Init)(void);            // opens the output and lists its ports
    void (*Cleanup)(void);         // closes it (the port list stays)
    bool (*OpenDevice)(int index); // connects to the port at index
    void (*SendMessage)(const uint8_t *bytes, unsigned length);
} midi_output_t;

extern const midi_output_t midi_output_seq;
// Makes output the back end, forgetting the ports and devices found so far
// (and that the sequencer could not be opened).
void MID_SetOutput(const midi_output_t *output);
// A port found by the back end's Init.
void MID_AddPort(const char *name, int port, int client);

void SendMessage(const uint8_t *bytes, unsigned length);

// The program clock in microseconds.
int64_t MID_Now(void);
// Timer restart with an offset in microseconds.
void RestartTimer(int64_t offset);
// Loop point and loop restart of all tracks.
void SetLoopPoint(void);
void RestartLoop(void);

// One pass of the player's state machine (the caller holds music_lock);
// true when the player asks to sleep before the next pass.
bool MID_PlayerPass(void);

// Event processors of the compatibility levels.
void ProcessEvent_Vanilla(const midi_event_t *event, native_track_t *track);
void ProcessEvent_Standard(const midi_event_t *event, native_track_t *track);
extern void (*ProcessEvent)(const midi_event_t *event, native_track_t *track);

void ResetDevice(void);
void SendProgramChange(unsigned channel, unsigned program);
void SendVolumeMsg(const midi_event_t *event);
void SendMasterVolumeMsg(unsigned volume);
void SendChannelMsg(const midi_event_t *event);
// Controller message with the channel marked used.
void SendControl(unsigned channel, unsigned number, unsigned value);
// Notes off and sound off on every channel.
void SendNotesSoundOff(void);
// Volume of 100 on every channel (or full master volume).
void RestoreVolumes(void);
// Precise sleep.
void SleepMicroseconds(uint64_t us);

} // namespace midi_native

// Settings of the native MIDI module.
extern int midi_complevel;
extern int midi_reset_type;
extern int midi_reset_delay;
extern int midi_ctf;
extern int midi_sysex_volume;
extern int midi_gain;
