// Two late steps of level set-up that reach into the picture data: the
// skies of the level beyond its own (flats that SKYDEFS maps to skies, the
// skies behind foreground layers, and the stretching of the list at level
// start), and the precaching of every flat, texture patch and sprite frame
// the level uses, so that the first frames of play load nothing.
#include <vector>

#include "actors/p_mobj.h"
#include "core/m_array.h"
#include "core/v_patch.h"
#include "core/v_png.h"
#include "core/w_wad.h"
#include "core/z_zone.h"
#include "render/r_data.h"
#include "render/r_sky.h"
#include "render/r_things.h"
#include "world/p_levelsvc.h"
#include "state/p_records.h"
#include "render/r_settings.h"

namespace
{

constexpr int32_t SKY_INDEX_BIT = int32_t(0x80000000u);

// Sectors showing the flat on floor or ceiling show the level sky instead.
void MapFlatToSky(int flat, int sky)
{
    for (int i = 0; i < numsectors; i++)
    {
        sector_t *sec = &sectors[i];
        if (sec->floorpic == flat)
        {
            sec->floorpic = int16_t(skyflatnum);
            sec->floorsky = sky | SKY_INDEX_BIT;
        }
        if (sec->ceilingpic == flat)
        {
            sec->ceilingpic = int16_t(skyflatnum);
            sec->ceilingsky = sky | SKY_INDEX_BIT;
        }
    }
}

void CacheTexturePatches(int texture)
{
    const texture_t *tex = textures[texture];
    if (!tex)
    {
        return;
    }
    for (int p = tex->patchcount - 1; p >= 0; p--)
    {
        const int lump = tex->patches[p].patch;
        if (lump >= 0 && lump < numlumps)
        {
            V_CachePatchNum(lump, TAG_CACHE);
        }
    }
}

void CacheSpriteFrames(int sprite)
{
    const spritedef_t *def = &sprites[sprite];
    for (int f = 0; f < def->numframes; f++)
    {
        const spriteframe_t *frame = &def->spriteframes[f];
        for (int r = 0; r < 8; r++)
        {
            const int lump = firstspritelump + frame->lump[r];
            if (frame->lump[r] >= 0 && lump < numlumps)
            {
                V_CachePatchNum(lump, TAG_CACHE);
            }
        }
    }
}

} // namespace

void P_SetupSkies(void)
{
    if (skydefs)
    {
        for (int i = 0; i < array_size(skydefs->flatmapping); i++)
        {
            const flatmap_t *map = &skydefs->flatmapping[i];
            const int flat = R_FlatNumForName(map->flat);
            const int texture = R_TextureNumForName(map->sky);
            const int sky = AddLevelsky(texture, nullptr);
            if (flat >= 0)
            {
                MapFlatToSky(flat, sky);
            }
        }
    }

    // Skies with a foreground layer: the sky of the foreground texture
    // draws that layer as its own.  AddLevelsky may grow the list, so the
    // entries are looked up again after each call; entries added here are
    // visited as well.
    for (int i = 0; i < array_size(levelskies); i++)
    {
        if (levelskies[i].type != SKY_WITHFOREGROUND)
        {
            continue;
        }
        const int index = AddLevelsky(levelskies[i].foreground.texture, nullptr);
        const skytex_t layer = levelskies[i].foreground;
        R_GetLevelsky(index)->skytex = layer;
    }

    for (int i = 0; i < array_size(levelskies); i++)
    {
        sky_t *sky = &levelskies[i];
        if (!sky->stretch_ok || sky->fire)
        {
            continue;
        }
        sky->skytex.mid = sky->saved_mid;
        sky->skytex.scaley = sky->saved_scaley;
        if (stretchsky || fov_stretchsky)
        {
            R_StretchSky(&sky->skytex, sky->saved_mid, sky->saved_scaley, &sky->skytex.mid, &sky->skytex.scaley);
        }
    }
}

void P_PrecacheLevel(void)
{
    int size = numflats > numtextures ? numflats : numtextures;
    if (num_sprites > size)
    {
        size = num_sprites;
    }
    std::vector<byte> marked(size_t(size > 0 ? size : 0));

    for (int i = 0; i < numsectors; i++)
    {
        for (int pic : {int(sectors[i].floorpic), int(sectors[i].ceilingpic)})
        {
            if (pic >= 0 && pic < numflats)
            {
                marked[size_t(pic)] = 1;
            }
        }
    }
    for (int i = numflats - 1; i >= 0; i--)
    {
        if (marked[size_t(i)])
        {
            V_CacheFlatNum(firstflat + i, TAG_CACHE);
        }
    }

    std::fill(marked.begin(), marked.end(), byte(0));
    auto mark_texture = [&](int texture) {
        if (texture >= 0 && texture < numtextures)
        {
            marked[size_t(texture)] = 1;
        }
    };
    for (int i = 0; i < numsides; i++)
    {
        mark_texture(sides[i].toptexture);
        mark_texture(sides[i].midtexture);
        mark_texture(sides[i].bottomtexture);
    }
    for (int i = 0; i < array_size(levelskies); i++)
    {
        mark_texture(levelskies[i].skytex.texture);
    }
    for (int i = numtextures - 1; i >= 0; i--)
    {
        if (marked[size_t(i)])
        {
            CacheTexturePatches(i);
        }
    }

    if (!sprites)
    {
        return;
    }
    std::fill(marked.begin(), marked.end(), byte(0));
    for (thinker_t *th = thinkercap.next; th != &thinkercap; th = th->next)
    {
        if (th->function == P_MobjThinker)
        {
            const int sprite = reinterpret_cast<mobj_t *>(th)->sprite;
            if (sprite >= 0 && sprite < num_sprites)
            {
                marked[size_t(sprite)] = 1;
            }
        }
    }
    for (int i = num_sprites - 1; i >= 0; i--)
    {
        if (marked[size_t(i)])
        {
            CacheSpriteFrames(i);
        }
    }
}
