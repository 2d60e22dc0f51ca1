// The hazard test of the monster walk: which way the crushing ceilings
// over a thing are moving.  Kept apart from the walk itself because the
// mover records and the collision code's declarations do not share a unit.
#include "actors/p_enemy.h"
#include "world/p_maputl.h"
#include "world/p_spec.h"

int P_HazardTest(const mobj_t *actor)
{
    int dir = 0;
    for (const msecnode_t *m = actor->touching_sectorlist; m; m = m->m_tnext)
    {
        const thinker_t *cd = m->m_sector->ceilingdata;
        if (cd && cd->function == T_MoveCeilingAdapter)
        {
            dir |= reinterpret_cast<const ceiling_t *>(cd)->direction;
        }
    }
    return dir;
}
