// MPEG audio from memory through libmpg123, and the ID3v2 tags in front of
// sound data.  The decoder reads the lump in place through a bounded
// reader and is told to be quiet: a damaged stream never reaches the
// console through the library, only through the one line its user prints
// with the reason given here, in words that fit data read from memory.

#include "audio/i_mpeg.h"

#include <cstdio>
#include <cstring>

#include <mpg123.h>

namespace
{

constexpr size_t ID3_HEADER_BYTES = 10;

// The size of one ID3v2 tag at data (header, body and footer), or 0 when
// data holds no tag header: "ID3", a version and revision other than 0xFF,
// and a body size of four 7-bit bytes.
size_t OneTag(const uint8_t *data, size_t size)
{
    if (size < ID3_HEADER_BYTES || std::memcmp(data, "ID3", 3) != 0 || data[3] == 0xFF || data[4] == 0xFF)
    {
        return 0;
    }
    size_t body = 0;
    for (int i = 6; i < 10; ++i)
    {
        if (data[i] & 0x80)
        {
            return 0;
        }
        body = body << 7 | data[i];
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

size_t ID3_TagBytes(const uint8_t *data, size_t size)
{
    size_t total = 0;
    for (size_t tag; total < size && (tag = OneTag(data + total, size - total)) != 0;)
    {
        total += tag < size - total ? tag : size - total;
    }
    return total;
}

bool MPEG_IsAudio(const uint8_t *data, size_t size)
{
    const size_t tags = ID3_TagBytes(data, size);
    return FrameHeader(data + tags, size - tags);
}

const char *SoundDataKind(const uint8_t *data, size_t size)
{
    static const struct
    {
        const char magic[5];
        const char *kind;
    } kinds[] = {
        {"OggS", "Ogg"}, {"RIFF", "WAV"}, {"RIFX", "WAV"}, {"RF64", "WAV"}, {"fLaC", "FLAC"},
    };
    for (const auto &k : kinds)
    {
        if (size >= 4 && !std::memcmp(data, k.magic, 4))
        {
            return k.kind;
        }
    }
    return FrameHeader(data, size) ? "MP3" : "unknown";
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
