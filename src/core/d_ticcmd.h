// One tic of one player's input: the record that demos, saves, network
// packets and the game flow all share, so it lives on the ground floor.
#pragma once

#include <cstdint>

typedef struct
{
    int8_t forwardmove;   // forward (+) / backward (-)
    int8_t sidemove;      // right (+) / left (-)
    int16_t angleturn;    // 1/65536 of a turn; positive turns left
    int16_t consistancy;  // consistency check of network games
    uint8_t chatchar;     // next outgoing chat character, 0 none
    uint8_t buttons;      // ticcmd_buttons
    // Local to this program instance: never in demos, saves or packets.
    int16_t pitch;        // vertical look this tic
    int16_t ticangleturn; // share of angleturn from turning keys
} ticcmd_t;

static_assert(sizeof(ticcmd_t) == 12, "ticcmd_t is 12 bytes");

// Bits of ticcmd_t::buttons.
typedef enum
{
    BUTTON_ATTACK = 0x01,
    BUTTON_USE = 0x02,
    BUTTON_CHANGE = 0x04,       // weapon change requested
    BUTTON_WEAPON_MASK = 0x38,  // weapon number << 3 (0..7 below complevel 200)
    BUTTON_WEAPON_SHIFT = 3,
    BUTTON_JOIN = 0x40,         // take over a played-back demo
    BUTTON_SPECIAL = 0x80,      // low two bits: SPECIAL_*
    BUTTON_SPECIAL_MASK = 0x03,
    BUTTON_SAVE_MASK = 0x1c,    // save slot of SPECIAL_SAVE
    BUTTON_SAVE_SHIFT = 2,

    // Kinds of BUTTON_SPECIAL commands (the low two bits).
    SPECIAL_PAUSE = 1,
    SPECIAL_SAVE = 2,
    SPECIAL_RESTART = 3,
} ticcmd_buttons;
