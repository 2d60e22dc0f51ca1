// Fuzzes the world archive's reader: the input is the JSON text of an
// archive; with the game's own definition tables, a level is made to the
// sizes its "sectors", "lines" and "blocklinks" arrays ask for (up to what
// a classic map numbers, see tests/support/made_up_level.h), with the
// game's level directory for the players' visited levels, then the
// archive is checked and, when the check accepts it, read into that level
// and written out again.  Every refusal must come from the checking pass:
// nothing it lets through may read or write outside a table.

#include <cstdint>

#include "core/i_system.h"
#include "core/js_json.h"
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
    json_t *root = JS_OpenString(reinterpret_cast<const char *>(data), size);
    if (!root)
    {
        return 0;
    }
    {
        kvtest::MadeUpLevel level(root);
        if (level.fits)
        {
            kvfuzz::RunCatchingFatal([&] { kvtest::ReadArchiveIntoLevel(root); });
        }
    }
    JS_CloseOptions(-1);
    return 0;
}
