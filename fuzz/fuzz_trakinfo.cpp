// Fuzzes the reader of the music remix table, the TRAKINFO lump: the input
// is the lump's text (JSON with comments), put in a WAD of its own.  Every
// entry kept has a digest read from its key and no two entries share one;
// the table is released after every input.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "audio/s_music.h"
#include "core/i_system.h"
#include "core/m_array.h"
#include "core/w_wad.h"
#include "fuzz_checks.h"
#include "fuzz_harness.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    verbosity = PRINT_ALWAYS; // refusals are expected here

    const std::string wad = kvfuzz::OneLumpWad("TRAKINFO", data, size);
    kvfuzz::RunWithWad("trakinfo.wad", wad, [&] {
        S_ParseTrakInfo(W_GetNumForName("TRAKINFO"));
        for (int i = 0; i < array_size(trakinfo); ++i)
        {
            for (int j = 0; j < i; ++j)
            {
                kvfuzz::Check(std::memcmp(trakinfo[i].sha1, trakinfo[j].sha1, sizeof trakinfo[i].sha1) != 0);
            }
        }
    });
    for (int i = 0; i < array_size(trakinfo); ++i)
    {
        std::free(trakinfo[i].remixed);
        std::free(trakinfo[i].midi);
    }
    array_free(trakinfo);
    trakinfo_found = false;
    W_ResetDirectory();
    return 0;
}
