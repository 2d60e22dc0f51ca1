// Thinkers and the play tic.  Everything in a level that changes from tic
// to tic hangs on one circular thinker list, and the monsters' searches use
// four further class lists (removed, misc, friends, enemies) so that they
// never walk the whole list.  Things are never freed at once: they are
// retired and freed by their deferred-removal routine once no counted
// pointer holds them.  P_Ticker runs one tic of the play simulation in a
// fixed order that recordings replay, on the tic's cost budget
// (p_ticcost.h): each player's tic counts on its body, each think on its
// thinker and the tic's own steps on the world, and a quit signalled is
// answered between two thinkers.  The thing arena's room is the
// simulation's but for the visual-only things' own share (p_mobj.h).
#include <cstring>
#include <exception>

#include "world/p_subgrid.h"
#include "actors/p_later.h"
#include "world/p_init.h"
#include "render/r_data.h"
#include "render/r_settings.h"
#include "world/p_spec.h"
#include "render/r_draw.h"
#include "render/r_sky.h"
#include "state/info_sounds.h"
#include "actors/p_user.h"
#include "world/p_lights.h"
#include "world/p_scroll.h"
#include "world/p_ambient.h"
#include "actors/p_mobj.h"
#include "actors/p_player.h"
#include "actors/p_ticcost.h"
#include "audio/s_sound.h"
#include "core/i_system.h"
#include "core/m_array.h"
#include "core/m_random.h"
#include "core/w_wad.h"
#include "core/d_mode.h"
#include "state/d_gameopts.h"
#include "state/d_state.h"
#include "core/d_event.h"
#include "world/p_maputl.h"
#include "world/p_setup.h"
#include "world/p_trace.h"
#include "saves/p_saveg.h"


// An empty circular list from the start, so a tic before the first level
// finds nothing to run instead of following null links.
thinker_t thinkercap = {&thinkercap, &thinkercap, nullptr, nullptr, nullptr, 0};
thinker_t thinkerclasscap[NUMTHCLASS];
thinker_t *currentthinker;
arena_t *thinkers_arena;

mapthing_t itemrespawnque[ITEMQUESIZE];
int itemrespawntime[ITEMQUESIZE];
int iquehead, iquetail;

int levelTimer, levelTimeCount, levelFragLimit, levelFragLimitCount;
int frozen_mode;

const think_t thinker_kinds[NUMTHINKERKINDS + 1] = {
    P_MobjThinker,
    P_RemoveMobjThinkerDelayed,
    T_MoveCeilingAdapter,
    P_RemoveCeilingThinkerDelayed,
    T_VerticalDoorAdapter,
    P_RemoveDoorThinkerDelayed,
    T_MoveFloorAdapter,
    P_RemoveFloorThinkerDelayed,
    T_PlatRaiseAdapter,
    P_RemovePlatThinkerDelayed,
    T_LightFlashAdapter,
    T_StrobeFlashAdapter,
    T_GlowAdapter,
    T_MoveElevatorAdapter,
    P_RemoveElevatorThinkerDelayed,
    T_ScrollAdapter,
    T_PusherAdapter,
    T_FireFlickerAdapter,
    T_FrictionAdapter,
    T_AmbientSoundAdapter,
    T_ParamScrollFloorAdapter,
    T_ParamScrollCeilingAdapter,
    nullptr,
};

namespace
{

thinker_class_t ClassOf(const thinker_t *thinker)
{
    if (thinker->function == P_RemoveMobjThinkerDelayed)
    {
        return THINKER_CLASS_REMOVED;
    }
    if (thinker->function == P_MobjThinker)
    {
        const mobj_t *mo = reinterpret_cast<const mobj_t *>(thinker);
        if (mo->health > 0 && ((mo->flags & MF_COUNTKILL) || mo->type == MT_LostSoul))
        {
            return (mo->flags & MF_FRIEND) ? THINKER_CLASS_FRIEND : THINKER_CLASS_ENEMY;
        }
    }
    return THINKER_CLASS_MISC;
}

void LinkToClass(thinker_t *thinker)
{
    thinker_t *cap = &thinkerclasscap[ClassOf(thinker)];
    thinker->cprev = cap->cprev;
    thinker->cnext = cap;
    cap->cprev->cnext = thinker;
    cap->cprev = thinker;
}

void UnlinkFromClass(thinker_t *thinker)
{
    if (thinker->cnext && thinker->cprev)
    {
        thinker->cnext->cprev = thinker->cprev;
        thinker->cprev->cnext = thinker->cnext;
    }
    thinker->cnext = nullptr;
    thinker->cprev = nullptr;
}

// The live blocks of the arena: every block it handed out less those on
// its free lists (a load or a rewind carves and drops blocks on its own,
// so the count is read from the arena itself).
int64_t ArenaBlocks()
{
    if (!thinkers_arena)
    {
        return 0;
    }
    int64_t blocks = M_ArenaBlockCount(thinkers_arena);
    array_foreach(record, thinkers_arena->free_lists)
    {
        blocks -= array_size(record->list);
    }
    return blocks;
}

arena_t *ThingArena()
{
    if (!thinkers_arena)
    {
        thinkers_arena = M_ArenaInit(P_THING_ARENA_MIB << 20, P_THING_ARENA_COMMIT_MIB << 20);
    }
    return thinkers_arena;
}

// The visual-only things' room in the arena, and the bytes their blocks
// took (the arena tallies their shape).
int64_t VisualRoom(const arena_t *arena)
{
    return arena->reserved / P_VISUAL_THING_SHARE;
}

int64_t VisualBytes(arena_t *arena)
{
    M_ArenaTallyShape(arena, P_VisualThingBlock(), 8);
    return static_cast<int64_t>(M_ArenaTallied(arena)) * static_cast<int64_t>(P_VisualThingBlock());
}

// A block of the simulation's room, or "Out of memory".
void *NewSimulationBlock(size_t size)
{
    if (!P_ThingRoomLeft(size))
    {
        I_ErrorRefused("Out of memory");
    }
    return M_ArenaAlloc(thinkers_arena, size, 8);
}

// The common behaviour of every deferred-removal routine.
void RemoveDelayed(thinker_t *thinker)
{
    if (thinker->references != 0)
    {
        return;
    }
    thinker_t *next = thinker->next;
    thinker_t *prev = thinker->prev;
    next->prev = prev;
    prev->next = next;
    currentthinker = prev;
    UnlinkFromClass(thinker);
    arena_free(thinkers_arena, thinker);
}

bool MenuPauses()
{
    return menuactive && (!demoplayback || menu_pause_demos) && !netgame
           && players[consoleplayer].viewz != 1;
}

void RunMusInfo()
{
    if (musinfo.tics < 0 || !musinfo.mapthing)
    {
        return;
    }
    if (musinfo.tics > 0)
    {
        --musinfo.tics;
        return;
    }
    if (musinfo.lastmapthing != musinfo.mapthing)
    {
        int index = musinfo.mapthing->args[0];
        if (index >= 0 && index <= 64)
        {
            int lump = musinfo.items[index];
            if (lump > 0 && lump < numlumps)
            {
                S_ChangeMusInfoMusic(lump, 1);
            }
        }
        musinfo.tics = -1;
    }
}

void EndLevel()
{
    secretexit = 0;
    gameaction = GAMEACTION_COMPLETED;
}

void CheckFragLimit()
{
    for (int k = 0; k < MAXPLAYERS; ++k)
    {
        if (!playeringame[k])
        {
            continue;
        }
        int total = 0;
        for (int other = 0; other < MAXPLAYERS; ++other)
        {
            if (other != k && playeringame[other])
            {
                total += players[k].frags[other];
            }
        }
        total -= players[k].frags[k];
        if (total >= levelFragLimitCount)
        {
            EndLevel();
            return;
        }
    }
}

void AnimateRanges()
{
    if (!anims)
    {
        return;
    }
    for (anim_t *anim = anims; anim < lastanim; ++anim)
    {
        if (anim->num_pics <= 0 || anim->speed <= 0)
        {
            continue;
        }
        for (int j = 0; j < anim->num_pics; ++j)
        {
            int pic = anim->first_pic + (leveltime / anim->speed + j) % anim->num_pics;
            if (anim->is_texture)
            {
                if (texturetranslation)
                {
                    texturetranslation[anim->first_pic + j] = pic;
                }
            }
            else if (flattranslation)
            {
                flattranslation[anim->first_pic + j] = pic;
                if (anim->speed > 65535 || anim->num_pics == 1 || r_swirl)
                {
                    flattranslation[anim->first_pic + j] = -1;
                }
            }
        }
    }
}

void RunSwitchTimers()
{
    for (button_t &button : buttonlist)
    {
        if (button.btimer == 0)
        {
            continue;
        }
        if (--button.btimer != 0)
        {
            continue;
        }
        line_t *line = button.line;
        if (line && line->sidenum[0] >= 0 && line->sidenum[0] < numsides)
        {
            side_t *side = &sides[line->sidenum[0]];
            if (!side->dirty)
            {
                P_DirtySide(side);
            }
            switch (button.where)
            {
            case 0:
                side->toptexture = static_cast<int16_t>(button.btexture);
                break;
            case 1:
                side->midtexture = static_cast<int16_t>(button.btexture);
                break;
            case 2:
                side->bottomtexture = static_cast<int16_t>(button.btexture);
                break;
            default:
                break;
            }
            S_StartSound(&line->soundorg, sfx_swtchn);
        }
        button.line = nullptr;
        button.where = 0;
        button.btexture = 0;
        button.btimer = 0;
    }
}

void AdvanceFuzz()
{
    if (fuzzpos == fuzzpos_tic)
    {
        fuzzpos = (fuzzpos + 1) % 50;
    }
    fuzzpos_tic = fuzzpos;
}

void RespawnItem()
{
    if (iquehead == iquetail || G_LevelTicsSince(itemrespawntime[iquetail], leveltime) <= 1049)
    {
        return;
    }
    mapthing_t *mthing = &itemrespawnque[iquetail];
    fixed_t x = mthing->x;
    fixed_t y = mthing->y;

    subsector_t *ss = numnodes > 0 ? P_PointInSubsector(x, y) : subsectors;
    if (ss && ss->sector)
    {
        mobj_t *fog = P_SpawnMobj(x, y, ss->sector->floorheight, MT_ItemFog);
        S_StartSound(fog, sfx_itmbk);
    }

    int type = P_FindVarkedNum(mthing->type);
    if (type >= 0 && type < num_mobj_types)
    {
        fixed_t z = (mobjinfo[type].flags & MF_SPAWNCEILING) ? SPAWN_ON_CEILING : SPAWN_ON_FLOOR;
        mobj_t *mo = P_SpawnMobj(x, y, z, type);
        mo->spawnpoint = *mthing;
        mo->angle = P_SpawnPointAngle(mthing->angle);
    }
    iquetail = (iquetail + 1) & (ITEMQUESIZE - 1);
}

void SpawnFlakes()
{
    if (!flakes || nodrawers || leveltime <= 1 || !flakers)
    {
        return;
    }
    for (int i = 0; i < array_size(flakers); ++i)
    {
        if (P_Random(48) != 4)
        {
            continue;
        }
        if (!faint_flakes)
        {
            SpawnFlake(&flakers[i], false);
        }
        else if (!(leveltime & 1))
        {
            int value = P_Random(48);
            if (value == Quib_Random())
            {
                SpawnFlake(&flakers[i], false);
            }
        }
    }
}

} // namespace

void P_InitThinkers(void)
{
    for (thinker_t &cap : thinkerclasscap)
    {
        cap.cprev = cap.cnext = &cap;
    }
    thinkercap.prev = thinkercap.next = &thinkercap;
    currentthinker = nullptr;
    for (mobj_t *&chain : tidhash)
    {
        chain = nullptr;
    }
    P_EndTicBudget();
    P_SetTicWaitingActions(0);
    // No thing outlives its level: the target of the last aim goes with
    // them, or a save made before the next aim would name a thing of the
    // level before.
    linetarget = nullptr;
}

bool P_ThingRoomLeft(size_t size)
{
    arena_t *arena = ThingArena();
    if (M_ArenaFreeBlocks(arena, size, 8) > 0)
    {
        return true;
    }
    // The arena's used bytes less the visual-only things' (every block is
    // whole 8-byte words, so none leaves a gap before the next).
    const int64_t used = (arena->cursor - arena->base) - VisualBytes(arena);
    return used + static_cast<int64_t>(size) <= arena->reserved - VisualRoom(arena);
}

void *P_NewThinkerBlock(size_t size)
{
    void *block = NewSimulationBlock(size);
    P_TicMadeMover(block);
    return block;
}

void *P_NewThingBlock(size_t size)
{
    void *block = NewSimulationBlock(size);
    P_TicMadeThing(block);
    return block;
}

void *P_NewVisualThingBlock(void)
{
    arena_t *arena = ThingArena();
    const size_t block = P_VisualThingBlock();
    if (!P_VisualAllowanceLeft() || !M_ArenaHasRoom(arena, block, 8)
        || (M_ArenaFreeBlocks(arena, block, 8) == 0
            && VisualBytes(arena) + static_cast<int64_t>(block) > VisualRoom(arena)))
    {
        return nullptr;
    }
    P_TicCost(P_COST_SPAWN);
    return M_ArenaAlloc(arena, block, 8);
}

int64_t P_LiveThinkerBlocks(void)
{
    return ArenaBlocks();
}

bool P_IsVisualThinker(const thinker_t *thinker)
{
    return (thinker->function == P_MobjThinker || thinker->function == P_RemoveMobjThinkerDelayed)
           && reinterpret_cast<const mobj_t *>(thinker)->isvisual;
}

thinker_t *P_AddThinker(thinker_t *thinker)
{
    thinkercap.prev->next = thinker;
    thinker->next = &thinkercap;
    thinker->prev = thinkercap.prev;
    thinkercap.prev = thinker;
    thinker->references = 0;
    thinker->cnext = thinker->cprev = nullptr;
    LinkToClass(thinker);
    return thinker;
}

void P_RelinkThinkerClass(thinker_t *thinker)
{
    UnlinkFromClass(thinker);
    LinkToClass(thinker);
}

void P_SetCountedRef(mobj_t **field, mobj_t *thing)
{
    if (*field)
    {
        --(*field)->thinker.references;
    }
    *field = thing;
    if (thing)
    {
        ++thing->thinker.references;
    }
}

void P_RemoveMobjThinkerDelayed(thinker_t *thinker)
{
    RemoveDelayed(thinker);
}

void P_RemoveCeilingThinkerDelayed(thinker_t *thinker)
{
    RemoveDelayed(thinker);
}

void P_RemoveDoorThinkerDelayed(thinker_t *thinker)
{
    RemoveDelayed(thinker);
}

void P_RemoveFloorThinkerDelayed(thinker_t *thinker)
{
    RemoveDelayed(thinker);
}

void P_RemoveElevatorThinkerDelayed(thinker_t *thinker)
{
    RemoveDelayed(thinker);
}

void P_RemovePlatThinkerDelayed(thinker_t *thinker)
{
    RemoveDelayed(thinker);
}

void P_DegenMobjThinker(void *)
{
    I_Error("This function should never get called.");
}

void P_Ticker(void)
{
    if (paused || MenuPauses())
    {
        return;
    }

    if (tmthing)
    {
        I_Error("tmthing set!");
    }
    P_BeginTicBudget();
    // A quit unwinding the tic from one of its steps leaves it as a tic's
    // end does: no movement check under way, the walk of the thinkers
    // over and the budget counting nothing.
    struct tic_end_t
    {
        ~tic_end_t()
        {
            if (std::uncaught_exceptions() > 0)
            {
                tmthing = nullptr;
                currentthinker = &thinkercap;
                P_EndTicBudget();
            }
        }
    } tic_end;

    if (frozen_mode)
    {
        if (gamestate == GAMESTATE_LEVEL)
        {
            for (int i = 0; i < MAXPLAYERS; ++i)
            {
                if (playeringame[i])
                {
                    P_BeginRun(players[i].mo);
                    P_PlayerThink(&players[i]);
                }
            }
            for (int i = 0; i < MAXPLAYERS; ++i)
            {
                if (playeringame[i] && players[i].mo)
                {
                    P_BeginRun(players[i].mo);
                    P_MobjThinker(&players[i].mo->thinker);
                }
            }
        }
        for (thinker_t *th = thinkercap.next; th != &thinkercap; th = th->next)
        {
            I_QuitStep();
            if (th->function == P_MobjThinker && reinterpret_cast<mobj_t *>(th) != players[displayplayer].mo)
            {
                reinterpret_cast<mobj_t *>(th)->interp = 0;
            }
        }
        tmthing = nullptr;
        leveltime = G_NextLevelTime(leveltime);
        P_EndTicBudget();
        return;
    }

    // Each player's tic counts on its body, each think of the walk on its
    // thinker and the tic's own steps after it on the world (p_ticcost.h).
    if (gamestate == GAMESTATE_LEVEL)
    {
        for (int i = 0; i < MAXPLAYERS; ++i)
        {
            if (playeringame[i])
            {
                P_BeginRun(players[i].mo);
                P_PlayerThink(&players[i]);
            }
        }
    }

    for (currentthinker = thinkercap.next; currentthinker != &thinkercap; currentthinker = currentthinker->next)
    {
        // A thing's own think is not weighed: a quit signalled is answered
        // here too, between two thinkers.
        I_QuitStep();
        if (currentthinker->function)
        {
            P_BeginRun(currentthinker);
            currentthinker->function(currentthinker);
        }
    }
    P_BeginRun(nullptr);

    RunMusInfo();

    if (levelTimer == 1 && --levelTimeCount == 0)
    {
        EndLevel();
    }
    if (levelFragLimit == 1)
    {
        CheckFragLimit();
    }

    AnimateRanges();
    RunSwitchTimers();
    AdvanceFuzz();
    R_UpdateSkies();

    if (deathmatch == 2 || deathmatch == 3)
    {
        RespawnItem();
    }
    SpawnFlakes();

    tmthing = nullptr;
    leveltime = G_NextLevelTime(leveltime);
    P_EndTicBudget();
}
