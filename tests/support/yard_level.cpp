// The yard level and its files: see yard_level.h.
#include "support/yard_level.h"

#include <cstdint>

#include "actors/p_deh.h"
#include "state/p_info.h"
#include "actors/p_mobj.h"
#include "core/w_wad.h"
#include "frame/d_main.h"
#include "state/d_state.h"
#include "render/r_colormap.h"
#include "render/r_main.h"
#include "render/r_sky.h"
#include "render/r_things.h"
#include "support/map_loader.h"
#include "support/wad_builder.h"
#include "support/renderer_start.h"
#include "state/p_records.h"
#include "world/p_setup.h"
#include "render/r_plane.h"

namespace kvtest
{

// The first spot looks along the row y = 512 at the imp 70 units away (x 470) and the grate behind
// it at x 512.
const YardSpot yard_spots[3] = {
    {"imp before the grate", 400, 512, 0},
    {"sky over the border", 620, 480, 10},
    {"across both yards", 96, 96, 45},
};

// The yards fill the square from 64 to 960, split at x = 512, inside a border room from 0 to 1024.
// Each wall runs so that its front sector, the first one given, lies on its right.
MapData YardMap()
{
    MapData map;
    MapSector west;
    west.ceiling = 128;
    west.ceilingpic = "F_SKY1";
    west.light = 192;
    // The copy carries over the ceiling height and sky; only floor and light differ from the west
    // yard.
    MapSector east = west;
    east.floor = 16;
    east.light = 160;
    MapSector border = west;
    border.ceiling = 64;
    border.light = 208;
    const int w = map.AddSector(west);
    const int e = map.AddSector(east);
    const int b = map.AddSector(border);
    map.AddRoom(b, {{0, 0}, {0, 1024}, {1024, 1024}, {1024, 0}});
    map.AddWall(64, 64, 64, 960, w, b);
    map.AddWall(64, 960, 512, 960, w, b);
    map.AddWall(512, 64, 64, 64, w, b);
    map.AddWall(512, 960, 960, 960, e, b);
    map.AddWall(960, 960, 960, 64, e, b);
    map.AddWall(960, 64, 512, 64, e, b);
    const int grate = map.AddWall(512, 960, 512, 64, w, e);
    // Only the front side, facing the west yard, gets the grate texture.
    map.sides[map.lines[grate].front].mid = "GRATE";
    map.AddThing(100, 512, 1);
    map.AddThing(470, 512, 3001, 180);  // the near imp
    map.AddThing(300, 700, 2035);       // made translucent
    map.AddThing(350, 350, 58, 90);     // partly invisible
    map.AddThing(700, 512, 3001, 180);  // made translated
    map.AddThing(800, 300, 2035);
    return map;
}

namespace
{

// Writes exactly eight bytes: short names are padded with zeros, longer ones cut. "AASTINKY" fills
// the field and has no terminator.
void PutTextureName(std::vector<uint8_t> &d, const std::string &name)
{
    for (size_t i = 0; i < 8; ++i)
        d.push_back(i < name.size() ? uint8_t(name[i]) : 0);
}

// A w x h picture whose pixels colour(x, y) gives (-1 for a hole).
template <typename F>
std::vector<uint8_t> Picture(int w, int h, F colour, int left = 0, int top = 0)
{
    // Row by row: in a picture 64 wide, pixel (3, 2) is entry 2 * 64 + 3 = 131.
    std::vector<int> pixels(size_t(w) * size_t(h));
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            pixels[size_t(y) * size_t(w) + size_t(x)] = colour(x, y);
    return MakePatch(w, h, pixels, left, top);
}

// Textures of one patch each: the solid wall, the grate with square holes
// and the sky.
std::vector<Lump> TextureLumps()
{
    struct Texture
    {
        const char *name;
        int w, h, patch;
    };
    // The last number indexes the PNAMES list below, so the two orders must agree. Doom engines
    // take texture 0 as "no texture", so the first entry is a spare that the yard's walls need not
    // name.
    const Texture textures[] = {{"AASTINKY", 64, 128, 0}, {"WALL", 64, 128, 0}, {"GRATE", 64, 128, 1},
                                {"SKY1", 256, 128, 2}};
    std::vector<uint8_t> pnames;
    PutLE32(pnames, 3);
    for (const char *name : {"KVWALL", "KVGRATE", "KVSKY"})
        PutTextureName(pnames, name);
    std::vector<uint8_t> texture1;
    // Must equal the number of entries in textures, since the offsets are worked out from it.
    const int count = 4;
    PutLE32(texture1, count);
    for (int i = 0; i < count; ++i)
        PutLE32(texture1, 4 + 4 * count + i * 32);
    for (const Texture &t : textures)
    {
        PutTextureName(texture1, t.name);
        PutLE32(texture1, 0);
        PutLE16(texture1, t.w);
        PutLE16(texture1, t.h);
        PutLE32(texture1, 0);
        PutLE16(texture1, 1);
        PutLE16(texture1, 0);
        PutLE16(texture1, 0);
        PutLE16(texture1, t.patch);
        PutLE16(texture1, 1);
        PutLE16(texture1, 0);
    }
    return {{"PNAMES", pnames},
            {"KVWALL", Picture(64, 128, [](int x, int y) { return 100 + (x + y / 4) % 50; })},
            {"KVGRATE", Picture(64, 128, [](int x, int y) { return (x / 8 + y / 8) % 2 ? -1 : 170 + y % 20; })},
            {"KVSKY", Picture(256, 128, [](int x, int y) { return 200 + (x / 3 + y / 5) % 40; })},
            {"TEXTURE1", texture1}};
}

} // namespace

std::vector<std::string> WriteYardFiles(const TempDir &dir)
{
    const MapData map = YardMap();
    std::vector<Lump> lumps = {{"PLAYPAL", MakePlaypal()}, {"COLORMAP", MakeColormap()}};
    for (const Lump &l : TextureLumps())
        lumps.push_back(l);
    // Flats and sprites are found between their empty marker lumps, so a new picture has to go
    // inside the right pair.
    lumps.push_back({"F_START", {}});
    lumps.push_back({"FLOOR", MakeFlat(16)});
    lumps.push_back({"F_SKY1", MakeFlat(200)});
    lumps.push_back({"F_END", {}});
    lumps.push_back({"S_START", {}});
    // Weapon frames. The negative offsets push the 8 x 8 picture right and down; 156 centres it on
    // a 320-wide screen.
    for (const char *sprite : {"PUNGA0", "PISGA0", "PISFA0"})
        lumps.push_back({sprite, MakePatch(8, 8, std::vector<int>(64, 96), -156, -160)});
    // Monsters 64 x 96 with a slot every eighth column and a barrel 32 x 48:
    // posts of several runs per column.
    const auto monster = [](int base) {
        return Picture(
            64, 96, [base](int x, int y) { return x % 8 == 3 || (y > 40 && y < 44) ? -1 : base + (x + y) % 32; },
            32, 92);
    };
    // Each base covers 32 colours, so the four frames (16-47, 48-79, 80-111, 112-143) share none
    // and a wrong frame changes the picture.
    lumps.push_back({"TROOA0", monster(16)});
    lumps.push_back({"TROOB0", monster(48)});
    lumps.push_back({"SARGA0", monster(80)});
    lumps.push_back({"SARGB0", monster(112)});
    const auto barrel = Picture(32, 48, [](int x, int y) { return 140 + (x * 3 + y) % 24; }, 16, 44);
    lumps.push_back({"BAR1A0", barrel});
    lumps.push_back({"BAR1B0", barrel});
    // A single hole: a sprite that draws nothing.
    lumps.push_back({"TNT1A0", MakePatch(1, 1, {-1})});
    lumps.push_back({"S_END", {}});
    for (const Lump &l : BuildMapLumps(map))
        lumps.push_back(l);
    const std::string base = WriteFile(dir.File("yard.wad"), BuildWad(lumps, true));

    // A 256 x 256 table that averages its two indices: entry 0x0A14 pairs 10 and 20 and holds 15.
    std::vector<uint8_t> skytran(65536);
    for (size_t i = 0; i < skytran.size(); i++)
        skytran[i] = uint8_t(((i >> 8) + (i & 255)) / 2);
    const std::string extra = WriteFile(
        dir.File("yard-extra.wad"),
        BuildWad({{"C_START", {}}, {"C_END", {}}, {"SKYTRAN", skytran}}));
    return {base, extra};
}

// Order matters: the directory is filled before the renderer starts from its lumps, and the level
// is set up after both. The things are marked last because P_SetupLevel creates them.
void LoadYardLevel(const std::vector<std::string> &files)
{
    // The game's own thing and state tables, as start-up makes them.
    if (num_mobj_types != NUM_ORIGINAL_MOBJTYPES || num_states != NUM_ORIGINAL_STATES)
        D_InitDefinitionTables();
    W_ResetDirectory();
    W_AddPath(Pk3Path().c_str());
    for (const std::string &file : files)
        W_AddPath(file.c_str());
    W_InitMultipleFiles();
    StartRenderer();
    ResetLevelMemory();
    // Commercial mode makes P_SetupLevel(1, 1) look for MAP01 rather than E1M1.
    gamemode = GAMEMODE_COMMERCIAL;
    gameskill = SKILL_3;
    R_ClearLevelskies();
    R_AddLevelsky("SKY1", nullptr);
    P_SetupLevel(1, 1);
    for (int i = 0; i < numsectors; i++)
        for (mobj_t *mo = sectors[i].thinglist; mo != nullptr; mo = mo->sector_next)
        {
            // Things are told apart by editor number and x in 16.16 fixed point, so these values
            // must match YardMap. The barrel at x 800 and the imp at x 470 stay plain.
            if (mo->info->editornum == 2035 && mo->x == 300 << 16)
                mo->flags |= MF_TRANSLUCENT;
            if (mo->info->editornum == 3001 && mo->x == 700 << 16)
                mo->flags |= MF_TRANSLATION1;
        }
}

} // namespace kvtest
