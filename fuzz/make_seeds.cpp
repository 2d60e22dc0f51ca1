// Writes the fuzz targets' starting inputs, made by the tests' fixture
// builders: small valid files of each kind, so that a run begins inside the
// readers instead of at their first refusal.  Run it from the build folder:
//   tests/kv_make_fuzz_seeds <source>/fuzz/seeds
// and commit what it writes.

#include <sndfile.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "support/kvx_builder.h"
#include "support/map_builder.h"
#include "support/music_builder.h"
#include "support/png_builder.h"
#include "support/sound_builder.h"
#include "support/amapdef_builder.h"
#include "support/interlevel_builder.h"
#include "support/save_game.h"
#include "support/save_level.h"
#include "support/binsave_builder.h"
#include "support/crowded_level.h"
#include "support/definition_tables.h"
#include "support/made_up_level.h"
#include "actors/p_deh.h"
#include "frame/d_main.h"
#include "core/d_mode.h"
#include "core/d_ticcmd.h"
#include "saves/g_load.h"
#include "state/p_records.h"
#include "world/p_spec.h"
#include "support/finale_builder.h"
#include "support/fon2_builder.h"
#include "support/sbardef_builder.h"
#include "support/udmf_builder.h"
#include "support/wad_builder.h"
#include "support/zip_builder.h"

namespace
{

using kvtest::Lump;

std::string root;

void Write(const std::string &target, const std::string &name, const std::vector<uint8_t> &data)
{
    const std::filesystem::path folder = std::filesystem::path(root) / target;
    std::filesystem::create_directories(folder);
    std::ofstream out(folder / name, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char *>(data.data()), static_cast<std::streamsize>(data.size()));
}

void WriteText(const std::string &target, const std::string &name, const std::string &text)
{
    Write(target, name, std::vector<uint8_t>(text.begin(), text.end()));
}

std::vector<uint8_t> ReadFile(const std::string &path)
{
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

std::vector<uint8_t> SmallPatch()
{
    return kvtest::MakePatch(4, 4, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16}, 1, 2);
}

std::vector<uint8_t> SmallPng()
{
    kvtest::PngImage image;
    image.width = 4;
    image.height = 2;
    image.color_type = 3;
    image.samples = {0, 1, 2, 3, 3, 2, 1, 0};
    image.palette = {0, 0, 0, 255, 0, 0, 0, 255, 0, 0, 0, 255};
    image.trns = std::vector<uint8_t>{255, 0};
    image.grab = std::make_pair(3, -2);
    return kvtest::MakePng(image);
}

void WadSeeds()
{
    Write("fuzz_wad", "pwad_markers.wad",
          kvtest::BuildWad({{"MAP01", {}},
                            {"THINGS", std::vector<uint8_t>(20, 1)},
                            {"F_START", {}},
                            {"FLOOR1", kvtest::MakeFlat(7, 64)},
                            {"F_END", {}},
                            {"S_START", {}},
                            {"TROOA1", SmallPatch()},
                            {"S_END", {}}}));
    Write("fuzz_wad", "iwad_palette.wad",
          kvtest::BuildWad({{"PLAYPAL", kvtest::MakePlaypal(1)}, {"COLORMAP", kvtest::MakeColormap(2)}}, true));
}

void ZipSeeds()
{
    const std::string tmp = std::filesystem::temp_directory_path() / "kv_seed.pk3";
    const std::vector<kvtest::ZipEntry> entries = {
        {"flats/", {}},
        {"flats/floor1.lmp", kvtest::MakeFlat(3, 64)},
        {"sprites/trooa1.lmp", SmallPatch()},
        {"graphics/title.png", SmallPng()},
        {"filter/vark2/lumps/info.txt", kvtest::Bytes("text")},
        {"inner.wad", kvtest::BuildWad({{"LUMP1", kvtest::Bytes("abc")}})},
        {"readme.txt", kvtest::Bytes("a plain lump")},
    };
    kvtest::WriteZip(tmp, entries, false);
    Write("fuzz_zip", "deflated.pk3", ReadFile(tmp));
    kvtest::WriteZip(tmp, entries, true);
    Write("fuzz_zip", "stored.pk3", ReadFile(tmp));
    std::filesystem::remove(tmp);
}

void FinaleSeeds()
{
    // The text of the finale lump.
    WriteText("fuzz_finale", "cast.json", kvtest::FinaleLump(kvtest::SampleCastFinaleData()));
    WriteText("fuzz_finale", "bunny.json",
              kvtest::FinaleLump(R"({"type": 1, "music": "D_BUNNY", "background": "BG", "bunny": )"
                                 R"({"stitchimage": "STITCH", "overlay": 1, "overlaycount": 6, "overlaysound": 1}})"));
    WriteText("fuzz_finale", "art.json",
              kvtest::FinaleLump(R"({"type": 0, "music": "D_VICTOR", "background": "ENDPIC", "musicloops": true})"));
    // A cast member whose frames name 400 sounds past the built-in table.
    std::string frames;
    for (int sound = 700; sound < 1100; ++sound)
    {
        frames += (frames.empty() ? "" : ", ") + kvtest::FinaleFrame("STITCH", "0.03", sound);
    }
    WriteText("fuzz_finale", "grow_sounds.json",
              kvtest::FinaleLump(R"({"type": 2, "music": "D_CAST", "background": "CASTBG", "castrollcall": )"
                                 R"({"castanims": [{"name": "CC_ZOMBIE", "alertsound": 1100, "aliveframes": [)" +
                                 frames + "]}]}}"));
}

// Big fonts: glyph pixels with transparent gaps, runs and single pixels.
kvtest::Fon2Font PatternedFont(int first, int last, int16_t height, std::vector<uint16_t> widths, bool constant,
                               int entries)
{
    kvtest::Fon2Font font;
    font.first = first;
    font.last = last;
    font.height = height;
    font.widths = std::move(widths);
    font.constant = constant;
    font.palette.clear();
    for (int i = 0; i < entries; i++)
    {
        font.palette.insert(font.palette.end(), {uint8_t(i * 40), uint8_t(255 - i * 30), uint8_t(i * 90)});
    }
    for (int c = 0; c <= last - first; c++)
    {
        const int width = font.widths[constant ? 0 : size_t(c)];
        std::vector<uint8_t> pixels;
        for (int y = 0; y < height; y++)
        {
            for (int x = 0; x < width; x++)
            {
                pixels.push_back((x + y + c) % 5 == 0 ? 0 : uint8_t(1 + (y / 3 + c) % (entries - 1)));
            }
        }
        font.pixels.push_back(pixels);
    }
    return font;
}

void BigFontSeeds()
{
    // The lump "DBIGFONT".
    Write("fuzz_bigfont", "constant_upper.fon", kvtest::MakeFon2(PatternedFont(32, 90, 8, {6}, true, 3)));
    kvtest::Fon2Font kerned =
        PatternedFont('A', 'z', 12, std::vector<uint16_t>('z' - 'A' + 1, 5), false, 16);
    kerned.widths[1] = 0; // no picture
    kerned.widths[2] = 9;
    kerned.pixels = PatternedFont('A', 'z', 12, kerned.widths, false, 16).pixels;
    kerned.kerning = -1;
    Write("fuzz_bigfont", "varied_kerned.fon", kvtest::MakeFon2(kerned));
    // Taller than a post's top delta reaches.
    Write("fuzz_bigfont", "tall.fon", kvtest::MakeFon2(PatternedFont('0', '1', 300, {3, 2}, false, 4)));
}

void SbarDefSeeds()
{
    // The SBARDEF text, then optionally "\n--\n" and the SBHUDDEF text.
    WriteText("fuzz_sbardef", "sample.json", kvtest::JsonLump("statusbar", "1.2.0", kvtest::SampleSbarDefData()));
    WriteText("fuzz_sbardef", "merge.json",
              kvtest::JsonLump("statusbar", "1.0.0", kvtest::SampleSbarDefData()) + "\n--\n" +
                  kvtest::JsonLump("hud", "1.0.0",
                                   R"({"hudfonts": [{"name": "Hud", "stem": "TF", "type": 0}],)"
                                   R"( "fullscreen_components": [{"component": {"x": 0, "y": 190,)"
                                   R"( "alignment": 0, "font": "Hud", "type": "time"}}],)"
                                   R"( "components": [{"graphic": {"x": 0, "y": -8, "alignment": 0,)"
                                   R"( "patch": "P", "tranmap": "SHORTMAP"}}]})"));
}

void AmapDefSeeds()
{
    // The AMAPDEF text.
    WriteText("fuzz_amapdef", "sample.json", kvtest::JsonLump("automap", "1.0.0", kvtest::SampleAmapDefData()));
    WriteText("fuzz_amapdef", "odd.json",
              kvtest::JsonLump("automap", "1.0.0",
                               R"({"player": {"lines": [{"x1": 1e300, "y1": -1e300, "x2": "a", "y2": null}]},)"
                               R"( "thing": {"lines": {}}, "key": 7})"));
    WriteText("fuzz_amapdef", "nodata.json", kvtest::JsonLump("automap", "1.0.0", ""));
}

void InterlevelSeeds()
{
    // The INTERLEVEL text.
    WriteText("fuzz_interlevel", "sample.json", kvtest::SampleInterlevel());
    WriteText("fuzz_interlevel", "zero.json",
              kvtest::InterlevelLump("M", "B",
                                     "[" + kvtest::InterlevelLayer(0, 0,
                                                                   "[" + kvtest::InterlevelFrame("F", 4, 0, 0) + ", " +
                                                                       kvtest::InterlevelFrame("F", 0x1000, 0.01, 0) +
                                                                       ", " + kvtest::InterlevelFrame("F", 1, 0, 0) + "]") +
                                         "]"));
    WriteText("fuzz_interlevel", "nodata.json", kvtest::JsonLump("interlevel", "1.0.0", ""));
}

void KeshudSeeds()
{
    // The KESHUD text: items moved, widgets stacked, names quoted, values
    // out of range and a last line without a line feed.
    WriteText("fuzz_keshud", "layout.txt",
              "keshud_health_x 50\nkeshud_health_wide 2\nkeshud_ammobar_x 10\nkeshud_ammobar_ups 10\n"
              "keshud_time_x -1\nkeshud_time_y -1\nkeshud_time_stack 5\nkeshud_message_stack 8\n"
              "keshud_patch1_name \"STBAR\"\nkeshud_minimap_y 150\nkeshud_sbchunk1_x 0\n"
              "keshud_face_x 0x10\nkeshud_stack5_vlign 9\nkeshud_arms9_x -1");
    WriteText("fuzz_keshud", "empty.txt", "");
}

void PictureSeeds()
{
    Write("fuzz_picture", "patch.lmp", SmallPatch());
    Write("fuzz_picture", "indexed.png", SmallPng());
    Write("fuzz_picture", "flat.lmp", kvtest::MakeFlat(9, 4096));
}

// The JSON target's input: two bytes of token limits (the longest string
// and the longest number the held reads take, 0 for any length), then the
// text.
std::string HeldTo(int string_bytes, int number_chars, const std::string &text)
{
    return std::string(1, char(string_bytes)) + char(number_chars) + text;
}

void JsonSeeds()
{
    const std::string document = "{\"type\": \"seed\", \"version\": {\"major\": 1, \"minor\": 0},\n"
                                 " \"data\": [1, -2.5e3, true, false, null, \"\\u00e9\\n\", {\"k\": []}]}\n";
    WriteText("fuzz_json", "document.json", HeldTo(0, 0, document));
    // For the keeping reads: a streamed array whose third element is
    // refused and whose last one holds more than 16 values, beside members
    // of odd and even keys; and a key given twice inside a member.
    const std::string streamed = "{\"abc\": 1, \"list\": [{\"x\": 1}, [2, 3], \"three\", "
                                 "[1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17]], \"even\": {\"k\": null}}";
    WriteText("fuzz_json", "streamed.json", HeldTo(0, 0, streamed));
    WriteText("fuzz_json", "twice.json", HeldTo(0, 0, "{\"a\": {\"k\": 1, \"j\": [], \"k\": 2}, \"b\": [true]}"));
    // Held reads that meet a long token: a string inside a member (in an
    // element of the streamed array, and in a member the second keeping
    // read passes over), a key of the top-level object, a number inside a
    // member, and a number the text ends in.
    WriteText("fuzz_json", "long-string-in-element.json", HeldTo(4, 0, streamed));
    WriteText("fuzz_json", "long-string-in-member.json", HeldTo(7, 0, document));
    WriteText("fuzz_json", "long-key.json", HeldTo(3, 0, "{\"abc\": 1, \"four\": 2}"));
    WriteText("fuzz_json", "long-number.json", HeldTo(0, 3, document));
    WriteText("fuzz_json", "long-number-at-the-end.json", HeldTo(0, 2, "{\"a\": 123"));
}

// The configuration file and OPTIONS lumps: entries of each kind, values
// out of their limits, a quoted string, a binding, an unknown name and a
// line that is no entry.
void OptionsSeeds()
{
    WriteText("fuzz_options", "settings.cfg",
              "mouse_acceleration             20\n"
              "joy_flick_mode                 2\n"
              "comp_stairs                    1\n"
              "pistolstart                    1\n"
              "zoom_fov                       300\n"
              "savegame_dir                   \"saves/here\"\n"
              "input_fire                     ctrl, mouse1\n"
              "no_such_entry                  5\n"
              "# a comment\n"
              "mouse_y_invert\n");
}

// The music remix table: entries by digest, one given twice.
void TrakInfoSeeds()
{
    WriteText("fuzz_trakinfo", "remixes.json",
              "// remixes of the base data's music\n"
              "{\"0123456789abcdef0123456789abcdef01234567\": {\"Remixed\": \"D_RUN_R\", \"MIDI\": \"D_RUN\"},\n"
              " \"89ABCDEF0123456789abcdef0123456789abcdef\": {\"Remixed\": \"D_STALK_R\"},\n"
              " /* again */ \"0123456789abcdef0123456789abcdef01234567\": {\"MIDI\": \"D_RUN2\"},\n"
              " \"not a digest\": {}}\n");
}

// A response file: plain and quoted arguments, a doubled quote, blanks,
// tabs and line ends between them.
void ResponseSeeds()
{
    WriteText("fuzz_response", "arguments.rsp",
              "-iwad base.wad\n-file \"my maps/one.wad\"\t\"say \"\"hi\"\"\"\r\n-warp 1 2 \"\" -skill\n");
}

// The title loop, the compatibility database and the skies: a lump of each
// with every member its reader takes.
void LumpJsonSeeds()
{
    WriteText("fuzz_demoloop", "loop.json",
              kvtest::JsonLump("demoloop", "1.0.0",
                               R"({"entries": [{"primarylump": "TITLEPIC", "secondarylump": "D_VK2TTL",)"
                               R"( "duration": 11, "type": 0, "outrowipe": 1}, {"primarylump": "DEMO1",)"
                               R"( "type": 1, "outrowipe": 2}, {"primarylump": "CREDIT", "duration": 5.5,)"
                               R"( "type": 0, "outrowipe": 7}]})"));
    WriteText("fuzz_compdb", "levels.json",
              kvtest::JsonLump("compatibility", "1.0.0",
                               R"({"levels": [{"md5": "00112233445566778899aabbccddeeff", "complevel": "sarn",)"
                               R"( "options": [{"name": "comp_pain", "value": 1}, {"name": "comp_vile",)"
                               R"( "value": 0}]}, {"md5": "FFEEDDCCBBAA99887766554433221100"}]})"));
    WriteText("fuzz_skydefs", "skies.json",
              kvtest::JsonLump("skydefs", "1.0.0",
                               R"({"skies": [{"type": 2, "name": "SKY1", "mid": 50, "scrollx": 35, "scrolly": 0,)"
                               R"( "scalex": 0, "scaley": 2, "foregroundtex": {"name": "FIRE", "mid": 1.5,)"
                               R"( "scrollx": 0, "scrolly": -70, "scalex": -2, "scaley": 1}}, {"type": 1,)"
                               R"( "name": "FIRE", "mid": 0, "scrollx": 0, "scrolly": 0, "scalex": 1, "scaley": 1,)"
                               R"( "fire": {"updatetime": 0.2, "palette": [0, 10, 20, 30]}}],)"
                               R"( "flatmapping": [{"flat": "F_SKY2", "sky": "SKY1"}]})"));
    // A sky without a type once had its palette freed unset.
    WriteText("fuzz_skydefs", "regression-sky-without-type.json",
              kvtest::JsonLump("skydefs", "1.0.0",
                               R"({"skies": [{"name": "SKY1", "mid": 0, "scrollx": 0, "scrolly": 0,)"
                               R"( "scalex": 1, "scaley": 1}]})"));
}

// Brightmaps and music changes: texts of every statement their readers
// take (MUSINFO's entries for MAP01 between those of other maps).
void LumpTextSeeds()
{
    WriteText("fuzz_brightmaps", "brightmaps.txt",
              "// glowing colours\nbrightmap GREEN 112-127\nbrightmap RED 176 - 191, 32, 208\n"
              "texture SW1STARG GREEN\nflat NUKAGE1 GREEN VARK2\nsprite BAR1 RED VARK | VARK2\n"
              "state 149 RED\nflat FLOOR1 NOBRIGHTMAP\n");
    // Statements ended by a fatal error once lost the long name they held.
    WriteText("fuzz_brightmaps", "regression-texture-of-a-missing-brightmap.txt",
              "texture A_TEXTURE_OF_A_LONG_NAME MISSING\n");
    WriteText("fuzz_brightmaps", "regression-brightmap-without-colours.txt",
              "brightmap A_BRIGHTMAP_OF_A_LONG_NAME none\n");
    WriteText("fuzz_musinfo", "maps.txt",
              "E1M1\n1 D_STALKS\nMAP01\n1 D_RUNNIN\n2 D_STALKS\n30 \"D_COUNTD\"\n65 D_RUNNIN\n"
              "junk words here\n3 D_NOPE\nMAP02\n1 D_COUNTD\n");
}

void ScannerSeeds()
{
    // The first byte chooses the order of the scanner's requests; each text
    // is given under several orders.
    const std::pair<const char *, std::string> texts[] = {
        {"mapinfo",
         "map MAP01 \"Entry\"\n{\n    next = \"MAP02\"\n    par = 30\n    music = \"D_RUNNIN\"\n"
         "    // comment\n    sky1 = \"SKY1\", 0.5\n}\n/* block */ include \"other\" -1 0x1F\n"},
        {"numbers", "x = 1; y = -2.5e+3; z = 0x7fffffff; w = 010; v = .5; u = 3.; b = true; c = false;\n"},
        {"scopes", "actor::state { goto spawn::loop; } \"esc\\\"aped\\n\" name_2 {}\n"},
        {"unclosed", "key = \"no end\n/* open comment\n"},
        {"escapes", "s = \"tab\\tcr\\rnl\\nq\\\"x\\\\\"; h = 0x1e; H = 0XFF; f = 1.5e-3; g = 2E+2; t = TRUE;"
                    " F = False; a::b::c; [1,2]; (x) <y> !z & | ^ % + - * / ? : . ,\n"},
        {"trailing", "word \"ends in backslash\\"},
    };
    for (const auto &[name, text] : texts)
    {
        for (const char ops : {'\x00', '\x03', '\x07', '\x10', '\x2a'})
        {
            WriteText("fuzz_scanner", std::string(name) + "_" + std::to_string(int(ops)) + ".txt",
                      std::string(1, ops) + text);
        }
    }
}


// The map loader's input: ten 16-bit lengths, then the lumps of one level
// (THINGS to BLOCKMAP) one after another; a set bit in the eleventh pair asks
// for the node builder.
void MapSeeds()
{
    const std::pair<const char *, kvtest::MapData> maps[] = {
        {"square_room", kvtest::SquareRoomMap()},
        {"door_rooms", kvtest::DoorRoomsMap()},
        {"stairs", kvtest::StairMap("MAP01", 4)},
    };
    for (const auto &[name, map] : maps)
    {
        const std::vector<Lump> lumps = kvtest::BuildMapLumps(map);
        std::vector<uint8_t> header, body;
        // lumps[0] is the marker.
        for (size_t i = 1; i < lumps.size() && i <= 10; ++i)
        {
            const size_t size = lumps[i].data.size();
            header.push_back(static_cast<uint8_t>(size));
            header.push_back(static_cast<uint8_t>(size >> 8));
            body.insert(body.end(), lumps[i].data.begin(), lumps[i].data.end());
        }
        std::vector<uint8_t> seed = header;
        seed.insert(seed.end(), body.begin(), body.end());
        Write("fuzz_mapload", std::string(name) + ".bin", seed);
        // The same level through the node builder.
        std::vector<uint8_t> built = header;
        built.push_back(1);
        built.push_back(0);
        built.insert(built.end(), body.begin(), body.end());
        Write("fuzz_mapload", std::string(name) + "_bsp.bin", built);
    }
}

// Map information: the first byte chooses the game mode.
void MapInfoSeeds()
{
    const char *const text = "map MAP01\n{\n  levelname = \"Entryway\"\n  label = \"E1\"\n  next = \"MAP02\"\n"
                             "  nextsecret = \"MAP31\"\n  par = 30\n  music = \"D_RUNNIN\"\n  sky1 = \"SKY1\"\n"
                             "  intertext = \"The end\", \"of the line\"\n  bossaction = Fatso, 23, 666\n}\n"
                             "map E1M8\n{\n  endgame = true\n  episode = clear\n}\n";
    for (int mode = 0; mode < 4; ++mode)
    {
        std::string seed(1, static_cast<char>(mode));
        seed += text;
        WriteText("fuzz_umapinfo", "maps_" + std::to_string(mode) + ".txt", seed);
    }
    // Boss actions of every thing type past the built-in ones, each a new
    // row of the thing table.
    std::string grow(1, static_cast<char>(GAMEMODE_COMMERCIAL));
    grow += "map MAP07\n{\n";
    for (int type = 145; type < 250; ++type)
    {
        grow += "  bossaction = Deh_Actor_" + std::to_string(type) + ", 11, 0\n";
    }
    grow += "}\n";
    WriteText("fuzz_umapinfo", "grow_things.txt", grow);
}

// Music scores: a MIDI file of two tracks (running status, SysEx, meta
// events, controllers) and a MUS score of several channels and events.
void MidiSeeds()
{
    const std::vector<uint8_t> track1 = {
        0x00, 0xFF, 0x51, 0x03, 0x07, 0xA1, 0x20,                         // tempo
        0x00, 0xF0, 0x0A, 0x41, 0x10, 0x42, 0x12, 0x40, 0x00, 0x7F, 0x00, 0x41, 0xF7, // reset
        0x00, 0xFF, 0x2F, 0x00};
    const std::vector<uint8_t> track2 = {
        0x00, 0xC0, 0x05, 0x00, 0xB0, 0x6F, 0x00, 0x00, 0x74, 0x01,       // program, controllers
        0x00, 0x90, 0x3C, 0x64, 0x60, 0x3C, 0x00, 0x00, 0xE0, 0x00, 0x50, // notes, bend
        0x83, 0x60, 0x80, 0x3C, 0x40, 0x00, 0xFF, 0x2F, 0x00};
    std::vector<uint8_t> midi = {'M', 'T', 'h', 'd', 0, 0, 0, 6, 0, 1, 0, 2, 0, 0x60};
    for (const std::vector<uint8_t> *track : {&track1, &track2})
    {
        const size_t n = track->size();
        midi.insert(midi.end(), {'M', 'T', 'r', 'k', 0, 0, static_cast<uint8_t>(n >> 8), static_cast<uint8_t>(n)});
        midi.insert(midi.end(), track->begin(), track->end());
    }
    Write("fuzz_midi", "two_tracks.mid", midi);
    // The player's fuzz target takes a settings byte first: level 1, reset
    // type 2, fallback on; and level 2, SysEx volume, looping.
    for (const uint8_t settings : {0x19, 0x62})
    {
        std::vector<uint8_t> played = {settings};
        played.insert(played.end(), midi.begin(), midi.end());
        Write("fuzz_midiproc", settings == 0x19 ? "standard.mid" : "full_looping.mid", played);
    }

    const std::vector<uint8_t> score = {
        0x40, 0x00, 0x10, 0x90, 0xBC, 0x64, 0x10, 0x11, 0x40, 0xCF, 0x03, 0xC8, 0x81, 0x00,
        0x1F, 0x24, 0x29, 0x81, 0x30, 0x0E, 0x00, 0x3C, 0x60};
    std::vector<uint8_t> mus = {'M', 'U', 'S', 0x1A, static_cast<uint8_t>(score.size()), 0, 16, 0, 3, 0, 0, 0, 1, 0, 0, 0};
    mus.insert(mus.end(), score.begin(), score.end());
    Write("fuzz_midi", "channels.mus", mus);
    Write("fuzz_oplmidi", "channels.mus", mus);

    // Songs of damaged add-ons the readers refuse.
    for (const kvtest::DamagedSong &song : kvtest::DamagedSongs())
    {
        std::string name = "regression-";
        for (const char *c = song.what; *c; ++c)
        {
            name += *c == ' ' ? '-' : static_cast<char>(std::tolower(static_cast<unsigned char>(*c)));
        }
        Write("fuzz_midi", name, song.data);
    }
}

// A song for the FM player: a double-voice program, volume, pan, notes,
// percussion, a bend, a tempo change, all-notes-off and a note-off, with a
// second track starting later.
void OplMidiSeeds()
{
    const std::vector<uint8_t> track1 = {
        0x00, 0xC1, 0x01, 0x00, 0xB1, 0x07, 0x50, 0x00, 0xB1, 0x0A, 0x10,       // program, volume, pan
        0x00, 0x91, 0x3C, 0x64, 0x00, 0x99, 0x23, 0x70, 0x00, 0x99, 0x24, 0x70, // notes, percussion
        0x30, 0xE1, 0x00, 0x60, 0x00, 0xFF, 0x51, 0x03, 0x03, 0xD0, 0x90,       // bend, tempo
        0x30, 0x92, 0x40, 0x50, 0x10, 0xB1, 0x7B, 0x00, 0x10, 0x82, 0x40, 0x00, // all notes off, note off
        0x00, 0xFF, 0x2F, 0x00};
    const std::vector<uint8_t> track2 = {0x60, 0x90, 0x45, 0x7F, 0x00, 0xFF, 0x2F, 0x00};
    std::vector<uint8_t> midi = {'M', 'T', 'h', 'd', 0, 0, 0, 6, 0, 1, 0, 2, 0, 0x60};
    for (const std::vector<uint8_t> *track : {&track1, &track2})
    {
        const size_t n = track->size();
        midi.insert(midi.end(), {'M', 'T', 'r', 'k', 0, 0, static_cast<uint8_t>(n >> 8), static_cast<uint8_t>(n)});
        midi.insert(midi.end(), track->begin(), track->end());
    }
    Write("fuzz_oplmidi", "channels.mid", midi);
}

// Network packets: a reader selector byte, then the packet.
void NetSeeds()
{
    // Settings of two players; a reliable packet followed by ticcmd diffs;
    // a protocol list; a registration answer and a server list.
    std::vector<uint8_t> settings = {1, 2, 1, 2, 1, 0, 1, 3, 7, 0xff, 4, 1, 1, 0, 0, 0, 0, 0xff, 0, 2, 1, 3, 4, 221};
    settings.resize(1 + 86, 0);
    Write("fuzz_netpacket", "settings", settings);
    Write("fuzz_netpacket", "reliable", {0, 0x80, 5, 0, 0x3f, 1, 2, 0, 3, 4, 5, 'a'});
    const std::string list = std::string("\x02\x03VELMORINE_VARK_0") + '\0' + "other" + '\0' + "x" + '\0';
    WriteText("fuzz_netpacket", "protocols", list);
    const std::string servers = std::string("\x03\x00\x01", 3) + "127.0.0.1:2342" + '\0' + "10.0.0.1" + '\0';
    WriteText("fuzz_netpacket", "servers", servers);
    // The query client: a master's list (odd selector) and a server's answer.
    WriteText("fuzz_query", "master_list", std::string("\x01\x00\x03", 3) + "127.0.0.1:2342" + '\0' + "name" + '\0');
    WriteText("fuzz_query", "answer",
              std::string("\x00\x00\x0e", 3) + "Kestro Vark 6.1.0" + '\0' + std::string("\x00\x02\x04\x02\x01", 5) +
                  "Night" + '\0' + '\x01' + "VELMORINE_VARK_0" + '\0');

    // A running game: game data of player 1 for the client, a tic and an
    // acknowledgement from the client, a resend request each way, and a
    // stranger's SYN; 4 ms pass after each.
    Write("fuzz_netgame", "exchange",
          {0x10, 9, 0, 6, 0, 2, 0, 0, 0x02, 0x01, 5,
           0x11, 7, 0, 6, 0, 0, 1, 0, 0, 0x01, 3,
           0x11, 3, 0, 7, 1,
           0x10, 7, 0, 11, 0, 0, 0, 0, 2,
           0x11, 7, 0, 11, 0, 0, 0, 0, 2,
           0x12, 6, 0, 0, 0x56, 0xAB, 0xE1, 0x8C});
}

// Patches that grow each table past the room it starts with (states 2048,
// thing types 256, sounds 1024, sprites 256 rows), in blocks that name a new
// row and, in the same block, fields that name further new rows.
void GrowingPatchSeeds()
{
    std::string frames = "Patch File for DeHackEd v3.0\n\n";
    for (int n = 1100; n < 2130; ++n)
    {
        frames += "Frame " + std::to_string(n) + "\nNext frame = " + std::to_string(n + 1) + "\nDuration = 2\n\n";
    }
    // Jumps to new frames, translated by the argument pass.
    frames += "Frame 2130\nUnknown 1 = 3000\nUnknown 2 = 128\n\nPointer 0 (Frame 2131)\nCodep frame = 3001\n\n"
              "[CODEPTR]\nFRAME 2130 = RandomJump\nFRAME 3002 = Look\n";
    WriteText("fuzz_patch", "grow_states.deh", frames);

    std::string things = "Patch File for DeHackEd v3.0\n\n";
    for (int n = 150; n < 215; ++n)
    {
        things += "Thing " + std::to_string(n) + "\nDropped item = " + std::to_string(n + 100) +
                  "\nHit points = 20\nInitial frame = " + std::to_string(n + 1000) + "\n\n";
    }
    // Spawns of new things, translated by the argument pass.
    things += "Frame 1100\nUnknown 1 = 400\n\n[CODEPTR]\nFRAME 1100 = Spawn\n";
    WriteText("fuzz_patch", "grow_things.deh", things);

    std::string sounds = "Patch File for DeHackEd v3.0\n\nSound 5000\nValue = 64\nZero/One = 1\n\n"
                         "Thing 1\nAlert sound = 6000\nPain sound = 6001\n\n[SOUNDS]\n";
    for (int n = 5001; n < 5330; ++n)
    {
        sounds += std::to_string(n) + " = S" + std::to_string(n) + "\n";
    }
    WriteText("fuzz_patch", "grow_sounds.deh", sounds);

    std::string sprites = "Patch File for DeHackEd v3.0\n\nFrame 1100\nSprite number = 400\nNext frame = 1101\n\n"
                          "[SPRITES]\n";
    for (int n = 300; n < 320; ++n)
    {
        sprites += std::to_string(n) + " = Z" + std::to_string(n) + "\n";
    }
    WriteText("fuzz_patch", "grow_sprites.deh", sprites);
}

// A DECLARE lump that grows every table past its room: 120 things, each
// with its own sprite, a sound set of three and nine states.
void DeclareSeeds()
{
    std::string lump = "metadata { type = \"declarate\"; version = \"1.0.0\"; }\n";
    for (int n = 0; n < 120; ++n)
    {
        const std::string id = std::to_string(n);
        const std::string sprite = "G" + std::string(n < 10 ? "00" : n < 100 ? "0" : "") + id;
        lump += "sound Set" + id + " { lump \"a" + id + "\", \"b" + id + "\", \"c" + id + "\" }\n";
        lump += "thing Grown" + id + " " + std::to_string(5000 + n) + " { Health 10 SeeSound Set" + id +
                "\n  states { Spawn: " + sprite + " ABCDEF 2 loop See: " + sprite + " GHI 3 goto Spawn+1 } }\n";
    }
    WriteText("fuzz_declare", "grow_tables.txt", lump);
}

// Patches: the classic sections with a few keys each, then the bracketed
// ones; one seed in the binary-free text form and one with CR LF ends.
void PatchSeeds()
{
    const std::string text =
        "Patch File for DeHackEd v3.0\n"
        "Vark version = 21\nPatch format = 6\n\n"
        "Thing 1 (Player)\nHit points = 120\nSpeed = 2\nBits = SOLID+SHOOTABLE\n\n"
        "Thing 2\nAlert sound = 3\nRadius = 1310720\nRetro Bits = \n\n"
        "Frame 3\nDuration = 5\nNext frame = 4\nSprite number = 1\nSprite subnumber = 2\n\n"
        "Frame 1200\nSprite number = 250\nArgs1 = 3\n\n"
        "Pointer 0 (Frame 12)\nCodep frame = 13\n\n"
        "Weapon 1\nAmmo type = 1\nAmmo per shot = 2\n\n"
        "Ammo 0\nMax ammo = 300\nPer ammo = 20\n\n"
        "Sound 3\nZero/One = 1\nValue = 64\n\n"
        "Misc\nInitial Health = 150\nMonsters Infight = 221\n\n"
        "Text 4 4\nTROOSARG\n\n"
        "[CODEPTR]\nFRAME 10 = Look\n\n"
        "[STRINGS]\nGOTARMOR = Armour!\n\n"
        "[PARS]\npar 1 1 30\npar 12 200\n\n"
        "[SPRITES]\nTROO = ZZZZ\n300 = ABCD\n\n"
        "[SOUNDS]\nPISTOL = ZAP\n\n"
        "[MUSIC]\nRUNNIN = TUNE\n";
    WriteText("fuzz_patch", "sections.deh", text);
    std::string crlf;
    for (const char c : text)
    {
        crlf += c == '\n' ? std::string("\r\n") : std::string(1, c);
    }
    WriteText("fuzz_patch", "sections_crlf.deh", crlf);
    GrowingPatchSeeds();
}

// Text maps for the fixed room nodes of the target (one room of four lines,
// in the map builder's order): plain, and with extra keys of every block.
void TextMapSeeds()
{
    const kvtest::MapData room = kvtest::SquareRoomMap();
    WriteText("fuzz_udmf", "room.txt", kvtest::BuildTextMap(room));
    kvtest::UdmfExtras extras;
    extras.vertex[0] = "zfloor = 8.0;";
    extras.line[0] = "special = 11; arg0 = 3; blocking = true; comment = \"x\";";
    extras.side[0] = "offsetx_mid = 4; light = 16;";
    extras.sector[0] = "lightlevel = 200; xscrollfloor = 1.5; scrollfloormode = 1; tint = \"COLORMAP\";";
    extras.thing[0] = "skill1 = true; alpha = 0.5; id = 3;";
    extras.tail = "unknownblock { key = 1; }\n";
    WriteText("fuzz_udmf", "room_keys.txt", kvtest::BuildTextMap(room, extras));
    // A line naming a side the map does not have: the save check refuses it
    // with its reason, the loader with a fatal error.
    kvtest::UdmfExtras bad_side;
    bad_side.line[2] = "sidefront = 99;";
    WriteText("fuzz_udmf", "room_bad_side.txt", kvtest::BuildTextMap(room, bad_side));
}

// Voxel models: a 2 x 2 x 2 model with two slabs in one column, and a
// 1 x 1 x 4 model with an empty slab.
void VoxelSeeds()
{
    std::vector<uint8_t> palette(768);
    for (size_t i = 0; i < palette.size(); ++i)
    {
        palette[i] = static_cast<uint8_t>((i / 3) & 63);
    }
    Write("fuzz_voxel", "cube.kvx",
          kvtest::KvxLump(2, 2, 2, 1 << 8, 1 << 8, 2 << 8,
                          {{0, 1, 63, 10, 1, 1, 12, 20}, {0, 2, 63, 11, 21}, {0, 2, 63, 12, 22}, {0, 2, 63, 13, 23}},
                          palette));
    Write("fuzz_voxel", "tower.kvx", kvtest::KvxLump(1, 1, 4, 0, 0, 4 << 8, {{0, 0, 0, 1, 3, 15, 7, 8, 9}}, palette));
}

uint32_t GetLE32(const std::vector<uint8_t> &data, size_t pos)
{
    return data[pos] | (data[pos + 1] << 8) | (data[pos + 2] << 16) | (static_cast<uint32_t>(data[pos + 3]) << 24);
}

// The checksum of an Ogg page (CRC-32, polynomial 0x04C11DB7, most
// significant bit first, no reflection, starting at 0).
uint32_t OggCrc(const uint8_t *data, size_t size)
{
    uint32_t crc = 0;
    for (size_t i = 0; i < size; ++i)
    {
        crc ^= static_cast<uint32_t>(data[i]) << 24;
        for (int bit = 0; bit < 8; ++bit)
        {
            crc = (crc & 0x80000000u) ? (crc << 1) ^ 0x04C11DB7u : crc << 1;
        }
    }
    return crc;
}

// Replaces the Vorbis comments of an Ogg Vorbis file with `comments`, in
// the bytes the old ones took (the vendor string is padded to fill them),
// and seals the page again: libsndfile writes only its own tag names.
// Returns an empty vector when the comments do not fit.
std::vector<uint8_t> WithOggComments(std::vector<uint8_t> ogg, const std::vector<std::string> &comments)
{
    static const uint8_t marker[7] = {3, 'v', 'o', 'r', 'b', 'i', 's'};
    const auto found = std::search(ogg.begin(), ogg.end(), std::begin(marker), std::end(marker));
    if (found == ogg.end())
    {
        return {};
    }
    const size_t start = static_cast<size_t>(found - ogg.begin()) + sizeof marker;
    size_t end = start + 4 + GetLE32(ogg, start);
    const uint32_t count = GetLE32(ogg, end);
    end += 4;
    for (uint32_t i = 0; i < count; ++i)
    {
        end += 4 + GetLE32(ogg, end);
    }
    const size_t needed = kvtest::VorbisComments("", comments).size();
    if (needed > end - start)
    {
        return {};
    }
    const std::vector<uint8_t> block = kvtest::VorbisComments(std::string(end - start - needed, ' '), comments);
    std::copy(block.begin(), block.end(), ogg.begin() + static_cast<long>(start));
    // The page holding the comments: header, segment table, then the body.
    static const uint8_t capture[4] = {'O', 'g', 'g', 'S'};
    const auto page = std::find_end(ogg.begin(), found, std::begin(capture), std::end(capture));
    const size_t at = static_cast<size_t>(page - ogg.begin());
    size_t length = 27 + ogg[at + 26];
    for (size_t i = 0; i < ogg[at + 26]; ++i)
    {
        length += ogg[at + 27 + i];
    }
    std::fill(ogg.begin() + static_cast<long>(at + 22), ogg.begin() + static_cast<long>(at + 26), 0);
    const uint32_t crc = OggCrc(ogg.data() + at, length);
    for (int i = 0; i < 4; ++i)
    {
        ogg[at + 22 + i] = static_cast<uint8_t>(crc >> (8 * i));
    }
    return ogg;
}

// Sound lumps: the game's digital format and the containers libsndfile
// reads (WAV of 8 and 16 bits, FLAC, Ogg Vorbis).  The last byte's low bit
// asks for a looping sound.
void SoundSeeds()
{
    Write("fuzz_sound", "digital.lmp", kvtest::MakeDigitalSound(11025, kvtest::ToUnsigned8(kvtest::Sine(440, 11025, 550))));
    Write("fuzz_sound", "u8_mono.wav", kvtest::MakeSoundFile(SF_FORMAT_WAV | SF_FORMAT_PCM_U8, 1, 11025, kvtest::ToneFrames(1, 11025, 550)));
    Write("fuzz_sound", "pcm16_stereo.wav",
          kvtest::MakeSoundFile(SF_FORMAT_WAV | SF_FORMAT_PCM_16, 2, 22050, kvtest::ToneFrames(2, 22050, 1100)));
    Write("fuzz_sound", "mono.flac", kvtest::MakeSoundFile(SF_FORMAT_FLAC | SF_FORMAT_PCM_16, 1, 22050, kvtest::ToneFrames(1, 22050, 1100)));
    Write("fuzz_sound", "mono.ogg", kvtest::MakeSoundFile(SF_FORMAT_OGG | SF_FORMAT_VORBIS, 1, 22050, kvtest::ToneFrames(1, 22050, 1100)));
}

// Sampled music: FLAC and Ogg Vorbis with loop points (a frame number and a
// time), and a WAV without.
void MusicStreamSeeds()
{
    Write("fuzz_music_stream", "loop.flac",
          kvtest::MakeFlacWithComments(1, 44100, kvtest::MarkedFrames(4410), {"LOOP_START=441", "LOOP_END=0:00.09"}));
    Write("fuzz_music_stream", "loop.ogg",
          WithOggComments(kvtest::MakeSoundFile(SF_FORMAT_OGG | SF_FORMAT_VORBIS, 2, 44100, kvtest::ToneFrames(2, 44100, 4410)),
                          {"TITLE=loop", "LOOP_START=0:00.01", "LOOP_END=3969"}));
    Write("fuzz_music_stream", "stereo.wav",
          kvtest::MakeSoundFile(SF_FORMAT_WAV | SF_FORMAT_PCM_16, 2, 44100, kvtest::ToneFrames(2, 44100, 2205)));
    // Loop times once turned into integers past their range: a fraction
    // with a huge exponent, and whole fields at a high sample rate.
    Write("fuzz_music_stream", "regression-loop-fraction-exponent.flac",
          kvtest::MakeFlacWithComments(1, 44100, kvtest::MarkedFrames(4410), {"LOOP_START=0:.9e99"}));
    Write("fuzz_music_stream", "regression-loop-time-at-192khz.flac",
          kvtest::MakeFlacWithComments(1, 192000, kvtest::MarkedFrames(19200),
                                       {"LOOP_START=1099511627775:9999999999"}));
}

// One pattern row of a four-channel module: per channel the sample, the
// period (0: no note), the effect and its parameter.
struct ModCell
{
    int sample = 0, period = 0, effect = 0, param = 0;
};

void PutModCell(std::vector<uint8_t> &pattern, int row, int channel, const ModCell &c)
{
    uint8_t *at = &pattern[static_cast<size_t>(row * 4 + channel) * 4];
    at[0] = static_cast<uint8_t>((c.sample & 0xF0) | (c.period >> 8));
    at[1] = static_cast<uint8_t>(c.period);
    at[2] = static_cast<uint8_t>(((c.sample & 0x0F) << 4) | c.effect);
    at[3] = static_cast<uint8_t>(c.param);
}

// A four-channel module of two patterns played in the order 0 1 0, with a
// looped square wave and a one-shot noise sample, and the common effects:
// speed and tempo, arpeggio, slides, tone portamento, vibrato, tremolo,
// volume, panning, sample offset, retrigger, note cut, fine slides, a
// pattern loop and pattern breaks.  About 1.4 seconds long.
std::vector<uint8_t> EffectsModule()
{
    std::vector<uint8_t> mod(20, 0);
    std::memcpy(mod.data(), "effects", 7);
    const int square_words = 32, noise_words = 256;
    for (int s = 0; s < 31; ++s)
    {
        uint8_t header[30] = {};
        const int words = s == 0 ? square_words : s == 1 ? noise_words : 0;
        std::memcpy(header, s == 0 ? "square" : s == 1 ? "noise" : "", s < 2 ? 6 : 0);
        header[22] = static_cast<uint8_t>(words >> 8);
        header[23] = static_cast<uint8_t>(words);
        header[24] = s == 1 ? 3 : 0; // fine tune
        header[25] = 64;
        header[29] = static_cast<uint8_t>(s == 0 ? square_words : 1); // loop length: 1 word is none
        mod.insert(mod.end(), header, header + 30);
    }
    mod.push_back(3);   // song length
    mod.push_back(127);
    std::vector<uint8_t> orders(128, 0);
    orders[1] = 1;
    mod.insert(mod.end(), orders.begin(), orders.end());
    mod.insert(mod.end(), {'M', '.', 'K', '.'});

    constexpr int C2 = 428, E2 = 339, G2 = 285, C3 = 214;
    std::vector<uint8_t> first(64 * 4 * 4, 0), second(64 * 4 * 4, 0);
    const std::vector<std::vector<ModCell>> rows = {
        {{1, C2, 0xF, 3}, {2, C3, 0x9, 1}, {1, G2, 0xC, 32}, {1, E2, 0x8, 0x80}},
        {{0, 0, 0x0, 0x37}, {0, 0, 0x1, 2}, {0, 0, 0xA, 0x01}, {0, 0, 0x4, 0x47}},
        {{0, 0, 0x0, 0x37}, {0, 0, 0x2, 2}, {0, 0, 0xA, 0x10}, {0, 0, 0x4, 0}},
        {{1, E2, 0x3, 5}, {0, 0, 0xE, 0x93}, {0, 0, 0x7, 0x46}, {0, 0, 0xE, 0xC2}},
        {{0, 0, 0x5, 0x01}, {0, 0, 0x6, 0x10}, {0, 0, 0xE, 0x11}, {0, 0, 0xE, 0xA2}},
        {{0, 0, 0xF, 0x7D}, {2, G2, 0xE, 0x21}, {0, 0, 0xE, 0xB1}, {1, C3, 0x0, 0}},
        {{}, {}, {}, {}},
        {{0, 0, 0xD, 0}, {}, {}, {}},
    };
    for (int row = 0; row < static_cast<int>(rows.size()); ++row)
    {
        for (int channel = 0; channel < 4; ++channel)
        {
            PutModCell(first, row, channel, rows[static_cast<size_t>(row)][static_cast<size_t>(channel)]);
        }
    }
    PutModCell(second, 0, 0, {2, C3, 0x0, 0});
    PutModCell(second, 0, 1, {1, G2, 0xE, 0x60}); // pattern loop start
    PutModCell(second, 3, 1, {0, 0, 0xE, 0x61});  // ... played twice
    PutModCell(second, 5, 0, {0, 0, 0xD, 0});
    mod.insert(mod.end(), first.begin(), first.end());
    mod.insert(mod.end(), second.begin(), second.end());
    for (int i = 0; i < square_words * 2; ++i)
    {
        mod.push_back(static_cast<uint8_t>(i < square_words ? 90 : -90));
    }
    uint32_t noise = 12345;
    for (int i = 0; i < noise_words * 2; ++i)
    {
        noise = noise * 1103515245u + 12345u;
        mod.push_back(static_cast<uint8_t>(noise >> 24));
    }
    return mod;
}

// Tracker modules: the one-note module of the tests and the module of
// effects, each played once and looping (the last byte's low bit), and a
// damaged one.
void TrackerSeeds()
{
    const std::pair<const char *, std::vector<uint8_t>> modules[] = {{"square", kvtest::MakeTrackerModule()},
                                                                     {"effects", EffectsModule()}};
    for (const auto &[name, mod] : modules)
    {
        std::vector<uint8_t> once = mod, looping = mod;
        once.push_back(0);
        looping.push_back(1);
        Write("fuzz_music_tracker", std::string(name) + ".mod", once);
        Write("fuzz_music_tracker", std::string(name) + "_looping.mod", looping);
    }
    // A module that ends inside its pattern data: refused as damaged.
    const std::vector<uint8_t> square = kvtest::MakeTrackerModule();
    Write("fuzz_music_tracker", "cut_in_patterns.mod", std::vector<uint8_t>(square.begin(), square.begin() + 1200));
}

// MPEG audio: a short stereo tone played once, a mono one between an ID3v2
// tag and an ID3v1 tag (whose last byte asks for looping), and the tags
// alone.
void Mp3Seeds()
{
    const int format = SF_FORMAT_MPEG | SF_FORMAT_MPEG_LAYER_III;
    std::vector<uint8_t> stereo = kvtest::MakeSoundFile(format, 2, 44100, kvtest::ToneFrames(2, 44100, 22050));
    std::vector<uint8_t> mono = kvtest::MakeSoundFile(format, 1, 22050, kvtest::ToneFrames(1, 22050, 11025));
    if (stereo.empty() || mono.empty())
    {
        std::fprintf(stderr, "libsndfile cannot write MPEG audio here: no MP3 seeds\n");
        std::exit(1);
    }
    stereo.push_back(0);
    Write("fuzz_music_mp3", "stereo.mp3", stereo);
    const std::string title = "seed";
    std::vector<uint8_t> tagged = {'I', 'D', '3', 4, 0, 0, 0, 0, 0, static_cast<uint8_t>(10 + title.size() + 1)};
    tagged.insert(tagged.end(), {'T', 'I', 'T', '2', 0, 0, 0, static_cast<uint8_t>(title.size() + 1), 0, 0, 3});
    tagged.insert(tagged.end(), title.begin(), title.end());
    tagged.insert(tagged.end(), mono.begin(), mono.end());
    std::vector<uint8_t> v1(128, 0);
    std::memcpy(v1.data(), "TAGseed", 7);
    v1[127] = 1;
    tagged.insert(tagged.end(), v1.begin(), v1.end());
    Write("fuzz_music_mp3", "mono_tagged.mp3", tagged);
    // The two tags with no audio between them: refused.
    std::vector<uint8_t> tags_only(tagged.begin(), tagged.begin() + 10 + 10 + 1 + static_cast<long>(title.size()));
    tags_only.insert(tags_only.end(), v1.begin(), v1.end());
    Write("fuzz_music_mp3", "tags_only.mp3", tags_only);
}

} // namespace

// World archives: the saves' fixture level of every record kind, and the
// same level loaded afresh with nothing in play.
void ArchiveSeeds()
{
    auto level = kvtest::LoadSaveLevel();
    WriteText("fuzz_archive", "every_kind.json", kvtest::ArchiveText());
    level.reset();
    level = kvtest::LoadSaveLevel(false);
    WriteText("fuzz_archive", "fresh_level.json", kvtest::ArchiveText());
}

// Demos of each header form with a few tics, and the input that once read
// past the data: the extended prefix followed by a bare vanilla version.
void DemoSeeds()
{
    using Bytes = std::vector<uint8_t>;
    const auto cat = [](Bytes a, const Bytes &b) {
        a.insert(a.end(), b.begin(), b.end());
        return a;
    };
    const auto tics = [](size_t count, size_t size) {
        Bytes t(count * size, 0);
        for (size_t i = 0; i < t.size(); ++i)
        {
            t[i] = static_cast<uint8_t>(i * 7 % 120);
        }
        t.push_back(0x80);
        return t;
    };
    const Bytes signature = {0x1d, 'T', 'V', 'Q', 0xe6, 0x00};
    Bytes tvq203 = cat(cat({203}, signature), {0, 2, 1, 1, 0, 0});
    tvq203 = cat(cat(cat(tvq203, Bytes(64, 0)), {1, 0, 0, 0}), Bytes(28, 0));
    Bytes options21(21, 0);
    options21[20] = 25;
    Bytes tvq221 = cat(cat({221}, signature), {2, 1, 1, 0, 1});
    tvq221 = cat(cat(cat(cat(tvq221, options21), Bytes(25, 0)), {1, 1, 0, 0}), Bytes(28, 0));
    Bytes prefix = {255, 'J', 'Q', 'X', 'U', 'M', 0, 1, 1, 0, 8, 'U', 'M', 'A', 'P', 'I', 'N', 'F', 'O'};
    prefix.insert(prefix.end(), 8, 0);

    Write("fuzz_demo", "oldest.lmp", cat({3, 1, 2, 1, 0, 0, 0}, tics(4, 4)));
    Write("fuzz_demo", "v109.lmp", cat({109, 2, 1, 5, 0, 0, 0, 0, 0, 1, 0, 0, 0}, tics(6, 4)));
    Write("fuzz_demo", "v111_two.lmp", cat({111, 2, 1, 5, 0, 0, 0, 0, 1, 1, 1, 0, 0}, tics(6, 10)));
    Write("fuzz_demo", "v203.lmp", cat(tvq203, tics(5, 4)));
    Write("fuzz_demo", "v221_two.lmp", cat(tvq221, tics(5, 10)));
    Write("fuzz_demo", "extended_v221.lmp", cat(cat(prefix, tvq221), tics(3, 10)));
    Write("fuzz_demo", "regression-extended-short-vanilla.lmp", cat(prefix, {109}));

    // A version 221 game on the first map, with the given helper dogs and
    // players in the game, then its tic records.
    const auto tvq221_game = [&](int dogs, const Bytes &ingame, const Bytes &tic_records) {
        Bytes options = options21;
        options[11] = static_cast<uint8_t>(dogs);
        Bytes h = cat(cat({221}, signature), {3, 1, 1, 0, 0});
        return cat(cat(cat(cat(cat(h, options), Bytes(25, 0)), ingame), Bytes(28, 0)), tic_records);
    };

    // Games played on the target's level (player 1 starts facing east, the
    // weapons and then the door ahead): player 1 walks over the weapons,
    // takes the shotgun, opens the door, goes through and fires the rocket
    // launcher, then the plasma gun, turning now and then; the other
    // players strafe and fire.
    const auto played = [](int players, bool long_tics, int count) {
        Bytes t;
        for (int tic = 0; tic < count; ++tic)
        {
            for (int p = 0; p < players; ++p)
            {
                const int forward = tic < 14 ? 25 : tic < 90 ? 0 : 50;
                const int side = p == 0 ? 0 : (tic / 8) % 2 ? 24 : -24;
                const int turn = tic >= 150 && tic % 20 < 4 ? 0x400 : 0;
                const auto change = [](int weapon) { return BUTTON_CHANGE | weapon << BUTTON_WEAPON_SHIFT; };
                int buttons = tic == 6 ? change(2) : tic == 16 ? BUTTON_USE : tic == 92 ? change(4)
                              : tic == 140 ? change(5) : tic > 95 && tic % 3 == 0 ? BUTTON_ATTACK : 0;
                if (p != 0)
                {
                    buttons = tic % 5 == 0 ? BUTTON_ATTACK : 0;
                }
                t.push_back(static_cast<uint8_t>(forward));
                t.push_back(static_cast<uint8_t>(side));
                if (long_tics)
                {
                    t.push_back(static_cast<uint8_t>(turn));
                }
                t.push_back(static_cast<uint8_t>(turn >> 8));
                t.push_back(static_cast<uint8_t>(buttons));
            }
        }
        t.push_back(0x80);
        return t;
    };
    Write("fuzz_demo", "played_v221.lmp", tvq221_game(0, {1, 0, 0, 0}, played(1, true, 300)));
    Write("fuzz_demo", "played_coop_v109.lmp", cat({109, 3, 1, 1, 0, 0, 0, 0, 0, 1, 1, 0, 0}, played(2, false, 250)));
    Bytes dm203 = cat(cat({203}, signature), {0, 4, 1, 1, 1, 0});
    dm203 = cat(cat(cat(dm203, Bytes(64, 0)), {1, 1, 1, 1}), Bytes(28, 0));
    Write("fuzz_demo", "played_deathmatch_v203.lmp", cat(dm203, played(4, false, 200)));

    // A pair once replayed in this order: a game of players 1 to 3, then a
    // single-player game of players 1 and 3 with helper dogs on the second
    // and third starts, whose player 3 got no body and fired with the one
    // of the first game.
    Bytes firing;
    for (int tic = 0; tic < 40; ++tic)
    {
        firing = cat(firing, {0, 0, 0, 0, 0, 0, 0, 0, 0, BUTTON_ATTACK});
    }
    firing.push_back(0x80);
    Write("fuzz_demo", "regression-stale-body-1-three-players.lmp",
          tvq221_game(0, {1, 1, 1, 0}, cat(Bytes(30 * 3 * 5, 0), {0x80})));
    Write("fuzz_demo", "regression-stale-body-2-player-3-without-a-start.lmp", tvq221_game(2, {1, 0, 1, 0}, firing));
}

// A save of the crowded level as the game writes it: things of every
// monster and missile type and a few of the rest, two records of every
// other kind, and the levels the player finished before this one (the
// targets have the game's level directory to check them against).  Its text without the thumbnail, as a periodic auto-save is,
// for the save target (a change to the text reaches the checks; the
// envelope has seeds of its own), and its world archive for the archive
// target; both must pass the targets' checks.
void CrowdedSeeds()
{
    constexpr int THINGS = 40, PER_KIND = 2;
    kvtest::UseBuiltInDefinitionTables();
    {
        kvtest::CrowdedLevel level(THINGS, PER_KIND);
        std::vector<uint8_t> file;
        std::string archive;
        {
            const kvtest::VisitedLevels visited;
            file = level.Save();
            archive = kvtest::ArchiveText();
        }
        level.harness.reset();
        const std::string refusal = kvtest::TargetsRefusal(file.data(), file.size(), archive);
        if (!refusal.empty())
        {
            std::fprintf(stderr, "The targets refuse the crowded level's save: %s\n", refusal.c_str());
            std::exit(1);
        }
        size_t length = 0;
        byte *text = G_UnwrapSave(file.data(), file.size(), &length);
        kvtest::JsonNode root = kvtest::ParseJson(std::string(reinterpret_cast<const char *>(text), length));
        std::free(text);
        root.Erase("snapshot");
        Write("fuzz_savefile", "crowded.dsg", kvtest::SaveGame::Uncompressed(kvtest::WriteJson(root)));
        WriteText("fuzz_archive", "crowded.json", archive);
    }
    D_FreeDefinitionTables();
    QSPH_Reset();
}

// Save files: a save of the saves' fixture level as the game writes it,
// compressed and plain, and an older binary save of the fuzz_binsave
// target's level (two sectors, a one-sided and a two-sided line) with the
// start of it, which ends inside the header, kept as a regression input.
void SaveFileSeeds()
{
    {
        kvtest::SaveGame game;
        game.Save();
        Write("fuzz_savefile", "compressed.dsg", game.file);
        // The plain one without its thumbnail, as a periodic auto-save is.
        kvtest::JsonNode root = game.root;
        root.Erase("snapshot");
        Write("fuzz_savefile", "plain.dsg", kvtest::SaveGame::Uncompressed(kvtest::WriteJson(root)));
    }

    sector_t fake_sectors[2] = {};
    line_t fake_lines[2] = {};
    side_t fake_sides[3] = {};
    fake_lines[0].sidenum[0] = 0;
    fake_lines[0].sidenum[1] = -1;
    fake_lines[1].sidenum[0] = 1;
    fake_lines[1].sidenum[1] = 2;
    sectors = fake_sectors;
    numsectors = 2;
    lines = fake_lines;
    numlines = 2;
    sides = fake_sides;
    numsides = 3;
    kvtest::BinSave save;
    save.things.push_back({.type = 1, .player = 1});
    save.things.push_back({.x = 64 << 16, .type = 2, .target = 1});
    save.specials.push_back({.cls = 6, .fields = {0, 100, 160, 1}});
    save.marks = 1;
    const std::vector<uint8_t> binary = kvtest::BuildBinarySave(save);
    sectors = nullptr;
    lines = nullptr;
    sides = nullptr;
    numsectors = numlines = numsides = 0;
    Write("fuzz_binsave", "version10.dsg", binary);
    Write("fuzz_binsave", "regression-short-header.dsg", std::vector<uint8_t>(binary.begin(), binary.begin() + 30));
}

int main(int argc, char **argv)
{
    if (argc != 2)
    {
        std::fprintf(stderr, "usage: %s SEED-FOLDER\n", argv[0]);
        return 2;
    }
    root = argv[1];
    WadSeeds();
    ZipSeeds();
    PictureSeeds();
    BigFontSeeds();
    SbarDefSeeds();
    FinaleSeeds();
    AmapDefSeeds();
    InterlevelSeeds();
    KeshudSeeds();
    JsonSeeds();
    OptionsSeeds();
    TrakInfoSeeds();
    ResponseSeeds();
    LumpJsonSeeds();
    LumpTextSeeds();
    ScannerSeeds();
    MapSeeds();
    MapInfoSeeds();
    MidiSeeds();
    OplMidiSeeds();
    SoundSeeds();
    MusicStreamSeeds();
    TrackerSeeds();
    Mp3Seeds();
    NetSeeds();
    PatchSeeds();
    DeclareSeeds();
    TextMapSeeds();
    VoxelSeeds();
    ArchiveSeeds();
    DemoSeeds();
    SaveFileSeeds();
    CrowdedSeeds();
    return 0;
}
