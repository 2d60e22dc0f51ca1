// The renderer's settings: every entry registered in order with its default,
// limits, screen, add-on flag and change function, each round-tripping
// through the configuration file, and a key registered once only.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "core/m_cfgfile.h"
#include "core/m_config.h"
#include "frame/m_settings.h"
#include "render/r_colormap.h"
#include "render/r_lights.h"
#include "render/r_main.h"
#include "render/r_plane.h"
#include "render/r_settings.h"
#include "render/r_sky.h"
#include "support/saved_settings.h"
#include "support/test_env.h"

namespace test_render_settings
{

namespace
{
// Marks an entry without an upper limit. OtherValue must not use it as a value to store.
constexpr int U = CFG_UNBOUNDED;

// What one registered entry is expected to hold. A null action means that the entry has no change
// function, and variable is the address of the setting itself, so tests can both compare it and
// write through it.
struct RenderRow
{
    const char *key;
    int *variable;
    int default_value, min_value, max_value;
    setup_screen_t screen;
    int wad_settable;
    void (*action)(void);
};

// The renderer's entries in their order of registration.
const std::vector<RenderRow> &Rows()
{
    // The order matters as much as the contents, because the first test walks the registered
    // entries in step with these rows. An entry added to the renderer needs its row at the same
    // place, or the rows after it are compared with the wrong entries.
    static const std::vector<RenderRow> rows = {
        {"extra_level_brightness", &extra_level_brightness, 0, -8, 8, SETUP_SCREEN_GEN, 0, nullptr},
        {"fuzzmode", &fuzzmode, 0, 0, 3, SETUP_SCREEN_GEN, 0, R_SetFuzzColumnMode},
        {"stretchsky", &stretchsky, 0, 0, 1, SETUP_SCREEN_GEN, 0, R_UpdateStretchSkies},
        {"fov_stretchsky", &fov_stretchsky, 1, 0, 1, SETUP_SCREEN_NONE, 0, nullptr},
        {"sky_projection", &sky_projection, 0, 0, 2, SETUP_SCREEN_GEN, 1, R_InitPlanes},
        {"r_swirl", &r_swirl, 0, 0, 1, SETUP_SCREEN_GEN, 0, nullptr},
        {"fake_contrast", &fake_contrast, 1, 0, 2, SETUP_SCREEN_DISPLAY, 1, P_InitFakeContrast},
        {"diminishing_lighting", &diminishing_lighting, 1, 0, 1, SETUP_SCREEN_NONE, 1, nullptr},
        {"dithered_lighting", &cvar_dithered_lighting, 0, 0, 1, SETUP_SCREEN_DISPLAY, 1, R_DeferredInitLightTables},
        {"allow_truecolor_dithering", &allow_truecolor_dithering, 0, 0, 1, SETUP_SCREEN_NONE, 0, nullptr},
        {"sprite_shadows", &sprite_shadows, 0, 0, 2, SETUP_SCREEN_DISPLAY, 1, R_InitSpriteShadowsColormap},
        {"sprite_shadows_tran_pct", &sprite_shadows_tran_pct, 50, 0, 100, SETUP_SCREEN_NONE, 1, nullptr},
        {"thing_lighting_mode", &thing_lighting_mode, 0, 0, 2, SETUP_SCREEN_DISPLAY, 1, nullptr},
        {"radial_fog", &radial_fog, 0, 0, 1, SETUP_SCREEN_DISPLAY, 1, R_DeferredInitLightTables},
        {"radial_plane_fog_fidelity", &radial_plane_fog_fidelity, 2, 0, 4, SETUP_SCREEN_NONE, 1, nullptr},
        {"allow_hires_graphics", &allow_hires_graphics, 1, 0, 1, SETUP_SCREEN_NONE, 0, nullptr},
        {"voxels_rendering", &default_voxels_rendering, 1, 0, 1, SETUP_SCREEN_NONE, 0, nullptr},
        {"bounded_voxels_rendering", &bounded_voxels_rendering, 0, 0, 1, SETUP_SCREEN_GEN, 1, VX_SetVoxelRenderingMode},
        {"brightmaps", &brightmaps, 0, 0, 1, SETUP_SCREEN_GEN, 0, nullptr},
        {"invul_mode", &invul_mode, 1, 0, 2, SETUP_SCREEN_GEN, 0, R_InvulMode},
        {"flip_levels", &flip_levels, 0, 0, 1, SETUP_SCREEN_DISPLAY, 0, nullptr},
        {"lowres_pixel_width", &lowres_pixel_width, 1, 1, 8, SETUP_SCREEN_NONE, 1, nullptr},
        {"lowres_pixel_height", &lowres_pixel_height, 1, 1, 8, SETUP_SCREEN_NONE, 1, nullptr},
        {"no_berserk_tint", &no_berserk_tint, 0, 0, 1, SETUP_SCREEN_DISPLAY, 1, nullptr},
        {"no_radsuit_tint", &no_radsuit_tint, 0, 0, 1, SETUP_SCREEN_DISPLAY, 1, nullptr},
        {"nightvision_visor", &nightvision_visor, 0, 0, 1, SETUP_SCREEN_DISPLAY, 1, nullptr},
        {"damagecount_cap", &damagecount_cap, 100, 0, 100, SETUP_SCREEN_DISPLAY, 1, nullptr},
        {"bonuscount_cap", &bonuscount_cap, -1, -1, 100, SETUP_SCREEN_DISPLAY, 1, nullptr},
        {"flashing_hom", &flashing_hom, 1, 0, 1, SETUP_SCREEN_NONE, 0, nullptr},
        {"no_tamberly_face", &no_tamberly_face, 0, 0, 1, SETUP_SCREEN_NONE, 1, nullptr},
        {"screenblocks", &screenblocks, 10, 3, U, SETUP_SCREEN_STAT, 0, nullptr},
        {"default_max_pitch_angle", &default_max_pitch_angle, 32, 30, 60, SETUP_SCREEN_NONE, 0, nullptr},
        {"translucency", &translucency, 1, 0, 1, SETUP_SCREEN_GEN, 1, nullptr},
        {"flipcorpses", &flipcorpses, 0, 0, 1, SETUP_SCREEN_ENEM, 0, nullptr},
        {"draw_nearby_sprites", &draw_nearby_sprites, 1, 0, 1, SETUP_SCREEN_NONE, 0, nullptr},
        {"viewheight_value", &viewheight_value, 41, 32, 56, SETUP_SCREEN_VIEW, 1, nullptr},
        {"flinching", &flinching, 0, 0, 3, SETUP_SCREEN_VIEW, 1, nullptr},
        {"vertical_lockon", &vertical_lockon, 0, 0, 1, SETUP_SCREEN_VIEW, 0, nullptr},
        {"vertical_lockon_speed_pct", &vertical_lockon_speed_pct, 100, 50, 100, SETUP_SCREEN_NONE, 0, nullptr},
        {"screen_shake", &screen_shake, 0, 0, 1, SETUP_SCREEN_VIEW, 1, nullptr},
        {"screen_shake_hitscan", &screen_shake_hitscan, 1, 0, 1, SETUP_SCREEN_NONE, 1, nullptr},
        {"screen_shake_projectiles", &screen_shake_projectiles, 1, 0, 1, SETUP_SCREEN_NONE, 1, nullptr},
        {"screen_shake_explosions", &screen_shake_explosions, 1, 0, 1, SETUP_SCREEN_NONE, 1, nullptr},
        {"screen_shake_intensity_pct", &screen_shake_intensity_pct, 100, 10, 100, SETUP_SCREEN_NONE, 1, nullptr},
        {"breathing", &breathing, 0, 0, 1, SETUP_SCREEN_VIEW, 1, nullptr},
        {"teleporter_zoom", &teleporter_zoom, 0, 0, 1, SETUP_SCREEN_VIEW, 1, nullptr},
        {"death_camera", &death_camera, 0, 0, 1, SETUP_SCREEN_VIEW, 1, nullptr},
        {"chasecam_mode", &chasecam_mode, 0, 0, 2, SETUP_SCREEN_VIEW, 1, nullptr},
        {"chasecam_distance", &chasecam_distance, 80, 1, 128, SETUP_SCREEN_VIEW, 1, nullptr},
        {"chasecam_height", &chasecam_height, 48, 1, 64, SETUP_SCREEN_VIEW, 1, nullptr},
        {"chasecam_crosshair", &chasecam_crosshair, 0, 0, 1, SETUP_SCREEN_NONE, 1, nullptr},
        {"a11y_weapon_flash", &a11y_weapon_flash, 1, 0, 1, SETUP_SCREEN_GEN, 0, nullptr},
        {"a11y_weapon_pspr", &a11y_weapon_pspr, 1, 0, 1, SETUP_SCREEN_GEN, 0, nullptr},
        {"a11y_invul_colormap", &a11y_invul_colormap, 1, 0, 1, SETUP_SCREEN_GEN, 0, nullptr},
    };
    return rows;
}

// A value in the entry's limits other than its default.
int OtherValue(const RenderRow &row)
{
    // Without an upper limit there is no maximum to take, so a larger value is made: screenblocks
    // goes from 10 to 50.
    if (row.max_value == U)
    {
        return row.default_value + 40;
    }
    // Takes a limit, so the tests also reach the ends of the ranges: bonuscount_cap goes from -1
    // to 100, while damagecount_cap, whose default 100 is its maximum, goes to 0. This needs a
    // minimum below the maximum.
    return row.default_value != row.max_value ? row.max_value : row.min_value;
}

class RenderSettings : public testing::Test
{
  protected:
    static void SetUpTestSuite()
    {
        // The table of entries is global, and registering a key twice ends the program, so it is
        // built only if it does not exist yet.
        if (!defaults)
        {
            M_InitConfig();
        }
    }

    void SetUp() override
    {
        saved_file = defaultfile;
        // The path is copied to the heap because the string from File is temporary. TearDown frees
        // this copy and puts back the pointer that was there before.
        defaultfile = strdup(dir.File("kestro-vark.cfg").c_str());
    }

    void TearDown() override
    {
        free(defaultfile);
        defaultfile = saved_file;
    }

    // Loads the text (no file when null) as the configuration file.
    void Load(const char *text)
    {
        if (text)
        {
            // The bytes are written without the closing null, so the file holds just the text.
            kvtest::WriteFile(defaultfile, std::vector<uint8_t>(text, text + strlen(text)));
        }
        else
        {
            // Removing a file that does not exist fails without harm, which is the case on a
            // test's first call.
            remove(defaultfile);
        }
        M_LoadDefaults();
    }

    kvtest::TempDir dir;
    char *saved_file = nullptr;
    // Loading the file sets every entry of the program, the other
    // subsystems' too: all of them go back as the test found them.
    kvtest::SavedSettings settings;
};

TEST_F(RenderSettings, EntriesInOrderWithTheirLimitsScreensAndChangeFunctions)
{
    // The entries lie one after another in an array, so the one for the first row serves as the
    // base and first + i is compared with row i.
    const default_t *first = M_LookupDefault(Rows().front().key);
    ASSERT_NE(first, nullptr);
    for (size_t i = 0; i < Rows().size(); ++i)
    {
        const RenderRow &row = Rows()[i];
        SCOPED_TRACE(row.key);
        const default_t *d = first + i;
        // Stops the test at an entry without a name, before the string comparison and the further
        // steps along the array.
        ASSERT_NE(d->name, nullptr);
        EXPECT_STREQ(d->name, row.key);
        EXPECT_EQ(d->kind, CFG_NUMBER);
        // Compares addresses and not values: the entry has to be bound to the very variable that
        // the renderer reads.
        EXPECT_EQ(d->variable.i, row.variable);
        EXPECT_EQ(d->default_value.i, row.default_value);
        EXPECT_EQ(d->min_value, row.min_value);
        EXPECT_EQ(d->max_value, row.max_value);
        EXPECT_EQ(d->screen, row.screen);
        EXPECT_EQ(d->wad_settable, row.wad_settable);
        EXPECT_EQ(d->action, row.action);
    }
    // The play copy of the voxel switch is the entry's current value.
    EXPECT_EQ(M_LookupDefault("voxels_rendering")->current.i, &voxels_rendering);
}

// The variables are first moved off their defaults, so finding the defaults afterwards proves that
// loading set them. The file exists but holds one unrelated key.
TEST_F(RenderSettings, FileWithoutTheKeysKeepsEveryDefault)
{
    for (const RenderRow &row : Rows())
    {
        *row.variable = OtherValue(row);
    }
    Load("config_help 1\n");
    for (const RenderRow &row : Rows())
    {
        SCOPED_TRACE(row.key);
        EXPECT_EQ(*row.variable, row.default_value);
    }
}

TEST_F(RenderSettings, EveryEntryRoundTripsThroughTheFile)
{
    // Starts from the defaults with no file on disk, so what is loaded later was written by
    // M_SaveDefaults in this test.
    Load(nullptr);
    for (const RenderRow &row : Rows())
    {
        *row.variable = OtherValue(row);
    }
    M_SaveDefaults();
    // Puts the defaults back in memory, so the other values can come only from the file. Without
    // this step the check would pass even if nothing had been saved.
    for (const RenderRow &row : Rows())
    {
        *row.variable = row.default_value;
    }
    M_LoadDefaults();
    for (const RenderRow &row : Rows())
    {
        SCOPED_TRACE(row.key);
        EXPECT_EQ(*row.variable, OtherValue(row));
    }
}

// The two keys differ in wad_settable. fuzzmode has 0 there and keeps its default 0, while
// fake_contrast has 1 and moves from 1 to 2. Both values are within limits, so a refusal cannot
// come from the range.
TEST_F(RenderSettings, OptionsLumpSetsOnlyTheEntriesAnAddOnMaySet)
{
    Load(nullptr);
    M_ParseOption("fuzzmode 2", true);
    M_ParseOption("fake_contrast 2", true);
    EXPECT_EQ(fuzzmode, 0);
    EXPECT_EQ(fake_contrast, 2);
}

// 50 is far above the default of 10 and is kept as it is, while 2 is raised to the minimum of 3.
TEST_F(RenderSettings, ScreenSizeHasNoUpperLimit)
{
    Load("screenblocks 50\n");
    EXPECT_EQ(screenblocks, 50);
    Load("screenblocks 2\n"); // held to its lower limit
    EXPECT_EQ(screenblocks, 3);
}

TEST_F(RenderSettings, AKeyIsRegisteredOnce)
{
    // The key is given in capitals although it was registered in small letters, so this also shows
    // that names are compared without regard to case. The call runs in a child process, which
    // leaves the table of this one unchanged.
    EXPECT_EXIT(M_BindNum("FUZZMODE", &fuzzmode, nullptr, 0, 0, 3, SETUP_SCREEN_GEN, "again"),
                testing::ExitedWithCode(255), "Config key FUZZMODE registered twice");
}

} // namespace

} // namespace test_render_settings
