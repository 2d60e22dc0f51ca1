// Memory streams: reading over a caller's buffer (not copied, not freed) or
// writing into an own buffer that doubles when a write needs room.
#pragma once

#include <cstddef>
#include <cstdint>

typedef enum : uint32_t
{
    MEM_STREAM_READ = 0,
    MEM_STREAM_WRITE = 1,
} mem_stream_mode_t;

typedef struct
{
    unsigned char *buffer;
    uint64_t length;   // bytes of valid data
    uint64_t capacity; // bytes allocated (write mode)
    uint32_t position; // where the next read or write happens
    uint8_t eof;       // a read came up short
    uint8_t error;     // a second short read, or a failed write
    mem_stream_mode_t mode;
} mem_stream_t;

// A read stream over size bytes of data.
mem_stream_t *mem_fopen_read(const void *data, size_t size);

// A write stream with an own buffer of the given initial capacity.
mem_stream_t *mem_fopen_write(size_t capacity);

// Copies the smaller of count and the bytes left; returns the number copied,
// or -1 on a write stream.  A short read sets the end-of-file flag, a second
// one the error flag.
long mem_fread(void *buffer, size_t count, mem_stream_t *stream);

// Writes count bytes at the position, growing the buffer; returns count, or
// -1 on a read stream or when the stream cannot hold them.
long mem_fwrite(const void *data, size_t count, mem_stream_t *stream);

// Appends the characters of text (without its terminator); a null text or a
// read stream is ignored.
void mem_fputs(const char *text, mem_stream_t *stream);

// whence is SEEK_SET, SEEK_CUR or SEEK_END.  Returns 0, or -1 with the
// position unchanged for a target outside the data or another whence.
// A successful seek clears the end-of-file and error flags.
int mem_fseek(mem_stream_t *stream, long offset, int whence);

long mem_ftell(const mem_stream_t *stream);
bool mem_feof(const mem_stream_t *stream);
bool mem_ferror(const mem_stream_t *stream);

// The stream's buffer and its length in bytes of valid data.
void mem_get_buf(const mem_stream_t *stream, void **buffer, size_t *length);

// Frees the record and, for a write stream, its buffer.
void mem_fclose(mem_stream_t *stream);
