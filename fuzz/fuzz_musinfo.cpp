// Fuzzes the reader of the MUSINFO lump: the input is the lump's text, put
// in a WAD beside three music lumps it may name, read for the map MAP01 as
// the level set-up reads it.  Every entry it keeps must name a lump of
// the WAD.

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

#include "core/d_mode.h"
#include "core/i_system.h"
#include "core/w_wad.h"
#include "fuzz_checks.h"
#include "fuzz_harness.h"
#include "world/p_setup.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    verbosity = PRINT_ALWAYS; // refusals are expected here
    gamemode = GAMEMODE_COMMERCIAL;

    const std::string wad = kvfuzz::LumpsWad({
        {"MUSINFO", std::string(reinterpret_cast<const char *>(data), size)},
        {"D_RUNNIN", "m"},
        {"D_STALKS", "m"},
        {"D_COUNTD", "m"},
    });
    std::memset(musinfo.items, 0, sizeof(musinfo.items));
    kvfuzz::RunWithWad("musinfo.wad", wad, [&] {
        P_ParseMusInfo("MAP01");
        for (const int lump : musinfo.items)
        {
            kvfuzz::Check(lump == 0 || (lump > 0 && lump < numlumps));
        }
    });
    W_ResetDirectory();
    return 0;
}
