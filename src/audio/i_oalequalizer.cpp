// The output settings every sound source shares: a four-band equalizer from
// OpenAL's EFX equalizer effect (four presets and a custom setting the menu
// edits) and the choice of OpenAL Soft's resampler.  The equalizer's values
// live twice: the working values are the settings the menu shows and the
// output uses; the remembered ones keep the custom setting while a preset
// occupies the working values.
#include <cmath>
#include <cstring>
#include <strings.h>

#include "audio/i_oalsound.h"
#include "core/i_system.h"
#include "core/m_cfgfile.h"

namespace
{

ALuint uiEffectSlot;
ALuint uiEffect;
ALuint uiFilter;

// Whether the remembered values were taken from the working ones since the
// output last closed; only then may closing copy them back.
bool remembered;

struct eq_pair_t
{
    int *working;
    int *custom;
};

const eq_pair_t eq_values[] = {
    {&default_preamp, &snd_eq_preamp},           {&default_low_gain, &snd_eq_low_gain},
    {&default_low_cutoff, &snd_eq_low_cutoff},   {&default_mid1_gain, &snd_eq_mid1_gain},
    {&default_mid1_center, &snd_eq_mid1_center}, {&default_mid1_width, &snd_eq_mid1_width},
    {&default_mid2_gain, &snd_eq_mid2_gain},     {&default_mid2_center, &snd_eq_mid2_center},
    {&default_mid2_width, &snd_eq_mid2_width},   {&default_high_gain, &snd_eq_high_gain},
    {&default_high_cutoff, &snd_eq_high_cutoff},
};
constexpr int NUM_EQ_VALUES = sizeof eq_values / sizeof eq_values[0];

// The built-in presets 0-3 (Off, Classical, Rock, Vocal), one row per working
// value in the order of eq_values.
constexpr int equalizer_presets[NUM_EQ_VALUES][4] = {
    {0, -4, -5, -4},          // preamp [dB]
    {0, 4, 0, -2},            // low gain [dB]
    {200, 125, 200, 125},     // low cut-off [Hz]
    {0, 1, 3, 3},             // mid1 gain [dB]
    {500, 200, 250, 650},     // mid1 centre [Hz]
    {100, 100, 100, 100},     // mid1 width [1/100 octave]
    {0, 0, 1, 3},             // mid2 gain [dB]
    {3000, 3000, 3000, 1550}, // mid2 centre [Hz]
    {100, 100, 100, 100},     // mid2 width [1/100 octave]
    {0, 2, 5, 1},             // high gain [dB]
    {6000, 8000, 6000, 10000} // high cut-off [Hz]
};

float Clamp(float v, float lo, float hi)
{
    return v < lo ? lo : (v > hi ? hi : v);
}

float Gain(int db)
{
    return Clamp(std::pow(10.0f, db / 20.0f), 0.251f, 3.981f);
}

float Width(int w)
{
    return Clamp(w / 100.0f, 0.01f, 1.0f);
}

void StopAllSources(void)
{
    if (oal && oal->sources)
    {
        alSourceStopv(MAX_CHANNELS, oal->sources);
    }
}

} // namespace

void I_OAL_RememberEqualizer(void)
{
    for (const eq_pair_t &pair : eq_values)
    {
        *pair.custom = *pair.working;
    }
    remembered = true;
}

void I_OAL_RestoreEqualizer(void)
{
    if (!remembered)
    {
        return;
    }
    for (const eq_pair_t &pair : eq_values)
    {
        *pair.working = *pair.custom;
    }
    remembered = false;
}

void I_OAL_EqualizerPreset(void)
{
    if (!initialized)
    {
        return;
    }
    const int next = default_equalizer;
    const int old = snd_equalizer;
    if (next == 4 && old != 4)
    {
        for (const eq_pair_t &pair : eq_values)
        {
            *pair.working = *pair.custom;
        }
    }
    if (old == 4)
    {
        for (const eq_pair_t &pair : eq_values)
        {
            *pair.custom = *pair.working;
        }
    }
    if (next >= 0 && next <= 3)
    {
        for (int i = 0; i < NUM_EQ_VALUES; ++i)
        {
            *eq_values[i].working = equalizer_presets[i][next];
        }
    }
    snd_equalizer = next;

    StopAllSources();
    UnloadEffects();
    if (default_equalizer)
    {
        I_OAL_SetEqualizer();
    }
    MN_UpdateEqualizerItems();
}

void I_OAL_SetEqualizer(void)
{
    if (!initialized || !oal)
    {
        return;
    }
    oal_efx.alGenAuxiliaryEffectSlots(1, &uiEffectSlot);
    oal_efx.alGenEffects(1, &uiEffect);
    oal_efx.alGenFilters(1, &uiFilter);

    oal_efx.alEffecti(uiEffect, AL_EFFECT_TYPE, AL_EFFECT_EQUALIZER);
    oal_efx.alFilteri(uiFilter, AL_FILTER_TYPE, AL_FILTER_LOWPASS);

    oal_efx.alEffectf(uiEffect, AL_EQUALIZER_LOW_GAIN, Gain(default_low_gain));
    oal_efx.alEffectf(uiEffect, AL_EQUALIZER_LOW_CUTOFF, static_cast<float>(default_low_cutoff));
    oal_efx.alEffectf(uiEffect, AL_EQUALIZER_MID1_GAIN, Gain(default_mid1_gain));
    oal_efx.alEffectf(uiEffect, AL_EQUALIZER_MID1_CENTER, static_cast<float>(default_mid1_center));
    oal_efx.alEffectf(uiEffect, AL_EQUALIZER_MID1_WIDTH, Width(default_mid1_width));
    oal_efx.alEffectf(uiEffect, AL_EQUALIZER_MID2_GAIN, Gain(default_mid2_gain));
    oal_efx.alEffectf(uiEffect, AL_EQUALIZER_MID2_CENTER, static_cast<float>(default_mid2_center));
    oal_efx.alEffectf(uiEffect, AL_EQUALIZER_MID2_WIDTH, Width(default_mid2_width));
    oal_efx.alEffectf(uiEffect, AL_EQUALIZER_HIGH_GAIN, Gain(default_high_gain));
    oal_efx.alEffectf(uiEffect, AL_EQUALIZER_HIGH_CUTOFF, static_cast<float>(default_high_cutoff));

    oal_efx.alAuxiliaryEffectSloti(uiEffectSlot, AL_EFFECTSLOT_EFFECT, static_cast<ALint>(uiEffect));

    const float preamp = Clamp(std::pow(10.0f, default_preamp / 20.0f), 0.063f, 1.0f);
    for (int i = 0; i < MAX_CHANNELS; ++i)
    {
        oal_efx.alFilterf(uiFilter, AL_LOWPASS_GAIN, 0.0f);
        alSourcei(oal->sources[i], AL_DIRECT_FILTER, static_cast<ALint>(uiFilter));
        oal_efx.alFilterf(uiFilter, AL_LOWPASS_GAIN, preamp);
        alSource3i(oal->sources[i], AL_AUXILIARY_SEND_FILTER, static_cast<ALint>(uiEffectSlot), 0,
                   static_cast<ALint>(uiFilter));
    }
}

void UnloadEffects(void)
{
    if (!initialized)
    {
        return;
    }
    if (uiEffectSlot && oal_efx.alIsAuxiliaryEffectSlot(uiEffectSlot))
    {
        for (int i = 0; oal && oal->sources && i < MAX_CHANNELS; ++i)
        {
            alSourcei(oal->sources[i], AL_DIRECT_FILTER, AL_FILTER_NULL);
            alSource3i(oal->sources[i], AL_AUXILIARY_SEND_FILTER, AL_EFFECTSLOT_NULL, 0, AL_FILTER_NULL);
        }
        oal_efx.alDeleteAuxiliaryEffectSlots(1, &uiEffectSlot);
    }
    uiEffectSlot = 0;
    if (uiEffect && oal_efx.alIsEffect(uiEffect))
    {
        oal_efx.alDeleteEffects(1, &uiEffect);
    }
    uiEffect = 0;
    if (uiFilter && oal_efx.alIsFilter(uiFilter))
    {
        oal_efx.alDeleteFilters(1, &uiFilter);
    }
    uiFilter = 0;
}

void I_OAL_SetResampler(void)
{
    if (!alIsExtensionPresent("AL_SOFT_source_resampler"))
    {
        I_Printf(PRINT_WARNING, " Resampler info not available!");
        return;
    }
    LPALGETSTRINGISOFT get_stringi = reinterpret_cast<LPALGETSTRINGISOFT>(alGetProcAddress("alGetStringiSOFT"));
    if (!get_stringi)
    {
        I_Printf(PRINT_WARNING, " alGetStringiSOFT() is not available.");
        return;
    }
    const ALint count = alGetInteger(AL_NUM_RESAMPLERS_SOFT);
    if (count <= 0)
    {
        I_Printf(PRINT_WARNING, " No resamplers found!");
        return;
    }
    int choice = snd_resampler;
    if (snd_resampler >= count || snd_resampler < 0)
    {
        choice = alGetInteger(AL_DEFAULT_RESAMPLER_SOFT);
        for (int i = 0; i < count; ++i)
        {
            const ALchar *name = get_stringi(AL_RESAMPLER_NAME_SOFT, i);
            if (name && !strcasecmp(name, "Linear"))
            {
                choice = i;
                break;
            }
        }
    }
    // Also for a line held to 0 when read, such as -1.
    M_TakeEntryWhereUsed(&snd_resampler, choice, 0, count - 1);
    for (int i = 0; oal && i < MAX_CHANNELS; ++i)
    {
        alSourcei(oal->sources[i], AL_SOURCE_RESAMPLER_SOFT, snd_resampler);
    }
    const ALchar *name = get_stringi(AL_RESAMPLER_NAME_SOFT, snd_resampler);
    I_Printf(PRINT_DEBUG, " Using '%s' resampler.", name ? name : "");
}
