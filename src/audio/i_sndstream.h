// Loop points of sampled music: LOOP_START and LOOP_END comments read from
// the Vorbis comment structures of Ogg and FLAC data, as frame numbers.
// Pure functions over bytes, so that the readers can be tested and fuzzed
// without a decoder.
#pragma once

#include <cstddef>
#include <cstdint>

// A frame number ("441000") or a time ("1:30", "0:01:30.5") at rate Hz; a
// time whose frame a 32-bit frame number cannot hold at that rate is -1.
int64_t ParseVorbisTime(int64_t rate, const char *text);

// Reads one Vorbis comment structure from data (size bytes) and sets the
// loop points it names; returns the bytes consumed.  Stops quietly where a
// length runs past the data.
size_t ParseVorbisComments(const uint8_t *data, size_t size, int64_t rate, int64_t *loop_start, int64_t *loop_end);

// Finds the comment structures of a FLAC or Ogg file (format is libsndfile's
// format word) and reads their loop points.
void ScanLoopPoints(const uint8_t *data, size_t size, int format, int64_t rate, int64_t *loop_start,
                    int64_t *loop_end);
