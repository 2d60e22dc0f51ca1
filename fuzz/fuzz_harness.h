// Shared pieces of the fuzz targets that feed their input to the lump
// directory as a file: a temporary input file (in TMPDIR, removed at the
// end of the run), a way back from fatal errors and a walk over the
// finished directory.
//
// Fatal errors are a designed outcome for damaged files; an exit function
// throws back into the harness instead of ending the process, so the frames
// between the error and the harness unwind with their destructors run.
// Nothing on the way from a reader to the fatal-error call catches
// everything or is noexcept, and the parsers that catch an error to free
// what they own rethrow it.  What the readers hold in plain pointers they
// release or keep reachable, so the targets run with leak detection on
// (scripts/fuzz.sh).
#pragma once

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <ftw.h>
#include <unistd.h>

#include "core/kv_sanitizer.h"
#if KV_ASAN
#include <sanitizer/common_interface_defs.h>
#endif

#include "core/i_system.h"
#include "core/w_wad.h"
#include "core/z_zone.h"

namespace kvfuzz
{

// What the exit function throws: caught by RunCatchingFatal only.
struct FatalError
{
};

inline bool exit_hook_armed = false;

// Registered as the first exit function: the exit sequence unlinks it
// before it runs, so it is registered again for the next body.
inline void ThrowBack(void)
{
    exit_hook_armed = false;
    throw FatalError{};
}

// The temporary folder of this run ("" until TempPath makes it).
inline std::string temp_folder;

// Removes the temporary folder with what it holds, deepest first and
// following no link; what cannot be removed stays.  (Through nftw rather
// than std::filesystem, whose header alone took a fifth of each target's
// compile time.)
inline void RemoveTempFolder(void)
{
    if (!temp_folder.empty())
    {
        const auto remove_one = [](const char *path, const struct stat *, int, struct FTW *) {
            remove(path);
            return 0;
        };
        nftw(temp_folder.c_str(), remove_one, 16, FTW_DEPTH | FTW_PHYS);
        temp_folder.clear();
    }
}

// name in a temporary folder made once per run in TMPDIR (or /tmp), removed
// when the run ends (also when a sanitizer ends it, in the sanitized replay
// builds; a libFuzzer run that a sanitizer ends leaves it).
inline std::string TempPath(const char *name)
{
    if (temp_folder.empty())
    {
        const char *tmpdir = getenv("TMPDIR");
        std::string pattern = std::string(tmpdir != nullptr && tmpdir[0] != '\0' ? tmpdir : "/tmp") + "/kv-fuzz-XXXXXX";
        if (!mkdtemp(pattern.data()))
        {
            abort();
        }
        temp_folder = pattern;
        atexit(RemoveTempFolder);
#if KV_ASAN && !defined(KV_LIBFUZZER)
        // Under libFuzzer the one death callback is its own: it writes the
        // input of a finding, which matters more than the folder.
        __sanitizer_set_death_callback(RemoveTempFolder);
#endif
    }
    return temp_folder + "/" + name;
}

// One lump of a WAD made in the harness: its name (up to 8 characters) and
// contents.
struct WadLump
{
    const char *name;
    std::string data;
};

// A PWAD holding the lumps in order.
inline std::string LumpsWad(const std::vector<WadLump> &lumps)
{
    auto put32 = [](std::string &out, uint32_t value) {
        for (int i = 0; i < 4; i++)
        {
            out.push_back(char(value >> (8 * i)));
        }
    };
    std::string body, directory;
    uint32_t offset = 12;
    for (const WadLump &lump : lumps)
    {
        put32(directory, offset);
        put32(directory, uint32_t(lump.data.size()));
        char entry[8] = {};
        for (int i = 0; i < 8 && lump.name[i]; i++)
        {
            entry[i] = lump.name[i];
        }
        directory.append(entry, 8);
        body += lump.data;
        offset += uint32_t(lump.data.size());
    }
    std::string wad = "PWAD";
    put32(wad, uint32_t(lumps.size()));
    put32(wad, offset);
    return wad + body + directory;
}

// A PWAD holding one lump of that name and data.
inline std::string OneLumpWad(const char *name, const uint8_t *data, size_t size)
{
    return LumpsWad({{name, std::string(reinterpret_cast<const char *>(data), size)}});
}

inline void WriteInput(const std::string &path, const uint8_t *data, size_t size)
{
    FILE *f = fopen(path.c_str(), "wb");
    if (!f || fwrite(data, 1, size, f) != size || fclose(f) != 0)
    {
        abort();
    }
}

// Runs body; a fatal error inside it returns here instead of ending the
// process.
template <typename Body> void RunCatchingFatal(Body body)
{
    if (!exit_hook_armed)
    {
        I_AtExitPrio(ThrowBack, true, "ThrowBack", 0);
        exit_hook_armed = true;
    }
    try
    {
        body();
    }
    catch (const FatalError &)
    {
    }
}

// Writes the WAD to a temporary file named file and runs body with it as the
// only data file, its directory finalised; a fatal error returns here.  The
// caller frees what body made and resets the directory.
template <typename Body> void RunWithWad(const char *file, const std::string &wad, Body body)
{
    const std::string path = TempPath(file);
    WriteInput(path, reinterpret_cast<const uint8_t *>(wad.data()), wad.size());
    W_ResetDirectory();
    RunCatchingFatal([&] {
        if (!W_AddPath(path.c_str()))
        {
            return;
        }
        W_InitMultipleFiles();
        body();
    });
}

// Adds the file at path as a source, finalises the directory, searches it
// and reads every lump for which may_read(lump) holds.
template <typename MayRead> void AddAndReadAll(const std::string &path, MayRead may_read)
{
    if (!W_AddPath(path.c_str()))
    {
        return;
    }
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
        if (may_read(i))
        {
            W_CacheLumpNum(i, TAG_CACHE);
        }
    }
}

} // namespace kvfuzz
