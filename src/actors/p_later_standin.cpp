// Stand-ins for the services of p_later.h until their own modules define
// them: each is weak and does nothing (or holds its neutral value), and the
// real definition replaces it at link time.
#include "actors/p_later.h"

// Waits for the key-frame recorder.
[[gnu::weak]] void P_DirtySide(side_t *) {}
