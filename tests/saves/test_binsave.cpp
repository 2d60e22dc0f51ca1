// Loading older binary saves built in code on the save fixture level: each
// version's records load with the defaults of the fields it lacks, the
// prompts for an unknown version and another level's data, and damaged
// files (wrong end marker, every truncation, bad indexes, unknown record
// classes) refused with one message naming the file while the game in play
// stays as it was.
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>

#include <string>
#include <vector>

#include "actors/p_enemy.h"
#include "actors/p_mobj.h"
#include "core/d_mode.h"
#include "core/i_system.h"
#include "core/m_random.h"
#include "menus/m_menu.h"
#include "saves/g_demo.h"
#include "saves/g_load.h"
#include "saves/p_binsave.h"
#include "state/g_complevel.h"
#include "saves/g_save.h"
#include "saves/p_saveg.h"
#include "state/d_state.h"
#include "state/g_hooks.h"
#include "state/g_optbind.h"
#include "state/p_playerrec.h"
#include "support/binsave_builder.h"
#include "support/kept_settings.h"
#include "support/save_level.h"
#include "support/test_env.h"
#include "render/r_data.h"
#include "render/r_things.h"
#include "world/p_scroll.h"
#include "world/p_setup.h"
#include "world/p_spec.h"

namespace
{

using kvtest::BinSave;
using kvtest::BinSpecial;
using kvtest::BinThing;

std::unique_ptr<kvtest::TicHarness> *live_level;

// The shape of the level in play, as the loader parses a save against it.
binsave_level_t LevelInPlay()
{
    binsave_level_t level;
    level.numsectors = numsectors;
    level.numlines = numlines;
    level.numsides = numsides;
    for (int i = 0; i < numlines; ++i)
    {
        level.line_sides.push_back(
            static_cast<uint8_t>((lines[i].sidenum[0] != -1 ? 1 : 0) | (lines[i].sidenum[1] != -1 ? 2 : 0)));
    }
    level.num_states = num_states;
    level.num_altstates = NUMALTSTATES;
    level.num_mobj_types = num_mobj_types;
    level.num_textures = numtextures;
    return level;
}

class BinLoad : public testing::Test
{
  protected:
    void SetUp() override
    {
        hooks_ = frame_hooks;
        verbosity_ = verbosity;
        strict_ = strictmode;
        sx_fix_ = sx_fix;
        textures_ = numtextures;
        // The fixture level loads no texture table; its sides use numbers
        // up to a few hundred.
        numtextures = 4096;
        verbosity = PRINT_ALWAYS;
        kvtest::StartSaveLevelForLoads(&level_, &titles);
        live_level = &level_;
        level_->RunTics(5);
        played_ = kvtest::PlayDigest();
    }
    void TearDown() override
    {
        level_.reset();
        P_ClearActiveCeilings();
        P_ClearActivePlats();
        frame_hooks = hooks_;
        verbosity = verbosity_;
        strictmode = strict_;
        sx_fix = sx_fix_;
        numtextures = textures_;
        gameaction = GAMEACTION_NONE;
        menuactive = 0;
        messageString = nullptr;
    }

    // A save of the level in play: player 0's thing, and a second thing
    // aiming at it.
    BinSave Save(int version) const
    {
        BinSave s;
        s.version = version;
        s.episode = gameepisode;
        s.map = gamemap;
        s.signature = static_cast<uint64_t>(G_Signature(gameepisode, gamemap));
        const mobj_t *mo = players[0].mo;
        s.things.push_back({.x = mo->x, .y = mo->y, .z = mo->z, .type = mo->type, .player = 1});
        s.things.push_back({.x = mo->x + (32 << 16), .y = mo->y, .z = mo->z, .type = mo->type, .target = 1});
        return s;
    }
    int Load(const std::vector<uint8_t> &data)
    {
        const std::string path = kvtest::WriteFile(dir_.File("old.dsg"), data);
        G_LoadGame(path.c_str(), 0, 0);
        return DoLoadGame(0);
    }
    static std::string Prompt()
    {
        return messageString ? messageString : "";
    }
    static std::vector<mobj_t *> Things()
    {
        std::vector<mobj_t *> things;
        for (thinker_t *th = thinkercap.next; th != &thinkercap; th = th->next)
        {
            if (th->function == P_MobjThinker)
            {
                things.push_back(reinterpret_cast<mobj_t *>(th));
            }
        }
        return things;
    }
    // Refused with the file named and the reason, nothing of the game changed.
    void ExpectRefused(const std::vector<uint8_t> &data, const std::string &reason)
    {
        messageString = nullptr;
        EXPECT_EQ(Load(data), 0);
        EXPECT_NE(Prompt().find("old.dsg"), std::string::npos) << Prompt();
        EXPECT_NE(Prompt().find(reason), std::string::npos) << Prompt();
        EXPECT_EQ(kvtest::PlayDigest(), played_);
        EXPECT_EQ(titles, 0);
        EXPECT_EQ(savegamesize, SAVEGAMESIZE);
    }

    static inline int titles;
    // A load sets the game options and switches of the save's generation.
    kvtest::KeptSettings settings_;
    kvtest::TempDir dir_;
    std::unique_ptr<kvtest::TicHarness> level_;
    frame_hooks_t hooks_{};
    print_level_t verbosity_ = PRINT_ALWAYS;
    int strict_ = 0, sx_fix_ = 0, textures_ = 0;
    uint64_t played_ = 0;
};

TEST_F(BinLoad, EachVersionLoadsWithTheDefaultsOfWhatItLacks)
{
    struct Case
    {
        int version;
        bool strict;
        int32_t sx2;        // of the stored sx 0x10000
        int32_t sxf;        // stored 0x30000 from version 9 on
        int32_t friction;   // stored 0xe800 from version 1 on
        int32_t lastweapon;
    };
    const Case cases[] = {
        {0, false, 0x10000, -65536, 0, -2},
        {3, false, 0x10005, -65536, 0xe800, 10},
        {8, true, 0x10005, 0, 0xe800, 2},
        {9, true, 0x10005, 0x30000, 0xe800, 2},
        {10, false, 0x10005, 0x30000, 0xe800, 2},
    };
    for (const Case &c : cases)
    {
        SCOPED_TRACE(c.version);
        strictmode = c.strict;
        sx_fix = 1;
        frame_hooks.init_new = [](int, int, int) {
            live_level->reset();
            *live_level = kvtest::LoadSaveLevel(false);
            players[0].lastweapon = -2;
        };
        BinSave s = Save(c.version);
        ASSERT_EQ(Load(kvtest::BuildBinarySave(s)), 1) << Prompt();
        EXPECT_EQ(saveg_compat, c.version);
        EXPECT_EQ(leveltime, 350);
        EXPECT_EQ(totalleveltimes, 1234);
        EXPECT_EQ(rng.rndindex, 17);
        EXPECT_EQ(rng.seeds[61], 1061u);

        const std::vector<mobj_t *> things = Things();
        ASSERT_EQ(things.size(), 2u);
        EXPECT_EQ(players[0].mo, things[0]);
        EXPECT_EQ(things[0]->player, &players[0]);
        EXPECT_EQ(things[1]->target, things[0]);
        EXPECT_EQ(things[0]->thinker.references, 1);
        EXPECT_EQ(things[0]->friction, c.friction);
        EXPECT_EQ(things[0]->altstate, nullptr);
        EXPECT_EQ(things[0]->tint, -1);

        for (const psprite_t &psp : players[0].psprites)
        {
            EXPECT_EQ(psp.sx2, c.sx2);
            EXPECT_EQ(psp.oldsx2, c.sx2);
            EXPECT_EQ(psp.sxf, c.sxf);
        }
        EXPECT_EQ(players[0].lastweapon, c.lastweapon);
        EXPECT_EQ(players[0].ammo[0], 50);
        EXPECT_EQ(savegamesize, SAVEGAMESIZE);
        // The loaded level plays on.
        level_->RunTics(3);
    }
}

// The boss brain's list is the boss targets the file's things make, in
// its order, and its cycle the file's; a next target past the list starts
// the cycle over.
TEST_F(BinLoad, BrainTargetsAreTheFilesThingsAndItsCycleIsKept)
{
    const gamemode_t mode = gamemode;
    gamemode = GAMEMODE_COMMERCIAL;
    for (int32_t targeton : {2, 3, -1})
    {
        SCOPED_TRACE(targeton);
        BinSave s = Save(10);
        const mobj_t *mo = players[0].mo;
        for (int i = 0; i < 3; ++i)
        {
            s.things.push_back({.x = mo->x + (i << 20), .y = mo->y, .z = mo->z, .type = MT_BossTarget});
        }
        s.brain_easy = 1;
        s.brain_targeton = targeton;
        ASSERT_EQ(Load(kvtest::BuildBinarySave(s)), 1) << Prompt();
        const std::vector<mobj_t *> things = Things();
        ASSERT_EQ(things.size(), 5u);
        ASSERT_EQ(numbraintargets, 3);
        for (int i = 0; i < 3; ++i)
        {
            EXPECT_EQ(braintargets[i], things[static_cast<size_t>(2 + i)]) << i;
        }
        EXPECT_EQ(brain.easy, 1);
        EXPECT_EQ(brain.targeton, targeton == 2 ? 2 : 0);
    }
    numbraintargets = 0;
    gamemode = mode;
}

TEST_F(BinLoad, TrailingFieldsByVersion)
{
    struct Case
    {
        int version;
        int32_t milestones;          // -5 when left as the level start set it
        int32_t kill_requirement;    // with the level start's value 100
    };
    const Case cases[] = {
        {0, -5, -1},   // ignored: the level's total kills
        {3, -5, 107},  // added; the 4-byte unused value ends the fields
        {4, 3, 107},
        {5, 3, 7},
    };
    for (const Case &c : cases)
    {
        SCOPED_TRACE(c.version);
        BinSave s = Save(c.version);
        frame_hooks.init_new = [](int, int, int) {
            live_level->reset();
            *live_level = kvtest::LoadSaveLevel(false);
            complete_milestones = -5;
            max_kill_requirement = 100;
        };
        ASSERT_EQ(Load(kvtest::BuildBinarySave(s)), 1) << Prompt();
        EXPECT_EQ(complete_milestones, c.milestones);
        EXPECT_EQ(max_kill_requirement, c.kill_requirement == -1 ? totalkills : c.kill_requirement);
    }
    // A file that ends after its end marker keeps the level's values.
    BinSave s = Save(10);
    s.trailer = false;
    ASSERT_EQ(Load(kvtest::BuildBinarySave(s)), 1) << Prompt();
    EXPECT_EQ(complete_milestones, -5);
    EXPECT_EQ(max_kill_requirement, 100);
}

TEST_F(BinLoad, UnknownVersionAndOtherLevelAskFirst)
{
    BinSave unknown = Save(10);
    unknown.version = -1;
    EXPECT_EQ(Load(kvtest::BuildBinarySave(unknown)), 0);
    EXPECT_EQ(Prompt(), "Different Savegame Version!!!\n\nAre you sure?");
    M_VerifyForcedLoadGame('n');
    EXPECT_EQ(gameaction, GAMEACTION_NONE);
    EXPECT_EQ(kvtest::PlayDigest(), played_);

    BinSave other = Save(10);
    other.signature ^= 1;
    EXPECT_EQ(Load(kvtest::BuildBinarySave(other)), 0);
    EXPECT_EQ(Prompt(), "Incompatible Savegame!!!\n\nAre you sure?");
    other.wadfiles = "a.wad\nb.wad\n";
    EXPECT_EQ(Load(kvtest::BuildBinarySave(other)), 0);
    EXPECT_EQ(Prompt(), "Incompatible Savegame!!!\nWads expected:\n\na.wad\nb.wad\n\nAre you sure?");
    EXPECT_EQ(kvtest::PlayDigest(), played_);
    // Yes loads it without the test.
    M_VerifyForcedLoadGame('y');
    ASSERT_EQ(gameaction, GAMEACTION_LOAD_GAME);
    EXPECT_EQ(DoLoadGame(0), 1) << Prompt();
    EXPECT_EQ(Things().size(), 2u);

    // An unknown version loaded anyway is read like the oldest one.
    level_.reset();
    level_ = kvtest::LoadSaveLevel();
    BinSave oldest = Save(0);
    oldest.version = -1;
    EXPECT_EQ(Load(kvtest::BuildBinarySave(oldest)), 0);
    M_VerifyForcedLoadGame('y');
    EXPECT_EQ(DoLoadGame(0), 1) << Prompt();
    EXPECT_EQ(saveg_compat, -1);
}

TEST_F(BinLoad, WrongEndMarkerAndEveryTruncationAreRefused)
{
    BinSave s = Save(10);
    s.marks = 2;
    s.specials.push_back({.cls = 13, .fields = {0, 0, 1, 35}});
    s.end_marker = 0xE5;
    ExpectRefused(kvtest::BuildBinarySave(s), "Bad savegame");

    s.end_marker = 0xE6;
    const std::vector<uint8_t> file = kvtest::BuildBinarySave(s);
    const size_t end = kvtest::BinarySaveEndOffset(s);
    for (size_t length = 24; length <= end; ++length)
    {
        SCOPED_TRACE(length);
        const std::vector<uint8_t> cut(file.begin(), file.begin() + static_cast<std::ptrdiff_t>(length));
        messageString = nullptr;
        EXPECT_EQ(Load(cut), 0);
        EXPECT_EQ(kvtest::PlayDigest(), played_);
        if (HasFailure())
        {
            break;
        }
    }
}

TEST_F(BinLoad, BadIndexesAndClassesAreRefusedBeforeAnythingChanges)
{
    struct Case
    {
        const char *what;
        void (*edit)(BinSave &s);
        const char *reason;
    };
    const Case cases[] = {
        {"state beyond the table", [](BinSave &s) { s.things[1].state = 1 << 30; }, "Wrong state index"},
        {"thing type beyond the table", [](BinSave &s) { s.things[1].type = -3; }, "Wrong thing type index"},
        {"target beyond the things read", [](BinSave &s) { s.things[1].target = 3; }, "Wrong thing index: 3"},
        {"player slot 5", [](BinSave &s) { s.things[1].player = 6; }, "Wrong player index: 6"},
        {"alternative state beyond the table", [](BinSave &s) { s.things[1].altstate = 1 << 20; },
         "Wrong alternative state index"},
        {"ceiling in a sector beyond the level",
         [](BinSave &s) { s.specials.push_back({.cls = 0, .fields = {0, 999, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}}); },
         "Wrong sector index: 999"},
        {"switch on a line beyond the level",
         [](BinSave &s) { s.specials.push_back({.cls = 13, .fields = {-1, 0, 0, 0}}); }, "Wrong line index: -1"},
        {"special class 14", [](BinSave &s) { s.specials.push_back({.cls = 14}); },
         "Unknown tclass 14 in savegame"},
        {"thing class 2", [](BinSave &s) { s.things[1].tclass = 2; }, "Unknown tclass 2 in savegame"},
        {"door lighting its tag without a line",
         [](BinSave &s) { s.specials.push_back({.cls = 1, .fields = {0, 0, 0, 0, 0, 0, 0, -1, 5}}); },
         "Wrong line index: -1"},
    };
    for (const Case &c : cases)
    {
        SCOPED_TRACE(c.what);
        BinSave s = Save(10);
        c.edit(s);
        ExpectRefused(kvtest::BuildBinarySave(s), c.reason);
    }
}

TEST_F(BinLoad, FilesThatEndInsideTheirHeaderAreRefusedByName)
{
    BinSave s = Save(10);
    s.version = -1;
    const std::vector<uint8_t> file = kvtest::BuildBinarySave(s);
    // The header of an unknown version read like the oldest: offset 40,
    // 12 bytes, the list's NUL, 4 + 28 + 1 bytes, 64 bytes of options, 5.
    const size_t header_end = 40 + 12 + 1 + 33 + 64 + 5;
    for (size_t length : {size_t{24}, size_t{30}, size_t{39}, size_t{40}, size_t{45}, size_t{52}, header_end - 1})
    {
        SCOPED_TRACE(length);
        const std::vector<uint8_t> cut(file.begin(), file.begin() + static_cast<std::ptrdiff_t>(length));
        EXPECT_EQ(Load(cut), 0);
        EXPECT_EQ(Prompt(), "Different Savegame Version!!!\n\nAre you sure?");
        M_VerifyForcedLoadGame('y');
        ASSERT_EQ(gameaction, GAMEACTION_LOAD_GAME);
        EXPECT_EQ(DoLoadGame(0), 0);
        EXPECT_EQ(Prompt(), "Couldn't load old.dsg:\nThe file ends inside its header");
        EXPECT_EQ(kvtest::PlayDigest(), played_);
    }
    // The reader on its own, as the fuzz target calls it: a file shorter
    // than the offset of its header.
    binsave_header_t header;
    std::string error;
    for (int version : {-1, 0, 10})
    {
        const std::vector<uint8_t> start(file.begin(), file.begin() + 30);
        EXPECT_FALSE(P_ReadBinaryHeader(start.data(), start.size(), version, &header, &error));
        EXPECT_EQ(error, "The file ends inside its header");
    }
}

TEST_F(BinLoad, ValuesNoGameHasAreRefusedBeforeAnythingChanges)
{
    struct Case
    {
        const char *what;
        void (*edit)(BinSave &s);
        const char *reason;
    };
    const Case cases[] = {
        {"skill 99", [](BinSave &s) { s.skill = 99; }, "The file's header's gameskill is not a value the game has: 99"},
        {"compatibility flag 2", [](BinSave &s) { s.compatibility = 2; },
         "The file's header's compatibility is not a value the game has: 2"},
        {"no player in the game",
         [](BinSave &s) {
             s.player_present = false;
             s.things[0].player = 0;
         },
         "Player 1, who plays here, is not in the saved game"},
        {"player in the game without a thing", [](BinSave &s) { s.things[0].player = 0; },
         "Player 1 is in the game without a thing"},
        {"negative level time", [](BinSave &s) { s.leveltime = -35; }, "The file's header's leveltime is not a value the game has: -35"},
        {"sprite 99999", [](BinSave &s) { s.things[1].sprite = 99999; }, "Wrong sprite index: 99999"},
        {"radius -1", [](BinSave &s) { s.things[1].radius = -1; }, "The file's thing's radius is not a value the game has: -1"},
        {"movement direction 9", [](BinSave &s) { s.things[1].movedir = 9; },
         "The file's thing's movedir is not a value the game has: 9"},
        {"monster looking for player 30001", [](BinSave &s) { s.things[1].lastlook = 30000; },
         "The file's thing's lastlook is not a value the game has: 30000 (0 to 3)"},
        {"door counting down from the lowest 32-bit number",
         [](BinSave &s) { s.specials.push_back({.cls = 1, .fields = {0, 0, 0, 2 << 16, 0, 150, INT32_MIN, -1, 0}}); },
         "The file's door's topcountdown is not a value the game has: -2147483648"},
        {"random index past its table", [](BinSave &s) { s.rndindex = 256; },
         "The file's rndindex is not a value the game has: 256 (0 to 255)"},
        {"negative total level time", [](BinSave &s) { s.totalleveltimes = -1; },
         "The file's totalleveltimes is not a value the game has: -1"},
        {"a level visited twice", [](BinSave &s) { s.visited = {{1, 2}, {1, 3}, {1, 2}}; },
         "The file's player's visitedlevels lists episode 1 map 2 twice"},
        {"a level of episode -1 and map -5", [](BinSave &s) { s.visited = {{-1, -5}}; },
         "The file's player's visitedlevels lists episode -1 map -5, not a level the game has"},
        {"a level of map 0 outside the commercial game", [](BinSave &s) { s.visited = {{1, 1}, {1, 0}}; },
         "The file's player's visitedlevels lists episode 1 map 0, not a level the game has"},
        {"more distinct levels than the game has",
         [](BinSave &s) {
             s.visited.clear();
             for (int32_t map = 1; map <= 2000; ++map)
             {
                 s.visited.push_back({1, map});
             }
         },
         "The file's player's visitedlevels holds 2000 levels where the game has "},
    };
    for (const Case &c : cases)
    {
        SCOPED_TRACE(c.what);
        BinSave s = Save(10);
        c.edit(s);
        ExpectRefused(kvtest::BuildBinarySave(s), c.reason);
    }

    // Compatibility levels no game defines: the oldest demo form's (the
    // skill stands in its place) and numbers between and after the games'.
    for (int level : {50, 222, 230, 254, 255})
    {
        SCOPED_TRACE(level);
        BinSave s = Save(10);
        s.demo_version = level;
        ExpectRefused(kvtest::BuildBinarySave(s),
                      "The file's compatibility level " + std::to_string(level) + " is not one the game defines");
    }

    // The fixed colormap picks a row of the colour maps: the player record
    // holds it 16 bytes before the first weapon sprite's x offset.
    for (int32_t colormap : {34, -1})
    {
        SCOPED_TRACE(colormap);
        BinSave s = Save(10);
        s.sx = 0x5A5A1234;
        std::vector<uint8_t> file = kvtest::BuildBinarySave(s);
        const uint8_t sx[] = {0x34, 0x12, 0x5A, 0x5A};
        const auto at = std::search(file.begin(), file.end(), std::begin(sx), std::end(sx));
        ASSERT_NE(at, file.end());
        const uint32_t value = static_cast<uint32_t>(colormap);
        for (int i = 0; i < 4; ++i)
        {
            *(at - 16 + i) = static_cast<uint8_t>(value >> (8 * i));
        }
        ExpectRefused(file, "The file's player's fixedcolormap is not a value the game has: " + std::to_string(colormap));
    }
}

// A thing whose sprite has no picture in the files loaded now loads and
// plays on: the file is checked against what a game can hold.
TEST_F(BinLoad, ThingOfASpriteWithoutPicturesLoads)
{
    spritedef_t *const saved_sprites = sprites;
    std::vector<spriteframe_t> frame(1);
    std::vector<spritedef_t> defs(static_cast<size_t>(num_sprites + NUM_ALT_SPRITES), spritedef_t{1, frame.data(), 0});
    defs[2] = spritedef_t{0, nullptr, 0};
    sprites = defs.data();
    BinSave s = Save(10);
    s.things[1].sprite = 2;
    s.things[1].frame = 0x8000 | 5;
    EXPECT_EQ(Load(kvtest::BuildBinarySave(s)), 1) << Prompt();
    level_->RunTics(5);
    sprites = saved_sprites;
}

TEST_F(BinLoad, MoversAndSwitches)
{
    BinSave s = Save(10);
    // A ceiling in stasis in sector 1, then two switch records for line 0:
    // the second is dropped while the first one's timer runs.
    s.specials.push_back({.cls = 0, .function = 0, .fields = {0, 1, 0, 64 << 16, 1 << 16, 1 << 16, 0, 0, 0, 0, 1, 0, 1, 0}});
    s.specials.push_back({.cls = 13, .fields = {0, 0, 1, 35}});
    s.specials.push_back({.cls = 13, .fields = {0, 1, 2, 20}});
    for (button_t &b : buttonlist)
    {
        b = {};
    }
    ASSERT_EQ(Load(kvtest::BuildBinarySave(s)), 1) << Prompt();
    ASSERT_NE(activeceilings, nullptr);
    ceiling_t *ceiling = activeceilings->ceiling;
    EXPECT_EQ(ceiling->sector, &sectors[1]);
    EXPECT_EQ(sectors[1].ceilingdata, &ceiling->thinker);
    EXPECT_EQ(ceiling->thinker.function, nullptr);
    EXPECT_EQ(ceiling->list, activeceilings);
    EXPECT_EQ(activeceilings->next, nullptr);
    int running = 0;
    for (const button_t &b : buttonlist)
    {
        running += b.btimer != 0;
    }
    EXPECT_EQ(running, 1);
    EXPECT_EQ(buttonlist[0].line, &lines[0]);
    EXPECT_EQ(buttonlist[0].btimer, 35);
}

TEST_F(BinLoad, PointPusherWithoutASourceLoadsAndPushesNothing)
{
    // A save of the map in play, as of any other: the pusher code allows a
    // pusher without a source.
    BinSave s = Save(10);
    s.specials.push_back({.cls = 9, .fields = {0, 0, 0, 0, 0, 0, 0, 0, 0}});
    const print_level_t saved = verbosity;
    verbosity = PRINT_WARNING;
    testing::internal::CaptureStderr();
    const int loaded = Load(kvtest::BuildBinarySave(s));
    const std::string err = testing::internal::GetCapturedStderr();
    verbosity = saved;
    ASSERT_EQ(loaded, 1) << Prompt();
    EXPECT_NE(err.find("Pusher thinker without source in sector 0"), std::string::npos) << err;
    const pusher_t *pusher = nullptr;
    for (thinker_t *th = thinkercap.next; th != &thinkercap; th = th->next)
    {
        pusher = th->function == T_PusherAdapter ? reinterpret_cast<const pusher_t *>(th) : pusher;
    }
    ASSERT_NE(pusher, nullptr);
    EXPECT_EQ(pusher->source, nullptr);
}

TEST_F(BinLoad, EveryByteChangedParsesOrGivesAReason)
{
    BinSave s = Save(10);
    s.marks = 1;
    s.specials.push_back({.cls = 6, .fields = {0, 100, 160, 1}});
    s.specials.push_back({.cls = 13, .fields = {0, 0, 1, 35}});
    std::vector<uint8_t> file = kvtest::BuildBinarySave(s);
    const binsave_level_t level = LevelInPlay();
    for (size_t i = 40; i < file.size(); ++i)
    {
        for (uint8_t value : {uint8_t{0xff}, uint8_t{0x7f}})
        {
            const uint8_t kept = file[i];
            file[i] = value;
            binsave_t save;
            std::string error;
            if (!P_ParseBinarySave(file.data(), file.size(), 10, level, false, true, &save, &error))
            {
                EXPECT_FALSE(error.empty()) << i;
            }
            file[i] = kept;
        }
    }
}


TEST_F(BinLoad, EveryFieldLoadsAtTheEndsOfItsRangeAndIsRefusedPastThem)
{
    // A save with a record of every class, each value of which the reader
    // reads under its row of the archive's tables (the parse refuses every
    // file when a row is missing) and says where it lies.
    BinSave s = Save(10);
    s.marks = 1;
    s.specials = {
        {.cls = 0, .fields = {0, 3, 0, 128 << 16, 1 << 16, 1 << 16, 0, 0, 0, 0, 1, 3, 1, 0}},
        {.cls = 1, .fields = {0, 1, 124 << 16, 2 << 16, 1, 150, 0, 0, 0}},
        {.cls = 2, .fields = {3, 0, 7, 1, 0, 0, 0, 64 << 16, 1 << 16}},
        {.cls = 3, .fields = {2, 1 << 16, 0, 64 << 16, 105, 0, 0, 0, 0, 2, 0, 0}},
        {.cls = 4, .fields = {0, 5, 255, 100, 64, 7}},
        {.cls = 5, .fields = {5, 5, 100, 255, 35, 5}},
        {.cls = 6, .fields = {7, 100, 160, 1}},
        {.cls = 7, .fields = {0, 8, -1, 0, 100 << 16, 4 << 16}},
        {.cls = 8, .fields = {1 << 16, 0, 0, -1, 0, 0, 0, 0, 0}},
        {.cls = 9, .fields = {2, 0, 1, 0, 1, 0, 0, 0, 5}},
        {.cls = 10, .fields = {1, 4, 160, 100}},
        {.cls = 12, .fields = {0xF900, 0x400, 5}},
        {.cls = 13, .fields = {0, 0, 1, 35}},
    };
    const std::vector<uint8_t> file = kvtest::BuildBinarySave(s);
    binsave_t parsed;
    std::string error;
    std::vector<binsave_field_t> layout;
    ASSERT_TRUE(P_ParseBinarySave(file.data(), file.size(), 10, LevelInPlay(), false, true, &parsed, &error, &layout))
        << error;
    ASSERT_GT(layout.size(), 200u);

    // Each row once, at its first place.  As in the JSON archive, flats and
    // textures are numbers of the level's tables, a thing's sprite and
    // frame are judged by the sprite table, the episode and the map choose
    // the level, and an open automap needs pictures the fixture has not;
    // who is in the game is held to the things that play; a visited
    // level's episode and map are judged by the game's numbering of levels.
    static const char *const judged_otherwise[] = {"sprite",       "frame",         "gameepisode", "gamemap",
                                                   "playeringame", "automapactive", "episode",     "map"};
    std::vector<const archive_field_t *> done;
    int tried = 0;
    for (const binsave_field_t &at : layout)
    {
        const archive_field_t &f = *at.row;
        if (std::find(done.begin(), done.end(), &f) != done.end() || !P_IsPlainKind(f.kind) || f.kind == AF_TEXTURE
            || f.kind == AF_FLAT
            || std::find(std::begin(judged_otherwise), std::end(judged_otherwise), std::string(f.key))
                   != std::end(judged_otherwise))
        {
            continue;
        }
        done.push_back(&f);
        // The ends of the range the stored width can hold, and one past
        // each when the width holds it.
        const int bits = 8 * at.width;
        const int64_t width_low = at.is_signed ? -(int64_t{1} << (bits - 1)) : 0;
        const int64_t width_high = at.is_signed ? (int64_t{1} << (bits - 1)) - 1 : (int64_t{1} << bits) - 1;
        const int64_t low = std::max<int64_t>(f.low, width_low), high = std::min<int64_t>(f.high, width_high);
        for (int64_t value : {low, high, low - 1, high + 1})
        {
            if (value < width_low || value > width_high)
            {
                continue;
            }
            const bool inside = value >= low && value <= high;
            SCOPED_TRACE(std::string(f.key) + " at " + std::to_string(at.offset) + " = " + std::to_string(value));
            std::vector<uint8_t> changed = file;
            for (int i = 0; i < at.width; ++i)
            {
                changed[at.offset + static_cast<size_t>(i)] = static_cast<uint8_t>(static_cast<uint64_t>(value) >> (8 * i));
            }
            messageString = nullptr;
            menuactive = 0;
            const uint64_t before = kvtest::PlayDigest();
            const int loaded = Load(changed);
            ++tried;
            if (inside)
            {
                EXPECT_EQ(loaded, 1) << Prompt();
                level_->RunTics(3);
            }
            else
            {
                EXPECT_EQ(loaded, 0);
                EXPECT_NE(Prompt().find("is not a value the game has"), std::string::npos) << Prompt();
                EXPECT_EQ(kvtest::PlayDigest(), before) << "a refused load changes nothing";
            }
            if (HasFatalFailure())
            {
                return;
            }
        }
    }
    EXPECT_GT(tried, 300);
}

} // namespace
