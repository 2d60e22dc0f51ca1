// The alternative HUD's bar: its children in order and how the layout
// settings move them, its private fonts and their fall-backs to the
// classic glyphs, its widget stacks (default layout, hidden members, a
// full queue), and the player name and pronouns start-up fills in.

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "actors/p_inter.h"
#include "core/m_array.h"
#include "core/m_misc.h"
#include "net/net_client.h"
#include "screens/am_map.h"
#include "screens/hu_stuff.h"
#include "screens/st_bar.h"
#include "screens/st_keshud.h"
#include "screens/st_keshudbar.h"
#include "screens/st_stuff.h"
#include "state/d_state.h"
#include "support/sbar_world.h"
#include "support/sbardef_builder.h"
#include "support/wad_builder.h"

namespace
{

// The layout settings at their defaults, then the given lines applied.
void Layout(const std::vector<std::string> &lines = {})
{
    kvtest::KeshudLayout(lines);
}

statusbar_t *KeshudBar(void)
{
    return &sbardef->statusbars[keshud_slot];
}

// A short description of an element: type and what tells it apart (a
// list's children after it).
std::string Describe(const sbarelem_t &e)
{
    std::string s = sbe_names[e.type];
    if (e.type == SBE_NUMBER || e.type == SBE_PERCENT)
    {
        s += " " + std::to_string(e.subtype.number->type) + "/" + std::to_string(e.subtype.number->param) + " " +
             e.subtype.number->font->name;
    }
    else if (e.type == SBE_GRAPHIC)
    {
        s += std::string(" ") + e.subtype.graphic->patch_name;
    }
    else if (e.type == SBE_COMPONENT)
    {
        s += std::string(" ") + sbw_names[e.subtype.widget->type];
    }
    for (int i = 0; e.type == SBE_LIST && i < array_size(e.children); i++)
    {
        s += (i ? ", " : ": ") + Describe(e.children[i]);
    }
    return s;
}

std::vector<std::string> Children(const statusbar_t *bar)
{
    std::vector<std::string> out;
    for (int i = 0; i < array_size(bar->children); i++)
    {
        out.push_back(Describe(bar->children[i]));
    }
    return out;
}

const sbarelem_t *Widget(int type)
{
    const statusbar_t *bar = KeshudBar();
    for (int i = 0; i < array_size(bar->children); i++)
    {
        const sbarelem_t &e = bar->children[i];
        if (e.type == SBE_COMPONENT && e.subtype.widget->type == type)
        {
            return &e;
        }
    }
    return nullptr;
}

struct LayoutReset
{
    ~LayoutReset() { Layout(); }
};

TEST(KeshudBar, DefaultChildrenInOrder)
{
    LayoutReset reset;
    Layout();
    kvtest::SbarWorld world;
    const std::vector<std::string> children = Children(KeshudBar());
    std::vector<std::string> expected = {"number 4/0 KeshudReadyAmmo", "percent 0/0 KeshudTall"};
    for (int s = 2; s <= 9; s++)
    {
        expected.push_back("graphic STGNUM" + std::to_string(s));
        expected.push_back("graphic STYSNUM" + std::to_string(s));
    }
    expected.push_back("number 2/0 KeshudTall");
    // Each key alone, then both of a colour: the card and the skull of the
    // data side by side.
    for (int k = 0; k < 3; k++)
    {
        const std::string card = "graphic STKEYS" + std::to_string(k), skull = "graphic STKEYS" + std::to_string(k + 3);
        expected.insert(expected.end(), {card, skull, "list: " + card + ", " + skull});
    }
    expected.push_back("percent 1/0 KeshudTall");
    for (int n = 0; n < 4; n++)
    {
        expected.push_back("number 3/" + std::to_string(n) + " KeshudAmmo");
        expected.push_back("number 5/" + std::to_string(n) + " KeshudAmmo");
    }
    for (int type : {SBW_TIME, SBW_POWERUP_TIMERS, SBW_FPS_COUNTER, SBW_RENDER_STATS, SBW_COMMAND_HISTORY,
                     SBW_SPEEDOMETER, SBW_STAT_TOTALS, SBW_COORDINATES, SBW_LEVEL_TITLE, SBW_MESSAGE, SBW_CHAT,
                     SBW_ANNOUNCE_LEVEL_TITLE})
    {
        expected.push_back(std::string("component ") + sbw_names[type]);
    }
    expected.push_back("carousel");
    expected.push_back("minimap");
    ASSERT_EQ(children.size(), 51u);
    EXPECT_EQ(children, expected);

    const statusbar_t *bar = KeshudBar();
    EXPECT_TRUE(bar->fullscreenrender);
    EXPECT_EQ(bar->height, 200);
    // Health: right-aligned (align 1) with the left shift (wide -1).
    EXPECT_EQ(bar->children[1].alignment, SBA_RIGHT | SBA_WIDE_LEFT);
    // Slot 3 goes by the weapon slot while arms9 is placed, so by weapon 2.
    EXPECT_EQ(bar->children[4].conditions[0].condition, 22);
    EXPECT_EQ(bar->children[4].conditions[0].param, 2);
    const sbarelem_t &map = bar->children[50];
    EXPECT_EQ(map.alignment, SBA_WIDE_LEFT | SBA_FULL_WIDE);
    EXPECT_EQ(map.subtype.minimap->width, 80);
    EXPECT_EQ(map.subtype.minimap->scale, 1024);
    EXPECT_EQ(map.subtype.minimap->background, 1);
    EXPECT_EQ(Widget(SBW_CHAT)->translation, CR_GOLD);
    EXPECT_EQ(Widget(SBW_MESSAGE)->subtype.widget->duration, 140);
    EXPECT_EQ(Widget(SBW_ANNOUNCE_LEVEL_TITLE)->subtype.widget->duration, 87);
}

TEST(KeshudBar, SettingsMoveAddAndRemoveItems)
{
    LayoutReset reset;
    Layout({"keshud_health_x 50", "keshud_health_wide 2", "keshud_health_align 0", "keshud_ammo_x -1",
            "keshud_arms1_x 100", "keshud_arms9_x -1", "keshud_face_x 143", "keshud_armor_hide 1",
            "keshud_time_x 5", "keshud_time_y -1", "keshud_maxammo2_x -1"});
    kvtest::SbarWorld world;
    const statusbar_t *bar = KeshudBar();
    // Ammo gone; arms1 (2) added, arms9 (2) gone; face and its background
    // (2) added; one stock number gone.
    ASSERT_EQ(array_size(bar->children), 51 - 1 + 2 - 2 + 2 - 1);
    const sbarelem_t &health = bar->children[0];
    EXPECT_EQ(health.type, SBE_PERCENT);
    EXPECT_EQ(health.x, 50);
    EXPECT_EQ(health.alignment, SBA_HCENTER | SBA_WIDE_RIGHT | SBA_FULL_WIDE);
    // Slot 1 shows berserk strength (item 18); slot 3 goes by slot 3 now.
    EXPECT_EQ(std::string(bar->children[1].subtype.graphic->patch_name), "STGNUM1");
    EXPECT_EQ(bar->children[1].conditions[0].condition, 11);
    EXPECT_EQ(bar->children[1].conditions[0].param, 18);
    EXPECT_EQ(bar->children[5].conditions[0].condition, 7);
    EXPECT_EQ(bar->children[5].conditions[0].param, 3);
    EXPECT_EQ(bar->children[6].conditions[0].condition, 6);

    // With only the super shotgun the slot-3 pair shows the owned picture.
    players[0].weaponowned[WP_SHOTGUN] = 0;
    players[0].weaponowned[WP_SUPERSHOTGUN] = 1;
    EXPECT_FALSE(ST_CheckConditions(bar->children[5].conditions, &players[0]));
    EXPECT_TRUE(ST_CheckConditions(bar->children[6].conditions, &players[0]));

    const int face = 1 + 16 + 1; // health, graphics, frags
    EXPECT_EQ(bar->children[face].type, SBE_FACEBACKGROUND);
    EXPECT_EQ(bar->children[face].y, 169);
    EXPECT_EQ(bar->children[face + 1].type, SBE_FACE);

    // Armour hidden at 0 points.
    const sbarelem_t *armor = nullptr;
    for (int i = 0; i < array_size(bar->children); i++)
    {
        if (bar->children[i].type == SBE_PERCENT && bar->children[i].subtype.number->type == 1)
        {
            armor = &bar->children[i];
        }
    }
    ASSERT_NE(armor, nullptr);
    players[0].armorpoints = 0;
    EXPECT_FALSE(ST_CheckConditions(armor->conditions, &players[0]));
    players[0].armorpoints = 1;
    EXPECT_TRUE(ST_CheckConditions(armor->conditions, &players[0]));

    // Only one coordinate -1: not stacked, placed at (5, 0).
    EXPECT_EQ(Widget(SBW_TIME)->x, 5);
    EXPECT_EQ(Widget(SBW_TIME)->y, 0);
}

TEST(KeshudBar, OwnWeaponAndKeyPicturesOnlyAsWholeSets)
{
    LayoutReset reset;
    struct Row
    {
        int missing_owned; // an owned weapon glyph left out (0 none)
        bool keys;
        bool pairs; // pictures of both keys of a colour beside the classic keys
        const char *slot2, *key0, *blue_pair;
    } rows[] = {
        {0, true, false, "KHW0NUM2", "KHKEYS0", "graphic KHKEYS6"},
        {5, false, false, "STGNUM2", "STKEYS0", "list: graphic STKEYS0, graphic STKEYS3"},
        {5, false, true, "STGNUM2", "STKEYS0", "graphic STKEYS6"},
    };
    for (const Row &r : rows)
    {
        Layout();
        std::vector<kvtest::Lump> extra;
        const std::vector<uint8_t> glyph = kvtest::MakePatch(4, 6, std::vector<int>(24, 9));
        for (int owned = 0; owned <= 1; owned++)
        {
            for (int s = 1; s <= 9; s++)
            {
                if (!(owned == 1 && s == r.missing_owned))
                {
                    extra.push_back({"KHW" + std::to_string(owned) + "NUM" + std::to_string(s), glyph});
                }
            }
        }
        for (int k = 0; k < (r.keys ? 9 : 8); k++)
        {
            extra.push_back({"KHKEYS" + std::to_string(k), glyph});
        }
        for (int k = 6; r.pairs && k < 9; k++)
        {
            extra.push_back({"STKEYS" + std::to_string(k), glyph});
        }
        kvtest::SbarWorld world(kvtest::SbarFixtureDef(), extra);
        const statusbar_t *bar = KeshudBar();
        EXPECT_STREQ(bar->children[2].subtype.graphic->patch_name, r.slot2);
        EXPECT_STREQ(bar->children[19].subtype.graphic->patch_name, r.key0);
        EXPECT_EQ(Describe(bar->children[21]), r.blue_pair);
    }
}

// --- Fonts ----------------------------------------------------------------------

TEST(KeshudFonts, FallBackToTheClassicGlyphs)
{
    LayoutReset reset;
    Layout();
    auto with = [](std::vector<kvtest::Lump> a, const std::vector<kvtest::Lump> &b) {
        a.insert(a.end(), b.begin(), b.end());
        return a;
    };
    const std::vector<kvtest::Lump> classic =
        with(kvtest::NumberFontGlyphs("STT", 7, 11), kvtest::NumberFontGlyphs("STYS", 3, 5, false));
    const std::vector<uint8_t> minus = kvtest::MakePatch(5, 13, std::vector<int>(65, 50));
    struct Row
    {
        const char *what;
        std::vector<kvtest::Lump> lumps;
        int tall_width, tall_height, ready_width, ready_height, ammo_width;
    } rows[] = {
        {"classic only", classic, 7, 11, 7, 11, 3},
        {"own tall without percent", with(with(classic, kvtest::NumberFontGlyphs("KHT", 5, 9, false)),
                                          {{"KHTMINUS", minus}}),
         7, 11, 7, 11, 3},
        {"own ready ammo and stock", with(with(with(classic, kvtest::NumberFontGlyphs("KHR", 9, 12, false)),
                                               {{"KHRMINUS", minus}}),
                                          kvtest::NumberFontGlyphs("KHAM", 2, 4, false)),
         7, 11, 9, 13, 2},
    };
    for (const Row &r : rows)
    {
        kvtest::SbarWorld world(kvtest::SbarFixtureDef(), r.lumps);
        SCOPED_TRACE(r.what);
        const numberfont_t &tall = keshud_font_tall, &ready = keshud_font_readyammo, &ammo = keshud_font_ammo;
        ASSERT_NE(tall.numbers[0], nullptr);
        EXPECT_EQ(tall.monowidth, r.tall_width);
        EXPECT_EQ(tall.maxheight, r.tall_height);
        EXPECT_NE(tall.percent, nullptr);
        EXPECT_EQ(tall.minus->width, 7);
        EXPECT_EQ(ready.monowidth, r.ready_width);
        EXPECT_EQ(ready.maxheight, r.ready_height);
        EXPECT_EQ(ready.percent, nullptr);
        EXPECT_EQ(ammo.monowidth, r.ammo_width);
        EXPECT_EQ(ammo.minus, nullptr);
        EXPECT_EQ(ammo.percent, nullptr);
        for (const numberfont_t *font : {&tall, &ready, &ammo})
        {
            EXPECT_EQ(font->type, SBF_MONO_FIRST);
        }
    }
}

TEST(KeshudFonts, TextFontsOfThePackageAndWithoutGlyphs)
{
    LayoutReset reset;
    Layout();
    kvtest::SbarWorld world;
    // The package's text font: every character, cell of the widest glyph.
    const hudfont_t &digits = keshud_font_digits;
    int count = 0, widest = 0;
    for (const patch_t *glyph : digits.characters)
    {
        count += glyph != nullptr;
        widest = glyph ? std::max<int>(widest, glyph->width) : widest;
    }
    EXPECT_EQ(count, 95);
    EXPECT_EQ(digits.monowidth, widest);
    EXPECT_GT(digits.maxheight, 0);
    EXPECT_EQ(keshud_font_console.type, SBF_PROPORTIONAL);
    EXPECT_EQ(keshud_font_console.characters['A' - 33], hu_font['A' - 33]);

    // A font whose glyphs are all missing measures 0 and draws nothing.
    hudfont_t none = LoadKeshudHUDFont("None", SBF_MONO_FIRST, "NOGLYPH");
    EXPECT_EQ(none.monowidth, 0);
    EXPECT_EQ(none.maxheight, 0);
    sbarelem_t elem{};
    CreateKeshudWidget(&elem, 10, 10, 0, -1, SBW_MESSAGE, &none);
    widgetline_t line{};
    line.string = "SCORE 100";
    line.width = 50;
    array_push(elem.subtype.widget->lines, line);
    world.Screen(200);
    DrawElem(0, 0, nullptr, nullptr, false, &elem, false);
    for (const byte pixel : world.frame8)
    {
        ASSERT_EQ(pixel, 0);
    }
    ST_FreeElem(&elem);
}

// --- Stacks ---------------------------------------------------------------------

// Gives a widget element n lines of that width.
void SetLines(const sbarelem_t *elem, int n, int width = 20)
{
    sbe_widget_t *widget = elem->subtype.widget;
    array_clear(widget->lines);
    for (int i = 0; i < n; i++)
    {
        widgetline_t line{};
        line.string = "x";
        line.width = width;
        array_push(widget->lines, line);
    }
}

TEST(KeshudStacks, DefaultBottomLeftStackHasNoGaps)
{
    LayoutReset reset;
    std::vector<st_box_t> boxes;
    Layout();
    kvtest::SbarWorld world;
    const int f = keshud_font_digits.maxheight, c = keshud_font_console.maxheight;
    ASSERT_GT(f, 0);
    // With shadows on, a member in the console font takes the row of its
    // text's drop shadow too (the digits' letters cast none).
    const int saved_shadows = hud_menu_shadows;
    hud_menu_shadows = 1;
    const int s = 1;
    const sbarelem_t *title = Widget(SBW_LEVEL_TITLE), *stats = Widget(SBW_STAT_TOTALS), *time = Widget(SBW_TIME);
    SetLines(title, 1);
    SetLines(stats, 2);
    SetLines(time, 1);

    struct Row
    {
        int automap;
        int stats_lines;
        int title_y, stats_y, time_y;
    } rows[] = {
        // From the bottom edge at 168 up: title (only with the automap),
        // level stats, time.
        {1, 2, 168 - c - s, 168 - c - s - 2 * f, 168 - c - s - 3 * f},
        {0, 2, -1, 168 - 2 * f, 168 - 3 * f},
        // An empty line takes no room, nor does an empty widget.
        {0, 0, -1, -1, 168 - f},
    };
    for (const Row &r : rows)
    {
        automapactive = r.automap;
        SetLines(stats, r.stats_lines);
        if (r.stats_lines == 0)
        {
            SetLines(stats, 1, 0);
        }
        UpdateKeshudStacks(boxes);
        if (r.title_y >= 0)
        {
            EXPECT_EQ(title->y, r.title_y) << r.automap;
        }
        if (r.stats_y >= 0)
        {
            EXPECT_EQ(stats->y, r.stats_y) << r.automap;
        }
        EXPECT_EQ(time->y, r.time_y) << r.automap << " " << r.stats_lines;
        EXPECT_EQ(time->x, 2);
        EXPECT_EQ(time->alignment, SBA_WIDE_LEFT);
    }
    automapactive = 0;

    // Stack 2 (top, right-aligned): timers, coordinates, frame rate from the
    // top, below the room the message and chat lines reserve there.
    const sbarelem_t *powers = Widget(SBW_POWERUP_TIMERS), *coord = Widget(SBW_COORDINATES),
                     *fps = Widget(SBW_FPS_COUNTER), *message = Widget(SBW_MESSAGE), *chat = Widget(SBW_CHAT);
    SetLines(powers, 1);
    SetLines(coord, 3);
    SetLines(fps, 1);
    SetLines(message, 2);
    SetLines(chat, 0);
    UpdateKeshudStacks(boxes);
    EXPECT_EQ(message->y, 0);
    EXPECT_EQ(powers->y, 2 * c + s);
    EXPECT_EQ(coord->y, 2 * c + s + f);
    EXPECT_EQ(fps->y, 2 * c + s + 4 * f);
    EXPECT_EQ(fps->x, 318);
    EXPECT_EQ(fps->alignment, SBA_RIGHT | SBA_WIDE_RIGHT);
    // The message widget keeps its own x (defx on); the chat line too.
    EXPECT_EQ(chat->x, 0);
    EXPECT_EQ(chat->alignment, SBA_WIDE_LEFT);
    // While the player types, the chat line takes its room even when empty.
    SetLines(chat, 1, 0);
    chat_on = 1;
    UpdateKeshudStacks(boxes);
    EXPECT_EQ(chat->y, 2 * c + s);
    EXPECT_EQ(powers->y, 3 * c + 2 * s);
    chat_on = 0;
    hud_menu_shadows = saved_shadows;
}

// On the alternative HUD in use a stacked widget keeps the lines that fit
// before the bar's other elements or a widget placed before it: one that
// runs down from its anchor loses its last lines, one that runs up keeps
// its first lines against the anchor; the command history is placed after
// every stack.  Without the alternative HUD in use every line stays.
TEST(KeshudStacks, MembersKeepTheLinesThatFit)
{
    LayoutReset reset;
    std::vector<st_box_t> boxes;
    // Stack 5 at the bottom right, where the command history's stack 4 is,
    // holds the render statistics.
    Layout({"keshud_rate_x -1", "keshud_rate_y -1", "keshud_rate_stack 5", "keshud_stack5_x 318",
            "keshud_stack5_y 168", "keshud_stack5_wide 1", "keshud_stack5_align 1", "keshud_stack5_vlign -1"});
    kvtest::SbarWorld world;
    const int f = keshud_font_digits.maxheight;
    ASSERT_GT(f, 0);
    statusbar_t *bar = KeshudBar();
    for (int i = 0; i < array_size(bar->children); i++)
    {
        bar->children[i].visible = false;
    }
    // The speedometer stays where it is: a line across the screen from row 7f.
    sbarelem_t *speed = const_cast<sbarelem_t *>(Widget(SBW_SPEEDOMETER));
    speed->visible = true;
    speed->y = 7 * f;
    SetLines(speed, 1, 320);
    speed->subtype.widget->lines[0].xoffset = -160;
    SetLines(Widget(SBW_MESSAGE), 0);
    SetLines(Widget(SBW_CHAT), 0);

    struct Expect
    {
        int type, lines, y;
    };
    struct Row
    {
        bool in_use;
        std::vector<Expect> expect;
    } rows[] = {
        // Stack 2 from the top down: the timers, then the coordinates as wide
        // as the screen keep the six lines above the speed, and the frame rate
        // below them has none.  Stack 3 from 168 up: the level statistics'
        // two lines, then the time keeps its first two lines against them.
        // The render statistics keep their line at 168, so the history above
        // them at that anchor has none.
        {true,
         {{SBW_POWERUP_TIMERS, 1, 0},
          {SBW_COORDINATES, 6, f},
          {SBW_FPS_COUNTER, 0, 7 * f},
          {SBW_STAT_TOTALS, 2, 168 - 2 * f},
          {SBW_TIME, 2, 168 - 4 * f},
          {SBW_RENDER_STATS, 1, 168 - f},
          {SBW_COMMAND_HISTORY, 0, 168}}},
        {false,
         {{SBW_POWERUP_TIMERS, 1, 0},
          {SBW_COORDINATES, 10, f},
          {SBW_FPS_COUNTER, 1, 11 * f},
          {SBW_STAT_TOTALS, 2, 168 - 2 * f},
          {SBW_TIME, 3, 168 - 5 * f},
          {SBW_RENDER_STATS, 1, 168 - f},
          {SBW_COMMAND_HISTORY, 5, 168 - 5 * f}}},
    };
    statusbar_t *const saved_bar = statusbar;
    for (const Row &r : rows)
    {
        SetLines(Widget(SBW_POWERUP_TIMERS), 1);
        SetLines(Widget(SBW_COORDINATES), 10, 320);
        SetLines(Widget(SBW_FPS_COUNTER), 1);
        SetLines(Widget(SBW_STAT_TOTALS), 2);
        SetLines(Widget(SBW_TIME), 3);
        SetLines(Widget(SBW_RENDER_STATS), 1, 100);
        SetLines(Widget(SBW_COMMAND_HISTORY), 5, 100);
        st_keshud = r.in_use;
        statusbar = bar;
        UpdateKeshudStacks(boxes);
        for (const Expect &e : r.expect)
        {
            const sbarelem_t *elem = Widget(e.type);
            EXPECT_EQ(array_size(elem->subtype.widget->lines), e.lines) << "widget " << e.type << ", " << r.in_use;
            EXPECT_EQ(elem->y, e.y) << "widget " << e.type << ", " << r.in_use;
        }
    }
    st_keshud = 0;
    statusbar = saved_bar;
}

TEST(KeshudStacks, ThirteenthWidgetIsNotQueued)
{
    LayoutReset reset;
    // Ten widget items in stack 5, and the message and chat lines reaching
    // in from stack 4: the queue is full.
    std::vector<std::string> lines;
    for (const char *item : {"time", "sts", "title", "powers", "coord", "fps", "rate", "cmd", "speed", "secret"})
    {
        lines.push_back(std::string("keshud_") + item + "_x -1");
        lines.push_back(std::string("keshud_") + item + "_y -1");
        lines.push_back(std::string("keshud_") + item + "_stack 5");
    }
    lines.push_back("keshud_message_stack 4");
    Layout(lines);
    kvtest::SbarWorld world;
    int queued = 0;
    for (const keshud_stackentry_t &e : keshud_stackqueues[4].entries)
    {
        queued += e.item != nullptr;
    }
    EXPECT_EQ(queued, 12);

    sbarelem_t extra{};
    CreateKeshudWidget(&extra, -1, -1, 0, -1, SBW_TIME, &keshud_font_digits);
    SetLines(&extra, 1);
    testing::internal::CaptureStderr();
    KeshudAddToStack(&keshud.time, &extra, 5);
    KeshudAddToStack(&keshud.time, &extra, 5);
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("KESHUD: stack 5"), std::string::npos) << err;
    EXPECT_EQ(err.find("KESHUD: stack 5"), err.rfind("KESHUD: stack 5")) << "warned once";
    std::vector<st_box_t> boxes;
    UpdateKeshudStacks(boxes);
    EXPECT_EQ(extra.x, 0);
    EXPECT_EQ(extra.y, 0);
    // The members that were queued are placed (top-left anchor at 0, 0).
    EXPECT_EQ(Widget(SBW_TIME)->alignment, 0);
    ST_FreeElem(&extra);
}

// --- Start-up -------------------------------------------------------------------

TEST(KeshudStartUp, PlayerNameAndPronouns)
{
    LayoutReset reset;
    Layout();
    char *const old_name = net_player_name, *const old_pronouns = pronouns;
    struct Row
    {
        const char *pronouns;
        std::vector<std::string> words;
    } rows[] = {
        {"she/her", {"she", "her", "their", "theirs", "they're"}},
        {"a/b/c/d/e/f", {"a", "b", "c", "d", "e"}},
        {"//x", {"", "", "x", "theirs", "they're"}},
        {"", {"they", "them", "their", "theirs", "they're"}},
    };
    char name[] = "Ann";
    for (const Row &r : rows)
    {
        std::string text = r.pronouns;
        net_player_name = name;
        pronouns = text.data();
        kvtest::SbarWorld world;
        EXPECT_STREQ(playerstr[consoleplayer], "Ann");
        EXPECT_STREQ(playerstr[(consoleplayer + 1) % MAXPLAYERS], consoleplayer == 1 ? "Player 1" : "Player 2");
        const char *const placeholders[5] = {"%g", "%h", "%p", "%s", "%r"};
        for (int i = 0; i < 5; i++)
        {
            EXPECT_STREQ(obituary_pronouns[i][0], placeholders[i]);
            EXPECT_EQ(obituary_pronouns[i][1], r.words[i]) << r.pronouns << " " << i;
        }
    }
    net_player_name = old_name;
    pronouns = old_pronouns;
}

TEST(KeshudStartUp, OptionalPictureSets)
{
    LayoutReset reset;
    Layout({"keshud_patch1_name \"SLOTPIC\"", "keshud_patch2_name \"NOSUCH\""});
    const std::vector<uint8_t> pic = kvtest::MakePatch(4, 4, std::vector<int>(16, 7));
    kvtest::SbarWorld world(kvtest::SbarFixtureDef(),
                            {{"KHAMMO0", pic}, {"KHAMMO1", pic}, {"KHAMMO3", pic}, {"KHAMBAR0", pic},
                             {"KHWEAP0", pic}, {"KHEALTH0", pic}, {"KHEALTH1", pic}, {"KHHLBAR1", pic},
                             {"SLOTPIC", pic}, {"KHINFNTY", pic}});
    // A gap in an all-or-none set makes it unusable; the gauges keep what
    // comes before the first gap.
    EXPECT_EQ(khammo[0], nullptr);
    EXPECT_NE(khambar[0], nullptr);
    EXPECT_EQ(khambar[1], nullptr);
    EXPECT_EQ(khweap[0], nullptr);
    EXPECT_NE(khealth[0], nullptr);
    EXPECT_NE(khealth[1], nullptr);
    EXPECT_EQ(khhlbar[0], nullptr);
    EXPECT_EQ(khbersrk, nullptr);
    EXPECT_NE(khinfnty, nullptr);
    EXPECT_GE(keshud_patchlump[0], 0);
    EXPECT_EQ(keshud_patchlump[1], -1);
    EXPECT_EQ(keshud_patchlump[2], -1);
}

} // namespace
