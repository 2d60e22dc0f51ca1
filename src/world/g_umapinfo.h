// Map information of add-on files: the entries read from UMAPINFO lumps and
// the lists and menu items they add.
#pragma once

#include "world/p_setup.h"

// A line special run when every thing of a type on the level has died.
typedef struct
{
    int type;    // thing type number (after patch translation)
    int special; // line special
    int tag;
} bossaction_t;

// One episode or map pair.
typedef struct
{
    int episode;
    int map;
} secretlevel_t;

extern mapinfo_t *umapinfo;          // growable array, in order of first definition
extern secretlevel_t *secretlevels;  // growable array, targets of "nextsecret" keys

// The episode menu items added by map information (the menu reads them).
typedef struct
{
    char patch[9];
    char *text;  // or null
    char key;    // shortcut key, or 0
} episodeitem_t;
constexpr int MAX_EPISODE_ITEMS = 10;
extern int EpiDef_count;    // items in the episode menu
extern int EpiDef_y;        // vertical position of the menu
extern episodeitem_t EpisodeMenu[MAX_EPISODE_ITEMS];
extern int EpiMenuEpi[MAX_EPISODE_ITEMS];
extern int EpiMenuMap[MAX_EPISODE_ITEMS];
extern int NewDef_to_episodes; // 1: the skill menu goes back to the episode menu

// Parses the text of one map-information lump (G_ParseMapInfo reads the lump
// and hands its text here).
// source names the text in messages (file and lump for a lump).
void G_ParseMapInfoText(const char *text, int length, const char *source = "UMAPINFO");
// Frees every entry and list (start of a fresh run; used by tests and tools).
void G_ClearMapInfo(void);

// Thing names looked up by boss actions (the built-in type table's names).
constexpr int NUM_ACTOR_NAMES = 250;
extern const char *actor_names[NUM_ACTOR_NAMES];
