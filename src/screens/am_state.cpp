// The automap's state: whether it is open, the screen window it draws into,
// the map rectangle it shows and the scale between the two, the level's
// bounds and zoom limits, following, panning and zooming, the swap between
// the full automap's scale and the minimap's, and start, stop and the
// per-tic update.

#include <algorithm>
#include <climits>

#include "core/i_system.h"
#include "core/m_array.h"
#include "core/r_tables.h"
#include "core/v_patch.h"
#include "core/w_wad.h"
#include "core/z_zone.h"
#include "screens/am_map.h"
#include "screens/st_sbardef.h"
#include "state/d_state.h"
#include "state/p_records.h"
#include "state/v_screen.h"
#include "render/r_settings.h"

// Keeps the window in pixels, the map rectangle it shows and the scale between them in step.
// AM_Start measures the window, finds bounds and scale for a new level, and lets AM_initVariables
// place the rectangle. After that AM_Ticker applies zoom and records the corner, and
// AM_changeWindowLoc pans from that record. The full automap and the minimap share the same scale
// variables, so SwapScale must run when the view changes between them.
int automapactive;
int automap_grid;
uint32_t mapangle;
mpoint_t mapcenter;
int f_x, f_y, f_w, f_h;
// Map coordinates here have 12 fractional bits, against 16 in the world. m_x2 and m_y2 are
// derived, so UpdateCorner has to follow a change of corner or size.
int64_t m_x, m_y, m_w, m_h, m_x2, m_y2;
// The corner as of the last tic, from which AM_changeWindowLoc measures the pan step.
int64_t prev_m_x, prev_m_y;
int64_t old_m_x, old_m_y, old_m_w, old_m_h;
int min_x, max_x, min_y, max_y, max_w, max_h;
// Pixels are map distance times scale_mtof, shifted down by 32 bits; scale_ftom is its reciprocal
// and gives the map distance of one pixel. At 65536 both are equal, and a pixel covers 65536 /
// 4096 = 16 map units.
int scale_mtof = 13107;
int scale_ftom;
int min_scale_mtof, max_scale_mtof;
int full_scale_mtof, full_scale_ftom, full_min_scale_mtof, full_max_scale_mtof;
// Tells whether the scale variables were last set up for the full automap, so that SwapScale saves
// or restores the right set.
int last_full_automap;
mpoint_t m_paninc;
int mtof_zoommul = FRACUNIT, ftom_zoommul = FRACUNIT;
int mousewheelzoom;
player_t *am_plr;
int stopped = 1;
// The value -1 makes the first AM_Start take the path for a new level.
int lastlevel = -1, lastepisode = -1;
int automapfirststart = 1;
int am_refresh_background;
patch_t *marknums[10];
minimap_window_t minimap_window;

// Quotient in 16.16, saturated instead of overflowing. A zero divisor passes the test too, so it
// gives a limit and no division by zero. The test trips early: 65536 / 4 would be 2^30 but returns
// INT_MAX.
int AM_FixedDiv(int64_t a, int64_t b)
{
    const uint64_t ua = a < 0 ? 0 - uint64_t(a) : uint64_t(a);
    const uint64_t ub = b < 0 ? 0 - uint64_t(b) : uint64_t(b);
    if ((ua >> 14) >= ub)
    {
        return (a ^ b) >= 0 ? INT_MAX : INT_MIN;
    }
    return int((__int128(a) * 65536) / b);
}

static void UpdateCorner(void)
{
    m_x2 = m_x + m_w;
    m_y2 = m_y + m_h;
}

// Needs a current scale_ftom; callers that change scale_mtof must derive it first.
void AM_RecomputeSizeKeepCentre(void)
{
    const int64_t cx = m_x + m_w / 2, cy = m_y + m_h / 2;
    m_w = int64_t(f_w) * scale_ftom;
    m_h = int64_t(f_h) * scale_ftom;
    m_x = cx - m_w / 2;
    m_y = cy - m_h / 2;
    UpdateCorner();
}

// Height of the status bar the full automap ends above: that of the bar in
// use (the first one while the full automap is open), 0 when there is none
// or it renders over the whole screen.
static int StatusBarHeight(void)
{
    const int n = sbardef ? array_size(sbardef->statusbars) : 0;
    if (n == 0)
    {
        return 0;
    }
    // screenblocks 10 selects the first bar and 11 the second, held within the bars that exist.
    const int index = automapactive && !automapoverlay ? 0 : std::clamp(screenblocks - 10, 0, n - 1);
    const statusbar_t *bar = &sbardef->statusbars[index];
    return bar->fullscreenrender ? 0 : std::clamp(bar->height, 0, SCREENHEIGHT) & ~1;
}

void AM_initScreenSize(void)
{
    if (minimap_window.active)
    {
        f_x = minimap_window.x;
        f_y = minimap_window.y;
        f_w = minimap_window.w;
        f_h = minimap_window.h;
        return;
    }
    const int h = StatusBarHeight();
    st_height = h;
    f_x = f_y = 0;
    f_w = video.width;
    f_h = automapoverlay && scaledviewheight == SCREENHEIGHT ? video.height : y1lookup[SCREENHEIGHT - h];
}

void AM_setMinMaxScale(void)
{
    // The smaller of the two fits the whole level in both directions.
    const int a = AM_FixedDiv(int64_t(f_w) << 16, max_w);
    const int b = AM_FixedDiv(int64_t(f_h) << 16, max_h);
    min_scale_mtof = std::min(a, b);
    // This works out as f_h * 32768, at which the window height covers 32 map units: a height of
    // 200 gives 6553600.
    max_scale_mtof = int(std::clamp<int64_t>(((int64_t(f_h) << 16) * 65536) / 0x20000, INT_MIN, INT_MAX));
    // The clamps leave scale_ftom untouched, so the caller must derive it afterwards.
    if (scale_mtof > max_scale_mtof)
    {
        scale_mtof = max_scale_mtof;
    }
    if (scale_mtof < min_scale_mtof)
    {
        scale_mtof = min_scale_mtof;
    }
}

static void FindLevelBounds(void)
{
    min_x = min_y = INT_MAX;
    max_x = max_y = -INT_MAX;
    for (int i = 0; i < numvertexes; i++)
    {
        const vertex_t &v = vertexes[i];
        if (v.x < min_x)
        {
            min_x = v.x;
        }
        else if (v.x > max_x)
        {
            max_x = v.x;
        }
        if (v.y < min_y)
        {
            min_y = v.y;
        }
        else if (v.y > max_y)
        {
            max_y = v.y;
        }
    }
    // With 12 fractional bits the width of even a level spanning the full 16.16 range fits an int.
    min_x >>= 4;
    max_x >>= 4;
    min_y >>= 4;
    max_y >>= 4;
    max_w = max_x - min_x;
    max_h = max_y - min_y;
}

// With width as the tighter side, a level 8000 units wide opens showing about 2867 of them. One
// 1000 wide asks for 1400, more than it has, so the minimum scale applies and shows it whole.
static void InitialScale(void)
{
    const int w = max_w >> 12, h = max_h >> 12;
    const int W = w < 2048 ? 2 * w : 4096;
    const int H = h < 2048 ? 2 * h : 4096;
    const int d = std::min(AM_FixedDiv(f_w, W), AM_FixedDiv(f_h, H));
    scale_mtof = AM_FixedDiv(d, 2867);
    if (scale_mtof > max_scale_mtof)
    {
        scale_mtof = max_scale_mtof;
    }
    if (scale_mtof < min_scale_mtof)
    {
        scale_mtof = min_scale_mtof;
    }
    scale_ftom = AM_FixedDiv(FRACUNIT, scale_mtof);
}

void AM_initVariables(void)
{
    // Must be set before AM_Ticker is called below, which otherwise returns at once. AM_Ticker in
    // turn records prev_m_x and prev_m_y for AM_changeWindowLoc.
    automapactive = 1;
    mtof_zoommul = ftom_zoommul = FRACUNIT;
    mousewheelzoom = 0;
    m_w = int64_t(f_w) * scale_ftom;
    m_h = int64_t(f_h) * scale_ftom;
    am_plr = &players[displayplayer];
    m_paninc = {0, 0};
    if ((followplayer || automapfirststart) && am_plr->mo != nullptr)
    {
        m_x = (am_plr->mo->x >> 4) - m_w / 2;
        m_y = (am_plr->mo->y >> 4) - m_h / 2;
    }
    UpdateCorner();
    AM_Ticker();
    AM_changeWindowLoc();
    old_m_x = m_x;
    old_m_y = m_y;
    old_m_w = m_w;
    old_m_h = m_h;
    if (automapfirststart)
    {
        AM_InitHighlightColors();
    }
    automapfirststart = 0;
}

void AM_Stop(void)
{
    AM_ClearButtons();
    for (patch_t *&patch : marknums)
    {
        if (patch != nullptr)
        {
            // The pictures become purgeable, so the pointers are cleared; AM_Start loads them
            // again.
            Z_ChangeTag(patch, TAG_CACHE);
            patch = nullptr;
        }
    }
    automapactive = 0;
    stopped = 1;
    highlight_timer = 0;
    findtag = 0;
    magic_sector = nullptr;
    magic_tag = -1;
}

void AM_Start(void)
{
    if (amdef == nullptr)
    {
        AM_LoadAmapDef();
    }
    if (!stopped)
    {
        AM_Stop();
    }
    stopped = 0;
    if (gamemap == lastlevel && gameepisode == lastepisode)
    {
        AM_ResetScreenSize();
    }
    else
    {
        automapfirststart = 1;
        // The order matters: limits need the window size and the bounds, and the first scale needs
        // the limits.
        AM_initScreenSize();
        AM_ResetThickness();
        FindLevelBounds();
        AM_setMinMaxScale();
        InitialScale();
        // Replaces the previous level's saved scale, which SwapScale would otherwise bring back.
        full_scale_mtof = scale_mtof;
        full_scale_ftom = scale_ftom;
        full_min_scale_mtof = min_scale_mtof;
        full_max_scale_mtof = max_scale_mtof;
        lastlevel = gamemap;
        lastepisode = gameepisode;
    }
    AM_initVariables();

    for (int i = 0; i < 10; i++)
    {
        char name[] = "AMMNUM0";
        name[6] = static_cast<char>('0' + i);
        marknums[i] = V_CachePictureName(name, TAG_STATIC);
    }
}

void AM_changeWindowLoc(void)
{
    if (m_paninc.x != 0 || m_paninc.y != 0)
    {
        AM_SetFollowMode(0);
    }
    int dx = int(m_paninc.x), dy = int(m_paninc.y);
    // Between tics a part of the step is shown: 8000 at half a tic gives 4000. Adding it to the
    // recorded corner keeps repeated calls within a tic from piling up.
    if (uncapped && G_LevelClockRan(oldleveltime, leveltime))
    {
        dx = int((int64_t(dx) * fractionaltic) >> 16);
        dy = int((int64_t(dy) * fractionaltic) >> 16);
    }
    if (automaprotate)
    {
        const unsigned fine = (~mapangle) >> ANGLETOFINESHIFT;
        const int64_t c = finecosine[fine], s = finesine[fine];
        const int x = int((dx * c) >> 16) - int((dy * s) >> 16);
        const int y = int((dx * s) >> 16) + int((dy * c) >> 16);
        dx = x;
        dy = y;
    }
    m_x = prev_m_x + dx;
    m_y = prev_m_y + dy;
    // The centre of the view is kept inside the level's bounds, so the edges may lie outside.
    if (m_x + m_w / 2 > max_x)
    {
        m_x = max_x - m_w / 2;
    }
    else if (m_x + m_w / 2 < min_x)
    {
        m_x = min_x - m_w / 2;
    }
    if (m_y + m_h / 2 > max_y)
    {
        m_y = max_y - m_h / 2;
    }
    else if (m_y + m_h / 2 < min_y)
    {
        m_y = min_y - m_h / 2;
    }
    UpdateCorner();
}

void AM_Ticker(void)
{
    if (!automapactive && !minimap_window.active)
    {
        return;
    }
    AM_TickPointsOfInterest();

    if (ftom_zoommul != FRACUNIT)
    {
        // 64-bit: the scale times the factor leaves 32 bits at high resolutions.
        scale_mtof = int(std::clamp<int64_t>((int64_t(scale_mtof) * mtof_zoommul) >> 16, 1, INT_MAX));
        scale_ftom = AM_FixedDiv(FRACUNIT, scale_mtof);
        // A wheel notch counts once; clearing the flag lets RebuildMotion set the factors again.
        if (mousewheelzoom)
        {
            mtof_zoommul = ftom_zoommul = FRACUNIT;
            mousewheelzoom = 0;
        }
    }
    if (scale_mtof < min_scale_mtof)
    {
        scale_mtof = min_scale_mtof;
        scale_ftom = AM_FixedDiv(FRACUNIT, scale_mtof);
    }
    else if (scale_mtof > max_scale_mtof)
    {
        scale_mtof = max_scale_mtof;
        scale_ftom = AM_FixedDiv(FRACUNIT, scale_mtof);
    }
    AM_RecomputeSizeKeepCentre();

    prev_m_x = m_x;
    prev_m_y = m_y;

    if (am_refresh_background)
    {
        AM_initScreenSize();
        am_refresh_background = 0;
        AM_RecomputeSizeKeepCentre();
    }
}

void AM_ResetScreenSize(void)
{
    const int old_f_h = f_h;
    AM_initScreenSize();
    if (f_h != old_f_h)
    {
        // The shown map width is kept while the window changes, so the scale is derived from m_w
        // before the new limits apply.
        scale_mtof = AM_FixedDiv(int64_t(f_w) << 16, m_w);
        AM_setMinMaxScale();
        scale_ftom = AM_FixedDiv(FRACUNIT, scale_mtof);
    }
    AM_RecomputeSizeKeepCentre();
    AM_ResetThickness();
}

void SwapScale(void)
{
    if (minimap_window.active)
    {
        if (last_full_automap)
        {
            full_min_scale_mtof = min_scale_mtof;
            full_max_scale_mtof = max_scale_mtof;
            full_scale_mtof = scale_mtof;
            full_scale_ftom = scale_ftom;
        }
        // Equal limits pin the zoom. The window spans minimap_window.scale map units: 80 pixels
        // for 1024 units give 81920.
        scale_mtof = min_scale_mtof = max_scale_mtof =
            AM_FixedDiv(int64_t(f_w) << 16, int64_t(minimap_window.scale) << 12);
        scale_ftom = AM_FixedDiv(FRACUNIT, scale_mtof);
    }
    else if (!last_full_automap)
    {
        min_scale_mtof = full_min_scale_mtof;
        max_scale_mtof = full_max_scale_mtof;
        scale_mtof = full_scale_mtof;
        scale_ftom = full_scale_ftom;
    }
    AM_RecomputeSizeKeepCentre();
    last_full_automap = automapactive;
}
