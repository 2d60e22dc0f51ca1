// The Standard sound module: the classic flat sound stage.  Loudness falls
// linearly with the distance in the map plane and the direction relative to
// the listener's facing becomes a stereo separation; height plays no part.
// Both numbers are computed here in integer arithmetic and rendered with
// plain listener-relative sources on a basic stereo output.
#include <cmath>
#include <cstdlib>

#include "actors/p_mobj.h"
#include "audio/i_oalsound.h"
#include "core/m_fixed.h"
#include "state/d_state.h"
#include "render/r_geom.h"
#include "render/r_settings.h"
#include "core/r_tables.h"

int I_TVQ_InitSound(void)
{
    return I_OAL_InitSound(0);
}

int I_TVQ_ReinitSound(void)
{
    return I_OAL_ReinitSound(0);
}

// Distance in whole map units of two points, by the arctangent and cosine
// tables: the longer side divided by the cosine of the angle.
static int TableDistance(const mobj_t *a, const mobj_t *b)
{
    int dx = std::abs((a->x >> FRACBITS) - (b->x >> FRACBITS));
    int dy = std::abs((a->y >> FRACBITS) - (b->y >> FRACBITS));
    if (dy > dx)
    {
        const int t = dx;
        dx = dy;
        dy = t;
    }
    if (dx == 0)
    {
        return 0;
    }
    const angle_t angle = tantoangle[FixedDiv(dy, dx) >> DBITS];
    return FixedDiv(dx, finecosine[angle >> ANGLETOFINESHIFT]);
}

int I_TVQ_AdjustSoundParams(const mobj_t *listener, const mobj_t *source, sfxparams_t *params)
{
    const int v = params->volume * snd_SfxVolume;
    if (v <= 14)
    {
        params->volume_out = 0;
        return 0;
    }
    params->volume_out = v / 15 < 127 ? v / 15 : 127;
    params->separation = 128;

    if (!source || source == listener || !listener)
    {
        return 1;
    }
    const int d = TableDistance(listener, source);
    if (d == 0)
    {
        return 1;
    }
    if (d >= params->stop_dist)
    {
        return 0;
    }
    if (d >= params->clipping_dist)
    {
        params->priority = params->priority + 127 < 255 ? params->priority + 127 : 255;
        params->volume_out = 0;
        return 1;
    }

    if (listener->x != source->x || listener->y != source->y)
    {
        const angle_t a = R_PointToAngle2(listener->x, listener->y, source->x, source->y);
        const angle_t r = listener->angle < a ? a - listener->angle : a + (0xFFFFFFFFu - listener->angle);
        params->separation = 128 - ((3 * finesine[r >> ANGLETOFINESHIFT]) >> 11);
    }

    if (d > params->close_dist)
    {
        params->volume_out = (params->clipping_dist - d) * params->volume_out /
                             (params->clipping_dist - params->close_dist);
    }
    const int priority = params->priority + 127 - params->volume_out;
    params->priority = priority < 255 ? priority : 255;
    return params->volume_out > 0;
}

int I_SoundMirrored(void)
{
    const int mirrored = strictmode ? 0 : flip_levels;
    return (force_flip_pan != 0) != (mirrored != 0);
}

int I_TVQ_RenderedSeparation(int separation)
{
    return I_SoundMirrored() ? 254 - separation : separation;
}

void I_TVQ_UpdateSoundParams(int slot, const sfxparams_t *params)
{
    const int s = I_TVQ_RenderedSeparation(params->separation);
    if (!oal)
    {
        return;
    }
    const ALuint source = oal->sources[slot];
    alSourcef(source, AL_GAIN, static_cast<float>(params->volume_out) / 127.0f);
    const float x = static_cast<float>(s) / 255.0f - 0.5f;
    alSource3f(source, AL_POSITION, x, 0.0f, -std::sqrt(1.0f - x * x));
}
