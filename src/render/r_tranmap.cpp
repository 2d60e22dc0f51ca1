// Translucency maps and their disk cache.  A map costs 65536 nearest-colour
// searches, so maps are kept in memory per percent and on disk in a folder
// per palette (named by the MD5 of PLAYPAL) under the preferences folder;
// the additive map is kept there too ("addimap.dat").  A
// cache file is used only when it holds exactly 65536 bytes; one that is
// short, long, a folder or unreadable is ignored and rewritten.  Cache files
// are written to a temporary name and renamed, so a failed or interrupted
// write never leaves a damaged file under the real name.
#include "render/r_tranmap.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include <sys/stat.h>

#include "core/i_system.h"
#include "core/m_filesave.h"
#include "core/m_md5.h"
#include "core/m_misc.h"
#include "core/w_wad.h"
#include "core/z_zone.h"
#include "core/i_paths.h"
#include "core/kv_types.h"
#include "state/v_palette.h"
#include "screens/v_video.h"
#include "state/g_optbind.h"

const byte *main_tranmap;
const byte *main_addimap;
byte *normal_tranmap[100];
byte *generic_tranmaps[101];
char *playpal_dir;
char *gt_playpal_dir;
char playpal_string[33];

namespace
{

// A copy of the first palette of the newest PLAYPAL.
void ReadPlaypal(byte out[PALETTE_BYTES])
{
    const int lump = W_GetNumForName("PLAYPAL");
    if (W_LumpLength(lump) < PALETTE_BYTES)
        I_Error("PLAYPAL holds %d bytes, fewer than one palette", W_LumpLength(lump));
    memcpy(out, W_CacheLumpNum(lump, TAG_CACHE), PALETTE_BYTES);
}

// The palette split into channels, for searches that the compiler can run
// over many colours at once.
struct palette_channels_t
{
    alignas(64) int32_t r[256];
    alignas(64) int32_t g[256];
    alignas(64) int32_t b[256];
};

void SplitPalette(const byte *pal, palette_channels_t *out)
{
    for (int c = 0; c < 256; c++)
    {
        out->r[c] = pal[c * 3];
        out->g[c] = pal[c * 3 + 1];
        out->b[c] = pal[c * 3 + 2];
    }
}

// The index of the smallest of 256 values: the lowest index of the equal
// smallest ones, or the highest with highest_wins.  The smallest value is
// found first over all of them, then its index.
[[gnu::always_inline]] inline int IndexOfSmallest(const int32_t values[256], bool highest_wins)
{
    int32_t smallest = INT32_MAX;
    for (int c = 0; c < 256; c++)
        smallest = values[c] < smallest ? values[c] : smallest;
    if (highest_wins)
    {
        for (int c = 255; c > 0; c--)
            if (values[c] == smallest)
                return c;
        return 0;
    }
    for (int c = 0; c < 255; c++)
        if (values[c] == smallest)
            return c;
    return 255;
}

// Nearest palette colour by squared distance; the lowest index wins ties
// (so an exact match is the first colour at distance 0).
int NearestLowest(const palette_channels_t &pal, int r, int g, int b)
{
    alignas(64) int32_t dist[256];
    for (int c = 0; c < 256; c++)
    {
        const int32_t dr = pal.r[c] - r, dg = pal.g[c] - g, db = pal.b[c] - b;
        dist[c] = dr * dr + dg * dg + db * db;
    }
    return IndexOfSmallest(dist, false);
}

// One row of a generic map: for each foreground j, the colour nearest to
// the target (foreground weighted plus the background's part br, bg, bb),
// the highest index winning ties.  Built for wider vector units too where
// the processor has them (integer sums: the same result either way).
[[gnu::target_clones("avx2", "default")]] void GenericRow(const palette_channels_t &channels,
                                                          const int32_t tot[256], const int32_t weighted[256][3],
                                                          int32_t br, int32_t bg, int32_t bb, byte *row)
{
    alignas(64) int32_t value[256];
    for (int j = 0; j < 256; j++)
    {
        const int32_t tr = weighted[j][0] + br, tg = weighted[j][1] + bg, tb = weighted[j][2] + bb;
        for (int c = 0; c < 256; c++)
            value[c] = tot[c] - channels.r[c] * tr - channels.g[c] * tg - channels.b[c] * tb;
        row[j] = (byte)IndexOfSmallest(value, true);
    }
}

double ToLinear(int v8)
{
    const double v = v8 / 255.0;
    return v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
}

int FromLinear(double m)
{
    const double v = m <= 0.0031308 ? m * 12.92 : 1.055 * std::pow(m, 1.0 / 2.4) - 0.055;
    if (v < 0)
        return 0;
    if (v > 1)
        return 255;
    return (int)(v * 255 + 0.5);
}

std::string NormalCacheName(int percent)
{
    char name[32];
    M_snprintf(name, sizeof(name), "tranmap_%02d.dat", percent);
    return std::string(playpal_dir) + "/" + name;
}

std::string GenericCacheName(int percent)
{
    const size_t size = strlen(gt_playpal_dir) + 32;
    std::string path(size, '\0');
    M_snprintf(path.data(), size, "%s/%s_%03d.dat", gt_playpal_dir, "gentranmap", percent);
    path.resize(strlen(path.c_str()));
    return path;
}

// A cache file holding exactly one map, read into a new block; null when it
// is missing, a folder, of another size or unreadable.
byte *ReadCacheFile(const std::string &path)
{
    struct stat st;
    if (stat(path.c_str(), &st) != 0 || S_ISDIR(st.st_mode) || st.st_size != TRANMAP_SIZE)
        return nullptr;
    FILE *f = fopen(path.c_str(), "rb");
    if (f == nullptr)
        return nullptr;
    byte *map = static_cast<byte *>(Z_Malloc(TRANMAP_SIZE, TAG_STATIC, nullptr));
    const bool ok = fread(map, 1, TRANMAP_SIZE, f) == (size_t)TRANMAP_SIZE && fgetc(f) == EOF;
    fclose(f);
    if (!ok)
    {
        Z_Free(map);
        return nullptr;
    }
    return map;
}

// Writes the map as every whole file is written (core/m_filesave): through
// a locked temporary file of this write's own name beside the cache file
// and a rename, after sweeping what a killed write of that file left.  A
// failure is printed; the map is used all the same.
void WriteCacheFile(const std::string &path, const byte *map)
{
    const int error = M_SaveFile(path.c_str(), map, TRANMAP_SIZE);
    if (error != 0)
        I_Printf(PRINT_ERROR, "Couldn't write file %s: %s", path.c_str(), strerror(error));
}

// The map of a cache file, from the file when it holds one (and rebuild is
// 0), else made by the generator and written to the file.
template <typename Make>
byte *CachedMap(const std::string &path, int rebuild, Make make)
{
    byte *map = rebuild ? nullptr : ReadCacheFile(path);
    if (map == nullptr)
    {
        map = make();
        WriteCacheFile(path, map);
    }
    return map;
}

char *DuplicatePath(const std::string &path)
{
    char *copy = strdup(path.c_str());
    if (copy == nullptr)
        I_Error("Failed to duplicate string (length %ld)\n", (long)path.size());
    return copy;
}

void MakeFolder(const std::string &path)
{
    if (mkdir(path.c_str(), 0755) != 0 && errno != EEXIST)
        I_Printf(PRINT_WARNING, "Couldn't create folder %s: %s", path.c_str(), strerror(errno));
}

} // namespace

void CreateTranMapPaletteDir(void)
{
    if (playpal_string[0] == '\0')
    {
        byte pal[PALETTE_BYTES];
        ReadPlaypal(pal);
        md5_context_t md5;
        byte digest[16];
        MD5Init(&md5);
        MD5Update(&md5, pal, PALETTE_BYTES);
        MD5Final(digest, &md5);
        for (int i = 0; i < 16; i++)
            M_snprintf(playpal_string + 2 * i, 3, "%02x", digest[i]);
    }
    const std::string tranmaps = std::string(D_VarkPrefDir()) + "/tranmaps";
    MakeFolder(tranmaps);
    const std::string folder = tranmaps + "/" + playpal_string;
    MakeFolder(folder);
    playpal_dir = DuplicatePath(folder);
    gt_playpal_dir = DuplicatePath(folder);
}

byte *GenerateTranmapData(double a, double b)
{
    byte pal[PALETTE_BYTES];
    ReadPlaypal(pal);
    double linear[PALETTE_BYTES];
    for (int i = 0; i < PALETTE_BYTES; i++)
        linear[i] = ToLinear(pal[i]);

    palette_channels_t channels;
    SplitPalette(pal, &channels);

    byte *map = static_cast<byte *>(Z_Malloc(TRANMAP_SIZE, TAG_STATIC, nullptr));
    for (int i = 0; i < 256; i++)
    {
        const double *bg = &linear[i * 3];
        for (int j = 0; j < 256; j++)
        {
            const double *fg = &linear[j * 3];
            const int r = FromLinear(a * fg[0] + b * bg[0]);
            const int g = FromLinear(a * fg[1] + b * bg[1]);
            const int bl = FromLinear(a * fg[2] + b * bg[2]);
            map[i * 256 + j] = (byte)NearestLowest(channels, r, g, bl);
        }
        if (i == 15 || i == 79 || i == 143 || i == 207)
            disk_to_draw += 20480;
    }
    return map;
}

const byte *R_NormalTranMap(int percent, int rebuild)
{
    if (percent < 0 || percent > 99)
        return nullptr;
    if (!rebuild && normal_tranmap[percent] != nullptr)
        return normal_tranmap[percent];

    if (playpal_dir == nullptr)
        CreateTranMapPaletteDir();
    byte *map = CachedMap(NormalCacheName(percent), rebuild,
                          [percent] { return GenerateTranmapData(percent / 100.0, 1.0 - percent / 100.0); });
    normal_tranmap[percent] = map;
    return map;
}

const byte *R_AdditiveTranMap(int rebuild)
{
    if (playpal_dir == nullptr)
        CreateTranMapPaletteDir();
    return CachedMap(std::string(playpal_dir) + "/addimap.dat", rebuild, [] { return GenerateTranmapData(1.0, 0.5); });
}

// Start-up progress of the generated maps (R_TranMapProgress): the bar
// opens with the first map made.
static enum { PROGRESS_OFF, PROGRESS_WANTED, PROGRESS_OPEN } progress_shown;

void R_TranMapProgress(bool on)
{
    if (!on && progress_shown == PROGRESS_OPEN)
    {
        I_PutChar(PRINT_INFO, ']');
        I_PutChar(PRINT_INFO, '\n');
    }
    progress_shown = on ? PROGRESS_WANTED : PROGRESS_OFF;
}

byte *InitGenericTranMap(int percent)
{
    if (gt_playpal_dir == nullptr)
        CreateTranMapPaletteDir();
    const std::string path = GenericCacheName(percent);
    byte *map = ReadCacheFile(path);
    if (map != nullptr)
        return map;

    if (progress_shown == PROGRESS_WANTED)
    {
        M_ProgressBarStart(0, "R_InitTranMaps");
        progress_shown = PROGRESS_OPEN;
    }
    if (progress_shown == PROGRESS_OPEN)
    {
        I_PutChar(PRINT_INFO, '.');
    }
    byte pal[PALETTE_BYTES];
    ReadPlaypal(pal);
    map = static_cast<byte *>(Z_Malloc(TRANMAP_SIZE, TAG_STATIC, nullptr));

    // The sums fit in 32 bits: tot is at most 3 x 255^2 x 2048 and each
    // product of a channel with a target at most 255 x 255 x 4096 (the
    // weights of a percent of 0 to 100; its callers keep it there).
    const int32_t w1 = (int32_t)(((int64_t)std::clamp(percent, 0, 100) * 1024) / 25);
    const int32_t w2 = 4096 - w1;
    palette_channels_t channels;
    SplitPalette(pal, &channels);
    alignas(64) int32_t tot[256];
    int32_t weighted[256][3];
    for (int c = 0; c < 256; c++)
    {
        const int32_t r = channels.r[c], g = channels.g[c], b = channels.b[c];
        tot[c] = (r * r + g * g + b * b) * 2048;
        weighted[c][0] = r * w1;
        weighted[c][1] = g * w1;
        weighted[c][2] = b * w1;
    }
    for (int i = 0; i < 256; i++)
        GenericRow(channels, tot, weighted, channels.r[i] * w2, channels.g[i] * w2, channels.b[i] * w2,
                   map + i * 256);
    WriteCacheFile(path, map);
    return map;
}

void R_GetGenericTranMap(int percent)
{
    if (percent < 0 || percent > 100)
        return;
    if (generic_tranmaps[percent] == nullptr)
        generic_tranmaps[percent] = InitGenericTranMap(percent);
}

void R_InitFadeoutTranMaps(void)
{
    for (int percent = 0; percent < 100; percent += 10)
        R_GetGenericTranMap(percent);
    if (hud_menu_shadows)
        V_InitShadowColormaps();
}

void R_InitWeaponTranMaps(void)
{
    if (pspr_invis_translucent)
        R_GetGenericTranMap(50);
    if (pspr_translucency_pct != 100)
    {
        R_GetGenericTranMap(pspr_translucency_pct);
        if (pspr_invis_translucent)
            R_GetGenericTranMap(pspr_translucency_pct / 2);
    }
}

// The translucency map in use (the default map unless a thing or line
// chose another).
const byte *tranmap;
