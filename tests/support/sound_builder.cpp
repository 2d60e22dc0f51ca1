// Sound data made in code: digital-sound lumps, tones, and files written by
// libsndfile through its virtual I/O into a growing buffer.
#include "support/sound_builder.h"

#include <cmath>
#include <cstring>
#include <random>

#include <sndfile.h>

namespace kvtest
{

// Builds sound bytes in memory, from raw lumps and tones to whole files. Sine gives the float
// samples that ToneFrames and ToUnsigned8 turn into 16-bit and 8-bit ones. MakeSoundFile hands
// frames to libsndfile, whose callbacks write into a Sink, and MakeCutOggVorbis shortens a file
// made that way. The remaining functions put a tag, a WAV wrapper or noise around bytes the caller
// passes in.
std::vector<uint8_t> MakeDigitalSound(int rate, const std::vector<uint8_t> &samples, int64_t count)
{
    // A negative count asks for the true one: 100 samples give 132, with the 16 pad bytes of each
    // side. Any other value is written as given, even if it disagrees with the data.
    if (count < 0)
    {
        count = static_cast<int64_t>(samples.size()) + 32;
    }
    // The rate is stored low byte first in 16 bits: 11025, or 0x2B11, becomes 0x11 0x2B.
    std::vector<uint8_t> lump = {3, 0, static_cast<uint8_t>(rate & 0xff), static_cast<uint8_t>((rate >> 8) & 0xff)};
    for (int i = 0; i < 4; ++i)
    {
        lump.push_back(static_cast<uint8_t>((static_cast<uint64_t>(count) >> (8 * i)) & 0xff));
    }
    lump.insert(lump.end(), 16, 128);
    lump.insert(lump.end(), samples.begin(), samples.end());
    lump.insert(lump.end(), 16, 128);
    return lump;
}

std::vector<float> Sine(double freq, int rate, int n, double amplitude)
{
    std::vector<float> out(n);
    for (int i = 0; i < n; ++i)
    {
        out[i] = static_cast<float>(amplitude * std::sin(2.0 * M_PI * freq * i / rate));
    }
    return out;
}

std::vector<short> ToneFrames(int channels, int rate, int frames)
{
    std::vector<short> out;
    for (const float sample : Sine(440, rate, frames))
    {
        for (int c = 0; c < channels; ++c)
        {
            // Sine's default amplitude is 0.5, so the first channel peaks at 8000 and the fourth
            // at 32000. A fifth would pass the range of a short, so channels must be at most 4.
            out.push_back(static_cast<short>(sample * (c + 1) * 16000));
        }
    }
    return out;
}

std::vector<uint8_t> ToUnsigned8(const std::vector<float> &samples)
{
    std::vector<uint8_t> out(samples.size());
    for (size_t i = 0; i < samples.size(); ++i)
    {
        // Maps -1 to 1, 0 to 128 and 1 to 255; samples must lie within -1 to 1 to fit the byte.
        out[i] = static_cast<uint8_t>(std::lround(128.0 + 127.0 * samples[i]));
    }
    return out;
}

namespace
{

// A file held in memory, with the one position that reading and writing share. libsndfile gets its
// address as user data, so it must outlive the open handle.
struct Sink
{
    std::vector<uint8_t> data;
    sf_count_t pos = 0;
};

sf_count_t Length(void *user)
{
    return static_cast<sf_count_t>(static_cast<Sink *>(user)->data.size());
}

sf_count_t Seek(sf_count_t offset, int whence, void *user)
{
    Sink *s = static_cast<Sink *>(user);
    sf_count_t target = whence == SEEK_SET ? offset : (whence == SEEK_CUR ? s->pos + offset : Length(user) + offset);
    // A target before the start leaves the position as it was. One past the end is accepted, and a
    // later Write fills the gap with zeros.
    if (target >= 0)
    {
        s->pos = target;
    }
    return s->pos;
}

sf_count_t Read(void *buffer, sf_count_t count, void *user)
{
    Sink *s = static_cast<Sink *>(user);
    const sf_count_t left = Length(user) - s->pos;
    // Gives what is left when less than count remains, and 0 at or past the end.
    const sf_count_t n = count < left ? count : (left > 0 ? left : 0);
    std::memcpy(buffer, s->data.data() + s->pos, static_cast<size_t>(n));
    s->pos += n;
    return n;
}

sf_count_t Write(const void *buffer, sf_count_t count, void *user)
{
    Sink *s = static_cast<Sink *>(user);
    // Grows only when the write passes the end. libsndfile goes back to fill in sizes in a header,
    // and those writes must replace bytes in place and keep what follows.
    if (s->pos + count > Length(user))
    {
        s->data.resize(static_cast<size_t>(s->pos + count));
    }
    std::memcpy(s->data.data() + s->pos, buffer, static_cast<size_t>(count));
    s->pos += count;
    return count;
}

sf_count_t Tell(void *user)
{
    return static_cast<Sink *>(user)->pos;
}

} // namespace

std::vector<uint8_t> MakeSoundFile(int format, int channels, int rate, const std::vector<short> &frames)
{
    Sink sink;
    SF_VIRTUAL_IO io = {Length, Seek, Read, Write, Tell};
    SF_INFO info{};
    info.samplerate = rate;
    info.channels = channels;
    info.format = format;
    SNDFILE *sf = sf_open_virtual(&io, SFM_WRITE, &info, &sink);
    // A format, channel count or rate that libsndfile refuses gives an empty result, not a test
    // failure.
    if (!sf)
    {
        return {};
    }
    // The count is in frames, not samples: 200 samples in 2 channels are 100 frames.
    sf_writef_short(sf, frames.data(), static_cast<sf_count_t>(frames.size() / channels));
    // Closing writes out what the encoder still holds and completes the header, so data is taken
    // only afterwards.
    sf_close(sf);
    return sink.data;
}

std::vector<uint8_t> MakeCutOggVorbis(void)
{
    std::vector<uint8_t> ogg = MakeSoundFile(SF_FORMAT_OGG | SF_FORMAT_VORBIS, 1, 22050, ToneFrames(1, 22050, 22050));
    // Starts at 4 to pass over the first page's own mark. The resize keeps the "O" of the second;
    // with no second page, or no file at all, the result is empty.
    for (size_t at = 4; at + 4 <= ogg.size(); ++at)
    {
        if (!std::memcmp(&ogg[at], "OggS", 4))
        {
            ogg.resize(at + 1);
            return ogg;
        }
    }
    return {};
}

std::vector<uint8_t> WithId3Tag(const std::vector<uint8_t> &data, Id3Slips slips)
{
    // A title frame ("TIT2", 6 bytes of body: text encoding 0 and "Song"),
    // then zero padding, 1000 bytes of body in all.
    constexpr uint32_t body = 1000;
    // Added as signed 64-bit numbers, so that a negative size_error lowers the stated size.
    const uint32_t stated = static_cast<uint32_t>(static_cast<int64_t>(body) + slips.size_error);
    std::vector<uint8_t> out = {'I', 'D', '3', 3, 0, 0};
    // Four bytes, highest first. In 7-bit bytes 1000 becomes 0 0 7 104 (7 * 128 + 104), as a plain
    // number 0 0 3 232 (3 * 256 + 232).
    for (int shift = slips.plain_size ? 24 : 21; shift >= 0; shift -= slips.plain_size ? 8 : 7)
    {
        out.push_back(static_cast<uint8_t>((stated >> shift) & (slips.plain_size ? 0xFF : 0x7F)));
    }
    const uint8_t title[] = {'T', 'I', 'T', '2', 0, 0, 0, 5, 0, 0, 0, 'S', 'o', 'n', 'g'};
    out.insert(out.end(), title, title + sizeof title);
    // The 10 is the tag header. The real length stays 1010 whatever size was stated, and
    // zeros_after comes on top.
    out.resize(10 + body + slips.zeros_after, 0);
    out.insert(out.end(), data.begin(), data.end());
    return out;
}

std::vector<uint8_t> MakeMp3InWav(const std::vector<uint8_t> &mp3, int rate, int channels, bool extensible)
{
    std::vector<uint8_t> out;
    // Writes the lowest bytes first, as RIFF wants: put(0x55, 2) gives 55 00.
    auto put = [&out](uint32_t value, int bytes) {
        for (int i = 0; i < bytes; ++i)
        {
            out.push_back(static_cast<uint8_t>(value >> (8 * i)));
        }
    };
    auto tag = [&out](const char *id) { out.insert(out.end(), id, id + 4); };
    // The format chunk of MPEG Layer III: the wave format (18 bytes with
    // its extra size) and 12 bytes of its own; or WAVE_FORMAT_EXTENSIBLE,
    // whose 22 extra bytes end in the MPEG Layer III sub-format GUID.
    const uint32_t format_bytes = extensible ? 40 : 30;
    tag("RIFF");
    // Counts all that follows this field, the pad byte included: 417 bytes of MP3 in the plain
    // form give 4 + 8 + 30 + 8 + 417 + 1 = 468.
    put(static_cast<uint32_t>(4 + 8 + format_bytes + 8 + mp3.size() + (mp3.size() & 1)), 4);
    tag("WAVE");
    tag("fmt ");
    put(format_bytes, 4);
    put(extensible ? 0xFFFE : 0x55, 2);
    put(static_cast<uint32_t>(channels), 2);
    put(static_cast<uint32_t>(rate), 4);
    put(16000, 4); // bytes a second at 128 kbit/s
    put(1, 2);     // block align
    put(0, 2);     // bits a sample
    if (extensible)
    {
        put(22, 2); // extra bytes
        put(0, 2);  // valid bits a sample
        put(channels == 1 ? 0x4 : 0x3, 4); // channel mask: front centre, or front left and right
        const uint8_t guid[16] = {0x55, 0x00, 0x00, 0x00, 0x00, 0x00, 0x10, 0x00,
                                  0x80, 0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71};
        out.insert(out.end(), guid, guid + sizeof guid);
    }
    else
    {
        put(12, 2);   // extra bytes
        put(1, 2);    // id: MPEG
        put(2, 4);    // flags: no padding
        put(418, 2);  // block size
        put(1, 2);    // frames a block
        put(1393, 2); // codec delay
    }
    tag("data");
    put(static_cast<uint32_t>(mp3.size()), 4);
    out.insert(out.end(), mp3.begin(), mp3.end());
    // RIFF chunks are padded to an even length; the chunk's own size above leaves the pad byte
    // out.
    if (mp3.size() & 1)
    {
        out.push_back(0);
    }
    return out;
}

std::vector<uint8_t> WithNoiseInFront(const std::vector<uint8_t> &data, size_t bytes)
{
    // The standard fixes the sequence mt19937 gives for a seed, so the noise is the same with each
    // library.
    std::mt19937 gen(7);
    std::vector<uint8_t> out(bytes);
    for (uint8_t &b : out)
    {
        b = static_cast<uint8_t>(gen());
    }
    out.insert(out.end(), data.begin(), data.end());
    return out;
}

} // namespace kvtest
