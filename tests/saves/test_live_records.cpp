// A save holds what plays and what that names, not every block the level's
// arenas ever handed out: after a burst of things that die, the next save
// is the size of one made before the burst, it loads into arenas that hold
// only its records, and the game plays on from it.  A freed thing the
// player still names as its last attacker (a pointer the game does not
// count) is held and comes back named.  A load answers a quit request
// between its steps and as it reads its records; a quit request that
// arrives while it reads them ends the program before the game in play is
// replaced.
#include <gtest/gtest.h>

#include <SDL.h>
#include <cstdio>
#include <string>
#include <vector>

#include "actors/p_mobj.h"
#include "core/i_system.h"
#include "core/m_arena.h"
#include "frame/d_endvark.h"
#include "saves/g_load.h"
#include "state/d_state.h"
#include "state/g_hooks.h"
#include "support/save_game.h"
#include "world/p_maputl.h"

namespace test_live_records
{

namespace
{

using kvtest::SaveGame;

// Things spawned over the start room, then removed: freed on the next
// tics, with the touching-sector nodes they took.  The one in the middle
// hurt the player last.
constexpr int kBurst = 2000;

void Burst(SaveGame &game, int count)
{
    std::vector<mobj_t *> things;
    for (int i = 0; i < count; ++i)
    {
        things.push_back(game.level->Spawn(16 + (i * 37) % 224, 16 + (i * 53) % 96, 1));
    }
    players[0].attacker = things[static_cast<size_t>(count / 2)];
    for (mobj_t *mo : things)
    {
        P_RemoveMobj(mo);
    }
    game.level->RunTics(3);
}

int ArenaBlocks(const arena_t *arena)
{
    return M_ArenaBlockCount(arena);
}

TEST(LiveRecords, SaveAfterABurstHoldsTheLiveThingsAndPlaysOn)
{
    SaveGame game;
    game.Save();
    const size_t text_before = game.text.size();
    const size_t records_before = game.root["thinkers"].elements.size();
    const size_t nodes_before = game.root["msecnodes"].elements.size();

    Burst(game, kBurst);
    ASSERT_GE(static_cast<size_t>(ArenaBlocks(thinkers_arena)), records_before + kBurst) << "the level's peak";
    ASSERT_GE(static_cast<size_t>(ArenaBlocks(msecnodes_arena)), nodes_before + kBurst);
    const mobj_t *attacker = players[0].attacker;
    ASSERT_NE(attacker, nullptr);
    ASSERT_EQ(attacker->thinker.function, P_RemoveMobjThinkerDelayed);
    bool listed = false;
    for (const thinker_t *th = thinkercap.next; th != &thinkercap; th = th->next)
    {
        listed |= th == &attacker->thinker;
    }
    ASSERT_FALSE(listed) << "the attacker's block is freed";

    game.Save();
    // The live records and the freed attacker, as many touching-sector
    // nodes as the live things touch: a thing record is some 1,200 bytes
    // of text, a node some 100.
    EXPECT_EQ(game.root["thinkers"].elements.size(), records_before + 1);
    EXPECT_LT(game.root["msecnodes"].elements.size(), nodes_before + 10);
    EXPECT_LT(game.text.size(), text_before + 2000) << "a text of " << game.text.size() << " bytes";
    EXPECT_EQ(game.root["headsecnode"].integer, -1) << "free nodes are all alike";
    const int64_t attacker_code = game.root["players"][0]["attacker"].integer;
    ASSERT_GE(attacker_code, 0);
    EXPECT_EQ(game.root["thinkers"][static_cast<size_t>(attacker_code)]["class"].integer, 1);

    // Play on from the save's moment, then from its load: the same.
    game.level->RunTics(35);
    const uint64_t played = kvtest::PlayDigest();
    ASSERT_EQ(game.Load(game.file), 1) << SaveGame::Prompt();
    EXPECT_EQ(kvtest::PlayDigest(), game.saved);
    EXPECT_EQ(static_cast<size_t>(ArenaBlocks(thinkers_arena)), game.root["thinkers"].elements.size())
        << "the loaded level holds the save's records only";
    EXPECT_EQ(static_cast<size_t>(ArenaBlocks(msecnodes_arena)), game.root["msecnodes"].elements.size());
    ASSERT_NE(players[0].attacker, nullptr);
    EXPECT_EQ(players[0].attacker->thinker.function, P_RemoveMobjThinkerDelayed);
    game.level->RunTics(35);
    EXPECT_EQ(kvtest::PlayDigest(), played);
}

// The off-list records of an earlier version's save (its freed blocks) as
// many friction records as the test needs; the load reads them every
// QUIT_CHECK_RECORDS.
constexpr size_t kOffListRecords = 5 * QUIT_CHECK_RECORDS;

struct QuitWatch
{
    int calls = 0, before_replacing = 0;
    bool replaced = false;
    int push_at = 0;   // pushes a quit request at that call (0: never)
    void (*answer)(void) = nullptr;
    void (*init_new)(int, int, int) = nullptr;
};
QuitWatch *watch;

void WatchQuitRequests(QuitWatch *w)
{
    watch = w;
    w->answer = frame_hooks.answer_quit_request;
    w->init_new = frame_hooks.init_new;
    frame_hooks.answer_quit_request = []() {
        ++watch->calls;
        watch->before_replacing += watch->replaced ? 0 : 1;
        if (watch->calls == watch->push_at)
        {
            SDL_Event quit{};
            quit.type = SDL_QUIT;
            SDL_PushEvent(&quit);
        }
        watch->answer();
    };
    frame_hooks.init_new = [](int skill, int episode, int map) {
        watch->replaced = true;
        watch->init_new(skill, episode, map);
    };
}

TEST(LiveRecords, LoadAnswersQuitRequestsBetweenItsSteps)
{
    QuitWatch w;   // outlives the game, whose end puts the hooks back
    SaveGame game;
    game.Save();
    const std::vector<uint8_t> file = SaveGame::Compressed(SaveGame::WithFrictionRecords(game.text, kOffListRecords));
    WatchQuitRequests(&w);
    ASSERT_EQ(game.Load(file), 1) << SaveGame::Prompt();
    // Read, unpacked, scanned, built and checked (the last three answering
    // every so many records) before the game is replaced; and once it is.
    EXPECT_GE(w.before_replacing, 3 * static_cast<int>(kOffListRecords / QUIT_CHECK_RECORDS) + 4);
    EXPECT_GT(w.calls, w.before_replacing);
    EXPECT_EQ(kvtest::PlayDigest(), game.saved);
    EXPECT_EQ(static_cast<size_t>(ArenaBlocks(thinkers_arena)), game.root["thinkers"].elements.size())
        << "records off every list that nothing names are not rebuilt";
}

void ReportQuit(void)
{
    std::fprintf(stderr, "fast exit %d at call %d, level replaced %d\n", fast_exit, watch->calls,
                 watch->replaced ? 1 : 0);
}

// The request arrives as the load reads its records (the sixth answer:
// after the file is read and unpacked, some thousand records into its
// text); the event pump's answer ends the program there.
void QuitWhileLoading(void)
{
    ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_EVENTS), 0) << SDL_GetError();
    SaveGame game;
    game.Save();
    const std::vector<uint8_t> file = SaveGame::Compressed(SaveGame::WithFrictionRecords(game.text, kOffListRecords));
    static QuitWatch w;
    w.push_at = 6;
    WatchQuitRequests(&w);
    I_AtExitPrio(ReportQuit, true, "ReportQuit", 0);
    game.Load(file);
    std::fprintf(stderr, "the load ran to its end\n");
}

TEST(LiveRecords, QuitRequestEndsALoadAsItReadsRecords)
{
    const std::string style = GTEST_FLAG_GET(death_test_style);
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(QuitWhileLoading(), testing::ExitedWithCode(0), "fast exit 1 at call 6, level replaced 0");
    GTEST_FLAG_SET(death_test_style, style);
}

} // namespace

} // namespace test_live_records
