// Stand-ins for what the weapon code calls before the modules that own it
// exist: each is weak and does nothing until the real definition replaces
// it at link time.

// Waits for the monsters' hearing (sound propagation through sectors).
