// Voxel models: KVX lumps of the voxel namespace decoded, one per sprite
// frame, with their colours mapped to the game palette.
#pragma once

#include <cstdint>

#include "core/kv_types.h"

typedef struct
{
    int32_t xsize, ysize, zsize;
    fixed_t xpivot, ypivot, zpivot;
    // (ysize + 1) x xsize entries, index y * xsize + x: start of the slabs
    // of column (x, y) in data; they run to entry (y + 1) * xsize + x.
    int32_t *offsets;
    // Slabs: top z, length n, visible-face bits, n palette indices.
    byte *data;
} voxel_t;

constexpr int VX_MAX_FRAMES = 29;

// num_sprites rows of VX_MAX_FRAMES models (null: that frame has none).
extern voxel_t ***all_voxels;
extern int voxels_found;
extern byte dummy_translation[256];

void VX_Init(void);
// Decodes a KVX lump against the "PLAYPAL" lump; null for a bad model.
voxel_t *VX_Decode(const byte *data, int size);
// The same against a given 768-byte game palette.
voxel_t *VX_DecodeWithPalette(const byte *data, int size, const byte *playpal);
// Frees one model made by the decoders (tests and fuzzing).
void VX_FreeModel(voxel_t *model);

// One projected model of the frame.
typedef struct
{
    voxel_t *model;
    angle_t angle;
    fixed_t corner_x, corner_z; // view-space lateral and depth of model (0, 0)
    fixed_t cos, sin;           // model x runs along (cos, sin), y along (sin, -cos)
} visvoxel_t;

extern visvoxel_t *visvoxels;
extern int num_visvoxels;
// Eye position in model coordinates (16.16, one unit per voxel).
extern fixed_t vx_eye_x, vx_eye_y;
// Light rows of the column being drawn when the light index is chosen per
// screen column (radial fog): the scale-index rows of its light level.
extern const int *voxellightoffset;
extern const int *voxellight_nextcolormap;
extern const byte *voxellight_ditherlevel;
// The record, column and screen state the column drawers work on.
struct vissprite_s;
extern struct vissprite_s *vx_record;
extern int vx_column_x, vx_column_y;
// Draws a block of model columns back to front.
void VX_RecursiveDraw(struct vissprite_s *record, int x, int y, int width, int height);
// Visible faces of the near outline's two edges by eye region (3 * ry + rx).
extern const byte A_faces[9];
extern const byte B_faces[9];
