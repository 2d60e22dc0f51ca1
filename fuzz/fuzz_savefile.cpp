// Fuzzes loading a save file up to the point where the game would change:
// the compressed envelope, the test for a JSON save, the loader's two-pass
// read of its text (the member scan, then the keeping build, with the
// thinker records left in the text) and its checks: the root's game values
// and every key the loader reads, then the world archive record by record
// against the game's own definition tables, its level directory (the room
// of the players' visited levels) and a level of the sizes its arrays ask
// for (see tests/support/made_up_level.h), so that a save the game writes
// on any level, after any levels finished, is read to its end.  The recognition of the
// older binary form is here too (its reader is fuzz_binsave.cpp's).
// The input is the raw file.

#include <cstdint>

#include "core/i_system.h"
#include "fuzz_harness.h"
#include "support/definition_tables.h"
#include "support/made_up_level.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static const bool tables = (kvtest::UseBuiltInDefinitionTables(), true);
    (void)tables;
    // The level directory of the game, for the room of the visited levels.
    static const bool levels = (kvtest::LoadSavedGameLevels(kvfuzz::TempPath("levels.wad")), true);
    (void)levels;
    verbosity = PRINT_ALWAYS;
    kvtest::CheckSaveFile(data, size);
    return 0;
}
