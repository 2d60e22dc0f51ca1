// Fuzzes the first steps of loading a save file: the compressed envelope,
// the test for a JSON save, parsing it and checking its world archive
// against a level of the sizes its arrays ask for (within limits), and the
// recognition of the older binary form (whose reader fuzz_binsave.cpp
// takes on).
// The input is the raw file.

#include <cstdint>
#include <cstdlib>

#include "core/i_system.h"
#include "core/js_json.h"
#include "saves/g_load.h"
#include "saves/p_saveg.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    verbosity = PRINT_ALWAYS;
    size_t length = 0;
    byte *inflated = G_UnwrapSave(data, size, &length);
    const byte *text = inflated ? inflated : data;
    if (G_IsJSONSave(text, length))
    {
        if (json_t *root = JS_OpenString(reinterpret_cast<const char *>(text), length))
        {
            constexpr size_t MAX_RECORDS = 512;
            auto count = [&](const char *key) {
                const size_t n = JS_ArrayLength(JS_GetObject(root, key));
                return static_cast<int>(n < MAX_RECORDS ? n : MAX_RECORDS);
            };
            archive_limits_t limits{};
            limits.numsectors = count("sectors");
            limits.numlines = count("lines");
            limits.numsides = 2 * limits.numlines;
            limits.numsubsectors = 8;
            limits.numblocks = count("blocklinks");
            limits.minx = limits.miny = -4096;
            limits.maxx = limits.maxy = 4096;
            limits.playeringame[0] = 1;
            limits.thinker_room = 128u << 20;
            limits.msecnode_room = limits.ceilnode_room = limits.platnode_room = 32u << 20;
            char error[256];
            P_CheckKeyframe(root, &limits, error, sizeof(error));
            JS_CloseOptions(-1);
        }
    }
    std::free(inflated);
    return 0;
}
