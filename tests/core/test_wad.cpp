// The lump directory over the resource package, WAD files, folders and ZIP
// archives: load order, namespaces, lookups and the cache.

#include <cstring>
#include <filesystem>
#include <string>
#include <sys/stat.h>
#include <vector>

#include <gtest/gtest.h>

#include "core/d_mode.h"
#include "core/w_wad.h"
#include "core/z_zone.h"
#include "support/test_env.h"
#include "support/wad_builder.h"
#include "support/zip_builder.h"

using kvtest::Bytes;
using kvtest::Lump;
using kvtest::ZipEntry;

namespace
{

// Lumps that compete for one name get different sizes or values here, so comparing the bytes tells
// which source won, not merely that some lump was found.
std::vector<uint8_t> Filled(size_t size, uint8_t value)
{
    return std::vector<uint8_t>(size, value);
}

// Eight characters fill the name field and leave no room for a terminator, so strnlen bounds the
// read.
std::string LumpName(int lump)
{
    return std::string(lumpinfo[lump].name, strnlen(lumpinfo[lump].name, 8));
}

// The whole directory as "NAME:namespace" strings.
std::vector<std::string> Listing()
{
    std::vector<std::string> out;
    for (int i = 0; i < numlumps; ++i)
    {
        // Start and end markers carry namespace 0 like global lumps, so "S_START:0" is the normal
        // form in the expected listings.
        out.push_back(LumpName(i) + ":" + std::to_string(lumpinfo[i].lump_ns));
    }
    return out;
}

// Copies the bytes out of the zone at once. The block is cached with TAG_CACHE and may be purged
// later, while the returned vector stays valid.
std::vector<uint8_t> Cached(int lump)
{
    const uint8_t *data = static_cast<const uint8_t *>(W_CacheLumpNum(lump, TAG_CACHE));
    return std::vector<uint8_t>(data, data + W_LumpLength(lump));
}

// Every test starts from an empty directory, before the base data file is
// identified.
class WadTest : public testing::Test
{
  protected:
    void SetUp() override
    {
        // The directory, game identity and package folder are globals shared by the whole test
        // program, so they are cleared both before and after a test.
        W_ResetDirectory();
        gamemode = GAMEMODE_UNDETERMINED;
        gamemission = MISSION_VARK;
        basefile_dir_override = nullptr;
    }
    void TearDown() override
    {
        W_ResetDirectory();
        gamemode = GAMEMODE_UNDETERMINED;
        gamemission = MISSION_VARK;
        // Tests point this at strings they own themselves, so the pointer must not outlive the
        // test.
        basefile_dir_override = nullptr;
    }

    // As a member, this is destroyed after TearDown has run, so the directory is reset before the
    // temporary folder object goes away.
    kvtest::TempDir dir;
};

// The expected values fix three rules: case is ignored, characters past the eighth are ignored,
// and position matters. From ABCDEF = 5192, a seventh letter G gives 2 * 5192 + 71 = 10455.
// Doubling again with a zero eighth character gives 20910, and with H (72) gives 20982.
TEST(WadHash, NameHashValues)
{
    struct Case
    {
        const char *name;
        uint32_t hash;
    };
    // A seven-character name still combines its zero eighth character.
    const Case cases[] = {{"ABCDEF", 5192},   {"ABCDEFG", 20910},  {"abcdefg", 20910},
                          {"ABCDEFGH", 20982}, {"PLAYPAL", 24780}, {"ABCDEFGHIJ", 20982}};
    for (const Case &c : cases)
    {
        EXPECT_EQ(W_LumpNameHash(c.name), c.hash) << c.name;
    }
}

TEST(WadNames, ExtractFileBase)
{
    struct Case
    {
        const char *path;
        const char *name;
    };
    // The base name runs from the last slash to the first dot after it, so "a.b.c" gives A and the
    // dot in "dir.d" does not count. It is upper-cased and cut to eight characters, and a file
    // name that starts with a dot gives an empty name.
    const Case cases[] = {{"sky.png", "SKY"},
                          {"/data/verylongname.lmp", "VERYLONG"},
                          {"folder/.gitignore", ""},
                          {"dir.d/noext", "NOEXT"},
                          {"MAPS.WAD", "MAPS"},
                          {"a.b.c", "A"}};
    for (const Case &c : cases)
    {
        char out[8];
        // The 'x' fill exposes bytes the function leaves unwritten: short names must be padded
        // with zeros up to eight bytes. A full name such as VERYLONG has no terminator, hence
        // memcmp rather than a string comparison.
        memset(out, 'x', sizeof(out));
        W_ExtractFileBase(c.path, out);
        char expected[8] = {};
        memcpy(expected, c.name, strnlen(c.name, 8));
        EXPECT_EQ(0, memcmp(out, expected, 8)) << c.path;
    }
}

// The whole start-up order: resource package, program lumps, base data file,
// a per-game package folder, then (after identification) an add-on WAD, a
// folder and a ZIP with a WAD at its root.
class WadStartupTest : public WadTest
{
  protected:
    void SetUp() override
    {
        WadTest::SetUp();

        // TITLEPIC exists here twice and once more in base.wad, with 7, 9 and 5 bytes, so its
        // length alone shows which copy a lookup returns.
        kvtest::WriteZip(dir.File("pkg/kestro-vark.pk3"),
                         {
                             {"all-all/", {}},
                             {"all-all/graphics/PKGFONT.lmp", Filled(10, 1)},
                             {"all-all/sprites/TNT1A0.lmp", kvtest::MakePatch(1, 1, {-1})},
                             {"all-all/TITLEPIC.lmp", Filled(7, 2)},
                             {"vark2-all/graphics/TITLEPIC.lmp", Filled(9, 3)},
                         });
        kvtest::WriteFile(dir.File("base.wad"),
                          kvtest::BuildWad({{"PLAYPAL", Filled(768, 4)},
                                            {"MAP01", Filled(4, 5)},
                                            {"e1m1", Filled(3, 6)},
                                            {"TITLEPIC", Filled(5, 7)}},
                                           true));
        // The add-on overrides PLAYPAL, marks its sprites with doubled letters, and carries a
        // 6-byte sprite and a zero-length lump as edge cases.
        kvtest::WriteFile(dir.File("addon.wad"),
                          kvtest::BuildWad({{"PLAYPAL", Filled(768, 8)},
                                            {"SS_START", {}},
                                            {"BEASA1", Filled(20, 9)},
                                            {"TINY", Filled(6, 10)},
                                            {"SS_END", {}},
                                            {"W_TITLEP", Filled(4, 11)},
                                            {"EMPTY", {}}}));
        // Of these four files, readme has no dot in its name and skipped.wad is a WAD inside a
        // folder. Neither may become a lump.
        kvtest::WriteFile(dir.File("mod/demotxt.txt"), Filled(11, 12));
        kvtest::WriteFile(dir.File("mod/readme"), Filled(3, 13));
        kvtest::WriteFile(dir.File("mod/skipped.wad"), Filled(3, 13));
        kvtest::WriteFile(dir.File("mod/sprites/beasa1.lmp"), Filled(30, 14));
        // Holds a WAD at the root, which is opened, and one under music/, which is not. The filter
        // folders offer FILTA twice, for a general and a more specific game identity, and FILTB
        // for a game that is not running.
        kvtest::WriteZip(
            dir.File("extra.pk3"),
            {
                {"maps.wad", kvtest::BuildWad({{"PLAYPAL", Filled(768, 15)}, {"MAP01", Filled(6, 16)}})},
                {"Sprites/BOSSA1.png", Filled(12, 17)},
                {"sprites/extra/A.png", Filled(12, 18)},
                {"music/inner.wad", kvtest::BuildWad({{"INNER", Filled(2, 19)}})},
                {"readmefirst.txt", Filled(5, 20)},
                {"filter/vark/FILTA.lmp", Filled(1, 21)},
                {"filter/vark.zo.vark2.commercial/FILTA.lmp", Filled(2, 22)},
                {"filter/vark.zo.vark1/FILTB.lmp", Filled(3, 23)},
            });

        // The override is a raw pointer and File() returns a temporary string, so a heap copy is
        // needed to keep the path valid until TearDown.
        basefile_dir_override = strdup(dir.File("pkg").c_str());
        LoadBaseFile();
        ASSERT_EQ(W_AddPath(dir.File("base.wad").c_str()), 1);
        // Added after base.wad, so its TITLEPIC (9 bytes of 3) replaces the one from the base data
        // file, which in turn had replaced the one in all-all.
        W_AddBaseDir("vark2-all");
        // The identity decides which filter folders apply: with VARK2 and COMMERCIAL,
        // "vark.zo.vark2.commercial" matches and beats plain "vark", while "vark.zo.vark1" does
        // not match.
        gamemode = GAMEMODE_COMMERCIAL;
        gamemission = MISSION_VARK2;
        ASSERT_EQ(W_AddPath(dir.File("addon.wad").c_str()), 1);
        ASSERT_EQ(W_AddPath(dir.File("mod").c_str()), 1);
        ASSERT_EQ(W_AddPath(dir.File("extra.pk3").c_str()), 1);
        // Gathers the marked ranges into their namespaces, so it has to follow the last added path
        // and precede the lookups in the tests.
        W_InitMultipleFiles();
    }
    void TearDown() override
    {
        // Must come before the base TearDown, which sets the pointer to null; in the other order
        // the copy would leak.
        free(const_cast<char *>(basefile_dir_override));
        WadTest::TearDown();
    }

    // Returns -1 if the name is absent from the global namespace, even when a sprite of that name
    // exists. Callers that index lumpinfo with the result need a name that is present.
    int Global(const char *name)
    {
        return W_CheckNumForName(name, LUMPNS_GLOBAL);
    }
};

TEST_F(WadStartupTest, NewestLumpWinsAndNamespacesAreGathered)
{
    // Newest source wins; a lower-case directory name is still found.
    ASSERT_GE(Global("PLAYPAL"), 0);
    // PLAYPAL is in base.wad, addon.wad and the maps.wad inside extra.pk3; the archive was added
    // last.
    EXPECT_STREQ(lumpinfo[Global("PLAYPAL")].wad_file, "maps.wad");
    EXPECT_EQ(Cached(Global("MAP01")), Filled(6, 16));
    EXPECT_EQ(Cached(Global("TITLEPIC")), Filled(9, 3));
    // Lookup ignores case, but the directory keeps the spelling stored in the WAD.
    EXPECT_EQ(LumpName(Global("E1M1")), "e1m1");
    EXPECT_EQ(Cached(Global("FILTA")), Filled(2, 22));
    EXPECT_EQ(Global("FILTB"), -1);
    // "readmefirst" is cut to eight characters, so it is found as READMEFI.
    EXPECT_GE(Global("READMEFI"), 0);
    EXPECT_GE(Global("DEMOTXT"), 0);
    EXPECT_EQ(Global("README"), -1);
    EXPECT_EQ(Global("SKIPPED"), -1);
    EXPECT_EQ(Global("INNER"), -1);

    // Sprites: from the package, the program, the add-on's doubled markers,
    // the folder and the archive; only in their namespace.
    for (const char *name : {"TNT1A0", "KTFLA0", "BEASA1", "BOSSA1"})
    {
        EXPECT_GE(W_CheckNumForName(name, LUMPNS_SPRITES), 0) << name;
        EXPECT_EQ(Global(name), -1) << name;
    }
    // The folder's 30-byte sprite replaces the add-on's 20-byte one, because mod was added after
    // addon.wad.
    EXPECT_EQ(W_LumpLength(W_CheckNumForName("BEASA1", LUMPNS_SPRITES)), 30);
    // At 6 bytes TINY is too small to be kept as a sprite. It is dropped altogether and does not
    // fall back to the global namespace.
    EXPECT_EQ(W_CheckNumForName("TINY", LUMPNS_SPRITES), -1);
    EXPECT_EQ(Global("TINY"), -1);
    // A.png lies in sprites/extra/, one level too deep to count as a sprite.
    EXPECT_EQ(W_CheckNumForName("A", LUMPNS_SPRITES), -1);

    // Global lumps first, then one sprite block between one pair of markers.
    std::vector<std::string> listing = Listing();
    int start = -1;
    for (int i = 0; i < numlumps; ++i)
    {
        if (LumpName(i) == "S_START")
        {
            ASSERT_EQ(start, -1) << "second S_START";
            start = i;
        }
    }
    ASSERT_GE(start, 0);
    EXPECT_EQ(listing.back(), "S_END:0");
    // S_START itself still counts as global, hence i <= start. The loop stops one short because
    // the final S_END is namespace 0 again and was checked above.
    for (int i = 0; i < numlumps - 1; ++i)
    {
        EXPECT_EQ(lumpinfo[i].lump_ns, i <= start ? LUMPNS_GLOBAL : LUMPNS_SPRITES) << listing[i];
    }
}

TEST_F(WadStartupTest, SourcesAreTaggedAndProcessedOldestFirst)
{
    // The callback captures nothing, so it can reach this list only because the list is static.
    // That also means it keeps its contents between cases and must be cleared before each one.
    static std::vector<std::string> seen;
    auto collect = [](int lump) { seen.push_back(lumpinfo[lump].wad_file ? lumpinfo[lump].wad_file : "-"); };

    struct Case
    {
        int flags;
        std::vector<std::string> wads;
    };
    // Unlike a lookup, this visits overridden lumps too, from oldest to newest. The value 3 covers
    // both the base data file and the add-ons, and the two named flags split that list.
    const Case cases[] = {{3, {"base.wad", "addon.wad", "maps.wad"}},
                          {PROCESS_IWAD, {"base.wad"}},
                          {PROCESS_PWADS, {"addon.wad", "maps.wad"}}};
    for (const Case &c : cases)
    {
        seen.clear();
        W_ProcessInWads("playpal", collect, c.flags);
        EXPECT_EQ(seen, c.wads) << "flags " << c.flags;
    }

    // Only lumps of the base data file count as its own.
    EXPECT_EQ(W_IsIWADLump(Global("E1M1")), 1);
    // MAP01 also exists in base.wad, but the lookup finds the newer copy from maps.wad, which is
    // not the base file's own. The indices -1 and numlumps lie outside the directory and must give
    // 0 rather than an error.
    for (int lump : {Global("MAP01"), Global("PKGFONT"), Global("DEMOTXT"), Global("READMEFI"),
                     W_CheckNumForName("KTFLA0", LUMPNS_SPRITES), -1, numlumps})
    {
        EXPECT_EQ(W_IsIWADLump(lump), 0) << lump;
    }

    // Priorities: package and base data file 0, then one per added path.
    EXPECT_EQ(lumpinfo[Global("PKGFONT")].handle.priority, 0);
    EXPECT_EQ(lumpinfo[Global("E1M1")].handle.priority, 0);
    // addon.wad, mod and extra.pk3 were added in that order, giving 1, 2 and 3.
    EXPECT_EQ(lumpinfo[Global("W_TITLEP")].handle.priority, 1);
    EXPECT_EQ(lumpinfo[Global("DEMOTXT")].handle.priority, 2);
    EXPECT_EQ(lumpinfo[Global("READMEFI")].handle.priority, 3);

    // Package folders added later carry the number of the newest file.
    EXPECT_EQ(lumpinfo[Global("TITLEPIC")].file_number, lumpinfo[Global("E1M1")].file_number);
    EXPECT_NE(lumpinfo[Global("PKGFONT")].file_number, lumpinfo[Global("E1M1")].file_number);

    EXPECT_EQ(W_LumpExistsWithName(Global("E1M1"), "E1M1"), 1);
    EXPECT_EQ(W_LumpExistsWithName(-1, "E1M1"), 0);
    EXPECT_EQ(W_LumpExistsWithName(numlumps, "E1M1"), 0);

    // The widescreen name is "W_" plus as much of the name as fits in eight characters, so
    // TITLEPIC becomes W_TITLEP.
    EXPECT_STREQ(W_CheckWidescreenPatch("TITLEPIC"), "W_TITLEP");
    const char *name = "PKGFONT";
    // Without a widescreen lump the caller's own pointer comes back. This compares addresses, not
    // text, which is why the name is held in a variable.
    EXPECT_EQ(W_CheckWidescreenPatch(name), name);
}

TEST_F(WadStartupTest, CacheReadsEachKindOfSourceAndRereadsAfterPurge)
{
    struct Case
    {
        int lump;
        std::vector<uint8_t> data;
        bool from_disk;
    };
    // The flag tells whether a load adds its byte count to disk_to_draw. The WAD inside the
    // archive adds nothing, unlike a plain archive entry, and an empty lump has no bytes to add.
    const Case cases[] = {
        {Global("E1M1"), Filled(3, 6), true},                                   // WAD file
        {W_CheckNumForName("BEASA1", LUMPNS_SPRITES), Filled(30, 14), true},    // folder file
        {W_CheckNumForName("BOSSA1", LUMPNS_SPRITES), Filled(12, 17), true},    // archive entry
        {Global("MAP01"), Filled(6, 16), false},                                // WAD inside an archive
        {Global("EMPTY"), {}, false},                                           // empty lump
    };

    for (const Case &c : cases)
    {
        ASSERT_GE(c.lump, 0);
        // The counter keeps growing across loads, so the difference is checked, not the total.
        unsigned int before = disk_to_draw;
        EXPECT_EQ(Cached(c.lump), c.data) << LumpName(c.lump);
        // Even the empty lump gets a cache entry, so null in lumpcache can be read as "not
        // loaded".
        EXPECT_NE(lumpcache[c.lump], nullptr) << LumpName(c.lump);
        EXPECT_EQ(disk_to_draw - before, c.from_disk ? c.data.size() : 0u) << LumpName(c.lump);
        // A second request is served from the cache.
        EXPECT_EQ(W_CacheLumpNum(c.lump, TAG_CACHE), lumpcache[c.lump]);
        // The same difference as before the second request shows that nothing was read again.
        EXPECT_EQ(disk_to_draw - before, c.from_disk ? c.data.size() : 0u) << LumpName(c.lump);
    }

    int ktfla0 = W_CheckNumForName("KTFLA0", LUMPNS_SPRITES);
    // Cached with TAG_STATIC so that the purge of TAG_CACHE below must leave it in place; the last
    // check of this test relies on that.
    const uint8_t *png = static_cast<const uint8_t *>(W_CacheLumpNum(ktfla0, TAG_STATIC));
    EXPECT_EQ(W_LumpLength(ktfla0), 1170);
    EXPECT_EQ(0, memcmp(png, "\x89PNG\r\n\x1a\n", 8));

    // Purging clears the owners; the next request reads the lump again.
    Z_FreeTag(TAG_CACHE);
    for (const Case &c : cases)
    {
        EXPECT_EQ(lumpcache[c.lump], nullptr) << LumpName(c.lump);
        EXPECT_EQ(Cached(c.lump), c.data) << LumpName(c.lump);
    }
    EXPECT_NE(lumpcache[ktfla0], nullptr);
}

// Each case is one PWAD; the listing is the directory after finalisation.
TEST_F(WadTest, MarkerRangesBecomeNamespaces)
{
    struct Case
    {
        const char *what;
        std::vector<Lump> lumps;
        std::vector<std::string> listing;
    };
    // Ten bytes, to stay above the 8-byte limit under which sprites are dropped.
    const std::vector<uint8_t> big = Filled(10, 1);
    // Unmarked lumps move to the front, so X, which follows S_END in the first case, comes out
    // ahead of S_START. Repeated starts merge into one block, and a missing end marker is not
    // added. The size limit concerns sprites alone: the 4-byte flat FLT stays.
    const Case cases[] = {
        {"two starts, one end",
         {{"S_START", {}}, {"A", big}, {"S_START", {}}, {"B", big}, {"S_END", {}}, {"X", big}},
         {"X:0", "S_START:0", "A:3", "B:3", "S_END:0"}},
        {"start without end swallows the rest",
         {{"G", big}, {"S_START", {}}, {"A", big}, {"X", big}},
         {"G:0", "S_START:0", "A:3", "X:3"}},
        {"doubled letters, blocks in namespace order",
         {{"FF_START", {}}, {"FLT", Filled(4, 1)}, {"FF_END", {}}, {"SS_START", {}}, {"SPR", big}, {"SS_END", {}}},
         {"S_START:0", "SPR:3", "S_END:0", "F_START:0", "FLT:4", "F_END:0"}},
        {"sprites of 8 bytes or less are dropped",
         {{"S_START", {}}, {"BIG", Filled(9, 1)}, {"SMALL", Filled(8, 1)}, {"S_END", {}}},
         {"S_START:0", "BIG:3", "S_END:0"}},
        {"every namespace",
         {{"HI_START", {}}, {"H", big}, {"HI_END", {}}, {"VX_START", {}}, {"V", big}, {"VX_END", {}},
          {"C_START", {}}, {"C", big}, {"C_END", {}}, {"TX_START", {}}, {"T", big}, {"TX_END", {}},
          {"AC_START", {}}, {"A", big}, {"AC_END", {}}, {"G", big}},
         {"G:0", "AC_START:0", "A:1", "AC_END:0", "TX_START:0", "T:2", "TX_END:0", "C_START:0", "C:5",
          "C_END:0", "VX_START:0", "V:6", "VX_END:0", "HI_START:0", "H:7", "HI_END:0"}},
    };

    for (const Case &c : cases)
    {
        // The cases reuse one file name and one global directory, so lumps of the previous case
        // must go first.
        W_ResetDirectory();
        std::string path = kvtest::WriteFile(dir.File("case.wad"), kvtest::BuildWad(c.lumps));
        ASSERT_EQ(W_AddPath(path.c_str()), 1) << c.what;
        W_InitMultipleFiles();
        EXPECT_EQ(Listing(), c.listing) << c.what;
    }

    // A level name between flat markers is no longer a global lump.
    W_ResetDirectory();
    std::string path = kvtest::WriteFile(
        dir.File("flats.wad"), kvtest::BuildWad({{"F_START", {}}, {"MAP01", Filled(4, 1)}, {"F_END", {}}}));
    ASSERT_EQ(W_AddPath(path.c_str()), 1);
    W_InitMultipleFiles();
    EXPECT_EQ(W_CheckNumForName("MAP01", LUMPNS_GLOBAL), -1);
    EXPECT_GE(W_CheckNumForName("MAP01", LUMPNS_FLATS), 0);
}

TEST_F(WadTest, FolderSourceTakesRegularFilesWithADotInOrder)
{
    std::string mod = dir.File("mod");
    kvtest::WriteFile(mod + "/b.lmp", Filled(2, 1));
    kvtest::WriteFile(mod + "/A.lmp", Filled(3, 2));
    kvtest::WriteFile(mod + "/.gitignore", Filled(1, 3));
    kvtest::WriteFile(mod + "/verylongname.lmp", Filled(4, 4));
    kvtest::WriteFile(mod + "/readme", Filled(1, 5));
    kvtest::WriteFile(mod + "/extra.wad", kvtest::BuildWad({{"X", Filled(1, 6)}}));
    kvtest::WriteFile(mod + "/sub.d/c.lmp", Filled(1, 7));
    kvtest::WriteFile(mod + "/sprites/t.lmp", Filled(10, 8));
    // A pipe has a lump-like name but is not a regular file. Opening one for reading with no
    // writer would block, so a loader that failed to skip it could hang here.
    ASSERT_EQ(mkfifo((mod + "/pipe.lmp").c_str(), 0600), 0);
    std::filesystem::create_directories(dir.File("empty"));

    ASSERT_EQ(W_AddPath(mod.c_str()), 1);
    // The five are .gitignore, A.lmp, b.lmp, verylongname.lmp and sprites/t.lmp. The file without
    // a dot, the WAD, the pipe and the file in sub.d are left out.
    EXPECT_EQ(numfiles, 5);
    // The order ignores case, so A precedes b, and .gitignore becomes a lump with an empty name.
    // This is the state before W_InitMultipleFiles: the sprites folder already has its markers,
    // but T still has namespace 0.
    std::vector<std::string> expected = {":0", "A:0", "B:0", "VERYLONG:0", "S_START:0", "T:0", "S_END:0"};
    EXPECT_EQ(Listing(), expected);

    // An empty folder adds nothing, not even markers; a missing path fails.
    int before = numlumps;
    EXPECT_EQ(W_AddPath(dir.File("empty").c_str()), 1);
    EXPECT_EQ(W_AddPath(dir.File("missing").c_str()), 0);
    EXPECT_EQ(numlumps, before);

    W_InitMultipleFiles();
    EXPECT_EQ(Cached(W_CheckNumForName("VERYLONG", LUMPNS_GLOBAL)), Filled(4, 4));
    // T is found as a sprite only because W_InitMultipleFiles has now moved it there, and its 10
    // bytes keep it above the sprite size limit.
    EXPECT_EQ(Cached(W_CheckNumForName("T", LUMPNS_SPRITES)), Filled(10, 8));
}

TEST_F(WadTest, ArchiveFoldersAndManyOpenArchives)
{
    // Only entries directly in a folder count; names are sorted without
    // regard to case.
    kvtest::WriteZip(dir.File("a.zip"), {{"sprites/BEASB1.png", Filled(9, 1)},
                                         {"Sprites/BEASA1.png", Filled(9, 2)},
                                         {"sprites/deep/X.png", Filled(9, 3)},
                                         {"graphics/", {}},
                                         {"graphics/M_TITLE.lmp", Filled(2, 4)}});
    ASSERT_EQ(W_AddPath(dir.File("a.zip").c_str()), 1);
    // "sprites" and "Sprites" merge into one block, where BEASA1 sorts ahead of BEASB1 despite its
    // later place in the archive. The bare "graphics/" entry yields no lump.
    std::vector<std::string> expected = {"M_TITLE:0", "S_START:0", "BEASA1:0", "BEASB1:0", "S_END:0"};
    EXPECT_EQ(Listing(), expected);

    // Records keep their address however many archives are open.
    for (int i = 0; i < 12; ++i)
    {
        std::string name = "L" + std::to_string(i);
        std::string path = dir.File("z" + std::to_string(i) + ".pk3");
        // The fill value is the archive's index, so a lump read through the wrong archive's record
        // would return the wrong bytes.
        kvtest::WriteZip(path, {{name + ".lmp", Filled(3, (uint8_t)i)}});
        ASSERT_EQ(W_AddPath(path.c_str()), 1);
    }
    // Reading starts after the last archive is open, so the first records must have survived the
    // later additions.
    W_InitMultipleFiles();
    for (int i = 0; i < 12; ++i)
    {
        std::string name = "L" + std::to_string(i);
        EXPECT_EQ(Cached(W_CheckNumForName(name.c_str(), LUMPNS_GLOBAL)), Filled(3, (uint8_t)i)) << name;
    }
}

TEST_F(WadTest, BuiltResourcePackageLoads)
{
    // The package is built in the build folder, one level above the test
    // programs, unless the environment names it.
    const char *env = getenv("KV_TEST_PK3");
    // A program at build/tests/test_wad, for instance, leads to build/kestro-vark.pk3. An empty
    // environment variable counts as unset.
    std::string pk3 = env && *env ? env
                                  : (std::filesystem::read_symlink("/proc/self/exe").parent_path().parent_path()
                                     / "kestro-vark.pk3")
                                        .string();
    // Checked first because LoadBaseFile ends the process when it finds no package, which would
    // stop the whole test program instead of failing this test.
    ASSERT_TRUE(std::filesystem::is_regular_file(pk3)) << pk3;
    std::string folder = std::filesystem::path(pk3).parent_path().string();
    // The override names the folder that holds the package, not the package itself. The local
    // string keeps the path alive during the load, and TearDown then clears the pointer.
    basefile_dir_override = folder.c_str();
    LoadBaseFile();
    W_InitMultipleFiles();

    int tnt1 = W_CheckNumForName("TNT1A0", LUMPNS_SPRITES);
    ASSERT_GE(tnt1, 0);
    // A sprite of 8 bytes or less would be dropped from the directory.
    EXPECT_GT(W_LumpLength(tnt1), 8);
    EXPECT_GE(W_CheckNumForName("KTFLA0", LUMPNS_SPRITES), 0);
    // The base data file is classified by its level lumps; the package must
    // not carry any.
    for (const char *name : {"MAP01", "E1M1", "E3M1", "E4M1"})
    {
        EXPECT_EQ(W_CheckNumForName(name, LUMPNS_GLOBAL), -1) << name;
    }
}

using WadDeathTest = WadTest;

// The alias gives the suite a name ending in DeathTest, which makes googletest run it ahead of the
// ordinary suites.
TEST_F(WadDeathTest, FatalLookupsAndMissingPackage)
{
    // In this style the test program is started anew for each EXPECT_EXIT and runs this test up to
    // that statement, so the steps in between must be repeatable.
    testing::FLAGS_gtest_death_test_style = "threadsafe";
    kvtest::WriteFile(dir.File("one.wad"), kvtest::BuildWad({{"ONE", Filled(1, 1)}}));
    ASSERT_EQ(W_AddPath(dir.File("one.wad").c_str()), 1);
    W_InitMultipleFiles();

    // The message shows the name cut to eight characters, so NOSUCHLUMP appears as NOSUCHLU.
    EXPECT_EXIT(W_GetNumForName("NOSUCHLUMP"), testing::ExitedWithCode(255), "NOSUCHLU not found!");
    // The directory holds the single lump ONE, so numlumps is 1 and is itself the first invalid
    // index. Negative indices end with the same message.
    EXPECT_EXIT(W_CacheLumpNum(numlumps, TAG_CACHE), testing::ExitedWithCode(255), "1 >= numlumps");
    EXPECT_EXIT(W_CacheLumpNum(-1, TAG_CACHE), testing::ExitedWithCode(255), "-1 >= numlumps");
    EXPECT_EXIT(W_LumpLength(-1), testing::ExitedWithCode(255), "-1 >= numlumps");

    W_ResetDirectory();
    // After the reset no source is loaded, and finalising an empty directory is fatal.
    EXPECT_EXIT(W_InitMultipleFiles(), testing::ExitedWithCode(255), "no files found");

    // An empty home folder keeps a package installed for the current user from being found, which
    // would make the load succeed.
    std::filesystem::create_directories(dir.File("home"));
    // The block runs in the child process, so the changed environment and override do not reach
    // the parent.
    EXPECT_EXIT(
        {
            kvtest::ScopedEnv home("HOME", dir.File("home").c_str());
            kvtest::ScopedEnv data("XDG_DATA_HOME", dir.File("home").c_str());
            basefile_dir_override = dir.path.c_str();
            LoadBaseFile();
        },
        testing::ExitedWithCode(255), "kestro-vark.pk3 not found");
}

} // namespace
