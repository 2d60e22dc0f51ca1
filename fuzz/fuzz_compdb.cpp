// Fuzzes the reader of the compatibility database, the COMPDB lump.  The
// input is the lump's text, put in a WAD of its own; the entries read are
// checked for what the level set-up relies on (each option names a
// switch of the table) and released after every input.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "core/i_system.h"
#include "core/m_array.h"
#include "core/w_wad.h"
#include "fuzz_checks.h"
#include "fuzz_harness.h"
#include "state/g_optbind.h"
#include "world/p_setup.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    verbosity = PRINT_ALWAYS; // refusals are expected here

    const std::string wad = kvfuzz::OneLumpWad("COMPDB", data, size);
    kvfuzz::RunWithWad("compdb.wad", wad, [&] { G_ParseCompDatabase(); });
    for (int i = 0; i < array_size(comp_database); ++i)
    {
        compdb_entry_t &entry = comp_database[i];
        for (int j = 0; j < array_size(entry.options); ++j)
        {
            kvfuzz::Check(entry.options[j].index >= 0 && entry.options[j].index < COMP_NUM_NAMED);
        }
        std::free(entry.complevel);
        array_free(entry.options);
    }
    array_free(comp_database);
    W_ResetDirectory();
    return 0;
}
