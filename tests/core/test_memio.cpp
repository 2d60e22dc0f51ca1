// Memory streams: writing with growth, reading with end and error flags,
// seeking.

#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <cstdio>
#include <string>

#include "core/m_memio.h"

namespace
{

std::string Contents(const mem_stream_t *stream)
{
    void *buf;
    size_t len;
    mem_get_buf(stream, &buf, &len);
    return std::string(static_cast<const char *>(buf), len);
}

} // namespace

TEST(MemStream, WriteGrowsAndPatches)
{
    for (size_t capacity : {size_t{0}, size_t{1}, size_t{4}, size_t{1024}})
    {
        mem_stream_t *s = mem_fopen_write(capacity);
        std::string expected;
        for (int i = 0; i < 200; ++i)
        {
            std::string piece = "line " + std::to_string(i) + "\n";
            mem_fputs(piece.c_str(), s);
            expected += piece;
        }
        mem_fputs("", s);
        mem_fputs(nullptr, s);
        EXPECT_EQ(Contents(s), expected) << capacity;
        EXPECT_EQ(mem_ftell(s), static_cast<long>(expected.size()));
        EXPECT_GE(s->capacity, expected.size());

        // Going back to patch a header keeps the length.
        ASSERT_EQ(mem_fseek(s, 0, SEEK_SET), 0);
        EXPECT_EQ(mem_fwrite("LINE", 4, s), 4);
        EXPECT_EQ(mem_ftell(s), 4);
        expected.replace(0, 4, "LINE");
        EXPECT_EQ(Contents(s), expected);

        ASSERT_EQ(mem_fseek(s, 0, SEEK_END), 0);
        mem_fputs("end", s);
        EXPECT_EQ(Contents(s), expected + "end");

        char c;
        EXPECT_EQ(mem_fread(&c, 1, s), -1);

        // A count that cannot fit is refused before anything is copied.
        EXPECT_FALSE(mem_ferror(s));
        EXPECT_EQ(mem_fwrite("x", SIZE_MAX, s), -1);
        EXPECT_TRUE(mem_ferror(s));
        EXPECT_EQ(Contents(s), expected + "end");
        mem_fclose(s);
    }
}

TEST(MemStream, DemoFooterStart)
{
    // A stream with a binary start in place, then text appended.
    mem_stream_t *s = mem_fopen_write(1024);
    const unsigned char header[12] = {'K', 'V', 0, 0, 1, 2, 3, 4, 0, 0, 0, 0};
    EXPECT_EQ(mem_fwrite(header, sizeof(header), s), 12);
    mem_fputs("port\n", s);
    EXPECT_EQ(Contents(s), std::string(reinterpret_cast<const char *>(header), 12) + "port\n");
    EXPECT_EQ(s->capacity, 1024u);
    mem_fclose(s);
}

TEST(MemStream, ReadFlagsAndSeek)
{
    const char data[] = "0123456789";
    mem_stream_t *s = mem_fopen_read(data, 10);
    char buf[16] = {};

    EXPECT_EQ(mem_fread(buf, 0, s), 0);
    EXPECT_EQ(mem_fread(buf, 4, s), 4);
    EXPECT_EQ(std::string(buf, 4), "0123");
    EXPECT_FALSE(mem_feof(s));

    EXPECT_EQ(mem_fread(buf, 8, s), 6);
    EXPECT_EQ(std::string(buf, 6), "456789");
    EXPECT_TRUE(mem_feof(s));
    EXPECT_FALSE(mem_ferror(s));
    EXPECT_EQ(mem_fread(buf, 1, s), 0);
    EXPECT_TRUE(mem_ferror(s));

    // Seeks outside the data leave the position where it was.
    const struct
    {
        long offset;
        int whence;
        int result;
        long position;
    } seeks[] = {
        {3, SEEK_SET, 0, 3},   {2, SEEK_CUR, 0, 5},   {-1, SEEK_END, 0, 9},  {11, SEEK_SET, -1, 9},
        {2, SEEK_CUR, -1, 9},  {-10, SEEK_CUR, -1, 9}, {1, SEEK_END, -1, 9}, {0, 42, -1, 9},
        {10, SEEK_SET, 0, 10}, {-10, SEEK_END, 0, 0},
        // Offsets at the ends of the range are refused, not wrapped.
        {LONG_MAX, SEEK_END, -1, 0}, {LONG_MIN, SEEK_END, -1, 0}, {LONG_MAX, SEEK_CUR, -1, 0},
    };
    for (const auto &k : seeks)
    {
        EXPECT_EQ(mem_fseek(s, k.offset, k.whence), k.result) << k.offset << " " << k.whence;
        EXPECT_EQ(mem_ftell(s), k.position) << k.offset << " " << k.whence;
    }
    EXPECT_FALSE(mem_feof(s));
    EXPECT_FALSE(mem_ferror(s));

    EXPECT_EQ(mem_fwrite("x", 1, s), -1);
    mem_fputs("ignored", s);
    EXPECT_EQ(mem_fread(buf, 2, s), 2);
    EXPECT_EQ(std::string(buf, 2), "01");
    mem_fclose(s);

    // The caller's buffer is not freed by closing (ASan would report it).
    mem_stream_t *empty = mem_fopen_read(nullptr, 0);
    EXPECT_EQ(mem_fread(buf, 1, empty), 0);
    EXPECT_TRUE(mem_feof(empty));
    mem_fclose(empty);
}
