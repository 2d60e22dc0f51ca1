// Sprite frame tables.  Every sprite name gets, for each of its frames, the
// picture to draw from each of the eight viewing directions and whether to
// mirror it.  The tables are built once at start-up from the lump names
// between the sprite markers: four letters of the sprite, a frame letter and
// a direction digit, optionally a second frame letter and digit for a
// mirrored use of the same picture.  Lumps of later files are entered first
// and a direction once set is kept, so the newest file wins per direction.
#include <cstring>

#include "actors/p_deh.h"
#include "state/p_info.h"
#include "core/i_system.h"
#include "core/w_wad.h"
#include "core/z_zone.h"
#include "core/kv_types.h"
#include "state/v_palette.h"
#include "state/v_screen.h"
#include "render/r_data.h"
#include "render/r_main.h"
#include "render/r_things.h"
#include "world/p_init.h"

const char *const alt_sprite_names[NUM_ALT_SPRITES] = {"PLYC", "KTCH", "KTCL", "KTTR", "KTFL"};
spritedef_t *sprites;
int have_crouch_sprites;

namespace
{

constexpr int MAX_SPRITE_FRAMES = 29;

// The table of the sprite under construction.
spriteframe_t sprtemp[MAX_SPRITE_FRAMES];
int maxframe;

// Hash of the four sprite letters of a lump name, as a signed-byte sum.
uint32_t SpriteHash(const char *name, uint32_t n)
{
    const int c0 = (signed char)name[0], c1 = (signed char)name[1];
    const int c2 = (signed char)name[2], c3 = (signed char)name[3];
    return (uint32_t)(c0 + 4 * c3 + 2 * c2 - 6 * c1) % n;
}

} // namespace

void R_InitSpriteDefs(const char **namelist)
{
    if (negonearray != nullptr)
    {
        for (int i = 0; i < video.width; i++)
        {
            negonearray[i] = -1;
        }
    }
    const int n = lastspritelump - firstspritelump + 1;
    if (n <= 0 || namelist == nullptr || namelist[0] == nullptr)
    {
        return;
    }
    int total = 0;
    while (namelist[total] != nullptr)
    {
        total++;
    }
    sprites = static_cast<spritedef_t *>(Z_Calloc((size_t)total, sizeof(spritedef_t), TAG_STATIC));

    // Chains of lump numbers (relative), later lumps first.
    int *head = static_cast<int *>(Z_Malloc((size_t)n * sizeof(int), TAG_STATIC, nullptr));
    int *next = static_cast<int *>(Z_Malloc((size_t)n * sizeof(int), TAG_STATIC, nullptr));
    for (int i = 0; i < n; i++)
    {
        head[i] = -1;
    }
    for (int i = 0; i < n; i++)
    {
        const uint32_t h = SpriteHash(lumpinfo[firstspritelump + i].name, (uint32_t)n);
        next[i] = head[h];
        head[h] = i;
    }

    for (int k = 0; k < total; k++)
    {
        const char *defname = namelist[k];
        const char *letters = DEH_String(defname);
        if (letters == nullptr || strlen(letters) < 4)
        {
            continue;
        }
        int j = head[SpriteHash(letters, (uint32_t)n)];
        if (j < 0)
        {
            continue;
        }
        memset(sprtemp, 0xFF, sizeof(sprtemp));
        maxframe = -1;
        for (; j >= 0; j = next[j])
        {
            const int lump = firstspritelump + j;
            const char *name = lumpinfo[lump].name;
            if (memcmp(name, letters, 4) != 0)
            {
                continue;
            }
            R_InstallSpriteLump(lump, (unsigned)((unsigned char)name[4] - 'A'),
                                (unsigned)((unsigned char)name[5] - '0'), false);
            if (name[6] != '\0')
            {
                R_InstallSpriteLump(lump, (unsigned)((unsigned char)name[6] - 'A'),
                                    (unsigned)((unsigned char)name[7] - '0'), true);
            }
        }
        const int numframes = maxframe + 1;
        if (numframes <= 0)
        {
            continue;
        }
        for (int frame = 0; frame < numframes; frame++)
        {
            switch (sprtemp[frame].rotate)
            {
            case -1:
                I_Printf(PRINT_WARNING, "R_InitSprites: No patches found for %.8s frame %c", defname,
                         'A' + frame);
                break;
            case 1:
                for (int r = 0; r < 8; r++)
                {
                    if (sprtemp[frame].lump[r] == -1)
                    {
                        I_Error("Sprite %.8s frame %c is missing rotations", defname, 'A' + frame);
                    }
                }
                break;
            default:
                break;
            }
        }
        sprites[k].numframes = numframes;
        sprites[k].spriteframes =
            static_cast<spriteframe_t *>(Z_Malloc((size_t)numframes * sizeof(spriteframe_t), TAG_STATIC, nullptr));
        memcpy(sprites[k].spriteframes, sprtemp, (size_t)numframes * sizeof(spriteframe_t));
    }

    have_crouch_sprites = num_sprites < total && sprites[num_sprites].numframes > 0;
    Z_Free(head);
    Z_Free(next);
}

void R_InitSpriteTables(void)
{
    // A row numbered by a patch but never named has no letters to look up;
    // it still gets its (empty) definition, so that every row of the name
    // table has one and the alternative names follow all of them.
    const char **names = static_cast<const char **>(
        Z_Malloc(sizeof(char *) * (size_t)(num_sprites + NUM_ALT_SPRITES + 1), TAG_STATIC, nullptr));
    for (int i = 0; i < num_sprites; ++i)
    {
        names[i] = sprnames[i] != nullptr ? sprnames[i] : "";
    }
    for (int i = 0; i < NUM_ALT_SPRITES; ++i)
    {
        names[num_sprites + i] = alt_sprite_names[i];
    }
    names[num_sprites + NUM_ALT_SPRITES] = nullptr;
    R_InitSpriteDefs(names);
    Z_Free(names);
}

bool R_SpriteUnnamed(int sprite)
{
    return sprnames == nullptr || sprnames[sprite] == nullptr || sprnames[sprite][0] == '\0';
}

// Frame and rotation are taken unsigned, so that characters below 'A' or
// '0' are refused like those above the range instead of indexing before the
// table.
void R_InstallSpriteLump(int lump, unsigned frame, unsigned rotation, bool flipped)
{
    if (frame >= 30 || rotation > 8)
    {
        I_Error("Bad frame characters in lump %i", lump);
    }
    if (frame == 29)
    {
        frame = 27;
    }
    if ((int)frame > maxframe)
    {
        maxframe = (int)frame;
    }
    spriteframe_t &f = sprtemp[frame];
    const int16_t relative = (int16_t)(lump - firstspritelump);
    if (rotation > 0)
    {
        const unsigned r = rotation - 1;
        if (f.lump[r] == -1)
        {
            f.lump[r] = relative;
            f.flip[r] = (byte)flipped;
            f.rotate = 1;
            f.hires_lump[r] = (int16_t)FindHiresSprite(lump);
        }
        return;
    }
    const int16_t hires = (int16_t)FindHiresSprite(lump);
    for (int r = 0; r < 8; r++)
    {
        if (f.lump[r] == -1)
        {
            f.lump[r] = relative;
            f.flip[r] = (byte)flipped;
            f.hires_lump[r] = hires;
            f.rotate = 0;
        }
    }
}

