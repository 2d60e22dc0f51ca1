// The alternative HUD's layout settings: the record `keshud`, the table of
// its 360 keys with defaults and limits, and the reader of the "KESHUD"
// lump that add-ons use to move its items.  The settings are fixed at
// start-up and never written to the configuration file.
#pragma once

#include "core/m_config.h"

// x, y: anchor (x -1 leaves the item out); wide: widescreen shift (0 none,
// -1/1 by the status bar's shift, -2/2 by the full side margin); align:
// -1 left edge, 0 centred, 1 right edge at x; vlign: 1 top edge, 0 centred,
// -1 bottom edge at y.
typedef struct
{
    int x, y, wide;
} keshud_pos_t;

typedef struct
{
    int x, y, wide, align;
} keshud_numspec_t;

typedef struct
{
    int x, y, wide, align, vlign;
} keshud_picspec_t;

typedef struct
{
    int x, y, wide, align, vlign, xstep, ystep, ups;
} keshud_barspec_t;

// A text widget: with x and y both -1 it joins stack `stack` at rank `order`.
typedef struct
{
    int x, y, wide, align;
    int unused; // set by no key
    int stack, order;
} keshud_widgetspec_t;

// A piece (sx, sy, sw, sh) of the classic status bar picture drawn at x, y.
typedef struct
{
    int x, y, wide, sx, sy, sw, sh;
} keshud_chunkspec_t;

typedef struct
{
    keshud_numspec_t ammo;
    keshud_picspec_t ammoicon;
    int ammoicon_big;
    keshud_barspec_t ammobar;
    int ammobar_resize;
    keshud_picspec_t weaponicon;
    keshud_numspec_t health;
    keshud_picspec_t healthicon;
    keshud_barspec_t healthbar;
    keshud_pos_t arms[9]; // arms1 .. arms9
    keshud_numspec_t frags;
    keshud_pos_t face;
    int face_bg;
    keshud_numspec_t armor;
    int armor_hide;
    keshud_picspec_t armoricon;
    keshud_barspec_t armorbar;
    keshud_pos_t key[3];
    keshud_numspec_t ammocount[4];    // ammo0 .. ammo3
    keshud_numspec_t maxammocount[4]; // maxammo0 .. maxammo3
    keshud_pos_t carousel;
    keshud_widgetspec_t time;
    keshud_widgetspec_t sts;
    int sts_ml;
    keshud_widgetspec_t title;
    keshud_widgetspec_t powers;
    keshud_widgetspec_t coord;
    int coord_ml;
    keshud_widgetspec_t fps;
    keshud_widgetspec_t rate;
    keshud_widgetspec_t cmd;
    keshud_widgetspec_t speed;
    keshud_widgetspec_t message;
    int message_defx;
    keshud_widgetspec_t secret;
    keshud_picspec_t stack[8];
    keshud_picspec_t patch[8];
    char *patch_name[8]; // null when none
    int patch_offsets;
    keshud_chunkspec_t sbchunk[8];
    struct
    {
        int x, y, wide, w, h;
    } minimap;
    int undmess;
    int percents;
    // The weapon sprite and view offsets are the renderer's globals
    // keshud_weapheight and keshud_viewoffset.
} keshud_t;

extern keshud_t keshud;
extern int keshud_weapheight;
extern int keshud_viewoffset;

// Number of rows of keshud_defaults before the terminating empty row.
constexpr int NUMKESHUDDEFAULTS = 360;
extern default_t keshud_defaults[NUMKESHUDDEFAULTS + 1];

// Stores every row's default into its field (start-up, after the
// configuration file).
void ST_KeshudInstallDefaults(void);
// Applies the newest "KESHUD" lump line by line, when there is one.
void ST_KeshudReadLump(void);
// Applies one line "key value" to keshud; lines it cannot use are ignored.
void M_KeshudParseOption(const char *line);
