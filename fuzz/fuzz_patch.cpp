// Fuzzes the patch reader and every section handler: the input is read as
// a patch, then the argument pass runs over the states.  The tables are
// rebuilt for every input.  Fatal errors (bad groups, too many arguments,
// a missing translucency map) are designed outcomes and are thrown back to the
// harness.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "actors/p_deh.h"
#include "audio/s_sound.h"
#include "core/m_array.h"
#include "frame/d_main.h"
#include "fuzz_harness.h"
#include "support/definition_tables.h"

namespace
{

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    verbosity = PRINT_ALWAYS;
    DEH_Reset();
    kvtest::UseBuiltInDefinitionTables();
    kvfuzz::RunCatchingFatal([&] {
        DEH_LoadBuffer("fuzz.deh", data, size);
        DEH_ValidateStateArgs();
    });
    return 0;
}
