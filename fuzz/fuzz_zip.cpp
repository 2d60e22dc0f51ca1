// Fuzzes the ZIP reader (archive listing, folder passes, WAD files at an
// archive's root) and the directory built from it: the input is written to
// a .pk3 file and added as a source, then the directory is finalised,
// searched and every lump read.
//
// Fatal errors are a designed outcome for damaged archives ("Error reading
// lump %d from %s", "mz_zip_reader_extract_to_mem failed" ...); an exit
// function jumps back here instead of ending the process.
// Run with -detect_leaks=0: a fatal error leaves what it was building.

#include <csetjmp>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>

#include "core/d_mode.h"
#include "core/i_system.h"
#include "core/w_wad.h"
#include "core/z_zone.h"

static jmp_buf fatal_jump;
static bool exit_hook_armed = false;

static void JumpBack(void)
{
    exit_hook_armed = false;
    longjmp(fatal_jump, 1);
}

static std::string TempPath(const char *name)
{
    static std::string folder;
    if (folder.empty())
    {
        char pattern[] = "/tmp/kv-fuzz-XXXXXX";
        if (!mkdtemp(pattern))
        {
            abort();
        }
        folder = pattern;
    }
    return folder + "/" + name;
}

static void WriteInput(const std::string &path, const uint8_t *data, size_t size)
{
    FILE *f = fopen(path.c_str(), "wb");
    if (!f || fwrite(data, 1, size, f) != size || fclose(f) != 0)
    {
        abort();
    }
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static const std::string path = TempPath("input.pk3");
    verbosity = PRINT_ALWAYS;
    WriteInput(path, data, size);
    W_ResetDirectory();
    // An identified game, so that the "filter" folders are visited too.
    gamemode = GAMEMODE_COMMERCIAL;
    gamemission = MISSION_VARK2;

    if (setjmp(fatal_jump) == 0)
    {
        if (!exit_hook_armed)
        {
            I_AtExitPrio(JumpBack, true, "JumpBack", 0);
            exit_hook_armed = true;
        }
        if (W_AddPath(path.c_str()))
        {
            W_InitMultipleFiles();
            W_CheckNumForName("PLAYPAL", LUMPNS_GLOBAL);
            W_ProcessInWads("DEHACKED", [](int lump) { W_LumpLength(lump); }, 3);
            for (int i = 0; i < numlumps; ++i)
            {
                char name[9] = {};
                for (int j = 0; j < 8; ++j)
                {
                    name[j] = lumpinfo[i].name[j];
                }
                if (W_CheckNumForName(name, lumpinfo[i].lump_ns) < i)
                {
                    abort(); // the newest lump of a name must be found
                }
                // Entries may inflate far beyond the input; the harness
                // keeps allocations within the fuzzer's memory limit.
                if (lumpinfo[i].size <= (64 << 20))
                {
                    W_CacheLumpNum(i, TAG_CACHE);
                }
            }
        }
    }
    W_ResetDirectory();
    return 0;
}
