// Text maps: the working records the block parsers fill, the value readers
// and the loader's entry points.
#pragma once

#include <cstdint>

#include "core/sc_scanner.h"

// One record per block, in file order, with each key's default.
typedef struct
{
    double x, y;
} udmf_vertex_t;

typedef struct
{
    int32_t id, v1, v2, special, arg0, sidefront, sideback;
    int32_t flags;
    double alpha;
    char tranmap[9];
} udmf_linedef_t;

typedef struct
{
    int32_t sector, offsetx, offsety;
    char texturetop[9], texturemiddle[9], texturebottom[9];
    int32_t light, light_top, light_mid, light_bottom;
    int32_t flags;
    double offsetx_top, offsety_top, offsetx_mid, offsety_mid, offsetx_bottom, offsety_bottom;
    int32_t xscroll, yscroll;
    double xscrolltop, yscrolltop, xscrollmid, yscrollmid, xscrollbottom, yscrollbottom;
    char tint[9];
} udmf_sidedef_t;

typedef struct
{
    int32_t id, heightfloor, heightceiling;
    char texturefloor[9], textureceiling[9];
    int32_t lightlevel, special;
    double rotationfloor, rotationceiling;
    double xpanningfloor, ypanningfloor, xpanningceiling, ypanningceiling;
    double xscrollfloor, yscrollfloor, xscrollceiling, yscrollceiling;
    int32_t scrollfloormode, scrollceilingmode;
    int32_t lightfloor, lightceiling;
    int32_t flags;
    char colormap[9], tint[9], tintfloor[9], tintceiling[9];
} udmf_sector_t;

typedef struct
{
    int32_t type;
    double x, y, height;
    int32_t angle;
    int32_t options;
    int32_t id;
    int32_t args[5];
    double alpha;
    char tranmap[9];
    char tint[9];
} udmf_thing_t;

// Working arrays (growable arrays); udmf_things lives until the things are
// spawned.
extern udmf_vertex_t *udmf_vertexes;
extern udmf_linedef_t *udmf_linedefs;
extern udmf_sidedef_t *udmf_sidedefs;
extern udmf_sector_t *udmf_sectors;
extern udmf_thing_t *udmf_things;

// Key groups the current namespace admits.
extern uint32_t udmf_flags;

// Value readers, each on the token after the key: "= value ;".
int UDMF_ScanInt(scanner_t *s);
double UDMF_ScanDouble(scanner_t *s);
int UDMF_ScanFlag(scanner_t *s, int bit);
void UDMF_ScanLumpName(scanner_t *s, char *out);

void UDMF_ClearMemory(void);
void UDMF_LoadSectors(void);
void UDMF_LoadMap(void);
void UDMF_SpawnThings(void);
