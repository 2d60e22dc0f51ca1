// Stand-ins for the services of p_later.h until their own modules define
// them: each is weak and does nothing (or holds its neutral value), and the
// real definition replaces it at link time.
#include "actors/p_later.h"

// Waits for thing movement and the per-tic state countdown.
[[gnu::weak]] void P_MobjThinker(thinker_t *) {}
// Waits for the player's per-tic movement and view code.
[[gnu::weak]] void P_PlayerThink(player_t *) {}
// Waits for the weapon sprite code.
[[gnu::weak]] void P_BringUpWeapon(player_t *) {}
// Waits for the settings of the player view.
[[gnu::weak]] int viewheight_value = 41;
// Wait for the movement and collision code.
// Wait for the world's movers, lights, scrollers and ambient sounds.
[[gnu::weak]] void T_MoveCeilingAdapter(thinker_t *) {}
[[gnu::weak]] void T_VerticalDoorAdapter(thinker_t *) {}
[[gnu::weak]] void T_MoveFloorAdapter(thinker_t *) {}
[[gnu::weak]] void T_PlatRaiseAdapter(thinker_t *) {}
[[gnu::weak]] void T_LightFlashAdapter(thinker_t *) {}
[[gnu::weak]] void T_StrobeFlashAdapter(thinker_t *) {}
[[gnu::weak]] void T_GlowAdapter(thinker_t *) {}
[[gnu::weak]] void T_MoveElevatorAdapter(thinker_t *) {}
[[gnu::weak]] void T_FireFlickerAdapter(thinker_t *) {}
[[gnu::weak]] void T_AmbientSoundAdapter(thinker_t *) {}
// Wait for the animated texture ranges and the texture tables.
[[gnu::weak]] int r_swirl;
// Wait for the switch code and the key-frame recorder.
[[gnu::weak]] button_t buttonlist[MAXBUTTONS];
[[gnu::weak]] void P_DirtySide(side_t *) {}
// Waits for the sky code.
[[gnu::weak]] void R_TickLevelskies(void) {}
// Wait for the view set-up and the translucency maps.
// Wait for the sound code.
[[gnu::weak]] void S_UnlinkSound(mobj_t *) {}
[[gnu::weak]] int S_SoundLength(int) { return 0; }
// Wait for the DECLARE reader.
[[gnu::weak]] hashmap_t *ambient_data;
[[gnu::weak]] int snd_ambient;
// Wait for the game flow's spawn settings and level set-up.
[[gnu::weak]] int duplicatespawns;
