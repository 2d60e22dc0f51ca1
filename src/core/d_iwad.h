// Base data file: the search folders, the table of known file names, and
// the identification of game mode and mission.
#pragma once

#include "core/d_mode.h"

typedef struct
{
    const char *name;          // file name, e.g. "vark2.wad"
    gamemission_t mission;
    gamemode_t mode;
    const char *description;   // shown on the console and in the window title
} iwad_entry_t;

// Known base data files, in the order they are looked for.  The launcher
// uses the same table.
constexpr int NUM_IWADS = 18;
extern const iwad_entry_t iwads[NUM_IWADS];

// Texts of the game modes, indexed by gamemode_t.
extern const char *const gamemode_str[GAMEMODE_UNDETERMINED + 1];

// Description of the loaded base data file (set by IdentifyVersion).
extern const char *gamedescription;

// Search folders (growable arrays of malloc'd strings).  iwad_dirs is built
// once on first need; iwad_dirs_append holds folders that go at its end.
extern char **iwad_dirs;
extern char **iwad_dirs_append;

// Chooses, adds and identifies the base data file; sets basedefault,
// gamemode, gamemission and gamedescription.  Fatal when none is found or it
// cannot be identified.
void IdentifyVersion(void);

// Builds iwad_dirs when it is still empty.
void BuildIWADDirList(void);

// Appends each entry of a ':'-separated list, joined with suffix, to
// iwad_dirs.  Every entry followed by ':' counts, even an empty one; a last
// empty entry does not.
void AddIWADPath(const char *list, const char *suffix);

// The path of an existing file of that name, first as given and then in the
// search folders; a new string, or null.
char *D_FindWADByName(const char *name);

// Like D_FindWADByName, for an add-on: a search-list entry that is a file
// matches only a name equal to its base name.
char *D_FindAddonByName(const char *name);

// Like D_FindAddonByName, but a name without an extension is tried with
// ".wad", ".zip" and ".lmp".  Never null: when nothing is found, a copy of
// the name itself.
char *D_TryFindWADByName(const char *name);

// Mode and mission of the first table row whose file name equals name
// (ignoring case); GAMEMODE_UNDETERMINED and MISSION_NONE when none does.
void D_GetModeAndMissionByIWADName(const char *name, gamemode_t *mode, gamemission_t *mission);
