// Fuzzes the reader of the sky definitions, the SKYDEFS lump.  The input is
// the lump's text, put in a WAD of its own; the skies read are checked for
// what the sky drawing relies on (a fire palette of at most 256 colours,
// scales it can step by) and released after every input.

#include <cstddef>
#include <cstdint>
#include <string>

#include "core/i_system.h"
#include "core/m_array.h"
#include "core/w_wad.h"
#include "fuzz_checks.h"
#include "fuzz_harness.h"
#include "render/r_sky.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    verbosity = PRINT_ALWAYS; // refusals are expected here

    const std::string wad = kvfuzz::OneLumpWad("SKYDEFS", data, size);
    kvfuzz::RunWithWad("skydefs.wad", wad, [&] {
        skydefs_t *defs = R_ParseSkyDefs();
        for (int i = 0; defs && i < array_size(defs->skies); ++i)
        {
            const sky_t &sky = defs->skies[i];
            kvfuzz::Check(array_size(sky.fire_palette) <= 256);
            kvfuzz::Check(sky.skytex.scalex != 0 && sky.skytex.scaley > 0);
        }
        R_FreeSkyDefs(defs);
    });
    W_ResetDirectory();
    return 0;
}
