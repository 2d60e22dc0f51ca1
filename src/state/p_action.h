// Actions of states: every state names its action by a stable number
// (actionid_t) that indexes one table of action definitions.  Things and
// weapon sprites call actions with different arguments, so each row holds
// the thing form, the weapon form, or both; a null slot means the action
// does nothing in that role.  The numbers are what patches and saved games
// refer to through the names, so rows are only ever appended.
#pragma once

struct mobj_s;
struct player_s;
struct pspdef_s;

// The action numbers.  ACT_NULL (0) is "no action"; the rest are listed,
// one per action, in p_action_ids.h (owned by the definition tables).
typedef enum actionid_e : int
{
// The list's macro name is common enough that a header included before
// this one may have its own: it is set aside and put back afterwards.
#pragma push_macro("ACTION")
#undef ACTION
#define ACTION(name) ACT_##name,
    ACT_NULL = 0,
#include "state/p_action_ids.h"
#undef ACTION
#pragma pop_macro("ACTION")
    NUMACTIONS
} actionid_t;

typedef void (*mobj_action_fn)(struct mobj_s *actor);
typedef void (*psprite_action_fn)(struct player_s *player, struct pspdef_s *psp);

typedef struct
{
    const char *name;          // "A_Light0" etc.; null for ACT_NULL
    mobj_action_fn thing;      // called from a thing's state
    psprite_action_fn weapon;  // called from a weapon sprite's state
} actiondef_t;

// One row per actionid_t, in order.
extern const actiondef_t actiondefs[NUMACTIONS];

// The action number of a name ("A_Chase" or "Chase", case-blind), or -1.
int P_ActionByName(const char *name);
