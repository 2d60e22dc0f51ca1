// The resource package's own bars (its status bar definition and its
// layout of the alternative HUD) drawn over pictures of the sizes and
// offsets the base data's pictures have, made in code: the classic bar
// keeps the classic places of its numbers and panels, the alternative HUD
// shows both keys of a colour, the widgets with a setting of their own
// show when it is on, nothing overlaps and nothing leaves the screen at
// 320 x 200 and 466 x 200 with the widgets switched on together, and
// golden frames of the three bars.

#include <gtest/gtest.h>

#include <zip.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <strings.h>
#include <map>
#include <string>
#include <vector>

#include "actors/p_cheats.h"
#include "core/m_array.h"
#include "core/m_config.h"
#include "core/m_random.h"
#include "core/w_wad.h"
#include "frame/g_level.h"
#include "frame/m_settings.h"
#include "render/r_main.h"
#include "render/r_settings.h"
#include "screens/hu_stuff.h"
#include "screens/st_bar.h"
#include "screens/st_keshud.h"
#include "screens/st_settings.h"
#include "screens/st_stuff.h"
#include "screens/v_video.h"
#include "state/d_state.h"
#include "state/g_hooks.h"
#include "state/v_screen.h"
#include "support/png_builder.h"
#include "support/sbar_world.h"
#include "support/test_env.h"
#include "support/wad_builder.h"

extern int hud_level_stats, hud_level_time, hud_player_coords, hud_power_timers, hud_command_history,
    hud_map_announce;

namespace
{

// --- Pictures of the base data's sizes -------------------------------------------------

// Palette indices of the pictures: each kind has its own border, so that a
// pixel tells which picture covers it.
enum : int
{
    BAR_EDGE = 128, BAR_FILL = 129, ARMS_EDGE = 40, ARMS_FILL = 41, BIG_DIGIT = 220, BIG_PERCENT = 221,
    BIG_MINUS = 222, BIG_FILL = 183, YELLOW_DIGIT = 110, GREY_DIGIT = 90, SMALL_FILL = 1, KEY_EDGE = 36,
    FACE_EDGE = 146, FACEBACK_EDGE = 18, TEXT_EDGE = 255, TEXT_FILL = 254, ICON_EDGE = 73,
};

// 3 x 5 shapes of the digits, the percent sign and the minus sign.
const char *const shapes[12][5] = {
    {"###", "#.#", "#.#", "#.#", "###"}, {".#.", "##.", ".#.", ".#.", "###"}, {"###", "..#", "###", "#..", "###"},
    {"###", "..#", ".##", "..#", "###"}, {"#.#", "#.#", "###", "..#", "..#"}, {"###", "#..", "###", "..#", "###"},
    {"###", "#..", "###", "#.#", "###"}, {"###", "..#", ".#.", ".#.", ".#."}, {"###", "#.#", "###", "#.#", "###"},
    {"###", "#.#", "###", "..#", "###"}, {"#.#", "..#", ".#.", "#..", "#.#"}, {"...", "...", "###", "...", "..."},
};

// A w x h picture, every pixel opaque: a border of `edge`, a fill of
// `fill`, and the shape (when given) scaled into the middle in `edge`.
kvtest::Lump Picture(const std::string &name, int w, int h, int edge, int fill, int shape = -1, int left = 0,
                     int top = 0)
{
    std::vector<int> pixels(size_t(w) * h);
    for (int y = 0; y < h; y++)
    {
        for (int x = 0; x < w; x++)
        {
            pixels[size_t(y) * w + x] = x == 0 || y == 0 || x == w - 1 || y == h - 1 ? edge : fill;
        }
    }
    if (shape >= 0)
    {
        const int scale = std::max(1, std::min((w - 2) / 3, (h - 2) / 5));
        const int x0 = (w - 3 * scale) / 2, y0 = (h - 5 * scale) / 2;
        for (int y = 0; y < 5 * scale; y++)
        {
            for (int x = 0; x < 3 * scale; x++)
            {
                if (shapes[shape][y / scale][x / scale] == '#')
                {
                    pixels[size_t(y0 + y) * w + x0 + x] = edge;
                }
            }
        }
    }
    return {name, kvtest::MakePatch(w, h, pixels, left, top)};
}

// A 4 x 6 digit: the shape in `color` from the top-left corner on a dark
// fill.
kvtest::Lump SmallDigit(const std::string &name, int color, int digit)
{
    std::vector<int> pixels(4 * 6, SMALL_FILL);
    for (int y = 0; y < 5; y++)
    {
        for (int x = 0; x < 3; x++)
        {
            if (shapes[digit][y][x] == '#')
            {
                pixels[size_t(y) * 4 + x] = color;
            }
        }
    }
    return {name, kvtest::MakePatch(4, 6, pixels)};
}

// Widths of the small font's glyphs (all 7 rows high) in the base data;
// the lowercase letters but "y" are not there.
std::map<int, int> SmallFontWidths()
{
    std::map<int, int> widths;
    const int first[] = {4, 7, 9, 7, 9, 8, 4, 6, 6, 8, 7, 4, 7, 4, 7,            // 33-47
                         7, 5, 7, 7, 7, 7, 7, 7, 8, 7,                             // 48-57
                         4, 4, 6, 7, 6, 7, 9,                                      // 58-64
                         9, 8, 8, 8, 7, 7, 7, 7, 6, 7, 7, 7, 9, 8, 9, 8, 9, 7, 8, // 65-83
                         8, 8, 9, 9, 8, 8, 7, 6, 7, 6, 7, 7, 4};                  // 84-96
    for (int c = 33; c <= 96; c++)
    {
        widths[c] = first[c - 33];
    }
    widths[121] = 4;
    widths[123] = 7;
    widths[124] = 4;
    widths[125] = 7;
    return widths;
}

std::vector<kvtest::Lump> BaseDataPictures()
{
    std::vector<kvtest::Lump> lumps = {
        Picture("STBAR", 320, 32, BAR_EDGE, BAR_FILL),
        // The arms panel covers the arms box, from the health box's end to
        // the face box.
        Picture("STARMS", 40, 32, ARMS_EDGE, ARMS_FILL),
        Picture("STTPRCNT", 13, 16, BIG_PERCENT, BIG_FILL, 10),
        Picture("STTMINUS", 13, 16, BIG_MINUS, BIG_FILL, 11, 4, 0),
    };
    for (int d = 0; d < 10; d++)
    {
        lumps.push_back(Picture("STTNUM" + std::to_string(d), 13, 16, BIG_DIGIT, BIG_FILL, d));
        lumps.push_back(SmallDigit("STYSNUM" + std::to_string(d), YELLOW_DIGIT, d));
        lumps.push_back(SmallDigit("STGNUM" + std::to_string(d), GREY_DIGIT, d));
    }
    const int key_fill[6] = {36, 110, 220, 36, 110, 220};
    for (int k = 0; k < 6; k++)
    {
        lumps.push_back(Picture("STKEYS" + std::to_string(k), 7, k < 3 ? 5 : 7, KEY_EDGE, key_fill[k]));
    }
    for (int p = 0; p < 4; p++)
    {
        lumps.push_back(Picture("STFB" + std::to_string(p), 35, 31, FACEBACK_EDGE, 60 + p));
    }
    // Faces: size and offsets by pain level.
    struct Face
    {
        const char *format;
        int w[5], h[5], left[5], top[5];
    } faces[] = {
        {"STFST%d0", {24, 24, 24, 24, 24}, {29, 29, 30, 31, 31}, {-5, -5, -5, -5, -5}, {-2, -2, -2, -1, -1}},
        {"STFST%d1", {24, 24, 24, 24, 24}, {29, 29, 30, 31, 31}, {-5, -5, -5, -5, -5}, {-2, -2, -2, -1, -1}},
        {"STFST%d2", {24, 24, 24, 24, 24}, {29, 29, 30, 31, 31}, {-5, -5, -5, -5, -5}, {-2, -2, -2, -1, -1}},
        {"STFTL%d0", {26, 26, 27, 29, 30}, {30, 30, 30, 31, 31}, {-5, -5, -4, -2, -1}, {-1, -2, -1, -1, -1}},
        {"STFTR%d0", {26, 26, 27, 28, 28}, {30, 30, 30, 30, 30}, {-3, -3, -4, -3, -3}, {-2, -2, -1, -2, -2}},
        {"STFOUCH%d", {24, 24, 24, 24, 24}, {31, 31, 31, 31, 31}, {-5, -5, -5, -5, -5}, {-1, -1, -1, -1, -1}},
        {"STFEVL%d", {24, 24, 24, 24, 24}, {30, 30, 30, 30, 30}, {-5, -5, -5, -5, -5}, {-2, -2, -2, -2, -2}},
        {"STFKILL%d", {24, 24, 24, 24, 24}, {30, 30, 30, 30, 30}, {-5, -5, -5, -5, -5}, {-2, -2, -2, -2, -2}},
    };
    for (const Face &f : faces)
    {
        for (int k = 0; k < 5; k++)
        {
            char name[16];
            snprintf(name, sizeof(name), f.format, k);
            lumps.push_back(Picture(name, f.w[k], f.h[k], FACE_EDGE, 150 + k, -1, f.left[k], f.top[k]));
        }
    }
    lumps.push_back(Picture("STFGOD0", 24, 29, FACE_EDGE, 160, -1, -5, -2));
    lumps.push_back(Picture("STFDEAD0", 24, 31, FACE_EDGE, 161, -1, -5, -1));
    for (const auto &[c, w] : SmallFontWidths())
    {
        char name[16];
        snprintf(name, sizeof(name), "STCFN%03d", c);
        lumps.push_back(Picture(name, w, 7, TEXT_EDGE, TEXT_FILL, c >= '0' && c <= '9' ? c - '0' : -1));
    }
    // Item sprites as the full-screen bar's icons: offsets that put their
    // origin at the bottom middle, as sprites have them.
    struct Sprite
    {
        const char *name;
        int w, h;
    } sprites[] = {{"MEDIA0", 28, 19}, {"ARM1A0", 31, 17}, {"ARM2A0", 31, 17}, {"CLIPA0", 8, 11},
                   {"SHELA0", 18, 7},  {"CELLA0", 16, 12}, {"ROCKA0", 12, 27}};
    for (const Sprite &s : sprites)
    {
        lumps.push_back(Picture(s.name, s.w, s.h, ICON_EDGE, 74, -1, s.w / 2, s.h - 2));
    }
    return lumps;
}

// A file of the resource package, as text.
std::string PackageFile(const char *path)
{
    int error = 0;
    zip_t *zip = zip_open(kvtest::Pk3Path().c_str(), ZIP_RDONLY, &error);
    std::string text;
    if (zip == nullptr)
    {
        ADD_FAILURE() << "cannot open the package";
        return text;
    }
    zip_stat_t st;
    zip_file_t *file = zip_stat(zip, path, 0, &st) == 0 ? zip_fopen(zip, path, 0) : nullptr;
    if (file != nullptr)
    {
        text.resize(size_t(st.size));
        zip_fread(file, text.data(), st.size);
        zip_fclose(file);
    }
    zip_close(zip);
    return text;
}

// The alternative HUD laid out by the package's "KESHUD" lump.
void PackageKeshudLayout()
{
    std::vector<std::string> lines;
    const std::string text = PackageFile("all-all/keshud.txt");
    size_t at = 0;
    while (at < text.size())
    {
        const size_t end = text.find('\n', at);
        lines.push_back(text.substr(at, end == std::string::npos ? std::string::npos : end - at));
        at = end == std::string::npos ? text.size() : end + 1;
    }
    kvtest::KeshudLayout(lines);
}

void MidLevel(void);

// Every numeric setting at its default for the life of the record (the
// values before are put back afterwards).
struct ConfigDefaults
{
    ConfigDefaults()
    {
        if (defaults == nullptr)
        {
            M_InitConfig();
        }
        for (default_t *d = defaults; d && d->name; ++d)
        {
            if (d->kind == CFG_NUMBER && d->variable.i)
            {
                saved.emplace_back(d->variable.i, *d->variable.i);
                *d->variable.i = d->default_value.i;
            }
        }
    }
    ~ConfigDefaults()
    {
        for (auto it = saved.rbegin(); it != saved.rend(); ++it)
        {
            *it->first = it->second;
        }
    }
    std::vector<std::pair<int *, int>> saved;
};

// The alternative HUD laid out by the package for the life of the record,
// then by the defaults again.
struct PackageLayout
{
    PackageLayout()
    {
        PackageKeshudLayout();
    }
    ~PackageLayout()
    {
        kvtest::KeshudLayout();
    }
};

// The package's bars: 0 "Classic", then the alternative HUD, then "Full
// screen"; the settings at their defaults, without drop shadows (so that
// every pixel drawn belongs to a picture).
struct PackageWorld
{
    PackageWorld()
    {
        rng_override = 0;
        hud_menu_shadows = 0;
        minimap = 0;  // off by default; the status bar world shows it
        MidLevel();
    }
    ~PackageWorld()
    {
        // An announcement still running would hold the widgets' shared
        // announcement state past this world: let it end.
        hud_map_announce = 1;
        announce_string[0] = author_string[0] = '\0';
        for (int tic = 0; tic < 200; tic++)
        {
            ST_Ticker();
        }
        rng_override = -1;
        netgame = deathmatch = 0;
        playeringame[1] = 0;
        automapactive = automapoverlay = 0;
        gamemode = saved_mode;
        gamemission = saved_mission;
    }

    // One tic and one frame of the bar that the screen size chooses.
    void Frame(int blocks)
    {
        screenblocks = blocks;
        st_refresh_background = 1;
        ST_Ticker();
        ST_DrawStatusBar();
        screenblocks = 10;
    }

    ConfigDefaults settings;
    gamemode_t saved_mode = gamemode;
    gamemission_t saved_mission = gamemission;
    PackageLayout layout;
    kvtest::SbarWorld world{"", BaseDataPictures()};
};

void SinglePlayer(void)
{
    netgame = deathmatch = 0;
    playeringame[1] = 0;
}

void Cooperative(void)
{
    netgame = 1;
    deathmatch = 0;
    playeringame[1] = 1;
}

void Deathmatch(int frags)
{
    netgame = deathmatch = 1;
    playeringame[1] = 1;
    players[0].frags[1] = frags;
}

// A player in the middle of a level: pistol up, shotgun owned, the blue
// card and the yellow skull key, green armour.
void MidLevel(void)
{
    player_t &p = players[0];
    mobj_t *thing = p.mo;
    p = player_t{};
    p.mo = thing;
    p.playerstate = PLAYER_LIVE;
    p.pendingweapon = WP_NOCHANGE;
    p.weaponowned[WP_FIST] = p.weaponowned[WP_PISTOL] = 1;
    p.maxammo[AMMO_CLIP] = 200;
    p.maxammo[AMMO_SHELL] = 50;
    p.maxammo[AMMO_CELL] = 300;
    p.maxammo[AMMO_ROCKET] = 50;
    p.health = 100;
    p.armorpoints = 37;
    p.armortype = 1;
    p.readyweapon = WP_PISTOL;
    p.weaponowned[WP_SHOTGUN] = 1;
    p.ammo[AMMO_CLIP] = 150;
    p.ammo[AMMO_SHELL] = 8;
    p.ammo[AMMO_CELL] = 0;
    p.ammo[AMMO_ROCKET] = 2;
    p.cards[0] = 1;  // blue card
    p.cards[4] = 1;  // yellow skull key
}

// A picture of the frame, in colours chosen to tell the pictures apart
// (the test world's palette elsewhere).
void WritePng(const kvtest::SbarWorld &world, const std::string &path, int scale = 1)
{
    std::vector<uint8_t> palette = kvtest::MakePlaypal(1);
    const struct
    {
        int index;
        uint8_t r, g, b;
    } view[] = {
        {0, 0, 0, 0},         {BAR_EDGE, 150, 150, 150}, {BAR_FILL, 110, 110, 110}, {ARMS_EDGE, 200, 200, 90},
        {ARMS_FILL, 80, 80, 40}, {BIG_DIGIT, 230, 40, 30}, {BIG_PERCENT, 255, 140, 0}, {BIG_MINUS, 255, 0, 255},
        {BIG_FILL, 60, 10, 10},  {YELLOW_DIGIT, 255, 230, 0}, {GREY_DIGIT, 220, 220, 220}, {SMALL_FILL, 30, 30, 30},
        {TEXT_EDGE, 255, 255, 255}, {TEXT_FILL, 160, 160, 255}, {FACE_EDGE, 255, 200, 150},
    };
    for (const auto &v : view)
    {
        palette[3 * size_t(v.index)] = v.r;
        palette[3 * size_t(v.index) + 1] = v.g;
        palette[3 * size_t(v.index) + 2] = v.b;
    }
    kvtest::PngImage image;
    image.width = uint32_t(video.width * scale);
    image.height = uint32_t(video.height * scale);
    image.color_type = 2;
    for (int y = 0; y < video.height * scale; y++)
    {
        for (int x = 0; x < video.width * scale; x++)
        {
            const int i = world.Index(x / scale, y / scale);
            image.samples.insert(image.samples.end(), palette.begin() + 3 * i, palette.begin() + 3 * i + 3);
        }
    }
    kvtest::WriteFile(path, kvtest::MakePng(image));
}

// --- The classic layout ------------------------------------------------------------------

TEST(PackageBars, ClassicBarKeepsTheClassicPlaces)
{
    PackageWorld package;
    package.world.Screen(200);
    MidLevel();
    struct Probe
    {
        int x, y, index;
        const char *what;
    };
    auto check = [&](const std::vector<Probe> &probes, const char *game)
    {
        package.Frame(10);
        for (const Probe &p : probes)
        {
            EXPECT_EQ(package.world.Index(p.x, p.y), p.index) << game << ": " << p.what << " at " << p.x << "," << p.y;
        }
    };
    const std::vector<Probe> common = {
        {89, 171, BIG_DIGIT, "health digits end at 90"},
        {90, 171, BIG_PERCENT, "health percent sign from 90"},
        {102, 171, BIG_PERCENT, "health percent sign to 103"},
        {220, 171, BIG_DIGIT, "armour digits end at 221"},
        {221, 171, BIG_PERCENT, "armour percent sign from 221"},
        {233, 171, BIG_PERCENT, "armour percent sign to 234"},
        {5, 171, BIG_DIGIT, "three ammunition digits from 5"},
        {43, 171, BIG_DIGIT, "ammunition digits end at 44"},
        // The ammunition table: bullets, shells, rockets, cells, both
        // columns in the yellow digits.
        {302, 173, YELLOW_DIGIT, "bullets' maximum 200"},
        {306, 179, YELLOW_DIGIT, "shells' maximum 50"},
        {302, 179, BAR_FILL, "shells' maximum has two digits"},
        {306, 185, YELLOW_DIGIT, "rockets' maximum 50"},
        {302, 185, BAR_FILL, "rockets' maximum has two digits"},
        {302, 191, YELLOW_DIGIT, "cells' maximum 300"},
        {286, 185, YELLOW_DIGIT, "rockets 2"},
        {286, 191, YELLOW_DIGIT, "cells 0"},
    };
    // The arms panel's digits stand at 111, 123 and 135 (a digit's first
    // column is lit in its top row).
    const std::vector<Probe> arms = {
        {104, 168, ARMS_EDGE, "arms panel's corner"},
        {142, 199, ARMS_EDGE, "arms panel's bottom edge"},
        {110, 172, ARMS_FILL, "nothing of weapon 2 before 111"},
        {111, 172, YELLOW_DIGIT, "weapon 2 digit, owned, from 111"},
        {122, 172, ARMS_FILL, "nothing of weapon 3 before 123"},
        {123, 172, YELLOW_DIGIT, "weapon 3 digit, owned, from 123"},
        {134, 172, ARMS_FILL, "nothing of weapon 4 before 135"},
        {135, 172, GREY_DIGIT, "weapon 4 digit, not owned, from 135"},
        {111, 182, GREY_DIGIT, "weapon 5 digit from 111"},
        {135, 182, GREY_DIGIT, "weapon 7 digit from 135"},
    };
    SinglePlayer();
    std::vector<Probe> probes = common;
    probes.insert(probes.end(), arms.begin(), arms.end());
    // Beside the face (from 148) the bar's own picture, not a player's
    // colour.
    probes.insert(probes.end(), {{145, 185, BAR_FILL, "bar picture behind the face"},
                                 {175, 185, BAR_FILL, "bar picture right of the face"}});
    check(probes, "single player");

    Cooperative();
    probes = arms;
    probes.insert(probes.end(), {{145, 185, 60, "the first player's colour behind the face"},
                                 {143, 169, FACEBACK_EDGE, "face background's corner"}});
    check(probes, "cooperative");

    Deathmatch(12);
    probes = common;
    probes.insert(probes.end(), {{104, 168, BAR_EDGE, "no arms panel"},
                                 {110, 172, BAR_FILL, "no weapon digits"},
                                 {137, 171, BIG_DIGIT, "frags end at 138"},
                                 {112, 171, BIG_DIGIT, "two frag digits from 112"},
                                 {145, 185, 60, "the player's colour behind the face"}});
    check(probes, "deathmatch");
}

// --- Keys on the alternative HUD ---------------------------------------------------------

// Drawn pixels of the key row k (0 blue, 1 yellow, 2 red) of the
// alternative HUD: the box from the classic key column's left edge (236)
// 14 pixels wide and 7 high.
int KeyPixels(const kvtest::SbarWorld &world, int k)
{
    int count = 0;
    for (int y = 171 + 10 * k; y < 178 + 10 * k; y++)
    {
        for (int x = 236; x < 250; x++)
        {
            count += world.Index(x, y) != 0;
        }
    }
    return count;
}

TEST(PackageBars, AlternativeHudShowsKeysOfBothKinds)
{
    PackageWorld package;
    package.world.Screen(200);
    struct Row
    {
        const char *what;
        int cards[6]; // blue, yellow, red card, then the skulls
        bool shown[3];
    } rows[] = {
        {"no keys", {0, 0, 0, 0, 0, 0}, {false, false, false}},
        {"cards", {1, 1, 1, 0, 0, 0}, {true, true, true}},
        {"skulls", {0, 0, 0, 1, 1, 1}, {true, true, true}},
        {"blue card and skull", {1, 0, 0, 1, 0, 0}, {true, false, false}},
        {"yellow card and skull", {0, 1, 0, 0, 1, 0}, {false, true, false}},
        {"red card and skull", {0, 0, 1, 0, 0, 1}, {false, false, true}},
        {"every key", {1, 1, 1, 1, 1, 1}, {true, true, true}},
    };
    int alone = 0, both = 0;
    for (const Row &r : rows)
    {
        MidLevel();
        std::copy(std::begin(r.cards), std::end(r.cards), players[0].cards);
        std::fill(package.world.frame8.begin(), package.world.frame8.end(), 0);
        package.Frame(11);
        for (int k = 0; k < 3; k++)
        {
            const int pixels = KeyPixels(package.world, k);
            EXPECT_EQ(pixels > 0, r.shown[k]) << r.what << ", key row " << k;
            if (r.cards[k] && !r.cards[k + 3])
            {
                alone = pixels;
            }
            if (r.cards[k] && r.cards[k + 3])
            {
                both = pixels;
            }
        }
    }
    // Both keys of a colour take more room than the card alone.
    EXPECT_GT(both, alone);
}

// --- Widgets with a setting of their own ----------------------------------------------------

// The first top-level component of the widget type in the bar.
sbarelem_t *Widget(statusbar_t *bar, int type)
{
    for (int i = 0; i < array_size(bar->children); i++)
    {
        sbarelem_t *elem = &bar->children[i];
        if (elem->type == SBE_COMPONENT && elem->subtype.widget->type == type)
        {
            return elem;
        }
    }
    return nullptr;
}

TEST(PackageBars, WidgetsShowWhenTheirSettingIsOn)
{
    PackageWorld package;
    package.world.Screen(200);
    MidLevel();
    static char history[] = "\x1b" "2     MF50      TL  640 A";
    struct Row
    {
        int type;
        void (*on)(void);
        void (*off)(void);
    } rows[] = {
        {SBW_FPS_COUNTER, [] { players[0].cheats |= PLAYER_CHEAT_SHOWFPS; },
         [] { players[0].cheats &= ~PLAYER_CHEAT_SHOWFPS; }},
        {SBW_RENDER_STATS, [] { players[0].cheats |= PLAYER_CHEAT_RENDERSTATS; },
         [] { players[0].cheats &= ~PLAYER_CHEAT_RENDERSTATS; }},
        {SBW_POWERUP_TIMERS, [] { hud_power_timers = 3; }, [] { hud_power_timers = 0; }},
        {SBW_SPEEDOMETER, [] { speedometer = 1; }, [] { speedometer = 0; }},
        {SBW_COMMAND_HISTORY,
         [] {
             hud_command_history = 1;
             std::strcpy(current->text, history);
         },
         [] {
             hud_command_history = 0;
             HU_ResetCommandHistory();
         }},
    };
    players[0].powers[pw_infrared] = 1000;
    fps_mode = 3;
    for (const int blocks : {10, 12})
    {
        for (const Row &r : rows)
        {
            r.on();
            package.Frame(blocks);
            sbarelem_t *elem = Widget(statusbar, r.type);
            ASSERT_NE(elem, nullptr) << "bar " << blocks << " widget " << r.type;
            EXPECT_TRUE(elem->visible) << "bar " << blocks << " widget " << r.type;
            EXPECT_GT(elem->height, 0) << "bar " << blocks << " widget " << r.type;
            r.off();
            package.Frame(blocks);
            EXPECT_EQ(elem->height, 0) << "bar " << blocks << " widget " << r.type << " switched off";
        }
    }
    players[0].powers[pw_infrared] = 0;
}

// --- Nothing overlaps, nothing leaves the screen ----------------------------------------------

// What an element is, for the messages.
std::string Describe(const sbarelem_t *elem)
{
    char text[64];
    switch (elem->type)
    {
    case SBE_GRAPHIC: snprintf(text, sizeof(text), "graphic %s", elem->subtype.graphic->patch_name); break;
    case SBE_NUMBER:
    case SBE_PERCENT:
        snprintf(text, sizeof(text), "%s type %d param %d", elem->type == SBE_NUMBER ? "number" : "percent",
                 elem->subtype.number->type, elem->subtype.number->param);
        break;
    case SBE_COMPONENT: snprintf(text, sizeof(text), "widget %d", elem->subtype.widget->type); break;
    default: snprintf(text, sizeof(text), "element of type %d", elem->type); break;
    }
    return text + std::string(" at ") + std::to_string(elem->x) + "," + std::to_string(elem->y);
}

// Pictures that lie under the others: the bar, the arms panel and the face
// background.
bool Background(const sbarelem_t *elem)
{
    if (elem->type == SBE_FACEBACKGROUND)
    {
        return true;
    }
    if (elem->type != SBE_GRAPHIC)
    {
        return false;
    }
    const char *name = elem->subtype.graphic->patch_name;
    return !strcasecmp(name, "STBAR") || !strcasecmp(name, "STARMS");
}

// Widgets switched on, with long but ordinary texts.  Every scene has the
// defaults' message, the line being typed and the level's announcement.
void Messages(void)
{
    static char message[] = "Picked up a yellow skull key.";
    players[0].message = message;
    chat_on = 1;
    std::strcpy(chatline, "SEE YOU AT THE EXIT");
    chatline_len = int(std::strlen(chatline));
    hud_map_announce = 1;
}

// Level statistics, times, coordinates, power-ups, frame rate, speed.
void Readouts(void)
{
    player_t &p = players[0];
    p.cheats |= PLAYER_CHEAT_SHOWFPS;
    p.powers[pw_invisibility] = 2000;
    p.powers[pw_invulnerability] = 1000;
    p.powers[pw_infrared] = 4000;
    p.powers[pw_ironfeet] = 2000;
    p.killcount = 123;
    p.itemcount = 12;
    p.secretcount = 5;
    max_kill_requirement = 456;
    totalitems = 34;
    totalsecret = 10;
    p.mo->x = -(12345 << 16);
    p.mo->y = 23456 << 16;
    p.mo->z = -(1234 << 16);
    p.mo->oldx = p.mo->x - (51 << 16);
    p.mo->oldy = p.mo->y;
    p.mo->oldz = p.mo->z;
    fps_mode = 3;
    fps = 60;
    average_frametime = 16.667;
    speedometer = 2;
    hud_level_stats = hud_level_time = hud_player_coords = hud_power_timers = 3;
    leveltime = 35 * 62;
    totalleveltimes = 35 * 754;
}

// What a player watching inputs turns on: the command history, level
// statistics, times and speed.
void History(void)
{
    static char history[] = "\x1b" "2x12  MF50 SR40 TL  640 A U C2";
    player_t &p = players[0];
    p.killcount = 123;
    max_kill_requirement = 456;
    p.mo->oldx = p.mo->x - (51 << 16);
    speedometer = 2;
    hud_level_stats = hud_level_time = 3;
    leveltime = 35 * 62;
    totalleveltimes = 35 * 754;
    hud_command_history = 1;
    for (hud_cmd_item_t &item : hud_cmd_items)
    {
        std::strcpy(item.text, history);
    }
}

// The render statistics with large figures and voxels.
void RenderStats(void)
{
    players[0].cheats |= PLAYER_CHEAT_RENDERSTATS;
    rendered_vissprites = 1234;
    rendered_segs = 12345;
    rendered_visplanes = 1234;
    voxels_rendering = 1;
    rendered_voxels = 123;
}

void Everything(void)
{
    Readouts();
    History();
    RenderStats();
}

void EverythingButTheHistory(void)
{
    Readouts();
    RenderStats();
}

void HistoryAndReadouts(void)
{
    Readouts();
    History();
}

void EverythingOff(void)
{
    voxels_rendering = 0;
    speedometer = 0;
    hud_level_stats = hud_level_time = hud_power_timers = 0;
    hud_player_coords = 1;
    hud_command_history = 0;
    HU_ResetCommandHistory();
    leveltime = totalleveltimes = 0;
    chat_on = 0;
    chatline[0] = '\0';
    chatline_len = 0;
    hud_map_announce = 0;
    max_kill_requirement = totalitems = totalsecret = 0;
}

// A long level title, as map information may give one.
const char *LongTitle(void)
{
    return "MAP01: THE LONGEST TITLE OF ANY LEVEL HERE";
}

// Pop-ups that come and go over the rest: the weapon carousel and the
// announcements.  They must stay on the screen all the same.
bool PopUp(const sbarelem_t *elem)
{
    return elem->type == SBE_CAROUSEL ||
           (elem->type == SBE_COMPONENT && elem->subtype.widget->type == SBW_ANNOUNCE_LEVEL_TITLE);
}

// A rectangle of virtual pixels from the screen's left edge, ends
// excluded; empty when x1 <= x0.
struct Box
{
    int x0 = 0, y0 = 0, x1 = 0, y1 = 0;

    bool Empty() const
    {
        return x1 <= x0 || y1 <= y0;
    }
    void Add(int ax0, int ay0, int ax1, int ay1)
    {
        if (Empty())
        {
            *this = {ax0, ay0, ax1, ay1};
            return;
        }
        x0 = std::min(x0, ax0), y0 = std::min(y0, ay0), x1 = std::max(x1, ax1), y1 = std::max(y1, ay1);
    }
    bool Meets(const Box &b) const
    {
        return !Empty() && !b.Empty() && x0 < b.x1 && b.x0 < x1 && y0 < b.y1 && b.y0 < y1;
    }
    std::string Text() const
    {
        return std::to_string(x0) + ".." + std::to_string(x1 - 1) + " x " + std::to_string(y0) + ".." +
               std::to_string(y1 - 1);
    }
};

// A text widget's box: its lines where the element draws them, each as
// wide as measured and as high as the font.
Box WidgetBox(const sbarelem_t *elem, int y_origin)
{
    const sbe_widget_t *widget = elem->subtype.widget;
    Box box;
    const int h = widget->font ? widget->font->maxheight : 0;
    const int x = elem->x + ST_WideShift(elem->alignment) + video.wide_delta;
    int y = y_origin + elem->y;
    for (int i = 0; i < array_size(widget->lines); i++)
    {
        const widgetline_t &line = widget->lines[i];
        if (line.string == nullptr || line.string[0] == '\0')
        {
            continue;
        }
        const int top = (elem->alignment & SBA_VCENTER) ? y - h / 2 : (elem->alignment & SBA_BOTTOM) ? y - h : y;
        box.Add(x + line.xoffset, top, x + line.xoffset + line.width, top + h);
        y += (elem->alignment & SBA_BOTTOM) ? -(h + line.spacing) : h + line.spacing;
    }
    return box;
}

// Any other element's box: the pixels it draws by itself.
Box DrawnBox(kvtest::SbarWorld &world, sbarelem_t *elem, int y_origin)
{
    std::fill(world.frame8.begin(), world.frame8.end(), 0);
    DrawElem(0, y_origin, nullptr, nullptr, false, elem, false);
    Box box;
    for (int y = 0; y < video.height; y++)
    {
        for (int x = 0; x < video.width; x++)
        {
            if (world.frame8[size_t(y) * video.pitch + x] != 0)
            {
                box.Add(x, y, x + 1, y + 1);
            }
        }
    }
    return box;
}

// Every scene at 320 x 200 and at 466 x 200 (21:9, with the default HUD
// anchoring and with the widest): every visible element's box, from the
// widgets' measured lines and the other elements' pixels, lies on the
// screen, and no two meet (the bar's pictures under the rest and the
// pop-ups aside).  Every scene has the message, the line being typed, the
// announcement and a long level title.
TEST(PackageBars, NothingOverlapsAndNothingLeavesTheScreen)
{
    PackageWorld package;
    // The layout the start-up applies is the package's lump.
    ASSERT_GE(W_CheckNumForName("KESHUD", LUMPNS_GLOBAL), 0);
    gamemode = GAMEMODE_COMMERCIAL;
    gamemission = MISSION_VARK2;
    gameepisode = gamemap = 1;
    const frame_hooks_t saved_hooks = frame_hooks;
    frame_hooks.level_title = LongTitle;
    const int classic = 10, alternative = 11, full = 12;
    enum Games
    {
        SINGLE = 1,
        COOPERATIVE = 2,
        DEATHMATCH = 4,
        ALL_GAMES = 7
    };
    enum Maps
    {
        NO_MAP = 1,
        FULL_MAP = 2,
        OVERLAY = 4,
        ALL_MAPS = 7
    };
    // The alternative HUD's text font is 14 rows high and 8 pixels wide: ten
    // lines of command history take most of a 4:3 screen's right side, and
    // with them the full-width render statistics find no rows of their own
    // at either width; nor, at 320 pixels, do the frags of two players
    // beside them.
    struct Scene
    {
        const char *name;
        void (*on)(void);
        std::vector<int> bars;
        int maps, games;
        int narrow_games; // the games also at 320 x 200
    } scenes[] = {
        {"every widget", Everything, {classic, full}, ALL_MAPS, ALL_GAMES, ALL_GAMES},
        // The full automap shows the classic bar.
        {"every widget but the command history", EverythingButTheHistory, {alternative}, NO_MAP | OVERLAY,
         ALL_GAMES, ALL_GAMES},
        {"every widget but the render statistics", HistoryAndReadouts, {alternative}, NO_MAP | OVERLAY, ALL_GAMES,
         SINGLE | COOPERATIVE},
        {"the command history, time and statistics", [] { History(); speedometer = 0; }, {alternative},
         NO_MAP | OVERLAY, ALL_GAMES, SINGLE | COOPERATIVE},
    };
    struct Game
    {
        int kind;
        void (*start)(void);
        const char *name;
    } games[] = {{SINGLE, SinglePlayer, "single player"},
                 {COOPERATIVE, Cooperative, "cooperative"},
                 {DEATHMATCH, [] { Deathmatch(-9); }, "deathmatch"}};
    struct Map
    {
        int kind, active, overlay;
        const char *name;
    } maps[] = {{NO_MAP, 0, 0, "no automap"}, {FULL_MAP, 1, 0, "automap"}, {OVERLAY, 1, 1, "overlay automap"}};
    struct Screen
    {
        int widescreen, shift;
    } screens[] = {{0, 0}, {4, 53}, {4, 73}};

    for (const Screen &screen : screens)
    {
        package.world.Screen(200, screen.widescreen);
        for (const Scene &scene : scenes)
        {
            for (const int blocks : scene.bars)
            {
                for (const Game &g : games)
                {
                    for (const Map &m : maps)
                    {
                        if (!(scene.maps & m.kind) ||
                            !((screen.widescreen ? scene.games : scene.narrow_games) & g.kind))
                        {
                            continue;
                        }
                        const std::string where = std::string(scene.name) + ", bar " + std::to_string(blocks) +
                                                  ", " + g.name + ", " + m.name + ", " +
                                                  std::to_string(video.width) + "x200, shift " +
                                                  std::to_string(screen.shift);
                        MidLevel();
                        Messages();
                        scene.on();
                        g.start();
                        automapactive = m.active;
                        automapoverlay = m.overlay;
                        st_wide_shift = screen.shift;
                        ST_Start();
                        const int time = leveltime;
                        leveltime = 0;
                        ST_ResetTitle();
                        leveltime = time;
                        screenblocks = blocks;
                        for (int tic = 0; tic < 3; tic++)
                        {
                            ST_Ticker();
                        }
                        const int y0 = statusbar->fullscreenrender ? 0 : SCREENHEIGHT - statusbar->height;
                        std::vector<std::pair<Box, sbarelem_t *>> boxes;
                        for (int i = 0; i < array_size(statusbar->children); i++)
                        {
                            sbarelem_t *elem = &statusbar->children[i];
                            if (!elem->visible || Background(elem))
                            {
                                continue;
                            }
                            const Box box = elem->type == SBE_COMPONENT ? WidgetBox(elem, y0)
                                                                        : DrawnBox(package.world, elem, y0);
                            if (box.Empty())
                            {
                                continue;
                            }
                            EXPECT_TRUE(box.x0 >= 0 && box.y0 >= 0 && box.x1 <= video.base_width &&
                                        box.y1 <= SCREENHEIGHT)
                                << where << ": " << Describe(elem) << " leaves the screen: " << box.Text();
                            if (PopUp(elem))
                            {
                                continue;
                            }
                            for (const auto &[other, other_elem] : boxes)
                            {
                                EXPECT_FALSE(box.Meets(other)) << where << ": " << Describe(elem) << " ("
                                                               << box.Text() << ") overlaps "
                                                               << Describe(other_elem) << " (" << other.Text() << ")";
                            }
                            boxes.emplace_back(box, elem);
                        }
                        EverythingOff();
                    }
                }
            }
        }
    }
    frame_hooks = saved_hooks;
    screenblocks = 10;
    automapactive = automapoverlay = 0;
    st_wide_shift = 0;
}

// --- Golden frames ------------------------------------------------------------------------

uint64_t Hash(const kvtest::SbarWorld &world)
{
    uint64_t hash = 1469598103934665603ull;
    for (int y = 0; y < video.height; y++)
    {
        for (int x = 0; x < video.width; x++)
        {
            hash = (hash ^ uint64_t(world.Index(x, y))) * 1099511628211ull;
        }
    }
    return hash;
}

// Both keys of blue held, the yellow skull key and the red card.
void KeysOfEveryKind(void)
{
    SinglePlayer();
    const int cards[6] = {1, 0, 1, 1, 1, 0};
    std::copy(std::begin(cards), std::end(cards), players[0].cards);
}

// Single player in the middle of a level (no announcement) with the
// widgets on and the long title.
void EveryWidgetMidLevel(void (*widgets)(void))
{
    SinglePlayer();
    Messages();
    hud_map_announce = 0;
    widgets();
    frame_hooks.level_title = LongTitle;
}

void EveryWidget(void)
{
    EveryWidgetMidLevel(Everything);
}

void EveryWidgetOnTheAutomap(void)
{
    EveryWidget();
    automapactive = 1;
}

void EveryWidgetButTheRenderStatistics(void)
{
    EveryWidgetMidLevel(HistoryAndReadouts);
}

void EveryWidgetButTheHistory(void)
{
    EveryWidgetMidLevel(EverythingButTheHistory);
}

// Checked by eye (the picture of each is written when its hash differs):
// the classic bar with the arms panel and the weapon digits at 111, 123
// and 135 in single player, the bar's own picture behind the face in
// single player and the player's colour there in deathmatch, the frags in
// the arms panel's place in deathmatch, the ammunition table's rows in the
// order of their icons with both columns in the yellow digits, health and
// armour ending where the classic numbers end with the percent signs after
// them, the face in its box; the full-screen bar's icons beside their
// numbers and on the screen; the alternative HUD's keys: the blue card and
// skull side by side in the classic key column, the yellow skull and the
// red card alone; the messages and level statistics clear of everything
// else.
TEST(PackageBars, GoldenFrames)
{
    PackageWorld package;
    gamemode = GAMEMODE_COMMERCIAL;
    gamemission = MISSION_VARK2;
    gameepisode = gamemap = 1;
    const frame_hooks_t saved_hooks = frame_hooks;
    struct Row
    {
        const char *name;
        int blocks;
        void (*game)(void);
        int widescreen;
        uint64_t hash;
    } rows[] = {
        {"classic-320", 10, SinglePlayer, 0, 0xe88508f55b634836ull},
        {"classic-deathmatch-320", 10, [] { Deathmatch(12); }, 0, 0xee93ff6abc1a703cull},
        {"full-screen-320", 12, SinglePlayer, 0, 0x7ff94233bac42b2cull},
        {"alternative-keys-320", 11, KeysOfEveryKind, 0, 0xe325aee23d32df40ull},
        // 21:9, the anchored widgets 53 pixels out of the 4:3 area.
        {"classic-wide", 10, SinglePlayer, 4, 0xd7c9c524c951c1edull},
        {"classic-deathmatch-wide", 10, [] { Deathmatch(12); }, 4, 0x95b5c574a7f6dd03ull},
        {"full-screen-wide", 12, SinglePlayer, 4, 0x47bf8adbcebc818cull},
        {"alternative-keys-wide", 11, KeysOfEveryKind, 4, 0xbb6cd8668ff0b9e0ull},
        // Every widget on, as the overlap test has them.
        {"every-widget-classic-automap-320", 10, EveryWidgetOnTheAutomap, 0, 0x9236ef589d15f8dcull},
        {"every-widget-full-screen-320", 12, EveryWidget, 0, 0x13406ef5a87a4ed4ull},
        {"every-widget-but-render-statistics-alternative-320", 11, EveryWidgetButTheRenderStatistics, 0,
         0x5b8be3abc42a6a9cull},
        {"every-widget-but-command-history-alternative-320", 11, EveryWidgetButTheHistory, 0,
         0x841e0f30ed359ed0ull},
        {"every-widget-classic-automap-wide", 10, EveryWidgetOnTheAutomap, 4, 0x48bec894bdc7e557ull},
        {"every-widget-full-screen-wide", 12, EveryWidget, 4, 0xefa7dfe79bbf2b58ull},
        {"every-widget-but-render-statistics-alternative-wide", 11, EveryWidgetButTheRenderStatistics, 4,
         0x18681f1d9e7569f4ull},
        {"every-widget-but-command-history-alternative-wide", 11, EveryWidgetButTheHistory, 4,
         0xd3b1b0ae1e1ce54eull},
    };
    for (const Row &r : rows)
    {
        package.world.Screen(200, r.widescreen);
        st_wide_shift = std::min(53, video.wide_delta);
        MidLevel();
        Messages();
        chat_on = 0;
        hud_level_stats = 3;
        players[0].killcount = 7;
        max_kill_requirement = 20;
        totalitems = 9;
        r.game();
        ST_Start();
        for (int tic = 0; tic < 3; tic++)
        {
            package.Frame(r.blocks);
        }
        const uint64_t hash = Hash(package.world);
        if (hash != r.hash)
        {
            const std::string path =
                (std::filesystem::temp_directory_path() / ("kv-package-" + std::string(r.name) + ".png")).string();
            WritePng(package.world, path, 3);
            EXPECT_EQ(hash, r.hash) << r.name << " " << video.width << "x" << video.height << " hashes to 0x"
                                    << std::hex << hash << "; picture in " << path;
        }
        EverythingOff();
        automapactive = 0;
        frame_hooks = saved_hooks;
    }
    SinglePlayer();
    st_wide_shift = 0;
}

} // namespace
