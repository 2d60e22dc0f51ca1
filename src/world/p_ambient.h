// Ambient sound emitters: the thinker that keeps an emitter's declared
// sound going continuously, at random intervals or periodically.
#pragma once

#include "actors/p_mobj.h"
#include "core/m_hashmap.h"

// Ambient sound definitions (by number 1 to 64) and their emitters.
typedef struct
{
    int type;          // 0 positioned
    int mode;          // 0 continuous, 1 random, 2 periodic
    int close_dist;
    int clipping_dist;
    int min_tics;
    int max_tics;
    float volume_scale;
    int sfx_id;
} ambient_data_t;
typedef struct
{
    thinker_t thinker;
    mobj_t *source;
    mobj_t *origin;
    ambient_data_t ambient_data;
    int recheck_tics;
    int wait_tics;
    int active;
    float offset;
    float last_offset;
    int last_leveltime;
    int playing;   // a channel holds the sound; the sound code clears it
} ambient_t;
extern hashmap_t *ambient_data;
extern int snd_ambient;

// Tics between checks of an emitter.
constexpr int AMBIENT_RECHECK_TICS = 7;

// The thinker function of `ambient_t`.
void T_AmbientSoundAdapter(thinker_t *thinker);

// Start of an emitter's sound; tests may point it elsewhere.
extern int (*ambient_start_sound)(void *origin, int sound, int pitch_mode, int rumble, void *ambient);
