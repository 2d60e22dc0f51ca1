// The intermission's drawing: times and numbers read back from the frame,
// the single-player page with percentages and ratios, the cooperative
// columns with and without frags, two-digit deathmatch frags, the marks and
// the pointer of the next-location map, the built-in animations of each
// episode, level names from map info, the overlay before any intermission,
// the level time and the command history over the page meeting none of it,
// a sweep of screen sizes and depths, and 8- and 32-bit frames agreeing.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "core/m_array.h"
#include "menus/m_menu.h"
#include "screens/hu_stuff.h"
#include "screens/st_bar.h"
#include "screens/st_settings.h"
#include "screens/v_colors.h"
#include "screens/wi_stuff.h"
#include "state/d_gameopts.h"
#include "state/d_state.h"
#include "state/v_screen.h"
#include "support/wi_world.h"

namespace test_wi_draw
{

namespace
{

using kvtest::IntermissionWorld;

void Clear(IntermissionWorld &world)
{
    std::fill(world.frame8.begin(), world.frame8.end(), 0);
    std::fill(world.frame32.begin(), world.frame32.end(), world.colors[0]);
}

// The first real column of row y holding the colour, or -1.
int FirstColumn(const IntermissionWorld &world, int y, int color)
{
    for (int x = 0; x < video.width; x++)
    {
        if (world.Index(x, y) == color)
        {
            return x;
        }
    }
    return -1;
}

} // namespace

TEST(IntermissionNumbers, TimesAndNumbersAsDrawn)
{
    IntermissionWorld world;
    WI_BeginIntermission(&wminfo);
    struct Time
    {
        int seconds, suck;
        const char *text;
    } times[] = {
        {59, 1, ":59"},     {45, 0, ":45"},          {75, 1, "1:15"},     {3725, 1, "1:02:05"},
        {0, 0, ":00"},      {359999, 1, "99:59:59"}, {360000, 1, "S"},    {360000, 0, "100:00:00"},
        {-1, 1, ""},
    };
    for (const Time &t : times)
    {
        Clear(world);
        WI_drawTime(300, 100, t.seconds, t.suck);
        EXPECT_EQ(world.Glyphs(104), t.text) << t.seconds;
    }
    struct Num
    {
        int n, digits;
        const char *text;
    } nums[] = {
        {0, -1, "0"},     {7, -1, "7"},      {123, 2, "23"},  {-5, -1, "-5"}, {-1000, 2, "-00"},
        {1994, -1, ""},   {-1994, 4, ""},    {1995, -1, "1995"}, {7, 3, "007"},
    };
    for (const Num &n : nums)
    {
        Clear(world);
        WI_drawNum(300, 100, n.n, n.digits);
        EXPECT_EQ(world.Glyphs(104), n.text) << n.n;
    }
    Clear(world);
    WI_drawPercent(300, 100, 42);
    EXPECT_EQ(world.Glyphs(104), "42%");
    Clear(world);
    WI_drawPercent(300, 100, -1);
    EXPECT_EQ(world.Glyphs(104), "");
}

TEST(IntermissionNumbers, NoMinusSignWithoutItsPicture)
{
    IntermissionWorld world({}, false);
    WI_BeginIntermission(&wminfo);
    Clear(world);
    WI_drawNum(300, 100, -5, -1);
    EXPECT_EQ(world.Glyphs(104), "5");
}

TEST(IntermissionPages, SinglePlayerPercentagesRatiosAndTimes)
{
    IntermissionWorld world;
    world.Accelerate();
    // Rows: kills at 50, items at 50 + 12, secrets at 50 + 24 (digits 8 high).
    Clear(world);
    WI_DrawIntermission();
    EXPECT_EQ(world.Glyphs(51), "70%");
    EXPECT_EQ(world.Glyphs(63), "60%");
    EXPECT_EQ(world.Glyphs(75), "100%");
    // No par marker in the data and no patch or map info par: no par.
    EXPECT_EQ(world.Glyphs(169), "1:40");
    EXPECT_EQ(world.Glyphs(185), "3:20");
    EXPECT_EQ(world.Index(0, 120), kvtest::WI_MAP + 0);

    inter_ratio_stats = 1;
    Clear(world);
    WI_DrawIntermission();
    EXPECT_EQ(world.Glyphs(51), "7:10");
    EXPECT_EQ(world.Glyphs(63), "3:5");
    EXPECT_EQ(world.Glyphs(75), "0:0");
}

TEST(IntermissionPages, RatioGivesWayToAWideLabel)
{
    IntermissionWorld world({{"WIOSTK", kvtest::SolidPicture(200, 10, kvtest::WI_LABEL)}});
    inter_ratio_stats = 1;
    world.Accelerate();
    Clear(world);
    WI_DrawIntermission();
    EXPECT_EQ(world.Glyphs(51), "70%");
    EXPECT_EQ(world.Glyphs(63), "3:5");
}

TEST(IntermissionPages, ParShownWithMapInfoParAndWideTimes)
{
    IntermissionWorld world;
    mapinfo_t info{};
    info.partime = 90;
    wminfo.last_mapinfo = &info;
    wminfo.total_time = 35 * 3600;   // an hour: the times move right
    world.Accelerate();
    Clear(world);
    WI_DrawIntermission();
    EXPECT_EQ(world.Glyphs(169), "1:401:30");
    const int total_right = FirstColumn(world, 185, kvtest::WI_EDGE);
    EXPECT_GT(total_right, 250);
    EXPECT_EQ(world.Glyphs(185), "1:00:00");
    wminfo.last_mapinfo = nullptr;
}

TEST(IntermissionPages, CooperativeColumnsMoveRightWithoutFrags)
{
    int first_percent[2];
    for (const int frags : {0, 1})
    {
        IntermissionWorld world;
        netgame = 1;
        playeringame[1] = 1;
        wminfo.plyr[1] = {1, 5, 5, 0, 0, {}, 0};
        wminfo.plyr[0].frags[1] = frags;
        world.Accelerate();
        EXPECT_EQ(wi.dofrags, frags);
        Clear(world);
        WI_DrawIntermission();
        // Player 0's row: y = 50 + label height 10 + 10.
        first_percent[frags] = FirstColumn(world, 71, kvtest::WI_EDGE);
        EXPECT_EQ(world.Glyphs(71), frags ? "70%60%100%1" : "70%60%100%");
        playeringame[1] = 0;
    }
    EXPECT_EQ(first_percent[0] - first_percent[1], 32);
}

TEST(IntermissionPages, DeathmatchFragsShowTwoDigits)
{
    IntermissionWorld world;
    deathmatch = 1;
    netgame = 1;
    for (int i = 0; i < MAXPLAYERS; i++)
    {
        playeringame[i] = 1;
        wminfo.plyr[i] = {1, 0, 0, 0, 0, {}, 0};
    }
    wminfo.plyr[0].frags[1] = 123;
    wminfo.plyr[2].frags[2] = 1000;
    world.Accelerate();
    Clear(world);
    WI_DrawIntermission();
    EXPECT_EQ(world.Glyphs(68 + 10 + 4), "0023000023");
    EXPECT_EQ(world.Glyphs(68 + 66 + 10 + 4), "00000000-00");

    // The overlay shows the live values, limited while shown.
    players[0].frags[1] = 5;
    players[2].frags[2] = 1500;
    Clear(world);
    WI_DrawOverlay();
    EXPECT_EQ(world.Glyphs(68 + 10 + 4), "0005000005");
    EXPECT_EQ(world.Glyphs(68 + 66 + 10 + 4), "00009900-99");
    for (int i = 0; i < MAXPLAYERS; i++)
    {
        playeringame[i] = i == 0;
        std::memset(players[i].frags, 0, sizeof(players[i].frags));
    }
}

TEST(IntermissionPages, OverlayBeforeAnyIntermissionDrawsNothing)
{
    IntermissionWorld world;
    netgame = 1;
    wi_overlay = 1;
    std::fill(world.frame8.begin(), world.frame8.end(), 77);
    WI_DrawOverlay();
    WI_DrawIntermission();
    for (byte b : world.frame8)
    {
        ASSERT_EQ(b, 77);
    }
    EXPECT_EQ(wi_inited, 0);
}

// Over the statistics page the level time stands at the top-left corner,
// moved left by the widescreen shift, whatever its alignment in the bar
// (its lines placed for that corner, not right-aligned as the bar had
// them); the command history keeps its x and alignment and takes the rows
// where its lines meet nothing of the page nor the time.  Read from the
// frames: each widget draws over the background only, the two never share
// a pixel, the time's first glyph is in the corner and the history shows
// the lines it keeps whole.  Under a level name as large as the screen
// neither has a row to itself and neither draws.
TEST(IntermissionPages, TimeAndCommandHistoryMeetNothingOfThePage)
{
    const char *const right_aligned =
        R"({"component": {"x": 320, "y": -168, "alignment": 130, "font": "Text", "type": "time"}},
           {"component": {"x": 320, "y": -160, "alignment": 130, "font": "Text", "type": "command_history"}})";
    struct Row
    {
        const char *name;
        const char *widgets; // the time and the history in a bar
        int widescreen, shift;
        bool no_room = false; // the level's name covers the page
    } rows[] = {
        {"both listed from the left",
         R"({"list": {"x": 0, "y": -168, "alignment": 0, "horizontal": false, "spacing": 0, "children": [
              {"component": {"x": 0, "y": 0, "alignment": 64, "font": "Text", "type": "message"}},
              {"component": {"x": 0, "y": 0, "alignment": 64, "font": "Text", "type": "command_history"}}]}},
            {"list": {"x": 0, "y": 0, "alignment": 8, "horizontal": false, "spacing": 0, "children": [
              {"component": {"x": 0, "y": 0, "alignment": 64, "font": "Text", "type": "time"}}]}})",
         0, 0},
        {"both right-aligned at the right edge", right_aligned, 0, 0},
        {"both right-aligned at the right edge, 21:9", right_aligned, 4, 53},
        {"a level name as large as the screen", right_aligned, 0, 0, true},
    };
    const int saved_time = hud_level_time, saved_history = hud_command_history,
              saved_size = hud_command_history_size;
    for (const Row &r : rows)
    {
        SCOPED_TRACE(r.name);
        std::vector<kvtest::Lump> name;
        if (r.no_room)
        {
            name.push_back({"WILV00", kvtest::SolidPicture(320, 200, 180)});
        }
        IntermissionWorld world(name, true, {},
                                kvtest::SbarDefWith({std::string(R"({"height": 32, "fullscreenrender": false,
                                    "name": "Bar", "children": [)") + r.widgets + "]}"}));
        world.Screen(200, r.widescreen);
        st_wide_shift = r.shift;
        hud_level_time = 3;
        hud_command_history = 1;
        hud_command_history_size = 10;
        for (hud_cmd_item_t &item : hud_cmd_items)
        {
            std::strcpy(item.text, "\x1b" "2x12  MF50 SR40 TL  640 A U C2");
        }
        leveltime = 35 * 62;
        ST_Ticker(); // the level's last tic: the widgets' lines and places
        world.Accelerate();

        if (r.no_room)
        {
            EXPECT_TRUE(world.WidgetPixels(3, 0).pixels.empty()) << "the time draws over the page";
            EXPECT_TRUE(world.WidgetPixels(0, 1).pixels.empty()) << "the history draws over the page";
        }
        else
        {
            // The background: the episode's map, the dark beside it and
            // the frames of its animations.
            EXPECT_EQ(world.WidgetsProblem({kvtest::WI_MAP, v_darkest_color, kvtest::WI_ANIM, kvtest::WI_ANIM + 1,
                                            kvtest::WI_ANIM + 2},
                                           0),
                      "");
        }
        st_wide_shift = 0;
    }
    hud_level_time = saved_time;
    hud_command_history = saved_history;
    hud_command_history_size = saved_size;
    HU_ResetCommandHistory();
    leveltime = 0;
}

TEST(IntermissionNextLocation, MarksVisitedLevelsAndThePointer)
{
    struct Row
    {
        int last, next, didsecret;
        std::vector<int> marked;   // maps with a mark
        int pointer;               // map with the pointer
    } rows[] = {
        {2, 3, 0, {0, 1, 2}, 3},
        {8, 4, 0, {0, 1, 2, 3}, 4},        // back from the secret map
        {3, 8, 1, {0, 1, 2, 3, 8}, -1},    // on the way to the secret map (pointer over the mark)
    };
    // Episode 1: its animations stay clear of the nodes.
    const int nodes[9][2] = {{254, 25}, {97, 50},   {188, 64},  {128, 78}, {214, 92},
                             {133, 130}, {208, 136}, {148, 140}, {235, 158}};
    for (const Row &r : rows)
    {
        IntermissionWorld world;
        wminfo.episode = wminfo.next_episode = 1;
        wminfo.last = r.last;
        wminfo.next = r.next;
        wminfo.didsecret = r.didsecret;
        world.Accelerate();
        players[0].cmd.buttons = BUTTON_ATTACK;
        world.Tics(1);
        players[0].cmd.buttons = 0;
        ASSERT_EQ(wi.state, STAGE_NEXT_LOCATION);
        wi.snl_pointeron = 1;
        Clear(world);
        WI_DrawIntermission();
        for (int map = 0; map < 9; map++)
        {
            const int color = world.Index(nodes[map][0], nodes[map][1]);
            const bool marked = std::find(r.marked.begin(), r.marked.end(), map) != r.marked.end();
            if (map == r.pointer || (r.pointer < 0 && map == r.next))
            {
                EXPECT_EQ(color, kvtest::WI_YAH) << r.last << " map " << map;
            }
            else
            {
                EXPECT_EQ(color, marked ? kvtest::WI_SPLAT : kvtest::WI_MAP + 1) << r.last << " map " << map;
            }
        }
        // Pointer off: the next map shows the map.
        wi.snl_pointeron = 0;
        wi.state = STAGE_NEXT_LOCATION;
        Clear(world);
        WI_DrawIntermission();
        if (r.pointer >= 0)
        {
            EXPECT_EQ(world.Index(nodes[r.pointer][0], nodes[r.pointer][1]), kvtest::WI_MAP + 1);
        }
    }
}

TEST(IntermissionNextLocation, BuiltInAnimationsRunPerEpisode)
{
    struct Row
    {
        int episode, next, tics, x, y, color;
    } rows[] = {
        {0, 1, 1, 224, 104, kvtest::WI_ANIM + 0},  {0, 1, 12, 224, 104, kvtest::WI_ANIM + 1},
        {0, 1, 34, 64, 24, kvtest::WI_ANIM + 0},   {1, 3, 1, 128, 136, kvtest::WI_ANIM + 0},
        {1, 5, 30, 128, 136, kvtest::WI_ANIM + 0}, {2, 1, 9, 40, 0, kvtest::WI_ANIM + 1},
        {2, 1, 12, 104, 168, kvtest::WI_ANIM + 1}, {1, 0, 5, 128, 136, kvtest::WI_MAP + 1},
    };
    for (const Row &r : rows)
    {
        IntermissionWorld world;
        wminfo.episode = wminfo.next_episode = r.episode;
        wminfo.next = r.next;
        WI_BeginIntermission(&wminfo);
        world.Tics(r.tics);
        Clear(world);
        WI_DrawIntermission();
        EXPECT_EQ(world.Index(r.x, r.y), r.color) << r.episode << " " << r.tics;
    }
}

TEST(IntermissionNextLocation, NextLevelInAnotherEpisodeReloadsItsPictures)
{
    IntermissionWorld world;
    mapinfo_t info{};
    wminfo.last_mapinfo = &info;
    wminfo.episode = 0;
    wminfo.next_episode = 1;
    wminfo.next = 0;
    world.Accelerate();
    players[0].cmd.buttons = BUTTON_ATTACK;
    world.Tics(1);
    players[0].cmd.buttons = 0;
    ASSERT_EQ(wi.state, STAGE_NEXT_LOCATION);
    EXPECT_EQ(wminfo.episode, 1);
    EXPECT_EQ(wminfo.last, -1);
    Clear(world);
    WI_DrawIntermission();
    EXPECT_EQ(world.Index(0, 120), kvtest::WI_MAP + 1);
    // The entering level's name picture of episode 1, map 0 ("WILV10").
    EXPECT_EQ(FirstColumn(world, 14, 180), 110);
    wminfo.last_mapinfo = nullptr;
}

TEST(IntermissionTitles, LevelNamesFromMapInfoBeyondTheNameTable)
{
    IntermissionWorld world;
    char name[] = "Forty\nsecond line";
    mapinfo_t last{};
    last.levelname = name;
    wminfo.last = 39;
    wminfo.next = 40;
    wminfo.last_mapinfo = &last;
    wminfo.next_mapinfo = nullptr;
    gamemode = GAMEMODE_COMMERCIAL;
    WI_BeginIntermission(&wminfo);
    Clear(world);
    WI_DrawIntermission();
    // The name's first line at 2, the "finished" title one text line (the
    // letter A is 7 high: 8) below.
    EXPECT_EQ(FirstColumn(world, 10, kvtest::WI_LABEL), 140);
    EXPECT_EQ(FirstColumn(world, 9, kvtest::WI_LABEL), -1);
    EXPECT_STREQ(last.levelname, "Forty\nsecond line");

    // Map 41 has no name picture: only the title on the later pages.
    wi.state = STAGE_NEXT_LOCATION;
    Clear(world);
    WI_DrawIntermission();
    EXPECT_EQ(FirstColumn(world, 2, kvtest::WI_LABEL), 140);
    for (int y = 12; y < 40; y++)
    {
        EXPECT_EQ(FirstColumn(world, y, 180 + 40 % 9), -1);
    }
    wminfo.last_mapinfo = nullptr;
}

TEST(IntermissionTitles, CommercialMap31HasNoEnteringTitle)
{
    IntermissionWorld world;
    gamemode = GAMEMODE_COMMERCIAL;
    wminfo.last = 14;
    wminfo.next = 30;
    world.Accelerate();
    wi.state = STAGE_NONE;
    Clear(world);
    WI_DrawIntermission();
    EXPECT_EQ(FirstColumn(world, 2, kvtest::WI_LABEL), -1);
    EXPECT_EQ(world.Index(0, 100), kvtest::WI_MAP + 3);
}

TEST(IntermissionTitles, FullHeightNamePictureGoesOverTheTitle)
{
    IntermissionWorld world({{"WILV01", kvtest::SolidPicture(50, 200, 250)}});
    wminfo.next = 1;
    world.Accelerate();
    wi.state = STAGE_NEXT_LOCATION;
    Clear(world);
    WI_DrawIntermission();
    EXPECT_EQ(world.Index(160, 2), 250);
    EXPECT_EQ(world.Index(160, 1), kvtest::WI_MAP);
}

namespace
{

// Every page of every kind drawn once.
void DrawEveryPage(IntermissionWorld &world)
{
    for (const int kind : {0, 1, 2})
    {
        deathmatch = kind == 2;
        netgame = kind != 0;
        for (int i = 0; i < MAXPLAYERS; i++)
        {
            playeringame[i] = kind != 0 || i == 0;
            wminfo.plyr[i].in_game = playeringame[i];
            wminfo.plyr[i].frags[(i + 1) % MAXPLAYERS] = -3;
        }
        world.Accelerate();
        WI_DrawIntermission();
        WI_DrawOverlay();
        wi.state = STAGE_NEXT_LOCATION;
        WI_DrawIntermission();
        wi.state = STAGE_NONE;
        WI_DrawIntermission();
    }
    deathmatch = netgame = 0;
    for (int i = 0; i < MAXPLAYERS; i++)
    {
        playeringame[i] = i == 0;
    }
}

} // namespace

TEST(IntermissionSweep, EverySizeAndDepthStaysInTheFrame)
{
    IntermissionWorld world;
    hud_menu_shadows = 1;
    for (const int height : {200, 240, 400, 1080, 1333})
    {
        for (int ws = 0; ws <= 5; ws++)
        {
            for (const int extra : {0, 64})
            {
                for (const bool truecolor : {false, true})
                {
                    world.Screen(height, ws, extra, truecolor);
                    DrawEveryPage(world);
                }
            }
        }
    }
    hud_menu_shadows = 0;
}

TEST(IntermissionSweep, EightAndThirtyTwoBitFramesAgree)
{
    IntermissionWorld world;
    hud_menu_shadows = 0;
    inter_ratio_stats = 1;
    world.Accelerate();
    for (const intermission_stage_t stage : {STAGE_STATS, STAGE_NEXT_LOCATION})
    {
        wi.state = stage;
        wi.snl_pointeron = 1;
        world.Screen(400, 2, 64, false);
        WI_DrawIntermission();
        const std::vector<byte> eight = world.frame8;
        world.Screen(400, 2, 64, true);
        WI_DrawIntermission();
        for (int y = 0; y < video.height; y++)
        {
            for (int x = 0; x < video.width; x++)
            {
                const size_t at = size_t(y) * video.pitch + x;
                ASSERT_EQ(world.frame32[at], world.colors[eight[at]]) << x << "," << y;
            }
        }
    }
}

} // namespace test_wi_draw
