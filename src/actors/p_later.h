// Services of other parts of the engine that the thinkers, things and map
// things call or read, declared here until their own modules provide them:
// the player's per-tic think, weapon raising, movement checks, the
// animated-texture ranges, switch timers, sky scrolling, the fuzz phase,
// sound channels, ambient sound definitions and the view position.
#pragma once

#include "core/kv_types.h"
#include "core/m_hashmap.h"
#include "actors/p_mobj.h"
#include "actors/p_player.h"

// Player movement and weapons.
void P_PlayerThink(player_t *player);
void P_BringUpWeapon(player_t *player);
extern int viewheight_value;   // eye height of the player, whole units

// Movement checks of the collision code.
bool P_TryMove(mobj_t *thing, fixed_t x, fixed_t y, int dropoff);
bool Check_Sides(mobj_t *actor, fixed_t x, fixed_t y);

// Thinker functions of the world's movers and special effects.
void T_MoveCeilingAdapter(thinker_t *thinker);
void T_VerticalDoorAdapter(thinker_t *thinker);
void T_MoveFloorAdapter(thinker_t *thinker);
void T_PlatRaiseAdapter(thinker_t *thinker);
void T_LightFlashAdapter(thinker_t *thinker);
void T_StrobeFlashAdapter(thinker_t *thinker);
void T_GlowAdapter(thinker_t *thinker);
void T_MoveElevatorAdapter(thinker_t *thinker);
void T_ScrollAdapter(thinker_t *thinker);
void T_PusherAdapter(thinker_t *thinker);
void T_FireFlickerAdapter(thinker_t *thinker);
void T_FrictionAdapter(thinker_t *thinker);
void T_AmbientSoundAdapter(thinker_t *thinker);
void T_ParamScrollFloorAdapter(thinker_t *thinker);
void T_ParamScrollCeilingAdapter(thinker_t *thinker);

// Animated texture and flat ranges.
typedef struct
{
    int is_texture;
    int last_pic;
    int first_pic;
    int num_pics;
    int speed;
} anim_t;
extern anim_t *anims;      // growable array, used up to lastanim
extern anim_t *lastanim;
extern int *texturetranslation;
extern int *flattranslation;
extern int r_swirl;

// Pressed-switch timers.
typedef struct
{
    line_t *line;
    int where;      // 0 top, 1 middle, 2 bottom texture
    int btexture;
    int btimer;     // 0: slot free
} button_t;
constexpr int MAXBUTTONS = 16;
extern button_t buttonlist[MAXBUTTONS];
// Records a side as changed since the last key frame.
void P_DirtySide(side_t *side);

// The fuzz phase of the partial-invisibility drawer.
extern int fuzzpos;
extern int fuzzpos_tic;

// One tic of the level skies: scrolling and fire steps.
void R_TickLevelskies(void);

// The last rendered view.
extern fixed_t viewx, viewy, viewz;
// Translucency maps by percent opacity, built on first use.
extern byte *generic_tranmaps[101];
void R_GetGenericTranMap(int percent);

// Sounds: the switch and item-respawn sounds, and the channel that plays
// from a removed thing (kept playing in place or stopped).
constexpr int sfx_itmbk = 90;
void S_UnlinkSound(mobj_t *origin);
// Length of a sound effect's data; 0 when it has none.
int S_SoundLength(int sfx_id);

// Ambient sound definitions (by number 1 to 64) and their emitters.
typedef struct
{
    int type;          // 0 positioned
    int mode;          // 0 continuous, 1 random, 2 periodic
    int close_dist;
    int clipping_dist;
    int min_tics;
    int max_tics;
    float volume_scale;
    int sfx_id;
} ambient_data_t;
typedef struct
{
    thinker_t thinker;
    mobj_t *source;
    mobj_t *origin;
    ambient_data_t ambient_data;
    int recheck_tics;
    int wait_tics;
    int active;
    float offset;
    float last_offset;
    int last_leveltime;
    int playing;   // a channel holds the sound; the sound code clears it
} ambient_t;
extern hashmap_t *ambient_data;
extern int snd_ambient;

// Spawn settings of the game flow.
extern int helper_type;        // -1: the built-in helper dog
extern int duplicatespawns;    // set while the second copy of every thing is placed

// Monster hearing: wakes the monsters that can hear emitter's noise and
// gives them target.
void P_NoiseAlert(mobj_t *target, mobj_t *emitter);
