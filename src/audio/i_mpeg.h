// MPEG audio (MP3) decoded straight from lump data in memory through
// libmpg123, with the decoder told to print nothing: the music's MP3
// stream and the sample cache share this one decoder.  Also what sound data
// is behind the ID3v2 tags that taggers put in front of sound files, so
// that each kind of data reaches the decoder that reads it.
#pragma once

#include <cstddef>
#include <cstdint>

typedef struct mpg123_handle_struct mpg123_handle;

// The bytes of the ID3v2 tags in front of data (header, body and footer of
// each tag, one after the other), at most size; 0 when data does not start
// with one.
size_t ID3_TagBytes(const uint8_t *data, size_t size);

// Whether data is MPEG audio: the header of an MPEG audio frame right
// behind the ID3v2 tags in front, if any.
bool MPEG_IsAudio(const uint8_t *data, size_t size);

// The kind of sound data by its first bytes, for the reason of a refusal:
// "Ogg", "WAV", "FLAC", "MP3", or "unknown".
const char *SoundDataKind(const uint8_t *data, size_t size);

// One MPEG stream read from the caller's data, which stays alive and
// unchanged until MPEG_Close.
typedef struct
{
    mpg123_handle *handle;
    const uint8_t *data;
    size_t size;
    size_t position;
    int channels;    // as the data says
    long rate;       // Hz
    int layer;       // 1, 2 or 3
    int sample_size; // 4 for float samples, 2 for signed 16-bit ones
} mpeg_stream_t;

// Opens data as MPEG audio decoded to float samples (or signed 16-bit ones
// when float32 is false), with every frame indexed for exact seeks.  True
// on success; otherwise false, the stream closed, and why (why_size bytes)
// holds the reason ("damaged MP3 data (...)").
bool MPEG_Open(mpeg_stream_t *stream, const void *data, size_t size, bool float32, char *why, size_t why_size);

// Decodes up to `bytes` bytes of interleaved samples into buffer; the bytes
// written.  When the decoder gives up, *why points to the reason (null
// while it has not).
size_t MPEG_Read(mpeg_stream_t *stream, void *buffer, size_t bytes, const char **why);

// Seeks to the first sample; false with *why set when the seek fails.
bool MPEG_Rewind(mpeg_stream_t *stream, const char **why);

void MPEG_Close(mpeg_stream_t *stream);
