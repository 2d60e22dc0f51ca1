// Start-up of the play simulation: the tables that depend on the loaded
// data but not on a level.  The switch list pairs each switch texture with
// its pressed form (SWITCHES), the animation list holds the cycling
// textures and flats (ANIMATED) and gives each animated flat its terrain
// class; then the sprite frame tables, the level-lifetime arenas and the
// state-cycle table.  Both lumps are fixed-size records; the resource
// package carries them and an add-on may replace them.
//
// The lumps are data: a record is read only when all its bytes are in the
// lump, names are read up to their terminator or 8 characters, and a list
// that runs to the end of the lump without its end mark simply ends there.

#include <cstdlib>
#include <cstring>

#include "state/p_info.h"
#include "world/p_spec.h"
#include "actors/p_mobj.h"
#include "core/d_mode.h"
#include "core/i_system.h"
#include "core/m_arena.h"
#include "core/w_wad.h"
#include "core/z_zone.h"
#include "render/r_data.h"
#include "render/r_things.h"
#include "world/p_init.h"
#include "world/p_levelsvc.h"
#include "world/p_setup.h"
#include "world/p_maputl.h"

int *switchlist;
int numswitches;
int max_numswitches;

anim_t *anims;
anim_t *lastanim;
int maxanims;

namespace
{

constexpr int kSwitchRecord = 20;
constexpr int kAnimRecord = 23;

// A name field of a record: at most 8 characters, up to its terminator.
void RecordName(const byte *p, char out[9])
{
    memcpy(out, p, 8);
    out[8] = '\0';
}

int EpisodeLimit(void)
{
    switch (gamemode)
    {
    case GAMEMODE_REGISTERED:
    case GAMEMODE_RETAIL:
        return 2;
    case GAMEMODE_COMMERCIAL:
        return 3;
    default:
        return 1;
    }
}

// A switch texture's number: 0 for "-" names, -1 (with the warning) when
// no texture has the name.
int SwitchTexture(const char *name)
{
    if (name[0] == '-')
    {
        return 0;
    }
    int texture = R_CheckTextureNumForName(name);
    if (texture < 0)
    {
        I_Printf(PRINT_WARNING, "P_InitSwitchList: unknown texture %s\n", name);
    }
    return texture;
}

} // namespace

void P_InitSwitchList(void)
{
    const int lump = W_GetNumForName("SWITCHES");
    const int length = W_LumpLength(lump);
    const byte *data = (const byte *)W_CacheLumpNum(lump, TAG_STATIC);
    const int limit = EpisodeLimit();

    if (switchlist)
    {
        Z_Free(switchlist);
    }
    switchlist = nullptr;
    numswitches = 0;
    max_numswitches = 0;
    int used = 0;   // ints stored
    auto push = [&](int value) {
        if (used + 2 >= max_numswitches)
        {
            int capacity = max_numswitches ? max_numswitches * 2 : 8;
            int *grown = (int *)Z_Malloc(sizeof(int) * (size_t)capacity, TAG_STATIC, nullptr);
            if (switchlist)
            {
                memcpy(grown, switchlist, sizeof(int) * (size_t)used);
                Z_Free(switchlist);
            }
            switchlist = grown;
            max_numswitches = capacity;
        }
        switchlist[used++] = value;
    };

    for (int at = 0; at + kSwitchRecord <= length; at += kSwitchRecord)
    {
        const byte *r = data + at;
        const int episode = (int16_t)(r[18] | (r[19] << 8));
        if (episode > limit)
        {
            continue;
        }
        if (episode == 0)
        {
            break;
        }
        char off_name[9], on_name[9];
        RecordName(r, off_name);
        RecordName(r + 9, on_name);
        const int off = SwitchTexture(off_name);
        if (off < 0 && on_name[0] == '-')
        {
            continue;
        }
        const int on = SwitchTexture(on_name);
        if (off < 0 || on < 0)
        {
            continue;
        }
        push(off);
        push(on);
        ++numswitches;
    }
    push(-1);
    Z_ChangeTag(const_cast<byte *>(data), TAG_CACHE);
}

static terrain_t TerrainOf(const char *name)
{
    char upper[9];
    for (int i = 0; i < 9; ++i)
    {
        char c = name[i];
        upper[i] = (c >= 'a' && c <= 'z') ? (char)(c - 'a' + 'A') : c;
        if (!c)
        {
            break;
        }
    }
    upper[8] = '\0';
    if (strstr(upper, "WATER") || strstr(upper, "BLOOD"))
    {
        return TERRAIN_WATER;
    }
    if (strstr(upper, "NUKAGE") || strstr(upper, "SLIME"))
    {
        return TERRAIN_SLIME;
    }
    if (strstr(upper, "LAVA"))
    {
        return TERRAIN_LAVA;
    }
    return TERRAIN_SOLID;
}

void P_InitPicAnims(void)
{
    const int lump = W_GetNumForName("ANIMATED");
    const int length = W_LumpLength(lump);
    const byte *data = (const byte *)W_CacheLumpNum(lump, TAG_STATIC);

    if (anims)
    {
        Z_Free(anims);
    }
    maxanims = 32;
    anims = (anim_t *)Z_Malloc(sizeof(anim_t) * (size_t)maxanims, TAG_STATIC, nullptr);
    lastanim = anims;

    for (int at = 0; at < length && data[at] != 255 && at + kAnimRecord <= length; at += kAnimRecord)
    {
        const byte *r = data + at;
        if (lastanim - anims >= maxanims)
        {
            ptrdiff_t used = lastanim - anims;
            anim_t *grown = (anim_t *)Z_Malloc(sizeof(anim_t) * (size_t)maxanims * 2, TAG_STATIC, nullptr);
            memcpy(grown, anims, sizeof(anim_t) * (size_t)used);
            Z_Free(anims);
            anims = grown;
            maxanims *= 2;
            lastanim = anims + used;
        }
        char last_name[9], first_name[9];
        RecordName(r + 1, last_name);
        RecordName(r + 10, first_name);
        const int type = (int8_t)r[0];
        anim_t *a = lastanim;
        if (type != 0)
        {
            if (first_name[0] != '-' && R_CheckTextureNumForName(first_name) < 0)
            {
                continue;
            }
            a->last_pic = R_TextureNumForName(last_name);
            a->first_pic = R_TextureNumForName(first_name);
        }
        else
        {
            const int first = W_CheckNumForName(first_name, LUMPNS_FLATS);
            if (first < 0)
            {
                continue;
            }
            const int last = W_CheckNumForName(last_name, LUMPNS_FLATS);
            if (last < 0)
            {
                I_Printf(PRINT_WARNING, "R_FlatNumForName: %.8s not found\n", last_name);
            }
            a->last_pic = last < 0 ? -1 : last - firstflat;
            a->first_pic = first - firstflat;
            if (a->last_pic >= a->first_pic && flatterrain)
            {
                const terrain_t terrain = TerrainOf(first_name);
                for (int f = a->first_pic; f <= a->last_pic && f < numflats; ++f)
                {
                    if (f >= 0)
                    {
                        flatterrain[f] = terrain;
                    }
                }
            }
        }
        a->is_texture = type;
        a->num_pics = a->last_pic - a->first_pic + 1;
        a->speed = (int32_t)((uint32_t)r[19] | (uint32_t)r[20] << 8 | (uint32_t)r[21] << 16 | (uint32_t)r[22] << 24);
        if (a->speed <= 65535)
        {
            if (a->num_pics <= 0)
            {
                I_ErrorInternal("P_InitPicAnims", "bad cycle from %s to %s", first_name, last_name);
            }
            if (a->speed == 0)
            {
                I_ErrorInternal("P_InitPicAnims", "%s to %s animation cannot have speed 0", first_name, last_name);
            }
        }
        ++lastanim;
    }
    Z_ChangeTag(const_cast<byte *>(data), TAG_CACHE);
}

void P_Init(void)
{
    P_InitSwitchList();
    P_InitPicAnims();
    R_InitSpriteTables();

    arena_t **arenas[] = {&world_arena, &thinkers_arena, &msecnodes_arena, &activeceilings_arena,
                          &activeplats_arena};
    const int sizes[][2] = {{128, 4},
                            {P_THING_ARENA_MIB, P_THING_ARENA_COMMIT_MIB},
                            {P_SECNODE_ARENA_MIB, P_SECNODE_ARENA_COMMIT_MIB},
                            {32, 1},
                            {32, 1}};
    for (int i = 0; i < 5; ++i)
    {
        if (!*arenas[i])
        {
            *arenas[i] = M_ArenaInit(sizes[i][0] << 20, sizes[i][1] << 20);
        }
    }

    if (!seenstate_tab)
    {
        seenstate_tab = (uint64_t *)calloc((size_t)(num_states > 0 ? num_states : 1), sizeof(uint64_t));
    }
}
