// Brightmaps: masks of glowing palette indices read from BRGHTMPS lumps.
#pragma once

#include "core/kv_types.h"

typedef struct
{
    const char *name;
    byte mask[256]; // 1 for a palette index drawn full-bright
} brightmap_t;

// Every brightmap defined, entry 0 "NOBRIGHTMAP" (all zero); newest last.
extern brightmap_t *allbrightmaps;
extern int num_brightmaps;

// Parses one BRGHTMPS lump.
void R_ParseBrightmaps(int lump);
// Parses BRGHTMPS text; from_wad: it came from a WAD file (forces
// brightmaps on).
// source names the text in messages (file and lump for a lump).
void R_ParseBrightmapsText(const char *text, int length, bool from_wad, const char *source = "BRGHTMPS");
// Forgets every brightmap and assignment (tests and fuzzing).
void R_ResetBrightmaps(void);
