// Fuzzes demo playback: the input is a whole demo, played as the title loop
// plays one.  The game's own playback start reads its header, applies it
// (version, compatibility switches and options block, skill, players) and
// starts its game on a small level built here: two rooms joined by a door,
// starts for four players and for deathmatch, a few monsters, weapons and
// ammunition.  Then every tic the records of the players in the game are
// read, as the game ticker reads them, and the play simulation runs the tic
// with them, until the end marker, the end of the data or a cap of tics.
// No read may leave the input, and no record may bring the game down.
//
// Fatal errors are designed outcomes for some demos; they are thrown back to
// the harness.

#include <cstdint>
#include <string>
#include <vector>

#include "actors/p_mobj.h"
#include "core/d_mode.h"
#include "core/i_system.h"
#include "core/m_argv.h"
#include "core/m_cfgfile.h"
#include "core/m_random.h"
#include "core/w_wad.h"
#include "core/z_zone.h"
#include "frame/d_main.h"
#include "frame/m_settings.h"
#include "fuzz_harness.h"
#include "saves/g_demo.h"
#include "saves/g_demoread.h"
#include "state/d_gameopts.h"
#include "state/d_state.h"
#include "support/map_builder.h"
#include "support/wad_builder.h"

namespace
{

// Tics played of one input at most: two minutes of play.
constexpr int MAX_TICS = 35 * 120;

// The level every demo plays on (MAP01): the door rooms with their textures
// left out (no picture data is loaded), and things for the records to act
// on and with.
std::vector<kvtest::Lump> Level()
{
    kvtest::MapData map = kvtest::DoorRoomsMap();
    for (kvtest::MapSide &side : map.sides)
    {
        side.top = side.bottom = side.mid = "-";
    }
    const struct
    {
        int x, y, type;
    } things[] = {
        // Starts of players 2 to 4 beside player 1's, and four deathmatch starts.
        {64, 64, 2}, {64, 192, 3}, {192, 64, 4},
        {200, 200, 11}, {448, 200, 11}, {480, 64, 11}, {400, 64, 11},
        // Weapons and ammunition on the way east, a barrel by the door.
        {160, 128, mobjinfo[MT_Shotgun].editornum}, {176, 96, mobjinfo[MT_Chainsaw].editornum},
        {176, 160, mobjinfo[MT_RocketLauncher].editornum}, {192, 128, mobjinfo[MT_RocketBox].editornum},
        {208, 96, mobjinfo[MT_SuperShotgun].editornum}, {208, 160, mobjinfo[MT_PlasmaRifle].editornum},
        {224, 128, mobjinfo[MT_CellPack].editornum}, {224, 200, mobjinfo[MT_Berserk].editornum},
        {232, 48, mobjinfo[MT_ExplosiveBarrel].editornum},
        // Monsters behind the door.
        {448, 128, mobjinfo[MT_ZombieMan].editornum}, {512, 200, mobjinfo[MT_VarkImp].editornum},
        {512, 48, mobjinfo[MT_ShotgunGuy].editornum},
    };
    for (const auto &t : things)
    {
        map.AddThing(t.x, t.y, static_cast<uint16_t>(t.type));
    }
    return kvtest::BuildMapLumps(map);
}

// The game's own tables, a commercial game and the settings of a fresh
// installation (a configuration file that does not exist), as start-up
// makes them; the level needs no switch or animation list.  Returns the
// level's lumps.
const std::vector<kvtest::Lump> &Setup()
{
    static char program[] = "kestro-vark", config[] = "-config";
    static std::string missing = kvfuzz::TempPath("missing.cfg");
    static char *args[] = {program, config, missing.data(), nullptr};
    myargc = 3;
    myargv = args;
    M_InitConfig();
    M_LoadDefaults();
    D_InitDefinitionTables();
    gamemode = GAMEMODE_COMMERCIAL;
    nosfxparm = nomusicparm = nodrawers = 1;
    static const std::vector<kvtest::Lump> level = Level();
    return level;
}

// A PWAD of a palette, the demo as DEMO1 and the level under every map
// number of a commercial game (MAP01 to MAP32, all of them pointing at one
// copy of its lumps), so that a demo of any of those maps plays.
std::vector<uint8_t> DemoWad(const std::vector<kvtest::Lump> &level, const uint8_t *data, size_t size)
{
    std::vector<uint8_t> wad = {'P', 'W', 'A', 'D', 0, 0, 0, 0, 0, 0, 0, 0};
    struct Entry
    {
        uint32_t offset, size;
        std::string name;
    };
    std::vector<Entry> level_entries;
    for (const kvtest::Lump &lump : level)
    {
        level_entries.push_back(
            {static_cast<uint32_t>(wad.size()), static_cast<uint32_t>(lump.data.size()), lump.name});
        wad.insert(wad.end(), lump.data.begin(), lump.data.end());
    }
    // The level's sky takes its colour from the palette.
    static const std::vector<uint8_t> palette = kvtest::MakePlaypal(1);
    std::vector<Entry> entries = {
        {static_cast<uint32_t>(wad.size()), static_cast<uint32_t>(palette.size()), "PLAYPAL"}};
    wad.insert(wad.end(), palette.begin(), palette.end());
    entries.push_back({static_cast<uint32_t>(wad.size()), static_cast<uint32_t>(size), "DEMO1"});
    wad.insert(wad.end(), data, data + size);
    for (int map = 1; map <= 32; ++map)
    {
        // The first of the level's lumps is its marker.
        entries.insert(entries.end(), level_entries.begin(), level_entries.end());
        entries[entries.size() - level_entries.size()].name = (map < 10 ? "MAP0" : "MAP") + std::to_string(map);
    }
    const uint32_t directory = static_cast<uint32_t>(wad.size());
    for (const Entry &entry : entries)
    {
        kvtest::PutLE32(wad, entry.offset);
        kvtest::PutLE32(wad, entry.size);
        char name[8] = {};
        entry.name.copy(name, sizeof name);
        wad.insert(wad.end(), name, name + sizeof name);
    }
    kvtest::SetLE32(wad, 4, static_cast<uint32_t>(entries.size()));
    kvtest::SetLE32(wad, 8, directory);
    return wad;
}

// Plays the demo in lump DEMO1 from its start to its end or the cap.
void Play(void)
{
    static char name[] = "demo1";
    defdemoname = name;
    singledemo = 0;
    demoplayback = 0;
    gameaction = GAMEACTION_NONE;
    G_DoPlayDemo();
    for (int tic = 0; demoplayback && tic < MAX_TICS; ++tic)
    {
        for (int i = 0; i < MAXPLAYERS && demoplayback; ++i)
        {
            if (playeringame[i])
            {
                G_ReadDemoTiccmd(&players[i].cmd);
            }
        }
        if (!demoplayback)
        {
            break; // the end marker or the end of the data
        }
        P_Ticker();
        ++gametic;
    }
    if (demoplayback)
    {
        G_CheckDemoStatus(); // ends playback at the cap
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static const std::string path = kvfuzz::TempPath("demo.wad");
    static const std::vector<kvtest::Lump> &level = Setup();
    verbosity = PRINT_ALWAYS;
    const std::vector<uint8_t> wad = DemoWad(level, data, size);
    kvfuzz::WriteInput(path, wad.data(), wad.size());
    W_ResetDirectory();
    kvfuzz::RunCatchingFatal([&] {
        if (!W_AddPath(path.c_str()))
        {
            return;
        }
        W_InitMultipleFiles();
        Play();
    });
    Z_FreeTag(TAG_LEVEL);
    W_ResetDirectory();
    return 0;
}
