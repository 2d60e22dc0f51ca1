// The sound modules: the three tables of operations, the start of the
// chosen one, the switch between them while the program runs (which is also
// how output settings take effect, by re-creating the context), and the
// shut-down at exit.
#include "audio/i_oalsound.h"

#include <cstring>
#include <strings.h>

#include "core/i_system.h"
#include "state/d_state.h"
#include "state/d_gameopts.h"
#include "core/d_ticcmd.h"

// The entries are positional, so their order has to follow the fields of sound_module_t. The null
// one is UpdateListenerParams: this module works out volume and separation per sound and leaves
// the listener alone.
const sound_module_t sound_tvq_module = {
    I_TVQ_InitSound,
    I_TVQ_ReinitSound,
    I_OAL_AllowReinitSound,
    I_OAL_CacheSound,
    I_TVQ_AdjustSoundParams,
    I_TVQ_UpdateSoundParams,
    nullptr,
    I_OAL_SetGain,
    I_OAL_GetOffset,
    I_OAL_StartSound,
    I_OAL_StopSound,
    I_OAL_PauseSound,
    I_OAL_ResumeSound,
    I_OAL_MuteSound,
    I_OAL_UnmuteSound,
    I_OAL_SoundIsPlaying,
    I_OAL_SoundIsPaused,
    I_OAL_ShutdownSound,
    I_OAL_ShutdownModule,
    I_OAL_DeferUpdates,
    I_OAL_ProcessUpdates,
    I_TVQ_BindVariables,
};

// Shares the I_OAL_ operations for caching, pausing and shut-down with the Standard table, but
// starts sounds and updates the listener with its own functions.
const sound_module_t sound_3d_module = {
    I_3D_InitSound,
    I_3D_ReinitSound,
    I_OAL_AllowReinitSound,
    I_OAL_CacheSound,
    I_3D_AdjustSoundParams,
    I_3D_UpdateSoundParams,
    I_3D_UpdateListenerParams,
    I_OAL_SetGain,
    I_OAL_GetOffset,
    I_3D_StartSound,
    I_OAL_StopSound,
    I_OAL_PauseSound,
    I_OAL_ResumeSound,
    I_OAL_MuteSound,
    I_OAL_UnmuteSound,
    I_OAL_SoundIsPlaying,
    I_OAL_SoundIsPaused,
    I_OAL_ShutdownSound,
    I_OAL_ShutdownModule,
    I_OAL_DeferUpdates,
    I_OAL_ProcessUpdates,
    I_OAL_BindSoundVariables,
};

// Callers have to test for null before using UpdateListenerParams, SetGain, GetOffset, PauseSound,
// ResumeSound, SoundIsPaused or BindVariables here.
const sound_module_t sound_pcs_module = {
    I_PCS_InitSound,
    I_PCS_ReinitSound,
    I_OAL_AllowReinitSound,
    I_PCS_CacheSound,
    I_PCS_AdjustSoundParams,
    I_PCS_UpdateSoundParams,
    nullptr,
    nullptr,
    nullptr,
    I_PCS_StartSound,
    I_PCS_StopSound,
    nullptr,
    nullptr,
    I_OAL_MuteSound,
    I_OAL_UnmuteSound,
    I_PCS_SoundIsPlaying,
    nullptr,
    I_PCS_ShutdownSound,
    I_PCS_ShutdownModule,
    I_OAL_DeferUpdates,
    I_OAL_ProcessUpdates,
    nullptr,
};

// Indexed by snd_module and parallel to sound_module_strings. I_InitSound also relies on the 3D
// module being entry 1.
const sound_module_t *const sound_modules[NUM_SOUND_MODULES] = {&sound_tvq_module, &sound_3d_module,
                                                               &sound_pcs_module};
const char *const sound_module_strings[NUM_SOUND_MODULES] = {"Standard", "OpenAL 3D", "PC Speaker"};

// Null until I_InitSound picks a module, and it stays null when both sound effects and music are
// switched off.
const sound_module_t *sound_module;
int snd_init;

namespace
{

// Sounds played in place of others the data lacks, by name.
const char *const sfx_subst[][2] = {
    {"secret", "itmbk"}, {"itmbk", "getpow"}, {"getpow", "itemup"}, {"itemup", "none"}, {"splash", "oof"},
    {"ploosh", "oof"},   {"lvsiz", "oof"},    {"splsml", "none"},   {"plosml", "none"}, {"lavsml", "none"},
};

// Ignores case, skips unnamed rows and returns the first match, or -1. The search includes row 0
// so that "none" can be found as a substitute.
int RowByName(const char *name)
{
    for (int i = 0; i < num_sfx; ++i)
    {
        if (S_sfx[i].name && !strcasecmp(S_sfx[i].name, name))
        {
            return i;
        }
    }
    return -1;
}

void CacheAllSounds(void)
{
    // Row 0 is the silent "none" and has nothing to load.
    for (int i = 1; i < num_sfx; ++i)
    {
        if (S_sfx[i].name)
        {
            sound_module->CacheSound(&S_sfx[i]);
        }
    }
}

// A sound without a lump for this module plays its substitute.  A link to
// row 0 ("none") means silence.
void ApplySubstitutes(void)
{
    // Each pair sets one link only. If "secret" and "itmbk" both lack lumps, the first links to
    // "itmbk" and the second to "getpow".
    for (const auto &pair : sfx_subst)
    {
        const int sound = RowByName(pair[0]);
        const int substitute = RowByName(pair[1]);
        // Row 0 may be a substitute but never receives one. A row marked -2, which failed to load,
        // is not linked either.
        if (sound > 0 && substitute >= 0 && S_sfx[sound].lumpnum == -1)
        {
            S_sfx[sound].link = substitute;
        }
    }
}

} // namespace

void I_InitSound(void)
{
    // One switch alone still starts the module; nosfxparm by itself only skips the caching below.
    if (nosfxparm && nomusicparm)
    {
        return;
    }
    I_Printf(PRINT_INFO, "I_InitSound:");
    // An out-of-range setting, say 7, selects entry 0 here, while snd_module keeps its value.
    sound_module = sound_modules[snd_module >= 0 && snd_module < NUM_SOUND_MODULES ? snd_module : 0];
    if (!sound_module->InitSound())
    {
        I_Printf(PRINT_ERROR, "I_InitSound: Failed to initialize sound.");
        return;
    }
    I_AtExitPrio(I_ShutdownSound, true, "I_ShutdownSound", 1);
    MN_UpdateAdvancedSoundItems(snd_module != 1);
    snd_init = 1;

    if (!nosfxparm)
    {
        I_Printf(PRINT_INFO, " Precaching all sound effects... ");
        CacheAllSounds();
        I_Printf(PRINT_INFO, "done.");
        // Has to follow the caching, because lumpnum then tells which sounds are missing.
        ApplySubstitutes();
    }
}

void I_ShutdownSound(void)
{
    // Clearing the flag makes a second call harmless. The call goes through sound_module, so after
    // a switch it closes the module then active.
    if (snd_init)
    {
        sound_module->ShutdownSound();
        snd_init = 0;
    }
}

int I_AllowReinitSound(void)
{
    if (!snd_init)
    {
        I_Printf(PRINT_WARNING, "I_AllowReinitSound: Sound was never initialized.");
        return 0;
    }
    return sound_module->AllowReinitSound();
}

void I_SetSoundModule(void)
{
    // Unlike at start-up, a bad setting is refused and the current module keeps running.
    if (snd_module < 0 || snd_module >= NUM_SOUND_MODULES)
    {
        I_Printf(PRINT_WARNING, "I_SetSoundModule: Invalid choice.");
        return;
    }
    // The old module must be shut down before the pointer moves to the new one.
    sound_module->ShutdownModule();
    sound_module = sound_modules[snd_module];
    if (!sound_module->ReinitSound())
    {
        I_Printf(PRINT_WARNING, "I_SetSoundModule: Failed to reinitialize sound.");
    }
    // A row that failed under one module is tried again under the next.
    for (int i = 0; i < num_sfx; ++i)
    {
        // Must come before CacheAllSounds; found lumps and rows already at -1 are left as they
        // are.
        if (S_sfx[i].lumpnum == -2)
        {
            S_sfx[i].lumpnum = -1;
        }
    }
    CacheAllSounds();
    ApplySubstitutes();
}
