// Fuzzes the reader of the automap's arrow shapes.  The input is the text
// of the "AMAPDEF" lump, put in a WAD of its own.  Its fatal errors (a
// missing or refused lump, no data) are designed outcomes and come back
// through the harness; the shapes read are released after each run.

#include <cstddef>
#include <cstdint>
#include <string>

#include "core/m_array.h"
#include "core/z_zone.h"
#include "fuzz_harness.h"
#include "screens/am_map.h"

namespace
{

void FreeAmapDef(void)
{
    if (amdef == nullptr)
    {
        return;
    }
    array_free(amdef->player);
    array_free(amdef->player_cheat);
    array_free(amdef->thing);
    array_free(amdef->key);
    Z_Free(amdef);
    amdef = nullptr;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    verbosity = PRINT_ALWAYS; // refusals are expected here

    const std::string wad = kvfuzz::OneLumpWad("AMAPDEF", data, size);
    kvfuzz::RunWithWad("amapdef.wad", wad, [&] {
        AM_LoadAmapDef();
    });
    FreeAmapDef();
    W_ResetDirectory();
    return 0;
}
