// Reading loop points out of Vorbis comments: the FLAC metadata walk, the
// Ogg header search and the time syntax of the two loop comments.  Every
// length is checked against the bytes left before it is used, and every
// time against what a 32-bit frame number holds at the song's rate before
// it becomes frames.

#include "audio/i_sndstream.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include <sndfile.h>

int64_t ParseVorbisTime(int64_t rate, const char *text)
{
    if (!std::strchr(text, ':'))
    {
        return std::strtoll(text, nullptr, 10);
    }
    // A time must name a frame that a 32-bit frame number holds at the
    // song's rate; one beyond that (or at no rate) is out of range, -1.  The
    // bound on the seconds comes before any product, so that no multiple
    // of the rate can overflow.
    if (rate <= 0)
    {
        return -1;
    }
    const int64_t max_seconds = INT32_MAX / rate;
    int64_t acc = 0;
    int64_t field = 0;
    for (const char *p = text; *p; ++p)
    {
        if (*p >= '0' && *p <= '9')
        {
            // A field past the bound stops growing: the time is out of
            // range either way.
            if (field <= max_seconds)
            {
                field = field * 10 + (*p - '0');
            }
        }
        else if (*p == ':' || *p == '.')
        {
            acc = acc * 60 + field;
            field = 0;
            if (acc > max_seconds)
            {
                return -1;
            }
            if (*p == '.')
            {
                // The fraction may carry an exponent: its frames are bounded
                // as a double before they become an integer.
                const double frames = static_cast<double>(rate) * std::strtod(p, nullptr);
                const int64_t whole = rate * acc;
                if (!(frames < static_cast<double>(INT32_MAX - whole) + 1.0))
                {
                    return -1;
                }
                return whole + static_cast<int64_t>(frames);
            }
        }
        else
        {
            break;
        }
    }
    const int64_t seconds = acc * 60 + field;
    return seconds > max_seconds ? -1 : rate * seconds;
}

namespace
{

uint32_t LE32(const uint8_t *p)
{
    return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<uint32_t>(p[3]) << 24);
}

} // namespace

size_t ParseVorbisComments(const uint8_t *data, size_t size, int64_t rate, int64_t *loop_start, int64_t *loop_end)
{
    size_t pos = 0;
    if (size < 4)
    {
        return size;
    }
    const uint32_t vendor = LE32(data);
    pos = 4;
    if (vendor > size - pos || size - pos - vendor < 4)
    {
        return size;
    }
    pos += vendor;
    const uint32_t count = LE32(data + pos);
    pos += 4;
    std::string comment;
    for (uint32_t i = 0; i < count; ++i)
    {
        if (size - pos < 4)
        {
            return size;
        }
        const uint32_t length = LE32(data + pos);
        pos += 4;
        if (length > size - pos)
        {
            return size;
        }
        comment.assign(reinterpret_cast<const char *>(data + pos), length);
        pos += length;
        const size_t equals = comment.find('=');
        if (equals == std::string::npos)
        {
            continue;
        }
        const std::string name = comment.substr(0, equals);
        const char *value = comment.c_str() + equals + 1;
        if (name == "LOOP_START")
        {
            *loop_start = ParseVorbisTime(rate, value);
        }
        else if (name == "LOOP_END")
        {
            *loop_end = ParseVorbisTime(rate, value);
        }
    }
    return pos;
}

void ScanLoopPoints(const uint8_t *data, size_t size, int format, int64_t rate, int64_t *loop_start,
                    int64_t *loop_end)
{
    const int major = format & SF_FORMAT_TYPEMASK;
    if (major == SF_FORMAT_FLAC && size > 3)
    {
        size_t pos = 4;
        while (size - pos >= 4)
        {
            const uint8_t flags = data[pos];
            const size_t length = (static_cast<size_t>(data[pos + 1]) << 16) | (data[pos + 2] << 8) | data[pos + 3];
            pos += 4;
            if ((flags & 0x7F) == 4)
            {
                const size_t body = length < size - pos ? length : size - pos;
                ParseVorbisComments(data + pos, body, rate, loop_start, loop_end);
            }
            if ((flags & 0x80) || length > size - pos)
            {
                break;
            }
            pos += length;
        }
    }
    else if (major == SF_FORMAT_OGG)
    {
        static const uint8_t marker[7] = {3, 'v', 'o', 'r', 'b', 'i', 's'};
        size_t pos = 0;
        for (int steps = 0; steps < 102400 && size >= 7 && pos <= size - 7; ++steps)
        {
            if (!std::memcmp(data + pos, marker, sizeof marker))
            {
                pos += 7;
                pos += ParseVorbisComments(data + pos, size - pos, rate, loop_start, loop_end);
                continue;
            }
            ++pos;
        }
    }
}
