// Level set-up of fixture levels: the report and checksum lines, the
// compatibility database, sight lines, slime-trail correction, seg render
// fields, music numbers, MUSINFO, snow spots and the fatal paths; and the
// program reaching a level of a fixture base data file with -warp.

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "actors/p_player.h"
#include "core/d_mode.h"
#include "core/i_system.h"
#include "core/m_array.h"
#include "core/m_md5.h"
#include "core/w_wad.h"
#include "core/z_zone.h"
#include "frame/d_main.h"
#include "state/d_state.h"
#include "state/g_hooks.h"
#include "state/g_optbind.h"
#include "support/lump_directory.h"
#include "support/map_builder.h"
#include "support/map_loader.h"
#include "support/test_env.h"
#include "world/p_levelsvc.h"
#include "world/p_setup.h"
#include "world/p_maputl.h"
#include "render/r_lights.h"
#include "render/r_data.h"
#include "audio/s_music.h"

namespace test_setup_level
{

namespace
{

using kvtest::Lump;
using kvtest::MapData;

// One map unit in fixed point, so 128 * U is a coordinate of 128 units.
constexpr fixed_t U = FRACUNIT;

// Each test runs on a known set of game globals. SetUp saves the ones it changes that other suites
// may rely on, and TearDown puts them back, so a test may set gamemode, comp or demo_version
// freely without restoring them itself.
class SetupLevel : public testing::Test
{
  protected:
    void SetUp() override
    {
        saved_gamemode_ = gamemode;
        saved_verbosity_ = verbosity;
        saved_demo_version_ = demo_version;
        saved_skill_ = gameskill;
        memcpy(saved_comp_, comp, sizeof(comp));
        memcpy(saved_ingame_, playeringame, sizeof(playeringame));
        gamemode = GAMEMODE_COMMERCIAL;
        demo_version = 221;
        // Skill counts from zero here: the value 2 is what the report line prints as "Skill 3".
        gameskill = (skill_t)2;
        demoplayback = demorecording = netgame = deathmatch = 0;
        memset(playeringame, 0, sizeof(playeringame));
        // With no pending restore and no database entry, the first set-up of a test neither puts
        // back old compatibility values nor matches a level, unless the test arranges it.
        restore_comp = 0;
        comp_database = nullptr;
        // -1 leaves the choice of music to the map; another value is taken as the music number
        // itself, as the last case of MusicNumbers shows.
        idmusnum = -1;
        tmthing = nullptr;
        kvtest::ResetLevelMemory();
    }
    void TearDown() override
    {
        // This frees the array of entries. The options array inside an entry is a separate
        // allocation, which the test that pushed it has to free first.
        array_free(comp_database);
        restore_comp = 0;
        W_ResetDirectory();
        Z_FreeTag(TAG_LEVEL);
        gamemode = saved_gamemode_;
        verbosity = saved_verbosity_;
        demo_version = saved_demo_version_;
        gameskill = saved_skill_;
        memcpy(comp, saved_comp_, sizeof(comp));
        memcpy(playeringame, saved_ingame_, sizeof(playeringame));
        demoplayback = 0;
        allow_flakes = 0;
        skyflatnum = -1;
    }
    // Writes the lumps to setup.wad in the test's own directory and loads it. The name matters:
    // the report line shows it in parentheses. Tests with a table of cases call this once a round
    // and reuse the same file name.
    std::string Wad(const std::vector<Lump> &lumps)
    {
        const std::string path = dir_.File("setup.wad");
        kvtest::LoadWad(path, lumps);
        return path;
    }
    // Runs the set-up and returns what it printed up to debug level.
    std::string RunSetup(int episode, int mapnum)
    {
        // The messages the tests look for include debug ones, so the level is raised before the
        // set-up runs. It stays raised until TearDown.
        verbosity = PRINT_DEBUG;
        testing::internal::CaptureStdout();
        testing::internal::CaptureStderr();
        P_SetupLevel(episode, mapnum);
        std::string out = testing::internal::GetCapturedStdout();
        // The two streams are captured apart and joined with stdout first, so the order of
        // messages across streams is lost. Search the result for single messages and do not
        // compare positions.
        return out + testing::internal::GetCapturedStderr();
    }

    kvtest::TempDir dir_;

  private:
    gamemode_t saved_gamemode_ = GAMEMODE_UNDETERMINED;
    print_level_t saved_verbosity_ = PRINT_INFO;
    int saved_demo_version_ = 0;
    skill_t saved_skill_ = (skill_t)0;
    // These two arrays have no initial value; SetUp fills them before TearDown reads them.
    int saved_comp_[COMP_TOTAL];
    int saved_ingame_[MAXPLAYERS];
};

// MD5 of the classic lumps that identify a level, as text.
std::string Checksum(std::vector<Lump> &lumps)
{
    md5_context_t md5;
    MD5Init(&md5);
    // The four lumps run into one digest in this order, and another order would give another sum.
    // Each lump has to be present, because the result of the search is dereferenced at once. With
    // two maps in the list, the compatibility test counts on getting the lumps of the first one.
    for (const char *name : {"THINGS", "LINEDEFS", "SIDEDEFS", "SECTORS"})
    {
        const std::vector<uint8_t> &data = kvtest::FindLump(lumps, name)->data;
        MD5Update(&md5, data.data(), (uint32_t)data.size());
    }
    byte digest[16];
    MD5Final(digest, &md5);
    // Sixteen bytes make 32 hex digits, plus one place for the terminator.
    char text[33];
    for (int i = 0; i < 16; ++i)
    {
        // Each call writes two digits and a terminator, and the next call overwrites that
        // terminator. The last one, for i = 15, fills places 30 and 31 and ends the text at 32.
        snprintf(text + 2 * i, 3, "%02x", digest[i]);
    }
    return text;
}

TEST_F(SetupLevel, ReportAndChecksumLines)
{
    kvtest::MapLumpOptions options;
    options.reject_data = std::vector<uint8_t>{0};
    std::vector<Lump> lumps = kvtest::BuildMapLumps(kvtest::DoorRoomsMap(), options);
    Wad(lumps);
    const std::string out = RunSetup(1, 1);
    EXPECT_NE(out.find("Level checksum: " + Checksum(lumps) + "\n"), std::string::npos) << out;
    // The blockmap part of the name is read from the state the set-up left behind, so the test
    // holds whichever blockmap was used. The last part follows from demo_version: 221 is shown as
    // TVQ21.
    const std::string report = std::string("P_SetupLevel: MAP01 (setup.wad), Skill 3, Vark (VarkBSP") +
                               bmap_format_names[map.blockmap_state] + "+Reject), TVQ21\n";
    EXPECT_NE(out.find(report), std::string::npos) << out;
}

TEST_F(SetupLevel, CompatibilityDatabaseAppliesAndRestores)
{
    // The second map is a different one on purpose: its checksum must not match the database
    // entry, so that entering it shows the restore.
    std::vector<Lump> lumps = kvtest::BuildMapLumps(kvtest::SquareRoomMap());
    lumps.push_back({"MAP02", {}});
    std::vector<Lump> second = kvtest::BuildMapLumps(kvtest::StairMap("MAP02"));
    // The MAP02 marker was pushed by hand just above, so the copy starts after the first lump of
    // the second list, which is its own marker.
    lumps.insert(lumps.end(), second.begin() + 1, second.end());
    Wad(lumps);
    const std::string sum = Checksum(lumps);

    struct Case
    {
        const char *label;
        const char *complevel;
        int demo_version;   // during the matched level
        bool option_applied;
        const char *message;
    };
    // The option is applied depending on the level in force after the complevel is handled. "sarn"
    // lowers demo_version to 202, so comp[0] stays 0. A null complevel leaves 221, so comp[0]
    // becomes 7. The unknown "sarnn" is reported and changes no level, so the option still
    // applies.
    const std::vector<Case> cases = {
        {"options not applied below TVQ21", "sarn", 202, false, "Automatically setting compatibility level \"Sarn\""},
        {"options at the current level", nullptr, 221, true, "Automatically setting comp option \"comp_telefrag = 7\""},
        {"misspelt level name", "sarnn", 221, true, "COMPDB: unknown complevel sarnn"},
    };
    for (const Case &c : cases)
    {
        SCOPED_TRACE(c.label);
        comp[0] = 0;
        demo_version = 221;
        compdb_entry_t entry{};
        for (int i = 0; i < 16; ++i)
        {
            // Turns the text of the checksum back into bytes, two hex digits at a time: "a3" at
            // places 2 and 3 becomes entry.md5[1] = 0xa3.
            entry.md5[i] = (byte)std::stoi(sum.substr(2 * i, 2), nullptr, 16);
        }
        // The field is a plain char pointer, hence the cast. Null stands for an entry that names
        // no level and has options only.
        entry.complevel = const_cast<char *>(c.complevel);
        // Index 0 of comp and the value to put there; the set-up's message calls that index
        // comp_telefrag.
        compdb_option_t option{0, 7};
        array_push(entry.options, option);
        array_push(comp_database, entry);

        const std::string out = RunSetup(1, 1);
        EXPECT_NE(out.find(c.message), std::string::npos) << out;
        EXPECT_EQ(demo_version, c.demo_version);
        EXPECT_EQ(comp[0] == 7, c.option_applied);
        // The flag tells the next set-up that the values from before the match are still to be put
        // back.
        EXPECT_EQ(restore_comp, 1);

        // MAP02 matches no entry, so this set-up has only the restore to do: the level returns to
        // 221, comp[0] to 0, and the flag is cleared.
        RunSetup(1, 2);
        EXPECT_EQ(demo_version, 221) << "restored";
        EXPECT_EQ(comp[0], 0) << "restored";
        EXPECT_EQ(restore_comp, 0);
        // The options are reached through the entry, so they have to go before the array that
        // holds it. Emptying the database also lets the next round find its own entry at index 0.
        array_free(comp_database[0].options);
        array_free(comp_database);
    }
}

// In deathmatch the set-up asks the game flow, through its hook, to spawn
// each player in the game; a test stands in for the game flow.
TEST_F(SetupLevel, DeathmatchSpawnsGoThroughTheGameFlowHook)
{
    Wad(kvtest::BuildMapLumps(kvtest::SquareRoomMap()));
    // Static, because a lambda without captures can use it only then. It outlives the test, so it
    // is cleared before use in case the test is run again in the same process.
    static std::vector<int> spawned;
    spawned.clear();
    const frame_hooks_t saved = frame_hooks;
    frame_hooks.deathmatch_spawn_player = [](int playernum) { spawned.push_back(playernum); };
    deathmatch = 1;
    // Leaving player 1 out between 0 and 2 shows that the set-up passes over an absent player and
    // goes on, in ascending order.
    playeringame[0] = playeringame[2] = 1;
    RunSetup(1, 1);
    frame_hooks = saved;
    deathmatch = 0;
    EXPECT_EQ(spawned, (std::vector<int>{0, 2}));
}

TEST_F(SetupLevel, DemoKeepsItsOwnCompatibility)
{
    std::vector<Lump> lumps = kvtest::BuildMapLumps(kvtest::SquareRoomMap());
    Wad(lumps);
    // Imitates what a matched level leaves behind: a pending restore to level 203 with all comp
    // values zero. During demo playback the set-up must drop that restore, so 221 and comp[0] = 1
    // survive and the flag is cleared. The checksum line is not printed either, even at debug
    // level.
    restore_comp = 1;
    old_demo_version = 203;
    memset(old_comp, 0, sizeof(old_comp));
    comp[0] = 1;
    demoplayback = 1;
    const std::string out = RunSetup(1, 1);
    EXPECT_EQ(demo_version, 221);
    EXPECT_EQ(comp[0], 1);
    EXPECT_EQ(restore_comp, 0);
    EXPECT_EQ(out.find("Level checksum"), std::string::npos);
}

TEST_F(SetupLevel, SightLinesPerSubsector)
{
    Wad(kvtest::BuildMapLumps(kvtest::GridMap("MAP01", 3, 3, 128, true)));
    RunSetup(1, 1);
    // The sight lines of subsector i lie from sslines_indexes[i] up to, but not including,
    // sslines_indexes[i + 1]. The index table therefore has one entry more than there are
    // subsectors, and the first must be 0.
    ASSERT_EQ(sslines_indexes[0], 0);
    for (int i = 0; i < numsubsectors; ++i)
    {
        SCOPED_TRACE(testing::Message() << "subsector " << i);
        // The expected lines are the subsector's linedefs in seg order, each once. Two segs cut
        // from the same line give a single sight line, and a repeat in another subsector counts
        // there again.
        std::vector<const line_t *> expected;
        for (int j = 0; j < subsectors[i].numlines; ++j)
        {
            const line_t *ld = segs[subsectors[i].firstline + j].linedef;
            if (std::find(expected.begin(), expected.end(), ld) == expected.end())
            {
                expected.push_back(ld);
            }
        }
        ASSERT_EQ(sslines_indexes[i + 1] - sslines_indexes[i], (int)expected.size());
        for (size_t k = 0; k < expected.size(); ++k)
        {
            const ssline_t &sl = sslines[sslines_indexes[i] + k];
            EXPECT_EQ(sl.linedef, expected[k]);
            EXPECT_EQ(sl.seg->linedef, expected[k]);
            EXPECT_EQ(sl.v1x, expected[k]->v1->x);
            EXPECT_EQ(sl.v2y, expected[k]->v2->y);
            EXPECT_EQ(sl.bbox[3], expected[k]->bbox[3]);
        }
    }
    for (int i = 0; i < numlines; ++i)
    {
        // Any marks made on the lines while removing duplicates must be gone, so each line leaves
        // the set-up with a count of 0.
        EXPECT_EQ(lines[i].validcount, 0);
    }
}

// A triangle room whose diagonal is split by a vertex one unit off the line.
std::vector<Lump> TriangleWithSplitDiagonal()
{
    MapData level;
    const int s = level.AddSector();
    level.AddRoom(s, {{0, 0}, {0, 256}, {256, 0}});
    // This becomes vertex 3, after the three corners. The diagonal satisfies x + y = 256, while
    // this point sums to 257.
    level.vertices.push_back({129, 128});
    // The builder's own nodes are left out, because the segs must pass through the stray vertex.
    // SEGS and SSECTORS are filled in by hand below.
    kvtest::MapLumpOptions no_nodes;
    no_nodes.nodes = false;
    std::vector<Lump> lumps = kvtest::BuildMapLumps(level, no_nodes);
    // Map lumps are little-endian, so 0xE000 is written as 00 then E0.
    auto put16 = [](std::vector<uint8_t> &out, int v) {
        out.push_back((uint8_t)v);
        out.push_back((uint8_t)(v >> 8));
    };
    std::vector<uint8_t> segs_lump, ssectors_lump;
    // v1, v2, angle, line, side, offset
    const int records[4][6] = {{0, 1, 0x4000, 0, 0, 0}, {1, 3, 0xE000, 1, 0, 0}, {3, 2, 0xE000, 1, 0, 0},
                               {2, 0, 0x8000, 2, 0, 0}};
    for (const auto &r : records)
    {
        for (int v : r)
        {
            put16(segs_lump, v);
        }
    }
    // One subsector covers the triangle: four segs, starting at seg 0.
    put16(ssectors_lump, 4);
    put16(ssectors_lump, 0);
    kvtest::FindLump(lumps, "SEGS")->data = segs_lump;
    kvtest::FindLump(lumps, "SSECTORS")->data = ssectors_lump;
    return lumps;
}

TEST_F(SetupLevel, SlimeTrailsAndRenderFields)
{
    struct Case
    {
        const char *label;
        int demo_version;
        bool moves_play_position;
    };
    // 203 and 202 lie on either side of the version from which the correction also changes x and
    // y, not just the render position.
    for (const Case &c : {Case{"TVQ moves the play position too", 203, true}, Case{"Sarn keeps it", 202, false}})
    {
        SCOPED_TRACE(c.label);
        Wad(TriangleWithSplitDiagonal());
        demo_version = c.demo_version;
        RunSetup(1, 1);
        ASSERT_EQ(numvertexes, 4);
        // The stray vertex is dropped at a right angle onto the diagonal. It is one unit over the
        // sum of 256, so each axis gives up half a unit: (129, 128) becomes (128.5, 127.5).
        EXPECT_EQ(vertexes[3].r_x, 128 * U + U / 2);
        EXPECT_EQ(vertexes[3].r_y, 127 * U + U / 2);
        EXPECT_EQ(vertexes[3].x, c.moves_play_position ? 128 * U + U / 2 : 129 * U);
        EXPECT_EQ(vertexes[3].y, c.moves_play_position ? 127 * U + U / 2 : 128 * U);
        EXPECT_EQ(vertexes[1].r_x, vertexes[1].x) << "the line's own vertex stays";
        EXPECT_EQ(vertexes[1].r_y, 256 * U);

        EXPECT_EQ(segs[0].r_length, 128 * U) << "half of 256 units";
        EXPECT_EQ(segs[0].fakecontrast, LIGHTBRIGHT) << "vertical";
        EXPECT_EQ(segs[3].fakecontrast, -LIGHTBRIGHT) << "horizontal";
        EXPECT_EQ(segs[1].fakecontrast, 0) << "diagonal";
        // The renderer's angle is computed from the vertices through the
        // angle table (straight up is one unit short of a quarter turn); the
        // play angle is the SEGS lump's.
        EXPECT_LE(int64_t(segs[0].angle) - int64_t(segs[0].r_angle), 1);
        // Angles are unsigned, so both are widened before the subtraction; otherwise a difference
        // below zero would wrap to a huge number.
        EXPECT_LE(int64_t(segs[3].angle) - int64_t(segs[3].r_angle), 1);
    }
}

TEST_F(SetupLevel, MusicNumbers)
{
    struct Case
    {
        const char *label;
        gamemode_t mode;
        int episode, mapnum, idmus;
        int expected;
    };
    // Episodic numbers start at 1 and take nine maps an episode, so E2M3 gives 1 + 9 + 2 = 12.
    // E5M9 reaches 44, which wraps at 41 to 3 and gives 4. The commercial run starts at 42, and
    // MAP36 lands on the same number as MAP01.
    const std::vector<Case> cases = {
        {"commercial MAP01", GAMEMODE_COMMERCIAL, 1, 1, -1, 42},
        {"commercial MAP36 wraps", GAMEMODE_COMMERCIAL, 1, 36, -1, 42},
        {"E2M3", GAMEMODE_REGISTERED, 2, 3, -1, 12},
        {"E5M9 wraps", GAMEMODE_RETAIL, 5, 9, -1, 1 + (4 * 9 + 8) % 41},
        {"chosen by number", GAMEMODE_COMMERCIAL, 1, 1, 7, 7},
    };
    for (const Case &c : cases)
    {
        SCOPED_TRACE(c.label);
        gamemode = c.mode;
        idmusnum = c.idmus;
        MapData level = kvtest::SquareRoomMap();
        char name[16];
        // Both formats get the same two arguments. The commercial one reads just the first, which
        // is then the map number; snprintf ignores the argument left over.
        snprintf(name, sizeof(name), c.mode == GAMEMODE_COMMERCIAL ? "MAP%02d" : "E%dM%d",
                 c.mode == GAMEMODE_COMMERCIAL ? c.mapnum : c.episode, c.mapnum);
        level.name = name;
        Wad(kvtest::BuildMapLumps(level));
        RunSetup(c.episode, c.mapnum);
        EXPECT_EQ(current_musicnum, c.expected);
        // Without a MUSINFO lump to pick from, no entry is current after the set-up.
        EXPECT_EQ(musinfo.current_item, -1);
    }
}

TEST_F(SetupLevel, MusInfoEntries)
{
    // The music lumps have to exist for their names to resolve; D_NOPE is left out so that it
    // fails.
    std::vector<Lump> lumps = {{"D_ONE", {1}}, {"D_THREE", {3}}};
    std::vector<Lump> level = kvtest::BuildMapLumps(kvtest::SquareRoomMap());
    lumps.insert(lumps.end(), level.begin(), level.end());
    // The entry under E1M1 must not count for MAP01, and "map01" must match whatever its case.
    // Numbers 0 and 65 lie just outside the allowed range. Item 3 comes after the rejected lines,
    // so finding it set shows that parsing goes on past them.
    lumps.push_back({"MUSINFO", kvtest::Bytes("E1M1 1 D_THREE\nmap01 junk words\n1 D_ONE\n0 D_THREE\n65 D_ONE\n"
                                              "2 D_NOPE\n3 D_THREE\n\"text\" 4 D_ONE\n")});
    Wad(lumps);
    const std::string out = RunSetup(1, 1);
    EXPECT_EQ(musinfo.items[1], W_CheckNumForName("D_ONE", LUMPNS_GLOBAL));
    EXPECT_EQ(musinfo.items[2], 0);
    EXPECT_EQ(musinfo.items[3], W_CheckNumForName("D_THREE", LUMPNS_GLOBAL));
    EXPECT_EQ(musinfo.items[4], 0) << "rest of a line after another token skipped";
    EXPECT_NE(out.find("S_ParseMusInfo: Number not in range 1 to 64"), std::string::npos) << out;
    EXPECT_NE(out.find("S_ParseMusInfo: Unknown MUS lump D_NOPE"), std::string::npos) << out;
}

TEST_F(SetupLevel, SnowSpotsUnderTheSky)
{
    MapData level = kvtest::SquareRoomMap("MAP01", 100);
    Wad(kvtest::BuildMapLumps(level));
    allow_flakes = 1;
    skyflatnum = -1; // the fixture has no flats: every flat name gives -1
    RunSetup(1, 1);
    // 0 to 96 in steps of 32 in both directions.
    ASSERT_EQ(array_size(flakers), 16);
    // The y coordinate runs fastest: the room gives four positions each way, so entry 1 is (0, 32)
    // and entry 15, the last, is (96, 96).
    EXPECT_EQ(flakers[0].x, 0);
    EXPECT_EQ(flakers[1].y, 32 * U);
    EXPECT_EQ(flakers[15].x, 96 * U);
    EXPECT_EQ(flakers[15].z, 128 * U);
    EXPECT_EQ(flakers[15].sector, &sectors[0]);
}

// Every classic thing pass decides the kill and item milestones afresh, not
// only with doubled monsters: a level without monsters or items has both
// from the start.
TEST_F(SetupLevel, MilestonesOfALevelWithoutMonstersOrItems)
{
    Wad(kvtest::BuildMapLumps(kvtest::SquareRoomMap()));
    // Cleared first, so the two low bits can only come from this set-up. The mask leaves other
    // bits out of the test.
    complete_milestones = 0;
    RunSetup(1, 1);
    EXPECT_EQ(complete_milestones & 3, 3);
}

TEST_F(SetupLevel, FatalPaths)
{
    struct Case
    {
        const char *label;
        std::vector<Lump> lumps;
        bool player;
        const char *message;
        mobj_t *body = nullptr; // what player 1 holds before the set-up
    };
    // Stands for a body left from an earlier level. A non-null pointer in players[0].mo must not
    // pass for a player start found in this one.
    static mobj_t earlier_body;
    std::vector<Lump> volan = kvtest::BuildMapLumps(kvtest::SquareRoomMap());
    volan.push_back({"BEHAVIOR", {0}});
    MapData empty_room = kvtest::SquareRoomMap();
    empty_room.things.clear();
    // Removes the whole directory entry and not just its data, so the lump after it moves into its
    // place.
    const auto without = [](const char *name) {
        std::vector<Lump> lumps = kvtest::BuildMapLumps(kvtest::SquareRoomMap());
        std::erase_if(lumps, [name](const Lump &l) { return l.name == name; });
        return lumps;
    };
    const std::vector<Case> cases = {
        {"no such map", kvtest::BuildMapLumps(kvtest::SquareRoomMap("MAP02")), false, "MAP01 not found!"},
        // An unknown format names what stands after the marker.
        {"unknown format", {{"MAP01", {}}, {"TEXTMAPS", {}}}, false,
         "Unknown level format in MAP01: TEXTMAPS follows it, not THINGS or TEXTMAP"},
        {"marker is the last lump", {{"MAP01", {}}}, false, "Unknown level format in MAP01: no lump follows it"},
        // A classic level that stops short says which lump it lacks.
        {"only THINGS", {{"MAP01", {}}, {"THINGS", {}}}, false, "MAP01: LINEDEFS is missing"},
        {"no REJECT", without("REJECT"), false, "MAP01: REJECT is missing"},
        {"no BLOCKMAP", without("BLOCKMAP"), false, "MAP01: BLOCKMAP is missing"},
        {"no NODES", without("NODES"), false, "MAP01: NODES is missing"},
        {"Volan format", volan, false, "Unsupported Volan level format in MAP01"},
        {"no player start", kvtest::BuildMapLumps(empty_room), true, "MAP01: THINGS: missing player 1 start"},
        {"no player start, a body of an earlier level held", kvtest::BuildMapLumps(empty_room), true,
         "MAP01: THINGS: missing player 1 start", &earlier_body},
    };
    for (const Case &c : cases)
    {
        SCOPED_TRACE(c.label);
        Wad(c.lumps);
        // The block runs in a child process, so the exit and the changes to playeringame and
        // players do not touch this one. The message is matched as a regular expression against
        // the child's stderr.
        EXPECT_EXIT(
            {
                playeringame[0] = c.player;
                players[0].mo = c.body;
                P_SetupLevel(1, 1);
            },
            testing::ExitedWithCode(255), c.message);
    }
}

TEST(SetupLevelProgram, WarpReachesALevel)
{
    kvtest::TempDir home;
    // SDL's dummy drivers need neither a display nor a sound device, and the home directories
    // point into the temporary one.
    const std::vector<std::string> env = {"HOME=" + home.path,
                                          "XDG_DATA_HOME=" + home.path + "/data",
                                          "XDG_CONFIG_HOME=" + home.path + "/config",
                                          "SDL_VIDEODRIVER=dummy",
                                          "SDL_AUDIODRIVER=dummy",
                                          "VARKWADDIR=",
                                          "VARKWADPATH="};
    // The directories come first, because copy_file does not create the parents of its target.
    std::filesystem::create_directories(home.path + "/data/kestro-vark");
    std::filesystem::copy_file(kvtest::Pk3Path(), home.path + "/data/kestro-vark/kestro-vark.pk3");
    // Built a second time just for its checksum, so it has to be the same map as the one in the
    // base data file.
    std::vector<Lump> level = kvtest::BuildMapLumps(kvtest::DoorRoomsMap("MAP01"));
    const std::string wad =
        kvtest::WriteFile(home.File("base.wad"), kvtest::BuildBaseDataWad({kvtest::DoorRoomsMap("MAP01")}));

    // The game runs on after the level is set up, until it is asked to quit.
    const kvtest::ProcessResult run = kvtest::RunProcessUntil(
        {kvtest::BuildDir() + "/kestro-vark", "-nogui", "-nosound", "-iwad", wad, "-warp", "1", "-skill", "2",
         "-verbose"},
        env, home.path, "P_SetupLevel: MAP01");
    // Messages may come out on either stream, so both are searched.
    const std::string all = run.out + run.err;
    EXPECT_NE(all.find("Level checksum: " + Checksum(level)), std::string::npos) << all;
    // Without a thing spawner linked in, the player start is never spawned.
    const bool reported = all.find("P_SetupLevel: MAP01 (base.wad), Skill 2, Vark (VarkBSP") != std::string::npos;
    const bool no_spawner = all.find("missing player 1 start") != std::string::npos;
    EXPECT_TRUE(reported || no_spawner) << all;
    // A level that was reported ends on request with status 0; the missing start is a fatal error
    // and ends with 255, as in FatalPaths.
    EXPECT_EQ(run.status, reported ? 0 : 255) << all;
}

} // namespace

} // namespace test_setup_level
