// The tables that patches, DECLARE lumps and map information grow (states,
// thing types, sounds, sprites), each read at the moment it moves: the
// table is first filled to one row short of its room, so that a block naming
// a row past its end takes the last free row and a field of the same block
// that names another new row moves the table.  A reader still writing
// through a pointer taken before would write into the freed block, which
// the sanitizers report; here every value lands in the row it names.  Once
// start-up has closed the tables nothing grows them any more: a finale read
// at the end of an episode, while sounds play, finds the rows it names.
// Two add-on patches that grow the state table past its room (a run of
// frames each naming the next, and a thousand frames of volleys an imp
// fires) are read by the game program, which starts and plays a recording
// with them, and the volleys are flown here.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "actors/p_declare.h"
#include "actors/p_deh.h"
#include "actors/p_mobj.h"
#include "audio/s_sound.h"
#include "core/d_mode.h"
#include "core/m_array.h"
#include "core/m_hashmap.h"
#include "core/w_wad.h"
#include "frame/d_main.h"
#include "screens/f_finale.h"
#include "state/d_state.h"
#include "support/definition_tables.h"
#include "support/demo_builder.h"
#include "support/fake_sound_module.h"
#include "support/finale_builder.h"
#include "support/game_home.h"
#include "support/lump_directory.h"
#include "support/map_builder.h"
#include "support/test_env.h"
#include "support/tic_harness.h"
#include "world/g_umapinfo.h"
#include "world/p_maputl.h"

namespace
{

// One growable table: its length, its room, and a new row for a number.
struct Table
{
    const char *name;
    int (*length)();
    int (*room)();
    int (*name_row)(int number);
};

const Table kStates = {"states", [] { return array_size(states); }, [] { return array_capacity(states); },
                       QSPH_StateTranslate};
const Table kThings = {"things", [] { return array_size(mobjinfo); }, [] { return array_capacity(mobjinfo); },
                       QSPH_ThingTranslate};
const Table kSounds = {"sounds", [] { return array_size(S_sfx); }, [] { return array_capacity(S_sfx); },
                       QSPH_SoundTranslate};
const Table kSprites = {"sprites", [] { return array_size(sprnames); }, [] { return array_capacity(sprnames); },
                        QSPH_SpriteTranslate};

// Fills the table with rows of numbers no block below names until `spare`
// rows of room are left.
void Fill(const Table &table, int spare)
{
    for (int number = 900000; table.length() < table.room() - spare; ++number)
    {
        table.name_row(number);
    }
    ASSERT_EQ(table.room() - table.length(), spare) << table.name;
}

void ReadPatch(const std::string &text)
{
    DEH_LoadBuffer("grow.deh", text.data(), text.size());
    DEH_ValidateStateArgs();
}

void ReadDeclare(const std::string &text)
{
    const std::string lump = "metadata { type = \"declarate\"; version = \"1.0.0\"; }\n" + text;
    DECL_ParseBuffer(lump.data(), static_cast<int>(lump.size()), "DECLARE");
    DECL_Install();
}

void ReadMapInfo(const std::string &text)
{
    G_ParseMapInfoText(text.data(), static_cast<int>(text.size()));
}

// The row a number took (found again, as the tables are open).
int (*const StateRow)(int) = QSPH_StateTranslate;
int (*const ThingRow)(int) = QSPH_ThingTranslate;
int (*const SoundRow)(int) = QSPH_SoundTranslate;
int (*const SpriteRow)(int) = QSPH_SpriteTranslate;

const mobjinfo_t &Declared(const char *name)
{
    decl_actor_t **actor = static_cast<decl_actor_t **>(hashmap_get_str(actors, name));
    if (!actor)
    {
        ADD_FAILURE() << name << " is not declared";
        return mobjinfo[0];
    }
    return mobjinfo[ThingRow((*actor)->type)];
}

// A declared thing whose own sprite, sound set and states are all new rows.
const char *const kDeclaredWalker =
    "sound Steps { lump \"step1\", \"step2\" }\n"
    "thing Walker 4200 { Health 30 SeeSound Steps\n"
    "  states { Spawn: WALK ABC 3 loop See: STRD A 4 goto Spawn+1 } }\n";

void CheckDeclaredWalker()
{
    const mobjinfo_t &walker = Declared("walker");
    EXPECT_EQ(walker.health, 30);
    const state_t &spawn = states[walker.spawnstate];
    EXPECT_STREQ(sprnames[spawn.sprite], "WALK");
    EXPECT_EQ(spawn.tics, 3);
    EXPECT_EQ(states[spawn.nextstate].frame, 1);
    EXPECT_EQ(states[walker.spawnstate + 2].nextstate, walker.spawnstate);
    EXPECT_STREQ(sprnames[states[walker.seestate].sprite], "STRD");
    EXPECT_EQ(states[walker.seestate].nextstate, walker.spawnstate + 1);
    EXPECT_TRUE(S_sfx[walker.seesound].flags & SFX_RANDOM);
}

struct GrowthCase
{
    const char *label;
    const Table &table;
    void (*read)(const std::string &text);
    std::string text;
    std::function<void()> check;
};

class TableGrowth : public ::testing::Test
{
  protected:
    static void Reset()
    {
        kvtest::DefinitionTablesScope::Reset();
    }

    kvtest::DefinitionTablesScope tables_;
};

TEST_F(TableGrowth, ABlockThatNamesNewRowsGrowsTheTableUnderItsReader)
{
    const GrowthCase cases[] = {
        {"a frame whose next frame is new", kStates, ReadPatch, "Frame 1100\nNext frame = 1101\nDuration = 3\n",
         [] {
             EXPECT_EQ(states[StateRow(1100)].nextstate, StateRow(1101));
             EXPECT_EQ(states[StateRow(1100)].tics, 3);
         }},
        {"a frame and its new frames' sprites", kStates, ReadPatch,
         "Frame 1100\nNext frame = 1101\n\nFrame 1101\nNext frame = 1102\nSprite number = 5\nDuration = 2\n",
         [] {
             EXPECT_EQ(states[StateRow(1101)].nextstate, StateRow(1102));
             EXPECT_EQ(states[StateRow(1101)].sprite, 5);
             EXPECT_EQ(states[StateRow(1101)].tics, 2);
         }},
        {"a code pointer naming a new frame", kStates, ReadPatch, "Pointer 0 (Frame 1100)\nCodep frame = 1101\n",
         [] { EXPECT_EQ(num_states, array_size(states)); }},
        {"code pointers of new frames", kStates, ReadPatch, "[CODEPTR]\nFRAME 1100 = Look\nFRAME 1101 = Chase\n",
         [] {
             EXPECT_EQ(states[StateRow(1100)].action, ACT_Look);
             EXPECT_EQ(states[StateRow(1101)].action, ACT_Chase);
         }},
        {"a jump to a new frame, translated by the argument pass", kStates, ReadPatch,
         "Frame 1100\nUnknown 1 = 1101\nUnknown 2 = 128\n\n[CODEPTR]\nFRAME 1100 = RandomJump\n",
         [] {
             EXPECT_EQ(states[StateRow(1100)].misc1, StateRow(1101));
             EXPECT_EQ(states[StateRow(1100)].misc2, 128);
         }},
        {"a thing dropping a new thing", kThings, ReadPatch,
         "Thing 5000\nDropped item = 5002\nHit points = 7\nInitial frame = 1100\n",
         [] {
             EXPECT_EQ(mobjinfo[ThingRow(4999)].dropitem, ThingRow(5001));
             EXPECT_EQ(mobjinfo[ThingRow(4999)].health, 7);
             EXPECT_EQ(mobjinfo[ThingRow(4999)].spawnstate, StateRow(1100));
         }},
        {"a spawn of a new thing, translated by the argument pass", kThings, ReadPatch,
         "Thing 5000\nHit points = 9\n\nFrame 1100\nUnknown 1 = 5002\n\n[CODEPTR]\nFRAME 1100 = Spawn\n",
         [] {
             EXPECT_EQ(states[StateRow(1100)].misc1, ThingRow(5001) + 1);
             EXPECT_EQ(mobjinfo[ThingRow(4999)].health, 9);
         }},
        {"a sound and new sounds' names", kSounds, ReadPatch,
         "Sound 5000\nValue = 64\n\n[SOUNDS]\n5001 = ONE\n5002 = TWO\n",
         [] {
             EXPECT_EQ(S_sfx[SoundRow(5000)].priority, 64);
             EXPECT_STREQ(S_sfx[SoundRow(5002)].name, "TWO");
         }},
        {"new sprites' names", kSprites, ReadPatch, "[SPRITES]\n300 = ABCD\n301 = EFGH\n",
         [] {
             EXPECT_STREQ(sprnames[SpriteRow(300)], "ABCD");
             EXPECT_STREQ(sprnames[SpriteRow(301)], "EFGH");
         }},
        {"a declared thing in states", kStates, ReadDeclare, kDeclaredWalker, CheckDeclaredWalker},
        {"a declared thing in things", kThings, ReadDeclare,
         std::string(kDeclaredWalker) + "thing Runner : Walker 4201 { Health 5 }\n", CheckDeclaredWalker},
        {"a declared thing in sounds", kSounds, ReadDeclare, kDeclaredWalker, CheckDeclaredWalker},
        {"a declared thing in sprites", kSprites, ReadDeclare, kDeclaredWalker, CheckDeclaredWalker},
        {"boss actions of new things", kThings, ReadMapInfo,
         "map MAP07 { bossaction = Deh_Actor_200, 11, 0 bossaction = Deh_Actor_201, 11, 0 }",
         [] {
             ASSERT_EQ(G_MapInfoCount(), 1);
             const bossaction_t *actions = static_cast<const bossaction_t *>(umapinfo[0].bossactions);
             ASSERT_EQ(array_size(actions), 2);
             EXPECT_EQ(actions[1].type, ThingRow(201));
         }},
    };
    for (const GrowthCase &c : cases)
    {
        SCOPED_TRACE(c.label);
        Reset();
        Fill(c.table, 1);
        const int length = c.table.length();
        c.read(c.text);
        EXPECT_GT(c.table.length(), length + 1) << "the block grew the table past its room";
        c.check();
    }
}

// A finale read while a sound plays: the sound channel holds its row, so
// the table must not move.  Rows named before are found, a number nothing
// named plays no sound.
TEST_F(TableGrowth, AFinaleReadInPlayFindsItsSoundsWithoutGrowingTheTable)
{
    kvtest::TempDir dir;
    kvtest::LoadWad(dir.File("fin.wad"),
                    {{"FIN", kvtest::Bytes(kvtest::FinaleLump(
                                 R"({"type": 1, "music": "D_BUNNY", "background": "BG", "bunny": )"
                                 R"({"stitchimage": "STITCH", "overlay": 1, "overlaycount": 6, "overlaysound": 5001}})"))},
                     {"STITCH", std::vector<uint8_t>(16)}});
    const int named = SoundRow(5000);
    Fill(kSounds, 0);
    QSPH_CloseTables(); // as start-up does once its readers have run
    sfxinfo_t *const table = S_sfx;
    const int length = num_sfx;
    {
        kvtest::FakeSoundModule module;
        S_sfx = table; // the module plays from the game's own table
        num_sfx = length;
        S_sfx[1].lumpnum = 1;
        S_StartSound(nullptr, 1);
        ASSERT_TRUE(S_ChannelPlaying(0));

        finale_t *finale = F_ParseEndFinale("FIN");
        ASSERT_NE(finale, nullptr);
        EXPECT_EQ(finale->overlaysound, 0) << "no patch named sound 5001";
        F_FreeEndFinale(finale);
        EXPECT_EQ(S_sfx, table);
        EXPECT_EQ(num_sfx, length);
        S_UpdateSounds();
        S_EvictChannels();
    }
    EXPECT_EQ(named, SoundRow(5000));
}

// Frames 1100 to 2100, each holding only its next frame.
std::string FrameRunPatch()
{
    std::string text = "Patch File for DeHackEd v3.0\n\n";
    for (int n = 1100; n <= 2100; ++n)
    {
        text += "Frame " + std::to_string(n) + "\nNext frame = " + std::to_string(n + 1) + "\n\n";
    }
    return text;
}

// The imp's far attack runs through frames 1100 to 2099, each throwing a
// fireball a few degrees off the last, then back to chasing.
std::string VolleyPatch()
{
    constexpr int kFrames = 1000;
    std::string text = "Patch File for DeHackEd v3.0\n\nThing " + std::to_string(MT_VarkImp + 1) +
                       "\nFar attack frame = 1100\n\n";
    for (int n = 1100; n < 1100 + kFrames; ++n)
    {
        const int next = n + 1 < 1100 + kFrames ? n + 1 : original_mobjinfo[MT_VarkImp].seestate;
        text += "Frame " + std::to_string(n) + "\nDuration = 2\nNext frame = " + std::to_string(next) +
                "\nArgs1 = " + std::to_string(MT_VarkImpBall + 1) + "\nArgs2 = " +
                std::to_string((n % 5 - 2) * 4 * FRACUNIT) + "\n\n";
    }
    text += "[CODEPTR]\n";
    for (int n = 1100; n < 1100 + kFrames; ++n)
    {
        text += "FRAME " + std::to_string(n) + " = MonsterProjectile\n";
    }
    return text;
}

// The volleys fly: an imp in its far attack walks the new frames, one
// fireball every second tic, fanned out.
TEST_F(TableGrowth, AThousandFramesOfVolleysFly)
{
    ReadPatch(VolleyPatch());
    const int first = StateRow(1100);
    ASSERT_EQ(mobjinfo[MT_VarkImp].missilestate, first);
    ASSERT_EQ(num_states, NUM_ORIGINAL_STATES + 1000);
    EXPECT_EQ(states[StateRow(2099)].nextstate, original_mobjinfo[MT_VarkImp].seestate);
    {
        kvtest::MapData map;
        map.AddRoom(map.AddSector(), {{0, 0}, {0, 1024}, {2048, 1024}, {2048, 0}});
        kvtest::TicHarness level(map, kvtest::TicHarness::TablesInPlace{});
        mobj_t *target = level.Spawn(1800, 512, MT_Cyberdemon);
        mobj_t *imp = level.Spawn(200, 512, MT_VarkImp);
        P_SetCountedRef(&imp->target, target);
        P_SetMobjState(imp, mobjinfo[MT_VarkImp].missilestate);
        int fireballs = 0;
        tmthing = nullptr; // as the end of a tic leaves it
        level.RunTics(40);
        for (thinker_t *th = thinkercap.next; th != &thinkercap; th = th->next)
        {
            fireballs += th->function == P_MobjThinker && reinterpret_cast<mobj_t *>(th)->type == MT_VarkImpBall;
        }
        EXPECT_GE(fireballs, 15);
        EXPECT_EQ(imp->state, &states[first + 20]);
    }
}

// MAP01: a hall with the player at its west end facing east and three imps
// at the east end facing him.
std::vector<uint8_t> ImpHallWad()
{
    kvtest::MapData map;
    map.name = "MAP01";
    map.AddRoom(map.AddSector(), {{0, 0}, {0, 512}, {1024, 512}, {1024, 0}});
    map.AddThing(96, 256, 1, 0);
    for (int y : {128, 256, 384})
    {
        map.AddThing(800, y, 3001, 180);
    }
    std::vector<kvtest::Lump> lumps = kvtest::BaseDataLumps({map});
    for (const kvtest::Lump &lump : kvtest::MakeTextureLumps({"SKY1", "WALL"}))
    {
        *kvtest::FindLump(lumps, lump.name) = lump;
    }
    return kvtest::BuildWad(lumps, true);
}

// The player stands, firing the pistol now and then, for 350 tics.
std::vector<uint8_t> StandingDemo()
{
    std::vector<uint8_t> demo = kvtest::DemoHeader(2, 1, 1, {1, 0, 0, 0});
    for (int tic = 0; tic < 350; ++tic)
    {
        demo.insert(demo.end(), {0, 0, 0, 0, static_cast<uint8_t>(tic % 40 == 10 ? 1 : 0)});
    }
    demo.push_back(0x80);
    return demo;
}

// The game program reads each patch at start-up and plays the recording
// with it to its end, with nothing for the sanitizers to report.
TEST(GrownTablesProgram, PatchesThatGrowTheStateTableStartAndPlay)
{
    const struct
    {
        const char *name;
        std::string text;
    } patches[] = {{"frames.deh", FrameRunPatch()}, {"volleys.deh", VolleyPatch()}};
    for (const auto &patch : patches)
    {
        SCOPED_TRACE(patch.name);
        kvtest::GameHome home;
        const std::string iwad = kvtest::WriteFile(home.dir.File("vark2.wad"), ImpHallWad());
        const std::string deh = kvtest::WriteFile(home.dir.File(patch.name), kvtest::Bytes(patch.text));
        const std::string demo = kvtest::WriteFile(home.dir.File("stand.lmp"), StandingDemo());
        const kvtest::ProcessResult r =
            kvtest::RunProcess({"timeout", std::to_string(kvtest::SecondsLeft()), kvtest::BuildDir() + "/kestro-vark", "-nogui", "-nosound",
                                "-nodraw", "-iwad", iwad, "-deh", deh, "-timedemo", demo},
                               home.env, home.dir.path);
        // The end of the recording ends the timed run with status 0.
        EXPECT_EQ(r.status, 0) << r.out << r.err;
        EXPECT_NE(r.out.find("P_SetupLevel: MAP01"), std::string::npos) << r.out;
        for (const char *report : {"AddressSanitizer", "runtime error"})
        {
            EXPECT_EQ(r.err.find(report), std::string::npos) << r.err;
        }
    }
}

} // namespace
