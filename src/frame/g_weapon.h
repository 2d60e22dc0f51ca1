// Weapon selection: which weapon the console player asks for in each
// ticcmd, from the weapon keys, previous/next and last-weapon inputs, the
// weapon toggle, automatic switching and the four weapon slots.
#pragma once

#include "actors/p_player.h"
#include "frame/d_event.h"
#include "frame/d_ticcmd.h"
#include "state/g_input.h"

constexpr int NUM_WEAPON_SLOTS = 4;
constexpr int WEAPONS_PER_SLOT = 3;

typedef struct
{
    int weapons[WEAPONS_PER_SLOT];
    int count;  // 0..3
    int button; // gamepad button, or key code in key mode
} weapon_slot_t;

typedef struct
{
    int enabled;          // this event is handled with weapon slots on
    int active;           // this event is a button of a slot with weapons
    int slot;             // that slot, or -1
    int block_cheat_keys; // the event must not trigger cheat inputs
    int block_automap_pad;// the automap must not pan with this event
    int last_held;        // the last-weapon input is held as the slot modifier
    int selected;         // a slot was chosen while it was held
    int button_down;      // the button that chose a slot is still down
    int button;           // that button, or -1
    const weapon_slot_t *list; // the chosen slot, taken by the next ticcmd
} weapon_slots_state_t;

// The press of the last-weapon input while it doubles as the slot modifier.
typedef struct
{
    int time;   // I_GetTime tics
    int code;   // key, mouse or gamepad button, -1 none
    int *cell;  // its held-state entry
    int replayed;
} shared_event_t;

extern weapon_slot_t slots[NUM_WEAPON_SLOTS];
extern weapon_slots_state_t slot_state;
extern shared_event_t shared_event;

extern const int weapon_order[9];
extern const int nextweapon_translate[9];

extern int done_autoswitch;
extern int iw_down[9];
extern int ilw_down;

extern int weapon_slots_1_1, weapon_slots_1_2, weapon_slots_1_3, weapon_slots_2_1, weapon_slots_2_2,
    weapon_slots_2_3, weapon_slots_3_1, weapon_slots_3_2, weapon_slots_3_3, weapon_slots_4_1,
    weapon_slots_4_2, weapon_slots_4_3;

bool G_WeaponSelectable(int weapon);
int G_AdjustSelection(int weapon);
int NextWeapon(int direction);
bool G_ToggleFistChainsaw(const player_t *player, bool toggle);
bool G_ToggleShotgunSSG(const player_t *player, bool toggle);

void WS_Reset(void);
void WS_UpdateSelection(void);
void WS_UpdateSlots(void);

// The slot responder: the first half runs for every event after the menu
// and never takes it; the second half runs after the automap and may.
void WS_UpdateState(const event_t *ev);
bool WS_Responder(const event_t *ev);

// Presses and releases of the previous/next-weapon inputs.
void G_NextWeaponResponder(const event_t *ev);

// The weapon step of ticcmd building.
void G_WeaponTiccmd(ticcmd_t *cmd);
