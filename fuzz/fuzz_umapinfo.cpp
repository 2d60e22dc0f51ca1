// Fuzzes the map-information parser.  The first byte chooses the game mode;
// the rest is the lump's text.  Fatal parse errors become exceptions through
// the scanner's error hook; the entries are freed after every input.

#include <cstddef>
#include <cstdint>
#include <stdexcept>

#include "core/d_mode.h"
#include "core/sc_scanner.h"
#include "world/g_umapinfo.h"

namespace
{

struct ParseError : std::runtime_error
{
    using std::runtime_error::runtime_error;
};

void ThrowParseError(const char *message)
{
    throw ParseError(message);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size == 0)
    {
        return 0;
    }
    sc_error_hook = ThrowParseError;
    gamemode = static_cast<gamemode_t>(data[0] % 4);
    try
    {
        G_ParseMapInfoText(reinterpret_cast<const char *>(data + 1), static_cast<int>(size - 1));
        for (int i = 0; i < G_MapInfoCount(); ++i)
        {
            if (!G_MapInfoMapName(i))
            {
                __builtin_trap();
            }
        }
    }
    catch (const ParseError &)
    {
    }
    G_ClearMapInfo();
    sc_error_hook = nullptr;
    return 0;
}
