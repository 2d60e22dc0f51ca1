// The OpenAL output of the sound modules: opening the device with the
// attributes the module needs, the parameters every source and the listener
// start from, re-creating the output in place for a module switch, the play
// operations the Standard and 3D modules share, and closing at exit.
#include "audio/i_oalsound.h"

#include <cstdlib>
#include <cstring>

#include "core/i_system.h"
#include "state/d_gameopts.h"
#include "core/d_ticcmd.h"
#include "state/d_state.h"

// Owns one heap-allocated state struct, which I_OAL_InitSound fills in steps: device, context,
// sources, extension flags, then effect entry points, with ResetParams last because it reads all
// of these. The slot functions further down index oal->sources and return early when oal is null,
// so they can be called while no output is open. I_OAL_ReinitSound keeps the struct and the
// sources, and only resets the device and runs ResetParams again. I_OAL_ShutdownSound undoes the
// steps in reverse and also serves as the cleanup path for an init that fails once the device is
// open.
oal_system_t *oal;
int oal_snd_module;
int S_CLIPPING_DIST = 1200;
int S_ATTENUATOR = 1000;
int oal_use_doppler;
// Nonzero only while the EFX entry points in oal_efx are loaded; it does not tell whether the
// device is open, which is what a non-null oal means.
int initialized;
oal_efx_t oal_efx;

static ALCdevice *OpenDefaultDevice(void)
{
    return alcOpenDevice(nullptr);
}

ALCdevice *(*oal_open_device)(void) = OpenDefaultDevice;
// Optional name and value pairs ended by a zero name; null means none. GetAttribs appends them
// after its own.
const ALCint *oal_extra_attribs;

static float listener_gain = 1.0f;

static void wrap_DeferUpdatesSOFT(void)
{
    alcSuspendContext(alcGetCurrentContext());
}

static void wrap_ProcessUpdatesSOFT(void)
{
    alcProcessContext(alcGetCurrentContext());
}

// Both pointers always hold something callable: the context-wide suspend and process calls stand
// in until I_OAL_InitSound finds the extension's pair.
static LPALDEFERUPDATESSOFT alDeferUpdatesSOFT_ = wrap_DeferUpdatesSOFT;
static LPALPROCESSUPDATESSOFT alProcessUpdatesSOFT_ = wrap_ProcessUpdatesSOFT;

// The zero-ended attribute list of the context for module m.
static void GetAttribs(int m, ALCint *attribs, int capacity)
{
    int n = 0;
    ALCdevice *device = oal->device;
    // Each attribute is sent only if the device reports its extension. HRTF is switched off
    // explicitly for any module other than 1, so a reset away from module 1 does not leave it on.
    if (alcIsExtensionPresent(device, "ALC_SOFT_HRTF"))
    {
        attribs[n++] = ALC_HRTF_SOFT;
        attribs[n++] = (m == 1 && snd_hrtf) ? ALC_TRUE : ALC_FALSE;
    }
#ifdef ALC_OUTPUT_MODE_SOFT
    if (alcIsExtensionPresent(device, "ALC_SOFT_output_mode"))
    {
        attribs[n++] = ALC_OUTPUT_MODE_SOFT;
        attribs[n++] = m == 1 ? (snd_hrtf ? ALC_STEREO_HRTF_SOFT : ALC_ANY_SOFT) : ALC_STEREO_BASIC_SOFT;
    }
#endif
    if (alcIsExtensionPresent(device, "ALC_SOFT_output_limiter"))
    {
        attribs[n++] = ALC_OUTPUT_LIMITER_SOFT;
        attribs[n++] = snd_limiter ? ALC_TRUE : ALC_FALSE;
    }
    // The bound keeps one entry free for the closing zero. With 32 entries and three pairs already
    // written, n starts at 6 and stops at 30 after twelve extra pairs; further pairs are dropped.
    for (const ALCint *a = oal_extra_attribs; a && a[0] && n + 2 < capacity; a += 2)
    {
        attribs[n++] = a[0];
        attribs[n++] = a[1];
    }
    attribs[n] = 0;
}

// Needs a current context, generated sources, the extension flags in oal and oal_snd_module
// already set. It runs after both a first init and a device reset, so everything that depends on
// the module or the settings is computed here.
static void ResetParams(void)
{
    // With s_clipping_dist_x2 at 0 this gives 1200 and an attenuator of 1000; at 1 it gives 2400
    // and 2200. Strict mode ignores the setting.
    S_CLIPPING_DIST = strictmode ? 1200 : 1200 * (s_clipping_dist_x2 + 1);
    S_ATTENUATOR = strictmode ? 1000 : S_CLIPPING_DIST - 200;

    for (int i = 0; i < MAX_CHANNELS; ++i)
    {
        I_OAL_ResetSource2D(i);
        alSource3f(oal->sources[i], AL_DIRECTION, 0.0f, 0.0f, 0.0f);
        if (oal->source_spatialize)
        {
            alSourcei(oal->sources[i], AL_SOURCE_SPATIALIZE_SOFT, AL_TRUE);
        }
    }

    const ALfloat orientation[6] = {0.0f, 0.0f, -1.0f, 0.0f, 1.0f, 0.0f};
    alListener3f(AL_POSITION, 0.0f, 0.0f, 0.0f);
    alListener3f(AL_VELOCITY, 0.0f, 0.0f, 0.0f);
    alListenerfv(AL_ORIENTATION, orientation);
    if (oal->efx)
    {
        // AL_METERS_PER_UNIT belongs to EFX, hence the check. The speed of sound below is in map
        // units per second: 18020.9961 * 0.01905 is about 343.3 metres per second.
        alListenerf(AL_METERS_PER_UNIT, 0.01905f);
    }
    alDistanceModel(AL_INVERSE_DISTANCE_CLAMPED);
    alSpeedOfSound(18020.9961f);

    I_OAL_SetResampler();

    if (initialized)
    {
        alSourceStopv(MAX_CHANNELS, oal->sources);
        UnloadEffects();
        if (default_equalizer)
        {
            I_OAL_SetEqualizer();
        }
    }

    if (oal_snd_module == 1)
    {
        oal->absorption = static_cast<float>(snd_absorption);
        // A setting of 5 gives the neutral factor 1.0, and 10 doubles the shift.
        alDopplerFactor(static_cast<float>(snd_doppler) / 5.0f);
        oal_use_doppler = snd_doppler > 0;
    }
    else
    {
        oal->absorption = 0.0f;
        alDopplerFactor(0.0f);
        oal_use_doppler = 0;
    }
}

// Puts the source at the listener's own position with no rolloff, so neither distance nor
// direction changes how it sounds. The radius and air absorption are touched only where their
// extensions exist.
void I_OAL_ResetSource2D(int slot)
{
    const ALuint source = oal->sources[slot];
    if (oal->efx)
    {
        alSourcef(source, AL_AIR_ABSORPTION_FACTOR, 0.0f);
    }
    if (oal->source_radius)
    {
        alSourcef(source, AL_SOURCE_RADIUS, 0.0f);
    }
    alSource3f(source, AL_POSITION, 0.0f, 0.0f, 0.0f);
    alSource3f(source, AL_VELOCITY, 0.0f, 0.0f, 0.0f);
    alSourcef(source, AL_ROLLOFF_FACTOR, 0.0f);
    alSourcei(source, AL_SOURCE_RELATIVE, AL_TRUE);
    alSourcei(source, AL_REFERENCE_DISTANCE, 0);
    alSourcei(source, AL_MAX_DISTANCE, 0);
}

// Writes the slot even when the lookup fails, leaving it null, so a caller with a fallback must
// put it back.
template <typename T> static bool Fetch(T &slot, const char *name)
{
    slot = reinterpret_cast<T>(alGetProcAddress(name));
    return slot != nullptr;
}

static bool LoadEfx(void)
{
    // The &= does not short-circuit, so every entry is looked up, and a single missing one makes
    // the whole result false.
    bool all = true;
    all &= Fetch(oal_efx.alGenAuxiliaryEffectSlots, "alGenAuxiliaryEffectSlots");
    all &= Fetch(oal_efx.alDeleteAuxiliaryEffectSlots, "alDeleteAuxiliaryEffectSlots");
    all &= Fetch(oal_efx.alIsAuxiliaryEffectSlot, "alIsAuxiliaryEffectSlot");
    all &= Fetch(oal_efx.alGenEffects, "alGenEffects");
    all &= Fetch(oal_efx.alDeleteEffects, "alDeleteEffects");
    all &= Fetch(oal_efx.alIsEffect, "alIsEffect");
    all &= Fetch(oal_efx.alEffecti, "alEffecti");
    all &= Fetch(oal_efx.alEffectf, "alEffectf");
    all &= Fetch(oal_efx.alAuxiliaryEffectSloti, "alAuxiliaryEffectSloti");
    all &= Fetch(oal_efx.alGenFilters, "alGenFilters");
    all &= Fetch(oal_efx.alDeleteFilters, "alDeleteFilters");
    all &= Fetch(oal_efx.alIsFilter, "alIsFilter");
    all &= Fetch(oal_efx.alFilteri, "alFilteri");
    all &= Fetch(oal_efx.alFilterf, "alFilterf");
    return all;
}

int I_OAL_InitSound(int module)
{
    oal_snd_module = module;
    if (oal)
    {
        I_OAL_ShutdownSound();
    }
    oal = static_cast<oal_system_t *>(calloc(1, sizeof(oal_system_t)));

    oal->device = oal_open_device();
    if (!oal->device)
    {
        I_Printf(PRINT_ERROR, "I_OAL_InitSound: Failed to open device.");
        // Only the struct exists at this point, so it is freed directly instead of going through
        // I_OAL_ShutdownSound.
        free(oal);
        oal = nullptr;
        return 0;
    }

    ALCint attribs[32];
    GetAttribs(module, attribs, 32);
    oal->context = alcCreateContext(oal->device, attribs);
    if (!oal->context || !alcMakeContextCurrent(oal->context))
    {
        I_Printf(PRINT_ERROR, "I_OAL_InitSound: Error creating context.");
        I_OAL_ShutdownSound();
        return 0;
    }

    const ALCchar *name = alcIsExtensionPresent(oal->device, "ALC_ENUMERATE_ALL_EXT")
                              ? alcGetString(oal->device, ALC_ALL_DEVICES_SPECIFIER)
                              : alcGetString(oal->device, ALC_DEVICE_SPECIFIER);
    ALCint freq = -1;
    alcGetIntegerv(oal->device, ALC_FREQUENCY, 1, &freq);
    if (alcGetError(oal->device) != ALC_NO_ERROR)
    {
        freq = -1;
    }
    I_Printf(PRINT_INFO, " Using '%s' @ %d Hz.", name ? name : "", freq);

    // Clears any stale error so that the check below reflects alGenSources alone.
    alGetError();
    oal->sources = static_cast<ALuint *>(calloc(MAX_CHANNELS, sizeof(ALuint)));
    alGenSources(MAX_CHANNELS, oal->sources);
    if (alGetError() != AL_NO_ERROR)
    {
        I_Printf(PRINT_ERROR, "I_OAL_InitSound: Error creating sources.");
        // A zero first name tells I_OAL_ShutdownSound that there are no sources to stop or delete,
        // only the array to free.
        std::memset(oal->sources, 0, MAX_CHANNELS * sizeof(ALuint));
        I_OAL_ShutdownSound();
        return 0;
    }

    oal->source_spatialize = alIsExtensionPresent("AL_SOFT_source_spatialize");
    oal->efx = alcIsExtensionPresent(oal->device, "ALC_EXT_EFX");
    oal->source_radius = alIsExtensionPresent("AL_EXT_SOURCE_RADIUS");

    I_OAL_RememberEqualizer();
    snd_equalizer = default_equalizer;

    initialized = 0;
    ALCint sends = 0;
    if (oal->efx)
    {
        alcGetIntegerv(oal->device, ALC_MAX_AUXILIARY_SENDS, 1, &sends);
    }
    // The effects need at least one auxiliary send as well as the full set of entry points;
    // otherwise initialized stays 0 and sound plays without them.
    if (oal->efx && sends > 0 && LoadEfx())
    {
        initialized = 1;
        I_OAL_EqualizerPreset();
    }

    if (alIsExtensionPresent("AL_SOFT_deferred_updates") && Fetch(alDeferUpdatesSOFT_, "alDeferUpdatesSOFT") &&
        Fetch(alProcessUpdatesSOFT_, "alProcessUpdatesSOFT"))
    {
    }
    else
    {
        // Both are restored together, because the first lookup may have succeeded and the second
        // failed, and a deferral must be ended by the matching call.
        alDeferUpdatesSOFT_ = wrap_DeferUpdatesSOFT;
        alProcessUpdatesSOFT_ = wrap_ProcessUpdatesSOFT;
    }

    ResetParams();
    return 1;
}

// Switches module without closing the device, so the context, sources and buffers survive. If the
// output is not open or the extension or its function is absent, it returns 0 and leaves the
// device as it was; if the reset itself fails, the whole output is shut down.
int I_OAL_ReinitSound(int module)
{
    oal_snd_module = module;
    if (!oal)
    {
        I_Printf(PRINT_ERROR, "I_OAL_ReinitSound: OpenAL not initialized.");
        return 0;
    }
    if (!alcIsExtensionPresent(oal->device, "ALC_SOFT_HRTF"))
    {
        I_Printf(PRINT_ERROR, "I_OAL_ReinitSound: Extension not present.");
        return 0;
    }
    LPALCRESETDEVICESOFT reset_device = nullptr;
    if (!Fetch(reset_device, "alcResetDeviceSOFT"))
    {
        I_Printf(PRINT_ERROR, "I_OAL_ReinitSound: Function address not found.");
        return 0;
    }
    ALCint attribs[32];
    GetAttribs(module, attribs, 32);
    if (!reset_device(oal->device, attribs))
    {
        I_Printf(PRINT_ERROR, "I_OAL_ReinitSound: Error resetting device.");
        I_OAL_ShutdownSound();
        return 0;
    }
    ResetParams();
    return 1;
}

// Tests the same extension that I_OAL_ReinitSound demands; without it a module switch needs a full
// I_OAL_InitSound.
int I_OAL_AllowReinitSound(void)
{
    return oal && alcIsExtensionPresent(oal->device, "ALC_SOFT_HRTF");
}

void I_OAL_ShutdownModule(void)
{
    if (!oal)
    {
        return;
    }
    // OpenAL refuses to delete a buffer that is still attached to a source, so all are detached
    // first. Detaching in turn requires stopped sources, which I_OAL_ShutdownSound sees to before
    // calling here.
    for (int i = 0; i < MAX_CHANNELS; ++i)
    {
        alSourcei(oal->sources[i], AL_BUFFER, 0);
    }
    for (int i = 0; i < num_sfx; ++i)
    {
        sfxinfo_t *sfx = &S_sfx[i];
        if (sfx->cached)
        {
            alDeleteBuffers(1, &sfx->buffer);
            sfx->buffer = 0;
            sfx->cached = 0;
            // Ambient sounds keep their lump number; the others go back to -1, meaning not looked
            // up.
            if (!(sfx->flags & SFX_AMBIENT))
            {
                sfx->lumpnum = -1;
            }
        }
    }
}

void I_OAL_ShutdownSound(void)
{
    I_OAL_RestoreEqualizer();
    if (initialized)
    {
        // Must come while the context is still current, since the effect calls act on it.
        UnloadEffects();
        initialized = 0;
    }
    if (!oal)
    {
        return;
    }
    if (oal->sources)
    {
        if (oal->sources[0])
        {
            alSourceStopv(MAX_CHANNELS, oal->sources);
            I_OAL_ShutdownModule();
            alDeleteSources(MAX_CHANNELS, oal->sources);
        }
        free(oal->sources);
    }
    // A context must not be current when it is destroyed, and the device can be closed only after
    // its context is gone.
    alcMakeContextCurrent(nullptr);
    if (oal->context)
    {
        alcDestroyContext(oal->context);
    }
    alcCloseDevice(oal->device);
    free(oal);
    oal = nullptr;
}

int I_OAL_StartSound(int slot, sfxinfo_t *sfx, const sfxparams_t *params)
{
    if (!oal)
    {
        return 0;
    }
    float pitch = params->pitch;
    if (!menuactive && slow_motion_factor != 100000)
    {
        // A factor of 100000 is normal speed. At 50000 the pitch is scaled by 450000 / 500000 =
        // 0.9, so slow motion lowers it only mildly. Sounds started while the menu is open keep
        // their pitch.
        pitch *= static_cast<float>(slow_motion_factor + 400000) / 500000.0f;
    }
    const ALuint source = oal->sources[slot];
    alSourcei(source, AL_BUFFER, static_cast<ALint>(sfx->buffer));
    alSourcei(source, AL_LOOPING, sfx->looping ? AL_TRUE : AL_FALSE);
    alSourcef(source, AL_PITCH, pitch);
    alSourcef(source, AL_SEC_OFFSET, params->offset);
    // Drops errors from the property calls above, so the return value depends on alSourcePlay
    // alone.
    alGetError();
    alSourcePlay(source);
    if (alGetError() != AL_NO_ERROR)
    {
        I_Printf(PRINT_ERROR, "I_OAL_StartSound: Error playing source.");
        return 0;
    }
    return 1;
}

void I_OAL_StopSound(int slot)
{
    if (oal)
    {
        alSourceStop(oal->sources[slot]);
    }
}

void I_OAL_PauseSound(int slot)
{
    if (oal)
    {
        alSourcePause(oal->sources[slot]);
    }
}

static ALint SourceState(int slot)
{
    // Stays AL_INITIAL if the query fails, which callers read as neither playing nor paused. They
    // must check oal first.
    ALint state = AL_INITIAL;
    alGetSourcei(oal->sources[slot], AL_SOURCE_STATE, &state);
    return state;
}

void I_OAL_ResumeSound(int slot)
{
    // Limited to paused sources because alSourcePlay on one already playing would restart it from
    // the beginning.
    if (oal && SourceState(slot) == AL_PAUSED)
    {
        alSourcePlay(oal->sources[slot]);
    }
}

int I_OAL_SoundIsPlaying(int slot)
{
    return oal && SourceState(slot) == AL_PLAYING;
}

int I_OAL_SoundIsPaused(int slot)
{
    return oal && SourceState(slot) == AL_PAUSED;
}

void I_OAL_SetGain(int slot, float gain)
{
    if (oal)
    {
        alSourcef(oal->sources[slot], AL_GAIN, gain);
    }
}

// Position in seconds, the same unit I_OAL_StartSound takes in params->offset; 0 when there is no
// output or the query fails.
float I_OAL_GetOffset(int slot)
{
    if (!oal)
    {
        return 0.0f;
    }
    ALfloat offset = 0.0f;
    alGetError();
    alGetSourcef(oal->sources[slot], AL_SEC_OFFSET, &offset);
    if (alGetError() != AL_NO_ERROR)
    {
        I_Printf(PRINT_DEBUG, "I_OAL_GetOffset: Error getting offset.");
        return 0.0f;
    }
    return offset;
}

void I_OAL_MuteSound(void)
{
    if (oal)
    {
        // Saves the current gain for I_OAL_UnmuteSound. Sources keep running while muted, so their
        // positions still advance.
        alGetListenerf(AL_GAIN, &listener_gain);
        alListenerf(AL_GAIN, 0.0f);
    }
}

void I_OAL_UnmuteSound(void)
{
    if (oal)
    {
        alListenerf(AL_GAIN, listener_gain);
    }
}

// Holds back the parameter changes that follow until I_OAL_ProcessUpdates, so a batch of them
// takes effect together; each call needs its counterpart.
void I_OAL_DeferUpdates(void)
{
    if (oal)
    {
        alDeferUpdatesSOFT_();
    }
}

void I_OAL_ProcessUpdates(void)
{
    if (oal)
    {
        alProcessUpdatesSOFT_();
    }
}
