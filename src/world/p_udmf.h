// Text maps: the records the block parsers fill, the reader of a TEXTMAP
// lump and the loader's entry points.
#pragma once

#include <cstdint>
#include <string>

#include "core/kv_types.h"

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

// The records of one text map, one per block in file order (growable
// arrays).
typedef struct
{
    udmf_vertex_t *vertexes;
    udmf_linedef_t *linedefs;
    udmf_sidedef_t *sidedefs;
    udmf_sector_t *sectors;
    udmf_thing_t *things;
} udmf_records_t;

// The level's working records; the things live until they are spawned.
extern udmf_records_t udmf;

// Reads the TEXTMAP lump of the map whose marker is given into *records
// (emptied first), by the loader's rules: the namespace statement and the
// key groups it admits, each block's keys with their defaults, unknown keys
// and blocks skipped, and the refusal of a map that lacks one of the five
// kinds of block or whose records name a vertex, side or sector it does not
// have.  With error null (the level loader) a fault ends the program;
// otherwise its text goes to *error, *records is emptied and the result is
// false.  The loader and the check of a save of another map read a map's
// records through this one reader.
bool UDMF_ReadTextMap(int marker, int textmap, udmf_records_t *records, std::string *error);
void UDMF_FreeRecords(udmf_records_t *records);

// The loader's rules for the records: a position in map units as fixed
// point (saturated, NaN 0), and the front side of a line (-1, unset, is
// side 0).
fixed_t UDMF_Fixed(double units);
int32_t UDMF_FrontSide(const udmf_linedef_t *line);

void UDMF_ClearMemory(void);
void UDMF_LoadSectors(void);
void UDMF_LoadMap(void);
void UDMF_SpawnThings(void);
