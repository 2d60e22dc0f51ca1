// Builder for ZIP archives, so that tests make their archives in code.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace kvtest
{

struct ZipEntry
{
    std::string name;           // path inside the archive; ending in "/" makes a folder entry
    std::vector<uint8_t> data;
};

// Writes a ZIP archive holding the entries, in order, to path (parent
// folders are created) and returns path.  With store the data is kept
// uncompressed, so that a test can find and damage it in the file.
std::string WriteZip(const std::string &path, const std::vector<ZipEntry> &entries,
                     bool store = false);

} // namespace kvtest
