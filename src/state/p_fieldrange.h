// The values the thing and state fields can take: what play computes with,
// the renderer draws and a save holds.  Every reader that fills these tables
// (patches, DECLARE lumps, and any later one) holds a value outside its
// field's row to the nearer end with one line naming it (core/m_hold.h), so
// one value written anywhere is taken alike.  Fields without a row take any
// 32-bit value.
#pragma once

#include <cstdint>
#include <string_view>

#include "core/m_hold.h"
#include "state/p_info.h"

// The largest sprite scale of a thing type, in 16.16: far past any size a
// thing is drawn at on purpose (a picture of ordinary size 256 times over
// fills the view from the farthest depth things are drawn at), and small
// enough that the renderer's products of it with the view's scale and a
// picture's metrics stay well inside 64 bits.
constexpr fixed_t MAX_THING_SCALE = 256 << 16;

typedef struct
{
    std::string_view patch_key; // the patch reader's key
    std::string_view property;  // the DECLARE property ("" for none)
    // The values a reader may give, as the field stores them, except
    // that the groups are as written (the readers then add 1, or 2 for
    // the projectile group, which must stay within 32 bits).
    int32_t low, high;
    number_shown_t shown; // how the line writes them
} p_field_range_t;

inline constexpr p_field_range_t p_thing_field_ranges[] = {
    {"Hit points", "Health", INT32_MIN, INT32_MAX, SHOWN_INTEGER},
    // A thing counts its reaction time in 16 bits.
    {"Reaction time", "ReactionTime", INT16_MIN, INT16_MAX, SHOWN_INTEGER},
    {"Pain chance", "PainChance", INT32_MIN, INT32_MAX, SHOWN_INTEGER},
    {"Speed", "Speed", INT32_MIN, INT32_MAX, SHOWN_INTEGER},
    // A size the collision code cannot compare is the largest it can.
    {"Width", "Radius", 0, MAX_THING_SIZE, SHOWN_FIXED},
    {"Height", "Height", 0, MAX_THING_SIZE, SHOWN_FIXED},
    {"Mass", "Mass", INT32_MIN, INT32_MAX, SHOWN_INTEGER},
    {"Missile damage", "Damage", INT32_MIN, INT32_MAX, SHOWN_INTEGER},
    {"Infighting group", "InfightingGroup", INT32_MIN, INT32_MAX - 1, SHOWN_INTEGER},
    {"Projectile group", "ProjectileGroup", INT32_MIN, INT32_MAX - 2, SHOWN_INTEGER},
    {"Splash group", "SplashGroup", INT32_MIN, INT32_MAX - 1, SHOWN_INTEGER},
    {"Fast speed", "AltSpeed", INT32_MIN, INT32_MAX, SHOWN_INTEGER},
    {"Melee range", "MeleeRange", INT32_MIN, INT32_MAX, SHOWN_FIXED},
    {"Scale", "Scale", 0, MAX_THING_SCALE, SHOWN_FIXED},
};

inline constexpr p_field_range_t p_state_field_ranges[] = {
    // The frame number and its full-bright bit, all a thing saved holds.
    {"Sprite subnumber", "", 0, MAX_STATE_FRAME, SHOWN_INTEGER},
    {"Duration", "tics", INT32_MIN, INT32_MAX, SHOWN_INTEGER},
};

// The row of the tables above whose column `key` is name; fallback when
// none is.
constexpr p_field_range_t P_FindFieldRange(std::string_view p_field_range_t::*key, std::string_view name,
                                           p_field_range_t fallback)
{
    for (const p_field_range_t &row : p_thing_field_ranges)
    {
        if (row.*key == name)
        {
            return row;
        }
    }
    for (const p_field_range_t &row : p_state_field_ranges)
    {
        if (row.*key == name)
        {
            return row;
        }
    }
    return fallback;
}

// The row of a patch key; any 32-bit value for a key without one.
constexpr p_field_range_t P_FieldRange(std::string_view patch_key)
{
    return P_FindFieldRange(&p_field_range_t::patch_key, patch_key,
                            {patch_key, "", INT32_MIN, INT32_MAX, SHOWN_INTEGER});
}

// The row of a DECLARE property (case as the property table writes it).
constexpr p_field_range_t P_PropertyRange(std::string_view property)
{
    return P_FindFieldRange(&p_field_range_t::property, property, {"", property, INT32_MIN, INT32_MAX, SHOWN_INTEGER});
}
