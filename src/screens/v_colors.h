// Colour ranges and translations: the fourteen text and number colour
// ranges, the brightening table, the palette's darkest and lightest
// colours, the grey and green maps of the palette and the darkening tables
// of the drop shadow.  Every table maps a palette index to a palette index,
// so the same tables serve 8-bit and true-colour drawing.
#pragma once

#include "core/kv_types.h"

// The text and number colour ranges, in the order of their tables.
typedef enum
{
    CR_BRICK,
    CR_TAN,
    CR_GRAY,
    CR_GREEN,
    CR_BROWN,
    CR_GOLD,
    CR_RED,
    CR_BLUE,
    CR_ORANGE,
    CR_YELLOW,
    CR_BLUE2,
    CR_BLACK,
    CR_PURPLE,
    CR_WHITE,
    CR_NONE // no translation
} colorrange_t;

// One colour range: its lump, its escape string (ESC and '0' + number),
// its named table and its slots in colrngs and red2col.
typedef struct
{
    const char *name;
    const char *escape;
    byte **table;
    byte **colrng;
    byte **red2col;
} crdef_t;

// Rows 0 to 13 in range order, then an all-empty row.
extern const crdef_t crdefs[CR_NONE + 1];

// Translation tables (256 palette indices each) by colour range.  Slots 0 to
// 13 are the ranges, slot 14 (CR_NONE) stays null, slot 15 is the brightening
// table.  Null until the colour ranges are built.
extern byte *colrngs[16];
// Each range's lump as stored (slots 14 and 15 stay empty), which the
// renderer uses to recolour things by range.  A range whose lump comes from
// the resource package holds the computed table instead (the package's
// lumps are identities).
extern byte *red2col[16];

extern byte *cr_brick, *cr_tan, *cr_gray, *cr_green, *cr_brown, *cr_gold, *cr_red, *cr_blue, *cr_orange,
    *cr_yellow, *cr_blue2, *cr_black, *cr_purple, *cr_white;
// Every colour 1.4 times as bright; and that applied three times.
extern byte *cr_bright;
extern byte cr_bright3[256];

// The grey map (invulnerability) and the green map (night vision) of the
// palette, read by the renderer.
extern byte *invul_gray;
extern byte *nightvision;

// Palette index of the darkest colour and of the colour nearest to white.
extern int v_darkest_color;
extern int v_lightest_color;

// Colours as fractions: r, g, b, s, v in 0 .. 1, h in turns (0 .. 1).
typedef struct
{
    double r, g, b;
} rgb_t;
typedef struct
{
    double h, s, v;
} hsv_t;

void rgb_to_hsv(const rgb_t *rgb, hsv_t *hsv);
void hsv_to_rgb(const hsv_t *hsv, rgb_t *rgb);

// Builds every table above from PLAYPAL and the CR lumps.  A missing CR
// lump, PLAYPAL or "sttnum0" is fatal.
void V_InitColorTranslation(void);

// The table builders over a 768-byte palette, each writing 256 entries.
void V_ComputeColorRange(const byte *palette, int range, byte *out);
void V_ComputeBright(const byte *palette, byte *out);
void V_ComputeInvulGray(const byte *palette, byte *out);
void V_ComputeNightVision(const byte *palette, byte *out);
// Shadow level 0 (lightest) to 10 (darkest) at the shadow filter setting.
void V_ComputeShadowLevel(const byte *palette, int level, byte *out);
