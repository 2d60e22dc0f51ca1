// Precaching at level set-up: the flats of the sectors, the patches of the
// sides' and skies' textures and every rotation of the sprites of the
// things on the thinker list are loaded, and nothing else is.

#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

#include "state/p_info.h"
#include "actors/p_mobj.h"
#include "core/m_array.h"
#include "core/w_wad.h"
#include "core/z_zone.h"
#include "render/r_data.h"
#include "render/r_sky.h"
#include "render/r_things.h"
#include "support/lump_directory.h"
#include "support/play_level.h"
#include "support/test_env.h"
#include "world/p_levelsvc.h"

namespace
{

// Swaps the global texture, flat, sprite and sky tables for small ones built here, runs
// P_PrecacheLevel once, then reads lumpcache to see which lumps it brought in. Flats, wall patches
// and sprites each have one lump that nothing in the level refers to, so loading too much fails as
// surely as loading too little. The replacement tables live on this function's stack or in its own
// allocations, so the saved globals must go back before it returns.
TEST(Precache, LoadsWhatTheLevelShowsAndNothingElse)
{
    kvtest::PlayLevel level(2, 1, 128);
    kvtest::PlayTables tables(2, 1, 2);
    kvtest::ResetMovers();   // a thinker list for the one thing
    kvtest::TempDir dir;
    const std::vector<uint8_t> patch = kvtest::MakePatch(2, 2, {1, 2, 3, 4});
    kvtest::LoadWad(dir.File("pics.wad"), {{"F_START", {}},
                                           {"FLOOR0", kvtest::MakeFlat()},
                                           {"FLOOR1", kvtest::MakeFlat()},
                                           {"FLOOR2", kvtest::MakeFlat()},
                                           {"F_END", {}},
                                           {"WALLP", patch},
                                           {"SKYP", patch},
                                           {"UNUSEDP", patch},
                                           {"S_START", {}},
                                           {"TROOA1", patch},
                                           {"TROOA2", patch},
                                           {"BOSSA0", patch},
                                           {"S_END", {}}});
    // Tries the namespaces in turn, since lumps between the flat and sprite markers belong to
    // namespaces of their own. A missing name fails the test without stopping it: the caller goes
    // on with lump 0.
    auto lump = [](const char *name) {
        for (lump_namespace_t ns : {LUMPNS_GLOBAL, LUMPNS_FLATS, LUMPNS_SPRITES})
        {
            const int found = W_CheckNumForName(name, ns);
            if (found >= 0)
                return found;
        }
        ADD_FAILURE() << name;
        return 0;
    };
    sectors[0].floorpic = 0;
    sectors[0].ceilingpic = -1;   // no flat
    // Flat 1 is left out of both sectors, which is why FLOOR1 must stay unloaded.
    sectors[1].floorpic = sectors[1].ceilingpic = 2;

    // Texture 1 uses WALLP (the sides), texture 2 SKYP (the level sky),
    // texture 0 UNUSEDP (nothing).
    std::vector<texture_t *> list;
    for (const char *p : {"UNUSEDP", "WALLP", "SKYP"})
    {
        // The extra texpatch_t makes room for the single patch entry written below.
        auto *t = static_cast<texture_t *>(std::calloc(1, sizeof(texture_t) + sizeof(texpatch_t)));
        t->patchcount = 1;
        t->patches[0].patch = lump(p);
        list.push_back(t);
    }
    const int saved_numtextures = numtextures, saved_firstflat = firstflat, saved_numflats = numflats;
    texture_t **saved_textures = textures;
    numtextures = 3;
    textures = list.data();
    // Flat numbers count from the lump after the marker, so floorpic 2 means F_START + 1 + 2,
    // which is FLOOR2.
    firstflat = lump("F_START") + 1;
    numflats = 3;
    for (int i = 0; i < numsides; i++)
    {
        sides[i].toptexture = sides[i].bottomtexture = -1;
        sides[i].midtexture = 1;
    }
    R_ClearLevelskies();
    sky_t sky{};
    sky.skytex.texture = 2;
    array_push(levelskies, sky);

    // Sprite 0 has two frames of eight rotations; the one thing shows it.
    const int saved_firstsprite = firstspritelump;
    spritedef_t *saved_sprites = sprites;
    firstspritelump = lump("S_START") + 1;
    spriteframe_t frames[2] = {};
    for (int r = 0; r < 8; r++)
    {
        // Rotations alternate between sprite lumps 0 and 1, so TROOA2 is reached only if more than
        // the first rotation is read. The second frame holds -1 throughout: no lump to load.
        frames[0].lump[r] = int16_t(r & 1);
        frames[1].lump[r] = -1;
    }
    spriteframe_t boss{};
    for (int r = 0; r < 8; r++)
    {
        // Sprite lump 2 is BOSSA0. It belongs to sprite 1, which the spawned thing does not show.
        boss.lump[r] = 2;
    }
    spritedef_t defs[2] = {{2, frames, 0}, {1, &boss, 0}};
    sprites = defs;
    mobj_t *mo = P_SpawnMobj(64 * FRACUNIT, 64 * FRACUNIT, 0, 0);
    mo->sprite = 0;

    P_PrecacheLevel();

    for (const char *name : {"FLOOR0", "FLOOR2", "WALLP", "SKYP", "TROOA1", "TROOA2"})
    {
        EXPECT_NE(lumpcache[lump(name)], nullptr) << name;
    }
    for (const char *name : {"FLOOR1", "UNUSEDP", "BOSSA0"})
    {
        EXPECT_EQ(lumpcache[lump(name)], nullptr) << name;
    }

    sprites = saved_sprites;
    firstspritelump = saved_firstsprite;
    R_ClearLevelskies();
    numtextures = saved_numtextures;
    textures = saved_textures;
    firstflat = saved_firstflat;
    numflats = saved_numflats;
    // Freed only now that textures no longer points into list.
    for (texture_t *t : list)
    {
        std::free(t);
    }
    kvtest::ResetPlayState();
    W_ResetDirectory();
}

} // namespace
