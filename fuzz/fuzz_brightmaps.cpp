// Fuzzes the reader of brightmaps, the BRGHTMPS lump.  The input is the
// lump's text, put in a WAD beside two flats it may name; the game's own
// definition tables give the sprites and states it may name.  Its fatal
// errors (a brightmap, state or sprite it cannot find) are designed
// outcomes and come back through the harness; what was read is forgotten
// after every input.

#include <cstddef>
#include <cstdint>
#include <string>

#include "core/i_system.h"
#include "core/w_wad.h"
#include "fuzz_harness.h"
#include "render/r_brightmap.h"
#include "render/r_data.h"
#include "support/definition_tables.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static const bool tables = (kvtest::UseBuiltInDefinitionTables(), true);
    (void)tables;
    verbosity = PRINT_ALWAYS; // refusals are expected here

    const std::string wad = kvfuzz::LumpsWad({
        {"BRGHTMPS", std::string(reinterpret_cast<const char *>(data), size)},
        {"F_START", ""},
        {"FLOOR1", std::string(4096, '\x01')},
        {"NUKAGE1", std::string(4096, '\x02')},
        {"F_END", ""},
    });
    kvfuzz::RunWithWad("brightmaps.wad", wad, [&] {
        firstflat = W_GetNumForName("F_START") + 1;
        numflats = 2;
        R_ParseBrightmaps(W_GetNumForName("BRGHTMPS"));
    });
    R_ResetBrightmaps();
    firstflat = numflats = 0;
    W_ResetDirectory();
    return 0;
}
