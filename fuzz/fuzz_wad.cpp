// Fuzzes the WAD directory reader of the file module and the directory
// built from it: the input is written to a .wad file and added as a source,
// then the directory is finalised, searched and every lump read.
//
// Fatal errors are a designed outcome for damaged files ("only read %d of
// %d"); they are thrown back to the harness.

#include <cstdint>
#include <string>

#include "core/d_mode.h"
#include "core/i_system.h"
#include "core/w_wad.h"
#include "fuzz_harness.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static const std::string path = kvfuzz::TempPath("input.wad");
    verbosity = PRINT_ALWAYS;
    kvfuzz::WriteInput(path, data, size);
    W_ResetDirectory();
    gamemode = GAMEMODE_UNDETERMINED;

    kvfuzz::RunCatchingFatal([&] {
        // Lumps past the end of the file are fatal when read; the harness
        // reads only lumps the input can hold.
        kvfuzz::AddAndReadAll(path, [&](int lump) { return (uint64_t)lumpinfo[lump].size <= size; });
    });
    W_ResetDirectory();
    return 0;
}
