// Thinkers and map objects (things): the operations of the actors module on
// them.  The records themselves (thinker_t, mobj_t and their flags) are in
// state/p_thingrec.h.
#pragma once

#include "core/kv_types.h"
#include "core/m_arena.h"
#include "state/p_info.h"
#include "state/p_records.h"
#include "world/p_setup.h"
#include "state/p_thingrec.h"

extern altstate_t altstates[NUMALTSTATES];
// The type row of every visual-only thing (not an entry of mobjinfo): all
// zero but the scale.
extern mobjinfo_t visual_info;

// --- Thinkers and the play tic ---

typedef void (*think_t)(thinker_t *thinker);

// The main list, the four class lists and the thinker being run.
extern thinker_t thinkercap;
extern thinker_t thinkerclasscap[NUMTHCLASS];
extern thinker_t *currentthinker;
// Every thing and mover of the level is carved from this arena.  Its
// reservation (address space, committed as it fills) is shared: a
// seventeenth is the visual-only things' room, the rest the simulation's,
// and what the simulation may hold is the population's only limit: a block
// made past its room stops the game with "Out of memory".  That is 256 MiB,
// some 550,000 things, four times the most live blocks any ordinary level
// measured reaches (bench_actors' level rows hold their peaks under a
// quarter of P_ThingArenaBlocks: 125,000 for 50,000 monsters on the fifth
// skill).  Visual-only things take blocks of a shape of their own (a
// thing's and 8 bytes more) that the arena tallies: they never take a
// block the simulation freed nor leave one it takes, and no more are carved
// than their room holds, so the point where the simulation runs out is the
// same whatever this machine shows.  Every limit derived from the arena's
// size (the loaders' room checks, the key frames) follows from
// P_THING_ARENA_MIB.
extern arena_t *thinkers_arena;
constexpr int P_THING_ARENA_MIB = 272;
constexpr int P_VISUAL_THING_SHARE = 17;
constexpr int P_THING_ARENA_COMMIT_MIB = 2;
// The things the simulation's room holds.
constexpr int64_t P_ThingArenaBlocks(void)
{
    constexpr int64_t reserved = static_cast<int64_t>(P_THING_ARENA_MIB) << 20;
    return (reserved - reserved / P_VISUAL_THING_SHARE) / static_cast<int64_t>((sizeof(struct mobj_s) + 7) / 8 * 8);
}
// A visual-only thing's block.
constexpr size_t P_VisualThingBlock(void)
{
    return (sizeof(struct mobj_s) + 7) / 8 * 8 + 8;
}

// Thinker functions numbered for saved games: a thinker's kind is the index
// of its function here; a null entry ends the table.
constexpr int NUMTHINKERKINDS = 22;
extern const think_t thinker_kinds[NUMTHINKERKINDS + 1];

// Deathmatch item respawning.
constexpr int ITEMQUESIZE = 128;
extern mapthing_t itemrespawnque[ITEMQUESIZE];
extern int itemrespawntime[ITEMQUESIZE];
extern int iquehead, iquetail;

// Level end conditions (set at level start).
extern int levelTimer, levelTimeCount, levelFragLimit, levelFragLimitCount;
// The freeze cheat.
extern int frozen_mode;

// Level start: empty thinker and class lists, and no things by tid.
void P_InitThinkers(void);
thinker_t *P_AddThinker(thinker_t *thinker);
// The makers of thinker blocks in play: a zero-filled block that draws a
// spawn from the tic's budget (p_ticcost.h); "Out of memory" when the
// simulation's room is spent.  A thing's block counts a spawn of the thing
// in whose name it is made, and the new thing is a link of its chain; the
// lights, movers and scrollers of specials count nothing (a special counts
// one, however many sectors its tag has).  Loads and restores carve their
// blocks themselves and draw nothing.
void *P_NewThingBlock(size_t size);
void *P_NewThinkerBlock(size_t size);
// Whether the simulation's room in the thing arena holds a block of that
// size.
bool P_ThingRoomLeft(size_t size);
// A visual-only thing's block (P_VisualThingBlock bytes, at least a thing),
// drawn from the tic's visual allowance; null when the allowance or the
// visual-only things' room is spent (the thing is left out).
void *P_NewVisualThingBlock(void);
// The live blocks of the thing arena, visual-only things among them.
int64_t P_LiveThinkerBlocks(void);
// Whether a thinker is a visual-only thing, live or retired: a walk of the
// thinker list passes it without counting it, as nothing the simulation
// decides may depend on how many this machine shows.
bool P_IsVisualThinker(const thinker_t *thinker);
void P_RelinkThinkerClass(thinker_t *thinker);
void P_SetCountedRef(struct mobj_s **field, struct mobj_s *thing);
// Deferred removal, one routine per kind of retired record.
void P_RemoveMobjThinkerDelayed(thinker_t *thinker);
void P_RemoveCeilingThinkerDelayed(thinker_t *thinker);
void P_RemoveDoorThinkerDelayed(thinker_t *thinker);
void P_RemoveFloorThinkerDelayed(thinker_t *thinker);
void P_RemoveElevatorThinkerDelayed(thinker_t *thinker);
void P_RemovePlatThinkerDelayed(thinker_t *thinker);
// Function of sector and line sound origins; never to be called.
void P_DegenMobjThinker(void *origin);
void P_Ticker(void);

// --- Things ---

// Per tic update of a thing (movement).
void P_MobjThinker(thinker_t *thinker);
// The fifth skill's respawn of a corpse at its spawn point, when there is
// room, with a fog at each end, as its thinker makes it.
void P_NightmareRespawn(struct mobj_s *mo);

struct mobj_s *P_SpawnMobj(fixed_t x, fixed_t y, fixed_t z, int type);
void P_SetMobjState(struct mobj_s *mobj, int state);
// Runs the action that waits in the thing's state (MIF_ACTIONWAITS), as its
// thinker does first.  Returns whether the state then counts down in this
// tic: not while the action still waits (the tic is cut again), nor when
// the action left the state or retired the thing.
bool P_RunWaitingAction(struct mobj_s *mobj);
// The cycle line of a cut state change (of a thing or a weapon sprite),
// unless `shown`, which it sets: a cut shows one line.
void P_ShowStateCut(bool &shown);
void P_RemoveMobj(struct mobj_s *mobj);
// The thing type of an editor number; num_mobj_types or more when none.
int P_FindVarkedNum(int editornum);
struct mobj_s *P_SpawnVisualMobj(fixed_t x, fixed_t y, fixed_t z, int altstate);
// One snow flake near a spot (flaker_t of the level set-up; its z is the
// ceiling height); prespawn: placed by the level set-up, seen from the
// display player's eyes and lowered at random.  None spawns below the
// spot's floor: a flake has at least the 28 tics it lies on the floor.
void SpawnFlake(const flaker_t *spot, bool prespawn);
void SpawnFlake(const flaker_t *spot);   // the level set-up's form: prespawn

// Facing of a spawn point's angle in degrees: the angle divided by 45
// (integer division) in whole eighths of a turn.
inline angle_t P_SpawnPointAngle(int degrees)
{
    return static_cast<angle_t>(static_cast<uint32_t>(degrees / 45) * 0x20000000u);
}

// --- Map things and player starts ---

void P_SpawnMapThing(mapthing_t *mthing);
// Deathmatch starts: zone array of num_deathmatchstarts entries, filled up
// to deathmatch_p (declared with the level records).
extern int num_deathmatchstarts;
// Things by map thing identifier (tid modulo TIDHASHSIZE).
constexpr int TIDHASHSIZE = 131;
extern struct mobj_s *tidhash[TIDHASHSIZE];
// Gives the thing the tid's low 16 bits and puts it at the head of its
// chain (tid > 0).
void P_LinkTid(struct mobj_s *mobj, int tid);
// Keys of the level, blue, yellow, red: bit 1 key card, bit 2 skull key.

// One mark per state: the states entered by the zero-tic chains being
// followed, bit n for the chain of the state change nested n deep.
extern uint64_t *seenstate_tab;
// Counted monsters the level asks for.
// A new missile's first half step; false when it exploded at once.
bool P_CheckMissileSpawn(struct mobj_s *th);

// --- Thing movement, vertical movement and missiles ---

// The slide move in progress: the part of the move left for the wall.
extern fixed_t tmxmove, tmymove;
// Traces the wall slide from (x1, y1) to (x2, y2) with the slide callback
// of the collision code (lines only).
void P_SlideTrace(fixed_t x1, fixed_t y1, fixed_t x2, fixed_t y2);
void P_ZMovement(struct mobj_s *mo);
void P_ExplodeMissile(struct mobj_s *mo);
bool P_IsOnLift(const struct mobj_s *actor);
// Missiles, puffs and blood.
void P_SpawnPuff(fixed_t x, fixed_t y, fixed_t z);
