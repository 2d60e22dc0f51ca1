// Picture data of the 3D view: wall textures composed of patches and their
// composites, flat numbering, sprite and high-resolution picture tables,
// name lookups, float trigonometry, and the renderer's start-up.
#pragma once

#include <cstdint>

#include "core/kv_types.h"

// One patch placed in a texture.
typedef struct
{
    int32_t originx;
    int32_t originy;
    int32_t patch;  // lump number, -1 when no picture could stand in
} texpatch_t;

// One wall texture.
typedef struct
{
    char name[8];
    int next;   // next texture of the same name-hash chain, -1 at the end
    int index;  // head of the chain whose bucket is this texture's number
    int16_t width;
    int16_t height;
    int16_t patchcount;
    texpatch_t patches[];
} texture_t;

typedef enum : int
{
    TERRAIN_SOLID = 0,
    TERRAIN_WATER = 1,
    TERRAIN_SLIME = 2,
    TERRAIN_LAVA = 3,
} terrain_t;

extern int numtextures;
extern texture_t **textures;
extern int *texturewidth;
extern fixed_t *textureheight;
extern int *texturewidthmask;
extern int16_t **texturecolumnlump;
extern uint32_t **texturecolumnofs;
extern uint32_t **texturecolumnofs2;
extern int *texturecompositesize;
extern byte **texturecomposite;
extern byte **texturecomposite2;
extern const byte **texturebrightmap;
extern int *texturetranslation;

extern int firstflat;
extern int numflats;
extern int *flattranslation;
extern terrain_t *flatterrain;
extern int skyflatnum;

extern int firstspritelump;
extern int lastspritelump;
extern int numspritelumps;
extern fixed_t *spritewidth;
extern fixed_t *spriteoffset;
extern fixed_t *spritetopoffset;
extern fixed_t *spriteheight;

extern int first_hires_lump;
extern int num_hires_lumps;
extern int *hires_graphic_widths;
extern int *hires_graphic_heights;
extern float *hires_sprite_xscales;
extern float *hires_sprite_yscales;

extern float floatsine[8192];
extern float floatcosine[8192];
extern float floatsecant[8192];
extern float r_fov;

// The renderer's start-up.
void R_Init(void);

// Texture and flat set-up, run by R_Init.
void R_InitTextures(void);
void R_InitFlats(void);
void R_InitSpriteLumps(void);
void R_InitHiresTables(void);
void R_InitFloatTables(void);

// Column counts and offsets of one texture's composites.
void R_GenerateLookup(int texnum);
// Builds both composites of a texture (level memory).
void R_GenerateComposite(int texnum);

// 0 for "-" and names starting with '-'; 0 with a warning when not found.
int R_TextureNumForName(const char *name);
// The same without the warning: -1 when not found.
int R_CheckTextureNumForName(const char *name);
// -1 with a warning when not found.
int R_FlatNumForName(const char *name);

// Column c of texture t brought into range.
int R_TextureColumn(int texnum, int column);
// The plain column (height bytes) and the masked column (its posts).
const byte *R_GetColumn(int texnum, int column);
const byte *R_GetMaskedColumn(int texnum, int column);

// 1 when the lump is a column patch whose every column offset, post header,
// post and column end lie inside the lump.
int R_PatchIsSound(int lump);

// Brightmap mask assigned to a texture name (the all-zero mask when none).
const byte *R_TextureBrightmap(const char *name);
