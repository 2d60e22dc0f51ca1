// Fuzzes both music score readers: the input is read as a MIDI file, and
// converted as a MUS score whose MIDI output is read back.  Any bytes must
// give a file or a refusal with its reason, never a crash, a read out of
// bounds or a leak; every event of a file that loads is walked, and its
// SysEx and meta buffers read to their stated lengths.

#include <cstddef>
#include <cstdint>

#include "audio/midifile.h"
#include "audio/mus2mid.h"
#include "core/i_system.h"
#include "core/m_memio.h"

static void Touch(const midi_file_t *file, size_t size)
{
    if (!file)
    {
        // Every refusal says why.
        if (MIDI_LoadError()[0] == '\0')
        {
            __builtin_trap();
        }
        return;
    }
    unsigned sum = MIDI_TimeDivision(file);
    for (uint32_t t = 0; t < file->num_tracks; ++t)
    {
        const midi_track_t *track = &file->tracks[t];
        // A track's length lies within the data.
        if (track->data_len > size)
        {
            __builtin_trap();
        }
        if (track->num_events < 1 || track->num_events > track->num_events_mem)
        {
            __builtin_trap();
        }
        for (int32_t i = 0; i < track->num_events; ++i)
        {
            const midi_event_t *e = &track->events[i];
            sum += e->delta_time;
            switch (e->event_type)
            {
                case MIDI_EVENT_META:
                    for (uint32_t j = 0; j < e->data.meta.length; ++j)
                    {
                        sum += e->data.meta.data[j];
                    }
                    break;
                case MIDI_EVENT_SYSEX:
                case MIDI_EVENT_SYSEX_SPLIT:
                    for (uint32_t j = 0; j < e->data.sysex.length; ++j)
                    {
                        sum += e->data.sysex.data[j];
                    }
                    if (e->data.sysex.kind > MIDI_SYSEX_OTHER)
                    {
                        __builtin_trap();
                    }
                    break;
                default:
                    // Data bytes index the players' 128-entry tables.
                    if (e->data.channel.channel > 15 || e->data.channel.param1 > 127 ||
                        e->data.channel.param2 > 127)
                    {
                        __builtin_trap();
                    }
                    break;
            }
        }
        // The last event of every track is its end.
        const midi_event_t *last = &track->events[track->num_events - 1];
        if (last->event_type != MIDI_EVENT_META || last->data.meta.type != MIDI_META_END_OF_TRACK)
        {
            __builtin_trap();
        }
    }
    volatile unsigned sink = sum;
    (void)sink;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    verbosity = PRINT_ALWAYS; // refusals are expected here

    midi_file_t *file = MIDI_LoadFile(data, size);
    Touch(file, size);
    MIDI_FreeFile(file);

    mem_stream_t *in = mem_fopen_read(data, size);
    mem_stream_t *out = mem_fopen_write(1024);
    if (mus2mid(in, out) == 0)
    {
        void *buf;
        size_t len;
        mem_get_buf(out, &buf, &len);
        midi_file_t *converted = MIDI_LoadFile(buf, len);
        // The converter's own output always loads.
        if (!converted)
        {
            __builtin_trap();
        }
        Touch(converted, len);
        MIDI_FreeFile(converted);
    }
    else if (mus2mid_error()[0] == '\0')
    {
        __builtin_trap();
    }
    mem_fclose(in);
    mem_fclose(out);
    return 0;
}
