// Which base data files are installed: the rows of the base-data-file table
// found in the current folder or the search folders, and, after them, every
// other file in the search folders whose header says it is a base data file
// and whose name has a dot (offered by its file name; the game program tells
// what it holds).  The launcher searches no store or re-release folders of
// other products.  Where each row was found is kept: the game program is
// given that path, so it opens the very file the launcher offered and does
// not search again (a file of the same name in the current folder, say an
// add-on, would otherwise be taken instead).

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <strings.h>
#include <vector>

#include "core/i_paths.h"
#include "core/m_misc.h"
#include "launcher/launcher.h"
#include "textui/txt_dropdown.h"
#include "textui/txt_label.h"

const iwad_entry_t *found_iwads[NUM_IWADS + MAX_EXTRA_IWADS + 1];
int found_iwad_selected = -1;
const char *iwadfile = nullptr;
const iwad_entry_t fallback_iwads[1] = {{"vark.wad", MISSION_VARK, GAMEMODE_RETAIL, "Vark"}};

namespace
{

std::vector<std::string> iwad_dirs_list;

// The data files of other names seen so far; kept for the run, since the
// lists of open dialogs point at their names.
std::vector<std::unique_ptr<iwad_entry_t>> extra_iwads;

// Where the last probe found each row of found_iwads, by the same index
// ("" for the fallback row, found nowhere).
std::string found_paths[NUM_IWADS + MAX_EXTRA_IWADS + 1];

// Each ':'-separated entry of list followed by suffix; every entry followed
// by ':' counts, a last empty one does not.
void AddPathList(const char *list, const char *suffix)
{
    const char *start = list;
    for (;;)
    {
        const char *colon = std::strchr(start, ':');
        if (colon == nullptr)
        {
            if (*start != '\0')
            {
                iwad_dirs_list.push_back(std::string(start) + suffix);
            }
            return;
        }
        iwad_dirs_list.push_back(std::string(start, (size_t)(colon - start)) + suffix);
        start = colon + 1;
    }
}

// The path under which the file name is installed (the current folder
// first, then the search folders), or "" when it is not.
std::string InstalledPath(const char *name)
{
    char *found = M_FileCaseExists(name);
    if (found == nullptr)
    {
        L_BuildIWADDirList();
        for (const std::string &dir : iwad_dirs_list)
        {
            found = M_FileCaseExists(dir.c_str());
            if (found == nullptr)
            {
                const std::string path = dir + "/" + name;
                found = M_FileCaseExists(path.c_str());
            }
            if (found != nullptr)
            {
                break;
            }
        }
    }
    if (found == nullptr)
    {
        return "";
    }
    std::string path = found;
    std::free(found);
    return path;
}

uint32_t Little32(const uint8_t *p)
{
    return (uint32_t)p[0] | (uint32_t)p[1] << 8 | (uint32_t)p[2] << 16 | (uint32_t)p[3] << 24;
}

// Whether path is a base data file; *has_maps tells whether it holds
// numbered maps (MAP01), as the commercial edition does.
bool ReadIWADHeader(const std::string &path, bool *has_maps)
{
    bool not_regular = false;
    FILE *f = M_OpenRegularFile(path.c_str(), &not_regular);
    if (f == nullptr)
    {
        return false;
    }
    uint8_t header[12];
    const bool iwad = std::fread(header, 1, sizeof(header), f) == sizeof(header) &&
                      std::memcmp(header, "IWAD", 4) == 0;
    *has_maps = false;
    if (iwad)
    {
        const uint32_t count = std::min<uint32_t>(Little32(header + 4), 65536);
        const uint32_t offset = Little32(header + 8);
        if (std::fseek(f, (long)offset, SEEK_SET) == 0)
        {
            uint8_t entry[16];
            for (uint32_t i = 0; i < count && std::fread(entry, 1, sizeof(entry), f) == sizeof(entry); i++)
            {
                if (strncasecmp(reinterpret_cast<const char *>(entry + 8), "MAP01", 8) == 0)
                {
                    *has_maps = true;
                    break;
                }
            }
        }
    }
    std::fclose(f);
    return iwad;
}

bool InTable(const char *name)
{
    for (const iwad_entry_t &row : iwads)
    {
        if (strcasecmp(row.name, name) == 0)
        {
            return true;
        }
    }
    return false;
}

const iwad_entry_t *ExtraEntry(const char *name, bool has_maps)
{
    for (const auto &entry : extra_iwads)
    {
        if (std::strcmp(entry->name, name) == 0 && (entry->mode == GAMEMODE_COMMERCIAL) == has_maps)
        {
            return entry.get();
        }
    }
    auto entry = std::make_unique<iwad_entry_t>();
    const char *copy = M_StringDuplicate(name);
    entry->name = copy;
    entry->description = copy;
    entry->mode = has_maps ? GAMEMODE_COMMERCIAL : GAMEMODE_RETAIL;
    entry->mission = has_maps ? MISSION_VARK2 : MISSION_VARK;
    extra_iwads.push_back(std::move(entry));
    return extra_iwads.back().get();
}

// Appends the base data files of other names in the search folders, each
// name once (the first folder wins), each folder's files in name order.
int FindOtherIWADs(int count)
{
    std::vector<std::string> seen;
    for (const std::string &dir : iwad_dirs_list)
    {
        DIR *d = opendir(dir.c_str());
        if (d == nullptr)
        {
            continue;
        }
        std::vector<std::string> names;
        while (const dirent *ent = readdir(d))
        {
            names.emplace_back(ent->d_name);
        }
        closedir(d);
        std::sort(names.begin(), names.end());
        for (const std::string &name : names)
        {
            // The game program adds ".wad" to a name without a dot, so such
            // a file could not be named to it.
            if (count >= NUM_IWADS + MAX_EXTRA_IWADS || name[0] == '.' || name.find('.') == std::string::npos ||
                InTable(name.c_str()))
            {
                continue;
            }
            const bool known = std::any_of(seen.begin(), seen.end(), [&](const std::string &s) {
                return strcasecmp(s.c_str(), name.c_str()) == 0;
            });
            bool has_maps = false;
            if (known || !ReadIWADHeader(dir + "/" + name, &has_maps))
            {
                continue;
            }
            seen.push_back(name);
            found_paths[count] = dir + "/" + name;
            found_iwads[count++] = ExtraEntry(name.c_str(), has_maps);
        }
    }
    return count;
}

} // namespace

void L_BuildIWADDirList(void)
{
    if (!iwad_dirs_list.empty())
    {
        return;
    }
    iwad_dirs_list.emplace_back(".");
    iwad_dirs_list.emplace_back(D_VarkPrefDir());
    if (const char *env = std::getenv("VARKWADDIR"))
    {
        iwad_dirs_list.emplace_back(env);
    }
    if (const char *env = std::getenv("VARKWADPATH"))
    {
        AddPathList(env, "");
    }
    iwad_dirs_list.push_back(std::string(M_DataDir()) + "/games/vark");
    const char *data_dirs = std::getenv("XDG_DATA_DIRS");
    AddPathList(data_dirs != nullptr ? data_dirs : "/usr/local/share:/usr/share", "/games/vark");
}

int L_NumIWADDirs(void)
{
    return (int)iwad_dirs_list.size();
}

const char *L_IWADDir(int index)
{
    return iwad_dirs_list[(size_t)index].c_str();
}

void L_ResetIWADDirList(void)
{
    iwad_dirs_list.clear();
}

const char *L_ChosenIWADPath(void)
{
    if (iwadfile == nullptr || found_iwad_selected < 0)
    {
        return nullptr;
    }
    const std::string &path = found_paths[found_iwad_selected];
    return path.empty() ? iwadfile : path.c_str();
}

void IWADSelected(txt_widget_t *, void *)
{
    iwadfile = found_iwads[found_iwad_selected]->name;
}

txt_widget_t *IWADSelector(void)
{
    int count = 0;
    for (std::string &path : found_paths)
    {
        path.clear();
    }
    for (const iwad_entry_t &row : iwads)
    {
        std::string path = InstalledPath(row.name);
        if (!path.empty())
        {
            found_paths[count] = std::move(path);
            found_iwads[count++] = &row;
        }
    }
    count = FindOtherIWADs(count);
    found_iwads[count] = nullptr;

    if (count >= 2)
    {
        // The list keeps pointing at its texts while its dialog is open.
        auto **descriptions = static_cast<const char **>(std::calloc((size_t)count, sizeof(const char *)));
        for (int i = 0; i < count; i++)
        {
            descriptions[i] = found_iwads[i]->description;
        }
        if (found_iwad_selected < 0 || found_iwad_selected >= count)
        {
            found_iwad_selected = 0;
        }
        iwadfile = found_iwads[found_iwad_selected]->name;
        txt_dropdown_list_t *list = TXT_NewDropdownList(&found_iwad_selected, descriptions, count);
        TXT_ConnectSignal(list, "changed", IWADSelected, nullptr);
        return list;
    }

    if (count == 0)
    {
        found_iwads[0] = &fallback_iwads[0];
        found_iwads[1] = nullptr;
    }
    found_iwad_selected = 0;
    iwadfile = found_iwads[0]->name;
    return TXT_NewLabel(found_iwads[0]->description);
}
