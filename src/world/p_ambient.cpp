// Ambient sound emitters.  Each emitter thing placed in a level has a
// thinker that keeps its declared sound going: continuously, at random
// intervals or at fixed intervals.  The sound code may drop the sound (for
// want of channels, or on a change of sound module); the thinker notices on
// its next check and resumes it where it would have got to, or gives up
// once it would already have ended.
#include "world/p_ambient.h"

#include <cstdint>

#include "audio/s_sound.h"
#include "core/m_random.h"
#include "core/d_ticcmd.h"
#include "state/d_state.h"
#include "state/d_gameopts.h"

int (*ambient_start_sound)(void *origin, int sound, int pitch_mode, int rumble, void *ambient) = StartSoundEx;

namespace
{

constexpr random_class_t AMBIENT_RANDOM = 48;
constexpr int SOUND_PITCH_NONE = 2;

void FreshStart(ambient_t *amb)
{
    amb->active = 1;
    amb->offset = 0.0f;
    amb->last_offset = 0.0f;
    amb->last_leveltime = leveltime;
}

void StartAmbient(ambient_t *amb)
{
    amb->playing = ambient_start_sound(amb->origin, amb->ambient_data.sfx_id, SOUND_PITCH_NONE, 0, amb);
}

// Length of the emitter's sound in seconds; 0 for a sound outside the table.
float SoundLength(int sfx_id)
{
    if (!S_sfx || sfx_id < 0 || sfx_id >= num_sfx)
    {
        return 0.0f;
    }
    return S_sfx[sfx_id].length;
}

int NextWait(const ambient_data_t &data)
{
    if (data.mode == 2)
    {
        return data.min_tics;
    }
    // 32-bit arithmetic that wraps on absurd declared times.
    const auto span = static_cast<uint32_t>(data.max_tics) - static_cast<uint32_t>(data.min_tics);
    const auto product = static_cast<int32_t>(span * static_cast<uint32_t>(P_Random(AMBIENT_RANDOM)));
    return static_cast<int>(static_cast<uint32_t>(data.min_tics) + static_cast<uint32_t>(product / 255));
}

// True when the countdown to the next check still runs.
bool Waiting(ambient_t *amb)
{
    if (amb->recheck_tics - 1 > 0)
    {
        --amb->recheck_tics;
        return true;
    }
    amb->recheck_tics = AMBIENT_RECHECK_TICS;
    return false;
}

} // namespace

void T_AmbientSoundAdapter(thinker_t *thinker)
{
    auto *amb = reinterpret_cast<ambient_t *>(thinker);
    if (nosfxparm || !snd_ambient)
    {
        return;
    }
    switch (amb->ambient_data.mode)
    {
    case 0:
        if (Waiting(amb) || amb->playing)
        {
            return;
        }
        if (!amb->active)
        {
            FreshStart(amb);
        }
        StartAmbient(amb);
        return;
    case 1:
    case 2:
        if (--amb->wait_tics <= 0)
        {
            amb->wait_tics = NextWait(amb->ambient_data);
            amb->recheck_tics = AMBIENT_RECHECK_TICS;
            FreshStart(amb);
            StartAmbient(amb);
            return;
        }
        if (Waiting(amb) || !amb->active || amb->playing)
        {
            return;
        }
        // Dropped while it should still be heard: resume where it would be
        // now, at the game's speed.
        amb->offset = static_cast<float>(G_LevelTicsSince(amb->last_leveltime, leveltime)) / 35.0f * 100.0f /
                          static_cast<float>(realtic_clock_rate) +
                      amb->last_offset;
        if (amb->offset < 0.0f || !(amb->offset < SoundLength(amb->ambient_data.sfx_id)))
        {
            amb->active = 0;
            return;
        }
        StartAmbient(amb);
        return;
    default:
        return;
    }
}
