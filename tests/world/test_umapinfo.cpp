// Map-information lumps: the values the game flow reads, built-in endings,
// replacement by later lumps, boss actions, the episode menu and errors.
#include <gtest/gtest.h>

#include <cstring>
#include <stdexcept>
#include <string>

#include "core/d_mode.h"
#include "core/i_system.h"
#include "core/m_array.h"
#include "core/sc_scanner.h"
#include "core/w_wad.h"
#include "world/g_umapinfo.h"
#include "support/lump_directory.h"
#include "support/test_env.h"

namespace
{

// A type of its own, so that ParseError catches parser errors and lets other exceptions fail the
// test.
struct UmapinfoError : std::runtime_error
{
    using std::runtime_error::runtime_error;
};

// Installed as the scanner's error hook. Throwing leaves the parser at the point of the error and
// carries the message back to ParseError, so the test program goes on running.
void ThrowUmapinfoError(const char *message)
{
    throw UmapinfoError(message);
}

// The maps of the loaded files: every map of both naming schemes but
// MAP99 and E1M9.
const std::vector<kvtest::Lump> &MapMarkers()
{
    // Built once, on first use, and shared by the tests: 33 MAP names (00 to 32) and 80 episode
    // names, 8 for the first episode and 9 for each of the other eight. The lumps are empty, as
    // their names are what matters.
    static const std::vector<kvtest::Lump> markers = [] {
        std::vector<kvtest::Lump> lumps;
        for (int map = 0; map <= 32; ++map)
        {
            // Eight characters, the longest a lump name can be, and the terminating zero.
            char name[9];
            std::snprintf(name, sizeof(name), "MAP%02d", map);
            lumps.push_back({name, {}});
        }
        for (int episode = 1; episode <= 9; ++episode)
        {
            for (int map = 1; map <= (episode == 1 ? 8 : 9); ++map)
            {
                lumps.push_back({"E" + std::to_string(episode) + "M" + std::to_string(map), {}});
            }
        }
        return lumps;
    }();
    return markers;
}

// Fixture for the map-information reader. The reader works on globals (umapinfo, secretlevels, the
// episode menu, gamemode), so SetUp and TearDown both clear the parsed entries, and the changed
// globals are saved and put back. Tests that go through a table of cases call G_ClearMapInfo
// themselves for each case, since entries otherwise pile up from one parse to the next.
class Umapinfo : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        // The markers must be in the directory before anything is parsed, because a next map is
        // looked up among the loaded lumps while its key is read.
        kvtest::LoadWad(dir_.File("maps.wad"), MapMarkers());
        G_ClearMapInfo();
        saved_mode = gamemode;
        gamemode = GAMEMODE_COMMERCIAL;
        // Gives thing type 15 a name known to the tests, so that boss actions can refer to it. The
        // old pointer is kept and put back, as the table belongs to the whole program.
        saved_name = actor_names[15];
        actor_names[15] = "HornedBrute";
        sc_error_hook = ThrowUmapinfoError;
    }
    void TearDown() override
    {
        // Without this, a later scanner error in another test would throw an exception that
        // nothing there expects.
        sc_error_hook = nullptr;
        actor_names[15] = saved_name;
        gamemode = saved_mode;
        G_ClearMapInfo();
        W_ResetDirectory();
    }
    static void Parse(const std::string &text)
    {
        G_ParseMapInfoText(text.data(), static_cast<int>(text.size()));
    }
    // Returns the parser's message, or a fixed text when the parse succeeds. That text contains
    // none of the expected messages, so an error that fails to occur shows up as a readable
    // mismatch.
    static std::string ParseError(const std::string &text)
    {
        try
        {
            Parse(text);
        }
        catch (const UmapinfoError &e)
        {
            return e.what();
        }
        return "(no error)";
    }
    // Parses the text; what the reader said comes back.
    static std::string ParseSaying(const std::string &text)
    {
        // Both streams are captured and joined, so the tests do not depend on which of them a
        // warning is written to.
        testing::internal::CaptureStdout();
        testing::internal::CaptureStderr();
        const print_level_t was = verbosity;
        // Warnings have to pass the verbosity filter to be captured; the former level returns as
        // soon as the parse is done.
        verbosity = PRINT_WARNING;
        Parse(text);
        verbosity = was;
        return testing::internal::GetCapturedStdout() + testing::internal::GetCapturedStderr();
    }
    kvtest::TempDir dir_;
    gamemode_t saved_mode{};
    const char *saved_name = nullptr;
};

// One block with a wide range of keys. Lump and map names given in lower case are stored in
// capitals, while texts meant for reading (level name, label, author) keep their case. The unknown
// key with three values must be skipped whole, or the closing brace would not be reached properly.
TEST_F(Umapinfo, EntryFieldsAreWhatTheGameFlowReads)
{
    Parse("map MAP07 {\n"
          " levelname = \"Low Bridge\"\n label = \"L7\"\n author = \"Someone\"\n"
          " music = \"d_tune7\"\n skytexture = \"sky3\"\n partime = 180\n"
          " levelpic = \"lvpic06\"\n exitpic = \"inter1\"\n enterpic = \"inter2\"\n"
          " intertext = \"first\", \"second\"\n nextsecret = \"MAP31\"\n"
          " interbackdrop = \"floor4_8\"\n intermusic = \"d_calm\"\n nointermission = true\n"
          " unknownkey = 1, 2, 3\n"
          "}\n");
    ASSERT_EQ(G_MapInfoCount(), 1);
    // In MAPxx naming the episode is always 1, so MAP07 is looked up as (1, 7).
    mapinfo_t *mi = G_LookupMapinfo(1, 7);
    ASSERT_NE(mi, nullptr);
    EXPECT_STREQ(mi->levelname, "Low Bridge");
    EXPECT_STREQ(mi->label, "L7");
    EXPECT_STREQ(mi->author, "Someone");
    EXPECT_STREQ(mi->music, "D_TUNE7");
    EXPECT_STREQ(mi->skytexture, "SKY3");
    EXPECT_EQ(mi->partime, 180);
    EXPECT_STREQ(mi->levelpic, "LVPIC06");
    EXPECT_STREQ(mi->exitpic, "INTER1");
    EXPECT_STREQ(mi->enterpic, "INTER2");
    // The strings of a list are joined with a line break between them.
    EXPECT_STREQ(mi->intertext, "first\nsecond");
    EXPECT_STREQ(mi->nextsecret, "MAP31");
    EXPECT_STREQ(mi->interbackdrop, "FLOOR4_8");
    EXPECT_STREQ(mi->intermusic, "D_CALM");
    EXPECT_STREQ(mi->nextmap, "MAP08"); // the built-in continuation
    EXPECT_TRUE(mi->flags & MI_NO_INTERMISSION);
    // Reading nextsecret also records its target in a separate list, split into episode and map
    // numbers.
    ASSERT_EQ(array_size(secretlevels), 1);
    EXPECT_EQ(secretlevels[0].episode, 1);
    EXPECT_EQ(secretlevels[0].map, 31);
    // A map that has no block gets a null entry, even though MAP08 was named above as the next
    // map.
    EXPECT_EQ(G_LookupMapinfo(1, 8), nullptr);
}

TEST_F(Umapinfo, EndingsAndNextMaps)
{
    struct Case
    {
        const char *label;
        const char *block;
        const char *next;
        int flags;
    };
    // Each row is a block with the next map and the flags it should leave. The order of keys
    // matters: a label after label = clear takes the clear flag away again. Endings win over next
    // maps, so endgame empties a next given before it, and MAP30 with endcast = false still has no
    // next map.
    const Case cases[] = {
        {"MAP30 ends with the cast", "map MAP30 {}", "", MI_END_CAST},
        {"endcast false clears every ending", "map MAP30 { endcast = false }", "", MI_END_CLEARED},
        {"endgame empties next", "map MAP05 { next = \"MAP09\" endgame = true }", "", MI_END_GAME},
        {"explicit next", "map MAP05 { next = \"map09\" }", "MAP09", 0},
        {"endpic", "map MAP02 { endpic = \"bossback\" }", "", MI_END_PIC},
        {"label clear then a label", "map MAP03 { label = clear label = \"X\" }", "MAP04", 0},
        {"label clear", "map MAP03 { label = clear }", "MAP04", MI_LABEL_CLEAR},
        {"intertext clear", "map MAP03 { intertext = clear }", "MAP04", MI_INTERTEXT_CLEAR},
    };
    for (const Case &c : cases)
    {
        SCOPED_TRACE(c.label);
        G_ClearMapInfo();
        Parse(c.block);
        ASSERT_EQ(G_MapInfoCount(), 1);
        EXPECT_STREQ(umapinfo[0].nextmap, c.next);
        // The whole flag word is compared, not a single bit, so an extra flag left behind by
        // another key fails the case as well.
        EXPECT_EQ(umapinfo[0].flags, c.flags);
    }
}

// With episode names the last maps get their endings from the built-in table although their blocks
// are empty: a picture for E1M8 and E2M8, the bunny scene for E3M8. A map in mid-episode simply
// continues, here from E1M3 to E1M4.
TEST_F(Umapinfo, EpisodeModeBuiltInEndings)
{
    gamemode = GAMEMODE_REGISTERED;
    Parse("map E1M8 {} map E2M8 {} map E3M8 {} map E1M3 {}");
    ASSERT_EQ(G_MapInfoCount(), 4);
    EXPECT_EQ(umapinfo[0].flags, MI_END_PIC);
    EXPECT_STREQ(umapinfo[0].endpic, "HELP2");
    EXPECT_STREQ(umapinfo[1].endpic, "VICTORY2");
    EXPECT_EQ(umapinfo[2].flags, MI_END_BUNNY);
    EXPECT_STREQ(umapinfo[3].nextmap, "E1M4");
    EXPECT_EQ(G_LookupMapinfo(3, 8), &umapinfo[2]);
}

// Each Parse call stands for one lump. A block for a map already known takes over that map's slot,
// so the count stays at 2 and MAP01 keeps index 0.
TEST_F(Umapinfo, LaterLumpsReplaceInPlace)
{
    Parse("map MAP01 { levelname = \"one\" } map MAP02 { levelname = \"two\" }");
    Parse("map MAP01 { levelname = \"new one\" }");
    ASSERT_EQ(G_MapInfoCount(), 2);
    EXPECT_STREQ(G_MapInfoMapName(0), "MAP01");
    EXPECT_STREQ(umapinfo[0].levelname, "new one");
    // Stored names compare case-sensitively; the lookup finds the first.
    Parse("map map01 { levelname = \"lower\" }");
    // The lower-case name does not match the stored MAP01, so it becomes a third entry. The lookup
    // by number still returns the earlier one.
    ASSERT_EQ(G_MapInfoCount(), 3);
    EXPECT_STREQ(G_LookupMapinfo(1, 1)->levelname, "new one");
    // Valid indexes are 0 to 2 here; one past the end gives null.
    EXPECT_EQ(G_MapInfoMapName(3), nullptr);
}

// Follows boss actions from the text to the stored array: three are given and two kept. Special 23
// with tag 0 is left out, while 11 with tag 0 and 23 with tag 666 stay. The first name is written
// in lower case, yet the entry is dropped for its tag, as the table of names ignores case.
TEST_F(Umapinfo, BossActions)
{
    Parse("map MAP07 { bossaction = hornedbrute, 23, 0 bossaction = HornedBrute, 11, 0"
          " bossaction = HornedBrute, 23, 666 }");
    const bossaction_t *ba = static_cast<const bossaction_t *>(umapinfo[0].bossactions);
    ASSERT_EQ(array_size(ba), 2);
    EXPECT_EQ(ba[0].special, 11);
    EXPECT_EQ(ba[0].tag, 0);
    EXPECT_EQ(ba[1].special, 23);
    EXPECT_EQ(ba[1].tag, 666);
    // The number is the index of the name in the thing table, here the entry renamed in SetUp.
    EXPECT_EQ(ba[0].type, 15);

    // The thing types' own names, in any case.
    Parse("map MAP08 { bossaction = rocket, 11, 0 bossaction = VARKIMP, 11, 0 }");
    // Fetched again from the second entry, since the earlier pointer refers to the actions of
    // MAP07.
    ba = static_cast<const bossaction_t *>(umapinfo[1].bossactions);
    ASSERT_EQ(array_size(ba), 2);
    EXPECT_EQ(ba[0].type, 33);
    EXPECT_EQ(ba[1].type, 11);

    // clear removes the actions stored by the first block and sets a flag, so an emptied list can
    // be told from one that was never given.
    Parse("map MAP07 { bossaction = clear }");
    EXPECT_EQ(umapinfo[0].bossactions, nullptr);
    EXPECT_TRUE(umapinfo[0].flags & MI_BOSSACTION_CLEAR);
}

// A next map the loaded files lack is named with a line where it is read
// and left out, so that the level's end goes on to the usual next level.
TEST_F(Umapinfo, AbsentNextMapsAreNamedAndLeftOut)
{
    // A null line means that no warning may appear. The first row also checks the position: in "
    // next = " the value begins at column 9 of the second line, hence 2:9. MAP30 stays without a
    // next map because its built-in ending has none, and MAP00 is accepted since the markers
    // include it.
    const struct
    {
        gamemode_t mode;
        const char *block;
        const char *next;
        const char *secret;
        const char *line;
    } cases[] = {
        {GAMEMODE_COMMERCIAL, "map MAP02 {\n next = \"MAP99\"\n}", "MAP03", "",
         "UMAPINFO(2:9): next MAP99 names a map the loaded files lack; the level's end takes the usual next level"},
        {GAMEMODE_COMMERCIAL, "map MAP02 { nextsecret = \"map99\" }", "MAP03", "",
         "nextsecret MAP99 names a map the loaded files lack"},
        {GAMEMODE_COMMERCIAL, "map MAP30 { next = \"MAP99\" }", "", "", "next MAP99 names a map"},
        {GAMEMODE_COMMERCIAL, "map MAP02 { next = \"MAP00\" nextsecret = \"MAP31\" }", "MAP00", "MAP31", nullptr},
        {GAMEMODE_RETAIL, "map E1M3 { next = \"E1M9\" }", "E1M4", "", "next E1M9 names a map"},
    };
    for (const auto &c : cases)
    {
        SCOPED_TRACE(c.block);
        G_ClearMapInfo();
        gamemode = c.mode;
        const std::string said = ParseSaying(c.block);
        ASSERT_EQ(G_MapInfoCount(), 1);
        EXPECT_STREQ(umapinfo[0].nextmap, c.next);
        EXPECT_STREQ(umapinfo[0].nextsecret, c.secret);
        // A secret map that was left out must not get into the list of secret levels either.
        EXPECT_EQ(array_size(secretlevels), c.secret[0] ? 1 : 0);
        // Compares two truth values, so it fails for a missing warning and also for one that
        // should not be there.
        EXPECT_EQ(said.find("names a map") != std::string::npos, c.line != nullptr) << said;
        if (c.line)
        {
            EXPECT_NE(said.find(c.line), std::string::npos) << said;
        }
    }
}

// Boss-action specials and tags are held to what the line the action runs
// carries, and par times to what their count in tics holds, each with a
// line; a number past 64 bits is refused with one and sets nothing.
TEST_F(Umapinfo, NumbersAreHeldWithTheirLine)
{
    // The inputs are chosen to show truncation. 65547 is 65536 + 11 and 4294967307 is 2^32 + 11,
    // so cutting them to 16 or 32 bits would turn them into the valid special 11. In the same way
    // 122713352 * 35 wraps to 24 in 32 bits. The highest par time is 2147483647 / 35 = 61356675
    // seconds, and that value itself passes without a warning.
    const struct
    {
        const char *value;
        int special, tag, partime; // -1: nothing stored
        const char *line;
    } cases[] = {
        {"bossaction = HornedBrute, 65547, 1", 32767, 1, 0,
         "UMAPINFO(1:39): bossaction special 65547 is held to 32767 (0 to 32767)"},
        {"bossaction = HornedBrute, 4294967307, 1", 32767, 1, 0, "bossaction special 4294967307 is held to 32767"},
        {"bossaction = HornedBrute, 23, 65536", 23, 32767, 0, "bossaction tag 65536 is held to 32767 (-32768 to 32767)"},
        {"bossaction = HornedBrute, 23, 4294967296", 23, 32767, 0, "bossaction tag 4294967296 is held to 32767"},
        {"bossaction = HornedBrute, 11, 99999999999999999999", -1, -1, 0,
         "bossaction tag 99999999999999999999 is not a number of 64 bits; the key is left out"},
        {"partime = 122713352", -1, -1, INT32_MAX / 35,
         "UMAPINFO(1:23): partime 122713352 is held to 61356675 (0 to 61356675)"},
        {"partime = 2147483648", -1, -1, INT32_MAX / 35, "partime 2147483648 is held to 61356675"},
        {"partime = 1099511627776", -1, -1, INT32_MAX / 35, "partime 1099511627776 is held to 61356675"},
        {"partime = 61356675", -1, -1, INT32_MAX / 35, nullptr},
        {"partime = 36893488147419103232", -1, -1, 0,
         "partime 36893488147419103232 is not a number of 64 bits; the key is left out"},
    };
    for (const auto &c : cases)
    {
        SCOPED_TRACE(c.value);
        G_ClearMapInfo();
        const std::string said = ParseSaying(std::string("map MAP07 { ") + c.value + " }");
        ASSERT_EQ(G_MapInfoCount(), 1);
        const bossaction_t *ba = static_cast<const bossaction_t *>(umapinfo[0].bossactions);
        // A refused number leaves out the whole action, so the array stays empty; the rows about
        // par times take this branch too, as they give no action.
        if (c.special < 0)
        {
            EXPECT_EQ(array_size(ba), 0);
        }
        else
        {
            ASSERT_EQ(array_size(ba), 1);
            EXPECT_EQ(ba[0].special, c.special);
            EXPECT_EQ(ba[0].tag, c.tag);
        }
        EXPECT_EQ(umapinfo[0].partime, c.partime);
        // Either wording counts as a warning, and its presence has to agree with whether the row
        // names one.
        EXPECT_EQ(said.find(" is held to ") != std::string::npos || said.find(" is not a number") != std::string::npos,
                  c.line != nullptr)
            << said;
        if (c.line)
        {
            EXPECT_NE(said.find(c.line), std::string::npos) << said;
        }
    }
}

TEST_F(Umapinfo, EpisodeMenuItems)
{
    // The four built-in rows come first: the first new episode is row 5,
    // the warning comes with the ninth row and rows past ten are dropped.
    gamemode = GAMEMODE_RETAIL;
    std::string text;
    // Nine episodes on top of the four built-in rows would make 13. With room for ten, P1 to P6
    // take indexes 4 to 9 and the last three are dropped, which is why the last row starts episode
    // 6.
    for (int i = 1; i <= 9; ++i)
        text += "map E" + std::to_string(i) + "M1 { episode = \"P" + std::to_string(i) + "\", \"Text\", \"Key\" }\n";
    Parse(text);
    EXPECT_EQ(EpiCustom, 1);
    EXPECT_EQ(EpiDef_count, 10);
    EXPECT_STREQ(EpisodeMenu[4].patch, "P1");
    // The shortcut is the first letter of the key string, in lower case.
    EXPECT_EQ(EpisodeMenu[4].key, 'k');
    EXPECT_EQ(EpiMenuEpi[9], 6);
    EXPECT_EQ(EpiMenuMap[9], 1);
    // The menu's top edge in the state it has with the full ten rows.
    EXPECT_EQ(EpiDef_y, 25);

    // Clearing takes away the built-in rows as well as the added ones, so nothing is left to
    // choose from.
    Parse("map E1M1 { episode = clear }");
    EXPECT_EQ(EpiDef_count, 0);
    EXPECT_EQ(NewDef_to_episodes, 0);
}

TEST_F(Umapinfo, MapNamesAndErrors)
{
    struct NameCase
    {
        gamemode_t mode;
        const char *name;
        int valid;
    };
    // The game mode decides which naming scheme is valid. MAP names need exactly two digits, in
    // any case of letters, so MAP1, MAP012345 and MAP-1 fail while MAP00 passes. Episode names
    // take a single digit for each number and no episode 0.
    const NameCase names[] = {
        {GAMEMODE_COMMERCIAL, "MAP01", 1}, {GAMEMODE_COMMERCIAL, "map01", 1},
        {GAMEMODE_COMMERCIAL, "MAP1", 0},  {GAMEMODE_COMMERCIAL, "MAP00", 1},
        {GAMEMODE_COMMERCIAL, "E1M1", 0},  {GAMEMODE_RETAIL, "E1M01", 0},
        {GAMEMODE_RETAIL, "E0M1", 0},      {GAMEMODE_RETAIL, "E2M3", 1},
        {GAMEMODE_COMMERCIAL, "MAP012345", 0}, {GAMEMODE_COMMERCIAL, "MAP-1", 0},
    };
    for (const NameCase &c : names)
    {
        SCOPED_TRACE(c.name);
        gamemode = c.mode;
        // The two null arguments show that a caller who wants just the verdict may leave out the
        // places for the numbers.
        EXPECT_EQ(G_ValidateMapName(c.name, nullptr, nullptr), c.valid);
    }

    gamemode = GAMEMODE_COMMERCIAL;
    struct ErrorCase
    {
        const char *text;
        const char *message;
    };
    // Matched as parts of the full message. The last row has text that stops in the middle of a
    // key; there the check is that the error starts with the lump's name and a position.
    const ErrorCase errors[] = {
        {"map E1M1 {}", "Invalid map name E1M1"},
        {"level MAP01 {}", "Expected 'map' but got 'level' instead"},
        {"map MAP01 { music = \"ninechars\" }", "String too long. Maximum size is 8 characters."},
        {"map MAP01 { next = \"MAP1\" }", "Invalid map name MAP1."},
        {"map MAP01 { label = other }", "Either 'clear' or string constant expected"},
        {"map MAP01 { bossaction = Nobody, 11, 0 }", "bossaction: unknown thing type 'Nobody'"},
        {"map MAP01 { levelname = ", "UMAPINFO("},
    };
    for (const ErrorCase &c : errors)
    {
        SCOPED_TRACE(c.text);
        EXPECT_NE(ParseError(c.text).find(c.message), std::string::npos) << ParseError(c.text);
    }
    // None of the refused blocks may leave an entry behind, even where the map name was valid and
    // the error came later inside the block.
    EXPECT_EQ(G_MapInfoCount(), 0);
}

} // namespace
