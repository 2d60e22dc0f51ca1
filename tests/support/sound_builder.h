// Sound data made in code for the audio tests and benchmarks: lumps of the
// game's 8-bit digital format, tones, and WAV or FLAC files written through
// libsndfile into memory, an Ogg Vorbis file cut short, an ID3v2 tag in
// front of any of them or noise, and MP3 data in a WAV file.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace kvtest
{

// A digital-sound lump: format 3, the rate, the count field (samples + 32
// unless given) and 16 pad bytes on each side of the samples.
std::vector<uint8_t> MakeDigitalSound(int rate, const std::vector<uint8_t> &samples, int64_t count = -1);

// n samples of a sine of freq Hz at rate Hz, amplitude 0-1.
std::vector<float> Sine(double freq, int rate, int n, double amplitude = 0.5);

// The same as unsigned 8-bit samples (128 = silence).
std::vector<uint8_t> ToUnsigned8(const std::vector<float> &samples);

// frames of a 440 Hz tone as interleaved 16-bit samples, louder in each
// further channel (so that channels can be told apart).
std::vector<short> ToneFrames(int channels, int rate, int frames);

// A file libsndfile writes into memory: format (SF_FORMAT_WAV | SF_FORMAT_PCM_16,
// SF_FORMAT_FLAC | ..., ...), channels interleaved in `frames`.
std::vector<uint8_t> MakeSoundFile(int format, int channels, int rate, const std::vector<short> &frames);

// An Ogg Vorbis file of a mono tone cut after its first page and one byte
// of the next: a format the sound library knows, too damaged to open.
std::vector<uint8_t> MakeCutOggVorbis(void);

// data behind an ID3v2.3 tag of 1010 bytes (a title and padding), as
// taggers put one in front of sound files; a tagger's slips: a size field
// that says size_error bytes more (or less) than the tag holds, one
// written as a plain 32-bit number (not in 7-bit bytes, so that a byte of
// it has bit 7 set), and zeros_after zero bytes after the tag.
struct Id3Slips
{
    int size_error = 0;
    bool plain_size = false;
    size_t zeros_after = 0;
};
std::vector<uint8_t> WithId3Tag(const std::vector<uint8_t> &data, Id3Slips slips = {});

// MPEG audio (an MP3 file's bytes) in a WAV file: format tag 0x55 (MPEG
// Layer III), or with `extensible` WAVE_FORMAT_EXTENSIBLE (0xFFFE) and the
// MPEG Layer III sub-format, and the MP3 as its data chunk.
std::vector<uint8_t> MakeMp3InWav(const std::vector<uint8_t> &mp3, int rate, int channels, bool extensible = false);

// data behind `bytes` bytes of noise (the same noise every time).
std::vector<uint8_t> WithNoiseInFront(const std::vector<uint8_t> &data, size_t bytes);

} // namespace kvtest
