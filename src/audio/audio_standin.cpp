// Stand-ins for what the audio code calls before its owners exist: each is
// weak and does nothing until the real definition replaces it.
#include "audio/i_sound.h"
