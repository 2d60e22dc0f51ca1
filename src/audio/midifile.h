// Standard MIDI File reader: turns a type 0 or type 1 file held in memory
// into per-track event lists that the MIDI players walk.  The reader owns
// every buffer of the result (nothing points into the caller's data) and
// classifies SysEx messages, so that the players need not parse them again.
#pragma once

#include <cstddef>
#include <cstdint>

typedef enum : uint32_t
{
    MIDI_EVENT_NOTE_OFF = 0x80,
    MIDI_EVENT_NOTE_ON = 0x90,
    MIDI_EVENT_AFTERTOUCH = 0xA0,
    MIDI_EVENT_CONTROLLER = 0xB0,
    MIDI_EVENT_PROGRAM_CHANGE = 0xC0,
    MIDI_EVENT_CHAN_AFTERTOUCH = 0xD0,
    MIDI_EVENT_PITCH_BEND = 0xE0,
    MIDI_EVENT_SYSEX = 0xF0,
    MIDI_EVENT_SYSEX_SPLIT = 0xF7,
    MIDI_EVENT_META = 0xFF,
} midi_event_type_t;

// Meta event types the players look at.
enum : uint32_t
{
    MIDI_META_END_OF_TRACK = 0x2F,
    MIDI_META_SET_TEMPO = 0x51,
};

typedef enum : uint32_t
{
    MIDI_SYSEX_INVALID = 0,
    MIDI_SYSEX_RESET = 1,
    MIDI_SYSEX_MASTER_VOLUME = 2,
    MIDI_SYSEX_GS_MASTER_VOLUME = 3,
    MIDI_SYSEX_XG_MASTER_VOLUME = 4,
    MIDI_SYSEX_RHYTHM_PART = 5,
    MIDI_SYSEX_PART_LEVEL = 6,
    MIDI_SYSEX_OTHER = 7,
} midi_sysex_kind_t;

typedef struct
{
    uint32_t channel; // 0-15
    uint32_t param1;  // data bytes, 0-127
    uint32_t param2;  // not set for program change and channel pressure
} midi_channel_event_data_t;

typedef struct
{
    uint32_t type;
    uint32_t length;
    uint8_t *data; // length + 1 bytes, the last one unset
} midi_meta_event_data_t;

typedef struct
{
    midi_sysex_kind_t kind;
    uint32_t channel; // for the rhythm part and part level kinds
    uint32_t length;  // bytes in data, the status byte included
    uint8_t *data;    // the status byte (0xF0 or 0xF7), then the message
} midi_sysex_event_data_t;

typedef struct
{
    uint32_t delta_time; // ticks since the previous event of the track
    uint32_t event_type; // a midi_event_type_t
    union
    {
        midi_channel_event_data_t channel;
        midi_meta_event_data_t meta;
        midi_sysex_event_data_t sysex;
    } data;
} midi_event_t;

typedef struct
{
    uint32_t data_len; // the chunk size of the track header, not used to read
    midi_event_t *events;
    int32_t num_events;
    int32_t num_events_mem;
} midi_track_t;

// The first 14 bytes of the file as stored (numbers big-endian).
typedef struct
{
    uint8_t chunk_id[4];
    uint8_t chunk_size[4];
    uint8_t format_type[2];
    uint8_t num_tracks[2];
    uint8_t time_division[2];
} midi_header_t;

typedef struct midi_file_s
{
    midi_header_t header;
    midi_track_t *tracks;
    uint32_t num_tracks;
    int32_t loop_controller_count;  // controller 111 events
    int32_t emidi_controller_count; // controllers 110, 112, 113, 116-119
} midi_file_t;

// Reads a MIDI file from size bytes of data; null (with error messages)
// when the data is not a well-formed type 0 or 1 file.
midi_file_t *MIDI_LoadFile(const void *data, size_t size);

// Why the last MIDI_LoadFile of the calling thread refused its data: the
// messages of the refusal joined by "; " (also for the refusals the reader
// prints nothing about); empty after a load that succeeded.
const char *MIDI_LoadError(void);

// Frees a file and everything it owns; null is ignored.
void MIDI_FreeFile(midi_file_t *file);

// The header's time division in host order.
uint16_t MIDI_TimeDivision(const midi_file_t *file);

// A cursor over one track's events, kept by each MIDI player.
typedef struct
{
    const midi_track_t *track;
    uint32_t position;      // index of the next event
    uint32_t loop_position;
} midi_cursor_t;

// The next event of the cursor (advancing it), or null at the end.
const midi_event_t *MIDI_NextEvent(midi_cursor_t *cursor);
// Delta time of the next event, 0 at the end.
uint32_t MIDI_NextDelta(const midi_cursor_t *cursor);
