// Damaged and hostile data files: each is refused with its message, stops
// the program with its message, or loads; none may crash.

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <string>
#include <sys/resource.h>
#include <sys/stat.h>
#include <vector>

#include <gtest/gtest.h>

#include "core/d_mode.h"
#include "core/m_array.h"
#include "core/w_wad.h"
#include "core/z_zone.h"
#include "support/test_env.h"
#include "support/wad_builder.h"
#include "support/zip_builder.h"

namespace test_wad_damaged
{

using kvtest::Lump;

namespace
{

// Builds a sound two-lump WAD in memory, damages single header or directory fields, writes the
// result to a temporary folder either bare or wrapped in an archive, and hands the path to
// W_AddPath. A refusal or a skipped entry is judged in this process by the return value, the
// captured stderr and the global lump directory. A fatal error is judged in a child process by its
// exit status and message. Since the lump directory is global, a test that checks exact lump
// counts must start each case from an empty one. Lookups by name come after W_InitMultipleFiles.
std::vector<uint8_t> Filled(size_t size, uint8_t value)
{
    return std::vector<uint8_t>(size, value);
}

// Writes in place without growing the vector, so offset + 4 must not exceed its size. The value
// goes through uint32_t to make the shifts well defined for negative numbers: -5 becomes
// 0xfffffffb and is stored as fb ff ff ff.
void PutLE32(std::vector<uint8_t> &data, size_t offset, int32_t value)
{
    uint32_t v = (uint32_t)value;
    for (int i = 0; i < 4; ++i)
    {
        data[offset + i] = (uint8_t)(v >> (8 * i));
    }
}

int32_t GetLE32(const std::vector<uint8_t> &data, size_t offset)
{
    // Each byte is widened to uint32_t before the shift. A uint8_t would otherwise be promoted to
    // int, and 0x80 or more shifted left by 24 would run into the sign bit.
    return (int32_t)((uint32_t)data[offset] | ((uint32_t)data[offset + 1] << 8)
                     | ((uint32_t)data[offset + 2] << 16) | ((uint32_t)data[offset + 3] << 24));
}

// A PWAD of two lumps of 16 bytes; its directory follows the data.
std::vector<uint8_t> TwoLumpWad()
{
    return kvtest::BuildWad({{"FIRST", Filled(16, 1)}, {"SECOND", Filled(16, 2)}});
}

// Damages applied to TwoLumpWad().
std::vector<uint8_t> TruncatedDirectory()
{
    std::vector<uint8_t> w = TwoLumpWad();
    // The directory ends the file and has 16 bytes per lump, so the cut removes the last 8 bytes
    // of SECOND's entry, its name. The header still promises two full entries.
    w.resize(w.size() - 8);
    return w;
}
std::vector<uint8_t> NegativeSize()
{
    std::vector<uint8_t> w = TwoLumpWad();
    // Offset 8 of the header holds the directory's position. Adding 16 skips FIRST's entry and
    // adding 4 skips the position field of SECOND's, which leaves its size field. That is why the
    // messages speak of lump 1.
    PutLE32(w, GetLE32(w, 8) + 16 + 4, -5);
    return w;
}
std::vector<uint8_t> NegativePosition()
{
    std::vector<uint8_t> w = TwoLumpWad();
    // The position is the first field of an entry, so the directory offset alone addresses that of
    // lump 0.
    PutLE32(w, GetLE32(w, 8), -100);
    return w;
}
// INT32_MIN in either argument means "leave that field as built", so one damage can be tried
// without the other. It follows that INT32_MIN itself cannot be written through this helper.
std::vector<uint8_t> WithHeader(int32_t count, int32_t offset)
{
    std::vector<uint8_t> w = TwoLumpWad();
    if (count != INT32_MIN)
    {
        PutLE32(w, 4, count);
    }
    if (offset != INT32_MIN)
    {
        PutLE32(w, 8, offset);
    }
    return w;
}

class WadDamagedTest : public testing::Test
{
  protected:
    void SetUp() override
    {
        // In this style the child of a death test starts the test program anew and runs the test
        // from its beginning up to the death statement, so files written before the statement are
        // written again there. GoogleTest restores its flags after each test, hence the assignment
        // in SetUp.
        testing::FLAGS_gtest_death_test_style = "threadsafe";
        W_ResetDirectory();
        gamemode = GAMEMODE_UNDETERMINED;
        gamemission = MISSION_VARK;
    }
    void TearDown() override
    {
        W_ResetDirectory();
    }

    // Being a member, it lasts as long as the test object, so paths taken from it stay usable
    // through TearDown.
    kvtest::TempDir dir;
};

// WAD files on disk that are refused: W_AddPath gives 0, the directory is
// untouched, and the warning names the file.
TEST_F(WadDamagedTest, RefusedWadFiles)
{
    struct Case
    {
        const char *what;
        std::vector<uint8_t> data;
        std::string message; // empty: refused silently
    };
    std::vector<uint8_t> lower = TwoLumpWad();
    // The rest of the file stays valid, so the case of the four identification letters is the sole
    // reason for the refusal.
    memcpy(lower.data(), "pwad", 4);
    const Case cases[] = {
        {"truncated directory", TruncatedDirectory(), "Error reading lump directory from "},
        {"negative size", NegativeSize(), "Error reading lump 1 from "},
        {"negative position", NegativePosition(), "Error reading lump 0 from "},
        {"negative count", WithHeader(-1, INT32_MIN), "Error reading lump directory from "},
        {"count that does not fit", WithHeader(INT32_MAX, INT32_MIN), "Error reading lump directory from "},
        {"negative directory offset", WithHeader(INT32_MIN, -64), "Error seeking offset from "},
        {"directory offset past the end", WithHeader(INT32_MIN, 1 << 30), "Error reading lump directory from "},
        {"no lumps", WithHeader(0, INT32_MIN), "Wad file "},
        {"short header", kvtest::Bytes("PWAD\1\0"), "Error reading header from "},
        {"lower-case identification", lower, ""},
    };

    // The directory is not reset between cases. A case that wrongly added something would
    // therefore fail here and also disturb the counts of those after it.
    for (const Case &c : cases)
    {
        std::string path = kvtest::WriteFile(dir.File("bad.wad"), c.data);
        testing::internal::CaptureStderr();
        int result = W_AddPath(path.c_str());
        std::string err = testing::internal::GetCapturedStderr();
        EXPECT_EQ(result, 0) << c.what;
        EXPECT_EQ(numlumps, 0) << c.what;
        EXPECT_EQ(array_size(wadfiles), 0) << c.what;
        if (c.message.empty())
        {
            EXPECT_EQ(err, "") << c.what;
        }
        else
        {
            // Message and path are searched for as one string, so the file name has to follow the
            // text directly.
            EXPECT_NE(err.find(c.message + path), std::string::npos) << c.what << ": " << err;
        }
    }
}

TEST_F(WadDamagedTest, LumpPastTheEndOfAWadFileIsFatalWhenRead)
{
    std::vector<uint8_t> w = TwoLumpWad();
    PutLE32(w, GetLE32(w, 8) + 16 + 4, 4000); // SECOND claims 4000 bytes
    std::string path = kvtest::WriteFile(dir.File("MAPS.WAD"), w);
    // The bad size passes unnoticed here: adding a WAD from disk accepts a lump that reaches past
    // the end of the file, and the fault shows when the lump's data is read.
    ASSERT_EQ(W_AddPath(path.c_str()), 1);
    W_InitMultipleFiles();
    EXPECT_EQ(W_LumpLength(W_CheckNumForName("FIRST", LUMPNS_GLOBAL)), 16);
    // ExitedWithCode asks for a normal exit with this status, so a child killed by a signal, as in
    // a crash, fails the test.
    EXPECT_EXIT(W_CacheLumpNum(W_CheckNumForName("SECOND", LUMPNS_GLOBAL), TAG_CACHE),
                testing::ExitedWithCode(255), "only read [0-9]+ of 4000");
}

// WAD files at the root of an archive: two damages skip the file with a
// warning, the others stop the program.
TEST_F(WadDamagedTest, WadInsideArchive)
{
    std::vector<uint8_t> past_end = TwoLumpWad();
    // FIRST keeps its valid position, but a size of 1048576 bytes reaches far beyond the small
    // file.
    PutLE32(past_end, GetLE32(past_end, 8) + 4, 1 << 20);
    std::vector<uint8_t> wrapping = TwoLumpWad();
    // position + size wraps to a small number in 32 bits
    PutLE32(wrapping, GetLE32(wrapping, 8), 0x7ffffff0);
    // Twice 0x7ffffff0 is 0xffffffe0, which read as a signed 32-bit number is -32. A bounds check
    // that added the two in 32 bits would find that below the file's size and let the lump
    // through.
    PutLE32(wrapping, GetLE32(wrapping, 8) + 4, 0x7ffffff0);
    std::vector<uint8_t> not_wad = TwoLumpWad();
    memcpy(not_wad.data(), "ZWAD", 4);

    struct Fatal
    {
        const char *what;
        std::vector<uint8_t> data;
        const char *message;
    };
    const Fatal fatal[] = {
        {"lump past the end", past_end, "Error reading lump 0 from maps.wad"},
        {"negative size", NegativeSize(), "Error reading lump 1 from maps.wad"},
        {"negative position", NegativePosition(), "Error reading lump 0 from maps.wad"},
        {"sum beyond 32 bits", wrapping, "Error reading lump 0 from maps.wad"},
        {"short header", kvtest::Bytes("PWAD"), "Error reading header from maps.wad"},
        {"wrong identification", not_wad, "Wad file maps.wad doesn't have IWAD or PWAD id"},
    };
    // No reset is needed between these cases, since W_AddPath runs in the child and this process's
    // lump directory stays as it was.
    for (const Fatal &c : fatal)
    {
        std::string path = kvtest::WriteZip(dir.File("fatal.zip"), {{"maps.wad", c.data}});
        EXPECT_EXIT(W_AddPath(path.c_str()), testing::ExitedWithCode(255), c.message) << c.what;
    }

    struct Skipped
    {
        const char *what;
        std::vector<uint8_t> data;
        const char *message;
    };
    const Skipped skipped[] = {
        {"truncated directory", TruncatedDirectory(), "Error seeking offset from maps.wad"},
        {"negative count", WithHeader(-1, 100), "Error seeking offset from maps.wad"},
        {"negative offset", WithHeader(INT32_MIN, -16), "Error seeking offset from maps.wad"},
        {"no lumps", WithHeader(0, INT32_MIN), "Wad file maps.wad is empty"},
    };
    for (const Skipped &c : skipped)
    {
        // These cases do run in this process, and each one adds AFTER, so the count of 1 below
        // holds only from an empty directory.
        W_ResetDirectory();
        std::string path =
            kvtest::WriteZip(dir.File("skip.zip"), {{"maps.wad", c.data}, {"after.lmp", Filled(3, 9)}});
        testing::internal::CaptureStderr();
        // The archive as a whole counts as added although its WAD was skipped, which differs from
        // the result of 0 for the same damage in a WAD on disk.
        EXPECT_EQ(W_AddPath(path.c_str()), 1) << c.what;
        std::string err = testing::internal::GetCapturedStderr();
        EXPECT_NE(err.find(c.message), std::string::npos) << c.what << ": " << err;
        // Only the lump after the WAD file was added.
        ASSERT_EQ(numlumps, 1) << c.what;
        // The string is built from the first five characters, so the comparison does not depend on
        // a terminator in the lump name.
        EXPECT_EQ(std::string(lumpinfo[0].name, 5), "AFTER") << c.what;
    }
}

TEST_F(WadDamagedTest, EmptyAndCorruptArchives)
{
    // An empty file is no archive: it becomes one empty lump.
    std::string empty = kvtest::WriteFile(dir.File("empty.pk3"), {});
    ASSERT_EQ(W_AddPath(empty.c_str()), 1);
    ASSERT_EQ(numlumps, 1);
    EXPECT_EQ(std::string(lumpinfo[0].name, 5), "EMPTY");
    EXPECT_EQ(lumpinfo[0].size, 0);

    // Stored data changed after the archive was written fails its CRC.
    std::vector<uint8_t> payload = kvtest::Bytes("0123456789abcdef0123456789abcdef");
    std::string path = kvtest::WriteZip(dir.File("crc.zip"), {{"DATA.lmp", payload}}, true);
    std::vector<uint8_t> bytes = kvtest::ReadFile(path);
    // The payload can be found in the file because it is stored uncompressed. Flipping the bits of
    // one byte keeps the length, so the archive's offsets and sizes still agree and the checksum
    // alone is wrong.
    auto at = std::search(bytes.begin(), bytes.end(), payload.begin(), payload.end());
    ASSERT_NE(at, bytes.end());
    *at ^= 0xff;
    kvtest::WriteFile(path, bytes);

    // Adding the archive succeeds because the checksum is compared when an entry is extracted, not
    // when the directory is read.
    ASSERT_EQ(W_AddPath(path.c_str()), 1);
    W_InitMultipleFiles();
    int lump = W_CheckNumForName("DATA", LUMPNS_GLOBAL);
    ASSERT_GE(lump, 0);
    // Z_Malloc returns null for a size of 0, yet caching the empty lump must still give a pointer,
    // so that callers can tell it from a failure.
    const void *block = W_CacheLumpNum(W_CheckNumForName("EMPTY", LUMPNS_GLOBAL), TAG_CACHE);
    EXPECT_NE(block, nullptr);
    EXPECT_EXIT(W_CacheLumpNum(lump, TAG_CACHE), testing::ExitedWithCode(255),
                "mz_zip_reader_extract_to_mem failed");
}

// A folder with more files than the process may have open at once.
TEST_F(WadDamagedTest, LargeFolderUnderALowDescriptorLimit)
{
    const int files = 3000;
    for (int i = 0; i < files; ++i)
    {
        // The fill byte is the index modulo 256, so file 300 holds 44. It lets the child check
        // that a name leads to its own file's data.
        kvtest::WriteFile(dir.File("big/f" + std::to_string(i) + ".lmp"), Filled(4, (uint8_t)i));
    }
    // Soft and hard limit are both lowered. With 64 descriptors, a loader that kept one open for
    // each of the 3000 files would soon fail.
    const struct rlimit limit = {64, 64};
    // The limit is set inside the child, so it does not bind the rest of the test program. The
    // exit codes tell failures apart: 3 for the limit, 4 for adding the folder, 5 for wrong lump
    // data.
    EXPECT_EXIT(
        {
            if (setrlimit(RLIMIT_NOFILE, &limit) != 0)
            {
                _exit(3);
            }
            if (W_AddPath(dir.File("big").c_str()) != 1 || numlumps != files)
            {
                _exit(4);
            }
            W_InitMultipleFiles();
            for (int i = 0; i < files; ++i)
            {
                std::string name = "F" + std::to_string(i);
                int lump = W_CheckNumForName(name.c_str(), LUMPNS_GLOBAL);
                const uint8_t *data = static_cast<const uint8_t *>(W_CacheLumpNum(lump, TAG_CACHE));
                if (W_LumpLength(lump) != 4 || data[3] != (uint8_t)i)
                {
                    _exit(5);
                }
            }
            _exit(0);
        },
        testing::ExitedWithCode(0), "");
}

// Sets the uncompressed size that the central directory claims for the
// first entry of an archive written by the ZIP builder.
void ClaimSize(std::vector<uint8_t> &zip, uint32_t size)
{
    // 46 bytes is the fixed part of a central directory header. The bound keeps both the signature
    // test and the write at offset 24, the uncompressed size, inside the vector. The scan stops at
    // the first match; without one the archive is unchanged.
    for (size_t at = 0; at + 46 <= zip.size(); ++at)
    {
        if (zip[at] == 0x50 && zip[at + 1] == 0x4b && zip[at + 2] == 0x01 && zip[at + 3] == 0x02)
        {
            PutLE32(zip, at + 24, (int32_t)size);
            return;
        }
    }
}

// Files named as archives that are none, and archives whose entries claim
// more than their data can hold: each is named in a warning and nothing of
// the claim is allocated.
TEST_F(WadDamagedTest, ArchivesThatLieAreNamed)
{
    const std::vector<uint8_t> good =
        kvtest::ReadFile(kvtest::WriteZip(dir.File("good.zip"), {{"DATA.lmp", Filled(64, 1)}}));
    // A ZIP reader starts from the end record at the tail of the file, and half the file no longer
    // has it.
    std::vector<uint8_t> truncated(good.begin(), good.begin() + (long)good.size() / 2);
    std::vector<uint8_t> garbage = kvtest::Bytes("PK\x03\x04");
    // The file starts with the signature of a local entry but holds filler after it, so a test of
    // the first bytes alone would take it for an archive.
    garbage.resize(300, 0x5a);
    // An end record that promises one entry of a directory that is not there.
    std::vector<uint8_t> end_only = {0x50, 0x4b, 0x05, 0x06, 0, 0, 0, 0, 1, 0, 1, 0, 46, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    std::vector<uint8_t> stored = kvtest::ReadFile(
        kvtest::WriteZip(dir.File("s.zip"), {{"HUGE.lmp", Filled(100, 2)}, {"OK.lmp", Filled(4, 3)}}, true));
    ClaimSize(stored, 0x7fffffffu);
    // Deflate can expand data by about 1032 to 1 at most, so the few compressed bytes of this WAD
    // cannot yield the 2147483647 claimed.
    std::vector<uint8_t> deflated = kvtest::ReadFile(kvtest::WriteZip(
        dir.File("d.zip"), {{"maps.wad", kvtest::BuildWad({{"MAP01", Filled(1000, 4)}})}}));
    ClaimSize(deflated, 0x7fffffffu);

    struct
    {
        const char *name;
        std::vector<uint8_t> data;
        const char *message;
        // An unreadable archive still gives one lump, as the empty file above does. The stored
        // archive loses HUGE.lmp and keeps OK.lmp, and the deflated one loses its single entry,
        // which leaves 0.
        int lumps; // lumps added
    } cases[] = {
        {"truncated.pk3", truncated, "is not a readable archive", 1},
        {"garbage.zip", garbage, "is not a readable archive", 1},
        {"endonly.pk3", end_only, "is not a readable archive", 1},
        {"stored.pk3", stored, "entry HUGE.lmp claims 2147483647 bytes", 1},
        {"deflated.pk3", deflated, "entry maps.wad claims 2147483647 bytes", 0},
    };
    for (const auto &c : cases)
    {
        SCOPED_TRACE(c.name);
        W_ResetDirectory();
        const std::string path = kvtest::WriteFile(dir.File(c.name), c.data);
        testing::internal::CaptureStderr();
        EXPECT_EQ(W_AddPath(path.c_str()), 1);
        const std::string err = testing::internal::GetCapturedStderr();
        EXPECT_NE(err.find(path), std::string::npos) << err;
        EXPECT_NE(err.find(c.message), std::string::npos) << err;
        EXPECT_EQ(numlumps, c.lumps);
    }
}

// A FIFO, given as a file, is refused at once: opening it for reading would
// wait for a writer for ever.
TEST_F(WadDamagedTest, FifoIsNamedAndNotOpened)
{
    const std::string fifo = dir.File("pipe.wad");
    // The FIFO has no writer, so code that opened it in blocking mode would hang the test here
    // instead of failing an expectation.
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    testing::internal::CaptureStderr();
    EXPECT_EQ(W_AddPath(fifo.c_str()), 0);
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find(fifo + " is neither a regular file nor a folder"), std::string::npos) << err;
    EXPECT_EQ(numlumps, 0);
}

} // namespace

} // namespace test_wad_damaged
