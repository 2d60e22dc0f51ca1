// MPEG audio from memory through libmpg123, what sound data is behind the
// ID3v2 tags in front of it, and MPEG audio inside WAV files.  The decoder
// reads the lump in place through a bounded reader and is told to be
// quiet: a damaged stream never reaches the console through the library,
// only through the one line its user prints with the reason given here, in
// words that fit data read from memory.

#include "audio/i_mpeg.h"

#include <cstdio>
#include <cstring>

#include <mpg123.h>

namespace
{

constexpr size_t ID3_HEADER_BYTES = 10;
// How far from the tags' stated end known data is looked for.
constexpr size_t SEARCH_BYTES = 4096;

uint32_t ReadBE32(const uint8_t *p)
{
    return static_cast<uint32_t>(p[0]) << 24 | static_cast<uint32_t>(p[1]) << 16 |
           static_cast<uint32_t>(p[2]) << 8 | p[3];
}

uint32_t ReadLE32(const uint8_t *p)
{
    return static_cast<uint32_t>(p[3]) << 24 | static_cast<uint32_t>(p[2]) << 16 |
           static_cast<uint32_t>(p[1]) << 8 | p[0];
}

// The stated size of one ID3v2 tag at data (header, body and footer), or 0
// when data holds no tag header: "ID3" and a version and revision other
// than 0xFF.  The body size is four 7-bit bytes; a size with bit 7 set in
// one of them was written as a plain 32-bit number, and is read as one.
uint64_t OneTag(const uint8_t *data, size_t size)
{
    if (size < ID3_HEADER_BYTES || std::memcmp(data, "ID3", 3) != 0 || data[3] == 0xFF || data[4] == 0xFF)
    {
        return 0;
    }
    uint64_t body = 0;
    bool syncsafe = true;
    for (int i = 6; i < 10; ++i)
    {
        syncsafe = syncsafe && !(data[i] & 0x80);
        body = body << 7 | (data[i] & 0x7F);
    }
    if (!syncsafe)
    {
        body = ReadBE32(data + 6);
    }
    const bool footer = (data[5] & 0x10) != 0;
    return ID3_HEADER_BYTES + body + (footer ? ID3_HEADER_BYTES : 0);
}

// Whether data starts with the header of an MPEG audio frame: the sync
// bits, and a version, layer, bit rate and sample rate that exist.
bool FrameHeader(const uint8_t *data, size_t size)
{
    if (size < 4 || data[0] != 0xFF || (data[1] & 0xE0) != 0xE0)
    {
        return false;
    }
    const int version = (data[1] >> 3) & 3;
    const int layer = (data[1] >> 1) & 3;
    const int bitrate = data[2] >> 4;
    const int rate = (data[2] >> 2) & 3;
    return version != 1 && layer != 0 && bitrate != 15 && rate != 3;
}

// The bytes of the MPEG audio frame whose header starts data; 0 when there
// is none, or its length is not in its header (free bit rate).
size_t FrameBytes(const uint8_t *data, size_t size)
{
    if (!FrameHeader(data, size))
    {
        return 0;
    }
    static constexpr uint16_t kbps[2][3][15] = {
        {{0, 32, 64, 96, 128, 160, 192, 224, 256, 288, 320, 352, 384, 416, 448},
         {0, 32, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, 384},
         {0, 32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320}},
        {{0, 32, 48, 56, 64, 80, 96, 112, 128, 144, 160, 176, 192, 224, 256},
         {0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160},
         {0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160}},
    };
    static constexpr uint32_t rates[3] = {44100, 48000, 32000};
    const int version = (data[1] >> 3) & 3; // 3 MPEG-1, 2 MPEG-2, 0 MPEG-2.5
    const int layer = 4 - ((data[1] >> 1) & 3);
    const uint32_t bitrate = 1000u * kbps[version == 3 ? 0 : 1][layer - 1][data[2] >> 4];
    const uint32_t rate = rates[(data[2] >> 2) & 3] >> (version == 3 ? 0 : version == 2 ? 1 : 2);
    const uint32_t padding = (data[2] >> 1) & 1;
    if (bitrate == 0)
    {
        return 0;
    }
    if (layer == 1)
    {
        return (12 * bitrate / rate + padding) * 4;
    }
    return (layer == 3 && version != 3 ? 72 : 144) * bitrate / rate + padding;
}

// Whether MPEG audio starts at data: a frame, and the next frame of the
// same version, layer and sample rate right behind it (or the end).
bool Frames(const uint8_t *data, size_t size)
{
    const size_t bytes = FrameBytes(data, size);
    if (bytes == 0 || bytes > size)
    {
        return false;
    }
    if (bytes == size)
    {
        return true;
    }
    const uint8_t *next = data + bytes;
    return FrameHeader(next, size - bytes) && (next[1] & 0xFE) == (data[1] & 0xFE) &&
           (next[2] & 0x0C) == (data[2] & 0x0C);
}

// Whether data opens with a four-letter name, as the formats of other
// decoders do ("FORM", "MThd", ...): such data is never taken for MPEG
// audio with bytes in front of it.
bool NamedFormat(const uint8_t *data, size_t size)
{
    if (size < 4)
    {
        return false;
    }
    for (int i = 0; i < 4; ++i)
    {
        if (data[i] < 0x20 || data[i] > 0x7E)
        {
            return false;
        }
    }
    return true;
}

// The kind of data that starts at data: by its magic, or MPEG audio (a
// frame header; two frames when `strict`).
sound_kind_t KindAt(const uint8_t *data, size_t size, bool strict)
{
    static const struct
    {
        const char magic[5];
        sound_kind_t kind;
    } kinds[] = {
        {"OggS", SOUND_OGG}, {"RIFF", SOUND_WAV}, {"RIFX", SOUND_WAV}, {"RF64", SOUND_WAV}, {"fLaC", SOUND_FLAC},
    };
    for (const auto &k : kinds)
    {
        if (size >= 4 && !std::memcmp(data, k.magic, 4))
        {
            return k.kind;
        }
    }
    return (strict ? Frames(data, size) : FrameHeader(data, size)) ? SOUND_MPEG : SOUND_UNKNOWN;
}

// Whether a WAV format tag says MPEG audio: 0x50 (Layer I or II) or 0x55
// (Layer III).
bool MpegTag(unsigned tag)
{
    return tag == 0x50 || tag == 0x55;
}

// Whether the format chunk's body (bytes long) says MPEG audio: by its
// format tag, or for WAVE_FORMAT_EXTENSIBLE (0xFFFE) by its sub-format,
// a GUID whose first field is the format tag and whose rest is the fixed
// tail of every such GUID.
bool MpegFormat(const uint8_t *body, uint64_t bytes)
{
    const unsigned tag = body[0] | body[1] << 8;
    if (tag != 0xFFFE)
    {
        return MpegTag(tag);
    }
    static constexpr uint8_t guid_tail[12] = {0x00, 0x00, 0x10, 0x00, 0x80, 0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71};
    constexpr uint64_t sub_format = 24; // after the wave format, its extra size, bits and channel mask
    return bytes >= sub_format + 16 && ReadLE32(body + sub_format) <= 0xFFFF && MpegTag(ReadLE32(body + sub_format)) &&
           !std::memcmp(body + sub_format + 4, guid_tail, sizeof guid_tail);
}

// The data chunk of a WAV file whose format says MPEG audio; false for any
// other WAV file.
bool WavMpegData(const uint8_t *data, size_t size, size_t *start, size_t *length)
{
    if (size < 12 || std::memcmp(data, "RIFF", 4) != 0 || std::memcmp(data + 8, "WAVE", 4) != 0)
    {
        return false;
    }
    bool mpeg = false;
    for (uint64_t at = 12; at + 8 <= size;)
    {
        const uint64_t bytes = ReadLE32(data + at + 4);
        const uint64_t body = at + 8;
        if (!std::memcmp(data + at, "fmt ", 4))
        {
            const uint64_t have = bytes < size - body ? bytes : size - body;
            if (have < 2)
            {
                return false;
            }
            mpeg = MpegFormat(data + body, have);
            if (!mpeg)
            {
                return false;
            }
        }
        else if (!std::memcmp(data + at, "data", 4))
        {
            if (!mpeg)
            {
                return false;
            }
            *start = static_cast<size_t>(body);
            *length = static_cast<size_t>(bytes < size - body ? bytes : size - body);
            return true;
        }
        at = body + bytes + (bytes & 1);
    }
    return false;
}

// Why the decoder cannot go on, in words that fit data read from memory.
const char *Reason(mpg123_handle *handle, int result)
{
    if (result == MPG123_DONE || result == MPG123_NEED_MORE)
    {
        return "no whole audio frame";
    }
    if (!handle)
    {
        return mpg123_plain_strerror(result);
    }
    if (mpg123_errcode(handle) == MPG123_LSEEK_FAILED)
    {
        return "the data ends inside a frame";
    }
    return mpg123_strerror(handle);
}

mpg123_ssize_t ReadData(void *user, void *buffer, size_t count)
{
    auto *stream = static_cast<mpeg_stream_t *>(user);
    const size_t left = stream->size - stream->position;
    const size_t n = count < left ? count : left;
    std::memcpy(buffer, stream->data + stream->position, n);
    stream->position += n;
    return static_cast<mpg123_ssize_t>(n);
}

off_t SeekData(void *user, off_t offset, int whence)
{
    auto *stream = static_cast<mpeg_stream_t *>(user);
    const int64_t base = whence == SEEK_SET   ? 0
                         : whence == SEEK_CUR ? static_cast<int64_t>(stream->position)
                         : whence == SEEK_END ? static_cast<int64_t>(stream->size)
                                              : -1;
    if (base < 0)
    {
        return -1;
    }
    const int64_t target = base + offset;
    if (target < 0 || target > static_cast<int64_t>(stream->size))
    {
        return -1;
    }
    stream->position = static_cast<size_t>(target);
    return static_cast<off_t>(target);
}

} // namespace

sound_data_t SoundDataOf(const uint8_t *data, size_t size)
{
    sound_data_t sound = {SOUND_UNKNOWN, 0, 0, size};
    uint64_t end = 0;
    for (uint64_t tag; end < size && (tag = OneTag(data + end, size - static_cast<size_t>(end))) != 0;)
    {
        end += tag;
    }
    sound.tags = static_cast<size_t>(end < size ? end : size);
    size_t at = sound.tags;
    while (at < size && data[at] == 0)
    {
        ++at;
    }
    if (end > 0 && end <= size && at == size)
    {
        sound.kind = SOUND_TAG_ONLY;
        sound.start = size;
        sound.length = 0;
        return sound;
    }
    sound.kind = KindAt(data + at, size - at, false);
    if (sound.kind == SOUND_UNKNOWN && end == 0 && !NamedFormat(data, size))
    {
        // Bytes in front of MPEG audio (a broken tag, a tool's junk): the
        // nearest frame start that a second frame follows.
        for (size_t d = 1; d <= SEARCH_BYTES && d < size; ++d)
        {
            if (Frames(data + d, size - d))
            {
                sound.kind = SOUND_MPEG;
                at = d;
                break;
            }
        }
    }
    else if (sound.kind == SOUND_UNKNOWN && end > 0)
    {
        // The nearest known start around the stated end; from the end of
        // the first tag's header when the tags claim more than there is.
        const size_t from = end <= size ? at : ID3_HEADER_BYTES;
        const size_t reach = end <= size ? SEARCH_BYTES : size;
        for (size_t d = 1; d <= reach && sound.kind == SOUND_UNKNOWN; ++d)
        {
            const bool before = from >= ID3_HEADER_BYTES + d;
            const bool after = from + d < size;
            if (before && (sound.kind = KindAt(data + from - d, size - (from - d), true)) != SOUND_UNKNOWN)
            {
                at = from - d;
            }
            else if (after && (sound.kind = KindAt(data + from + d, size - (from + d), true)) != SOUND_UNKNOWN)
            {
                at = from + d;
            }
            else if (!before && !after)
            {
                break;
            }
        }
    }
    sound.start = at;
    sound.length = size - at;
    size_t start = 0, length = 0;
    if (sound.kind == SOUND_WAV && WavMpegData(data + at, size - at, &start, &length))
    {
        sound.kind = SOUND_MPEG_IN_WAV;
        sound.start = at + start;
        sound.length = length;
    }
    return sound;
}

const char *SoundKindName(sound_kind_t kind)
{
    switch (kind)
    {
        case SOUND_OGG: return "Ogg";
        case SOUND_WAV: return "WAV";
        case SOUND_FLAC: return "FLAC";
        case SOUND_MPEG: return "MP3";
        case SOUND_MPEG_IN_WAV: return "MP3 in WAV";
        case SOUND_TAG_ONLY: return "ID3v2 tag";
        default: return "unknown";
    }
}

bool MPEG_Open(mpeg_stream_t *stream, const void *data, size_t size, bool float32, char *why, size_t why_size)
{
    *stream = mpeg_stream_t{};
    stream->data = static_cast<const uint8_t *>(data);
    stream->size = size;
    stream->sample_size = float32 ? 4 : 2;
    mpg123_init();
    int result = MPG123_OK;
    stream->handle = mpg123_new(nullptr, &result);
    if (!stream->handle)
    {
        std::snprintf(why, why_size, "the MP3 decoder could not start (%s)", Reason(nullptr, result));
        return false;
    }
    mpg123_handle *handle = stream->handle;
    mpg123_param(handle, MPG123_ADD_FLAGS, MPG123_QUIET, 0);
    mpg123_format_none(handle);
    static const long rates[] = {8000, 11025, 12000, 16000, 22050, 24000, 32000, 44100, 48000};
    for (long rate : rates)
    {
        mpg123_format(handle, rate, MPG123_MONO | MPG123_STEREO, float32 ? MPG123_ENC_FLOAT_32 : MPG123_ENC_SIGNED_16);
    }
    int encoding = 0;
    mpg123_frameinfo info{};
    result = mpg123_replace_reader_handle(handle, ReadData, SeekData, nullptr);
    if (result == MPG123_OK)
    {
        result = mpg123_open_handle(handle, stream);
    }
    if (result == MPG123_OK)
    {
        result = mpg123_scan(handle);
    }
    if (result == MPG123_OK)
    {
        result = mpg123_getformat(handle, &stream->rate, &stream->channels, &encoding);
    }
    if (result == MPG123_OK)
    {
        result = mpg123_info(handle, &info);
    }
    if (result != MPG123_OK)
    {
        std::snprintf(why, why_size, "damaged MP3 data (%s)", Reason(handle, result));
        MPEG_Close(stream);
        return false;
    }
    stream->layer = info.layer;
    return true;
}

size_t MPEG_Read(mpeg_stream_t *stream, void *buffer, size_t bytes, const char **why)
{
    *why = nullptr;
    size_t done = 0;
    while (stream->handle && done < bytes)
    {
        size_t got = 0;
        const int result =
            mpg123_read(stream->handle, static_cast<unsigned char *>(buffer) + done, bytes - done, &got);
        done += got;
        if (result == MPG123_DONE)
        {
            break;
        }
        if (result != MPG123_OK && result != MPG123_NEW_FORMAT)
        {
            *why = Reason(stream->handle, result);
            break;
        }
        if (got == 0 && result == MPG123_OK)
        {
            break;
        }
    }
    return done;
}

bool MPEG_Rewind(mpeg_stream_t *stream, const char **why)
{
    *why = nullptr;
    if (stream->handle && mpg123_seek(stream->handle, 0, SEEK_SET) >= 0)
    {
        return true;
    }
    *why = stream->handle ? mpg123_strerror(stream->handle) : "no stream";
    return false;
}

void MPEG_Close(mpeg_stream_t *stream)
{
    if (stream->handle)
    {
        mpg123_close(stream->handle);
        mpg123_delete(stream->handle);
    }
    *stream = mpeg_stream_t{};
}
