// Fuzzes the first steps of loading a save file: the compressed envelope,
// the test for a JSON save, parsing it and checking its world archive
// against an empty level, and the recognition of the older binary form
// (whose reader fuzz_binsave.cpp takes on).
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
            archive_limits_t limits{};
            char error[256];
            P_CheckKeyframe(root, &limits, error, sizeof(error));
            JS_CloseOptions(-1);
        }
    }
    std::free(inflated);
    return 0;
}
