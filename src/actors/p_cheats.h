// Bits of player_t::cheats.  Saved games store the word, so every value is
// fixed here, once, and never reused.
#pragma once

constexpr int PLAYER_CHEAT_NOCLIP = 0x1;
constexpr int PLAYER_CHEAT_GOD = 0x2;
constexpr int PLAYER_CHEAT_NOMOMENTUM = 0x4;
constexpr int PLAYER_CHEAT_BUDDHA = 0x8;
constexpr int PLAYER_CHEAT_NOTARGET = 0x10;
constexpr int PLAYER_CHEAT_FLY = 0x20;
constexpr int PLAYER_CHEAT_RENDERSTATS = 0x40;
constexpr int PLAYER_CHEAT_SHOWFPS = 0x80;
constexpr int PLAYER_CHEAT_FASTWEAPS = 0x100;
constexpr int PLAYER_CHEAT_LINETARGET = 0x200;
constexpr int PLAYER_CHEAT_SHOWPOS = 0x400;
constexpr int PLAYER_CHEAT_MDKFIST = 0x800;
constexpr int PLAYER_CHEAT_EXPLOSIVE_HITSCAN = 0x1000;
constexpr int PLAYER_CHEAT_INFAMMO = 0x10000;
