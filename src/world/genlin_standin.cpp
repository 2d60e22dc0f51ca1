// Stand-ins for the services the generalised specials, the light effects
// and the ambient emitters call before their modules exist: each is weak
// and does nothing until the real definition replaces it.
#include "audio/s_sound.h"

// Waits for the sound code's start of an ambient emitter's sound: until
// then no sound starts.
[[gnu::weak]] int StartSoundEx(void *, int, int, int, void *) { return 0; }
