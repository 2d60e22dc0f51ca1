// The numeric parameters of the program's command line read past 32 bits:
// each is held with one line naming its option, or refused, and never cut
// to its low bits.  The walk goes over the program's table of options with
// parameters, so an option added there is classed here too.
#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "actors/p_settings.h"
#include "core/d_mode.h"
#include "core/i_system.h"
#include "core/m_argv.h"
#include "core/m_scope.h"
#include "core/w_wad.h"
#include "frame/d_loop.h"
#include "frame/d_main.h"
#include "frame/g_compat.h"
#include "saves/g_demo.h"
#include "state/d_gameopts.h"
#include "state/d_state.h"
#include "state/g_input.h"
#include "support/command_line.h"
#include "support/game_flags.h"
#include "support/kept_ints.h"
#include "support/kept_settings.h"
#include "support/lump_directory.h"
#include "support/test_env.h"
#include "support/kept_value.h"

namespace
{

// 100 in its low 32 bits.
constexpr const char *PAST_32 = "4294967396";

enum class Kind
{
    TEXT,   // a file, a name or a version: no number
    HELD,   // held to its values with a line; `read` gives the value taken
    FATAL,  // refused: the start-up stops with the option named
    ELSEWHERE, // read by the start-up's own steps through the same readers
};

struct Argument
{
    const char *option;
    Kind kind;
    std::function<long long()> read; // HELD and FATAL: runs the option's reader
    long long held;                  // HELD: the value in effect
};

long long StartOptions(const int *value)
{
    D_ReadStartOptions();
    return *value;
}

const Argument arguments[] = {
    {"-config", Kind::TEXT, nullptr, 0},
    {"-file", Kind::TEXT, nullptr, 0},
    {"-iwad", Kind::TEXT, nullptr, 0},
    {"-save", Kind::TEXT, nullptr, 0},
    {"-shotdir", Kind::TEXT, nullptr, 0},
    {"-dogs", Kind::HELD,
     [] {
         kvtest::TempDir dir;
         kvtest::LoadWad(dir.File("data.wad"), {{"DUMMY", {'x'}}});
         // A compatibility level named, as the start-up has one by then.
         kvtest::CommandLine line{"-complevel", "tvq21", "-dogs", PAST_32};
         netgame = 0;
         G_ReloadDefaults(0);
         W_ResetDirectory();
         return static_cast<long long>(dogs);
     },
     MAX_HELPER_DOGS},
    {"-episode", Kind::FATAL, [] { return StartOptions(&startepisode); }, 0},
    {"-loadgame", Kind::ELSEWHERE, nullptr, 0},
    {"-skill", Kind::FATAL, [] { return StartOptions(&startskill); }, 0},
    {"-speed", Kind::FATAL,
     [] {
         G_SetTimeScale();
         return 0ll;
     },
     0},
    {"-turbo", Kind::HELD,
     [] {
         // The scale taken, as the walking speed shows it.
         const int forward[2] = {forwardmove[0], forwardmove[1]};
         const int side[2] = {default_sidemove[0], default_sidemove[1]};
         D_ApplyTurbo();
         const long long taken = forwardmove[0] * 100ll / forward[0];
         for (int i = 0; i < 2; ++i)
         {
             forwardmove[i] = forward[i];
             default_sidemove[i] = side[i];
         }
         return taken;
     },
     400},
    {"-warp", Kind::HELD, [] { return StartOptions(&startmap); }, INT_MAX},
    {"-connect", Kind::TEXT, nullptr, 0},
    {"-dup", Kind::ELSEWHERE, nullptr, 0},
    {"-extratics", Kind::ELSEWHERE, nullptr, 0},
    {"-frags", Kind::ELSEWHERE, nullptr, 0},
    {"-nodes", Kind::ELSEWHERE, nullptr, 0},
    {"-port", Kind::ELSEWHERE, nullptr, 0},
    {"-servername", Kind::TEXT, nullptr, 0},
    {"-timer", Kind::HELD, [] { return StartOptions(&timelimit); }, INT_MAX / (60 * 35)},
    {"-deh", Kind::TEXT, nullptr, 0},
    {"-dumptranmap", Kind::ELSEWHERE, nullptr, 0},
    {"-fastdemo", Kind::TEXT, nullptr, 0},
    {"-maxdemo", Kind::ELSEWHERE, nullptr, 0},
    {"-playdemo", Kind::TEXT, nullptr, 0},
    {"-record", Kind::TEXT, nullptr, 0},
    {"-recordfrom", Kind::ELSEWHERE, nullptr, 0},
    {"-recordfromto", Kind::TEXT, nullptr, 0},
    {"-skipsec", Kind::ELSEWHERE, nullptr, 0},
    {"-timedemo", Kind::TEXT, nullptr, 0},
    {"-cl", Kind::TEXT, nullptr, 0},
    {"-complevel", Kind::TEXT, nullptr, 0},
    {"-gameversion", Kind::TEXT, nullptr, 0},
    {"-setmem", Kind::ELSEWHERE, nullptr, 0},
    {"-spechit", Kind::ELSEWHERE, nullptr, 0},
    {"-statdump", Kind::TEXT, nullptr, 0},
    {"-wart", Kind::HELD, [] { return StartOptions(&startmap); }, INT_MAX},
    {"-netlog", Kind::TEXT, nullptr, 0},
};

const Argument *Find(const char *option)
{
    for (const Argument &a : arguments)
    {
        if (!std::strcmp(a.option, option))
        {
            return &a;
        }
    }
    return nullptr;
}

} // namespace

TEST(NumericArgumentsDeathTest, EveryNumberPast32BitsIsHeldOrRefusedNeverCut)
{
    testing::FLAGS_gtest_death_test_style = "threadsafe";
    // The readers start games their way: what they change is put back.
    const kvtest::SavedGameFlags flags;
    const kvtest::KeptSettings settings;
    // -warp also asks a demo to skip to the map.
    const kvtest::KeptInts start{&startskill, &startepisode, &startmap, &timelimit, &autostart, &playback_warp};
    const kvtest::Kept kept_verbosity{verbosity};
    const m_scope_end_t comp_again{[] { G_ResetCompatState(); }};
    const kvtest::Kept kept_deathmatch{deathmatch};
    const kvtest::Kept kept_gamemode{gamemode};
    verbosity = PRINT_WARNING;
    deathmatch = 1;
    gamemode = GAMEMODE_COMMERCIAL;
    for (const char *option : M_OptionsWithParameters())
    {
        SCOPED_TRACE(option);
        const Argument *a = Find(option);
        ASSERT_NE(a, nullptr) << option << " is not classed as a number or not";
        if (a->kind == Kind::HELD)
        {
            kvtest::CommandLine line{option, PAST_32};
            testing::internal::CaptureStdout();
            testing::internal::CaptureStderr();
            const long long taken = a->read();
            const std::string said = testing::internal::GetCapturedStdout() + testing::internal::GetCapturedStderr();
            EXPECT_EQ(taken, a->held);
            EXPECT_NE(said.find(std::string("command line: ") + option + " " + PAST_32 + " is held to "),
                      std::string::npos)
                << said;
        }
        else if (a->kind == Kind::FATAL)
        {
            const auto run = [&] {
                kvtest::CommandLine line{option, PAST_32};
                a->read();
            };
            EXPECT_EXIT(run(), testing::ExitedWithCode(255), std::string("'") + PAST_32 + "' for " + option);
        }
    }
}
