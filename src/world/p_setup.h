// Services of the world module used by the program frame: start-up, level
// set-up and the map-information and compatibility-database readers.
#pragma once

#include "state/p_records.h"

// --- Map and node formats and the level's lump numbers (CheckMapFormat).
typedef enum : int32_t
{
    MAPFORMAT_INVALID = 0,
    MAPFORMAT_VARK = 1,
    MAPFORMAT_VOLAN = 2,
    MAPFORMAT_UDMF = 3,
} mapformat_t;

typedef enum : int32_t
{
    NODES_VANILLA = 0,
    NODES_DEEPBSPV4 = 1,
    NODES_XNOD = 2,
    NODES_ZNOD = 3,
    NODES_XGLN = 4,
    NODES_ZGLN = 5,
    NODES_XGL2 = 6,
    NODES_ZGL2 = 7,
    NODES_XGL3 = 8,
    NODES_ZGL3 = 9,
    NODES_BUILD = 10,
} nodeformat_t;

// The lump directory of the level being loaded; lump numbers are -1 when
// absent.
typedef struct
{
    mapformat_t format;
    nodeformat_t nodeformat;
    int32_t blockmap_state;   // index into bmap_format_names
    int32_t reject_padded;    // 1: the reject matrix was padded
    int32_t marker;
    int32_t vertexes, linedefs, sidedefs, sectors, things, textmap, nodes, ssectors, segs, znodes,
        blockmap, reject, behavior, dialogue, lightmap;
} maplumps_t;
extern maplumps_t map;

// Report names of the map and node formats.
extern const char *const map_format_names[4];
extern const char *const bsp_format_names[11];

// Looks at the lumps after the marker and fills map.
void CheckMapFormat(int marker);
// "MAP01: NODES": the current level's marker and the lump's name, for
// messages (only the marker when lump is not a lump).  One static buffer.
const char *P_MapLumpName(int lump);
// The same for the map of another marker.
const char *P_MapLumpNameOf(int marker, int lump);
// The lump the level's BSP records of a classic lump's kind came from:
// that lump for classic nodes, the extended nodes lump, or -1 when the node
// builder made them.
int P_BspLump(int classic_lump);
// For a level whose format is not recognised: the name of the first lump
// the classic sequence expects and does not find after the marker, or null.
const char *P_MissingMapLump(int marker);
// Structural check of the level's BSP, whatever built it: every seg has its
// vertices, every subsector range lies in the segs, every node child exists,
// the tree has no cycle and its segs reach most of the level's lines.
// Fatal, naming map and lump.
void P_CheckBSP(void);

// --- Binary map loader.
// Builds every map array of a classic level from the lumps named by map.
void LoadMap(void);
// Fills a side's texture numbers and special values from its three names;
// the side's special and sector must be set.
void P_ProcessSideDefs(side_t *side, const char *bottom, const char *mid, const char *top);
// The node builder's side test: 1 right (front), -1 left (back), 0 within
// 1/64 unit of the partition from start to end.
int BSP_PointOnSide(const vertex_t *start, const vertex_t *end, fixed_t x, fixed_t y);
// The sector behind a two-sided line that lost its back side, when the
// missed-back-side emulation is on.
extern sector_t null_sector;

// A double truncated toward zero to 32 bits; a value outside the range
// gives INT32_MIN, as the processor's conversion does, instead of undefined
// behaviour (lengths beyond 32768 units).
int32_t P_TruncToInt32(double value);
// The colormap index of a name: 0 for "COLORMAP", the index of a lump of the
// colormaps namespace, else -1.
int P_ColormapIndex(const char *name);
// The load values every sector starts with besides those of its record.
void P_InitSectorFields(sector_t *sector);
// A line of the translucency special: the map its side named (or the main
// one) given to itself, or to every line carrying its first argument as tag.
void P_SpawnTranslucentLine(line_t *line);
// Thing types that only commercial data files have.
bool P_SkippedOutsideCommercial(int type);

// --- Line geometry, sector grouping and reject.
void P_LinedefInit(line_t *line);
// Gives subsectors their sector and sectors their lines, boxes and sound
// origins; returns the total of all sector line counts.
int P_GroupLines(void);
// Loads or pads the reject matrix; 1 when padded.
int P_LoadReject(int lump, int total);

// --- Level set-up state kept across levels: the compatibility settings a
// database entry replaced.
extern int restore_comp;
extern int old_comp[32];
extern int old_demo_version;
extern int idmusnum;
extern int duplicatespawns;
extern int complete_milestones;
extern int st_keyorskull[3];

// The MUSINFO state of the level: the music-changer things, the current
// item (lump number, -1 while the level music rules) and the lump of each
// MUSINFO number (entry 0 is the level's own music).
constexpr int MAX_MUS_ENTRIES = 65;
typedef struct
{
    struct mobj_s *mapthing, *lastmapthing;
    int tics;
    int current_item;
    int items[MAX_MUS_ENTRIES];
} musinfo_t;
extern musinfo_t musinfo;

// The compatibility database: levels by checksum, with the compatibility
// level and switches they need.
typedef struct
{
    int index;   // into comp
    int value;
} compdb_option_t;
typedef struct
{
    byte md5[16];
    char *complevel;            // or null
    compdb_option_t *options;   // growable array, or null
} compdb_entry_t;
extern compdb_entry_t *comp_database;   // growable array
extern int max_kill_requirement;

// A snow spawn spot: a point under a sky ceiling.
typedef struct
{
    fixed_t x, y, z;
    sector_t *sector;
} flaker_t;
extern flaker_t *flakers;   // growable array

// Start-up of the world (switch and animation lumps, sprites).
void P_Init(void);
// Loads a level: resets level state, loads the map, spawns things.
void P_SetupLevel(int episode, int map);
// Parses one UMAPINFO lump (callback of W_ProcessInWads).
void G_ParseMapInfo(int lump);
// Reads the compatibility database.
void G_ParseCompDatabase(void);
// Reads the MUSINFO lump's entries for the map into musinfo.items.
void P_ParseMusInfo(const char *mapname);

// One map entry of the map-information lump.
typedef struct mapinfo_s
{
    char *mapname;
    char *levelname;
    char *label;
    char *intertext;
    char *intertextsecret;
    char *author;
    char levelpic[9];
    char nextmap[9];
    char nextsecret[9];
    char music[9];
    char skytexture[9];
    char endpic[9];
    char endfinale[9];
    char exitpic[9];
    char enterpic[9];
    char exitanim[9];
    char enteranim[9];
    char interbackdrop[9];
    char intermusic[9];
    int partime;
    void *bossactions;
    int flags;
} mapinfo_t;
enum
{
    MI_LABEL_CLEAR = 0x1,
    MI_END_PIC = 0x4,
    MI_END_GAME = 0x8,
    MI_END_CAST = 0x10,
    MI_END_BUNNY = 0x20,
    MI_END_FINALE = 0x40,
    MI_END_CLEARED = 0x80,
    MI_NO_INTERMISSION = 0x100,
    MI_INTERTEXT_CLEAR = 0x200,
    MI_INTERTEXTSECRET_CLEAR = 0x400,
    MI_BOSSACTION_CLEAR = 0x800,
};
// A map after which the game ends.
constexpr int MI_ENDGAME_MASK = MI_END_PIC | MI_END_GAME | MI_END_CAST | MI_END_BUNNY;
extern mapinfo_t *gamemapinfo;
extern int EpiCustom;
mapinfo_t *G_LookupMapinfo(int episode, int map);
int G_ValidateMapName(const char *name, int *episode, int *map);
extern mapthing_t *deathmatchstarts;   // growable array
extern mapthing_t *deathmatch_p;        // one past the last start
bool P_CheckSight_TVQ(struct mobj_s *t1, struct mobj_s *t2);
bool P_CheckSight_12(struct mobj_s *t1, struct mobj_s *t2);
bool P_CheckPosition(struct mobj_s *thing, fixed_t x, fixed_t y);
subsector_t *R_PointInSubsector(fixed_t x, fixed_t y);
extern int allow_pushers;
extern int variable_friction;

// The map-information entries: how many there are and the map name of one
// of them (0 <= index < G_MapInfoCount()).
int G_MapInfoCount(void);
const char *G_MapInfoMapName(int index);

// Announces a secret the player found.
struct player_s;
void P_SecretRevealed(struct player_s *player);
