/*
 * Writes a ZIP archive through libzip from entries held in memory. Entries are only queued in the
 * loop; the file is produced by the final zip_close. A libzip error is recorded as a test failure
 * and then thrown, so a returned path means the archive was written.
 */
#include "support/zip_builder.h"

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <stdexcept>
#include <zip.h>

#include <gtest/gtest.h>

namespace kvtest
{

std::string WriteZip(const std::string &path, const std::vector<ZipEntry> &entries, bool store)
{
    std::filesystem::path parent = std::filesystem::path(path).parent_path();
    if (!parent.empty())
    {
        std::filesystem::create_directories(parent);
    }

    int error = 0;
    zip_t *archive = zip_open(path.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &error);
    if (!archive)
    {
        ADD_FAILURE() << "cannot create " << path << " (libzip error " << error << ")";
        throw std::runtime_error("WriteZip");
    }

    // The message is read before zip_discard, which frees the archive that owns it. Since this
    // throws, code after a call to it does not run.
    auto fail = [&](const std::string &what) {
        ADD_FAILURE() << what << " in " << path << ": " << zip_strerror(archive);
        zip_discard(archive);
        throw std::runtime_error("WriteZip");
    };

    for (const ZipEntry &entry : entries)
    {
        if (!entry.name.empty() && entry.name.back() == '/')
        {
            if (zip_dir_add(archive, entry.name.c_str(), ZIP_FL_ENC_UTF_8) < 0)
            {
                fail("cannot add folder " + entry.name);
            }
            continue;
        }
        // libzip reads the data when the archive is written, and frees this
        // copy then.
        void *copy = nullptr;
        if (!entry.data.empty())
        {
            // malloc is required because libzip releases the buffer with free().
            copy = malloc(entry.data.size());
            memcpy(copy, entry.data.data(), entry.data.size());
        }
        zip_source_t *source = zip_source_buffer(archive, copy, entry.data.size(), 1);
        if (!source)
        {
            // Without a source nothing has taken over the copy, so it is freed here.
            free(copy);
            fail("cannot create a source");
        }
        zip_int64_t index = zip_file_add(archive, entry.name.c_str(), source,
                                         ZIP_FL_ENC_UTF_8 | ZIP_FL_OVERWRITE);
        if (index < 0)
        {
            // A source belongs to the archive only once zip_file_add succeeds; freeing it also
            // frees the copy.
            zip_source_free(source);
            fail("cannot add " + entry.name);
        }
        if (store && zip_set_file_compression(archive, (zip_uint64_t)index, ZIP_CM_STORE, 0) < 0)
        {
            fail("cannot store " + entry.name);
        }
    }

    // A failed close leaves the archive open, so fail may still discard it.
    if (zip_close(archive) < 0)
    {
        fail("cannot write");
    }
    return path;
}

} // namespace kvtest
