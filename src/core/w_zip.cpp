// Lump source for ZIP/PK3 archives.  An archive is always a container: it
// is registered when opened, and the directory then adds its folders one by
// one.  A WAD file at an archive's root is read into memory and its lumps
// are merged into the directory.

#include "core/w_zip.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>
#include <strings.h>
#include <sys/stat.h>
#include <zip.h>

#include "core/i_system.h"
#include "core/m_array.h"
#include "core/m_misc.h"
#include "core/w_internal.h"

// One entry of an archive's sorted entry list.
typedef struct
{
    int index;         // index in the archive's central directory
    char *name;        // full path inside the archive, as stored
    uint64_t size;     // uncompressed size
    bool is_directory;
} zip_entry_t;

// One open archive.  Its address never changes: every lump handle of the
// archive points at it.
typedef struct
{
    zip_t *archive;
    zip_entry_t *entries; // growable array, sorted by name
    char *path;
} archive_record_t;

static archive_record_t **archives = nullptr;
// WAD files read into memory from archive roots; their lumps point into
// them for the rest of the run.
static byte **wads_in_memory = nullptr;

static bool compare_records(const zip_entry_t &a, const zip_entry_t &b)
{
    return strcasecmp(a.name, b.name) < 0;
}

// Reads a whole entry.  The entry is read to its end, which makes the
// library check its CRC.
static bool ExtractToMem(zip_t *archive, int index, void *buffer, uint64_t size)
{
    zip_file_t *file = zip_fopen_index(archive, (zip_uint64_t)index, 0);
    if (!file)
    {
        return false;
    }
    uint64_t done = 0;
    bool ok = true;
    while (done < size)
    {
        zip_int64_t n = zip_fread(file, static_cast<byte *>(buffer) + done, size - done);
        if (n <= 0)
        {
            ok = false;
            break;
        }
        done += (uint64_t)n;
    }
    if (ok)
    {
        byte extra;
        ok = zip_fread(file, &extra, 1) == 0;
    }
    zip_fclose(file);
    return ok;
}

// Whether an entry's claimed size can come out of its compressed data: a
// stored entry holds exactly its bytes, and deflate never expands more than
// 1032 to 1.  An archive of a few kilobytes claiming gigabytes would
// otherwise make the reader allocate them before the data runs out.
static bool EntrySizeIsPlausible(const zip_stat_t &zs, uint64_t archive_size)
{
    if (!(zs.valid & ZIP_STAT_COMP_SIZE))
    {
        return true;
    }
    if (zs.comp_size > archive_size)
    {
        return false;
    }
    if (!(zs.valid & ZIP_STAT_COMP_METHOD))
    {
        return true;
    }
    switch (zs.comp_method)
    {
    case ZIP_CM_STORE:
        return zs.size <= zs.comp_size;
    case ZIP_CM_DEFLATE:
    case ZIP_CM_DEFLATE64:
        return zs.size / 1032 <= zs.comp_size;
    default:
        return true;
    }
}

int W_ZIP_Open(const char *path, w_handle_t *handle)
{
    // Only a non-empty regular file can be an archive (an empty file would
    // otherwise open as an empty archive, and a folder or a device must be
    // left to the file module).
    struct stat st;
    if (stat(path, &st) != 0 || !S_ISREG(st.st_mode) || st.st_size == 0)
    {
        return 0;
    }

    int error = 0;
    zip_t *archive = zip_open(path, ZIP_RDONLY, &error);
    if (!archive)
    {
        // Only a file named as an archive is expected to be one; the file
        // module adds anything else as a lump of its own.
        static const char *const archive_extensions[] = {".zip", ".pk3"};
        if (W_HasExtension(path, archive_extensions, 2))
        {
            zip_error_t reason;
            zip_error_init_with_code(&reason, error);
            I_Printf(PRINT_WARNING, "%s is not a readable archive (%s)", path,
                     zip_error_strerror(&reason));
            zip_error_fini(&reason);
        }
        return 0;
    }

    zip_int64_t count = zip_get_num_entries(archive, 0);
    zip_entry_t *entries = nullptr;
    for (zip_int64_t i = 0; i < count && i <= INT32_MAX; ++i)
    {
        zip_stat_t zs;
        zip_stat_init(&zs);
        if (zip_stat_index(archive, (zip_uint64_t)i, ZIP_FL_ENC_RAW, &zs) != 0
            || !(zs.valid & ZIP_STAT_NAME) || !(zs.valid & ZIP_STAT_SIZE))
        {
            continue;
        }
        if (!EntrySizeIsPlausible(zs, (uint64_t)st.st_size))
        {
            I_Printf(PRINT_WARNING, "%s: entry %s claims %llu bytes, more than its data can hold; skipped",
                     path, zs.name, (unsigned long long)zs.size);
            continue;
        }
        zip_entry_t entry = {};
        entry.index = (int)i;
        entry.name = M_StringDuplicate(zs.name);
        entry.size = zs.size;

        size_t length = strlen(zs.name);
        zip_uint8_t opsys;
        zip_uint32_t attributes = 0;
        bool dos_directory =
            zip_file_get_external_attributes(archive, (zip_uint64_t)i, 0, &opsys, &attributes) == 0
            && (attributes & 0x10);
        entry.is_directory = (length > 0 && zs.name[length - 1] == '/') || dos_directory;
        array_push(entries, entry);
    }
    // Entries whose names differ only in case may come in either order.
    std::stable_sort(entries, array_end(entries), compare_records);

    I_Printf(PRINT_INFO, " adding %s", path);
    numfiles++;

    archive_record_t *record = static_cast<archive_record_t *>(calloc(1, sizeof(archive_record_t)));
    if (!record)
    {
        I_ErrorRefusedInternal("W_ZIP_Open", "Failed to allocate an archive record for %s", path);
    }
    record->archive = archive;
    record->entries = entries;
    record->path = M_StringDuplicate(path);
    array_push(archives, record);

    handle->source = record;
    handle->position = 0;
    return 1;
}

// Merges the lumps of a WAD file at the archive's root.
static void AddWadInMem(archive_record_t *record, const zip_entry_t *entry, int source_priority)
{
    const char *base_name = M_BaseName(entry->name);
    I_Printf(PRINT_INFO, " - adding %s", base_name);

    // Lump positions and sizes are signed 32-bit numbers.
    if (entry->size > (uint64_t)W_MAX_LUMP_SIZE)
    {
        I_ErrorInternal("AddWadInMem", "Wad file %s is too large", base_name);
    }
    size_t length = (size_t)entry->size;
    byte *buffer = static_cast<byte *>(malloc(length > 0 ? length : 1));
    // Owned by the list from here on, so that closing the archives frees it
    // whichever way this ends (a fatal error included).
    if (buffer)
    {
        array_push(wads_in_memory, buffer);
    }
    if (!buffer || !ExtractToMem(record->archive, entry->index, buffer, length))
    {
        I_ErrorInternal("AddWadInMem", "mz_zip_reader_extract_to_mem failed");
    }

    if (length < 12)
    {
        I_ErrorInternal("AddWadInMem", "Error reading header from %s", base_name);
    }
    if (memcmp(buffer, "IWAD", 4) != 0 && memcmp(buffer, "PWAD", 4) != 0)
    {
        I_ErrorInternal("AddWadInMem", "Wad file %s doesn't have IWAD or PWAD id", base_name);
    }

    int32_t count = W_ReadLE32(buffer + 4);
    int32_t offset = W_ReadLE32(buffer + 8);
    if (count == 0)
    {
        I_Printf(PRINT_WARNING, "Wad file %s is empty", base_name);
        return;
    }
    // A negative count or offset is a damaged header, like a directory that
    // does not fit in the file.
    int64_t directory_end = (int64_t)count * 16 + offset;
    if (count < 0 || offset < 0 || directory_end > (int64_t)length)
    {
        I_Printf(PRINT_WARNING, "Error seeking offset from %s", base_name);
        return;
    }

    // Every lump must lie inside the buffer before any is added.
    for (int32_t j = 0; j < count; ++j)
    {
        const byte *dir = buffer + offset + (size_t)j * 16;
        int64_t position = W_ReadLE32(dir);
        int64_t size = W_ReadLE32(dir + 4);
        if (position < 0 || size < 0 || position + size > (int64_t)length)
        {
            I_ErrorInternal("AddWadInMem", "Error reading lump %d from %s", j, base_name);
        }
    }

    const char *wad_file = W_AppendWadFile(base_name);

    for (int32_t j = 0; j < count; ++j)
    {
        lumpinfo_t lump;
        W_ReadWadDirEntry(buffer + offset + (size_t)j * 16, &lump);
        lump.data = buffer + lump.handle.position;
        lump.module = nullptr;
        lump.handle = {record, 0, source_priority};
        lump.wad_file = wad_file;
        lump.file_number = numfiles - 1;
        W_AppendLump(&lump);
    }
}

int W_ZIP_AddDir(w_handle_t handle, const char *folder, const char *start_marker,
                 const char *end_marker)
{
    archive_record_t *record = static_cast<archive_record_t *>(handle.source);
    // Kept in static storage: a fatal error while a WAD inside is added
    // (the fuzz harness comes back from it) leaves nothing unowned.
    static std::string wanted_name;
    wanted_name = folder;
    std::replace(wanted_name.begin(), wanted_name.end(), '\\', '/');
    const char *wanted = wanted_name.c_str();
    int old = numlumps;

    for (int i = 0; i < array_size(record->entries); ++i)
    {
        const zip_entry_t *entry = &record->entries[i];
        if (entry->is_directory)
        {
            continue;
        }

        // Only entries directly in the folder: the text before the last
        // "/", or "." at the root.
        const char *slash = strrchr(entry->name, '/');
        bool in_folder;
        if (!slash)
        {
            in_folder = !strcasecmp(wanted, ".");
        }
        else
        {
            size_t length = (size_t)(slash - entry->name);
            in_folder = strlen(wanted) == length && !strncasecmp(entry->name, wanted, length);
        }
        if (!in_folder)
        {
            continue;
        }

        static const char *const wad_extension[] = {".wad"};
        if (folder[0] == '.' && W_HasExtension(entry->name, wad_extension, 1))
        {
            AddWadInMem(record, entry, handle.priority);
            continue;
        }
        if (W_HasExtension(entry->name, w_skipped_extensions, (int)arrlen(w_skipped_extensions)))
        {
            continue;
        }

        // A lump's size is a signed 32-bit number.
        if (entry->size > (uint64_t)W_MAX_LUMP_SIZE)
        {
            I_Printf(PRINT_WARNING, "Skipping %s in %s: too large to be a lump", entry->name,
                     record->path);
            continue;
        }

        if (numlumps == old && start_marker)
        {
            W_AddMarker(start_marker);
        }

        lumpinfo_t lump = {};
        W_ExtractFileBase(entry->name, lump.name);
        lump.size = (int32_t)entry->size;
        lump.module = &w_zip_module;
        lump.handle = {record, entry->index, handle.priority};
        lump.file_number = numfiles - 1;
        W_AppendLump(&lump);
    }

    if (numlumps > old && end_marker)
    {
        W_AddMarker(end_marker);
    }
    return 1;
}

void W_ZIP_Read(w_handle_t handle, void *buffer, int size)
{
    archive_record_t *record = static_cast<archive_record_t *>(handle.source);
    if (size < 0 || !record->archive
        || !ExtractToMem(record->archive, handle.position, buffer, (uint64_t)size))
    {
        I_ErrorInternal("W_ZIP_Read", "mz_zip_reader_extract_to_mem failed");
    }
}

void W_ZIP_Close(void)
{
    for (int i = 0; i < array_size(archives); ++i)
    {
        if (archives[i]->archive)
        {
            zip_discard(archives[i]->archive);
            archives[i]->archive = nullptr;
        }
    }
}

void W_ZIP_Reset(void)
{
    W_ZIP_Close();
    for (int i = 0; i < array_size(archives); ++i)
    {
        archive_record_t *record = archives[i];
        for (int j = 0; j < array_size(record->entries); ++j)
        {
            free(record->entries[j].name);
        }
        array_free(record->entries);
        free(record->path);
        free(record);
    }
    array_free(archives);
    for (int i = 0; i < array_size(wads_in_memory); ++i)
    {
        free(wads_in_memory[i]);
    }
    array_free(wads_in_memory);
}
