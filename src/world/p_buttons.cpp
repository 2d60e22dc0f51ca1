// The switch textures of a line's first side and the pressed-switch timers
// (buttonlist): flipping a side to its partner texture and arming a button
// that puts it back.  Kept apart from the use specials because the timer
// record's header cannot share a file with the movers' header; the play
// tic counts the timers down and restores the textures.  A button names a
// line of the level, never a copy made for one call (P_LevelLine): the
// timer reads it a second later, and saves hold it by its number.
#include "actors/p_later.h"
#include "world/p_spec.h"

#include <cstdint>

#include "core/i_system.h"
#include "world/p_init.h"
#include "world/p_setup.h"
#include "saves/p_saveg.h"

button_t buttonlist[MAXBUTTONS];

namespace
{

constexpr int BUTTONTIME = 35;

void ArmButton(line_t *line, int where, int texture)
{
    for (const button_t &button : buttonlist)
    {
        if (button.btimer && button.line == line)
        {
            return;
        }
    }
    for (button_t &button : buttonlist)
    {
        if (!button.btimer)
        {
            button.line = line;
            button.where = where;
            button.btexture = texture;
            button.btimer = BUTTONTIME;
            return;
        }
    }
    I_Printf(PRINT_WARNING, "no button slots left!");
}

} // namespace

line_t *P_LevelLine(const line_t *line)
{
    if (!line || !lines || numlines <= 0)
    {
        return nullptr;
    }
    // Compared as addresses: a copy lies outside the table.
    const uintptr_t at = reinterpret_cast<uintptr_t>(line);
    const uintptr_t first = reinterpret_cast<uintptr_t>(lines);
    const uintptr_t offset = at - first;
    if (at >= first && offset / sizeof(line_t) < static_cast<uintptr_t>(numlines) && offset % sizeof(line_t) == 0)
    {
        return &lines[offset / sizeof(line_t)];
    }
    const line_t &copied = lines[0];
    const bool copy = line->v1 == copied.v1 && line->v2 == copied.v2 && line->sidenum[0] == copied.sidenum[0]
                      && line->sidenum[1] == copied.sidenum[1];
    return copy ? &lines[0] : nullptr;
}

// Entry by entry, the first entry equal to the upper, middle or lower
// texture (in that order) wins.
bool P_FlipSwitchSide(line_t *line, int arm)
{
    if (line->sidenum[0] < 0 || line->sidenum[0] >= numsides || !switchlist)
    {
        return false;
    }
    side_t *side = &sides[line->sidenum[0]];
    for (int i = 0; i < 2 * numswitches && switchlist[i] != -1; ++i)
    {
        int16_t *texture = nullptr;
        int where = 0;
        if (switchlist[i] == side->toptexture)
        {
            texture = &side->toptexture;
        }
        else if (switchlist[i] == side->midtexture)
        {
            texture = &side->midtexture;
            where = 1;
        }
        else if (switchlist[i] == side->bottomtexture)
        {
            texture = &side->bottomtexture;
            where = 2;
        }
        else
        {
            continue;
        }
        if (!side->dirty)
        {
            P_DirtySide(side);
        }
        *texture = static_cast<int16_t>(switchlist[i ^ 1]);
        line_t *level = P_LevelLine(line);
        if (arm && level)
        {
            ArmButton(level, where, switchlist[i]);
        }
        return true;
    }
    return false;
}
