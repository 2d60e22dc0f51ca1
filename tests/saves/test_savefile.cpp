// Save files on disk: slot and auto-save names with the rotation and the
// case rule, the file image (length, zlib stream, top-level keys in order,
// the thumbnail's text), saves that cannot be written, saves of a value no
// load would take, what killed saves left in the folder, and the level
// signature.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <set>
#include <string>
#include <sys/stat.h>
#include <vector>
#include <zlib.h>

#include "actors/p_player.h"
#include "actors/p_settings.h"
#include "core/i_system.h"
#include "core/m_base64.h"
#include "core/m_filesave.h"
#include "world/p_spec.h"
#include "core/m_misc.h"
#include "core/m_random.h"
#include "core/d_mode.h"
#include "core/w_wad.h"
#include "menus/m_menu.h"
#include "saves/g_demo.h"
#include "saves/g_save.h"
#include "screens/st_settings.h"
#include "state/d_state.h"
#include "state/g_complevel.h"
#include "state/g_hooks.h"
#include "support/json_tree.h"
#include "support/lock_holder.h"
#include "support/lump_directory.h"
#include "support/save_level.h"
#include "support/test_env.h"

namespace test_savefile
{

namespace
{

using kvtest::JsonNode;

// The hooks are plain function pointers and can't carry a fixture, so Folder and Periodic hand out
// what the tests put in these two variables. SetUp sets both again for each test.
std::string folder;
int periodic;

const char *Folder(void)
{
    return folder.c_str();
}
const char *Prefix(void)
{
    return "kestsav";
}
int Periodic(void)
{
    return periodic;
}
int NoCheat(void)
{
    return -1;
}
void Finished(void)
{
}

// Byte i holds i % 251. The period fits in a byte and shares no factor with a power of two, so
// pixels that are shifted, cut or repeated in blocks of 256 no longer match their index.
void Stripes(byte *thumbnail)
{
    for (size_t i = 0; i < SNAPSHOT_SIZE; ++i)
    {
        thumbnail[i] = static_cast<byte>(i % 251);
    }
}

// Gives every entry except the two dot entries, so a leftover temporary file shows up in the
// comparisons. The set makes the order of readdir irrelevant, and a folder that can't be opened
// gives an empty set.
std::set<std::string> Listing(const std::string &dir)
{
    std::set<std::string> names;
    if (DIR *d = opendir(dir.c_str()))
    {
        while (const dirent *e = readdir(d))
        {
            if (strcmp(e->d_name, ".") != 0 && strcmp(e->d_name, "..") != 0)
            {
                names.insert(e->d_name);
            }
        }
        closedir(d);
    }
    return names;
}

// Takes over a heap string, such as the name functions return, and frees it once it is copied.
// Pass only memory that free accepts, and don't use the pointer afterwards.
std::string Path(char *heap)
{
    std::string path = heap;
    free(heap);
    return path;
}

class SaveFile : public testing::Test
{
  protected:
    void SetUp() override
    {
        // The old values are taken before anything is replaced, because these are globals shared
        // with every other test in the program.
        saved_hooks_ = frame_hooks;
        saved_thumbnail_ = save_thumbnail;
        saved_verbosity_ = verbosity;
        verbosity = PRINT_ALWAYS;
        frame_hooks.save_folder = Folder;
        frame_hooks.savegame_prefix = Prefix;
        frame_hooks.saving_periodic_autosave = Periodic;
        frame_hooks.music_cheat = NoCheat;
        frame_hooks.save_finished = Finished;
        save_thumbnail = Stripes;
        // This only names a folder below the temporary one and does not create it. A test that
        // puts its own entries there before the first save may need mkdir first.
        folder = dir_.path + "/saves";
        periodic = 0;
        saved_show_ = show_save_messages;
        show_save_messages = 1;
        savepage = 0;
        // The rotation test counts from this value: with -1 the first periodic name is
        // autosav1.dsg.
        autoslot = -1;
        gameaction = GAMEACTION_NONE;
        level_ = kvtest::LoadSaveLevel();
    }
    void TearDown() override
    {
        // The level goes first, while the hooks of the test are still in place.
        level_.reset();
        P_ClearActiveCeilings();
        P_ClearActivePlats();
        frame_hooks = saved_hooks_;
        save_thumbnail = saved_thumbnail_;
        verbosity = saved_verbosity_;
        show_save_messages = saved_show_;
        // Put back here as well as in the test, so that a test that ends early can't leave later
        // saves failing.
        m_save_write = write;
        // Entries can't be removed from a folder without write permission, and dir_ is destroyed
        // only after TearDown. The call does no harm if the folder was never made.
        chmod(folder.c_str(), 0755);
    }

    // Saves into path as the game ticker does; returns the message shown.
    std::string Save(const std::string &path, const char *description = "here")
    {
        snprintf(savedescription, sizeof(savedescription), "%s", description);
        // Cleared first, so that the message of an earlier save can't pass for the one of this
        // save.
        players[displayplayer].message = nullptr;
        // A writable copy with its own terminator, since the path comes in as const.
        std::vector<char> name(path.begin(), path.end());
        name.push_back('\0');
        DoSaveGame(name.data());
        // Callers look at the message, the folder and m_save_write as soon as Save returns, so the
        // save has to be over by then.
        G_WaitForSaves();
        const char *message = players[displayplayer].message;
        // No message at all comes back as an empty string, which is what the periodic save is
        // checked for.
        return message ? message : "";
    }

    kvtest::TempDir dir_;
    std::unique_ptr<kvtest::TicHarness> level_;
    frame_hooks_t saved_hooks_{};
    void (*saved_thumbnail_)(byte *) = nullptr;
    print_level_t saved_verbosity_ = PRINT_ALWAYS;
    int saved_show_ = 0;
};

TEST_F(SaveFile, SlotFileCarriesTheCompressedDocument)
{
    const std::string path = Path(G_SaveGameName(0));
    EXPECT_EQ(path, folder + "/kestsav0.dsg");
    EXPECT_EQ(Save(path), "game saved.");
    EXPECT_EQ(savedescription[0], '\0');

    const std::vector<uint8_t> file = kvtest::ReadFile(path);
    // An assertion that stops the test, since bytes 0 to 5 are read next.
    ASSERT_GT(file.size(), 6u);
    // The length is stored low byte first: 10 27 00 00 in hex is 0x2710, or 10000. The top byte is
    // cast before the shift because a value of 128 or more would overflow a signed int.
    const uint32_t length = file[0] | file[1] << 8 | file[2] << 16 | static_cast<uint32_t>(file[3]) << 24;
    // The two bytes of the zlib header: 0x78 is deflate with a 32 KB window, and 0x01 marks the
    // fastest level and makes 0x7801 (30721) a multiple of 31, as zlib demands.
    EXPECT_EQ(file[4], 0x78);
    EXPECT_EQ(file[5], 0x01) << "level 1";
    // One byte more than the stored length, so a text that is one byte too long unpacks and fails
    // the comparison of lengths instead of only giving a buffer error.
    std::vector<uint8_t> text(length + 1);
    uLongf unpacked = length + 1;
    ASSERT_EQ(uncompress(text.data(), &unpacked, file.data() + 4, file.size() - 4), Z_OK);
    EXPECT_EQ(unpacked, length);

    JsonNode root = kvtest::ParseJson(std::string(text.begin(), text.begin() + length));
    std::vector<std::string> keys;
    for (const auto &member : root.members)
    {
        keys.push_back(member.first);
    }
    // Compared as a sequence, so a key that is added, dropped or moved in the writer has to be
    // changed here too.
    const std::vector<std::string> expected = {
        "savedescription", "version_name", "demo_version", "compatibility", "gameskill", "gameepisode", "gamemap",
        "signature", "wadfiles", "playeringame", "zomusnum", "gameoptions", "customskilloptions", "leveltime",
        "sarn_basetic", "thinkercap", "thinkerclasscaps", "headsecnode", "dirty_lines", "dirty_sides", "sectors",
        "lines", "floatok", "felldown", "tmfloorz", "tmceilingz", "hangsolid", "ceilingline", "floorline",
        "linetarget", "sector_list", "blockline", "tmbbox", "opentop", "openbottom", "openrange", "lowfloor",
        "trace", "blocklinks", "players", "thinkers", "msecnodes", "activeceilings", "ceilinglist", "activeplats",
        "platlist", "rng", "buttonlist", "automap", "braintargets", "totalleveltimes", "musinfo", "max_kill_requirement",
        "complete_milestones", "brain_easy", "brain_targeton", "snapshot"};
    EXPECT_EQ(keys, expected);
    EXPECT_EQ(root["savedescription"].text, "here");
    EXPECT_EQ(root["version_name"].text, "Kestro Vark 6.1.0");
    // Three groups, 46 members in all. The check of index 9 pins rngseed as the last of the first
    // ten.
    EXPECT_EQ(root["gameoptions"].members.size(), 10u + 11u + 25u);
    EXPECT_EQ(root["gameoptions"].members[9].first, "rngseed");
    EXPECT_EQ(root["customskilloptions"].members.size(), 20u);

    const std::string &snapshot = root["snapshot"].text;
    // Lines are 72 characters and a newline. 1185 full lines make 86505, and the remaining 17 are
    // 16 characters and a newline. That is 85336 base64 characters, or 21334 groups of four, which
    // hold at most 64002 bytes.
    EXPECT_EQ(snapshot.size(), 86522u);
    // Visits the full lines only; the newline of the short last line is checked after the loop.
    for (size_t at = 0; at + 73 <= snapshot.size(); at += 73)
    {
        ASSERT_EQ(snapshot[at + 72], '\n') << at;
    }
    EXPECT_EQ(snapshot.back(), '\n');
    size_t decoded = 0;
    byte *pixels = base64_decode(snapshot.data(), snapshot.size(), &decoded);
    ASSERT_EQ(decoded, SNAPSHOT_SIZE);
    // 1000 % 251 is 247, as Stripes wrote it.
    EXPECT_EQ(pixels[1000], 1000 % 251);
    free(pixels);
}

TEST_F(SaveFile, PeriodicAutosavesRotateWithoutThumbnail)
{
    periodic = 1;
    std::vector<std::string> names;
    // Eight calls for seven names, so the last one shows the wrap back to autosav1. Each call
    // moves the rotation on, even though nothing is saved in between.
    for (int i = 0; i < 8; ++i)
    {
        names.push_back(M_BaseName(Path(G_AutoSaveName()).c_str()));
    }
    EXPECT_EQ(names, (std::vector<std::string>{"autosav1.dsg", "autosav2.dsg", "autosav3.dsg", "autosav4.dsg",
                                               "autosav5.dsg", "autosav6.dsg", "autosav7.dsg", "autosav1.dsg"}));
    // Asking for the name sets this flag, as no save has run yet in this test. The save below
    // depends on it for staying silent.
    EXPECT_EQ(last_save_was_periodic, 1);
    EXPECT_EQ(Save(folder + "/autosav1.dsg"), "") << "no message for a periodic save";
    const std::vector<uint8_t> file = kvtest::ReadFile(folder + "/autosav1.dsg");
    const uint32_t length = file[0] | file[1] << 8 | file[2] << 16 | static_cast<uint32_t>(file[3]) << 24;
    std::vector<uint8_t> text(length);
    uLongf unpacked = length;
    ASSERT_EQ(uncompress(text.data(), &unpacked, file.data() + 4, file.size() - 4), Z_OK);
    JsonNode root = kvtest::ParseJson(std::string(text.begin(), text.end()));
    // There is no member to erase: the key is left out altogether, not written with an empty text.
    EXPECT_FALSE(root.Erase("snapshot"));

    periodic = 0;
    // Outside the periodic case the number comes from the save page, and the autosave game action
    // below gives a name without a number.
    savepage = 3;
    EXPECT_EQ(M_BaseName(Path(G_AutoSaveName()).c_str()), std::string("autosav3.dsg"));
    gameaction = GAMEACTION_SAVE_AUTOSAVE;
    EXPECT_EQ(M_BaseName(Path(G_AutoSaveName()).c_str()), std::string("autosave.dsg"));
    EXPECT_EQ(last_save_was_periodic, 0);
}

TEST_F(SaveFile, ExistingFileInOtherCaseIsTheOneOverwritten)
{
    mkdir(folder.c_str(), 0755);
    // Needs a file system that tells upper from lower case. The three bytes let the size check
    // below prove that this very file was rewritten.
    kvtest::WriteFile(folder + "/KESTSAV0.DSG", {1, 2, 3});
    const std::string path = Path(G_SaveGameName(0));
    EXPECT_EQ(path, folder + "/KESTSAV0.DSG");
    Save(path);
    EXPECT_EQ(Listing(folder), std::set<std::string>{"KESTSAV0.DSG"});
    EXPECT_GT(kvtest::ReadFile(path).size(), 3u);
    // The page goes before the slot: page 2 and slot 3 give kestsav23, while page 0 gives the slot
    // alone.
    savepage = 2;
    EXPECT_EQ(Path(G_SaveGameName(3)), folder + "/kestsav23.dsg");
}

// Has the signature of write and stands in for it through m_save_write. It fails at the first
// call, before any byte is stored.
ssize_t DiskFull(int, const void *, size_t)
{
    errno = ENOSPC;
    return -1;
}

TEST_F(SaveFile, FailedSaveKeepsTheEarlierSaveAndLeavesNoTemporaryFile)
{
    const std::string path = Path(G_SaveGameName(0));
    ASSERT_EQ(Save(path, "first"), "game saved.");
    const std::vector<uint8_t> earlier = kvtest::ReadFile(path);

    m_save_write = DiskFull;
    EXPECT_EQ(Save(path, "second"), "Could not save game");
    m_save_write = write;
    EXPECT_EQ(kvtest::ReadFile(path), earlier);
    EXPECT_EQ(Listing(folder), std::set<std::string>{"kestsav0.dsg"});
    EXPECT_EQ(savedescription[0], '\0') << "the clean-up runs after a failure too";

    // A directory under the slot's name can't be replaced by a regular file, so this save fails
    // although the writes themselves work. The listing shows that nothing else was left behind.
    const std::string blocked = folder + "/kestsav1.dsg";
    mkdir(blocked.c_str(), 0755);
    EXPECT_EQ(Save(blocked), "Could not save game");
    EXPECT_EQ(Listing(folder), (std::set<std::string>{"kestsav0.dsg", "kestsav1.dsg"}));

    // Root is not held back by permission bits, so the read-only folder would not make the save
    // fail.
    if (geteuid() != 0)
    {
        // Only the folder is read-only; kestsav0.dsg itself can still be written. The failure thus
        // shows that a save needs to create an entry in the folder and does not rewrite the old
        // file in place.
        chmod(folder.c_str(), 0555);
        EXPECT_EQ(Save(path, "third"), "Could not save game");
        chmod(folder.c_str(), 0755);
        EXPECT_EQ(kvtest::ReadFile(path), earlier);
        EXPECT_EQ(Listing(folder), (std::set<std::string>{"kestsav0.dsg", "kestsav1.dsg"}));
    }
}

TEST_F(SaveFile, ValueOutsideItsRangeIsNotSavedAndTheEarlierSaveStays)
{
    const std::string path = Path(G_SaveGameName(0));
    ASSERT_EQ(Save(path, "first"), "game saved.");
    const std::vector<uint8_t> earlier = kvtest::ReadFile(path);

    // Values the game should never hold, put where the writer reads them:
    // each is named with its place and the save is not written.
    floormover_t *floor = reinterpret_cast<floormover_t *>(sectors[7].floordata);
    // The test level has to have a floor mover in sector 7. The assertion stops the test before
    // the table takes the address of its speed.
    ASSERT_NE(floor, nullptr);
    // Each case points at a live game variable, the wrong value to put there, and the part of the
    // message that must name it.
    struct Case
    {
        const char *what;
        int *value;
        int wrong;
        const char *named;
    };
    // Some numbers in the texts are worked out: 1 << 30 is 1073741824, 25 << 16 is 25 * 65536 =
    // 1638400, and NUMWEAPONS is 9. A text that begins with a dot is only the tail of the place,
    // so the test does not depend on where the object stands in the save.
    const Case cases[] = {
        {"thing's radius", &players[0].mo->radius, 1 << 30, ".radius: 1073741824 is not a value the game has"},
        {"player's pain count", &players[0].damagecount, -1,
         "players[0].damagecount: -1 is not a value the game has"},
        {"thing's references", &players[0].mo->thinker.references, -1,
         ".thinker.thinker.references: -1 is not a value the game has"},
        {"helper dogs", &dogs, 4, "gameoptions.dogs: 4 is not a value the game has"},
        {"floor mover's speed", &floor->speed, -1, ".speed: -1 is not a value the game has"},
        {"weapon's squat", &players[0].psprites[0].dy, 25 << 16,
         "players[0].psprites[0].dy: 1638400 is not a value the game has"},
        {"level time", &leveltime, -1, "leveltime: -1 is not a value the game has"},
        {"random index", &rng.rndindex, 256, "rng.rndindex: 256 is not a value the game has"},
        {"start loadout's weapon", &initial_loadout.readyweapon, NUMWEAPONS,
         "customskilloptions.initial_loadout_readyweapon: 9 is not a value the game has"},
    };
    // The console text is checked below, so errors have to be printed here, unlike under the level
    // set in SetUp. TearDown puts the old level back.
    verbosity = PRINT_ERROR;
    for (const Case &c : cases)
    {
        SCOPED_TRACE(c.what);
        // The right value is put back before the checks, so each case starts from a sound game
        // even when an earlier one failed.
        const int kept = *c.value;
        *c.value = c.wrong;
        testing::internal::CaptureStderr();
        const std::string message = Save(path, "second");
        const std::string console = testing::internal::GetCapturedStderr();
        *c.value = kept;
        // A search from the end limited to position 0 matches only at the start, so this tests the
        // prefix.
        EXPECT_EQ(message.rfind("Could not save game: ", 0), 0u) << message;
        EXPECT_NE(message.find(c.named), std::string::npos) << message;
        EXPECT_NE(console.find("Couldn't save the game to " + path + ": "), std::string::npos) << console;
        EXPECT_NE(console.find(c.named), std::string::npos) << console;
        EXPECT_EQ(kvtest::ReadFile(path), earlier) << "the earlier save stays";
        EXPECT_EQ(Listing(folder), std::set<std::string>{"kestsav0.dsg"});
        EXPECT_EQ(savedescription[0], '\0') << "the clean-up runs after a refusal too";
    }
    // With all values back the save goes through, so a refusal blocks nothing later. The file
    // differs from the earlier one at least in its description, "third" instead of "first".
    EXPECT_EQ(Save(path, "third"), "game saved.");
    EXPECT_NE(kvtest::ReadFile(path), earlier);
}

TEST_F(SaveFile, SaveThroughALinkReplacesTheLinksTarget)
{
    mkdir(folder.c_str(), 0755);
    const std::string target = dir_.File("elsewhere.dsg");
    kvtest::WriteFile(target, {9});
    const std::string link = folder + "/kestsav4.dsg";
    ASSERT_EQ(symlink(target.c_str(), link.c_str()), 0);
    Save(link);
    struct stat st;
    // lstat looks at the link itself, where stat would follow it. A save that moved its new file
    // onto the link's name would leave a regular file here and the single byte in the target.
    ASSERT_EQ(lstat(link.c_str(), &st), 0);
    EXPECT_TRUE(S_ISLNK(st.st_mode));
    EXPECT_GT(kvtest::ReadFile(target).size(), 1u);
}

// A save removes what a save of its slot left when the program was killed
// while writing it, and keeps the file of a write another running copy of
// the game is making, another slot's leftover (for that slot's next save)
// and the user's files named like the leftovers of other files.
TEST_F(SaveFile, SaveRemovesWhatKilledSavesOfItsSlotLeftAndNothingElse)
{
    const std::string dead = std::to_string(kvtest::DeadPid());
    // Both leftovers carry the same process number, so the number can't tell them apart. What
    // spares the second is the lock held on it during the save.
    const std::string left = "kestsav0.dsg.tmp" + dead + "-7";
    const std::string running = "kestsav0.dsg.tmp" + dead + "-1";
    // The first differs from the removed file only in the slot's name. The others have the same
    // shape, .dsg.tmp, a number, a dash and a number, behind names that are not this slot's.
    const std::set<std::string> others = {
        "autosav6.dsg.tmp" + dead + "-7",
        "backup of my game.dsg.tmp2025-1",
        "holiday.DSG.tmp1999-5",
        "notes.dsg.tmp300000-1",
    };
    kvtest::WriteFile(folder + "/" + left, std::vector<uint8_t>(4096, 1));
    kvtest::WriteFile(folder + "/" + running, std::vector<uint8_t>(4096, 2));
    for (const std::string &name : others)
    {
        kvtest::WriteFile(folder + "/" + name, std::vector<uint8_t>(16, 3));
    }
    // Lives until the end of the test, so the file stays held during the whole save.
    kvtest::LockHolder other_copy({folder + "/" + running});
    EXPECT_EQ(Save(Path(G_SaveGameName(0))), "game saved.");
    std::set<std::string> kept = others;
    kept.insert({"kestsav0.dsg", running});
    EXPECT_EQ(Listing(folder), kept);
    // The listing compares names only; this shows that the contents were left alone too.
    for (const std::string &name : others)
    {
        EXPECT_EQ(kvtest::ReadFile(folder + "/" + name), std::vector<uint8_t>(16, 3)) << name;
    }
}

TEST(SaveImage, UncompressedFormIsTheTextAndANul)
{
    size_t length = 0;
    // There is no fixture here, so the test keeps and restores the level by hand.
    print_level_t saved = verbosity;
    verbosity = PRINT_ALWAYS;
    byte *image = G_SaveImage("", 0, &length);
    verbosity = saved;
    // The single byte is the terminator: this form has no length in front and no zlib stream.
    ASSERT_EQ(length, 1u) << "an empty text is stored as it is";
    EXPECT_EQ(image[0], 0);
    free(image);
}

// Lump k is k bytes long and its size is shifted left by k - 1: 1 + 2*2 + 3*4 + ... + 10*512 =
// 9217. The weights make the order count, so the same sizes in another order give another sum.
TEST(Signature, TenLumpsAfterTheMarkerWeighted)
{
    kvtest::TempDir dir;
    std::vector<kvtest::Lump> lumps = {{"MAP01", {}}};
    for (int k = 1; k <= 10; ++k)
    {
        lumps.push_back({"DATA" + std::to_string(k), std::vector<uint8_t>(static_cast<size_t>(k))});
    }
    kvtest::LoadWad(dir.File("ten.wad"), lumps);
    const gamemode_t saved = gamemode;
    // In this mode map 1 is looked up under the marker MAP01, the first lump above.
    gamemode = GAMEMODE_COMMERCIAL;
    int64_t expected = 0;
    for (int k = 1; k <= 10; ++k)
    {
        expected += int64_t(k) << (k - 1);
    }
    EXPECT_EQ(G_Signature(1, 1), expected);
    // Drops DATA10. With fewer than ten lumps after the marker the result is 0, not the sum of the
    // nine.
    lumps.pop_back();
    kvtest::LoadWad(dir.File("nine.wad"), lumps);
    EXPECT_EQ(G_Signature(1, 1), 0) << "nine lumps after the marker";
    EXPECT_EQ(G_Signature(1, 2), 0) << "no marker";
    gamemode = saved;
    // The lumps came from files in the temporary folder, which goes away with this test, so the
    // directory must not keep them for later tests.
    W_ResetDirectory();
}

} // namespace

} // namespace test_savefile
