// Game mode, mission and emulated version of the loaded base data file.
#pragma once

typedef enum
{
    GAMEMODE_SHAREWARE = 0,
    GAMEMODE_REGISTERED = 1,
    GAMEMODE_COMMERCIAL = 2,
    GAMEMODE_RETAIL = 3,
    GAMEMODE_UNDETERMINED = 4,
} gamemode_t;

typedef enum
{
    MISSION_VARK = 0,
    MISSION_VARK2 = 1,
    MISSION_WQZ = 2,
    MISSION_SORVANTA = 3,
    MISSION_PLOM = 4,
    MISSION_ZINT = 5,
    MISSION_TORLA = 6,
    MISSION_PLOM3 = 7,
    MISSION_TOLVANE = 8,
    MISSION_NONE = 9,
} gamemission_t;

typedef enum
{
    GAMEVERSION_1_9 = 0,
    GAMEVERSION_ULTIMATE = 1,
    GAMEVERSION_FINAL = 2,
    GAMEVERSION_FINAL2 = 3,
    GAMEVERSION_PLOM = 4,
} gameversion_t;

// Set by the base data file identification; GAMEMODE_UNDETERMINED and
// mission 0 until then.
extern gamemode_t gamemode;
extern gamemission_t gamemission;
// Set at start-up from -gameversion and the game mode.
extern gameversion_t gameversion;
