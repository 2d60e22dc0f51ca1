// Stand-ins for what the DECLARE install reads from modules not built yet:
// each is weak and holds its neutral value until the real definition
// replaces it.
#include "audio/s_sound.h"

// Waits for the sound module's distance settings (1200, or 2400 with the
// doubled hearing distance).
[[gnu::weak]] int S_CLIPPING_DIST = 1200;
