// Skies: the level's list of skies (its own, those of sky-transfer lines
// and those of flats mapped to skies), the SKYDEFS definitions, scrolling,
// generated fire skies, vertical stretching and the drawing of sky planes.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "core/kv_types.h"
#include "render/r_plane.h"
#include "state/p_records.h"

typedef enum
{
    SKY_NORMAL = 0,
    SKY_FIRE = 1,
    SKY_WITHFOREGROUND = 2,
} skytype_t;

typedef struct
{
    int texture;
    int mid;
    int scrollx, scrolly;
    int scalex, scaley;
    int x_offset, y_offset;
    int old_x_offset, old_y_offset;
} skytex_t;

typedef struct
{
    int type;
    skytex_t skytex;
    int saved_scaley, saved_mid;
    byte *fire;
    byte *fire_palette;   // growable array
    int fire_updatetime;
    int fire_countdown;
    skytex_t foreground;
    int saved_fg_scaley, saved_fg_mid;
    side_t *side;
    int stretch_ok;
    int mid_moving;
    int last_mid, last_tic;
} sky_t;

typedef struct
{
    char *flat;
    char *sky;
    int reserved[2];
} flatmap_t;

typedef struct skydefs_s
{
    sky_t *skies;          // growable array
    flatmap_t *flatmapping; // growable array
} skydefs_t;

extern skydefs_t *skydefs;
extern sky_t *levelskies;

skydefs_t *R_ParseSkyDefs(void);
// The same from a JSON text (the lump's contents), for the loader and tests.
skydefs_t *R_ParseSkyDefsText(const char *text, size_t length);
void R_FreeSkyDefs(skydefs_t *defs);

int AddLevelsky(int texture, side_t *side);
sky_t *R_GetLevelsky(int index);
void R_ClearLevelskies(void);
// The level's sky by name, or the sky of a transfer line's front side.
void R_AddLevelsky(const char *texture, line_t *transfer);
// Scrolling and fire countdown of every level sky, once per play tic.
void R_UpdateSkies(void);
// What play changes of the level's skies (each layer's offsets, a fire's
// countdown and cells), as an image a rewind key frame keeps; put back
// into the same level's skies (a fire repainted into its texture), false
// when the image is not one of theirs.
std::vector<byte> R_KeepSkyState(void);
bool R_PutBackSkyState(std::span<const byte> image);

void UpdateFireSky(sky_t *sky);
void R_StretchSky(const skytex_t *layer, int saved_mid, int saved_scaley, int *mid, int *scale);
void R_UpdateStretchSkies(void);
void DrawSkyDef(visplane_t *plane, sky_t *sky);
void DrawSkyTex(visplane_t *plane, sky_t *sky, skytex_t *layer);
int CompareSkyColors(const void *a, const void *b);
