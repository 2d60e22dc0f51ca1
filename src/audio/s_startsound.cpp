// The sound start without an ambient emitter, in a file of its own so that
// a test program may put its own recorder in its place.
#include "audio/s_sound.h"

void StartSoundEx(void *origin, int sound, int pitch_mode, int rumble)
{
    StartSoundEx(origin, sound, pitch_mode, rumble, nullptr);
}
