// Converter from MUS, the compact score format of the game's data, to a
// one-track Standard MIDI File, written into a growing memory stream.  The
// converter keeps the last note volume of each MIDI channel from one song to
// the next: a note without a volume byte takes it.
#pragma once

#include <cstddef>
#include <cstdint>

#include "core/m_memio.h"

// Converts the MUS data of the read stream musinput (positioned at its
// start) into a MIDI file in the write stream midioutput.  Returns 0 on
// success, 1 on failure (the output then holds a partial file).
int mus2mid(mem_stream_t *musinput, mem_stream_t *midioutput);

// Why the last conversion of the calling thread failed; empty after one
// that succeeded.
const char *mus2mid_error(void);

// Converts size bytes of MUS data into a MIDI file in a growing memory
// buffer (initial capacity 1024 bytes) and hands its bytes to use (data,
// length) before freeing them.  Returns false, without calling use, when
// the conversion fails.
template <typename Use> bool mus2mid_memory(const void *data, size_t size, Use use)
{
    mem_stream_t *in = mem_fopen_read(data, size);
    mem_stream_t *out = mem_fopen_write(1024);
    const bool converted = !mus2mid(in, out);
    if (converted)
    {
        void *midi = nullptr;
        size_t length = 0;
        mem_get_buf(out, &midi, &length);
        use(midi, length);
    }
    mem_fclose(in);
    mem_fclose(out);
    return converted;
}

// The converter's writers: 0 on success, 1 when the stream cannot be written.
int WriteTime(uint32_t time, mem_stream_t *midioutput);
int WriteChangeController_Valued(uint8_t channel, uint8_t control, uint8_t value, mem_stream_t *midioutput);
