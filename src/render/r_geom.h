// Geometry helpers shared by the renderer and the play code: partition side
// tests, directions as angles, point location in the BSP, wall scale at a
// view angle and the light a thing is drawn with.  The side tests, the angle
// functions and the point location are part of the play simulation and must
// stay exact to the bit.
#pragma once

#include "core/kv_types.h"
#include "state/p_records.h"

// Side of a node's partition line: 0 front, 1 back.  Level set-up points
// R_PointOnSide at the classic or the precise variant by node format.
int R_PointOnSide_Classic(fixed_t x, fixed_t y, const node_t *node);
int R_PointOnSide_Precise(fixed_t x, fixed_t y, const node_t *node);
extern int (*R_PointOnSide)(fixed_t x, fixed_t y, const node_t *node);

// Angle from (viewx, viewy) to the point, classic precision.
angle_t R_PointToAngle(fixed_t x, fixed_t y);
// The same, correct for points farther than the 32-bit range from the view.
angle_t R_PointToAngleFendal(fixed_t x, fixed_t y);
// Angle of the direction from point 1 to point 2.
angle_t R_PointToAngle2(fixed_t x1, fixed_t y1, fixed_t x2, fixed_t y2);

// The subsector containing the point.
subsector_t *R_PointInSubsector(fixed_t x, fixed_t y);

// Scale of the current wall (rw_normalangle, rw_distance) at a view angle.
fixed_t R_ScaleFromGlobalAngle(angle_t visangle);
extern angle_t rw_normalangle;
extern fixed_t rw_distance;
extern fixed_t max_rwscale;

// Bit 0 of flags: average the floor and ceiling lights even in the older
// levels.
constexpr int LIGHT_FORCE_AVERAGE = 1;
// Sector flag bits of absolute plane lights.
constexpr int SECF_LIGHTFLOORABSOLUTE = 512;
constexpr int SECF_LIGHTCEILINGABSOLUTE = 1024;

// Light level a thing in the sector is drawn with, and (when tint is not
// null) the sector's tint colormap.
void R_GetLightLevelAndTintInSector(const sector_t *sector, int flags, int *light, int *tint);
