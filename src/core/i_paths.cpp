// The program's folder and the user's preference folder, computed once, and
// the step that adds a named data file to the lump directory.  They live in
// core because the lump directory, the data-file search and the
// configuration file all need them before the program frame exists.
#include "core/i_paths.h"

#include <climits>
#include <cstdlib>
#include <cstring>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

#include "core/d_iwad.h"
#include "core/i_system.h"
#include "core/m_argv.h"
#include "core/m_misc.h"
#include "core/w_wad.h"

static char *exe_dir = nullptr;
static char *pref_dir = nullptr;

void M_MakeDirectories(const char *path, unsigned int mode)
{
    const std::string full(path);

    for (size_t pos = 1; pos <= full.size(); ++pos)
    {
        if (pos == full.size() || full[pos] == '/')
        {
            (void)mkdir(full.substr(0, pos).c_str(), static_cast<mode_t>(mode));
        }
    }
}


// A copy of text cut before its last '/', or "." when it has none.
static char *CutAtLastSlash(const char *text)
{
    const char *slash = strrchr(text, '/');
    if (slash == nullptr)
    {
        return M_StringDuplicate(".");
    }
    char *copy = M_StringDuplicate(text);
    copy[slash - text] = '\0';
    return copy;
}


const char *D_VarkExeDir(void)
{
    if (exe_dir != nullptr)
    {
        return exe_dir;
    }

    // The kernel's link to the running program is immune to how the program
    // was started (a PATH search, a relative path, a changed argv[0]).
    char buffer[PATH_MAX];
    const ssize_t length = readlink("/proc/self/exe", buffer, sizeof(buffer) - 1);
    if (length > 0 && static_cast<size_t>(length) < sizeof(buffer) - 1)
    {
        buffer[length] = '\0';
        exe_dir = CutAtLastSlash(buffer);
    }
    else
    {
        exe_dir = M_DirName(myargc > 0 && myargv != nullptr && myargv[0] != nullptr ? myargv[0] : "");
    }
    return exe_dir;
}


void D_ResetVarkPrefDir(void)
{
    pref_dir = nullptr;
}

const char *D_VarkPrefDir(void)
{
    if (pref_dir != nullptr)
    {
        return pref_dir;
    }

    // $XDG_DATA_HOME/kestro-vark, else $HOME/.local/share/kestro-vark; an
    // empty variable counts as unset.
    const char *data_home = getenv("XDG_DATA_HOME");
    const char *home = getenv("HOME");
    if (data_home != nullptr && *data_home != '\0')
    {
        pref_dir = M_StringJoin(data_home, "/", "kestro-vark");
    }
    else if (home != nullptr && *home != '\0')
    {
        pref_dir = M_StringJoin(home, "/.local/share/", "kestro-vark");
    }

    if (pref_dir == nullptr)
    {
        // No per-user folder: share the program folder's very string.
        pref_dir = const_cast<char *>(D_VarkExeDir());
    }

    M_MakeDirectories(pref_dir, 0700);
    return pref_dir;
}


void D_AddFile(const char *name)
{
    char *path = D_TryFindWADByName(name);
    if (!W_AddPath(path))
    {
        I_ErrorInternal("D_AddFile", "Failed to load %s", name);
    }
    free(path);
}
