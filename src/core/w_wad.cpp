// The lump directory: sources are appended in load order, finalised once
// (namespaces gathered from START/END markers, hash chains built), then read
// through name lookups and a zone cache.

#include "core/w_wad.h"

#include <cstdlib>
#include <cstring>
#include <strings.h>
#include <vector>

#include "core/d_mode.h"
#include "core/i_system.h"
#include "core/m_array.h"
#include "core/m_misc.h"
#include "core/w_file.h"
#include "core/w_internal.h"
#include "core/w_zip.h"
#include "core/z_zone.h"
#include "core/i_paths.h"

// Merges every source (zip packages, WAD files, loose files, folders) into the single array
// lumpinfo, where a lump is known by its index. LoadBaseFile and W_AddPath append entries through
// the module tables, and W_InitMultipleFiles then regroups marked lumps, sizes lumpcache and links
// the hash chains. Regrouping moves entries, so a lump number taken before that step may name
// another lump afterwards. Where two lumps share a name and a namespace the later one wins, which
// makes the order of adding significant throughout. W_CacheLumpNum loads a lump on first use, and
// W_ResetDirectory takes everything down again.
lumpinfo_t *lumpinfo = nullptr;
int numlumps = 0;
// Goes up at each finalisation and each reset, so code that remembers lump numbers can compare it
// to learn that they are out of date.
unsigned int lumpdirectory_number;
// One slot per lump, null while the lump is not loaded. The address of the slot is handed to the
// zone as the owner of the block, so the array must stay where it is while blocks exist.
void **lumpcache = nullptr;
// Owned copies of the base names. Lumps refer to them by pointer and are compared by pointer, and
// the first one stands for the IWAD.
char **wadfiles = nullptr;
int numfiles = 0;
// Handed to each path in W_AddPath and raised even when the path is then refused, so the values in
// use may have gaps.
int priority = 0;
// Sum of the bytes read through the source modules; cache hits and the program's own lumps add
// nothing.
unsigned int disk_to_draw = 0;
const char *basefile_dir_override = nullptr;

// The order is AddDir, Open, Read, Close. The addresses of these tables also serve as identity:
// W_IsBaseFileLump compares a lump's module with w_zip_module.
const w_module_t w_file_module = {W_FILE_AddDir, W_FILE_Open, W_FILE_Read, W_FILE_Close};
const w_module_t w_zip_module = {W_ZIP_AddDir, W_ZIP_Open, W_ZIP_Read, W_ZIP_Close};

const char *const w_skipped_extensions[6] = {".wad", ".zip", ".pk3", ".deh", ".exe", ".bat"};

// The resource package's handle, kept for the per-game folders added later.
static w_handle_t base_handle;

// Number of lumps whose hash chains were built; 0 before finalisation.
static int hashed_lumps = 0;

// A folder visited in each container, with the marker lumps put around its files and the namespace
// those files end up in.
typedef struct
{
    const char *folder;
    const char *start_marker;
    const char *end_marker;
    // Applied in W_InitMultipleFiles, not while adding. Rows with null markers must stay
    // LUMPNS_GLOBAL, because that value keeps them away from W_CoalesceMarkedResource, which needs
    // real marker names.
    lump_namespace_t ns;
} subdir_t;

// The standard folders of every container source, in visiting order.
static const subdir_t subdirs[] = {
    {"music", nullptr, nullptr, LUMPNS_GLOBAL},
    {"graphics", nullptr, nullptr, LUMPNS_GLOBAL},
    {"actors", "AC_START", "AC_END", LUMPNS_ACTORS},
    {"sounds", nullptr, nullptr, LUMPNS_GLOBAL},
    {"textures", "TX_START", "TX_END", LUMPNS_TEXTURES},
    {"sprites", "S_START", "S_END", LUMPNS_SPRITES},
    {"flats", "F_START", "F_END", LUMPNS_FLATS},
    {"colormaps", "C_START", "C_END", LUMPNS_COLORMAPS},
    {"voxels", "VX_START", "VX_END", LUMPNS_VOXELS},
};

// Ties a game mode and mission to the folders that apply to it; both must match the running game.
typedef struct
{
    // Each dot ends a less specific folder name that W_AddPath visits as well, so the dots are
    // part of the search and not just spelling.
    const char *identifier;
    gamemode_t mode;
    gamemission_t mission;
} filter_t;

// Mission folders under "filter" in a container, by game.
static const filter_t filters[] = {
    {"vark.zo.vark1", GAMEMODE_SHAREWARE, MISSION_VARK},
    {"vark.zo.vark1.registered", GAMEMODE_REGISTERED, MISSION_VARK},
    {"vark.zo.vark1.ultimate", GAMEMODE_RETAIL, MISSION_VARK},
    {"vark.zo.vark2.commercial", GAMEMODE_COMMERCIAL, MISSION_VARK2},
    {"vark.zo.vark2.sorvanta", GAMEMODE_COMMERCIAL, MISSION_SORVANTA},
    {"vark.zo.vark2.wqz", GAMEMODE_COMMERCIAL, MISSION_WQZ},
};

// ---------------------------------------------------------------------------
// The program's own lumps, appended after the resource package.

// KTFLA0: a 4 x 4 palette PNG of a small light-grey dot (indices
// T 82 85 T / 82 80 82 85 / 85 82 80 82 / T 85 82 T, T = index 0), with a
// "grAb" chunk for the offsets x 2, y 3, a 256-entry palette (80, 82 and 85
// light grey, the rest black), a "tRNS" chunk making index 0 transparent,
// a "pHYs" chunk and one image data chunk.
static const byte ktfla0_png[] = {
    0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a, 0x00, 0x00, 0x00, 0x0d, 0x49, 0x48, 0x44, 0x52,
    0x00, 0x00, 0x00, 0x04, 0x00, 0x00, 0x00, 0x04, 0x08, 0x03, 0x00, 0x00, 0x00, 0x9e, 0x2f, 0x6e,
    0x4c, 0x00, 0x00, 0x00, 0x08, 0x67, 0x72, 0x41, 0x62, 0x00, 0x00, 0x00, 0x02, 0x00, 0x00, 0x00,
    0x03, 0x61, 0x75, 0x6f, 0xbc, 0x00, 0x00, 0x03, 0x00, 0x50, 0x4c, 0x54, 0x45, 0x00, 0x00, 0x00,
    0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
    0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
    0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
    0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
    0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
    0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
    0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
    0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
    0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
    0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
    0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
    0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
    0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
    0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
    0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0xef, 0xef, 0xef,
    0x00, 0x00, 0x00, 0xdf, 0xdf, 0xdf, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0xcb, 0xcb, 0xcb, 0x00,
    0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
    0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
    0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
    0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
    0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
    0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
    0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
    0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
    0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
    0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
    0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
    0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
    0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
    0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
    0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
    0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
    0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
    0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
    0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
    0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
    0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
    0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
    0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
    0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
    0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
    0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
    0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
    0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
    0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
    0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
    0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
    0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0xa4, 0x9f, 0xc4,
    0x82, 0x00, 0x00, 0x01, 0x00, 0x74, 0x52, 0x4e, 0x53, 0x00, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff,
    0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff,
    0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff,
    0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff,
    0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff,
    0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff,
    0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff,
    0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff,
    0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff,
    0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff,
    0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff,
    0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff,
    0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff,
    0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff,
    0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff,
    0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff,
    0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0x0a, 0x97, 0xf4, 0x3c, 0x00, 0x00, 0x00,
    0x09, 0x70, 0x48, 0x59, 0x73, 0x00, 0x00, 0x0b, 0x13, 0x00, 0x00, 0x0b, 0x13, 0x01, 0x00, 0x9a,
    0x9c, 0x18, 0x00, 0x00, 0x00, 0x18, 0x49, 0x44, 0x41, 0x54, 0x78, 0xda, 0x63, 0x60, 0x08, 0x0a,
    0x65, 0x60, 0x08, 0x0a, 0x00, 0x92, 0xa1, 0x40, 0x92, 0x01, 0x48, 0x32, 0x00, 0x00, 0x26, 0xd4,
    0x03, 0xe1, 0xb7, 0x2c, 0x17, 0x89, 0x00, 0x00, 0x00, 0x00, 0x49, 0x45, 0x4e, 0x44, 0xae, 0x42,
    0x60, 0x82,
};

// Wraps the picture in sprite markers so that finalisation moves it into LUMPNS_SPRITES like any
// other sprite. It must therefore run before W_InitMultipleFiles. A sprite of the same name added
// later replaces it.
static void AppendPredefinedLumps(void)
{
    lumpinfo_t entry = {};
    memcpy(entry.name, "S_START", 7);
    W_AppendLump(&entry);

    entry = {};
    memcpy(entry.name, "KTFLA0", 6);
    entry.size = (int32_t)sizeof(ktfla0_png);
    // A non-null data pointer makes W_CacheLumpNum copy from this array, so the entry needs no
    // module or handle.
    entry.data = ktfla0_png;
    W_AppendLump(&entry);

    entry = {};
    memcpy(entry.name, "S_END", 5);
    W_AppendLump(&entry);
}

// ---------------------------------------------------------------------------
// Helpers shared with the modules.

void W_AppendLump(const lumpinfo_t *entry)
{
    // Keep the growable array's length in step with numlumps.
    array_resize(lumpinfo, numlumps);
    // W_CoalesceMarkedResource can leave the array longer than numlumps; cutting the stale tail
    // first makes the push land at index numlumps. The push may move the array, so entry must not
    // point into lumpinfo.
    array_push(lumpinfo, *entry);
    numlumps++;
}

// Two WAD files with the same base name still get two different pointers, which is what keeps
// their lumps apart in the IWAD checks.
const char *W_AppendWadFile(const char *base_name)
{
    char *copy = M_StringDuplicate(base_name);
    array_push(wadfiles, copy);
    return copy;
}

void W_ReadWadDirEntry(const byte *record, lumpinfo_t *entry)
{
    *entry = {};
    entry->handle.position = W_ReadLE32(record);
    entry->size = W_ReadLE32(record + 4);
    // Stops at the first zero byte, so anything behind it in the record is dropped and the rest of
    // the name stays zero. A name of 8 characters fills the field with no terminator.
    for (int i = 0; i < 8 && record[8 + i] != 0; ++i)
    {
        entry->name[i] = (char)record[8 + i];
    }
}

int W_HasExtension(const char *text, const char *const *extensions, int count)
{
    size_t len = strlen(text);
    if (len <= 3)
    {
        return 0;
    }
    for (int i = 0; i < count; ++i)
    {
        size_t ext = strlen(extensions[i]);
        // The length test keeps the start of the comparison inside text. For "a.wad" (5) and
        // ".wad" (4) it compares from index 1.
        if (len >= ext && !strcasecmp(text + len - ext, extensions[i]))
        {
            return 1;
        }
    }
    return 0;
}

// Lump names: at most 8 characters, compared without regard to case.
static bool NamesEqual(const char *lump_name, const char *name, size_t n = 8)
{
    // With the default limit a longer search name matches on its first 8 characters, in line with
    // W_LumpNameHash, which reads no further either.
    return strncasecmp(lump_name, name, n) == 0;
}

// strncasecmp stops at the first zero byte of either string, but a lump
// name of 8 characters has none; this copy is terminated.
static void TerminatedName(const lumpinfo_t *entry, char out[9])
{
    memcpy(out, entry->name, 8);
    out[8] = '\0';
}

// ---------------------------------------------------------------------------
// Adding sources.

static void AddDirs(const w_module_t *module, w_handle_t handle, const char *folder)
{
    // Adds the files lying directly in the folder and doubles as the test for it: when the module
    // refuses the folder, its subfolders are not tried. Lumps of the subfolders come later in the
    // directory than these.
    if (!module->AddDir(handle, folder, nullptr, nullptr))
    {
        return;
    }
    for (const subdir_t &row : subdirs)
    {
        // A leading dot stands for the container's root, whose subfolders are named without a
        // prefix.
        if (folder[0] == '.')
        {
            module->AddDir(handle, row.folder, row.start_marker, row.end_marker);
        }
        else
        {
            char *path = M_StringJoin(folder, "/", row.folder);
            module->AddDir(handle, path, row.start_marker, row.end_marker);
            free(path);
        }
    }
}

int W_InitBaseFile(const char *directory)
{
    char *path = M_StringJoin(directory, "/", "kestro-vark.pk3");
    w_handle_t handle = {};
    int result = w_zip_module.Open(path, &handle);
    free(path);
    // Only 1, an opened container whose folders are still to be added, will do here.
    if (result != 1)
    {
        return 0;
    }
    // Kept for W_AddBaseDir, which adds more folders of the same package, and for
    // W_IsBaseFileLump, which recognises its lumps by this source.
    base_handle = handle;
    AddDirs(&w_zip_module, base_handle, "all-all");
    return 1;
}

// Needs a successful W_InitBaseFile before it, and must come before W_InitMultipleFiles for the
// new lumps to be gathered and hashed.
void W_AddBaseDir(const char *folder)
{
    AddDirs(&w_zip_module, base_handle, folder);
}

void LoadBaseFile(void)
{
    // An override that holds no package is not an error; the search goes on with
    // ../share/kestro-vark beside the program's folder, then the preference folder, then the
    // program's folder.
    bool found = basefile_dir_override && W_InitBaseFile(basefile_dir_override);

    if (!found)
    {
        const char *exe_dir = D_VarkExeDir();
        const char *pref_dir = D_VarkPrefDir();

        char *share_dir = M_StringJoin(exe_dir, "/", "../share/kestro-vark");
        found = W_InitBaseFile(share_dir);
        free(share_dir);

        if (!found)
        {
            found = W_InitBaseFile(pref_dir);
        }
        // The preference folder falls back to the program's folder (the
        // very same string) when the platform has none.
        if (!found && pref_dir != exe_dir)
        {
            found = W_InitBaseFile(exe_dir);
        }
    }

    if (!found)
    {
        I_ErrorInternal("LoadBaseFile", "kestro-vark.pk3 not found");
    }

    AppendPredefinedLumps();
}

// Offers the path to the zip module first and to the file system second. From Open, 2 means the
// lumps are already in the directory, 1 means a container whose folders must still be walked, and
// other values mean refused. Returns 1 when the path was accepted and 0 when neither module took
// it.
int W_AddPath(const char *path)
{
    w_handle_t handle = {nullptr, 0, priority};
    priority++;

    const w_module_t *module;
    int result = w_zip_module.Open(path, &handle);
    if (result == 2)
    {
        return 1;
    }
    if (result == 1)
    {
        module = &w_zip_module;
    }
    else
    {
        result = w_file_module.Open(path, &handle);
        if (result == 2)
        {
            return 1;
        }
        if (result != 1)
        {
            return 0;
        }
        module = &w_file_module;
    }

    // The general folders go in before the filter folders, so lumps made for one game override the
    // general ones. gamemode and gamemission must be set by now for the filter to be found.
    AddDirs(module, handle, ".");

    const filter_t *filter = nullptr;
    for (const filter_t &row : filters)
    {
        if (row.mode == gamemode && row.mission == gamemission)
        {
            filter = &row;
            break;
        }
    }
    // A game without a row still counts as success, since the container's general folders were
    // added.
    if (!filter)
    {
        return 1;
    }

    // filter/vark, filter/vark.zo, ... : the more specific folder comes
    // later, so its lumps win.
    char *text = M_StringJoin("filter", "/", filter->identifier);
    // Cuts the string at each dot in turn, adds that folder and puts the dot back. For
    // "filter/vark.zo.vark1" the loop visits "filter/vark" and "filter/vark.zo".
    for (char *p = text; *p; ++p)
    {
        if (*p == '.')
        {
            *p = '\0';
            AddDirs(module, handle, text);
            *p = '.';
        }
    }
    // The full identifier has no dot after it, so the loop never reaches it; it is added here,
    // last and strongest.
    AddDirs(module, handle, text);
    free(text);
    return 1;
}

// A marker has no size, data or module. Only its name and its place among the other entries
// matter.
void W_AddMarker(const char *name)
{
    lumpinfo_t entry = {};
    memcpy(entry.name, name, strnlen(name, 8));
    W_AppendLump(&entry);
}

// ---------------------------------------------------------------------------
// Finalisation.

// A marker named `marker`, or its doubled-letter form (SS_START for
// S_START).
static bool IsMarker(const lumpinfo_t *entry, const char *marker)
{
    char name[9];
    TerminatedName(entry, name);
    if (NamesEqual(name, marker))
    {
        return true;
    }
    // A doubled marker has only 7 characters left after its first letter, hence the limit.
    // "SS_START" leaves "S_START", and for the 8-character marker "TX_START" the name "TTX_STAR"
    // matches on "TX_STAR".
    return name[0] == marker[0] && NamesEqual(name + 1, marker, 7);
}

// Moves all blocks between the two markers to the end of the directory as one block, keeping the
// order inside and outside it. With X and Y above 8 bytes, A S_START X S_END B SS_START Y SS_END
// becomes A B S_START X Y S_END. A block runs on until the next end marker, even into entries of a
// later source.
static void W_CoalesceMarkedResource(const char *start, const char *end, lump_namespace_t ns)
{
    std::vector<lumpinfo_t> gathered;
    gathered.reserve(numlumps);
    int kept = 0;
    bool inside = false;
    bool end_seen = false;

    for (int i = 0; i < numlumps; ++i)
    {
        lumpinfo_t *entry = &lumpinfo[i];

        if (IsMarker(entry, start))
        {
            inside = true;
            // Only the first start marker leaves a trace, rebuilt under the plain name; later ones
            // just reopen the block.
            if (gathered.empty())
            {
                lumpinfo_t marker = {};
                memcpy(marker.name, start, strnlen(start, 8));
                gathered.push_back(marker);
            }
        }
        else if (IsMarker(entry, end))
        {
            inside = false;
            end_seen = true;
        }
        else if (inside)
        {
            // Sprite entries of 8 bytes or less are left out of the directory altogether, not
            // returned to the global namespace.
            if (ns != LUMPNS_SPRITES || entry->size > 8)
            {
                gathered.push_back(*entry);
                gathered.back().lump_ns = ns;
            }
        }
        else
        {
            // Compacts in place. kept never passes i, so no entry is overwritten before it has
            // been read.
            lumpinfo[kept++] = *entry;
        }
    }

    // The gathered entries are never more than the ones they came from, so
    // kept + gathered fits in the array.
    for (const lumpinfo_t &entry : gathered)
    {
        lumpinfo[kept++] = entry;
    }
    numlumps = kept;

    // Without any end marker in the input none is made up. W_AddMarker relies on numlumps being
    // set already, because the marker is written at that index.
    if (end_seen)
    {
        W_AddMarker(end);
    }
}

// Call once, after the last source. The steps depend on each other: gathering changes the numbers
// and the count, the cache needs the final count, and the hash chains store final numbers.
void W_InitMultipleFiles(void)
{
    if (numlumps == 0)
    {
        I_ErrorInternal("W_InitMultipleFiles", "no files found");
    }

    for (const subdir_t &row : subdirs)
    {
        if (row.ns != LUMPNS_GLOBAL)
        {
            W_CoalesceMarkedResource(row.start_marker, row.end_marker, row.ns);
        }
    }
    W_CoalesceMarkedResource("HI_START", "HI_END", LUMPNS_HIRES);
    array_resize(lumpinfo, numlumps);

    // Zeroed slots mean "not loaded". The static tag keeps the array itself from being purged
    // while blocks have their owners in it.
    lumpcache = static_cast<void **>(Z_Calloc((size_t)numlumps, sizeof(void *), TAG_STATIC));
    if (!lumpcache)
    {
        I_ErrorRefusedInternal("W_InitMultipleFiles", "Couldn't allocate lumpcache");
    }

    // The entries double as the hash table: hash_first of entry b is the head of bucket b and has
    // nothing to do with lump b itself. All heads must be cleared before the first insertion,
    // which may touch any of them.
    for (int i = 0; i < numlumps; ++i)
    {
        lumpinfo[i].hash_first = -1;
    }
    for (int i = 0; i < numlumps; ++i)
    {
        char name[9];
        TerminatedName(&lumpinfo[i], name);
        uint32_t b = W_LumpNameHash(name) % (uint32_t)numlumps;
        // Inserting at the head puts later lumps first. If lumps 3 and 7 fall into one bucket, the
        // chain reads 7, 3, -1, so a lookup meets the override before the lump it replaces.
        lumpinfo[i].hash_next = lumpinfo[b].hash_first;
        lumpinfo[b].hash_first = i;
    }
    // From here lookups use the chains. Appending another lump makes the two counts differ and
    // sends lookups back to the scan.
    hashed_lumps = numlumps;
    lumpdirectory_number++;
}

// ---------------------------------------------------------------------------
// Lookups.

uint32_t W_LumpNameHash(const char *name)
{
    // Folds a to z to capitals so that names equal under NamesEqual share a bucket.
    auto c = [name](int i) -> uint32_t {
        unsigned char ch = (unsigned char)name[i];
        if (ch >= 'a' && ch <= 'z')
        {
            ch = (unsigned char)(ch - 'a' + 'A');
        }
        // Each character counts as a signed 8-bit value.
        return (uint32_t)(int32_t)(signed char)ch;
    };

    // For "AB" or "ab" the value starts at 65, becomes 3 * 65 + 66 = 261, and the zero at index 2
    // ends it. The factor is 3 for the second character and 2 after that; overflow wraps as
    // unsigned arithmetic does. No byte after the terminator is read.
    uint32_t h = c(0);
    if (name[0] == '\0')
    {
        return h;
    }
    for (int i = 1; i <= 6; ++i)
    {
        if (name[i] == '\0')
        {
            return h;
        }
        h = (i == 1 ? 3 * h : 2 * h) + c(i);
    }
    // Seven non-zero characters: the eighth is combined even when zero.
    return 2 * h + c(7);
}

// Whether the hash chains are in place: lookups made while sources are
// still being added scan the entries instead, newest first.
static bool Hashed(void)
{
    // The test for a non-empty directory matters because both counts are 0 at the start, and the
    // lookups divide by numlumps.
    return hashed_lumps == numlumps && numlumps > 0;
}

// Gives the newest lump with this name in exactly this namespace, or -1. The scan and the chain
// both run from newest to oldest, so they agree on the winner.
int W_CheckNumForName(const char *name, lump_namespace_t ns)
{
    if (!Hashed())
    {
        for (int i = numlumps - 1; i >= 0; --i)
        {
            char entry_name[9];
            TerminatedName(&lumpinfo[i], entry_name);
            if (lumpinfo[i].lump_ns == ns && NamesEqual(entry_name, name))
            {
                return i;
            }
        }
        return -1;
    }

    int i = lumpinfo[W_LumpNameHash(name) % (uint32_t)numlumps].hash_first;
    while (i >= 0)
    {
        // Different names and namespaces share a bucket, so each entry on the chain is compared in
        // full.
        char entry_name[9];
        TerminatedName(&lumpinfo[i], entry_name);
        if (lumpinfo[i].lump_ns == ns && NamesEqual(entry_name, name))
        {
            return i;
        }
        i = lumpinfo[i].hash_next;
    }
    return -1;
}

// Searches the global namespace only: a sprite or flat gathered from between markers is not found
// here. A missing name is an error; use W_CheckNumForName where absence is allowed.
int W_GetNumForName(const char *name)
{
    int i = W_CheckNumForName(name, LUMPNS_GLOBAL);
    if (i < 0)
    {
        I_ErrorInternal("W_GetNumForName", "%.8s not found!", name);
    }
    return i;
}

int W_LumpLength(int lump)
{
    // As an unsigned number a negative lump becomes very large, so one comparison rejects both
    // ends of the range.
    if ((unsigned int)lump >= (unsigned int)numlumps)
    {
        I_ErrorInternal("W_LumpLength", "%i >= numlumps", lump);
    }
    return lumpinfo[lump].size;
}

void *W_CacheLumpNum(int lump, zone_tag_t tag)
{
    // A null lumpcache means the directory is not finalised, and nothing can be cached yet.
    if ((unsigned int)lump >= (unsigned int)numlumps || !lumpcache)
    {
        I_ErrorInternal("W_CacheLumpNum", "%i >= numlumps", lump);
    }

    if (lumpcache[lump])
    {
        // A hit takes over the tag of the latest request, which changes the block's lifetime for
        // everyone already holding the pointer.
        Z_ChangeTag(lumpcache[lump], tag);
        return lumpcache[lump];
    }

    const lumpinfo_t *entry = &lumpinfo[lump];
    int size = entry->size;
    // An empty lump still gets a valid block, so that callers only need to
    // honour the length.
    Z_Malloc(size > 0 ? (size_t)size : 1, tag, &lumpcache[lump]);

    // Z_Malloc has filled lumpcache[lump] through the owner address, so the slot is used from here
    // on. An empty lump skips the reading and its single byte is left unset.
    if (size > 0)
    {
        // Embedded data comes first, then the source module; an entry with a size but neither of
        // them reads as zeros.
        if (entry->data)
        {
            memcpy(lumpcache[lump], entry->data, (size_t)size);
        }
        else if (entry->module)
        {
            disk_to_draw += (unsigned int)size;
            entry->module->Read(entry->handle, lumpcache[lump], size);
        }
        else
        {
            memset(lumpcache[lump], 0, (size_t)size);
        }
    }
    return lumpcache[lump];
}

// Calls function for every global lump of this name, not just the winning one, so that later
// definitions can build on earlier ones. flags selects lumps from the IWAD, from elsewhere, or
// both.
void W_ProcessInWads(const char *name, void (*function)(int lump), int flags)
{
    if (numlumps == 0)
    {
        return;
    }

    // Walk the chain (newest first), then call back oldest first.  Before
    // the chains exist every entry is a candidate.
    std::vector<int> chain;
    if (Hashed())
    {
        // This collects the whole bucket, other names included; the loop below sorts them out.
        for (int i = lumpinfo[W_LumpNameHash(name) % (uint32_t)numlumps].hash_first; i >= 0;
             i = lumpinfo[i].hash_next)
        {
            chain.push_back(i);
        }
    }
    else
    {
        for (int i = numlumps - 1; i >= 0; --i)
        {
            chain.push_back(i);
        }
    }

    const char *iwad = array_size(wadfiles) > 0 ? wadfiles[0] : nullptr;
    for (auto it = chain.rbegin(); it != chain.rend(); ++it)
    {
        const lumpinfo_t *entry = &lumpinfo[*it];
        char entry_name[9];
        TerminatedName(entry, entry_name);
        if (entry->lump_ns != LUMPNS_GLOBAL || !NamesEqual(entry_name, name))
        {
            continue;
        }
        // Lumps that belong to no WAD file, such as single files and the program's own, have a
        // null wad_file and count under PROCESS_PWADS.
        bool from_iwad = iwad && entry->wad_file == iwad;
        if ((from_iwad && (flags & PROCESS_IWAD)) || (!from_iwad && (flags & PROCESS_PWADS)))
        {
            function(*it);
        }
    }
}

int W_IsIWADLump(int lump)
{
    // A number out of range is answered with 0 rather than an error, and the list is checked
    // before its first element is read.
    if (lump < 0 || lump >= numlumps || array_size(wadfiles) == 0)
    {
        return 0;
    }
    return lumpinfo[lump].wad_file == wadfiles[0];
}

int W_IsBaseFileLump(int lump)
{
    // Without a loaded package the source is null, and comparing against it would say nothing
    // about origin.
    if (lump < 0 || lump >= numlumps || base_handle.source == nullptr)
    {
        return 0;
    }
    // The program's own lumps and rebuilt markers have no module, so they do not count as part of
    // the package.
    return lumpinfo[lump].module == &w_zip_module && lumpinfo[lump].handle.source == base_handle.source;
}

// Checks the name at a known position, whatever its namespace; any number may be passed, and those
// out of range give 0.
int W_LumpExistsWithName(int lump, const char *name)
{
    if (lump < 0 || lump >= numlumps)
    {
        return 0;
    }
    char entry_name[9];
    TerminatedName(&lumpinfo[lump], entry_name);
    return NamesEqual(entry_name, name);
}

const char *W_CheckWidescreenPatch(const char *name)
{
    // Shared by all calls: a returned pointer into it holds its text only until the next call.
    static char buffer[9];
    memset(buffer, 0, sizeof(buffer));
    buffer[0] = 'W';
    buffer[1] = '_';
    // Only 6 characters fit behind the prefix, so "TITLEPIC" is looked up as "W_TITLEP". The
    // cleared ninth byte terminates the text. Without such a lump the caller gets its own pointer
    // back.
    strncpy(buffer + 2, name, 6);
    return W_CheckNumForName(buffer, LUMPNS_GLOBAL) >= 0 ? buffer : name;
}

// Writes exactly 8 bytes to out, padded with zeros and with no terminator for a full name. The
// name ends at the first dot after the last slash: "dir/flat01.png" gives FLAT01, and "a.b.png"
// gives A.
void W_ExtractFileBase(const char *path, char *out)
{
    memset(out, 0, 8);
    const char *src = strrchr(path, '/');
    src = src ? src + 1 : path;

    int length = 0;
    while (src[length] != '\0' && src[length] != '.' && length < 8)
    {
        char c = src[length];
        out[length] = (c >= 'a' && c <= 'z') ? (char)(c - 'a' + 'A') : c;
        length++;
    }
    // Reports only names that were really cut; 8 characters followed by a dot or the end fit
    // exactly.
    if (length == 8 && src[8] != '\0' && src[8] != '.')
    {
        I_Printf(PRINT_DEBUG, "Filename base of %s >8 chars", path);
    }
}

// ---------------------------------------------------------------------------
// Closing.

void W_Close(void)
{
    // The directory and the blocks already cached stay in place; only W_ResetDirectory discards
    // them.
    w_zip_module.Close();
    w_file_module.Close();
}

// Returns the module to its state before any source was added, ready for a new set. All lump
// numbers, cached lumps and wad_file pointers become invalid. The nearest-colour table of the PNG
// code is separate and has its own V_ResetPNGColors.
void W_ResetDirectory(void)
{
    W_Close();
    W_ZIP_Reset();
    W_FILE_Reset();

    if (lumpcache)
    {
        // The cache was sized at finalisation, so that count bounds the loop; numlumps may have
        // grown since. The blocks go before the array because their owner pointers lie in it.
        for (int i = 0; i < hashed_lumps; ++i)
        {
            if (lumpcache[i])
            {
                Z_Free(lumpcache[i]);
            }
        }
        Z_Free(lumpcache);
        lumpcache = nullptr;
    }
    for (int i = 0; i < array_size(wadfiles); ++i)
    {
        free(wadfiles[i]);
    }
    array_free(wadfiles);
    array_free(lumpinfo);
    numlumps = 0;
    // Must return to 0 together with numlumps, or a later directory of the same size would pass
    // for hashed before its chains exist.
    hashed_lumps = 0;
    numfiles = 0;
    priority = 0;
    disk_to_draw = 0;
    base_handle = {};
    lumpdirectory_number++;
}
