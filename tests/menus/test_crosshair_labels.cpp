// The options screen's crosshair choices carry the labels of the status
// bar's list, where the start-up names a choice after an add-on's picture.
#include <gtest/gtest.h>

#include "menus/mn_setup.h"
#include "screens/st_bar.h"
#include "support/setup_fixture.h"

namespace
{

TEST(CrosshairLabels, TheOptionsScreenShowsTheStatusBarsLabels)
{
    const char *saved = crosshair_strings[4];
    crosshair_strings[4] = "CROSS03";
    {
        kvtest::SetupWorld world;
        const setup_item_t *row = MN_FindItem(setup_screens[SETUP_SCREEN_STAT][2], "hud_crosshair");
        EXPECT_STREQ(MN_RowChoice(row, 4), "CROSS03");
        EXPECT_STREQ(MN_RowChoice(row, 5), "Circle");
        EXPECT_STREQ(MN_RowChoice(row, 0), "Off");
    }
    crosshair_strings[4] = saved;
}

} // namespace
