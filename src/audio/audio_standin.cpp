// Stand-ins for what the audio code calls before its owners exist: each is
// weak and does nothing until the real definition replaces it.
#include "audio/i_sound.h"

// Wait for the options screens.
[[gnu::weak]] void MN_UpdateAdvancedSoundItems(int) {}
[[gnu::weak]] void MN_UpdateEqualizerItems(void) {}
