// Files written by the previous version of the program still load and play
// the same: a save and a demo of the saves' fixture level, both written by
// that version and kept as bytes next to this file, with the play digests
// that version reached.
//
// How the fixtures were made (at commit 93bdbce, the sanitizer build), each
// with the settings of MadeWithSettings (below):
// - previous-version.dsg: SaveGame::Save() of the fixture level
//   (support/save_game.h), that is kestsav0.dsg as the game's writer wrote
//   it, compressed, with the plain test thumbnail.  The digests are
//   PlayDigest() when it was saved and after loading it and playing
//   kPlayedTics tics.
// - previous-version.lmp: the recording of Walk() (below) on the fixture
//   level as LoadSaveLevel() builds it, in long tics, with variable friction
//   and pushers on and demo insurance, the classic BFG and beta emulation
//   off (the header carries them), made through G_RecordDemo,
//   G_BeginRecording and RecordTiccmd one tic at a time while the level
//   played it (the game in its level state).  The digest is PlayDigest()
//   after its last tic.
//
// And saves of two later versions, whose writer wrote every block of the
// level's arenas, freed ones too: SaveGame::Save() of the fixture level
// (the release build of each commit, the settings above) after a burst of
// a hundred things of type 1, thing i (0 to 99) spawned in the start room
// at (16 + 37i mod 224, 16 + 53i mod 96), then removed:
// - burst-7d3d1fc.dsg (at 7d3d1fc): players[0].attacker (a pointer the
//   game does not count) set to thing 50, all removed in order, three tics
//   played (freeing them and leaving their touching-sector nodes free);
// - burst-cea4ab3.dsg (at cea4ab3): things 0 to 49 removed, the attacker
//   set to thing 25, three tics played, then things 50 to 99 removed (so
//   that they wait for their removal as the game is saved).
// Their digests are PlayDigest() when saved, after loading the file and
// playing kPlayedTics tics, and after then working the crusher's, the
// stopped lift's and the finished lift's lines (WorkLines) and playing
// kPlayedTics more.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <utility>
#include <vector>
#include <zlib.h>

#include "actors/p_mobj.h"
#include "actors/p_settings.h"
#include "core/i_system.h"
#include "core/m_arena.h"
#include "core/m_cfgfile.h"
#include "core/m_config.h"
#include "core/m_array.h"
#include "core/z_zone.h"
#include "core/m_scope.h"
#include "saves/g_demo.h"
#include "saves/g_demoread.h"
#include "saves/g_load.h"
#include "state/d_gameopts.h"
#include "state/d_state.h"
#include "state/g_hooks.h"
#include "state/g_optbind.h"
#include "frame/m_settings.h"
#include "world/p_maputl.h"
#include "world/p_spec.h"
#include "support/lump_directory.h"
#include "support/save_game.h"
#include "support/json_tree.h"
#include "support/save_level.h"
#include "support/test_env.h"

namespace
{

using Bytes = std::vector<uint8_t>;

constexpr int kPlayedTics = 35;
constexpr int kDemoTics = 140;

// The player's input of tic t of the recorded walk: forward into the room
// and back, strafing, turning, and a use of the door at tic 30.
ticcmd_t Walk(int t)
{
    ticcmd_t cmd{};
    cmd.forwardmove = static_cast<int8_t>(t < 50 ? 50 : t < 100 ? -40 : 25);
    cmd.sidemove = static_cast<int8_t>((t / 9) % 2 ? 24 : -24);
    cmd.angleturn = static_cast<int16_t>(t % 13 == 0 ? 1024 : t % 17 == 0 ? -2048 : 0);
    cmd.buttons = t == 30 ? BUTTON_USE : 0;
    return cmd;
}

// The settings the fixtures were made with and are played back at: the
// configuration's defaults (a first run without a configuration file) and
// compatibility level 221.  The numbers of the configuration are put back
// afterwards.
class MadeWithSettings
{
  public:
    MadeWithSettings() : demo_version_(demo_version)
    {
        if (!defaults)
        {
            M_InitConfig();
        }
        for (default_t *d = defaults; d->name; ++d)
        {
            if (d->variable.i && (d->kind == CFG_NUMBER || d->kind == CFG_MENU))
            {
                numbers_.push_back({d->variable.i, *d->variable.i});
            }
        }
        char *file = defaultfile;
        defaultfile = strdup(home_.File("none.cfg").c_str());
        M_LoadDefaults();
        std::free(defaultfile);
        defaultfile = file;
        demo_version = 221;
    }
    ~MadeWithSettings()
    {
        for (const auto &[variable, value] : numbers_)
        {
            *variable = value;
        }
        demo_version = demo_version_;
    }

  private:
    kvtest::TempDir home_;
    std::vector<std::pair<int *, int>> numbers_;
    int demo_version_;
};

std::string Fixture(const char *name)
{
    return std::string(getenv("KV_TEST_SOURCE_DIR")) + "/tests/saves/" + name;
}

// The digests the previous version reached (see above).
constexpr uint64_t kSavedDigest = 0x6d4f5578ace6466full;
constexpr uint64_t kPlayedDigest = 0x87385ab44326538dull;
constexpr uint64_t kDemoDigest = 0xdf9a3f4d7ec4846full;

TEST(PreviousVersion, SaveLoadsAndPlaysOnAsItDid)
{
    const MadeWithSettings settings;
    kvtest::SaveGame game;
    const Bytes file = kvtest::ReadFile(Fixture("previous-version.dsg"));
    ASSERT_FALSE(file.empty());
    ASSERT_EQ(game.Load(file), 1) << kvtest::SaveGame::Prompt();
    EXPECT_EQ(kvtest::PlayDigest(), kSavedDigest);
    game.level->RunTics(kPlayedTics);
    EXPECT_EQ(kvtest::PlayDigest(), kPlayedDigest);
}

// The text of a compressed save (its length, then the zlib stream).
std::string SaveText(const Bytes &file)
{
    if (file.size() < 6)
    {
        return {};
    }
    const uLongf length = file[0] | file[1] << 8 | file[2] << 16 | static_cast<uLongf>(file[3]) << 24;
    std::string text(length, '\0');
    uLongf unpacked = length;
    const int result = uncompress(reinterpret_cast<Bytef *>(text.data()), &unpacked, file.data() + 4,
                                  file.size() - 4);
    return result == Z_OK && unpacked == length ? text : std::string();
}

// The previous version took any number of helper dogs and saved it as
// given; the game has three at most, which is what such a game played
// with (the number is read only when a level starts).  Its saves load, say
// so in one line and play on as before.
TEST(PreviousVersion, SaveWithMoreHelperDogsThanTheGameHasLoadsAndPlays)
{
    const MadeWithSettings settings;
    kvtest::SaveGame game;
    const std::string text = SaveText(kvtest::ReadFile(Fixture("previous-version.dsg")));
    ASSERT_FALSE(text.empty());
    for (int64_t asked : {int64_t{4}, int64_t{5}, int64_t{255}, int64_t{1} << 40})
    {
        SCOPED_TRACE(asked);
        kvtest::JsonNode root = kvtest::ParseJson(text);
        root["gameoptions"]["dogs"] = kvtest::JsonNode::Int(asked);
        const print_level_t was = verbosity;
        verbosity = PRINT_WARNING;
        testing::internal::CaptureStdout();
        testing::internal::CaptureStderr();
        const int loaded = game.LoadTree(root);
        const std::string said = testing::internal::GetCapturedStdout() + testing::internal::GetCapturedStderr();
        verbosity = was;
        ASSERT_EQ(loaded, 1) << kvtest::SaveGame::Prompt();
        EXPECT_EQ(dogs, MAX_HELPER_DOGS);
        const std::string line = ": dogs " + std::to_string(asked) + " is held to 3 (0 to 3)";
        const size_t at = said.find(line);
        EXPECT_NE(at, std::string::npos) << said;
        EXPECT_EQ(said.find(line, at + 1), std::string::npos) << "one line: " << said;
        EXPECT_EQ(kvtest::PlayDigest(), kSavedDigest);
        game.level->RunTics(kPlayedTics);
        EXPECT_EQ(kvtest::PlayDigest(), kPlayedDigest);
    }
    dogs = 0;
}

// Saves of earlier versions holding freed records load without them (the
// records nothing names and the free touching-sector nodes are not
// rebuilt; the freed attacker the player names is) and play on as those
// versions played them.
void WorkLines()
{
    line_t line = lines[0];
    line.tag = 3;
    EV_DoCeiling(&line, CEIL_CRUSH_AND_RAISE);
    line.tag = 2;
    EV_DoPlat(&line, PLAT_PERPETUAL_RAISE, 0);
    line.tag = 4;
    EV_DoPlat(&line, PLAT_DOWN_WAIT_UP_STAY, 0);
}

struct StoredBurst
{
    const char *file;
    uint64_t saved, played, worked;
};
constexpr StoredBurst stored_bursts[] = {
    {"burst-7d3d1fc.dsg", 0xdee8d612d1f52004ull, 0x28a5a61da605b45dull, 0x1bcc6b68dfccd3ffull},
    {"burst-cea4ab3.dsg", 0x67fd6238e90d1befull, 0x28a5a61da605b45dull, 0x1bcc6b68dfccd3ffull},
};

TEST(PreviousVersion, SavesWithFreedRecordsLoadWithoutThemAndPlayOnAsTheyDid)
{
    const MadeWithSettings settings;
    for (const StoredBurst &stored : stored_bursts)
    {
        SCOPED_TRACE(stored.file);
        kvtest::SaveGame game;
        const Bytes file = kvtest::ReadFile(Fixture(stored.file));
        kvtest::JsonNode root = kvtest::ParseJson(SaveText(file));
        ASSERT_EQ(game.Load(file), 1) << kvtest::SaveGame::Prompt();
        EXPECT_EQ(kvtest::PlayDigest(), stored.saved);

        int ring = 0;
        for (const thinker_t *th = thinkercap.next; th != &thinkercap; th = th->next)
        {
            ASSERT_NE(th, &players[0].attacker->thinker) << "the attacker is freed";
            ++ring;
        }
        ASSERT_GT(root["thinkers"].elements.size(), static_cast<size_t>(ring) + 1) << "the file holds freed records";
        EXPECT_EQ(M_ArenaBlockCount(thinkers_arena), ring + 1) << "the ring's records and the attacker";
        EXPECT_EQ(players[0].attacker->thinker.function, P_RemoveMobjThinkerDelayed);
        int listed = 0;
        for (int i = 0; i < numsectors; ++i)
        {
            for (const msecnode_t *node = sectors[i].touching_thinglist; node; node = node->m_snext)
            {
                ++listed;
            }
        }
        ASSERT_GT(root["msecnodes"].elements.size(), static_cast<size_t>(listed)) << "the file holds free nodes";
        EXPECT_EQ(M_ArenaBlockCount(msecnodes_arena), listed);

        game.level->RunTics(kPlayedTics);
        EXPECT_EQ(kvtest::PlayDigest(), stored.played);
        WorkLines();
        game.level->RunTics(kPlayedTics);
        EXPECT_EQ(kvtest::PlayDigest(), stored.worked);
    }
}

std::unique_ptr<kvtest::TicHarness> *demo_level;

TEST(PreviousVersion, DemoPlaysToTheSameState)
{
    const MadeWithSettings settings;
    kvtest::TempDir dir;
    const frame_hooks_t hooks = frame_hooks;
    const print_level_t verbosity_was = verbosity;
    const int version_was = demo_version;
    verbosity = PRINT_ERROR;
    for (int i = 0; i < MAXPLAYERS; ++i)
    {
        playeringame[i] = i == 0;
    }
    consoleplayer = 0;
    std::unique_ptr<kvtest::TicHarness> level;
    demo_level = &level;
    // The demo and its level go, and the game's hooks and settings come
    // back, however the test ends.
    const m_scope_end_t put_back{[&level, &hooks, verbosity_was, version_was] {
        if (demobuffer)
        {
            Z_Free(demobuffer);
        }
        demobuffer = nullptr;
        demo_p = nullptr;
        demoplayback = singledemo = netdemo = netgame = 0;
        advancedemo = 0;
        level.reset();
        P_ClearActiveCeilings();
        P_ClearActivePlats();
        frame_hooks = hooks;
        verbosity = verbosity_was;
        demo_version = version_was;
        longtics = 0;
        gameaction = GAMEACTION_NONE;
    }};
    frame_hooks.set_tic_base = [](int) {};
    frame_hooks.update_casual_play = []() {};
    frame_hooks.reload_defaults = [](int) {};
    // Starting the demo's game starts the level as the game does.
    frame_hooks.init_new = [](int, int, int) {
        demo_level->reset();
        *demo_level = kvtest::LoadSaveLevel();
        gamestate = GAMESTATE_LEVEL;
    };

    // The demo as a lump beside the markers of the map it starts on, started
    // as the title loop does.
    const Bytes demo = kvtest::ReadFile(Fixture("previous-version.lmp"));
    ASSERT_FALSE(demo.empty());
    kvtest::LoadWad(dir.File("demo.wad"), {{"DEMO1", demo}, {"MAP01", {}}, {"E1M1", {}}});
    static char name[] = "demo1";
    defdemoname = name;
    singledemo = 0;
    G_DoPlayDemo();
    ASSERT_TRUE(demoplayback);
    ASSERT_TRUE(level);
    EXPECT_EQ(playback_totaltics, kDemoTics);
    int tics = 0;
    while (tics <= kDemoTics)
    {
        G_ReadDemoTiccmd(&players[0].cmd);
        if (advancedemo)
        {
            break;
        }
        const ticcmd_t walk = Walk(tics);
        EXPECT_EQ(players[0].cmd.forwardmove, walk.forwardmove) << tics;
        EXPECT_EQ(players[0].cmd.sidemove, walk.sidemove) << tics;
        EXPECT_EQ(players[0].cmd.angleturn, walk.angleturn) << tics;
        EXPECT_EQ(players[0].cmd.buttons, walk.buttons) << tics;
        level->RunTics(1);
        ++tics;
    }
    EXPECT_EQ(tics, kDemoTics);
    EXPECT_EQ(kvtest::PlayDigest(), kDemoDigest);
}


} // namespace
