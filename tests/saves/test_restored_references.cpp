// Pointers held outside the saved records after a restore: the boss
// brain's targets and its cycle, and the thing-ID chains.  On the save
// fixture level, records are spawned, then the list's members after them;
// the first ones are freed, so that a load allocates the members at other
// addresses than the game had them at.  The game is saved (or a key frame
// taken) and played on; the restored game, played on the same way, must
// reach the same play state as the one that never restored, with the
// brain's list as it was (a target spawned in play after the level's start
// stays off it).  Saves of the scene by this version and by an earlier
// one, stored beside this file, load into the right lists.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "actors/p_actions.h"
#include "actors/p_enemy.h"
#include "actors/p_mobj.h"
#include "audio/s_music.h"
#include "core/d_mode.h"
#include "core/m_fixed.h"
#include "core/r_tables.h"
#include "frame/g_level.h"
#include "render/r_main.h"
#include "render/r_sky.h"
#include "render/r_view.h"
#include "saves/g_load.h"
#include "saves/p_rewind.h"
#include "state/d_state.h"
#include "state/g_complevel.h"
#include "state/g_hooks.h"
#include "support/kept_ints.h"
#include "support/save_game.h"
#include "support/save_level.h"
#include "support/test_env.h"
#include "world/p_levelsvc.h"
#include "world/p_setup.h"
#include "world/p_sight.h"

// Inside a namespace of its own: the folder's tests build as one unit.
namespace test_restored_references
{

namespace
{

constexpr int kThing = 1;         // the fixture's plain solid thing
constexpr int kSpitState = 810;   // a state the fixture leaves free
constexpr int kSpitTics = 5;
constexpr int kPlayedOn = 60;

// The brain, its targets and its cubes as the fixture's tables lack them;
// a load starts the level afresh with new tables, so they are set again.
void DefineBrain()
{
    states[kSpitState] = states[1];
    states[kSpitState].action = ACT_BrainSpit;
    states[kSpitState].tics = kSpitTics;
    states[kSpitState].nextstate = kSpitState;
    mobjinfo[MT_BossBrain].spawnstate = kSpitState;
    mobjinfo[MT_BossBrain].flags = 0;
    mobjinfo[MT_BossTarget].flags = MF_NOBLOCKMAP | MF_NOSECTOR;
    mobjinfo[MT_SpawnShot].flags = MF_MISSILE | MF_NOGRAVITY | MF_NOBLOCKMAP | MF_NOCLIP;
    mobjinfo[MT_SpawnShot].speed = 4 * FRACUNIT;
}

void (*fixture_init_new)(int, int, int);

// The brain in the start room with three targets around it, the list as
// the level start collects it.
void BrainAndTargets(kvtest::TicHarness &level)
{
    for (auto [x, y] : {std::pair{30, 20}, std::pair{230, 110}, std::pair{40, 100}})
    {
        level.Spawn(x, y, MT_BossTarget);
    }
    level.Spawn(150, 64, MT_BossBrain);
    P_SpawnBrainTargets();
}

// The list of the level's start, and a target spawned in play after it,
// which the list never holds: the brain spits at the three alone.
void BrainAndLateTarget(kvtest::TicHarness &level)
{
    BrainAndTargets(level);
    level.Spawn(130, 110, MT_BossTarget);
}

// Things with thing IDs, two sharing one chain.
void TaggedThings(kvtest::TicHarness &level)
{
    P_LinkTid(level.Spawn(30, 100, kThing), 7);
    P_LinkTid(level.Spawn(230, 20, kThing), 7 + TIDHASHSIZE);
    P_LinkTid(level.Spawn(200, 110, kThing), 12);
}

// What the game does after a key frame, which the rewind takes back: a
// tagged thing comes and a tagged thing of the frame goes, and the brain
// spits on.
void ChangeTaggedThings(kvtest::TicHarness &level)
{
    P_LinkTid(level.Spawn(120, 20, kThing), 7);
    for (thinker_t *th = thinkercap.next; th != &thinkercap; th = th->next)
    {
        mobj_t *mo = reinterpret_cast<mobj_t *>(th);
        if (th->function == P_MobjThinker && mo->tid == 12)
        {
            P_RemoveMobj(mo);
            break;
        }
    }
    level.RunTics(2 * kSpitTics + 3);
}

// Records allocated before the list's members are freed before the save
// or key frame; the brain has spat twice by then, its next target the
// third.
void PlayScene(kvtest::TicHarness &level, void (*members)(kvtest::TicHarness &))
{
    std::vector<mobj_t *> before;
    for (int i = 0; i < 4; ++i)
    {
        before.push_back(level.Spawn(60 + 30 * i, 30, kThing));
    }
    members(level);
    level.RunTics(2 * kSpitTics + 2);
    for (mobj_t *mo : before)
    {
        P_RemoveMobj(mo);
    }
    level.RunTics(2);
}

enum class Restore
{
    load,
    frame
};

struct Case
{
    const char *name;
    void (*members)(kvtest::TicHarness &);
    Restore restore;
};

constexpr Case cases[] = {
    {"brain's list and cycle, load", BrainAndTargets, Restore::load},
    {"brain's cycle, key frame", BrainAndTargets, Restore::frame},
    {"target spawned in play, load", BrainAndLateTarget, Restore::load},
    {"target spawned in play, key frame", BrainAndLateTarget, Restore::frame},
    {"thing-ID chains, load", TaggedThings, Restore::load},
    {"thing-ID chains, key frame", TaggedThings, Restore::frame},
};

// The save fixture in a commercial game, the brain defined, the music
// of the level none (a key frame restarts what it holds); all put back
// when it goes away.
class BrainGame
{
  public:
    BrainGame() : mode_(gamemode), slow_(slowbrain), musinfo_(musinfo), musicnum_(current_musicnum)
    {
        gamemode = GAMEMODE_COMMERCIAL;
        slowbrain = 0;
        musinfo.current_item = -1;
        current_musicnum = -1;
        game = std::make_unique<kvtest::SaveGame>();
        fixture_init_new = frame_hooks.init_new;
        frame_hooks.init_new = [](int skill, int episode, int map) {
            fixture_init_new(skill, episode, map);
            DefineBrain();
            // The level start begins the brain's cycle again; its list
            // stays the one collected when the fixture's things were
            // spawned, at the addresses a level start gives them.
            brain = {};
        };
        DefineBrain();
    }
    ~BrainGame()
    {
        game.reset();
        S_StopMusic();
        numbraintargets = 0;
        gamemode = mode_;
        slowbrain = slow_;
        musinfo = musinfo_;
        current_musicnum = musicnum_;
    }
    BrainGame(const BrainGame &) = delete;
    BrainGame &operator=(const BrainGame &) = delete;

    std::unique_ptr<kvtest::SaveGame> game;

  private:
    gamemode_t mode_;
    int slow_;
    musinfo_t musinfo_;
    int musicnum_;
};

// Where the brain's targets stand, in the list's order.
std::vector<std::pair<fixed_t, fixed_t>> ListSpots()
{
    std::vector<std::pair<fixed_t, fixed_t>> spots;
    for (int i = 0; i < numbraintargets; ++i)
    {
        spots.emplace_back(braintargets[i]->x, braintargets[i]->y);
    }
    return spots;
}

TEST(RestoredReferences, RestoredGamePlaysOnAsTheOneThatNeverRestored)
{
    for (const Case &c : cases)
    {
        SCOPED_TRACE(c.name);
        BrainGame brain_game;
        kvtest::SaveGame &game = *brain_game.game;
        kvtest::TicHarness &level = *game.level;
        // Records allocated before the list's members, freed before the save.
        PlayScene(level, c.members);
        const auto list = ListSpots();

        // The play state at every level time of the game that never
        // restored, from the save or key frame on.
        std::vector<uint64_t> never_restored;
        const auto play_on = [&] {
            for (int t = 0; t < kPlayedOn; ++t)
            {
                game.level->RunTics(1);
                never_restored.push_back(kvtest::PlayDigest());
            }
        };
        if (c.restore == Restore::load)
        {
            game.Save();
            play_on();
            ASSERT_EQ(game.Load(game.file), 1) << kvtest::SaveGame::Prompt();
        }
        else
        {
            keyframe_t *frame = P_SaveKeyframe(0);
            play_on();
            ChangeTaggedThings(*game.level);
            P_RestoreKeyframe(frame);
            P_FreeKeyframe(frame);
        }
        for (int i = 0; i < numbraintargets; ++i)
        {
            EXPECT_EQ(braintargets[i]->type, MT_BossTarget) << i;
        }
        EXPECT_EQ(ListSpots(), list) << "the list as it was";
        for (int t = 0; t < kPlayedOn; ++t)
        {
            game.level->RunTics(1);
            if (kvtest::PlayDigest() != never_restored[static_cast<size_t>(t)])
            {
                ADD_FAILURE() << "the play state differs " << t + 1 << " tics after the restore";
                break;
            }
        }
    }
}

} // namespace

namespace
{

std::string Fixture(const char *name)
{
    return std::string(getenv("KV_TEST_SOURCE_DIR")) + "/tests/saves/" + name;
}

// The play digests of the stored save: as loaded, and after kPlayedOn tics.
constexpr uint64_t kStoredLoaded = 0xbde12f4dbc241345ull;
constexpr uint64_t kStoredPlayed = 0xf72669fa0e637d26ull;

// Where the level's things stand on the ring: the brain's targets.
constexpr std::pair<int, int> target_spots[] = {{30, 20}, {230, 110}, {40, 100}};

void ExpectTargetsOfTheScene()
{
    ASSERT_EQ(numbraintargets, static_cast<int>(std::size(target_spots)));
    for (int i = 0; i < numbraintargets; ++i)
    {
        EXPECT_EQ(braintargets[i]->type, MT_BossTarget) << i;
        EXPECT_EQ(braintargets[i]->x, target_spots[i].first * FRACUNIT) << i;
        EXPECT_EQ(braintargets[i]->y, target_spots[i].second * FRACUNIT) << i;
    }
}

} // namespace

// brain-targets-cea4ab3.dsg: the scene of the brain saved at commit
// cea4ab3, whose writer wrote every block of the arenas (the freed records
// before the targets too) and no brain's cycle.  Made there in the
// sanitizer build by a test of this file's helpers (DefineBrain, BrainGame,
// PlayScene with BrainAndTargets) that ran SaveGame::Save(), loaded the
// file and played kPlayedOn tics.  At cea4ab3 it loaded into the right
// list (each record at its own index) and reached the digests below, the
// cycle started over.
constexpr uint64_t kEarlierLoaded = 0xbde12f4dbc241345ull;
constexpr uint64_t kEarlierPlayed = 0xdded9ae93a176187ull;

TEST(RestoredReferences, EarlierVersionsSaveLoadsIntoTheRightListsAndPlaysAsItDid)
{
    const std::vector<uint8_t> file = kvtest::ReadFile(Fixture("brain-targets-cea4ab3.dsg"));
    ASSERT_FALSE(file.empty());
    BrainGame game;
    // The level as it started, with the brain's list of its things.
    PlayScene(*game.game->level, BrainAndTargets);
    ASSERT_EQ(game.game->Load(file), 1) << kvtest::SaveGame::Prompt();
    ExpectTargetsOfTheScene();
    EXPECT_EQ(brain.targeton, 0) << "the cycle starts over";
    EXPECT_EQ(kvtest::PlayDigest(), kEarlierLoaded);
    game.game->level->RunTics(kPlayedOn);
    EXPECT_EQ(kvtest::PlayDigest(), kEarlierPlayed);
}

// brain-targets.dsg: SaveGame::Save() of the scene of the brain above
// (PlayScene with BrainAndTargets, the brain's next target the third), a
// save of this version whose arena held freed records before the targets.
// Run this test with KV_MAKE_SAVE_FIXTURES=1 to write it again, and put the
// digests it prints above.  Saves of the versions before are the same file
// without the keys they lacked: without the list (eb674cc), which is then
// collected from the ring; without the cycle too (10b9af8), which then
// starts over.
TEST(RestoredReferences, StoredSaveLoadsIntoTheRightLists)
{
    const std::string path = Fixture("brain-targets.dsg");
    if (getenv("KV_MAKE_SAVE_FIXTURES"))
    {
        BrainGame made;
        PlayScene(*made.game->level, BrainAndTargets);
        made.game->Save();
        kvtest::WriteFile(path, made.game->file);
        ASSERT_EQ(made.game->Load(made.game->file), 1) << kvtest::SaveGame::Prompt();
        const uint64_t loaded = kvtest::PlayDigest();
        made.game->level->RunTics(kPlayedOn);
        std::printf("brain-targets.dsg: loaded %#llx, played %#llx\n", static_cast<unsigned long long>(loaded),
                    static_cast<unsigned long long>(kvtest::PlayDigest()));
        return;
    }
    const std::vector<uint8_t> file = kvtest::ReadFile(path);
    ASSERT_FALSE(file.empty()) << path;
    {
        BrainGame game;
        PlayScene(*game.game->level, BrainAndTargets);
        ASSERT_EQ(game.game->Load(file), 1) << kvtest::SaveGame::Prompt();
        ExpectTargetsOfTheScene();
        EXPECT_EQ(brain.targeton, 2);
        EXPECT_EQ(kvtest::PlayDigest(), kStoredLoaded);
        game.game->level->RunTics(kPlayedOn);
        EXPECT_EQ(kvtest::PlayDigest(), kStoredPlayed);
    }
    size_t length = 0;
    byte *text = G_UnwrapSave(file.data(), file.size(), &length);
    ASSERT_NE(text, nullptr);
    const kvtest::JsonNode saved = kvtest::ParseJson(std::string(reinterpret_cast<char *>(text), length));
    std::free(text);
    struct Earlier
    {
        std::vector<std::string> lacks;
        int targeton;
    };
    for (const Earlier &earlier : {Earlier{{"braintargets"}, 2}, Earlier{{"braintargets", "brain_easy", "brain_targeton"}, 0}})
    {
        SCOPED_TRACE(earlier.lacks.size());
        BrainGame game;
        kvtest::JsonNode root = saved;
        for (const std::string &key : earlier.lacks)
        {
            ASSERT_TRUE(root.Erase(key)) << key;
        }
        PlayScene(*game.game->level, BrainAndTargets);
        ASSERT_EQ(game.game->LoadTree(root), 1) << kvtest::SaveGame::Prompt();
        ExpectTargetsOfTheScene();
        EXPECT_EQ(brain.targeton, earlier.targeton);
        EXPECT_EQ(kvtest::PlayDigest(), kStoredLoaded);
    }
}

namespace
{

std::unique_ptr<kvtest::TicHarness> *next_level;

// The next level's set-up: the fixture's level again, its records made in
// the same order, so at the addresses of the last level's.
void SetUpNextLevel(int, int)
{
    next_level->reset();
    *next_level = kvtest::LoadSaveLevel();
}

// What a level's start changes beyond the level: the free camera, the
// level set-up, the sight check a game plays with and the skies; put back
// when it goes away.
struct KeptLevelStart
{
    freecam_t camera = freecam;
    void (*setup)(int, int) = setup_level_hook;
    decltype(P_CheckSight) sight = P_CheckSight;
    kvtest::KeptInts ints{&freecam_on, &gamemap, &critical};
    ~KeptLevelStart()
    {
        freecam = camera;
        setup_level_hook = setup;
        P_CheckSight = sight;
        R_ClearLevelskies();
    }
};

} // namespace

// The free camera's lock holds a counted reference on its thing.  Locked
// with the camera and the camera turned off (which keeps the lock), the
// player leaves the level: the lock is let go before the next level's
// set-up clears the arena, never lowering the count of the record of the
// next level that takes the locked thing's place, whose game then saves
// and loads.
TEST(RestoredReferences, FreeCameraLockIsLetGoBeforeTheNextLevel)
{
    kvtest::SaveGame game;
    KeptLevelStart kept;
    next_level = &game.level;
    setup_level_hook = SetUpNextLevel;

    // The camera seated at the player's eyes, facing a monster, flown a
    // step toward it (past the player's own thing).
    mobj_t *player = players[0].mo;
    mobj_t *monster = nullptr;
    for (thinker_t *th = thinkercap.next; th != &thinkercap && !monster; th = th->next)
    {
        mobj_t *mo = reinterpret_cast<mobj_t *>(th);
        monster = th->function == P_MobjThinker && (mo->flags & MF_COUNTKILL) ? mo : nullptr;
    }
    ASSERT_NE(monster, nullptr);
    player->angle = R_PointToAngle2(player->x, player->y, monster->x, monster->y);
    players[0].viewheight = 41 * FRACUNIT;
    freecam_on = 1;
    R_FreecamRequestReset(1);
    R_UpdateFreecam(0, 0, 0, 0, 0, 0, 0, 0);
    const fixed_t step = 40 * FRACUNIT;
    R_UpdateFreecam(FixedMul(step, finecosine[player->angle >> ANGLETOFINESHIFT]),
                    FixedMul(step, finesine[player->angle >> ANGLETOFINESHIFT]), 0, 0, 0, 0, 0, 0);
    R_UpdateFreecam(0, 0, 0, 0, 0, 0, 0, 1);
    mobj_t *const locked = freecam.mobj;
    ASSERT_NE(locked, nullptr);
    const int references = locked->thinker.references;
    freecam_on = 0;

    ++gamemap;
    G_DoLoadLevel();
    EXPECT_EQ(freecam.mobj, nullptr);
    for (thinker_t *th = thinkercap.next; th != &thinkercap; th = th->next)
    {
        EXPECT_GE(th->references, 0);
    }
    EXPECT_EQ(locked->thinker.references, references - 1) << "the next level's record at the locked thing's place";
    game.Save();
    EXPECT_EQ(kvtest::SaveGame::Prompt(), "");
    EXPECT_EQ(game.Load(game.file), 1) << kvtest::SaveGame::Prompt();
}

} // namespace test_restored_references
