// Things on screen: the sprite frame tables built at start-up from the
// lumps between the sprite markers, and the projection of the level's things
// into per-frame sprite records (with their floor shadows) for the masked
// pass.
#pragma once

#include <cstdint>

#include "core/kv_types.h"
#include "state/p_records.h"

struct mobj_s;
struct state_s;

// --- Sprite frame tables.

// One frame of a sprite: the picture of each of the eight viewing
// directions (numbers relative to firstspritelump, -1 unset), mirrored or
// not, and its high-resolution replacement (index into the
// high-resolution namespace, -1 none).
typedef struct
{
    int rotate;  // -1 no picture, 0 one picture for all directions, 1 eight directions
    int16_t lump[8];
    byte flip[8];
    int16_t hires_lump[8];
} spriteframe_t;
static_assert(sizeof(spriteframe_t) == 44, "a frame is copied as a 44-byte block");

typedef struct
{
    int numframes;  // 0: no picture in the loaded files
    spriteframe_t *spriteframes;
    int warned;     // 1 once a thing or weapon left out for want of pictures was told
} spritedef_t;

// Names of the extra sprite tables that follow those of sprnames.
constexpr int NUM_ALT_SPRITES = 5;
extern const char *const alt_sprite_names[NUM_ALT_SPRITES];
// num_sprites + NUM_ALT_SPRITES tables; null before the tables are built.
extern spritedef_t *sprites;
// 1 when the crouching player's sprite has at least one frame.
extern int have_crouch_sprites;

// Builds the frame tables from the sprite lumps for a null-terminated list
// of names (the definition table's, then the alternative names), a step of
// the play loop's start-up, and fills negonearray.
void R_InitSpriteDefs(const char **namelist);
// Builds the frame tables for every row of the sprite name table, then the
// alternative names (start-up, after patches and DECLARE named sprites).
void R_InitSpriteTables(void);
// 1 for a row of the name table without a name (it has no pictures).
bool R_SpriteUnnamed(int sprite);
// The check before a thing or weapon sprite is drawn: a sprite number
// outside the table, or a frame beyond the frames of a sprite that has
// pictures (a damaged add-on), ends the program, naming the patch lines
// that set the state's picture, when any did.  False when there is nothing
// to draw: the sprite has no picture at all in the loaded files, or the
// frame tables are not built yet.
bool R_SpriteFrameDrawable(int sprite, int frame, const struct state_s *state);
// Tells, once per sprite, that the things or weapons showing a sprite
// without pictures are left out of the view.
void R_WarnSpriteWithoutPictures(int sprite, const struct state_s *state);
// Enters one lump into the frame table under construction.
void R_InstallSpriteLump(int lump, unsigned frame, unsigned rotation, bool flipped);

// --- Sprite records of one frame.

constexpr int VIS_FULLBRIGHT = 0x01;
constexpr int VIS_MIRRORED = 0x02;
constexpr int VIS_SHADOW = 0x04;
constexpr int VIS_SCALED = 0x08;
constexpr int VIS_NOLIGHT = 0x10;
constexpr int VIS_TINTED = 0x20;

typedef struct vissprite_s
{
    int32_t x1, x2;
    fixed_t world_x, world_y;
    fixed_t world_bottom, world_top;
    fixed_t start_frac;
    fixed_t scale;
    fixed_t column_step;
    fixed_t texture_mid;
    int32_t patch;
    int32_t thing_flags, thing_flags2, thing_flags_extra;
    int32_t colormap[2];
    int32_t height_sector;
    int32_t blood_color;
    const byte *brightmap;
    const byte *tranmap;
    int32_t voxel;
    int32_t next_colormap[2];
    uint8_t dither_level;
    float x_factor;
    fixed_t row_step;
    fixed_t y_scale;
    int32_t flags;
    uint8_t light_level;
    int32_t tint;
    fixed_t x_offset;
} vissprite_t;

// The pool: records in use this frame and capacity.  The array moves when
// it grows, so records are held by index while the pool may grow.
extern vissprite_t *vissprites;
extern int num_vissprite;
extern int num_vissprite_alloc;

// The next free record (contents undefined); earlier pointers die when the
// pool grows.  R_NewVisSpriteIndex gives its number instead.
vissprite_t *R_NewVisSprite(void);
int R_NewVisSpriteIndex(void);

void R_ProjectSprite(struct mobj_s *thing, int lightlevel);
void R_NearbySprites(void);
int ClipShadow(fixed_t x, fixed_t y, fixed_t distance, int fineangle, fixed_t floorz);
int R_CalculateHitboxLightLevel(fixed_t x, fixed_t y, fixed_t radius, int mode);

// Measured rows of a sprite picture: the first row with a pixel and the
// height down to the last one.  Entries never move once made.
typedef struct
{
    int16_t lump;
    int16_t height;
    int16_t top;
} sprite_height_t;
const sprite_height_t *R_GetActualSpriteHeight(int sprite, int frame);
int FindHiresSprite(int lump);

// Interpolated thing angle between two tics (f 0 .. 1), the direct way
// unless that is more than three quarters of a turn.
angle_t R_InterpolateThingAngle(angle_t oldangle, angle_t newangle, double f);

// Settings read by the projection.
// Brightmaps of states and sprites (256-byte masks; nobrightmap none).
extern const byte **states_bm;
extern const byte **sprites_bm;
// The thing under the crosshair this frame and the lock-on update.
extern struct mobj_s *crosshair_target;
void HU_UpdateCrosshairLock(int x, int y);
