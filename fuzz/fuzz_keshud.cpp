// Fuzzes the alternative HUD's layout from its "KESHUD" lump: the lump is
// read into the settings from their defaults, the bar is built from them,
// its widgets are queued in their stacks and laid out once.  The input is
// the lump's text, put in a WAD of its own (so every glyph and picture the
// bar looks for is missing, which it must take in its stride).

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "fuzz_harness.h"
#include "screens/st_keshud.h"
#include "screens/st_keshudbar.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    verbosity = PRINT_ALWAYS; // refusals are expected here

    const std::string wad = kvfuzz::OneLumpWad("KESHUD", data, size);
    kvfuzz::RunWithWad("keshud.wad", wad, [&] {
        ST_KeshudInstallDefaults();
        ST_KeshudReadLump();
        statusbar_t bar = CreateKeshudStatusBar();
        ST_KeshudInitStacks(&bar);
        std::vector<st_box_t> boxes;
        UpdateKeshudStacks(boxes);
    });
    for (char *&name : keshud.patch_name)
    {
        free(name);
        name = nullptr;
    }
    W_ResetDirectory();
    return 0;
}
