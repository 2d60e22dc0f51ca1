// Stand-ins for what the weapon code calls before the modules that own it
// exist: each is weak and does nothing until the real definition replaces
// it at link time.
#include "actors/p_later.h"

// Waits for the monsters' hearing (sound propagation through sectors).
