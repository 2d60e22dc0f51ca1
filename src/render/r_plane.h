// Visplanes: the floor and ceiling surfaces collected during the BSP walk,
// one record per distinct surface with its top and bottom row in every
// column, and the planes pass that turns them into spans (or hands sky
// planes to the sky code).  Also the hall-of-mirrors detector fill.
#pragma once

#include <cstdint>

#include "core/kv_types.h"

typedef struct visplane_s
{
    struct visplane_s *next;  // next in the hash chain or the free list
    int picture;              // flat; skyflatnum; level sky | 0x80000000; -1 missing
    int light_level;
    int min_x, max_x;
    fixed_t height;
    fixed_t x_offset, y_offset;
    angle_t rotation;
    int tint;
    // Bottom and top row of column x are bottom[x] and top[x]; both arrays
    // live in the plane's own block after the header, with one pad entry
    // on each side (x = -1 and x = screen width).  top 0xFFFF: column free.
    uint16_t *bottom;
    uint16_t *top;
} visplane_t;

constexpr int MAXVISPLANES = 128;
constexpr uint16_t PLANE_FREE = 0xFFFF;
constexpr int SKY_PICTURE_BIT = int(0x80000000u);

extern visplane_t *visplanes[MAXVISPLANES];
extern visplane_t *freetail;
extern visplane_t **freehead;

// The sky's column-angle table and the sky translucency table.
extern angle_t *xtoskyangle;
extern byte *skytran;

// Per-plane state of the planes pass.
extern fixed_t planeheight;
extern angle_t rotation;
extern fixed_t angle_sin, angle_cos;
extern fixed_t viewx_trans, viewy_trans;

// Arguments of DrawPlane (the drawer pointer of the colour depth takes none):
// set by R_MapPlane before each call.
extern fixed_t plane_distance;
extern int plane_tint;

void R_InitPlanes(void);
visplane_t *R_FindPlane(fixed_t height, int picture, int light_level, fixed_t x_offset, fixed_t y_offset,
                        angle_t rotation, int tint);
visplane_t *R_DupPlane(const visplane_t *pl, int start, int stop);
void R_MapPlane(int y, int x1, int x2, int tint);
// Draws every visplane of the frame.
void R_DrawPlanes(void);
void DrawPlane8(void);
void DrawPlane32(void);
void DrawHOMDetector8(void);
void DrawHOMDetector32(void);

// The swirling-flat frame table entry and the missing-flat picture (built on
// first use).
const byte *R_DistortedFlat(int flatlump);
const byte *R_MissingFlat(void);
