// The start-up's settings: the order in which every subsystem registers its
// settings, and the frame's own tables (folders, video, the general game
// options, the gamepad's feel and the weapon slots).  The gamepad rows'
// variables are defined here with their defaults; the others belong to the
// files that use them and are only named here.

#include "core/m_config.h"
#include "frame/d_display.h"
#include "frame/d_files.h"
#include "frame/d_loop.h"
#include "frame/d_main.h"
#include "frame/d_endvark.h"
#include "frame/d_event.h"
#include "frame/i_gamepad.h"
#include "frame/i_gyro.h"
#include "frame/g_responder.h"
#include "menus/m_menu.h"
#include "frame/g_weapon.h"
#include "frame/i_input.h"
#include "frame/i_palette.h"
#include "frame/i_video.h"
#include "frame/m_settings.h"
#include "frame/g_game.h"
#include "saves/p_rewind.h"
#include "screens/wi_stuff.h"
#include "actors/p_inter.h"
#include "frame/g_compat.h"
#include "menus/mn_setup.h"
#include "net/net_client.h"
#include "net/net_settings.h"
#include "screens/v_video.h"
#include "screens/f_wipe.h"
#include "render/r_main.h"
#include "saves/g_demo.h"
#include "actors/p_user.h"
#include "state/g_input.h"
#include "state/g_complevel.h"
#include "screens/st_bar.h"
#include "state/d_gameopts.h"

// Describes settings as constant tables and hands them to the configuration registry at start-up.
// A row ties a configuration name to the address of a variable, mostly with a default, a setup
// screen and a help text, and with limits where it holds a number. Five small binders each
// register one table, and M_InitConfig calls them in between the binders of the other subsystems.
// The rows hold addresses and not values, so a setting can be written straight into the variable
// that the game reads. M_InitConfig starts with M_BindConfigVariables and finishes with
// M_EndRegistry, and the binders run between those two.
int show_envark;
// The definitions from here on have no initializer, so they start at zero like other static
// storage, and their real defaults stand only in joy_rows. joy_rumble, for instance, is 0 here and
// 5 in its row. Code that reads one of them before its default is applied may even see a value
// outside its range: joy_flick_time would be 0 where its row allows 10 to 50. show_envark above
// does not belong to the gamepad, and its row is in game_rows.
int joy_rumble;
int joy_flick_mode;
// Held in steps of 10 ms: the default 10 is 100 ms and the maximum 50 is 500 ms. gyro_smooth_time
// counts single milliseconds, so the two cannot be compared directly.
int joy_flick_time;
// Held in tenths of a rotation per second: the default 8 is 0.8 and 50 is 5.0. Zero turns the
// smoothing off.
int joy_flick_rotation_smooth;
// A factor in tenths: the default 10 is 1.0x and 50 is 5.0x. Zero is a factor of 0.0 and not a
// request for normal speed.
int joy_flick_rotation_speed;
// A percentage of the camera deadzone, not of the stick's whole travel, so a change to the camera
// deadzone moves this one too. With the default 90, a camera deadzone of 20 gives a flick deadzone
// of 18.
int joy_flick_deadzone;
int joy_flick_forward_deadzone;
int joy_flick_snap;
int gyro_enable;
int gyro_space;
// Concerns the local space only, which is gyro_space 0, while gyro_space defaults to 1. It has
// three states, so a plain truth test cannot tell On (1) from Invert (2).
int gyro_local_roll;
// Values 4 to 7 repeat 0 to 3 with a camera reset added: 5 is Disable (1) with a reset, 6 is
// Enable (2) with a reset and 7 is Invert (3) with a reset. The numbers are what the setting
// holds, so a new action put in the middle would change the meaning of values already chosen.
int gyro_button_action;
// Uses the same numbers as gyro_button_action for None, Disable and Enable, but stops at 2: the
// stick has no invert or reset action.
int gyro_stick_action;
// A factor in tenths, as is the look sensitivity below: the default 25 is 2.5x and 200 is 20.0x.
int gyro_turn_sensitivity;
int gyro_look_sensitivity;
// Also in tenths, but its minimum is 10, which is 1.0x, so within its range it can raise the speed
// and never lower it. The default is that neutral 1.0x.
int gyro_acceleration;
// Both acceleration thresholds are in whole degrees per second, so the upper default 75 means 75.
// Each is limited to 0 to 300 on its own, and the table does not tie the lower one to the upper
// one.
int gyro_accel_min_threshold;
int gyro_accel_max_threshold;
// In tenths of a degree per second, unlike the acceleration thresholds: the default 30 means 3.0,
// and 500 means 50.0. gyro_tightening uses the same scale, and for both of them zero means off.
int gyro_smooth_threshold;
int gyro_smooth_time;
int gyro_tightening;
// The calibration values default to 0 and have no limit at either end, since an offset can be
// negative and a bound would cut it short. Their rows name no setup screen.
int gyro_calibration_a;
int gyro_calibration_x;
int gyro_calibration_y;
int gyro_calibration_z;

// String rows have a default but no limits, and nothing here checks that a path exists. Note that
// screenshot_dir is a different variable from screenshotdir, the one TakeScreenShot tests with
// stat before it writes a picture.
static const config_row_t folder_rows[] = {
    CFG_Str("savegame_dir", &savegame_dir, "", 0, "Path where savegames are stored"),
    CFG_Str("screenshot_dir", &screenshot_dir, "", 0, "Path where screenshots are stored"),
};

// After the two variables, a number row gives default, minimum and maximum: current_video_height
// starts at 600, has 200 as its minimum and is open above. Six rows pair a default_ variable with
// a second one, in that order; the others pass null. Some numbers carry a special meaning: an
// fpslimit of 20 is within 0 to 500 but still means no limit, being under 35, and max_video_width
// uses 0 for Native although its minimum is 320. For gamma2 the neutral value is 9, and 0 stands
// for -4.
static const config_row_t video_rows[] = {
    CFG_WhereUsed(CFG_Num("current_video_height", &default_current_video_height, &current_video_height, 600, 200, CFG_UNBOUNDED, SETUP_SCREEN_NONE, "Vertical resolution")),
    CFG_Bool("dynamic_resolution", &dynamic_resolution, nullptr, 1, SETUP_SCREEN_GEN, 0, "Dynamic resolution (only above 400 rows)"),
    CFG_Str("sdl_renderdriver", &sdl_renderdriver, "", 0, "SDL render driver, possible values are opengl, opengles2, opengles, software"),
    CFG_Bool("correct_aspect_ratio", &correct_aspect_ratio, nullptr, 1, SETUP_SCREEN_GEN, 0, "Aspect ratio correction"),
    CFG_Bool("stretch_to_fit", &stretch_to_fit, nullptr, 0, SETUP_SCREEN_NONE, 0, "Stretch the frame to the window instead of letterboxing"),
    CFG_Bool("fullscreen", &fullscreen, nullptr, 1, SETUP_SCREEN_GEN, 0, "Fullscreen"),
    CFG_Bool("use_vsync", &use_vsync, nullptr, 1, SETUP_SCREEN_GEN, 0, "Vertical sync"),
    CFG_Bool("uncapped", &default_uncapped, &uncapped, 1, SETUP_SCREEN_GEN, 0, "Uncapped rendering frame rate"),
    CFG_WhereUsed(CFG_Num("fpslimit", &fpslimit, nullptr, 0, 0, 500, SETUP_SCREEN_GEN, "Framerate limit in frames per second (< 35 = Disable)")),
    CFG_Num("fps_counter_update_time", &fps_counter_update_time, nullptr, 1000, 50, 1000, SETUP_SCREEN_NONE, "Update time of the frame rate counter [milliseconds]"),
    CFG_Num("widescreen", &default_widescreen, &widescreen, 1, 0, 5, SETUP_SCREEN_GEN, "Widescreen (0 = Off; 1 = Auto; 2 = 16:10; 3 = 16:9; 4 = 21:9; 5 = 32:9)"),
    CFG_Num("lighting_mode", &lighting_mode, nullptr, 0, 0, 3, SETUP_SCREEN_GEN, "Lighting mode (0 = Vanilla; 1 = Smooth; 2 = Interpolated; 3 = True-color)"),
    CFG_Num("fov", &custom_fov, nullptr, 90, 20, 140, SETUP_SCREEN_GEN, "Field of view in degrees"),
    CFG_Num("gamma2", &gamma2, nullptr, 9, 0, 17, SETUP_SCREEN_GEN, "Custom gamma level (0 = -4; 9 = 0; 17 = 4)"),
    CFG_Bool("gamma_off_fix", &gamma_off_fix, nullptr, 0, SETUP_SCREEN_NONE, 1, "Use palette colors exactly when gamma correction is disabled"),
    CFG_Bool("smooth_scaling", &smooth_scaling, nullptr, 1, SETUP_SCREEN_GEN, 0, "Smooth pixel scaling"),
    CFG_Bool("draw_to_texture", &draw_to_texture, nullptr, 0, SETUP_SCREEN_NONE, 0, "Draw to SDL texture directly (faster, might break wipes and HOMs)"),
    CFG_Bool("clear_every_frame", &clear_every_frame, nullptr, 1, SETUP_SCREEN_NONE, 0, "Clear the renderer before every frame"),
    CFG_Bool("vga_porch_flash", &vga_porch_flash, nullptr, 0, SETUP_SCREEN_NONE, 0, "Emulate VGA \"porch\" behaviour"),
    CFG_Bool("disk_icon", &disk_icon, nullptr, 0, SETUP_SCREEN_GEN, 0, "Flashing icon during disk I/O"),
    CFG_WhereUsed(CFG_Num("video_display", &video_display, nullptr, 0, 0, CFG_UNBOUNDED, SETUP_SCREEN_NONE, "Current video display index")),
    CFG_WhereUsed(CFG_Num("max_video_width", &max_video_width, nullptr, 0, 320, CFG_UNBOUNDED, SETUP_SCREEN_NONE, "Maximum horizontal resolution (0 = Native)")),
    CFG_WhereUsed(CFG_Num("max_video_height", &max_video_height, nullptr, 0, 200, CFG_UNBOUNDED, SETUP_SCREEN_NONE, "Maximum vertical resolution (0 = Native)")),
    CFG_WhereUsed(CFG_Num("window_width", &default_window_width, &window_width, 1065, 0, CFG_UNBOUNDED, SETUP_SCREEN_NONE, "Window width")),
    CFG_WhereUsed(CFG_Num("window_height", &default_window_height, &window_height, 600, 0, CFG_UNBOUNDED, SETUP_SCREEN_NONE, "Window height")),
    CFG_Bool("grabmouse", &default_grabmouse, &grabmouse, 1, SETUP_SCREEN_GEN, 0, "Grab mouse during play"),
    CFG_Bool("mute_unfocused", &mute_unfocused, nullptr, 1, SETUP_SCREEN_GEN, 0, "Mute audio when the window is not focused"),
    CFG_Bool("smooth_palette_tinting", &smooth_palette_tinting, nullptr, 0, SETUP_SCREEN_DISPLAY, 0, "Smooth palette tinting"),
    CFG_Num("red_intensity", &red_intensity, nullptr, 100, 0, 200, SETUP_SCREEN_DISPLAY, "Red intensity percent"),
    CFG_Num("green_intensity", &green_intensity, nullptr, 100, 0, 200, SETUP_SCREEN_DISPLAY, "Green intensity percent"),
    CFG_Num("blue_intensity", &blue_intensity, nullptr, 100, 0, 200, SETUP_SCREEN_DISPLAY, "Blue intensity percent"),
    CFG_Num("color_saturation", &color_saturation, nullptr, 100, 0, 200, SETUP_SCREEN_DISPLAY, "Saturation percent of the screen's colors"),
    CFG_Num("color_contrast", &color_contrast, nullptr, 100, 10, 200, SETUP_SCREEN_DISPLAY, "Contrast percent of the screen's colors"),
};

// Units differ between rows: autosave_interval is in seconds, so 300 is five minutes, while the
// rewind times are in milliseconds. Sixty rewind key frames 1000 ms apart reach back about one
// minute. organize_savefiles also allows -1, its default, which a plain truth test would take for
// on. default_skill counts from 1 but custom_skill_things from 0, so 3 is the third choice in one
// and the fourth in the other. Some configuration names differ from their variables, such as
// screen_melt for screen_wipe; renaming the variable is harmless, renaming the key loses stored
// values.
static const config_row_t game_rows[] = {
    CFG_Menu("resolution_scale", &resolution_scale, CFG_UNBOUNDED),
    CFG_Bool("menu_pause_demos", &menu_pause_demos, nullptr, 0, SETUP_SCREEN_GEN, 0, "Pause demo loop while menu is open"),
    CFG_Num("menu_backdrop", &menu_backdrop, nullptr, 1, 0, 2, SETUP_SCREEN_GEN, "Menu backdrop (0 = Off; 1 = Dark; 2 = Texture)"),
    CFG_Num("menu_backdrop_darkening", &menu_backdrop_darkening, nullptr, 20, 0, 31, SETUP_SCREEN_NONE, "Menu backdrop darkening level"),
    CFG_Bool("menu_background_all", &menu_background_all, nullptr, 0, SETUP_SCREEN_DISPLAY, 0, "Backdrop for all menus"),
    CFG_Bool("no_menu_tint", &no_menu_tint, nullptr, 0, SETUP_SCREEN_DISPLAY, 0, "Disable palette tint in menus"),
    CFG_Bool("hud_menu_shadows", &hud_menu_shadows, nullptr, 1, SETUP_SCREEN_DISPLAY, 1, "Shadows for HUD/menu graphics"),
    CFG_Num("hud_menu_shadows_filter_pct", &hud_menu_shadows_filter_pct, nullptr, 66, 0, 100, SETUP_SCREEN_NONE, 1, "HUD/menu-shadows opacity percent"),
    CFG_Bool("hud_menu_allow_lowercase", &hud_menu_allow_lowercase, nullptr, 0, SETUP_SCREEN_NONE, 1, "Allow display of lowercase console-font characters in HUD/menu"),
    CFG_Bool("menu_help", &menu_help, nullptr, 1, SETUP_SCREEN_GEN, 0, "Show menu help line"),
    CFG_Menu("freelook_mode", &freelook_mode, 3),
    CFG_Bool("quit_prompt", &quit_prompt, nullptr, 1, SETUP_SCREEN_GEN, 0, "Show quit prompt"),
    CFG_Bool("quit_sound", &quit_sound, nullptr, 0, SETUP_SCREEN_GEN, 0, "Play quit sound"),
    CFG_Num("show_envark", &show_envark, nullptr, 0, 0, 2, SETUP_SCREEN_GEN, "Show ENVARK screen (0 = Off; 1 = PWAD Only; 2 = Always)"),
    CFG_Bool("demobar", &demobar, nullptr, 1, SETUP_SCREEN_GEN, 0, "Show demo progress bar"),
    CFG_Num("screen_melt", &screen_wipe, nullptr, 1, 0, 4, SETUP_SCREEN_GEN, "Screen wipe effect (0 = None; 1 = Melt; 2 = Crossfade; 3 = Fizzlefade; 4 = Black Fade)"),
    CFG_Num("wipe_speed_percentage", &wipe_speed_percentage, nullptr, 100, 50, 200, SETUP_SCREEN_DISPLAY, "Screen-wipe speed percent"),
    CFG_Num("alt_interpic", &alt_interpic, nullptr, 0, 0, 2, SETUP_SCREEN_DISPLAY, 1, "Alternative intermission background (0 = Off; 1 = IWAD backgrounds only; 2 = Always)"),
    CFG_Bool("inter_ratio_stats", &inter_ratio_stats, nullptr, 0, SETUP_SCREEN_GEN, 1, "Use ratios for stats in intermission screen"),
    CFG_Bool("inter_entering_delay", &inter_entering_delay, nullptr, 1, SETUP_SCREEN_GEN, 1, "Increase the duration of the \"Entering\" screen in Vark 2's intermission screen"),
    CFG_Num("palette_changes", &palette_changes, nullptr, 1, 0, 2, SETUP_SCREEN_GEN, "Palette changes when taking damage or picking up items (0 = Off; 1 = On; 2 = Reduced)"),
    CFG_Num("organize_savefiles", &organize_savefiles, nullptr, -1, -1, 1, SETUP_SCREEN_GEN, "Organize save files"),
    CFG_Bool("organize_screenshots", &organize_screenshots, nullptr, 0, SETUP_SCREEN_GEN, 0, "Organize screenshots"),
    CFG_Str("net_player_name", &net_player_name, "Player", 0, "Network setup player name"),
    CFG_Str("pronouns", &pronouns, "they/them/their/theirs/they're", 0, "Player pronouns, separated by slashes"),
    CFG_Bool("colored_blood", &colored_blood, nullptr, 0, SETUP_SCREEN_ENEM, 0, "Allow colored blood"),
    CFG_Bool("raw_input", &raw_input, nullptr, 1, SETUP_SCREEN_GEN, 0, "Raw gamepad/mouse input for turning/looking (0 = Interpolate; 1 = Raw)"),
    CFG_Bool("fake_longtics", &fake_longtics, nullptr, 1, SETUP_SCREEN_NONE, 0, "Fake high-resolution turning when using low-resolution turning"),
    CFG_Bool("shorttics", &shorttics, nullptr, 0, SETUP_SCREEN_NONE, 0, "Always use low-resolution turning"),
    CFG_Num("quickstart_cache_tics", &quickstart_cache_tics, nullptr, 0, 0, 35, SETUP_SCREEN_NONE, "Quickstart cache tics"),
    CFG_Num("default_skill", &default_skill, nullptr, 3, 1, 6, SETUP_SCREEN_NONE, "Default skill level (1 - 5; 6 = Custom)"),
    CFG_Num("custom_skill_things", &custom_skill_things, nullptr, 3, 0, 4, SETUP_SCREEN_CUSTOMSKILL, 1, "Custom Skill: things placement (0 = Easiest; 4 = Hardest)"),
    CFG_Bool("custom_skill_coopspawns", &custom_skill_coopspawns, nullptr, 0, SETUP_SCREEN_CUSTOMSKILL, 1, "Custom Skill: spawn multiplayer things"),
    CFG_Bool("custom_skill_nomonsters", &custom_skill_nomonsters, nullptr, 0, SETUP_SCREEN_CUSTOMSKILL, 1, "Custom Skill: don't spawn monsters"),
    CFG_Bool("custom_skill_doubleammo", &custom_skill_doubleammo, nullptr, 0, SETUP_SCREEN_CUSTOMSKILL, 1, "Custom Skill: receive double ammo from pickups"),
    CFG_Bool("custom_skill_halfdamage", &custom_skill_halfdamage, nullptr, 0, SETUP_SCREEN_CUSTOMSKILL, 1, "Custom Skill: player takes half the damage"),
    CFG_Bool("custom_skill_slowbrain", &custom_skill_slowbrain, nullptr, 0, SETUP_SCREEN_CUSTOMSKILL, 1, "Custom Skill: boss brain shoots cubes half as often"),
    CFG_Bool("custom_skill_fast", &custom_skill_fast, nullptr, 0, SETUP_SCREEN_CUSTOMSKILL, 1, "Custom Skill: fast monsters"),
    CFG_Bool("custom_skill_respawn", &custom_skill_respawn, nullptr, 0, SETUP_SCREEN_CUSTOMSKILL, 1, "Custom Skill: respawning monsters"),
    CFG_Bool("custom_skill_aggressive", &custom_skill_aggressive, nullptr, 0, SETUP_SCREEN_CUSTOMSKILL, 1, "Custom Skill: aggressive monsters (instant reaction time; continuous attacks)"),
    CFG_Bool("custom_skill_x2monsters", &custom_skill_x2monsters, nullptr, 0, SETUP_SCREEN_CUSTOMSKILL, 1, "Custom Skill: duplicate monster spawns"),
    CFG_Num("realtic_clock_rate", &realtic_clock_rate, nullptr, 100, 10, 1000, SETUP_SCREEN_GEN, "Game speed percent"),
    CFG_Num("max_player_corpse", &default_bodyquesize, nullptr, 32, CFG_UNBOUNDED, CFG_UNBOUNDED, SETUP_SCREEN_NONE, "Maximum number of player corpses (< 0 = No limit)"),
    CFG_Num("death_use_action", &death_use_action, nullptr, 0, 0, 2, SETUP_SCREEN_GEN, "Use-button action upon death (0 = Default; 1 = Last Save; 2 = Nothing)"),
    CFG_Bool("autosave", &autosave, nullptr, 1, SETUP_SCREEN_GEN, 0, "Auto save at the beginning of a map, after completing the previous one"),
    CFG_Num("autosave_interval", &autosave_interval, nullptr, 300, 0, 600, SETUP_SCREEN_GEN, "Periodic auto save interval in seconds (0 = Off)"),
    CFG_Bool("one_key_saveload", &one_key_saveload, nullptr, 0, SETUP_SCREEN_GEN, 0, "One-key quick-save/load"),
    CFG_Num("rewind_interval", &rewind_interval, nullptr, 1000, 100, 600000, SETUP_SCREEN_NONE, "Rewind interval in miliseconds"),
    CFG_Num("rewind_depth", &rewind_depth, nullptr, 60, 10, 3000, SETUP_SCREEN_NONE, "Number of rewind key frames to be stored"),
    CFG_Num("rewind_timeout", &rewind_timeout, nullptr, 10, 0, 50, SETUP_SCREEN_NONE, "Time to store a key frame [ms]; if exceeded, storing will stop (0 = No limit)"),
    CFG_Num("rewind_multiframe_timeout", &rewind_multiframe_timeout, nullptr, 50, 0, 250, SETUP_SCREEN_NONE, "Time to store the last 4 key frames [ms] (0 = No limit)"),
    CFG_Bool("rewind_auto", &rewind_auto, nullptr, 1, SETUP_SCREEN_NONE, 0, "Enable storing rewind key frames"),
    CFG_Bool("autorun", &autorun, nullptr, 1, SETUP_SCREEN_GEN, 0, "Always run"),
    CFG_Bool("dclick_use", &dclick_use, nullptr, 1, SETUP_SCREEN_GEN, 0, "Double click acts as use"),
    CFG_Bool("novert", &novert, nullptr, 1, SETUP_SCREEN_GEN, 0, "Disable vertical mouse movement"),
    CFG_Bool("freelook", &freelook, nullptr, 0, SETUP_SCREEN_GEN, 0, "Free look"),
    CFG_Num("vertical_aiming", &default_vertical_aiming, nullptr, 0, 0, 2, SETUP_SCREEN_GEN, "Vertical aiming (0 = Auto; 1 = Direct; 2 = Direct + Auto)"),
    CFG_Num("mouse_sensitivity", &mouse_sensitivity, nullptr, 15, 0, CFG_UNBOUNDED, SETUP_SCREEN_GEN, "Horizontal mouse sensitivity for turning"),
    CFG_Num("mouse_sensitivity_y", &mouse_sensitivity_y, nullptr, 15, 0, CFG_UNBOUNDED, SETUP_SCREEN_GEN, "Vertical mouse sensitivity for moving"),
    CFG_Num("mouse_sensitivity_strafe", &mouse_sensitivity_strafe, nullptr, 15, 0, CFG_UNBOUNDED, SETUP_SCREEN_GEN, "Horizontal mouse sensitivity for strafing"),
    CFG_Num("mouse_sensitivity_y_look", &mouse_sensitivity_y_look, nullptr, 15, 0, CFG_UNBOUNDED, SETUP_SCREEN_GEN, "Vertical mouse sensitivity for looking"),
    CFG_Num("mouse_acceleration", &mouse_acceleration, nullptr, 0, 0, 40, SETUP_SCREEN_GEN, "Mouse acceleration (0 = 1.0; 40 = 5.0)"),
    CFG_Num("mouse_acceleration_threshold", &mouse_acceleration_threshold, nullptr, 10, 0, 32, SETUP_SCREEN_GEN, "Mouse acceleration threshold"),
    CFG_Bool("mouse_y_invert", &mouse_y_invert, nullptr, 0, SETUP_SCREEN_GEN, 0, "Invert vertical mouse axis"),
    CFG_Bool("vanilla_keyboard_mapping", &vanilla_keyboard_mapping, nullptr, 0, SETUP_SCREEN_NONE, 0, "Vanilla keyboard mapping"),
};

// Holds the defaults and limits of the gamepad variables defined above. The variables are plain
// integers without units, so the help texts are where the scales are written down, and a changed
// scale needs the default, both limits and the text changed together. Out of the box gyro_enable
// is 0 while gyro_button_action is 2, Enable Gyro. gyro_space is a choice between two spaces that
// happens to fit a yes-or-no row; a third space would need a number row with limits.
static const config_row_t joy_rows[] = {
    CFG_Num("joy_rumble", &joy_rumble, nullptr, 5, 0, 10, SETUP_SCREEN_GEN, "Rumble intensity (0 = Off; 10 = 100%)"),
    CFG_Num("joy_flick_mode", &joy_flick_mode, nullptr, 0, 0, 2, SETUP_SCREEN_PADADV, "Flick mode (0 = Default; 1 = Flick Only; 2 = Rotate Only)"),
    CFG_Num("joy_flick_time", &joy_flick_time, nullptr, 10, 10, 50, SETUP_SCREEN_PADADV, "Flick time (10 = 100 ms; 50 = 500 ms)"),
    CFG_Num("joy_flick_rotation_smooth", &joy_flick_rotation_smooth, nullptr, 8, 0, 50, SETUP_SCREEN_PADADV, "Flick rotation smoothing threshold (0 = Off; 50 = 5.0 rotations/second)"),
    CFG_Num("joy_flick_rotation_speed", &joy_flick_rotation_speed, nullptr, 10, 0, 50, SETUP_SCREEN_PADADV, "Flick rotation speed (0 = 0.0x; 50 = 5.0x)"),
    CFG_Num("joy_flick_deadzone", &joy_flick_deadzone, nullptr, 90, 0, 100, SETUP_SCREEN_PADADV, "Flick deadzone relative to camera deadzone [percent]"),
    CFG_Num("joy_flick_forward_deadzone", &joy_flick_forward_deadzone, nullptr, 7, 0, 45, SETUP_SCREEN_PADADV, "Forward angle range where flicks are disabled [degrees]"),
    CFG_Num("joy_flick_snap", &joy_flick_snap, nullptr, 0, 0, 2, SETUP_SCREEN_PADADV, "Snap to cardinal directions (0 = Off; 1 = 4-way; 2 = 8-way)"),
    CFG_Bool("gyro_enable", &gyro_enable, nullptr, 0, SETUP_SCREEN_GYRO, 0, "Enable gamepad gyro aiming"),
    CFG_Bool("gyro_space", &gyro_space, nullptr, 1, SETUP_SCREEN_GYRO, 0, "Gyro space (0 = Local; 1 = Player)"),
    CFG_Num("gyro_local_roll", &gyro_local_roll, nullptr, 1, 0, 2, SETUP_SCREEN_NONE, "Local gyro space uses roll (0 = Off; 1 = On; 2 = Invert)"),
    CFG_Num("gyro_button_action", &gyro_button_action, nullptr, 2, 0, 7, SETUP_SCREEN_GYRO, "Gyro button action (0 = None; 1 = Disable Gyro; 2 = Enable Gyro; 3 = Invert Gyro; 4 = Reset Camera; 5 = Reset / Disable Gyro; 6 = Reset / Enable Gyro; 7 = Reset / Invert Gyro)"),
    CFG_Num("gyro_stick_action", &gyro_stick_action, nullptr, 0, 0, 2, SETUP_SCREEN_GYRO, "Camera stick action (0 = None; 1 = Disable Gyro; 2 = Enable Gyro)"),
    CFG_Num("gyro_turn_sensitivity", &gyro_turn_sensitivity, nullptr, 25, 0, 200, SETUP_SCREEN_GYRO, "Gyro turn sensitivity (0 = 0.0x; 200 = 20.0x)"),
    CFG_Num("gyro_look_sensitivity", &gyro_look_sensitivity, nullptr, 25, 0, 200, SETUP_SCREEN_GYRO, "Gyro look sensitivity (0 = 0.0x; 200 = 20.0x)"),
    CFG_Num("gyro_acceleration", &gyro_acceleration, nullptr, 10, 10, 200, SETUP_SCREEN_GYRO, "Gyro acceleration multiplier (10 = 1.0x; 200 = 20.0x)"),
    CFG_Num("gyro_accel_min_threshold", &gyro_accel_min_threshold, nullptr, 0, 0, 300, SETUP_SCREEN_GYRO, "Lower threshold for applying gyro acceleration [degrees/second]"),
    CFG_Num("gyro_accel_max_threshold", &gyro_accel_max_threshold, nullptr, 75, 0, 300, SETUP_SCREEN_GYRO, "Upper threshold for applying gyro acceleration [degrees/second]"),
    CFG_Num("gyro_smooth_threshold", &gyro_smooth_threshold, nullptr, 30, 0, 500, SETUP_SCREEN_GYRO, "Gyro steadying: smoothing threshold (0 = Off; 500 = 50.0 degrees/second)"),
    CFG_Num("gyro_smooth_time", &gyro_smooth_time, nullptr, 125, 0, 500, SETUP_SCREEN_NONE, "Gyro steadying: smoothing time [milliseconds]"),
    CFG_Num("gyro_tightening", &gyro_tightening, nullptr, 30, 0, 500, SETUP_SCREEN_NONE, "Gyro steadying: tightening threshold (0 = Off; 500 = 50.0 degrees/second)"),
    CFG_Num("gyro_calibration_a", &gyro_calibration_a, nullptr, 0, CFG_UNBOUNDED, CFG_UNBOUNDED, SETUP_SCREEN_NONE, "Accelerometer calibration"),
    CFG_Num("gyro_calibration_x", &gyro_calibration_x, nullptr, 0, CFG_UNBOUNDED, CFG_UNBOUNDED, SETUP_SCREEN_NONE, "Gyro calibration (x-axis)"),
    CFG_Num("gyro_calibration_y", &gyro_calibration_y, nullptr, 0, CFG_UNBOUNDED, CFG_UNBOUNDED, SETUP_SCREEN_NONE, "Gyro calibration (y-axis)"),
    CFG_Num("gyro_calibration_z", &gyro_calibration_z, nullptr, 0, CFG_UNBOUNDED, CFG_UNBOUNDED, SETUP_SCREEN_NONE, "Gyro calibration (z-axis)"),
};

// Four slots of three entries, each entry a number from 0 to 9. The defaults use each of 1 to 9
// exactly once and fill the three remaining entries with 0: slot 1 is 9, 3, 0 and slot 2 is 5, 8,
// 1. Each row limits only its own entry, so the same number may be set in several places, and code
// that walks the slots must expect repeats.
static const config_row_t weapon_slot_rows[] = {
    CFG_Num("weapon_slots_activation", &weapon_slots_activation, nullptr, 0, 0, 2, SETUP_SCREEN_WEAP, "Weapon slots activation (0 = Off; 1 = Hold \"Last\"; 2 = Always On)"),
    CFG_Num("weapon_slots_selection", &weapon_slots_selection, nullptr, 0, 0, 2, SETUP_SCREEN_WEAP, "Weapon slots selection (0 = D-Pad; 1 = Face Buttons; 2 = 1-4 Keys)"),
    CFG_Num("weapon_slots_1_1", &weapon_slots_1_1, nullptr, 9, 0, 9, SETUP_SCREEN_WEAP, "Slot 1, weapon 1"),
    CFG_Num("weapon_slots_1_2", &weapon_slots_1_2, nullptr, 3, 0, 9, SETUP_SCREEN_WEAP, "Slot 1, weapon 2"),
    CFG_Num("weapon_slots_1_3", &weapon_slots_1_3, nullptr, 0, 0, 9, SETUP_SCREEN_WEAP, "Slot 1, weapon 3"),
    CFG_Num("weapon_slots_2_1", &weapon_slots_2_1, nullptr, 5, 0, 9, SETUP_SCREEN_WEAP, "Slot 2, weapon 1"),
    CFG_Num("weapon_slots_2_2", &weapon_slots_2_2, nullptr, 8, 0, 9, SETUP_SCREEN_WEAP, "Slot 2, weapon 2"),
    CFG_Num("weapon_slots_2_3", &weapon_slots_2_3, nullptr, 1, 0, 9, SETUP_SCREEN_WEAP, "Slot 2, weapon 3"),
    CFG_Num("weapon_slots_3_1", &weapon_slots_3_1, nullptr, 6, 0, 9, SETUP_SCREEN_WEAP, "Slot 3, weapon 1"),
    CFG_Num("weapon_slots_3_2", &weapon_slots_3_2, nullptr, 7, 0, 9, SETUP_SCREEN_WEAP, "Slot 3, weapon 2"),
    CFG_Num("weapon_slots_3_3", &weapon_slots_3_3, nullptr, 0, 0, 9, SETUP_SCREEN_WEAP, "Slot 3, weapon 3"),
    CFG_Num("weapon_slots_4_1", &weapon_slots_4_1, nullptr, 4, 0, 9, SETUP_SCREEN_WEAP, "Slot 4, weapon 1"),
    CFG_Num("weapon_slots_4_2", &weapon_slots_4_2, nullptr, 2, 0, 9, SETUP_SCREEN_WEAP, "Slot 4, weapon 2"),
    CFG_Num("weapon_slots_4_3", &weapon_slots_4_3, nullptr, 0, 0, 9, SETUP_SCREEN_WEAP, "Slot 4, weapon 3"),
};

// Covers just the two folder strings; M_InitConfig calls it directly after M_BindConfigVariables.
void D_BindFolderVariables(void)
{
    // The call passes no row count and the table has no end marker, so the length has to come from
    // the array's own type. Pass the array itself, here and in the binders below; a pointer to its
    // first row would lose the length.
    M_RegisterRows(folder_rows);
}

// Besides the display mode and window size, this table registers the colour settings and a few
// that are less expected here, such as grabmouse and mute_unfocused.
void I_BindVideoVariables(void)
{
    // The rows only need the addresses of variables that other files define, so the table does not
    // depend on those files having set them first.
    M_RegisterRows(video_rows);
}

// This table also holds the mouse settings, the custom skill, autosave and rewind. raw_input is
// registered here too although it covers gamepad and mouse alike.
void G_BindGameVariables(void)
{
    M_RegisterRows(game_rows);
}

// Registers the variables this file defines itself, apart from show_envark. I_BindGamepadVariables
// is a separate binder, and both calls are needed.
void I_BindJoyVariables(void)
{
    M_RegisterRows(joy_rows);
}

// Separate from G_BindWeapVariables, which M_InitConfig calls just before it; this one adds only
// the slot settings.
void G_BindWeaponSlotVariables(void)
{
    M_RegisterRows(weapon_slot_rows);
}

// A new row in an existing table needs no change here, because its binder passes the whole table.
// A new table needs a binder and a call between the first and the last line. The function returns
// nothing, so its caller learns of no failure through it.
void M_InitConfig(void)
{
    // Runs before any table of this file is registered.
    M_BindConfigVariables();
    D_BindFolderVariables();
    I_BindVideoVariables();
    R_BindRenderVariables();
    S_BindSoundVariables();
    I_TVQ_BindVariables();
    I_OAL_BindSoundVariables();
    S_BindMidiVariables();
    I_OAL_BindVariables();
    I_MID_BindVariables();
    S_BindMusicVariables();
    // With this call show_envark gets its row, well before the gamepad variables defined beside it
    // get theirs.
    G_BindGameVariables();
    NET_BindVariables();
    // The two gamepad binders run one after the other: this one first, then the flick, rumble and
    // gyro rows of joy_rows.
    I_BindGamepadVariables();
    I_BindJoyVariables();
    // Key, mouse and gamepad bindings are lists kept for each input number, not single values, and
    // they have their own binder outside the tables of this file.
    M_BindInputVariables();
    P_BindActorVariables();
    G_BindCompVariables();
    G_BindWeapVariables();
    // The last of the five tables from this file; the binders after it belong to other subsystems.
    G_BindWeaponSlotVariables();
    ST_BindHUDVariables();
    AM_BindAutomapVariables();
    M_BindDeveloperVariables();
    // Keep this last: it ends the registration, so a new binder call belongs above it.
    M_EndRegistry();
}
