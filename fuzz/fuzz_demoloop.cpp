// Fuzzes the reader of the title loop's DEMOLOOP lump.  The input is the
// lump's text, put in a WAD beside the pages, demos and music of the
// built-in loop, so that a loop's entries are checked against lumps that
// exist as well as ones that do not.  Every entry of the loop read (or of
// the built-in one it falls back to) names a lump of the WAD; the loop is
// released after every input.

#include <cstddef>
#include <cstdint>
#include <string>

#include "core/d_mode.h"
#include "core/i_system.h"
#include "core/w_wad.h"
#include "frame/d_titleloop.h"
#include "fuzz_checks.h"
#include "fuzz_harness.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    verbosity = PRINT_ALWAYS; // refusals are expected here
    gamemode = GAMEMODE_COMMERCIAL;

    const std::string wad = kvfuzz::LumpsWad({
        {"DEMOLOOP", std::string(reinterpret_cast<const char *>(data), size)},
        {"TITLEPIC", "t"},
        {"CREDIT", "c"},
        {"DEMO1", "d"},
        {"DEMO2", "d"},
        {"DEMO3", "d"},
        {"D_VK2TTL", "m"},
    });
    kvfuzz::RunWithWad("demoloop.wad", wad, [&] {
        D_ResetDemoLoop();
        D_SetupDemoLoop();
        for (int i = 0; i < demoloop_count; ++i)
        {
            const demoloop_entry_t &entry = demoloop[i];
            kvfuzz::Check(entry.type == DEMOLOOP_ART || entry.type == DEMOLOOP_DEMO);
            kvfuzz::Check(entry.duration >= 0 && entry.outro_wipe >= -1 && entry.outro_wipe <= 4);
            kvfuzz::Check(W_CheckNumForName(entry.primary_lump, LUMPNS_GLOBAL) >= 0);
        }
    });
    D_ResetDemoLoop();
    W_ResetDirectory();
    return 0;
}
