// The blockmap of the current level: reading the BLOCKMAP lump (16-bit
// classic or 32-bit "XBM1") into one array of 32-bit values, building the
// same array from the lines when the lump is missing, damaged or the user
// asks for it, and the walk of one cell's line list that every user of the
// blockmap shares.  A lump whose cell table or lists would lead a walk
// outside the lump or the line array is treated as unusable and the
// blockmap is built instead, so the walks never need bounds checks.  The
// same choice, made without installing anything, tells the saves how many
// cells a map not set up yet will have.
#include "world/p_blockmap.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <vector>

#include "core/m_argv.h"
#include "core/m_random.h"
#include "core/w_wad.h"
#include "core/z_zone.h"
#include "world/p_blockwalk.h"
#include "world/p_trace.h"

const char *const bmap_format_names[3] = {"", "+XBM1", "+SarnBlockmap"};

fixed_t bmaporgx, bmaporgy;
int bmapwidth, bmapheight;
int32_t *blockmaplump;
int32_t *blockmap;
int skipblstart;
struct mobj_s **blocklinks;
size_t blocklinks_size;

namespace
{

constexpr int BLOCK_SHIFT = 7; // 128 map units per cell
constexpr int BLOCK_SIZE = 1 << BLOCK_SHIFT;

// One entry of a builder list: a line number (or the 0 / -1 ends) and the
// index of the next entry, -1 after the last.
typedef struct
{
    int32_t value;
    int32_t next;
} blockentry_t;

// Entries of every builder list; cleared when the build ends.
std::vector<blockentry_t> block_entries;

void PushEntry(int32_t *lists, int cell, int32_t value)
{
    block_entries.push_back({value, lists[cell]});
    lists[cell] = (int32_t)(block_entries.size() - 1);
}

// Whether the header and cell table of the values (count of them) are
// complete and every cell's list is a run of line numbers below lines
// ended by -1 inside the array.
bool ListsAreSound(const int32_t *values, size_t count, int lines)
{
    if (count < 4 || values[2] < 0 || values[3] < 0)
    {
        return false;
    }
    const uint64_t cells = (uint64_t)(uint32_t)values[2] * (uint32_t)values[3];
    if (cells > count - 4)
    {
        return false;
    }
    // ends_well[i]: reading from index i meets -1 before anything that is
    // not a line number, and before the end of the array.
    std::vector<bool> ends_well(count + 1, false);
    for (size_t i = count; i-- > 0;)
    {
        const int32_t v = values[i];
        ends_well[i] = v == -1 || (v >= 0 && v < lines && ends_well[i + 1]);
    }
    for (uint64_t cell = 0; cell < cells; ++cell)
    {
        const int32_t offset = values[4 + cell];
        if (offset < 0 || (size_t)offset >= count || !ends_well[(size_t)offset])
        {
            return false;
        }
    }
    return true;
}

// The lump's values as 32-bit numbers; state is BLOCKMAP_CLASSIC or
// BLOCKMAP_XBM1.
std::vector<int32_t> LumpValues(const byte *data, int size, int state)
{
    std::vector<int32_t> values;
    if (state == BLOCKMAP_XBM1)
    {
        // Offsets count 32-bit values from the origin-x field.
        const size_t count = ((size_t)size - 8) / 4;
        values.resize(count);
        for (size_t i = 0; i < count; ++i)
        {
            const byte *p = data + 8 + 4 * i;
            values[i] = (int32_t)((uint32_t)p[0] | (uint32_t)p[1] << 8 | (uint32_t)p[2] << 16 |
                                  (uint32_t)p[3] << 24);
        }
    }
    else
    {
        // Every word but the origin is unsigned, which doubles the usable
        // size; only 0xFFFF stays -1.
        const size_t count = (size_t)size / 2;
        values.resize(count);
        for (size_t i = 0; i < count; ++i)
        {
            const uint16_t word = (uint16_t)(data[2 * i] | data[2 * i + 1] << 8);
            if (i < 2)
            {
                values[i] = (int16_t)word;
            }
            else
            {
                values[i] = word == 0xFFFF ? -1 : word;
            }
        }
    }
    return values;
}

// The blockmap a level of lines lines gets from lump (negative: none):
// BLOCKMAP_CLASSIC or BLOCKMAP_XBM1 with the lump's sound values in
// *values, or BLOCKMAP_BUILT when there is no usable lump or "-blockmap"
// is given.
int ReadLump(int lump, int lines, std::vector<int32_t> *values)
{
    if (lump < 0 || M_CheckParm("-blockmap"))
    {
        return BLOCKMAP_BUILT;
    }
    const int size = W_LumpLength(lump);
    if (!W_LumpExistsWithName(lump, "BLOCKMAP") || size < 8)
    {
        return BLOCKMAP_BUILT;
    }
    const byte *data = (const byte *)W_CacheLumpNum(lump, TAG_STATIC);
    static const byte xbm1_magic[8] = {'X', 'B', 'M', '1', 0, 0, 0, 0};
    int state = BLOCKMAP_BUILT;
    if (memcmp(data, xbm1_magic, 8) == 0)
    {
        state = size >= 24 ? BLOCKMAP_XBM1 : BLOCKMAP_BUILT;
    }
    else if (size / 2 <= 65535)
    {
        state = BLOCKMAP_CLASSIC;
    }
    if (state != BLOCKMAP_BUILT)
    {
        *values = LumpValues(data, size, state);
        state = ListsAreSound(values->data(), values->size(), lines) ? state : BLOCKMAP_BUILT;
    }
    Z_ChangeTag((void *)data, TAG_CACHE);
    return state;
}

// Installs the sound values of a lump as the blockmap.
void InstallLump(const std::vector<int32_t> &values, int state)
{
    blockmaplump = (int32_t *)Z_Malloc(values.size() * sizeof(int32_t), TAG_LEVEL, nullptr);
    memcpy(blockmaplump, values.data(), values.size() * sizeof(int32_t));
    if (state == BLOCKMAP_XBM1)
    {
        bmaporgx = blockmaplump[0];
        bmaporgy = blockmaplump[1];
    }
    else
    {
        bmaporgx = (fixed_t)((uint32_t)blockmaplump[0] << 16);
        bmaporgy = (fixed_t)((uint32_t)blockmaplump[1] << 16);
    }
    bmapwidth = blockmaplump[2];
    bmapheight = blockmaplump[3];
    blockmap = blockmaplump + 4;

    skipblstart = 1;
    const int cells = bmapwidth * bmapheight;
    for (int cell = 0; cell < cells; ++cell)
    {
        if (blockmaplump[blockmap[cell]] != 0)
        {
            skipblstart = 0;
            break;
        }
    }
}

// The origin (in map units) and the columns and rows of the blockmap the
// builder makes for these vertex bounds (fixed point; min above max when
// there is no vertex).
struct BuiltGrid
{
    int64_t xorg, yorg, columns, rows;
};

BuiltGrid GridFor(int64_t minx, int64_t miny, int64_t maxx, int64_t maxy)
{
    if (minx > maxx || miny > maxy)
    {
        minx = maxx = miny = maxy = 0;
    }
    const int64_t xorg = minx >> FRACBITS, yorg = miny >> FRACBITS;
    return {xorg, yorg, ((maxx >> FRACBITS) - xorg + BLOCK_SIZE) >> BLOCK_SHIFT,
            ((maxy >> FRACBITS) - yorg + BLOCK_SIZE) >> BLOCK_SHIFT};
}

// Builds the blockmap from the lines.
void BuildBlockMap(void)
{
    fixed_t minx = INT_MAX, miny = INT_MAX, maxx = INT_MIN, maxy = INT_MIN;
    for (int i = 0; i < numvertexes; ++i)
    {
        minx = std::min(minx, vertexes[i].x);
        maxx = std::max(maxx, vertexes[i].x);
        miny = std::min(miny, vertexes[i].y);
        maxy = std::max(maxy, vertexes[i].y);
    }

    // Vertices are fixed point: the grid fits in an int.
    const BuiltGrid grid = GridFor(minx, miny, maxx, maxy);
    const int xorg = (int)grid.xorg;
    const int yorg = (int)grid.yorg;
    bmaporgx = (fixed_t)((uint32_t)xorg << FRACBITS);
    bmaporgy = (fixed_t)((uint32_t)yorg << FRACBITS);
    const int columns = (int)grid.columns;
    const int rows = (int)grid.rows;
    const int cells = columns * rows;

    std::vector<int32_t> lists(cells), counts(cells, 1), done(cells, 0);
    block_entries.clear();
    block_entries.reserve((size_t)cells * 2 + (size_t)numlines * 4);
    for (int cell = 0; cell < cells; ++cell)
    {
        lists[cell] = -1;
        PushEntry(lists.data(), cell, -1);
    }

    for (int line = 0; line < numlines; ++line)
    {
        const line_t *ld = &lines[line];
        const int x1 = ld->v1->x >> FRACBITS;
        const int y1 = ld->v1->y >> FRACBITS;
        const int x2 = ld->v2->x >> FRACBITS;
        const int y2 = ld->v2->y >> FRACBITS;
        const int dx = x2 - x1;
        const int dy = y2 - y1;
        const bool vert = dx == 0;
        const bool horiz = dy == 0;
        const bool sneg = (dx > 0 && dy < 0) || (dx < 0 && dy > 0) || (vert && dy < 0) ||
                          (horiz && dx < 0);
        const int minlx = std::min(x1, x2), maxlx = std::max(x1, x2);
        const int minly = std::min(y1, y2), maxly = std::max(y1, y2);

        // Adds the line to cell (col, row); cells outside the grid (lines
        // whose vertices are not among the level's) are left alone.
        auto add = [&](int col, int row) {
            if (col < 0 || col >= columns || row < 0 || row >= rows)
            {
                return;
            }
            AddBlockLine(lists.data(), counts.data(), done.data(), row * columns + col, line);
        };

        // Moving to a new line clears every done flag (they hold line + 1).
        add((x1 - xorg) >> BLOCK_SHIFT, (y1 - yorg) >> BLOCK_SHIFT);
        add((x2 - xorg) >> BLOCK_SHIFT, (y2 - yorg) >> BLOCK_SHIFT);

        // Crossings of the vertical cell boundaries xorg + 128 * i inside
        // [minlx, maxlx].
        if (!vert)
        {
            const int first = std::max(0, (minlx - xorg + BLOCK_SIZE - 1) >> BLOCK_SHIFT);
            const int last = std::min(columns - 1, (maxlx - xorg) >> BLOCK_SHIFT);
            for (int i = first; i <= last; ++i)
            {
                const int xb = xorg + BLOCK_SIZE * i;
                const int y = y1 + (int)((int64_t)(xb - x1) * dy / dx);
                const int ry = y - yorg;
                const int row = ry >> BLOCK_SHIFT;
                if (ry < 0 || row >= rows)
                {
                    continue;
                }
                add(i, row);
                const bool on_boundary = (ry & (BLOCK_SIZE - 1)) == 0;
                if (sneg)
                {
                    if (on_boundary)
                    {
                        if (row > 0 && y > minly)
                        {
                            add(i, row - 1);
                        }
                        if (i > 0 && xb > minlx)
                        {
                            add(i - 1, row);
                        }
                    }
                    else if (i > 0 && xb > minlx)
                    {
                        add(i - 1, row);
                    }
                }
                else if (dx != dy)
                {
                    if (on_boundary)
                    {
                        if (xb > minlx && i > 0 && row > 0)
                        {
                            add(i - 1, row - 1);
                        }
                    }
                    else if (xb > minlx && i > 0)
                    {
                        add(i - 1, row);
                    }
                }
                else if (!on_boundary && xb > minlx && i > 0)
                {
                    add(i - 1, row);
                }
            }
        }

        // Crossings of the horizontal cell boundaries yorg + 128 * j inside
        // [minly, maxly].
        if (!horiz && rows > 0)
        {
            const int first = std::max(0, (minly - yorg + BLOCK_SIZE - 1) >> BLOCK_SHIFT);
            const int last = std::min(rows - 1, (maxly - yorg) >> BLOCK_SHIFT);
            for (int j = first; j <= last; ++j)
            {
                const int yb = yorg + BLOCK_SIZE * j;
                if (vert && !sneg)
                {
                    const int rx = x1 - xorg;
                    const int col = rx >> BLOCK_SHIFT;
                    if (rx >= 0 && col < columns)
                    {
                        add(col, j);
                        if (yb > minly && j > 0)
                        {
                            add(col, j - 1);
                        }
                    }
                    continue;
                }
                const int x = x1 + (int)((int64_t)(yb - y1) * dx / dy);
                const int rx = x - xorg;
                const int col = rx >> BLOCK_SHIFT;
                if (rx < 0 || col >= columns)
                {
                    continue;
                }
                add(col, j);
                const bool on_boundary = (rx & (BLOCK_SIZE - 1)) == 0;
                if (sneg)
                {
                    if (on_boundary)
                    {
                        if (j > 0 && yb > minly)
                        {
                            add(col, j - 1);
                        }
                        if (col > 0 && x > minlx)
                        {
                            add(col - 1, j);
                        }
                    }
                    else if (j > 0 && yb > minly)
                    {
                        add(col, j - 1);
                    }
                }
                else if (on_boundary)
                {
                    if (dx != dy && j > 0 && col > 0 && yb > minly)
                    {
                        add(col - 1, j - 1);
                    }
                }
                else if (yb > minly && j > 0)
                {
                    add(col, j - 1);
                }
            }
        }
    }

    // Every list starts with a 0 that stands for no line.
    size_t total = 4 + (size_t)cells;
    for (int cell = 0; cell < cells; ++cell)
    {
        PushEntry(lists.data(), cell, 0);
        counts[cell]++;
        total += (size_t)counts[cell];
    }

    blockmaplump = (int32_t *)Z_Malloc(total * sizeof(int32_t), TAG_LEVEL, nullptr);
    blockmaplump[0] = bmaporgx;
    blockmaplump[1] = bmaporgy;
    blockmaplump[2] = columns;
    blockmaplump[3] = rows;
    size_t at = 4 + (size_t)cells;
    for (int cell = 0; cell < cells; ++cell)
    {
        blockmaplump[4 + cell] = (int32_t)at;
        for (int32_t e = lists[cell]; e != -1; e = block_entries[e].next)
        {
            blockmaplump[at++] = block_entries[e].value;
        }
    }
    block_entries.clear();
    block_entries.shrink_to_fit();

    bmapwidth = columns;
    bmapheight = rows;
    blockmap = blockmaplump + 4;
    // Built lists always begin with the 0 entry; saying so keeps the walk
    // independent of whichever level was loaded before.
    skipblstart = 1;
}

} // namespace

void AddBlockLine(int32_t *lists, int32_t *counts, int32_t *done, int cell, int line)
{
    if (done[cell] == line + 1)
    {
        return;
    }
    PushEntry(lists, cell, line);
    counts[cell]++;
    done[cell] = line + 1;
}

int P_LoadBlockMap(int lump)
{
    std::vector<int32_t> values;
    const int state = ReadLump(lump, numlines, &values);
    if (state == BLOCKMAP_BUILT)
    {
        BuildBlockMap();
    }
    else
    {
        InstallLump(values, state);
    }

    const size_t cells = (size_t)bmapwidth * (size_t)bmapheight;
    blocklinks_size = cells * sizeof(*blocklinks);
    blocklinks = (struct mobj_s **)M_ArenaAlloc(world_arena, cells ? blocklinks_size : sizeof(*blocklinks),
                                                alignof(struct mobj_s *));
    return state;
}

int P_BlockMapCells(int lump, int lines, int64_t minx, int64_t miny, int64_t maxx, int64_t maxy)
{
    std::vector<int32_t> values;
    if (ReadLump(lump, lines, &values) != BLOCKMAP_BUILT)
    {
        // A sound lump has a cell table of columns x rows entries.
        return values[2] * values[3];
    }
    const BuiltGrid grid = GridFor(minx, miny, maxx, maxy);
    return grid.columns * grid.rows <= INT32_MAX ? (int)(grid.columns * grid.rows) : -1;
}

bool P_BlockLinesIterator(int x, int y, bool (*func)(line_t *line))
{
    return P_WalkCellLines(x, y, false, false, func);
}

bool P_BlockLinesWalk(int x, int y, bool never_skip, bool (*func)(line_t *line))
{
    return P_WalkCellLines(x, y, never_skip, true, func);
}

// The arena the level's map records are allocated from; cleared at each
// level start.
arena_t *world_arena;
