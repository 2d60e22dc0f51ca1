// The one OpenAL output shared by the sound modules: the device, its
// context and the 32 sources (source i plays module channel i), the
// operations the modules share, the sample cache, and the equalizer and
// resampler applied to every source.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include <AL/al.h>
#include <AL/alc.h>
#include <AL/alext.h>
#include <AL/efx.h>

#include "audio/i_sound.h"
#include "audio/s_settings.h"

typedef struct
{
    ALCdevice *device;
    ALCcontext *context;
    ALuint *sources; // MAX_CHANNELS names
    int source_spatialize;
    int efx;
    int source_radius;
    float absorption;
} oal_system_t;

extern oal_system_t *oal;
extern int oal_snd_module;
extern int S_CLIPPING_DIST;
extern int S_ATTENUATOR;
extern int oal_use_doppler;
extern int initialized; // the EFX entry points were loaded

// How the output device is opened.  The program opens the default device;
// a test or benchmark may open its own (a loopback device it renders from)
// and name the extra context attributes that device needs (zero-ended, or
// null for none).
extern ALCdevice *(*oal_open_device)(void);
extern const ALCint *oal_extra_attribs;

// Settings of the OpenAL output.
extern int snd_hrtf;
extern int snd_resampler;
extern int snd_absorption;
extern int snd_doppler;
void I_OAL_BindSoundVariables(void);

// Device life.
int I_OAL_InitSound(int module);
int I_OAL_ReinitSound(int module);
int I_OAL_AllowReinitSound(void);
void I_OAL_ShutdownModule(void);
void I_OAL_ShutdownSound(void);
void I_OAL_ResetSource2D(int slot);

// Shared play operations.
int I_OAL_StartSound(int slot, sfxinfo_t *sfx, const sfxparams_t *params);
void I_OAL_StopSound(int slot);
void I_OAL_PauseSound(int slot);
void I_OAL_ResumeSound(int slot);
int I_OAL_SoundIsPlaying(int slot);
int I_OAL_SoundIsPaused(int slot);
void I_OAL_SetGain(int slot, float gain);
float I_OAL_GetOffset(int slot);
void I_OAL_MuteSound(void);
void I_OAL_UnmuteSound(void);
void I_OAL_DeferUpdates(void);
void I_OAL_ProcessUpdates(void);

// A sound lump decoded to one mono channel: 8-bit unsigned, 16-bit or float.
typedef struct oal_sample_s
{
    ALenum format = AL_FORMAT_MONO8;
    int rate = 0;
    std::vector<uint8_t> bytes;
} oal_sample_t;
// Decodes a lump (the game's digital format or anything libsndfile reads)
// and fades its ends unless it loops; false when the data is refused.
bool I_OAL_DecodeSound(const void *data, size_t size, const char *lumpname, int looping, oal_sample_t *out);

// Sample cache: 1 when the sound's buffer is ready.
int I_OAL_CacheSound(sfxinfo_t *sfx);
// Gamepad envelope of a cached sample (mono 8-bit unsigned, 16-bit or float
// by `format`), set on the row when not silent.  Released by FreeFFT's caller.
void I_OAL_MakeRumble(sfxinfo_t *sfx, ALenum format, const void *samples, int bytes, int rate);
// Releases the rumble analysis state.
void FreeFFT(void);

// Equalizer and resampler.
void I_OAL_EqualizerPreset(void);
void I_OAL_SetEqualizer(void);
void UnloadEffects(void);
void I_OAL_SetResampler(void);
// Copies between the working equalizer values (the settings) and the
// remembered custom ones.
void I_OAL_RememberEqualizer(void);
void I_OAL_RestoreEqualizer(void);
// The EFX entry points, fetched by name when the output opens.
typedef struct
{
    LPALGENAUXILIARYEFFECTSLOTS alGenAuxiliaryEffectSlots;
    LPALDELETEAUXILIARYEFFECTSLOTS alDeleteAuxiliaryEffectSlots;
    LPALISAUXILIARYEFFECTSLOT alIsAuxiliaryEffectSlot;
    LPALGENEFFECTS alGenEffects;
    LPALDELETEEFFECTS alDeleteEffects;
    LPALISEFFECT alIsEffect;
    LPALEFFECTI alEffecti;
    LPALEFFECTF alEffectf;
    LPALAUXILIARYEFFECTSLOTI alAuxiliaryEffectSloti;
    LPALGENFILTERS alGenFilters;
    LPALDELETEFILTERS alDeleteFilters;
    LPALISFILTER alIsFilter;
    LPALFILTERI alFilteri;
    LPALFILTERF alFilterf;
} oal_efx_t;
extern oal_efx_t oal_efx;

// Equalizer settings: the working values (bound to the keys) and the
// remembered custom ones.
extern int default_equalizer, snd_equalizer;
extern int default_preamp, snd_eq_preamp;
extern int default_low_gain, snd_eq_low_gain;
extern int default_low_cutoff, snd_eq_low_cutoff;
extern int default_mid1_gain, snd_eq_mid1_gain;
extern int default_mid1_center, snd_eq_mid1_center;
extern int default_mid1_width, snd_eq_mid1_width;
extern int default_mid2_gain, snd_eq_mid2_gain;
extern int default_mid2_center, snd_eq_mid2_center;
extern int default_mid2_width, snd_eq_mid2_width;
extern int default_high_gain, snd_eq_high_gain;
extern int default_high_cutoff, snd_eq_high_cutoff;
