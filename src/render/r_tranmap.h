// Translucency maps: 65536-byte tables giving, for a background palette index
// (row) and a foreground index (column), the index of their mix.  Built from
// the palette (in linear light for the percentage maps, in integer RGB for
// the generic ones) and cached on disk per palette.
#pragma once

#include "core/kv_types.h"

constexpr int TRANMAP_SIZE = 256 * 256;

// The map of the current draw, the default 66 percent (or TRANMAP) map and
// the additive map.
extern const byte *tranmap;
extern const byte *main_tranmap;
extern const byte *main_addimap;
// Maps by percent built so far: linear-light maps 0-99, generic maps 0-100.
extern byte *normal_tranmap[100];
extern byte *generic_tranmaps[101];

// The palette's cache folder (built on first need) and the 32 lower-case hex
// digits of the MD5 of the first 768 bytes of PLAYPAL.
extern char *playpal_dir;
extern char *gt_playpal_dir;
extern char playpal_string[33];

// A new map mixing foreground j (weight a) with background i (weight b) in
// linear light.
byte *GenerateTranmapData(double a, double b);
// The linear-light map of a percent (0-99; null above), from memory, the
// cache or computed; rebuild computes it anew.
const byte *R_NormalTranMap(int percent, int rebuild);
// The additive map (foreground at full strength plus half the background),
// from the palette's cache file "addimap.dat" or computed and written there;
// rebuild computes it anew.  A new map each call.
const byte *R_AdditiveTranMap(int rebuild);
// Makes sure generic_tranmaps[percent] (0-100) exists.
void R_GetGenericTranMap(int percent);
byte *InitGenericTranMap(int percent);
// Between R_TranMapProgress(true) and (false) (start-up), the maps made
// show as one progress bar, a dot per map in the order made.
void R_TranMapProgress(bool on);
void R_InitFadeoutTranMaps(void);
void R_InitWeaponTranMaps(void);
// Creates the cache folders and sets playpal_string, playpal_dir and
// gt_playpal_dir.
void CreateTranMapPaletteDir(void);
