// Stand-ins for the services of p_later.h until their own modules define
// them: each is weak and does nothing (or holds its neutral value), and the
// real definition replaces it at link time.
#include "actors/p_later.h"

// Waits for the weapon sprite code.
// Waits for the settings of the player view.
// Wait for the movement and collision code.
// Wait for the world's movers, lights, scrollers and ambient sounds.
// Wait for the animated texture ranges and the texture tables.
// Wait for the switch code and the key-frame recorder.
[[gnu::weak]] void P_DirtySide(side_t *) {}
// Waits for the sky code.
[[gnu::weak]] void R_TickLevelskies(void) {}
// Wait for the view set-up and the translucency maps.
// Wait for the sound code.
[[gnu::weak]] void S_UnlinkSound(mobj_t *) {}
[[gnu::weak]] int S_SoundLength(int) { return 0; }
// Wait for the game flow's spawn settings and level set-up.
[[gnu::weak]] int duplicatespawns;
