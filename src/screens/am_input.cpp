// The automap's input state and what its input needs between events: the
// held inputs, the pointer, the storage of marks, the per-tic bookkeeping
// (the mark under the pointer, the sector or tag the tag finder found, the
// highlight colour cycle), the highlight colours taken from the palette,
// and the installing of marks read from a save.  The handler of the events
// themselves is in am_responder.cpp.

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "core/i_system.h"
#include "core/m_random.h"
#include "core/w_wad.h"
#include "core/z_zone.h"
#include "screens/am_map.h"
#include "state/d_state.h"
#include "state/g_hooks.h"
#include "state/p_records.h"
#include "state/v_palette.h"
#include "state/v_screen.h"
#include "world/p_setup.h"


// Works on a pointer that is the centre of the shown map rectangle, not a mouse position. Each
// call of AM_TickPointsOfInterest looks up what lies there: first a tagged sector or line while
// findtag is on, then the nearest mark. The findings stay in shared globals, where -1 or null
// means nothing found. Highlight colours come from tables that AM_InitHighlightColors must fill
// first. Marks live in one growing array, and AM_InstallMarks replaces its contents after checking
// each entry against the level's bounds.
int buttons_state[6];
int f_paninc = 4;
int m_zoomin_kbd = 66846, m_zoomout_kbd = 64250;
int m_zoomin_mouse = 70778, m_zoomout_mouse = 60681;
int bigstate;
int last_input_map_time = -200;
int pointed_mark_index = -1;
int highlight_timer;
int findtag;
sector_t *magic_sector;
// FindTag leaves at most one of magic_sector and magic_tag set: a line's tag found near the
// pointer clears the sector.
int16_t magic_tag = -1;
int magic_sector_colors[12], magic_line_colors[12];
int magic_sector_color, magic_line_color;
int magic_sector_color_pos, magic_line_color_pos;
int magic_sector_mark_color, magic_line_mark_color;
int highlight_color[4];

// The hook is optional; without one shift counts as not held.
bool AM_ShiftHeld(void)
{
    return frame_hooks.shift_held && frame_hooks.shift_held();
}

void AM_ClearButtons(void)
{
    std::fill(std::begin(buttons_state), std::end(buttons_state), 0);
}

mpoint_t AM_Pointer(void)
{
    return {m_x + m_w / 2, m_y + m_h / 2};
}

// Map coordinates carry 12 fractional bits and fixed_t 16, hence the shift by 4: one map unit goes
// from 4096 to 65536. Shifting as unsigned keeps negative coordinates well defined and drops the
// high bits.
void AM_PointerFixed(fixed_t *x, fixed_t *y)
{
    const mpoint_t p = AM_Pointer();
    *x = fixed_t(uint32_t(uint64_t(p.x)) << 4);
    *y = fixed_t(uint32_t(uint64_t(p.y)) << 4);
}

// Makes room for one more mark, so call it before each write to markpoints[markpointnum]. Capacity
// goes 16, 32, 64 and so on. Growing may move the array, so pointers into it must not be kept
// across a call.
void AM_GrowMarks(void)
{
    if (markpointnum < markpointnum_max)
    {
        return;
    }
    markpointnum_max = markpointnum_max ? markpointnum_max * 2 : 16;
    markpoints = static_cast<markpoint_t *>(
        Z_Realloc(markpoints, size_t(markpointnum_max) * sizeof(markpoint_t), TAG_STATIC));
}

// --- Per tic ------------------------------------------------------------------

static void FindTag(void)
{
    const mpoint_t p = AM_Pointer();
    fixed_t px, py;
    AM_PointerFixed(&px, &py);
    // With no subsectors loaded there is nothing to search, and the early return leaves the
    // previous finding as it was.
    const subsector_t *ss = numsubsectors > 0 ? R_PointInSubsector(px, py) : nullptr;
    if (ss == nullptr || ss->sector == nullptr)
    {
        return;
    }
    sector_t *sector = ss->sector;
    magic_sector = sector->tag > 0 ? sector : nullptr;
    magic_tag = -1;
    // Holding shift picks the sector alone, even when a tagged line is close by.
    if (AM_ShiftHeld())
    {
        return;
    }
    float threshold = float(8 * ((int64_t(scale_ftom) * video.x_scale) >> 16));
    if (followplayer)
    {
        // While following the player the reach is at least 0x18000, which is 24 map units (98304 /
        // 4096), however far the map is zoomed in.
        threshold = std::max(threshold, float(0x18000));
    }
    const line_t *candidate = nullptr;
    for (int i = 0; i < sector->linecount; i++)
    {
        const line_t *line = sector->lines[i];
        if (line->tag <= 0 || line->v1 == nullptr || line->v2 == nullptr)
        {
            continue;
        }
        const float x1 = float(line->v1->x >> 4), y1 = float(line->v1->y >> 4);
        const float x2 = float(line->v2->x >> 4), y2 = float(line->v2->y >> 4);
        const float fx = float(p.x), fy = float(p.y);
        // Distance from the pointer to the infinite line through both vertices. A line of zero
        // length divides by zero, and the result fails the comparison below, so it is never
        // picked. Each hit shrinks the threshold, leaving the nearest line; on a tie the first one
        // stays.
        const float d = std::fabs(fx * (y2 - y1) - fy * (x2 - x1) + x2 * y1 - y2 * x1) /
                        std::sqrt((x2 - x1) * (x2 - x1) + (y2 - y1) * (y2 - y1));
        if (d < threshold)
        {
            candidate = line;
            threshold = d;
        }
    }
    if (candidate != nullptr)
    {
        magic_tag = candidate->tag;
        magic_sector = nullptr;
    }
}

static void FindPointedMark(void)
{
    static int64_t last_x, last_y, last_w, last_h;
    static int last_count = -1, last_tic = -1;
    // The search runs again only if the view or the number of marks changed, or if a tic was
    // skipped: from tic 5 to 6 the old answer stands, from 5 to 7 it is redone. The initial count
    // of -1 forces the first search.
    const bool changed = m_x != last_x || m_y != last_y || m_w != last_w || m_h != last_h ||
                         markpointnum != last_count || gametic - last_tic > 1;
    last_x = m_x;
    last_y = m_y;
    last_w = m_w;
    last_h = m_h;
    last_count = markpointnum;
    last_tic = gametic;
    if (!changed)
    {
        return;
    }
    pointed_mark_index = -1;
    int64_t r = 6 * ((int64_t(scale_ftom) * video.x_scale) >> 16);
    if (followplayer)
    {
        r = std::max<int64_t>(r, 0x28000);
    }
    const mpoint_t p = AM_Pointer();
    for (int i = 0; i < markpointnum; i++)
    {
        // The larger of the two axis distances, so the reach is a square around the pointer. The
        // test below accepts equality, so of marks equally near the last one wins.
        const int64_t d = std::max(std::llabs(markpoints[i].x - p.x), std::llabs(markpoints[i].y - p.y));
        if (d <= r)
        {
            pointed_mark_index = i;
            r = d;
        }
    }
}

void AM_TickPointsOfInterest(void)
{
    if (highlight_timer > 0)
    {
        highlight_timer--;
    }
    if (findtag)
    {
        // Runs before the colour step, so a highlight found in this tic already gets its colour in
        // this tic.
        FindTag();
    }
    if (magic_sector != nullptr || magic_tag > 0)
    {
        magic_sector_color_pos = (magic_sector_color_pos + 1) % 12;
        magic_line_color_pos = (magic_line_color_pos + 1) % 12;
        magic_sector_color = magic_sector_colors[magic_sector_color_pos];
        magic_line_color = magic_line_colors[magic_line_color_pos];
    }
    FindPointedMark();
}

void AM_InitHighlightColors(void)
{
    // Starts zeroed, so a PLAYPAL lump shorter than one palette leaves the remaining entries
    // black.
    byte palette[PALETTE_BYTES] = {};
    const int lump = W_GetNumForName("PLAYPAL");
    const int length = std::min(W_LumpLength(lump), PALETTE_BYTES);
    const byte *data = static_cast<const byte *>(W_CacheLumpNum(lump, TAG_CACHE));
    if (data != nullptr && length > 0)
    {
        std::copy(data, data + length, palette);
    }
    auto nearest = [&](int r, int g, int b) { return I_GetNearestColor(palette, r, g, b); };
    highlight_color[0] = nearest(255, 223, 223);
    highlight_color[1] = nearest(223, 223, 255);
    highlight_color[2] = nearest(255, 255, 223);
    highlight_color[3] = nearest(255, 255, 255);
    for (int i = 0; i < 12; i++)
    {
        // Falls evenly from 255 at i = 0 through 231 at i = 1 to 0 at i = 11, fading from white to
        // pure red.
        const int g = (2805 - 255 * i) / 11;
        magic_sector_colors[i] = nearest(255, g, g);
        // Falls from 1.0 to 0.25, so the green goes from (127, 255, 127) to (31, 63, 31).
        const float s = 1.0f - (float(i) * 0.75f) / 11.0f;
        magic_line_colors[i] = nearest(int(s * 127), int(s * 255), int(s * 127));
    }
    magic_sector_mark_color = nearest(255, 255, 0);
    magic_line_mark_color = nearest(255, 0, 255);
}

// --- Marks from outside ------------------------------------------------------------

bool AM_InstallMarks(std::span<const markpoint_t> marks)
{
    // The level's bounds widened by a map's width on every side; the bounds
    // are those of the last automap start, or of the level's vertices.
    int64_t lo_x = min_x, hi_x = max_x, lo_y = min_y, hi_y = max_y;
    // Loaded vertices take precedence over the stored bounds; the extreme starting values let the
    // first vertex set all four limits.
    if (numvertexes > 0)
    {
        lo_x = lo_y = INT64_MAX;
        hi_x = hi_y = INT64_MIN;
        for (int i = 0; i < numvertexes; i++)
        {
            lo_x = std::min<int64_t>(lo_x, vertexes[i].x >> 4);
            hi_x = std::max<int64_t>(hi_x, vertexes[i].x >> 4);
            lo_y = std::min<int64_t>(lo_y, vertexes[i].y >> 4);
            hi_y = std::max<int64_t>(hi_y, vertexes[i].y >> 4);
        }
    }
    // A level spanning x from 0 to 1000 accepts marks from -1000 to 2000.
    const int64_t margin_x = std::max<int64_t>(hi_x - lo_x, 0), margin_y = std::max<int64_t>(hi_y - lo_y, 0);
    bool clean = true;
    markpointnum = 0;
    pointed_mark_index = -1;
    for (size_t i = 0; i < marks.size(); i++)
    {
        markpoint_t mark = marks[i];
        // An x of exactly -1 flags a hidden mark, which is kept wherever its y lies.
        const bool hidden = mark.x == -1;
        const bool inside = mark.x >= lo_x - margin_x && mark.x <= hi_x + margin_x && mark.y >= lo_y - margin_y &&
                            mark.y <= hi_y + margin_y;
        if (!hidden && !inside)
        {
            I_Printf(PRINT_WARNING, "AM_InstallMarks: mark %zu at (%lld, %lld) lies outside the level, dropped", i,
                     (long long)mark.x, (long long)mark.y);
            clean = false;
            continue;
        }
        if (mark.color < 0 || mark.color > 6)
        {
            I_Printf(PRINT_WARNING, "AM_InstallMarks: mark %zu has colour %d, drawn in colour 0", i, mark.color);
            mark.color = 0;
            clean = false;
        }
        AM_GrowMarks();
        markpoints[markpointnum++] = mark;
    }
    // False means that at least one mark was dropped or recoloured; the others are installed all
    // the same.
    return clean;
}

bool AM_MarkFromNumbers(double x, double y, double color, markpoint_t *mark)
{
    // Converting a double outside the int64_t range is undefined, so the limits are checked first:
    // -2^63 fits, 2^63 does not. NaN and infinities fail too, and *mark is then left untouched.
    auto fits = [](double v) { return std::isfinite(v) && v >= -0x1p63 && v < 0x1p63; };
    if (!fits(x) || !fits(y))
    {
        I_Printf(PRINT_WARNING, "AM_InstallMarks: a mark at (%g, %g) is not a point of the map, dropped", x, y);
        return false;
    }
    mark->x = int64_t(x);
    mark->y = int64_t(y);
    // An unusable colour becomes 7, just past the valid range, so that AM_InstallMarks reports it
    // and falls back to colour 0. Fractions are cut off: 2.9 gives 2, while 6.5 is over the limit
    // and gives 7.
    mark->color = std::isfinite(color) && color >= 0 && color <= 6 ? int(color) : 7;
    return true;
}
