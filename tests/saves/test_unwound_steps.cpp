// A quit at any step of a save, a load or a level's set-up unwinds past it
// and leaves nothing held: each piece of work runs on the yard (a level of
// the renderer's real start-up, monsters in it) once for each of its steps
// with a quit raised at that step, in a child process whose heap the leak
// checker then looks at.  The steps are those of the ticker's periodic
// autosave and level-start autosave (its thumbnail's view drawn), a save
// the player asked for (made whole, the quit answered after it), a load of
// the compressed save of some thousand records (read, unpacked, scanned,
// built, the level set up anew and restored) and a level's set-up with
// doubled monsters.
#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "actors/p_player.h"
#include "core/i_system.h"
#include "core/m_owned.h"
#include "frame/g_game.h"
#include "saves/g_demo.h"
#include "saves/g_load.h"
#include "saves/g_save.h"
#include "state/d_state.h"
#include "state/g_complevel.h"
#include "state/g_hooks.h"
#include "support/leak_check.h"
#include "support/quit_at_step.h"
#include "support/save_game.h"
#include "support/test_env.h"
#include "support/yard_game.h"
#include "world/p_setup.h"

extern int autosave, autosave_interval;

namespace test_unwound_steps
{

namespace
{

// The yard in play as a game, its saves in a private folder with their
// thumbnails drawn from the player's view, a load setting the level up
// anew, and each of a load's answers to a quit request a step.  Made only
// in the child process of the leak check, which ends with it.
struct YardGame
{
    kvtest::TempDir dir;
    void (*drawn)(byte *) = save_thumbnail;
    kvtest::SaveHooks hooks{dir.path};
    const std::string slot = dir.File("kestsav0.dsg");

    YardGame()
    {
        verbosity = PRINT_ERROR;
        save_thumbnail = drawn;
        frame_hooks.answer_quit_request = []() { I_QuitStep(); };
        // No event pump inside the view: the video library keeps memory of
        // its own for the thread that pumps, which ends with the check's.
        frame_hooks.net_update = []() {};
        kvtest::StartYardGame(dir);
    }
};

// A tic whose only work is the save it was asked for: paused, the world
// does not run.
void SaveTic(gameaction_t action)
{
    G_WaitForSaves();
    paused = 1;
    gameaction = action;
    savegameslot = 0;
    snprintf(savedescription, sizeof(savedescription), "%s", "unwound");
}

} // namespace

TEST(UnwoundSteps, AQuitAtAnyStepOfASaveALoadOrASetUpLeavesNothingHeld)
{
    if (!kvtest::LeakCheckAvailable())
    {
        GTEST_SKIP() << "built without the leak checker";
    }
    const struct
    {
        const char *what;
        std::function<void()> before, work;
    } cases[] = {
        {"a periodic autosave",
         [] {
             SaveTic(GAMEACTION_NONE);
             casual_play = autosave = autosave_interval = autosave_countdown = 1;
             oldleveltime = leveltime - 1;
         },
         [] { G_Ticker(); }},
        {"a level-start autosave", [] { SaveTic(GAMEACTION_SAVE_AUTOSAVE); }, [] { G_Ticker(); }},
        // Made whole: the quit raised at its step is answered at the next
        // step after it, as the main loop goes on.
        {"a player's save", [] { SaveTic(GAMEACTION_SAVE_GAME); },
         [] {
             G_Ticker();
             I_QuitStep();
         }},
        {"a load",
         [] {
             G_WaitForSaves();
             paused = 0;
             const m_owned_t<char> name{G_SaveGameName(0)};
             G_LoadGame(name.get(), 0, 0);
         },
         // Loaded when no quit comes.
         [] { EXPECT_EQ(DoLoadGame(0), 1) << kvtest::SaveGame::Prompt(); }},
        {"a level's set-up", [] { x2monsters = 1; }, [] { kvtest::StartYardLevelAfresh(); }},
    };
    for (const auto &c : cases)
    {
        SCOPED_TRACE(c.what);
        kvtest::ExpectNoLeak([&] {
            const YardGame game;
            // The save that the load reads, written whole, with records
            // enough for its reading to answer between them.
            SaveTic(GAMEACTION_SAVE_GAME);
            G_Ticker();
            G_WaitForSaves();
            const std::vector<uint8_t> file = kvtest::ReadFile(game.slot);
            size_t length = 0;
            const m_owned_t<byte> text{G_UnwrapSave(file.data(), file.size(), &length)};
            ASSERT_TRUE(text);
            kvtest::WriteFile(game.slot, kvtest::SaveGame::Compressed(kvtest::SaveGame::WithFrictionRecords(
                                             std::string(reinterpret_cast<const char *>(text.get()), length),
                                             3 * QUIT_CHECK_RECORDS)));
            const kvtest::QuitSteps quits = kvtest::QuitAtEachStep(c.before, c.work);
            G_WaitForSaves();
            EXPECT_GT(quits.steps, 10u);
            EXPECT_EQ(quits.unwound, quits.steps) << "a quit at each step unwinds the work";
        });
    }
}

} // namespace test_unwound_steps
