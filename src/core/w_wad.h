// The lump directory: every named piece of game data, gathered from WAD
// files, single files, folders, ZIP/PK3 archives and the program itself.
#pragma once

#include <cstdint>

#include "core/kv_types.h"
#include "core/z_zone.h"

typedef enum : int32_t
{
    LUMPNS_GLOBAL = 0,
    LUMPNS_ACTORS = 1,
    LUMPNS_TEXTURES = 2,
    LUMPNS_SPRITES = 3,
    LUMPNS_FLATS = 4,
    LUMPNS_COLORMAPS = 5,
    LUMPNS_VOXELS = 6,
    LUMPNS_HIRES = 7,
} lump_namespace_t;

// Names a source, or one lump inside a source.
typedef struct
{
    // Lump: the file record of its WAD file, single file or folder file
    // (w_file), or the archive record of its archive (w_zip).  Container
    // just opened: the folder path or the archive record.
    void *source;
    // Lump: byte offset in its WAD file (0 for a whole file) or entry index
    // in its archive.  Container: 0.
    int32_t position;
    // The number W_AddPath gave the source; every lump of a source has it.
    int32_t priority;
} w_handle_t;

// The operations of one kind of source.
typedef struct w_module_s
{
    // Appends the files of one folder of a container as lumps; "." is the
    // root.  Start/end markers (may be null) surround the lumps when any
    // were added.  0 when the folder does not exist in the source.
    int (*AddDir)(w_handle_t handle, const char *folder, const char *start_marker,
                  const char *end_marker);
    // 0: not a source of this kind; 1: a container, handle filled in;
    // 2: all of the source's lumps are added.
    int (*Open)(const char *path, w_handle_t *handle);
    // Copies size bytes of the lump into buffer; failure is fatal.
    void (*Read)(w_handle_t handle, void *buffer, int size);
    // Closes every stream or archive the module opened.
    void (*Close)(void);
} w_module_t;

typedef struct
{
    char name[8];           // zero-padded, not terminated when 8 long
    int32_t size;
    int32_t cache_size;     // size of converted cached data (pictures), else 0
    const byte *data;       // bytes held in memory, or null
    int32_t hash_first;
    int32_t hash_next;
    lump_namespace_t lump_ns;
    const w_module_t *module;  // null for in-memory lumps and markers
    w_handle_t handle;
    const char *wad_file;   // the very pointer stored in wadfiles, or null
    int32_t file_number;
} lumpinfo_t;

typedef enum
{
    PROCESS_PWADS = 1,
    PROCESS_IWAD = 2,
} process_flags_t;

extern const w_module_t w_file_module;
extern const w_module_t w_zip_module;

// Growable array (core/m_array.h) of directory entries; numlumps in use.
extern lumpinfo_t *lumpinfo;
extern int numlumps;
// numlumps owner pointers of cached lump blocks (after W_InitMultipleFiles).
extern void **lumpcache;
// Growable array of the base names of the WAD files added; element 0 is
// the base data file.
extern char **wadfiles;
extern int numfiles;
extern int priority;
// Changes whenever the directory is finalised or reset: what is kept by lump
// number elsewhere is stale once it differs from the value it was kept at.
extern unsigned int lumpdirectory_number;
// Bytes read from sources since the video output last cleared it.
extern unsigned int disk_to_draw;

// When set, LoadBaseFile looks for the resource package in this folder
// before the standard places (tests point it at the built package).
extern const char *basefile_dir_override;

void LoadBaseFile(void);
int W_InitBaseFile(const char *directory);
void W_AddBaseDir(const char *folder);
int W_AddPath(const char *path);
void W_InitMultipleFiles(void);

int W_CheckNumForName(const char *name, lump_namespace_t ns);
int W_GetNumForName(const char *name);
int W_LumpLength(int lump);
void *W_CacheLumpNum(int lump, zone_tag_t tag);
uint32_t W_LumpNameHash(const char *name);
void W_ProcessInWads(const char *name, void (*function)(int lump), int flags);
int W_IsIWADLump(int lump);
// 1 when the lump comes from the program's own resource package.
int W_IsBaseFileLump(int lump);
int W_LumpExistsWithName(int lump, const char *name);
const char *W_CheckWidescreenPatch(const char *name);
void W_ExtractFileBase(const char *path, char *out);
void W_AddMarker(const char *name);
void W_Close(void);

// Test and fuzzing support: closes every source, frees the cache and the
// lumps held in memory, and leaves an empty directory (numlumps 0,
// numfiles 0, priority 0), as before the first source was added.
void W_ResetDirectory(void);
