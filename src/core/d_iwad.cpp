// Finding the base data file and telling which game it holds.

#include "core/d_iwad.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <strings.h>

#include "core/i_system.h"
#include "core/m_argv.h"
#include "core/m_array.h"
#include "core/m_cfgfile.h"
#include "core/m_misc.h"
#include "core/w_wad.h"
#include "core/i_paths.h"

gamemode_t gamemode = GAMEMODE_UNDETERMINED;
gamemission_t gamemission = MISSION_VARK;

const char *gamedescription = nullptr;


char **iwad_dirs = nullptr;
char **iwad_dirs_append = nullptr;

const char *const gamemode_str[GAMEMODE_UNDETERMINED + 1] = {
    "Shareware mode",
    "Registered mode",
    "Commercial mode",
    "Retail mode",
    "Unknown mode",
};

// A "vark.wad" always matches the undetermined row first, so it is told
// apart by its maps; the registered and retail rows then give it a
// description.
const iwad_entry_t iwads[NUM_IWADS] = {
    {"vark2.wad", MISSION_VARK2, GAMEMODE_COMMERCIAL, "VARK II: Ashen Reach"},
    {"sorvanta.wad", MISSION_SORVANTA, GAMEMODE_COMMERCIAL, "VARK II: The Sorvanta Missions"},
    {"wqz.wad", MISSION_WQZ, GAMEMODE_COMMERCIAL, "VARK II: The WQZ Missions"},
    {"vark.wad", MISSION_VARK, GAMEMODE_UNDETERMINED, "VARK"},
    {"vark.wad", MISSION_VARK, GAMEMODE_REGISTERED, "VARK Registered"},
    {"vark.wad", MISSION_VARK, GAMEMODE_RETAIL, "VARK: The Complete Edition"},
    {"varku.wad", MISSION_VARK, GAMEMODE_RETAIL, "VARK: The Complete Edition"},
    {"vark1.wad", MISSION_VARK, GAMEMODE_SHAREWARE, "VARK Shareware"},
    {"vark2f.wad", MISSION_VARK2, GAMEMODE_COMMERCIAL, "VARK II: Les Cendres"},
    {"tolvane2.wad", MISSION_TOLVANE, GAMEMODE_COMMERCIAL, "Tolvane: Phase 2"},
    {"tolvane1.wad", MISSION_TOLVANE, GAMEMODE_RETAIL, "Tolvane: Phase 1"},
    {"gratdm.wad", MISSION_TOLVANE, GAMEMODE_COMMERCIAL, "Gratdm"},
    {"plom.wad", MISSION_PLOM, GAMEMODE_RETAIL, "Plom Quest"},
    {"plom3v.wad", MISSION_PLOM3, GAMEMODE_RETAIL, "Plom Quest 3: Vanilla Edition"},
    {"plom3d2.wad", MISSION_PLOM3, GAMEMODE_COMMERCIAL, "Plom Quest 3: Modding Edition"},
    {"zint.wad", MISSION_ZINT, GAMEMODE_COMMERCIAL, "ZINT: Snap n' Burn"},
    {"torlasa.wad", MISSION_TORLA, GAMEMODE_RETAIL, "TORLA"},
    {"torlasl.wad", MISSION_TORLA, GAMEMODE_RETAIL, "TORLA: Drowned Reach"},
};

// Folder of the classic data files inside the installation of a later
// edition, below each system data folder.
static constexpr const char *classic_suffix = "/games/vark-anniversary/classic";

// Steam library folders of the editions and re-releases, each with the
// sub-folders that may hold data files, searched in this order.
struct steam_dir_t
{
    const char *folder;
    const char *subdir;
};

static constexpr steam_dir_t steam_dirs[] = {
    {"Vark Classic", "base"},
    {"Vark Classic", "rerelease"},
    {"Vark Classic", "rerelease/classic"},
    {"Vark II", "base"},
    {"Vark II", "masterbase"},
    {"Vark II", "rerelease"},
    {"Vark II Final", "base"},
    {"Vark II Final", "base/wqz"},
    {"Vark II Final", "base/sorvanta"},
    {"Vark Collection", "base"},
    {"Vark Collection", "rerelease"},
    {"Vark Anniversary", "base"},
    {"Vark Anniversary", "rerelease"},
    {"Vark Legacy", "base/classic"},
};

// The home folder: $HOME, else the password database entry, else "/".
static const char *HomeDir(void)
{
    static char *home = nullptr;

    if (home == nullptr)
    {
        const char *env = getenv("HOME");
        if (env == nullptr)
        {
            const struct passwd *pw = getpwuid(getuid());
            env = (pw != nullptr && pw->pw_dir != nullptr) ? pw->pw_dir : "/";
        }
        home = M_StringDuplicate(env);
    }
    return home;
}

void AddIWADPath(const char *list, const char *suffix)
{
    const char *start = list;

    for (;;)
    {
        const char *colon = strchr(start, ':');
        if (colon == nullptr)
        {
            // The last entry counts only when it is not empty.
            if (*start != '\0')
            {
                array_push(iwad_dirs, M_StringJoin(start, suffix));
            }
            return;
        }

        char *entry = strndup(start, static_cast<size_t>(colon - start));
        if (entry == nullptr)
        {
            I_ErrorInternal("M_StringDuplicate", "Failed to duplicate string (length %ld)\n",
                            static_cast<long>(colon - start));
        }
        array_push(iwad_dirs, M_StringJoin(entry, suffix));
        free(entry);
        start = colon + 1;
    }
}

void BuildIWADDirList(void)
{
    if (array_size(iwad_dirs) > 0)
    {
        return;
    }

    array_push(iwad_dirs, M_StringDuplicate("."));
    array_push(iwad_dirs, M_StringDuplicate(D_VarkPrefDir()));

    const char *env = getenv("VARKWADDIR");
    if (env != nullptr)
    {
        array_push(iwad_dirs, M_StringDuplicate(env));
    }

    env = getenv("VARKWADPATH");
    if (env != nullptr)
    {
        AddIWADPath(env, "");
    }

    array_push(iwad_dirs, M_StringJoin(M_DataDir(), "/games/vark"));

    const char *data_dirs = getenv("XDG_DATA_DIRS");
    if (data_dirs == nullptr)
    {
        data_dirs = "/usr/local/share:/usr/share";
    }
    AddIWADPath(data_dirs, "/games/vark");
    AddIWADPath(data_dirs, classic_suffix);

    char *steam_root = M_StringJoin(HomeDir(), "/.steam/root/steamapps/common");
    for (const steam_dir_t &dir : steam_dirs)
    {
        char *suffix = M_StringJoin("/", dir.folder, "/", dir.subdir);
        AddIWADPath(steam_root, suffix);
        free(suffix);
    }
    free(steam_root);

    for (int i = 0; i < array_size(iwad_dirs_append); ++i)
    {
        array_push(iwad_dirs, M_StringDuplicate(iwad_dirs_append[i]));
    }
}

static const char *BaseNameOf(const char *path)
{
    const char *slash = strrchr(path, '/');
    return slash ? slash + 1 : path;
}

// Looks for name in the search folders, else the folder's file of that
// name.  An entry that is itself a file is taken whatever the name when the
// base data file is sought (that is what naming a file there is for); for
// an add-on it matches only a name equal to its own base name, so that a
// missing add-on is not replaced by the base data file.
static char *SearchIWADDirs(const char *name, bool addon)
{
    BuildIWADDirList();

    for (int i = 0; i < array_size(iwad_dirs); ++i)
    {
        char *found = M_FileCaseExists(iwad_dirs[i]);
        if (found != nullptr)
        {
            if (!addon || strcasecmp(BaseNameOf(iwad_dirs[i]), BaseNameOf(name)) == 0)
            {
                return found;
            }
            free(found);
            continue;
        }

        char *path = M_StringJoin(iwad_dirs[i], "/", name);
        found = M_FileCaseExists(path);
        free(path);
        if (found != nullptr)
        {
            return found;
        }
    }
    return nullptr;
}

char *D_FindWADByName(const char *name)
{
    char *found = M_FileCaseExists(name);
    if (found != nullptr)
    {
        return found;
    }
    return SearchIWADDirs(name, false);
}

char *D_FindAddonByName(const char *name)
{
    char *found = M_FileCaseExists(name);
    if (found != nullptr)
    {
        return found;
    }
    return SearchIWADDirs(name, true);
}

char *D_TryFindWADByName(const char *name)
{
    if (strchr(M_BaseName(name), '.') != nullptr)
    {
        char *found = D_FindAddonByName(name);
        return found != nullptr ? found : M_StringDuplicate(name);
    }

    static constexpr const char *extensions[] = {".wad", ".zip", ".lmp"};
    for (const char *ext : extensions)
    {
        char *with_ext = M_StringJoin(name, ext);
        char *found = D_FindAddonByName(with_ext);
        free(with_ext);
        if (found != nullptr)
        {
            return found;
        }
    }
    return M_StringDuplicate(name);
}

void D_GetModeAndMissionByIWADName(const char *name, gamemode_t *mode, gamemission_t *mission)
{
    *mode = GAMEMODE_UNDETERMINED;
    *mission = MISSION_NONE;

    for (const iwad_entry_t &row : iwads)
    {
        if (strcasecmp(name, row.name) == 0)
        {
            *mode = row.mode;
            *mission = row.mission;
            return;
        }
    }
}

// The first known file name found in the current folder or the search
// folders.
static char *FindIWADFromTable(void)
{
    for (const iwad_entry_t &row : iwads)
    {
        char *found = M_FileCaseExists(row.name);
        if (found == nullptr)
        {
            found = SearchIWADDirs(row.name, false);
        }
        if (found != nullptr)
        {
            return found;
        }
    }
    return nullptr;
}

// Whether an entry's name equals name (at most 8 characters, case ignored).
static bool LumpNameIs(const lumpinfo_t *lump, const char *name)
{
    return strncasecmp(lump->name, name, 8) == 0;
}

// Tells an unknown file apart by the maps it holds.  The directory is not
// hashed yet, so it is scanned entry by entry.
static void CheckIWAD(void)
{
    if (numlumps <= 0)
    {
        I_ErrorInternal("CheckIWAD", "Unknown or invalid IWAD file.");
    }

    for (int i = 0; i < numlumps; ++i)
    {
        if (LumpNameIs(&lumpinfo[i], "MAP01"))
        {
            gamemission = MISSION_VARK2;
            gamemode = GAMEMODE_COMMERCIAL;
            return;
        }
        if (LumpNameIs(&lumpinfo[i], "E1M1"))
        {
            gamemode = GAMEMODE_SHAREWARE;
            gamemission = MISSION_VARK;
            break;
        }
    }

    // A third episode makes it registered, a fourth retail.
    for (int i = 0; i < numlumps; ++i)
    {
        if (LumpNameIs(&lumpinfo[i], "E4M1"))
        {
            gamemode = GAMEMODE_RETAIL;
            break;
        }
        if (LumpNameIs(&lumpinfo[i], "E3M1"))
        {
            gamemode = GAMEMODE_REGISTERED;
        }
    }

    if (gamemode == GAMEMODE_UNDETERMINED)
    {
        I_ErrorInternal("CheckIWAD", "Unknown or invalid IWAD file.");
    }
}

void IdentifyVersion(void)
{
    free(basedefault);
    basedefault = M_StringJoin(D_VarkPrefDir(), "/", "kestro-vark", ".cfg");

    char *iwadfile = nullptr;
    const int p = M_CheckParmWithArgs("-iwad", 1);
    if (p > 0)
    {
        char *name = AddDefaultExtension(myargv[p + 1], ".wad");
        iwadfile = D_FindWADByName(name);
        if (iwadfile == nullptr)
        {
            I_ErrorInternal("D_FindIWADFile", "IWAD file '%s' not found!", name);
        }
        free(name);
        // Add-on files next to a chosen base data file are found by name.
        array_push(iwad_dirs_append, M_DirName(iwadfile));
    }
    else
    {
        iwadfile = FindIWADFromTable();
        if (iwadfile == nullptr)
        {
            I_ErrorInternal("IdentifyVersion",
                            "IWAD not found!\n\n"
                            "Place an IWAD file (e.g. vark.wad, vark2.wad)\n"
                            "in one of the IWAD search directories, e.g.\n%s",
                            D_VarkPrefDir());
        }
    }

    const int files_before = array_size(wadfiles);
    D_AddFile(iwadfile);
    free(iwadfile);

    // A path that opens but holds no data file (an archive without one at
    // its root, say) leaves nothing to identify.
    if (array_size(wadfiles) <= files_before)
    {
        I_ErrorInternal("CheckIWAD", "Unknown or invalid IWAD file.");
    }

    const char *base = M_BaseName(wadfiles[0]);
    D_GetModeAndMissionByIWADName(base, &gamemode, &gamemission);

    if (gamemode == GAMEMODE_UNDETERMINED)
    {
        CheckIWAD();
    }

    gamedescription = gamemode_str[gamemode];
    for (const iwad_entry_t &row : iwads)
    {
        if (strcasecmp(base, row.name) == 0 && row.mode == gamemode && row.mission == gamemission)
        {
            gamedescription = row.description;
            break;
        }
    }

    I_Printf(PRINT_INFO, " - \"%s\" version", gamedescription);
}
