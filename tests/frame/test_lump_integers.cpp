// Integers past 32 bits in the definition lumps: each family of readers
// (skies, the title loop, status bar definitions and their fonts, the
// intermission and the finale) holds such a value, rather than taking its
// low 32 bits as a value of its own, and names the lump and the value's path
// in one line.
#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "core/d_mode.h"
#include "core/m_array.h"
#include "core/w_wad.h"
#include "frame/d_titleloop.h"
#include "render/r_sky.h"
#include "screens/f_finale.h"
#include "screens/st_sbardef.h"
#include "screens/wi_stuff.h"
#include "support/finale_builder.h"
#include "support/interlevel_builder.h"
#include "support/lump_directory.h"
#include "support/sbardef_builder.h"
#include "support/test_env.h"
#include "support/wad_builder.h"

namespace
{

using kvtest::Bytes;
using kvtest::Lump;

// Past 32 bits; its low 32 bits are 1 or 3, values the readers take.
constexpr const char *kPast = "4294967297";
// This is 2^32 + 3. The title loop's case needs it: its reader turns the held value into a wipe of
// 1, which is also what the low 32 bits of kPast would give, while here those bits are 3.
constexpr const char *kPast3 = "4294967299";

// A status bar definition with the fonts and the one bar given.
std::string SbarText(const std::string &font_type, const std::string &bar)
{
    // Both arguments go in as raw JSON text, so a number wider than 32 bits can be passed as
    // written.
    return kvtest::JsonLump("statusbar", "1.2.0",
                            R"({"numberfonts": [{"name": "Num", "stem": "TN", "type": )" + font_type +
                                R"(}], "hudfonts": [], "statusbars": [)" + bar + "]}");
}

// Reads SBARDEF and gives what read picks of it (INT64_MIN when refused).
int64_t ReadSbar(const std::function<int64_t(const sbardef_t &)> &read)
{
    // read is called before anything is freed and returns a plain number, as it looks into the
    // definition or the loaded fonts. INT64_MIN cannot be mistaken for a held value, since those
    // stop at INT_MAX.
    sbardef_t *def = ST_ParseSbarDef();
    const int64_t value = def ? read(*def) : INT64_MIN;
    ST_FreeSbarDef(def);
    ST_FreeFonts();
    return value;
}

// Changes the first match in a copy of the text. from has to occur in it: otherwise find gives
// npos and replace throws std::out_of_range.
std::string Replaced(std::string text, const std::string &from, const std::string &to)
{
    text.replace(text.find(from), from.size(), to);
    return text;
}

// Runs each reader on an oversized number and checks two things: the value the reader ended with,
// and the line it wrote to stderr. The expected value is the field's limit, INT_MAX or 255, where
// the reader keeps it, and something else where it goes on to judge it, as with the wipe and the
// finale's type.
TEST(LumpIntegers, EachReaderHoldsAValuePast32BitsAndNamesItsPath)
{
    struct Case
    {
        const char *family;
        std::vector<Lump> lumps;
        std::function<int64_t()> read;   // the value the reader took
        int64_t expected;
        const char *line;
    };
    // The status bar cases change this text through Replaced: 32 is swapped for the oversized
    // height, and the empty children list for the canvas.
    const std::string bar = R"({"height": 32, "fullscreenrender": false, "children": []})";
    const std::string frame = kvtest::InterlevelFrame("ILFRM0", 0, 1, 1);
    const std::string canvas = std::string(R"([{"canvas": {"x": 0, "y": )") + kPast + R"(, "alignment": 0}}])";
    const Case cases[] = {
        {"skies",
         {},
         [] {
             // The fire palette holds the oversized number too, but this case checks the type
             // alone.
             const std::string text =
                 std::string(R"({"type": "skydefs", "version": "1.0.0", "data": {"skies": [{"type": )") + kPast +
                 R"(, "name": "SKY1", "mid": 0, "scrollx": 0, "scrolly": 0, "scalex": 1, "scaley": 1,
                     "fire": {"updatetime": 1, "palette": [4, )" + kPast + "]}}]}}";
             skydefs_t *defs = R_ParseSkyDefsText(text.data(), text.size());
             // A refused text gives INT64_MIN, so a failure shows as a mismatch and not as a read
             // through a null pointer.
             const int64_t type = defs && array_size(defs->skies) == 1 ? defs->skies[0].type : INT64_MIN;
             R_FreeSkyDefs(defs);
             return type;
         },
         INT_MAX, "SKYDEFS: data.skies[0].type 4294967297 is held to 2147483647"},
        {"sky fire palette",
         {},
         [] {
             const std::string text =
                 std::string(R"({"type": "skydefs", "version": "1.0.0", "data": {"skies": [{"type": 1,
                     "name": "SKY1", "mid": 0, "scrollx": 0, "scrolly": 0, "scalex": 1, "scaley": 1,
                     "fire": {"updatetime": 1, "palette": [4, )") + kPast + "]}}]}}";
             skydefs_t *defs = R_ParseSkyDefsText(text.data(), text.size());
             // A palette entry stops at 255 rather than INT_MAX. The guard makes sure that both
             // entries are there before the second is read.
             const int64_t index = defs && array_size(defs->skies) == 1 && array_size(defs->skies[0].fire_palette) == 2
                                       ? defs->skies[0].fire_palette[1]
                                       : INT64_MIN;
             R_FreeSkyDefs(defs);
             return index;
         },
         255, "SKYDEFS: data.skies[0].fire.palette[1] 4294967297 is held to 255"},
        {"title loop",
         {{"TITLEPIC", Bytes("p")},
          {"DEMOLOOP", Bytes(std::string(R"({"type": "demoloop", "version": "1.1.0", "data": {"entries": [
                                 {"primarylump": "TITLEPIC", "duration": 1, "outrowipe": )") + kPast3 + "}]}}")}},
         [] {
             // The loop is global and outlives a case, so it is emptied before this lump is read.
             D_ResetDemoLoop();
             D_SetupDemoLoop();
             return demoloop_count == 1 ? int64_t{demoloop[0].outro_wipe} : INT64_MIN;
         },
         1, "DEMOLOOP: data.entries[0].outrowipe 4294967299 is held to 2147483647"},
        {"status bar",
         {{"SBARDEF", Bytes(SbarText("1", Replaced(bar, "32", kPast)))}},
         [] { return ReadSbar([](const sbardef_t &d) { return int64_t{d.statusbars[0].height}; }); },
         INT_MAX, "SBARDEF: data.statusbars[0].height 4294967297 is held to 2147483647"},
        {"status bar element",
         {{"SBARDEF", Bytes(SbarText("1", Replaced(bar, "[]", canvas)))}},
         [] { return ReadSbar([](const sbardef_t &d) { return int64_t{d.statusbars[0].children[0].y}; }); },
         INT_MAX, "SBARDEF: data.statusbars[0].children[0].canvas.y 4294967297 is held to 2147483647"},
        {"status bar font",
         {{"SBARDEF", Bytes(SbarText(kPast, bar))}},
         [] { return ReadSbar([](const sbardef_t &) { return int64_t{numberfonts[0].type}; }); },
         INT_MAX, "SBARDEF: data.numberfonts[0].type 4294967297 is held to 2147483647"},
        {"intermission",
         {{"ILDEF", Bytes(Replaced(kvtest::InterlevelLump("M", "B", "[" + kvtest::InterlevelLayer(12345, 2, "[" + frame + "]") + "]"),
                                   "12345", kPast))}},
         [] {
             interlevel_t *definition = WI_ParseInterlevel("ILDEF");
             // Layers and anims are each checked to hold one entry before the first is read.
             const int64_t x = definition && array_size(definition->layers) == 1
                                       && array_size(definition->layers[0].anims) == 1
                                   ? definition->layers[0].anims[0].x
                                   : INT64_MIN;
             WI_FreeInterlevel(definition);
             return x;
         },
         INT_MAX, "ILDEF: data.layers[0].anims[0].x 4294967297 is held to 2147483647"},
        {"finale",
         {{"FIN", Bytes(kvtest::FinaleLump(std::string(R"({"type": )") + kPast +
                                           R"(, "music": "M", "background": "B"})"))}},
         [] {
             // A type of none of the finales is refused.
             finale_t *finale = F_ParseEndFinale("FIN");
             // 2147483647 is no finale type, so the lump is refused and INT64_MIN is the expected
             // result, while the line about the held value is still written.
             const int64_t type = finale ? finale->type : INT64_MIN;
             F_FreeEndFinale(finale);
             return type;
         },
         INT64_MIN, "FIN: data.type 4294967297 is held to 2147483647"},
    };
    kvtest::TempDir dir;
    const gamemode_t mode = gamemode;
    gamemode = GAMEMODE_RETAIL;
    for (const Case &c : cases)
    {
        SCOPED_TRACE(c.family);
        std::vector<Lump> lumps = c.lumps;
        // The glyphs go into the wad for all cases alike, so that the status bar definitions have
        // them for their fonts.
        const std::vector<Lump> glyphs = kvtest::SampleSbarDefGlyphs();
        lumps.insert(lumps.end(), glyphs.begin(), glyphs.end());
        kvtest::LoadWad(dir.File("lumps.wad"), lumps);
        // Starts after the wad is loaded, so err holds what the reader wrote and nothing from
        // LoadWad.
        testing::internal::CaptureStderr();
        const int64_t value = c.read();
        const std::string err = testing::internal::GetCapturedStderr();
        EXPECT_EQ(value, c.expected);
        EXPECT_NE(err.find(c.line), std::string::npos) << err;
    }
    // The title loop, the directory and gamemode are global, so what the cases left is cleared
    // before other tests run.
    D_ResetDemoLoop();
    W_ResetDirectory();
    gamemode = mode;
}

} // namespace
