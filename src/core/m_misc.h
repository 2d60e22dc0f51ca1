// Strings, paths and files, the user's data directory and the emulated DOS
// memory contents.  Every function that returns a new string returns a
// malloc block that the caller frees; none returns null for lack of memory
// (that is fatal).
#pragma once

#include <cstdio>

#include <cstddef>
#include <cstdint>

#include "core/kv_types.h"

char *M_StringDuplicate(const char *text);

// Concatenates count strings; a null element is fatal.
char *M_StringJoinInternal(const char *const *list, size_t count);

// M_StringJoin("a", b, "c") == M_StringJoinInternal({"a", b, "c"}, 3).
template <typename... S>
inline char *M_StringJoin(S... strings)
{
    const char *list[] = {strings...};
    return M_StringJoinInternal(list, sizeof...(strings));
}

// A new string with every occurrence of pattern (compared without regard to
// case) replaced.  With whole_words, only occurrences bounded by white space,
// punctuation or the ends of the text are replaced.  pattern is not empty.
char *M_StringReplaceEx(const char *text, const char *pattern, const char *replacement, bool whole_words);

// snprintf that always terminates: returns the length written, or size - 1
// when the text was cut or could not be formatted; with size 0 it writes
// nothing and returns 0.
int M_snprintf(char *buffer, size_t size, const char *format, ...) PRINTF_ATTR(3, 4);

// A pointer into path just after its last '/', or path itself.
const char *M_BaseName(const char *path);
char *M_BaseName(char *path);

// A new string holding path up to its last '/' (excluded), or ".".
char *M_DirName(const char *path);

// A copy of path, with extension (dot included) appended when the file name
// has no '.' of its own.
char *AddDefaultExtension(const char *path, const char *extension);

// A new string with the form of path (file name as given, lower case, upper
// case, upper case with lower-case extension, capitalised) under which a
// file that is not a directory exists, or null.
char *M_FileCaseExists(const char *path);

// Opens a file for reading ("rb") only when it is a regular file, without
// ever blocking: a FIFO, a device or a socket is not opened for reading
// (open() on a FIFO waits for a writer for ever).  Null when the file is
// missing, unreadable or not regular; *not_regular (may be null) tells the
// last case apart so the caller can name it.
FILE *M_OpenRegularFile(const char *path, bool *not_regular);

// Size of the file in bytes; fatal when it cannot be queried.
int64_t M_FileLength(const char *path);

// Reads the whole file into a new TAG_STATIC zone block without owner,
// stores it in *buffer (null for an empty file) and returns the length.
// Fatal "Couldn't read file %s" when the file cannot be read completely.
// A quit signalled is answered between the pieces it reads (I_QuitStep).
int M_ReadFile(const char *path, byte **buffer);

// The user's data directory ($XDG_DATA_HOME, else home + "/.local/share"),
// computed once.
const char *M_DataDir(void);

// Stores the little-endian 16-bit (size 2) or 32-bit (size 4) value of the
// emulated DOS memory at offset; the dump is chosen by "-setmem" at the
// first call.  Bytes beyond the dump read as 0; other sizes store nothing.
void I_GetMemoryValue(unsigned int offset, void *value, int size);
