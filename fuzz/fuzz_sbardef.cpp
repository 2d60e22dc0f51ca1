// Fuzzes the status bar definition reader.  The input is the text of the
// "SBARDEF" lump, optionally followed by a line "--" and the text of
// "SBHUDDEF"; both go into a WAD with a full and a short translucency map
// and a few font glyphs.  Fatal errors (version 1.1.0, a missing map) are
// designed outcomes and come back through the harness.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "core/i_system.h"
#include "core/w_wad.h"
#include "fuzz_harness.h"
#include "screens/st_sbardef.h"

namespace
{

// A 2 x 2 column picture of one colour: header, two column offsets, and
// per column one post (top 0, length 2, padding, two pixels, padding) and
// the end mark.
std::string Glyph()
{
    std::string patch;
    const auto put16 = [&](int v) {
        patch.push_back(char(v));
        patch.push_back(char(v >> 8));
    };
    put16(2); // width
    put16(2); // height
    put16(0);
    put16(0);
    put16(16); // column offsets
    put16(0);
    put16(23);
    put16(0);
    for (int column = 0; column < 2; column++)
    {
        patch += std::string("\x00\x02\x05\x05\x05\x05\xff", 7);
    }
    return patch;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    verbosity = PRINT_ALWAYS; // refusals are expected here

    const std::string_view input(reinterpret_cast<const char *>(data), size);
    const size_t split = input.find("\n--\n");
    std::vector<kvfuzz::WadLump> lumps = {
        {"SBARDEF", std::string(input.substr(0, split))},
        {"TRANMAP", std::string(65536, '\x01')},
        {"SHORTMAP", std::string(100, '\x01')},
        {"TNNUM0", Glyph()},
        {"TNNUM1", Glyph()},
        {"TF065", Glyph()},
        {"TF097", Glyph()},
    };
    if (split != std::string_view::npos)
    {
        lumps.push_back({"SBHUDDEF", std::string(input.substr(split + 4))});
    }
    const std::string wad = kvfuzz::LumpsWad(lumps);
    kvfuzz::RunWithWad("sbardef.wad", wad, [&] {
        sbardef_t *def = ST_ParseSbarDef();
        ST_FreeSbarDef(def);
    });
    ST_FreeFonts();
    W_ResetDirectory();
    return 0;
}
