// Fuzzes the demo reader: the input is a whole demo.  Its header is parsed
// as playback parses it, and when it is accepted every tic record is read
// the way the game ticker reads them, for each present player, until the
// end marker or the end of the data.  No read may leave the input.

#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "core/i_system.h"
#include "saves/g_demo.h"
#include "saves/g_demoread.h"
#include "state/d_state.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    verbosity = PRINT_ALWAYS;
    // An exact heap copy, so that a read past the end is caught.
    byte *copy = static_cast<byte *>(std::malloc(size ? size : 1));
    if (size)
    {
        std::memcpy(copy, data, size);
    }
    demo_header_t header;
    char text[256];
    if (G_ParseDemoHeader(copy, size, 1, "fuzz", &header, text, sizeof(text)) == DEMO_HEADER_OK)
    {
        demobuffer = copy;
        maxdemosize = size;
        demo_p = copy + header.tics;
        longtics = header.longtics;
        demoplayback = 0;   // the end of the data ends nothing else
        demorecording = 0;
        for (int tic = 0; tic <= header.totaltics + 1; ++tic)
        {
            for (int i = 0; i < 4; ++i)
            {
                if (header.playeringame[i])
                {
                    ticcmd_t cmd{};
                    G_ReadDemoTiccmd(&cmd);
                }
            }
        }
        demobuffer = nullptr;
        demo_p = nullptr;
        maxdemosize = 0;
    }
    std::free(copy);
    return 0;
}
