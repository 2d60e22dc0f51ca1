// Build-time maker of the resource package kestro-vark.pk3.  Some lumps of
// the package are computed rather than kept in the source tree; this host
// program writes them into a folder of the build tree, then zips the files
// of both trees into the package.  The package is byte-identical from build
// to build: entries in sorted path order, one fixed time stamp, fixed
// attributes and compression.
//
//   kv_resgen <tree files folder> <generated folder> <package path>
//
// To add a computed lump, add a row to generated_lumps below (the HUD's
// pictures drawn in code have their own table in kv_hudpics.cpp).

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include <zip.h>

#include "kv_hudpics.h"

namespace fs = std::filesystem;

namespace
{

typedef std::vector<uint8_t> (*lump_maker_t)(void);

// A translation table mapping every palette index to itself.  The colour
// ranges are computed from the palette at start-up; the package's range
// lumps only have to exist.
std::vector<uint8_t> IdentityTable(void)
{
    std::vector<uint8_t> table(256);
    for (int i = 0; i < 256; i++)
    {
        table[i] = (uint8_t)i;
    }
    return table;
}

struct generated_lump_t
{
    const char *path; // inside the package
    lump_maker_t make;
};

const generated_lump_t generated_lumps[] = {
    {"all-all/crbrick.lmp", IdentityTable},  {"all-all/crtan.lmp", IdentityTable},
    {"all-all/crgray.lmp", IdentityTable},   {"all-all/crgreen.lmp", IdentityTable},
    {"all-all/crbrown.lmp", IdentityTable},  {"all-all/crgold.lmp", IdentityTable},
    {"all-all/crred.lmp", IdentityTable},    {"all-all/crblue.lmp", IdentityTable},
    {"all-all/crorange.lmp", IdentityTable}, {"all-all/cryellow.lmp", IdentityTable},
    {"all-all/crblue2.lmp", IdentityTable},  {"all-all/crblack.lmp", IdentityTable},
    {"all-all/crpurple.lmp", IdentityTable}, {"all-all/crwhite.lmp", IdentityTable},
};

// 2000-01-01 00:00:00 UTC.
constexpr time_t package_time = 946684800;

[[noreturn]] void Fail(const std::string &message)
{
    std::fprintf(stderr, "kv_resgen: %s\n", message.c_str());
    std::exit(1);
}

std::vector<uint8_t> ReadWhole(const fs::path &path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
    {
        Fail("cannot read " + path.string());
    }
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

// Writes through a temporary file renamed over the target.
void WriteWhole(const fs::path &path, const std::vector<uint8_t> &data)
{
    fs::create_directories(path.parent_path());
    const fs::path temp = path.string() + ".tmp";
    {
        std::ofstream out(temp, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char *>(data.data()), (std::streamsize)data.size());
        if (!out)
        {
            Fail("cannot write " + temp.string());
        }
    }
    fs::rename(temp, path);
}

// Every regular file below root, by path relative to it ('/' separators).
void Collect(const fs::path &root, std::map<std::string, fs::path> &files, const char *tree)
{
    if (!fs::is_directory(root))
    {
        return;
    }
    for (const fs::directory_entry &entry : fs::recursive_directory_iterator(root))
    {
        if (!entry.is_regular_file())
        {
            continue;
        }
        const std::string relative = fs::relative(entry.path(), root).generic_string();
        if (!files.emplace(relative, entry.path()).second)
        {
            Fail(relative + " is both a kept and a generated file (" + tree + ")");
        }
    }
}

void WritePackage(const fs::path &output, const std::map<std::string, fs::path> &files)
{
    fs::create_directories(output.parent_path());
    std::error_code ec;
    fs::remove(output, ec);
    int error = 0;
    zip_t *zip = zip_open(output.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &error);
    if (zip == nullptr)
    {
        Fail("cannot create " + output.string());
    }
    // The buffers live until zip_close writes them.
    std::vector<std::vector<uint8_t>> contents;
    contents.reserve(files.size());
    for (const auto &[name, path] : files)
    {
        contents.push_back(ReadWhole(path));
        const std::vector<uint8_t> &data = contents.back();
        zip_source_t *source = zip_source_buffer(zip, data.empty() ? nullptr : data.data(), data.size(), 0);
        if (source == nullptr)
        {
            Fail("cannot add " + name);
        }
        const zip_int64_t index = zip_file_add(zip, name.c_str(), source, ZIP_FL_ENC_UTF_8);
        if (index < 0)
        {
            zip_source_free(source);
            Fail("cannot add " + name);
        }
        const zip_uint64_t i = (zip_uint64_t)index;
        if (zip_file_set_mtime(zip, i, package_time, 0) != 0
            || zip_set_file_compression(zip, i, ZIP_CM_DEFLATE, 9) != 0
            || zip_file_set_external_attributes(zip, i, 0, ZIP_OPSYS_UNIX, 0100644u << 16) != 0)
        {
            Fail("cannot set the attributes of " + name);
        }
    }
    if (zip_close(zip) != 0)
    {
        Fail("cannot write " + output.string() + ": " + zip_strerror(zip));
    }
}

} // namespace

int main(int argc, char **argv)
{
    if (argc != 4)
    {
        std::fprintf(stderr, "usage: kv_resgen <tree files folder> <generated folder> <package path>\n");
        return 2;
    }
    const fs::path tree = argv[1], generated = argv[2], output = argv[3];

    // Only the lumps of the table: files left by an older table go.
    std::error_code ec;
    fs::remove_all(generated, ec);
    for (const generated_lump_t &lump : generated_lumps)
    {
        WriteWhole(generated / lump.path, lump.make());
    }
    for (int i = 0; i < num_hud_pictures; i++)
    {
        WriteWhole(generated / hud_pictures[i].path, hud_pictures[i].make());
    }

    std::map<std::string, fs::path> files;
    Collect(tree, files, "kept");
    Collect(generated, files, "generated");
    WritePackage(output, files);
    return 0;
}
