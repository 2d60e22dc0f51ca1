// The sound modules: the table of operations every sound-effect back end
// fills, the three instances, the active one, and the start-up, switch and
// shut-down of the sound side.  The front end (s_sound.cpp) calls only
// through `sound_module`.
#pragma once

#include "audio/s_sound.h"

struct mobj_s;

// What the front end hands a module for one sound.
typedef struct
{
    int close_dist;    // map units: full volume up to here
    int clipping_dist; // silent from here
    int stop_dist;     // refused from here
    int volume;        // 0-127 in
    int volume_out;    // 0-127, set by the module
    int separation;    // 0-255, 128 centre, set by the module
    int priority;      // in and out
    float pitch;       // rate factor
    float offset;      // seconds from the start of the sample
} sfxparams_t;

// A sound module; a null operation means "not supported" where the
// callers allow it (UpdateListenerParams, SetGain, GetOffset, PauseSound,
// ResumeSound, MuteSound, UnmuteSound, SoundIsPaused, BindVariables).
typedef struct
{
    int (*InitSound)(void);
    int (*ReinitSound)(void);
    int (*AllowReinitSound)(void);
    int (*CacheSound)(sfxinfo_t *sfx);
    int (*AdjustSoundParams)(const struct mobj_s *listener, const struct mobj_s *origin, sfxparams_t *params);
    void (*UpdateSoundParams)(int slot, const sfxparams_t *params);
    void (*UpdateListenerParams)(const struct mobj_s *listener);
    void (*SetGain)(int slot, float gain);
    float (*GetOffset)(int slot);
    int (*StartSound)(int slot, sfxinfo_t *sfx, const sfxparams_t *params);
    void (*StopSound)(int slot);
    void (*PauseSound)(int slot);
    void (*ResumeSound)(int slot);
    void (*MuteSound)(void);
    void (*UnmuteSound)(void);
    int (*SoundIsPlaying)(int slot);
    int (*SoundIsPaused)(int slot);
    void (*ShutdownSound)(void);
    void (*ShutdownModule)(void);
    void (*DeferUpdates)(void);
    void (*ProcessUpdates)(void);
    void (*BindVariables)(void);
} sound_module_t;

constexpr int MAX_CHANNELS = 32;
constexpr int NUM_SOUND_MODULES = 3;

extern const sound_module_t sound_tvq_module;
extern const sound_module_t sound_3d_module;
extern const sound_module_t sound_pcs_module;
extern const sound_module_t *const sound_modules[NUM_SOUND_MODULES];
// The menu's names of the modules, in `snd_module` order.
extern const char *const sound_module_strings[NUM_SOUND_MODULES];

extern const sound_module_t *sound_module; // the active module
extern int snd_init;                       // 1 once InitSound succeeded
extern int snd_module;                     // setting: 0 Standard, 1 OpenAL 3D, 2 PC Speaker

// Exit function: closes the output of the active module.
void I_ShutdownSound(void);
// Whether the output may be re-created now; prints why not when sound was
// never started.  The menu's module switch asks this first.
int I_AllowReinitSound(void);
// Switches to module `snd_module` on the open device and re-caches every
// sound (the menu evicts the channels first).
void I_SetSoundModule(void);

// The Standard module's own operations.
int I_TVQ_InitSound(void);
int I_TVQ_ReinitSound(void);
int I_TVQ_AdjustSoundParams(const struct mobj_s *listener, const struct mobj_s *source, sfxparams_t *params);
void I_TVQ_UpdateSoundParams(int slot, const sfxparams_t *params);
void I_TVQ_BindVariables(void);
// The separation as rendered: mirrored when force_flip_pan differs from the
// view's mirroring (no mirroring in strict mode).
int I_TVQ_RenderedSeparation(int separation);
// 1 when left and right are swapped: force_flip_pan differs from the view's
// mirroring (no mirroring in strict mode).
int I_SoundMirrored(void);
extern int force_flip_pan;

// The OpenAL 3D and PC-speaker modules' own operations.
int I_3D_InitSound(void);
int I_3D_ReinitSound(void);
int I_3D_AdjustSoundParams(const struct mobj_s *listener, const struct mobj_s *source, sfxparams_t *params);
void I_3D_UpdateSoundParams(int slot, const sfxparams_t *params);
void I_3D_UpdateListenerParams(const struct mobj_s *listener);
int I_3D_StartSound(int slot, sfxinfo_t *sfx, const sfxparams_t *params);
int I_PCS_InitSound(void);
int I_PCS_ReinitSound(void);
int I_PCS_CacheSound(sfxinfo_t *sfx);
int I_PCS_AdjustSoundParams(const struct mobj_s *listener, const struct mobj_s *source, sfxparams_t *params);
void I_PCS_UpdateSoundParams(int slot, const sfxparams_t *params);
int I_PCS_StartSound(int slot, sfxinfo_t *sfx, const sfxparams_t *params);
void I_PCS_StopSound(int slot);
int I_PCS_SoundIsPlaying(int slot);
void I_PCS_ShutdownSound(void);
void I_PCS_ShutdownModule(void);
// Tone buffers queued on the PC-speaker module's source and not yet played
// (its feeder keeps all of them queued); tests wait on it between renders.
int I_PCS_QueuedToneBuffers(void);

// Menu services the sound side calls back (options screens).
void MN_UpdateAdvancedSoundItems(int disabled);
void MN_UpdateEqualizerItems(void);
