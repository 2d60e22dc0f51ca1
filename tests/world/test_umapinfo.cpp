// Map-information lumps: the values the game flow reads, built-in endings,
// replacement by later lumps, boss actions, the episode menu and errors.
#include <gtest/gtest.h>

#include <cstring>
#include <stdexcept>
#include <string>

#include "core/d_mode.h"
#include "core/m_array.h"
#include "core/sc_scanner.h"
#include "world/g_umapinfo.h"

namespace
{

struct UmapinfoError : std::runtime_error
{
    using std::runtime_error::runtime_error;
};

void ThrowUmapinfoError(const char *message)
{
    throw UmapinfoError(message);
}

class Umapinfo : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        G_ClearMapInfo();
        saved_mode = gamemode;
        gamemode = GAMEMODE_COMMERCIAL;
        saved_name = actor_names[15];
        actor_names[15] = "HornedBrute";
        sc_error_hook = ThrowUmapinfoError;
    }
    void TearDown() override
    {
        sc_error_hook = nullptr;
        actor_names[15] = saved_name;
        gamemode = saved_mode;
        G_ClearMapInfo();
    }
    static void Parse(const std::string &text)
    {
        G_ParseMapInfoText(text.data(), static_cast<int>(text.size()));
    }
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
    gamemode_t saved_mode{};
    const char *saved_name = nullptr;
};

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
    EXPECT_STREQ(mi->intertext, "first\nsecond");
    EXPECT_STREQ(mi->nextsecret, "MAP31");
    EXPECT_STREQ(mi->interbackdrop, "FLOOR4_8");
    EXPECT_STREQ(mi->intermusic, "D_CALM");
    EXPECT_STREQ(mi->nextmap, "MAP08"); // the built-in continuation
    EXPECT_TRUE(mi->flags & MI_NO_INTERMISSION);
    ASSERT_EQ(array_size(secretlevels), 1);
    EXPECT_EQ(secretlevels[0].episode, 1);
    EXPECT_EQ(secretlevels[0].map, 31);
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
        EXPECT_EQ(umapinfo[0].flags, c.flags);
    }
}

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

TEST_F(Umapinfo, LaterLumpsReplaceInPlace)
{
    Parse("map MAP01 { levelname = \"one\" } map MAP02 { levelname = \"two\" }");
    Parse("map MAP01 { levelname = \"new one\" }");
    ASSERT_EQ(G_MapInfoCount(), 2);
    EXPECT_STREQ(G_MapInfoMapName(0), "MAP01");
    EXPECT_STREQ(umapinfo[0].levelname, "new one");
    // Stored names compare case-sensitively; the lookup finds the first.
    Parse("map map01 { levelname = \"lower\" }");
    ASSERT_EQ(G_MapInfoCount(), 3);
    EXPECT_STREQ(G_LookupMapinfo(1, 1)->levelname, "new one");
    EXPECT_EQ(G_MapInfoMapName(3), nullptr);
}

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
    EXPECT_EQ(ba[0].type, 15);

    // The thing types' own names, in any case.
    Parse("map MAP08 { bossaction = rocket, 11, 0 bossaction = VARKIMP, 11, 0 }");
    ba = static_cast<const bossaction_t *>(umapinfo[1].bossactions);
    ASSERT_EQ(array_size(ba), 2);
    EXPECT_EQ(ba[0].type, 33);
    EXPECT_EQ(ba[1].type, 11);

    Parse("map MAP07 { bossaction = clear }");
    EXPECT_EQ(umapinfo[0].bossactions, nullptr);
    EXPECT_TRUE(umapinfo[0].flags & MI_BOSSACTION_CLEAR);
}

TEST_F(Umapinfo, EpisodeMenuItems)
{
    // The four built-in rows come first: the first new episode is row 5,
    // the warning comes with the ninth row and rows past ten are dropped.
    gamemode = GAMEMODE_RETAIL;
    std::string text;
    for (int i = 1; i <= 9; ++i)
        text += "map E" + std::to_string(i) + "M1 { episode = \"P" + std::to_string(i) + "\", \"Text\", \"Key\" }\n";
    Parse(text);
    EXPECT_EQ(EpiCustom, 1);
    EXPECT_EQ(EpiDef_count, 10);
    EXPECT_STREQ(EpisodeMenu[4].patch, "P1");
    EXPECT_EQ(EpisodeMenu[4].key, 'k');
    EXPECT_EQ(EpiMenuEpi[9], 6);
    EXPECT_EQ(EpiMenuMap[9], 1);
    EXPECT_EQ(EpiDef_y, 25);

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
        EXPECT_EQ(G_ValidateMapName(c.name, nullptr, nullptr), c.valid);
    }

    gamemode = GAMEMODE_COMMERCIAL;
    struct ErrorCase
    {
        const char *text;
        const char *message;
    };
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
    EXPECT_EQ(G_MapInfoCount(), 0);
}

} // namespace
