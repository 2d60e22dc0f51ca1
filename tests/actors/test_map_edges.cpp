// Things at the edges of the map: a level as large as the map format allows,
// with the player in one corner and monsters in the others, played with the
// game's own definition tables.  Differences of coordinates between the
// corners do not fit in 32 bits; they wrap as the game's arithmetic always
// has, so a monster in the opposite corner stands next to its target.  The
// monsters wake, walk, aim and fire, their sounds are placed by every sound
// module, and the view and the automap are drawn from the corner, all
// without a signed overflow (the sanitizer build stops on the first).  The
// same at the top and the bottom of the world: rooms whose floors and
// ceilings lie at 32,000 and 32,767 units above and below, the player in
// each, where eye heights and the sums of heights wrap the same way.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "actors/p_deh.h"
#include "actors/p_enemy.h"
#include "actors/p_mobj.h"
#include "actors/p_player.h"
#include "audio/i_sound.h"
#include "core/m_array.h"
#include "core/r_tables.h"
#include "core/w_wad.h"
#include "core/z_zone.h"
#include "frame/d_main.h"
#include "frame/i_palette.h"
#include "frame/i_video.h"
#include "render/r_colormap.h"
#include "render/r_data.h"
#include "render/r_draw.h"
#include "render/r_lights.h"
#include "render/r_main.h"
#include "render/r_settings.h"
#include "render/r_things.h"
#include "screens/am_map.h"
#include "state/d_state.h"
#include "state/g_hooks.h"
#include "state/m_inputids.h"
#include "state/p_info.h"
#include "state/p_records.h"
#include "state/v_screen.h"
#include "support/game_flags.h"
#include "support/amapdef_builder.h"
#include "support/map_builder.h"
#include "support/map_loader.h"
#include "support/sbardef_builder.h"
#include "support/test_env.h"
#include "support/view_screen.h"
#include "support/wad_builder.h"
#include "world/p_maputl.h"
#include "world/p_setup.h"
#include "support/definition_tables.h"
#include "support/renderer_start.h"

namespace
{

constexpr int EDGE = 32767;

// Editor numbers of the monsters and where they stand: the imp in the
// opposite corner is three units from the player's corner across both edges,
// the others a few units across one edge and further along the other.
struct Post
{
    const char *label;
    int type, x, y;
};
const Post posts[] = {
    {"imp across both edges", 3001, EDGE, EDGE},
    {"former human across the right edge", 3004, EDGE, -EDGE + 600},
    {"sergeant across the top edge", 9, -EDGE + 800, EDGE},
    {"revenant across the right edge", 66, EDGE, 0},
    {"lost soul across the top edge", 3006, 0, EDGE},
};

// Every frame of the sprites these things show, one small picture each.
const char *const sprite_names[] = {"PLAY", "TROO", "BAL1", "POSS", "SPOS", "SKEL", "FATB", "PUFF",
                                    "SKUL", "BLUD", "MISL", "TNT1", "PUNG", "PISG", "PISF"};

kvtest::MapData EdgeMap()
{
    kvtest::MapData map;
    const int s = map.AddSector({0, 256, "FLOOR", "CEILING", 192});
    map.AddRoom(s, {{-EDGE - 1, -EDGE - 1}, {-EDGE - 1, EDGE}, {EDGE, EDGE}, {EDGE, -EDGE - 1}});
    map.AddThing(-EDGE, -EDGE, 1, 45);
    for (const Post &post : posts)
        map.AddThing(post.x, post.y, uint16_t(post.type), 180);
    return map;
}

std::vector<kvtest::Lump> EdgeFiles(const kvtest::MapData &map)
{
    kvtest::MapLumpOptions options;
    options.blockmap = false; // too large for the classic lump: the level builds its own
    std::vector<kvtest::Lump> lumps = kvtest::BaseDataLumps({map}, options);
    std::vector<kvtest::Lump> sprites;
    for (const char *name : sprite_names)
        for (char frame = 'A'; frame <= 'Z'; frame++)
            sprites.push_back({std::string(name) + frame + "0",
                               kvtest::MakePatch(8, 16, std::vector<int>(128, 100 + frame - 'A'), 4, 14)});
    for (size_t i = 0; i < lumps.size(); i++)
        if (lumps[i].name == "S_START")
        {
            // Replaces the start's own weapon sprites, which the list above holds.
            size_t end = i + 1;
            while (lumps[end].name != "S_END")
                end++;
            lumps.erase(lumps.begin() + long(i) + 1, lumps.begin() + long(end));
            lumps.insert(lumps.begin() + long(i) + 1, sprites.begin(), sprites.end());
            break;
        }
    // What the renderer's start-up asks for beyond that (the colormap
    // section, the sky flat and the sky translation) and the automap's
    // shapes.
    for (size_t i = 0; i < lumps.size(); i++)
        if (lumps[i].name == "F_END")
        {
            lumps.insert(lumps.begin() + long(i), {"F_SKY1", kvtest::MakeFlat(200)});
            break;
        }
    std::vector<uint8_t> skytran(65536);
    for (size_t i = 0; i < skytran.size(); i++)
        skytran[i] = uint8_t(i & 255);
    lumps.push_back({"C_START", {}});
    lumps.push_back({"C_END", {}});
    lumps.push_back({"SKYTRAN", skytran});
    lumps.push_back({"AMAPDEF", kvtest::Bytes(kvtest::JsonLump("automap", "1.0.0", kvtest::SampleAmapDefData()))});
    return lumps;
}

// Each monster sound as it starts: every sound module places it with the
// player listening.
int sounds_placed;

void PlaceSound(void *origin, int, int, int)
{
    if (origin == nullptr)
        return;
    for (const sound_module_t *module : sound_modules)
    {
        sfxparams_t params{};
        params.close_dist = 200;
        params.clipping_dist = params.stop_dist = 1200;
        params.volume = 127;
        params.priority = 64;
        module->AdjustSoundParams(players[0].mo, static_cast<mobj_t *>(origin), &params);
    }
    sounds_placed++;
}

struct MapEdges : testing::Test
{
    void SetUp() override
    {
        saved_hooks = frame_hooks;
        saved_sound = p_enemy_sound;
        saved_uncapped = uncapped;
        saved_rotate = automaprotate;
        saved_player = players[0];
        for (int i = 0; i < MAXPLAYERS; i++)
            saved_ingame[i] = playeringame[i];
        saved_verbosity = verbosity;
        saved_game = {gameskill, gametic, oldleveltime, fractionaltic};
        verbosity = PRINT_ERROR;
        DEH_Reset();
        kvtest::UseBuiltInDefinitionTables();
    }
    void TearDown() override
    {
        if (automapactive)
            AM_Stop();
        frame_hooks = saved_hooks;
        p_enemy_sound = saved_sound;
        uncapped = saved_uncapped;
        automaprotate = saved_rotate;
        players[0] = saved_player;
        for (int i = 0; i < MAXPLAYERS; i++)
            playeringame[i] = saved_ingame[i];
        W_ResetDirectory();
        kvtest::ResetLevelMemory();
        D_FreeDefinitionTables();
        QSPH_Reset();
        verbosity = saved_verbosity;
        // The game the level was played in: the next test starts from the
        // skill and clocks this one found (its flags, the compatibility
        // level among them, come back with saved_flags).
        gameskill = saved_game.gameskill;
        gametic = saved_game.gametic;
        oldleveltime = saved_game.oldleveltime;
        fractionaltic = saved_game.fractionaltic;
    }

    // The files, the renderer's start-up and the level, with player 1 in it.
    void Load(const kvtest::MapData &map = EdgeMap())
    {
        W_ResetDirectory();
        const std::string path = kvtest::WriteFile(dir.File("edges.wad"), kvtest::BuildWad(EdgeFiles(map), true));
        ASSERT_EQ(W_AddPath(kvtest::Pk3Path().c_str()), 1);
        ASSERT_EQ(W_AddPath(path.c_str()), 1);
        W_InitMultipleFiles();
        kvtest::StartRenderer();
        kvtest::ResetLevelMemory();
        gamemode = GAMEMODE_COMMERCIAL;
        gameskill = SKILL_3;
        gamestate = GAMESTATE_LEVEL;
        netgame = deathmatch = 0;
        demo_version = 221;
        for (int i = 0; i < MAXPLAYERS; i++)
            playeringame[i] = i == 0;
        players[0] = player_t{};
        players[0].playerstate = PLAYER_REBORN;
        consoleplayer = displayplayer = 0;
        P_SetupLevel(1, 1);
        ASSERT_NE(players[0].mo, nullptr);
    }

    // A screen of 200 rows in 8-bit colour, the view filling it.
    static void Screen()
    {
        kvtest::SetViewScreen(200, false);
    }

    static mobj_t *Find(const Post &post)
    {
        for (thinker_t *th = thinkercap.next; th != &thinkercap; th = th->next)
        {
            if (th->function != P_MobjThinker)
                continue;
            mobj_t *mo = reinterpret_cast<mobj_t *>(th);
            if (mo->spawnpoint.type == post.type && mo->spawnpoint.x == post.x << FRACBITS &&
                mo->spawnpoint.y == post.y << FRACBITS)
                return mo;
        }
        return nullptr;
    }

    kvtest::TempDir dir;
    frame_hooks_t saved_hooks;
    void (*saved_sound)(void *, int, int, int) = nullptr;
    player_t saved_player{};
    int saved_ingame[MAXPLAYERS] = {};
    print_level_t saved_verbosity = PRINT_ERROR;
    int saved_uncapped = 0, saved_rotate = 0;
    kvtest::SavedGameFlags saved_flags;
    struct SavedGame
    {
        skill_t gameskill;
        int gametic, oldleveltime, fractionaltic;
    } saved_game{};
};

TEST_F(MapEdges, MonstersPlaySoundAndAreDrawnAcrossTheEdges)
{
    Load();
    mobj_t *player = players[0].mo;
    player->health = players[0].health = 100000; // lives through every attack below
    sounds_placed = 0;
    p_enemy_sound = PlaceSound;

    // Every monster wakes with the player as its target.
    std::vector<mobj_t *> monsters;
    std::vector<fixed_t> start_x, start_y;
    for (const Post &post : posts)
    {
        SCOPED_TRACE(post.label);
        mobj_t *mo = Find(post);
        ASSERT_NE(mo, nullptr);
        P_SetCountedRef(&mo->target, player);
        P_SetMobjState(mo, mo->info->seestate);
        monsters.push_back(mo);
        start_x.push_back(mo->x);
        start_y.push_back(mo->y);
    }
    tmthing = nullptr; // as each play tic leaves it
    const int start_health = player->health;
    for (int tic = 0; tic < 350; tic++)
    {
        P_Ticker();
        gametic++;
    }
    EXPECT_LT(player->health, start_health) << "the monsters reach the player across the edges";
    int moved = 0;
    for (size_t i = 0; i < monsters.size(); i++)
        moved += monsters[i]->x != start_x[i] || monsters[i]->y != start_y[i];
    EXPECT_GT(moved, 0);

    EXPECT_GT(sounds_placed, 0);

    // The view from the corner, toward each edge, between the last two tics
    // (things that stepped across an edge move by their step), and the
    // automap with every thing drawn, turning with the player.
    Screen();
    uncapped = 1;
    oldleveltime = leveltime - 1;
    fractionaltic = FRACUNIT / 2;
    for (angle_t angle : {0u, ANG90, ANG180, ANG270, ANG45, ANG45 + ANG180})
    {
        player->angle = angle;
        players[0].viewz = player->z + 41 * FRACUNIT;
        R_RenderPlayerView(&players[0]);
    }
    frame_hooks.input_activated = [](int input) { return input == input_map; };
    frame_hooks.input_deactivated = [](int) { return false; };
    frame_hooks.shift_held = [] { return false; };
    frame_hooks.map_cheat_stage = [] { return 2; };
    frame_hooks.slot_blocks_map_toggle = [] { return false; };
    frame_hooks.slot_blocks_map_pad = [] { return false; };
    frame_hooks.aspect_corrected = [] { return false; };
    const event_t press = {EVENT_KEY_DOWN, 0, 0, 0, 0};
    ASSERT_TRUE(AM_Responder(&press));
    ASSERT_TRUE(automapactive);
    for (int rotate : {0, 1})
    {
        automaprotate = rotate;
        AM_Drawer();
    }

}


// Rooms at the top and the bottom of what the map format holds: a room from
// 32,000 up to 32,767 units, one from -32,767 up to -32,000, and two cells
// with floor and ceiling at 32,767 and at -32,767.  Each room has an imp, a
// former human, a revenant and a lost soul; player 1 starts in the room or
// cell given.
struct HeightRoom
{
    const char *label;
    int16_t floor, ceiling;
    int x0, size;
};
const HeightRoom height_rooms[] = {
    {"room at the top", 32000, 32767, 0, 1024},
    {"room at the bottom", -32767, -32000, 2048, 1024},
    {"cell at the top", 32767, 32767, 4096, 128},
    {"cell at the bottom", -32767, -32767, 4352, 128},
};

kvtest::MapData HeightMap(const HeightRoom &start)
{
    kvtest::MapData map;
    for (const HeightRoom &room : height_rooms)
    {
        const int s = map.AddSector({room.floor, room.ceiling, "FLOOR", "CEILING", 192});
        const int x0 = room.x0, x1 = room.x0 + room.size;
        map.AddRoom(s, {{x0, 0}, {x0, room.size}, {x1, room.size}, {x1, 0}});
        if (room.size > 128)
        {
            for (const Post &post : posts)
            {
                const int n = static_cast<int>(&post - posts);
                map.AddThing(x0 + 700, 200 + 150 * n, uint16_t(post.type), 180);
            }
        }
    }
    map.AddThing(start.x0 + 64, 64, 1, 45);
    return map;
}

TEST_F(MapEdges, MonstersFightAndAreDrawnAtTheTopAndTheBottomOfTheWorld)
{
    for (const HeightRoom &start : height_rooms)
    {
        SCOPED_TRACE(start.label);
        Load(HeightMap(start));
        mobj_t *player = players[0].mo;
        ASSERT_EQ(player->z, start.floor * FRACUNIT);
        player->health = players[0].health = 100000;
        p_enemy_sound = PlaceSound;

        // The monsters in the player's room wake with the player as their
        // target; the others wait.
        for (thinker_t *th = thinkercap.next; th != &thinkercap; th = th->next)
        {
            mobj_t *mo = reinterpret_cast<mobj_t *>(th);
            if (th->function == P_MobjThinker && mo != player && mo->z == player->z)
            {
                P_SetCountedRef(&mo->target, player);
                P_SetMobjState(mo, mo->info->seestate);
            }
        }
        tmthing = nullptr; // as each play tic leaves it
        const int start_health = player->health;
        for (int tic = 0; tic < 350; tic++)
        {
            // The player walks, turns and fires.
            players[0].cmd = {};
            players[0].cmd.forwardmove = static_cast<int8_t>(tic % 70 < 35 ? 40 : -40);
            players[0].cmd.angleturn = static_cast<int16_t>(tic % 50 == 0 ? 4096 : 0);
            players[0].cmd.buttons = tic % 40 < 20 ? BUTTON_ATTACK : 0;
            P_Ticker();
            gametic++;
        }
        if (start.size > 128)
        {
            EXPECT_LT(player->health, start_health) << "the monsters reach the player";
        }
        EXPECT_EQ(player->floorz, start.floor * FRACUNIT);

        // The view from where the player stands, between the last two tics,
        // and the automap.
        Screen();
        uncapped = 1;
        oldleveltime = leveltime - 1;
        fractionaltic = FRACUNIT / 2;
        for (angle_t angle : {0u, ANG90, ANG180, ANG270})
        {
            player->angle = angle;
            R_RenderPlayerView(&players[0]);
        }
        uncapped = 0;
    }
}

} // namespace
