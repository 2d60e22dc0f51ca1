// Picture data of the 3D view.  Wall textures are read from PNAMES,
// TEXTURE1, TEXTURE2 and the single pictures between TX_START and TX_END;
// each gets a post composite (for masked middle textures) and a plain
// composite (for walls and skies), both built on first use and dropped with
// the level.  Flats, sprite pictures and high-resolution pictures are
// numbered here, names are resolved here, and R_Init runs the whole
// start-up of the renderer in its fixed order.
//
// Texture lumps and pictures come from add-on files and are not trusted:
// every directory, record and patch is bounds-checked before it is used,
// and a picture whose posts leave the lump is replaced by the empty sprite.

#include "render/r_data.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <strings.h>
#include <vector>

#include "core/i_system.h"
#include "core/m_argv.h"
#include "core/m_md5.h"
#include "core/m_misc.h"
#include "core/v_nearest.h"
#include "core/v_patch.h"
#include "core/w_wad.h"
#include "core/z_zone.h"
#include "state/d_state.h"
#include "render/r_brightmap.h"
#include "render/r_colormap.h"
#include "render/r_main.h"
#include "render/r_plane.h"
#include "render/r_sky.h"
#include "core/r_tables.h"
#include "render/r_tranmap.h"
#include "render/r_draw.h"
#include "screens/v_video.h"
#include "render/r_settings.h"
#include "state/g_optbind.h"
#include "screens/st_settings.h"

// Tables of other modules used by the start-up.

// Player colour translations and the RGB blend tables, built here.
// The colour tables start-up fills (see R_InitTranslationTables and the
// true-colour blending tables below) and the sky definitions it reads.
byte translationtables[3 * 256];
// Palette index nearest to a colour given as three 5-bit channels, filled by V_BuildNearestTable
// in InitTranslationAndBlendTables.
byte RGB32k[32][32][32];
// First index is a weight of 0 to 64, second a palette index. Each entry packs red from bit 20,
// blue from bit 10 and green from bit 0, so entries whose weights total 64 can be added as plain
// integers.
uint32_t Col2RGB8[65][256];
skydefs_t *skydefs;

int numtextures;
texture_t **textures;
int *texturewidth;
fixed_t *textureheight;
// Largest power of two not above the width, minus 1. It equals width - 1 just for power-of-two
// widths, which is how R_TextureColumn picks its wrapping method.
int *texturewidthmask;
// Per column: the lump number, cut to 16 bits, when one patch covers the column, or -1 when none
// or several do.
int16_t **texturecolumnlump;
// Per column, the offset in the post composite of the first post's pixels, 3 bytes past the start
// of that post.
uint32_t **texturecolumnofs;
// Per column, the offset in the plain composite, which is x * height.
uint32_t **texturecolumnofs2;
int *texturecompositesize;
// Null until R_GenerateComposite builds the block; the getters test this to decide whether to
// build.
byte **texturecomposite;
byte **texturecomposite2;
const byte **texturebrightmap;
int *texturetranslation;

int firstflat;
int numflats;
int *flattranslation;
terrain_t *flatterrain;
// Stays -1 until R_Init has numbered the flats and looked up F_SKY1, and also when that flat is
// missing.
int skyflatnum = -1;

int firstspritelump;
int lastspritelump;
int numspritelumps;
fixed_t *spritewidth;
fixed_t *spriteoffset;
fixed_t *spritetopoffset;
fixed_t *spriteheight;

int first_hires_lump;
int num_hires_lumps;
int *hires_graphic_widths;
int *hires_graphic_heights;
float *hires_sprite_xscales;
float *hires_sprite_yscales;

float floatsine[8192];
float floatcosine[8192];
float floatsecant[8192];
float r_fov;

namespace
{

// Built from single bytes, so the data may lie at an unaligned address and the host's byte order
// does not matter. The casts come before the shifts so that a high top byte is not shifted into a
// sign bit.
int32_t ReadLE32(const byte *p)
{
    return (int32_t)((uint32_t)p[0] | ((uint32_t)p[1] << 8) | ((uint32_t)p[2] << 16) | ((uint32_t)p[3] << 24));
}

// The last cast brings the sign back: bytes FF FF read as -1, which patch origins left of or above
// the texture depend on.
int16_t ReadLE16(const byte *p)
{
    return (int16_t)(uint16_t)(p[0] | (p[1] << 8));
}

// A lump name as a terminated string.
struct Name
{
    // Eight characters and a terminator. Lump and texture names that use all eight have no NUL of
    // their own, so they go through this before being used as C strings.
    char text[9];
    explicit Name(const char *name)
    {
        memset(text, 0, sizeof(text));
        strncpy(text, name, 8);
    }
};

// Bytes of a cached picture that may be read.
int64_t PictureSize(int lump, const void *data)
{
    // The cached form of a picture can differ in length from its lump, so a nonzero cache_size
    // wins over the lump size. The zone block size bounds either value.
    const int64_t size = lumpinfo[lump].cache_size != 0 ? lumpinfo[lump].cache_size : lumpinfo[lump].size;
    return std::min(size, (int64_t)Z_BlockSize(data));
}

// The empty sprite picture that stands in for bad pictures, itself
// replaced by the built-in empty picture when it is damaged; -1 if absent.
int Replacement(void)
{
    // A result of -1 is passed on as a patch number; R_GenerateLookup and R_GenerateComposite skip
    // negative patches, so such a texture merely lacks that patch.
    const int lump = W_CheckNumForName("TNT1A0", LUMPNS_SPRITES);
    if (lump >= 0 && !R_PatchIsSound(lump))
    {
        I_Printf(PRINT_WARNING, "R_InitTextures: picture TNT1A0 is invalid");
        DummyPatch(lump, TAG_STATIC);
    }
    return lump;
}

// A texture directory (TEXTURE1 or TEXTURE2): its count and offset table,
// checked to lie inside the lump.
struct Directory
{
    const byte *data = nullptr;
    int64_t length = 0;
    int count = 0;

    // Opens the directory and pins the lump; pointers handed out by Record depend on that until
    // Close.
    void Open(int lump)
    {
        // An absent TEXTURE2 arrives here as a negative number and leaves an empty directory with
        // a count of 0.
        if (lump < 0)
        {
            return;
        }
        length = W_LumpLength(lump);
        if (length < 4)
        {
            I_Error("bad texture directory");
        }
        // Static, because loading other lumps during the texture loop could otherwise purge the
        // directory while records still point into it.
        data = static_cast<const byte *>(W_CacheLumpNum(lump, TAG_STATIC));
        const int32_t n = ReadLE32(data);
        // The sum is made in 64 bits so that a huge count cannot wrap round and pass. A count of 3
        // needs 4 + 12 = 16 bytes.
        if (n < 0 || 4 + 4 * (int64_t)n > length)
        {
            I_Error("bad texture directory");
        }
        count = n;
    }

    // The record of entry i with its patch records, checked to lie inside
    // the lump.
    const byte *Record(int i) const
    {
        // Read as unsigned, so an offset with the top bit set becomes a large number that fails
        // the length test instead of pointing before the lump.
        const uint32_t offset = (uint32_t)ReadLE32(data + 4 + 4 * i);
        if ((int64_t)offset + 22 > length)
        {
            I_Error("bad texture directory");
        }
        const byte *record = data + offset;
        const int16_t patches = ReadLE16(record + 20);
        // A record is 22 fixed bytes, with the patch count at byte 20, followed by 10 bytes per
        // patch. With offset 100 and 2 patches the lump must hold at least 142 bytes.
        if (patches < 0 || (int64_t)offset + 22 + 10 * (int64_t)patches > length)
        {
            I_Error("bad texture directory");
        }
        return record;
    }

    // Call this after the last use of a record: as a cache block the lump may be purged at a later
    // allocation. A directory that was never opened has null data and is skipped.
    void Close(void)
    {
        if (data)
        {
            Z_ChangeTag(const_cast<byte *>(data), TAG_CACHE);
        }
    }
};

// Allocates a texture with room for patchcount patch entries behind the header. The entries are
// left uninitialised, so the caller must fill every one of them.
texture_t *NewTexture(const char *name, int width, int height, int patchcount)
{
    texture_t *texture = static_cast<texture_t *>(
        Z_Malloc(sizeof(texture_t) + sizeof(texpatch_t) * (size_t)patchcount, TAG_STATIC, nullptr));
    // Clears the header only. The name's bytes after a NUL thus stay zero, whatever the directory
    // record holds there.
    memset(texture, 0, sizeof(texture_t));
    // Up to and including the first NUL.
    for (int i = 0; i < 8; i++)
    {
        texture->name[i] = name[i];
        if (name[i] == '\0')
        {
            break;
        }
    }
    const Name shown(texture->name);
    if (width <= 0 || height <= 0)
    {
        I_Printf(PRINT_WARNING, "R_InitTextures: texture %.8s is %d by %d, made at least 1 by 1", shown.text, width,
                 height);
    }
    // Sizes of at least 1 are relied on later: R_TextureColumn divides by the width, and the
    // composites need at least one column and one row.
    texture->width = (int16_t)std::max(width, 1);
    texture->height = (int16_t)std::max(height, 1);
    texture->patchcount = (int16_t)patchcount;
    return texture;
}

// Steps along a picture's column post by post.  limit is the height of the
// texture the column is drawn into: once a step has gone more than
// limit * 3 + 3 bytes past the column's start, the rest of the column is
// corrupt and is neither counted nor drawn.
struct PostWalk
{
    const byte *start;
    const byte *at;
    int64_t limit;
    bool bad = false;

    // For a texture 128 high the limit is 387 bytes. R_GenerateLookup and R_GenerateComposite must
    // pass the same height, or the posts drawn would not match the posts counted for the block
    // size.
    PostWalk(const patch_t *picture, int column, int height)
        : start(reinterpret_cast<const byte *>(picture) + picture->columnofs[column]), at(start),
          limit((int64_t)height * 3 + 3)
    {
    }
    bool More(void) const { return !bad && *at != 255; }
    void Next(void)
    {
        // A post is its top, its length, a pad byte, the pixels and another pad byte, which makes
        // length + 4 bytes.
        at += at[1] + 4;
        // Being past the limit counts as bad only when more posts follow; an end mark found there
        // closes the column normally. Reading the byte relies on the picture having passed
        // R_PatchIsSound, which followed the same steps to an end mark.
        if (*at != 255 && at - start > limit)
        {
            bad = true;
        }
    }
};

} // namespace

// Returns 1 when every column can be followed post by post to its end mark inside the picture
// data, and 0 otherwise. The later walks over posts do no length checks against the lump, so a
// picture must pass here before its number goes into a texture.
int R_PatchIsSound(int lump)
{
    if (!V_LumpIsPatch(lump))
    {
        return 0;
    }
    if (lumpcache[lump] == nullptr)
    {
        // A PNG picture judged by its header, not converted yet: its
        // conversion is sound.
        return 1;
    }
    const patch_t *picture = V_CachePatchNum(lump, TAG_CACHE);
    const byte *data = reinterpret_cast<const byte *>(picture);
    const int64_t size = PictureSize(lump, picture);
    for (int x = 0; x < picture->width; x++)
    {
        int64_t at = picture->columnofs[x];
        for (;;)
        {
            // Also covers the pixels of the post before: had they run past the end, the next post
            // would start at or beyond size.
            if (at >= size)
            {
                return 0;
            }
            if (data[at] == 255)
            {
                break;
            }
            if (at + 3 > size)
            {
                return 0;
            }
            // Moves on by at least 4 bytes, so a column of zero-length posts still reaches the end
            // of the data and the loop stops.
            at += data[at + 1] + 4;
        }
    }
    return 1;
}

// ---------------------------------------------------------------------------
// Textures

void R_InitTextures(void)
{
    // Patch lookup: PNAMES, then one entry per TX_ lump.
    const int pnames_lump = W_GetNumForName("PNAMES");
    const int64_t pnames_length = W_LumpLength(pnames_lump);
    if (pnames_length < 4)
    {
        I_Error("bad PNAMES");
    }
    // Kept static while the names are read, since the patches loaded in the same loop could push
    // it out of the cache. It is released once the tables are built.
    const byte *pnames = static_cast<const byte *>(W_CacheLumpNum(pnames_lump, TAG_STATIC));
    const int32_t nummappatches = ReadLE32(pnames);
    if (nummappatches < 0 || 4 + 8 * (int64_t)nummappatches > pnames_length)
    {
        I_Error("bad PNAMES");
    }

    const int tx_start = W_CheckNumForName("TX_START", LUMPNS_GLOBAL);
    const int tx_end = W_CheckNumForName("TX_END", LUMPNS_GLOBAL);
    const int first_tx = tx_start + 1;
    // Missing, empty or reversed markers give 0. With TX_START at lump 100 and TX_END at 104, the
    // first picture is lump 101 and there are 3.
    const int num_tx = (tx_start >= 0 && tx_end > first_tx) ? tx_end - first_tx : 0;

    const int replacement = Replacement();
    // Positions below nummappatches are PNAMES numbers as used by the texture records; the TX_
    // lumps come after them. The -1 means no lump.
    std::vector<int> patchlookup((size_t)nummappatches + (size_t)num_tx, -1);
    for (int i = 0; i < nummappatches; i++)
    {
        const Name name(reinterpret_cast<const char *>(pnames + 4 + 8 * i));
        // The global namespace wins over the textures namespace, and that over sprites, when a
        // name occurs in more than one.
        int lump = W_CheckNumForName(name.text, LUMPNS_GLOBAL);
        if (lump < 0)
        {
            lump = W_CheckNumForName(name.text, LUMPNS_TEXTURES);
        }
        if (lump < 0)
        {
            lump = W_CheckNumForName(name.text, LUMPNS_SPRITES);
        }
        if (lump < 0)
        {
            I_Printf(PRINT_DEBUG, "Warning: patch %.8s, index %d does not exist", name.text, i);
        }
        else if (!R_PatchIsSound(lump))
        {
            I_Printf(PRINT_WARNING, "R_InitTextures: patch %.8s, index %d is invalid", name.text, i);
            // The swap is made once here, so every texture using this PNAMES entry gets the
            // replacement.
            lump = replacement;
        }
        patchlookup[(size_t)i] = lump;
    }
    for (int k = 0; k < num_tx; k++)
    {
        // These lumps have not been checked yet; the loop that makes their textures does it.
        patchlookup[(size_t)nummappatches + k] = first_tx + k;
    }

    Directory maptex1, maptex2;
    maptex1.Open(W_GetNumForName("TEXTURE1"));
    maptex2.Open(W_CheckNumForName("TEXTURE2", LUMPNS_GLOBAL));

    // Added in 64 bits, since each directory count may be near the 32-bit limit.
    const int64_t total = (int64_t)maptex1.count + maptex2.count + num_tx;
    if (total == 0)
    {
        I_Error("R_InitTextures: no textures defined");
    }
    if (total > INT16_MAX)
    {
        I_Error("R_InitTextures: %lld textures, more than %d", (long long)total, INT16_MAX);
    }
    numtextures = (int)total;

    const size_t n = (size_t)numtextures;
    // Zeroed memory matters for the composite pointers, where null means not built yet.
    textures = static_cast<texture_t **>(Z_Calloc(n, sizeof(*textures), TAG_STATIC));
    texturecolumnlump = static_cast<int16_t **>(Z_Calloc(n, sizeof(*texturecolumnlump), TAG_STATIC));
    texturecolumnofs = static_cast<uint32_t **>(Z_Calloc(n, sizeof(*texturecolumnofs), TAG_STATIC));
    texturecolumnofs2 = static_cast<uint32_t **>(Z_Calloc(n, sizeof(*texturecolumnofs2), TAG_STATIC));
    texturecomposite = static_cast<byte **>(Z_Calloc(n, sizeof(*texturecomposite), TAG_STATIC));
    texturecomposite2 = static_cast<byte **>(Z_Calloc(n, sizeof(*texturecomposite2), TAG_STATIC));
    texturecompositesize = static_cast<int *>(Z_Calloc(n, sizeof(*texturecompositesize), TAG_STATIC));
    texturewidthmask = static_cast<int *>(Z_Calloc(n, sizeof(*texturewidthmask), TAG_STATIC));
    texturewidth = static_cast<int *>(Z_Calloc(n, sizeof(*texturewidth), TAG_STATIC));
    textureheight = static_cast<fixed_t *>(Z_Calloc(n, sizeof(*textureheight), TAG_STATIC));
    texturebrightmap = static_cast<const byte **>(Z_Calloc(n, sizeof(*texturebrightmap), TAG_STATIC));
    texturetranslation = static_cast<int *>(Z_Calloc(n + 1, sizeof(*texturetranslation), TAG_STATIC));

    M_ProgressBarStart(numtextures, "R_InitTextures");

    int texnum = 0;
    const auto progress = [&texnum](void) {
        // A dot for every 128th texture, starting with texture 0.
        if ((texnum & 127) == 0)
        {
            I_PutChar(PRINT_INFO, '.');
        }
    };

    // The order fixes the texture numbers: TEXTURE1, then TEXTURE2, then the TX_ pictures. Texture
    // 0 is thus normally the first of TEXTURE1, the number R_CheckTextureNumForName gives for a
    // name starting with '-'.
    for (const Directory *directory : {&maptex1, &maptex2})
    {
        for (int i = 0; i < directory->count; i++, texnum++)
        {
            progress();
            const byte *record = directory->Record(i);
            const int patchcount = ReadLE16(record + 20);
            texture_t *texture = NewTexture(reinterpret_cast<const char *>(record), ReadLE16(record + 12),
                                            ReadLE16(record + 14), patchcount);
            textures[texnum] = texture;
            const Name texname(texture->name);

            for (int j = 0; j < patchcount; j++)
            {
                const byte *mpatch = record + 22 + 10 * j;
                texpatch_t *patch = &texture->patches[j];
                patch->originx = ReadLE16(mpatch);
                patch->originy = ReadLE16(mpatch + 2);
                const int index = ReadLE16(mpatch + 4);
                // The index is signed in the record, so both ends are tested before it is used to
                // look up a lump.
                patch->patch = (index >= 0 && index < nummappatches) ? patchlookup[(size_t)index] : -1;
                if (patch->patch == -1)
                {
                    I_Printf(PRINT_WARNING, "R_InitTextures: Missing patch %d in texture %.8s", index, texname.text);
                    // May itself be -1 when there is no TNT1A0; the patch is then skipped when
                    // columns are counted and drawn.
                    patch->patch = replacement;
                }
            }
        }
    }

    for (int k = 0; k < num_tx; k++, texnum++)
    {
        progress();
        int lump = patchlookup[(size_t)nummappatches + k];
        // Taken before the lump can be swapped for the replacement, so a bad picture still defines
        // a texture under its own name.
        const Name name(lumpinfo[lump].name);
        if (!R_PatchIsSound(lump))
        {
            I_Printf(PRINT_WARNING, "R_InitTextures: Texture %.8s in wrong format", name.text);
            lump = replacement;
        }
        // The size used when neither the picture nor a replacement exists.
        int width = 1, height = 1;
        if (lump >= 0)
        {
            const patch_t *picture = V_CachePatchNum(lump, TAG_CACHE);
            width = picture->width;
            height = picture->height;
        }
        texture_t *texture = NewTexture(name.text, width, height, 1);
        texture->patches[0] = {0, 0, lump};
        textures[texnum] = texture;
    }

    I_PutChar(PRINT_INFO, ']');
    I_PutChar(PRINT_INFO, '\n');

    for (int t = 0; t < numtextures; t++)
    {
        const texture_t *texture = textures[t];
        const Name name(texture->name);
        texturebrightmap[t] = R_TextureBrightmap(name.text);
        // The three column tables are not cleared here; R_GenerateLookup writes every entry of
        // them.
        texturecolumnlump[t] =
            static_cast<int16_t *>(Z_Malloc(sizeof(int16_t) * (size_t)texture->width, TAG_STATIC, nullptr));
        texturecolumnofs[t] =
            static_cast<uint32_t *>(Z_Malloc(sizeof(uint32_t) * (size_t)texture->width, TAG_STATIC, nullptr));
        texturecolumnofs2[t] =
            static_cast<uint32_t *>(Z_Malloc(sizeof(uint32_t) * (size_t)texture->width, TAG_STATIC, nullptr));
        int mask = 1;
        // A width of 96 stops at 64 and gives a mask of 63; a width of 128 gives 127.
        while (mask * 2 <= texture->width)
        {
            mask <<= 1;
        }
        texturewidthmask[t] = mask - 1;
        textureheight[t] = texture->height << FRACBITS;
        texturewidth[t] = texture->width;
    }

    // No record pointer is used past this point, so the directories and PNAMES may become
    // purgeable.
    maptex1.Close();
    maptex2.Close();
    Z_ChangeTag(const_cast<byte *>(pnames), TAG_CACHE);

    for (int t = 0; t < numtextures; t++)
    {
        // Needs the column tables made in the loop above and the final patch numbers of the
        // texture.
        R_GenerateLookup(t);
    }

    for (int t = 0; t <= numtextures; t++)
    {
        texturetranslation[t] = t;
    }
    // Each texture's index field is the head of the hash chain with that texture's number,
    // unrelated to the texture itself. All heads must be -1 before the first insertion, because a
    // texture can land in any chain.
    for (int t = 0; t < numtextures; t++)
    {
        textures[t]->index = -1;
    }
    // Each insertion goes to the head of its chain, so running backwards leaves the lowest number
    // in front. If textures 5 and 40 share a name, a lookup finds 5.
    for (int t = numtextures - 1; t >= 0; t--)
    {
        const Name name(textures[t]->name);
        texture_t *bucket = textures[W_LumpNameHash(name.text) % (uint32_t)numtextures];
        textures[t]->next = bucket->index;
        bucket->index = t;
    }
}

// Works out the layout of a texture's composites without drawing anything: patches and posts are
// counted per column, then each column gets its offsets and the block its size.
// R_GenerateComposite relies on these numbers to stay inside its memory.
void R_GenerateLookup(int texnum)
{
    const texture_t *texture = textures[texnum];
    const int width = texture->width;
    const int height = texture->height;
    std::vector<int> patchcount((size_t)width, 0);
    std::vector<int> postcount((size_t)width, 0);
    int16_t *collump = texturecolumnlump[texnum];
    uint32_t *colofs = texturecolumnofs[texnum];
    uint32_t *colofs2 = texturecolumnofs2[texnum];
    const Name name(texture->name);

    for (int i = 0; i < texture->patchcount; i++)
    {
        const texpatch_t *patch = &texture->patches[i];
        if (patch->patch < 0)
        {
            continue;
        }
        const patch_t *picture = V_CachePatchNum(patch->patch, TAG_CACHE);
        const int x1 = patch->originx;
        // The patch is clipped to the texture on both sides. A 64-wide patch at originx -8 covers
        // columns 0 to 55, and x - x1 starts at column 8 of the picture.
        const int x2 = std::min(x1 + picture->width, width);
        for (int x = std::max(x1, 0); x < x2; x++)
        {
            patchcount[(size_t)x]++;
            // Only tells a single-patch column from the others, so a lump
            // number beyond 16 bits is kept clear of -1.
            collump[x] = (int16_t)std::min(patch->patch, (int)INT16_MAX);
        }
    }

    bool bad_reported = false;
    for (int i = 0; i < texture->patchcount; i++)
    {
        const texpatch_t *patch = &texture->patches[i];
        if (patch->patch < 0)
        {
            continue;
        }
        const patch_t *picture = V_CachePatchNum(patch->patch, TAG_CACHE);
        const int x1 = patch->originx;
        const int x2 = std::min(x1 + picture->width, width);
        for (int x = std::max(x1, 0); x < x2; x++)
        {
            PostWalk walk(picture, x - x1, height);
            while (walk.More())
            {
                // Posts of all patches over a column are added up, which gives the number of post
                // headers to reserve for it.
                postcount[(size_t)x]++;
                walk.Next();
            }
            if (walk.bad && !bad_reported)
            {
                // Reported once per texture, at the first bad column found; the posts before the
                // corrupt part stay counted.
                bad_reported = true;
                I_Printf(PRINT_DEBUG, "Warning: Texture %8.8s (height %d) has bad column(s) starting at x = %d.",
                         name.text, height, x);
            }
        }
    }

    int64_t size = 0;
    // Offsets are given out from the last column to the first, so column x - 1 follows column x in
    // the block. R_GenerateComposite uses that order to find where a column's space ends.
    for (int x = width - 1; x >= 0; x--)
    {
        if (patchcount[(size_t)x] == 0)
        {
            I_Printf(PRINT_DEBUG, "R_GenerateLookup: Column %d is without a patch in texture %.8s", x, name.text);
        }
        // Besides marking columns to be merged, this gives a value to columns without a patch,
        // whose entry was uninitialised until now.
        if (patchcount[(size_t)x] != 1)
        {
            collump[x] = -1;
        }
        // Leaves 3 bytes in front for the first post's top, length and pad byte.
        colofs[x] = (uint32_t)(size + 3);
        colofs2[x] = (uint32_t)x * (uint32_t)height;
        // Room for the pixels, 4 bytes per counted post, and 5 more for the end mark and slack. At
        // height 128 with one post per column, each takes 137 bytes: in a two-column texture
        // column 1 has offset 3, column 0 has 140, and the size is 274.
        size += 4 * (int64_t)postcount[(size_t)x] + height + 5;
        // Tested after every column, so the total still fits 32 bits when the next offset is cast.
        if (size > INT_MAX)
        {
            I_Error("R_GenerateLookup: texture %.8s is too large", name.text);
        }
    }
    texturecompositesize[texnum] = (int)size;
    texturecomposite[texnum] = nullptr;
    texturecomposite2[texnum] = nullptr;
}

// Builds both composites of a texture. The patches are first drawn as full-height pixel columns
// into the post block while marks notes which rows were covered; each column is then copied to the
// plain composite and rewritten in place as posts. R_GenerateLookup must have run for the texture.
void R_GenerateComposite(int texnum)
{
    const texture_t *texture = textures[texnum];
    const int width = texture->width;
    const int height = texture->height;
    const int16_t *collump = texturecolumnlump[texnum];
    const uint32_t *colofs = texturecolumnofs[texnum];
    const uint32_t *colofs2 = texturecolumnofs2[texnum];
    const size_t compositesize = (size_t)texturecompositesize[texnum];
    std::vector<byte> marks((size_t)width * height, 0);

    if (texturecomposite[texnum] == nullptr)
    {
        // The zone writes the new address through the owner pointer and clears it when the block
        // is freed. The end of a level thereby sets it back to null, and the next use builds the
        // composite again.
        Z_Malloc(compositesize, TAG_LEVEL, reinterpret_cast<void **>(&texturecomposite[texnum]));
    }
    if (texturecomposite2[texnum] == nullptr)
    {
        Z_Malloc((size_t)width * height, TAG_LEVEL, reinterpret_cast<void **>(&texturecomposite2[texnum]));
    }
    byte *block = texturecomposite[texnum];
    byte *plain = texturecomposite2[texnum];
    // Rows that no patch covers hold palette index 0 in the plain composite.
    memset(block, 0, compositesize);

    // Patches are drawn in record order, so a later one covers an earlier one where they overlap.
    for (int i = 0; i < texture->patchcount; i++)
    {
        const texpatch_t *patch = &texture->patches[i];
        if (patch->patch < 0)
        {
            continue;
        }
        const patch_t *picture = V_CachePatchNum(patch->patch, TAG_CACHE);
        const int x1 = patch->originx;
        const int x2 = std::min(x1 + picture->width, width);
        for (int x = std::max(x1, 0); x < x2; x++)
        {
            // originy counts only in columns marked -1; where a single patch covers the column, it
            // is drawn from row 0 whatever its originy.
            const int y0 = collump[x] == -1 ? patch->originy : 0;
            byte *column = block + colofs[x];
            byte *mark = &marks[(size_t)x * height];
            int top = -1;
            // The posts the lookup counted, and no more.
            for (PostWalk walk(picture, x - x1, height); walk.More(); walk.Next())
            {
                const byte *post = walk.at;
                // A top not above the previous one is a distance from it, which is how pictures
                // taller than a byte can express are stored. Tops 200 then 100 mean rows 200 and
                // 300. Starting from -1 makes the first post's top count as absolute.
                top = post[0] <= top ? top + post[0] : post[0];
                int position = y0 + top;
                int count = post[1];
                if (position < 0)
                {
                    count += position;
                    position = 0;
                }
                if (position + count > height)
                {
                    count = height - position;
                }
                // A post wholly outside the texture leaves a count of zero or less, which as a
                // size_t would become an enormous copy.
                if (count > 0)
                {
                    memcpy(column + position, post + 3, (size_t)count);
                    memset(mark + position, 255, (size_t)count);
                }
            }
        }
    }

    // Holds the column's pixels during the rewrite, since the post headers are written over the
    // same space the pixels occupy.
    std::vector<byte> source((size_t)height);
    for (int x = 0; x < width; x++)
    {
        memcpy(source.data(), block + colofs[x], (size_t)height);
        memcpy(plain + colofs2[x], source.data(), (size_t)height);

        // Rewrite as posts over the marked rows, never past the column's
        // own space (the last byte of which is kept for the end mark); the
        // columns lie from the last one up, so column x - 1 follows.
        const byte *mark = &marks[(size_t)x * height];
        byte *out = block + colofs[x] - 3;
        const byte *const limit = x > 0 ? block + colofs[x - 1] - 3 : block + compositesize;
        // r is the row in the texture. s equals r until a post starts beyond row 253; from then on
        // it counts from the top of the latest post, which is what a relative top stores.
        int r = 0, s = 0;
        bool relative = false;
        while (r < height)
        {
            // Uncovered rows are skipped while the distance still fits. At s = 254 a post is
            // written even over an uncovered row, with length 0, to give the next posts a new
            // base.
            if (s <= 253 && !mark[r])
            {
                r++;
                s++;
                continue;
            }
            // Taken before s is reset below, so it is still measured from the previous post. A
            // fully covered column 600 high becomes posts with tops 0, 254 and 254; the third does
            // not exceed the second, so it reads as 254 + 254 = 508.
            const int topdelta = relative ? s : r;
            if (r > 253)
            {
                relative = true;
                s = 0;
            }
            int length = 0;
            const int first = r;
            if (r < height && (r > 253 || s <= 253))
            {
                while (mark[r])
                {
                    r++;
                    s++;
                    length++;
                    // Ends a post at 254 rows, so its length fits a byte and the next top stays
                    // below 255, the end mark.
                    if (r >= height || s > 253)
                    {
                        break;
                    }
                }
            }
            // Splitting tall columns can yield more posts than were counted. A post that would
            // leave no byte for the end mark is dropped with the rest of the column, so the
            // neighbouring column is not overwritten.
            if (out + length + 4 >= limit)
            {
                break;
            }
            out[0] = (byte)topdelta;
            out[1] = (byte)length;
            memcpy(out + 3, source.data() + first, (size_t)length);
            out += length + 4;
        }
        *out = 255;
    }
}

// Wraps any column number, negative ones too, into 0 to width - 1.
int R_TextureColumn(int texnum, int column)
{
    const int width = texturewidth[texnum];
    const int mask = texturewidthmask[texnum];
    if (width == mask + 1)
    {
        // The mask also wraps negatives: -1 & 127 is 127.
        return column & mask;
    }
    // The remainder keeps the sign of the column, so at width 96 column 100 becomes 4, while -1
    // stays -1 and needs the width added to give 95.
    column %= width;
    return column < 0 ? column + width : column;
}

// Returns the height pixels of a wrapped column from the plain composite, building it if needed.
// The pointer is good for as long as the level's zone blocks are.
const byte *R_GetColumn(int texnum, int column)
{
    if (texturecomposite2[texnum] == nullptr)
    {
        R_GenerateComposite(texnum);
    }
    return texturecomposite2[texnum] + texturecolumnofs2[texnum][R_TextureColumn(texnum, column)];
}

const byte *R_GetMaskedColumn(int texnum, int column)
{
    if (texturecomposite[texnum] == nullptr)
    {
        R_GenerateComposite(texnum);
    }
    // Steps back from the pixels to the header of the first post, or to the end mark if the column
    // is empty.
    return texturecomposite[texnum] + texturecolumnofs[texnum][R_TextureColumn(texnum, column)] - 3;
}

// Returns 0 for a name starting with '-', the texture number on a match, and -1 when nothing
// matches.
int R_CheckTextureNumForName(const char *name)
{
    if (name[0] == '-')
    {
        return 0;
    }
    const Name wanted(name);
    // Before the texture tables exist (no R_Init yet) nothing can match.
    for (int i = numtextures > 0 ? textures[W_LumpNameHash(wanted.text) % (uint32_t)numtextures]->index : -1;
         i != -1;
         i = textures[i]->next)
    {
        // Compares without regard to case and stops at 8 characters, as the stored name may lack a
        // terminator.
        if (strncasecmp(textures[i]->name, wanted.text, 8) == 0)
        {
            return i;
        }
    }
    return -1;
}

// For callers that need a usable number: an unknown name is reported and becomes texture 0.
int R_TextureNumForName(const char *name)
{
    int i = R_CheckTextureNumForName(name);
    if (i < 0)
    {
        I_Printf(PRINT_WARNING, "R_TextureNumForName: %.8s not found", Name(name).text);
        return 0;
    }
    return i;
}

// ---------------------------------------------------------------------------
// Flats, sprite pictures, high-resolution pictures, float trigonometry

void R_InitFlats(void)
{
    const int start = W_GetNumForName("F_START");
    const int end = W_GetNumForName("F_END");
    firstflat = start + 1;
    // Reversed or adjacent markers give no flats. The tables have one entry more than there are
    // flats, so they are not empty even then.
    numflats = std::max(end - firstflat, 0);
    flattranslation = static_cast<int *>(Z_Calloc((size_t)numflats + 1, sizeof(int), TAG_STATIC));
    flatterrain = static_cast<terrain_t *>(Z_Calloc((size_t)numflats + 1, sizeof(terrain_t), TAG_STATIC));
    for (int i = 0; i < numflats; i++)
    {
        flattranslation[i] = i;
        flatterrain[i] = TERRAIN_SOLID;
    }
}

int R_FlatNumForName(const char *name)
{
    const Name wanted(name);
    const int lump = W_CheckNumForName(wanted.text, LUMPNS_FLATS);
    if (lump < 0)
    {
        I_Printf(PRINT_WARNING, "R_FlatNumForName: %.8s not found", wanted.text);
        return -1;
    }
    // Flat numbers count from firstflat, so R_InitFlats must have run before the first lookup.
    return lump - firstflat;
}

void R_InitSpriteLumps(void)
{
    const int start = W_GetNumForName("S_START");
    const int end = W_GetNumForName("S_END");
    firstspritelump = start + 1;
    lastspritelump = end - 1;
    numspritelumps = std::max(end - start - 1, 0);

    const size_t n = (size_t)numspritelumps;
    spritewidth = static_cast<fixed_t *>(Z_Calloc(n + 1, sizeof(fixed_t), TAG_STATIC));
    spriteoffset = static_cast<fixed_t *>(Z_Calloc(n + 1, sizeof(fixed_t), TAG_STATIC));
    spritetopoffset = static_cast<fixed_t *>(Z_Calloc(n + 1, sizeof(fixed_t), TAG_STATIC));
    spriteheight = static_cast<fixed_t *>(Z_Calloc(n + 1, sizeof(fixed_t), TAG_STATIC));

    M_ProgressBarStart(numspritelumps, "R_InitSpriteLumps");
    // Called for its effect, not its result: a damaged TNT1A0 is replaced before the loop comes to
    // it.
    Replacement();
    for (int i = 0; i < numspritelumps; i++)
    {
        if ((i & 127) == 0)
        {
            I_PutChar(PRINT_INFO, '.');
        }
        const int lump = firstspritelump + i;
        // Noted before the soundness check can load the lump, so that a picture already cached by
        // other code is not freed below.
        const bool was_cached = lumpcache[lump] != nullptr;
        // PNG pictures are measured by their headers: they are converted
        // when first drawn.
        int width = 0, height = 0, leftoffset = 0, topoffset = 0;
        if (R_PatchIsSound(lump) && V_PictureHeader(lump, &width, &height, &leftoffset, &topoffset))
        {
            // Sprites are drawn only in levels, and every level start
            // drops the cached lumps: the data read for the check is let
            // go at once instead of holding the whole sprite set.
            if (!was_cached && lumpcache[lump] != nullptr)
            {
                Z_Free(lumpcache[lump]);
            }
        }
        else
        {
            const Name name(lumpinfo[lump].name);
            I_Printf(PRINT_WARNING, "R_InitSpriteLumps: sprite %.8s is invalid, replaced by TNT1A0", name.text);
            const patch_t *picture = DummyPatch(lump, TAG_STATIC);
            width = picture->width;
            height = picture->height;
            leftoffset = picture->leftoffset;
            topoffset = picture->topoffset;
        }
        spritewidth[i] = (fixed_t)((uint32_t)width << FRACBITS);
        // Offsets can be negative, and shifting through unsigned keeps the bits right: -5 becomes
        // FFFB0000, which is -5 in fixed point.
        spriteoffset[i] = (fixed_t)((uint32_t)leftoffset << FRACBITS);
        spritetopoffset[i] = (fixed_t)((uint32_t)topoffset << FRACBITS);
        spriteheight[i] = (fixed_t)((uint32_t)height << FRACBITS);
    }
    I_PutChar(PRINT_INFO, ']');
    I_PutChar(PRINT_INFO, '\n');
}

void R_InitHiresTables(void)
{
    const int start = W_CheckNumForName("HI_START", LUMPNS_GLOBAL);
    const int end = W_CheckNumForName("HI_END", LUMPNS_GLOBAL);
    first_hires_lump = start + 1;
    num_hires_lumps = (start >= 0 && end > first_hires_lump) ? end - first_hires_lump : 0;
    // The four tables stay null in this case, so num_hires_lumps has to be checked before they are
    // indexed.
    if (num_hires_lumps == 0)
    {
        return;
    }
    const size_t n = (size_t)num_hires_lumps;
    hires_graphic_widths = static_cast<int *>(Z_Malloc(n * sizeof(int), TAG_STATIC, nullptr));
    hires_graphic_heights = static_cast<int *>(Z_Calloc(n, sizeof(int), TAG_STATIC));
    hires_sprite_xscales = static_cast<float *>(Z_Calloc(n, sizeof(float), TAG_STATIC));
    hires_sprite_yscales = static_cast<float *>(Z_Calloc(n, sizeof(float), TAG_STATIC));
    // Widths start at -1, unlike the heights and scales, which start at 0.
    std::fill(hires_graphic_widths, hires_graphic_widths + n, -1);
}

void R_InitFloatTables(void)
{
    for (int i = 0; i < 8192; i++)
    {
        floatsine[i] = (float)finesine[i] / 65536.0f;
        // 2048 steps are a quarter of the 8192-step circle, so the sine read there is the cosine.
        // The highest index used is 10239.
        floatcosine[i] = (float)finesine[i + 2048] / 65536.0f;
        floatsecant[i] = 65536.0f / (float)finesine[i + 2048];
    }
    r_fov = (float)custom_fov;
}

// ---------------------------------------------------------------------------
// Start-up

namespace
{

// Returns the palette lump pinned in memory, after checking that it holds one whole palette. The
// caller has to give it back with Z_ChangeTag once done.
const byte *CachePlaypal(void)
{
    const int lump = W_GetNumForName("PLAYPAL");
    if (W_LumpLength(lump) < 768)
    {
        I_Error("R_Init: PLAYPAL holds %d bytes, fewer than one palette (768)", W_LumpLength(lump));
    }
    return static_cast<const byte *>(W_CacheLumpNum(lump, TAG_STATIC));
}

void PrintPlaypalChecksum(void)
{
    const byte *playpal = CachePlaypal();
    md5_context_t context;
    md5_digest_t digest;
    MD5Init(&context);
    // Covers the first palette alone, so a change in the later ones does not alter the checksum.
    MD5Update(&context, playpal, 768);
    MD5Final(digest, &context);
    char text[33];
    for (int i = 0; i < 16; i++)
    {
        snprintf(text + 2 * i, 3, "%02x", digest[i]);
    }
    Z_ChangeTag(const_cast<byte *>(playpal), TAG_CACHE);
    I_Printf(PRINT_INFO, "Playpal checksum: %s", text);
}

// Player colour translations (green ramp to gray, brown, red) and the RGB
// blend tables of anti-aliased dots and cross-fades.
void InitTranslationAndBlendTables(void)
{
    for (int i = 0; i < 256; i++)
    {
        const bool green = i >= 0x70 && i <= 0x7F;
        // The low four bits keep the shade within the ramp: 0x75 becomes 0x65, 0x45 and 0x25 in
        // the three tables. Indices outside the green ramp map to themselves.
        translationtables[i] = (byte)(green ? 0x60 + (i & 15) : i);
        translationtables[256 + i] = (byte)(green ? 0x40 + (i & 15) : i);
        translationtables[512 + i] = (byte)(green ? 0x20 + (i & 15) : i);
    }

    const byte *playpal = CachePlaypal();
    int levels[32];
    for (int x = 0; x < 32; x++)
    {
        // Widens 5 bits to 8 by repeating the top bits, so that 0 stays 0 and 31 becomes 255
        // rather than 248.
        levels[x] = (x << 3) | (x >> 2);
    }
    V_BuildNearestTable(playpal, levels, &RGB32k[0][0][0]);
    for (int l = 0; l <= 64; l++)
    {
        for (int c = 0; c < 256; c++)
        {
            const uint32_t red = playpal[3 * c], green = playpal[3 * c + 1], blue = playpal[3 * c + 2];
            // At full weight a channel of 255 gives 255 * 64 / 16 = 1020, which fits its 10 bits.
            // Two entries with weights l and 64 - l therefore add up without a carry into the next
            // channel.
            Col2RGB8[l][c] = (((red * l) >> 4) << 20) | (((blue * l) >> 4) << 10) | ((green * l) >> 4);
        }
    }
    Z_ChangeTag(const_cast<byte *>(playpal), TAG_CACHE);
}

// -dumptranmap <percent> <file>: writes one generated map and exits.  A
// file that could not be written whole is removed.
void DumpTranMap(int arg)
{
    const int percent = M_ArgIntegerOr(arg, 1, 0, 99, 0);
    const byte *map = R_NormalTranMap(percent, 1);
    char *path = AddDefaultExtension(myargv[arg + 2], ".lmp");
    int error = 0;
    FILE *file = fopen(path, "wb");
    if (file == nullptr)
    {
        error = errno;
    }
    else
    {
        if (map == nullptr || fwrite(map, 1, 65536, file) != 65536)
        {
            // errno may be zero here, for instance when there is no map; EIO makes sure the
            // failure is still seen by the clean-up and the message.
            error = errno != 0 ? errno : EIO;
        }
        // Buffered data may be written as late as this, so closing can fail too. An earlier error
        // is kept in preference to this one.
        if (fclose(file) != 0 && error == 0)
        {
            error = errno;
        }
        if (error != 0)
        {
            remove(path);
        }
    }
    if (error != 0)
    {
        I_Printf(PRINT_ERROR, "Couldn't write file %s: %s", path, strerror(error));
    }
    free(path);
    I_SafeExit(0);
}

} // namespace

// The order matters: brightmaps are parsed before R_InitTextures asks for each texture's
// brightmap, and flats are numbered before F_SKY1 is looked up.
void R_Init(void)
{
    R_InitFloatTables();
    R_InitHiresTables();
    R_InitFlats();
    W_ProcessInWads("BRGHTMPS", R_ParseBrightmaps, PROCESS_PWADS);
    R_InitTextures();
    R_InitSpriteLumps();

    // The generated maps come from the palette's cache files unless
    // -tranmap asks for them to be computed anew.
    const int rebuild = M_CheckParm("-tranmap") != 0;
    const int tranmap_lump = W_CheckNumForName("TRANMAP", LUMPNS_GLOBAL);
    if (rebuild || tranmap_lump < 0)
    {
        // Used when the game data has no TRANMAP lump or when -tranmap overrides it.
        main_tranmap = R_NormalTranMap(66, rebuild);
    }
    else if (W_LumpLength(tranmap_lump) < 65536)
    {
        I_Printf(PRINT_WARNING, "R_Init: TRANMAP holds %d bytes, fewer than 65536; a generated map is used",
                 W_LumpLength(tranmap_lump));
        main_tranmap = R_NormalTranMap(66, rebuild);
    }
    else
    {
        // Pinned, because the pointer is kept in main_tranmap beyond this function.
        main_tranmap = static_cast<const byte *>(W_CacheLumpNum(tranmap_lump, TAG_STATIC));
    }
    // Strict mode makes the additive map the same as the normal one.
    main_addimap = strictmode ? main_tranmap : R_AdditiveTranMap(rebuild);

    PrintPlaypalChecksum();

    const int dump = M_CheckParmWithArgs("-dumptranmap", 2);
    if (dump > 0)
    {
        // Ends the program once the file has been handled.
        DumpTranMap(dump);
    }

    R_InitColormaps();
    skyflatnum = R_FlatNumForName("F_SKY1");
    skydefs = R_ParseSkyDefs();

    // The generated translucency maps show as one bar, a dot per map made.
    R_TranMapProgress(true);
    // At 100 percent no map is requested; the crosshair test below works the same way.
    if (hud_menu_shadows && hud_menu_shadows_filter_pct != 100)
    {
        R_GetGenericTranMap(hud_menu_shadows_filter_pct);
    }
    if (sprite_shadows)
    {
        R_InitSpriteShadowsColormap();
    }
    if (carousel_fadeout || message_fadeout)
    {
        R_InitFadeoutTranMaps();
    }
    if (pspr_invis_translucent)
    {
        R_InitWeaponTranMaps();
    }
    if (hud_crosshair_tran_pct != 100)
    {
        R_GetGenericTranMap(hud_crosshair_tran_pct);
    }
    R_GetGenericTranMap(15);
    R_TranMapProgress(false);

    setsizeneeded = 1;
    // The stored screen size can be larger than 11, the highest block count passed on here.
    setblocks = std::min(screenblocks, 11);

    R_InitPlanes();
    InitTranslationAndBlendTables();
    R_SetFuzzColumnMode();
}
