// Element conditions: every code against one fake player as a table, out of
// range parameters, unknown codes, the key-blink override, the widget
// conditions under each display setting, zero totals, and the patch
// conditions on real lumps, column and PNG pictures (a missing one stops
// the program).

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "actors/p_deh.h"
#include "core/d_mode.h"
#include "core/m_array.h"
#include "core/w_wad.h"
#include "state/d_state.h"
#include "frame/g_level.h"
#include "screens/hu_stuff.h"
#include "screens/st_stuff.h"
#include "support/hud_fixture.h"
#include "support/lump_directory.h"
#include "support/png_builder.h"
#include "support/test_env.h"
#include "support/wad_builder.h"

// Evaluates status bar conditions against a player and game state with fixed numbers, and checks
// whether each condition holds. SetUp writes the values into players[0] and the globals, Check
// turns one condition or a list into the array that ST_CheckConditions takes, and the tests
// compare its answer. The large table covers the numbered codes in the starting state, and the
// later tests change one part of that state at a time. Widget and picture conditions have tests of
// their own because they depend on display settings or on lumps loaded from a WAD.
extern int hud_level_stats, hud_level_time, hud_player_coords;

namespace
{

// One row of the table: the condition's code, its two parameters and its name, with the answer
// expected from the state made in SetUp.
struct Cond
{
    int code, p, p2;
    const char *s;
    bool holds;
};

class Conditions : public testing::Test
{
  protected:
    void SetUp() override
    {
        player_t &pl = players[0];
        // The plain shotgun is left out on purpose of the slot rows: slot 3 still counts as owned
        // through the super shotgun, while code 0 with weapon 2 fails.
        pl.weaponowned[0] = pl.weaponowned[1] = pl.weaponowned[8] = 1;  // fist, pistol, super shotgun
        pl.readyweapon = 1;                                             // pistol: clip, slot 2
        pl.cards[0] = 1;                                                // blue card
        pl.backpack = 1;
        pl.health = 60;
        // Armor 50 of a maximum of 200 is 25 percent, so codes 27 and 28 turn at 50 while codes 29
        // and 30 turn at 25.
        pl.armorpoints = 50;
        pl.armortype = 1;
        // 25 of 200 is 12.5 percent. Codes 33 and 34 change between 12 and 13, so the fraction is
        // dropped.
        pl.ammo[0] = 25;
        pl.maxammo[0] = 200;
        pl.ammo[1] = 10;
        pl.maxammo[1] = 0;  // a zero base leaves percents alone
        pl.powers[pw_strength] = 1;
        // 2100 tics are 60 seconds at 35 tics a second. Codes 57 and 58 with p2 5 change between
        // 60 and 61, and codes 59 and 60 put the same power at 50 percent.
        pl.powers[pw_infrared] = 2100;
        pl.killcount = 6;
        // The discount is taken off the kills before they are compared: 6 - 1 = 5, which is 50
        // percent of the 10 required. Codes 45 and 46 turn at 5, and codes 51 and 52 at 50.
        pl.maxkilldiscount = 1;
        pl.itemcount = 3;
        pl.secretcount = 1;
        max_kill_requirement = 10;
        // No items on the level makes the item percentage 100, although itemcount is 3. The count
        // itself is still compared as 3 by codes 47 and 48.
        totalitems = 0;
        totalsecret = 4;
        gameepisode = 2;
        gamemap = 5;
        gamemode = GAMEMODE_RETAIL;
        st_wide_shift = 0;
        deh_max_health = 100;
        deh_max_armor = 200;
    }
    void TearDown() override
    {
        gamemode = saved_mode;
        deh_max_health = saved_health;
        deh_max_armor = saved_armor;
        gameepisode = gamemap = 0;
    }
    // Copies the conditions into the growable array the status bar code works on and frees it
    // after the call. The name strings are not copied, so they must live until the call returns.
    bool Check(std::vector<sbarcondition_t> list)
    {
        sbarcondition_t *array = nullptr;
        for (const auto &c : list)
        {
            array_push(array, c);
        }
        const bool result = ST_CheckConditions(array, &players[0]);
        array_free(array);
        return result;
    }
    // Passes the condition on without reading holds. In calls with a literal row the last value
    // only completes the struct, and the macro around the call states the expected answer.
    bool Check(const Cond &c)
    {
        return Check({{c.code, c.p, c.p2, const_cast<char *>(c.s)}});
    }

    kvtest::HudWorld world;
    gamemode_t saved_mode = gamemode;
    int saved_health = deh_max_health, saved_armor = deh_max_armor;
};

TEST_F(Conditions, EveryCode)
{
    // Rows mostly come in pairs on either side of the value in SetUp: with health 60, code 23
    // holds for 60 and fails for 61. A parameter outside its range does not always fail. Codes 0,
    // 1, 3 and 35 hold for one, while item 99 fails code 10. With maxammo 0, codes 37 and 38 both
    // hold whatever the percentage, and the picture codes 43 and 44 both hold without a name.
    const Cond rows[] = {
        {0, 8, 0, nullptr, true},   {0, 2, 0, nullptr, false},  {0, 9, 0, nullptr, true},   {0, -1, 0, nullptr, true},
        {1, 1, 0, nullptr, true},   {1, 2, 0, nullptr, false},  {1, 99, 0, nullptr, true},  {2, 1, 0, nullptr, false},
        {2, 3, 0, nullptr, true},   {3, 0, 0, nullptr, false},  {3, 1, 0, nullptr, true},   {3, 12, 0, nullptr, true},
        {4, 0, 0, nullptr, true},   {5, 0, 0, nullptr, true},   {5, 1, 0, nullptr, false},  {6, 3, 0, nullptr, true},
        {6, 4, 0, nullptr, false},  {7, 4, 0, nullptr, true},   {7, 1, 0, nullptr, false},  {8, 2, 0, nullptr, true},
        {8, 3, 0, nullptr, false},  {9, 2, 0, nullptr, false},  {9, 3, 0, nullptr, true},   {10, 1, 0, nullptr, true},
        {10, 2, 0, nullptr, false}, {10, 7, 0, nullptr, true},  {10, 14, 0, nullptr, true}, {10, 15, 0, nullptr, false},
        {10, 17, 0, nullptr, true}, {10, 18, 0, nullptr, true}, {10, 99, 0, nullptr, false}, {11, 2, 0, nullptr, true},
        {11, 1, 0, nullptr, false}, {12, 7, 0, nullptr, true},  {12, 8, 0, nullptr, false}, {13, 8, 0, nullptr, true},
        {13, 7, 0, nullptr, false}, {14, 0, 0, nullptr, true},  {14, 1, 0, nullptr, false}, {15, 2, 0, nullptr, true},
        {15, 0, 0, nullptr, false}, {16, 1, 0, nullptr, true},  {16, 2, 0, nullptr, false}, {17, 0, 0, nullptr, true},
        {17, 1, 0, nullptr, false}, {18, 0, 0, nullptr, true},  {18, 1, 0, nullptr, false}, {19, 4, 0, nullptr, true},
        {19, 3, 0, nullptr, false}, {19, 7, 0, nullptr, true},  {22, 2, 0, nullptr, true},  {22, 0, 0, nullptr, false},
        {22, 20, 0, nullptr, true}, {23, 60, 0, nullptr, true}, {23, 61, 0, nullptr, false}, {24, 61, 0, nullptr, true},
        {24, 60, 0, nullptr, false}, {25, 60, 0, nullptr, true}, {25, 61, 0, nullptr, false}, {26, 61, 0, nullptr, true},
        {27, 50, 0, nullptr, true}, {27, 51, 0, nullptr, false}, {28, 51, 0, nullptr, true}, {28, 50, 0, nullptr, false},
        {29, 25, 0, nullptr, true}, {29, 26, 0, nullptr, false}, {30, 26, 0, nullptr, true}, {30, 25, 0, nullptr, false},
        {31, 25, 0, nullptr, true}, {31, 26, 0, nullptr, false}, {32, 26, 0, nullptr, true}, {32, 25, 0, nullptr, false},
        {33, 12, 0, nullptr, true}, {33, 13, 0, nullptr, false}, {34, 13, 0, nullptr, true}, {34, 12, 0, nullptr, false},
        {35, 10, 1, nullptr, true}, {35, 11, 1, nullptr, false}, {35, 999, 4, nullptr, true}, {35, 999, -1, nullptr, true},
        {36, 11, 1, nullptr, true}, {36, 10, 1, nullptr, false}, {37, 999, 1, nullptr, true}, {37, 12, 0, nullptr, true},
        {37, 13, 0, nullptr, false}, {38, 13, 0, nullptr, true}, {38, 12, 0, nullptr, false}, {38, 0, 1, nullptr, true},
        {39, 0, 0, nullptr, true},  {39, 1, 0, nullptr, false}, {39, 2, 0, nullptr, false}, {40, 2, 0, nullptr, true},
        {40, 1, 0, nullptr, false}, {41, 5, 0, nullptr, true},  {41, 6, 0, nullptr, false}, {42, 6, 0, nullptr, true},
        {42, 5, 0, nullptr, false}, {43, 0, 0, nullptr, true},  {44, 0, 0, nullptr, true},  {45, 6, 0, nullptr, true},
        {45, 5, 0, nullptr, false}, {46, 5, 0, nullptr, true},  {46, 6, 0, nullptr, false}, {47, 4, 0, nullptr, true},
        {47, 3, 0, nullptr, false}, {48, 3, 0, nullptr, true},  {48, 4, 0, nullptr, false}, {49, 2, 0, nullptr, true},
        {49, 1, 0, nullptr, false}, {50, 1, 0, nullptr, true},  {50, 2, 0, nullptr, false}, {51, 51, 0, nullptr, true},
        {51, 50, 0, nullptr, false}, {52, 50, 0, nullptr, true}, {52, 51, 0, nullptr, false}, {53, 101, 0, nullptr, true},
        {53, 100, 0, nullptr, false}, {54, 100, 0, nullptr, true}, {55, 26, 0, nullptr, true}, {55, 25, 0, nullptr, false},
        {56, 25, 0, nullptr, true}, {56, 26, 0, nullptr, false}, {57, 61, 5, nullptr, true}, {57, 60, 5, nullptr, false},
        {57, 1, 6, nullptr, true},  {58, 60, 5, nullptr, true}, {58, 61, 5, nullptr, false}, {58, 99, -1, nullptr, true},
        {59, 50, 1, nullptr, false}, {59, 101, 1, nullptr, true}, {59, 51, 5, nullptr, true}, {60, 50, 5, nullptr, true},
        {60, 51, 5, nullptr, false}, {61, 0, 0, nullptr, false}, {-1, 0, 0, nullptr, false}, {1000, 0, 0, nullptr, false},
    };
    for (const Cond &c : rows)
    {
        EXPECT_EQ(Check(c), c.holds) << "code " << c.code << " p " << c.p << " p2 " << c.p2;
    }
    // The table touches every code from 0 to 61 except the widget ones,
    // which have their own test.
    std::vector<bool> seen(62);
    for (const Cond &c : rows)
    {
        // The table also holds codes -1 and 1000, which would index outside seen.
        if (c.code >= 0 && c.code <= 61)
        {
            seen[size_t(c.code)] = true;
        }
    }
    for (int code = 0; code <= 61; ++code)
    {
        EXPECT_TRUE(seen[size_t(code)] || code == 20 || code == 21) << code;
    }
}

TEST_F(Conditions, ListsAndUnknownCodes)
{
    // Without a list there is nothing to fail, so the element is shown.
    EXPECT_TRUE(ST_CheckConditions(nullptr, &players[0]));
    // Every condition of a list must hold. Here both fail, next an unknown code fails beside one
    // that holds, and last both hold because 60 is below 100 and at least 1.
    EXPECT_FALSE(Check({{24, 50, 0, nullptr}, {61, 0, 0, nullptr}}));
    EXPECT_FALSE(Check({{61, 0, 0, nullptr}, {24, 100, 0, nullptr}}));
    EXPECT_TRUE(Check({{24, 100, 0, nullptr}, {23, 1, 0, nullptr}}));
}

TEST_F(Conditions, GameTypesAndAutomapStates)
{
    netgame = 1;
    EXPECT_TRUE(Check({14, 1, 0, nullptr, true}));
    // netgame is still 1 here, so this also shows that deathmatch goes before the plain net game.
    deathmatch = 1;
    EXPECT_TRUE(Check({14, 2, 0, nullptr, true}));
    automapactive = 1;
    // The parameter of code 19 is a set of bits: 1 for the full map, 2 for the overlay and 4 for
    // no map. The table's row with 7 therefore holds in the starting state, and 3 holds for both
    // kinds of map.
    EXPECT_TRUE(Check({19, 1, 0, nullptr, true}));
    EXPECT_FALSE(Check({19, 2, 0, nullptr, true}));
    automapoverlay = 1;
    EXPECT_TRUE(Check({19, 3, 0, nullptr, true}));
    EXPECT_FALSE(Check({19, 4, 0, nullptr, true}));
    gamemode = GAMEMODE_SHAREWARE;
    EXPECT_TRUE(Check({16, 0, 0, nullptr, true}));
    // An undetermined mode is counted with 2, while shareware gives 0 and the retail mode of SetUp
    // gives 1.
    gamemode = GAMEMODE_UNDETERMINED;
    EXPECT_TRUE(Check({16, 2, 0, nullptr, true}));
    st_wide_shift = 64;
    EXPECT_TRUE(Check({39, 1, 0, nullptr, true}));
}

TEST_F(Conditions, KeyBlinkOverride)
{
    // The override is indexed from 0 and the item parameter from 1, so key_override[1] answers for
    // item 2. It replaces the player's cards in both directions, and codes 10 and 11 stay
    // opposites.
    key_override[1] = 1;  // yellow card counts as owned
    EXPECT_TRUE(Check({10, 2, 0, nullptr, true}));
    EXPECT_FALSE(Check({11, 2, 0, nullptr, true}));
    key_override[0] = 0;  // the owned blue card counts as not owned
    EXPECT_FALSE(Check({10, 1, 0, nullptr, true}));
    EXPECT_TRUE(Check({11, 1, 0, nullptr, true}));
}

TEST_F(Conditions, ZeroTotalsCountAsFull)
{
    max_kill_requirement = 0;
    totalsecret = 0;
    // A total of zero gives 100 percent, so there is no division by it. Code 52 asks for at least
    // 100 and holds, and code 51 asks for less and fails.
    EXPECT_TRUE(Check({52, 100, 0, nullptr, true}));
    EXPECT_FALSE(Check({51, 100, 0, nullptr, true}));
    EXPECT_TRUE(Check({56, 100, 0, nullptr, true}));
}

TEST_F(Conditions, WidgetConditionsFollowTheDisplaySettings)
{
    struct Row
    {
        // Points at the global that controls the widget, so one loop can set a different variable
        // for each row.
        int *setting;
        int value;
        const char *name;
        bool on_map, off_map;
    } rows[] = {
        {&hud_level_stats, 1, "STAT_TOTALS", true, false},
        {&hud_level_stats, 2, "stat_totals", false, true},
        {&hud_level_stats, 3, "Stat_Totals", true, true},
        {&hud_level_time, 0, "time", false, false},
        {&hud_player_coords, 3, "coordinates", true, true},
        {&hud_player_coords, 4, "coordinates", false, false},
        {&hud_level_stats, 3, "powerup_timers", false, false},
        {&hud_level_stats, 3, "nothing", false, false},
        {&hud_level_stats, 3, "", false, false},
        {&hud_level_stats, 3, nullptr, false, false},
    };
    for (const Row &r : rows)
    {
        *r.setting = r.value;
        for (int map = 0; map < 2; ++map)
        {
            automapactive = map;
            const bool expected = map ? r.on_map : r.off_map;
            EXPECT_EQ(Check({20, 0, 0, r.name, true}), expected) << (r.name ? r.name : "(none)") << " map " << map;
            // Code 21 is the exact opposite of code 20, so it holds for unknown and null names as
            // well.
            EXPECT_EQ(Check({21, 0, 0, r.name, true}), !expected) << (r.name ? r.name : "(none)") << " map " << map;
        }
        *r.setting = 0;
    }
}

// Builds a picture of 1 x 1. The 8 byte header and the 4 byte column offset explain the 12 stored
// as the column's start. A post is its top row, its length, a padding byte, the pixels and another
// padding byte, so Patch(1) has 12 + 5 + 1 = 18 bytes. Patch(0) keeps a post without pixels, and a
// negative length leaves the post out.
std::vector<uint8_t> Patch(int length)
{
    // 1 column: header, one column offset, one post (or none), end marker.
    std::vector<uint8_t> p = {1, 0, 1, 0, 0, 0, 0, 0, 12, 0, 0, 0};
    if (length >= 0)
    {
        p.reserve(p.size() + 4 + size_t(length));
        p.insert(p.end(), {0, uint8_t(length), 0});
        p.insert(p.end(), size_t(length), 7);
        p.push_back(0);
    }
    p.push_back(255);
    return p;
}

TEST_F(Conditions, PatchConditions)
{
    kvtest::TempDir dir;
    // PNG pictures are judged by their decoded picture: index 0 is
    // transparent, so the 2 x 2 picture of zeros has no pixel.
    const std::vector<uint8_t> palette = kvtest::MakePlaypal(1);
    // Eight colours are enough because the pictures use indices 0 and 5 only.
    std::vector<uint8_t> rgb(palette.begin(), palette.begin() + 3 * 8);
    auto png = [&](std::vector<uint8_t> indices) {
        kvtest::PngImage image;
        image.width = image.height = 2;
        image.samples = std::move(indices);
        image.palette = rgb;
        // One alpha value covers index 0 alone. PNG treats palette entries beyond the end of this
        // list as opaque, so a pixel of index 5 is visible.
        image.trns = std::vector<uint8_t>{0};
        return kvtest::MakePng(image);
    };
    kvtest::LoadWad(dir.File("p.wad"), {{"PLAYPAL", palette}, {"FULL", Patch(1)}, {"HOLLOW", Patch(0)},
                                        {"BARE", Patch(-1)}, {"TEXT", {'h', 'i'}}, {"PNGDOT", png({0, 0, 5, 0})},
                                        {"PNGCLEAR", png({0, 0, 0, 0})}});
    struct Row
    {
        const char *name;
        bool empty;
    } rows[] = {{"FULL", false}, {"HOLLOW", true},  {"BARE", true},
                {"TEXT", true},  {"PNGDOT", false}, {"PNGCLEAR", true}};
    for (const Row &r : rows)
    {
        // Lumps that exist but hold no visible pixel count as empty, and so does TEXT, whose two
        // bytes are too short for a picture header.
        EXPECT_EQ(Check({43, 0, 0, r.name, true}), r.empty) << r.name;
        EXPECT_EQ(Check({44, 0, 0, r.name, true}), !r.empty) << r.name;
    }
    // The exit takes place in a child process, so the WAD is still loaded for the next check.
    EXPECT_EXIT(Check({44, 0, 0, "MISSING", true}), testing::ExitedWithCode(255), "MISSING not found!");
    // A failed condition before it does not spare the program.
    EXPECT_EXIT(Check({{61, 0, 0, nullptr}, {43, 0, 0, const_cast<char *>("MISSING")}}), testing::ExitedWithCode(255),
                "MISSING not found!");
    // The fixture's TearDown does not unload lumps, so the test has to do it itself.
    W_ResetDirectory();
}

} // namespace
