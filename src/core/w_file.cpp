// Lump source for the file system: WAD files, any other single file (one
// lump) and folders (one lump per file).
//
// WAD files and single files stay open for the whole run.  Files of a
// folder are opened only while a lump is read, so that a folder may hold
// more files than the process may have open at once.

#include "core/w_file.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sys/stat.h>

#include "core/i_glob.h"
#include "core/i_system.h"
#include "core/m_array.h"
#include "core/m_misc.h"
#include "core/w_internal.h"

// The source of a lump of this module.
typedef struct
{
    char *path;
    FILE *stream; // null for files of a folder: opened for each read
} w_file_t;

// Files kept open for the run (WAD files and single files).
static w_file_t **descriptors = nullptr;
// Files found in folders.
static w_file_t **folder_files = nullptr;
// Copies of the paths of folders opened as containers.
static char **folder_sources = nullptr;

static w_file_t *NewFileRecord(const char *path, FILE *stream)
{
    w_file_t *record = static_cast<w_file_t *>(calloc(1, sizeof(w_file_t)));
    if (!record)
    {
        I_ErrorRefusedInternal("W_FILE_Open", "Failed to allocate a file record for %s", path);
    }
    record->path = M_StringDuplicate(path);
    record->stream = stream;
    return record;
}

// Why a read came short: the system's error, or the end of the file.
static const char *ReadErrorText(FILE *stream)
{
    return ferror(stream) ? strerror(errno) : "unexpected end of file";
}

// Reads the header and directory of a WAD file and appends its lumps.
// Returns 2 when added; 0 (the file closed, nothing added) when the file
// is not a usable WAD file.
static int OpenWad(const char *path, FILE *stream, int64_t file_size, int source_priority)
{
    byte header[12];
    if (fread(header, 1, sizeof(header), stream) != sizeof(header))
    {
        I_Printf(PRINT_WARNING, "Error reading header from %s (%s)", path, ReadErrorText(stream));
        fclose(stream);
        return 0;
    }
    if (memcmp(header, "IWAD", 4) != 0 && memcmp(header, "PWAD", 4) != 0)
    {
        fclose(stream);
        return 0;
    }

    int32_t count = W_ReadLE32(header + 4);
    int32_t offset = W_ReadLE32(header + 8);
    if (count == 0)
    {
        I_Printf(PRINT_WARNING, "Wad file %s is empty", path);
        fclose(stream);
        return 0;
    }
    if (count < 0)
    {
        I_Printf(PRINT_WARNING, "Error reading lump directory from %s (%s)", path,
                 "negative number of lumps");
        fclose(stream);
        return 0;
    }
    if (offset < 0)
    {
        I_Printf(PRINT_WARNING, "Error seeking offset from %s (%s)", path,
                 "negative directory offset");
        fclose(stream);
        return 0;
    }
    // A directory that cannot lie inside the file is a short read; it is
    // refused before anything is allocated for it.
    int64_t table_size = (int64_t)count * 16;
    if ((int64_t)offset + table_size > file_size)
    {
        I_Printf(PRINT_WARNING, "Error reading lump directory from %s (%s)", path,
                 "unexpected end of file");
        fclose(stream);
        return 0;
    }

    byte *table = static_cast<byte *>(malloc((size_t)table_size));
    if (!table)
    {
        I_ErrorRefusedInternal("W_FILE_Open", "Failed to allocate file table from %s", path);
    }
    if (fseek(stream, offset, SEEK_SET) != 0)
    {
        I_Printf(PRINT_WARNING, "Error seeking offset from %s (%s)", path, strerror(errno));
        fclose(stream);
        free(table);
        return 0;
    }
    if (fread(table, 16, (size_t)count, stream) != (size_t)count)
    {
        I_Printf(PRINT_WARNING, "Error reading lump directory from %s (%s)", path,
                 ReadErrorText(stream));
        fclose(stream);
        free(table);
        return 0;
    }

    // A negative position or size cannot name data in the file; such a
    // directory is damaged and the whole file is refused before anything
    // is added.
    for (int32_t i = 0; i < count; ++i)
    {
        const byte *record = table + (size_t)i * 16;
        if (W_ReadLE32(record) < 0 || W_ReadLE32(record + 4) < 0)
        {
            I_Printf(PRINT_WARNING, "Error reading lump %d from %s", i, path);
            fclose(stream);
            free(table);
            return 0;
        }
    }

    w_file_t *file = NewFileRecord(path, stream);
    array_push(descriptors, file);
    const char *wad_file = W_AppendWadFile(M_BaseName(path));

    for (int32_t i = 0; i < count; ++i)
    {
        lumpinfo_t entry;
        W_ReadWadDirEntry(table + (size_t)i * 16, &entry);
        entry.module = &w_file_module;
        entry.handle.source = file;
        entry.handle.priority = source_priority;
        entry.wad_file = wad_file;
        entry.file_number = numfiles - 1;
        W_AppendLump(&entry);
    }

    free(table);
    return 2;
}

// Adds a whole file as one lump named after it, of the file being added.
static void AppendFileLump(w_file_t *file, const char *path, off_t size, int priority)
{
    lumpinfo_t entry = {};
    W_ExtractFileBase(path, entry.name);
    entry.size = (int32_t)size;
    entry.module = &w_file_module;
    entry.handle = {file, 0, priority};
    entry.file_number = numfiles - 1;
    W_AppendLump(&entry);
}

int W_FILE_Open(const char *path, w_handle_t *handle)
{
    struct stat st;
    if (stat(path, &st) == 0 && S_ISDIR(st.st_mode))
    {
        char *copy = M_StringDuplicate(path);
        array_push(folder_sources, copy);
        handle->source = copy;
        return 1;
    }

    bool not_regular = false;
    FILE *stream = M_OpenRegularFile(path, &not_regular);
    if (!stream)
    {
        if (not_regular)
        {
            I_Printf(PRINT_WARNING, "%s is neither a regular file nor a folder: not added", path);
        }
        return 0;
    }

    if (fstat(fileno(stream), &st) != 0)
    {
        I_ErrorInternal("M_FileLength", "SDL_GetPathInfo: %s", strerror(errno));
    }

    I_Printf(PRINT_INFO, " adding %s", path);
    numfiles++;

    static const char *const wad_extension[] = {".wad"};
    if (W_HasExtension(path, wad_extension, 1))
    {
        return OpenWad(path, stream, (int64_t)st.st_size, handle->priority);
    }

    if ((int64_t)st.st_size > W_MAX_LUMP_SIZE)
    {
        I_Printf(PRINT_WARNING, "File %s is too large to be a lump", path);
        fclose(stream);
        return 0;
    }

    w_file_t *file = NewFileRecord(path, stream);
    array_push(descriptors, file);
    AppendFileLump(file, path, st.st_size, handle->priority);
    return 2;
}

int W_FILE_AddDir(w_handle_t handle, const char *folder, const char *start_marker,
                  const char *end_marker)
{
    int old = numlumps;
    const char *source = static_cast<const char *>(handle.source);

    char *path = folder[0] == '.' ? M_StringDuplicate(source) : M_StringJoin(source, "/", folder);
    i_glob_t *glob = I_StartGlob(path, "*.*", GLOB_FLAG_NOCASE | GLOB_FLAG_SORTED);
    free(path);
    if (!glob)
    {
        return 0;
    }

    const char *filename;
    while ((filename = I_NextGlob(glob)) != nullptr)
    {
        if (W_HasExtension(filename, w_skipped_extensions, (int)arrlen(w_skipped_extensions)))
        {
            continue;
        }

        // Only regular files are lumps: opening a FIFO or a device could
        // block or never end.
        struct stat st;
        if (stat(filename, &st) != 0)
        {
            I_ErrorInternal("W_FILE_AddDir", "Error opening %s", filename);
        }
        if (!S_ISREG(st.st_mode))
        {
            continue;
        }
        if ((int64_t)st.st_size > W_MAX_LUMP_SIZE)
        {
            I_Printf(PRINT_WARNING, "File %s is too large to be a lump", filename);
            continue;
        }

        // The file must be readable now; it is opened again on every read.
        FILE *stream = M_OpenRegularFile(filename, nullptr);
        if (!stream)
        {
            I_ErrorInternal("W_FILE_AddDir", "Error opening %s", filename);
        }
        fclose(stream);

        if (numlumps == old && start_marker)
        {
            W_AddMarker(start_marker);
        }

        I_Printf(PRINT_INFO, " adding %s", filename);
        numfiles++;

        w_file_t *file = NewFileRecord(filename, nullptr);
        array_push(folder_files, file);
        AppendFileLump(file, filename, st.st_size, handle.priority);
    }
    I_EndGlob(glob);

    if (numlumps > old && end_marker)
    {
        W_AddMarker(end_marker);
    }
    return 1;
}

void W_FILE_Read(w_handle_t handle, void *buffer, int size)
{
    w_file_t *file = static_cast<w_file_t *>(handle.source);
    FILE *stream = file->stream;
    if (!stream)
    {
        stream = M_OpenRegularFile(file->path, nullptr);
        if (!stream)
        {
            I_ErrorInternal("W_FILE_Read", "Error opening %s", file->path);
        }
    }

    size_t count = 0;
    if (fseek(stream, handle.position, SEEK_SET) == 0)
    {
        count = fread(buffer, 1, (size_t)size, stream);
    }
    if (!file->stream)
    {
        fclose(stream);
    }
    if (count < (size_t)size)
    {
        I_ErrorInternal("W_FILE_Read", "only read %d of %d", (int)count, size);
    }
}

void W_FILE_Close(void)
{
    for (int i = 0; i < array_size(descriptors); ++i)
    {
        if (descriptors[i]->stream)
        {
            fclose(descriptors[i]->stream);
            descriptors[i]->stream = nullptr;
        }
    }
}

void W_FILE_Reset(void)
{
    W_FILE_Close();
    for (int i = 0; i < array_size(descriptors); ++i)
    {
        free(descriptors[i]->path);
        free(descriptors[i]);
    }
    array_free(descriptors);
    for (int i = 0; i < array_size(folder_files); ++i)
    {
        free(folder_files[i]->path);
        free(folder_files[i]);
    }
    array_free(folder_files);
    for (int i = 0; i < array_size(folder_sources); ++i)
    {
        free(folder_sources[i]);
    }
    array_free(folder_sources);
}
