// Stand-ins for what damage, death and the missiles call before the modules
// that own them exist: each is weak and does nothing (or holds its neutral
// value), and the real definition replaces it at link time.
#include "actors/p_inter.h"
#include "world/p_map.h"

// Waits for the hitscan and aiming traces: nothing is ever found.
// Waits for the weapon sprites.
[[gnu::weak]] void P_SetPspritePtr(player_t *, int, int) {}
// Waits for the weapon sprites (the recoil table they own).
[[gnu::weak]] extern const int recoil_values[NUMWEAPONS][2] = {
    {10, 0}, {10, 2}, {30, 4}, {10, 2}, {100, 7}, {20, 2}, {100, 9}, {0, -1}, {80, 7},
};
// Wait for the game-play settings.
[[gnu::weak]] int vertical_aiming;
[[gnu::weak]] int autoaim;
// Waits for the cheats.
[[gnu::weak]] int gibbers;
