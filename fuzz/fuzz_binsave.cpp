// Fuzzes the parse of older binary saves: the version string, header,
// player records, the world of a small fixed level (two sectors, a
// one-sided and a two-sided line), things, specials, random state, automap
// marks, end marker and trailing fields, against the sizes of the game's
// built-in definition tables.  The input is the raw file; the first
// version of the table is tried when the string is unknown, as a forced
// load does.

#include <cstdint>
#include <string>

#include "actors/p_deh.h"
#include "saves/p_binsave.h"
#include "state/p_thingrec.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    binsave_level_t level;
    level.numsectors = 2;
    level.numlines = 2;
    level.numsides = 3;
    level.line_sides = {1, 3};
    level.num_states = NUM_ORIGINAL_STATES;
    level.num_altstates = NUMALTSTATES;
    level.num_mobj_types = NUM_ORIGINAL_MOBJTYPES;
    level.num_textures = 100;

    const int version = P_BinaryVersion(data, size);
    binsave_t save;
    std::string error;
    binsave_header_t header;
    if (P_ReadBinaryHeader(data, size, version, &header, &error))
    {
        P_ParseBinarySave(data, size, version, level, (size & 1) != 0, (size & 2) != 0, &save, &error);
    }
    return 0;
}
