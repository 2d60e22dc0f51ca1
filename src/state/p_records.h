// The in-memory records of one loaded level (vertices, sectors, sides,
// lines, the BSP and the map things), shared by the world, the actors, the
// renderer and the screens.  Written by the world module's level set-up and
// loaders; the movers and specials of the world change sectors and lines in
// play.
#pragma once

#include "core/kv_types.h"

struct mobj_s;
struct thinker_s;
struct msecnode_s;

typedef struct
{
    fixed_t x, y;       // play simulation
    fixed_t r_x, r_y;   // renderer
} vertex_t;

// A sector's or line's sound origin: a degenerate thinker with a position.
typedef struct
{
    struct
    {
        void *prev, *next;
        void (*function)(void *);
        void *cnext, *cprev;
        int32_t references;
    } thinker;
    fixed_t x, y, z;
} degenmobj_t;

struct line_s;

typedef struct sector_s
{
    fixed_t floorheight, ceilingheight;
    int16_t floorpic, ceilingpic;
    int16_t lightlevel;
    int16_t special;
    int16_t oldspecial;
    int16_t tag;
    int32_t tag_chain_next, tag_chain_head;
    int32_t soundtraversed;
    struct mobj_s *soundtarget;
    int32_t blockbox[4];
    degenmobj_t soundorg;
    int32_t validcount;
    struct mobj_s *thinglist;
    int32_t flags;
    int32_t friction, movefactor;
    struct thinker_s *floordata, *ceilingdata, *lightingdata;
    int32_t stairlock, prevsec, nextsec;
    fixed_t floor_xoffs, floor_yoffs, ceiling_xoffs, ceiling_yoffs;
    angle_t floor_rotation, ceiling_rotation;
    int32_t heightsec;
    int32_t floorlightsec, ceilinglightsec;
    int16_t lightfloor, lightceiling;
    int32_t colormap;
    int32_t bottommap, midmap, topmap;
    int32_t tint;
    int32_t tintfloor, tintceiling;
    int32_t floorsky, ceilingsky;
    struct msecnode_s *touching_thinglist;
    int32_t linecount;
    struct line_s **lines;
    int32_t precisionheight;
    int32_t precisionindex;
    fixed_t oldfloorheight, oldceilingheight;
    int32_t oldceilgametic, oldfloorgametic;
    int32_t oldceiloffsgametic, oldflooroffsgametic;
    fixed_t interpfloorheight, interpceilingheight;
    fixed_t interp_floor_xoffs, interp_floor_yoffs;
    fixed_t old_floor_xoffs, old_floor_yoffs;
    fixed_t interp_ceiling_xoffs, interp_ceiling_yoffs;
    fixed_t old_ceiling_xoffs, old_ceiling_yoffs;
} sector_t;

typedef struct
{
    fixed_t textureoffset, rowoffset;
    fixed_t offsetx_top, offsety_top, offsetx_mid, offsety_mid, offsetx_bottom, offsety_bottom;
    int16_t toptexture, bottomtexture, midtexture;
    sector_t *sector;
    int32_t tint;
    int32_t flags;
    int32_t special_top, special_bottom;
    int32_t special_tranmap;
    int32_t special;
    fixed_t oldtextureoffset, oldrowoffset;
    fixed_t interptextureoffset, interprowoffset;
    int32_t oldgametic;
    int32_t dirty;
    int32_t light, light_top, light_mid, light_bottom;
} side_t;

typedef enum
{
    ST_HORIZONTAL = 0,
    ST_VERTICAL = 1,
    ST_POSITIVE = 2,
    ST_NEGATIVE = 3,
} slopetype_t;

constexpr int ML_BLOCKING = 1;
constexpr int ML_BLOCKMONSTERS = 2;
constexpr int ML_TWOSIDED = 4;
constexpr int ML_DONTPEGTOP = 8;
constexpr int ML_DONTPEGBOTTOM = 16;
constexpr int ML_SECRET = 32;
constexpr int ML_BLOCKSOUND = 64;
constexpr int ML_DONTDRAW = 128;
constexpr int ML_MAPPED = 256;
constexpr int ML_PASSUSE = 512;
constexpr int ML_MIDTEX3D = 1024;
constexpr int ML_RESERVED = 2048;
constexpr int ML_BLOCKLANDMONSTERS = 4096;
constexpr int ML_BLOCKPLAYERS = 8192;

typedef struct line_s
{
    vertex_t *v1, *v2;
    fixed_t dx, dy;
    uint16_t flags;
    int16_t special;
    int16_t tag;
    int32_t args[5];
    int32_t sidenum[2];
    fixed_t bbox[4];
    int32_t slopetype;
    sector_t *frontsector, *backsector;
    int32_t validcount;
    degenmobj_t soundorg;
    byte *tranmap;
    int32_t tag_chain_head, tag_chain_next;
    int32_t automapstyle;
    angle_t angle;
    int32_t dirty;
} line_t;

typedef struct seg_s
{
    vertex_t *v1, *v2;
    fixed_t offset;
    angle_t angle;
    side_t *sidedef;
    line_t *linedef;
    sector_t *frontsector, *backsector;
    int32_t r_length;
    angle_t r_angle;
    int32_t fakecontrast;
    struct seg_s *next;
} seg_t;

typedef struct subsector_s
{
    sector_t *sector;
    int32_t numlines;
    int32_t firstline;
} subsector_t;

typedef struct
{
    fixed_t x, y, dx, dy;
    fixed_t bbox[2][4];
    int32_t children[2];
} node_t;

typedef struct
{
    fixed_t x, y;
    fixed_t height;
    int32_t tid;
    int32_t special;
    int32_t args[5];
    int16_t angle;
    int16_t type;
    int32_t options;
    fixed_t health;
    int32_t colormap;
    byte *tranmap;
} mapthing_t;

// One line of a subsector, as the sight walk reads it: the seg that first
// met the line in the subsector, the line, its vertices (play positions)
// and its box.
typedef struct
{
    seg_t *seg;
    line_t *linedef;
    fixed_t v1x, v1y, v2x, v2y;
    fixed_t bbox[4];
} ssline_t;

// The level's arrays and counts.
extern vertex_t *vertexes;
extern int numvertexes;
extern sector_t *sectors;
extern int numsectors;
extern side_t *sides;
extern int numsides;
extern line_t *lines;
extern int numlines;
extern seg_t *segs;
extern int numsegs;
extern subsector_t *subsectors;
extern int numsubsectors;
extern node_t *nodes;
extern int numnodes;
extern mapthing_t playerstarts[4];
// Subsector i owns sslines[sslines_indexes[i]] up to sslines[sslines_indexes[i + 1]].
extern ssline_t *sslines;
extern int *sslines_indexes;
// REJECT: bit s1 * numsectors + s2 set when nothing in s1 can see s2.
extern byte *rejectmatrix;

// Option bits of a map thing (mapthing_t::options).
constexpr int MTF_AMBUSH = 0x8;
constexpr int MTF_NOTSINGLE = 0x10;
constexpr int MTF_NOTDM = 0x20;
constexpr int MTF_NOTCOOP = 0x40;
constexpr int MTF_FRIEND = 0x80;
constexpr int MTF_RESERVED = 0x100;
constexpr int MTF_SKILL1 = 0x10000;
