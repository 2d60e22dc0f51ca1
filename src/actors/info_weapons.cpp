// The weapon table and the ammunition amounts.  Rows 0-8 are the game's
// weapons (ammo, raising, lowering, ready, attack and flash states, ammo per
// shot, internal flags, flags, slot); rows 9 and 10 stay empty.  Patches
// change these rows in place.
#include "state/p_info.h"

weaponinfo_t weaponinfo[NUMWEAPONINFO] = {
    /* 0 fist */ {AMMO_NONE, 4, 3, 2, 5, 0, 1, 0, WEAPON_FLEEMELEE | WEAPON_AUTOSWITCHFROM | WEAPON_NOAUTOSWITCHTO, 1, nullptr},
    /* 1 pistol */ {AMMO_CLIP, 12, 11, 10, 13, 17, 1, 0, WEAPON_AUTOSWITCHFROM, 2, nullptr},
    /* 2 shotgun */ {AMMO_SHELL, 20, 19, 18, 21, 30, 1, 0, 0, 3, nullptr},
    /* 3 chaingun */ {AMMO_CLIP, 51, 50, 49, 52, 55, 1, 0, 0, 4, nullptr},
    /* 4 rocket launcher */ {AMMO_ROCKET, 59, 58, 57, 60, 63, 1, 0, WEAPON_NOAUTOFIRE, 5, nullptr},
    /* 5 plasma rifle */ {AMMO_CELL, 76, 75, 74, 77, 79, 1, 0, 0, 6, nullptr},
    /* 6 BFG */ {AMMO_CELL, 83, 82, 81, 84, 88, 40, 0, WEAPON_NOAUTOFIRE, 7, nullptr},
    /* 7 chainsaw */ {AMMO_NONE, 70, 69, 67, 71, 0, 1, 0, WEAPON_NOTHRUST | WEAPON_FLEEMELEE | WEAPON_NOAUTOSWITCHTO, 1, nullptr},
    /* 8 super shotgun */ {AMMO_SHELL, 34, 33, 32, 35, 47, 2, 0, 0, 3, nullptr},
    /* 9 */ {},
    /* 10 */ {},
};

// Amount of a small pickup and the most a player may carry without a
// backpack, by ammo type.
int clipammo[NUMAMMO] = {10, 4, 20, 1};
int maxammo[NUMAMMO] = {200, 50, 300, 50};
