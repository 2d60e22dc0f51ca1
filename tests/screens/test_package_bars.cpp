// The resource package's own bars (its status bar definition and its
// layout of the alternative HUD) drawn over pictures of the sizes and
// offsets the base data's pictures have, made in code: the classic bar
// keeps the classic places of its numbers and panels, the strip beside a
// wide bar and the view border are one flat, the alternative HUD shows
// both keys of a colour as the loaded card and skull, the widgets with a
// setting of their own show when it is on, the level's title shows on the
// automap in either mode, nothing overlaps and nothing leaves the screen
// at 320 x 200 and 466 x 200 with the widgets switched on together over
// the message lines, command history, minimap and the HUD's options, drop
// shadows counted (the coordinates and the history giving way where there
// is no room), golden frames of the three bars, the level time and command
// history over the intermission's page meeting nothing of it, a chat
// line twice the screen's width staying on the screen; and on the
// alternative HUD, the chat line and its cursor drawn beside the minimap
// with the message lines full, a line wider than the screen standing still
// while the cursor blinks, the render statistics keeping every line beside
// the blank-padded advanced coordinates, and no stacked widget the settings
// ask for cut short where it has room over the minimap, message lines, chat
// and message review; the minimap under the messages beside every
// combination of the readouts, and kept off the bar and the screen's edge
// by messages wrapped under the review.  Text takes the rows its glyphs
// ink.

#include <gtest/gtest.h>

#include <zip.h>

#include <algorithm>
#include <array>
#include <climits>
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
#include "core/z_zone.h"
#include "core/m_scope.h"
#include "frame/g_level.h"
#include "frame/m_settings.h"
#include "render/r_main.h"
#include "render/r_settings.h"
#include "screens/hu_stuff.h"
#include "screens/st_bar.h"
#include "screens/st_keshud.h"
#include "screens/st_keshudbar.h"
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
#include "support/wi_world.h"
#include "support/kept_value.h"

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
    FACE_EDGE = 146, FACEBACK_EDGE = 18, TEXT_EDGE = 255, TEXT_FILL = 254, ICON_EDGE = 73, VIEW = 100,
    INTER_EDGE = 176, INTER_FILL = 177,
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

// The base data's pictures and the intermission's at their sizes (the
// commercial game's: its first level's name), over the world's plain
// background.
std::vector<kvtest::Lump> IntermissionPictures()
{
    std::vector<kvtest::Lump> lumps = BaseDataPictures();
    const int digit_widths[10] = {15, 8, 12, 11, 13, 12, 13, 14, 12, 13};
    for (int d = 0; d < 10; d++)
    {
        lumps.push_back(Picture("WINUM" + std::to_string(d), digit_widths[d], 15, BIG_DIGIT, BIG_FILL, d));
    }
    lumps.push_back(Picture("WIMINUS", 9, 15, BIG_MINUS, BIG_FILL, 11));
    lumps.push_back(Picture("WIPCNT", 13, 15, BIG_PERCENT, BIG_FILL, 10));
    lumps.push_back(Picture("WICOLON", 5, 15, BIG_DIGIT, BIG_FILL));
    const struct
    {
        const char *name;
        int w, h;
    } labels[] = {{"WIF", 80, 15},     {"WIENTER", 96, 15}, {"WIOSTK", 50, 15}, {"WIOSTI", 55, 15},
                  {"WIOSTS", 44, 15},  {"WISCRT2", 62, 15}, {"WIFRGS", 42, 15}, {"WITIME", 48, 15},
                  {"WIPAR", 37, 15},   {"WIMSTT", 60, 15},  {"WISUCKS", 56, 15}, {"WIKILRS", 7, 49},
                  {"WIVCTMS", 54, 7},  {"CWILV00", 192, 15}};
    for (const auto &l : labels)
    {
        lumps.push_back(Picture(l.name, l.w, l.h, INTER_EDGE, INTER_FILL));
    }
    for (int p = 0; p < 4; p++)
    {
        lumps.push_back(Picture("STPB" + std::to_string(p), 35, 33, FACEBACK_EDGE, 60 + p));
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
        // What a test set for its frames, put back even when an assertion
        // ended it early.
        HU_FreeMessages();
        leveltime = 0;
        st_wide_shift = 0;
        minimap = 0;
        hud_menu_shadows = 0;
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
        {TEXT_EDGE, 255, 255, 255}, {TEXT_FILL, 160, 160, 255}, {FACE_EDGE, 255, 200, 150}, {VIEW, 60, 90, 60},
        {INTER_EDGE, 240, 200, 120}, {INTER_FILL, 120, 90, 40}, {kvtest::WI_MAP + 3, 40, 50, 70},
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

// A golden frame: the frame hashes as recorded, or its picture is written
// (three times its size) to be looked at.
void ExpectFrame(const kvtest::SbarWorld &world, const char *name, uint64_t recorded)
{
    const uint64_t hash = Hash(world);
    if (hash != recorded)
    {
        const std::string path =
            (std::filesystem::temp_directory_path() / ("kv-package-" + std::string(name) + ".png")).string();
        WritePng(world, path, 3);
        EXPECT_EQ(hash, recorded) << name << " " << video.width << "x" << video.height << " hashes to 0x"
                                  << std::hex << hash << "; picture in " << path;
    }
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

// --- The strip beside a wide bar ------------------------------------------------------------

// A reduced view on a 21:9 screen with the classic bar: the view border and
// the strip beside the bar are one flat, tiled as one (every pixel outside
// the view, its frame and the bar's picture is the flat's pixel at that
// place of the screen): the commercial game's flat there, the other
// games' flat elsewhere.  The commercial frame is also a golden frame.
TEST(PackageBars, ViewBorderAndStripBesideAWideBarAreOneFlat)
{
    PackageWorld package;
    const gamemode_t saved_mode = gamemode;
    struct Row
    {
        const char *name;
        gamemode_t mode;
        int flat_base; // the test world's flats: byte i is base + i
        uint64_t hash;
    } rows[] = {
        {"strip-and-border-commercial-wide", GAMEMODE_COMMERCIAL, 110, 0xa0e095d75882a81full},
        {"strip-and-border-registered-wide", GAMEMODE_REGISTERED, 90, 0x34da9186ff39cfbfull},
    };
    for (const Row &r : rows)
    {
        gamemode = r.mode;
        package.world.Screen(200, 4);
        // The view window of screen size 8 above a 32-row bar.
        const int rows_above = 168;
        scaledviewheight = (8 * rows_above / 10) & ~7;
        scaledviewwidth = (scaledviewheight * video.base_width / rows_above) & ~7;
        scaledviewx = (video.base_width - scaledviewwidth) / 2;
        scaledviewy = (rows_above - scaledviewheight) / 2;
        std::fill(package.world.frame8.begin(), package.world.frame8.end(), 0);
        package.Frame(8);

        int wrong = 0;
        for (int y = 0; y < SCREENHEIGHT; y++)
        {
            for (int x = 0; x < video.base_width; x++)
            {
                const bool view = x >= scaledviewx - 8 && x < scaledviewx + scaledviewwidth + 8 &&
                                  y >= scaledviewy - 8 && y < scaledviewy + scaledviewheight + 8;
                const bool bar = y >= rows_above && x >= video.wide_delta && x < video.wide_delta + 320;
                if (!view && !bar)
                {
                    wrong += package.world.Index(x, y) != ((r.flat_base + (y & 63) * 64 + (x & 63)) & 255);
                }
            }
        }
        EXPECT_EQ(wrong, 0) << r.name << ": pixels of the border or the strip that are not the flat's";
        const uint64_t hash = Hash(package.world);
        if (hash != r.hash)
        {
            const std::string path =
                (std::filesystem::temp_directory_path() / ("kv-package-" + std::string(r.name) + ".png")).string();
            WritePng(package.world, path, 3);
            EXPECT_EQ(hash, r.hash) << r.name << " hashes to 0x" << std::hex << hash << "; picture in " << path;
        }
        Z_Free(background_buffer);
        background_buffer = nullptr;
    }
    gamemode = saved_mode;
    package.world.Screen(200);
}

// --- Keys on the alternative HUD ---------------------------------------------------------

// Palette index of pixel (x, y) of a key picture k as BaseDataPictures
// makes it (cards 0-2 are 7 x 5, skulls 3-5 are 7 x 7); 0 outside it.
int KeyPicture(int k, int x, int y)
{
    const int key_fill[6] = {36, 110, 220, 36, 110, 220};
    const int w = 7, h = k < 3 ? 5 : 7;
    if (x < 0 || y < 0 || x >= w || y >= h)
    {
        return 0;
    }
    return x == 0 || y == 0 || x == w - 1 || y == h - 1 ? KEY_EDGE : key_fill[k];
}

// The alternative HUD's key row k (0 blue, 1 yellow, 2 red): the 14 x 7
// pixels from the classic key column's left edge (236), the widescreen
// shift added, as the pictures the frame shows there: a card alone, a
// skull alone (both at the single key's place, 3 pixels in), or both (the
// card from 236 and the skull from 243).
std::vector<int> KeyRow(const kvtest::SbarWorld &world, int k)
{
    std::vector<int> pixels;
    for (int y = 171 + 10 * k; y < 178 + 10 * k; y++)
    {
        for (int x = 236; x < 250; x++)
        {
            pixels.push_back(world.Index(x + st_wide_shift + video.wide_delta, y));
        }
    }
    return pixels;
}

std::vector<int> ExpectedKeyRow(bool card, bool skull, int k)
{
    std::vector<int> pixels;
    for (int y = 0; y < 7; y++)
    {
        for (int x = 0; x < 14; x++)
        {
            if (card && skull)
            {
                pixels.push_back(x < 7 ? KeyPicture(k, x, y) : KeyPicture(k + 3, x - 7, y));
            }
            else
            {
                pixels.push_back(card ? KeyPicture(k, x - 3, y) : skull ? KeyPicture(k + 3, x - 3, y) : 0);
            }
        }
    }
    return pixels;
}

// The keys held, each colour's card and skull; both of a colour show as the
// loaded card and skull side by side, where the classic bar puts them.
TEST(PackageBars, AlternativeHudShowsKeysOfBothKinds)
{
    PackageWorld package;
    struct Row
    {
        const char *what;
        int cards[6]; // blue, yellow, red card, then the skulls
    } rows[] = {
        {"no keys", {0, 0, 0, 0, 0, 0}},
        {"cards", {1, 1, 1, 0, 0, 0}},
        {"skulls", {0, 0, 0, 1, 1, 1}},
        {"blue card and skull", {1, 0, 0, 1, 0, 0}},
        {"yellow card and skull", {0, 1, 0, 0, 1, 0}},
        {"red card and skull", {0, 0, 1, 0, 0, 1}},
        {"every key", {1, 1, 1, 1, 1, 1}},
    };
    for (const int widescreen : {0, 4})
    {
        package.world.Screen(200, widescreen);
        st_wide_shift = std::min(53, video.wide_delta);
        for (const Row &r : rows)
        {
            MidLevel();
            std::copy(std::begin(r.cards), std::end(r.cards), players[0].cards);
            std::fill(package.world.frame8.begin(), package.world.frame8.end(), 0);
            package.Frame(11);
            for (int k = 0; k < 3; k++)
            {
                EXPECT_EQ(KeyRow(package.world, k), ExpectedKeyRow(r.cards[k], r.cards[k + 3], k))
                    << r.what << ", key row " << k << ", " << video.width << " wide";
            }
        }
    }
    st_wide_shift = 0;
}

// --- Widgets with a setting of their own ----------------------------------------------------

// The lines of a text widget that show.
int LinesShown(const sbarelem_t *elem)
{
    int n = 0;
    for (int i = 0; i < array_size(elem->subtype.widget->lines); i++)
    {
        const char *text = elem->subtype.widget->lines[i].string;
        n += text && text[0];
    }
    return n;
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
            sbarelem_t *elem = ST_FindWidget(statusbar, r.type);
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

// A long level title, as map information may give one.
const char *LongTitle(void)
{
    return "MAP01: THE LONGEST TITLE OF ANY LEVEL HERE";
}

// The level's title shows while the automap is up, full screen or over the
// view, on every bar (the full-screen automap always shows the classic
// bar), and not without it.
TEST(PackageBars, LevelTitleShowsOnTheAutomapInEitherMode)
{
    PackageWorld package;
    package.world.Screen(200);
    const kvtest::Kept kept_hooks{frame_hooks};
    const m_scope_end_t automap_off{[] { automapactive = automapoverlay = 0; }};
    frame_hooks.level_title = LongTitle;
    ST_ResetTitle();
    struct Map
    {
        int active, overlay;
        const char *name;
    } maps[] = {{0, 0, "no automap"}, {1, 0, "automap"}, {1, 1, "overlay automap"}};
    for (const int blocks : {10, 11, 12})
    {
        for (const Map &m : maps)
        {
            automapactive = m.active;
            automapoverlay = m.overlay;
            package.Frame(blocks);
            const sbarelem_t *title = ST_FindWidget(statusbar, SBW_LEVEL_TITLE);
            ASSERT_NE(title, nullptr) << "bar " << blocks << ", " << m.name;
            EXPECT_EQ(title->visible && LinesShown(title) == 1, m.active != 0) << "bar " << blocks << ", " << m.name;
        }
    }
}

// --- Nothing overlaps, nothing leaves the screen ----------------------------------------------

// What an element is, for the messages.
std::string Describe(const sbarelem_t *elem)
{
    if (elem == nullptr)
    {
        return "the bar's rows";
    }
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
void Message(void)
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
    hud_widget_font = 1;
    message_centered = 0;
    message_review = false;
    message_review_duration_left = 0;
    hud_msg_review_lines = 1;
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
    bool OnScreen() const
    {
        return x0 >= 0 && y0 >= 0 && x1 <= video.base_width && y1 <= SCREENHEIGHT;
    }
    std::string Text() const
    {
        return std::to_string(x0) + ".." + std::to_string(x1 - 1) + " x " + std::to_string(y0) + ".." +
               std::to_string(y1 - 1);
    }
};

// The rows a line's glyphs ink from the top of its cell (the digit
// font's pictures are taller than its letters): each picture's inked rows,
// drawn up by its top offset; empty when none is inked.
std::pair<int, int> InkedRows(const hudfont_t *font, const char *text, int alignment)
{
    int first = INT_MAX, end = INT_MIN;
    for (const unsigned char *p = reinterpret_cast<const unsigned char *>(text); *p; p++)
    {
        if (*p == 27 && p[1])
        {
            p++;
            continue;
        }
        int top, bottom;
        const patch_t *glyph = ST_Glyph(font, *p);
        if (glyph && V_PatchInkRows(glyph, &top, &bottom))
        {
            const int up = (alignment & SBA_VCENTER) ? 0 : glyph->topoffset;
            first = std::min(first, top - up);
            end = std::max(end, bottom - up);
        }
    }
    return first < end ? std::pair{first, end} : std::pair{0, 0};
}

// A text widget's boxes: its lines where the element draws them, each as
// wide as measured less the blanks at its ends (which draw nothing), over
// the rows its glyphs ink, with its drop shadow (one
// pixel right and one below) where that falls on the screen; the element at
// (x, y) of the 4:3 area (its own x and y added, not its widescreen shift).
std::vector<Box> LineBoxes(const sbarelem_t *elem, int x, int y)
{
    const sbe_widget_t *widget = elem->subtype.widget;
    std::vector<Box> boxes;
    const int h = widget->font ? widget->font->maxheight : 0;
    x += ST_WideShift(elem->alignment) + video.wide_delta;
    for (int i = 0; i < array_size(widget->lines); i++)
    {
        const widgetline_t &line = widget->lines[i];
        if (line.string == nullptr || line.string[0] == '\0')
        {
            continue;
        }
        const int top = (elem->alignment & SBA_VCENTER) ? y - h / 2 : (elem->alignment & SBA_BOTTOM) ? y - h : y;
        const st_blanks_t blanks = ST_EndBlanks(widget->font, line.string);
        const auto [first, end] = InkedRows(widget->font, line.string, elem->alignment);
        const int left = x + line.xoffset + blanks.lead;
        int right = x + line.xoffset + line.width - blanks.trail, bottom = top + end;
        if (right > left && ST_LineShadowed(widget->font, line.string))
        {
            right += right < video.base_width;
            bottom += bottom < SCREENHEIGHT;
        }
        boxes.push_back({left, top + first, right, bottom});
        y += (elem->alignment & SBA_BOTTOM) ? -(h + line.spacing) : h + line.spacing;
    }
    return boxes;
}

std::vector<Box> WidgetBoxes(const sbarelem_t *elem, int y_origin)
{
    return LineBoxes(elem, elem->x, y_origin + elem->y);
}

// The pixels an element draws by itself.
Box DrawnBox(kvtest::SbarWorld &world, sbarelem_t *elem, int y_origin)
{
    std::fill(world.frame8.begin(), world.frame8.end(), 0);
    DrawElem(0, y_origin, nullptr, nullptr, false, elem, false);
    Box box;
    const byte *pixels = world.frame8.data();
    for (int y = 0; y < video.height; y++)
    {
        const byte *row = pixels + size_t(y) * video.pitch;
        for (int x = 0; x < video.width; x++)
        {
            if (row[x] != 0)
            {
                box.Add(x, y, x + 1, y + 1);
            }
        }
    }
    return box;
}

bool HoldsText(const sbarelem_t *elem)
{
    if (elem->type == SBE_COMPONENT)
    {
        return true;
    }
    for (int i = 0; i < array_size(elem->children); i++)
    {
        if (HoldsText(&elem->children[i]))
        {
            return true;
        }
    }
    return false;
}

enum Kind
{
    PICTURE,
    TEXT,
    BAR, // a bar's own rows, which text stays above
};

// An element's boxes (a text widget's, one a line).
struct Placed
{
    std::vector<Box> boxes;
    const sbarelem_t *elem; // null for the bar
    bool popup;
    Kind kind;

    bool OnScreen() const
    {
        return std::all_of(boxes.begin(), boxes.end(), [](const Box &b) { return b.Empty() || b.OnScreen(); });
    }
    bool Meets(const Box &other) const
    {
        return std::any_of(boxes.begin(), boxes.end(), [&](const Box &b) { return b.Meets(other); });
    }
    bool Meets(const Placed &other) const
    {
        return std::any_of(other.boxes.begin(), other.boxes.end(), [&](const Box &b) { return Meets(b); });
    }
    std::string Text() const
    {
        Box all;
        for (const Box &b : boxes)
        {
            if (!b.Empty())
            {
                all.Add(b.x0, b.y0, b.x1, b.y1);
            }
        }
        return all.Text();
    }
};

// Every visible element's box on the frame of the bar in use (the bar's
// pictures under the rest aside): text widgets by their measured lines
// (the messages where the frame centres them, when it does), also in a
// column of them, the minimap by its measured window, other elements by
// their pixels (kept in `pictures`, which do not change with the text); and
// the rows of a bar that is not full-screen.
void Boxes(kvtest::SbarWorld &world, std::map<const sbarelem_t *, Box> &pictures, std::vector<Placed> &boxes)
{
    const int y0 = statusbar->fullscreenrender ? 0 : SCREENHEIGHT - statusbar->height;
    boxes.clear();
    if (!statusbar->fullscreenrender)
    {
        boxes.push_back({{{0, y0, video.base_width, SCREENHEIGHT}}, nullptr, false, BAR});
    }
    for (int i = 0; i < array_size(statusbar->children); i++)
    {
        sbarelem_t *elem = &statusbar->children[i];
        if (!elem->visible || Background(elem))
        {
            continue;
        }
        const bool popup = ST_PopUp(elem);
        if (elem->type == SBE_COMPONENT)
        {
            boxes.push_back({WidgetBoxes(elem, y0), elem, popup, TEXT});
        }
        else if (elem->type == SBE_MINIMAP)
        {
            int right = INT_MIN, bottom = INT_MIN;
            DrawElem(0, y0, &right, &bottom, true, elem, false);
            const sbe_minimap_t *map = elem->subtype.minimap;
            right += video.wide_delta;
            boxes.push_back({{{right - map->width, bottom - map->height, right, bottom}}, elem, false, PICTURE});
        }
        else if (elem->type == SBE_LIST && !elem->subtype.list->horizontal && HoldsText(elem))
        {
            // A column of text widgets: each below the one before, the
            // column aligned on its place by its measured height.
            const int alignment = elem->alignment;
            int y = y0 + elem->y - ((alignment & SBA_BOTTOM) ? elem->height : 0);
            const int x = elem->x + ST_WideShift(alignment);
            for (int c = 0; c < array_size(elem->children); c++)
            {
                sbarelem_t *child = &elem->children[c];
                ASSERT_EQ(child->type, SBE_COMPONENT);
                if (!child->visible)
                {
                    continue;
                }
                if (child == st_msg_elem && message_centered && !st_keshud)
                {
                    // Centred by the frame drawer, from the top.
                    boxes.push_back({LineBoxes(child, 160, 0), child, false, TEXT});
                }
                else
                {
                    const int saved = child->alignment;
                    child->alignment &= ~(SBA_HCENTER | SBA_RIGHT | SBA_VCENTER | SBA_BOTTOM);
                    boxes.push_back({LineBoxes(child, x + child->x, y + child->y), child, false, TEXT});
                    child->alignment = saved;
                }
                y += child->height ? child->height + elem->subtype.list->spacing : 0;
            }
        }
        else
        {
            if (!pictures.count(elem))
            {
                pictures[elem] = DrawnBox(world, elem, y0);
            }
            boxes.push_back({{pictures[elem]}, elem, popup, PICTURE});
        }
    }
}


// Settings of the HUD the options screens offer, applied to a scene: the
// line being typed and the message review besides the scene's own.
struct Settings
{
    int message_lines; // 1..8
    int history;       // lines of command history, 0 off
    int minimap;
    int chat = 1;
    int review = 0;
};

// Distinct pick-up messages, the newest last: `total` of them, of which the
// last n lines show (all of them while the message review is open); each
// wrapped when asked, three pick-ups long.
void Messages(int lines, int total, bool wrapped = false)
{
    static const char *const texts[8] = {
        "Picked up a clip.",         "Picked up a stimpack.",          "You got the shotgun!",
        "Picked up 4 shotgun shells.", "Picked up the armor.",         "Picked up a medikit.",
        "Picked up a box of rockets.", "Picked up a yellow skull key.",
    };
    static char buffers[8][100];
    HU_FreeMessages();
    hud_msg_lines = lines;
    for (int i = 0; i < total; i++)
    {
        const int k = 8 - total + i;
        if (wrapped)
        {
            snprintf(buffers[i], sizeof(buffers[i]), "%s %s %s", texts[k], texts[(k + 3) % 8], texts[(k + 5) % 8]);
        }
        else
        {
            snprintf(buffers[i], sizeof(buffers[i]), "%s", texts[k]);
        }
        players[0].message = buffers[i];
        ST_Ticker();
    }
}

void Messages(int lines)
{
    Messages(lines, lines);
}

// Where the bar in use draws an element, as the drawer places it.
st_place_t PlaceOf(const sbarelem_t *elem)
{
    st_place_t place{};
    ST_PlaceInBar(elem, &place);
    return place;
}

// Options of the HUD that change what the widgets need, each on with every
// widget: the advanced coordinates (ten lines in the bars' own font), the
// small font for the widgets, the messages centred, the message review
// open over eight messages.
enum Options
{
    ADVANCED_COORDINATES = 1,
    SMALL_FONT = 2,
    CENTRED_MESSAGES = 4,
    MESSAGE_REVIEW = 8,
    ALL_OPTIONS = 15,
    WRAPPED_MESSAGES = 16, // each message three pick-ups long
};

void ApplyOptions(int options)
{
    if (options & ADVANCED_COORDINATES)
    {
        hud_player_coords = 4;
    }
    if (options & SMALL_FONT)
    {
        hud_widget_font = 3;
    }
    message_centered = (options & CENTRED_MESSAGES) != 0;
}

// Each widget stacked on the alternative HUD that the settings ask for
// (the messages, checked whole, and the command history, which gives way
// to everything, aside) keeps every line that has room: where its stack
// would put one more line (a stack rising from its anchor moves its lines
// up by it), that line or one of those before it meets something drawn or
// leaves the screen (the minimap keeps its place: the lines fit around
// it).  Makes the widgets' lines again, so it comes after every other check
// of the frame.
void ExpectStackedLinesWhereRoom(const std::vector<Placed> &boxes, const std::string &where)
{
    for (int i = 0; i < array_size(statusbar->children); i++)
    {
        sbarelem_t *elem = &statusbar->children[i];
        if (elem->type != SBE_COMPONENT || !elem->visible || ST_PopUp(elem))
        {
            continue;
        }
        sbe_widget_t *widget = elem->subtype.widget;
        const keshud_widgetspec_t *item = KeshudWidgetItem(widget->type);
        if (widget->type == SBW_MESSAGE || widget->type == SBW_COMMAND_HISTORY || item == nullptr ||
            item->x != -1 || item->y != -1 || widget->font == nullptr)
        {
            continue;
        }
        const int kept = LinesShown(elem);
        ST_UpdateWidget(elem, &players[displayplayer]);
        UpdateLines(elem->alignment, widget);
        const int wanted = LinesShown(elem);
        if (kept >= wanted)
        {
            continue;
        }
        // The rows one more line takes: its font's, and the row of the
        // drop shadow when it is the first to cast one.
        bool shadow = false;
        int next = 0;
        for (int shown = 0; next < array_size(widget->lines); next++)
        {
            const char *text = widget->lines[next].string;
            if (text[0] != '\0' && shown++ == kept)
            {
                break;
            }
            shadow |= ST_LineShadowed(widget->font, text);
        }
        const bool next_shadow = ST_LineShadowed(widget->font, widget->lines[next].string);
        const int step = widget->font->maxheight + (next_shadow && !shadow);
        const int y = keshud.stack[item->stack - 1].vlign == -1 ? elem->y - step : elem->y;
        const std::vector<Box> more = LineBoxes(elem, elem->x, y);
        bool blocked = false;
        for (int l = 0; l <= kept && l < int(more.size()); l++)
        {
            blocked |= !more[l].OnScreen();
            for (const Placed &b : boxes)
            {
                const bool gives_way = b.elem && b.elem->type == SBE_COMPONENT &&
                                       b.elem->subtype.widget->type == SBW_COMMAND_HISTORY;
                blocked |= b.elem != elem && !b.popup && !gives_way && b.Meets(more[l]);
            }
        }
        EXPECT_TRUE(blocked) << where << ": " << Describe(elem) << " shows " << kept << " of its " << wanted
                             << " lines; one more has room";
    }
}

// The sweeps' world: the package's bars in the commercial game's first
// level, drop shadows on, every scene with a long level title; what the
// sweeps change is put back afterwards.
struct SweepWorld
{
    SweepWorld()
    {
        gamemode = GAMEMODE_COMMERCIAL;
        gamemission = MISSION_VARK2;
        gameepisode = gamemap = 1;
        hud_menu_shadows = 1;
        frame_hooks.level_title = LongTitle;
    }
    ~SweepWorld()
    {
        frame_hooks = saved_hooks;
        screenblocks = 10;
        automapactive = automapoverlay = 0;
        st_wide_shift = 0;
        minimap = 0;
        HU_FreeMessages();
    }
    PackageWorld package;
    const frame_hooks_t saved_hooks = frame_hooks;
};

// Every box lies on the screen, and no two meet (the pop-ups only stay on
// the screen; on the rows of a bar that is not full-screen only its own
// pictures).
void ExpectApartOnTheScreen(const std::vector<Placed> &boxes, const std::string &where)
{
    for (size_t i = 0; i < boxes.size(); i++)
    {
        const Placed &a = boxes[i];
        EXPECT_TRUE(a.OnScreen()) << where << ": " << Describe(a.elem) << " leaves the screen: " << a.Text();
        for (size_t j = 0; j < i && !a.popup; j++)
        {
            const Placed &b = boxes[j];
            // The bar's rows hold its own pictures.
            const bool bar = a.kind == BAR || b.kind == BAR;
            const bool checked = bar ? a.kind == TEXT || b.kind == TEXT : true;
            EXPECT_FALSE(checked && !b.popup && a.Meets(b))
                << where << ": " << Describe(a.elem) << " (" << a.Text() << ") meets " << Describe(b.elem) << " ("
                << b.Text() << ")";
        }
    }
}

// A command history cut short (of the lines asked for) had no room for one
// more line.
void ExpectHistoryWhereRoom(const std::vector<Placed> &boxes, int asked, const std::string &where)
{
    const sbarelem_t *history = ST_FindWidget(statusbar, SBW_COMMAND_HISTORY);
    const int kept = history ? LinesShown(history) : 0;
    if (!hud_command_history || !history || !history->visible || kept >= asked)
    {
        return;
    }
    const st_place_t place = PlaceOf(history);
    const sbe_widget_t *widget = history->subtype.widget;
    const int h = widget->font->maxheight;
    const int w = ST_TextWidth(widget->font, hud_cmd_items[0].text);
    const int al = place.alignment;
    const int x = place.x + ST_WideShift(al) + video.wide_delta -
                  ((al & SBA_RIGHT) ? w : (al & SBA_HCENTER) ? w / 2 : 0);
    const int top = place.y + kept * h;
    const Box next = {x, top, x + w + (x + w < video.base_width), top + h + (top + h < SCREENHEIGHT)};
    bool blocked = !next.OnScreen() || top + h > SCREENHEIGHT;
    for (const Placed &b : boxes)
    {
        blocked |= b.elem != history && !b.popup && b.Meets(next);
    }
    EXPECT_TRUE(blocked) << where << ": the command history shows " << kept << " lines; one more ("
                         << next.Text() << ") has room";
}

bool MessageOrChat(const sbarelem_t *elem)
{
    return elem && elem->type == SBE_COMPONENT &&
           (elem->subtype.widget->type == SBW_MESSAGE || elem->subtype.widget->type == SBW_CHAT);
}

// The alternative HUD's minimap, switched on, is drawn while the automap is
// off, under every line of the messages and the chat line.  Where the
// messages wrap it may find no room there (none is asked for when they do
// not): then it is not drawn, and where it would be drawn leaves the screen
// or meets the bar's pictures or the messages.
void ExpectMinimapUnderTheMessages(const std::vector<Placed> &boxes, bool room, const std::string &where)
{
    if (!minimap || automapactive)
    {
        return;
    }
    sbarelem_t *map = nullptr;
    for (int i = 0; i < array_size(statusbar->children); i++)
    {
        map = statusbar->children[i].type == SBE_MINIMAP ? &statusbar->children[i] : map;
    }
    ASSERT_NE(map, nullptr) << where;
    const auto drawn = std::find_if(boxes.begin(), boxes.end(), [&](const Placed &p) { return p.elem == map; });
    int message_bottom = 0;
    for (const Placed &p : boxes)
    {
        for (const Box &b : MessageOrChat(p.elem) ? p.boxes : std::vector<Box>{})
        {
            message_bottom = std::max(message_bottom, b.Empty() ? 0 : b.y1);
        }
    }
    if (drawn != boxes.end())
    {
        EXPECT_GE(drawn->boxes[0].y0, message_bottom)
            << where << ": the minimap " << drawn->Text() << " is not under the messages";
        return;
    }
    EXPECT_FALSE(room) << where << ": the minimap is not drawn";
    int right = INT_MIN, bottom = INT_MIN;
    DrawElem(0, 0, &right, &bottom, true, map, false);
    right += video.wide_delta;
    const Box would = {right - map->subtype.minimap->width, bottom - map->subtype.minimap->height, right, bottom};
    bool blocked = !would.OnScreen();
    for (const Placed &p : boxes)
    {
        const bool in_the_way = (p.kind == PICTURE && !p.popup) || MessageOrChat(p.elem);
        blocked |= in_the_way && p.Meets(would);
    }
    EXPECT_TRUE(blocked) << where << ": the minimap is not drawn, though it has room at " << would.Text();
}

// Every scene at 320 x 200 and at 466 x 200 (21:9, with the default HUD
// anchoring and with the widest) over the settings that change the room
// the widgets need: 1 to 8 message lines, the command history from 1 to 20
// lines, the alternative HUD's minimap on and off, and the options above.
// Drop shadows are on and count in the text's boxes.  Every visible
// element's box lies on the screen, and no two meet (the bar's pictures
// under the rest aside; the pop-ups only stay on the screen; no text on
// the rows of a bar that is not full-screen).  Where there is no room the
// command history gives way: then one more line of it would meet
// something or leave the screen.  Every scene has the announcement and a
// long level title, and all but some of the alternative HUD's the line
// being typed.  The alternative HUD is also swept over the minimap, every
// message line count, the chat line typed or not and the message review
// open or not (with the messages wrapped, over the fewer lines that hold
// them): there the minimap, when on, is drawn under the messages (where
// wrapped messages leave it room), and a stacked widget the settings ask
// for keeps every line it has room for beside it (the command history
// gives way to everything): one more line of it would meet something else
// or leave the screen.
TEST(PackageBars, NothingOverlapsAndNothingLeavesTheScreen)
{
    SweepWorld sweep_world;
    PackageWorld &package = sweep_world.package;
    // The layout the start-up applies is the package's lump.
    ASSERT_GE(W_CheckNumForName("KESHUD", LUMPNS_GLOBAL), 0);
    const int classic = 10, alternative = 11, full = 12;
    const std::vector<int> all_bars = {classic, alternative, full};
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
    // The settings: every message line count with the history at its
    // default and longest length, every history length with the fewest and
    // the most message lines, each with the minimap off and on.
    std::vector<Settings> sweep, lines_sweep;
    for (int minimap_on = 0; minimap_on <= 1; minimap_on++)
    {
        for (int lines = 1; lines <= 8; lines++)
        {
            for (int history : {10, 20})
            {
                sweep.push_back({lines, history, minimap_on});
                lines_sweep.push_back({lines, history, minimap_on});
            }
        }
        for (int history = 1; history <= 20; history++)
        {
            for (int lines : {1, 8})
            {
                sweep.push_back({lines, history, minimap_on});
            }
        }
    }
    const std::vector<Settings> corners = {{1, 10, 0}, {8, 20, 1}};
    std::vector<Settings> alternative_sweep, wrapped_sweep;
    for (int minimap_on = 0; minimap_on <= 1; minimap_on++)
    {
        for (int chat = 0; chat <= 1; chat++)
        {
            for (int lines = 1; lines <= 8; lines++)
            {
                for (int review = 0; review <= 1; review++)
                {
                    alternative_sweep.push_back({lines, 10, minimap_on, chat, review});
                }
                if (lines <= 3)
                {
                    wrapped_sweep.push_back({lines, 10, minimap_on, chat, 0});
                }
            }
        }
    }
    struct Scene
    {
        const char *name;
        void (*on)(void);
        const std::vector<Settings> *settings;
        int maps, games;
        int options = 0;
        bool alternative_only = false;
    } scenes[] = {
        {"every widget", Everything, &sweep, NO_MAP, SINGLE},
        {"the command history, time and statistics", [] { History(); speedometer = 0; }, &sweep, NO_MAP,
         SINGLE},
        {"every widget", Everything, &corners, ALL_MAPS, ALL_GAMES},
        {"every widget but the command history", EverythingButTheHistory, &corners, ALL_MAPS, ALL_GAMES},
        {"every widget but the render statistics", HistoryAndReadouts, &corners, ALL_MAPS, ALL_GAMES},
        {"every widget, advanced coordinates", Everything, &lines_sweep, NO_MAP, SINGLE, ADVANCED_COORDINATES},
        {"every widget, small font", Everything, &lines_sweep, NO_MAP, SINGLE, SMALL_FONT},
        {"every widget, centred messages", Everything, &lines_sweep, NO_MAP, SINGLE, CENTRED_MESSAGES},
        {"every widget, message review", Everything, &lines_sweep, NO_MAP, SINGLE, MESSAGE_REVIEW},
        {"every widget, every option", Everything, &lines_sweep, NO_MAP, SINGLE, ALL_OPTIONS},
        {"every widget, every option", Everything, &corners, ALL_MAPS, ALL_GAMES, ALL_OPTIONS},
        {"the readouts, advanced coordinates", Readouts, &corners, ALL_MAPS, ALL_GAMES, ADVANCED_COORDINATES},
        {"every widget", Everything, &alternative_sweep, NO_MAP, SINGLE, 0, true},
        {"every widget, advanced coordinates", Everything, &alternative_sweep, NO_MAP, SINGLE,
         ADVANCED_COORDINATES, true},
        {"every widget, wrapped messages", Everything, &wrapped_sweep, NO_MAP, SINGLE, WRAPPED_MESSAGES, true},
        {"the readouts, advanced coordinates, wrapped messages", Readouts, &wrapped_sweep, NO_MAP, SINGLE,
         ADVANCED_COORDINATES | WRAPPED_MESSAGES, true},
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
        for (const int blocks : all_bars)
        {
            // The pictures of a bar stay where they are whatever the text.
            std::map<const sbarelem_t *, Box> pictures;
            for (const Scene &scene : scenes)
            {
                for (const Game &g : games)
                {
                    for (const Map &m : maps)
                    {
                        if (!(scene.maps & m.kind) || !(scene.games & g.kind) ||
                            (scene.alternative_only && blocks != alternative))
                        {
                            continue;
                        }
                        for (const Settings &set : *scene.settings)
                        {
                            if (set.minimap && blocks != alternative)
                            {
                                continue; // the bars of the definition have no minimap
                            }
                            const bool review = (scene.options & MESSAGE_REVIEW) || set.review;
                            const bool wrapped = scene.options & WRAPPED_MESSAGES;
                            const std::string where =
                                std::string(scene.name) + ", bar " + std::to_string(blocks) + ", " + g.name + ", " +
                                m.name + ", " + std::to_string(video.width) + "x200, shift " +
                                std::to_string(screen.shift) + ", " + std::to_string(set.message_lines) +
                                " message lines, history " + std::to_string(set.history) +
                                (set.minimap ? ", minimap" : "") + (set.chat ? ", typing" : "") +
                                (set.review ? ", review" : "");
                            MidLevel();
                            scene.on();
                            ApplyOptions(scene.options);
                            hud_command_history_size = set.history;
                            minimap = set.minimap;
                            g.start();
                            automapactive = m.active;
                            automapoverlay = m.overlay;
                            st_wide_shift = screen.shift;
                            screenblocks = blocks;
                            ST_Start();
                            const int time = leveltime;
                            leveltime = 0;
                            ST_ResetTitle();
                            leveltime = time;
                            hud_msg_review_lines = review ? 8 : 1;
                            Messages(set.message_lines, review ? 8 : set.message_lines, wrapped);
                            message_review = review;
                            chat_on = set.chat;
                            std::strcpy(chatline, "SEE YOU AT THE EXIT");
                            chatline_len = int(std::strlen(chatline));
                            hud_map_announce = 1;
                            for (int tic = 0; tic < 3; tic++)
                            {
                                ST_Ticker();
                            }
                            std::vector<Placed> boxes;
                            Boxes(package.world, pictures, boxes);
                            ExpectApartOnTheScreen(boxes, where);
                            // The messages always show whole.
                            const int messages = LinesShown(ST_FindWidget(statusbar, SBW_MESSAGE));
                            if (wrapped)
                            {
                                EXPECT_GT(messages, set.message_lines) << where;
                            }
                            else
                            {
                                EXPECT_EQ(messages, review ? 8 : set.message_lines) << where;
                            }
                            ExpectHistoryWhereRoom(boxes, set.history, where);
                            if (blocks == alternative)
                            {
                                ExpectMinimapUnderTheMessages(boxes, !wrapped, where);
                                ExpectStackedLinesWhereRoom(boxes, where);
                            }
                            EverythingOff();
                        }
                    }
                }
            }
        }
    }
}

// --- The alternative HUD's minimap beside the readouts ----------------------------------------

// One frame's settings for the minimap's sweep, an index on each axis: the
// readouts (coordinates off, on or advanced; level statistics, time, speed,
// frame rate and render statistics each off or on), the message lines (1
// to 8), the message review (closed, open), the line being typed (none,
// short, twice the screen's width), the widgets' font (the digits, the
// small font) and the screen (4:3, 21:9 with the default HUD anchoring and
// with the widest).
enum MinimapAxis
{
    COORDINATES, STATISTICS, TIME, SPEED, FRAME_RATE, RENDER_STATISTICS,
    MESSAGE_LINES, REVIEW, CHAT, FONT, SCREEN, AXES
};
using Cell = std::array<int, AXES>;
constexpr Cell axis_sizes = {3, 2, 2, 2, 2, 2, 8, 2, 3, 2, 3};

// Rows that hold every pair of values of every two axes at least once,
// picked greedily (each row the best of a few candidates built around the
// first pair still missing), the same rows every run.
std::vector<Cell> PairwiseCover()
{
    // missing[a][b][va * size b + vb] for axes a < b.
    std::vector<std::vector<std::vector<bool>>> missing(AXES, std::vector<std::vector<bool>>(AXES));
    int left = 0;
    for (int a = 0; a < AXES; a++)
    {
        for (int b = a + 1; b < AXES; b++)
        {
            missing[a][b].assign(size_t(axis_sizes[a] * axis_sizes[b]), true);
            left += axis_sizes[a] * axis_sizes[b];
        }
    }
    auto gain = [&](const Cell &c) {
        int n = 0;
        for (int a = 0; a < AXES; a++)
        {
            for (int b = a + 1; b < AXES; b++)
            {
                n += missing[a][b][size_t(c[a] * axis_sizes[b] + c[b])];
            }
        }
        return n;
    };
    uint32_t seed = 12345;
    auto random = [&](int n) {
        seed = seed * 1103515245u + 12345u;
        return int((seed >> 16) % uint32_t(n));
    };
    std::vector<Cell> rows;
    while (left > 0)
    {
        int fa = 0, fb = 1, fv = 0;
        while (!missing[fa][fb][size_t(fv)])
        {
            if (++fv == int(missing[fa][fb].size()))
            {
                fv = 0;
                if (++fb == AXES)
                {
                    fb = ++fa + 1;
                }
            }
        }
        Cell best{};
        int best_gain = -1;
        for (int t = 0; t < 40; t++)
        {
            Cell c;
            for (int a = 0; a < AXES; a++)
            {
                c[a] = random(axis_sizes[a]);
            }
            c[fa] = fv / axis_sizes[fb];
            c[fb] = fv % axis_sizes[fb];
            if (const int g = gain(c); g > best_gain)
            {
                best = c, best_gain = g;
            }
        }
        for (int a = 0; a < AXES; a++)
        {
            for (int b = a + 1; b < AXES; b++)
            {
                std::vector<bool> &pairs = missing[a][b];
                const size_t at = size_t(best[a] * axis_sizes[b] + best[b]);
                left -= pairs[at] ? 1 : 0;
                pairs[at] = false;
            }
        }
        rows.push_back(best);
    }
    return rows;
}

// The cells of the sweep: every combination of the readouts at the
// extremes of the other axes (one and eight message lines, the review
// closed and open, no line typed and the longest, both fonts, 4:3 and the
// widest screen), and a pairwise cover of all the axes.
std::vector<Cell> MinimapCells()
{
    std::vector<Cell> cells;
    for (int r = 0; r < 3 * 32; r++)
    {
        for (int e = 0; e < 32; e++)
        {
            const Cell c = {r % 3,          r / 3 % 2,      r / 6 % 2,          r / 12 % 2,        r / 24 % 2,
                            r / 48 % 2,     e % 2 ? 7 : 0,  e / 2 % 2,          e / 4 % 2 ? 2 : 0, e / 8 % 2,
                            e / 16 % 2 ? 2 : 0};
            cells.push_back(c);
        }
    }
    const std::vector<Cell> pairs = PairwiseCover();
    cells.insert(cells.end(), pairs.begin(), pairs.end());
    // Grouped by screen, which each frame's pictures depend on.
    std::stable_sort(cells.begin(), cells.end(), [](const Cell &a, const Cell &b) { return a[SCREEN] < b[SCREEN]; });
    return cells;
}

// A line to type that is twice the screen's width.
std::string TwiceTheScreen(void)
{
    std::string text;
    while (ST_TextWidth(stcfnt, text.c_str()) < 2 * video.base_width)
    {
        text += "WWWW ";
    }
    text.pop_back();
    return text;
}

// The widgets of a cell switched on, the power-up timers and a command
// history of ten lines beside them, the messages shown and the line typed.
void MinimapScene(const Cell &c, const std::string &long_chat)
{
    MidLevel();
    Everything();
    hud_player_coords = c[COORDINATES] == 0 ? 0 : c[COORDINATES] == 1 ? 3 : 4;
    hud_level_stats = c[STATISTICS] ? 3 : 0;
    hud_level_time = c[TIME] ? 3 : 0;
    speedometer = c[SPEED] ? 2 : 0;
    player_t &p = players[0];
    p.cheats = (p.cheats & ~(PLAYER_CHEAT_SHOWFPS | PLAYER_CHEAT_RENDERSTATS)) |
               (c[FRAME_RATE] ? PLAYER_CHEAT_SHOWFPS : 0) | (c[RENDER_STATISTICS] ? PLAYER_CHEAT_RENDERSTATS : 0);
    hud_widget_font = c[FONT] ? 3 : 1;
    hud_command_history_size = 10;
    minimap = 1;
    SinglePlayer();
    automapactive = automapoverlay = 0;
    screenblocks = 11;
    ST_Start();
    const int time = leveltime;
    leveltime = 0;
    ST_ResetTitle();
    leveltime = time;
    const int lines = c[MESSAGE_LINES] + 1;
    hud_msg_review_lines = c[REVIEW] ? 8 : 1;
    Messages(lines, c[REVIEW] ? 8 : lines);
    message_review = c[REVIEW] != 0;
    chat_on = c[CHAT] != 0;
    std::snprintf(chatline, sizeof(chatline), "%s", c[CHAT] == 2 ? long_chat.c_str() : "SEE YOU AT THE EXIT");
    chatline_len = chat_on ? int(std::strlen(chatline)) : 0;
    hud_map_announce = 1;
    for (int tic = 0; tic < 3; tic++)
    {
        ST_Ticker();
    }
}

std::string Where(const Cell &c)
{
    static const char *const coordinates[3] = {"no coordinates", "coordinates", "advanced coordinates"};
    static const char *const chat[3] = {"nothing typed", "a short line typed", "a long line typed"};
    std::string where = std::to_string(video.width) + "x200, shift " + std::to_string(st_wide_shift) + ", " +
                        coordinates[c[COORDINATES]];
    const char *const names[] = {"statistics", "time", "speed", "frame rate", "render statistics"};
    for (int a = STATISTICS; a <= RENDER_STATISTICS; a++)
    {
        where += c[a] ? std::string(", ") + names[a - STATISTICS] : "";
    }
    return where + ", " + std::to_string(c[MESSAGE_LINES] + 1) + " message lines" + (c[REVIEW] ? ", review" : "") +
           ", " + chat[c[CHAT]] + (c[FONT] ? ", small font" : ", digits");
}

// The alternative HUD's minimap keeps its place under the messages beside
// every combination of the readouts, over the message lines, the message
// review, the line being typed, both fonts and the screen's shape (the
// cells of MinimapCells): it is drawn (the automap is off) under every line
// of the messages and the chat line, every box lies on the screen and no
// two meet, the messages show whole, and a readout or the command history
// cut short had no room for one more line (the minimap's room is not
// theirs).  Drop shadows are on and count in the text's boxes.
TEST(PackageBars, MinimapKeepsItsPlaceBesideEveryReadout)
{
    SweepWorld sweep_world;
    PackageWorld &package = sweep_world.package;
    const int screens[3][2] = {{0, 0}, {4, 53}, {4, 73}};
    int screen = -1;
    std::string long_chat;
    std::map<const sbarelem_t *, Box> pictures;
    for (const Cell &c : MinimapCells())
    {
        if (c[SCREEN] != screen)
        {
            screen = c[SCREEN];
            package.world.Screen(200, screens[screen][0]);
            st_wide_shift = screens[screen][1];
            long_chat = TwiceTheScreen();
            pictures.clear();
        }
        MinimapScene(c, long_chat);
        const std::string where = Where(c);
        std::vector<Placed> boxes;
        Boxes(package.world, pictures, boxes);
        ExpectApartOnTheScreen(boxes, where);
        EXPECT_EQ(LinesShown(ST_FindWidget(statusbar, SBW_MESSAGE)), c[REVIEW] ? 8 : c[MESSAGE_LINES] + 1) << where;
        ExpectMinimapUnderTheMessages(boxes, true, where);
        ExpectHistoryWhereRoom(boxes, 10, where);
        ExpectStackedLinesWhereRoom(boxes, where);
        EverythingOff();
        if (HasFailure())
        {
            break; // one cell's failures tell enough
        }
    }
}

// Eight message lines with the message review open over six received chat
// lines of 113 characters, each wrapped on several lines: the messages
// show whole, the minimap is not pushed onto the bar or off the screen
// (where it has no room under them it is not drawn), and nothing meets,
// whatever is typed, in either font, at 4:3 and 21:9.
TEST(PackageBars, WrappedMessagesUnderTheReviewKeepTheMinimapOffTheBar)
{
    SweepWorld sweep_world;
    PackageWorld &package = sweep_world.package;
    const int screens[3][2] = {{0, 0}, {4, 53}, {4, 73}};
    for (const auto &screen : screens)
    {
        package.world.Screen(200, screen[0]);
        st_wide_shift = screen[1];
        const std::string long_chat = TwiceTheScreen();
        std::map<const sbarelem_t *, Box> pictures;
        for (int font = 0; font < 2; font++)
        {
            for (int chat = 0; chat < 3; chat++)
            {
                // Eight lines, the review open: two pick-ups, then the chat.
                Cell c{};
                c[MESSAGE_LINES] = 7;
                c[CHAT] = chat;
                c[FONT] = font;
                MinimapScene(c, long_chat);
                hud_msg_review_lines = 8;
                Messages(8, 2);
                auto glyphs_of = [](const std::string &text) {
                    return size_t(std::count_if(text.begin(), text.end(), [](char ch) { return ch != ' '; }));
                };
                size_t glyphs = glyphs_of("Picked up a box of rockets.") + glyphs_of("Picked up a yellow skull key.");
                for (int k = 0; k < 6; k++)
                {
                    std::string text = "Indigo: ";
                    for (int w = 0; text.size() < 113; w++)
                    {
                        text += std::string(w ? " " : "") + "MEET" + char('A' + k) + char('A' + w % 26);
                    }
                    text.resize(113);
                    glyphs += glyphs_of(text);
                    std::snprintf(message_string, sizeof(message_string), "%s", text.c_str());
                    ST_Ticker();
                }
                message_review = true;
                for (int tic = 0; tic < 3; tic++)
                {
                    ST_Ticker();
                }
                const std::string where = Where(c) + ", six wrapped chat messages";
                const sbarelem_t *messages = ST_FindWidget(statusbar, SBW_MESSAGE);
                size_t shown = 0;
                for (int i = 0; i < array_size(messages->subtype.widget->lines); i++)
                {
                    shown += glyphs_of(messages->subtype.widget->lines[i].string);
                }
                EXPECT_GT(LinesShown(messages), 8) << where << ": the chat messages do not wrap";
                EXPECT_EQ(shown, glyphs) << where << ": the messages do not show whole";
                std::vector<Placed> boxes;
                Boxes(package.world, pictures, boxes);
                ExpectApartOnTheScreen(boxes, where);
                ExpectMinimapUnderTheMessages(boxes, false, where);
                ExpectStackedLinesWhereRoom(boxes, where);
                EverythingOff();
            }
        }
    }
}

// --- Golden frames ------------------------------------------------------------------------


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
    Message();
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

// The automap over the view, with the level's title.
void Overlay(void)
{
    SinglePlayer();
    automapactive = automapoverlay = 1;
    frame_hooks.level_title = LongTitle;
}

// Every widget with the most lines the settings give: eight message lines
// (filled by the frame's row) and twenty lines of command history.  (The
// minimap's picture follows the automap's state that other tests leave, so
// its place is checked by the overlap test alone.)
void MostLines(void)
{
    EveryWidget();
    hud_command_history_size = 20;
}

// The advanced coordinates of a player on the move, turned part of a step,
// at a position with fractions.
void AdvancedCoordinates(void)
{
    SinglePlayer();
    hud_player_coords = 4;
    mobj_t *mo = players[0].mo;
    mo->x = -(1234 << 16) - 32768;
    mo->y = (2345 << 16) + 12345;
    mo->z = 41 << 16;
    mo->angle = 0x4a3b0000u;
    mo->momx = 20 << 16;
    mo->momy = -(3 << 16);
    mo->oldx = mo->x - (17 << 16);
    mo->oldy = mo->y + (5 << 16);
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
// else; the level's title under the message on the automap over the view
// (at the top left on the bars of the definition, at the top right on the
// alternative HUD); with eight message lines and twenty lines of history,
// the history cut above what lies below it and, on the alternative HUD,
// the readouts that find no room showing the lines that fit; on the bars
// of the definition the coordinates at the top of the right-hand column,
// above the frame rate, and the advanced coordinates' twelve lines
// right-aligned there, rising from the bar (or the keys) clear of the
// message and the counts.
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
        int message_lines = 0; // more than the one message of every row
        int view = 0;          // the colour the frame starts with
    } rows[] = {
        {"classic-320", 10, SinglePlayer, 0, 0xb757927af590f936ull},
        {"classic-deathmatch-320", 10, [] { Deathmatch(12); }, 0, 0x5dd2e37bd176ad3cull},
        {"full-screen-320", 12, SinglePlayer, 0, 0x33c2ab09b1496098ull},
        {"alternative-keys-320", 11, KeysOfEveryKind, 0, 0x2c29e57ec3c88c8aull},
        // 21:9, the anchored widgets 53 pixels out of the 4:3 area.
        {"classic-wide", 10, SinglePlayer, 4, 0x8b04075d4bb252e5ull},
        {"classic-deathmatch-wide", 10, [] { Deathmatch(12); }, 4, 0x9005a802ff52443ull},
        {"full-screen-wide", 12, SinglePlayer, 4, 0xf373453a72dddb40ull},
        {"alternative-keys-wide", 11, KeysOfEveryKind, 4, 0x1d6b9ad66b30742aull},
        // Every widget on, as the overlap test has them.
        {"every-widget-classic-automap-320", 10, EveryWidgetOnTheAutomap, 0, 0x5352621747f0dc24ull},
        {"every-widget-full-screen-320", 12, EveryWidget, 0, 0xa2f0fba3c4ec4f98ull},
        {"every-widget-but-render-statistics-alternative-320", 11, EveryWidgetButTheRenderStatistics, 0,
         0x294f3f76f93bc354ull},
        {"every-widget-but-command-history-alternative-320", 11, EveryWidgetButTheHistory, 0,
         0xd71aaf40c9ec83c4ull},
        {"every-widget-classic-automap-wide", 10, EveryWidgetOnTheAutomap, 4, 0x1a48eccd48284d47ull},
        {"every-widget-full-screen-wide", 12, EveryWidget, 4, 0xdc03d409e0dd079cull},
        {"every-widget-but-render-statistics-alternative-wide", 11, EveryWidgetButTheRenderStatistics, 4,
         0x8482b45b6c1283acull},
        {"every-widget-but-command-history-alternative-wide", 11, EveryWidgetButTheHistory, 4,
         0x90bd3ab8f602215aull},
        // The level's title on the automap over the view, on each bar.
        {"overlay-title-classic-320", 10, Overlay, 0, 0x24dfd4cae3fd6372ull},
        {"overlay-title-alternative-320", 11, Overlay, 0, 0x648713c43a0ddb33ull},
        {"overlay-title-full-screen-320", 12, Overlay, 0, 0x54651c6f032cb46cull},
        // What gives way where the widgets want more rows than there are.
        {"most-lines-classic-320", 10, MostLines, 0, 0x4901cdd3a5c9d597ull, 8, VIEW},
        {"most-lines-alternative-320", 11, MostLines, 0, 0xbe050d85f5e9607full, 8, VIEW},
        {"most-lines-full-screen-320", 12, MostLines, 0, 0x1ce629ab60fc1963ull, 8, VIEW},
        {"most-lines-alternative-wide", 11, MostLines, 4, 0xd47b7f6a38419719ull, 8, VIEW},
        // The advanced coordinates on the bars of the definition.
        {"advanced-coordinates-classic-320", 10, AdvancedCoordinates, 0, 0xf43f7a72a6874a42ull},
        {"advanced-coordinates-full-screen-320", 12, AdvancedCoordinates, 0, 0xf62353a04b667d58ull},
        {"advanced-coordinates-classic-wide", 10, AdvancedCoordinates, 4, 0xb9944621da55db25ull},
        {"advanced-coordinates-full-screen-wide", 12, AdvancedCoordinates, 4, 0x99d8704eeb335c7cull},
    };
    for (const Row &r : rows)
    {
        package.world.Screen(200, r.widescreen);
        st_wide_shift = std::min(53, video.wide_delta);
        MidLevel();
        Message();
        chat_on = 0;
        hud_level_stats = 3;
        players[0].killcount = 7;
        max_kill_requirement = 20;
        totalitems = 9;
        r.game();
        ST_Start();
        if (r.message_lines)
        {
            Messages(r.message_lines);
        }
        for (int tic = 0; tic < 3; tic++)
        {
            std::fill(package.world.frame8.begin(), package.world.frame8.end(), r.view);
            package.Frame(r.blocks);
        }
        ExpectFrame(package.world, r.name, r.hash);
        EverythingOff();
        automapactive = automapoverlay = 0;
        hud_command_history_size = 10;
        HU_FreeMessages();
        frame_hooks = saved_hooks;
    }
    SinglePlayer();
    st_wide_shift = 0;
}

// --- The intermission ------------------------------------------------------------------------

// The package's bars over the intermission's pictures at the base data's
// sizes.
struct PackageIntermission
{
    PackageIntermission()
    {
        minimap = 0;
        MidLevel();
    }
    ~PackageIntermission()
    {
        EverythingOff();
        screenblocks = 10;
        st_wide_shift = 0;
    }
    ConfigDefaults settings;
    PackageLayout layout;
    kvtest::IntermissionWorld world{IntermissionPictures(), true, {}, ""};
};

// The level time and twenty lines of command history over the statistics
// page, as each bar left them, at 320 and 466 wide: each draws over the
// background alone, the two share no pixel, the time stands in the corner
// and the history shows the lines it keeps whole where they meet nothing.
// Golden frames, looked at as pictures: the time in the top-left corner
// clear of the level's name; the history on the left (the bars of the
// definition) or the right (the alternative HUD) in the rows between the
// counts and the times.
TEST(PackageBars, IntermissionTimeAndHistoryMeetNothing)
{
    PackageIntermission package;
    gamemode = GAMEMODE_COMMERCIAL;
    gamemission = MISSION_VARK2;
    struct Row
    {
        const char *name;
        int blocks, widescreen;
        uint64_t hash;
    } rows[] = {
        {"intermission-classic-320", 10, 0, 0x74a5dc512d476b99ull},      {"intermission-alternative-320", 11, 0, 0x0f6e49471766f427ull},
        {"intermission-full-screen-320", 12, 0, 0x74a5dc512d476b99ull},  {"intermission-classic-wide", 10, 4, 0x0c12c0987421267cull},
        {"intermission-alternative-wide", 11, 4, 0xe7008b26653e4b8dull}, {"intermission-full-screen-wide", 12, 4, 0x0c12c0987421267cull},
    };
    for (const Row &r : rows)
    {
        SCOPED_TRACE(r.name);
        package.world.Screen(200, r.widescreen);
        st_wide_shift = std::min(53, video.wide_delta);
        MidLevel();
        History();
        hud_command_history_size = 20;
        screenblocks = r.blocks;
        ST_Start();
        for (int tic = 0; tic < 3; tic++)
        {
            ST_Ticker();
        }
        package.world.Accelerate();
        EXPECT_EQ(package.world.WidgetsProblem({kvtest::WI_MAP + 3, v_darkest_color}), "");
        std::fill(package.world.frame8.begin(), package.world.frame8.end(), 0);
        WI_DrawIntermission();
        ExpectFrame(package.world, r.name, r.hash);
        EverythingOff();
    }
}

// --- Chat ----------------------------------------------------------------------------------

// A line twice the screen's width, typed on each bar at 320 and 466 wide:
// while it is typed the chat line shows its end and the cursor, on the
// screen; sent, the message shows it whole, on as many lines as it takes,
// each on the screen, and the alternative HUD's minimap below them all.
TEST(PackageBars, LongChatLineStaysOnTheScreen)
{
    PackageWorld package;
    minimap = 1;
    for (const int widescreen : {0, 4})
    {
        package.world.Screen(200, widescreen);
        st_wide_shift = std::min(53, video.wide_delta);
        std::string text;
        while (ST_TextWidth(stcfnt, text.c_str()) < 2 * video.base_width)
        {
            text += "WWWW ";
        }
        text.pop_back();
        ASSERT_LE(text.size(), 119u);
        for (const int blocks : {10, 11, 12})
        {
            SCOPED_TRACE("bar " + std::to_string(blocks) + ", " + std::to_string(video.width) + " wide");
            SinglePlayer();
            HU_FreeMessages();
            screenblocks = blocks;
            ST_Start();
            chat_on = 1;
            std::strcpy(chatline, text.c_str());
            chatline_len = int(text.size());
            leveltime = 16; // the cursor shows
            package.Frame(blocks);

            // Inside a line's box on the screen (from the screen's left edge).
            auto on_screen = [](const sbarelem_t *elem, const widgetline_t &line) {
                const st_place_t place = PlaceOf(elem);
                const int left = place.x + ST_WideShift(place.alignment) + video.wide_delta + line.xoffset;
                return left >= 0 && left + line.width <= video.base_width;
            };
            const sbarelem_t *chat = ST_FindWidget(statusbar, SBW_CHAT);
            ASSERT_NE(chat, nullptr);
            const sbe_widget_t *typed = chat->subtype.widget;
            ASSERT_EQ(array_size(typed->lines), 1);
            const std::string shown = typed->lines[0].string;
            EXPECT_EQ(shown.back(), '_');
            EXPECT_EQ(shown.substr(0, shown.size() - 1), text.substr(text.size() - (shown.size() - 1)))
                << "not the end of the line";
            EXPECT_TRUE(on_screen(chat, typed->lines[0])) << shown;

            // Sent: the local echo goes to the messages.
            std::snprintf(message_string, sizeof(message_string), "%s", chatline);
            chat_on = 0;
            chatline[0] = '\0';
            chatline_len = 0;
            package.Frame(blocks);
            const sbarelem_t *messages = ST_FindWidget(statusbar, SBW_MESSAGE);
            const sbe_widget_t *widget = messages->subtype.widget;
            std::string whole;
            for (int i = 0; i < array_size(widget->lines); i++)
            {
                EXPECT_TRUE(on_screen(messages, widget->lines[i])) << widget->lines[i].string;
                whole += std::string(i ? " " : "") + widget->lines[i].string;
            }
            EXPECT_GT(array_size(widget->lines), 1);
            EXPECT_EQ(whole, text);

            // The alternative HUD's minimap, under the messages, clears
            // every line they take.
            std::map<const sbarelem_t *, Box> pictures;
            std::vector<Placed> placed;
            Boxes(package.world, pictures, placed);
            const auto map = std::find_if(placed.begin(), placed.end(), [](const Placed &p) {
                return p.elem && p.elem->type == SBE_MINIMAP;
            });
            ASSERT_EQ(map != placed.end(), blocks == 11);
            for (const Placed &p : placed)
            {
                EXPECT_FALSE(map != placed.end() && p.elem == messages && map->Meets(p))
                    << "the minimap " << map->Text() << " meets the messages " << p.Text();
            }
        }
    }
    HU_FreeMessages();
    leveltime = 0;
    st_wide_shift = 0;
    minimap = 0;
}

// --- The alternative HUD's text beside the minimap -------------------------------------------

// The box of the pixels that differ between two frames (empty when none).
Box Difference(const std::vector<byte> &a, const std::vector<byte> &b)
{
    Box box;
    for (int y = 0; y < video.height; y++)
    {
        for (int x = 0; x < video.width; x++)
        {
            const size_t at = size_t(y) * video.pitch + x;
            if (a[at] != b[at])
            {
                box.Add(x, y, x + 1, y + 1);
            }
        }
    }
    return box;
}

// Frames of the alternative HUD on a cleared screen, the widgets placed at
// the first tic and fitted to their places at the next; gives the last one's
// pixels.
std::vector<byte> AlternativeFrame(PackageWorld &package)
{
    for (int tic = 0; tic < 2; tic++)
    {
        std::fill(package.world.frame8.begin(), package.world.frame8.end(), 0);
        package.Frame(11);
    }
    return package.world.frame8;
}

void Type(const std::string &text)
{
    chat_on = 1;
    std::snprintf(chatline, sizeof(chatline), "%s", text.c_str());
    chatline_len = int(std::strlen(chatline));
}

// The chat line typed on the alternative HUD with drop shadows on (each
// block of text then takes the row of its shadow) and the minimap on, the
// message lines full, at 320 and 466 wide, drawn with the cursor shown and
// hidden and without the chat: the line is drawn (the frames with and
// without it differ on its row), the cursor blinks at its end and nothing
// else of the frame moves with it (a line wider than the screen keeps its
// first shown character), the minimap shows and meets no line.
struct ChatCase
{
    int message_lines;
    std::string text;
};

void ExpectChatLineAndCursor(PackageWorld &package, const ChatCase &c)
{
    const std::string where = std::to_string(video.width) + " wide, " + std::to_string(c.message_lines) +
                              " message lines, " + std::to_string(c.text.size()) + " characters";
    SinglePlayer();
    HU_FreeMessages();
    screenblocks = 11;
    ST_Start();
    Messages(c.message_lines);
    Type(c.text);
    leveltime = 16; // the cursor shows
    const std::vector<byte> cursor = AlternativeFrame(package);
    const sbarelem_t *chat = ST_FindWidget(statusbar, SBW_CHAT);
    ASSERT_NE(chat, nullptr) << where;
    ASSERT_EQ(LinesShown(chat), 1) << where << ": the chat line is not drawn";
    const std::string shown = chat->subtype.widget->lines[0].string;
    const Box line = WidgetBoxes(chat, 0)[0];
    EXPECT_EQ(LinesShown(ST_FindWidget(statusbar, SBW_MESSAGE)), c.message_lines) << where;

    std::map<const sbarelem_t *, Box> pictures;
    std::vector<Placed> placed;
    Boxes(package.world, pictures, placed);
    const auto map = std::find_if(placed.begin(), placed.end(),
                                  [](const Placed &p) { return p.elem && p.elem->type == SBE_MINIMAP; });
    ASSERT_TRUE(map != placed.end()) << where << ": the minimap is not drawn";
    for (const Placed &p : placed)
    {
        EXPECT_FALSE(p.kind == TEXT && map->Meets(p))
            << where << ": the minimap " << map->Text() << " meets " << Describe(p.elem) << " " << p.Text();
    }

    leveltime = 0; // the cursor is a blank
    const std::vector<byte> blank = AlternativeFrame(package);
    const std::string shown_blank = chat->subtype.widget->lines[0].string;
    EXPECT_EQ(shown_blank.substr(0, shown_blank.size() - 1), shown.substr(0, shown.size() - 1))
        << where << ": the line moves with the cursor";
    chat_on = 0;
    const std::vector<byte> without = AlternativeFrame(package);

    // The line's pixels: on its row, up to its end.
    const Box drawn = Difference(cursor, without);
    EXPECT_FALSE(drawn.Empty()) << where << ": nothing of the chat line is drawn";
    EXPECT_TRUE(drawn.y0 >= line.y0 && drawn.y1 <= line.y1 && drawn.x0 >= line.x0 && drawn.x1 <= line.x1)
        << where << ": the chat line draws " << drawn.Text() << ", its box is " << line.Text();
    // The cursor's cell, after the text before it, with its shadow.
    const hudfont_t *font = chat->subtype.widget->font;
    const int cell = line.x0 - ST_EndBlanks(font, shown.c_str()).lead +
                     ST_TextWidth(font, shown.substr(0, shown.size() - 1).c_str());
    const Box blink = Difference(cursor, blank);
    EXPECT_FALSE(blink.Empty()) << where << ": the cursor is not drawn";
    EXPECT_TRUE(blink.x0 >= cell && blink.x1 <= cell + ST_TextWidth(font, "_") + 1 && blink.y0 >= line.y0 &&
                blink.y1 <= line.y1)
        << where << ": the blink changes " << blink.Text() << ", the cursor's cell starts at " << cell;
    EverythingOff();
}

TEST(PackageBars, ChatLineAndCursorShowBesideTheMinimapWithTheMessageLinesFull)
{
    PackageWorld package;
    hud_menu_shadows = 1;
    minimap = 1;
    for (const int widescreen : {0, 4})
    {
        package.world.Screen(200, widescreen);
        st_wide_shift = std::min(53, video.wide_delta);
        for (const int lines : {2, 3, 8})
        {
            ExpectChatLineAndCursor(package, {lines, "SEE YOU AT THE EXIT"});
        }
    }
}

// A chat line wider than the screen, in the proportional console font,
// whose cursor characters differ in width: the first character shown stays
// the same whether the cursor shows or not.
TEST(PackageBars, LongChatLineStandsStillWhileTheCursorBlinks)
{
    PackageWorld package;
    hud_menu_shadows = 1;
    minimap = 1;
    for (const int widescreen : {0, 4})
    {
        package.world.Screen(200, widescreen);
        st_wide_shift = std::min(53, video.wide_delta);
        ASSERT_NE(ST_TextWidth(stcfnt, "_"), ST_TextWidth(stcfnt, " "));
        // Lines ending at every character of a word wider than the cursor.
        for (const char *end : {"", "W", "WW", "WWI", "WWII"})
        {
            std::string text;
            while (ST_TextWidth(stcfnt, text.c_str()) < video.base_width + 40)
            {
                text += "WIDE ";
            }
            ASSERT_LE(text.size() + 4, 119u);
            ExpectChatLineAndCursor(package, {2, text + end});
        }
    }
}

// The advanced coordinates' lines are padded with blanks to one length,
// and blanks draw nothing: the render statistics in their own stack beside
// the coordinates' column keep every line, each drawn on its row, at 320
// and 466 wide; the coordinates keep theirs too.
TEST(PackageBars, RenderStatisticsKeepTheirLinesBesideAdvancedCoordinates)
{
    PackageWorld package;
    hud_menu_shadows = 1;
    for (const int widescreen : {0, 4})
    {
        package.world.Screen(200, widescreen);
        st_wide_shift = std::min(53, video.wide_delta);
        SCOPED_TRACE(std::to_string(video.width) + " wide");
        AdvancedCoordinates();
        RenderStats();
        ST_Start();
        const std::vector<byte> with = AlternativeFrame(package);
        sbarelem_t *rate = ST_FindWidget(statusbar, SBW_RENDER_STATS);
        sbarelem_t *coordinates = ST_FindWidget(statusbar, SBW_COORDINATES);
        ASSERT_TRUE(rate && coordinates);
        const int rate_shown = LinesShown(rate), coordinates_shown = LinesShown(coordinates);
        const std::vector<Box> rows = WidgetBoxes(rate, 0);
        // What they ask for: their lines made again.
        ST_UpdateWidget(rate, &players[0]);
        ST_UpdateWidget(coordinates, &players[0]);
        EXPECT_GE(rate_shown, 3);
        EXPECT_EQ(rate_shown, LinesShown(rate));
        EXPECT_EQ(coordinates_shown, LinesShown(coordinates));

        players[0].cheats &= ~PLAYER_CHEAT_RENDERSTATS;
        const std::vector<byte> without = AlternativeFrame(package);
        for (const Box &row : rows)
        {
            std::vector<byte> a = with, b = without;
            for (int y = 0; y < video.height; y++)
            {
                for (int x = 0; x < video.width; x++)
                {
                    if (!(x >= row.x0 && x < row.x1 && y >= row.y0 && y < row.y1))
                    {
                        a[size_t(y) * video.pitch + x] = b[size_t(y) * video.pitch + x] = 0;
                    }
                }
            }
            EXPECT_FALSE(Difference(a, b).Empty()) << "nothing drawn in the render statistics' row " << row.Text();
        }
        EverythingOff();
    }
}

} // namespace
