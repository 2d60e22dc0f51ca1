// Loading fixture levels into the engine.

#include "support/map_loader.h"

#include "core/w_wad.h"
#include "core/z_zone.h"
#include "support/level_memory.h"
#include "support/lump_directory.h"
#include "world/p_levelsvc.h"
#include "world/p_setup.h"
#include "world/p_maputl.h"
#include "actors/p_mobj.h"

namespace kvtest
{

// The zone blocks are freed and the geometry forgotten before the arenas are emptied, so the next
// load starts with no records of the previous level.
void ResetLevelMemory()
{
    Z_FreeTag(TAG_LEVEL);
    ForgetLevelGeometry();
    struct Made
    {
        arena_t **arena;
        int mib;
    };
    // Sizes are in mebibytes; the shift by 20 below turns them into bytes, so 128 becomes
    // 134,217,728.
    const Made arenas[] = {{&world_arena, 128}, {&thinkers_arena, P_THING_ARENA_MIB}, {&msecnodes_arena, P_SECNODE_ARENA_MIB}};
    for (const Made &made : arenas)
    {
        // The first call creates an arena; later calls keep it and only empty it.
        if (*made.arena)
        {
            M_ArenaClear(*made.arena);
        }
        else
        {
            *made.arena = M_ArenaInit(made.mib << 20, 1 << 20);
        }
    }
    // The touching-sector nodes went with their arena, the free ones too.
    headsecnode = nullptr;
    sector_list = nullptr;
}

void LoadLevelLumps(const std::string &path, const std::vector<Lump> &lumps)
{
    // The directory must be in place first, because the marker is looked up in it by name. An
    // empty lump list makes at(0) throw.
    LoadWad(path, lumps);
    ResetLevelMemory();
    CheckMapFormat(W_GetNumForName(lumps.at(0).name.c_str()));
    LoadMap();
}

void LoadLevel(const std::string &path, const MapData &map, const MapLumpOptions &options)
{
    LoadLevelLumps(path, BuildMapLumps(map, options));
}

} // namespace kvtest
