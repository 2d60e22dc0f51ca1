// Fuzzes the WAD directory reader of the file module and the directory
// built from it: the input is written to a .wad file and added as a source,
// then the directory is finalised, searched and every lump read.
//
// Fatal errors are a designed outcome for damaged files ("only read %d of
// %d"); an exit function jumps back here instead of ending the process.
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
    static const std::string path = TempPath("input.wad");
    verbosity = PRINT_ALWAYS;
    WriteInput(path, data, size);
    W_ResetDirectory();
    gamemode = GAMEMODE_UNDETERMINED;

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
                // Lumps past the end of the file are fatal when read; the
                // harness reads only lumps the input can hold.
                if ((uint64_t)lumpinfo[i].size <= size)
                {
                    W_CacheLumpNum(i, TAG_CACHE);
                }
            }
        }
    }
    W_ResetDirectory();
    return 0;
}
