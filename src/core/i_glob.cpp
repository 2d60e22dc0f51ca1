// Listing the files of one directory whose names match wildcard patterns.

#include "core/i_glob.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <strings.h>
#include <sys/stat.h>
#include <utility>
#include <vector>

#include "core/i_system.h"
#include "core/m_misc.h"

void FreeStringList(char **strings, int count)
{
    if (!strings)
    {
        return;
    }
    for (int i = 0; i < count; ++i)
    {
        free(strings[i]);
    }
    free(strings);
}

i_glob_t *I_StartMultiGlobInternal(const char *directory, int flags, const char *const *patterns,
                                   int num_patterns)
{
    struct stat st;
    if (!directory || stat(directory, &st) != 0 || !S_ISDIR(st.st_mode))
    {
        return nullptr;
    }

    auto *glob = static_cast<i_glob_t *>(calloc(1, sizeof(i_glob_t)));
    if (!glob)
    {
        return nullptr;
    }
    if (num_patterns < 0)
    {
        num_patterns = 0;
    }
    glob->patterns = static_cast<char **>(calloc(num_patterns ? num_patterns : 1, sizeof(char *)));
    if (!glob->patterns)
    {
        free(glob);
        return nullptr;
    }
    for (int i = 0; i < num_patterns; ++i)
    {
        glob->patterns[i] = M_StringDuplicate(patterns[i]);
    }
    glob->num_patterns = num_patterns;
    glob->flags = flags;
    glob->directory = M_StringDuplicate(directory);
    glob->next_index = -1;
    return glob;
}

void I_EndGlob(i_glob_t *glob)
{
    if (!glob)
    {
        return;
    }
    FreeStringList(glob->patterns, glob->num_patterns);
    FreeStringList(glob->paths, glob->num_paths);
    free(glob->directory);
    free(glob);
}

static char FoldCase(char c, int flags)
{
    if ((flags & GLOB_FLAG_NOCASE) && c >= 'A' && c <= 'Z')
    {
        return static_cast<char>(c - 'A' + 'a');
    }
    return c;
}

bool MatchesGlob(const char *name, const char *pattern, int flags)
{
    while (*pattern)
    {
        if (*pattern == '*')
        {
            // Try the rest of the pattern on every non-empty tail of the
            // name, longest first.
            for (const char *tail = name; *tail; ++tail)
            {
                if (MatchesGlob(tail, pattern + 1, flags))
                {
                    return true;
                }
            }
            return pattern[1] == '\0';
        }
        if (!*name)
        {
            return false;
        }
        if (*pattern != '?' && FoldCase(*name, flags) != FoldCase(*pattern, flags))
        {
            return false;
        }
        ++name;
        ++pattern;
    }
    return *name == '\0';
}

static int Compare(const char *a, const char *b, int flags)
{
    return (flags & GLOB_FLAG_NOCASE) ? strcasecmp(a, b) : strcmp(a, b);
}

// Quicksort with the last element as pivot.  The left part is sorted before
// the right one in the classic form; both parts are disjoint, so handling
// them from an explicit stack gives the same arrangement without deep
// recursion on already-sorted listings.
// The classic quicksort below is quadratic on sorted or reversed listings.
// Where no two names compare equal, every correct sort leaves the same
// arrangement, so a sort of n log n does the work; only names that differ
// in case alone need the classic arrangement.
static bool SortWithoutTies(char **names, int count, int flags)
{
    std::vector<char *> sorted(names, names + count);
    std::sort(sorted.begin(), sorted.end(),
              [flags](const char *a, const char *b) { return Compare(a, b, flags) < 0; });
    for (int i = 1; i < count; ++i)
    {
        if (Compare(sorted[i - 1], sorted[i], flags) == 0)
        {
            return false;
        }
    }
    std::copy(sorted.begin(), sorted.end(), names);
    return true;
}

void SortFilenames(char **names, int count, int flags)
{
    if (count > 1 && SortWithoutTies(names, count, flags))
    {
        return;
    }

    std::vector<std::pair<int, int>> pending; // (first index, element count)
    pending.emplace_back(0, count);

    while (!pending.empty())
    {
        auto [first, n] = pending.back();
        pending.pop_back();

        while (n > 1)
        {
            char **a = names + first;
            char *pivot = a[n - 1];
            int front = 0;
            for (int j = 0; j < n - 1; ++j)
            {
                if (Compare(a[j], pivot, flags) < 0)
                {
                    std::swap(a[j], a[front]);
                    ++front;
                }
            }
            std::swap(a[front], a[n - 1]);

            pending.emplace_back(first, front);
            first += front + 1;
            n -= front + 1;
        }
    }
}

static void Callback(i_glob_t *glob, const char *directory, const char *name)
{
    size_t dirlen = strlen(directory);
    char *path = (dirlen > 0 && directory[dirlen - 1] == '/') ? M_StringJoin(directory, name)
                                                              : M_StringJoin(directory, "/", name);

    struct stat st;
    if (stat(path, &st) == 0 && S_ISDIR(st.st_mode))
    {
        free(path);
        return;
    }

    for (int i = 0; i < glob->num_patterns; ++i)
    {
        if (MatchesGlob(name, glob->patterns[i], glob->flags))
        {
            // Doubling: growing by one entry would move the whole list each
            // time, quadratic in the size of the folder.
            if (glob->num_paths >= glob->paths_capacity)
            {
                glob->paths_capacity = glob->paths_capacity ? glob->paths_capacity * 2 : 64;
                glob->paths = static_cast<char **>(
                    I_Realloc(glob->paths, static_cast<size_t>(glob->paths_capacity) * sizeof(char *)));
            }
            glob->paths[glob->num_paths++] = path;
            return;
        }
    }
    free(path);
}

static void ReadAllFilenames(i_glob_t *glob)
{
    glob->paths = nullptr;
    glob->num_paths = 0;
    glob->paths_capacity = 0;
    glob->next_index = 0;

    DIR *dir = opendir(glob->directory);
    if (!dir)
    {
        I_Error("Failed to enumerate directory %s", glob->directory);
    }

    for (;;)
    {
        errno = 0;
        const struct dirent *entry = readdir(dir);
        if (!entry)
        {
            if (errno != 0)
            {
                closedir(dir);
                I_Error("Failed to enumerate directory %s", glob->directory);
            }
            break;
        }
        if (strcmp(entry->d_name, ".") == 0 || strcmp(entry->d_name, "..") == 0)
        {
            continue;
        }
        Callback(glob, glob->directory, entry->d_name);
    }
    closedir(dir);

    if (glob->flags & GLOB_FLAG_SORTED)
    {
        SortFilenames(glob->paths, glob->num_paths, glob->flags);
    }
}

const char *I_NextGlob(i_glob_t *glob)
{
    if (!glob)
    {
        return nullptr;
    }
    if (glob->next_index < 0)
    {
        ReadAllFilenames(glob);
    }
    if (glob->next_index >= glob->num_paths)
    {
        return nullptr;
    }
    return glob->paths[glob->next_index++];
}
