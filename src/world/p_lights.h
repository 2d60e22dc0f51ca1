// Sector light effects: the flickering, flashing, strobing and glowing
// light thinkers and the line actions that change light levels at once.
#pragma once

#include "core/kv_types.h"
#include "actors/p_mobj.h"
#include "state/p_records.h"

constexpr int GLOWSPEED = 8;
constexpr int STROBEBRIGHT = 5;
constexpr int FASTDARK = 15;
constexpr int SLOWDARK = 35;
constexpr int FIREFLICKER_PERIOD = 4;

typedef struct
{
    thinker_t thinker;
    sector_t *sector;
    int count;
    int maxlight;
    int minlight;
} fireflicker_t;

typedef struct
{
    thinker_t thinker;
    sector_t *sector;
    int count;
    int maxlight;
    int minlight;
    int maxtime;   // mask of the random bright time
    int mintime;   // mask of the random dark time
} lightflash_t;

typedef struct
{
    thinker_t thinker;
    sector_t *sector;
    int count;
    int minlight;
    int maxlight;
    int darktime;
    int brighttime;
} strobe_t;

typedef struct
{
    thinker_t thinker;
    sector_t *sector;
    int minlight;
    int maxlight;
    int direction;   // -1 darkening, 1 brightening
} glow_t;

// One step of each light per tic.
void T_FireFlickerAdapter(thinker_t *thinker);
void T_LightFlashAdapter(thinker_t *thinker);
void T_StrobeFlashAdapter(thinker_t *thinker);
void T_GlowAdapter(thinker_t *thinker);

// The darkest light of the sector and its neighbours.
int P_FindMinSurroundingLight(sector_t *sector);

// Light thinkers of the sector specials set up at level start; each clears
// the light bits of the sector's special.  A first count of 0 for a strobe
// draws a random one.
void P_SpawnFireFlicker(sector_t *sector);
void P_SpawnLightFlash(sector_t *sector);
void P_SpawnStrobeFlash(sector_t *sector, int darktime, int firstcount);
void P_SpawnGlowingLight(sector_t *sector);

// Light actions of lines, on the sectors tagged like the line.
bool EV_StartLightStrobing(line_t *line);
bool EV_TurnTagLightsOff(line_t *line);
// Level `bright`, or the brightest neighbour's when it is 0.
bool EV_LightTurnOn(line_t *line, int bright);
