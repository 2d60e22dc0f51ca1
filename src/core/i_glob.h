// Listing the files of one directory whose names match wildcard patterns
// ("*" any run of characters, "?" one character).  The listing is read at
// the first I_NextGlob, then handed out one full path at a time.
// Sub-directories are never listed.
#pragma once

enum
{
    GLOB_FLAG_NOCASE = 1, // match and sort without regard to ASCII case
    GLOB_FLAG_SORTED = 2, // hand the paths out sorted
};

typedef struct
{
    char **patterns;
    int num_patterns;
    int flags;
    char *directory;
    char **paths;
    int num_paths;
    int paths_capacity; // room in paths
    int next_index; // -1 until the directory has been read
} i_glob_t;

// A new glob, or null when directory does not exist or is not a directory.
i_glob_t *I_StartMultiGlobInternal(const char *directory, int flags, const char *const *patterns,
                                   int num_patterns);

// I_StartMultiGlob(dir, flags, "*.wad", "*.zip", "*.pk3").
template <typename... S>
inline i_glob_t *I_StartMultiGlob(const char *directory, int flags, S... patterns)
{
    const char *list[] = {patterns...};
    return I_StartMultiGlobInternal(directory, flags, list, sizeof...(patterns));
}

inline i_glob_t *I_StartGlob(const char *directory, const char *pattern, int flags)
{
    return I_StartMultiGlobInternal(directory, flags, &pattern, 1);
}

// The next full path (owned by the glob), or null at the end or for a null
// glob.  Fatal "Failed to enumerate directory %s" when it cannot be listed.
const char *I_NextGlob(i_glob_t *glob);

// Frees the glob and its strings (null is ignored).
void I_EndGlob(i_glob_t *glob);

// Frees count strings of an array, then the array.
void FreeStringList(char **strings, int count);

// Sorts in place, by strcasecmp with GLOB_FLAG_NOCASE, else by strcmp.
void SortFilenames(char **names, int count, int flags);

// Whether the whole name matches the pattern.
bool MatchesGlob(const char *name, const char *pattern, int flags);
