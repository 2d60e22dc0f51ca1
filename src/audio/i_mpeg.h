// MPEG audio (MP3) decoded straight from lump data in memory through
// libmpg123, with the decoder told to print nothing: the music's MP3
// stream and the sample cache share this one decoder.  Also what sound data
// is behind the ID3v2 tags that taggers put in front of sound files, and
// whether a WAV file carries MPEG audio, so that each kind of data reaches
// the decoder that reads it, alike for songs and sound effects.
#pragma once

#include <cstddef>
#include <cstdint>

typedef struct mpg123_handle_struct mpg123_handle;

// What sound data holds, by its first bytes, behind the ID3v2 tags that
// taggers put in front of sound files, if any.  One rule for songs and
// sound effects, which both take its answer: zero padding after the tags'
// stated end is skipped, and when nothing known starts where the tags say
// they end (a size field off by some bytes), the nearest start of known
// data within 4 KiB is taken, an MPEG frame only where a second frame
// follows it.  Data without tags that opens with nothing known (and not
// with a four-letter name, as other decoders' formats do) is MPEG audio
// when such a frame starts within its first 4 KiB.  A WAV file holds MPEG
// audio when its format tag says so, or, for WAVE_FORMAT_EXTENSIBLE, its
// sub-format.
typedef enum
{
    SOUND_UNKNOWN,
    SOUND_OGG,
    SOUND_WAV,
    SOUND_FLAC,
    SOUND_MPEG,        // MPEG audio frames
    SOUND_MPEG_IN_WAV, // a WAV file whose format says MPEG audio
    SOUND_TAG_ONLY,    // ID3v2 tags and nothing (or only zeros) behind them
} sound_kind_t;

typedef struct
{
    sound_kind_t kind;
    size_t tags;   // bytes from the start to the tags' stated end (0: no tag)
    size_t start;  // where the data of that kind starts; for MPEG audio in
                   // WAV, its data chunk
    size_t length; // its bytes
} sound_data_t;

sound_data_t SoundDataOf(const uint8_t *data, size_t size);

// "Ogg", "WAV", "FLAC", "MP3", "MP3 in WAV", "ID3v2 tag" or "unknown".
const char *SoundKindName(sound_kind_t kind);

// Whether the kind is MPEG audio, bare or in WAV: the quiet decoder reads it.
inline bool SoundIsMpeg(const sound_data_t &sound)
{
    return sound.kind == SOUND_MPEG || sound.kind == SOUND_MPEG_IN_WAV;
}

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
