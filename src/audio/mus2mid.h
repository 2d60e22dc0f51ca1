// Converter from MUS, the compact score format of the game's data, to a
// one-track Standard MIDI File, written into a growing memory stream.  The
// converter keeps the last note volume of each MIDI channel from one song to
// the next: a note without a volume byte takes it.
#pragma once

#include <cstdint>

#include "core/m_memio.h"

// Converts the MUS data of the read stream musinput (positioned at its
// start) into a MIDI file in the write stream midioutput.  Returns 0 on
// success, 1 on failure (the output then holds a partial file).
int mus2mid(mem_stream_t *musinput, mem_stream_t *midioutput);

// The converter's writers: 0 on success, 1 when the stream cannot be written.
int WriteTime(uint32_t time, mem_stream_t *midioutput);
int WriteChangeController_Valued(uint8_t channel, uint8_t control, uint8_t value, mem_stream_t *midioutput);
