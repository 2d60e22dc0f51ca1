// The line a node of a network game writes to its network log when a level
// ends: the tic, every player's consistency value of the last tic and a
// digest of the play state, which nodes in step write alike (whatever each
// draws for its own screen) and which moves with any thing of the level and
// with the game's random state.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "actors/p_mobj.h"
#include "core/m_random.h"
#include "frame/d_netgame.h"
#include "frame/g_game.h"
#include "net/net_common.h"
#include "state/d_state.h"
#include "support/command_line.h"
#include "support/game_run.h"
#include "support/play_level.h"
#include "support/test_env.h"

namespace
{

constexpr fixed_t U = FRACUNIT;

TEST(LevelEndLog, NamesTheTicTheConsistencyAndADigestOfThePlayState)
{
    kvtest::ResetPlayState();
    kvtest::PlayLevel level(2, 1, 128);
    kvtest::PlayTables tables(4, 4);
    kvtest::TempDir dir;
    const std::string log = dir.File("net.log");
    const int saved_netgame = netgame, saved_gametic = gametic, saved_gamemap = gamemap, saved_ticdup = ticdup;
    {
        kvtest::CommandLine line({"-netlog", log});
        NET_OpenLog();
    }
    netgame = 1;
    gamemap = 7;
    gametic = 40;
    ticdup = 1;
    playeringame[0] = playeringame[2] = 1;
    consistancy[0][39] = 12;
    consistancy[2][39] = 200;
    mobj_t *thing = P_SpawnMobj(64 * U, 32 * U, SPAWN_ON_FLOOR, 1);

    D_LogLevelEnd();
    // What each node draws for its own screen alone: the presentation
    // random class and things spawned only to be seen.
    const rng_t saved_rng = rng;
    for (int i = 0; i < 5; i++)
    {
        P_Random(pr_own_index);
    }
    P_SpawnVisualMobj(96 * U, 32 * U, 0, 8);
    D_LogLevelEnd();
    thing->x += 1;  // the smallest move
    D_LogLevelEnd();
    P_Random(5);  // the game's own random state
    D_LogLevelEnd();
    rng = saved_rng;
    netgame = 0;  // outside a network game nothing is written
    D_LogLevelEnd();
    CloseLog();

    netgame = saved_netgame;
    gametic = saved_gametic;
    gamemap = saved_gamemap;
    ticdup = saved_ticdup;
    consistancy[0][39] = consistancy[2][39] = 0;
    kvtest::ResetPlayState();

    std::vector<std::string> lines;
    std::istringstream in(kvtest::ReadText(log));
    for (std::string text; std::getline(in, text);)
    {
        lines.push_back(text.substr(text.find(": ") + 2));
    }
    ASSERT_EQ(lines.size(), 4u);
    const std::string head = "game: level 7 ended at tic 40, consistency 12 - 200 -, state digest ";
    for (const std::string &text : lines)
    {
        ASSERT_EQ(text.compare(0, head.size(), head), 0) << text;
        EXPECT_EQ(text.size(), head.size() + 40) << text;
        EXPECT_EQ(text.find_first_not_of("0123456789abcdef", head.size()), std::string::npos) << text;
    }
    EXPECT_EQ(lines[0], lines[1]);
    EXPECT_NE(lines[1], lines[2]);
    EXPECT_NE(lines[2], lines[3]);
}

} // namespace
