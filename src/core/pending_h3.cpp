// Globals read by the random source whose owning modules are not built
// yet; each moves to its owner when that module exists.

[[gnu::weak]] int demo_version = 109;  // owned by the game parameters
[[gnu::weak]] int demo_insurance = 0;  // owned by the game parameters
[[gnu::weak]] int gametic = 0;         // owned by the game ticker
[[gnu::weak]] int sarn_basetic = 0;    // owned by level start
