// Services of the world module used by the program frame: start-up, level
// set-up and the map-information and compatibility-database readers.
#pragma once

#include "world/p_records.h"

// Start-up of the world (switch and animation lumps, sprites).
void P_Init(void);
// Loads a level: resets level state, loads the map, spawns things.
void P_SetupLevel(int episode, int map);
// Parses one UMAPINFO lump (callback of W_ProcessInWads).
void G_ParseMapInfo(int lump);
// Reads the compatibility database.
void G_ParseCompDatabase(void);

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
extern struct mobj_s *tmthing;
extern struct msecnode_s *headsecnode;
extern mapthing_t *deathmatchstarts;   // growable array
extern mapthing_t *deathmatch_p;        // one past the last start
extern bool (*P_CheckSight)(struct mobj_s *t1, struct mobj_s *t2);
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
