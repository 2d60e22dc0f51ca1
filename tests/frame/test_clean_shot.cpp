// The clean screenshot of a level in play: its view is drawn bare (no
// crosshair, no weapon) while the crosshair and weapon settings, which the
// configuration saves, keep the player's values at every step of the
// drawing (a quit answered there writes them) and afterwards.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <iterator>

#include "actors/p_player.h"
#include "core/i_system.h"
#include "core/w_wad.h"
#include "core/m_scope.h"
#include "frame/d_files.h"
#include "frame/m_screenshot.h"
#include "frame_doubles.h"
#include "render/r_data.h"
#include "render/r_main.h"
#include "render/r_things.h"
#include "screens/st_settings.h"
#include "state/d_state.h"
#include "state/g_optbind.h"
#include "support/game_flags.h"
#include "support/kept_ints.h"
#include "support/kept_settings.h"
#include "support/map_loader.h"
#include "support/step_watch.h"
#include "support/test_env.h"
#include "support/view_screen.h"
#include "support/yard_level.h"
#include "support/kept_value.h"

namespace
{

TEST(CleanShot, DrawsTheViewBareAndLeavesTheSettings)
{
    kvtest::KeptSettings kept_settings;
    kvtest::SavedGameFlags saved_flags;
    kvtest::KeptInts kept({&nodrawers, &clean_screenshot, &numtextures, &numflats});
    const kvtest::Kept kept_verbosity{verbosity};
    const kvtest::Kept kept_player{players[0]};
    int saved_ingame[MAXPLAYERS];
    std::copy(std::begin(playeringame), std::end(playeringame), saved_ingame);
    const m_scope_end_t ingame_back{[&saved_ingame] {
        std::copy(std::begin(saved_ingame), std::end(saved_ingame), playeringame);
    }};
    const kvtest::Kept kept_sprites{sprites};
    const kvtest::Kept kept_shotdir{screenshotdir};
    // The level and its data go before the settings are put back.
    const m_scope_end_t level_let_go{[] {
        kvtest::doubles::Reset();
        W_ResetDirectory();
        kvtest::ResetLevelMemory();
    }};
    for (int i = 0; i < MAXPLAYERS; ++i)
    {
        playeringame[i] = i == 0;
    }
    // No folder: the view is drawn, then the picture is not written.
    screenshotdir = nullptr;
    verbosity = PRINT_ERROR;
    kvtest::doubles::message = [](const std::string &) {};
    kvtest::doubles::start_sound = [](void *, int) {};

    kvtest::TempDir dir;
    consoleplayer = displayplayer = 0;
    players[0] = player_t{};
    players[0].playerstate = PLAYER_REBORN;
    kvtest::LoadYardLevel(kvtest::WriteYardFiles(dir));
    kvtest::SetViewScreen(200, false);
    ASSERT_NE(players[0].mo, nullptr);
    gamestate = GAMESTATE_LEVEL;
    nodrawers = 0;
    hud_crosshair = 3;
    hud_crosshair_on = 1;
    hide_weapon = 0;
    clean_screenshot = 1;
    {
        const kvtest::StepWatch watch({&hud_crosshair, &hide_weapon, &hud_crosshair_on, &r_bare_view});
        G_DoScreenShot();
        EXPECT_GT(watch.Steps(), 0u) << "the renderer's walks are steps";
        EXPECT_TRUE(watch.Always(0, 3));
        EXPECT_TRUE(watch.Always(1, 0));
        EXPECT_TRUE(watch.Always(2, 1));
        EXPECT_TRUE(watch.Always(3, 1)) << "the view is drawn bare";
    }
    EXPECT_EQ(clean_screenshot, 0);
    EXPECT_EQ(r_bare_view, 0);
    EXPECT_EQ(hud_crosshair, 3);
    EXPECT_EQ(hide_weapon, 0);
}

} // namespace
