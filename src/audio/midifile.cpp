// Standard MIDI File reader.  One pass over the caller's bytes through a
// bounded cursor: every read checks the bytes left, a SysEx or meta block is
// checked against the bytes left before its buffer is allocated, the track
// count and each track's length are checked against the data before they
// are trusted, and any refusal frees what was built.  Channel-event data
// bytes are kept to seven bits, so that a damaged file can never hand a
// player an index past its 128-entry tables.  The first reason of a refusal
// is kept for the caller, which names the lump it came from.

#include "audio/midifile.h"

#include <algorithm>
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "core/i_system.h"

namespace
{

// Why the last load on this thread failed: its messages, in order.  The
// players load on the main thread and on the native player's thread.
thread_local char load_error[256];

// A refusal the reader says nothing about: only kept for the caller.
PRINTF_ATTR(1, 2) void Refuse(const char *format, ...)
{
    const size_t used = strlen(load_error);
    if (used + 3 >= sizeof load_error)
    {
        return;
    }
    char *at = load_error + used;
    if (used > 0)
    {
        memcpy(at, "; ", 3);
        at += 2;
    }
    va_list args;
    va_start(args, format);
    vsnprintf(at, sizeof load_error - static_cast<size_t>(at - load_error), format, args);
    va_end(args);
}

// An error message, also kept for the caller.
PRINTF_ATTR(1, 2) void Error(const char *format, ...)
{
    char text[256];
    va_list args;
    va_start(args, format);
    vsnprintf(text, sizeof text, format, args);
    va_end(args);
    I_Printf(PRINT_ERROR, "%s", text);
    Refuse("%s", text);
}

// The least a track takes: its chunk header.
constexpr size_t TRACK_HEADER_BYTES = 8;

struct reader_t
{
    const uint8_t *data;
    size_t size;
    size_t pos;
};

bool ReadByte(uint8_t *out, reader_t *r)
{
    if (r->pos >= r->size)
    {
        Error("ReadByte: Unexpected end of file");
        return false;
    }
    *out = r->data[r->pos++];
    return true;
}

size_t BytesLeft(const reader_t *r)
{
    return r->size - r->pos;
}

uint32_t ReadBE32(const uint8_t *p)
{
    return (uint32_t{p[0]} << 24) | (uint32_t{p[1]} << 16) | (uint32_t{p[2]} << 8) | p[3];
}

uint16_t ReadBE16(const uint8_t *p)
{
    return static_cast<uint16_t>((p[0] << 8) | p[1]);
}

// A MIDI variable-length number: at most four bytes of seven bits, most
// significant first, bit 7 set on every byte but the last.
bool ReadVariableLength(uint32_t *result, reader_t *r)
{
    uint32_t value = 0;
    for (int i = 0; i < 4; ++i)
    {
        uint8_t b;
        if (!ReadByte(&b, r))
        {
            Error("ReadVariableLength: Error while reading variable-length value");
            return false;
        }
        value = (value << 7) | (b & 0x7F);
        if ((b & 0x80) == 0)
        {
            *result = value;
            return true;
        }
    }
    Error("ReadVariableLength: Variable-length value too long: maximum of four bytes");
    return false;
}

// Allocates length + 1 bytes and reads length of them; the length has been
// checked against the bytes left, so the read itself cannot come up short.
uint8_t *ReadByteSequence(uint32_t length, reader_t *r)
{
    if (length > BytesLeft(r))
    {
        Error("ReadByte: Unexpected end of file");
        Error("ReadByteSequence: Error while reading byte %u", static_cast<unsigned>(BytesLeft(r)));
        return nullptr;
    }
    auto *buf = static_cast<uint8_t *>(malloc(size_t{length} + 1));
    if (!buf)
    {
        Error("ReadByteSequence: Failed to allocate buffer");
        return nullptr;
    }
    if (length > 0)
    {
        memcpy(buf, r->data + r->pos, length);
    }
    r->pos += length;
    return buf;
}

int GsPartChannel(uint8_t part)
{
    if (part == 0)
    {
        return 9;
    }
    return part <= 9 ? part - 1 : part;
}

// Classifies a SysEx message: d holds the status byte and the message, n
// bytes in all.
void ClassifySysEx(midi_sysex_event_data_t *ev)
{
    const uint8_t *d = ev->data;
    const uint32_t n = ev->length;
    ev->kind = MIDI_SYSEX_INVALID;
    ev->channel = 0;

    if (n < 2 || d[0] != 0xF0 || d[n - 1] != 0xF7)
    {
        return;
    }
    for (uint32_t i = 1; i + 1 < n; ++i)
    {
        if (d[i] & 0x80)
        {
            return;
        }
    }
    ev->kind = MIDI_SYSEX_OTHER;
    if (n <= 5)
    {
        return;
    }

    switch (d[1])
    {
        case 0x7E: // universal non-real-time: General MIDI on or off
            if (n == 6 && d[3] == 0x09 && d[4] >= 1 && d[4] <= 3)
            {
                ev->kind = MIDI_SYSEX_RESET;
            }
            break;

        case 0x7F: // universal real-time: master volume
            if (n == 8 && d[3] == 0x04 && d[4] == 0x01)
            {
                ev->kind = MIDI_SYSEX_MASTER_VOLUME;
            }
            break;

        case 0x41: // Roland GS, data set 1
        {
            if (n != 11 || d[3] != 0x42 || d[4] != 0x12)
            {
                break;
            }
            const uint8_t a1 = d[5], a2 = d[6] >> 4, a3 = d[7], value = d[8], sum = d[9];
            const bool checksum = ((0u - (d[5] + d[6] + d[7]) - value) & 0x7F) == sum;
            if ((a1 == 0x40 && a2 == 0 && a3 == 0x7F && value == 0x00 && sum == 0x41) ||
                (a1 == 0x00 && a2 == 0 && a3 == 0x7F &&
                 ((value == 0x00 && sum == 0x01) || (value == 0x01 && sum == 0x00))))
            {
                ev->kind = MIDI_SYSEX_RESET;
            }
            else if (checksum && a1 == 0x40 && a2 == 0 && a3 == 0x04)
            {
                ev->kind = MIDI_SYSEX_GS_MASTER_VOLUME;
            }
            else if (checksum && a1 == 0x40 && a2 == 1 && (a3 == 0x15 || a3 == 0x19))
            {
                ev->kind = a3 == 0x15 ? MIDI_SYSEX_RHYTHM_PART : MIDI_SYSEX_PART_LEVEL;
                ev->channel = static_cast<uint32_t>(GsPartChannel(d[6] & 0x0F));
            }
            break;
        }

        case 0x43: // Yamaha XG
            if (n == 9 && d[3] == 0x4C)
            {
                if (d[4] == 0 && d[5] == 0 && (d[6] == 0x7E || d[6] == 0x7F) && d[7] == 0)
                {
                    ev->kind = MIDI_SYSEX_RESET;
                }
                else if (d[4] == 0 && d[5] == 0 && d[6] == 0x04)
                {
                    ev->kind = MIDI_SYSEX_XG_MASTER_VOLUME;
                }
            }
            else if (n == 10 && d[3] == 0x2B)
            {
                const bool checksum = ((0u - (d[4] + d[5] + d[6]) - d[7]) & 0x7F) == d[8];
                if (d[4] == 0 && d[5] == 0 && d[6] == 0x7F && d[7] == 0 && d[8] == 0x01)
                {
                    ev->kind = MIDI_SYSEX_RESET;
                }
                else if (checksum && d[4] == 0 && d[5] == 0 && d[6] == 0x04)
                {
                    ev->kind = MIDI_SYSEX_XG_MASTER_VOLUME;
                }
            }
            break;

        default: break;
    }
}

bool ReadChannelEvent(midi_event_t *event, uint8_t status, bool two_params, reader_t *r,
                      midi_file_t *file)
{
    event->event_type = status & 0xF0u;
    event->data.channel.channel = status & 0x0Fu;

    uint8_t b;
    if (!ReadByte(&b, r))
    {
        Error("ReadChannelEvent: Error while reading channel event parameters");
        return false;
    }
    event->data.channel.param1 = b & 0x7Fu;
    if (two_params)
    {
        if (!ReadByte(&b, r))
        {
            Error("ReadChannelEvent: Error while reading channel event parameters");
            return false;
        }
        event->data.channel.param2 = b & 0x7Fu;
    }

    if (event->event_type == MIDI_EVENT_CONTROLLER)
    {
        switch (event->data.channel.param1)
        {
            case 111: ++file->loop_controller_count; break;
            case 110:
            case 112:
            case 113:
            case 116:
            case 117:
            case 118:
            case 119: ++file->emidi_controller_count; break;
            default: break;
        }
    }
    return true;
}

bool ReadSysExEvent(midi_event_t *event, uint8_t status, reader_t *r)
{
    event->event_type = status;
    uint32_t length;
    if (!ReadVariableLength(&length, r))
    {
        Error("ReadSysExEvent: Failed to read length of SysEx block");
        return false;
    }
    if (length > BytesLeft(r))
    {
        Error("ReadByte: Unexpected end of file");
        Error("ReadSysExEvent: Failed to read event");
        return false;
    }
    auto *buf = static_cast<uint8_t *>(malloc(size_t{length} + 1));
    if (!buf)
    {
        Error("ReadSysExEvent: Failed to allocate buffer");
        return false;
    }
    buf[0] = status;
    if (length > 0)
    {
        memcpy(buf + 1, r->data + r->pos, length);
    }
    r->pos += length;
    event->data.sysex.data = buf;
    event->data.sysex.length = length + 1;
    ClassifySysEx(&event->data.sysex);
    return true;
}

bool ReadMetaEvent(midi_event_t *event, reader_t *r)
{
    event->event_type = MIDI_EVENT_META;
    uint8_t type;
    if (!ReadByte(&type, r))
    {
        Error("ReadMetaEvent: Failed to read meta event type");
        return false;
    }
    event->data.meta.type = type;
    uint32_t length;
    if (!ReadVariableLength(&length, r))
    {
        Error("ReadMetaEvent: Failed to read length of meta event block");
        return false;
    }
    event->data.meta.length = length;
    event->data.meta.data = ReadByteSequence(length, r);
    if (!event->data.meta.data)
    {
        Error("ReadMetaEvent: Failed while reading meta event");
        return false;
    }
    return true;
}

bool ReadEvent(midi_event_t *event, uint8_t *running_status, reader_t *r, midi_file_t *file)
{
    if (!ReadVariableLength(&event->delta_time, r))
    {
        Error("ReadEvent: Failed to read event timestamp");
        return false;
    }

    uint8_t status;
    if (!ReadByte(&status, r))
    {
        Error("ReadEvent: Failed to read event type");
        return false;
    }
    if (status & 0x80)
    {
        *running_status = status;
    }
    else
    {
        // A data byte: put it back and use the running status.
        --r->pos;
        status = *running_status;
    }

    switch (status & 0xF0)
    {
        case 0x80:
        case 0x90:
        case 0xA0:
        case 0xB0:
        case 0xE0: return ReadChannelEvent(event, status, true, r, file);
        case 0xC0:
        case 0xD0: return ReadChannelEvent(event, status, false, r, file);
        default: break;
    }
    if (status == MIDI_EVENT_SYSEX || status == MIDI_EVENT_SYSEX_SPLIT)
    {
        return ReadSysExEvent(event, status, r);
    }
    if (status == MIDI_EVENT_META)
    {
        return ReadMetaEvent(event, r);
    }
    Error("ReadEvent: Unknown MIDI event type: 0x%x", status);
    return false;
}

bool CheckChunkHeader(const uint8_t *id, const char *expected)
{
    if (memcmp(id, expected, 4) != 0)
    {
        Error("CheckChunkHeader: Expected '%s' chunk header, got '%c%c%c%c'", expected, id[0], id[1],
                 id[2], id[3]);
        return false;
    }
    return true;
}

void FreeEvent(midi_event_t *event)
{
    switch (event->event_type)
    {
        case MIDI_EVENT_SYSEX:
        case MIDI_EVENT_SYSEX_SPLIT: free(event->data.sysex.data); break;
        case MIDI_EVENT_META: free(event->data.meta.data); break;
        default: break;
    }
}

bool ReadTrack(midi_track_t *track, uint32_t index, reader_t *r, midi_file_t *file)
{
    if (BytesLeft(r) < 8)
    {
        Refuse("ReadTrack: Track %u of %u is missing", index + 1, file->num_tracks);
        return false;
    }
    const uint8_t *head = r->data + r->pos;
    if (!CheckChunkHeader(head, "MTrk"))
    {
        return false;
    }
    track->data_len = ReadBE32(head + 4);
    r->pos += 8;
    const size_t available = BytesLeft(r);

    uint8_t running_status = 0;
    for (;;)
    {
        if (track->num_events == track->num_events_mem)
        {
            // Doubling keeps a track of hundreds of thousands of events
            // from being copied thousands of times while it is read.
            const int64_t wanted = track->num_events_mem ? int64_t{track->num_events_mem} * 2 : 100;
            const int32_t capacity = static_cast<int32_t>(std::min<int64_t>(wanted, INT32_MAX));
            if (capacity <= track->num_events)
            {
                return false;
            }
            auto *grown = static_cast<midi_event_t *>(
                realloc(track->events, sizeof(midi_event_t) * static_cast<size_t>(capacity)));
            if (!grown)
            {
                return false;
            }
            track->events = grown;
            track->num_events_mem = capacity;
        }
        midi_event_t *event = &track->events[track->num_events];
        memset(event, 0, sizeof(*event));
        if (!ReadEvent(event, &running_status, r, file))
        {
            FreeEvent(event); // a SysEx or meta buffer that was read
            return false;
        }
        ++track->num_events;
        if (event->event_type == MIDI_EVENT_META && event->data.meta.type == MIDI_META_END_OF_TRACK)
        {
            // The events are read up to their end-of-track event, but a
            // length that the data cannot hold marks a damaged file.
            if (track->data_len > available)
            {
                Error("ReadTrack: Track %u claims %u bytes, only %zu are there", index + 1, track->data_len,
                      available);
                return false;
            }
            return true;
        }
    }
}

} // namespace

void MIDI_FreeFile(midi_file_t *file)
{
    if (!file)
    {
        return;
    }
    if (file->tracks)
    {
        for (uint32_t i = 0; i < file->num_tracks; ++i)
        {
            midi_track_t *track = &file->tracks[i];
            for (int32_t j = 0; j < track->num_events; ++j)
            {
                FreeEvent(&track->events[j]);
            }
            free(track->events);
        }
        free(file->tracks);
    }
    free(file);
}

uint16_t MIDI_TimeDivision(const midi_file_t *file)
{
    return ReadBE16(file->header.time_division);
}

const char *MIDI_LoadError(void)
{
    return load_error;
}

midi_file_t *MIDI_LoadFile(const void *data, size_t size)
{
    load_error[0] = '\0';
    if (!data || size <= 13)
    {
        Refuse("ReadFileHeader: %zu bytes are too few for a MIDI file", data ? size : 0);
        return nullptr;
    }
    reader_t r = {static_cast<const uint8_t *>(data), size, 0};

    auto *file = static_cast<midi_file_t *>(calloc(1, sizeof(midi_file_t)));
    if (!file)
    {
        return nullptr;
    }
    memcpy(&file->header, r.data, sizeof(file->header));
    r.pos = 14;

    const uint32_t chunk_size = ReadBE32(file->header.chunk_size);
    const bool tag_ok = CheckChunkHeader(file->header.chunk_id, "MThd");
    if (!tag_ok || chunk_size != 6)
    {
        Error("ReadFileHeader: Invalid MIDI chunk header! chunk_size=%i",
                 static_cast<int>(chunk_size));
        MIDI_FreeFile(file);
        return nullptr;
    }

    const uint16_t format = ReadBE16(file->header.format_type);
    file->num_tracks = ReadBE16(file->header.num_tracks);
    if (format > 1 || file->num_tracks == 0)
    {
        Error("ReadFileHeader: Only type 0/1 MIDI files supported!");
        file->num_tracks = 0;
        MIDI_FreeFile(file);
        return nullptr;
    }

    // The players divide by the ticks per beat: a division of 0, or a
    // timecode division of 0 ticks per frame, gives none.
    const uint16_t division = MIDI_TimeDivision(file);
    if (division == 0 || ((division & 0x8000) && (division & 0xFF) == 0))
    {
        Error("ReadFileHeader: Invalid time division 0x%04x", division);
        file->num_tracks = 0;
        MIDI_FreeFile(file);
        return nullptr;
    }

    // Each track takes at least its chunk header: a count the data cannot
    // hold is refused before anything is allocated for it (as a missing
    // track, without a message).
    if (file->num_tracks > BytesLeft(&r) / TRACK_HEADER_BYTES)
    {
        Refuse("ReadFileHeader: %u tracks do not fit in the %zu bytes after the header", file->num_tracks,
               BytesLeft(&r));
        file->num_tracks = 0;
        MIDI_FreeFile(file);
        return nullptr;
    }

    file->tracks = static_cast<midi_track_t *>(calloc(file->num_tracks, sizeof(midi_track_t)));
    if (!file->tracks)
    {
        MIDI_FreeFile(file);
        return nullptr;
    }
    for (uint32_t i = 0; i < file->num_tracks; ++i)
    {
        if (!ReadTrack(&file->tracks[i], i, &r, file))
        {
            MIDI_FreeFile(file);
            return nullptr;
        }
    }
    return file;
}

const midi_event_t *MIDI_NextEvent(midi_cursor_t *cursor)
{
    if (!cursor->track || cursor->position >= static_cast<uint32_t>(cursor->track->num_events))
    {
        return nullptr;
    }
    return &cursor->track->events[cursor->position++];
}

uint32_t MIDI_NextDelta(const midi_cursor_t *cursor)
{
    if (!cursor->track || cursor->position >= static_cast<uint32_t>(cursor->track->num_events))
    {
        return 0;
    }
    return cursor->track->events[cursor->position].delta_time;
}
