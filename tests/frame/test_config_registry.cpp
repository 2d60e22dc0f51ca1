// Configuration registry: entries, conventions and key look-up.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <strings.h>

#include "core/m_config.h"
#include "frame/m_settings.h"
#include "state/g_optbind.h"
#include "frame/m_input.h"

namespace
{
// Checks the global table of configuration entries, both by walking it directly and by asking the
// look-up for single keys. The fixture builds the table once for the suite and finds positions in
// it with a scan of its own, so order can be tested without relying on the look-up. Some tests
// hold general rules against the entries, such as unique names and the fields each kind must fill;
// others pin chosen rows and the order of sections. The walks depend on a last entry whose name is
// null. No test assigns to an entry, so they can run in any order.
class Registry : public testing::Test
{
  protected:
    static void SetUpTestSuite()
    {
        // The table is global and may already exist when this suite starts in the same process;
        // then it is used as it stands and not registered again.
        if (!defaults)
        {
            M_InitConfig();
        }
    }

    // Scans from the front and returns the first match, ignoring case, or -1 once the null name is
    // reached.
    static int IndexOf(const char *name)
    {
        for (int i = 0; defaults[i].name; ++i)
        {
            if (!strcasecmp(defaults[i].name, name))
            {
                return i;
            }
        }
        return -1;
    }
};

TEST_F(Registry, LookupIgnoresCase)
{
    default_t *entry = M_LookupDefault("config_help");
    // Stops the test here on null, since the next check reads through the pointer.
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(entry->variable.i, &config_help);
    // Comparing pointers shows that each spelling reaches the very same entry, not merely one with
    // equal contents.
    for (const char *name : {"CONFIG_HELP", "Config_Help"})
    {
        EXPECT_EQ(M_LookupDefault(name), entry) << name;
    }
    EXPECT_EQ(M_LookupDefault("input_fire")->input_number, input_fire);
    // The address is compared, so the key must be tied to its own slot of comp; an equal value in
    // another slot would not pass.
    EXPECT_EQ(M_LookupDefault("comp_zombie")->current.i, &comp[comp_zombie]);
}

TEST_F(Registry, UnknownKeyWarnsAndGivesNull)
{
    // Capturing has to begin before the look-up, or the warning would go to the real stderr and
    // the search below would find nothing.
    testing::internal::CaptureStderr();
    EXPECT_EQ(M_LookupDefault("no_such_key"), nullptr);
    EXPECT_NE(testing::internal::GetCapturedStderr().find("Unknown config key: no_such_key"), std::string::npos);
}

// Every key is registered once and every lookup finds its own entry.
TEST_F(Registry, KeysAreUniqueAndAllFound)
{
    std::set<std::string> seen;
    for (default_t *d = defaults; d->name; ++d)
    {
        // Names are folded to lower case first because look-up ignores case: two keys differing
        // only in capitals would count as the same key.
        std::string lower = d->name;
        for (char &c : lower)
        {
            // The cast to unsigned char is needed because tolower is undefined for negative values
            // other than EOF, and plain char may be signed.
            c = static_cast<char>(tolower(static_cast<unsigned char>(c)));
        }
        EXPECT_TRUE(seen.insert(lower).second) << "registered twice: " << d->name;
        // Since the pointer must match, a look-up that returned another entry of the same name
        // would fail here too.
        EXPECT_EQ(M_LookupDefault(d->name), d) << d->name;
    }
}

TEST_F(Registry, EntriesFollowTheirKindsConventions)
{
    for (const default_t *d = defaults; d->name; ++d)
    {
        SCOPED_TRACE(d->name);
        switch (d->kind)
        {
        case CFG_NUMBER:
            ASSERT_NE(d->variable.i, nullptr);
            EXPECT_NE(d->help, nullptr);
            // CFG_UNBOUNDED marks a missing limit and is not a number to compare, so the order is
            // checked only when both ends are set. An entry such as current_video_height, with 200
            // and no upper limit, skips it.
            if (d->min_value != CFG_UNBOUNDED && d->max_value != CFG_UNBOUNDED)
            {
                EXPECT_LE(d->min_value, d->max_value);
            }
            break;
        case CFG_STRING:
            ASSERT_NE(d->variable.s, nullptr);
            EXPECT_NE(d->default_value.s, nullptr);
            EXPECT_EQ(d->current.p, nullptr);
            // Strings keep both limits at 0, unlike inputs, which must hold CFG_UNBOUNDED in both.
            EXPECT_EQ(d->min_value, 0);
            EXPECT_EQ(d->max_value, 0);
            EXPECT_EQ(d->screen, SETUP_SCREEN_NONE);
            break;
        case CFG_INPUT:
            // An input has no variable behind it; input_number ties it to its action and must lie
            // strictly between 0 and NUM_INPUT_ID, so 0 is rejected.
            EXPECT_EQ(d->variable.p, nullptr);
            EXPECT_EQ(d->screen, SETUP_SCREEN_KEYS);
            EXPECT_EQ(d->min_value, CFG_UNBOUNDED);
            EXPECT_EQ(d->max_value, CFG_UNBOUNDED);
            EXPECT_FALSE(d->wad_settable);
            EXPECT_GT(d->input_number, 0);
            EXPECT_LT(d->input_number, NUM_INPUT_ID);
            break;
        case CFG_MENU:
            EXPECT_EQ(d->help, nullptr);
            EXPECT_EQ(d->screen, SETUP_SCREEN_NONE);
            // Limits are not checked for this kind because they vary: freelook_mode has 0 to 3,
            // while midi_player_menu has no upper limit.
            EXPECT_EQ(d->default_value.i, 0);
            break;
        }
    }
    // The terminating entry.
    const default_t *end = &defaults[IndexOf("fail_safe") + 1];
    // If fail_safe were missing, the index would be -1 + 1 = 0 and the first entry's non-null name
    // would fail this check.
    EXPECT_EQ(end->name, nullptr);
    EXPECT_EQ(end->variable.p, nullptr);
}

TEST_F(Registry, RowsAsRegistered)
{
    constexpr int U = CFG_UNBOUNDED;
    struct Row
    {
        const char *name;
        int default_value, min_value, max_value;
        setup_screen_t screen;
        int wad_settable;
        // Only whether current is set is recorded, not which variable it points to.
        bool has_current;
        config_kind_t kind;
    };
    // A sample of the table, compared field by field as stored. Changing a listed entry's default,
    // limits, screen or kind means changing its row too. Defaults are read as integers, so text
    // defaults are checked after the loop.
    const Row rows[] = {
        {"config_help", 1, 0, 1, SETUP_SCREEN_NONE, 0, false, CFG_NUMBER},
        {"worker_threads", -1, 0, 255, SETUP_SCREEN_NONE, 0, false, CFG_NUMBER},
        {"current_video_height", 600, 200, U, SETUP_SCREEN_NONE, 0, true, CFG_NUMBER},
        {"uncapped", 1, 0, 1, SETUP_SCREEN_GEN, 0, true, CFG_NUMBER},
        {"pitched_sounds_range", 100, 10, 200, SETUP_SCREEN_NONE, 1, false, CFG_NUMBER},
        {"snd_eq_preamp", 0, -24, 0, SETUP_SCREEN_EQ, 0, true, CFG_NUMBER},
        {"midi_player_menu", 0, 0, U, SETUP_SCREEN_NONE, 0, false, CFG_MENU},
        {"freelook_mode", 0, 0, 3, SETUP_SCREEN_NONE, 0, false, CFG_MENU},
        {"max_player_corpse", 32, U, U, SETUP_SCREEN_NONE, 0, false, CFG_NUMBER},
        {"player_helpers", 0, 0, 3, SETUP_SCREEN_ENEM, 1, true, CFG_NUMBER},
        {"hud_animated_counts", 0, 0, 1, SETUP_SCREEN_STAT, 0, false, CFG_NUMBER},
        {"default_complevel", 3, 0, 3, SETUP_SCREEN_COMP, 0, false, CFG_NUMBER},
        {"comp_zombie", 1, 0, 1, SETUP_SCREEN_NONE, 1, true, CFG_NUMBER},
        {"emu_intercepts", 1, 0, 1, SETUP_SCREEN_COMP, 0, false, CFG_NUMBER},
        {"weapon_inertia_scale_pct", 0, -200, 200, SETUP_SCREEN_WEAP, 1, false, CFG_NUMBER},
        {"weapon_choice_1", 6, 1, 9, SETUP_SCREEN_WEAP, 1, false, CFG_NUMBER},
        {"classic_bfg", 0, 0, 1, SETUP_SCREEN_WEAP, 1, true, CFG_NUMBER},
        {"zoom_fov", 20, 20, 140, SETUP_SCREEN_KEYS, 0, false, CFG_NUMBER},
        {"input_fire", 0, U, U, SETUP_SCREEN_KEYS, 0, false, CFG_INPUT},
        {"window_width", 1065, 0, U, SETUP_SCREEN_NONE, 0, true, CFG_NUMBER},
        {"window_height", 600, 0, U, SETUP_SCREEN_NONE, 0, true, CFG_NUMBER},
        {"fpslimit", 0, 0, 500, SETUP_SCREEN_GEN, 0, false, CFG_NUMBER},
        {"gamma_off_fix", 0, 0, 1, SETUP_SCREEN_NONE, 1, false, CFG_NUMBER},
        {"video_display", 0, 0, U, SETUP_SCREEN_NONE, 0, false, CFG_NUMBER},
        {"sfx_volume", 8, 0, 15, SETUP_SCREEN_NONE, 0, false, CFG_NUMBER},
        {"music_volume", 8, 0, 15, SETUP_SCREEN_NONE, 0, false, CFG_NUMBER},
        {"snd_equalizer", 0, 0, 4, SETUP_SCREEN_EQ, 0, true, CFG_NUMBER},
        {"resolution_scale", 0, 0, U, SETUP_SCREEN_NONE, 0, false, CFG_MENU},
        {"hud_menu_shadows_filter_pct", 66, 0, 100, SETUP_SCREEN_NONE, 1, false, CFG_NUMBER},
        {"organize_savefiles", -1, -1, 1, SETUP_SCREEN_GEN, 0, false, CFG_NUMBER},
        {"realtic_clock_rate", 100, 10, 1000, SETUP_SCREEN_GEN, 0, false, CFG_NUMBER},
        {"rewind_interval", 1000, 100, 600000, SETUP_SCREEN_NONE, 0, false, CFG_NUMBER},
        {"rewind_depth", 60, 10, 3000, SETUP_SCREEN_NONE, 0, false, CFG_NUMBER},
        {"mouse_sensitivity", 15, 0, U, SETUP_SCREEN_GEN, 0, false, CFG_NUMBER},
        {"gyro_calibration_x", 0, U, U, SETUP_SCREEN_NONE, 0, false, CFG_NUMBER},
        {"monsters_remember", 1, 0, 1, SETUP_SCREEN_NONE, 1, true, CFG_NUMBER},
        {"friend_distance", 128, 0, 999, SETUP_SCREEN_NONE, 1, true, CFG_NUMBER},
        {"weapon_slots_1_1", 9, 0, 9, SETUP_SCREEN_WEAP, 0, false, CFG_NUMBER},
        {"hudcolor_titl", 5, 0, 14, SETUP_SCREEN_NONE, 1, false, CFG_NUMBER},
        {"hud_msg_duration", 0, 0, U, SETUP_SCREEN_STAT, 0, false, CFG_NUMBER},
        {"hud_anchoring", 53, 0, 121, SETUP_SCREEN_STAT, 0, false, CFG_NUMBER},
        {"health_red", 25, 0, 200, SETUP_SCREEN_NONE, 1, false, CFG_NUMBER},
        {"kestro_devmode", 0, 0, 1, SETUP_SCREEN_NONE, 0, false, CFG_NUMBER},
        {"fail_safe", 0, 0, 1, SETUP_SCREEN_NONE, 0, false, CFG_NUMBER},
    };
    for (const Row &row : rows)
    {
        SCOPED_TRACE(row.name);
        const default_t *d = M_LookupDefault(row.name);
        ASSERT_NE(d, nullptr);
        EXPECT_EQ(d->kind, row.kind);
        EXPECT_EQ(d->default_value.i, row.default_value);
        EXPECT_EQ(d->min_value, row.min_value);
        EXPECT_EQ(d->max_value, row.max_value);
        EXPECT_EQ(d->screen, row.screen);
        EXPECT_EQ(d->wad_settable, row.wad_settable);
        EXPECT_EQ(d->current.p != nullptr, row.has_current);
    }
    EXPECT_STREQ(M_LookupDefault("pronouns")->default_value.s, "they/them/their/theirs/they're");
    EXPECT_STREQ(M_LookupDefault("savegame_dir")->default_value.s, "");
    EXPECT_EQ(M_LookupDefault("chatmacro0")->wad_settable, 1);
    EXPECT_EQ(M_LookupDefault("net_player_name")->wad_settable, 0);
    // Key names count from 1 and the array from 0, so weapon_choice_9 belongs to element 8.
    EXPECT_EQ(M_LookupDefault("weapon_choice_9")->variable.i, &weapon_preferences[0][8]);
    EXPECT_EQ(M_LookupDefault("emu_donut")->variable.i, &overflow[emu_donut].enabled);
}

// The binders run in a fixed order, which is the order of the file.
TEST_F(Registry, SectionsInFixedOrder)
{
    // These are landmarks, not neighbours: other entries may lie between two names, but each must
    // come later than the one before it.
    const char *order[] = {"config_help", "color_contrast",  "sfx_volume",        "snd_module",
                           "midi_player_menu", "snd_eq_high_cutoff", "resolution_scale", "rewind_auto",
                           "autorun",     "gyro_calibration_z", "input_forward",   "input_boomcan",
                           "player_helpers", "tossdrop",       "default_complevel", "comp_keypal",
                           "view_bobbing_pct", "classic_bfg",  "weapon_slots_activation", "hud_level_stats",
                           "minimap",     "kestro_devmode",     "fail_safe"};
    // Starting at -1 lets config_help pass at index 0, while a missing name, also -1, fails
    // because it is never greater than the previous index.
    int previous = -1;
    for (const char *name : order)
    {
        const int index = IndexOf(name);
        EXPECT_GT(index, previous) << name;
        previous = index;
    }
    EXPECT_EQ(IndexOf("config_help"), 0);
    // The plain entries sit among the inputs.
    EXPECT_EQ(IndexOf("zoom_fov"), IndexOf("input_zoom") + 1);
    EXPECT_EQ(IndexOf("sp_chat"), IndexOf("input_chat") + 1);
}

} // namespace
