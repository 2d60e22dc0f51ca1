// The shared test fixtures: WAD and patch bytes, temporary folders and child
// processes.  Other tests rely on these being exact.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "support/test_env.h"
#include "support/wad_builder.h"

namespace kvtest
{
namespace
{

// The tests read back what the fixture builders produce, byte by byte, and check temporary
// folders, environment changes and child processes by their visible effects. LE32 and LE16 decode
// little-endian fields for the WAD and patch checks, and DecodePatch uses them to turn a patch
// back into pixels for comparison with its source. Scoped helpers are placed in inner blocks, so
// that the checks after a block see what their destructors did.
uint32_t LE32(const std::vector<uint8_t> &d, size_t pos)
{
    return d[pos] | d[pos + 1] << 8 | d[pos + 2] << 16 | static_cast<uint32_t>(d[pos + 3]) << 24;
}

// The cast to 16 bits restores the sign: a stored 0xfffd reads as -3, as the patch offsets need.
int LE16(const std::vector<uint8_t> &d, size_t pos)
{
    return static_cast<int16_t>(d[pos] | d[pos + 1] << 8);
}

TEST(Support, WadLayout)
{
    std::vector<uint8_t> wad = BuildWad({{"PLAYPAL", MakePlaypal(1)}, {"EMPTY", {}}, {"LONGNAME", Bytes("xyz")}}, true);
    ASSERT_GE(wad.size(), 12u);
    EXPECT_EQ(std::string(wad.begin(), wad.begin() + 4), "IWAD");
    ASSERT_EQ(LE32(wad, 4), 3u);
    uint32_t dir = LE32(wad, 8);
    ASSERT_EQ(wad.size(), dir + 3 * 16);

    struct Expect
    {
        const char *name;
        uint32_t pos, size;
    };
    // Data begins after the 12-byte header, and 12 + 768 is 780. The empty lump takes no room, so
    // the next one shares its position.
    const Expect expect[] = {{"PLAYPAL", 12, 768}, {"EMPTY", 780, 0}, {"LONGNAME", 780, 3}};
    for (int i = 0; i < 3; ++i)
    {
        size_t e = dir + 16 * i;
        EXPECT_EQ(LE32(wad, e), expect[i].pos);
        EXPECT_EQ(LE32(wad, e + 4), expect[i].size);
        std::string name(reinterpret_cast<const char *>(&wad[e + 8]), 8);
        // A name shorter than 8 bytes stops at its zero byte. LONGNAME fills the field without
        // one, and find then returns npos, which keeps all 8 characters.
        EXPECT_EQ(name.substr(0, name.find('\0')), expect[i].name);
    }
    EXPECT_EQ(std::string(wad.begin() + 780, wad.begin() + 783), "xyz");
    std::vector<uint8_t> empty = BuildWad({});
    EXPECT_EQ(std::string(empty.begin(), empty.begin() + 4), "PWAD");
    EXPECT_EQ(empty.size(), 12u);
    EXPECT_THROW(BuildWad({{"NINECHARS", {}}}), std::invalid_argument);
}

TEST(Support, PaletteColormapAndFlat)
{
    std::vector<uint8_t> pal = MakePlaypal(14);
    ASSERT_EQ(pal.size(), 14u * 768);
    EXPECT_EQ(pal[3 * 10 + 0], 10);
    EXPECT_EQ(pal[3 * 10 + 1], 245);
    EXPECT_EQ(pal[3 * 10 + 2], 70);
    // The second palette starts 768 bytes on; its red for colour 10 is 26, against 10 in the
    // first.
    EXPECT_EQ(pal[768 + 3 * 10], 26);
    EXPECT_EQ(MakeColormap(34).size(), 34u * 256);
    EXPECT_EQ(MakeColormap(2)[256 + 255], 0);
    std::vector<uint8_t> flat = MakeFlat(250);
    ASSERT_EQ(flat.size(), 4096u);
    EXPECT_EQ(flat[10], 4);
}

// Reads a patch back with the tall-picture rule into w * h indices.
std::vector<int> DecodePatch(const std::vector<uint8_t> &p, int &w, int &h)
{
    w = LE16(p, 0);
    h = LE16(p, 2);
    // -1 marks a pixel no post covers, which no byte value can be mistaken for.
    std::vector<int> pixels(static_cast<size_t>(w) * h, -1);
    for (int x = 0; x < w; ++x)
    {
        size_t pos = LE32(p, 8 + 4 * x);
        int prev = -1;
        while (p.at(pos) != 0xff)
        {
            int delta = p.at(pos);
            int len = p.at(pos + 1);
            // A delta not above the previous top is relative to it: after a post at 254, a delta
            // of 46 means row 300.
            int top = delta > prev ? delta : prev + delta;
            for (int i = 0; i < len; ++i)
            {
                EXPECT_LT(top + i, h);
                // EXPECT_LT does not stop the test, so this check keeps a post that is too long
                // from writing outside pixels.
                if (top + i < h)
                {
                    pixels[x + (top + i) * w] = p.at(pos + 3 + i);
                }
            }
            prev = top;
            // A post is its delta, its length, one padding byte, the pixels and another padding
            // byte.
            pos += 4 + len;
        }
    }
    return pixels;
}

TEST(Support, PatchRoundTrip)
{
    struct Case
    {
        int w, h;
        bool solid;
    };
    // Heights of 300 and more need relative deltas. The solid column of 600 exceeds what a
    // one-byte length can hold and has to be split into several posts. The pictures under 20 rows
    // consist only of gaps, so their columns hold no posts.
    for (const Case &c : {Case{3, 5, false}, Case{2, 300, false}, Case{1, 700, false}, Case{4, 1, false},
                          Case{1, 600, true}})
    {
        std::vector<int> pixels(static_cast<size_t>(c.w) * c.h);
        for (size_t i = 0; i < pixels.size(); ++i)
        {
            // Gaps, long runs and pixels beyond row 254.
            pixels[i] = (!c.solid && (i % 7 == 3 || (i / c.w) % 97 < 20)) ? -1 : static_cast<int>(i % 256);
        }
        std::vector<uint8_t> patch = MakePatch(c.w, c.h, pixels, -3, 12);
        EXPECT_EQ(LE16(patch, 4), -3);
        EXPECT_EQ(LE16(patch, 6), 12);
        int w = 0, h = 0;
        EXPECT_EQ(DecodePatch(patch, w, h), pixels) << c.w << "x" << c.h;
        EXPECT_EQ(w, c.w);
        EXPECT_EQ(h, c.h);
    }
}

TEST(Support, TempDirFilesAndEnvironment)
{
    std::string path;
    {
        // The inner block ends the folder's life before the check that its path is gone.
        TempDir dir;
        path = dir.path;
        std::string file = WriteFile(dir.File("a/b/c.bin"), {1, 2, 3});
        EXPECT_EQ(ReadFile(file), (std::vector<uint8_t>{1, 2, 3}));
    }
    EXPECT_FALSE(std::filesystem::exists(path));

    setenv("KV_SUPPORT_PROBE", "old", 1);
    {
        ScopedEnv env("KV_SUPPORT_PROBE", nullptr);
        EXPECT_EQ(getenv("KV_SUPPORT_PROBE"), nullptr);
    }
    EXPECT_STREQ(getenv("KV_SUPPORT_PROBE"), "old");
    unsetenv("KV_SUPPORT_PROBE");
    {
        // The variable was not set before this block, so it must be absent afterwards, not left as
        // an empty string.
        ScopedEnv env("KV_SUPPORT_PROBE", "new");
        EXPECT_STREQ(getenv("KV_SUPPORT_PROBE"), "new");
    }
    EXPECT_EQ(getenv("KV_SUPPORT_PROBE"), nullptr);
}

TEST(Support, RunProcess)
{
    TempDir dir;
    ScopedEnv base("KV_SUPPORT_PROBE", "base");
    // Large output on both streams must not block the child.
    ProcessResult r = RunProcess({"sh", "-c",
                                  "pwd; echo \"$KV_SUPPORT_PROBE $KV_SUPPORT_EXTRA\"; "
                                  "head -c 200000 /dev/zero >&2; head -c 100000 /dev/zero; exit 7"},
                                 {"KV_SUPPORT_PROBE=override", "KV_SUPPORT_EXTRA=x=y"}, dir.path);
    EXPECT_EQ(r.status, 7);
    // The path is resolved because the temporary folder may lie behind a symbolic link. The value
    // "x=y" shows that an entry is split at its first equals sign.
    std::string expected_head = std::filesystem::canonical(dir.path).string() + "\noverride x=y\n";
    EXPECT_EQ(r.out.substr(0, expected_head.size()), expected_head);
    EXPECT_EQ(r.out.size(), expected_head.size() + 100000);
    EXPECT_EQ(r.err.size(), 200000u);

    // The shell kills itself with signal 11, which is reported in the shell manner as 128 + 11 =
    // 139; 127 likewise stands for a program that was not found.
    EXPECT_EQ(RunProcess({"sh", "-c", "kill -SEGV $$"}).status, 128 + 11);
    EXPECT_EQ(RunProcess({dir.File("missing-program")}).status, 127);
}

} // namespace
} // namespace kvtest
