// The text widgets' lines: the count formats, level statistics and frags,
// the time and split time, coordinates (plain and advanced), power-up
// timers, the speedometer, the level title and announcements, the
// measuring of lines, and that a running level updates every widget
// without allocating.

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "actors/p_cheats.h"
#include "core/m_array.h"
#include "core/m_scope.h"
#include "render/r_main.h"
#include "render/r_settings.h"
#include "state/d_state.h"
#include "frame/g_level.h"
#include "screens/hu_stuff.h"
#include "screens/st_bar.h"
#include "screens/st_stuff.h"
#include "state/v_screen.h"
#include "support/hud_fixture.h"
#include "support/kept_value.h"
#include "world/p_setup.h"

// Each test sets settings, player fields and level counters directly as globals, then has the
// fixture's world build a widget and update it. What comes back is the widget's lines as text,
// colour codes included, to compare with the expected string; width, offset and fading are read
// from the widget itself. The Widgets fixture gives each of its tests a new world, and Titles adds
// a map record for the level's name. The last test drives the updates itself and counts
// allocations.
extern int hud_level_stats, hud_stats_format, hud_stats_format_map, hud_stats_kills, hud_stats_items,
    hud_stats_secrets, hud_stats_kills_map, hud_stats_items_map, hud_stats_secrets_map, hud_level_time, hud_player_coords,
    hud_power_timers, hud_allow_icons, hud_map_announce, speedometer, hud_command_history_size, fps_mode,
    hud_msg_lines;

namespace test_widgets
{

namespace
{

std::string E(char c)
{
    return std::string("\x1b") + c;
}

TEST(WidgetFormats, CountFormats)
{
    struct Row
    {
        int format, count, total;
        const char *text;
    } rows[] = {
        {1, 3, 10, "3/10"}, {1, 12, 10, "12/10"}, {2, 10, 10, "YES"}, {2, 9, 10, "NO"},  {3, 7, 10, "70%"},
        {3, 5, 0, "100%"},  {3, 12, 10, "120%"},  {4, 3, 10, "7"},    {4, 12, 10, "-2"}, {5, 7, 10, "7"},
    };
    for (const Row &r : rows)
    {
        char buffer[80];
        // The formats are numbered from 1 and the table from 0. Of 10, a count of 7 is 70% in
        // format 3 and a count of 12 leaves -2 in format 4; a total of 0 counts as 100%, without a
        // division by it.
        StatsFormatFuncs[r.format - 1](buffer, sizeof(buffer), r.count, r.total);
        EXPECT_STREQ(buffer, r.text) << "format " << r.format << " " << r.count << "/" << r.total;
    }
}

TEST(WidgetFormats, FixedAndComponentText)
{
    kvtest::HudWorld world;
    sbarelem_t *elem = world.Widget(SBW_COORDINATES);
    sbe_widget_t *w = elem->subtype.widget;
    struct Row
    {
        // The plain text prints the low 16 bits as they are: -98304 is minus one and a half, shown
        // as -1.32768. The component text gives thousandths: 1835 / 65536 is 0.0279999 and shows
        // as 0.028, yet 0xffff, 0.99998, stays 0.999 and does not carry into the whole part.
        bool component;
        fixed_t value;
        const char *text;
    } rows[] = {
        {false, -32768, "X: -0.32768      "}, {false, -98304, "X: -1.32768      "},
        {false, 98304, "X: 1.32768       "},  {false, 3 << 16, "X: 3             "},
        {true, 98304, "X: 1.500         "},   {true, 0xffff, "X: 0.999         "},
        {true, -32768, "X: -0.500        "}, {true, 1835, "X: 0.028         "},
        {true, 0x10000 + 65534, "X: 1.999         "},
    };
    for (const Row &r : rows)
    {
        char buffer[60] = "";
        array_clear(w->lines);
        (r.component ? ComponentToString : FixedToString)(w, "X", r.value, buffer, 0);
        ASSERT_EQ(array_size(w->lines), 1);
        EXPECT_STREQ(w->lines[0].string, r.text) << r.value;
    }
}

class Widgets : public testing::Test
{
  protected:
    kvtest::HudWorld world;
};

TEST_F(Widgets, StatTotalsFollowViewAndSwitches)
{
    sbarelem_t *elem = world.Widget(SBW_STAT_TOTALS);
    players[0].killcount = 7;
    max_kill_requirement = 10;
    totalitems = 4;
    hud_stats_format = 3;
    hud_stats_items = 0;
    hud_stats_secrets = 0;

    hud_level_stats = 2;
    automapactive = 1;
    EXPECT_TRUE(world.Update(elem).empty()) << "setting 2 hides it on the automap";

    automapactive = 0;
    // Code 2 colours a count still short of its total and 7 one that has reached it, which 0 of 0
    // does as well.
    EXPECT_EQ(world.Update(elem), std::vector<std::string>{E('6') + "K " + E('2') + "70%"});

    // The automap uses its own switches and format.
    hud_level_stats = 3;
    automapactive = 1;
    hud_stats_format_map = 1;
    hud_stats_kills_map = 0;
    EXPECT_EQ(world.Update(elem), std::vector<std::string>{E('6') + "I " + E('2') + "0/4" + std::string(" ") + E('6') +
                                                           "S " + E('7') + "0/0"});
    hud_stats_items_map = hud_stats_secrets_map = 0;
    EXPECT_TRUE(world.Update(elem).empty());
}

TEST_F(Widgets, VerticalStatTotalsWithOnlySecretsIsOneLine)
{
    sbarelem_t *elem = world.Widget(SBW_STAT_TOTALS, 10, true);
    hud_level_stats = 3;
    hud_stats_kills = hud_stats_items = 0;
    EXPECT_EQ(world.Update(elem).size(), 1u);
}

TEST_F(Widgets, IconLabelsWhenTheGlyphExists)
{
    uint8_t block[16] = {};
    font_extras[0] = reinterpret_cast<patch_t *>(block);
    sbarelem_t *elem = world.Widget(SBW_STAT_TOTALS);
    hud_level_stats = 3;
    hud_stats_items = hud_stats_secrets = 0;
    EXPECT_EQ(world.Update(elem)[0], E('>') + "\x80 " + E('7') + "0/0");
    hud_allow_icons = 0;
    EXPECT_EQ(world.Update(elem)[0], E('6') + "K " + E('7') + "0/0");
}

TEST_F(Widgets, DeathmatchFrags)
{
    sbarelem_t *elem = world.Widget(SBW_STAT_TOTALS);
    hud_level_stats = 3;
    netgame = 1;
    deathmatch = 1;
    playeringame[1] = playeringame[2] = 1;
    players[0].frags[1] = 3;
    players[0].frags[2] = 2;
    players[0].frags[0] = 1;  // a suicide
    players[1].frags[0] = 1;
    players[2].frags[0] = 1;
    // Player 0 has 3 + 2 frags less the suicide, 4, and was fragged once by each of the others,
    // -2; the suicide is not in that second number. Player 1 has 1 and was fragged 3 times by
    // player 0. The viewed player's entry comes first.
    const auto lines = world.Update(elem);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].substr(0, 8), E('7') + "04/-2 ");
    EXPECT_NE(lines[0].find(E('2') + "01/-3 "), std::string::npos);
}

TEST_F(Widgets, TimeAndSplitTime)
{
    sbarelem_t *elem = world.Widget(SBW_TIME);
    hud_level_time = 3;
    // 2190 tics are 62 * 35 + 20, so 62 seconds and 20/35, which is 1:02.57. With 61 seconds from
    // earlier levels the total below is 123.57 seconds, shown as 2:03.
    leveltime = 2190;
    EXPECT_EQ(world.Update(elem), std::vector<std::string>{E('2') + "1:02.57\t"});
    EXPECT_EQ(st_time_elem, elem);

    players[0].hudevent_tics = 1;
    players[0].hudevent_time = 2190;
    players[0].hudevent_type = 2;
    totalleveltimes = 35 * 61;
    EXPECT_EQ(world.Update(elem), std::vector<std::string>{E('3') + "2:03 " + E('5') + "K 1:02.57\t"});

    // Without the setting the split time still shows, alone.
    hud_level_time = 0;
    players[0].hudevent_type = 1;
    EXPECT_EQ(world.Update(elem), std::vector<std::string>{E('5') + "T 1:02.57\t"});
}

TEST_F(Widgets, Coordinates)
{
    sbarelem_t *elem = world.Widget(SBW_COORDINATES);
    world.things[0].x = 100 << 16;
    world.things[0].y = -(5 << 16);
    world.things[0].z = 0;
    hud_player_coords = 2;
    EXPECT_EQ(world.Update(elem),
              std::vector<std::string>{E('3') + "X " + E('2') + "100 " + E('3') + "Y " + E('2') + "-5 " + E('3') +
                                       "Z " + E('2') + "0"});
    automapactive = 1;
    EXPECT_TRUE(world.Update(elem).empty());

    hud_player_coords = 4;
    world.things[0].x = -32768;
    auto lines = world.Update(elem);
    ASSERT_EQ(lines.size(), 12u);
    EXPECT_EQ(lines[0], E('3') + "X: -0.32768    ");
    EXPECT_EQ(lines[4], " " + std::string(16, ' '));
    EXPECT_EQ(lines[5], E('2') + "M: 0           ");
    // Momentum 20 and 0.5 gives a length of sqrt(400.25), which is 20.006. The distance line comes
    // from the positions instead: the old x lies 22 units back.
    world.things[0].momx = 20 << 16;
    world.things[0].momy = 0x8000;
    world.things[0].oldx = world.things[0].x - (22 << 16);
    world.things[0].oldy = world.things[0].y;
    lines = world.Update(elem);
    EXPECT_EQ(lines[5], E('7') + "M: 20.006      ");
    EXPECT_EQ(lines[7], E('7') + "Y: 0.500       ");
    EXPECT_EQ(lines[9], E('7') + "D: 22.000      ");

    strictmode = 1;
    EXPECT_TRUE(world.Update(elem).empty());
}

TEST_F(Widgets, PowerTimersBlinkAndCount)
{
    sbarelem_t *elem = world.Widget(SBW_POWERUP_TIMERS);
    hud_power_timers = 3;
    // 100 is 64 + 32 + 4 and 104 is 64 + 32 + 8, so only the second has bit 3. Seconds are rounded
    // up: 100 / 35 is 2.86 and shows as 3.
    players[0].powers[pw_invulnerability] = 100;  // bit 3 clear: blinking
    EXPECT_EQ(world.Update(elem), std::vector<std::string>{E(';') + "INVUL 3\""});
    players[0].powers[pw_invulnerability] = 104;  // bit 3 set
    EXPECT_EQ(world.Update(elem), std::vector<std::string>{E('3') + "INVUL 3\""});
    // 10500 tics would be 300 seconds, but the text is held at 30. 2000 / 35 is 57.1 and shows as
    // 58.
    players[0].powers[pw_invulnerability] = 30 * 35 * 10;
    players[0].powers[pw_ironfeet] = 2000;
    EXPECT_EQ(world.Update(elem), std::vector<std::string>{E('3') + "INVUL 30\" " + E('2') + "SUIT 58\""});
    players[0].powers[pw_invulnerability] = players[0].powers[pw_ironfeet] = 0;
    EXPECT_TRUE(world.Update(elem).empty());
}

TEST_F(Widgets, SpeedometerStandingStill)
{
    sbarelem_t *elem = world.Widget(SBW_SPEEDOMETER);
    speedometer = 1;
    EXPECT_EQ(world.Update(elem), std::vector<std::string>{E('2') + "0 " + E('3') + "ups"});
    // Only the new position moves, so the thing seems to have gone 10 units in one tic, which is
    // 350 units a second and shows as 24.0 km/h.
    world.things[0].x = 10 << 16;
    speedometer = 2;
    EXPECT_EQ(world.Update(elem), std::vector<std::string>{E('2') + "24.0 " + E('3') + "km/h"});
    speedometer = 0;
}

class Titles : public Widgets
{
  protected:
    void SetUp() override
    {
        // info has no initial value of its own, so it is cleared before the flag is set. It is a
        // member of this fixture, which is why TearDown must take gamemapinfo off it again before
        // the object goes.
        info = {};
        info.flags = MI_LABEL_CLEAR;
        gamemapinfo = &info;
        stcfnt = &world.font;
    }
    void TearDown() override
    {
        gamemapinfo = nullptr;
        hud_map_announce = 0;
    }
    mapinfo_t info;
    char name[64] = "Outer Ring\nsecond line";
    char author[64] = "Somebody";
};

TEST_F(Titles, TitleIsCutAtTheFirstLineBreakWithoutChangingTheMapInfo)
{
    info.levelname = name;
    ST_ResetTitle();
    // The cut is made in title_string, between the two colour codes; the map's own name keeps its
    // second line, as the next check shows.
    EXPECT_EQ(std::string(title_string), E('5') + "Outer Ring" + E('/'));
    EXPECT_STREQ(info.levelname, "Outer Ring\nsecond line");
    sbarelem_t *elem = world.Widget(SBW_LEVEL_TITLE);
    EXPECT_EQ(world.Update(elem), std::vector<std::string>{title_string});
}

TEST_F(Titles, AnnouncementOnOneOrTwoLines)
{
    hud_map_announce = 1;
    leveltime = 0;
    strcpy(name, "Short");
    info.levelname = name;
    info.author = author;
    ST_ResetTitle();
    EXPECT_STREQ(announce_string, "Short by Somebody");
    EXPECT_STREQ(author_string, "");

    // 8 pixels a glyph and 4 a space: 328 pixels.
    strcpy(name, "TheVeryLongLevelNameIndeedOkay");
    ST_ResetTitle();
    // 30 glyphs make 240 pixels and " by Somebody" 88 more. The sum is over the 320 of the screen,
    // so the author goes to a line of its own.
    EXPECT_STREQ(announce_string, "TheVeryLongLevelNameIndeedOkay");
    EXPECT_STREQ(author_string, "by Somebody");

    sbarelem_t *elem = world.Widget(SBW_ANNOUNCE_LEVEL_TITLE, 3);
    EXPECT_EQ(world.Update(elem), (std::vector<std::string>{"TheVeryLongLevelNameIndeedOkay", "by Somebody"}));
    // The first update takes the text over and empties the string, so the same title is not
    // started again. The duration of 3 then runs down with each update.
    EXPECT_EQ(announce_string[0], '\0');
    // Fading over the last tics: countdown 1 after the second tic.
    world.Update(elem);
    EXPECT_EQ(elem->subtype.widget->lines[0].tranpct, 20);
    EXPECT_EQ(elem->subtype.widget->lines[0].spacing, 1 - 8);
    world.Update(elem);
    EXPECT_TRUE(world.Update(elem).empty());

    // A loaded game (time already running) is not announced.
    leveltime = 5;
    ST_ResetTitle();
    EXPECT_STREQ(announce_string, "");
}

TEST_F(Widgets, SecretAnnouncement)
{
    sbarelem_t *elem = world.Widget(SBW_ANNOUNCE_LEVEL_TITLE, 2);
    players[0].announcement = "A secret is revealed!";
    EXPECT_EQ(world.Update(elem), std::vector<std::string>{E('5') + "A secret is revealed!" + E('/')});
    EXPECT_EQ(players[0].announcement, nullptr);
}

TEST_F(Widgets, MeasuringAndAlignment)
{
    sbarelem_t *elem = world.Widget(SBW_LEVEL_TITLE);
    // The literal is split because the hex escape would take the 5, A and B for more of its
    // digits. The colour code has no width, but the escape at the end, with nothing after it,
    // counts 4 like a missing glyph: 32 in all, and five glyphs of 6 when the font is fixed-width.
    strcpy(title_string, "\x1b" "5AB C\x1b");  // the space has no glyph: 4
    elem->alignment = 0x1;
    world.Update(elem);
    const widgetline_t &line = elem->subtype.widget->lines[0];
    EXPECT_EQ(line.width, 8 + 8 + 4 + 8 + 4);
    EXPECT_EQ(line.xoffset, -16);
    elem->alignment = 0x2;
    world.Update(elem);
    // Offsets are shifts to the left of x: half the width of 32 when centred, the whole when
    // right-aligned. The line is fetched anew after each update.
    EXPECT_EQ(elem->subtype.widget->lines[0].xoffset, -32);
    world.font.type = SBF_MONO_FIRST;
    world.font.monowidth = 6;
    elem->alignment = 0;
    world.Update(elem);
    EXPECT_EQ(elem->subtype.widget->lines[0].width, 6 * 5);
    EXPECT_EQ(elem->subtype.widget->lines[0].xoffset, 0);
}

// The render statistics wrap at spaces where the line does not fit between
// where it starts and the screen's edge it runs toward (inside a word only
// where the word alone is wider than the room): every line fits, and the
// lines with the spaces at their breaks are the line unwrapped.
TEST_F(Widgets, RenderStatisticsWrapWhereTheyDoNotFit)
{
    sbarelem_t *elem = world.Widget(SBW_RENDER_STATS);
    world.font.type = SBF_MONO_FIRST;
    world.font.monowidth = 8;
    players[0].cheats |= PLAYER_CHEAT_RENDERSTATS;
    rendered_vissprites = 1234;
    rendered_segs = 12345;
    rendered_visplanes = 345;
    const kvtest::Kept kept_base{video.base_width};
    const kvtest::Kept kept_delta{video.wide_delta};
    const kvtest::Kept kept_shift{st_wide_shift};
    const kvtest::Kept kept_voxels{voxels_rendering};
    const m_scope_end_t stats_off{[] { players[0].cheats &= ~PLAYER_CHEAT_RENDERSTATS; }};
    voxels_rendering = 0;
    // wide_delta is the width beyond 320 on one side, 73 for a screen of 466. The widget is
    // updated only after all three values are set, since the room for a line depends on them.
    auto at_width = [&](int base_width, int shift) {
        video.base_width = base_width;
        video.wide_delta = (base_width - 320) / 2;
        st_wide_shift = shift;
        return world.Update(elem);
    };
    // Wide enough for the whole line.
    const std::vector<std::string> whole = at_width(1000, 0);
    ASSERT_EQ(whole.size(), 1u);
    const std::string text = whole[0];
    const int width = ST_TextWidth(&world.font, text.c_str());
    ASSERT_GT(width, 320);
    struct Row
    {
        int base_width, x, alignment, shift;
        // Room runs from where the text starts to the edge it grows toward. x 200 leaves 120;
        // centred at 100 it is twice the nearer side, 200; from the 4:3 edge at 73 on a 466 screen
        // it is 393; anchored with a shift of 53 the margin is 20, which leaves 446.
        int room;
    } rows[] = {
        {320, 0, 0, 0, 320},
        {320, 320, 0x2, 0, 320},       // right-aligned at the right edge
        {320, 200, 0, 0, 120},
        {320, 160, 0x1, 0, 320},       // centred
        {320, 100, 0x1, 0, 200},
        {466, 0, 0, 0, 393},           // from the 4:3 area's left edge
        {466, 0, 0x40, 53, 446},       // anchored to the left edge
        {466, 320, 0x82, 53, 446},     // anchored to the right edge
        {320, 0, 0, 0, 320},
        {320, 300, 0, 0, 20},          // narrower than a word: words broken where the room ends
    };
    for (const Row &r : rows)
    {
        SCOPED_TRACE("screen " + std::to_string(r.base_width) + ", x " + std::to_string(r.x) + ", alignment " +
                     std::to_string(r.alignment));
        elem->x = r.x;
        elem->alignment = r.alignment;
        const std::vector<std::string> lines = at_width(r.base_width, r.shift);
        ASSERT_FALSE(lines.empty());
        EXPECT_EQ(lines.size() == 1, width <= r.room);
        size_t at = 0;
        for (size_t i = 0; i < lines.size(); i++)
        {
            const std::string &line = lines[i];
            const int w = ST_TextWidth(&world.font, line.c_str());
            EXPECT_LE(w, r.room) << "line " << i << " \"" << line << "\"";
            // at walks through the unwrapped text. A line must be the very stretch that starts
            // there, so nothing is lost, doubled or changed.
            EXPECT_EQ(text.compare(at, line.size(), line), 0) << "line " << i << " \"" << line << "\"";
            at += line.size();
            if (i + 1 < lines.size())
            {
                EXPECT_NE(line.back(), ' ');
                // A break at a space drops the spaces there, so they are skipped. Anywhere else a
                // word was broken, which is allowed only if the line holds no space it could have
                // broken at.
                if (text[at] == ' ')
                {
                    at = text.find_first_not_of(' ', at);
                }
                else
                {
                    EXPECT_EQ(line.find(' '), std::string::npos) << "line " << i << " \"" << line
                                                                  << "\" breaks a word where it had a space";
                }
            }
        }
        EXPECT_EQ(at, text.size());
    }
}

// Allocation hooks of the address sanitizer's allocator, when it is linked.
extern "C" int __sanitizer_install_malloc_and_free_hooks(void (*)(const volatile void *, size_t),
                                                         void (*)(const volatile void *)) __attribute__((weak));
int allocations;
bool counting;
void CountMalloc(const volatile void *, size_t)
{
    if (counting)
    {
        ++allocations;
    }
}
void IgnoreFree(const volatile void *) {}

TEST_F(Widgets, RunningLevelUpdatesWithoutAllocating)
{
    if (!__sanitizer_install_malloc_and_free_hooks)
    {
        GTEST_SKIP() << "needs the sanitizer build";
    }
    // static, so the hooks are installed once even if the test is repeated in one process. They
    // stay in place afterwards, with counting off.
    static bool installed = __sanitizer_install_malloc_and_free_hooks(CountMalloc, IgnoreFree) != 0;
    ASSERT_TRUE(installed);

    hud_level_stats = hud_level_time = hud_power_timers = 3;
    hud_player_coords = 4;
    speedometer = 1;
    fps_mode = 3;
    players[0].cheats = 0xc0;
    players[0].powers[pw_infrared] = 5000;
    hud_command_history_size = 20;
    std::vector<sbarelem_t *> elems;
    for (int type : {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 32})
    {
        elems.push_back(world.Widget(type));
    }
    hud_msg_lines = 4;
    ticcmd_t cmd{};
    auto tic = [&](int t)
    {
        ++leveltime;
        // Commands and messages change from tic to tic, so the history and the message list get
        // real work and do not just repeat one entry.
        cmd.forwardmove = static_cast<int8_t>(t % 3);
        HU_UpdateCommandHistory(&cmd);
        varkprintf(&players[0], MESSAGE_NONE, "message %d", t % 7);
        for (sbarelem_t *e : elems)
        {
            ST_UpdateWidget(e, &players[0]);
            UpdateLines(e->alignment, e->subtype.widget);
        }
    };
    // The first tics grow the line arrays and the message list: the count
    // sees them.
    allocations = 0;
    counting = true;
    for (int t = 0; t < 10; ++t)
    {
        tic(t);
    }
    // Proves that the hook works: without it, a count of 0 in the second loop would mean nothing.
    EXPECT_GT(allocations, 0);
    allocations = 0;
    counting = true;
    for (int t = 0; t < 100; ++t)
    {
        tic(t);
    }
    // Counting stops before the check, so that what the test framework allocates is not counted.
    counting = false;
    EXPECT_EQ(allocations, 0);
    speedometer = 0;
    fps_mode = 0;
}

} // namespace

} // namespace test_widgets
