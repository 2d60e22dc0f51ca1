// Changed-line and changed-side tracking: the level keeps, for every line
// whose special and every side whose textures or offsets play has changed,
// the values from before the first change, in the order of first changes.
// Rewind key frames and saved games store the lists; putting the earlier
// values back for the entries past a saved length undoes every change made
// since.  Callers test the `dirty` mark and call the recorder before they
// change the field.
#include <cstdint>

#include "core/m_array.h"
#include "saves/g_demo.h"
#include "saves/p_archive_tables.h"
#include "saves/p_saveg.h"

void *dirty_lines;
void *dirty_sides;
size_t dirty_line_size = sizeof(dirty_line_t);
size_t dirty_side_size = sizeof(dirty_side_t);

namespace
{

template <typename T>
void Append(void *&list, const T &entry)
{
    T *array = static_cast<T *>(list);
    if (!array)
    {
        array_grow(array, 64);
    }
    array_push(array, entry);
    list = array;
}

template <typename T>
T *Resize(void *&list, int n)
{
    T *array = static_cast<T *>(list);
    array_resize(array, n < 0 ? 0 : n);
    list = array;
    return array;
}

} // namespace

void P_DirtyLine(line_t *line)
{
    const int index = P_TableIndex(line, lines, numlines);
    if (index < 0)
    {
        return;
    }
    line->dirty = 1;
    Append(dirty_lines, dirty_line_t{index, line->special});
}

void P_DirtySide(side_t *side)
{
    const int index = P_TableIndex(side, sides, numsides);
    if (index < 0)
    {
        return;
    }
    side->dirty = 1;
    Append(dirty_sides, dirty_side_t{index, side->textureoffset, side->rowoffset, side->toptexture,
                                     side->bottomtexture, side->midtexture});
}

void P_RevertDirtyLines(int n)
{
    dirty_line_t *list = static_cast<dirty_line_t *>(dirty_lines);
    for (int i = n < 0 ? 0 : n; i < array_size(list); ++i)
    {
        if (list[i].line >= 0 && list[i].line < numlines)
        {
            line_t *line = &lines[list[i].line];
            line->dirty = 0;
            line->special = list[i].special;
        }
    }
    if (list || n > 0)
    {
        Resize<dirty_line_t>(dirty_lines, n);
    }
}

void P_RevertDirtySides(int n)
{
    dirty_side_t *list = static_cast<dirty_side_t *>(dirty_sides);
    for (int i = n < 0 ? 0 : n; i < array_size(list); ++i)
    {
        if (list[i].side >= 0 && list[i].side < numsides)
        {
            side_t *side = &sides[list[i].side];
            side->dirty = 0;
            side->textureoffset = list[i].textureoffset;
            side->rowoffset = list[i].rowoffset;
            side->toptexture = list[i].toptexture;
            side->bottomtexture = list[i].bottomtexture;
            side->midtexture = list[i].midtexture;
        }
    }
    if (list || n > 0)
    {
        Resize<dirty_side_t>(dirty_sides, n);
    }
}
