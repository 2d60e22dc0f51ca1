// Pictures that are no pictures: every screen fetches what it draws through
// one checked access, so a lump of one or two bytes, or a picture header
// whose columns point outside the lump, draws nothing and is named in one
// warning, whichever drawer meets it (run under the address sanitizer).
// Also the minimap's mark numbers after the full automap has been closed,
// and the menus' dark backdrop that the automap and the minimap leave the
// shading to.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "core/i_system.h"
#include "core/w_wad.h"
#include "menus/m_menu.h"
#include "render/r_colormap.h"
#include "render/r_settings.h"
#include "screens/am_map.h"
#include "screens/f_finale.h"
#include "screens/hu_stuff.h"
#include "screens/st_bar.h"
#include "screens/st_settings.h"
#include "screens/st_stuff.h"
#include "state/d_gameopts.h"
#include "state/d_state.h"
#include "state/g_hooks.h"
#include "state/m_inputids.h"
#include "state/v_screen.h"
#include "support/fake_sound_module.h"
#include "support/finale_builder.h"
#include "support/lump_directory.h"
#include "support/sbar_world.h"
#include "support/test_env.h"
#include "support/wad_builder.h"
#include "support/wipe_frame.h"
#include "world/p_setup.h"

namespace test_pictures
{

namespace
{

using kvtest::Lump;

// A 4 x 4 picture whose header is sound but whose column offsets all point
// past the end of the lump.
std::vector<uint8_t> ColumnsOutside()
{
    std::vector<uint8_t> bytes = kvtest::MakePatch(4, 4, std::vector<int>(16, 9));
    const uint32_t past = uint32_t(bytes.size() + 100);
    for (size_t column = 0; column < 4; column++)
    {
        for (size_t i = 0; i < 4; i++)
        {
            bytes[8 + 4 * column + i] = uint8_t(past >> (8 * i));
        }
    }
    return bytes;
}

// The lumps with every name in `broken` given the bytes instead.
std::vector<Lump> Breaking(std::vector<Lump> lumps, const std::vector<std::string> &broken,
                           const std::vector<uint8_t> &bytes)
{
    for (const std::string &name : broken)
    {
        bool found = false;
        for (Lump &lump : lumps)
        {
            if (lump.name == name)
            {
                lump.data = bytes;
                found = true;
            }
        }
        if (!found)
        {
            lumps.push_back({name, bytes});
        }
    }
    return lumps;
}

std::vector<Lump> Extra(const std::vector<std::string> &broken, const std::vector<uint8_t> &bytes)
{
    return Breaking({}, broken, bytes);
}

// --- The finale and the menus, on a frame of their own ------------------------------

struct FinaleWorld
{
    explicit FinaleWorld(const std::vector<Lump> &lumps) : frame(200, 0, false)
    {
        saved_hooks = frame_hooks;
        frame_hooks.force_wipe = [] {};
        nomusicparm = 1;
        kvtest::LoadWad(dir.File("finale.wad"), lumps);
    }
    ~FinaleWorld()
    {
        frame_hooks = saved_hooks;
        gamemapinfo = nullptr;
        F_FreeEndFinale(endfinale);
        endfinale = nullptr;
        mapinfo_finale = 0;
        finalestage = 0;
        W_ResetDirectory();
    }

    kvtest::TempDir dir;
    kvtest::WipeFrame frame;
    kvtest::FakeSoundModule sound{120};
    frame_hooks_t saved_hooks{};
};

std::vector<Lump> ScrollerLumps()
{
    std::vector<Lump> lumps = {{"PLAYPAL", kvtest::MakePlaypal(1)},
                               {"PFUB1", kvtest::SolidPicture(320, 200, 21)},
                               {"PFUB2", kvtest::SolidPicture(320, 200, 22)}};
    for (int i = 0; i <= 6; i++)
    {
        lumps.push_back({"END" + std::to_string(i), kvtest::SolidPicture(4, 4, 30 + i)});
    }
    return lumps;
}

void Scroll(const std::vector<std::string> &broken, const std::vector<uint8_t> &bytes)
{
    FinaleWorld world(Breaking(ScrollerLumps(), broken, bytes));
    for (const int count : {0, 400, 1150, 1200, 1200})
    {
        finalecount = count;
        F_BunnyScroll();
    }
}

void LumpCast(const std::vector<std::string> &broken, const std::vector<uint8_t> &bytes)
{
    std::vector<Lump> lumps = kvtest::SampleCastLumps();
    lumps.insert(lumps.begin(), Lump{"PLAYPAL", kvtest::MakePlaypal(1)});
    lumps.push_back({"FIN", kvtest::Bytes(kvtest::FinaleLump(kvtest::SampleCastFinaleData()))});
    FinaleWorld world(Breaking(lumps, broken, bytes));
    mapinfo_t info{};
    info.flags = MI_END_FINALE | MI_END_GAME;
    std::strcpy(info.endfinale, "FIN");
    gamemapinfo = &info;
    F_StartFinale();
    ASSERT_NE(endfinale, nullptr);
    F_StartCast();
    F_CastDrawer();
    F_CastDrawer();
}

void Thermometer(const std::vector<std::string> &broken, const std::vector<uint8_t> &bytes)
{
    std::vector<Lump> lumps = {{"PLAYPAL", kvtest::MakePlaypal(1)}};
    for (const char *name : {"M_THERML", "M_THERMM", "M_THERMR", "M_THERMO"})
    {
        lumps.push_back({name, kvtest::SolidPicture(8, 13, 50)});
    }
    FinaleWorld world(Breaking(lumps, broken, bytes));
    M_DrawThermo(40, 40, 7, nullptr);
    M_DrawThermo(40, 60, 15, nullptr);
}

// --- The status bar, its crosshair, carousel and minimap -------------------------------

// Draws the classic bar, the alternative HUD and the full-screen bar.
void DrawBars(void)
{
    for (const int blocks : {10, 11, 12})
    {
        screenblocks = blocks;
        st_refresh_background = 1;
        ST_Ticker();
        ST_DrawStatusBar();
    }
    screenblocks = 10;
}

void StatusBar(const std::vector<std::string> &broken, const std::vector<uint8_t> &bytes)
{
    kvtest::SbarWorld world(kvtest::SbarFixtureDef(), Extra(broken, bytes));
    DrawBars();
    DrawBars();
}

void Crosshair(const std::vector<std::string> &broken, const std::vector<uint8_t> &bytes)
{
    kvtest::SbarWorld world(kvtest::SbarFixtureDef(), Extra(broken, bytes));
    hud_crosshair_on = 1;
    hud_crosshair_bars = 1;
    HU_StartCrosshair();
    HU_UpdateCrosshair();
    hud_crosshair_bars = 0;
    hud_crosshair_on = 0;
}

// The fist is chosen (its icon "SMFIST1"), the pistol ready ("SMPISG0").
void Carousel(const std::vector<std::string> &broken, const std::vector<uint8_t> &bytes)
{
    kvtest::SbarWorld world(kvtest::SbarFixtureDef(), Extra(broken, bytes));
    const frame_hooks_t saved_hooks = frame_hooks;
    frame_hooks.weapon_selectable = [](int weapon) { return weapon == WP_FIST || weapon == WP_PISTOL; };
    frame_hooks.adjust_selection = nullptr;
    players[0].nextweapon = WP_FIST;
    for (int frame = 0; frame < 2; frame++)
    {
        carousel_state = 1;
        DrawBars();
    }
    frame_hooks = saved_hooks;
}

// Marks 0 and 1, 128 and 192 map units right of the player: in the
// minimap's view, away from the pointer at its centre.
void AddMarks(const mobj_t &thing)
{
    for (int i = 0; i < 2; i++)
    {
        AM_GrowMarks();
        markpoints[markpointnum++] = {(thing.x >> 4) + 0x80000 + i * 0x40000, thing.y >> 4, 0};
    }
}

void Marks(const std::vector<std::string> &broken, const std::vector<uint8_t> &bytes)
{
    kvtest::SbarWorld world(kvtest::SbarFixtureDef(), Extra(broken, bytes));
    AddMarks(world.thing);
    DrawBars();
    DrawBars();
    markpointnum = 0;
}

// The number of lines of text that warn of the lump as no picture.
int Warnings(const std::string &text, const std::string &name)
{
    int count = 0;
    size_t start = 0;
    while (start < text.size())
    {
        size_t end = text.find('\n', start);
        end = end == std::string::npos ? text.size() : end;
        const std::string line = text.substr(start, end - start);
        count += line.find(name + " in ") != std::string::npos && line.find("is not a picture") != std::string::npos;
        start = end + 1;
    }
    return count;
}

TEST(NoPictures, EveryDrawerSkipsALumpThatIsNoPictureAndNamesItOnce)
{
    struct Drawer
    {
        const char *what;
        std::vector<std::string> broken;
        std::function<void(const std::vector<std::string> &, const std::vector<uint8_t> &)> draw;
        bool sprite = false; // sprites of 8 bytes or less are left out of their namespace
    };
    const Drawer drawers[] = {
        {"scroller, first picture", {"PFUB1"}, Scroll},
        {"scroller, second picture", {"PFUB2"}, Scroll},
        {"scroller's closing pictures", {"END0", "END4"}, Scroll},
        {"cast frames of a finale lump", {"CASTA0"}, LumpCast, true},
        {"cast background of a finale lump", {"CASTBG"}, LumpCast},
        {"menu thermometer", {"M_THERMO"}, Thermometer},
        {"face", {"STFST00", "STFST01", "STFST02"}, StatusBar},
        {"face background", {"STFB0"}, StatusBar},
        {"bar picture", {"STBAR"}, StatusBar},
        {"crosshair bars and side arrows", {"CROSSHLB", "CROSSAMB", "CROSSIL", "CROSSIR"}, Crosshair},
        {"carousel icons", {"SMFIST1", "SMPISG0"}, Carousel},
        {"mark numbers", {"AMMNUM0", "AMMNUM1"}, Marks},
    };
    const struct
    {
        const char *what;
        std::vector<uint8_t> bytes;
    } damages[] = {
        {"1 byte", {0x40}},
        {"2 bytes", {0x40, 0x01}},
        {"columns outside the lump", ColumnsOutside()},
    };
    const print_level_t saved_verbosity = verbosity;
    verbosity = PRINT_WARNING;
    for (const Drawer &drawer : drawers)
    {
        for (const auto &damage : damages)
        {
            if (drawer.sprite && damage.bytes.size() <= 8)
            {
                continue;
            }
            SCOPED_TRACE(std::string(drawer.what) + ", " + damage.what);
            testing::internal::CaptureStderr();
            drawer.draw(drawer.broken, damage.bytes);
            const std::string err = testing::internal::GetCapturedStderr();
            for (const std::string &name : drawer.broken)
            {
                EXPECT_EQ(Warnings(err, name), 1) << name << " in:\n" << err;
            }
        }
    }
    verbosity = saved_verbosity;
}

// --- The minimap's marks ---------------------------------------------------------------

// Pixels of palette index i inside the minimap of the full-screen bar (at
// 8, 8, 80 x 60 virtual pixels).
int MinimapPixels(const kvtest::SbarWorld &world, int i)
{
    int count = 0;
    for (int y = y1lookup[8]; y <= y2lookup[8 + 60 - 1]; y++)
    {
        for (int x = x1lookup[8 + video.wide_delta]; x <= x2lookup[8 + 80 - 1 + video.wide_delta]; x++)
        {
            count += world.Index(x, y) == i;
        }
    }
    return count;
}

int map_key_down;

// The map key as the only input, and the minimap's double press off, for
// the life of the record; the hooks and setting go back and the marks go
// even when an assertion ends the test early.
struct MapKeyOnly
{
    MapKeyOnly()
    {
        frame_hooks.input_activated = [](int n) { return map_key_down && n == input_map; };
        frame_hooks.input_deactivated = [](int) { return false; };
        minimap_double_press = 0;
    }
    ~MapKeyOnly()
    {
        markpointnum = 0;
        minimap_double_press = saved_double_press;
        frame_hooks = saved_hooks;
    }
    const frame_hooks_t saved_hooks = frame_hooks;
    const int saved_double_press = minimap_double_press;
};

TEST(MinimapMarks, NumbersStayAfterTheFullAutomapHasBeenClosed)
{
    kvtest::SbarWorld world;
    world.Screen(400);
    const MapKeyOnly keys;
    auto full_bar = [&] {
        screenblocks = 12;
        st_refresh_background = 1;
        ST_Ticker();
        ST_DrawStatusBar();
        screenblocks = 10;
    };
    auto press_map_key = [] {
        map_key_down = 1;
        const event_t ev = {EVENT_KEY_DOWN, 0, 0, 0, 0};
        AM_Responder(&ev);
        map_key_down = 0;
    };

    // Mark 0 is drawn in the digit picture's colour 200.
    full_bar();
    const int without = MinimapPixels(world, 200);
    AddMarks(world.thing);
    full_bar();
    const int with = MinimapPixels(world, 200);
    ASSERT_GT(with, without);

    // The full automap opens and closes; the minimap draws the marks as before.
    press_map_key();
    ASSERT_TRUE(automapactive);
    press_map_key();
    ASSERT_FALSE(automapactive);
    for (int frame = 0; frame < 2; frame++)
    {
        full_bar();
        EXPECT_EQ(MinimapPixels(world, 200), with) << "frame " << frame;
    }
}

// --- The menus' dark backdrop --------------------------------------------------------------

// The full-screen bar with a minimap on a shaded background.
std::string ShadedMinimapDef()
{
    return kvtest::SbarDefWith({
        R"({"height": 32, "fullscreenrender": false, "name": "Bar", "children": []})",
        R"({"height": 0, "fullscreenrender": true, "name": "Full", "children": [
             {"minimap": {"x": 8, "y": 8, "alignment": 0, "width": 80, "height": 60, "scale": 0.5,
                          "background": 1}}]})",
    });
}

TEST(MenuBackdrop, AutomapAndMinimapLeaveTheShadingToTheMenusBackdrop)
{
    kvtest::SbarWorld world(ShadedMinimapDef());
    world.Screen(200);
    // A colour map that shades every colour to 7.
    std::vector<byte> dark(34 * 256, 7);
    byte *maps[1] = {dark.data()};
    byte **const saved_colormaps = colormaps;
    colormaps = maps;
    const int saved[] = {menuactive, options_active, customskill_active, menu_background_all, menu_backdrop,
                         messageToPrint, automapoverlay};
    struct Row
    {
        const char *what;
        int menu, options, customskill, all, backdrop, prompt;
        bool shaded; // the automap and the minimap shade the screen themselves
    };
    const Row rows[] = {
        {"no menu", 0, 0, 0, 0, 1, 0, true},
        {"main menu", 1, 0, 0, 0, 1, 0, true},
        {"main menu, backdrop for all menus", 1, 0, 0, 1, 1, 0, false},
        {"options screen", 1, 1, 0, 0, 1, 0, false},
        {"custom skill screen", 1, 0, 1, 0, 1, 0, false},
        {"options screen, texture backdrop", 1, 1, 0, 0, 2, 0, true},
        {"options screen, no backdrop", 1, 1, 0, 1, 0, 0, true},
        {"prompt over the options screen", 1, 1, 0, 0, 1, 1, true},
    };
    // Virtual (2, 2) is outside the minimap; (40, 40) inside it, away from
    // the player arrow at its centre.
    const int outside_x = x1lookup[2 + video.wide_delta], outside_y = y1lookup[2];
    const int inside_x = x1lookup[20 + video.wide_delta], inside_y = y1lookup[20];
    for (const Row &r : rows)
    {
        SCOPED_TRACE(r.what);
        menuactive = r.menu;
        options_active = r.options;
        customskill_active = r.customskill;
        menu_background_all = r.all;
        menu_backdrop = r.backdrop;
        messageToPrint = r.prompt;

        // The dark overlay of the full automap.
        std::fill(world.frame8.begin(), world.frame8.end(), byte(100));
        minimap_window = {};
        automapoverlay = 2;
        AM_Start();
        AM_Drawer();
        AM_Stop();
        EXPECT_EQ(world.Index(outside_x, outside_y) != 100, r.shaded) << "automap";

        // The minimap's shaded background.
        std::fill(world.frame8.begin(), world.frame8.end(), byte(100));
        screenblocks = 12;
        ST_Ticker();
        ST_DrawStatusBar();
        screenblocks = 10;
        EXPECT_EQ(world.Index(inside_x, inside_y) != 100, r.shaded) << "minimap";
        EXPECT_EQ(world.Index(outside_x, outside_y), 100) << "outside the minimap";
    }
    menuactive = saved[0];
    options_active = saved[1];
    customskill_active = saved[2];
    menu_background_all = saved[3];
    menu_backdrop = saved[4];
    messageToPrint = saved[5];
    automapoverlay = saved[6];
    colormaps = saved_colormaps;
}

} // namespace

} // namespace test_pictures
