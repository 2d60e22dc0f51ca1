// The OpenAL 3D sound module: every sound from a thing is placed at its
// position in space, and OpenAL renders direction, distance, height, air
// absorption and Doppler shift.  The module still computes a linear
// loudness and a priority of its own for the front end's channel choice,
// and keeps the listener at the listening player's eyes, facing and pitch.
#include "audio/i_3dsound.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdint>

#include "actors/p_mobj.h"
#include "audio/i_oalsound.h"
#include "core/m_fixed.h"
#include "core/r_tables.h"
#include "state/d_state.h"

// Turns a sound's origin into a loudness, a priority and an OpenAL placement, and keeps the
// listener in step with the player's view. I_3D_AdjustSoundParams leaves its placement in this
// single shared record, and I_3D_UpdateSoundParams and I_3D_StartSound apply it to a slot. They
// must therefore follow the adjustment of the same sound before another one is adjusted. After an
// adjustment that returned 0 the record may still hold values of an earlier sound.
oal_source_params_t src;

namespace
{

constexpr double FRAC = 65536.0;
constexpr float TICRATE_F = 35.0f;

// Difference of two 16.16 coordinates in map units.
double Units(int64_t a, int64_t b)
{
    // The 64-bit arguments keep the difference of two far-apart coordinates from overflowing.
    return static_cast<double>(a - b) / FRAC;
}

bool IsLiveThing(const mobj_t *thing)
{
    return thing->thinker.function != reinterpret_cast<void (*)(thinker_t *)>(P_DegenMobjThinker) && thing->info;
}

// One tic's movement of a thing in map units per second (OpenAL axes).
void TicVelocity(const mobj_t *thing, float *velocity)
{
    velocity[0] = static_cast<float>(Units(thing->x, thing->oldx)) * TICRATE_F;
    velocity[1] = static_cast<float>(Units(thing->z, thing->oldz)) * TICRATE_F;
    // The operands are swapped because the OpenAL z axis is minus map y: a move of +2 in y during
    // one tic gives -70.
    velocity[2] = static_cast<float>(Units(thing->oldy, thing->y)) * TICRATE_F;
}

} // namespace

int I_3D_InitSound(void)
{
    return I_OAL_InitSound(1);
}

int I_3D_ReinitSound(void)
{
    return I_OAL_ReinitSound(1);
}

int I_3D_AdjustSoundParams(const mobj_t *listener, const mobj_t *source, sfxparams_t *params)
{
    const int v = params->volume * snd_SfxVolume;
    // Anything up to 14 would become 0 in the division by 15 below, so the sound is refused here.
    if (v <= 14)
    {
        params->volume_out = 0;
        return 0;
    }
    params->volume_out = std::min(v / 15, 127);
    const int full = params->volume_out;

    if (!source || source == listener || !listener || !listener->player)
    {
        // Sounds of the listener itself, or without an origin or a player to hear them, stay
        // centred at full loudness with their priority unchanged.
        src.positioned = 0;
        return 1;
    }

    const double dx = Units(source->x, listener->x);
    const double dy = Units(source->y, listener->y);
    const double d2 = std::sqrt(dx * dx + dy * dy);
    const fixed_t viewz = listener->player->viewz;
    double d;
    if (IsLiveThing(source))
    {
        src.is_thing = 1;
        src.z = Add32(source->z, source->height >> 1);
        const double dz = Units(viewz, src.z);
        d = std::sqrt(d2 * d2 + dz * dz);
    }
    else
    {
        src.is_thing = 0;
        // An origin that is not a live thing is placed at eye level, so only the distance across
        // the map counts.
        src.z = viewz;
        d = d2;
    }

    if (d >= DBL_EPSILON)
    {
        if (d >= params->stop_dist)
        {
            return 0;
        }
        // Between the clipping and stop distances the sound is silent but still accepted, with its
        // priority number raised by 127.
        if (d >= params->clipping_dist)
        {
            params->priority = std::min(params->priority + 127, 255);
            params->volume_out = 0;
        }
        else if (d > params->close_dist)
        {
            // Loudness falls in a straight line: with full 120, close 200 and clipping 1200, a
            // distance of 700 gives 60. A priority of 64 then becomes 64 - 60 + 127 = 131, so
            // quieter sounds get larger numbers.
            params->volume_out = static_cast<int>(full * (params->clipping_dist - d) /
                                                  (params->clipping_dist - params->close_dist));
            params->priority = std::min(params->priority - params->volume_out + 127, 255);
            if (params->volume_out <= 0)
            {
                return 0;
            }
        }
        else
        {
            params->priority = std::min(params->priority - full + 127, 255);
        }
    }

    src.position[0] = static_cast<float>(source->x / FRAC);
    src.position[1] = static_cast<float>(src.z / FRAC);
    src.position[2] = static_cast<float>(-static_cast<int64_t>(source->y) / FRAC);
    src.positioned = 1;

    const bool moving = source->type == 0 || (source->flags & (MF_MISSILE | MF_SKULLFLY));
    if (oal_use_doppler && src.is_thing && source->interp == 1 && moving)
    {
        TicVelocity(source, src.velocity);
    }
    else
    {
        // Cleared because the record still holds the velocity of the sound adjusted before.
        src.velocity[0] = src.velocity[1] = src.velocity[2] = 0.0f;
    }

    if (I_SoundMirrored())
    {
        // The listener is mirrored in the same way in I_3D_UpdateListenerParams; flipping only one
        // of them would swap left and right.
        src.position[0] = -src.position[0];
        src.velocity[0] = -src.velocity[0];
    }
    return 1;
}

void I_3D_UpdateSoundParams(int slot, const sfxparams_t *params)
{
    if (!oal)
    {
        return;
    }
    const ALuint source = oal->sources[slot];
    if (src.positioned)
    {
        alSourcefv(source, AL_POSITION, src.position);
        alSourcefv(source, AL_VELOCITY, src.velocity);
    }
    // The gain is set for centred sounds too; 127 maps to 1.0.
    alSourcef(source, AL_GAIN, static_cast<float>(params->volume_out) / 127.0f);
}

int I_3D_StartSound(int slot, sfxinfo_t *sfx, const sfxparams_t *params)
{
    if (oal)
    {
        const ALuint source = oal->sources[slot];
        if (!src.positioned)
        {
            I_OAL_ResetSource2D(slot);
        }
        else
        {
            if (oal->efx)
            {
                alSourcef(source, AL_AIR_ABSORPTION_FACTOR, oal->absorption);
            }
            if (oal->source_radius)
            {
                // A live thing is a point source, while other origins get a radius of 32 units.
                alSourcef(source, AL_SOURCE_RADIUS, src.is_thing ? 0.0f : 32.0f);
            }
            alSourcef(source, AL_ROLLOFF_FACTOR, 0.5f);
            // The source may have played a centred, listener-relative sound before, so this has to
            // be switched back.
            alSourcei(source, AL_SOURCE_RELATIVE, AL_FALSE);
            alSourcei(source, AL_REFERENCE_DISTANCE, params->close_dist);
            alSourcei(source, AL_MAX_DISTANCE, params->clipping_dist);
        }
    }
    return I_OAL_StartSound(slot, sfx, params);
}

void I_3D_UpdateListenerParams(const mobj_t *listener)
{
    if (!listener || !listener->player)
    {
        return;
    }
    // The listener stays where it was while the menu is open, except in net games and demo
    // playback, where the update goes on.
    if (menuactive && !netgame && !demoplayback)
    {
        return;
    }
    if (paused || gamestate != GAMESTATE_LEVEL)
    {
        return;
    }
    const player_t *player = listener->player;
    float position[3] = {static_cast<float>(listener->x / FRAC), static_cast<float>(player->viewz / FRAC),
                         static_cast<float>(-static_cast<int64_t>(listener->y) / FRAC)};
    float velocity[3] = {0.0f, 0.0f, 0.0f};
    if (oal_use_doppler && listener->interp == 1)
    {
        TicVelocity(listener, velocity);
    }
    angle_t a = listener->angle;
    if (I_SoundMirrored())
    {
        position[0] = -position[0];
        velocity[0] = -velocity[0];
        // Mirrors the facing across the north-south axis: east (0) becomes west (0x80000000),
        // north (0x40000000) stays. Unsigned wraparound handles the remaining angles.
        a = 0x80000000u - a;
    }

    const int32_t pitch = static_cast<int32_t>(player->pitch);
    // Both branches turn the negated pitch into a table index. Unsigned arithmetic keeps the
    // negation defined for the lowest pitch value.
    const uint32_t t = pitch > 0 ? ~static_cast<uint32_t>(pitch) >> ANGLETOFINESHIFT
                                 : (0u - static_cast<uint32_t>(pitch)) >> ANGLETOFINESHIFT;
    const int64_t cos_a = finecosine[a >> ANGLETOFINESHIFT];
    const int64_t sin_a = finesine[a >> ANGLETOFINESHIFT];
    float orientation[6];
    // A level view gets an exact upright vector instead of values read from the tables.
    if (t == 0)
    {
        orientation[0] = static_cast<float>(cos_a / FRAC);
        orientation[1] = 0.0f;
        orientation[2] = static_cast<float>(-sin_a / FRAC);
        orientation[3] = 0.0f;
        orientation[4] = 1.0f;
        orientation[5] = 0.0f;
    }
    else
    {
        const int64_t c = finecosine[t];
        const int64_t s = finesine[t];
        // The first three values are the forward vector and the last three the up vector, at right
        // angles to it. The product of two 16.16 numbers needs 64 bits and is shifted back by 16
        // before the conversion.
        orientation[0] = static_cast<float>(((cos_a * c) >> 16) / FRAC);
        orientation[1] = static_cast<float>(-s / FRAC);
        orientation[2] = static_cast<float>(-((sin_a * c) >> 16) / FRAC);
        orientation[3] = static_cast<float>(((cos_a * s) >> 16) / FRAC);
        orientation[4] = static_cast<float>(c / FRAC);
        orientation[5] = static_cast<float>(-((sin_a * s) >> 16) / FRAC);
    }
    if (oal)
    {
        alListenerfv(AL_POSITION, position);
        alListenerfv(AL_VELOCITY, velocity);
        alListenerfv(AL_ORIENTATION, orientation);
    }
}
