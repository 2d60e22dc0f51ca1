// Sector light effects.  Fire flicker, random flash, strobe and glow are
// thinkers that rewrite a sector's light level each tic, with their random
// draws taken from the play simulation's generator so recordings replay;
// the light line actions set the tagged sectors' levels at once.
#include "world/p_lights.h"

#include <cstring>

#include "actors/p_ticcost.h"
#include "core/m_random.h"
#include "state/d_state.h"
#include "state/g_optbind.h"
#include "world/p_spec.h"

namespace
{

// The low five bits of a sector's special are masked off once its light effect starts; the higher
// bits stay, so 0x0025 becomes 0x0020.
constexpr int LIGHT_BITS = 0x1F;
constexpr random_class_t LIGHT_RANDOM = 7;

// T must begin with its thinker, because the T_ functions cast the thinker pointer straight back
// to T. The block is zeroed before P_AddThinker, since clearing it afterwards would wipe the list
// links. The caller still has to fill in levels and counts.
template <typename T>
T *NewLight(sector_t *sector, void (*function)(thinker_t *))
{
    auto *light = static_cast<T *>(P_NewThinkerBlock(sizeof(T)));
    std::memset(light, 0, sizeof(T));
    light->thinker.function = function;
    P_AddThinker(&light->thinker);
    light->sector = sector;
    return light;
}

void ClearLightBits(sector_t *sector)
{
    sector->special = static_cast<int16_t>(sector->special & ~LIGHT_BITS);
}

// A sector that shares several lines with this one is visited once for each of them, which is
// harmless to the minimum and maximum searches built on it. The cost is charged per line, even
// where no sector lies across it.
template <typename Visit>
void ForNeighbours(sector_t *sector, Visit visit)
{
    for (int i = 0; i < sector->linecount && sector->lines; ++i)
    {
        P_TicCost(P_COST_LINE);
        const sector_t *other = P_AdjacentSector(sector->lines[i], sector);
        if (other)
        {
            visit(other);
        }
    }
}

} // namespace

// --- Thinkers ---

void T_FireFlickerAdapter(thinker_t *thinker)
{
    auto *flick = reinterpret_cast<fireflicker_t *>(thinker);
    // The count is lowered before the test, so it must start at 1 or more; a count of 1 acts on
    // the next call.
    if (--flick->count)
    {
        return;
    }
    const int amount = (P_Random(LIGHT_RANDOM) & 3) * 16;
    sector_t *sector = flick->sector;
    // The test uses the current level but the new level is taken from maxlight. With maxlight 160,
    // minlight 112 and a draw giving 32, a sector at 160 drops to 128; at 128 the same draw would
    // reach 96, so it gets 112.
    if (sector->lightlevel - amount < flick->minlight)
    {
        sector->lightlevel = static_cast<int16_t>(flick->minlight);
    }
    else
    {
        sector->lightlevel = static_cast<int16_t>(flick->maxlight - amount);
    }
    flick->count = FIREFLICKER_PERIOD;
}

void T_LightFlashAdapter(thinker_t *thinker)
{
    auto *flash = reinterpret_cast<lightflash_t *>(thinker);
    if (--flash->count)
    {
        return;
    }
    sector_t *sector = flash->sector;
    if (sector->lightlevel == flash->maxlight)
    {
        sector->lightlevel = static_cast<int16_t>(flash->minlight);
        // mintime and maxtime are bit masks, not limits: 7 gives 1 to 8 dark tics, while 64 has a
        // single bit and gives a bright spell of either 1 or 65 tics.
        flash->count = (P_Random(LIGHT_RANDOM) & flash->mintime) + 1;
    }
    else
    {
        sector->lightlevel = static_cast<int16_t>(flash->maxlight);
        flash->count = (P_Random(LIGHT_RANDOM) & flash->maxtime) + 1;
    }
}

void T_StrobeFlashAdapter(thinker_t *thinker)
{
    auto *strobe = reinterpret_cast<strobe_t *>(thinker);
    if (--strobe->count)
    {
        return;
    }
    sector_t *sector = strobe->sector;
    // A level that something else has changed matches neither end and is treated as bright, so the
    // next switch goes to minlight.
    if (sector->lightlevel == strobe->minlight)
    {
        sector->lightlevel = static_cast<int16_t>(strobe->maxlight);
        strobe->count = strobe->brighttime;
    }
    else
    {
        sector->lightlevel = static_cast<int16_t>(strobe->minlight);
        strobe->count = strobe->darktime;
    }
}

void T_GlowAdapter(thinker_t *thinker)
{
    auto *glow = reinterpret_cast<glow_t *>(thinker);
    sector_t *sector = glow->sector;
    switch (glow->direction)
    {
    case -1:
        sector->lightlevel = static_cast<int16_t>(sector->lightlevel - GLOWSPEED);
        // The step that reaches a bound is taken back, so the glow turns without resting on
        // minlight or maxlight. When both are equal, each step is undone and the light stays
        // steady.
        if (sector->lightlevel <= glow->minlight)
        {
            sector->lightlevel = static_cast<int16_t>(sector->lightlevel + GLOWSPEED);
            glow->direction = 1;
        }
        break;
    case 1:
        sector->lightlevel = static_cast<int16_t>(sector->lightlevel + GLOWSPEED);
        if (sector->lightlevel >= glow->maxlight)
        {
            sector->lightlevel = static_cast<int16_t>(sector->lightlevel - GLOWSPEED);
            glow->direction = -1;
        }
        break;
    default:
        break;
    }
}

// --- Level start ---

int P_FindMinSurroundingLight(sector_t *sector)
{
    // Starting from the sector's own level means the result is never brighter than it, and a
    // sector without neighbours gets its own level back.
    int darkest = sector->lightlevel;
    ForNeighbours(sector, [&](const sector_t *other) {
        if (other->lightlevel < darkest)
        {
            darkest = other->lightlevel;
        }
    });
    return darkest;
}

void P_SpawnFireFlicker(sector_t *sector)
{
    ClearLightBits(sector);
    auto *flick = NewLight<fireflicker_t>(sector, T_FireFlickerAdapter);
    flick->maxlight = sector->lightlevel;
    flick->minlight = P_FindMinSurroundingLight(sector) + 16;
    flick->count = FIREFLICKER_PERIOD;
}

void P_SpawnLightFlash(sector_t *sector)
{
    ClearLightBits(sector);
    auto *flash = NewLight<lightflash_t>(sector, T_LightFlashAdapter);
    flash->maxlight = sector->lightlevel;
    flash->minlight = P_FindMinSurroundingLight(sector);
    flash->maxtime = 64;
    flash->mintime = 7;
    flash->count = (P_Random(LIGHT_RANDOM) & flash->maxtime) + 1;
}

void P_SpawnStrobeFlash(sector_t *sector, int darktime, int firstcount)
{
    auto *strobe = NewLight<strobe_t>(sector, T_StrobeFlashAdapter);
    strobe->darktime = darktime;
    strobe->brighttime = STROBEBRIGHT;
    strobe->maxlight = sector->lightlevel;
    strobe->minlight = P_FindMinSurroundingLight(sector);
    // With no darker neighbour both ends would be equal and nothing would blink, so the dark end
    // becomes 0.
    if (strobe->minlight == strobe->maxlight)
    {
        strobe->minlight = 0;
    }
    ClearLightBits(sector);
    // A non-zero firstcount takes no random draw, so strobes given the same one blink in step;
    // zero draws a start of 1 to 8 tics.
    strobe->count = firstcount ? firstcount : (P_Random(LIGHT_RANDOM) & 7) + 1;
}

void P_SpawnGlowingLight(sector_t *sector)
{
    auto *glow = NewLight<glow_t>(sector, T_GlowAdapter);
    glow->minlight = P_FindMinSurroundingLight(sector);
    glow->maxlight = sector->lightlevel;
    glow->direction = -1;
    ClearLightBits(sector);
}

// --- Line actions ---

bool EV_StartLightStrobing(line_t *line)
{
    // The search resumes after the sector passed in: -1 starts it and a negative result ends it.
    // The action reports true even if no sector was tagged.
    for (int s = P_FindSectorFromLineTag(line, -1); s >= 0; s = P_FindSectorFromLineTag(line, s))
    {
        sector_t *sector = &sectors[s];
        if (sector->lightingdata)
        {
            continue;
        }
        // Below demo version 200, a sector whose floor or ceiling data is set is passed over too,
        // which old recordings depend on.
        if (demo_version < 200 && (sector->floordata || sector->ceilingdata))
        {
            continue;
        }
        P_SpawnStrobeFlash(sector, SLOWDARK, 0);
    }
    return true;
}

bool EV_TurnTagLightsOff(line_t *line)
{
    for (int s = P_FindSectorFromLineTag(line, -1); s >= 0; s = P_FindSectorFromLineTag(line, s))
    {
        sector_t *sector = &sectors[s];
        // Levels change during the walk, so a later tagged sector sees neighbours already darkened
        // by this loop, and sector order affects the result.
        sector->lightlevel = static_cast<int16_t>(P_FindMinSurroundingLight(sector));
    }
    return true;
}

bool EV_LightTurnOn(line_t *line, int bright)
{
    for (int s = P_FindSectorFromLineTag(line, -1); s >= 0; s = P_FindSectorFromLineTag(line, s))
    {
        sector_t *sector = &sectors[s];
        int level = bright;
        // Zero asks for the brightest neighbour. The search starts from 0, not the sector's own
        // level, so the sector can end up darker than before.
        if (!bright)
        {
            // The old model lets the first level found carry over to the
            // sectors that follow; the new one looks at each sector alone.
            level = 0;
            ForNeighbours(sector, [&](const sector_t *other) {
                if (other->lightlevel > level)
                {
                    level = other->lightlevel;
                }
            });
            // With this set, a first result of 200 makes bright 200 and later sectors skip the
            // search; a result of 0 leaves them searching.
            if (comp[comp_model])
            {
                bright = level;
            }
        }
        sector->lightlevel = static_cast<int16_t>(level);
    }
    return true;
}
