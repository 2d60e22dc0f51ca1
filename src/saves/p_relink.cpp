// The lists and pointers a level keeps beside its records (the thing-ID
// chains, the boss brain's targets, the music changer in charge, the
// origins of the sounds playing, the thing the crosshair marks, the count
// of things whose action a cut left waiting) put right around every
// restore.  Each is either derived again from the restored records, put
// back by the restore by record, or let go: none is carried across a
// restore as an address, since the record at that address may be another
// one.  The pointers the saves and key frames hold themselves (each
// player's thing, the last aim, a sector's sound target, the references
// between records, the brain's list in a save of this version) are theirs;
// the corpse queue is emptied by the level start a load runs and kept by a
// key frame.
#include "saves/p_relink.h"

#include <cstdint>

#include "actors/p_enemy.h"
#include "actors/p_mobj.h"
#include "actors/p_ticcost.h"
#include "audio/s_sound.h"
#include "core/m_arena.h"
#include "render/r_things.h"
#include "state/d_gameopts.h"
#include "world/p_setup.h"

void P_ReleaseLevelPointers(void)
{
    if (!nosfxparm && thinkers_arena)
    {
        S_UnlinkSoundsWithin(thinkers_arena->base, thinkers_arena->cursor);
    }
}

void P_RelinkRestoredLevel(bool frame, bool brain_list_kept)
{
    // Only things in play carry a tid (a removed thing's is cleared): the
    // chains are the things on the ring by their tid.
    for (mobj_t *&chain : tidhash)
    {
        chain = nullptr;
    }
    int64_t waiting = 0;
    for (thinker_t *th = thinkercap.next; th && th != &thinkercap; th = th->next)
    {
        if (th->function != P_MobjThinker)
        {
            continue;
        }
        mobj_t *mo = reinterpret_cast<mobj_t *>(th);
        waiting += (mo->intflags & MIF_ACTIONWAITS) != 0;
        mo->tid_next = nullptr;
        mo->tid_pprev = nullptr;
        if (mo->tid > 0)
        {
            P_LinkTid(mo, mo->tid);
        }
        else
        {
            mo->tid = 0;
        }
    }

    // The tics to come are guarded while any of them waits (p_ticcost.h).
    P_SetTicWaitingActions(waiting);

    // A save of an earlier version, or a binary one, holds no list: the
    // brain spits at the boss targets the ring holds now.
    if (!brain_list_kept)
    {
        P_LevelBrainTargets(true);
    }

    if (!frame)
    {
        musinfo.mapthing = nullptr;
        musinfo.lastmapthing = nullptr;
    }
    // The thing the crosshair marks is found again at the next frame.
    crosshair_target = nullptr;
}
