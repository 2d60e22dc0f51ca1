// Memory streams over a byte buffer.

#include "core/m_memio.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "core/i_system.h"

// Positions are 32-bit, so a stream never holds more than this.
static constexpr uint64_t MAX_STREAM_SIZE = UINT32_MAX;

static mem_stream_t *NewStream(void)
{
    auto *stream = static_cast<mem_stream_t *>(calloc(1, sizeof(mem_stream_t)));
    if (!stream)
    {
        I_ErrorRefusedInternal("I_Realloc", "failed on reallocation");
    }
    return stream;
}

mem_stream_t *mem_fopen_read(const void *data, size_t size)
{
    mem_stream_t *stream = NewStream();
    stream->buffer = static_cast<unsigned char *>(const_cast<void *>(data));
    stream->length = size > MAX_STREAM_SIZE ? MAX_STREAM_SIZE : size;
    stream->capacity = stream->length;
    stream->mode = MEM_STREAM_READ;
    return stream;
}

mem_stream_t *mem_fopen_write(size_t capacity)
{
    mem_stream_t *stream = NewStream();
    stream->buffer = static_cast<unsigned char *>(I_Realloc(nullptr, capacity ? capacity : 1));
    stream->capacity = capacity;
    stream->mode = MEM_STREAM_WRITE;
    return stream;
}

long mem_fread(void *buffer, size_t count, mem_stream_t *stream)
{
    if (stream->mode != MEM_STREAM_READ)
    {
        return -1;
    }
    if (count == 0)
    {
        return 0;
    }

    uint64_t left = stream->position < stream->length ? stream->length - stream->position : 0;
    size_t n = count < left ? count : static_cast<size_t>(left);
    if (n < count)
    {
        // The first short read marks the end, a second one is an error.
        if (stream->eof)
        {
            stream->error = 1;
        }
        stream->eof = 1;
    }
    if (n > 0)
    {
        memcpy(buffer, stream->buffer + stream->position, n);
        stream->position += static_cast<uint32_t>(n);
    }
    return static_cast<long>(n);
}

// Makes room for `needed` bytes at the position, doubling the capacity.
static bool Reserve(mem_stream_t *stream, uint64_t needed)
{
    // Compared before adding, so that a huge count cannot wrap around.
    if (needed > MAX_STREAM_SIZE - stream->position)
    {
        stream->error = 1;
        return false;
    }
    uint64_t end = static_cast<uint64_t>(stream->position) + needed;
    if (end <= stream->capacity)
    {
        return true;
    }

    uint64_t capacity = stream->capacity ? stream->capacity : 1;
    while (capacity < end)
    {
        capacity *= 2;
    }
    stream->buffer = static_cast<unsigned char *>(I_Realloc(stream->buffer, static_cast<size_t>(capacity)));
    stream->capacity = capacity;
    return true;
}

long mem_fwrite(const void *data, size_t count, mem_stream_t *stream)
{
    if (stream->mode != MEM_STREAM_WRITE)
    {
        return -1;
    }
    if (!Reserve(stream, count))
    {
        return -1;
    }
    if (count > 0)
    {
        memcpy(stream->buffer + stream->position, data, count);
        stream->position += static_cast<uint32_t>(count);
    }
    if (stream->position > stream->length)
    {
        stream->length = stream->position;
    }
    return static_cast<long>(count);
}

void mem_fputs(const char *text, mem_stream_t *stream)
{
    if (!text || !stream || stream->mode != MEM_STREAM_WRITE)
    {
        return;
    }
    mem_fwrite(text, strlen(text), stream);
}

int mem_fseek(mem_stream_t *stream, long offset, int whence)
{
    int64_t base;
    switch (whence)
    {
        case SEEK_SET:
            base = 0;
            break;
        case SEEK_CUR:
            base = stream->position;
            break;
        case SEEK_END:
            base = static_cast<int64_t>(stream->length);
            break;
        default:
            return -1;
    }

    // base is at most 2^32, so the offset is checked against the room on
    // either side before adding (an offset near LONG_MAX would overflow).
    int64_t length = static_cast<int64_t>(stream->length);
    if (offset < -base || offset > length - base)
    {
        return -1;
    }
    int64_t target = base + static_cast<int64_t>(offset);
    stream->position = static_cast<uint32_t>(target);
    stream->eof = 0;
    stream->error = 0;
    return 0;
}

long mem_ftell(const mem_stream_t *stream)
{
    return static_cast<long>(stream->position);
}

bool mem_feof(const mem_stream_t *stream)
{
    return stream->eof != 0;
}

bool mem_ferror(const mem_stream_t *stream)
{
    return stream->error != 0;
}

void mem_get_buf(const mem_stream_t *stream, void **buffer, size_t *length)
{
    *buffer = stream->buffer;
    *length = static_cast<size_t>(stream->length);
}

void mem_fclose(mem_stream_t *stream)
{
    if (!stream)
    {
        return;
    }
    if (stream->mode == MEM_STREAM_WRITE)
    {
        free(stream->buffer);
    }
    free(stream);
}
