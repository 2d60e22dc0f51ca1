// The options screens' model and tables: every row bound to a registered
// entry of its own screen (or of none), the lookups the actions make, which rows are
// disabled at which level, restoring a screen's defaults, the run-time
// lists and the rows that follow the gamepad.
#include <gtest/gtest.h>

#include <AL/al.h>
#include <AL/alc.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "audio/s_rumble.h"
#include "core/i_system.h"
#include "core/m_cfgfile.h"
#include "core/m_config.h"
#include "menus/mn_setup.h"
#include "menus/mn_setup_actions.h"
#include "render/r_settings.h"
#include "screens/am_map.h"
#include "state/d_gameopts.h"
#include "state/d_state.h"
#include "state/g_complevel.h"
#include "state/g_hooks.h"
#include "state/g_input.h"
#include "state/g_optbind.h"
#include "state/v_screen.h"
#include "support/menu_fixture.h"
#include "support/setup_fixture.h"
#include "support/test_env.h"

namespace
{

using kvtest::SetupWorld;

// Every row of every page of every screen, with its screen.
template <typename F>
void ForEachRow(F f)
{
    for (int screen = 0; screen < NUM_SETUP_SCREENS; screen++)
    {
        // A screen's page list ends with a null pointer, so the walk needs no page count.
        for (setup_item_t **page = setup_screens[screen]; *page; ++page)
        {
            // The row carrying SETUP_END closes a page and is not handed to the callback. A page
            // without it would send this loop past the end of the array.
            for (setup_item_t *row = *page; !(row->flags & SETUP_END); ++row)
            {
                f(screen, row);
            }
        }
    }
}

// Checks the link between rows and configuration entries from both sides: the row's var must carry
// the row's key, and the entry's menu_item must lead back to a row with that key.
TEST(SetupTables, EveryRowIsBoundToAnEntryOfItsScreen)
{
    SetupWorld world;
    int value_rows = 0;
    ForEachRow([&](int screen, setup_item_t *row) {
        SCOPED_TRACE(row->key ? row->key : row->text ? row->text : "(row)");
        if (MN_IsValueRow(row))
        {
            value_rows++;
            // An ASSERT inside this lambda leaves only the lambda, so the remaining checks of this
            // row are skipped and the walk goes on with the next row.
            ASSERT_NE(row->var, nullptr);
            EXPECT_STREQ(row->var->name, row->key);
            // The keys are compared and not the row pointers, because two rows can share an entry
            // while the entry links to just one of them.
            EXPECT_STREQ(row->var->menu_item->key, row->key);
            // A few entries are shown on a screen without being its own, so
            // that its restore-defaults leaves them alone.
            if (row->var->kind != CFG_MENU && row->var->screen != SETUP_SCREEN_NONE)
            {
                EXPECT_EQ(row->var->screen, screen);
            }
            // The highest value is compared with the list length only where both are settled here.
            // The resolution scales are built from the screen height at run time, and an unbounded
            // entry has no highest value to compare.
            const bool fixed = row->strings_id > 0 && row->strings_id != RESOLUTION_SCALE_STRINGS &&
                               row->var->max_value != CFG_UNBOUNDED;
            // Colour rows are checked even when the rule above does not count them as fixed.
            if (((row->flags & (SETUP_CHOICE | SETUP_COLOR)) && fixed) || (row->flags & SETUP_COLOR))
            {
                // The value is used as an index into the names, so a list of 4 names allows 0 to 3
                // and a max_value of 4 fails.
                EXPECT_LT(row->var->max_value, static_cast<int>(selectstrings[row->strings_id].size()));
                EXPECT_GE(row->var->min_value, 0);
            }
        }
        if (row->flags & SETUP_INPUT)
        {
            // Binding rows are looked up by key and must agree with their entry on the input
            // number; otherwise the row would show one action and the configuration would store
            // another.
            const default_t *entry = M_LookupDefault(row->key);
            ASSERT_NE(entry, nullptr);
            EXPECT_EQ(entry->kind, CFG_INPUT);
            EXPECT_EQ(entry->input_number, row->input_id);
        }
    });
    // Guards against a walk that visits too little: with few or no value rows the checks above
    // would pass without proving much.
    EXPECT_GT(value_rows, 250);

    for (int screen = 0; screen < NUM_SETUP_SCREENS; screen++)
    {
        for (setup_item_t **page = setup_screens[screen]; *page; ++page)
        {
            // The mask drops the other flags, so a closing row passes when both bits are set,
            // whatever else it carries.
            EXPECT_EQ(MN_EndRow(*page)->flags & (SETUP_END | SETUP_SKIP), SETUP_END | SETUP_SKIP);
        }
    }
    // The two "Free Look" rows edit one entry; the link keeps the later one.
    setup_item_t *mouse = MN_FindItem(setup_screens[SETUP_SCREEN_GEN][2], "freelook_mode");
    setup_item_t *pad = MN_FindItem(setup_screens[SETUP_SCREEN_GEN][3], "freelook_mode");
    EXPECT_EQ(mouse->var, pad->var);
    EXPECT_EQ(pad->var->menu_item, pad);
}

TEST(SetupTables, EveryLookupOfTheActionsAndTheFrameResolves)
{
    SetupWorld world;
    // Each of these looks rows up by name; a missing one stops the program.
    MN_SetupResetMenu();
    // None of these calls has a result that is compared. Getting past them to the table below is
    // what shows that their lookups resolve.
    MN_InitMenuStrings();
    MN_UpdateAllGamepadItems();
    MN_UpdateAdvancedSoundItems(1);
    UpdateGyroAiming();
    UpdateFreeLookMode();
    ResetVideoHeight();
    AutoSaveStuff();
    UpdateVoxelRenderingModeItem();
    UpdatePaletteItems();
    UpdateWeaponSlotActivation();
    UpdateDefaultCompatibilityLevel();
    struct
    {
        // GetMenuItem takes these page ids, not positions in setup_screens. "freelook_mode" is
        // listed under two pages because each of them has a row of its own for it.
        int page;
        const char *name;
    } frame_lookups[] = {
        {setup_page_compat, "vark1_ssg"},
        {setup_page_general_a, "freelook_mode"},
        {setup_page_general_b, "freelook_mode"},
        {setup_page_statusbar, "hud_anchoring"},
        {setup_page_display, "fpslimit"},
        {setup_page_display, "resolution_scale"},
        {setup_page_display, "dynamic_resolution"},
        {setup_page_lighting, "dithered_lighting"},
        {setup_page_general_display, "voxels_rendering"},
        {setup_page_general_display, "bounded_voxels_rendering"},
        {setup_page_general_display, "brightmaps"},
    };
    for (const auto &lookup : frame_lookups)
    {
        EXPECT_NE(GetMenuItem(lookup.page, lookup.name), nullptr) << lookup.name;
    }
}

TEST(SetupTables, GetMenuItemFindsLabelsAndKeysButNeverGapsOrButtons)
{
    SetupWorld world;
    setup_item_t *audio = setup_screens[SETUP_SCREEN_GEN][1];
    // The names are passed in another letter case than the rows hold, so the two lookups succeed
    // only if matching ignores case: the first goes by label, the second by key.
    EXPECT_STREQ(MN_FindItem(audio, "sound options")->text, "Sound Options");
    EXPECT_STREQ(MN_FindItem(audio, "SND_MODULE")->key, "snd_module");
    // The statement runs in a child process, so the program stop does not end the test run. The
    // last argument is a pattern matched against the child's error output.
    EXPECT_DEATH(MN_FindItem(audio, "Nonexistent Row"), "Item \"Nonexistent Row\" not found in menu");
}

// Google Test runs suites whose names end in DeathTest ahead of the others.
TEST(SetupTablesDeathTest, AMissingKeyStopsStartUp)
{
    SetupWorld world;
    // The entry is renamed in the child process only, so the table of this process keeps "fov" for
    // the tests that follow.
    EXPECT_DEATH(
        {
            M_LookupDefault("fov")->name = "fov_removed";
            MN_InitDefaults();
        },
        "Could not find config variable \"fov\"");
}

TEST(SetupModel, ItemDisabledFollowsTheConfiguredLevelStrictAndCasual)
{
    SetupWorld world;
    struct
    {
        uint64_t flags;
        // A force of -1 leaves the decision to level; another value overrides it. With
        // SETUP_NEEDS_SARN, force 0 and level 3 disable the row because 0 counts, while force -1
        // and level 1 enable it.
        int force, level, strict, casual;
        bool disabled;
    } cases[] = {
        {SETUP_NEEDS_SARN, -1, 0, 0, 1, true},
        {SETUP_NEEDS_SARN, -1, 1, 0, 1, false},
        {SETUP_NEEDS_SARN, 0, 3, 0, 1, true},
        {SETUP_NEEDS_TVQ, -1, 1, 0, 1, true},
        {SETUP_NEEDS_TVQ, -1, 2, 0, 1, false},
        {SETUP_VANILLA_ONLY, 0, 3, 0, 1, false},
        {SETUP_VANILLA_ONLY, -1, 0, 0, 1, false},
        {SETUP_VANILLA_ONLY, -1, 2, 0, 1, true},
        {SETUP_NEEDS_SARN | SETUP_VANILLA_ONLY, -1, 0, 0, 1, true},
        {SETUP_NEEDS_SARN | SETUP_VANILLA_ONLY, -1, 3, 0, 1, true},
        {SETUP_STRICT, -1, 3, 1, 1, true},
        {SETUP_STRICT, -1, 3, 0, 1, false},
        {SETUP_CASUAL_ONLY, -1, 3, 0, 0, true},
        {SETUP_CASUAL_ONLY, -1, 3, 0, 1, false},
        {SETUP_DISABLED, -1, 3, 0, 1, true},
        {0, -1, 0, 1, 0, false},
    };
    for (const auto &c : cases)
    {
        // Each case sets all four globals, so no case depends on what the one before it left
        // behind.
        force_complevel = c.force;
        default_complevel = c.level;
        strictmode = c.strict;
        casual_play = c.casual;
        // Two level flags add up: SETUP_NEEDS_SARN with SETUP_VANILLA_ONLY is disabled at level 0
        // by the first flag and at level 3 by the second.
        EXPECT_EQ(ItemDisabled(c.flags), c.disabled)
            << std::hex << c.flags << std::dec << " force " << c.force << " level " << c.level;
    }
}

TEST(SetupModel, RestoringANextGameRowKeepsThePlayCopyAndWarns)
{
    SetupWorld world;
    default_t *helpers = M_LookupDefault("player_helpers");
    // Only an entry with a separate play copy can show the difference, and the pointer is followed
    // right below.
    ASSERT_TRUE(helpers->current.i);
    *helpers->variable.i = 3;
    *helpers->current.i = 2;
    // The two copies start at 3 and 2. The restore must bring the configured one to its default
    // and leave the 2 in play alone.
    ResetDefaults(SETUP_SCREEN_ENEM);
    EXPECT_EQ(*helpers->variable.i, helpers->default_value.i);
    EXPECT_EQ(*helpers->current.i, 2);
    EXPECT_EQ(warning_about_changes, SETUP_WARN_NEXT_GAME);
    EXPECT_EQ(print_warning_about_changes, 2);
    // The flag must be clear again once ResetDefaults has returned.
    EXPECT_EQ(default_reset, 0);
}

TEST(SetupModel, RestoringTheKeyScreenResetsBindingsAndRunsEveryAction)
{
    SetupWorld world;
    // Emptied first, so the bindings found after the restore can have come only from it.
    frame_hooks.input_edit(IE_CLEAR, input_fire, 0, 0);
    input_t list[4];
    ASSERT_EQ(frame_hooks.input_bindings(input_fire, list, 4), 0);
    ResetDefaults(SETUP_SCREEN_KEYS);
    EXPECT_GT(frame_hooks.input_bindings(input_fire, list, 4), 0);

    // A value that equals its default still has its action run.
    world.options_calls.clear();
    // The recorded calls were emptied just before, so a mouse update found below belongs to this
    // restore and not to the one of the key screen.
    ResetDefaults(SETUP_SCREEN_GEN);
    EXPECT_NE(std::find(world.options_calls.begin(), world.options_calls.end(), OF_UPDATE_MOUSE),
              world.options_calls.end());
}

TEST(SetupActions, RunTimeListsHaveTheirLengthsAndScales)
{
    SetupWorld world;
    // Must be set before MN_InitMenuStrings, which builds the resolution scales from it.
    world.max_height = 1080;
    MN_InitMenuStrings();
    EXPECT_EQ(selectstrings[TIME_MS_STRINGS].size(), 101u);
    // Index 100 reads 1000 ms, which fits ten milliseconds an entry: 100 x 10 = 1000, and 0 to 100
    // makes 101 entries.
    EXPECT_EQ(selectstrings[TIME_MS_STRINGS][100], "1000 ms");
    EXPECT_EQ(selectstrings[GAMEPAD_SENSITIVITY_STRINGS].size(), 41u);
    EXPECT_EQ(selectstrings[MOUSE_ACCEL_STRINGS].size(), 41u);
    // The number shown is not simply the index in tenths: index 1 reads 1.1, not 0.1.
    EXPECT_EQ(selectstrings[MOUSE_ACCEL_STRINGS][1], "1.1");
    EXPECT_EQ(selectstrings[GYRO_SENSITIVITY_STRINGS].size(), 501u);
    // Here the index does count tenths: 500 / 10 = 50.0.
    EXPECT_EQ(selectstrings[GYRO_SENSITIVITY_STRINGS][500], "50.0");
    EXPECT_EQ(selectstrings[GYRO_ACCEL_STRINGS].size(), 201u);
    // Index 10 would be 1.0 in tenths, but the list names it instead of giving the number.
    EXPECT_EQ(selectstrings[GYRO_ACCEL_STRINGS][10], "Off");

    const std::vector<std::string> &scales = selectstrings[RESOLUTION_SCALE_STRINGS];
    // With a height of 1080 and a base of 200 lines, the list goes from 100% to 200% and then in
    // steps of 25: index 14 is 200 + 13 x 25 = 525%, or 1050 lines. The next step, 550%, would
    // need 1100 lines, so "max" closes the list at index 15.
    ASSERT_EQ(scales.size(), 16u);
    EXPECT_EQ(scales.front(), "100%");
    EXPECT_EQ(scales[1], "200%");
    EXPECT_EQ(scales[14], "525%");
    EXPECT_EQ(scales.back(), "max");
}

TEST(SetupActions, ResolutionScaleSetsTheVideoHeight)
{
    SetupWorld world;
    world.max_height = 1080;
    MN_InitMenuStrings();
    setup_item_t *dynamic = MN_FindItem(setup_screens[SETUP_SCREEN_GEN][0], "dynamic_resolution");
    // Index 15 is the last scale, "max", so the height becomes the full 1080. Indexes 0 and 1
    // below are 100% and 200% of 200 lines.
    resolution_scale = 15;
    ResetVideoHeight();
    EXPECT_EQ(current_video_height, 1080);
    // The row follows the height chosen: it is open at 1080 and disabled at 200 and 400.
    // ResetVideoHeight changes the flag on the row itself, so the pointer taken above stays
    // usable.
    EXPECT_FALSE(dynamic->flags & SETUP_DISABLED);
    resolution_scale = 0;
    ResetVideoHeight();
    EXPECT_EQ(current_video_height, 200);
    EXPECT_TRUE(dynamic->flags & SETUP_DISABLED);
    resolution_scale = 1;
    ResetVideoHeight();
    EXPECT_EQ(current_video_height, 400);
    EXPECT_TRUE(dynamic->flags & SETUP_DISABLED);
}

// The sizes the status bars of the loaded data give narrow the screen size
// a configuration line asked for: a line the game does not take as written
// is told once, naming the file, the key, the number as written and the
// size used (the menu world's data has no status bar: sizes 3 to 9).
TEST(SetupActions, ScreenSizeOfTheConfigurationIsHeldToTheLayoutsThereAre)
{
    SetupWorld world;
    const print_level_t was = verbosity;
    verbosity = PRINT_WARNING;
    const int size = screenblocks, level = demo_version;
    demo_version = COMPLEVEL_TVQ21; // the file is read at any level before the menus start
    char *file = defaultfile;
    // The name appears in the expected messages. It points to a string literal, which must be
    // neither written to nor freed, so the former pointer is put back at the end.
    defaultfile = const_cast<char *>("test.cfg");
    const struct
    {
        // 4294967297 is 2 to the power 32 plus 1. Cut to 32 bits it would be 1 and be held to 3,
        // so the expected 9 shows that the number is judged at its full size.
        const char *line;
        int used;
        const char *said; // null: nothing
    } cases[] = {
        {"screenblocks 8", 8, nullptr},
        {"screenblocks 13", 9, "test.cfg: screenblocks 13 is held to 9 (3 to 9)\n"},
        {"screenblocks 4294967297", 9, "test.cfg: screenblocks 4294967297 is held to 9 (3 to 9)\n"},
        {"screenblocks 2", 3, "test.cfg: screenblocks 2 is held to 3 (3 to 9)\n"},
    };
    for (const auto &c : cases)
    {
        SCOPED_TRACE(c.line);
        testing::internal::CaptureStderr();
        M_ParseOption(c.line, false);
        MN_InitMenuStrings();
        // The second call would double the captured text if the message were repeated once the
        // size is held.
        MN_InitMenuStrings();
        const std::string said = testing::internal::GetCapturedStderr();
        EXPECT_EQ(screenblocks, c.used);
        EXPECT_EQ(said, c.said ? c.said : "");
    }
    default_t *entry = M_LookupDefault("screenblocks");
    // The entry keeps the number as written in heap memory. It is released and the pointer
    // cleared, so that nothing later reads freed text or reports the last case again.
    std::free(entry->written);
    entry->written = nullptr;
    defaultfile = file;
    screenblocks = size;
    demo_version = level;
    verbosity = was;
}

TEST(SetupActions, AutoSaveIntervalBelowThirtyBecomesThirty)
{
    SetupWorld world;
    int *interval = M_LookupDefault("autosave_interval")->variable.i;
    const struct
    {
        // Zero is below thirty but passes through unchanged; 10 and 29 are raised to 30, and 30
        // and 45 stay as they are.
        int in, out;
    } cases[] = {{10, 30}, {0, 0}, {29, 30}, {30, 30}, {45, 45}};
    for (const auto &c : cases)
    {
        *interval = c.in;
        UpdateAutoSaveInterval();
        EXPECT_EQ(*interval, c.out) << c.in;
    }
}

TEST(SetupActions, TheNullOpenALDeviceListsAResampler)
{
    SetupWorld world;
    // Set before the device is opened, because OpenAL Soft chooses its driver by then. The null
    // driver needs no sound hardware.
    const kvtest::ScopedEnv null_device("ALSOFT_DRIVERS", "null");
    ALCdevice *device = alcOpenDevice(nullptr);
    ASSERT_NE(device, nullptr);
    ALCcontext *context = alcCreateContext(device, nullptr);
    ASSERT_NE(context, nullptr);
    alcMakeContextCurrent(context);
    // The resampler names come from the current context, so the lists are built while it is
    // current.
    MN_InitMenuStrings();
    // A context must be released before it is destroyed, and destroyed before its device is
    // closed.
    alcMakeContextCurrent(nullptr);
    alcDestroyContext(context);
    alcCloseDevice(device);
    // The names are held as strings of their own, so the list can still be read after the device
    // is closed.
    EXPECT_FALSE(selectstrings[RESAMPLER_STRINGS].empty());
    EXPECT_FALSE(MN_FindItem(setup_screens[SETUP_SCREEN_SFX][0], "snd_resampler")->flags & SETUP_DISABLED);

    // Without a current context there is no list and the row is disabled.
    MN_InitMenuStrings();
    EXPECT_TRUE(selectstrings[RESAMPLER_STRINGS].empty());
    EXPECT_TRUE(MN_FindItem(setup_screens[SETUP_SCREEN_SFX][0], "snd_resampler")->flags & SETUP_DISABLED);
}

TEST(SetupActions, GamepadRowsFollowThePadItsLayoutAndItsFeatures)
{
    SetupWorld world;
    setup_item_t *pad = setup_screens[SETUP_SCREEN_GEN][3];
    setup_item_t *adv = setup_screens[SETUP_SCREEN_PADADV][0];
    // Looks a row up by key or label. A misspelt name stops the program instead of passing as a
    // disabled row.
    auto enabled = [](setup_item_t *page, const char *name) {
        return !(MN_FindItem(page, name)->flags & SETUP_DISABLED);
    };
    int *layout = M_LookupDefault("joy_stick_layout")->variable.i;
    int *gyro = M_LookupDefault("gyro_enable")->variable.i;
    joy_enable = 1;
    strictmode = 0;

    // No pad connected: the device list holds only "None".
    world.devices = {"None"};
    MN_UpdateAllGamepadItems();
    for (const char *name : {"joy_device", "Advanced Options", "Gyro Options", "joy_rumble", "freelook_mode",
                             "joy_turn_speed", "joy_look_speed", "joy_invert_look",
                             "joy_movement_inner_deadzone", "joy_camera_inner_deadzone"})
    {
        EXPECT_FALSE(enabled(pad, name)) << name;
    }

    // A pad with layout Off, gyro on and supported, no rumble.
    world.devices = {"None", "Pad"};
    world.pad_open = 1;
    world.gyro = 1;
    rumble.supported = 0;
    *layout = 0;
    *gyro = 1;
    MN_UpdateAllGamepadItems();
    EXPECT_TRUE(enabled(pad, "joy_device"));
    EXPECT_TRUE(enabled(pad, "Advanced Options"));
    // The layout row stays open while the layout is Off, since that is where another layout is
    // chosen.
    EXPECT_TRUE(enabled(adv, "joy_stick_layout"));
    EXPECT_TRUE(enabled(pad, "Gyro Options"));
    EXPECT_FALSE(enabled(pad, "joy_rumble"));
    // Gyro aiming alone is enough to open free look, although the layout is Off; the rows for
    // stick speed and dead zones stay disabled.
    EXPECT_TRUE(enabled(pad, "freelook_mode"));
    for (const char *name : {"joy_turn_speed", "joy_look_speed", "joy_invert_look", "joy_movement_inner_deadzone",
                             "joy_camera_inner_deadzone"})
    {
        EXPECT_FALSE(enabled(pad, name)) << name;
    }
    EXPECT_FALSE(enabled(adv, "joy_flick_time"));

    // The same pad without gyro aiming: free look needs a stick layout.
    *gyro = 0;
    UpdateGamepadItems();
    EXPECT_FALSE(enabled(pad, "freelook_mode"));

    // A flick-stick layout with rumble.
    rumble.supported = 1;
    *layout = 5;
    UpdateGamepadItems();
    EXPECT_TRUE(enabled(pad, "joy_rumble"));
    EXPECT_TRUE(enabled(pad, "joy_turn_speed"));
    EXPECT_TRUE(enabled(adv, "joy_flick_time"));
    // The rumble state is a global, so it is set back to what the earlier steps used.
    rumble.supported = 0;
}

TEST(SetupActions, WeaponSlotRowsOfferTheLevelsWeaponNames)
{
    SetupWorld world;
    const struct
    {
        int level;
        // The third name depends on all three values: "SSG/Shotgun" needs level 0 with both set,
        // and changing any one of them gives plain "Shotgun".
        int ssg, have;
        const char *third;
    } cases[] = {
        {3, 1, 1, "Shotgun"},
        {0, 1, 1, "SSG/Shotgun"},
        {0, 0, 1, "Shotgun"},
        {0, 1, 0, "Shotgun"},
    };
    for (const auto &c : cases)
    {
        // With no forced level, default_complevel decides which names are offered.
        force_complevel = -1;
        default_complevel = c.level;
        vark1_ssg = c.ssg;
        have_ssg = c.have;
        UpdateDefaultCompatibilityLevel();
        EXPECT_EQ(selectstrings[WEAPON_CHOICE_STRINGS][3], c.third) << c.level << c.ssg << c.have;
        // This name depends on the level alone, so it stays "Chainsaw/Fist" in the three cases at
        // level 0.
        EXPECT_EQ(selectstrings[WEAPON_CHOICE_STRINGS][1], c.level ? "Fist" : "Chainsaw/Fist");
    }
}

} // namespace
