// The switch textures of a line's first side and the pressed-switch timers
// (buttonlist): flipping a side to its partner texture and arming a button
// that puts it back.  Kept apart from the use specials because the timer
// record's header cannot share a file with the movers' header; the play
// tic counts the timers down and restores the textures.
#include "actors/p_later.h"
#include "world/p_spec.h"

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
        if (arm)
        {
            ArmButton(line, where, switchlist[i]);
        }
        return true;
    }
    return false;
}
