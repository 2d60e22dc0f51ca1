// What happens around the options rows: the run-time choice lists, the
// initial enabled state of the rows, and the row actions that belong to the
// options screens.  Most actions hand a setting to the subsystem that uses
// it and then grey out (SETUP_DISABLED) the rows whose setting cannot take
// effect any more.
#include <AL/al.h>
#include <AL/alext.h>
#include <SDL.h>

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "actors/p_deh.h"
#include "actors/p_settings.h"
#include "actors/p_user.h"
#include "audio/i_music.h"
#include "audio/i_oalsound.h"
#include "audio/i_sound.h"
#include "audio/s_music.h"
#include "audio/s_rumble.h"
#include "audio/s_sound.h"
#include "core/d_mode.h"
#include "core/i_system.h"
#include "core/m_argv.h"
#include "core/m_array.h"
#include "core/m_cfgfile.h"
#include "core/m_random.h"
#include "menus/mn_setup.h"
#include "menus/mn_setup_actions.h"
#include "render/r_main.h"
#include "render/r_settings.h"
#include "render/r_tranmap.h"
#include "saves/g_demo.h"
#include "screens/am_map.h"
#include "screens/st_bar.h"
#include "screens/st_sbardef.h"
#include "screens/st_settings.h"
#include "screens/st_stuff.h"
#include "state/d_gameopts.h"
#include "state/d_state.h"
#include "state/g_complevel.h"
#include "state/g_hooks.h"
#include "state/g_input.h"
#include "state/g_optbind.h"
#include "state/info_sounds.h"
#include "state/v_palette.h"
#include "state/v_screen.h"

// Every screen row is reached by screen, page and name, and its grey-out flag is recomputed from
// the current settings by Disable, so the updaters can run again at any time. The choice lists
// live in selectstrings, where the position of a string is normally the value of its setting.
// MN_InitMenuStrings fills the lists and MN_SetupResetMenu then sets the flags; the gamepad rows
// depend on that order, because they read the length of the device list. Row actions usually store
// or derive values first, then ask the engine to act through frame_hooks.options_frame with an OF_
// code.
char slot_labels[4][3][80];

namespace
{

constexpr int SFX_DGACT = 111;

// Pages by screen and position, for the rows the actions look up.
setup_item_t *Page(int screen, int page)
{
    return setup_screens[screen][page];
}

// Writes the flag both ways, so a call also re-enables a row. When two rules touch the same row
// the last call wins, so all conditions for a row have to be combined in one call. The name is a
// setting key or, for rows such as "Advanced Options", a label.
void Disable(bool condition, int screen, int page, const char *name)
{
    setup_item_t *row = MN_FindItem(Page(screen, page), name);
    if (condition)
    {
        row->flags |= SETUP_DISABLED;
    }
    else
    {
        row->flags &= ~SETUP_DISABLED;
    }
}

// Gives the storage of an integer setting for direct writing. An unknown key, or one without an
// integer variable, yields the shared static scratch instead, so callers can dereference the
// result without a check and such a write changes no setting.
int *CfgVar(const char *key)
{
    default_t *entry = M_LookupDefault(key);
    static int scratch;
    return entry && entry->variable.i ? entry->variable.i : &scratch;
}

// The level in force: the forced one, else the configured default
// (0 vanilla .. 4).
int Level(void)
{
    return force_complevel != -1 ? force_complevel : default_complevel;
}

// The row greys out only when both hold: the level in force is 0 and emu_intercepts is on. It
// therefore has to run again whenever either of them changes, which is why both the level action
// and the intercepts action call it.
void UpdateBlockmapfix(void)
{
    const bool vanilla = Level() == 0;
    Disable(vanilla && MN_Cfg("emu_intercepts"), SETUP_SCREEN_COMP, 0, "blockmapfix");
}

// With palette changes off the tints and their caps have nothing to act on. The invulnerability
// colormap row follows the same switch although it sits on a general page, not on the display
// screen.
void UpdatePaletteRows(void)
{
    const bool off = palette_changes == 0;
    Disable(off, SETUP_SCREEN_DISPLAY, 1, "no_menu_tint");
    Disable(off, SETUP_SCREEN_DISPLAY, 1, "no_berserk_tint");
    Disable(off, SETUP_SCREEN_DISPLAY, 1, "no_radsuit_tint");
    Disable(off, SETUP_SCREEN_DISPLAY, 1, "damagecount_cap");
    Disable(off, SETUP_SCREEN_DISPLAY, 1, "bonuscount_cap");
    Disable(off, SETUP_SCREEN_GEN, 6, "a11y_invul_colormap");
}

// A fixed gain for either synthesizer has no use while automatic gain is on.
void UpdateGainRows(void)
{
    Disable(auto_gain != 0, SETUP_SCREEN_MUSIC, 0, "fl_gain");
    Disable(auto_gain != 0, SETUP_SCREEN_MUSIC, 0, "opl_gain");
}

// Appends tenths as text, both ends included: 11 gives "1.1" and 200 gives "20.0". It does not
// clear the list, so callers can put other entries in front and the position of each number
// depends on them.
void Decimals(std::vector<std::string> &list, int first, int last)
{
    char text[16];
    for (int i = first; i <= last; i++)
    {
        std::snprintf(text, sizeof text, "%1d.%1d", i / 10, i % 10);
        list.emplace_back(text);
    }
}

// Replaces the list with copies of the names. A null name becomes an empty string rather than
// being skipped, because dropping it would shift the later entries away from their setting values.
void CopyList(std::vector<std::string> &list, const char **names)
{
    list.clear();
    for (int i = 0; i < array_size(names); i++)
    {
        list.emplace_back(names[i] ? names[i] : "");
    }
}

// The position in these three tables is the weapon value, so they need the same length and order.
// In the vanilla tables positions 1 and 8 share one label, as do 3 and 9, since those choices are
// not told apart there.
const char *const full_vark2_strings[] = {"--",     "Fist",   "Pistol", "Shotgun",  "Chaingun",
                                          "Rocket", "Plasma", "BFG",    "Chainsaw", "SSG"};
const char *const vanilla_vark_strings[] = {"--",     "Chainsaw/Fist", "Pistol", "Shotgun",       "Chaingun",
                                            "Rocket", "Plasma",        "BFG",    "Chainsaw/Fist", "Shotgun"};
const char *const vanilla_vark2_strings[] = {"--",     "Chainsaw/Fist", "Pistol", "SSG/Shotgun",   "Chaingun",
                                             "Rocket", "Plasma",        "BFG",    "Chainsaw/Fist", "SSG/Shotgun"};

// Taking a reference to an array of exactly ten makes the compiler reject a name table of another
// length.
void SetWeaponNames(const char *const (&names)[10])
{
    selectstrings[WEAPON_CHOICE_STRINGS].assign(std::begin(names), std::end(names));
}

// The OpenAL resampler names, when the output reports any.
void BuildResamplerList(void)
{
    std::vector<std::string> &list = selectstrings[RESAMPLER_STRINGS];
    list.clear();
    using get_stringi_t = const ALchar *(AL_APIENTRY *)(ALenum, ALsizei);
    // alGetString returns null when no context is current, so this test keeps the extension query
    // from being made without one. The list then stays empty and the row is greyed out below.
    if (alGetString(AL_VERSION) && alIsExtensionPresent("AL_SOFT_source_resampler"))
    {
        auto get_stringi = reinterpret_cast<get_stringi_t>(alGetProcAddress("alGetStringiSOFT"));
        // If the entry point cannot be found the count is 0, so the loop never calls through a
        // null pointer.
        const ALint count = get_stringi ? alGetInteger(AL_NUM_RESAMPLERS_SOFT) : 0;
        for (ALint i = 0; i < count; i++)
        {
            const ALchar *name = get_stringi(AL_RESAMPLER_NAME_SOFT, i);
            list.emplace_back(name ? name : "");
        }
    }
    Disable(list.empty(), SETUP_SCREEN_SFX, 0, "snd_resampler");
}

// Builds the list so that screenblocks can index it directly: three blanks for 0 to 2, the sizes
// "3" to "9", then one entry per layout. With two layouts the list has 12 entries and
// maxscreenblocks is 11; with none it is 9.
void BuildHudLayouts(void)
{
    static std::vector<std::string> layout_names;
    static bool built;
    // The names are collected once, at the first call that finds sbardef loaded. Earlier calls
    // leave built unset so that a later one can still pick the layouts up.
    if (!built && sbardef)
    {
        built = true;
        const int count = array_size(sbardef->statusbars);
        for (int i = 0; i < count; i++)
        {
            const char *name = sbardef->statusbars[i].name;
            char text[32];
            // The fallback label counts from 1, so an unnamed first layout shows as "HUD #1".
            std::snprintf(text, sizeof text, "HUD #%d", i + 1);
            layout_names.emplace_back(name ? name : text);
        }
    }
    std::vector<std::string> &list = selectstrings[HUD_LAYOUT_STRINGS];
    list = {"", "", ""};
    for (int i = 3; i <= 9; i++)
    {
        list.push_back(std::to_string(i));
    }
    list.insert(list.end(), layout_names.begin(), layout_names.end());
    maxscreenblocks = static_cast<int>(list.size()) - 1;
    // The sizes from 3 up, and a layout of the loaded data for each above 9.
    M_TakeEntryWhereUsed(&screenblocks, std::clamp(screenblocks, 3, maxscreenblocks), 3, maxscreenblocks);
}

// Starts at -1 so that the first call never matches a setting of 0 or more and is treated as a
// change.
int last_rumble_test = -1;
int last_view_height;

} // namespace

// --- Run-time lists ---------------------------------------------------------------

void MN_InitMenuStrings(void)
{
    UpdateWeaponSlotLabels();
    UpdateDefaultCompatibilityLevel();

    std::vector<std::string> &scales = selectstrings[RESOLUTION_SCALE_STRINGS];
    // Entry 0 is "100%", then come heights from 400 in steps of 50, labelled as height / 2
    // percent, and "max" is last. For a maximum of 1080 the steps run from "200%" to "525%" at
    // positions 1 to 14 and "max" is 15. ResetVideoHeight turns positions back into heights with
    // the same formula, so both must change together.
    const int max_height = frame_hooks.options_frame(OF_MAX_VIDEO_HEIGHT, 0);
    scales = {"100%"};
    if (max_height > 400)
    {
        for (int h = 400; h < max_height; h += 50)
        {
            char text[16];
            std::snprintf(text, sizeof text, "%d%%", h / 2);
            scales.emplace_back(text);
        }
    }
    scales.emplace_back("max");
    const int last = static_cast<int>(scales.size()) - 1;
    // Derives the position from the height in use. A height of 600 gives 1 + 200 / 50 = 5, while
    // one that is off the steps, such as 430, stays at entry 0. The test against last keeps a
    // computed position from landing on "max", which is chosen only when the height equals the
    // maximum.
    resolution_scale = 0;
    if (current_video_height == max_height)
    {
        resolution_scale = last;
    }
    else if (current_video_height >= 400 && (current_video_height - 400) % 50 == 0 &&
             1 + (current_video_height - 400) / 50 < last)
    {
        resolution_scale = 1 + (current_video_height - 400) / 50;
    }

    CopyList(selectstrings[MIDI_PLAYER_STRINGS], I_DeviceList());

    // An add-on's crosshair picture names its choice (ST_Init).
    selectstrings[CROSSHAIR_STRINGS].assign(std::begin(crosshair_strings), std::end(crosshair_strings));

    std::vector<std::string> &accel = selectstrings[MOUSE_ACCEL_STRINGS];
    // "Off" takes position 0 and 1.1 follows at position 1, so here a value is not its number of
    // tenths: 5.0 is at position 40.
    accel = {"Off"};
    Decimals(accel, 11, 50);

    std::vector<std::string> &times = selectstrings[TIME_MS_STRINGS];
    times.clear();
    // Position i stands for 10 * i milliseconds, from "0 ms" to "1000 ms".
    for (int i = 0; i <= 100; i++)
    {
        times.push_back(std::to_string(10 * i) + " ms");
    }

    selectstrings[GAMEPAD_SENSITIVITY_STRINGS].clear();
    // Starting at 0 makes the position equal to the tenths, so a value of 15 reads "1.5". The gyro
    // sensitivity list below works the same way up to 50.0.
    Decimals(selectstrings[GAMEPAD_SENSITIVITY_STRINGS], 0, 40);

    CopyList(selectstrings[GAMEPAD_STRINGS], frame_hooks.gamepad_devices());

    selectstrings[GYRO_SENSITIVITY_STRINGS].clear();
    Decimals(selectstrings[GYRO_SENSITIVITY_STRINGS], 0, 500);

    std::vector<std::string> &gyro_accel = selectstrings[GYRO_ACCEL_STRINGS];
    // Ten blanks push "Off" to position 10 and 1.1 to position 11, so values from 11 up are plain
    // tenths. UpdateGyroItems relies on this when it treats acceleration above 10 as switched on.
    gyro_accel.assign(10, "");
    gyro_accel.emplace_back("Off");
    Decimals(gyro_accel, 11, 200);

    BuildResamplerList();
    BuildHudLayouts();
}

// --- Initial enabled state ----------------------------------------------------------

void MN_SetupResetMenu(void)
{
    Disable(force_complevel != -1, SETUP_SCREEN_COMP, 0, "default_complevel");
    Disable(M_CheckParm("-uncapped") || M_CheckParm("-nouncapped"), SETUP_SCREEN_GEN, 0, "uncapped");
    Disable(deh_set_blood_color, SETUP_SCREEN_ENEM, 0, "colored_blood");
    Disable(!trakinfo_found, SETUP_SCREEN_GEN, 1, "extra_music");
    Disable(M_CheckParm("-save") != 0, SETUP_SCREEN_GEN, 5, "organize_savefiles");
    Disable(!map_smooth_lines, SETUP_SCREEN_AUTO, 0, "map_line_thickness");
    UpdateBlockmapfix();
    UpdateStatsFormatItem();
    UpdateCenteredWeaponItem();
    UpdateCrosshairItems();
    UpdateGamepadItems();
    UpdateGyroItems();
    UpdateWeaponSlotItems();
    MN_UpdateEqualizerItems();
    UpdateGainRows();
    // The row stays open as long as at least one of the three weapon settings is on.
    Disable(!MN_Cfg("extra_gibbing_fist") && !MN_Cfg("extra_gibbing_csaw") && !MN_Cfg("extra_gibbing_ssg"),
            SETUP_SCREEN_ENEM, 0, "extra_gibbing");
    // UpdateFreeLookMode applies the same rule when the mode changes; the two have to agree.
    Disable(MN_Cfg("freelook") != 0, SETUP_SCREEN_VIEW, 0, "vertical_lockon");
    Disable(truecolor_rendering && !allow_truecolor_dithering, SETUP_SCREEN_DISPLAY, 0, "dithered_lighting");
    UpdatePaletteRows();
    Disable(!have_ssg, SETUP_SCREEN_COMP, 0, "vark1_ssg");
    MN_UpdateImprovedWeaponTogglesItem();
}

// --- Gamepad, gyro and weapon-slot rows -------------------------------------------

void MN_UpdateAllGamepadItems(void)
{
    CopyList(selectstrings[GAMEPAD_STRINGS], frame_hooks.gamepad_devices());
    UpdateWeaponSlotSelection();
    UpdateGamepadItems();
    UpdateGyroItems();
}

// Works down a chain: joystick use enabled and a device listed, a gamepad open, then a stick
// layout or the gyro. Each row is tied to the deepest link it needs, so losing the pad greys out
// everything but the device row, which stays usable for picking another one.
void UpdateGamepadItems(void)
{
    // The first entry alone does not count as a device, hence more than one is required.
    const bool devices = joy_enable && selectstrings[GAMEPAD_STRINGS].size() > 1;
    const bool open = devices && frame_hooks.options_frame(OF_GAMEPAD_OPEN, 0);
    const bool layout = MN_Cfg("joy_stick_layout") > 0;
    const bool gyro = frame_hooks.options_frame(OF_GYRO_SUPPORTED, 0) != 0;
    const bool gyro_on = MN_Cfg("gyro_enable") != 0;
    const int pad = 3;
    Disable(!devices, SETUP_SCREEN_GEN, pad, "joy_device");
    Disable(!open, SETUP_SCREEN_GEN, pad, "Advanced Options");
    Disable(!open, SETUP_SCREEN_PADADV, 0, "joy_stick_layout");
    Disable(!(open && gyro), SETUP_SCREEN_GEN, pad, "Gyro Options");
    Disable(!(open && rumble.supported), SETUP_SCREEN_GEN, pad, "joy_rumble");
    // Free look can be driven by the sticks or by an enabled, supported gyro, so either one opens
    // this row. Strict mode closes it whatever the hardware.
    Disable(!(open && (layout || (gyro_on && gyro)) && !strictmode), SETUP_SCREEN_GEN, pad, "freelook_mode");
    const bool sticks = open && layout;
    for (const char *key : {"joy_invert_look", "joy_movement_inner_deadzone", "joy_camera_inner_deadzone",
                            "joy_turn_speed", "joy_look_speed"})
    {
        Disable(!sticks, SETUP_SCREEN_GEN, pad, key);
    }
    for (const char *key : {"joy_movement_type", "joy_forward_sensitivity", "joy_strafe_sensitivity",
                            "joy_outer_turn_speed", "joy_camera_curve"})
    {
        Disable(!sticks, SETUP_SCREEN_PADADV, 0, key);
    }
    // Flick time needs a layout value above 4, not just any stick layout, while the ramp time
    // below needs a nonzero outer turn speed as well as the sticks.
    Disable(!(open && MN_Cfg("joy_stick_layout") > 4), SETUP_SCREEN_PADADV, 0, "joy_flick_time");
    Disable(!(sticks && MN_Cfg("joy_outer_turn_speed") > 0), SETUP_SCREEN_PADADV, 0, "joy_outer_ramp_time");
}

// Three levels: the gyro_enable row needs an open pad with gyro support, the other rows also need
// the gyro switched on, and the two acceleration thresholds need acceleration above 10, the
// position of "Off" in its list.
void UpdateGyroItems(void)
{
    const bool able = frame_hooks.options_frame(OF_GAMEPAD_OPEN, 0) && joy_enable &&
                      frame_hooks.options_frame(OF_GYRO_SUPPORTED, 0);
    const bool on = able && MN_Cfg("gyro_enable");
    Disable(!able, SETUP_SCREEN_GYRO, 0, "gyro_enable");
    for (const char *key : {"gyro_space", "gyro_button_action", "gyro_stick_action", "gyro_turn_sensitivity",
                            "gyro_look_sensitivity", "gyro_acceleration", "gyro_smooth_threshold", "Calibrate"})
    {
        Disable(!on, SETUP_SCREEN_GYRO, 0, key);
    }
    const bool accel = on && MN_Cfg("gyro_acceleration") > 10;
    Disable(!accel, SETUP_SCREEN_GYRO, 0, "gyro_accel_min_threshold");
    Disable(!accel, SETUP_SCREEN_GYRO, 0, "gyro_accel_max_threshold");
}

// Rewrites the twelve slot labels, such as "2-Key 3rd", and points the rows at them. Selections 0
// and 1 use the name of a gamepad button, with empty text when it has none; other values keep the
// key names. Rows hold pointers into slot_labels, so the buffers are reused in place and must
// outlive the table.
void UpdateWeaponSlotLabels(void)
{
    static const int dpad[4] = {11, 12, 13, 14};
    static const int face[4] = {3, 0, 2, 1};
    static const char *const keys[4] = {"1-Key", "2-Key", "3-Key", "4-Key"};
    static const char *const order[3] = {"1st", "2nd", "3rd"};
    const int selection = MN_Cfg("weapon_slots_selection");
    for (int slot = 0; slot < 4; slot++)
    {
        const char *name = keys[slot];
        if (selection == 0 || selection == 1)
        {
            const int button = selection == 0 ? dpad[slot] : face[slot];
            const char *pad = frame_hooks.input_name(INPUT_GAMEPAD_BUTTON, button);
            name = pad ? pad : "";
        }
        for (int n = 0; n < 3; n++)
        {
            std::snprintf(slot_labels[slot][n], sizeof slot_labels[slot][n], "%s %s", name, order[n]);
        }
    }
    // The slot rows of the weapons screen's second page, in order.
    setup_item_t *page = Page(SETUP_SCREEN_WEAP, 1);
    int index = 0;
    for (setup_item_t *row = page; !(row->flags & SETUP_END); ++row)
    {
        // The prefix is 13 characters long, so key[13] is the slot digit. Checking it for 1 to 4
        // leaves out the activation and selection rows, which share the prefix.
        if (row->key && !std::strncmp(row->key, "weapon_slots_", 13) && row->key[13] >= '1' && row->key[13] <= '4')
        {
            // Rows are matched by order, not by the digits in their keys: the fifth match has
            // index 4 and gets slot 1, entry 1, which is the second slot's "2nd" label. The table
            // must keep its rows in slot order with three per slot and no more than twelve
            // matches.
            row->text = slot_labels[index / 3][index % 3];
            index++;
        }
    }
}

void UpdateWeaponSlotItems(void)
{
    const bool off = MN_Cfg("weapon_slots_activation") == 0;
    Disable(off, SETUP_SCREEN_WEAP, 1, "weapon_slots_selection");
    for (int slot = 1; slot <= 4; slot++)
    {
        for (int n = 1; n <= 3; n++)
        {
            char key[40];
            // Yields the keys weapon_slots_1_1 to weapon_slots_4_3, counted from 1 unlike the
            // label array.
            std::snprintf(key, sizeof key, "weapon_slots_%d_%d", slot, n);
            Disable(off, SETUP_SCREEN_WEAP, 1, key);
        }
    }
}

void UpdateWeaponSlots(void)
{
    frame_hooks.options_frame(OF_WS_UPDATE_SLOTS, 0);
    frame_hooks.options_frame(OF_WS_RESET, 0);
}

void UpdateWeaponSlotActivation(void)
{
    frame_hooks.options_frame(OF_WS_RESET, 0);
    UpdateWeaponSlotItems();
}

// Also run when the pad changes, because the labels carry button names that may differ between
// devices. The labels come last, after the new selection has been passed on.
void UpdateWeaponSlotSelection(void)
{
    frame_hooks.options_frame(OF_WS_UPDATE_SELECTION, 0);
    frame_hooks.options_frame(OF_WS_RESET, 0);
    UpdateWeaponSlotLabels();
}

void UpdateGamepad(void)
{
    UpdateGamepadItems();
    frame_hooks.options_frame(OF_RESET_GAMEPAD, 0);
}

// One row drives two settings: the smoothing threshold is copied into gyro_tightening before the
// gamepad reset is requested, so both are in step by then.
void UpdateGyroSteadying(void)
{
    *CfgVar("gyro_tightening") = MN_Cfg("gyro_smooth_threshold");
    frame_hooks.options_frame(OF_RESET_GAMEPAD, 0);
}

// Turning the gyro on or off can open the free look row as well, so the gamepad rows are refreshed
// along with the gyro ones. The sensors are switched before the reset is requested.
void UpdateGyroAiming(void)
{
    UpdateGamepadItems();
    UpdateGyroItems();
    frame_hooks.options_frame(OF_SET_SENSORS, MN_Cfg("gyro_enable"));
    frame_hooks.options_frame(OF_RESET_GAMEPAD, 0);
}

void UpdateGyroAcceleration(void)
{
    UpdateGyroItems();
    frame_hooks.options_frame(OF_RESET_GAMEPAD, 0);
}

// Scales the setting in fifths of the full 16-bit range: 5 gives 65535 and 2 about 26214. A
// changed value is also played on the pad for 125 ms so that the user can feel it.
void UpdateRumble(void)
{
    rumble.strength = static_cast<float>(joy_rumble) * 0.2f * 65535.0f;
    rumble.enabled = joy_rumble != 0 && rumble.supported;
    if (rumble.supported && rumble.pad && joy_rumble != last_rumble_test)
    {
        // The test runs at a quarter of the strength, so a setting of 5 sends 16383. A setting of
        // 0 sends zero strength, which makes SDL stop a running rumble.
        const auto strength = static_cast<uint16_t>(static_cast<uint32_t>(rumble.strength * 0.25f) & 0xFFFF);
        SDL_GameControllerRumble(rumble.pad, strength, strength, 125);
    }
    // Remembered even when no pulse was sent, so a repeated call with the same setting stays
    // silent.
    last_rumble_test = joy_rumble;
}

void UpdateGamepadDevice(void)
{
    static int last_device = -1;
    int *device = CfgVar("joy_device");
    // With menu_input at 2, a device value of 0 is refused: the last accepted device is put back
    // and no open request is made. Until a device has been accepted last_device is -1 and the
    // value is left as it is.
    if (menu_input == 2 && *device == 0)
    {
        if (last_device >= 0)
        {
            *device = last_device;
        }
        return;
    }
    last_device = *device;
    // The setting counts from 1 for devices, so the hook gets one less. A nonzero result ends the
    // action here; on zero the list is read again, and then the labels and rows that depend on it
    // are refreshed.
    if (frame_hooks.options_frame(OF_OPEN_GAMEPAD, *device - 1))
    {
        return;
    }
    CopyList(selectstrings[GAMEPAD_STRINGS], frame_hooks.gamepad_devices());
    UpdateWeaponSlotSelection();
    UpdateGamepadItems();
    UpdateGyroItems();
}

// --- Free look and crosshair ----------------------------------------------------------

void UpdateCrosshairItems(void)
{
    const bool on = hud_crosshair_on != 0;
    const int target = MN_Cfg("hud_crosshair_target");
    const int lockon = MN_Cfg("hud_crosshair_lockon");
    const int page = 2;
    for (const char *key : {"hud_crosshair_health", "hud_crosshair_target", "hud_crosshair_lockon",
                            "hud_crosshair_color", "hud_crosshair", "hud_crosshair_tran_pct", "hud_crosshair_bars"})
    {
        Disable(!on, SETUP_SCREEN_STAT, page, key);
    }
    // The target colour row needs target mode 1 exactly, while the rows below accept any nonzero
    // target mode or lock-on.
    Disable(!(on && target == 1), SETUP_SCREEN_STAT, page, "hud_crosshair_target_color");
    const bool aims = target || lockon;
    // Direct aiming means free look with vertical_aiming at 1. It greys out the indicators row
    // even when targeting or lock-on is active.
    const bool direct = MN_Cfg("freelook") && vertical_aiming == 1;
    Disable(!(on && aims && !direct), SETUP_SCREEN_STAT, page, "hud_crosshair_indicators");
    Disable(!(on && aims), SETUP_SCREEN_STAT, page, "hud_crosshair_fuzzy");
    // Reloaded once the status bar has loaded them (its start at every level
    // loads them first).
    if (crosshair.hb_patch)
    {
        HU_StartCrosshair();
    }
}

// Splits one menu choice into the freelook and vertical_aiming settings: 0 turns both off, 1 to 3
// turn free look on with aiming 0 to 2, and larger values count as 3.
void UpdateFreeLookMode(void)
{
    int *freelook = CfgVar("freelook");
    int *aiming = CfgVar("vertical_aiming");
    max_pitch_angle = static_cast<angle_t>(default_max_pitch_angle) * 11930464u;
    if (freelook_mode <= 0)
    {
        *freelook = 0;
        *aiming = 0;
        vertical_aiming = 0;
        // Without free look a tilted view could not be levelled by the player, so the view of
        // everyone in the game is sent back to the centre.
        for (int i = 0; i < MAXPLAYERS; i++)
        {
            if (playeringame[i])
            {
                players[i].centering = 1;
            }
        }
        Disable(false, SETUP_SCREEN_VIEW, 0, "vertical_lockon");
    }
    else
    {
        *aiming = std::min(freelook_mode, 3) - 1;
        *freelook = 1;
        // Strict and critical modes force the value in use to 0, while the configured one keeps
        // the user's choice.
        vertical_aiming = strictmode || critical ? 0 : *aiming;
        Disable(true, SETUP_SCREEN_VIEW, 0, "vertical_lockon");
    }
    // Has to come last, since the crosshair rows read the freelook and aiming values set above.
    UpdateCrosshairItems();
}

// Centres the view only when neither lock-on nor free look is left to control the pitch.
void ToggleVerticalLockon(void)
{
    if (!MN_Cfg("vertical_lockon") && !MN_Cfg("freelook"))
    {
        players[displayplayer].centering = 1;
    }
}

// --- Video -------------------------------------------------------------------------------

void ResetVideoHeight(void)
{
    const int max_height = frame_hooks.options_frame(OF_MAX_VIDEO_HEIGHT, 0);
    const int last = static_cast<int>(selectstrings[RESOLUTION_SCALE_STRINGS].size()) - 1;
    bool dynamic_off = false;
    if (default_reset)
    {
        current_video_height = 600;
        // The step list stops below the maximum, so 600 has its own entry at position 5 only when
        // the maximum is above 600.
        if (max_height > 600)
        {
            resolution_scale = 5;
        }
    }
    else if (resolution_scale >= last && last > 0)
    {
        current_video_height = max_height;
        dynamic_off = max_height <= 400;
    }
    else if (resolution_scale <= 0)
    {
        current_video_height = SCREENHEIGHT;
        dynamic_off = true;
    }
    else
    {
        current_video_height = 400 + 50 * (resolution_scale - 1);
        dynamic_off = current_video_height == 400;
    }
    // Dynamic resolution is offered only when the chosen height leaves room above 400.
    Disable(dynamic_off, SETUP_SCREEN_GEN, 0, "dynamic_resolution");
    if (!MN_Cfg("dynamic_resolution"))
    {
        vx_max_dist = 2048 * FRACUNIT;
    }
    frame_hooks.options_frame(OF_RESET_VIDEO, 0);
}

void ResetVideo(void)
{
    frame_hooks.options_frame(OF_RESET_VIDEO, 0);
}

// View sizes above 11 all use the size 11 view, so screenblocks 14 gives setblocks 11 while the
// setting still tells the layouts apart.
void SizeDisplayAlt(void)
{
    setblocks = std::min(screenblocks, 11);
    setsizeneeded = true;
}

void UpdateFOV(void)
{
    setsizeneeded = true;
}

void ToggleFullScreen(void)
{
    frame_hooks.options_frame(OF_TOGGLE_FULLSCREEN, 0);
}

void UpdateFPSLimit(void)
{
    frame_hooks.options_frame(OF_REFRESH_RATE, 0);
}

void MN_ResetGamma(void)
{
    frame_hooks.options_frame(OF_PALETTE_REBUILD, 0);
}

void SetPalette(void)
{
    frame_hooks.options_frame(OF_PALETTE_REBUILD, 0);
}

void RefreshSolidBackground(void)
{
    st_refresh_background = true;
}

// The returned map is not used here; the call is made for its side effect alone, with the
// percentage held to 0 to 100.
void CrosshairTrans(void)
{
    R_GetGenericTranMap(std::clamp(MN_Cfg("hud_crosshair_tran_pct"), 0, 100));
}

void UpdateVoxelRenderingModeItem(void)
{
    Disable(!MN_Cfg("voxels_rendering"), SETUP_SCREEN_GEN, 4, "bounded_voxels_rendering");
}

void UpdatePaletteItems(void)
{
    UpdatePaletteRows();
}

// --- Game ------------------------------------------------------------------------------------

void UpdateAutoSaveInterval(void)
{
    int *interval = CfgVar("autosave_interval");
    if (*interval != 0 && *interval < 30)
    {
        *interval = 30;
    }
    frame_hooks.options_frame(OF_AUTOSAVE_COUNTDOWN, *interval * 35);
}

// The save menus are laid out again because the autosave setting has changed, and the interval row
// closes when autosaving is off.
void AutoSaveStuff(void)
{
    MN_LayoutSaveMenus();
    Disable(!autosave, SETUP_SCREEN_GEN, 6, "autosave_interval");
}

// Moves living players by the difference from the previous value rather than setting the height
// outright, so a view that is bobbing or dipping keeps its offset. Going from 41 to 45 adds 4
// units. Dead players are left alone.
void ChangeViewHeight(void)
{
    const int change = viewheight_value - last_view_height;
    last_view_height = viewheight_value;
    for (int i = 0; i < MAXPLAYERS; i++)
    {
        if (playeringame[i] && players[i].playerstate == PLAYER_LIVE)
        {
            players[i].viewheight += change * FRACUNIT;
        }
    }
}

void BarkSound(void)
{
    // The sound plays only when the setting has just been given a nonzero value, not when it is
    // cleared.
    if (default_dogs)
    {
        M_StartMenuSound(SFX_DGACT, SFX_DGACT);
    }
}

// Below demo version 200 the row is open regardless of vark_weapon_toggles; from 200 on it needs
// that setting.
void MN_UpdateImprovedWeaponTogglesItem(void)
{
    Disable(demo_version >= 200 && !vark_weapon_toggles, SETUP_SCREEN_WEAP, 3, "improved_weapon_toggles");
}

void UpdateCenteredWeaponItem(void)
{
    Disable(weapon_bobbing_pct == 0, SETUP_SCREEN_WEAP, 0, "center_weapon");
}

void UpdateStatsFormatItem(void)
{
    Disable(hud_level_stats == 0, SETUP_SCREEN_STAT, 1, "hud_stats_format");
    Disable(hud_level_stats == 0, SETUP_SCREEN_STAT, 1, "hud_stats_format_map");
}

// Relabels the weapon choices to match the level. The full names need both level variables to be
// nonzero, and an unforced level of -1 counts as nonzero. Otherwise the game mode decides, and
// then whether a super shotgun is both allowed and present.
void UpdateDefaultCompatibilityLevel(void)
{
    UpdateBlockmapfix();
    if (force_complevel != 0 && default_complevel != 0)
    {
        SetWeaponNames(full_vark2_strings);
    }
    else if (gamemode == GAMEMODE_COMMERCIAL)
    {
        // A commercial game gets the labels with the SSG without further checks.
        SetWeaponNames(vanilla_vark2_strings);
    }
    else if (strictmode || critical || !vark1_ssg)
    {
        SetWeaponNames(vanilla_vark_strings);
    }
    else
    {
        SetWeaponNames(have_ssg ? vanilla_vark2_strings : vanilla_vark_strings);
    }
}

void UpdateInterceptsEmuItem(void)
{
    UpdateBlockmapfix();
}

// --- Sound -----------------------------------------------------------------------------------

void MN_UpdateAdvancedSoundItems(int disable)
{
    Disable(disable != 0, SETUP_SCREEN_GEN, 1, "snd_hrtf");
    Disable(disable != 0, SETUP_SCREEN_SFX, 0, "snd_absorption");
    Disable(disable != 0, SETUP_SCREEN_SFX, 0, "snd_doppler");
}

// The equalizer needs initialized sound, and its nine individual values open only when
// snd_equalizer is 4; other choices leave them greyed out.
void MN_UpdateEqualizerItems(void)
{
    const bool available = initialized != 0;
    Disable(!available, SETUP_SCREEN_GEN, 1, "Equalizer Options");
    Disable(!available, SETUP_SCREEN_EQ, 0, "snd_equalizer");
    const bool custom = available && MN_Cfg("snd_equalizer") == 4;
    for (const char *key : {"snd_eq_preamp", "snd_eq_low_gain", "snd_eq_mid1_gain", "snd_eq_mid2_gain",
                            "snd_eq_high_gain", "snd_eq_low_cutoff", "snd_eq_mid1_center", "snd_eq_mid2_center",
                            "snd_eq_high_cutoff"})
    {
        Disable(!custom, SETUP_SCREEN_EQ, 0, key);
    }
}

void SetSoundModule(void)
{
    // When the sound system may not be restarted now, the user is warned that a restart is needed
    // and nothing else changes, so the rows keep describing the module that is still running.
    if (!I_AllowReinitSound())
    {
        warning_about_changes = SETUP_WARN_RESTART;
        print_warning_about_changes = 2;
        return;
    }
    // Channels are given up before the switch, as they belong to the old module.
    S_EvictChannels();
    I_SetSoundModule();
    MN_UpdateAdvancedSoundItems(snd_module != 1);
}

// Only checks that the volume is within 0 to 127; nothing is passed on from here. With sound
// effects disabled even the check is skipped.
void UpdateSfxVolume(void)
{
    if (nosfxparm)
    {
        return;
    }
    if (snd_SfxVolume < 0 || snd_SfxVolume >= 128)
    {
        I_ErrorInternal("S_SetSfxVolume", "Attempt to set sfx volume at %d", snd_SfxVolume);
    }
}

// Accepts 0 to 16, both included, and passes the value on. The music restart routines call it
// between stopping and restarting, so the song resumes at the configured volume.
void UpdateMusicVolume(void)
{
    if (nomusicparm)
    {
        return;
    }
    if (snd_MusicVolume < 0 || snd_MusicVolume > 16)
    {
        I_ErrorInternal("S_SetMusicVolume", "Attempt to set music volume at %d\n", snd_MusicVolume);
    }
    S_SetMusicVolume(snd_MusicVolume);
}

// The music is restarted so that it picks up the new gain mode, then the fixed gain rows are
// closed or opened to match.
void ResetAutoGain(void)
{
    S_StopMusic();
    UpdateMusicVolume();
    S_RestartMusic();
    UpdateGainRows();
}

void RestartMusic(void)
{
    S_StopMusic();
    UpdateMusicVolume();
    S_RestartMusic();
}

// Starts the music player through `start` with the song stopped around it.
static void StartPlayer(void (*start)(void))
{
    S_StopMusic();
    // With music disabled the player is not started and the volume is not set, but the stop and
    // restart calls are still made.
    if (!nomusicparm)
    {
        start();
        UpdateMusicVolume();
    }
    S_RestartMusic();
}

// The user picked a player in the menu: it becomes the configured one.
void SetMidiPlayer(void)
{
    StartPlayer(I_SetMidiPlayer);
}

// An option of the player in use changed: it starts again with the option,
// and the configured player stays as it is.
static void SetMidiPlayerOf(midiplayertype_t type)
{
    const music_module_t *module = S_ActiveMusicModule();
    // The module may be absent or offer no player type, so both are checked before the call. If
    // another player is in use the music keeps going undisturbed.
    if (module && module->MidiPlayerType && module->MidiPlayerType() == type)
    {
        StartPlayer(I_RestartMidiPlayer);
    }
}

void SetMidiPlayerOpl(void)
{
    SetMidiPlayerOf(static_cast<midiplayertype_t>(3));
}

void SetMidiPlayerFluidSynth(void)
{
    SetMidiPlayerOf(static_cast<midiplayertype_t>(2));
}
