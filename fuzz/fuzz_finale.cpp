// Fuzzes the finale definition lump reader.  The input is the text of the
// lump "FIN", placed in a WAD beside a picture a bunny record may name.
// Fatal errors (a cast frame without a picture, an unknown member name) are
// designed outcomes and come back through the harness; the reader keeps a
// record it was filling reachable and frees it on the next read.

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "core/i_system.h"
#include "core/w_wad.h"
#include "fuzz_harness.h"
#include "screens/f_finale.h"

namespace
{

void PutLE32(std::string &out, uint32_t value)
{
    for (int i = 0; i < 4; i++)
    {
        out.push_back(char(value >> (8 * i)));
    }
}

std::string BuildWad(const std::vector<std::pair<const char *, std::string>> &lumps)
{
    std::string body;
    std::string directory;
    uint32_t offset = 12;
    for (const auto &[name, data] : lumps)
    {
        PutLE32(directory, offset);
        PutLE32(directory, uint32_t(data.size()));
        char padded[8] = {};
        std::strncpy(padded, name, 8);
        directory.append(padded, 8);
        body += data;
        offset += uint32_t(data.size());
    }
    std::string wad = "PWAD";
    PutLE32(wad, uint32_t(lumps.size()));
    PutLE32(wad, offset);
    return wad + body + directory;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    verbosity = PRINT_ALWAYS; // refusals are expected here

    const std::string wad = BuildWad({
        {"FIN", std::string(reinterpret_cast<const char *>(data), size)},
        {"STITCH", std::string(16, '\0')},
    });
    kvfuzz::RunWithWad("finale.wad", wad, [&] {
        F_FreeEndFinale(F_ParseEndFinale("FIN"));
    });
    W_ResetDirectory();
    return 0;
}
