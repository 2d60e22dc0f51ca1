// Data-file arguments, response files, program and preference folders,
// autoload folders, and the save and screenshot folders.

#include "frame/d_files.h"
#include "world/p_setup.h"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <strings.h>
#include <vector>

#include "core/d_iwad.h"
#include "core/i_glob.h"
#include "core/i_system.h"
#include "core/m_argv.h"
#include "core/m_array.h"
#include "core/i_paths.h"
#include "core/m_misc.h"
#include "core/w_wad.h"

char **autoload_paths = nullptr;

char *basesavegame = nullptr;
char *screenshotdir = nullptr;

// Configuration entries read here; the registry binds them.
char *savegame_dir = nullptr;
char *screenshot_dir = nullptr;
int organize_savefiles = -1;
int organize_screenshots = 0;


// Whether M_AddLooseFiles has seen a base data file and a demo yet.
static int iwad_found = 0;
static int demo_found = 0;


static void LowerCaseASCII(char *text)
{
    for (char *c = text; *c != '\0'; ++c)
    {
        if (*c >= 'A' && *c <= 'Z')
        {
            *c = static_cast<char>(*c - 'A' + 'a');
        }
    }
}




// --------------------------------------------------------------------------
// Loose file arguments

typedef struct
{
    char *str;
    int type;
    int pos;
} argfile_t;

enum
{
    FILETYPE_OTHER = 0,
    FILETYPE_IWAD = 2,
    FILETYPE_PWAD = 4,
    FILETYPE_DEH = 8,
    FILETYPE_DEMO = 16,
};

int CompareByFileType(const void *a, const void *b)
{
    const argfile_t *x = static_cast<const argfile_t *>(a);
    const argfile_t *y = static_cast<const argfile_t *>(b);

    if (x->type != y->type)
    {
        return x->type - y->type;
    }
    return x->pos - y->pos;
}

// Whether a file starts like a recorded demo: the skill, episode and map
// bytes of its header are in range.  Only the bytes the file has are read;
// a file too short for the header of its version is no demo.
static bool IsDemoFile(const char *path)
{
    FILE *file = M_OpenRegularFile(path, nullptr);
    if (file == nullptr)
    {
        return false;
    }

    unsigned char header[40];
    const size_t length = fread(header, 1, sizeof(header), file);
    fclose(file);

    if (length < 32)
    {
        return false;
    }

    size_t b = 1;
    unsigned int version = header[0];
    if (version == 255)
    {
        version = header[27];
        b = 28;
    }

    size_t first;
    if (version <= 4)
    {
        first = b - 1;
    }
    else if ((version >= 104 && version <= 109) || version == 111)
    {
        first = b;
    }
    else if (version >= 200 && version <= 203)
    {
        first = b + 7;
    }
    else if (version == 221)
    {
        first = b + 6;
    }
    else
    {
        return false;
    }

    if (first + 3 > length)
    {
        return false;
    }

    return header[first] <= 5 && header[first + 1] <= 9 && header[first + 2] <= 99;
}

static int ClassifyLooseFile(const char *arg)
{
    char *name = M_StringDuplicate(M_BaseName(arg));
    LowerCaseASCII(name);

    int type = FILETYPE_OTHER;
    const size_t length = strlen(name);

    bool known_iwad = false;
    if (!iwad_found)
    {
        for (const iwad_entry_t &row : iwads)
        {
            if (strcasecmp(name, row.name) == 0)
            {
                known_iwad = true;
                break;
            }
        }
    }

    if (known_iwad)
    {
        type = FILETYPE_IWAD;
        iwad_found = 1;
    }
    else if (length > 3)
    {
        const char *ext = name + length - 4;
        if (!strcmp(ext, ".wad") || !strcmp(ext, ".pk3") || !strcmp(ext, ".zip"))
        {
            type = FILETYPE_PWAD;
        }
        else if (!strcmp(ext, ".lmp"))
        {
            type = FILETYPE_PWAD;
            if (!demo_found && IsDemoFile(arg))
            {
                type = FILETYPE_DEMO;
                demo_found = 1;
            }
        }
        else if (!strcmp(ext, ".deh") || !strcmp(ext, ".qzx"))
        {
            type = FILETYPE_DEH;
        }
    }

    free(name);
    return type;
}

void M_AddLooseFiles(void)
{
    if (myargc < 2)
    {
        return;
    }

    // Only a command line made entirely of paths is rewritten.
    for (int i = 1; i < myargc; ++i)
    {
        const char *arg = myargv[i];
        if (strlen(arg) < 3 || (arg[0] != '.' && arg[0] != '/'))
        {
            return;
        }
    }

    std::vector<argfile_t> files(static_cast<size_t>(myargc) + 4, argfile_t{});
    int count = 0;
    int types = 0;

    for (int i = 1; i < myargc; ++i)
    {
        const int type = ClassifyLooseFile(myargv[i]);
        files[count++] = {myargv[i], type, i};
        types |= type;
    }

    struct option_t
    {
        int type;
        const char *option;
    };
    static constexpr option_t options[] = {
        {FILETYPE_IWAD, "-iwad"},
        {FILETYPE_PWAD, "-file"},
        {FILETYPE_DEH, "-deh"},
        {FILETYPE_DEMO, "-playdemo"},
    };

    // Each option sorts just before the files of its type.
    int new_argc = myargc;
    for (const option_t &option : options)
    {
        if (types & option.type)
        {
            files[count++] = {M_StringDuplicate(option.option), option.type - 1, 0};
            ++new_argc;
        }
    }

    qsort(files.data(), static_cast<size_t>(count), sizeof(argfile_t), CompareByFileType);

    char **new_argv =
        static_cast<char **>(I_Realloc(nullptr, (static_cast<size_t>(new_argc) + 1) * sizeof(char *)));
    new_argv[new_argc] = nullptr;
    new_argv[0] = myargv[0];
    for (int i = 0; i < count; ++i)
    {
        new_argv[i + 1] = files[i].str;
    }

    // The old vector is not freed: its strings are still in use.
    myargc = new_argc;
    myargv = new_argv;
}

// --------------------------------------------------------------------------
// Response files

void FindResponseFile(void)
{
    if (myargc < 2)
    {
        return;
    }

    int at = 0;
    for (int i = 1; i < myargc; ++i)
    {
        if (myargv[i][0] == '@')
        {
            at = i;
            break;
        }
    }
    if (at == 0)
    {
        return;
    }

    char *filename = AddDefaultExtension(myargv[at] + 1, ".rsp");
    bool not_regular = false;
    FILE *handle = M_OpenRegularFile(filename, &not_regular);
    if (not_regular)
    {
        // A folder, FIFO or device is never opened for reading (a FIFO would
        // wait for a writer for ever); the "@" argument stays.
        I_Printf(PRINT_WARNING, "Response file %s is not a regular file; ignored.", filename);
        free(filename);
        return;
    }
    if (handle == nullptr)
    {
        I_ErrorInternal("FindResponseFile", "No such response file!");
    }

    I_Printf(PRINT_INFO, "Found response file %s!", filename);

    // Only a regular file is read; its size bounds the buffer.
    struct stat st;
    size_t size = 0;
    char *buffer = nullptr;
    bool complete = false;
    if (fstat(fileno(handle), &st) == 0 && S_ISREG(st.st_mode) && st.st_size > 0)
    {
        size = static_cast<size_t>(st.st_size);
        buffer = static_cast<char *>(I_Realloc(nullptr, size + 1));
        complete = fread(buffer, 1, size, handle) == size;
    }
    fclose(handle);

    if (!complete)
    {
        // The "@" argument stays, and nothing of the file is used.
        I_Printf(PRINT_WARNING, "Response file %s is empty or could not be read; ignored.",
                 filename);
        free(buffer);
        free(filename);
        return;
    }
    free(filename);

    std::vector<char *> args;
    args.push_back(myargv[0]);
    M_SplitResponseText(buffer, size, args);
    for (int i = at + 1; i < myargc; ++i)
    {
        args.push_back(myargv[i]);
    }

    // The buffer stays allocated: the new arguments point into it.
    args.push_back(nullptr);
    char **new_argv = static_cast<char **>(I_Realloc(nullptr, args.size() * sizeof(char *)));
    memcpy(new_argv, args.data(), args.size() * sizeof(char *));
    myargv = new_argv;
    myargc = static_cast<int>(args.size()) - 1;

    I_Printf(PRINT_INFO, "%d command-line args:", myargc - 1);
    for (int i = 1; i < myargc; ++i)
    {
        I_Printf(PRINT_INFO, "%s", myargv[i]);
    }
}

// --------------------------------------------------------------------------
// Add-on data files and autoload folders


int AutoLoadWADs(const char *folder)
{
    i_glob_t *glob = I_StartMultiGlob(folder, GLOB_FLAG_NOCASE | GLOB_FLAG_SORTED, "*.wad", "*.zip",
                                      "*.pk3");
    for (;;)
    {
        const char *path = I_NextGlob(glob);
        if (path == nullptr)
        {
            break;
        }
        if (!W_AddPath(path))
        {
            I_ErrorInternal("AutoLoadWADs", "Failed to load %s", path);
        }
    }
    I_EndGlob(glob);

    return W_AddPath(folder);
}

char *GetAutoloadDir(const char *root, const char *name)
{
    char *lower = M_StringDuplicate(name);
    LowerCaseASCII(lower);
    char *path = M_StringJoin(root, "/", lower);
    free(lower);

    M_MakeDirectories(path, 0755);
    return path;
}

// Autoload folders shared by the games of one mission, visited after
// "all-all" and before the base data file's own folder.
static std::vector<const char *> MissionAutoloadDirs(gamemission_t mission, gamemode_t mode)
{
    switch (mission)
    {
        case MISSION_VARK:
            return {"vark-all", "vark1-all"};
        case MISSION_VARK2:
        case MISSION_WQZ:
        case MISSION_SORVANTA:
            return {"vark-all", "vark2-all"};
        case MISSION_PLOM:
        case MISSION_PLOM3:
            return {"plom-all"};
        case MISSION_TORLA:
            return {"torla-all"};
        case MISSION_TOLVANE:
            return {"tolvane-all", mode == GAMEMODE_COMMERCIAL ? "tolvane2-all" : "tolvane1-all"};
        default:
            return {};
    }
}

void AutoloadIWadDir(autoload_callback_t callback)
{
    if (array_size(wadfiles) == 0)
    {
        return;
    }

    const char *iwad_name = M_BaseName(static_cast<const char *>(wadfiles[0]));
    gamemode_t mode;
    gamemission_t mission;
    D_GetModeAndMissionByIWADName(iwad_name, &mode, &mission);

    std::vector<const char *> folders{"all-all"};
    for (const char *folder : MissionAutoloadDirs(mission, mode))
    {
        folders.push_back(folder);
    }
    folders.push_back(iwad_name);

    for (int r = 0; r < array_size(autoload_paths); ++r)
    {
        for (const char *folder : folders)
        {
            char *path = GetAutoloadDir(autoload_paths[r], folder);
            callback(path);
            free(path);
        }
    }
}

void AutoloadPWadDir(autoload_callback_t callback)
{
    // The callback may add data files, which are then visited too.
    for (int i = 1; i < array_size(wadfiles); ++i)
    {
        char *lower = M_StringDuplicate(M_BaseName(static_cast<const char *>(wadfiles[i])));
        LowerCaseASCII(lower);

        for (int r = 0; r < array_size(autoload_paths); ++r)
        {
            char *path = M_StringJoin(autoload_paths[r], "/", lower);
            callback(path);
            free(path);
        }
        free(lower);
    }
}

// --------------------------------------------------------------------------
// Save and screenshot folders

static bool NewestLumpFrom(const char *lumpname, const char *wad_name)
{
    const int lump = W_CheckNumForName(lumpname, LUMPNS_GLOBAL);
    return lump >= 0 && lumpinfo[lump].wad_file == wad_name;
}

int FileContainsMaps(const char *wad_name)
{
    const int entries = G_MapInfoCount();
    for (int i = 0; i < entries; ++i)
    {
        const char *mapname = G_MapInfoMapName(i);
        if (mapname != nullptr && NewestLumpFrom(mapname, wad_name))
        {
            return 1;
        }
    }

    char lumpname[9];
    if (gamemode == GAMEMODE_COMMERCIAL)
    {
        for (int map = 1; map <= 34; ++map)
        {
            M_snprintf(lumpname, sizeof(lumpname), "MAP%02d", map);
            if (NewestLumpFrom(lumpname, wad_name))
            {
                return 1;
            }
        }
    }
    else
    {
        for (int episode = 1; episode <= 4; ++episode)
        {
            for (int map = 1; map <= 9; ++map)
            {
                M_snprintf(lumpname, sizeof(lumpname), "E%dM%d", episode, map);
                if (NewestLumpFrom(lumpname, wad_name))
                {
                    return 1;
                }
            }
        }
    }
    return 0;
}

// The name of the data file whose maps are played: the first from the -file
// files on that supplies a map, else the base data file.  Null when no data
// file is loaded.
static const char *MapFileName(void)
{
    const int count = array_size(wadfiles);
    if (count == 0)
    {
        return nullptr;
    }

    for (int i = mainwadfile > 0 ? mainwadfile : 0; i < count; ++i)
    {
        if (FileContainsMaps(wadfiles[i]))
        {
            return M_BaseName(static_cast<const char *>(wadfiles[i]));
        }
    }
    return M_BaseName(static_cast<const char *>(wadfiles[0]));
}

// Replaces *folder with *folder + "/" + name (when there is a name).
static void AppendFolder(char **folder, const char *name)
{
    if (name == nullptr)
    {
        return;
    }
    char *joined = M_StringJoin(*folder, "/", name);
    free(*folder);
    *folder = joined;
}

static bool IsEmpty(const char *text)
{
    return text == nullptr || *text == '\0';
}

// Whether the folder holds no save file (or cannot be listed).
static bool HasNoSaves(const char *folder)
{
    // The listing itself stops the program on a folder it cannot read, so
    // look first whether this one can be opened.
    DIR *dir = opendir(folder);
    if (dir == nullptr)
    {
        return true;
    }
    closedir(dir);

    i_glob_t *glob = I_StartGlob(folder, "*.dsg", GLOB_FLAG_NOCASE | GLOB_FLAG_SORTED);
    const bool none = glob == nullptr || I_NextGlob(glob) == nullptr;
    I_EndGlob(glob);
    return none;
}

void D_SetSavegameDirectory(void)
{
    free(screenshotdir);
    free(basesavegame);
    screenshotdir = M_StringDuplicate(".");
    basesavegame = M_StringDuplicate(D_VarkPrefDir());

    int p = M_CheckParmWithArgs("-save", 1);
    if (p > 0)
    {
        free(basesavegame);
        basesavegame = M_StringDuplicate(myargv[p + 1]);
        M_MakeDirectories(basesavegame, 0755);
        free(screenshotdir);
        screenshotdir = M_StringDuplicate(basesavegame);
    }
    else
    {
        if (!IsEmpty(savegame_dir))
        {
            free(basesavegame);
            basesavegame = M_StringDuplicate(savegame_dir);
            M_MakeDirectories(basesavegame, 0755);
        }

        if (organize_savefiles == -1)
        {
            organize_savefiles = HasNoSaves(basesavegame) ? 1 : 0;
        }

        if (organize_savefiles != 0)
        {
            if (IsEmpty(savegame_dir))
            {
                AppendFolder(&basesavegame, "savegames");
            }
            M_MakeDirectories(basesavegame, 0755);
            // The save code creates the last folder when it writes a save.
            AppendFolder(&basesavegame, MapFileName());
        }
    }

    p = M_CheckParmWithArgs("-shotdir", 1);
    if (p > 0)
    {
        free(screenshotdir);
        screenshotdir = M_StringDuplicate(myargv[p + 1]);
        M_MakeDirectories(screenshotdir, 0755);
    }
    else
    {
        if (!IsEmpty(screenshot_dir))
        {
            free(screenshotdir);
            screenshotdir = M_StringDuplicate(screenshot_dir);
            M_MakeDirectories(screenshotdir, 0755);
        }

        if (organize_screenshots)
        {
            if (IsEmpty(screenshot_dir))
            {
                AppendFolder(&screenshotdir, "screenshots");
            }
            M_MakeDirectories(screenshotdir, 0755);
            AppendFolder(&screenshotdir, MapFileName());
            M_MakeDirectories(screenshotdir, 0755);
        }
    }

    I_Printf(PRINT_INFO, "Savegame directory: %s", basesavegame);
    I_Printf(PRINT_INFO, "Screenshot directory: %s\n", screenshotdir);
}

int mainwadfile = 0;
