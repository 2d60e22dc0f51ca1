// Fuzzes the binary map loader: the input is cut into the ten lumps of a
// classic level (THINGS LINEDEFS SIDEDEFS VERTEXES SEGS SSECTORS NODES
// SECTORS REJECT BLOCKMAP) by a header of ten little-endian 16-bit lengths,
// written as a WAD under the marker "MAP01", and loaded by the format
// detection and the binary loader.  The first header bit of the eleventh
// byte pair, when present, asks for the node builder ("-bsp").
//
// Fatal errors are a designed outcome for damaged levels; they are thrown
// back to the harness.

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "core/i_system.h"
#include "core/m_arena.h"
#include "core/w_wad.h"
#include "core/z_zone.h"
#include "fuzz_harness.h"
#include "world/p_levelsvc.h"
#include "world/p_setup.h"
#include "world/p_maputl.h"
#include "actors/p_mobj.h"

namespace
{

void Put32(std::vector<uint8_t> &out, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
    {
        out.push_back((uint8_t)(v >> (8 * i)));
    }
}

std::vector<uint8_t> LevelWad(const uint8_t *data, size_t size)
{
    static const char *const names[] = {"MAP01",    "THINGS", "LINEDEFS", "SIDEDEFS", "VERTEXES", "SEGS",
                                        "SSECTORS", "NODES",  "SECTORS",  "REJECT",   "BLOCKMAP"};
    const size_t header = 20;
    size_t at = size < header ? size : header;
    std::vector<uint8_t> wad = {'P', 'W', 'A', 'D'};
    Put32(wad, 11);
    Put32(wad, 0);
    uint32_t offsets[11] = {}, lengths[11] = {};
    for (int i = 1; i < 11; ++i)
    {
        size_t want = 2 * (size_t)(i - 1) + 1 < size ? data[2 * (i - 1)] | (data[2 * (i - 1) + 1] << 8) : 0;
        size_t take = want < size - at ? want : size - at;
        offsets[i] = (uint32_t)wad.size();
        lengths[i] = (uint32_t)take;
        wad.insert(wad.end(), data + at, data + at + take);
        at += take;
    }
    offsets[0] = (uint32_t)wad.size();
    const uint32_t directory = (uint32_t)wad.size();
    memcpy(&wad[8], &directory, 4);
    for (int i = 0; i < 11; ++i)
    {
        Put32(wad, offsets[i]);
        Put32(wad, lengths[i]);
        char name[8] = {};
        memcpy(name, names[i], strnlen(names[i], 8));
        wad.insert(wad.end(), name, name + 8);
    }
    return wad;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static const std::string path = kvfuzz::TempPath("level.wad");
    static char program[] = "kestro-vark", bsp[] = "-bsp";
    static char *args_plain[] = {program, nullptr};
    static char *args_bsp[] = {program, bsp, nullptr};
    verbosity = PRINT_ALWAYS;
    const std::vector<uint8_t> wad = LevelWad(data, size);
    kvfuzz::WriteInput(path, wad.data(), wad.size());
    const bool build = size > 21 && (data[20] & 1);
    myargc = build ? 2 : 1;
    myargv = build ? args_bsp : args_plain;
    W_ResetDirectory();

    kvfuzz::RunCatchingFatal([&] {
        if (!W_AddPath(path.c_str()))
        {
            return;
        }
        W_InitMultipleFiles();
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
        CheckMapFormat(0);
        if (map.format == MAPFORMAT_VARK)
        {
            LoadMap();
        }
    });
    Z_FreeTag(TAG_LEVEL);
    W_ResetDirectory();
    return 0;
}
