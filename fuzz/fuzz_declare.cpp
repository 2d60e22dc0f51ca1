// Fuzzes the DECLARE reader and its install: the input is read as one
// DECLARE lump over fresh definition tables, then installed.  Fatal errors
// (the reader's and the install's) are designed outcomes and are thrown back to
// the harness; what they leave is released on the way, so leak detection
// stays on.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "actors/p_declare.h"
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
    DECL_Reset();
    kvtest::UseBuiltInDefinitionTables();
    kvfuzz::RunCatchingFatal([&] {
        DECL_ParseBuffer(reinterpret_cast<const char *>(data), static_cast<int>(size), "FUZZ");
        DECL_Install();
    });
    return 0;
}
