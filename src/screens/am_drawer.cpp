// One automap frame: background, grid, the level's lines in their colour
// classes with the tag finder's highlights, the player arrows, the things
// of the map cheat's second stage, the pointer and the numbered marks.
// Also the arrow, thing and key shapes, read once per run from the JSON
// lump "AMAPDEF".

#include <algorithm>
#include <cstdlib>
#include <cmath>
#include <cstdint>
#include <cstdio>

#include "core/i_system.h"
#include "core/js_json.h"
#include "core/m_array.h"
#include "core/m_fixed.h"
#include "core/r_tables.h"
#include "core/z_zone.h"
#include "render/r_main.h"
#include "render/r_colormap.h"
#include "screens/am_map.h"
#include "screens/v_colors.h"
#include "screens/v_video.h"
#include "state/d_state.h"
#include "core/m_random.h"
#include "state/g_hooks.h"
#include "state/p_records.h"
#include "state/v_screen.h"
#include "world/p_maputl.h"
#include "world/p_blockmap.h"
#include "render/r_settings.h"
#include "menus/m_menu.h"

// Draws one automap frame and keeps the shapes it uses. AM_LoadAmapDef must have filled amdef
// first, since AM_Drawer returns at once without it. AM_Drawer settles the window, its centre and
// the map's angle before a point is transformed, then sends the level's lines through
// DrawLevelLine, either one by one on this thread or in runs on worker threads. Both ways give the
// same order: two-sided lines, one-sided lines, highlight crosses, arrows, things. The crosses
// gather in one list during the line pass, and DrawCrosses empties it for the next frame.
amdef_t *amdef;
// Indexed by a mark's colour, 1 to 6. DrawMarks treats 0 and values out of range as no translation
// and does not look up entry 0.
const int markcolors[7] = {CR_NONE, CR_RED, CR_ORANGE, CR_YELLOW, CR_GREEN, CR_BLUE, CR_PURPLE};

namespace
{

// 1.0 in 16.16. The shapes below span -ONE to ONE, so DrawScaledShape turns ONE into exactly the
// scale it is given.
constexpr int64_t ONE = 65536;

// A one-sided line, already transformed and coloured, held back until the two-sided lines are
// drawn so that walls end up on top.
typedef struct
{
    amline_t line;
    int color;
} deferred_line_t;

// The centre of a highlight cross in transformed automap units, with its colour.
typedef struct
{
    int x, y, color;
} crossmark_t;

// Growable arrays that start as null and are cleared once drawn. Only the unbatched path uses
// lines_1S; both paths fill crossmarks.
deferred_line_t *lines_1S;
crossmark_t *crossmarks;

const amline_t tf_cross[] = {{{-ONE, 0}, {ONE, 0}}, {{0, -ONE}, {0, ONE}}};
// Four sides and two diagonals. DrawThings passes the count 6 by hand, so the two must change
// together.
const amline_t square_hitbox[] = {
    {{-ONE, ONE}, {ONE, ONE}},   {{-ONE, -ONE}, {ONE, -ONE}}, {{-ONE, ONE}, {-ONE, -ONE}},
    {{ONE, ONE}, {ONE, -ONE}},   {{-ONE, ONE}, {ONE, -ONE}},  {{-ONE, -ONE}, {ONE, ONE}},
};

// A JSON number of the lump in automap units: times 65536, truncated, held
// within int64 (not a number: 0).
int64_t ShapeCoordinate(const json_t *line, const char *key)
{
    const double v = JS_GetNumberValue(line, key) * 65536.0;
    if (std::isnan(v))
    {
        return 0;
    }
    // INT64_MAX has no exact double, so the test is against 2^63 itself. Converting a double
    // outside int64's range is undefined, hence both clamps; -2^63 fits and passes through. For
    // example 0.5 becomes 32768.
    if (v >= 0x1p63)
    {
        return INT64_MAX;
    }
    if (v < -0x1p63)
    {
        return INT64_MIN;
    }
    return int64_t(v);
}

} // namespace

// Null stands for a shape with no lines, whether the object or its array is missing or the array
// is empty. Users take the length with array_size, for which null is an empty array.
amline_t *ParseLines(const json_t *shape)
{
    if (!JS_IsObject(shape))
    {
        return nullptr;
    }
    const json_t *list = JS_GetObject(shape, "lines");
    if (!JS_IsArray(list))
    {
        return nullptr;
    }
    amline_t *lines = nullptr;
    json_iter_t iter = JS_ArrayIterator(list);
    for (const json_t *line = JS_IterNext(&iter); line != nullptr; line = JS_IterNext(&iter))
    {
        array_push(lines, amline_t{{ShapeCoordinate(line, "x1"), ShapeCoordinate(line, "y1")},
                                   {ShapeCoordinate(line, "x2"), ShapeCoordinate(line, "y2")}});
    }
    return lines;
}

void AM_LoadAmapDef(void)
{
    const json_t *json = JS_Open("AMAPDEF", "automap", {1, 0, 0});
    if (json == nullptr)
    {
        I_ErrorInternal("AM_Start", "Error parsing AMAPDEF");
    }
    const json_t *data = JS_GetObject(json, "data");
    if (!JS_IsObject(data))
    {
        I_Printf(PRINT_ERROR, "AMAPDEF: no data");
        JS_Close("AMAPDEF");
        I_ErrorInternal("AM_Start", "Error parsing AMAPDEF");
    }
    amdef_t *def = static_cast<amdef_t *>(Z_Calloc(1, sizeof(amdef_t), TAG_STATIC));
    def->player = ParseLines(JS_GetObject(data, "player"));
    def->player_cheat = ParseLines(JS_GetObject(data, "player_cheat"));
    def->thing = ParseLines(JS_GetObject(data, "thing"));
    def->key = ParseLines(JS_GetObject(data, "key"));
    JS_Close("AMAPDEF");
    // Set last, so that amdef never points at a partly filled definition.
    amdef = def;
}

// Gives 0 for red, 1 for blue, 2 for yellow, 3 for a lock without one colour, and -1 for no keyed
// door or when keyed doors are not shown. DoorColor and highlight_color use the same numbering.
int DoorType(const line_t *line)
{
    if (!map_keyed_door)
    {
        return -1;
    }
    const int s = line->special;
    switch (s)
    {
    case 26: case 32: case 99: case 133:
        return 1;
    case 27: case 34: case 136: case 137:
        return 2;
    case 28: case 33: case 134: case 135:
        return 0;
    default:
        break;
    }
    if (s >= 0x3800 && s <= 0x3BFF)
    {
        // Bits 6 to 8 of a generalized locked door hold its key: 0 is any key and 7 is all keys,
        // while 1 to 6 run red, blue, yellow twice, for cards and skulls. For example 0x3940 gives
        // k = 5, and (5 - 1) % 3 = 1, blue.
        const int k = (s >> 6) & 7;
        return k == 0 || k == 7 ? 3 : (k - 1) % 3;
    }
    return -1;
}

namespace
{

// The hook may be unset; the map then draws as with no cheat.
int MapCheat(void)
{
    return frame_hooks.map_cheat_stage ? frame_hooks.map_cheat_stage() : 0;
}

// Special 9 is the classic secret, and bit 0x80 is the secret flag of generalized sectors.
bool SecretSector(int special)
{
    return special == 9 || (special & 0x80);
}

// A sector that began as a secret and no longer is one, meaning it has been found.
bool Revealed(const sector_t *s)
{
    return SecretSector(s->oldspecial) && !SecretSector(s->special);
}

bool ExitSector(const sector_t *s)
{
    const int special = s->special;
    if (special < 32)
    {
        return special == 11;
    }
    // Generalized sectors count only from demo_version 221. With bit 0x1000 set, bits 5 and 6
    // choose the kind, and 2 and 3 are the two that exit. For example 0x1040 gives (0x1040 >> 5) &
    // 3 = 2, an exit.
    return demo_version >= 221 && (special & 0x1000) && (((special >> 5) & 3) == 2 || ((special >> 5) & 3) == 3);
}

bool TriggerSpecial(int special)
{
    // 48, 85 and 255 only scroll a wall's texture, so they are not shown as triggers.
    return special != 0 && special != 48 && special != 85 && special != 255;
}

bool ExitSpecial(int special)
{
    switch (special)
    {
    case 11: case 51: case 52: case 124: case 197: case 198:
        return true;
    default:
        return special >= 2069 && special <= 2074;
    }
}

// A colour that alternates with the grid's every 16 tics while keyed
// doors flash.
int Flashing(int color)
{
    // Only the value 2 flashes: tics 0 to 15 show the colour itself, 16 to 31 the grid's. Exit
    // lines flash by the same setting.
    return map_keyed_door == 2 && (leveltime & 16) ? cur_mapcolor_grid : color;
}

// Both 3 and -1 reach the default. The latter happens when a line has automap style 9 but DoorType
// finds no lock on it.
int DoorColor(int type)
{
    switch (type)
    {
    case 0:
        return door_color_R;
    case 1:
        return door_color_B;
    case 2:
        return door_color_Y;
    default:
        return door_color_misc;
    }
}

// The colour for a style the map itself sets on a line. An unknown style gives -1, not drawn.
int StyleColor(const line_t *line)
{
    switch (line->automapstyle)
    {
    case 1:
        return cur_mapcolor_wall;
    case 2:
        return cur_mapcolor_flat;
    case 3:
        return cur_mapcolor_fchg;
    case 4:
        return cur_mapcolor_cchg;
    case 5: case 6: case 13:
        return line->backsector ? cur_mapcolor_flat : cur_mapcolor_wall;
    case 7: case 12:
        return cur_mapcolor_secr;
    case 8:
        return cur_mapcolor_unsn;
    case 9:
        return Flashing(DoorColor(DoorType(line)));
    case 10:
        return cur_mapcolor_tele;
    case 11:
        return Flashing(cur_mapcolor_exit);
    default:
        return -1;
    }
}

// The colour of a seen line; `cheating`: the map cheat is on.
int SeenColor(const line_t *line, bool cheating)
{
    // The first class that matches wins, so the order of the tests is the priority of the colours.
    // Most classes are skipped when their colour is 0, and the line then falls through to a later
    // one.
    const sector_t *front = line->frontsector, *back = line->backsector;
    const int door = DoorType(line);
    // ML_SECRET lines must look like plain walls, so a lock on one is not given away by its
    // colour.
    if (!(line->flags & ML_SECRET) && door >= 0)
    {
        return Flashing(DoorColor(door));
    }
    // Looks at the front sector only. A back sector that exits is tested further down, after the
    // closed and secret classes.
    if (cur_mapcolor_exit && (ExitSpecial(line->special) || (front && ExitSector(front))))
    {
        return Flashing(cur_mapcolor_exit);
    }
    const bool trigger = cur_mapcolor_trig && cheating && TriggerSpecial(line->special);
    if (back == nullptr)
    {
        if (trigger)
        {
            return cur_mapcolor_trig;
        }
        // With map_secret_after set, a secret is not shown while unfound; it gets its colour from
        // the revealed test below once found.
        if (cur_mapcolor_secr && !map_secret_after && front && SecretSector(front->special))
        {
            return cur_mapcolor_secr;
        }
        if (cur_mapcolor_revsecr && front && Revealed(front))
        {
            return cur_mapcolor_revsecr;
        }
        return cur_mapcolor_wall;
    }
    if (cur_mapcolor_tele && !(line->flags & ML_SECRET) &&
        (line->special == 39 || line->special == 97 || line->special == 125 || line->special == 126))
    {
        return cur_mapcolor_tele;
    }
    // Comes before the ML_SECRET test, so the map cheat shows triggers on secret lines as well.
    if (trigger)
    {
        return cur_mapcolor_trig;
    }
    // A secret two-sided line is drawn as a solid wall, which hides the opening behind it.
    if (line->flags & ML_SECRET)
    {
        return cur_mapcolor_wall;
    }
    if (front == nullptr)
    {
        return -1;
    }
    // A sector with no height on either side, such as a shut door.
    if (cur_mapcolor_clsd &&
        (front->floorheight == front->ceilingheight || back->floorheight == back->ceilingheight))
    {
        return cur_mapcolor_clsd;
    }
    if (cur_mapcolor_secr && !map_secret_after && (SecretSector(front->special) || SecretSector(back->special)))
    {
        return cur_mapcolor_secr;
    }
    if (cur_mapcolor_revsecr && (Revealed(front) || Revealed(back)))
    {
        return cur_mapcolor_revsecr;
    }
    if (cur_mapcolor_exit && (ExitSector(front) || ExitSector(back)))
    {
        return Flashing(cur_mapcolor_exit);
    }
    // Floors go before ceilings: a line where both heights differ takes the floor colour.
    if (front->floorheight != back->floorheight)
    {
        return cur_mapcolor_fchg;
    }
    if (front->ceilingheight != back->ceilingheight)
    {
        return cur_mapcolor_cchg;
    }
    if (cur_mapcolor_flat && cheating)
    {
        return cur_mapcolor_flat;
    }
    // Equal heights on both sides and nothing special: -1 tells the callers to leave the line out.
    return -1;
}

} // namespace

namespace
{

// The line's colour at map cheat stage `cheat`.
int LineColorAt(const line_t *line, int cheat)
{
    // A style set by the map overrides everything else, even for lines the player has not seen.
    // After it the map cheat shows lines whether or not they are mapped or flagged ML_DONTDRAW.
    if (line->automapstyle != 0)
    {
        return StyleColor(line);
    }
    if (cheat != 0)
    {
        return SeenColor(line, true);
    }
    if (line->flags & ML_MAPPED)
    {
        return line->flags & ML_DONTDRAW ? -1 : SeenColor(line, false);
    }
    const player_t *player = am_plr ? am_plr : &players[displayplayer];
    if (player->powers[pw_allmap] && !(line->flags & ML_DONTDRAW))
    {
        const sector_t *front = line->frontsector, *back = line->backsector;
        // The map power-up leaves out lines between sectors of equal heights while the flat colour
        // is off, since they mark no visible edge.
        if (back && front && back->floorheight == front->floorheight && back->ceilingheight == front->ceilingheight &&
            cur_mapcolor_flat == 0)
        {
            return -1;
        }
        return cur_mapcolor_unsn;
    }
    return -1;
}

} // namespace

// Asks for the cheat stage on each call. The frame's own line pass uses LineColorAt with the stage
// LevelPass read once.
int AM_LineColor(const line_t *line)
{
    return LineColorAt(line, MapCheat());
}

namespace
{

// A cross at a transformed point, onto a list of crosses.
void AddCross(crossmark_t *&list, const mpoint_t &p, int color)
{
    // Keeps the low 32 bits of each coordinate. Level coordinates shifted right by 4 need only 28
    // bits, so the value survives.
    array_push(list, crossmark_t{int(uint64_t(p.x)), int(uint64_t(p.y)), color});
}

// What every level line of one frame shares: the tag the finder
// highlights (-1: none), whether lines may leave crosses, whether points
// are rotated or squashed, and the map cheat's stage.
typedef struct
{
    int tag;
    bool crosses;
    bool transform;
    int cheat;
} level_pass_t;

level_pass_t LevelPass(void)
{
    level_pass_t pass;
    pass.tag = -1;
    // A chosen sector wins over magic_tag, and its tag is taken as it is, whereas magic_tag counts
    // only above 0.
    if (magic_sector != nullptr)
    {
        pass.tag = magic_sector->tag;
    }
    else if (magic_tag > 0)
    {
        pass.tag = magic_tag;
    }
    // Must be true whenever DrawLevelLine could call sink.cross, because false lets it drop lines
    // out of view early and lets ChunkSink mark its lines as in view. The timer part is a blink,
    // on for 2 tics of each 12.
    pass.crosses = pass.tag >= 0 || (highlight_timer > 0 && highlight_timer % 12 < 2);
    pass.transform = automaprotate || AM_SquareAspect();
    pass.cheat = MapCheat();
    return pass;
}

// Classifies one level line and hands it on: its highlight crosses to
// sink.cross, the line to sink.two_sided or sink.one_sided (one-sided walls
// are drawn after every two-sided line).
template <typename Sink>
void DrawLevelLine(const line_t *line, const level_pass_t &pass, Sink &sink)
{
    const int tag = pass.tag;
    // Level coordinates have 16 fraction bits and automap units 12. For example 64 map units are
    // 0x400000 here and become 0x40000.
    amline_t l = {{line->v1->x >> 4, line->v1->y >> 4}, {line->v2->x >> 4, line->v2->y >> 4}};
    if (pass.transform)
    {
        AM_transformPoint(&l.a);
        AM_transformPoint(&l.b);
    }
    // A line beside the shown rectangle draws nothing; unless it may leave
    // a highlight cross (whose arms can reach into view) it is done with
    // before its colour is worked out.
    if (!pass.crosses && AM_LineOutsideView(&l))
    {
        return;
    }
    int color = LineColorAt(line, pass.cheat);

    bool highlighted = false;
    if (tag >= 0)
    {
        const bool borders = (line->frontsector && line->frontsector->tag == tag) ||
                             (line->backsector && line->backsector->tag == tag);
        // With tag 7 looked for, an untagged line around a sector tagged 7 takes the sector
        // colour, while a line that itself carries tag 7 takes the line colour. Either replaces
        // the normal colour, so a highlighted line is drawn even when that was -1.
        if (borders && line->tag != tag)
        {
            highlighted = true;
            color = magic_sector_color;
            if (magic_sector_color_pos < 2)
            {
                sink.cross(l.a, magic_sector_mark_color);
            }
        }
        else if ((borders || line->tag > 0) && line->tag == tag)
        {
            highlighted = true;
            color = magic_line_color;
            if (magic_line_color_pos < 2)
            {
                sink.cross(l.a, magic_line_mark_color);
            }
        }
    }
    if (!highlighted)
    {
        // Leaving before the door test keeps a locked door the player has not seen from giving
        // itself away with a cross.
        if (color == -1)
        {
            return;
        }
        const int door = DoorType(line);
        if (!(line->flags & ML_SECRET) && door >= 0 && highlight_timer > 0 && highlight_timer % 12 < 2)
        {
            sink.cross(l.a, highlight_color[door]);
        }
    }
    // The line's flag decides here, not whether it has a back sector.
    if (line->flags & ML_TWOSIDED)
    {
        sink.two_sided(l, color);
    }
    else
    {
        sink.one_sided(l, color);
    }
}

// The level lines drawn in line order on this thread.
struct DirectSink
{
    void cross(const mpoint_t &p, int color)
    {
        AddCross(crossmarks, p, color);
    }
    void two_sided(const amline_t &l, int color)
    {
        AM_drawMline(&l, color);
    }
    void one_sided(const amline_t &l, int color)
    {
        array_push(lines_1S, deferred_line_t{l, color});
    }
};

// A run of level lines classified and recorded on a worker thread, into
// lists of its own that join the frame's batch in line order.  Each on its
// own cache line: threads recording neighbouring runs write their lists'
// rows at every line.
struct alignas(64) line_chunk_t
{
    // Only the thread recording this run writes these lists. They are emptied when the slot is
    // next recorded, not when joined.
    batch_list_t two_sided, one_sided;
    crossmark_t *crosses;
};

struct ChunkSink
{
    line_chunk_t &chunk;
    bool in_view; // every line handed on was found in view
    void cross(const mpoint_t &p, int color)
    {
        AddCross(chunk.crosses, p, color);
    }
    void record(batch_list_t &list, const amline_t &l, int color)
    {
        AM_RecordMapLine(list, &l, color, in_view);
    }
    void two_sided(const amline_t &l, int color)
    {
        record(chunk.two_sided, l, color);
    }
    void one_sided(const amline_t &l, int color)
    {
        record(chunk.one_sided, l, color);
    }
};

constexpr int LINE_CHUNKS = 64;
line_chunk_t line_chunks[LINE_CHUNKS];
// AM_Drawer sets the count and chunk_pass before the workers start, and RecordLevelChunk only
// reads them.
int line_chunk_count;
level_pass_t chunk_pass;

// One run of level lines, classified and recorded into its chunk's lists.
void RecordLevelChunk(int c)
{
    line_chunk_t &chunk = line_chunks[c];
    AM_ClearBatchList(chunk.two_sided);
    AM_ClearBatchList(chunk.one_sided);
    array_clear(chunk.crosses);
    // Without crosses to leave, DrawLevelLine hands on only lines it found
    // in view.
    ChunkSink sink = {chunk, !chunk_pass.crosses};
    // Each run ends where the next begins, so no line is lost or recorded twice. With 1000 lines
    // in 64 runs, run 0 takes 0 to 14 and run 1 takes 15 to 30. The product is 64-bit so that it
    // cannot overflow.
    const int lo = int(int64_t(numlines) * c / line_chunk_count);
    const int hi = int(int64_t(numlines) * (c + 1) / line_chunk_count);
    for (int i = lo; i < hi; i++)
    {
        if (lines[i].v1 != nullptr && lines[i].v2 != nullptr)
        {
            DrawLevelLine(&lines[i], chunk_pass, sink);
        }
    }
}

// The level lines' runs joined in line order, every two-sided line before
// every one-sided one, and their crosses in order.
void JoinLevelChunks(void)
{
    // Needs the runs to have been recorded already. Two passes over the chunks give the order the
    // direct path gets by holding its one-sided lines back.
    for (int c = 0; c < line_chunk_count; c++)
    {
        AM_BatchAppend(line_chunks[c].two_sided);
    }
    for (int c = 0; c < line_chunk_count; c++)
    {
        AM_BatchAppend(line_chunks[c].one_sided);
    }
    for (int c = 0; c < line_chunk_count; c++)
    {
        for (int i = 0; i < array_size(line_chunks[c].crosses); i++)
        {
            array_push(crossmarks, line_chunks[c].crosses[i]);
        }
    }
}

// The shape's points scaled by s (16.16; unscaled when 0), rotated by the
// map's angle, squashed, and placed at the point.
void DrawScaledShape(const amline_t *shape, int count, int64_t s, uint32_t angle, const mpoint_t &at, int color)
{
    const unsigned fine = angle >> ANGLETOFINESHIFT;
    const int64_t c = finecosine[fine], sn = finesine[fine];
    const bool square = AM_SquareAspect();
    // The steps keep this order: scale, rotate, squash, move. The target point is already
    // transformed, so only the shape's own offsets may be rotated and squashed.
    auto place = [&](const mpoint_t &in) {
        int64_t x = int(uint64_t(in.x)), y = int(uint64_t(in.y));
        if (s != 0)
        {
            // For a radius of 20 map units s is 81920, and a shape coordinate of ONE becomes 65536
            // * 81920 >> 16 = 81920, the radius in automap units.
            x = int(uint64_t((x * s) >> 16));
            y = int(uint64_t((y * s) >> 16));
        }
        if (angle != 0)
        {
            const int64_t rx = int((x * c) >> 16) - int((y * sn) >> 16);
            const int64_t ry = int((x * sn) >> 16) + int((y * c) >> 16);
            x = rx;
            y = ry;
        }
        if (square)
        {
            // An offset of 60 becomes 50.
            y = y * 5 / 6;
        }
        return mpoint_t{x + at.x, y + at.y};
    };
    for (int i = 0; i < count; i++)
    {
        const amline_t l = {place(shape[i].a), place(shape[i].b)};
        AM_drawMline(&l, color);
    }
}

bool Interpolating(void)
{
    // Between tics the old positions are of use only when the level clock has moved on; otherwise
    // things are drawn where they stand.
    return uncapped && G_LevelClockRan(oldleveltime, leveltime);
}

mpoint_t ThingPoint(const mobj_t *mo)
{
    fixed_t x = mo->x, y = mo->y;
    if (Interpolating() && mo->interp)
    {
        x = FixedLerp(mo->oldx, mo->x, fractionaltic);
        y = FixedLerp(mo->oldy, mo->y, fractionaltic);
    }
    // The same shift as for the level's lines, so that things and walls share one scale.
    mpoint_t p = {x >> 4, y >> 4};
    AM_transformPoint(&p);
    return p;
}

uint32_t InterpolatedAngle(uint32_t o, uint32_t a)
{
    // The fraction of the tic that has passed, from 0 up to 1.
    const double f = fractionaltic / 65536.0;
    if (a == o)
    {
        return a;
    }
    if (a > o)
    {
        const uint32_t d = a - o;
        // A difference of up to 270 degrees is followed directly; a larger one goes the other way
        // round, through zero, relying on unsigned wrap.
        return d <= 0xBFFFFFFFu ? o + uint32_t(int64_t(f * d)) : o - uint32_t(int64_t(f * double(uint32_t(o - a))));
    }
    const uint32_t d = o - a;
    // For example, from 0xF0000000 to 0x10000000 the difference is 0xE0000000, so the angle grows
    // by a part of 0x20000000 instead and passes 0 at the half.
    return d <= 0xBFFFFFFFu ? o - uint32_t(int64_t(f * d)) : o + uint32_t(int64_t(f * double(uint32_t(a - o))));
}

bool FreecamInLevel(void)
{
    return freecam_on && gamestate == GAMESTATE_LEVEL;
}

// Outside a netgame one arrow stands for the player and the loop is not reached. With the free
// camera in a level, the first arrow marks the camera and the loop then adds the players.
void DrawPlayers(void)
{
    const bool freecam_level = FreecamInLevel();
    if (!netgame || freecam_level)
    {
        mpoint_t p;
        if ((Interpolating() || freecam_level) || am_plr == nullptr || am_plr->mo == nullptr)
        {
            // Taking off the chase camera's offsets puts the arrow at the player, not at the
            // camera trailing behind.
            p = {Sub32(viewx, chasexofs) >> 4, Sub32(viewy, chaseyofs) >> 4};
        }
        else
        {
            p = {am_plr->mo->x >> 4, am_plr->mo->y >> 4};
        }
        AM_transformPoint(&p);
        // On a rotating map the arrow uses the player's own angle, the one AM_Drawer turns the map
        // by. The view's angle could differ from it between tics.
        const uint32_t base = automaprotate && am_plr && am_plr->mo ? am_plr->mo->angle : viewangle;
        const amline_t *shape = MapCheat() ? amdef->player_cheat : amdef->player;
        AM_drawLineCharacter(shape, array_size(shape), base - chaseaofs, cur_mapcolor_sngl, p.x, p.y);
        if (!freecam_level)
        {
            return;
        }
    }
    for (int i = 0; i < MAXPLAYERS; i++)
    {
        const player_t *player = &players[i];
        // In deathmatch the other players stay hidden, except when a demo is played back.
        if (!playeringame[i] || player->mo == nullptr || (player != am_plr && deathmatch && !demoplayback))
        {
            continue;
        }
        const int color = player->powers[pw_invisibility] ? 246 : cur_mapcolor_plyr[i];
        const mpoint_t p = ThingPoint(player->mo);
        const uint32_t angle =
            automaprotate ? player->mo->angle : InterpolatedAngle(player->mo->oldangle, player->mo->angle);
        AM_drawLineCharacter(amdef->player, array_size(amdef->player), angle, color, p.x, p.y);
    }
}

// Walks each sector's thing list, so a thing linked into no sector is not drawn.
void DrawThings(void)
{
    const bool keys = key_color_R || key_color_B || key_color_Y;
    for (int s = 0; s < numsectors; s++)
    {
        for (const mobj_t *mo = sectors[s].thinglist; mo != nullptr; mo = mo->sector_next)
        {
            // However many things, a quit signalled is answered between two.
            I_QuitStep();
            const mpoint_t p = ThingPoint(mo);
            const int64_t r = mo->radius >> 4;
            // Comes before the test for the player's own thing, which therefore gets a hitbox
            // though no thing shape.
            if (map_hitboxes)
            {
                DrawScaledShape(square_hitbox, 6, r, automaprotate ? mapangle : 0, p, cur_mapcolor_hitbox);
            }
            if (am_plr != nullptr && mo == am_plr->mo)
            {
                continue;
            }
            if (keys && mo->info != nullptr)
            {
                int key = -1;
                // The editor numbers of the cards (5, 6, 13) and skulls (38 to 40). A key is drawn
                // with its own shape and skips the colours below.
                switch (mo->info->editornum)
                {
                case 5: case 40:
                    key = key_color_B;
                    break;
                case 6: case 39:
                    key = key_color_Y;
                    break;
                case 13: case 38:
                    key = key_color_R;
                    break;
                default:
                    break;
                }
                if (key != -1)
                {
                    AM_drawLineCharacter(amdef->key, array_size(amdef->key), mo->angle, Flashing(key), p.x, p.y);
                    continue;
                }
            }
            int color = cur_mapcolor_sprt;
            // Being a friend is tested first, so a friendly monster is not shown as an enemy. A
            // dead one has MF_CORPSE set and fails the enemy test.
            if ((mo->flags & MF_FRIEND) && mo->player == nullptr)
            {
                color = cur_mapcolor_frnd;
            }
            else if ((mo->flags & (MF_COUNTKILL | MF_CORPSE)) == MF_COUNTKILL)
            {
                color = cur_mapcolor_enemy;
            }
            else if (mo->flags & MF_COUNTITEM)
            {
                color = cur_mapcolor_item;
            }
            // DrawScaledShape knows nothing of the map's rotation, so it is added here.
            const uint32_t angle = mo->angle + (automaprotate ? mapangle : 0);
            DrawScaledShape(amdef->thing, array_size(amdef->thing), r, angle, p, color);
        }
    }
}

void DrawGrid(void)
{
    const bool rotating = automaprotate != 0;
    const bool stretched = rotating || AM_SquareAspect();
    // A rotated window reaches beyond its upright rectangle, so the grid is drawn half the other
    // dimension further on each side.
    int64_t xs = rotating ? m_x - m_h / 2 : m_x, xe = rotating ? m_x + m_w + m_h / 2 : m_x + m_w;
    // 0x80000 is 128 map units, one blockmap block, and the lines are aligned to the blockmap's
    // origin. The remainder keeps its sign: with origin 0, a start of 0x90000 moves back to
    // 0x80000, and -0x10000 moves up to 0. No grid line inside the window is missed, as the next
    // one left is at -0x80000.
    int64_t r = (xs - (int64_t(bmaporgx) >> 4)) % 0x80000;
    if (r != 0)
    {
        xs -= r;
    }
    for (int64_t x = xs; x < xe; x += 0x80000)
    {
        amline_t l = {{x, stretched ? m_y - m_w / 2 : m_y}, {x, stretched ? m_y + m_h + m_w / 2 : m_y + m_h}};
        AM_transformPoint(&l.a);
        AM_transformPoint(&l.b);
        AM_drawMline(&l, cur_mapcolor_grid);
    }
    // Squashing brings rows from beyond the window's height into view, so y is widened for it as
    // well as for rotation, unlike x.
    int64_t ys = stretched ? m_y - m_w / 2 : m_y, ye = stretched ? m_y + m_h + m_w / 2 : m_y + m_h;
    r = (ys - (int64_t(bmaporgy) >> 4)) % 0x80000;
    if (r != 0)
    {
        ys -= r;
    }
    for (int64_t y = ys; y < ye; y += 0x80000)
    {
        amline_t l = {{rotating ? m_x - m_h / 2 : m_x, y}, {rotating ? m_x + m_w + m_h / 2 : m_x + m_w, y}};
        AM_transformPoint(&l.a);
        AM_transformPoint(&l.b);
        AM_drawMline(&l, cur_mapcolor_grid);
    }
}

void DrawCrosses(void)
{
    // Each arm is 24/200 of the screen's height turned into map units, so a cross keeps its size
    // on screen at every zoom.
    const int64_t s = (int64_t(scale_ftom) * current_video_height * 24) / 200;
    for (int i = 0; i < array_size(crossmarks); i++)
    {
        const crossmark_t &cross = crossmarks[i];
        DrawScaledShape(tf_cross, 2, s, automaprotate ? mapangle : 0, {cross.x, cross.y}, cross.color);
    }
    // DrawLevelLine and JoinLevelChunks only append, so without this the crosses would pile up
    // from frame to frame.
    array_clear(crossmarks);
}

int DigitCount(int i)
{
    int n = 1;
    while (i >= 10)
    {
        i /= 10;
        n++;
    }
    return n;
}

// The picture of a mark digit: the one the automap's start holds, else
// (once the automap has stopped, while the minimap still draws marks) the
// lump fetched again for this frame.
patch_t *MarkDigit(int digit)
{
    if (marknums[digit] != nullptr)
    {
        return marknums[digit];
    }
    char name[9];
    std::snprintf(name, sizeof name, "AMMNUM%d", digit);
    // Not stored in marknums, because memory tagged TAG_CACHE can be reclaimed by the zone. The
    // caller must allow for null.
    return V_CheckPictureName(name, LUMPNS_GLOBAL, TAG_CACHE);
}

void DrawMarks(void)
{
    const int hd = (video.y_scale * 6) >> 16;
    const int w5 = (video.x_scale * 5) >> 16, w1 = video.x_scale >> 16;
    // The step from one digit to the next. At a scale of 2.0, w5 is 10 and w1 is 2, so a step is 8
    // pixels.
    const int a = w5 - w1;
    for (int i = 0; i < markpointnum; i++)
    {
        const markpoint_t &mark = markpoints[i];
        // An x of -1 marks an empty slot. Its number stays unused, so the other marks keep theirs.
        if (mark.x == -1)
        {
            continue;
        }
        mpoint_t p = {mark.x, mark.y};
        AM_transformPoint(&p);
        // The 128-bit product keeps a distant mark at high zoom from overflowing. The y below is
        // taken from the bottom edge because the map's y grows upwards.
        int x = f_x + int((__int128(p.x - m_x) * scale_mtof) >> 32);
        const int y0 = f_y + f_h - int((__int128(p.y - m_y) * scale_mtof) >> 32);
        if (flip_levels && !strictmode)
        {
            // Mirrors within the window: its first column, f_x, becomes the last, f_x + f_w - 1.
            x = 2 * f_x + f_w - 1 - x;
        }
        const int n = DigitCount(i);
        // Moves x to the last digit of the centred number, as digits are drawn right to left. With
        // steps of 8, one digit starts at x - 4, and two start at x and x - 8.
        x += (n - 1) * a - (n * a) / 2;
        const int y = y0 - hd / 2;

        const int color = mark.color >= 1 && mark.color <= 6 ? mark.color : 0;
        const byte *first = color ? colrngs[markcolors[color]] : nullptr;
        const byte *second = color ? cr_bright : nullptr;
        if (i == pointed_mark_index)
        {
            second = cr_bright3;
        }
        else if (highlight_timer > 0)
        {
            // Switches between bright and dark every 8 tics while the highlight runs.
            second = (highlight_timer & 8) ? cr_bright3 : cr_dark;
        }

        int d = i;
        for (;;)
        {
            if (d % 10 == 1)
            {
                // The digit 1 is set one scaled pixel further right, and the digits to its left
                // keep that shift, which closes the gap.
                x += w1;
            }
            patch_t *digit = MarkDigit(d % 10);
            // Digits are clipped one at a time, so a number at the edge may show in part. The
            // scale tests guard the divisions below.
            if (digit != nullptr && x >= f_x && x < f_x + f_w - a && y >= f_y && y < f_y + f_h - hd &&
                video.x_scale > 0 && video.y_scale > 0)
            {
                // Undoes the video scale and the widescreen margin, since the position so far is
                // in screen pixels.
                const int vx = int((int64_t(x) << 16) / video.x_scale) - video.wide_delta;
                const int vy = int((int64_t(y) << 16) / video.y_scale);
                DrawPatchInternal(vx, vy, digit->leftoffset, digit->topoffset, nullptr, first, second, no_crop,
                                  digit, 0);
            }
            if (d < 10)
            {
                break;
            }
            d /= 10;
            x -= a;
        }
    }
}

// Steps 8 to 10: the crosses, the player arrows and the things.
void DrawAfterLevelLines(void)
{
    DrawCrosses();
    DrawPlayers();
    if (MapCheat() == 2)
    {
        DrawThings();
    }
}

} // namespace

// True while the menu's own backdrop covers the screen; AM_Drawer then leaves out the overlay's
// shade, so the view is not darkened twice.
bool AM_MenuBackdropShades(void)
{
    return menu_backdrop == 1 && menuactive && !messageToPrint &&
           (options_active || customskill_active || menu_background_all);
}

void AM_Drawer(void)
{
    if (amdef == nullptr)
    {
        return;
    }
    // Recentres the window on the player before the pan and the map centre below, which both work
    // from m_x and m_y.
    if (followplayer)
    {
        m_x = (Sub32(viewx, chasexofs) >> 4) - m_w / 2;
        m_y = (Sub32(viewy, chaseyofs) >> 4) - m_h / 2;
        m_x2 = m_x + m_w;
        m_y2 = m_y + m_h;
    }
    if (m_paninc.x != 0 || m_paninc.y != 0)
    {
        AM_changeWindowLoc();
    }
    if (automaprotate || AM_SquareAspect())
    {
        // Taken after following and panning have moved the window, or points would turn about last
        // frame's centre.
        mapcenter = {m_x + m_w / 2, m_y + m_h / 2};
        if (automaprotate && followplayer && am_plr != nullptr && am_plr->mo != nullptr)
        {
            // A quarter turn less the player's angle, so the player's heading points up: facing
            // angle 0, the map turns by 90 degrees. Without a followed player the angle stays as
            // it was last set.
            mapangle = 0x40000000u - am_plr->mo->angle;
        }
    }
    const bool batched = AM_BeginLineBatch();
    if (!minimap_window.active)
    {
        // Mode 0 paints the background and mode 2 darkens the view behind; in other modes the view
        // is left as it is.
        if (automapoverlay == 0)
        {
            AM_ClearWindow(cur_mapcolor_back);
        }
        else if (automapoverlay == 2 && !AM_MenuBackdropShades())
        {
            V_ShadeRect(0, 0, video.base_width, SCREENHEIGHT, automap_overlay_darkening);
        }
    }
    if (automap_grid)
    {
        DrawGrid();
    }
    const level_pass_t pass = LevelPass();
    if (batched)
    {
        // Steps 6 to 10 on the worker pool: the level lines classified in
        // runs, then joined and followed by the rest, then drawn.
        chunk_pass = pass;
        // A level with fewer than 64 lines gets one run for each line.
        line_chunk_count = std::min(numlines, LINE_CHUNKS);
        AM_FinishLineBatch(line_chunk_count, RecordLevelChunk, [] {
            JoinLevelChunks();
            DrawAfterLevelLines();
        });
    }
    else
    {
        DirectSink sink;
        for (int i = 0; i < numlines; i++)
        {
            if (lines[i].v1 != nullptr && lines[i].v2 != nullptr)
            {
                DrawLevelLine(&lines[i], pass, sink);
            }
        }
        for (int i = 0; i < array_size(lines_1S); i++)
        {
            AM_drawMline(&lines_1S[i].line, lines_1S[i].color);
        }
        array_clear(lines_1S);
        DrawAfterLevelLines();
    }
    // Drawn once the lines are finished, so that it lies on top. The size test keeps the dot
    // inside: a width of 2 gives offset 1, the last column, while a width of 1 would give offset 1
    // as well, one past it.
    if (!followplayer && f_w >= 2 && f_h >= 2)
    {
        PutDot(f_x + (f_w + 1) / 2, f_y + (f_h + 1) / 2, cur_mapcolor_hair);
    }
    DrawMarks();
}
