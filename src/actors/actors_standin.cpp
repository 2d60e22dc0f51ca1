// Stand-ins for the actors and definitions entry points until it is built: each is weak and
// does nothing (or holds its neutral value) until the real definition
// replaces it.
#include <cstring>
#include "actors/p_deh.h"
#include "actors/p_mobj.h"
#include "actors/p_player.h"

// Waits for the DECLARE definition lumps and appended thing types.
[[gnu::weak]] void DECL_Parse(int) {}
[[gnu::weak]] void DECL_Install(void) {}
[[gnu::weak]] void WANL_AnalyzeStates(int, int) {}
// Waits for the player's weapons, the play ticker and thing spawning.
[[gnu::weak]] bool P_CheckAmmo(player_t *) { return true; }
[[gnu::weak]] int P_SwitchWeapon(player_t *) { return WP_NOCHANGE; }
// Waits for the game-start health rules.
[[gnu::weak]] int deh_max_health_bonus = 200;
[[gnu::weak]] const char *strings_players[MAXPLAYERS] = {"Green: ", "Indigo: ", "Brown: ", "Red: "};
// Waits for the player thinker (reload on use while dead) and the player,
// weapon and monster settings.
[[gnu::weak]] int death_use_state;
[[gnu::weak]] uint32_t crouching_flag;
[[gnu::weak]] int jump_crouch;
[[gnu::weak]] int comp_bruistarget;
[[gnu::weak]] int comp_nomeleesnap;
[[gnu::weak]] int comp_faceshadow;
[[gnu::weak]] int comp_iosdeath;
[[gnu::weak]] int comp_cgundblsnd;
[[gnu::weak]] int comp_cgunnersfx;
[[gnu::weak]] int comp_deadoof;
[[gnu::weak]] int comp_keypal;
[[gnu::weak]] int view_bobbing_pct;
[[gnu::weak]] int weapon_bobbing_pct;
[[gnu::weak]] int center_weapon;
[[gnu::weak]] int weapon_recoilpitch;
[[gnu::weak]] int weapon_recoilpitch_scale_pct;
[[gnu::weak]] int switch_on_pickup;
[[gnu::weak]] int weapswitch_interruption;
[[gnu::weak]] int always_bob;
[[gnu::weak]] int bobbing_style;
[[gnu::weak]] int weapon_bobbing_speed_pct;
[[gnu::weak]] int switch_bob;
[[gnu::weak]] int weaponsquat;
[[gnu::weak]] int palette_changes;
[[gnu::weak]] char *pronouns;

// Actions of states, each waiting for the code of its behaviour.
[[gnu::weak]] void A_Light0(player_t *, psprite_t *) {} // waits for the weapon sprite code
[[gnu::weak]] void A_Light1(player_t *, psprite_t *) {} // waits for the weapon sprite code
[[gnu::weak]] void A_Light2(player_t *, psprite_t *) {} // waits for the weapon sprite code
[[gnu::weak]] void A_WeaponReady(player_t *, psprite_t *) {} // waits for the weapon sprite code
[[gnu::weak]] void A_Lower(player_t *, psprite_t *) {} // waits for the weapon sprite code
[[gnu::weak]] void A_Raise(player_t *, psprite_t *) {} // waits for the weapon sprite code
[[gnu::weak]] void A_Punch(player_t *, psprite_t *) {} // waits for the weapon attacks
[[gnu::weak]] void A_ReFire(player_t *, psprite_t *) {} // waits for the weapon sprite code
[[gnu::weak]] void A_FirePistol(player_t *, psprite_t *) {} // waits for the weapon attacks
[[gnu::weak]] void A_FireShotgun(player_t *, psprite_t *) {} // waits for the weapon attacks
[[gnu::weak]] void A_FireShotgun2(player_t *, psprite_t *) {} // waits for the weapon attacks
[[gnu::weak]] void A_CheckReload(player_t *, psprite_t *) {} // waits for the weapon sprite code
[[gnu::weak]] void A_OpenShotgun2(player_t *, psprite_t *) {} // waits for the weapon attacks
[[gnu::weak]] void A_LoadShotgun2(player_t *, psprite_t *) {} // waits for the weapon attacks
[[gnu::weak]] void A_CloseShotgun2(player_t *, psprite_t *) {} // waits for the weapon attacks
[[gnu::weak]] void A_FireCGun(player_t *, psprite_t *) {} // waits for the weapon attacks
[[gnu::weak]] void A_GunFlash(player_t *, psprite_t *) {} // waits for the weapon sprite code
[[gnu::weak]] void A_FireMissile(player_t *, psprite_t *) {} // waits for the weapon attacks
[[gnu::weak]] void A_Saw(player_t *, psprite_t *) {} // waits for the weapon attacks
[[gnu::weak]] void A_FirePlasma(player_t *, psprite_t *) {} // waits for the weapon attacks
[[gnu::weak]] void A_BFGsound(player_t *, psprite_t *) {} // waits for the weapon attacks
[[gnu::weak]] void A_FireBFG(player_t *, psprite_t *) {} // waits for the weapon attacks
[[gnu::weak]] void A_BFGSpray(mobj_t *) {} // waits for the weapon attacks
[[gnu::weak]] void A_Look(mobj_t *) {} // waits for monster movement
[[gnu::weak]] void A_Chase(mobj_t *) {} // waits for monster movement
[[gnu::weak]] void A_FaceTarget(mobj_t *) {} // waits for monster movement
[[gnu::weak]] void A_Detonate(mobj_t *) {} // waits for the misc-parameter thing actions
[[gnu::weak]] void A_Mushroom(mobj_t *) {} // waits for the misc-parameter thing actions
[[gnu::weak]] void A_Die(mobj_t *) {} // waits for the misc-parameter thing actions
[[gnu::weak]] void A_Spawn(mobj_t *) {} // waits for the misc-parameter thing actions
[[gnu::weak]] void A_Turn(mobj_t *) {} // waits for the misc-parameter thing actions
[[gnu::weak]] void A_Face(mobj_t *) {} // waits for the misc-parameter thing actions
[[gnu::weak]] void A_Scratch(mobj_t *) {} // waits for the misc-parameter thing actions
[[gnu::weak]] void A_PlaySound(mobj_t *) {} // waits for the misc-parameter thing actions
[[gnu::weak]] void A_RandomJump(mobj_t *) {} // waits for the misc-parameter thing actions
[[gnu::weak]] void A_LineEffect(mobj_t *) {} // waits for the misc-parameter thing actions
[[gnu::weak]] void A_FireOldBFG(player_t *, psprite_t *) {} // waits for the weapon attacks
[[gnu::weak]] void A_BetaSkullAttack(mobj_t *) {} // waits for the misc-parameter thing actions
[[gnu::weak]] void A_Stop(mobj_t *) {} // waits for the misc-parameter thing actions
[[gnu::weak]] void A_SpawnObject(mobj_t *) {} // waits for the argument thing actions
[[gnu::weak]] void A_MonsterProjectile(mobj_t *) {} // waits for the argument thing actions
[[gnu::weak]] void A_MonsterBulletAttack(mobj_t *) {} // waits for the argument thing actions
[[gnu::weak]] void A_MonsterMeleeAttack(mobj_t *) {} // waits for the argument thing actions
[[gnu::weak]] void A_RadiusDamage(mobj_t *) {} // waits for the argument thing actions
[[gnu::weak]] void A_NoiseAlert(mobj_t *) {} // waits for the argument thing actions
[[gnu::weak]] void A_HealChase(mobj_t *) {} // waits for the argument thing actions
[[gnu::weak]] void A_SeekTracer(mobj_t *) {} // waits for the argument thing actions
[[gnu::weak]] void A_FindTracer(mobj_t *) {} // waits for the argument thing actions
[[gnu::weak]] void A_ClearTracer(mobj_t *) {} // waits for the argument thing actions
[[gnu::weak]] void A_JumpIfHealthBelow(mobj_t *) {} // waits for the argument thing actions
[[gnu::weak]] void A_JumpIfTargetInSight(mobj_t *) {} // waits for the argument thing actions
[[gnu::weak]] void A_JumpIfTargetCloser(mobj_t *) {} // waits for the argument thing actions
[[gnu::weak]] void A_JumpIfTracerInSight(mobj_t *) {} // waits for the argument thing actions
[[gnu::weak]] void A_JumpIfTracerCloser(mobj_t *) {} // waits for the argument thing actions
[[gnu::weak]] void A_JumpIfFlagsSet(mobj_t *) {} // waits for the argument thing actions
[[gnu::weak]] void A_AddFlags(mobj_t *) {} // waits for the argument thing actions
[[gnu::weak]] void A_RemoveFlags(mobj_t *) {} // waits for the argument thing actions
[[gnu::weak]] void A_WeaponProjectile(player_t *, psprite_t *) {} // waits for the argument weapon actions
[[gnu::weak]] void A_WeaponBulletAttack(player_t *, psprite_t *) {} // waits for the argument weapon actions
[[gnu::weak]] void A_WeaponMeleeAttack(player_t *, psprite_t *) {} // waits for the argument weapon actions
[[gnu::weak]] void A_WeaponSound(player_t *, psprite_t *) {} // waits for the argument weapon actions
[[gnu::weak]] void A_WeaponAlert(player_t *, psprite_t *) {} // waits for the argument weapon actions
[[gnu::weak]] void A_WeaponJump(player_t *, psprite_t *) {} // waits for the argument weapon actions
[[gnu::weak]] void A_ConsumeAmmo(player_t *, psprite_t *) {} // waits for the argument weapon actions
[[gnu::weak]] void A_CheckAmmo(player_t *, psprite_t *) {} // waits for the argument weapon actions
[[gnu::weak]] void A_RefireTo(player_t *, psprite_t *) {} // waits for the argument weapon actions
[[gnu::weak]] void A_GunFlashTo(player_t *, psprite_t *) {} // waits for the argument weapon actions
