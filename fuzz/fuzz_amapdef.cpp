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

void PutLE32(std::string &out, uint32_t value)
{
    for (int i = 0; i < 4; i++)
    {
        out.push_back(char(value >> (8 * i)));
    }
}

// A PWAD holding one lump named AMAPDEF.
std::string AmapDefWad(const uint8_t *data, size_t size)
{
    std::string wad = "PWAD";
    PutLE32(wad, 1);
    PutLE32(wad, uint32_t(12 + size));
    wad.append(reinterpret_cast<const char *>(data), size);
    PutLE32(wad, 12);
    PutLE32(wad, uint32_t(size));
    wad.append("AMAPDEF\0", 8);
    return wad;
}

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

    const std::string path = kvfuzz::TempPath("amapdef.wad");
    const std::string wad = AmapDefWad(data, size);
    kvfuzz::WriteInput(path, reinterpret_cast<const uint8_t *>(wad.data()), wad.size());

    W_ResetDirectory();
    kvfuzz::RunCatchingFatal([&] {
        if (!W_AddPath(path.c_str()))
        {
            return;
        }
        W_InitMultipleFiles();
        AM_LoadAmapDef();
    });
    FreeAmapDef();
    W_ResetDirectory();
    return 0;
}
