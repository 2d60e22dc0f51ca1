// Fuzzes the finale definition lump reader.  The input is the text of the
// lump "FIN", placed in a WAD beside a picture a bunny record may name.
// Fatal errors (a cast frame without a picture, an unknown member name) are
// designed outcomes and come back through the harness; the reader keeps a
// record it was filling reachable and frees it on the next read.

#include <cstddef>
#include <cstdint>
#include <string>

#include "core/i_system.h"
#include "core/w_wad.h"
#include "fuzz_harness.h"
#include "screens/f_finale.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    verbosity = PRINT_ALWAYS; // refusals are expected here

    const std::string wad = kvfuzz::LumpsWad({
        {"FIN", std::string(reinterpret_cast<const char *>(data), size)},
        {"STITCH", std::string(16, '\0')},
    });
    kvfuzz::RunWithWad("finale.wad", wad, [&] {
        F_FreeEndFinale(F_ParseEndFinale("FIN"));
    });
    W_ResetDirectory();
    return 0;
}
