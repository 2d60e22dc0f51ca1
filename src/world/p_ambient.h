// Ambient sound emitters: the thinker that keeps an emitter's declared
// sound going continuously, at random intervals or periodically.
#pragma once

#include "actors/p_later.h"

// Tics between checks of an emitter.
constexpr int AMBIENT_RECHECK_TICS = 7;

// The thinker function of `ambient_t`.
void T_AmbientSoundAdapter(thinker_t *thinker);

// Start of an emitter's sound; tests may point it elsewhere.
extern int (*ambient_start_sound)(void *origin, int sound, int pitch_mode, int rumble, void *ambient);
