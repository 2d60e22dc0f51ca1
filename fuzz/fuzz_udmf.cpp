// Fuzzes the text-map reader: the input is the TEXTMAP of a level "MAP01"
// whose ZNODES lump is a fixed, valid tree of a square room (four vertices,
// four lines, one subsector).  It is read twice, as the game reads a text
// map: first by the check of a save made on that map, which must come back
// with the map's shape or a reason and never end the program; then by the
// level loader, where texts that parse but do not describe that room end in
// the loader's own checks.  Every path must end in a result or a fatal
// message, never a crash.

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "actors/p_mobj.h"
#include "core/i_system.h"
#include "core/m_arena.h"
#include "core/d_mode.h"
#include "core/w_wad.h"
#include "core/z_zone.h"
#include "fuzz_harness.h"
#include "saves/p_mapshape.h"
#include "world/p_levelsvc.h"
#include "world/p_setup.h"
#include "world/p_udmf.h"
#include "world/p_maputl.h"

namespace
{

void Put32(std::vector<uint8_t> &out, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
    {
        out.push_back((uint8_t)(v >> (8 * i)));
    }
}

// XNOD: the room's four vertices kept, one subsector of four segs on lines
// 0 to 3 (front sides), no nodes.
std::vector<uint8_t> RoomNodes()
{
    std::vector<uint8_t> out = {'X', 'N', 'O', 'D'};
    Put32(out, 4);
    Put32(out, 0);
    Put32(out, 1);
    Put32(out, 4);
    Put32(out, 4);
    for (uint32_t i = 0; i < 4; ++i)
    {
        Put32(out, i);
        Put32(out, (i + 1) % 4);
        out.push_back((uint8_t)i);
        out.push_back(0);
        out.push_back(0);
    }
    Put32(out, 0);
    return out;
}

std::vector<uint8_t> LevelWad(const uint8_t *data, size_t size)
{
    const std::vector<uint8_t> nodes = RoomNodes();
    const char *names[] = {"MAP01", "TEXTMAP", "ZNODES", "ENDMAP"};
    const uint8_t *datas[] = {nullptr, data, nodes.data(), nullptr};
    const size_t sizes[] = {0, size, nodes.size(), 0};
    std::vector<uint8_t> wad = {'P', 'W', 'A', 'D'};
    Put32(wad, 4);
    Put32(wad, 0);
    uint32_t offsets[4];
    for (int i = 0; i < 4; ++i)
    {
        offsets[i] = (uint32_t)wad.size();
        if (sizes[i])
        {
            wad.insert(wad.end(), datas[i], datas[i] + sizes[i]);
        }
    }
    const uint32_t directory = (uint32_t)wad.size();
    memcpy(&wad[8], &directory, 4);
    for (int i = 0; i < 4; ++i)
    {
        Put32(wad, offsets[i]);
        Put32(wad, (uint32_t)sizes[i]);
        char name[8] = {};
        memcpy(name, names[i], strnlen(names[i], 8));
        wad.insert(wad.end(), name, name + 8);
    }
    return wad;
}

// The check of a save made on MAP01: the map's shape, or why the map
// cannot be the save's.
void CheckSave(void)
{
    map_shape_t shape;
    std::string error;
    if (!P_ReadMapShape(1, 1, &shape, &error) && error.empty())
    {
        abort(); // a refusal names its reason
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static const std::string path = kvfuzz::TempPath("udmf.wad");
    verbosity = PRINT_ALWAYS;
    const std::vector<uint8_t> wad = LevelWad(data, size);
    kvfuzz::WriteInput(path, wad.data(), wad.size());
    W_ResetDirectory();

    gamemode = GAMEMODE_COMMERCIAL; // the map is MAP01
    bool checking = false; // read after a fatal error comes back
    kvfuzz::RunCatchingFatal([&] {
        if (!W_AddPath(path.c_str()))
        {
            return;
        }
        W_InitMultipleFiles();
        checking = true;
        CheckSave();
        checking = false;
        Z_FreeTag(TAG_LEVEL);
        for (arena_t **arena : {&world_arena, &thinkers_arena, &msecnodes_arena})
        {
            if (*arena)
            {
                M_ArenaClear(*arena);
            }
            else
            {
                *arena = M_ArenaInit(256 << 20, 1 << 20);
            }
        }
        P_InitThinkers();
        CheckMapFormat(0);
        if (map.format == MAPFORMAT_UDMF)
        {
            UDMF_LoadMap();
        }
    });
    if (checking)
    {
        abort(); // the save check ended the program
    }
    UDMF_ClearMemory();
    Z_FreeTag(TAG_LEVEL);
    W_ResetDirectory();
    return 0;
}
