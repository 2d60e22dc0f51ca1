// Drawing of the intermission: the picture set and its release, the
// background (episode map or darkened view), the built-in background
// animations of the first three episodes, the "finished" and "entering"
// titles, the numbers, percentages and times, the three statistics pages,
// the HUD's level time and command history over them, the next-location
// page with its marks and pointer, and the netgame overlay shown over a
// level.  A statistics page can also be measured instead of drawn (the
// boxes of its pictures and texts, by the same code that draws them), so
// that the HUD's widgets over it are laid out where they meet none of it.

#include <cstdio>
#include <cstring>
#include <initializer_list>
#include <span>
#include <vector>

#include "core/i_system.h"
#include "core/m_array.h"
#include "core/m_random.h"
#include "core/w_wad.h"
#include "core/z_zone.h"
#include "menus/m_menu.h"
#include "render/r_main.h"
#include "screens/hu_stuff.h"
#include "screens/st_bar.h"
#include "screens/v_colors.h"
#include "screens/v_video.h"
#include "screens/wi_stuff.h"
#include "state/d_state.h"
#include "state/v_screen.h"
#include "actors/p_deh.h"

// Holds the intermission's pictures in file-wide pointers that WI_loadData fills and WI_unloadData
// gives back, and paints from them and from the shared record wi. Most page pictures pass through
// Put, which paints or, given a box list, records the area instead; that is how WI_layOutWidgets
// finds free rows before WI_DrawIntermission paints the page. The record must be in wi.wbs before
// the pictures are loaded, since its episode picks their names, and wi_inited must be set before a
// page is measured or painted. The built-in animations run beside this on wi.bcnt, armed by
// WI_initBuiltinAnims, stepped by WI_updateBuiltinAnims and painted by WI_drawBuiltinAnims.
int wi_inited;
int wi_overlay;

namespace
{

constexpr random_class_t pr_intermission = 48;
// A Commercial game tries to fill all 32 slots, other games the first 9; num_lnames says which
// applies.
constexpr int MAX_LNAMES = 32;

// --- The picture set ---------------------------------------------------------

patch_t *lnames[MAX_LNAMES];
// Bounds both WI_levelName and the release loop. It is 0 until the first load, so a name asked for
// earlier comes back null.
int num_lnames;
patch_t *yah[2];
patch_t *splat;
patch_t *wiminus;
patch_t *num[10];
patch_t *percent;
patch_t *finished;
patch_t *entering;
patch_t *kills;
patch_t *secret;
patch_t *sp_secret;
patch_t *items;
patch_t *frags;
patch_t *colon;
patch_t *witime;
patch_t *sucks;
patch_t *par;
patch_t *killers;
patch_t *victims;
patch_t *total;
patch_t *star;
patch_t *bstar;
patch_t *p[MAXPLAYERS];
patch_t *bp[MAXPLAYERS];
int loaded_episode = -1;   // episode of the loaded built-in frames, -1 none

// --- Built-in animations -------------------------------------------------------

typedef enum
{
    WIANIM_ALWAYS = 0,
    WIANIM_RANDOM = 1,
    WIANIM_LEVEL = 2,
} wianimkind_t;

// The fixed description of one background animation together with its running state, so the tables
// below are changed while the intermission runs.
typedef struct
{
    int kind;
    int period;
    int frame_count;
    int x, y;
    // For WIANIM_LEVEL the next map the entry belongs to; for WIANIM_RANDOM the modulus of the
    // random wait, with param2 as the fixed part added to it.
    int param1;
    int param2;
    patch_t *frames[3];
    // The value of wi.bcnt at which the frame changes. It is compared for equality, so
    // WI_updateBuiltinAnims has to run for each count or the moment is missed.
    int next_change;
    // Index into frames; -1 means that nothing is drawn for the entry.
    int frame;
} wianim_t;

#define ALWAYS(period, x, y) {WIANIM_ALWAYS, period, 3, x, y, 0, 0, {}, 0, -1}
#define LEVEL(frames, x, y, map) {WIANIM_LEVEL, 11, frames, x, y, map, 0, {}, 0, -1}

wianim_t epsd0animinfo[] = {
    ALWAYS(11, 224, 104), ALWAYS(11, 184, 160), ALWAYS(11, 112, 136), ALWAYS(11, 72, 112), ALWAYS(11, 88, 96),
    ALWAYS(11, 64, 48),   ALWAYS(11, 192, 40),  ALWAYS(11, 136, 16),  ALWAYS(11, 80, 16),  ALWAYS(11, 64, 24),
};
// The order matters: index 8 borrows the frame of index 4, and index 7 is held back while the
// statistics are shown. Both 7 and 8 belong to next map 8, the one with three frames and the other
// with one.
wianim_t epsd1animinfo[] = {
    LEVEL(1, 128, 136, 1), LEVEL(1, 128, 136, 2), LEVEL(1, 128, 136, 3), LEVEL(1, 128, 136, 4), LEVEL(1, 128, 136, 5),
    LEVEL(1, 128, 136, 6), LEVEL(1, 128, 136, 7), LEVEL(3, 192, 144, 8), LEVEL(1, 128, 136, 8),
};
wianim_t epsd2animinfo[] = {
    ALWAYS(11, 104, 168), ALWAYS(11, 40, 136), ALWAYS(11, 160, 96),
    ALWAYS(11, 104, 80),  ALWAYS(11, 120, 32), ALWAYS(8, 40, 0),
};

#undef ALWAYS
#undef LEVEL

wianim_t *const anims[3] = {epsd0animinfo, epsd1animinfo, epsd2animinfo};
// Must agree with the lengths of the tables above, because the loops over anims take their bounds
// from here.
constexpr int NUMANIMS[4] = {10, 9, 6, 0};

// Where the mark and the pointer go, by episode and map.
struct point
{
    int x, y;
};
// Indexed by zero-based episode and map, in the 320x200 frame: lnodes[0][2] is {69, 122}, the node
// of the third map of the first episode.
constexpr point lnodes[4][9] = {
    {{185, 164}, {148, 143}, {69, 122}, {209, 102}, {116, 89}, {166, 55}, {71, 56}, {135, 29}, {71, 24}},
    {{254, 25}, {97, 50}, {188, 64}, {128, 78}, {214, 92}, {133, 130}, {208, 136}, {148, 140}, {235, 158}},
    {{156, 168}, {48, 154}, {174, 95}, {265, 75}, {130, 48}, {279, 23}, {198, 48}, {140, 25}, {281, 136}},
    {},
};

bool Commercial(void)
{
    return gamemode == GAMEMODE_COMMERCIAL;
}

// The episode whose built-in animations and map apply, or -1.
int BuiltinEpisode(void)
{
    // Callers test for -1 before they index anims or lnodes, so this check also guards those
    // tables against a missing record and against episodes beyond the third.
    if (Commercial() || !wi.wbs || wi.wbs->episode < 0 || wi.wbs->episode > 2)
    {
        return -1;
    }
    return wi.wbs->episode;
}

// A missing picture counts as zero wide, which lets the layout sums run without testing for the
// optional ones.
int Width(const patch_t *patch)
{
    return patch ? patch->width : 0;
}

int Height(const patch_t *patch)
{
    return patch ? patch->height : 0;
}

// TAG_STATIC keeps the picture in the zone until Release retags it, so the file-wide pointers stay
// valid between frames.
patch_t *Required(const char *name)
{
    return V_CachePictureName(name, TAG_STATIC);
}

// For pictures a game may lack. A null result can be stored as it is, because Width, Height, Put
// and Release accept null.
patch_t *Optional(const char *name)
{
    return V_CheckPictureName(name, LUMPNS_GLOBAL, TAG_STATIC);
}

// Hands the picture back to the zone as purgeable instead of freeing it. The pointer is taken by
// reference and cleared, so a second release does nothing and no stale address remains.
void Release(patch_t *&patch)
{
    if (patch)
    {
        Z_ChangeTag(patch, TAG_CACHE);
    }
    patch = nullptr;
}

// A picture named by map info (missing: fatal).
patch_t *MapInfoPicture(const char *name)
{
    // Lump names may fill all eight characters without a terminator; the zeroed ninth byte ends
    // the copy in that case.
    char copy[9] = {};
    std::memcpy(copy, name, strnlen(name, 8));
    // The picture is purgeable and so is looked up anew on each use; do not keep the pointer
    // beyond the drawing at hand.
    return V_CachePictureName(copy, TAG_CACHE);
}

// Where the pictures of a page go: with boxes null they are drawn; else
// only their boxes are taken (virtual pixels of the 320-column frame, drop
// shadows included where they fall on the screen).
using page_boxes_t = std::vector<st_box_t> *;

// The box of a text or picture drawn at (x, y), w x h, with its drop
// shadow when it has one.
void Take(page_boxes_t boxes, int x, int y, int w, int h, bool shadowed)
{
    const st_box_t box = {x, y, x + w, y + h};
    // The box grows by the shadow under the same two settings that ShadowPasses tests, so measured
    // and painted areas agree.
    boxes->push_back(shadowed && hud_menu_shadows && shadows_on ? ST_WithShadow(box) : box);
}

// The picture at (x, y) minus its offsets, with the menu drop shadow or
// plain.
void Put(int x, int y, patch_t *patch, bool shadowed, page_boxes_t boxes)
{
    if (patch == nullptr)
    {
        return;
    }
    if (boxes)
    {
        // A patch is painted at the position less its offsets, so the box has to start there too.
        // The offsets are not subtracted again in Take.
        Take(boxes, x - patch->leftoffset, y - patch->topoffset, patch->width, patch->height, shadowed);
    }
    else if (shadowed)
    {
        V_DrawPatchShadowed(x, y, patch->leftoffset, patch->topoffset, patch, nullptr, no_crop, nullptr, nullptr);
    }
    else
    {
        V_DrawPatch(x, y, patch);
    }
}

// With the menu drop shadow.
void DrawShadowed(int x, int y, patch_t *patch, page_boxes_t boxes = nullptr)
{
    Put(x, y, patch, true, boxes);
}

// Draws with the shadow and, when menu shadows are on, once more without,
// so that no shadow of a later glyph covers an earlier one (a measuring
// pass needs one).
template <typename F>
auto ShadowPasses(page_boxes_t boxes, F draw)
{
    // The callback can run twice, so it must compute from its start values and leave captured
    // variables alone; otherwise the second pass would land elsewhere than the first.
    auto result = draw();
    if (hud_menu_shadows && shadows_on && boxes == nullptr)
    {
        // shadows_on is a shared setting, switched off just for the second pass. Nothing may leave
        // between this line and its restoration, or the shadows would stay off.
        shadows_on = 0;
        result = draw();
        shadows_on = 1;
    }
    return result;
}

// Draws the number with its right edge at x, lowest digit first, and gives the left edge reached,
// from which callers go on to the left. A negative digits means as many as the value needs;
// otherwise exactly that many are drawn, so 7 with digits 2 gives 07.
int DrawNumPass(int x, int y, int n, int digits, page_boxes_t boxes)
{
    const int fontwidth = Width(num[0]);
    const bool negative = n < 0;
    // The negation is done in unsigned arithmetic because the smallest int has no positive
    // counterpart and negating it as an int would overflow.
    unsigned value = negative ? 0u - static_cast<unsigned>(n) : static_cast<unsigned>(n);
    if (digits < 0)
    {
        digits = 0;
        for (unsigned v = value; v; v /= 10)
        {
            digits++;
        }
        // The loop above counts no digits for zero, which still has to show one 0.
        digits = digits ? digits : 1;
    }
    // This magnitude draws nothing, sign included, and leaves x where it was. NumWidth has the
    // same case; change them together.
    if (value == 1994)
    {
        return x;
    }
    while (digits-- > 0)
    {
        x -= fontwidth;
        DrawShadowed(x, y, num[value % 10], boxes);
        value /= 10;
    }
    if (negative && wiminus)
    {
        x -= 8;
        DrawShadowed(x, y, wiminus, boxes);
    }
    return x;
}

int DrawNum(int x, int y, int n, int digits, page_boxes_t boxes)
{
    // Both passes start from the same x, so the left edge returned is the same whether one or two
    // were made.
    return ShadowPasses(boxes, [&] { return DrawNumPass(x, y, n, digits, boxes); });
}

void DrawPercent(int x, int y, int pct, page_boxes_t boxes)
{
    // The single-player counters start at -1, and a percentage below zero leaves its place empty.
    if (pct < 0)
    {
        return;
    }
    ShadowPasses(boxes, [&] {
        // The sign goes to the right of x and the digits end at x, so x is the seam between the
        // two.
        DrawShadowed(x, y, percent, boxes);
        return DrawNumPass(x, y, pct, -1, boxes);
    });
}

void DrawTime(int x, int y, int seconds, int suck, page_boxes_t boxes)
{
    if (seconds < 0)
    {
        return;
    }
    // 359999 seconds is 99:59:59, so from 100 hours on the picture replaces the digits if the
    // caller asked for that with suck.
    if (seconds > 359999 && suck)
    {
        DrawShadowed(x - Width(sucks), y, sucks, boxes);
        return;
    }
    ShadowPasses(boxes, [&] {
        // Works from right to left: 3725 seconds gives hours 1, minutes 62 % 60 = 2 and seconds 5,
        // drawn as 1:02:05. Minutes are padded to two digits only when hours stand before them, so
        // 125 seconds reads 2:05.
        const int hours = seconds / 3600, minutes = seconds / 60 % 60;
        int left = DrawNumPass(x, y, seconds % 60, 2, boxes) - Width(colon);
        // This colon is drawn even with no minutes to its left, so 45 seconds reads :45.
        DrawShadowed(left, y, colon, boxes);
        if (hours)
        {
            left = DrawNumPass(left, y, minutes, 2, boxes) - Width(colon);
            DrawShadowed(left, y, colon, boxes);
            DrawNumPass(left, y, hours, -1, boxes);
        }
        else if (minutes)
        {
            DrawNumPass(left, y, minutes, -1, boxes);
        }
        return 0;
    });
}

// Width WI_drawNum would use for n with its own digit count.
int NumWidth(int n)
{
    const unsigned value = n < 0 ? 0u - static_cast<unsigned>(n) : static_cast<unsigned>(n);
    // Matches DrawNumPass, which draws nothing for this magnitude.
    if (value == 1994)
    {
        return 0;
    }
    int digits = 0;
    for (unsigned v = value; v; v /= 10)
    {
        digits++;
    }
    digits = digits ? digits : 1;
    return digits * Width(num[0]) + (n < 0 ? Width(wiminus) : 0);
}

// --- Titles --------------------------------------------------------------------------

int TextLineHeight(void)
{
    // The font array starts at character 33, so A is entry 32. Without a font the height is 0 and
    // lines do not advance.
    const patch_t *a = stcfnt ? stcfnt->characters['A' - 33] : nullptr;
    // A quarter of the glyph height is added as line spacing, in whole pixels: a height of 7 gives
    // 35 / 4 = 8.
    return Height(a) * 5 / 4;
}

void DrawCentredText(int y, const char *text, page_boxes_t boxes)
{
    const int width = MN_GetPixelWidth(text);
    if (boxes)
    {
        // Uses the same left edge as the drawing call below; the two must stay in step for the
        // measured box to cover the text.
        Take(boxes, 160 - width / 2, y, width, MN_LineHeight(), true);
        return;
    }
    MN_DrawStringCR(160 - width / 2, y, colrngs[CR_GRAY], text);
}

void DrawCentredPicture(int y, patch_t *patch, page_boxes_t boxes = nullptr)
{
    DrawShadowed((320 - Width(patch)) / 2, y, patch, boxes);
}

// The first line of a level name (names are never cut in place).
void FirstLine(const char *text, char *out, size_t size)
{
    size_t n = 0;
    // One place is kept for the terminator, so a 128-byte buffer takes at most 127 characters. The
    // size must be at least 1.
    while (text[n] && text[n] != '\n' && n + 1 < size)
    {
        out[n] = text[n];
        n++;
    }
    out[n] = '\0';
}

// Folds the absent, the empty and the explicitly cleared label into null, so that callers need a
// single test.
const char *Label(const mapinfo_t *info)
{
    return info->label && info->label[0] && !(info->flags & MI_LABEL_CLEAR) ? info->label : nullptr;
}

// The level's name and label as text from y; gives the y below them.
int DrawNameText(int y, const mapinfo_t *info, page_boxes_t boxes)
{
    // The buffer serves the name and then the label, which works because each is drawn or measured
    // before the next is copied in.
    char line[128];
    FirstLine(info->levelname, line, sizeof(line));
    DrawCentredText(y, line, boxes);
    y += TextLineHeight();
    if (const char *label = Label(info))
    {
        FirstLine(label, line, sizeof(line));
        DrawCentredText(y, line, boxes);
        y += TextLineHeight();
    }
    return y;
}

// The level's title comes from the first source that has one: the map-info picture, the map-info
// name as text, then the built-in name picture. With none of them the "finished" picture moves up
// to row 2.
void WI_drawLF(page_boxes_t boxes)
{
    const mapinfo_t *info = wi.wbs->last_mapinfo;
    int y = 2;
    if (info && info->levelpic[0])
    {
        patch_t *picture = MapInfoPicture(info->levelpic);
        DrawCentredPicture(y, picture, boxes);
        // The next line starts a quarter height below the picture plus the top margin: a picture
        // 12 high gives 60 / 4 + 2 = 17.
        y = Height(picture) * 5 / 4 + 2;
    }
    else if (info && info->levelname)
    {
        y = DrawNameText(y, info, boxes);
    }
    else if (patch_t *name = WI_levelName(wi.wbs->last))
    {
        DrawCentredPicture(y, name, boxes);
        y = Height(name) * 5 / 4 + 2;
    }
    DrawCentredPicture(y, finished, boxes);
}

// Mirrors WI_drawLF with the order turned round: the fixed title first, then the next level's name
// from the same three sources.
void WI_drawEL(void)
{
    const mapinfo_t *info = wi.wbs->next_mapinfo;
    DrawCentredPicture(2, entering);
    const int y = Height(entering) * 5 / 4 + 2;
    patch_t *picture = nullptr;
    if (info && info->levelpic[0])
    {
        picture = MapInfoPicture(info->levelpic);
    }
    else if (info && info->levelname)
    {
        DrawNameText(y, info, nullptr);
        return;
    }
    else
    {
        picture = WI_levelName(wi.wbs->next);
    }
    if (picture)
    {
        // A picture of 200 rows or more fills the screen by itself and would run off the bottom if
        // it began below the title, so it starts at the top margin.
        DrawCentredPicture(Height(picture) > 199 ? 2 : y, picture);
    }
}

// --- Pages ---------------------------------------------------------------------------

void DrawStat(int y, int kind, page_boxes_t boxes)
{
    // The five arrays are indexed by kind, so their entries must keep one order: kills, items,
    // secrets.
    patch_t *const labels[3] = {kills, items, sp_secret};
    const int counted[3] = {wi.cnt2_kills, wi.cnt2_items, wi.cnt2_secret};
    const int percents[3] = {wi.cnt_kills[0], wi.cnt_items[0], wi.cnt_secret[0]};
    const wbplayerstruct_t *me = &wi.plrs[wi.me];
    const int finals[3] = {me->kills, me->items, me->secrets};
    // The ratio shows the level's own totals, not max_kills and max_items of the record, in which
    // WI_BeginIntermission has turned a zero into 1.
    const int totals[3] = {totalkills, totalitems, totalsecret};

    DrawShadowed(50, y, labels[kind], boxes);
    if (inter_ratio_stats && counted[kind] >= 0)
    {
        // Measured with the final counts, not the running ones, so the row does not change between
        // ratio and percentage while it counts up. With digits 11 wide and a colon 5 wide, 12 of
        // 34 gives 270 - (22 + 22 + 5 + 2) = 219.
        const int room = 270 - (NumWidth(finals[kind]) + NumWidth(totals[kind]) + Width(colon) + 2);
        // One digit's width has to remain between label and ratio; failing that, the row falls
        // back to the percentage.
        if (50 + Width(labels[kind]) + Width(num[0]) < room)
        {
            // One ratio, "counted:total", in one pair of passes, so that no
            // part's shadow falls on the part drawn before it.
            ShadowPasses(boxes, [&] {
                // Built from the right edge: the total ends at 270, then come a one-pixel gap, the
                // colon, another gap and the count. These two gaps are the 2 in the room sum.
                const int colon_x = DrawNumPass(270, y, totals[kind], -1, boxes) - 1 - Width(colon);
                DrawShadowed(colon_x, y, colon, boxes);
                return DrawNumPass(colon_x - 1, y, counted[kind], -1, boxes);
            });
            return;
        }
    }
    if (percents[kind] >= 0)
    {
        DrawPercent(270, y, percents[kind], boxes);
    }
}

bool ShowPar(void)
{
    const wminfo_t *wbs = wi.wbs;
    // A par time from map info settles the question before the episode and the map's origin are
    // looked at.
    if (wbs->last_mapinfo && wbs->last_mapinfo->partime > 0)
    {
        return true;
    }
    if (wbs->episode < 0 || wbs->episode > 2)
    {
        return false;
    }
    char marker[32];
    if (Commercial())
    {
        // The record counts maps and episodes from 0 and the markers from 1: last 4 gives MAP05
        // here, or E1M5 below for episode 0.
        std::snprintf(marker, sizeof(marker), "MAP%02d", wbs->last + 1);
    }
    else
    {
        std::snprintf(marker, sizeof(marker), "E%dM%d", wbs->episode + 1, wbs->last + 1);
    }
    const int lump = W_CheckNumForName(marker, LUMPNS_GLOBAL);
    // Without map info, a par is shown for a map whose marker comes from the main game file, or
    // for others too when qzx_partimes is set.
    return (lump >= 0 && W_IsIWADLump(lump)) || qzx_partimes;
}

// The counts and times of the single-player page.
void DrawSinglePlayer(page_boxes_t boxes)
{
    // Rows are one and a half digit heights apart: digits 12 high put them at 50, 68 and 86.
    const int h = 3 * Height(num[0]) / 2;
    DrawStat(50, 0, boxes);
    DrawStat(50 + h, 1, boxes);
    DrawStat(50 + 2 * h, 2, boxes);

    const bool showpar = ShowPar();
    // Wide times end at 304 instead of 168. The level time moves there only if no par is shown,
    // because the par time already ends at 304 on that row.
    const bool wide = wi.wbs->total_time >= 126000 || Width(total) > 63;
    DrawShadowed(16, 168, witime, boxes);
    DrawTime(wide && !showpar ? 304 : 168, 168, wi.cnt_time, 1, boxes);
    if (showpar)
    {
        DrawShadowed(176, 168, par, boxes);
        DrawTime(304, 168, wi.cnt_par, 1, boxes);
    }
    DrawShadowed(16, 184, total, boxes);
    // The 0 keeps the total time in digits however large it grows.
    DrawTime(wide ? 304 : 168, 184, wi.cnt_total_time, 0, boxes);
}

// The cooperative layout; live takes the values from the players' records.
void DrawCooperative(bool live, int marked, page_boxes_t boxes)
{
    const int dofrags = live ? 0 : wi.dofrags;
    // Without the frags column the remaining ones shift 32 to the right. With a star 30 wide that
    // gives 32 + 15 + 32 = 79, and the columns end at 143, 207 and 271.
    const int sx = 32 + Width(star) / 2 + (dofrags ? 0 : 32);
    DrawShadowed(sx + 64 - Width(kills), 50, kills, boxes);
    DrawShadowed(sx + 128 - Width(items), 50, items, boxes);
    DrawShadowed(sx + 192 - Width(secret), 50, secret, boxes);
    if (dofrags)
    {
        DrawShadowed(sx + 256 - Width(frags), 50, frags, boxes);
    }
    int y = 50 + Height(kills);
    for (int i = 0; i < MAXPLAYERS; i++)
    {
        // Over a running level the record still describes the last intermission, so presence is
        // taken from the game itself.
        const bool ingame = live ? playeringame[i] != 0 : wi.plrs[i].in_game != 0;
        if (!ingame)
        {
            continue;
        }
        Put(sx - Width(p[i]), y, p[i], false, boxes);
        if (i == marked)
        {
            // Painted after the player's background at the same place, so the mark lies on top of
            // it.
            Put(sx - Width(p[i]), y, star, false, boxes);
        }
        int values[3] = {wi.cnt_kills[i], wi.cnt_items[i], wi.cnt_secret[i]};
        if (live)
        {
            const player_t *player = &players[i];
            // Each total is tested before dividing. 3 kills of 4 give 75; with nothing to kill the
            // count itself is scaled, so 0 stays 0, whereas a level without secrets shows 100.
            values[0] = totalkills ? player->killcount * 100 / totalkills : player->killcount * 100;
            values[1] = totalitems ? player->itemcount * 100 / totalitems : player->itemcount * 100;
            values[2] = totalsecret ? player->secretcount * 100 / totalsecret : 100;
        }
        for (int k = 0; k < 3; k++)
        {
            if (values[k] >= 0)
            {
                // The sign's width is taken off so that it ends on the same column edge as the
                // heading above.
                DrawPercent(sx + 64 * (k + 1) - Width(percent), y + 10, values[k], boxes);
            }
        }
        if (dofrags)
        {
            DrawNum(sx + 256, y + 10, wi.cnt_frags[i], -1, boxes);
        }
        // Reached only for players in the game, so absent ones leave no gap. The deathmatch table
        // instead ties the row to the player number.
        y += 33;
    }
}

// Adds the frags against the other players present and subtracts the player's entry for himself: 5
// and 3 against others with 2 on himself give 6. The sum is kept in a wider type and limited to
// -999..999 before it is narrowed.
int LiveFragSum(int i)
{
    long long sum = 0;
    for (int j = 0; j < MAXPLAYERS; j++)
    {
        if (playeringame[j] && j != i)
        {
            sum += players[i].frags[j];
        }
    }
    sum -= players[i].frags[i];
    return static_cast<int>(sum < -999 ? -999 : sum > 999 ? 999 : sum);
}

// Player i owns row i and column i: values[i][j] style cells come from frags i scored on j, 40
// pixels apart across and 33 down, with the total at the right.
void DrawDeathmatch(bool live, int marked, page_boxes_t boxes)
{
    // The overlay's labels have no shadow.
    Put(269 - Width(total) / 2, 45, total, !live, boxes);
    Put(10, 100, killers, !live, boxes);
    Put(5, 50, victims, !live, boxes);
    for (int i = 0; i < MAXPLAYERS; i++)
    {
        if (!(live ? playeringame[i] : wi.plrs[i].in_game))
        {
            continue;
        }
        // Each player's picture appears twice, centred over his column as a victim and beside his
        // row as a killer.
        Put(82 + 40 * i - Width(p[i]) / 2, 35, p[i], false, boxes);
        Put(42 - Width(p[i]) / 2, 68 + 33 * i, p[i], false, boxes);
        if (i == marked)
        {
            Put(82 + 40 * i - Width(bstar) / 2, 35, bstar, false, boxes);
            Put(42 - Width(star) / 2, 68 + 33 * i, star, false, boxes);
        }
    }
    const int w = Width(num[0]);
    for (int i = 0; i < MAXPLAYERS; i++)
    {
        if (!(live ? playeringame[i] : wi.plrs[i].in_game))
        {
            continue;
        }
        const int y = 68 + 33 * i + 10;
        for (int j = 0; j < MAXPLAYERS; j++)
        {
            if (live ? playeringame[j] : wi.plrs[j].in_game)
            {
                int value = live ? players[i].frags[j] : wi.dm_frags[i][j];
                if (live)
                {
                    // Live counts come straight from the players and are limited here to the range
                    // LiveFragSum uses.
                    value = value < -999 ? -999 : value > 999 ? 999 : value;
                }
                DrawNum(82 + 40 * j + w, y, value, 2, boxes);
            }
        }
        DrawNum(269 + w, y, live ? LiveFragSum(i) : wi.dm_totals[i], 2, boxes);
    }
}

// The first of the pictures (those that are pictures at all) that fits the
// screen at the level's node.
void WI_drawOnLnode(int map, std::initializer_list<patch_t *> patches)
{
    const int episode = BuiltinEpisode();
    if (episode < 0 || map < 0 || map > 8)
    {
        return;
    }
    // The checks above keep both indices inside lnodes: episode 0 to 2 and map 0 to 8.
    const point node = lnodes[episode][map];
    for (patch_t *c : patches)
    {
        if (c == nullptr)
        {
            continue;
        }
        const int left = node.x - c->leftoffset;
        const int top = node.y - c->topoffset;
        const int right = left + c->width;
        const int bottom = top + c->height;
        // The far edges must lie strictly inside 320 and 200, so a picture that ends exactly on
        // the border is passed over for the next one in the list.
        if (left >= 0 && right < 320 && top >= 0 && bottom < 200)
        {
            V_DrawPatch(node.x, node.y, c);
            return;
        }
    }
    I_Printf(PRINT_DEBUG, "Could not place patch on level %d", map + 1);
}

void WI_drawShowNextLoc(void)
{
    if (WI_endsGame())
    {
        return;
    }
    WI_slamBackground();
    WI_drawAnimatedBack();
    // The nodes belong to the built-in episode maps. Over a map-info picture the marks would point
    // at nothing, so just the titles are drawn.
    if (wi.exitpic || wi.enterpic)
    {
        WI_drawEL();
        return;
    }
    if (!Commercial())
    {
        const bool lump_states = wi.animation && wi.animation->background;
        // The same holds for a darkened view, a background definition or an episode without a
        // built-in map.
        if (BuiltinEpisode() < 0 || alt_interpic_on || lump_states)
        {
            WI_drawEL();
            return;
        }
        // Map index 8 stands outside the usual order, so after it the marks run up to the map
        // before the next one: next 3 marks 0, 1 and 2. Otherwise they run through the level just
        // finished.
        const int last = wi.wbs->last == 8 ? wi.wbs->next - 1 : wi.wbs->last;
        for (int i = 0; i <= last && i <= 8; i++)
        {
            WI_drawOnLnode(i, {splat});
        }
        // The loop normally stops short of node 8, so that map gets its mark from the record's
        // flag.
        if (wi.wbs->didsecret)
        {
            WI_drawOnLnode(8, {splat});
        }
        if (wi.snl_pointeron && wi.wbs->next >= 0 && wi.wbs->next <= 8)
        {
            // Two pointer pictures are offered; the second is used where the first would cross the
            // screen's edge.
            WI_drawOnLnode(wi.wbs->next, {yah[0], yah[1]});
        }
        WI_drawEL();
    }
    else if (wi.wbs->next != 30)
    {
        WI_drawEL();
    }
}

// The statistics page of the game's kind over its background: the title,
// then the counts and times.
void DrawStatsPage(page_boxes_t boxes)
{
    WI_drawLF(boxes);
    // Deathmatch is tested before netgame, as in WI_BeginIntermission; that function sets up the
    // counters of the chosen page alone, so both tests must keep this order.
    if (deathmatch)
    {
        DrawDeathmatch(false, wi.me, boxes);
    }
    else if (netgame)
    {
        DrawCooperative(false, wi.me, boxes);
    }
    else
    {
        DrawSinglePlayer(boxes);
    }
}

// The HUD's level time over the statistics page: its lines from the
// top-left corner, moved left by the widescreen shift.
constexpr st_place_t time_corner = {0, 0, SBA_WIDE_LEFT};

bool TimeShown(void)
{
    // Bit 2 of hud_level_time selects the statistics page.
    return st_time_elem && (hud_level_time & 2);
}

bool HistoryShown(void)
{
    return st_cmd_elem && !strictmode && hud_command_history;
}

// Until WI_layOutWidgets has finished, the stored places may belong to an earlier page, hence the
// widgets_placed test.
void DrawWidgets(void)
{
    if (TimeShown() && wi.widgets_placed)
    {
        ST_DrawLinesAt(st_time_elem, wi.time_place);
    }
    if (HistoryShown() && wi.widgets_placed)
    {
        ST_DrawLinesAt(st_cmd_elem, wi.cmd_place);
    }
}

void LoadBuiltinFrames(int episode)
{
    char name[40];
    for (int e = 0; e < 3; e++)
    {
        for (int j = 0; j < NUMANIMS[e]; j++)
        {
            // Frames of a former load may have been purged since, so the tables of all three
            // episodes are emptied before one is filled.
            std::memset(anims[e][j].frames, 0, sizeof(anims[e][j].frames));
        }
    }
    // Remembered apart from the record, whose episode can change while these frames are loaded.
    loaded_episode = episode;
    if (episode < 0)
    {
        return;
    }
    for (int j = 0; j < NUMANIMS[episode]; j++)
    {
        wianim_t *a = &anims[episode][j];
        for (int k = 0; k < a->frame_count; k++)
        {
            // Relies on index 4 having been filled earlier in this same loop.
            if (episode == 1 && j == 8)
            {
                a->frames[k] = anims[1][4].frames[k];
                continue;
            }
            // Episode, animation and frame make up the name: episode 2, animation 5, frame 1 gives
            // WIA20501.
            std::snprintf(name, sizeof(name), "WIA%d%.2d%.2d", episode, j, k);
            a->frames[k] = Required(name);
        }
    }
}

} // namespace

// --- Picture set -----------------------------------------------------------------------

patch_t *WI_levelName(int map)
{
    return map >= 0 && map < num_lnames ? lnames[map] : nullptr;
}

void WI_loadData(void)
{
    char name[32];
    // Clears all 32 slots, because a game with 9 names would otherwise leave old pointers in the
    // rest.
    for (patch_t *&lname : lnames)
    {
        lname = nullptr;
    }
    const int episode = wi.wbs ? wi.wbs->episode : 0;
    if (Commercial())
    {
        num_lnames = MAX_LNAMES;
        for (int i = 0; i < num_lnames; i++)
        {
            std::snprintf(name, sizeof(name), "CWILV%2.2d", i);
            lnames[i] = Optional(name);
        }
        LoadBuiltinFrames(-1);
    }
    else
    {
        num_lnames = 9;
        for (int i = 0; i < num_lnames; i++)
        {
            // Both numbers count from 0: episode 0, map 3 gives WILV03. The picture is optional,
            // since a level can be named by map info instead.
            std::snprintf(name, sizeof(name), "WILV%d%d", episode, i);
            lnames[i] = Optional(name);
        }
        yah[0] = Required("WIURH0");
        yah[1] = Required("WIURH1");
        splat = Required("WISPLAT");
        LoadBuiltinFrames(episode >= 0 && episode <= 2 ? episode : -1);
    }
    wiminus = Optional("WIMINUS");
    for (int i = 0; i < 10; i++)
    {
        std::snprintf(name, sizeof(name), "WINUM%d", i);
        num[i] = Required(name);
    }
    percent = Required("WIPCNT");
    finished = Required("WIF");
    entering = Required("WIENTER");
    kills = Required("WIOSTK");
    secret = Required("WIOSTS");
    sp_secret = Required("WISCRT2");
    items = Required("WIOSTI");
    frags = Required("WIFRGS");
    colon = Required("WICOLON");
    witime = Required("WITIME");
    sucks = Required("WISUCKS");
    par = Required("WIPAR");
    killers = Required("WIKILRS");
    victims = Required("WIVCTMS");
    total = Required("WIMSTT");
    star = Required("STFST01");
    bstar = Required("STFDEAD0");
    for (int i = 0; i < MAXPLAYERS; i++)
    {
        std::snprintf(name, sizeof(name), "STPB%d", i);
        p[i] = Required(name);
        std::snprintf(name, sizeof(name), "WIBP%d", i + 1);
        bp[i] = Required(name);
    }
    // Set last, so that a nonzero value means the whole set is in place.
    wi_inited = 1;
}

// Works from num_lnames and loaded_episode as the load left them, so it has to run before another
// load changes them.
void WI_unloadData(void)
{
    Release(wiminus);
    for (patch_t *&digit : num)
    {
        Release(digit);
    }
    for (int i = 0; i < num_lnames; i++)
    {
        Release(lnames[i]);
    }
    if (!Commercial())
    {
        Release(yah[0]);
        Release(yah[1]);
        Release(splat);
        if (loaded_episode >= 0)
        {
            for (int j = 0; j < NUMANIMS[loaded_episode]; j++)
            {
                wianim_t *a = &anims[loaded_episode][j];
                for (int k = 0; k < a->frame_count; k++)
                {
                    // Episode 1's last animation shares the frames of its fifth.
                    if (!(loaded_episode == 1 && j == 8))
                    {
                        // A shared frame is released once, through the entry that loaded it; the
                        // borrower's pointer is just cleared below.
                        Release(a->frames[k]);
                    }
                    a->frames[k] = nullptr;
                }
            }
        }
    }
    for (patch_t **picture : {&percent, &colon, &finished, &entering, &kills, &secret, &sp_secret, &items, &frags,
                              &witime, &sucks, &par, &killers, &victims, &total})
    {
        Release(*picture);
    }
    for (int i = 0; i < MAXPLAYERS; i++)
    {
        Release(p[i]);
        Release(bp[i]);
    }
    // From here WI_DrawIntermission and WI_layOutWidgets decline to work, and WI_DrawOverlay loads
    // the set again when it needs it.
    wi_inited = 0;
}

// --- Built-in animations --------------------------------------------------------------

void WI_initBuiltinAnims(int first)
{
    const int episode = BuiltinEpisode();
    if (episode < 0)
    {
        return;
    }
    for (int i = 0; i < NUMANIMS[episode]; i++)
    {
        wianim_t *a = &anims[episode][i];
        // Without first the current frame stays on show and only the timing starts anew.
        if (first)
        {
            a->frame = -1;
        }
        switch (a->kind)
        {
        // A random start between 1 and period counts ahead keeps the entries from changing in
        // step: with period 11 the remainder is 0 to 10, so the change falls 1 to 11 counts from
        // now.
        case WIANIM_ALWAYS: a->next_change = wi.bcnt + 1 + P_Random(pr_intermission) % a->period; break;
        case WIANIM_RANDOM:
            // A param1 of zero or less is replaced by 1, which avoids a division by zero and
            // leaves param2 as the whole wait.
            a->next_change = wi.bcnt + 1 + a->param2 + P_Random(pr_intermission) % (a->param1 > 0 ? a->param1 : 1);
            break;
        default: a->next_change = wi.bcnt + 1; break;
        }
    }
}

void WI_updateBuiltinAnims(void)
{
    const int episode = BuiltinEpisode();
    if (episode < 0)
    {
        return;
    }
    for (int i = 0; i < NUMANIMS[episode]; i++)
    {
        wianim_t *a = &anims[episode][i];
        if (a->next_change != wi.bcnt)
        {
            continue;
        }
        switch (a->kind)
        {
        case WIANIM_ALWAYS:
            // Starts from -1 and then cycles: 0, 1, 2, 0.
            a->frame = a->frame + 1 >= a->frame_count ? 0 : a->frame + 1;
            a->next_change = wi.bcnt + a->period;
            break;
        case WIANIM_RANDOM:
            a->frame++;
            if (a->frame >= a->frame_count)
            {
                // After its last frame the entry disappears until the random wait is over, then
                // begins again at frame 0.
                a->frame = -1;
                a->next_change = wi.bcnt + a->param2 + P_Random(pr_intermission) % (a->param1 > 0 ? a->param1 : 1);
            }
            else
            {
                a->next_change = wi.bcnt + a->period;
            }
            break;
        default:
            // An entry shows only when its map is the next one, and index 7 waits for the
            // statistics page to end. A failed test leaves next_change in the past, so the entry
            // moves on only after WI_initBuiltinAnims has armed it again.
            if (!(wi.state == STAGE_STATS && i == 7) && a->param1 == wi.wbs->next)
            {
                // Stops on the last frame instead of cycling: three frames run 0, 1, 2, 2.
                a->frame = a->frame + 1 >= a->frame_count ? a->frame_count - 1 : a->frame + 1;
                a->next_change = wi.bcnt + a->period;
            }
            break;
        }
    }
}

void WI_drawBuiltinAnims(void)
{
    const int episode = BuiltinEpisode();
    // The animations fit only the built-in map picture, so each case in which WI_slamBackground
    // shows something else is excluded; enterpic counts only after the statistics page. The last
    // test keeps out an episode whose frames are not loaded.
    if (episode < 0 || alt_interpic_on || wi.exitpic || (wi.state != STAGE_STATS && wi.enterpic) ||
        episode != loaded_episode)
    {
        return;
    }
    for (int i = 0; i < NUMANIMS[episode]; i++)
    {
        const wianim_t *a = &anims[episode][i];
        if (a->frame >= 0 && a->frame < a->frame_count)
        {
            V_DrawPatch(a->x, a->y, a->frames[a->frame]);
        }
    }
}

// --- Numbers -----------------------------------------------------------------------------

namespace
{

// The rows nearest the top (the bottom, for lines stacked upward) where the
// most of a component's lines fit at the place's x and alignment; gives
// the place and sets *kept.
st_place_t ClearestRows(const sbarelem_t *elem, st_place_t place, std::span<const st_box_t> boxes, int *kept)
{
    const int n = array_size(elem->subtype.widget->lines);
    const bool upward = place.alignment & SBA_BOTTOM;
    int best = -1, y = place.y;
    // Walks away from the starting edge one row at a time and stops as soon as all lines fit.
    for (int i = 0; i <= SCREENHEIGHT && best < n; i++)
    {
        place.y = upward ? SCREENHEIGHT - i : i;
        const int fit = ST_LinesThatFit(elem, place, boxes);
        // Strictly greater, so of several equally good rows the one nearest the edge wins.
        // Starting from -1, the first row is taken even if no line fits there.
        if (fit > best)
        {
            best = fit;
            y = place.y;
        }
    }
    place.y = y;
    *kept = best;
    return place;
}

} // namespace

void WI_layOutWidgets(std::vector<st_box_t> &boxes)
{
    // Cleared first, so that an early return leaves DrawWidgets drawing nothing instead of using
    // old places.
    wi.widgets_placed = 0;
    const bool history = HistoryShown();
    if ((!TimeShown() && !history) || !wi.wbs || !wi_inited)
    {
        return;
    }

    // What they must not meet: the page's pictures and texts, and the
    // widgets placed before.
    boxes.clear();
    // Runs the page in measuring mode, which paints nothing but still needs the loaded pictures
    // for their sizes.
    DrawStatsPage(&boxes);
    int kept;
    if (TimeShown())
    {
        sbarelem_t *time = st_time_elem;
        // The lines are rebuilt before the search, because the fit is judged on their present text
        // and alignment.
        UpdateLines(time_corner.alignment, time->subtype.widget);
        wi.time_place = ClearestRows(time, time_corner, boxes, &kept);
        ST_KeepLines(time, kept);
        st_linewalk_t walk = {time, wi.time_place, 0};
        st_box_t line;
        while (ST_WalkLines(&walk, &line))
        {
            // The time's lines join the obstacles, which is why the time is placed before the
            // command history.
            boxes.push_back(line);
        }
    }
    st_place_t place;
    if (history)
    {
        sbarelem_t *elem = st_cmd_elem;
        ST_UpdateWidget(elem, &players[displayplayer]);
        UpdateLines(elem->alignment, elem->subtype.widget);
        // Its x and the alignment its lines are drawn with where the bar
        // in use draws it (a list places its children without their own
        // placement bits).
        if (ST_PlaceInBar(elem, &place))
        {
            wi.cmd_place = ClearestRows(elem, place, boxes, &kept);
            ST_KeepLines(elem, kept);
        }
        else
        {
            // The bar in use gives it no place, so no lines are kept and the old cmd_place has
            // nothing to draw.
            ST_KeepLines(elem, 0);
        }
    }
    wi.widgets_placed = 1;
}

// This and the two functions below pass a null box list, so they paint and never measure.
int WI_drawNum(int x, int y, int n, int digits)
{
    return DrawNum(x, y, n, digits, nullptr);
}

void WI_drawPercent(int x, int y, int pct)
{
    DrawPercent(x, y, pct, nullptr);
}

void WI_drawTime(int x, int y, int seconds, int suck)
{
    DrawTime(x, y, seconds, suck, nullptr);
}

// --- Pages --------------------------------------------------------------------------------

const char *WI_defaultBackground(void)
{
    // The returned name can lie in this static buffer and holds only until the next call. Episode
    // 2 gives WIMAP2.
    static char name[16];
    const int episode = wi.wbs ? wi.wbs->episode : 0;
    if (Commercial() || episode > 2 || episode < 0)
    {
        return "INTERPIC";
    }
    std::snprintf(name, sizeof(name), "WIMAP%d", episode);
    return name;
}

void WI_slamBackground(void)
{
    if (alt_interpic_on)
    {
        player_t *player = &players[displayplayer];
        // Without a body there is no viewpoint to render from; the shading is still applied to
        // what is on the screen.
        if (player->mo)
        {
            R_RenderPlayerView(player);
        }
        V_ShadeRect(0, 0, video.base_width, SCREENHEIGHT, 17);
        return;
    }
    // The statistics page uses the exit picture and later stages prefer the enter picture. With no
    // enter picture the exit picture stays, and the built-in background comes last.
    const char *name = wi.state != STAGE_STATS && wi.enterpic ? wi.enterpic
                       : wi.exitpic                           ? wi.exitpic
                                                              : WI_defaultBackground();
    char copy[9] = {};
    std::memcpy(copy, name, strnlen(name, 8));
    const char *use = W_CheckWidescreenPatch(copy);
    V_DrawPatchFullScreen(V_CachePictureName(use, TAG_CACHE));
}

void WI_DrawIntermission(void)
{
    if (!wi.wbs || !wi_inited)
    {
        return;
    }
    switch (wi.state)
    {
    case STAGE_STATS:
        // Painted from back to front: background, animations, page, then the widgets, so each step
        // covers the one before.
        WI_slamBackground();
        WI_drawAnimatedBack();
        DrawStatsPage(nullptr);
        DrawWidgets();
        break;
    case STAGE_NEXT_LOCATION: WI_drawShowNextLoc(); break;
    case STAGE_NONE:
        // Set on each drawing of this stage, so the pointer stays lit here and does not blink.
        wi.snl_pointeron = 1;
        WI_drawShowNextLoc();
        break;
    }
}

void WI_DrawOverlay(void)
{
    // Before the first intermission there is no record to take the
    // episode's pictures from: nothing is drawn.
    if (!wi.wbs)
    {
        return;
    }
    // A level can ask for the overlay after the set was unloaded; it is then loaded here, for the
    // episode still in the last record.
    if (!wi_inited)
    {
        WI_loadData();
    }
    V_ShadeRect(0, 0, video.base_width, SCREENHEIGHT, 20);
    if (deathmatch)
    {
        // Values come from the running game, and the marked player is the one being viewed, not
        // wi.me.
        DrawDeathmatch(true, displayplayer, nullptr);
    }
    else
    {
        DrawCooperative(true, displayplayer, nullptr);
    }
}
