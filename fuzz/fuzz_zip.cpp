// Fuzzes the ZIP reader (archive listing, folder passes, WAD files at an
// archive's root) and the directory built from it: the input is written to
// a .pk3 file and added as a source, then the directory is finalised,
// searched and every lump read.
//
// Fatal errors are a designed outcome for damaged archives ("Error reading
// lump %d from %s", "mz_zip_reader_extract_to_mem failed" ...); they are
// thrown back to the harness.

#include <cstdint>
#include <string>

#include "core/d_mode.h"
#include "core/i_system.h"
#include "core/w_wad.h"
#include "fuzz_harness.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static const std::string path = kvfuzz::TempPath("input.pk3");
    verbosity = PRINT_ALWAYS;
    kvfuzz::WriteInput(path, data, size);
    W_ResetDirectory();
    // An identified game, so that the "filter" folders are visited too.
    gamemode = GAMEMODE_COMMERCIAL;
    gamemission = MISSION_VARK2;

    kvfuzz::RunCatchingFatal([&] {
        // Entries may inflate far beyond the input; the harness keeps
        // allocations within the fuzzer's memory limit.
        kvfuzz::AddAndReadAll(path, [](int lump) { return lumpinfo[lump].size <= (64 << 20); });
    });
    W_ResetDirectory();
    return 0;
}
