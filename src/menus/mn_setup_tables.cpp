// The contents of the options screens: every screen's pages of rows and
// tabs, the fixed name lists the choice rows pick from, and the menus that
// host the screens.  The rows name their configuration keys; start-up binds
// them to the entries (MN_InitDefaults).  Data only, apart from the small
// adapters that let a row run a routine of another shape.
#include "menus/mn_setup.h"
#include "menus/mn_setup_actions.h"

#include <iterator>

#include "actors/p_pspr.h"
#include "audio/i_oalsound.h"
#include "audio/s_sound.h"
#include "render/r_colormap.h"
#include "render/r_lights.h"
#include "render/r_main.h"
#include "render/r_plane.h"
#include "render/r_settings.h"
#include "render/r_sky.h"
#include "render/r_tranmap.h"
#include "screens/am_map.h"
#include "screens/st_bar.h"
#include "screens/st_stuff.h"
#include "screens/v_video.h"
#include "state/g_hooks.h"
#include "state/m_inputids.h"
#include "world/p_sight.h"

namespace
{

// The frame's routines behind rows, asked through the hook table.

void Frame_G_SetTimeScale(void)
{
    // Runs for the "Game speed" row on gen_settings6, whose key is realtic_clock_rate. The hook
    // table is read when the row acts, not when the tables are built, so frame_hooks.options_frame
    // only has to be set before the first row action. The call goes through it without a null
    // test, here and in the ten wrappers that follow.
    frame_hooks.options_frame(OF_SET_TIME_SCALE, 0);
}

// Six rows of the mouse page share this: the four sensitivities, Acceleration and Invert Look.
// None of them says which value changed, so the routine behind OF_UPDATE_MOUSE has to work from
// the settings as a whole.
void Frame_G_UpdateMouseVariables(void)
{
    // The OF_ code is the whole message. The second argument is 0 in each of these wrappers,
    // because a row action takes no parameters and so has no value to hand on.
    frame_hooks.options_frame(OF_UPDATE_MOUSE, 0);
}

// Used by the "Auto Strafe 50" row on comp_settings1. Flipping autostrafe50 alone changes just the
// setting; this call is what tells the frame side that the side move has to be worked out again.
void Frame_G_UpdateSideMove(void)
{
    frame_hooks.options_frame(OF_UPDATE_SIDE_MOVE, 0);
}

// Used by "Colored Blood" on enem_settings1. It takes no argument, so the on or off state is not
// passed along and has to be read from the colored_blood setting.
void Frame_D_SetBloodColor(void)
{
    frame_hooks.options_frame(OF_SET_BLOOD_COLOR, 0);
}

// Used by "Organize save files" on gen_settings6. That row also carries SETUP_WARN_RESTART, so the
// action and the restart notice belong to the same change; keep both if the row is moved or split.
void Frame_D_SetSavegameDirectory(void)
{
    frame_hooks.options_frame(OF_SET_SAVE_FOLDER, 0);
}

// Used by "Lighting Mode" on gen_settings1, a choice among the four names in slot 49. It sends
// OF_INIT_COLOR, a different request from the OF_INIT_PALETTES sent by the next wrapper, so the
// two can't stand in for each other.
void Frame_I_DeferredInitColor(void)
{
    frame_hooks.options_frame(OF_INIT_COLOR, 0);
}

// Used by "Smooth Palette Tinting" on display_settings2. The neighbouring tint rows on that page
// have no action at all, so this is the one tint switch there that asks the frame for fresh work.
void Frame_I_DeferredInitPalettes(void)
{
    frame_hooks.options_frame(OF_INIT_PALETTES, 0);
}

// The most shared of these wrappers: eighteen rows use it, five on gen_settings4, six on
// padadv_settings1 and seven on gyro_settings1. A change to what OF_RESET_GAMEPAD does is
// therefore felt on all three pages, and by sliders as well as yes/no and choice rows.
void Frame_I_ResetGamepad(void)
{
    frame_hooks.options_frame(OF_RESET_GAMEPAD, 0);
}

// Used by "VSync" on gen_settings1. The new state isn't part of the call, so use_vsync must
// already hold it when the frame handles OF_TOGGLE_VSYNC.
void Frame_I_ToggleVsync(void)
{
    frame_hooks.options_frame(OF_TOGGLE_VSYNC, 0);
}

// Used by the "Calibrate" row on gyro_settings1, a SETUP_FUNC row without a key. There is no
// setting behind it, so unlike the other wrappers it doesn't follow a changed value: activating
// the row is the whole event.
void Frame_I_UpdateGyroCalibrationState(void)
{
    frame_hooks.options_frame(OF_CALIBRATION_STEP, 0);
}

// Used by the "HUD Anchoring" slider on stat_settings1. That slider has no SETUP_ACTION_ON_CONFIRM
// flag, in contrast to sliders such as "Gamma Correction", so treat this request as one that may
// come often while the value moves.
void Frame_I_UpdateHudAnchoring(void)
{
    frame_hooks.options_frame(OF_HUD_ANCHORING, 0);
}

// Link rows open their screen as a menu row would.
void Link_MapKeys(void)
{
    // Row actions take no argument, while the screen openers take an int, so each Link_ function
    // supplies a fixed 0. The bare MN_ routine can't be put in .action because its type differs.
    MN_MapKeys(0);
}

// Reached from the last row of keys_settings7. Together with Link_MapKeys it leads to bindings
// that have no tab of their own on the key screen but live on the separate screens of
// mapkeys_pages and cheatkeys_pages.
void Link_CheatKeys(void)
{
    MN_CheatKeys(0);
}

// Reached from "HUD Colors" on stat_settings5, and opens the screen whose single page is
// hudcol_settings1.
void Link_HUDColors(void)
{
    MN_HUDColors(0);
}

// First of the three links at the foot of gen_settings2. It leads to sfx_settings1, where further
// rows run the same SetSoundModule action as "Sound Module" and "Headphones Mode" on the page the
// user came from.
void Link_Sfx(void)
{
    MN_Sfx(0);
}

// Leads to music_settings1. The screen's names differ between tables: the page list is
// music_pages, the tab list midi_tabs and the menu MidiDef, so search for all three when changing
// it.
void Link_Music(void)
{
    MN_Music(0);
}

// Leads to eq_settings1, whose tab list and menu are spelled out as equalizer_tabs and
// EqualizerDef.
void Link_Equalizer(void)
{
    MN_Equalizer(0);
}

// Reached from "Advanced Options" on gen_settings4, the pad page, and opens the page held in
// padadv_settings1.
void Link_PadAdv(void)
{
    MN_PadAdv(0);
}

// Reached from "Gyro Options" on gen_settings4. The gyro button itself is bound elsewhere, in the
// "Gyro" row of keys_settings1, so the two screens together cover the feature.
void Link_Gyro(void)
{
    MN_Gyro(0);
}

// Reached from "View Options" on gen_settings7, and opens the single page view_settings1.
void Link_View(void)
{
    MN_View(0);
}

// Reached from "Display Options" on gen_settings7. This opens the three-page screen of
// display_pages, which is not the "display" tab of the general screen; that tab is gen_settings5.
void Link_Display(void)
{
    MN_Display(0);
}

// Every page ends with a copy of this row. Pages are handed around as bare pointers to their first
// row, so their length is lost and the SETUP_END flag is the one thing that marks where a walk
// must stop. A page without it would be read past its array. Members left out here, as in the rows
// below, take their defaults.
constexpr setup_item_t SETUP_END_ROW = {.flags = SETUP_END | SETUP_SKIP};

// First page of the key screen. In a SETUP_INPUT row the .key text and the .input_id name the same
// binding, as with "input_fire" and input_fire; nothing ties them at compile time, so change both
// together. Rows here use input_group 1 except "Gyro", which uses 3. C++ requires the designators
// in the order the members are declared, so a reordered initializer won't compile.
static setup_item_t keys_settings1[] = {
    {.text = "Fire", .flags = SETUP_INPUT, .x = 130, .y = 9, .key = "input_fire", .input_group = 1, .input_id = input_fire},
    {.text = "Forward", .flags = SETUP_INPUT, .x = 130, .y = 9, .key = "input_forward", .input_group = 1, .input_id = input_forward},
    {.text = "Backward", .flags = SETUP_INPUT, .x = 130, .y = 9, .key = "input_backward", .input_group = 1, .input_id = input_backward},
    {.text = "Strafe Left", .flags = SETUP_INPUT, .x = 130, .y = 9, .key = "input_strafeleft", .input_group = 1, .input_id = input_strafeleft},
    {.text = "Strafe Right", .flags = SETUP_INPUT, .x = 130, .y = 9, .key = "input_straferight", .input_group = 1, .input_id = input_straferight},
    {.text = "Use", .flags = SETUP_INPUT, .x = 130, .y = 9, .key = "input_use", .input_group = 1, .input_id = input_use},
    {.text = "Run", .flags = SETUP_INPUT, .x = 130, .y = 9, .key = "input_speed", .input_group = 1, .input_id = input_speed},
    {.text = "Strafe", .flags = SETUP_INPUT, .x = 130, .y = 9, .key = "input_strafe", .input_group = 1, .input_id = input_strafe},
    {.text = "Turn Left", .flags = SETUP_INPUT, .x = 130, .y = 9, .key = "input_turnleft", .input_group = 1, .input_id = input_turnleft},
    {.text = "Turn Right", .flags = SETUP_INPUT, .x = 130, .y = 9, .key = "input_turnright", .input_group = 1, .input_id = input_turnright},
    {.text = "180 Turn", .flags = SETUP_INPUT | SETUP_STRICT, .x = 130, .y = 9, .key = "input_reverse", .input_group = 1, .input_id = input_reverse},
    {.text = "Gyro", .flags = SETUP_INPUT, .x = 130, .y = 9, .key = "input_gyro", .input_group = 3, .input_id = input_gyro},
    {.flags = SETUP_SKIP, .x = 0, .y = 9},
    {.text = "Autorun", .flags = SETUP_INPUT, .x = 130, .y = 9, .key = "input_autorun", .input_group = 1, .input_id = input_autorun},
    {.text = "Free Look", .flags = SETUP_INPUT, .x = 130, .y = 9, .key = "input_freelook", .input_group = 1, .input_id = input_freelook},
    {.text = "Vertmouse", .flags = SETUP_INPUT, .x = 130, .y = 9, .key = "input_novert", .input_group = 1, .input_id = input_novert},
    {.flags = SETUP_RESET, .x = 301, .y = 182},
    SETUP_END_ROW,
};

// The weapon bindings. The labels and the numbers in the keys run in step from input_weapon1 for
// "Fist" to input_weapon9 for "SSG". "Best" breaks the pattern: its binding is input_weapontoggle,
// so look it up by key and not by label.
static setup_item_t keys_settings2[] = {
    {.text = "Fist", .flags = SETUP_INPUT, .x = 130, .y = 9, .key = "input_weapon1", .input_group = 1, .input_id = input_weapon1},
    {.text = "Pistol", .flags = SETUP_INPUT, .x = 130, .y = 9, .key = "input_weapon2", .input_group = 1, .input_id = input_weapon2},
    {.text = "Shotgun", .flags = SETUP_INPUT, .x = 130, .y = 9, .key = "input_weapon3", .input_group = 1, .input_id = input_weapon3},
    {.text = "Chaingun", .flags = SETUP_INPUT, .x = 130, .y = 9, .key = "input_weapon4", .input_group = 1, .input_id = input_weapon4},
    {.text = "Rocket", .flags = SETUP_INPUT, .x = 130, .y = 9, .key = "input_weapon5", .input_group = 1, .input_id = input_weapon5},
    {.text = "Plasma", .flags = SETUP_INPUT, .x = 130, .y = 9, .key = "input_weapon6", .input_group = 1, .input_id = input_weapon6},
    {.text = "BFG", .flags = SETUP_INPUT, .x = 130, .y = 9, .key = "input_weapon7", .input_group = 1, .input_id = input_weapon7},
    {.text = "Chainsaw", .flags = SETUP_INPUT, .x = 130, .y = 9, .key = "input_weapon8", .input_group = 1, .input_id = input_weapon8},
    {.text = "SSG", .flags = SETUP_INPUT, .x = 130, .y = 9, .key = "input_weapon9", .input_group = 1, .input_id = input_weapon9},
    {.text = "Best", .flags = SETUP_INPUT, .x = 130, .y = 9, .key = "input_weapontoggle", .input_group = 1, .input_id = input_weapontoggle},
    {.text = "Last", .flags = SETUP_INPUT, .x = 130, .y = 9, .key = "input_lastweapon", .input_group = 1, .input_id = input_lastweapon},
    {.flags = SETUP_SKIP, .x = 0, .y = 9},
    {.text = "Prev", .flags = SETUP_INPUT, .x = 130, .y = 9, .key = "input_prevweapon", .input_group = 1, .input_id = input_prevweapon},
    {.text = "Next", .flags = SETUP_INPUT, .x = 130, .y = 9, .key = "input_nextweapon", .input_group = 1, .input_id = input_nextweapon},
    SETUP_END_ROW,
};

// Map, demo and chat bindings, parted by two unlabelled SETUP_SKIP rows. Such a row is a full
// entry in the array, so it counts when rows are addressed by position: "Fast-Forward" is entry 6
// and not entry 5.
static setup_item_t keys_settings3[] = {
    {.text = "Rewind", .flags = SETUP_INPUT, .x = 130, .y = 9, .key = "input_rewind", .input_group = 1, .input_id = input_rewind},
    {.text = "Reload Map/Demo", .flags = SETUP_INPUT, .x = 130, .y = 9, .key = "input_menu_reloadlevel", .input_group = 1, .input_id = input_menu_reloadlevel},
    {.text = "Next Map", .flags = SETUP_INPUT, .x = 130, .y = 9, .key = "input_menu_nextlevel", .input_group = 1, .input_id = input_menu_nextlevel},
    {.text = "Previous Map", .flags = SETUP_INPUT, .x = 130, .y = 9, .key = "input_menu_prevlevel", .input_group = 1, .input_id = input_menu_prevlevel},
    {.text = "Show Stats/Time", .flags = SETUP_INPUT, .x = 130, .y = 9, .key = "input_hud_timestats", .input_group = 1, .input_id = input_hud_timestats},
    {.flags = SETUP_SKIP, .x = 0, .y = 9},
    {.text = "Fast-Forward", .flags = SETUP_INPUT, .x = 130, .y = 9, .key = "input_demo_fforward", .input_group = 1, .input_id = input_demo_fforward},
    {.text = "Finish Demo", .flags = SETUP_INPUT, .x = 130, .y = 9, .key = "input_demo_quit", .input_group = 1, .input_id = input_demo_quit},
    {.text = "Join Demo", .flags = SETUP_INPUT, .x = 130, .y = 9, .key = "input_demo_join", .input_group = 1, .input_id = input_demo_join},
    {.text = "Increase Speed", .flags = SETUP_INPUT, .x = 130, .y = 9, .key = "input_speed_up", .input_group = 1, .input_id = input_speed_up},
    {.text = "Decrease Speed", .flags = SETUP_INPUT, .x = 130, .y = 9, .key = "input_speed_down", .input_group = 1, .input_id = input_speed_down},
    {.text = "Default Speed", .flags = SETUP_INPUT, .x = 130, .y = 9, .key = "input_speed_default", .input_group = 1, .input_id = input_speed_default},
    {.flags = SETUP_SKIP, .x = 0, .y = 9},
    {.text = "Begin Chat", .flags = SETUP_INPUT, .x = 130, .y = 9, .key = "input_chat", .input_group = 1, .input_id = input_chat},
    {.text = "Show Netgame Stats", .flags = SETUP_INPUT, .x = 130, .y = 9, .key = "input_netgame_stats", .input_group = 1, .input_id = input_netgame_stats},
    SETUP_END_ROW,
};

// Bindings for the menu functions. Some labels differ from their keys: "Larger View" and "Smaller
// View" bind input_zoomin and input_zoomout. Those are not the automap zoom, which is
// input_map_zoomin and input_map_zoomout on the next page, nor the "Toggle Zoom" binding
// input_zoom on keys_settings7.
static setup_item_t keys_settings4[] = {
    {.text = "Pause", .flags = SETUP_INPUT, .x = 130, .y = 9, .key = "input_pause", .input_group = 1, .input_id = input_pause},
    {.text = "Save", .flags = SETUP_INPUT, .x = 130, .y = 9, .key = "input_savegame", .input_group = 1, .input_id = input_savegame},
    {.text = "Load", .flags = SETUP_INPUT, .x = 130, .y = 9, .key = "input_loadgame", .input_group = 1, .input_id = input_loadgame},
    {.text = "Volume", .flags = SETUP_INPUT, .x = 130, .y = 9, .key = "input_soundvolume", .input_group = 1, .input_id = input_soundvolume},
    {.text = "Hud", .flags = SETUP_INPUT, .x = 130, .y = 9, .key = "input_hud", .input_group = 1, .input_id = input_hud},
    {.text = "Quicksave", .flags = SETUP_INPUT, .x = 130, .y = 9, .key = "input_quicksave", .input_group = 1, .input_id = input_quicksave},
    {.text = "End Game", .flags = SETUP_INPUT, .x = 130, .y = 9, .key = "input_endgame", .input_group = 1, .input_id = input_endgame},
    {.text = "Messages", .flags = SETUP_INPUT, .x = 130, .y = 9, .key = "input_messages", .input_group = 1, .input_id = input_messages},
    {.text = "Quickload", .flags = SETUP_INPUT, .x = 130, .y = 9, .key = "input_quickload", .input_group = 1, .input_id = input_quickload},
    {.text = "Quit", .flags = SETUP_INPUT, .x = 130, .y = 9, .key = "input_quit", .input_group = 1, .input_id = input_quit},
    {.text = "Gamma Fix", .flags = SETUP_INPUT, .x = 130, .y = 9, .key = "input_gamma", .input_group = 1, .input_id = input_gamma},
    {.text = "Spy", .flags = SETUP_INPUT, .x = 130, .y = 9, .key = "input_spy", .input_group = 1, .input_id = input_spy},
    {.text = "Screenshot", .flags = SETUP_INPUT, .x = 130, .y = 9, .key = "input_screenshot", .input_group = 1, .input_id = input_screenshot},
    {.text = "Clean Screenshot", .flags = SETUP_INPUT, .x = 130, .y = 9, .key = "input_clean_screenshot", .input_group = 1, .input_id = input_clean_screenshot},
    {.text = "Larger View", .flags = SETUP_INPUT, .x = 130, .y = 9, .key = "input_zoomin", .input_group = 1, .input_id = input_zoomin},
    {.text = "Smaller View", .flags = SETUP_INPUT, .x = 130, .y = 9, .key = "input_zoomout", .input_group = 1, .input_id = input_zoomout},
    SETUP_END_ROW,
};

// Automap bindings. Every input row here has input_group 2, as do the automap bindings on
// mapkeys_settings1, while the weapon, function and cheat pages use group 1. A new automap binding
// should follow with 2 so that it lands in the same group as its neighbours.
static setup_item_t keys_settings5[] = {
    {.text = "Toggle Automap", .flags = SETUP_INPUT, .x = 130, .y = 9, .key = "input_map", .input_group = 2, .input_id = input_map},
    {.text = "Follow", .flags = SETUP_INPUT, .x = 130, .y = 9, .key = "input_map_follow", .input_group = 2, .input_id = input_map_follow},
    {.text = "Overlay", .flags = SETUP_INPUT, .x = 130, .y = 9, .key = "input_map_overlay", .input_group = 2, .input_id = input_map_overlay},
    {.text = "Rotate", .flags = SETUP_INPUT, .x = 130, .y = 9, .key = "input_map_rotate", .input_group = 2, .input_id = input_map_rotate},
    {.text = "Minimap", .flags = SETUP_INPUT | SETUP_STRICT, .x = 130, .y = 9, .key = "input_map_mini", .input_group = 2, .input_id = input_map_mini},
    {.flags = SETUP_SKIP, .x = 0, .y = 9},
    {.text = "Zoom In", .flags = SETUP_INPUT, .x = 130, .y = 9, .key = "input_map_zoomin", .input_group = 2, .input_id = input_map_zoomin},
    {.text = "Zoom Out", .flags = SETUP_INPUT, .x = 130, .y = 9, .key = "input_map_zoomout", .input_group = 2, .input_id = input_map_zoomout},
    {.text = "Shift Up", .flags = SETUP_INPUT, .x = 130, .y = 9, .key = "input_map_up", .input_group = 2, .input_id = input_map_up},
    {.text = "Shift Down", .flags = SETUP_INPUT, .x = 130, .y = 9, .key = "input_map_down", .input_group = 2, .input_id = input_map_down},
    {.text = "Shift Left", .flags = SETUP_INPUT, .x = 130, .y = 9, .key = "input_map_left", .input_group = 2, .input_id = input_map_left},
    {.text = "Shift Right", .flags = SETUP_INPUT, .x = 130, .y = 9, .key = "input_map_right", .input_group = 2, .input_id = input_map_right},
    {.text = "Mark Place", .flags = SETUP_INPUT, .x = 130, .y = 9, .key = "input_map_mark", .input_group = 2, .input_id = input_map_mark},
    {.text = "Clear Mark", .flags = SETUP_INPUT, .x = 130, .y = 9, .key = "input_map_clear", .input_group = 2, .input_id = input_map_clear},
    {.text = "Full/Zoom", .flags = SETUP_INPUT, .x = 130, .y = 9, .key = "input_map_gobig", .input_group = 2, .input_id = input_map_gobig},
    {.text = "Grid", .flags = SETUP_INPUT, .x = 130, .y = 9, .key = "input_map_grid", .input_group = 2, .input_id = input_map_grid},
    SETUP_END_ROW,
};

// Cheat bindings, continued on cheatkeys_settings1. None of these rows has SETUP_STRICT, although
// several inputs on the next page do. "God mode/Resurrect" here and "Resurrect" on the other page
// are separate bindings, input_zodqd and input_resurrect.
static setup_item_t keys_settings6[] = {
    {.text = "Fake Archvile Jump", .flags = SETUP_INPUT, .x = 160, .y = 9, .key = "input_avj", .input_group = 1, .input_id = input_avj},
    {.text = "God mode/Resurrect", .flags = SETUP_INPUT, .x = 160, .y = 9, .key = "input_zodqd", .input_group = 1, .input_id = input_zodqd},
    {.text = "Ammo & Keys", .flags = SETUP_INPUT, .x = 160, .y = 9, .key = "input_zokfa", .input_group = 1, .input_id = input_zokfa},
    {.text = "Ammo", .flags = SETUP_INPUT, .x = 160, .y = 9, .key = "input_zofa", .input_group = 1, .input_id = input_zofa},
    {.text = "No Clipping", .flags = SETUP_INPUT, .x = 160, .y = 9, .key = "input_zoclip", .input_group = 1, .input_id = input_zoclip},
    {.text = "Health", .flags = SETUP_INPUT, .x = 160, .y = 9, .key = "input_zobeholdh", .input_group = 1, .input_id = input_zobeholdh},
    {.text = "Armor", .flags = SETUP_INPUT, .x = 160, .y = 9, .key = "input_zobeholdm", .input_group = 1, .input_id = input_zobeholdm},
    {.text = "Invulnerability", .flags = SETUP_INPUT, .x = 160, .y = 9, .key = "input_zobeholdv", .input_group = 1, .input_id = input_zobeholdv},
    {.text = "Berserk", .flags = SETUP_INPUT, .x = 160, .y = 9, .key = "input_zobeholds", .input_group = 1, .input_id = input_zobeholds},
    {.text = "Partial Invisibility", .flags = SETUP_INPUT, .x = 160, .y = 9, .key = "input_zobeholdi", .input_group = 1, .input_id = input_zobeholdi},
    {.text = "Radiation Suit", .flags = SETUP_INPUT, .x = 160, .y = 9, .key = "input_zobeholdr", .input_group = 1, .input_id = input_zobeholdr},
    {.text = "Computer Area Map", .flags = SETUP_INPUT, .x = 160, .y = 9, .key = "input_zobeholda", .input_group = 1, .input_id = input_zobeholda},
    {.text = "Reveal Map (ZODT)", .flags = SETUP_INPUT, .x = 160, .y = 9, .key = "input_zodt", .input_group = 1, .input_id = input_zodt},
    {.text = "Light Amplification", .flags = SETUP_INPUT, .x = 160, .y = 9, .key = "input_zobeholdl", .input_group = 1, .input_id = input_zobeholdl},
    {.text = "No Target", .flags = SETUP_INPUT, .x = 160, .y = 9, .key = "input_notarget", .input_group = 1, .input_id = input_notarget},
    {.text = "Freeze", .flags = SETUP_INPUT, .x = 160, .y = 9, .key = "input_freeze", .input_group = 1, .input_id = input_freeze},
    SETUP_END_ROW,
};

// Mixes bindings with other kinds of row. "Zoom FOV" is a number with a setting behind it and runs
// UpdateFOV, the same action as the "FOV" slider on gen_settings1. The last two rows have no key
// and just open other screens. Because of this mix, code that walks the page must look at the
// flags and not expect each row to have an input_id.
static setup_item_t keys_settings7[] = {
    {.text = "Jump/Fly Up", .flags = SETUP_INPUT | SETUP_STRICT | SETUP_CASUAL_ONLY, .x = 152, .y = 9, .key = "input_jump", .input_group = 1, .input_id = input_jump},
    {.text = "Crouch/Fly Down", .flags = SETUP_INPUT | SETUP_STRICT | SETUP_CASUAL_ONLY, .x = 152, .y = 9, .key = "input_crouch", .input_group = 1, .input_id = input_crouch},
    {.flags = SETUP_SKIP, .x = 0, .y = 9},
    {.text = "Cycle Chasecam", .flags = SETUP_INPUT | SETUP_STRICT, .x = 152, .y = 9, .key = "input_chasecam", .input_group = 1, .input_id = input_chasecam},
    {.text = "Toggle Freecam", .flags = SETUP_INPUT | SETUP_STRICT, .x = 152, .y = 9, .key = "input_freecam", .input_group = 1, .input_id = input_freecam},
    {.flags = SETUP_SKIP, .x = 0, .y = 9},
    {.text = "Toggle Slow Motion", .flags = SETUP_INPUT | SETUP_STRICT, .x = 152, .y = 9, .key = "input_slowmo", .input_group = 1, .input_id = input_slowmo},
    {.text = "Toggle Zoom", .flags = SETUP_INPUT | SETUP_STRICT, .x = 152, .y = 9, .key = "input_zoom", .input_group = 1, .input_id = input_zoom},
    {.text = "Zoom FOV", .flags = SETUP_NUMBER | SETUP_STRICT, .x = 152, .y = 9, .key = "zoom_fov", .action = UpdateFOV},
    {.flags = SETUP_SKIP, .x = 0, .y = 9},
    {.text = "Toggle Crosshair", .flags = SETUP_INPUT, .x = 152, .y = 9, .key = "input_crosshair", .input_group = 1, .input_id = input_crosshair},
    {.text = "Toggle Manual Pickup", .flags = SETUP_INPUT | SETUP_STRICT | SETUP_CASUAL_ONLY, .x = 152, .y = 9, .key = "input_manual_pickup", .input_group = 1, .input_id = input_manual_pickup},
    {.flags = SETUP_SKIP, .x = 0, .y = 9},
    {.text = "Automap Keys", .flags = SETUP_FUNC, .x = 152, .y = 9, .action = Link_MapKeys},
    {.text = "Cheat Keys", .flags = SETUP_FUNC, .x = 152, .y = 9, .action = Link_CheatKeys},
    SETUP_END_ROW,
};

// The two SETUP_NEEDS_SARN rows can depend on the compatibility level, whereas "Pre-Beta BFG"
// carries SETUP_STRICT. "Use Weapon Toggles" runs an update for the improved-toggles item, and the
// row with that setting is not here but on weap_settings4. "Weapon Bob" likewise has an action
// concerned with the centered weapon, the setting two lines of thought away in "Weapon Alignment".
static setup_item_t weap_settings1[] = {
    {.text = "Gameplay", .flags = SETUP_TITLE | SETUP_SKIP, .x = 162, .y = 9},
    {.text = "Weapon Carousel", .flags = SETUP_YES_NO, .x = 162, .y = 9, .key = "weapon_carousel"},
    {.text = "Vanilla Weapon Cycle", .flags = SETUP_YES_NO | SETUP_NEEDS_SARN, .x = 162, .y = 9, .key = "vark_weapon_cycle"},
    {.text = "Use Weapon Toggles", .flags = SETUP_YES_NO | SETUP_NEEDS_SARN, .x = 162, .y = 9, .key = "vark_weapon_toggles", .action = MN_UpdateImprovedWeaponTogglesItem},
    {.text = "Pre-Beta BFG", .flags = SETUP_YES_NO | SETUP_STRICT, .x = 162, .y = 9, .key = "classic_bfg"},
    {.flags = SETUP_SKIP, .x = 0, .y = 9},
    {.text = "Cosmetic", .flags = SETUP_TITLE | SETUP_SKIP, .x = 162, .y = 9},
    {.text = "View Bob", .flags = SETUP_THERMO, .x = 162, .y = 14, .key = "view_bobbing_pct"},
    {.text = "Weapon Bob", .flags = SETUP_THERMO, .x = 162, .y = 14, .key = "weapon_bobbing_pct", .action = UpdateCenteredWeaponItem},
    {.text = "Weapon Alignment", .flags = SETUP_CHOICE | SETUP_STRICT, .x = 162, .y = 9, .key = "center_weapon", .strings_id = CENTER_WEAPON_STRINGS},
    {.text = "Hide Weapon", .flags = SETUP_YES_NO | SETUP_STRICT, .x = 162, .y = 9, .key = "hide_weapon"},
    {.text = "Weapon Recoil", .flags = SETUP_YES_NO, .x = 162, .y = 9, .key = "weapon_recoilpitch"},
    {.flags = SETUP_RESET, .x = 301, .y = 182},
    SETUP_END_ROW,
};

// Twelve slot rows in four groups of three, keyed weapon_slots_<group>_<place>, all with the same
// name list and action. With the leading rows and the separators, group g and place k sit at entry
// 3 + 4*(g-1) + (k-1): weapon_slots_3_2 is entry 3 + 8 + 1 = 12. Adding a row or dropping a
// separator shifts these positions, so check code that finds the rows by position.
static setup_item_t weap_settings2[] = {
    {.text = "Enable Slots", .flags = SETUP_CHOICE, .x = 162, .y = 9, .key = "weapon_slots_activation", .strings_id = WEAPON_SLOTS_ACTIVATION_STRINGS, .action = UpdateWeaponSlotActivation},
    {.text = "Select Slots", .flags = SETUP_CHOICE, .x = 162, .y = 9, .key = "weapon_slots_selection", .strings_id = WEAPON_SLOTS_SELECTION_STRINGS, .action = UpdateWeaponSlotSelection},
    {.flags = SETUP_SKIP, .x = 0, .y = 4},
    {.text = "", .flags = SETUP_CHOICE, .x = 162, .y = 9, .key = "weapon_slots_1_1", .strings_id = WEAPON_CHOICE_STRINGS, .action = UpdateWeaponSlots},
    {.text = "", .flags = SETUP_CHOICE, .x = 162, .y = 9, .key = "weapon_slots_1_2", .strings_id = WEAPON_CHOICE_STRINGS, .action = UpdateWeaponSlots},
    {.text = "", .flags = SETUP_CHOICE, .x = 162, .y = 9, .key = "weapon_slots_1_3", .strings_id = WEAPON_CHOICE_STRINGS, .action = UpdateWeaponSlots},
    {.flags = SETUP_SKIP, .x = 0, .y = 4},
    {.text = "", .flags = SETUP_CHOICE, .x = 162, .y = 9, .key = "weapon_slots_2_1", .strings_id = WEAPON_CHOICE_STRINGS, .action = UpdateWeaponSlots},
    {.text = "", .flags = SETUP_CHOICE, .x = 162, .y = 9, .key = "weapon_slots_2_2", .strings_id = WEAPON_CHOICE_STRINGS, .action = UpdateWeaponSlots},
    {.text = "", .flags = SETUP_CHOICE, .x = 162, .y = 9, .key = "weapon_slots_2_3", .strings_id = WEAPON_CHOICE_STRINGS, .action = UpdateWeaponSlots},
    {.flags = SETUP_SKIP, .x = 0, .y = 4},
    {.text = "", .flags = SETUP_CHOICE, .x = 162, .y = 9, .key = "weapon_slots_3_1", .strings_id = WEAPON_CHOICE_STRINGS, .action = UpdateWeaponSlots},
    {.text = "", .flags = SETUP_CHOICE, .x = 162, .y = 9, .key = "weapon_slots_3_2", .strings_id = WEAPON_CHOICE_STRINGS, .action = UpdateWeaponSlots},
    {.text = "", .flags = SETUP_CHOICE, .x = 162, .y = 9, .key = "weapon_slots_3_3", .strings_id = WEAPON_CHOICE_STRINGS, .action = UpdateWeaponSlots},
    {.flags = SETUP_SKIP, .x = 0, .y = 4},
    {.text = "", .flags = SETUP_CHOICE, .x = 162, .y = 9, .key = "weapon_slots_4_1", .strings_id = WEAPON_CHOICE_STRINGS, .action = UpdateWeaponSlots},
    {.text = "", .flags = SETUP_CHOICE, .x = 162, .y = 9, .key = "weapon_slots_4_2", .strings_id = WEAPON_CHOICE_STRINGS, .action = UpdateWeaponSlots},
    {.text = "", .flags = SETUP_CHOICE, .x = 162, .y = 9, .key = "weapon_slots_4_3", .strings_id = WEAPON_CHOICE_STRINGS, .action = UpdateWeaponSlots},
    SETUP_END_ROW,
};

// Nine ranked rows, keyed weapon_choice_1 to weapon_choice_9 in order. They are SETUP_WEAPON rows
// and not SETUP_CHOICE rows, so they name no strings_id. All of them carry SETUP_NEEDS_SARN, so
// the page is subject to that condition as a whole.
static setup_item_t weap_settings3[] = {
    {.text = "1st Choice Weapon", .flags = SETUP_WEAPON | SETUP_NEEDS_SARN, .x = 215, .y = 9, .key = "weapon_choice_1"},
    {.text = "2nd Choice Weapon", .flags = SETUP_WEAPON | SETUP_NEEDS_SARN, .x = 215, .y = 9, .key = "weapon_choice_2"},
    {.text = "3rd Choice Weapon", .flags = SETUP_WEAPON | SETUP_NEEDS_SARN, .x = 215, .y = 9, .key = "weapon_choice_3"},
    {.text = "4th Choice Weapon", .flags = SETUP_WEAPON | SETUP_NEEDS_SARN, .x = 215, .y = 9, .key = "weapon_choice_4"},
    {.text = "5th Choice Weapon", .flags = SETUP_WEAPON | SETUP_NEEDS_SARN, .x = 215, .y = 9, .key = "weapon_choice_5"},
    {.text = "6th Choice Weapon", .flags = SETUP_WEAPON | SETUP_NEEDS_SARN, .x = 215, .y = 9, .key = "weapon_choice_6"},
    {.text = "7th Choice Weapon", .flags = SETUP_WEAPON | SETUP_NEEDS_SARN, .x = 215, .y = 9, .key = "weapon_choice_7"},
    {.text = "8th Choice Weapon", .flags = SETUP_WEAPON | SETUP_NEEDS_SARN, .x = 215, .y = 9, .key = "weapon_choice_8"},
    {.text = "9th Choice Weapon", .flags = SETUP_WEAPON | SETUP_NEEDS_SARN, .x = 215, .y = 9, .key = "weapon_choice_9"},
    SETUP_END_ROW,
};

// Every setting on this page has both SETUP_STRICT and SETUP_CASUAL_ONLY, and none has an action.
// Rows that affect play belong here; the weapon settings that are a matter of looks are on
// weap_settings5 and carry SETUP_STRICT without the casual flag.
static setup_item_t weap_settings4[] = {
    {.text = "Kestro - Gameplay", .flags = SETUP_TITLE | SETUP_SKIP, .x = 235, .y = 9},
    {.text = "Smart Autoaim", .flags = SETUP_YES_NO | SETUP_STRICT | SETUP_CASUAL_ONLY, .x = 235, .y = 9, .key = "smart_autoaim"},
    {.text = "No Horizontal Autoaim", .flags = SETUP_YES_NO | SETUP_STRICT | SETUP_CASUAL_ONLY, .x = 235, .y = 9, .key = "no_hor_autoaim"},
    {.text = "Switch on Pickup", .flags = SETUP_YES_NO | SETUP_STRICT | SETUP_CASUAL_ONLY, .x = 235, .y = 9, .key = "switch_on_pickup"},
    {.text = "Improved Weapon Toggles", .flags = SETUP_YES_NO | SETUP_STRICT | SETUP_CASUAL_ONLY, .x = 235, .y = 9, .key = "improved_weapon_toggles"},
    {.text = "Allow Switch Interruption", .flags = SETUP_YES_NO | SETUP_STRICT | SETUP_CASUAL_ONLY, .x = 235, .y = 9, .key = "weapswitch_interruption"},
    {.text = "Prev/Next Skip Empty Weapons", .flags = SETUP_YES_NO | SETUP_STRICT | SETUP_CASUAL_ONLY, .x = 235, .y = 9, .key = "skip_ammoless_weapons"},
    SETUP_END_ROW,
};

// Two actions are shared in pairs. Both inertia sliders run P_KestroResetWeaponInertia, and both
// "Translucent When Invisible" and "Flash Opacity" run R_InitWeaponTranMaps, so that routine must
// cope with a change to either setting. The four sliders show SETUP_PERCENT and act on
// confirmation; "Weapon Bob Speed" has that flag too although it has no action.
static setup_item_t weap_settings5[] = {
    {.text = "Kestro - Cosmetic", .flags = SETUP_TITLE | SETUP_SKIP, .x = 235, .y = 9},
    {.text = "Bobbing Style", .flags = SETUP_CHOICE | SETUP_STRICT, .x = 235, .y = 9, .key = "bobbing_style", .strings_id = BOBBING_STYLE_STRINGS},
    {.text = "Bob While Switching", .flags = SETUP_YES_NO | SETUP_STRICT, .x = 235, .y = 9, .key = "switch_bob"},
    {.text = "Weapon Squat Upon Landing", .flags = SETUP_YES_NO | SETUP_STRICT, .x = 235, .y = 9, .key = "weaponsquat"},
    {.text = "Translucent When Invisible", .flags = SETUP_YES_NO | SETUP_STRICT, .x = 235, .y = 9, .key = "pspr_invis_translucent", .action = R_InitWeaponTranMaps},
    {.text = "Force Weapon Carousel", .flags = SETUP_CHOICE | SETUP_STRICT, .x = 235, .y = 9, .key = "force_carousel", .strings_id = FORCE_CAROUSEL_STRINGS},
    {.flags = SETUP_SKIP, .x = 0, .y = 9},
    {.text = "Weapon Bob Speed", .flags = SETUP_THERMO | SETUP_STRICT | SETUP_ACTION_ON_CONFIRM | SETUP_PERCENT, .x = 163, .y = 14, .key = "weapon_bobbing_speed_pct"},
    {.text = "Weapon Inertia", .flags = SETUP_THERMO | SETUP_STRICT | SETUP_ACTION_ON_CONFIRM | SETUP_PERCENT, .x = 163, .y = 14, .key = "weapon_inertia_scale_pct", .action = P_KestroResetWeaponInertia},
    {.text = "Firing Weapon Inertia", .flags = SETUP_THERMO | SETUP_STRICT | SETUP_ACTION_ON_CONFIRM | SETUP_PERCENT, .x = 163, .y = 14, .key = "weapon_inertia_fire_scale_pct", .action = P_KestroResetWeaponInertia},
    {.text = "Flash Opacity", .flags = SETUP_THERMO | SETUP_STRICT | SETUP_ACTION_ON_CONFIRM | SETUP_PERCENT, .x = 163, .y = 14, .key = "pspr_translucency_pct", .action = R_InitWeaponTranMaps},
    SETUP_END_ROW,
};

// "HUD Layout" is a slider with a name list, so its positions are shown by name. "HUD Anchoring"
// is a slider with a unit, "px", and pairs the value 121 with the word "Wide". If the range of
// hud_anchoring changes, special_value has to be changed with it or the word will sit on the wrong
// value.
static setup_item_t stat_settings1[] = {
    {.text = "HUD Layout", .flags = SETUP_THERMO, .x = 138, .y = 14, .key = "screenblocks", .strings_id = HUD_LAYOUT_STRINGS, .action = SizeDisplayAlt},
    {.flags = SETUP_SKIP, .x = 0, .y = 9},
    {.text = "HUD Anchoring", .flags = SETUP_THERMO, .x = 138, .y = 9, .key = "hud_anchoring", .action = Frame_I_UpdateHudAnchoring, .unit = "px", .special_text = "Wide", .special_value = 121},
    {.flags = SETUP_SKIP, .x = 0, .y = 9},
    {.text = "Status Bar", .flags = SETUP_TITLE | SETUP_SKIP, .x = 226, .y = 9},
    {.text = "Colored Numbers", .flags = SETUP_YES_NO | SETUP_WAD_ANY_VERSION, .x = 226, .y = 9, .key = "sts_colored_numbers"},
    {.text = "Solid Background Color", .flags = SETUP_YES_NO, .x = 226, .y = 9, .key = "st_solidbackground", .action = RefreshSolidBackground},
    {.flags = SETUP_RESET, .x = 301, .y = 182},
    SETUP_END_ROW,
};

// "Show Level Stats", "Show Level Time" and "Use Vark Font" share one four-name list, so a name
// added for one shows up in all three. "Show Player Coords" uses the longer list, whose first four
// names are the same and whose fifth is "Advanced". The two format rows share a list as well, but
// only the first stats row runs UpdateStatsFormatItem.
static setup_item_t stat_settings2[] = {
    {.text = "Widget Types", .flags = SETUP_TITLE | SETUP_SKIP, .x = 226, .y = 9},
    {.text = "Show Level Stats", .flags = SETUP_CHOICE, .x = 226, .y = 9, .key = "hud_level_stats", .strings_id = SHOW_WIDGETS_STRINGS, .action = UpdateStatsFormatItem},
    {.text = "Show Level Time", .flags = SETUP_CHOICE, .x = 226, .y = 9, .key = "hud_level_time", .strings_id = SHOW_WIDGETS_STRINGS},
    {.text = "Show Player Coords", .flags = SETUP_CHOICE | SETUP_STRICT, .x = 226, .y = 9, .key = "hud_player_coords", .strings_id = SHOW_ADV_WIDGETS_STRINGS},
    {.text = "Show Command History", .flags = SETUP_YES_NO | SETUP_STRICT, .x = 226, .y = 9, .key = "hud_command_history", .action = HU_ResetCommandHistory},
    {.text = "Show Use-Button Timer", .flags = SETUP_YES_NO, .x = 226, .y = 9, .key = "hud_time_use"},
    {.flags = SETUP_SKIP, .x = 0, .y = 9},
    {.text = "Widget Appearance", .flags = SETUP_TITLE | SETUP_SKIP, .x = 226, .y = 9},
    {.text = "Use Vark Font", .flags = SETUP_CHOICE, .x = 226, .y = 9, .key = "hud_widget_font", .strings_id = SHOW_WIDGETS_STRINGS},
    {.text = "Level Stats Format", .flags = SETUP_CHOICE, .x = 226, .y = 9, .key = "hud_stats_format", .strings_id = STATS_FORMAT_STRINGS},
    {.text = "Automap Level Stats Format", .flags = SETUP_CHOICE, .x = 226, .y = 9, .key = "hud_stats_format_map", .strings_id = STATS_FORMAT_STRINGS},
    SETUP_END_ROW,
};

// Three rows run UpdateCrosshairItems: the on/off switch, "Color By Target" and "Lock On Target".
// A new setting that other crosshair rows depend on should use the same action. "Crosshair Type"
// runs HU_StartCrosshair instead, and its names come from the status bar's list and not from
// fixed_lists.
static setup_item_t stat_settings3[] = {
    {.text = "Crosshair", .flags = SETUP_YES_NO, .x = 213, .y = 9, .key = "hud_crosshair_on", .action = UpdateCrosshairItems},
    {.text = "Crosshair Type", .flags = SETUP_CHOICE, .x = 213, .y = 9, .key = "hud_crosshair", .strings_id = CROSSHAIR_STRINGS, .action = HU_StartCrosshair},
    {.text = "Opacity", .flags = SETUP_THERMO | SETUP_ACTION_ON_CONFIRM | SETUP_PERCENT, .x = 125, .y = 14, .key = "hud_crosshair_tran_pct", .action = CrosshairTrans},
    {.text = "Color By Player Health", .flags = SETUP_YES_NO | SETUP_STRICT, .x = 213, .y = 9, .key = "hud_crosshair_health"},
    {.text = "Color By Target", .flags = SETUP_CHOICE | SETUP_STRICT, .x = 213, .y = 9, .key = "hud_crosshair_target", .strings_id = CROSSHAIR_TARGET_STRINGS, .action = UpdateCrosshairItems},
    {.text = "Lock On Target", .flags = SETUP_CHOICE | SETUP_STRICT, .x = 213, .y = 9, .key = "hud_crosshair_lockon", .strings_id = CROSSHAIR_LOCKON_STRINGS, .action = UpdateCrosshairItems},
    {.text = "Health/Ammo Bars", .flags = SETUP_YES_NO | SETUP_STRICT, .x = 213, .y = 9, .key = "hud_crosshair_bars"},
    {.text = "Horizontal-Autoaim Indicators", .flags = SETUP_YES_NO | SETUP_STRICT, .x = 213, .y = 9, .key = "hud_crosshair_indicators"},
    {.text = "Detection of Fuzzy Targets", .flags = SETUP_YES_NO | SETUP_STRICT, .x = 213, .y = 9, .key = "hud_crosshair_fuzzy"},
    {.text = "Default Color", .flags = SETUP_COLOR, .x = 213, .y = 9, .key = "hud_crosshair_color", .strings_id = HUDCOLOR_STRINGS},
    {.text = "Highlight Color", .flags = SETUP_COLOR | SETUP_STRICT, .x = 213, .y = 9, .key = "hud_crosshair_target_color", .strings_id = HUDCOLOR_STRINGS},
    SETUP_END_ROW,
};

// "Announce Revealed Secrets" is a choice among four names and not a yes/no row like those below
// it, so its setting runs from 0 to 3. "Message Fadeout" is the one row here with an action. The
// two tic settings are plain numbers and have no .unit, since the label already gives it.
static setup_item_t stat_settings4[] = {
    {.text = "Announce Revealed Secrets", .flags = SETUP_CHOICE, .x = 226, .y = 9, .key = "hud_secret_message", .strings_id = SECRETMESSAGE_STRINGS},
    {.text = "Announce Map Titles", .flags = SETUP_YES_NO, .x = 226, .y = 9, .key = "hud_map_announce"},
    {.text = "Announce Milestones", .flags = SETUP_YES_NO, .x = 226, .y = 9, .key = "announce_milestones"},
    {.text = "Show Toggle Messages", .flags = SETUP_YES_NO, .x = 226, .y = 9, .key = "show_toggle_messages"},
    {.text = "Show Pickup Messages", .flags = SETUP_YES_NO, .x = 226, .y = 9, .key = "show_pickup_messages"},
    {.text = "Show Obituaries", .flags = SETUP_YES_NO, .x = 226, .y = 9, .key = "show_obituary_messages"},
    {.flags = SETUP_SKIP, .x = 0, .y = 9},
    {.text = "Center Messages", .flags = SETUP_YES_NO, .x = 226, .y = 9, .key = "message_centered"},
    {.text = "Colorize Messages", .flags = SETUP_YES_NO, .x = 226, .y = 9, .key = "message_colorized"},
    {.text = "Obituary Color", .flags = SETUP_COLOR | SETUP_WAD_ANY_VERSION, .x = 226, .y = 9, .key = "hudcolor_obituary", .strings_id = HUDCOLOR_STRINGS},
    {.text = "Message Fadeout", .flags = SETUP_YES_NO, .x = 226, .y = 9, .key = "message_fadeout", .action = R_InitFadeoutTranMaps},
    {.text = "Message Flash", .flags = SETUP_YES_NO, .x = 226, .y = 9, .key = "message_flash"},
    {.text = "Message Lines", .flags = SETUP_NUMBER, .x = 226, .y = 9, .key = "hud_msg_lines"},
    {.text = "Group Repeated Messages", .flags = SETUP_YES_NO, .x = 226, .y = 9, .key = "hud_msg_group"},
    {.text = "Forced Message Tics", .flags = SETUP_NUMBER, .x = 226, .y = 9, .key = "hud_msg_duration"},
    {.text = "Forced Chat Message Tics", .flags = SETUP_NUMBER, .x = 226, .y = 9, .key = "hud_chat_duration"},
    SETUP_END_ROW,
};

// "Show Powerup Timers" reuses the list of the widget rows: Off, Automap, HUD, Always. Its
// SETUP_WAD_ANY_VERSION flag is shared with "Colored Numbers" and "Obituary Color" on the other
// pages of this screen. "HUD Colors" is a link without a key, so there is nothing to bind for it
// at start-up.
static setup_item_t stat_settings5[] = {
    {.text = "HUD", .flags = SETUP_TITLE | SETUP_SKIP, .x = 240, .y = 9},
    {.text = "Show Powerup Timers", .flags = SETUP_CHOICE | SETUP_WAD_ANY_VERSION, .x = 240, .y = 9, .key = "hud_power_timers", .strings_id = SHOW_WIDGETS_STRINGS},
    {.text = "Blink Missing Keys", .flags = SETUP_YES_NO, .x = 240, .y = 9, .key = "hud_blink_keys"},
    {.text = "Animated Health/Armor Counts", .flags = SETUP_YES_NO | SETUP_STRICT, .x = 240, .y = 9, .key = "hud_animated_counts"},
    {.text = "Berserk display when using Fist", .flags = SETUP_YES_NO, .x = 240, .y = 9, .key = "sts_show_berserk"},
    {.text = "Allow HUD Icons", .flags = SETUP_YES_NO, .x = 240, .y = 9, .key = "hud_allow_icons"},
    {.text = "HUD Colors", .flags = SETUP_FUNC, .x = 240, .y = 9, .action = Link_HUDColors},
    {.flags = SETUP_SKIP, .x = 0, .y = 9},
    {.text = "Event Timers", .flags = SETUP_TITLE | SETUP_SKIP, .x = 240, .y = 9},
    {.text = "Teleport Timer", .flags = SETUP_YES_NO | SETUP_STRICT, .x = 240, .y = 9, .key = "hud_time_teleport"},
    {.text = "Key-Pickup Timer", .flags = SETUP_YES_NO | SETUP_STRICT, .x = 240, .y = 9, .key = "hud_time_keypickup"},
    SETUP_END_ROW,
};

// The automap's only page, so its screen has no tab list. "Line Thickness" is a slider whose names
// start with "Auto" at position 0, after which the name equals the position: position 4 shows "4".
// "Color Preset" runs AM_ColorPreset, so choosing a preset does more than store a number.
static setup_item_t auto_settings1[] = {
    {.text = "Modes", .flags = SETUP_TITLE | SETUP_SKIP, .x = 226, .y = 9},
    {.text = "Follow Player", .flags = SETUP_YES_NO, .x = 226, .y = 9, .key = "followplayer"},
    {.text = "Rotate Automap", .flags = SETUP_YES_NO, .x = 226, .y = 9, .key = "automaprotate"},
    {.text = "Overlay Automap", .flags = SETUP_CHOICE, .x = 226, .y = 9, .key = "automapoverlay", .strings_id = OVERLAY_STRINGS},
    {.flags = SETUP_SKIP, .x = 0, .y = 9},
    {.text = "Show Minimap", .flags = SETUP_YES_NO | SETUP_STRICT, .x = 226, .y = 9, .key = "minimap"},
    {.text = "Line Thickness", .flags = SETUP_THERMO | SETUP_THERMO_SHORT, .x = 226, .y = 14, .key = "map_line_thickness", .strings_id = AUTOMAP_THICKNESS_STRINGS, .action = AM_ResetThickness},
    {.flags = SETUP_SKIP, .x = 0, .y = 9},
    {.text = "Miscellaneous", .flags = SETUP_TITLE | SETUP_SKIP, .x = 226, .y = 9},
    {.text = "Color Preset", .flags = SETUP_CHOICE | SETUP_WAD_ANY_VERSION, .x = 226, .y = 9, .key = "mapcolor_preset", .strings_id = AUTOMAP_PRESET_STRINGS, .action = AM_ColorPreset},
    {.text = "Show Found Secrets Only", .flags = SETUP_YES_NO, .x = 226, .y = 9, .key = "map_secret_after"},
    {.text = "Color Keyed Doors", .flags = SETUP_CHOICE, .x = 226, .y = 9, .key = "map_keyed_door", .strings_id = AUTOMAP_KEYED_DOOR_STRINGS},
    {.text = "Show Thing Hitboxes", .flags = SETUP_YES_NO, .x = 226, .y = 9, .key = "map_hitboxes"},
    {.flags = SETUP_RESET, .x = 301, .y = 182},
    SETUP_END_ROW,
};

// "Helper Dogs" combines four conditions and hints in its flags: the short slider,
// SETUP_NEEDS_TVQ, the next-game warning, and action on confirmation for BarkSound. "Translucent
// Ghost Monsters" is the sole SETUP_VANILLA_ONLY row on this page, while the three Kestro rows are
// SETUP_CASUAL_ONLY, so the two groups ask for different kinds of game.
static setup_item_t enem_settings1[] = {
    {.text = "Helper Dogs", .flags = SETUP_THERMO | SETUP_THERMO_SHORT | SETUP_NEEDS_TVQ | SETUP_WARN_NEXT_GAME | SETUP_ACTION_ON_CONFIRM, .x = 184, .y = 14, .key = "player_helpers", .action = BarkSound},
    {.flags = SETUP_SKIP, .x = 0, .y = 9},
    {.text = "Cosmetic", .flags = SETUP_TITLE | SETUP_SKIP, .x = 240, .y = 9},
    {.text = "Colored Blood", .flags = SETUP_YES_NO | SETUP_STRICT, .x = 240, .y = 9, .key = "colored_blood", .action = Frame_D_SetBloodColor},
    {.text = "Randomly Mirrored Corpses", .flags = SETUP_YES_NO | SETUP_STRICT, .x = 240, .y = 9, .key = "flipcorpses"},
    {.text = "Translucent Ghost Monsters", .flags = SETUP_YES_NO | SETUP_STRICT | SETUP_VANILLA_ONLY, .x = 240, .y = 9, .key = "ghost_monsters"},
    {.flags = SETUP_SKIP, .x = 0, .y = 9},
    {.text = "Kestro", .flags = SETUP_TITLE | SETUP_SKIP, .x = 240, .y = 9},
    {.text = "Extra Gibbing", .flags = SETUP_YES_NO | SETUP_STRICT | SETUP_CASUAL_ONLY, .x = 240, .y = 9, .key = "extra_gibbing"},
    {.text = "Bloodier Gibbing", .flags = SETUP_YES_NO | SETUP_STRICT | SETUP_CASUAL_ONLY, .x = 240, .y = 9, .key = "bloodier_gibbing"},
    {.text = "Toss Items Upon Death", .flags = SETUP_YES_NO | SETUP_STRICT | SETUP_CASUAL_ONLY, .x = 240, .y = 9, .key = "tossdrop"},
    {.flags = SETUP_RESET, .x = 301, .y = 182},
    SETUP_END_ROW,
};

// "Resolution Scale" and "Dynamic Resolution" run the same ResetVideoHeight, but only the slider
// has SETUP_ACTION_ON_CONFIRM. "Widescreen" runs the broader ResetVideo instead. "Uncapped FPS"
// and "Target FPS" also share an action, so UpdateFPSLimit must take both settings into account
// whichever one was touched. This page is number 19 in the flat count.
static setup_item_t gen_settings1[] = {
    {.text = "Resolution Scale", .flags = SETUP_THERMO | SETUP_THERMO_LONG | SETUP_ACTION_ON_CONFIRM | SETUP_SHOW_RESOLUTION, .x = 162, .y = 14, .key = "resolution_scale", .strings_id = RESOLUTION_SCALE_STRINGS, .action = ResetVideoHeight},
    {.text = "Dynamic Resolution", .flags = SETUP_YES_NO | SETUP_SHOW_RESOLUTION, .x = 162, .y = 9, .key = "dynamic_resolution", .action = ResetVideoHeight},
    {.text = "Widescreen", .flags = SETUP_CHOICE | SETUP_SHOW_RESOLUTION, .x = 162, .y = 9, .key = "widescreen", .strings_id = WIDESCREEN_STRINGS, .action = ResetVideo},
    {.text = "Fullscreen", .flags = SETUP_YES_NO, .x = 162, .y = 9, .key = "fullscreen", .action = ToggleFullScreen},
    {.flags = SETUP_SKIP, .x = 0, .y = 6},
    {.text = "Uncapped FPS", .flags = SETUP_YES_NO, .x = 162, .y = 9, .key = "uncapped", .action = UpdateFPSLimit},
    {.text = "Target FPS", .flags = SETUP_NUMBER, .x = 162, .y = 9, .key = "fpslimit", .action = UpdateFPSLimit},
    {.text = "VSync", .flags = SETUP_YES_NO, .x = 162, .y = 9, .key = "use_vsync", .action = Frame_I_ToggleVsync},
    {.flags = SETUP_SKIP, .x = 0, .y = 5},
    {.text = "Lighting Mode", .flags = SETUP_CHOICE, .x = 162, .y = 9, .key = "lighting_mode", .strings_id = LIGHTING_MODE_STRINGS, .action = Frame_I_DeferredInitColor},
    {.text = "FOV", .flags = SETUP_THERMO | SETUP_THERMO_LONG, .x = 162, .y = 14, .key = "fov", .action = UpdateFOV},
    {.text = "Gamma Correction", .flags = SETUP_THERMO | SETUP_ACTION_ON_CONFIRM, .x = 162, .y = 14, .key = "gamma2", .strings_id = GAMMA_STRINGS, .action = MN_ResetGamma},
    {.text = "Extra Lighting", .flags = SETUP_THERMO | SETUP_STRICT, .x = 162, .y = 14, .key = "extra_level_brightness"},
    {.flags = SETUP_RESET, .x = 301, .y = 182},
    SETUP_END_ROW,
};

// "Sound Module" and "Headphones Mode" run SetSoundModule, as do three rows on sfx_settings1 and
// the hearing-distance row on gen_settings7. That makes six settings that take effect through one
// routine. "MIDI Player" is the row with SETUP_WRAP, and "Music Volume" shares UpdateMusicVolume
// with the two gain sliders on music_settings1.
static setup_item_t gen_settings2[] = {
    {.text = "Sound Volume", .flags = SETUP_THERMO, .x = 162, .y = 14, .key = "sfx_volume", .action = UpdateSfxVolume},
    {.text = "Music Volume", .flags = SETUP_THERMO, .x = 162, .y = 14, .key = "music_volume", .action = UpdateMusicVolume},
    {.flags = SETUP_SKIP, .x = 0, .y = 9},
    {.text = "Sound Module", .flags = SETUP_CHOICE, .x = 162, .y = 9, .key = "snd_module", .strings_id = SOUND_MODULE_STRINGS, .action = SetSoundModule},
    {.text = "Headphones Mode", .flags = SETUP_YES_NO, .x = 162, .y = 9, .key = "snd_hrtf", .action = SetSoundModule},
    {.flags = SETUP_SKIP, .x = 0, .y = 9},
    {.text = "Extra Soundtrack", .flags = SETUP_CHOICE | SETUP_ACTION_ON_CONFIRM, .x = 162, .y = 9, .key = "extra_music", .strings_id = EXTRA_MUSIC_STRINGS, .action = RestartMusic},
    {.text = "MIDI Player", .flags = SETUP_CHOICE | SETUP_ACTION_ON_CONFIRM | SETUP_WRAP, .x = 162, .y = 18, .key = "midi_player_menu", .strings_id = MIDI_PLAYER_STRINGS, .action = SetMidiPlayer},
    {.flags = SETUP_SKIP, .x = 0, .y = 9},
    {.text = "Sound Options", .flags = SETUP_FUNC, .x = 162, .y = 9, .action = Link_Sfx},
    {.text = "Music Options", .flags = SETUP_FUNC, .x = 162, .y = 9, .action = Link_Music},
    {.text = "Equalizer Options", .flags = SETUP_FUNC, .x = 162, .y = 9, .action = Link_Equalizer},
    SETUP_END_ROW,
};

// The mouse page, flat number 21. The look and move sliders have keys that are easy to mix up:
// "Look Sensitivity" is mouse_sensitivity_y_look, while "Move Sensitivity" is mouse_sensitivity_y.
// "Free Look" has the same key, list and action as the row of that name on the pad page, so both
// edit one setting and should be kept alike.
static setup_item_t gen_settings3[] = {
    {.text = "Turn Sensitivity", .flags = SETUP_THERMO | SETUP_THERMO_LONG, .x = 162, .y = 14, .key = "mouse_sensitivity", .action = Frame_G_UpdateMouseVariables},
    {.text = "Look Sensitivity", .flags = SETUP_THERMO | SETUP_THERMO_LONG, .x = 162, .y = 14, .key = "mouse_sensitivity_y_look", .action = Frame_G_UpdateMouseVariables},
    {.text = "Move Sensitivity", .flags = SETUP_THERMO | SETUP_THERMO_LONG, .x = 162, .y = 14, .key = "mouse_sensitivity_y", .action = Frame_G_UpdateMouseVariables},
    {.text = "Strafe Sensitivity", .flags = SETUP_THERMO | SETUP_THERMO_LONG, .x = 162, .y = 14, .key = "mouse_sensitivity_strafe", .action = Frame_G_UpdateMouseVariables},
    {.flags = SETUP_SKIP, .x = 0, .y = 9},
    {.text = "Acceleration", .flags = SETUP_THERMO, .x = 162, .y = 14, .key = "mouse_acceleration", .strings_id = MOUSE_ACCEL_STRINGS, .action = Frame_G_UpdateMouseVariables},
    {.flags = SETUP_SKIP, .x = 0, .y = 9},
    {.text = "Double-Click to \"Use\"", .flags = SETUP_YES_NO, .x = 162, .y = 9, .key = "dclick_use"},
    {.text = "Free Look", .flags = SETUP_CHOICE, .x = 162, .y = 9, .key = "freelook_mode", .strings_id = FREE_LOOK_STRINGS, .action = UpdateFreeLookMode},
    {.text = "Invert Look", .flags = SETUP_YES_NO, .x = 162, .y = 9, .key = "mouse_y_invert", .action = Frame_G_UpdateMouseVariables},
    SETUP_END_ROW,
};

// The pad page, flat number 22. "Device" picks from GAMEPAD_STRINGS, for which fixed_lists has no
// entry, so its names are not ready when the fixed lists are copied. "Free Look" repeats the mouse
// page's freelook_mode row. "Rumble" shows percent names by position, so position 3 reads "30%".
static setup_item_t gen_settings4[] = {
    {.text = "Device", .flags = SETUP_CHOICE | SETUP_ACTION_ON_CONFIRM | SETUP_WRAP, .x = 162, .y = 18, .key = "joy_device", .strings_id = GAMEPAD_STRINGS, .action = UpdateGamepadDevice},
    {.flags = SETUP_SKIP, .x = 0, .y = 1},
    {.text = "Turn Speed", .flags = SETUP_THERMO | SETUP_THERMO_LONG, .x = 162, .y = 14, .key = "joy_turn_speed", .action = Frame_I_ResetGamepad},
    {.text = "Look Speed", .flags = SETUP_THERMO | SETUP_THERMO_LONG, .x = 162, .y = 14, .key = "joy_look_speed", .action = Frame_I_ResetGamepad},
    {.flags = SETUP_SKIP, .x = 0, .y = 2},
    {.text = "Free Look", .flags = SETUP_CHOICE, .x = 162, .y = 9, .key = "freelook_mode", .strings_id = FREE_LOOK_STRINGS, .action = UpdateFreeLookMode},
    {.text = "Invert Look", .flags = SETUP_YES_NO, .x = 162, .y = 9, .key = "joy_invert_look", .action = Frame_I_ResetGamepad},
    {.flags = SETUP_SKIP, .x = 0, .y = 2},
    {.text = "Movement Deadzone", .flags = SETUP_THERMO | SETUP_PERCENT, .x = 162, .y = 14, .key = "joy_movement_inner_deadzone", .action = Frame_I_ResetGamepad},
    {.text = "Camera Deadzone", .flags = SETUP_THERMO | SETUP_PERCENT, .x = 162, .y = 14, .key = "joy_camera_inner_deadzone", .action = Frame_I_ResetGamepad},
    {.text = "Rumble", .flags = SETUP_THERMO, .x = 162, .y = 14, .key = "joy_rumble", .strings_id = PERCENT_STRINGS, .action = UpdateRumble},
    {.flags = SETUP_SKIP, .x = 0, .y = 2},
    {.text = "Advanced Options", .flags = SETUP_FUNC, .x = 162, .y = 9, .action = Link_PadAdv},
    {.text = "Gyro Options", .flags = SETUP_FUNC, .x = 162, .y = 9, .action = Link_Gyro},
    SETUP_END_ROW,
};

// The "display" tab, flat number 23; the lighting, screen and color pages of the display screen
// are separate. The two voxel rows have different actions: the first updates the item that depends
// on it, and the second runs VX_SetVoxelRenderingMode. "Brightmaps" and "Swirling Flats" have no
// action, so their drawing code has to pick the setting up by itself.
static setup_item_t gen_settings5[] = {
    {.text = "Smooth Pixel Scaling", .flags = SETUP_YES_NO, .x = 215, .y = 9, .key = "smooth_scaling", .action = ResetVideo},
    {.text = "Sprite Translucency", .flags = SETUP_YES_NO | SETUP_STRICT, .x = 215, .y = 9, .key = "translucency"},
    {.text = "Partial Invisibility", .flags = SETUP_CHOICE | SETUP_STRICT, .x = 215, .y = 9, .key = "fuzzmode", .strings_id = FUZZMODE_STRINGS, .action = R_SetFuzzColumnMode},
    {.flags = SETUP_SKIP, .x = 0, .y = 9},
    {.text = "Voxels", .flags = SETUP_YES_NO | SETUP_STRICT, .x = 215, .y = 9, .key = "voxels_rendering", .action = UpdateVoxelRenderingModeItem},
    {.text = "Bounded Voxel Rendering", .flags = SETUP_YES_NO | SETUP_STRICT, .x = 215, .y = 9, .key = "bounded_voxels_rendering", .action = VX_SetVoxelRenderingMode},
    {.text = "Brightmaps", .flags = SETUP_YES_NO | SETUP_STRICT, .x = 215, .y = 9, .key = "brightmaps"},
    {.text = "Stretch Short Skies", .flags = SETUP_YES_NO, .x = 215, .y = 9, .key = "stretchsky", .action = R_UpdateStretchSkies},
    {.text = "Sky Projection", .flags = SETUP_CHOICE, .x = 215, .y = 9, .key = "sky_projection", .strings_id = SKY_PROJECTION_STRINGS, .action = R_InitPlanes},
    {.text = "Swirling Flats", .flags = SETUP_YES_NO, .x = 215, .y = 9, .key = "r_swirl"},
    {.flags = SETUP_SKIP, .x = 0, .y = 9},
    {.text = "Menu Backdrop Style", .flags = SETUP_CHOICE, .x = 215, .y = 9, .key = "menu_backdrop", .strings_id = MENU_BACKDROP_STRINGS},
    SETUP_END_ROW,
};

// Two rows need more than a stored value: "Auto save" runs AutoSaveStuff, and "Organize save
// files" asks the frame to set the save folder and warns about a restart. The interval for
// automatic saves is not here but on gen_settings7. "Game speed" is shown as a percentage and sent
// on through Frame_G_SetTimeScale.
static setup_item_t gen_settings6[] = {
    {.text = "Quality of life", .flags = SETUP_TITLE | SETUP_SKIP, .x = 215, .y = 9},
    {.text = "Screen wipe effect", .flags = SETUP_CHOICE | SETUP_STRICT, .x = 215, .y = 9, .key = "screen_melt", .strings_id = SCREEN_WIPE_STRINGS},
    {.text = "Pain/Pickup/Powerup flashes", .flags = SETUP_CHOICE | SETUP_STRICT, .x = 215, .y = 9, .key = "palette_changes", .strings_id = PALETTE_CHANGES_STRINGS, .action = UpdatePaletteItems},
    {.text = "Invulnerability effect", .flags = SETUP_CHOICE | SETUP_STRICT, .x = 215, .y = 9, .key = "invul_mode", .strings_id = INVUL_MODE_STRINGS, .action = R_InvulMode},
    {.text = "Pause Demos in Menu", .flags = SETUP_YES_NO, .x = 215, .y = 9, .key = "menu_pause_demos"},
    {.text = "Demo progress bar", .flags = SETUP_YES_NO, .x = 215, .y = 9, .key = "demobar"},
    {.text = "On death action", .flags = SETUP_CHOICE, .x = 215, .y = 9, .key = "death_use_action", .strings_id = DEATH_USE_ACTION_STRINGS},
    {.text = "Auto save", .flags = SETUP_YES_NO, .x = 215, .y = 9, .key = "autosave", .action = AutoSaveStuff},
    {.text = "Organize save files", .flags = SETUP_YES_NO | SETUP_WARN_RESTART, .x = 215, .y = 9, .key = "organize_savefiles", .action = Frame_D_SetSavegameDirectory},
    {.flags = SETUP_SKIP, .x = 0, .y = 9},
    {.text = "Miscellaneous", .flags = SETUP_TITLE | SETUP_SKIP, .x = 215, .y = 9},
    {.text = "Game speed", .flags = SETUP_NUMBER | SETUP_STRICT | SETUP_PERCENT, .x = 215, .y = 9, .key = "realtic_clock_rate", .action = Frame_G_SetTimeScale},
    {.text = "Show Quit Prompt", .flags = SETUP_YES_NO, .x = 215, .y = 9, .key = "quit_prompt"},
    {.text = "Play Quit Sound", .flags = SETUP_YES_NO, .x = 215, .y = 9, .key = "quit_sound"},
    {.text = "Show ENVARK Screen", .flags = SETUP_CHOICE, .x = 215, .y = 9, .key = "show_envark", .strings_id = ENVARK_STRINGS},
    SETUP_END_ROW,
};

// The gameplay rows carry SETUP_CASUAL_ONLY as well as SETUP_STRICT, the accessibility rows
// SETUP_STRICT alone, and "One-Key Quick-Save/Load" neither. "Hold Use to Pick up Items" has the
// key manual_pickup, distinct from the binding input_manual_pickup on keys_settings7. The closing
// two rows open the view and display screens.
static setup_item_t gen_settings7[] = {
    {.text = "Gameplay", .flags = SETUP_TITLE | SETUP_SKIP, .x = 224, .y = 9},
    {.text = "Move Over/Under Things", .flags = SETUP_CHOICE | SETUP_STRICT | SETUP_CASUAL_ONLY, .x = 224, .y = 9, .key = "over_under", .strings_id = OVER_UNDER_STRINGS},
    {.text = "Jumping/Crouching", .flags = SETUP_YES_NO | SETUP_STRICT | SETUP_CASUAL_ONLY, .x = 224, .y = 9, .key = "jump_crouch"},
    {.text = "Hold Use to Pick up Items", .flags = SETUP_YES_NO | SETUP_STRICT | SETUP_CASUAL_ONLY, .x = 224, .y = 9, .key = "manual_pickup"},
    {.flags = SETUP_SKIP, .x = 0, .y = 6},
    {.text = "Accessibility", .flags = SETUP_TITLE | SETUP_SKIP, .x = 224, .y = 9},
    {.text = "Weapon Flash Lighting", .flags = SETUP_YES_NO | SETUP_STRICT, .x = 224, .y = 9, .key = "a11y_weapon_flash"},
    {.text = "Weapon Flash Sprite", .flags = SETUP_YES_NO | SETUP_STRICT, .x = 224, .y = 9, .key = "a11y_weapon_pspr"},
    {.text = "Invulnerability Colormap", .flags = SETUP_YES_NO | SETUP_STRICT, .x = 224, .y = 9, .key = "a11y_invul_colormap"},
    {.flags = SETUP_SKIP, .x = 0, .y = 6},
    {.text = "Miscellaneous", .flags = SETUP_TITLE | SETUP_SKIP, .x = 224, .y = 9},
    {.text = "Sound Hearing Distance", .flags = SETUP_CHOICE | SETUP_STRICT, .x = 224, .y = 9, .key = "s_clipping_dist_x2", .strings_id = S_CLIPPING_DIST_STRINGS, .action = SetSoundModule},
    {.text = "One-Key Quick-Save/Load", .flags = SETUP_YES_NO, .x = 224, .y = 9, .key = "one_key_saveload"},
    {.text = "Auto Save Interval", .flags = SETUP_NUMBER, .x = 224, .y = 9, .key = "autosave_interval", .action = UpdateAutoSaveInterval, .unit = "s"},
    {.flags = SETUP_SKIP, .x = 0, .y = 6},
    {.text = "View Options", .flags = SETUP_FUNC, .x = 224, .y = 9, .action = Link_View},
    {.text = "Display Options", .flags = SETUP_FUNC, .x = 224, .y = 9, .action = Link_Display},
    SETUP_END_ROW,
};

// The compatibility page, flat number 26. "Hitbox-based Hitscan Collision" and "Allow SSG in Vark
// 1" carry SETUP_CASUAL_ONLY without SETUP_STRICT, unlike the casual rows on other pages. "Emulate
// INTERCEPTS overflow" points the other way with SETUP_VANILLA_ONLY. The default level warns about
// the next game, as a running game may keep its own.
static setup_item_t comp_settings1[] = {
    {.text = "Default Compatibility Level", .flags = SETUP_CHOICE | SETUP_WARN_NEXT_GAME, .x = 240, .y = 9, .key = "default_complevel", .strings_id = DEFAULT_COMPLEVEL_STRINGS, .action = UpdateDefaultCompatibilityLevel},
    {.flags = SETUP_SKIP, .x = 0, .y = 9},
    {.text = "Auto Strafe 50", .flags = SETUP_YES_NO | SETUP_STRICT, .x = 240, .y = 9, .key = "autostrafe50", .action = Frame_G_UpdateSideMove},
    {.text = "Pistol Start", .flags = SETUP_YES_NO | SETUP_STRICT, .x = 240, .y = 9, .key = "pistolstart"},
    {.flags = SETUP_SKIP, .x = 0, .y = 9},
    {.text = "Improved Hit Detection", .flags = SETUP_YES_NO | SETUP_STRICT, .x = 240, .y = 9, .key = "blockmapfix"},
    {.text = "Hitbox-based Hitscan Collision", .flags = SETUP_YES_NO | SETUP_CASUAL_ONLY, .x = 240, .y = 9, .key = "hitbox_hitscan"},
    {.text = "Fast Line-of-Sight Calculation", .flags = SETUP_YES_NO | SETUP_STRICT, .x = 240, .y = 9, .key = "checksight12", .action = P_UpdateCheckSight},
    {.text = "Walk Under Solid Hanging Bodies", .flags = SETUP_YES_NO | SETUP_STRICT, .x = 240, .y = 9, .key = "hangsolid"},
    {.text = "Emulate INTERCEPTS overflow", .flags = SETUP_YES_NO | SETUP_VANILLA_ONLY, .x = 240, .y = 9, .key = "emu_intercepts", .action = UpdateInterceptsEmuItem},
    {.text = "Allow SSG in Vark 1", .flags = SETUP_YES_NO | SETUP_CASUAL_ONLY, .x = 240, .y = 9, .key = "vark1_ssg"},
    {.flags = SETUP_RESET, .x = 301, .y = 182},
    SETUP_END_ROW,
};

// Three rows apply through SetSoundModule, while "SFX Channels" runs S_EvictChannels and
// "Resampler" goes straight to I_OAL_SetResampler. Pitch-shifting and cutoffs have no action. Both
// percent sliders act on confirmation and share the eleven-name percent list, so position 0 reads
// "Off" and position 10 reads "100%".
static setup_item_t sfx_settings1[] = {
    {.text = "SFX Channels", .flags = SETUP_THERMO, .x = 162, .y = 14, .key = "snd_channels", .action = S_EvictChannels},
    {.text = "Output Limiter", .flags = SETUP_YES_NO, .x = 162, .y = 9, .key = "snd_limiter", .action = SetSoundModule},
    {.flags = SETUP_SKIP, .x = 0, .y = 9},
    {.text = "Pitch-Shifting", .flags = SETUP_YES_NO, .x = 162, .y = 9, .key = "pitched_sounds"},
    {.text = "Disable Cutoffs", .flags = SETUP_YES_NO, .x = 162, .y = 9, .key = "full_sounds"},
    {.text = "Resampler", .flags = SETUP_CHOICE, .x = 162, .y = 9, .key = "snd_resampler", .strings_id = RESAMPLER_STRINGS, .action = I_OAL_SetResampler},
    {.flags = SETUP_SKIP, .x = 0, .y = 9},
    {.text = "Air Absorption", .flags = SETUP_THERMO | SETUP_ACTION_ON_CONFIRM, .x = 162, .y = 14, .key = "snd_absorption", .strings_id = PERCENT_STRINGS, .action = SetSoundModule},
    {.text = "Doppler Effect", .flags = SETUP_THERMO | SETUP_ACTION_ON_CONFIRM, .x = 162, .y = 14, .key = "snd_doppler", .strings_id = PERCENT_STRINGS, .action = SetSoundModule},
    SETUP_END_ROW,
};

// The actions follow the player a setting belongs to. Reverb and chorus run
// SetMidiPlayerFluidSynth, chip count and stereo order run SetMidiPlayerOpl, and both gain sliders
// run UpdateMusicVolume. A new row should use the action of its own player, otherwise changing it
// could restart the wrong one or leave the setting without effect.
static setup_item_t music_settings1[] = {
    {.text = "Auto Gain", .flags = SETUP_YES_NO, .x = 162, .y = 9, .key = "auto_gain", .action = ResetAutoGain},
    {.flags = SETUP_SKIP, .x = 0, .y = 9},
    {.text = "FluidSynth Gain", .flags = SETUP_THERMO, .x = 162, .y = 14, .key = "fl_gain", .action = UpdateMusicVolume, .unit = "dB"},
    {.text = "FluidSynth Reverb", .flags = SETUP_YES_NO, .x = 162, .y = 9, .key = "fl_reverb", .action = SetMidiPlayerFluidSynth},
    {.text = "FluidSynth Chorus", .flags = SETUP_YES_NO, .x = 162, .y = 9, .key = "fl_chorus", .action = SetMidiPlayerFluidSynth},
    {.flags = SETUP_SKIP, .x = 0, .y = 9},
    {.text = "OPL3 Gain", .flags = SETUP_THERMO, .x = 162, .y = 14, .key = "opl_gain", .action = UpdateMusicVolume, .unit = "dB"},
    {.text = "OPL3 Number of Chips", .flags = SETUP_THERMO | SETUP_THERMO_SHORT | SETUP_ACTION_ON_CONFIRM, .x = 162, .y = 14, .key = "num_opl_chips", .action = SetMidiPlayerOpl},
    {.text = "OPL3 Reverse Stereo", .flags = SETUP_YES_NO, .x = 162, .y = 9, .key = "opl_stereo_correct", .action = SetMidiPlayerOpl},
    SETUP_END_ROW,
};

// All ten settings run I_OAL_EqualizerPreset, the preset choice as well as the gains and
// frequencies. The routine therefore can't tell from the call which row was changed. The gains are
// sliders in dB and the frequencies are numbers in Hz; .unit supplies the text, so the names don't
// repeat it.
static setup_item_t eq_settings1[] = {
    {.text = "Preset", .flags = SETUP_CHOICE, .x = 162, .y = 9, .key = "snd_equalizer", .strings_id = EQUALIZER_PRESET_STRINGS, .action = I_OAL_EqualizerPreset},
    {.flags = SETUP_SKIP, .x = 0, .y = 4},
    {.text = "Preamp", .flags = SETUP_THERMO, .x = 162, .y = 14, .key = "snd_eq_preamp", .action = I_OAL_EqualizerPreset, .unit = "dB"},
    {.flags = SETUP_SKIP, .x = 0, .y = 4},
    {.text = "Low Gain", .flags = SETUP_THERMO, .x = 162, .y = 14, .key = "snd_eq_low_gain", .action = I_OAL_EqualizerPreset, .unit = "dB"},
    {.text = "Mid 1 Gain", .flags = SETUP_THERMO, .x = 162, .y = 14, .key = "snd_eq_mid1_gain", .action = I_OAL_EqualizerPreset, .unit = "dB"},
    {.text = "Mid 2 Gain", .flags = SETUP_THERMO, .x = 162, .y = 14, .key = "snd_eq_mid2_gain", .action = I_OAL_EqualizerPreset, .unit = "dB"},
    {.text = "High Gain", .flags = SETUP_THERMO, .x = 162, .y = 14, .key = "snd_eq_high_gain", .action = I_OAL_EqualizerPreset, .unit = "dB"},
    {.flags = SETUP_SKIP, .x = 0, .y = 4},
    {.text = "Low Cutoff", .flags = SETUP_NUMBER, .x = 162, .y = 9, .key = "snd_eq_low_cutoff", .action = I_OAL_EqualizerPreset, .unit = "Hz"},
    {.text = "Mid 1 Center", .flags = SETUP_NUMBER, .x = 162, .y = 9, .key = "snd_eq_mid1_center", .action = I_OAL_EqualizerPreset, .unit = "Hz"},
    {.text = "Mid 2 Center", .flags = SETUP_NUMBER, .x = 162, .y = 9, .key = "snd_eq_mid2_center", .action = I_OAL_EqualizerPreset, .unit = "Hz"},
    {.text = "High Cutoff", .flags = SETUP_NUMBER, .x = 162, .y = 9, .key = "snd_eq_high_cutoff", .action = I_OAL_EqualizerPreset, .unit = "Hz"},
    SETUP_END_ROW,
};

// Only "Stick Layout" and "Extra Turn Speed" run UpdateGamepad; the other settings use the plain
// gamepad reset. Keep that difference when copying a row. "Flick Time" and "Extra Ramp Time" share
// one list of times, and the two movement sensitivities share another.
static setup_item_t padadv_settings1[] = {
    {.text = "Stick Layout", .flags = SETUP_CHOICE, .x = 162, .y = 9, .key = "joy_stick_layout", .strings_id = LAYOUT_STRINGS, .action = UpdateGamepad},
    {.text = "Flick Time", .flags = SETUP_THERMO, .x = 162, .y = 14, .key = "joy_flick_time", .strings_id = TIME_MS_STRINGS, .action = Frame_I_ResetGamepad},
    {.flags = SETUP_SKIP, .x = 0, .y = 9},
    {.text = "Movement Type", .flags = SETUP_CHOICE, .x = 162, .y = 9, .key = "joy_movement_type", .strings_id = MOVEMENT_TYPE_STRINGS, .action = Frame_I_ResetGamepad},
    {.text = "Forward Sensitivity", .flags = SETUP_THERMO, .x = 162, .y = 14, .key = "joy_forward_sensitivity", .strings_id = GAMEPAD_SENSITIVITY_STRINGS, .action = Frame_I_ResetGamepad},
    {.text = "Strafe Sensitivity", .flags = SETUP_THERMO, .x = 162, .y = 14, .key = "joy_strafe_sensitivity", .strings_id = GAMEPAD_SENSITIVITY_STRINGS, .action = Frame_I_ResetGamepad},
    {.flags = SETUP_SKIP, .x = 0, .y = 9},
    {.text = "Extra Turn Speed", .flags = SETUP_THERMO | SETUP_THERMO_LONG, .x = 162, .y = 14, .key = "joy_outer_turn_speed", .action = UpdateGamepad},
    {.text = "Extra Ramp Time", .flags = SETUP_THERMO, .x = 162, .y = 14, .key = "joy_outer_ramp_time", .strings_id = TIME_MS_STRINGS, .action = Frame_I_ResetGamepad},
    {.text = "Response Curve", .flags = SETUP_THERMO, .x = 162, .y = 14, .key = "joy_camera_curve", .strings_id = CURVE_STRINGS, .action = Frame_I_ResetGamepad},
    SETUP_END_ROW,
};

// Three rows have their own actions, for aiming, acceleration and steadying, while the remaining
// settings use the gamepad reset. The sensitivity names serve "Steadying" too, so a change to that
// list reaches a row that isn't a sensitivity. The two action rows share eight names. "Calibrate"
// is the one row in these tables with a .desc, the hint on how to hold the gamepad still.
static setup_item_t gyro_settings1[] = {
    {.text = "Gyro Aiming", .flags = SETUP_YES_NO, .x = 162, .y = 9, .key = "gyro_enable", .action = UpdateGyroAiming},
    {.text = "Gyro Space", .flags = SETUP_CHOICE, .x = 162, .y = 9, .key = "gyro_space", .strings_id = GYRO_SPACE_STRINGS, .action = Frame_I_ResetGamepad},
    {.text = "Gyro Button Action", .flags = SETUP_CHOICE, .x = 162, .y = 9, .key = "gyro_button_action", .strings_id = GYRO_ACTION_STRINGS, .action = Frame_I_ResetGamepad},
    {.text = "Camera Stick Action", .flags = SETUP_CHOICE, .x = 162, .y = 9, .key = "gyro_stick_action", .strings_id = GYRO_ACTION_STRINGS, .action = Frame_I_ResetGamepad},
    {.text = "Turn Sensitivity", .flags = SETUP_THERMO | SETUP_THERMO_LONG, .x = 162, .y = 14, .key = "gyro_turn_sensitivity", .strings_id = GYRO_SENSITIVITY_STRINGS, .action = Frame_I_ResetGamepad},
    {.text = "Look Sensitivity", .flags = SETUP_THERMO | SETUP_THERMO_LONG, .x = 162, .y = 14, .key = "gyro_look_sensitivity", .strings_id = GYRO_SENSITIVITY_STRINGS, .action = Frame_I_ResetGamepad},
    {.text = "Acceleration", .flags = SETUP_THERMO | SETUP_THERMO_LONG, .x = 162, .y = 14, .key = "gyro_acceleration", .strings_id = GYRO_ACCEL_STRINGS, .action = UpdateGyroAcceleration},
    {.text = "Lower Threshold", .flags = SETUP_THERMO | SETUP_THERMO_LONG, .x = 162, .y = 14, .key = "gyro_accel_min_threshold", .action = Frame_I_ResetGamepad},
    {.text = "Upper Threshold", .flags = SETUP_THERMO | SETUP_THERMO_LONG, .x = 162, .y = 14, .key = "gyro_accel_max_threshold", .action = Frame_I_ResetGamepad},
    {.text = "Steadying", .flags = SETUP_THERMO | SETUP_THERMO_LONG, .x = 162, .y = 14, .key = "gyro_smooth_threshold", .strings_id = GYRO_SENSITIVITY_STRINGS, .action = UpdateGyroSteadying},
    {.flags = SETUP_SKIP, .x = 0, .y = 2},
    {.text = "Calibrate", .flags = SETUP_FUNC, .x = 162, .y = 9, .action = Frame_I_UpdateGyroCalibrationState, .desc = "Place gamepad on a flat surface"},
    SETUP_END_ROW,
};

// All settings here carry SETUP_STRICT. Only the first two have actions, so the remaining view
// effects have to be read from their settings when they are drawn. Height and distance values are
// labelled "mu". The chasecam distance and height rows have no action either and stay separate
// from the mode choice above them.
static setup_item_t view_settings1[] = {
    {.text = "View Height", .flags = SETUP_NUMBER | SETUP_STRICT, .x = 238, .y = 9, .key = "viewheight_value", .action = ChangeViewHeight, .unit = "mu"},
    {.text = "Vertical Target Lock-on", .flags = SETUP_YES_NO | SETUP_STRICT, .x = 238, .y = 9, .key = "vertical_lockon", .action = ToggleVerticalLockon},
    {.text = "Flinch upon", .flags = SETUP_CHOICE | SETUP_STRICT, .x = 238, .y = 9, .key = "flinching", .strings_id = FLINCHING_STRINGS},
    {.text = "Screen-Shake Effects", .flags = SETUP_YES_NO | SETUP_STRICT, .x = 238, .y = 9, .key = "screen_shake"},
    {.text = "Subtle Idle Bobbing/Breathing", .flags = SETUP_YES_NO | SETUP_STRICT, .x = 238, .y = 9, .key = "breathing"},
    {.text = "Teleporter Zoom", .flags = SETUP_YES_NO | SETUP_STRICT, .x = 238, .y = 9, .key = "teleporter_zoom"},
    {.flags = SETUP_SKIP, .x = 0, .y = 9},
    {.text = "Death Camera", .flags = SETUP_YES_NO | SETUP_STRICT, .x = 238, .y = 9, .key = "death_camera"},
    {.text = "Chasecam", .flags = SETUP_CHOICE | SETUP_STRICT, .x = 238, .y = 9, .key = "chasecam_mode", .strings_id = CHASECAM_STRINGS},
    {.text = "Chasecam Distance", .flags = SETUP_THERMO | SETUP_STRICT, .x = 150, .y = 14, .key = "chasecam_distance", .unit = "mu"},
    {.text = "Chasecam Height", .flags = SETUP_THERMO | SETUP_STRICT, .x = 150, .y = 14, .key = "chasecam_height", .unit = "mu"},
    SETUP_END_ROW,
};

// The "Lighting" tab, flat number 34. "Dithered Lighting" and "Radial Fog" share
// R_DeferredInitLightTables, which must therefore honour both settings on each run. "Fake
// Contrast" has its own routine, P_InitFakeContrast, and "Thing Lighting Mode" has none.
static setup_item_t display_settings1[] = {
    {.text = "Dithered Lighting", .flags = SETUP_YES_NO, .x = 226, .y = 9, .key = "dithered_lighting", .action = R_DeferredInitLightTables},
    {.flags = SETUP_SKIP, .x = 0, .y = 9},
    {.text = "HUD/Menu Shadows", .flags = SETUP_YES_NO, .x = 226, .y = 9, .key = "hud_menu_shadows", .action = V_InitShadowColormaps},
    {.text = "Sprite Shadows", .flags = SETUP_CHOICE | SETUP_STRICT, .x = 226, .y = 9, .key = "sprite_shadows", .strings_id = SPRITE_SHADOWS_STRINGS, .action = R_InitSpriteShadowsColormap},
    {.flags = SETUP_SKIP, .x = 0, .y = 9},
    {.text = "Thing Lighting Mode", .flags = SETUP_CHOICE | SETUP_STRICT, .x = 226, .y = 9, .key = "thing_lighting_mode", .strings_id = THING_LIGHTING_STRINGS},
    {.flags = SETUP_SKIP, .x = 0, .y = 9},
    {.text = "Radial Fog", .flags = SETUP_YES_NO, .x = 226, .y = 9, .key = "radial_fog", .action = R_DeferredInitLightTables},
    {.text = "Fake Contrast", .flags = SETUP_CHOICE | SETUP_STRICT, .x = 226, .y = 9, .key = "fake_contrast", .strings_id = FAKE_CONTRAST_STRINGS, .action = P_InitFakeContrast},
    SETUP_END_ROW,
};

// The tint rows differ in their flags: the three "No ... Tint" rows carry SETUP_STRICT, but
// "Smooth Palette Tinting" does not and has an action instead. The two caps are plain numbers
// without a unit. "Backdrop For All Menus" is a switch of its own, apart from the backdrop style
// on gen_settings5.
static setup_item_t display_settings2[] = {
    {.text = "Flip Levels", .flags = SETUP_YES_NO, .x = 226, .y = 9, .key = "flip_levels"},
    {.flags = SETUP_SKIP, .x = 0, .y = 9},
    {.text = "Backdrop For All Menus", .flags = SETUP_YES_NO, .x = 226, .y = 9, .key = "menu_background_all"},
    {.text = "No Palette Tint in Menus", .flags = SETUP_YES_NO | SETUP_STRICT, .x = 226, .y = 9, .key = "no_menu_tint"},
    {.text = "No Berserk Tint", .flags = SETUP_YES_NO | SETUP_STRICT, .x = 226, .y = 9, .key = "no_berserk_tint"},
    {.text = "No Radiation Suit Tint", .flags = SETUP_YES_NO | SETUP_STRICT, .x = 226, .y = 9, .key = "no_radsuit_tint"},
    {.text = "Night-Vision Visor Effect", .flags = SETUP_YES_NO | SETUP_STRICT, .x = 226, .y = 9, .key = "nightvision_visor"},
    {.text = "Smooth Palette Tinting", .flags = SETUP_YES_NO, .x = 226, .y = 9, .key = "smooth_palette_tinting", .action = Frame_I_DeferredInitPalettes},
    {.text = "Damage Tint Cap", .flags = SETUP_NUMBER | SETUP_STRICT, .x = 226, .y = 9, .key = "damagecount_cap"},
    {.text = "Bonus Tint Cap", .flags = SETUP_NUMBER | SETUP_STRICT, .x = 226, .y = 9, .key = "bonuscount_cap"},
    {.flags = SETUP_SKIP, .x = 0, .y = 9},
    {.text = "Screen Wipe Speed", .flags = SETUP_NUMBER | SETUP_STRICT | SETUP_PERCENT, .x = 226, .y = 9, .key = "wipe_speed_percentage"},
    {.text = "Alt. Intermission Background", .flags = SETUP_CHOICE | SETUP_STRICT, .x = 226, .y = 9, .key = "alt_interpic", .strings_id = ALT_INTERPIC_STRINGS},
    SETUP_END_ROW,
};

// Five sliders with identical flags and one action. SetPalette gets no argument, so any one change
// makes it work from all five values. With SETUP_ACTION_ON_CONFIRM on each row, a new slider added
// here without the flag would behave differently from the rest.
static setup_item_t display_settings3[] = {
    {.text = "Red Intensity", .flags = SETUP_THERMO | SETUP_THERMO_LONG | SETUP_ACTION_ON_CONFIRM | SETUP_PERCENT, .x = 128, .y = 14, .key = "red_intensity", .action = SetPalette},
    {.text = "Green Intensity", .flags = SETUP_THERMO | SETUP_THERMO_LONG | SETUP_ACTION_ON_CONFIRM | SETUP_PERCENT, .x = 128, .y = 14, .key = "green_intensity", .action = SetPalette},
    {.text = "Blue Intensity", .flags = SETUP_THERMO | SETUP_THERMO_LONG | SETUP_ACTION_ON_CONFIRM | SETUP_PERCENT, .x = 128, .y = 14, .key = "blue_intensity", .action = SetPalette},
    {.text = "Saturation", .flags = SETUP_THERMO | SETUP_THERMO_LONG | SETUP_ACTION_ON_CONFIRM | SETUP_PERCENT, .x = 128, .y = 14, .key = "color_saturation", .action = SetPalette},
    {.text = "Contrast", .flags = SETUP_THERMO | SETUP_THERMO_LONG | SETUP_ACTION_ON_CONFIRM | SETUP_PERCENT, .x = 128, .y = 14, .key = "color_contrast", .action = SetPalette},
    SETUP_END_ROW,
};

// Nine color rows that share HUDCOLOR_STRINGS with the two crosshair colors and the obituary
// color, twelve rows in all. The list has fifteen names, from "BRICK" at position 0 to "NONE" at
// 14, so its order matters to every one of them.
static setup_item_t hudcol_settings1[] = {
    {.text = "Time Scale (Game Speed %)", .flags = SETUP_COLOR, .x = 220, .y = 9, .key = "hudcolor_time_scale", .strings_id = HUDCOLOR_STRINGS},
    {.text = "Total Level Time", .flags = SETUP_COLOR, .x = 220, .y = 9, .key = "hudcolor_total_time", .strings_id = HUDCOLOR_STRINGS},
    {.text = "Level Time", .flags = SETUP_COLOR, .x = 220, .y = 9, .key = "hudcolor_time", .strings_id = HUDCOLOR_STRINGS},
    {.text = "Event Timer", .flags = SETUP_COLOR, .x = 220, .y = 9, .key = "hudcolor_event_timer", .strings_id = HUDCOLOR_STRINGS},
    {.flags = SETUP_SKIP, .x = 0, .y = 9},
    {.text = "Kills Label", .flags = SETUP_COLOR, .x = 220, .y = 9, .key = "hudcolor_kills", .strings_id = HUDCOLOR_STRINGS},
    {.text = "Items Label", .flags = SETUP_COLOR, .x = 220, .y = 9, .key = "hudcolor_items", .strings_id = HUDCOLOR_STRINGS},
    {.text = "Secrets Label", .flags = SETUP_COLOR, .x = 220, .y = 9, .key = "hudcolor_secrets", .strings_id = HUDCOLOR_STRINGS},
    {.text = "Incomplete Milestone", .flags = SETUP_COLOR, .x = 220, .y = 9, .key = "hudcolor_ms_incomp", .strings_id = HUDCOLOR_STRINGS},
    {.text = "Complete Milestone", .flags = SETUP_COLOR, .x = 220, .y = 9, .key = "hudcolor_ms_comp", .strings_id = HUDCOLOR_STRINGS},
    SETUP_END_ROW,
};

// Automap bindings in input_group 2, like those on keys_settings5. "Fancy Warping" is a yes/no
// setting and not a binding; it stands beside "Warp to Pointer" and has the same strict and casual
// conditions.
static setup_item_t mapkeys_settings1[] = {
    {.text = "Tag Finder", .flags = SETUP_INPUT | SETUP_STRICT, .x = 130, .y = 9, .key = "input_map_tagfinder", .input_group = 2, .input_id = input_map_tagfinder},
    {.flags = SETUP_SKIP, .x = 0, .y = 9},
    {.text = "Highlight P.O.I.'s", .flags = SETUP_INPUT | SETUP_STRICT, .x = 130, .y = 9, .key = "input_map_blink", .input_group = 2, .input_id = input_map_blink},
    {.flags = SETUP_SKIP, .x = 0, .y = 9},
    {.text = "Warp to Pointer", .flags = SETUP_INPUT | SETUP_STRICT | SETUP_CASUAL_ONLY, .x = 130, .y = 9, .key = "input_map_teleport", .input_group = 2, .input_id = input_map_teleport},
    {.text = "Fancy Warping", .flags = SETUP_YES_NO | SETUP_STRICT | SETUP_CASUAL_ONLY, .x = 130, .y = 9, .key = "fancy_teleport"},
    SETUP_END_ROW,
};

// Nine more cheat bindings in input_group 1. Several labels say nothing of the key they bind: "MDK
// Fist" is input_saitama and "Explosive Hitscan" is input_boomcan. Search by key when tracing one
// of them to its effect.
static setup_item_t cheatkeys_settings1[] = {
    {.text = "Infinite Ammo", .flags = SETUP_INPUT, .x = 160, .y = 9, .key = "input_infammo", .input_group = 1, .input_id = input_infammo},
    {.text = "Fast Weapons", .flags = SETUP_INPUT, .x = 160, .y = 9, .key = "input_fastweaps", .input_group = 1, .input_id = input_fastweaps},
    {.text = "Resurrect", .flags = SETUP_INPUT, .x = 160, .y = 9, .key = "input_resurrect", .input_group = 1, .input_id = input_resurrect},
    {.text = "Flight Mode", .flags = SETUP_INPUT, .x = 160, .y = 9, .key = "input_fly", .input_group = 1, .input_id = input_fly},
    {.text = "Repeat Last Summon", .flags = SETUP_INPUT, .x = 160, .y = 9, .key = "input_summonr", .input_group = 1, .input_id = input_summonr},
    {.text = "Linetarget Query", .flags = SETUP_INPUT, .x = 160, .y = 9, .key = "input_linetarget", .input_group = 1, .input_id = input_linetarget},
    {.text = "MDK Attack", .flags = SETUP_INPUT, .x = 160, .y = 9, .key = "input_mdk", .input_group = 1, .input_id = input_mdk},
    {.text = "MDK Fist", .flags = SETUP_INPUT, .x = 160, .y = 9, .key = "input_saitama", .input_group = 1, .input_id = input_saitama},
    {.text = "Explosive Hitscan", .flags = SETUP_INPUT, .x = 160, .y = 9, .key = "input_boomcan", .input_group = 1, .input_id = input_boomcan},
    SETUP_END_ROW,
};

// The custom skill screen's single page.
setup_item_t customskill_settings1[] = {
    {.text = "Thing Spawns", .flags = SETUP_CHOICE | SETUP_WARN_NEXT_GAME, .x = 240, .y = 9, .key = "custom_skill_things", .strings_id = THING_SPAWNS_STRINGS},
    {.text = "Multiplayer Things", .flags = SETUP_YES_NO | SETUP_WARN_NEXT_GAME, .x = 240, .y = 9, .key = "custom_skill_coopspawns"},
    {.text = "Duplicate Monsters", .flags = SETUP_YES_NO | SETUP_WARN_NEXT_GAME, .x = 240, .y = 9, .key = "custom_skill_x2monsters"},
    {.text = "No Monsters", .flags = SETUP_YES_NO | SETUP_WARN_NEXT_GAME, .x = 240, .y = 9, .key = "custom_skill_nomonsters"},
    {.flags = SETUP_SKIP, .x = 0, .y = 4},
    {.text = "Double Ammo From Pickups", .flags = SETUP_YES_NO | SETUP_WARN_NEXT_GAME, .x = 240, .y = 9, .key = "custom_skill_doubleammo"},
    {.text = "Halved Damage To Player", .flags = SETUP_YES_NO | SETUP_WARN_NEXT_GAME, .x = 240, .y = 9, .key = "custom_skill_halfdamage"},
    {.text = "Slow Spawn-Cube Spitter", .flags = SETUP_YES_NO | SETUP_WARN_NEXT_GAME, .x = 240, .y = 9, .key = "custom_skill_slowbrain"},
    {.flags = SETUP_SKIP, .x = 0, .y = 4},
    {.text = "Fast Monsters", .flags = SETUP_YES_NO | SETUP_WARN_NEXT_GAME, .x = 240, .y = 9, .key = "custom_skill_fast"},
    {.text = "Respawning Monsters", .flags = SETUP_YES_NO | SETUP_WARN_NEXT_GAME, .x = 240, .y = 9, .key = "custom_skill_respawn"},
    {.text = "Aggressive (Nightmare) Monsters", .flags = SETUP_YES_NO | SETUP_WARN_NEXT_GAME, .x = 240, .y = 9, .key = "custom_skill_aggressive"},
    {.flags = SETUP_SKIP, .x = 0, .y = 9},
    {.text = "Start New Game", .flags = SETUP_LEFT_JUSTIFY | SETUP_ARROW, .x = 32, .y = 9, .action = CSNewGame},
    {.text = "Restart Level -- Pistol Start", .flags = SETUP_LEFT_JUSTIFY | SETUP_ARROW, .x = 32, .y = 9, .action = CSPistolStart},
    {.text = "Restart Level -- Initial Loadout", .flags = SETUP_LEFT_JUSTIFY | SETUP_ARROW, .x = 32, .y = 9, .action = CSInitialLoadout},
    {.text = "Restart Level -- Current Loadout", .flags = SETUP_LEFT_JUSTIFY | SETUP_ARROW, .x = 32, .y = 9, .action = CSCurrentLoadout},
    SETUP_END_ROW,
};

// The seven labels stand in the order of keys_pages, and position is the only link between the
// two: "map", the fifth label, belongs to keys_settings5. The entry with a null text ends the
// list, which like the pages is passed on without a length. Insert a label and its page at the
// same position.
setup_tab_t keys_tabs[] = {{"act"}, {"weap"}, {"misc"}, {"func"}, {"map"}, {"cheat"}, {"kestro"}, {nullptr}};
// Five labels for the five pages of weap_pages: "KT1" goes with weap_settings4 and "KT2" with
// weap_settings5.
setup_tab_t weap_tabs[] = {{"Prefs"}, {"Slots"}, {"Priority"}, {"KT1"}, {"KT2"}, {nullptr}};
setup_tab_t stat_tabs[] = {{"HUD"}, {"Widgets"}, {"Crosshair"}, {"Messages"}, {"Kestro"}, {nullptr}};
// Seven labels for gen_pages. Position is what counts: "mouse" is third and goes with
// gen_settings3, "pad" is fourth and goes with gen_settings4. Moving a tab also means moving its
// page in gen_pages and in all_pages, and correcting the setup_page_ numbers at the end.
setup_tab_t gen_tabs[] = {{"video"}, {"audio"}, {"mouse"}, {"pad"}, {"display"}, {"misc"}, {"kestro"}, {nullptr}};
// A one-page screen can still have a tab list, which then holds a single label before the
// terminator. The automap, enemy, compatibility and custom skill screens have no list at all;
// setup_tabs holds a null pointer for those, so code using it must test the pointer before reading
// a label.
setup_tab_t sfx_tabs[] = {{"Sound"}, {nullptr}};
setup_tab_t midi_tabs[] = {{"Music"}, {nullptr}};
setup_tab_t equalizer_tabs[] = {{"Equalizer"}, {nullptr}};
setup_tab_t padadv_tabs[] = {{"Advanced"}, {nullptr}};
setup_tab_t gyro_tabs[] = {{"Gyro"}, {nullptr}};
setup_tab_t view_tabs[] = {{"View"}, {nullptr}};
// The one linked screen with several tabs. The labels match display_settings1, display_settings2
// and display_settings3 in that order.
setup_tab_t display_tabs[] = {{"Lighting"}, {"Screen"}, {"Colors"}, {nullptr}};
setup_tab_t hudcol_tabs[] = {{"HUD Colors"}, {nullptr}};
setup_tab_t mapkeys_tabs[] = {{"Automap"}, {nullptr}};
setup_tab_t cheatkeys_tabs[] = {{"Cheats"}, {nullptr}};

// The null pointer ends the list. MN_SetupPageIndex counts pages by walking to it, so leaving it
// out would make that loop run beyond the array. The same holds for each page list below.
setup_item_t *keys_pages[] = {keys_settings1, keys_settings2, keys_settings3, keys_settings4, keys_settings5, keys_settings6, keys_settings7, nullptr};
setup_item_t *weap_pages[] = {weap_settings1, weap_settings2, weap_settings3, weap_settings4, weap_settings5, nullptr};
setup_item_t *stat_pages[] = {stat_settings1, stat_settings2, stat_settings3, stat_settings4, stat_settings5, nullptr};
setup_item_t *auto_pages[] = {auto_settings1, nullptr};
setup_item_t *enem_pages[] = {enem_settings1, nullptr};
// The order here decides which page a tab opens and also feeds the flat numbers. gen_settings1 is
// 19, since the key, weapon, status, automap and enemy screens before it have 7 + 5 + 5 + 1 + 1
// pages; the last page, gen_settings7, is 25.
setup_item_t *gen_pages[] = {gen_settings1, gen_settings2, gen_settings3, gen_settings4, gen_settings5, gen_settings6, gen_settings7, nullptr};
setup_item_t *comp_pages[] = {comp_settings1, nullptr};
setup_item_t *sfx_pages[] = {sfx_settings1, nullptr};
setup_item_t *music_pages[] = {music_settings1, nullptr};
setup_item_t *eq_pages[] = {eq_settings1, nullptr};
setup_item_t *padadv_pages[] = {padadv_settings1, nullptr};
setup_item_t *gyro_pages[] = {gyro_settings1, nullptr};
// This screen is used for starting games as well as for settings. Its ten settings warn that they
// apply to the next game, and the four rows at the end have no key: they run CSNewGame,
// CSPistolStart, CSInitialLoadout or CSCurrentLoadout. Like the other linked or one-off screens it
// has no SETUP_RESET row; those stand on the first page of the first seven screens.
setup_item_t *customskill_pages[] = {customskill_settings1, nullptr};
setup_item_t *view_pages[] = {view_settings1, nullptr};
// A screen outside the main set with three pages. Screens listed after it, such as the HUD colors,
// get flat numbers that depend on this count: display_settings3 is 36, so hudcol_settings1 is 37.
setup_item_t *display_pages[] = {display_settings1, display_settings2, display_settings3, nullptr};
setup_item_t *hudcol_pages[] = {hudcol_settings1, nullptr};
setup_item_t *mapkeys_pages[] = {mapkeys_settings1, nullptr};
setup_item_t *cheatkeys_pages[] = {cheatkeys_settings1, nullptr};

// Fixed name lists, by slot.
struct fixed_list_t
{
    // An index into selectstrings, and so it must lie from 0 up to NUM_SELECT_STRINGS - 1; the
    // copy loop doesn't check it. Two lists with the same slot would not be joined: the later one
    // would replace the earlier.
    int slot;
    // Points at string literals, which live as long as the program. The copy into selectstrings
    // makes separate std::string objects, so changing a name there leaves this table as it was.
    std::vector<const char *> names;
};

// Most slots are plain numbers, with the list's name in the trailing comment, so inserting a value
// in the enumeration behind them would send lists to the wrong slots without a compile error. The
// order of names matters too, because a name is known by its position: in the wipe list "Fizzle"
// is 3. In the curve list "Linear" is at 10, "1.5" at 15 and "Squared" at 20, and in the gyro
// action list positions 5 to 7 are 1 to 3 with a camera reset added. Append new names where
// possible.
const fixed_list_t fixed_lists[] = {
    {1, {"Off", "Default", "Southpaw", "Legacy", "Legacy Southpaw", "Flick Stick", "Flick Stick Southpaw"}}, // layout_strings
    {5, {"Normalized", "Faster Diagonals"}}, // movement_type_strings
    {6, {"Off", "10%", "20%", "30%", "40%", "50%", "60%", "70%", "80%", "90%", "100%"}}, // percent_strings
    {7, {"", "", "", "", "", "", "", "", "", "", "Linear", "1.1", "1.2", "1.3", "1.4", "1.5", "1.6", "1.7", "1.8", "1.9", "Squared", "2.1", "2.2", "2.3", "2.4", "2.5", "2.6", "2.7", "2.8", "2.9", "Cubed"}}, // curve_strings
    {8, {"Off", "Centered", "Bobbing", "Horizontal"}}, // center_weapon_strings
    {11, {"Off", "Automap", "HUD", "Always"}}, // show_widgets_strings
    {12, {"Off", "Automap", "HUD", "Always", "Advanced"}}, // show_adv_widgets_strings
    {13, {"Match HUD", "Ratio", "Boolean", "Percent", "Remaining", "Count"}}, // stats_format_strings
    {15, {"Off", "Highlight", "Health"}}, // crosshair_target_strings
    {16, {"BRICK", "TAN", "GRAY", "GREEN", "BROWN", "GOLD", "RED", "BLUE", "ORANGE", "YELLOW", "BLUE2", "BLACK", "PURPLE", "WHITE", "NONE"}}, // hudcolor_strings
    {17, {"Off", "On", "Count", "Sound only"}}, // secretmessage_strings
    {18, {"Off", "On", "Dark"}}, // overlay_strings
    {19, {"Auto", "1", "2", "3", "4", "5", "6"}}, // automap_thickness_strings
    {20, {"Vanilla", "Fendal", "Sarn", "Orbisk"}}, // automap_preset_strings
    {21, {"Off", "On", "Flashing"}}, // automap_keyed_door_strings
    {22, {"Blocky", "Refraction", "Shadow", "Original"}}, // fuzzmode_strings
    {23, {"Off", "Hold \"Last\"", "Always On"}}, // weapon_slots_activation_strings
    {24, {"D-Pad", "Face Buttons", "1-4 Keys"}}, // weapon_slots_selection_strings
    {28, {"-4", "-3.6", "-3.2", "-2.8", "-2.4", "-2.0", "-1.6", "-1.2", "-0.8", "0", "0.5", "1", "1.5", "2", "2.5", "3", "3.5", "4"}}, // gamma_strings
    {29, {"Standard", "OpenAL 3D", "PC Speaker"}}, // sound_module_strings
    {30, {"Off", "Remix", "Original"}}, // extra_music_strings
    {32, {"Off", "Classical", "Rock", "Vocal", "Custom"}}, // equalizer_preset_strings
    {35, {"Local", "Player"}}, // gyro_space_strings
    {36, {"None", "Disable Gyro", "Enable Gyro", "Invert Gyro", "Reset Camera", "Reset / Disable Gyro", "Reset / Enable Gyro", "Reset / Invert Gyro"}}, // gyro_action_strings
    {39, {"Vanilla", "Sarn", "TVQ", "TVQ21"}}, // default_complevel_strings
    {40, {"Off", "PWAD Only", "Always"}}, // envark_strings
    {41, {"default", "last save", "nothing"}}, // death_use_action_strings
    {42, {"Off", "Dark", "Texture"}}, // menu_backdrop_strings
    {43, {"Off", "Auto", "16:10", "16:9", "21:9", "32:9"}}, // widescreen_strings
    {44, {"Off", "Melt", "Crossfade", "Fizzle", "Black Fade"}}, // screen_wipe_strings
    {45, {"Off", "On", "Reduced"}}, // palette_changes_strings
    {46, {"Vanilla", "TVQ", "Gray"}}, // invul_mode_strings
    {48, {"Off", "Auto-Aim", "Direct Aim", "Direct+Auto Aim"}}, // free_look_strings
    {49, {"Vanilla", "Smooth", "Interpolated", "True-Color"}}, // lighting_mode_strings
    {50, {"Vanilla", "Linear", "Cylindrical"}}, // sky_projection_strings
    {51, {"Vanilla", "Inv. Vanilla", "Alpha", "Inv. Alpha", "Smooth", "Inv. Smooth", "Sollum"}}, // bobbing_style_strings
    {52, {"Off", "Off Player", "Always"}}, // force_carousel_strings
    {53, {"Off", "Vertically", "Fully"}}, // crosshair_lockon_strings
    {55, {"Off", "Player Only", "All Things"}}, // over_under_strings
    {56, {"Nothing", "Landing", "Damage", "Both"}}, // flinching_strings
    {57, {"Off", "Back", "Front"}}, // chasecam_strings
    {58, {"Off", "Simple", "3D"}}, // sprite_shadows_strings
    {59, {"Origin", "Hitbox", "Per-column"}}, // thing_lighting_strings
    {60, {"Off", "Vanilla", "Smooth"}}, // fake_contrast_strings
    {61, {"Off", "IWAD only", "Always"}}, // alt_interpic_strings
    {62, {"Original", "Double"}}, // s_clipping_dist_strings
    {THING_SPAWNS_STRINGS, {"Easiest", "Easy", "Medium", "Hard", "Hardest"}},
};

} // namespace

// One vector of names per slot, shared by every row with that strings_id. It stands between
// fixed_lists and the initializer that fills it because objects in one source file are initialized
// in the order of their definitions: both the source table and these vectors must exist before the
// copy runs. Slots without a fixed list, such as the one for WEAPON_CHOICE_STRINGS, start out
// empty, so a reader has to allow for a vector without names.
std::vector<std::string> selectstrings[NUM_SELECT_STRINGS];

namespace
{

// The fixed lists fill their slots before anything reads them.
const bool fixed_lists_ready = [] {
    // Runs once during static initialization, before main. The bool exists to give the lambda a
    // place to run; its value carries no other information. Slots that fixed_lists doesn't mention
    // are left alone.
    for (const fixed_list_t &list : fixed_lists)
    {
        // assign replaces whatever the slot held, so filling a slot again later is harmless and
        // leaves no old names behind. For slot 18 the vector ends up with three strings: "Off",
        // "On" and "Dark".
        selectstrings[list.slot].assign(list.names.begin(), list.names.end());
    }
    // The crosshair labels are the status bar's list (MN_InitMenuStrings
    // takes it again once the start-up has named add-on pictures in it).
    selectstrings[CROSSHAIR_STRINGS].assign(std::begin(crosshair_strings), std::end(crosshair_strings));
    // By this point the crosshair slot has been filled as well. Reading crosshair_strings this
    // early relies on its contents being constant data, since C++ sets no order for dynamic
    // initialization between source files.
    return true;
}();

} // namespace

// Indexed by screen number, as are setup_tabs and setup_defs, and the three must keep the same
// order: entry 5 is gen_pages, gen_tabs and GeneralDef. Too many entries would fail to compile,
// but too few would leave null pointers at the end, which MN_SetupPageIndex would follow when
// counting past them. A new screen needs an entry in each of the three, and its pages at the
// matching place in all_pages.
setup_item_t **setup_screens[NUM_SETUP_SCREENS] = {keys_pages, weap_pages, stat_pages, auto_pages, enem_pages, gen_pages, comp_pages, sfx_pages, music_pages, eq_pages, padadv_pages, gyro_pages, customskill_pages, view_pages, display_pages, hudcol_pages, mapkeys_pages, cheatkeys_pages};
// Null stands for a screen without tabs, here entries 3, 4, 6 and 12: automap, enemies,
// compatibility and custom skill. The nulls keep the later lists at their proper index, so they
// can't be dropped.
setup_tab_t *setup_tabs[NUM_SETUP_SCREENS] = {keys_tabs, weap_tabs, stat_tabs, nullptr, nullptr, gen_tabs, nullptr, sfx_tabs, midi_tabs, equalizer_tabs, padadv_tabs, gyro_tabs, nullptr, view_tabs, display_tabs, hudcol_tabs, mapkeys_tabs, cheatkeys_tabs};

// The single placeholder row every options screen menu holds.
static menu_item_t Generic_Setup[1] = {{1, {}, M_DoNothing, 0, nullptr, {}, 0}};

// The leading 1 is the number of rows in Generic_Setup, the array all these menus share. The real
// rows come from the screen's pages, and what sets one menu apart from another is its draw
// routine. As the placeholder row is shared and not const, a write to it through one menu would
// show in all of them.
menu_t KeybndDef = {1, &SetupDef, Generic_Setup, MN_DrawKeybnd, 34, 5, 0, 0};
menu_t WeaponDef = {1, &SetupDef, Generic_Setup, MN_DrawWeapons, 34, 5, 0, 0};
menu_t StatusHUDDef = {1, &SetupDef, Generic_Setup, MN_DrawStatusHUD, 34, 5, 0, 0};
menu_t AutoMapDef = {1, &SetupDef, Generic_Setup, MN_DrawAutoMap, 34, 5, 0, 0};
menu_t EnemyDef = {1, &SetupDef, Generic_Setup, MN_DrawEnemy, 34, 5, 0, 0};
// Host of the seven-page general screen. The number of pages doesn't appear here, so adding a page
// changes nothing in this definition; the page and tab lists carry that.
menu_t GeneralDef = {1, &SetupDef, Generic_Setup, MN_DrawGeneral, 34, 5, 0, 0};
menu_t CompatDef = {1, &SetupDef, Generic_Setup, MN_DrawCompat, 34, 5, 0, 0};
// The screens opened through Link_ rows also name SetupDef here, and not the screen that holds the
// link. The sound screen, for instance, is reached from a page of GeneralDef but is tied to
// SetupDef all the same.
menu_t SfxDef = {1, &SetupDef, Generic_Setup, MN_DrawSfx, 34, 5, 0, 0};
menu_t MidiDef = {1, &SetupDef, Generic_Setup, MN_DrawMidi, 34, 5, 0, 0};
menu_t EqualizerDef = {1, &SetupDef, Generic_Setup, MN_DrawEqualizer, 34, 5, 0, 0};
menu_t PadAdvDef = {1, &SetupDef, Generic_Setup, MN_DrawPadAdv, 34, 5, 0, 0};
menu_t GyroDef = {1, &SetupDef, Generic_Setup, MN_DrawGyro, 34, 5, 0, 0};
// The exception among these menus: it is tied to NewDef where the others are tied to SetupDef,
// because this screen belongs to starting a game. Keep that in mind when copying a definition from
// its neighbours.
menu_t CustomSkillDef = {1, &NewDef, Generic_Setup, MN_DrawCustomSkill, 34, 5, 0, 0};
menu_t ViewDef = {1, &SetupDef, Generic_Setup, MN_DrawView, 34, 5, 0, 0};
menu_t DisplayDef = {1, &SetupDef, Generic_Setup, MN_DrawDisplay, 34, 5, 0, 0};
menu_t HUDColDef = {1, &SetupDef, Generic_Setup, MN_DrawHUDCol, 34, 5, 0, 0};
menu_t MapKeysDef = {1, &SetupDef, Generic_Setup, MN_DrawMapKeys, 34, 5, 0, 0};
menu_t CheatKeysDef = {1, &SetupDef, Generic_Setup, MN_DrawCheatKeys, 34, 5, 0, 0};
// Gives the menu for a screen number, in the order of setup_screens. The entries are addresses of
// the objects above, so changes made to a menu through this table are seen by code that uses the
// menu by name.
menu_t *setup_defs[NUM_SETUP_SCREENS] = {&KeybndDef, &WeaponDef, &StatusHUDDef, &AutoMapDef, &EnemyDef, &GeneralDef, &CompatDef, &SfxDef, &MidiDef, &EqualizerDef, &PadAdvDef, &GyroDef, &CustomSkillDef, &ViewDef, &DisplayDef, &HUDColDef, &MapKeysDef, &CheatKeysDef};

// Flat page numbers: the pages of every screen in screen order.
static setup_item_t *const all_pages[] = {keys_settings1, keys_settings2, keys_settings3, keys_settings4, keys_settings5, keys_settings6, keys_settings7, weap_settings1, weap_settings2, weap_settings3, weap_settings4, weap_settings5, stat_settings1, stat_settings2, stat_settings3, stat_settings4, stat_settings5, auto_settings1, enem_settings1, gen_settings1, gen_settings2, gen_settings3, gen_settings4, gen_settings5, gen_settings6, gen_settings7, comp_settings1, sfx_settings1, music_settings1, eq_settings1, padadv_settings1, gyro_settings1, customskill_settings1, view_settings1, display_settings1, display_settings2, display_settings3, hudcol_settings1, mapkeys_settings1, cheatkeys_settings1};

// Turns a flat page number into the page's first row, and returns null for a number outside the
// table. It is the counterpart of MN_SetupPageIndex: screen 5 and page 2 give 21, and page 21 here
// is gen_settings3. Callers must test for null before walking the rows. The page is returned
// itself and not as a copy, so edits through the pointer change the live table.
setup_item_t *MN_SetupPage(int page)
{
    // Taken from the array itself, so it follows when a page is added; at present it is 40, which
    // makes 0 to 39 valid. This works because all_pages is a true array here and, unlike the
    // per-screen lists, has no null at its end to be counted.
    constexpr int count = static_cast<int>(sizeof all_pages / sizeof all_pages[0]);
    // The range test comes first, so the table is never read with a bad index: -1 and 40 both give
    // null, while 39 gives cheatkeys_settings1.
    return page >= 0 && page < count ? all_pages[page] : nullptr;
}

// Turns a screen and a page within it into a flat number by counting the pages of all earlier
// screens. The result fits MN_SetupPage only while all_pages lists the pages in the same order as
// setup_screens. The screen must not exceed NUM_SETUP_SCREENS, as nothing here checks it.
int MN_SetupPageIndex(int screen, int page)
{
    int index = 0;
    // Stops before the requested screen, so its own pages are not counted. For screen 0 the loop
    // doesn't run and the page number is returned unchanged. For screen 14, the display screen,
    // the earlier lists add up to 34, the number held in setup_page_lighting.
    for (int s = 0; s < screen; s++)
    {
        // Each list is walked to its null entry, so the count always agrees with the lists and
        // needs no separate table of page totals. An empty list would simply add nothing, but a
        // null list pointer would be followed.
        for (setup_item_t **p = setup_screens[s]; *p; ++p)
        {
            index++;
        }
    }
    // The page isn't compared with the screen's own length, so a number that is too large runs on
    // into the next screen: screen 3 and page 1 give 17 + 1 = 18, which is enem_settings1 and not
    // a page of the automap screen.
    return index + page;
}

// This and the following numbers are written by hand and must equal the position in all_pages.
// Nothing recomputes them, so inserting a page ahead of one makes it point at the wrong page while
// everything still compiles. Here 26 is the 19 pages before the general screen plus its 7.
int setup_page_compat = 26;       // comp_settings1
// The general screen starts at 19 and this is its third page, so 19 + 2 = 21. The _a and _b pair
// matches the two pages that both hold a freelook_mode row, so a change to that setting on one
// page can concern the other.
int setup_page_general_a = 21;    // gen_settings3 (mouse)
// The fourth general page, 19 + 3. It stays one above setup_page_general_a only while the mouse
// and pad pages are neighbours in gen_pages.
int setup_page_general_b = 22;    // gen_settings4 (pad)
// The first general page and not a page of the display screen, despite the name: 7 + 5 + 5 + 1 + 1
// = 19 pages come before it.
int setup_page_display = 19;      // gen_settings1 (video)
// The first page of the display screen. After the compatibility page at 26 come seven one-page
// screens, 27 to 33, which puts this one at 34. Adding a page to any of them moves it.
int setup_page_lighting = 34;     // display_settings1
// The key screen takes 0 to 6 and the weapon screen 7 to 11, so the status bar screen starts at
// 12. Of these seven numbers it is the lowest, and so it depends on the fewest earlier pages.
int setup_page_statusbar = 12;    // stat_settings1
// The fifth general page, 19 + 4, with the "display" tab. Don't confuse it with
// setup_page_display, which is the "video" page four places before it.
int setup_page_general_display = 23; // gen_settings5 (display)
