// Geometry shared by the map loaders: a line's derived fields as soon as it
// has its vertices, the grouping of lines into sectors once the BSP exists
// (subsector sectors, sector line lists, boxes and sound origins), the
// reject matrix (loaded, or padded the way the classic executable would
// have read past a short lump), the side-texture specials that turn names
// into colormaps, translucency maps or music, and the node builder's side
// test.

#include <cstdlib>
#include <cstring>
#include <strings.h>

#include "core/i_system.h"
#include "core/m_argv.h"
#include "core/m_fixed.h"
#include "core/w_wad.h"
#include "core/z_zone.h"
#include "state/d_state.h"
#include "state/g_optbind.h"
#include "world/p_levelsvc.h"
#include "world/p_map.h"
#include "world/p_maputl.h"
#include "world/p_setup.h"
#include "render/r_colormap.h"

// Derives the data that play reads from raw map records. P_LinedefInit needs only a line's two
// vertices. P_GroupLines needs the subsectors, segs and sector pointers in place, every sector's
// linecount at zero, and the blockmap's origin and size, because it ends by turning each sector's
// box from map coordinates into blockmap cells. P_LoadReject sizes its matrix from numsectors, and
// P_ProcessSideDefs reads each side's special and sector, so both must be set first.
byte *rejectmatrix;

static int64_t Abs64(int64_t v)
{
    return v < 0 ? -v : v;
}

void P_LinedefInit(line_t *ld)
{
    const vertex_t *v1 = ld->v1, *v2 = ld->v2;
    ld->tranmap = nullptr;
    ld->dx = Sub32(v2->x, v1->x);
    ld->dy = Sub32(v2->y, v1->y);
    // A line whose ends coincide has no direction, so its angle is 0 without asking
    // R_PointToAngle2.
    ld->angle = (ld->dx || ld->dy) ? R_PointToAngle2(v1->x, v1->y, v2->x, v2->y) : 0;

    if (ld->dx == 0)
    {
        ld->slopetype = ST_VERTICAL;
    }
    else if (ld->dy == 0)
    {
        ld->slopetype = ST_HORIZONTAL;
    }
    else
    {
        bool positive;
        // The shift test keeps the 16.16 quotient within 32 bits; steeper lines are decided by
        // sign alone. The quotient truncates toward zero, so a very shallow rise counts as
        // negative: raw dy 1 over dx 131072 gives 65536 / 131072 = 0, hence ST_NEGATIVE.
        if ((Abs64(ld->dy) >> 14) < Abs64(ld->dx))
        {
            positive = (int32_t)((int64_t)ld->dy * 65536 / ld->dx) > 0;
        }
        else
        {
            positive = (ld->dy < 0) == (ld->dx < 0);
        }
        ld->slopetype = positive ? ST_POSITIVE : ST_NEGATIVE;
    }

    ld->bbox[BOXTOP] = v1->y > v2->y ? v1->y : v2->y;
    ld->bbox[BOXBOTTOM] = v1->y < v2->y ? v1->y : v2->y;
    ld->bbox[BOXLEFT] = v1->x < v2->x ? v1->x : v2->x;
    ld->bbox[BOXRIGHT] = v1->x > v2->x ? v1->x : v2->x;

    // Each coordinate is halved before the sum so that two large ones cannot overflow. Raw 3 and 5
    // give 1 + 2 = 3, not 4.
    ld->soundorg.x = ld->bbox[BOXLEFT] / 2 + ld->bbox[BOXRIGHT] / 2;
    ld->soundorg.y = ld->bbox[BOXBOTTOM] / 2 + ld->bbox[BOXTOP] / 2;
    ld->soundorg.thinker.function = P_DegenMobjThinker;
}

static void AddToBox(int32_t *box, fixed_t x, fixed_t y)
{
    // The left and right tests are independent, not an else chain, because the first point put
    // into an inverted box must set both sides.
    if (x < box[BOXLEFT])
    {
        box[BOXLEFT] = x;
    }
    if (x > box[BOXRIGHT])
    {
        box[BOXRIGHT] = x;
    }
    if (y < box[BOXBOTTOM])
    {
        box[BOXBOTTOM] = y;
    }
    if (y > box[BOXTOP])
    {
        box[BOXTOP] = y;
    }
}

static void AddLine(sector_t *sector, line_t *ld)
{
    *sector->lines++ = ld;
    // sector->lines serves as a write cursor here and ends one past the sector's last entry;
    // P_GroupLines winds it back afterwards.
    AddToBox(sector->blockbox, ld->v1->x, ld->v1->y);
    AddToBox(sector->blockbox, ld->v2->x, ld->v2->y);
}

int P_GroupLines(void)
{
    for (int i = 0; i < numsubsectors; ++i)
    {
        subsector_t *ss = &subsectors[i];
        ss->sector = nullptr;
        for (int j = 0; j < ss->numlines; ++j)
        {
            const seg_t *seg = &segs[ss->firstline + j];
            // The first seg with a sidedef decides the sector. Segs without one are skipped, and a
            // subsector with no other kind ends the load.
            if (seg->sidedef)
            {
                ss->sector = seg->sidedef->sector;
                break;
            }
        }
        if (!ss->sector)
        {
            I_Error("%s: subsector %d has no sector", P_MapLumpName(P_BspLump(map.ssectors)), i);
        }
    }

    for (int i = 0; i < numlines; ++i)
    {
        line_t *ld = &lines[i];
        ++ld->frontsector->linecount;
        // A line with the same sector on both sides counts once. The filling loop below uses the
        // same test, and the two must stay alike or a sector's entries would run into the next
        // sector's slice.
        if (ld->backsector && ld->backsector != ld->frontsector)
        {
            ++ld->backsector->linecount;
        }
    }

    int total = 0;
    for (int i = 0; i < numsectors; ++i)
    {
        int32_t *box = sectors[i].blockbox;
        // The box starts inside out so that the first vertex sets all four sides. A sector without
        // lines keeps these extremes, and its sound origin works out at -1, -1.
        box[BOXTOP] = INT32_MIN;
        box[BOXBOTTOM] = INT32_MAX;
        box[BOXLEFT] = INT32_MAX;
        box[BOXRIGHT] = INT32_MIN;
        total += sectors[i].linecount;
    }

    // All lists share one arena block, cut into slices by linecount: counts of 3, 0 and 2 start at
    // entries 0, 3 and 3.
    line_t **block = total ? (line_t **)M_ArenaAlloc(world_arena, sizeof(line_t *) * (size_t)total, 8) : nullptr;
    for (int i = 0; i < numsectors; ++i)
    {
        sectors[i].lines = block;
        block += sectors[i].linecount;
    }

    for (int i = 0; i < numlines; ++i)
    {
        line_t *ld = &lines[i];
        AddLine(ld->frontsector, ld);
        if (ld->backsector && ld->backsector != ld->frontsector)
        {
            AddLine(ld->backsector, ld);
        }
    }

    for (int i = 0; i < numsectors; ++i)
    {
        sector_t *sector = &sectors[i];
        int32_t *box = sector->blockbox;
        // Undoes the advance made by AddLine, so lines points at the first entry again.
        sector->lines -= sector->linecount;
        sector->soundorg.x = box[BOXRIGHT] / 2 + box[BOXLEFT] / 2;
        sector->soundorg.y = box[BOXTOP] / 2 + box[BOXBOTTOM] / 2;
        sector->soundorg.thinker.function = P_DegenMobjThinker;

        // Blockmap cells, reaching out by the largest thing radius.
        int32_t top = Sub32(box[BOXTOP], bmaporgy) + 0, bottom = Sub32(box[BOXBOTTOM], bmaporgy);
        int32_t left = Sub32(box[BOXLEFT], bmaporgx), right = Sub32(box[BOXRIGHT], bmaporgx);
        int32_t cell;
        // A shift of 23 drops 16 fraction bits and 7 more for cells of 128 map units: a distance
        // of 300 units lands in cell 2. Top and right are clamped only to the last cell, bottom
        // and left only to 0, so a box wholly outside the map can yield an empty range.
        cell = Add32(top, MAXRADIUS) >> 23;
        box[BOXTOP] = cell >= bmapheight ? bmapheight - 1 : cell;
        cell = Sub32(bottom, MAXRADIUS);
        box[BOXBOTTOM] = cell < 0 ? 0 : cell >> 23;
        cell = Add32(right, MAXRADIUS) >> 23;
        box[BOXRIGHT] = cell >= bmapwidth ? bmapwidth - 1 : cell;
        cell = Sub32(left, MAXRADIUS);
        box[BOXLEFT] = cell < 0 ? 0 : cell >> 23;
    }
    return total;
}

int P_LoadReject(int lump, int total)
{
    // One bit for each ordered pair of sectors, rounded up to bytes: 10 sectors need 100 bits, so
    // 107 / 8 = 13 bytes. The product is taken in 64 bits because the square outgrows 32.
    const uint64_t size = ((uint64_t)numsectors * (uint64_t)numsectors + 7) / 8;
    if (size > (uint64_t)INT32_MAX)
    {
        I_Error("%s: REJECT for %d sectors would need %llu bytes", P_MapLumpName(-1), numsectors,
                (unsigned long long)size);
    }
    // A long enough lump is used in place and 0 is returned; otherwise a buffer is built below and
    // the result is 1.
    if (lump >= 0 && W_LumpExistsWithName(lump, "REJECT") && (uint64_t)W_LumpLength(lump) >= size)
    {
        rejectmatrix = (byte *)W_CacheLumpNum(lump, TAG_LEVEL);
        return 0;
    }

    // At least one byte is requested, so a map with no sectors still gets a buffer.
    Z_Malloc(size ? (size_t)size : 1, TAG_LEVEL, (void **)&rejectmatrix);
    size_t length = 0;
    if (lump >= 0)
    {
        length = (size_t)W_LumpLength(lump);
        if (length > size)
        {
            length = (size_t)size;
        }
        if (length)
        {
            memcpy(rejectmatrix, W_CacheLumpNum(lump, TAG_CACHE), length);
        }
    }
    // A set bit rules out sight between its pair. Zero fill therefore leaves the uncovered pairs
    // to the full sight check, while 0xFF blinds them. length was capped at size, so the count
    // cannot wrap.
    memset(rejectmatrix + length, M_CheckParm("-reject_pad_with_ff") ? 0xFF : 0, (size_t)size - length);

    if (demo_version < 200 && overflow[emu_reject].enabled)
    {
        overflow[emu_reject].triggered = 1;
        // The words are laid out low byte first whatever the host. With total 100 the first is
        // 424, or 0x1A8, stored as A8 01 00 00.
        const uint32_t pad[4] = {(uint32_t)total * 4u + 24u, 0, 50, 0x1D4A11};
        byte bytes[16];
        for (int i = 0; i < 16; ++i)
        {
            bytes[i] = (byte)(pad[i / 4] >> (8 * (i % 4)));
        }
        // Only the shortfall is overwritten, at most 16 bytes; bytes beyond those keep the fill
        // chosen above.
        size_t room = (size_t)size - length;
        memcpy(rejectmatrix + length, bytes, room < 16 ? room : 16);
    }
    return 1;
}

static bool NameIs(const char *name, const char *what)
{
    // Case is ignored and at most eight characters are read, so a full-length lump name needs no
    // terminator.
    return strncasecmp(name, what, 8) == 0;
}

// The colormap index of a name ("COLORMAP" is 0), or -1 when it names none.
int P_ColormapIndex(const char *name)
{
    if (NameIs(name, "COLORMAP"))
    {
        return 0;
    }
    int lump = W_CheckNumForName(name, LUMPNS_COLORMAPS);
    return lump >= 0 ? lump - firstcolormaplump : -1;
}

// A texture slot that may name a colormap instead.
static void ColormapOrTexture(const char *name, int texture, int32_t *index, int16_t *slot)
{
    // A colormap name stores its index and empties the texture slot; any other name stores 0 and
    // keeps the texture.
    int colormap = P_ColormapIndex(name);
    *index = colormap < 0 ? 0 : colormap;
    *slot = (int16_t)(colormap < 0 ? texture : 0);
}

// A texture slot that may name a music lump instead.
static void MusicOrTexture(const char *name, int texture, int32_t *lump_out, int16_t *slot)
{
    int lump = W_CheckNumForName(name, LUMPNS_GLOBAL);
    *lump_out = lump >= 0 ? lump : 0;
    *slot = (int16_t)(lump >= 0 ? 0 : texture);
}

void P_ProcessSideDefs(side_t *sd, const char *bottom, const char *mid, const char *top)
{
    // All three slots get their plain texture first, so the cases below change only those slots
    // whose names mean something else.
    int top_tex = R_TextureNumForName(top);
    int bottom_tex = R_TextureNumForName(bottom);
    int mid_tex = R_TextureNumForName(mid);
    sd->toptexture = (int16_t)top_tex;
    sd->bottomtexture = (int16_t)bottom_tex;
    sd->midtexture = (int16_t)mid_tex;

    const int special = sd->special;
    if (special == 242)
    {
        // These colormaps belong to the sector the side faces, not to the side.
        sector_t *sec = sd->sector;
        ColormapOrTexture(top, top_tex, &sec->topmap, &sd->toptexture);
        ColormapOrTexture(mid, mid_tex, &sec->midmap, &sd->midtexture);
        ColormapOrTexture(bottom, bottom_tex, &sec->bottommap, &sd->bottomtexture);
    }
    else if (special == 260)
    {
        sd->special_tranmap = 0;
        if (NameIs(mid, "TRANMAP"))
        {
            sd->midtexture = 0;
        }
        else
        {
            int lump = W_CheckNumForName(mid, LUMPNS_GLOBAL);
            // Only a lump of exactly 65536 bytes, a 256 by 256 table, is taken as a translucency
            // map. Its number is stored plus one so that 0 can mean none: lump 12 is kept as 13.
            if (lump >= 0 && W_LumpLength(lump) == 65536)
            {
                sd->special_tranmap = lump + 1;
                sd->midtexture = 0;
            }
        }
    }
    else if ((special >= 2057 && special <= 2068) || (special >= 2087 && special <= 2098))
    {
        MusicOrTexture(top, top_tex, &sd->special_top, &sd->toptexture);
        MusicOrTexture(bottom, bottom_tex, &sd->special_bottom, &sd->bottomtexture);
    }
    else if (special >= 2075 && special <= 2081)
    {
        ColormapOrTexture(top, top_tex, &sd->special_top, &sd->toptexture);
        // For 2075 the bottom name stays an ordinary texture.
        if (special != 2075)
        {
            ColormapOrTexture(bottom, bottom_tex, &sd->special_bottom, &sd->bottomtexture);
        }
    }
}

int32_t P_TruncToInt32(double value)
{
    // The test is written as a negated range so that NaN, which fails every comparison, also takes
    // this path. The bounds are exclusive and one beyond the integers: -2147483648.5 still
    // truncates to INT32_MIN.
    if (!(value > -2147483649.0 && value < 2147483648.0))
    {
        return INT32_MIN;
    }
    return (int32_t)value;
}

// Returns -1 for the left of the line seen from start to end, 1 for the right, and 0 within 1024
// raw units, 1/64 of a map unit. For a line running east, a point north of it gives -1.
int BSP_PointOnSide(const vertex_t *start, const vertex_t *end, fixed_t x, fixed_t y)
{
    const fixed_t dx = Sub32(end->x, start->x), dy = Sub32(end->y, start->y);
    const fixed_t a = Sub32(x, start->x), b = Sub32(y, start->y);
    fixed_t d;
    if (dx == 0 || Abs64(dx) < Abs64(dy))
    {
        if (dx == 0)
        {
            d = a;
        }
        else
        {
            // For steep lines the offset is measured along x, which keeps the ratio below one.
            // With dx 1 and dy 2 map units q is 32768, so a point 4 units up is compared with x =
            // 2.
            int32_t q = (int32_t)(uint32_t)(((int64_t)dx * 65536) / dy);
            d = Sub32(a, (int32_t)(uint32_t)(((int64_t)b * q) >> 16));
        }
        if (d < -1024)
        {
            return dy < 0 ? 1 : -1;
        }
        if (d > 1024)
        {
            return dy <= 0 ? -1 : 1;
        }
        return 0;
    }
    int32_t s;
    if ((Abs64(dy) >> 14) < Abs64(dx))
    {
        s = (int32_t)(uint32_t)(((int64_t)dy * 65536) / dx);
    }
    else
    {
        s = ((dx < 0) == (dy < 0)) ? INT32_MAX : INT32_MIN;
    }
    // For shallow lines the offset is measured along y instead, so the side that d stands for
    // depends on the sign of dx.
    d = Sub32(b, (int32_t)(uint32_t)(((int64_t)s * a) >> 16));
    if (d < -1024)
    {
        return dx <= 0 ? -1 : 1;
    }
    if (d > 1024)
    {
        return dx < 0 ? 1 : -1;
    }
    return 0;
}
