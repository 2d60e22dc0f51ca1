// The command line's data-file arguments and response files, the program
// and preference folders, add-on and autoload data files, and the save and
// screenshot folders.
#pragma once

#include "core/i_paths.h"

// Turns a command line made only of file paths into -iwad, -file, -deh and
// -playdemo options.  Rewrites myargc/myargv.
void M_AddLooseFiles(void);

// Expands the first "@file" argument into the arguments stored in that
// response file (split as core/m_argv.h describes).  Rewrites myargc/myargv.
void FindResponseFile(void);


// Adds every *.wad, *.zip and *.pk3 of a folder, then the folder itself.
// Returns the result of the last add (callers ignore it).
int AutoLoadWADs(const char *folder);

typedef void (*autoload_callback_t)(const char *path);

// Calls callback with the full path of each autoload folder of the base data
// file ("all-all", the mission's folders, the file's own), root by root;
// these folders are created.
void AutoloadIWadDir(autoload_callback_t callback);

// Calls callback with the autoload folder of every data file loaded after
// the base data file (including those the callback itself adds), file by
// file and root by root.
void AutoloadPWadDir(autoload_callback_t callback);

// root + "/" + name in lower case; the folder is created.  The caller frees
// the result.
char *GetAutoloadDir(const char *root, const char *name);

// 1 when the data file whose wadfiles entry is this very pointer supplies the
// newest lump of a level name, else 0.
int FileContainsMaps(const char *wad_name);

// Chooses basesavegame and screenshotdir from -save, -shotdir and the
// configuration entries below.
void D_SetSavegameDirectory(void);

// Sort order of the loose-file records.
int CompareByFileType(const void *a, const void *b);

// Autoload roots (growable array of strings), built at start-up; empty with
// -noautoload.
extern char **autoload_paths;

// Number of data files loaded before the first -file file (0 without
// -file), set by the start-up sequence; the map file is looked for from
// there on.
extern int mainwadfile;

// Save and screenshot folders chosen by D_SetSavegameDirectory.
extern char *basesavegame;
extern char *screenshotdir;

// Configuration entries read by D_SetSavegameDirectory.
extern char *savegame_dir;
extern char *screenshot_dir;
extern int organize_savefiles;   // -1 undecided, 0 or 1
extern int organize_screenshots;
