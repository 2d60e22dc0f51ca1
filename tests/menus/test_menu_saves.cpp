// The load and save menus over save folders built in code: every form of
// save file and hostile ones, file names by page and row, the older file
// name, deleting the quick-save slot, map identifiers, the wide-screen
// layout; and the package's title picture under the base data's.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "core/i_threads.h"
#include "core/w_wad.h"
#include "menus/m_menu.h"
#include "saves/g_demo.h"
#include "state/d_state.h"
#include "state/v_screen.h"
#include "support/lump_directory.h"
#include "support/menu_fixture.h"
#include "support/test_env.h"

namespace
{

using kvtest::drawn_patches;

// The number is the page digit followed by the row digit, not a running count: page 3, row 5 is
// kestsav35.dsg, where counting eight rows a page would give 29. On page 0 the row stands alone,
// as in kestsav5.dsg.
std::string SlotPath(const kvtest::MenuWorld &world, int number)
{
    return world.dir.File("kestsav" + std::to_string(number) + ".dsg");
}

// Opening the menu reads the page chosen by savepage, so a test writes its files and sets savepage
// before calling this. A failed ASSERT here returns only from this helper; the calling test
// carries on.
void OpenLoadMenu(void)
{
    MN_StartControlPanel();
    M_LoadGame(0);
    ASSERT_EQ(currentMenu, &LoadDef);
}

// One file form per row, all on page 0, so that a single opening of the menu has to cope with all
// of them and a bad file cannot spoil its neighbours' rows.
TEST(MenuSaves, EveryFormAndHostileFilesListRight)
{
    kvtest::MenuWorld world;
    const std::string full = kvtest::Base64Image(64000);
    kvtest::WriteFile(SlotPath(world, 0), kvtest::CompressedSave(kvtest::JsonSave("PACKED SAVE", full)));
    // One byte short of the 64000 that a thumbnail needs: the description must still be listed,
    // but no picture.
    kvtest::WriteFile(SlotPath(world, 1), kvtest::JsonSave("PLAIN SAVE", kvtest::Base64Image(63999)));
    kvtest::WriteFile(SlotPath(world, 2), kvtest::BinarySave("OLD SAVE", 500, true));
    // The save inside is built as row 0's is; only the extra argument differs, about 268 million.
    // The row must count as present and show no thumbnail.
    kvtest::WriteFile(SlotPath(world, 3),
                      kvtest::CompressedSave(kvtest::JsonSave("LYING", full), 0x0FFFFFFF));
    std::vector<uint8_t> truncated = kvtest::CompressedSave(kvtest::JsonSave("TRUNCATED", full));
    // Half of a compressed save: the file exists, so the row stays selectable, but its picture
    // cannot be recovered whole.
    truncated.resize(truncated.size() / 2);
    kvtest::WriteFile(SlotPath(world, 4), truncated);
    // Ten bytes are too few to count as a save, while the forty of the next row do count: their
    // text is read as a description and cut to 23 characters.
    kvtest::WriteFile(SlotPath(world, 5), std::vector<uint8_t>(10, 'x'));
    kvtest::WriteFile(SlotPath(world, 6), std::vector<uint8_t>(40, 'Q'));
    // A folder bearing a save's name must be listed as an empty slot.
    ASSERT_EQ(mkdir(SlotPath(world, 7).c_str(), 0700), 0);

    OpenLoadMenu();
    struct
    {
        const char *description; // null: not checked
        int status;
        bool thumbnail;
    } rows[8] = {
        {"PACKED SAVE", 1, true},
        {"PLAIN SAVE", 1, false},
        {"OLD SAVE", 1, true},
        {nullptr, 1, false},
        {nullptr, 1, false},
        {"empty slot", 0, false},
        {"QQQQQQQQQQQQQQQQQQQQQQQ", 1, false},
        {"empty slot", 0, false},
    };
    for (int r = 0; r < 8; r++)
    {
        SCOPED_TRACE(r);
        if (rows[r].description)
        {
            EXPECT_STREQ(savegamestrings[r], rows[r].description);
        }
        // 23 characters and the terminating zero make the 24 bytes of a description, so this also
        // bounds the rows whose text is left unchecked.
        EXPECT_LE(std::strlen(savegamestrings[r]), 23u);
        EXPECT_EQ(LoadMenu[r].status, rows[r].status);
        EXPECT_EQ(snapshots[r] != nullptr, rows[r].thumbnail);
        EXPECT_NE(savegametimes[r][0], '\0'); // every file has a date
    }
    ASSERT_NE(snapshots[0], nullptr);
    // The test image holds its own index modulo 256 in each byte checked: 63999 is 249 * 256 +
    // 255, so the last byte is 255, and byte 1000 is 232. A picture cut short or shifted would
    // differ.
    EXPECT_EQ(snapshots[0][63999], 63999 & 255);
    EXPECT_EQ(snapshots[2][1000], 1000 & 255);

    // Drawing the page (a thumbnail on a wide screen) reads no further.
    video.wide_delta = 53;
    // The layout is worked out while the page is read, so a changed wide_delta needs a new read
    // before drawing.
    M_ReadSaveStrings();
    M_Drawer();
    video.wide_delta = 0;
}

// The page's saves are checked and inflated side by side by the worker
// pool; every row gets its own save, and a damaged or missing one still
// reads as it does alone.
TEST(MenuSaves, TheWorkerPoolReadsAPageAsOneThreadDoes)
{
    kvtest::MenuWorld world;
    const std::string full = kvtest::Base64Image(64000);
    for (int r = 0; r < 8; r++)
    {
        std::vector<uint8_t> save = kvtest::CompressedSave(kvtest::JsonSave("POOLED " + std::to_string(r), full));
        if (r == 3)
        {
            // Row 3 is damaged and row 5 has no file, so the pool meets both between good saves.
            save.resize(save.size() / 2);
        }
        if (r != 5)
        {
            kvtest::WriteFile(SlotPath(world, r), save);
        }
    }
    // The thread count must be set before the pool starts. It goes back to -1 after the shutdown,
    // since the setting is global and later tests would inherit it.
    cvar_worker_threads = 3;
    I_InitThreading();
    OpenLoadMenu();
    I_ShutdownThreading();
    cvar_worker_threads = -1;
    for (int r = 0; r < 8; r++)
    {
        SCOPED_TRACE(r);
        if (r == 5)
        {
            EXPECT_EQ(LoadMenu[r].status, 0);
            continue;
        }
        EXPECT_EQ(LoadMenu[r].status, 1);
        if (r != 3)
        {
            // The number in the text ties each save to its row, so results stored under the wrong
            // row would show.
            EXPECT_EQ(std::string(savegamestrings[r]), "POOLED " + std::to_string(r));
            ASSERT_NE(snapshots[r], nullptr);
            EXPECT_EQ(snapshots[r][1000], 1000 & 255);
        }
    }
}

TEST(MenuSaves, RereadingAPageFollowsTheFilesAsTheyAreNow)
{
    kvtest::MenuWorld world;
    const std::string full = kvtest::Base64Image(64000);
    const std::vector<uint8_t> packed = kvtest::CompressedSave(kvtest::JsonSave("PACKED SAVE", full));
    kvtest::WriteFile(SlotPath(world, 0), packed);
    kvtest::WriteFile(SlotPath(world, 1), kvtest::JsonSave("KEPT ONE", ""));
    OpenLoadMenu();
    ASSERT_STREQ(savegamestrings[0], "PACKED SAVE");

    // Away and back: the same rows again, each with its own thumbnail.
    savepage = 1;
    M_ReadSaveStrings();
    // Page 1 has no files. The null thumbnail shows that page 0's picture is not carried over to
    // the same row of another page.
    EXPECT_EQ(LoadMenu[0].status, 0);
    EXPECT_EQ(snapshots[0], nullptr);
    savepage = 0;
    M_ReadSaveStrings();
    EXPECT_STREQ(savegamestrings[0], "PACKED SAVE");
    EXPECT_STREQ(savegamestrings[1], "KEPT ONE");
    ASSERT_NE(snapshots[0], nullptr);
    EXPECT_EQ(snapshots[0][63999], 63999 & 255);
    EXPECT_EQ(snapshots[1], nullptr);

    // Files replaced by others of the same size, damaged or removed read
    // as they are now.
    std::vector<uint8_t> truncated = packed;
    truncated.resize(truncated.size() / 2);
    kvtest::WriteFile(SlotPath(world, 0), truncated);
    // "KEPT TWO" is as long as "KEPT ONE", so the file size stays the same and cannot reveal the
    // change; only the contents can.
    kvtest::WriteFile(SlotPath(world, 1), kvtest::JsonSave("KEPT TWO", ""));
    M_ReadSaveStrings();
    EXPECT_STRNE(savegamestrings[0], "PACKED SAVE");
    EXPECT_EQ(snapshots[0], nullptr);
    EXPECT_STREQ(savegamestrings[1], "KEPT TWO");
    ASSERT_EQ(std::remove(SlotPath(world, 1).c_str()), 0);
    kvtest::WriteFile(SlotPath(world, 0), packed);
    M_ReadSaveStrings();
    EXPECT_STREQ(savegamestrings[0], "PACKED SAVE");
    EXPECT_NE(snapshots[0], nullptr);
    EXPECT_STREQ(savegamestrings[1], "empty slot");
    EXPECT_EQ(LoadMenu[1].status, 0);
}

// The temporary file of a save, whether a killed program left it or a
// write is making it now, is no save: its slot is listed empty.
TEST(MenuSaves, TemporaryFilesOfSavesAreEmptySlots)
{
    kvtest::MenuWorld world;
    const std::vector<uint8_t> whole = kvtest::CompressedSave(kvtest::JsonSave("NOT YET", ""));
    kvtest::WriteFile(SlotPath(world, 2) + ".tmp4194304-1", whole);
    // This name carries the number of the running test process, standing for a write in progress;
    // the one above stands for a leftover.
    kvtest::WriteFile(SlotPath(world, 3) + ".tmp" + std::to_string(getpid()) + "-5", whole);
    OpenLoadMenu();
    for (int r = 0; r < 8; r++)
    {
        EXPECT_EQ(LoadMenu[r].status, 0) << r;
        EXPECT_STREQ(savegamestrings[r], "empty slot") << r;
    }
}

TEST(MenuSaves, JsonWithoutDescriptionCountsAsPresent)
{
    kvtest::MenuWorld world;
    // The text reads "empty slot" although the status is 1: a row's text alone does not tell
    // whether its file exists.
    kvtest::WriteFile(SlotPath(world, 0), kvtest::JsonSave("", ""));
    std::vector<uint8_t> broken = kvtest::JsonSave("BROKEN", "");
    // A comma near the end spoils the closing of the JSON, so the parse fails only after nearly
    // the whole text has been read.
    broken[broken.size() - 3] = ',';
    kvtest::WriteFile(SlotPath(world, 1), broken);
    OpenLoadMenu();
    EXPECT_STREQ(savegamestrings[0], "empty slot");
    EXPECT_EQ(LoadMenu[0].status, 1);
    // Not JSON: read as an older file, its text up to the first zero.
    EXPECT_EQ(LoadMenu[1].status, 1);
    EXPECT_EQ(std::string(savegamestrings[1]).substr(0, 5), "{\"sav");
}

TEST(MenuSaves, SlotNumbersFollowPageAndRow)
{
    kvtest::MenuWorld world;
    kvtest::WriteFile(SlotPath(world, 35), kvtest::JsonSave("THIRTY FIVE", ""));
    // On page 0 a row without a file of the current name falls back to this older one.
    kvtest::WriteFile(world.dir.File("TVQSAV5.dsg"), kvtest::BinarySave("OLDER NAME", 40, false));
    savepage = 3;
    OpenLoadMenu();
    EXPECT_STREQ(savegamestrings[5], "THIRTY FIVE");
    for (int r = 0; r < 8; r++)
    {
        if (r != 5)
        {
            EXPECT_EQ(LoadMenu[r].status, 0) << r;
        }
    }

    savepage = 0;
    M_ReadSaveStrings();
    EXPECT_STREQ(savegamestrings[5], "OLDER NAME");
    EXPECT_STREQ(savegametimes[5], ""); // the date comes from the current name only
    // Choosing the row must load the file that was listed: savename takes the older name and
    // saveg_compat drops to 0. The flag is global, so it is set back to 1 at the end.
    M_LoadSelect(5);
    EXPECT_EQ(saveg_compat, 0);
    EXPECT_EQ(std::string(savename), world.dir.File("TVQSAV5.dsg"));
    EXPECT_EQ(gameaction, GAMEACTION_LOAD_GAME);
    EXPECT_EQ(menuactive, 0);
    saveg_compat = 1;
}

TEST(MenuSaves, PageTurnsStopAtBothEnds)
{
    kvtest::MenuWorld world;
    OpenLoadMenu();
    EXPECT_TRUE(world.Key(kvtest::MKEY_LEFT));
    EXPECT_EQ(savepage, 0);
    // Nine presses from page 0 are more than the seven steps to the last page, 7; the extra ones
    // are still eaten but turn nothing.
    for (int i = 0; i < 9; i++)
    {
        EXPECT_TRUE(world.Key(kvtest::MKEY_RIGHT));
    }
    EXPECT_EQ(savepage, 7);
    savepage = 0;
}

TEST(MenuSaves, DeletingTheQuickSaveSlotForgetsIt)
{
    kvtest::MenuWorld world;
    kvtest::WriteFile(SlotPath(world, 2), kvtest::JsonSave("QUICK", ""));
    // Slot and page together name the quick save, here kestsav2.dsg. Once that file is deleted
    // both must become -1, or a quick save would still point at it.
    quickSaveSlot = 2;
    quickSavePage = 0;
    OpenLoadMenu();
    itemOn = 2;
    EXPECT_TRUE(world.Key(kvtest::MKEY_DELETE));
    EXPECT_EQ(delete_verify, 1);
    EXPECT_TRUE(world.Key('a')); // eaten, no effect
    EXPECT_EQ(delete_verify, 1);
    EXPECT_TRUE(world.Key('y'));
    EXPECT_EQ(delete_verify, 0);
    struct stat st;
    // A nonzero result from stat means the file is really gone from the folder, not just from the
    // list.
    EXPECT_NE(stat(SlotPath(world, 2).c_str(), &st), 0);
    EXPECT_EQ(quickSaveSlot, -1);
    EXPECT_EQ(quickSavePage, -1);
    EXPECT_EQ(LoadMenu[2].status, 0);

    // The delete prompt never opens on an empty slot or the page row.
    itemOn = 8;
    EXPECT_FALSE(world.Key(kvtest::MKEY_DELETE));
    EXPECT_EQ(delete_verify, 0);
}

// Case does not matter and text may follow, but the digits must be complete: two after MAP, and
// one each after E and M.
TEST(MenuSaves, MapIdentifiers)
{
    struct
    {
        const char *text;
        bool is;
    } cases[] = {{"MAP0", false}, {"map01x", true}, {"MAP01", true}, {"E1M", false},
                 {"e2m3", true},  {"E2M3 (X)", true}, {"EXM1", false}, {"", false}};
    for (const auto &c : cases)
    {
        EXPECT_EQ(MN_StartsWithMapIdentifier(c.text), c.is) << c.text;
    }
}

TEST(MenuSaves, DefaultDescriptionNamesMapAndDataSet)
{
    kvtest::MenuWorld world({}, {{"E1M1", {}}});
    gameepisode = 1;
    gamemap = 1;
    char name[24];
    SetDefaultSaveName(name, nullptr);
    EXPECT_STREQ(name, "E1M1 (MENUS)");
    SetDefaultSaveName(name, "a very long suffix text");
    // The suffix alone has 23 characters, so with the map's name it cannot fit; the result is cut
    // to leave room for the zero in name[24].
    EXPECT_EQ(std::strlen(name), 23u);
}

TEST(MenuSaves, WideScreenLayout)
{
    kvtest::MenuWorld world;
    video.wide_delta = 53;
    OpenLoadMenu();
    // The rows start at 80 and move right by the wide-screen margin: 80 + 53 = 133. The 120-wide
    // thumbnail is narrower than that, and without the margin it must shrink below 80.
    EXPECT_EQ(LoadDef.x, 133);
    EXPECT_EQ(LoadMenu[0].rect.x, 133);
    EXPECT_EQ(snapshot_width, 120);
    EXPECT_EQ(snapshot_height, 72);
    video.wide_delta = 0;
    M_ReadSaveStrings();
    EXPECT_EQ(LoadDef.x, 80);
    EXPECT_LT(snapshot_width, 80);
}

// Here W_IsBaseFileLump tells the two sources apart: it is true for the package's own picture and
// false for one from the loaded data.
TEST(MenuTitlePicture, PackageSuppliesItUnlessTheBaseDataHasOne)
{
    kvtest::TempDir dir;
    const std::string bare = kvtest::WriteFile(dir.File("bare.wad"), kvtest::WadWith({"PLAYPAL"}, true));
    kvtest::LoadPackageAnd({bare});
    int lump = W_CheckNumForName("M_VARK", LUMPNS_GLOBAL);
    ASSERT_GE(lump, 0);
    EXPECT_TRUE(W_IsBaseFileLump(lump));

    const std::string own = kvtest::WriteFile(
        dir.File("own.wad"), kvtest::BuildWad({{"M_VARK", kvtest::MakePatch(2, 2, {1, 1, 1, 1})}}, true));
    kvtest::LoadPackageAnd({own});
    lump = W_CheckNumForName("M_VARK", LUMPNS_GLOBAL);
    ASSERT_GE(lump, 0);
    EXPECT_FALSE(W_IsBaseFileLump(lump));
    // Replacing the title picture must not hide the package's other lumps.
    EXPECT_GE(W_CheckNumForName("M_VBOX", LUMPNS_GLOBAL), 0);
    // The directory is global and still lists files from the temporary folder, so it is emptied
    // before that folder goes away.
    W_ResetDirectory();
}

} // namespace
