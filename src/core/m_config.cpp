// Configuration registry: the entries, their binders and the key look-up.
#include "core/m_config.h"

#include <cctype>
#include <cstring>

#include "core/i_system.h"
#include "core/i_threads.h"
#include "core/m_array.h"

default_t *defaults = nullptr;

int config_help;
int kestro_devmode;
int fail_safe;

// Variables of the other modules bound here.
extern int default_current_video_height, current_video_height, dynamic_resolution,
    correct_aspect_ratio, stretch_to_fit, fullscreen, use_vsync, default_uncapped, uncapped, fpslimit,
    fps_counter_update_time, default_widescreen, widescreen, lighting_mode, custom_fov, gamma2, gamma_off_fix,
    smooth_scaling, draw_to_texture, clear_every_frame, vga_porch_flash, disk_icon, video_display,
    max_video_width, max_video_height, default_window_width, window_width, default_window_height,
    window_height, default_grabmouse, grabmouse, mute_unfocused, smooth_palette_tinting, red_intensity, green_intensity,
    blue_intensity, color_saturation, color_contrast, snd_SfxVolume, snd_MusicVolume, pitched_sounds,
    pitched_sounds_range, full_sounds, s_clipping_dist_x2, snd_channels, snd_limiter, snd_channels_per_sfx,
    snd_volume_per_sfx, snd_module, midi_player_menu, extra_music, default_equalizer, snd_equalizer,
    default_preamp, snd_eq_preamp, default_low_gain, snd_eq_low_gain, default_low_cutoff, snd_eq_low_cutoff,
    default_mid1_gain, snd_eq_mid1_gain, default_mid1_center, snd_eq_mid1_center, default_mid1_width,
    snd_eq_mid1_width, default_mid2_gain, snd_eq_mid2_gain, default_mid2_center, snd_eq_mid2_center,
    default_mid2_width, snd_eq_mid2_width, default_high_gain, snd_eq_high_gain, default_high_cutoff,
    snd_eq_high_cutoff, resolution_scale, menu_pause_demos, menu_backdrop, menu_backdrop_darkening,
    menu_background_all, no_menu_tint, hud_menu_shadows, hud_menu_shadows_filter_pct,
    hud_menu_allow_lowercase, menu_help, freelook_mode, quit_prompt, quit_sound, show_envark, demobar,
    screen_wipe, wipe_speed_percentage, alt_interpic, inter_ratio_stats, inter_entering_delay,
    palette_changes, organize_savefiles, organize_screenshots, colored_blood, raw_input, fake_longtics,
    shorttics, quickstart_cache_tics, default_skill, custom_skill_things, custom_skill_coopspawns,
    custom_skill_nomonsters, custom_skill_doubleammo, custom_skill_halfdamage, custom_skill_slowbrain,
    custom_skill_fast, custom_skill_respawn, custom_skill_aggressive, custom_skill_x2monsters,
    realtic_clock_rate, default_bodyquesize, death_use_action, autosave, autosave_interval, one_key_saveload,
    rewind_interval, rewind_depth, rewind_timeout, rewind_multiframe_timeout, rewind_auto, autorun,
    dclick_use, novert, freelook, default_vertical_aiming, mouse_sensitivity, mouse_sensitivity_y,
    mouse_sensitivity_strafe, mouse_sensitivity_y_look, mouse_acceleration, mouse_acceleration_threshold,
    mouse_y_invert, vanilla_keyboard_mapping, joy_rumble, joy_flick_mode, joy_flick_time,
    joy_flick_rotation_smooth, joy_flick_rotation_speed, joy_flick_deadzone, joy_flick_forward_deadzone,
    joy_flick_snap, gyro_enable, gyro_space, gyro_local_roll, gyro_button_action, gyro_stick_action,
    gyro_turn_sensitivity, gyro_look_sensitivity, gyro_acceleration, gyro_accel_min_threshold,
    gyro_accel_max_threshold, gyro_smooth_threshold, gyro_smooth_time, gyro_tightening, gyro_calibration_a,
    gyro_calibration_x, gyro_calibration_y, gyro_calibration_z, default_dogs, dogs, ghost_monsters,
    default_monsters_remember, monsters_remember, default_monster_infighting, monster_infighting,
    default_monster_backing, monster_backing, default_monster_avoid_hazards, monster_avoid_hazards,
    default_monkeys, monkeys, default_monster_friction, monster_friction, default_help_friends, help_friends,
    default_distfriend, distfriend, default_dog_jumping, dog_jumping, extra_gibbing, extra_gibbing_fist,
    extra_gibbing_csaw, extra_gibbing_ssg, extra_gibbing_bfg, extra_gibbing_proj, bloodier_gibbing,
    bloodier_gibbing_splats, tossdrop, weapon_slots_activation, weapon_slots_selection, weapon_slots_1_1,
    weapon_slots_1_2, weapon_slots_1_3, weapon_slots_2_1, weapon_slots_2_2, weapon_slots_2_3,
    weapon_slots_3_1, weapon_slots_3_2, weapon_slots_3_3, weapon_slots_4_1, weapon_slots_4_2,
    weapon_slots_4_3, hud_level_stats, hud_stats_format, hud_stats_format_map, hud_stats_kills,
    hud_stats_items, hud_stats_secrets, hud_stats_kills_map, hud_stats_items_map, hud_stats_secrets_map,
    hud_level_time, hud_player_coords, hud_command_history, hud_command_history_size, hud_hide_empty_commands,
    hud_time_use, hud_widget_font, hud_time_teleport, hud_time_keypickup, hud_power_timers,
    hud_power_timers_notime, hud_allow_icons, hudcolor_titl, hudcolor_xyco, hudcolor_time_scale,
    hudcolor_total_time, hudcolor_time, hudcolor_event_timer, hudcolor_kills, hudcolor_items,
    hudcolor_secrets, hudcolor_ms_incomp, hudcolor_ms_comp, show_messages, hud_secret_message,
    hud_map_announce, announce_milestones, announce_milestone_kills, announce_milestone_items,
    announce_milestone_secrets, show_toggle_messages, show_pickup_messages, show_obituary_messages,
    show_save_messages, hudcolor_obituary, message_centered, message_colorized, message_fadeout,
    message_flash, hud_msg_duration, hud_chat_duration, hud_msg_lines, hud_msg_review_lines, hud_msg_group,
    hud_msg_scrollup, hud_anchoring, sts_colored_numbers, sts_pct_always_gray, st_solidbackground,
    hud_armor_type, hud_animated_counts, sts_show_berserk, hud_blink_keys, health_red, health_yellow,
    health_green, armor_red, armor_yellow, armor_green, ammo_red, ammo_yellow, hud_crosshair_on,
    hud_crosshair, hud_crosshair_tran_pct, hud_crosshair_health, hud_crosshair_target, hud_crosshair_lockon,
    hud_crosshair_bars, hud_crosshair_indicators, hud_crosshair_fuzzy, hud_crosshair_color,
    hud_crosshair_target_color, weapon_carousel, force_carousel, carousel_fadeout, minimap;
extern char *savegame_dir, *screenshot_dir, *sdl_renderdriver, *midi_player_string, *net_player_name,
    *pronouns, *chatmacro0, *chatmacro1, *chatmacro2, *chatmacro3, *chatmacro4, *chatmacro5, *chatmacro6,
    *chatmacro7, *chatmacro8, *chatmacro9;

static void AddEntry(const default_t &entry)
{
    array_push(defaults, entry);
}

void M_BindNum(const char *name, int *variable, int *current, int default_value, int min_value,
               int max_value, setup_screen_t screen, int wad_settable, const char *help)
{
    default_t entry{};
    entry.name = name;
    entry.variable.i = variable;
    entry.current.i = current;
    entry.default_value.i = default_value;
    entry.min_value = min_value;
    entry.max_value = max_value;
    entry.kind = CFG_NUMBER;
    entry.screen = screen;
    entry.wad_settable = wad_settable;
    entry.help = help;
    AddEntry(entry);
}

void M_BindNum(const char *name, int *variable, int *current, int default_value, int min_value,
               int max_value, setup_screen_t screen, const char *help)
{
    M_BindNum(name, variable, current, default_value, min_value, max_value, screen, 0, help);
}

void M_BindBool(const char *name, int *variable, int *current, bool default_value, setup_screen_t screen,
                int wad_settable, const char *help)
{
    M_BindNum(name, variable, current, default_value ? 1 : 0, 0, 1, screen, wad_settable, help);
}

void M_BindStr(const char *name, char **variable, const char *default_value, int wad_settable,
               const char *help)
{
    default_t entry{};
    entry.name = name;
    entry.variable.s = variable;
    entry.default_value.s = default_value ? default_value : "";
    entry.kind = CFG_STRING;
    entry.screen = SETUP_SCREEN_NONE;
    entry.wad_settable = wad_settable;
    entry.help = help;
    AddEntry(entry);
}

void M_BindInput(const char *name, int input_number, const char *help)
{
    default_t entry{};
    entry.name = name;
    entry.min_value = CFG_UNBOUNDED;
    entry.max_value = CFG_UNBOUNDED;
    entry.kind = CFG_INPUT;
    entry.screen = SETUP_SCREEN_KEYS;
    entry.help = help;
    entry.input_number = input_number;
    AddEntry(entry);
}

void M_BindMenuNum(const char *name, int *variable, int max_value)
{
    default_t entry{};
    entry.name = name;
    entry.variable.i = variable;
    entry.min_value = 0;
    entry.max_value = max_value;
    entry.kind = CFG_MENU;
    entry.screen = SETUP_SCREEN_NONE;
    AddEntry(entry);
}

// Case-blind hash: h = 2h + c with letters counted as capitals.
static uint32_t KeyHash(const char *key)
{
    uint32_t h = 0;
    for (const unsigned char *p = reinterpret_cast<const unsigned char *>(key); *p; ++p)
    {
        h = h * 2u + static_cast<uint32_t>(toupper(*p));
    }
    return h;
}

static bool hash_built = false;
// Entries before the terminator.
static int RegistryLength(void)
{
    int n = 0;
    while (n < array_size(defaults) && defaults[n].name)
    {
        ++n;
    }
    return n;
}

static void BuildHashChains(int count)
{
    for (int i = 0; i < count; ++i)
    {
        default_t *head_slot = &defaults[KeyHash(defaults[i].name) % static_cast<uint32_t>(count)];
        defaults[i].hash_next = head_slot->hash_head;
        head_slot->hash_head = &defaults[i];
    }
}

default_t *M_LookupDefault(const char *name)
{
    const int count = RegistryLength();
    if (count > 0)
    {
        if (!hash_built)
        {
            BuildHashChains(count);
            hash_built = true;
        }
        for (default_t *d = defaults[KeyHash(name) % static_cast<uint32_t>(count)].hash_head; d;
             d = d->hash_next)
        {
            if (!strcasecmp(d->name, name))
            {
                return d;
            }
        }
    }
    I_Printf(PRINT_WARNING, "Unknown config key: %s", name);
    return nullptr;
}

void M_InitConfig(void)
{
    M_BindBool("config_help", &config_help, nullptr, 1, SETUP_SCREEN_NONE, 0, "Show help strings about each variable in the config file");
    M_BindNum("worker_threads", &cvar_worker_threads, nullptr, -1, 0, 255, SETUP_SCREEN_NONE, "Number of additional threads to use (-1 = Auto)");
    M_BindStr("savegame_dir", &savegame_dir, "", 0, "Path where savegames are stored");
    M_BindStr("screenshot_dir", &screenshot_dir, "", 0, "Path where screenshots are stored");
    M_BindNum("current_video_height", &default_current_video_height, &current_video_height, 600, 200, CFG_UNBOUNDED, SETUP_SCREEN_NONE, "Vertical resolution");
    M_BindBool("dynamic_resolution", &dynamic_resolution, nullptr, 1, SETUP_SCREEN_GEN, 0, "Dynamic resolution (only above 400 rows)");
    M_BindStr("sdl_renderdriver", &sdl_renderdriver, "", 0, "SDL render driver, possible values are opengl, opengles2, opengles, software");
    M_BindBool("correct_aspect_ratio", &correct_aspect_ratio, nullptr, 1, SETUP_SCREEN_GEN, 0, "Aspect ratio correction");
    M_BindBool("stretch_to_fit", &stretch_to_fit, nullptr, 0, SETUP_SCREEN_NONE, 0, "Stretch the frame to the window instead of letterboxing");
    M_BindBool("fullscreen", &fullscreen, nullptr, 1, SETUP_SCREEN_GEN, 0, "Fullscreen");
    M_BindBool("use_vsync", &use_vsync, nullptr, 1, SETUP_SCREEN_GEN, 0, "Vertical sync");
    M_BindBool("uncapped", &default_uncapped, &uncapped, 1, SETUP_SCREEN_GEN, 0, "Uncapped rendering frame rate");
    M_BindNum("fpslimit", &fpslimit, nullptr, 0, 0, 500, SETUP_SCREEN_GEN, "Framerate limit in frames per second (< 35 = Disable)");
    M_BindNum("fps_counter_update_time", &fps_counter_update_time, nullptr, 1000, 50, 1000, SETUP_SCREEN_NONE, "Update time of the frame rate counter [milliseconds]");
    M_BindNum("widescreen", &default_widescreen, &widescreen, 1, 0, 5, SETUP_SCREEN_GEN, "Widescreen (0 = Off; 1 = Auto; 2 = 16:10; 3 = 16:9; 4 = 21:9; 5 = 32:9)");
    M_BindNum("lighting_mode", &lighting_mode, nullptr, 0, 0, 3, SETUP_SCREEN_GEN, "Lighting mode (0 = Vanilla; 1 = Smooth; 2 = Interpolated; 3 = True-color)");
    M_BindNum("fov", &custom_fov, nullptr, 90, 20, 140, SETUP_SCREEN_GEN, "Field of view in degrees");
    M_BindNum("gamma2", &gamma2, nullptr, 9, 0, 17, SETUP_SCREEN_GEN, "Custom gamma level (0 = -4; 9 = 0; 17 = 4)");
    M_BindBool("gamma_off_fix", &gamma_off_fix, nullptr, 0, SETUP_SCREEN_NONE, 1, "Use palette colors exactly when gamma correction is disabled");
    M_BindBool("smooth_scaling", &smooth_scaling, nullptr, 1, SETUP_SCREEN_GEN, 0, "Smooth pixel scaling");
    M_BindBool("draw_to_texture", &draw_to_texture, nullptr, 0, SETUP_SCREEN_NONE, 0, "Draw to SDL texture directly (faster, might break wipes and HOMs)");
    M_BindBool("clear_every_frame", &clear_every_frame, nullptr, 1, SETUP_SCREEN_NONE, 0, "Clear the renderer before every frame");
    M_BindBool("vga_porch_flash", &vga_porch_flash, nullptr, 0, SETUP_SCREEN_NONE, 0, "Emulate VGA \"porch\" behaviour");
    M_BindBool("disk_icon", &disk_icon, nullptr, 0, SETUP_SCREEN_GEN, 0, "Flashing icon during disk I/O");
    M_BindNum("video_display", &video_display, nullptr, 0, 0, CFG_UNBOUNDED, SETUP_SCREEN_NONE, "Current video display index");
    M_BindNum("max_video_width", &max_video_width, nullptr, 0, 320, CFG_UNBOUNDED, SETUP_SCREEN_NONE, "Maximum horizontal resolution (0 = Native)");
    M_BindNum("max_video_height", &max_video_height, nullptr, 0, 200, CFG_UNBOUNDED, SETUP_SCREEN_NONE, "Maximum vertical resolution (0 = Native)");
    M_BindNum("window_width", &default_window_width, &window_width, 1065, 0, CFG_UNBOUNDED, SETUP_SCREEN_NONE, "Window width");
    M_BindNum("window_height", &default_window_height, &window_height, 600, 0, CFG_UNBOUNDED, SETUP_SCREEN_NONE, "Window height");
    M_BindBool("grabmouse", &default_grabmouse, &grabmouse, 1, SETUP_SCREEN_GEN, 0, "Grab mouse during play");
    M_BindBool("mute_unfocused", &mute_unfocused, nullptr, 1, SETUP_SCREEN_GEN, 0, "Mute audio when the window is not focused");
    M_BindBool("smooth_palette_tinting", &smooth_palette_tinting, nullptr, 0, SETUP_SCREEN_GEN, 0, "Smooth palette tinting");
    M_BindNum("red_intensity", &red_intensity, nullptr, 100, 0, 200, SETUP_SCREEN_GEN, "Red intensity percent");
    M_BindNum("green_intensity", &green_intensity, nullptr, 100, 0, 200, SETUP_SCREEN_GEN, "Green intensity percent");
    M_BindNum("blue_intensity", &blue_intensity, nullptr, 100, 0, 200, SETUP_SCREEN_GEN, "Blue intensity percent");
    M_BindNum("color_saturation", &color_saturation, nullptr, 100, 0, 200, SETUP_SCREEN_GEN, "Saturation percent of the screen's colors");
    M_BindNum("color_contrast", &color_contrast, nullptr, 100, 10, 200, SETUP_SCREEN_GEN, "Contrast percent of the screen's colors");
    R_BindRenderVariables();
    M_BindNum("sfx_volume", &snd_SfxVolume, nullptr, 8, 0, 15, SETUP_SCREEN_NONE, "Sound effects volume");
    M_BindNum("music_volume", &snd_MusicVolume, nullptr, 8, 0, 15, SETUP_SCREEN_NONE, "Music volume");
    M_BindBool("pitched_sounds", &pitched_sounds, nullptr, 0, SETUP_SCREEN_SFX, 0, "Variable pitch for sound effects");
    M_BindNum("pitched_sounds_range", &pitched_sounds_range, nullptr, 100, 10, 200, SETUP_SCREEN_NONE, 1, "Percentage of variable sound pitch (100 = Vanilla pitch range)");
    M_BindBool("full_sounds", &full_sounds, nullptr, 0, SETUP_SCREEN_SFX, 0, "Play sounds in full length (prevent cutoffs)");
    M_BindBool("s_clipping_dist_x2", &s_clipping_dist_x2, nullptr, 0, SETUP_SCREEN_GEN, 1, "Double sound-clipping distance");
    M_BindNum("snd_channels", &snd_channels, nullptr, 32, 1, 32, SETUP_SCREEN_SFX, "Number of sound channels");
    M_BindBool("snd_limiter", &snd_limiter, nullptr, 0, SETUP_SCREEN_SFX, 0, "Use sound output limiter");
    M_BindNum("snd_channels_per_sfx", &snd_channels_per_sfx, nullptr, 5, 0, 32, SETUP_SCREEN_NONE, "[Limiter] Max number of channels to play the same sound (0 = Off)");
    M_BindNum("snd_volume_per_sfx", &snd_volume_per_sfx, nullptr, 500, 0, 3200, SETUP_SCREEN_NONE, "[Limiter] Max volume for sounds played by multiple channels [percent] (0 = Off)");
    M_BindNum("snd_module", &snd_module, nullptr, 0, 0, 2, SETUP_SCREEN_SFX, "Sound module (0 = Standard; 1 = OpenAL 3D; 2 = PC Speaker Sound)");
    I_TVQ_BindVariables();
    I_OAL_BindSoundVariables();
    M_BindMenuNum("midi_player_menu", &midi_player_menu, CFG_UNBOUNDED);
    M_BindStr("midi_player_string", &midi_player_string, "", 0, "MIDI Player string");
    I_OAL_BindVariables();
    I_MID_BindVariables();
    M_BindNum("extra_music", &extra_music, nullptr, 0, 0, 2, SETUP_SCREEN_MUSIC, "Extra soundtrack (0 = Off; 1 = Remix; 2 = Original)");
    M_BindNum("snd_equalizer", &default_equalizer, &snd_equalizer, 0, 0, 4, SETUP_SCREEN_EQ, "Equalizer preset (0 = Off; 1 = Classical; 2 = Rock; 3 = Vocal; 4 = Custom)");
    M_BindNum("snd_eq_preamp", &default_preamp, &snd_eq_preamp, 0, -24, 0, SETUP_SCREEN_EQ, "Equalizer preamp gain [dB]");
    M_BindNum("snd_eq_low_gain", &default_low_gain, &snd_eq_low_gain, 0, -12, 12, SETUP_SCREEN_EQ, "Equalizer low frequency range gain [dB]");
    M_BindNum("snd_eq_low_cutoff", &default_low_cutoff, &snd_eq_low_cutoff, 200, 50, 800, SETUP_SCREEN_EQ, "Equalizer low cut-off frequency [Hz]");
    M_BindNum("snd_eq_mid1_gain", &default_mid1_gain, &snd_eq_mid1_gain, 0, -12, 12, SETUP_SCREEN_EQ, "Equalizer mid1 frequency range gain [dB]");
    M_BindNum("snd_eq_mid1_center", &default_mid1_center, &snd_eq_mid1_center, 500, 200, 3000, SETUP_SCREEN_EQ, "Equalizer mid1 center frequency [Hz]");
    M_BindNum("snd_eq_mid1_width", &default_mid1_width, &snd_eq_mid1_width, 100, 1, 100, SETUP_SCREEN_EQ, "Equalizer mid1 bandwidth [octave] (1 = 0.01; 100 = 1.0)");
    M_BindNum("snd_eq_mid2_gain", &default_mid2_gain, &snd_eq_mid2_gain, 0, -12, 12, SETUP_SCREEN_EQ, "Equalizer mid2 frequency range gain [dB]");
    M_BindNum("snd_eq_mid2_center", &default_mid2_center, &snd_eq_mid2_center, 3000, 1000, 8000, SETUP_SCREEN_EQ, "Equalizer mid2 center frequency [Hz]");
    M_BindNum("snd_eq_mid2_width", &default_mid2_width, &snd_eq_mid2_width, 100, 1, 100, SETUP_SCREEN_EQ, "Equalizer mid2 bandwidth [octave] (1 = 0.01; 100 = 1.0)");
    M_BindNum("snd_eq_high_gain", &default_high_gain, &snd_eq_high_gain, 0, -12, 12, SETUP_SCREEN_EQ, "Equalizer high frequency range gain [dB]");
    M_BindNum("snd_eq_high_cutoff", &default_high_cutoff, &snd_eq_high_cutoff, 6000, 4000, 16000, SETUP_SCREEN_EQ, "Equalizer high cut-off frequency [Hz]");
    M_BindMenuNum("resolution_scale", &resolution_scale, CFG_UNBOUNDED);
    M_BindBool("menu_pause_demos", &menu_pause_demos, nullptr, 0, SETUP_SCREEN_GEN, 0, "Pause demo loop while menu is open");
    M_BindNum("menu_backdrop", &menu_backdrop, nullptr, 1, 0, 2, SETUP_SCREEN_GEN, "Menu backdrop (0 = Off; 1 = Dark; 2 = Texture)");
    M_BindNum("menu_backdrop_darkening", &menu_backdrop_darkening, nullptr, 20, 0, 31, SETUP_SCREEN_NONE, "Menu backdrop darkening level");
    M_BindBool("menu_background_all", &menu_background_all, nullptr, 0, SETUP_SCREEN_NONE, 0, "Backdrop for all menus");
    M_BindBool("no_menu_tint", &no_menu_tint, nullptr, 0, SETUP_SCREEN_GEN, 0, "Disable palette tint in menus");
    M_BindBool("hud_menu_shadows", &hud_menu_shadows, nullptr, 1, SETUP_SCREEN_GEN, 1, "Shadows for HUD/menu graphics");
    M_BindNum("hud_menu_shadows_filter_pct", &hud_menu_shadows_filter_pct, nullptr, 66, 0, 100, SETUP_SCREEN_NONE, 1, "HUD/menu-shadows opacity percent");
    M_BindBool("hud_menu_allow_lowercase", &hud_menu_allow_lowercase, nullptr, 0, SETUP_SCREEN_NONE, 0, "Allow lowercase letters in HUD/menu texts");
    M_BindBool("menu_help", &menu_help, nullptr, 1, SETUP_SCREEN_GEN, 0, "Show menu help line");
    M_BindMenuNum("freelook_mode", &freelook_mode, 3);
    M_BindBool("quit_prompt", &quit_prompt, nullptr, 1, SETUP_SCREEN_GEN, 0, "Show quit prompt");
    M_BindBool("quit_sound", &quit_sound, nullptr, 0, SETUP_SCREEN_GEN, 0, "Play quit sound");
    M_BindNum("show_envark", &show_envark, nullptr, 0, 0, 2, SETUP_SCREEN_GEN, "Show ENVARK screen (0 = Off; 1 = PWAD Only; 2 = Always)");
    M_BindBool("demobar", &demobar, nullptr, 1, SETUP_SCREEN_GEN, 0, "Show demo progress bar");
    M_BindNum("screen_melt", &screen_wipe, nullptr, 1, 0, 4, SETUP_SCREEN_GEN, "Screen wipe effect (0 = None; 1 = Melt; 2 = Crossfade; 3 = Fizzlefade; 4 = Black Fade)");
    M_BindNum("wipe_speed_percentage", &wipe_speed_percentage, nullptr, 100, 50, 200, SETUP_SCREEN_GEN, "Screen-wipe speed percent");
    M_BindNum("alt_interpic", &alt_interpic, nullptr, 0, 0, 2, SETUP_SCREEN_GEN, "Alternative intermission background (0 = Off; 1 = IWAD backgrounds only; 2 = Always)");
    M_BindBool("inter_ratio_stats", &inter_ratio_stats, nullptr, 0, SETUP_SCREEN_GEN, 1, "Use ratios for stats in intermission screen");
    M_BindBool("inter_entering_delay", &inter_entering_delay, nullptr, 1, SETUP_SCREEN_GEN, 0, "Increase the duration of the \"Entering\" screen in Vark 2's intermission screen");
    M_BindBool("palette_changes", &palette_changes, nullptr, 1, SETUP_SCREEN_GEN, 0, "Palette changes when taking damage or picking up items");
    M_BindNum("organize_savefiles", &organize_savefiles, nullptr, -1, -1, 1, SETUP_SCREEN_GEN, "Organize save files");
    M_BindBool("organize_screenshots", &organize_screenshots, nullptr, 0, SETUP_SCREEN_GEN, 0, "Organize screenshots");
    M_BindStr("net_player_name", &net_player_name, "Player", 0, "Network setup player name");
    M_BindStr("pronouns", &pronouns, "they/them/their/theirs/they're", 0, "Player pronouns, separated by slashes");
    M_BindBool("colored_blood", &colored_blood, nullptr, 0, SETUP_SCREEN_ENEM, 0, "Allow colored blood");
    M_BindBool("raw_input", &raw_input, nullptr, 1, SETUP_SCREEN_GEN, 0, "Raw gamepad/mouse input for turning/looking (0 = Interpolate; 1 = Raw)");
    M_BindBool("fake_longtics", &fake_longtics, nullptr, 1, SETUP_SCREEN_NONE, 0, "Fake high-resolution turning when using low-resolution turning");
    M_BindBool("shorttics", &shorttics, nullptr, 0, SETUP_SCREEN_NONE, 0, "Always use low-resolution turning");
    M_BindNum("quickstart_cache_tics", &quickstart_cache_tics, nullptr, 0, 0, 35, SETUP_SCREEN_NONE, "Quickstart cache tics");
    M_BindNum("default_skill", &default_skill, nullptr, 3, 1, 6, SETUP_SCREEN_NONE, "Default skill level (1 - 5; 6 = Custom)");
    M_BindNum("custom_skill_things", &custom_skill_things, nullptr, 3, 0, 4, SETUP_SCREEN_CUSTOMSKILL, "Custom Skill: things placement (0 = Easiest; 4 = Hardest)");
    M_BindBool("custom_skill_coopspawns", &custom_skill_coopspawns, nullptr, 0, SETUP_SCREEN_CUSTOMSKILL, 0, "Custom Skill: spawn multiplayer things");
    M_BindBool("custom_skill_nomonsters", &custom_skill_nomonsters, nullptr, 0, SETUP_SCREEN_CUSTOMSKILL, 0, "Custom Skill: don't spawn monsters");
    M_BindBool("custom_skill_doubleammo", &custom_skill_doubleammo, nullptr, 0, SETUP_SCREEN_CUSTOMSKILL, 0, "Custom Skill: receive double ammo from pickups");
    M_BindBool("custom_skill_halfdamage", &custom_skill_halfdamage, nullptr, 0, SETUP_SCREEN_CUSTOMSKILL, 0, "Custom Skill: player takes half the damage");
    M_BindBool("custom_skill_slowbrain", &custom_skill_slowbrain, nullptr, 0, SETUP_SCREEN_CUSTOMSKILL, 0, "Custom Skill: boss brain shoots cubes half as often");
    M_BindBool("custom_skill_fast", &custom_skill_fast, nullptr, 0, SETUP_SCREEN_CUSTOMSKILL, 0, "Custom Skill: fast monsters");
    M_BindBool("custom_skill_respawn", &custom_skill_respawn, nullptr, 0, SETUP_SCREEN_CUSTOMSKILL, 0, "Custom Skill: respawning monsters");
    M_BindBool("custom_skill_aggressive", &custom_skill_aggressive, nullptr, 0, SETUP_SCREEN_CUSTOMSKILL, 0, "Custom Skill: aggressive monsters (instant reaction time; continuous attacks)");
    M_BindBool("custom_skill_x2monsters", &custom_skill_x2monsters, nullptr, 0, SETUP_SCREEN_CUSTOMSKILL, 0, "Custom Skill: duplicate monster spawns");
    M_BindNum("realtic_clock_rate", &realtic_clock_rate, nullptr, 100, 10, 1000, SETUP_SCREEN_GEN, "Game speed percent");
    M_BindNum("max_player_corpse", &default_bodyquesize, nullptr, 32, CFG_UNBOUNDED, CFG_UNBOUNDED, SETUP_SCREEN_NONE, "Maximum number of player corpses (< 0 = No limit)");
    M_BindNum("death_use_action", &death_use_action, nullptr, 0, 0, 2, SETUP_SCREEN_GEN, "Use-button action upon death (0 = Default; 1 = Last Save; 2 = Nothing)");
    M_BindBool("autosave", &autosave, nullptr, 1, SETUP_SCREEN_GEN, 0, "Auto save at the beginning of a map, after completing the previous one");
    M_BindNum("autosave_interval", &autosave_interval, nullptr, 300, 0, 600, SETUP_SCREEN_GEN, "Periodic auto save interval in seconds (0 = Off)");
    M_BindBool("one_key_saveload", &one_key_saveload, nullptr, 0, SETUP_SCREEN_GEN, 0, "One-key quick-save/load");
    M_BindNum("rewind_interval", &rewind_interval, nullptr, 1000, 100, 600000, SETUP_SCREEN_NONE, "Rewind interval in miliseconds");
    M_BindNum("rewind_depth", &rewind_depth, nullptr, 60, 10, 3000, SETUP_SCREEN_NONE, "Number of rewind key frames to be stored");
    M_BindNum("rewind_timeout", &rewind_timeout, nullptr, 10, 0, 50, SETUP_SCREEN_NONE, "Time to store a key frame [ms]; if exceeded, storing will stop (0 = No limit)");
    M_BindNum("rewind_multiframe_timeout", &rewind_multiframe_timeout, nullptr, 50, 0, 250, SETUP_SCREEN_NONE, "Time to store the last 4 key frames [ms] (0 = No limit)");
    M_BindBool("rewind_auto", &rewind_auto, nullptr, 1, SETUP_SCREEN_NONE, 0, "Enable storing rewind key frames");
    M_BindBool("autorun", &autorun, nullptr, 1, SETUP_SCREEN_GEN, 0, "Always run");
    M_BindBool("dclick_use", &dclick_use, nullptr, 1, SETUP_SCREEN_GEN, 0, "Double click acts as use");
    M_BindBool("novert", &novert, nullptr, 1, SETUP_SCREEN_GEN, 0, "Disable vertical mouse movement");
    M_BindBool("freelook", &freelook, nullptr, 0, SETUP_SCREEN_GEN, 0, "Free look");
    M_BindNum("vertical_aiming", &default_vertical_aiming, nullptr, 0, 0, 2, SETUP_SCREEN_GEN, "Vertical aiming (0 = Auto; 1 = Direct; 2 = Direct + Auto)");
    M_BindNum("mouse_sensitivity", &mouse_sensitivity, nullptr, 15, 0, CFG_UNBOUNDED, SETUP_SCREEN_GEN, "Horizontal mouse sensitivity for turning");
    M_BindNum("mouse_sensitivity_y", &mouse_sensitivity_y, nullptr, 15, 0, CFG_UNBOUNDED, SETUP_SCREEN_GEN, "Vertical mouse sensitivity for moving");
    M_BindNum("mouse_sensitivity_strafe", &mouse_sensitivity_strafe, nullptr, 15, 0, CFG_UNBOUNDED, SETUP_SCREEN_GEN, "Horizontal mouse sensitivity for strafing");
    M_BindNum("mouse_sensitivity_y_look", &mouse_sensitivity_y_look, nullptr, 15, 0, CFG_UNBOUNDED, SETUP_SCREEN_GEN, "Vertical mouse sensitivity for looking");
    M_BindNum("mouse_acceleration", &mouse_acceleration, nullptr, 0, 0, 40, SETUP_SCREEN_GEN, "Mouse acceleration (0 = 1.0; 40 = 5.0)");
    M_BindNum("mouse_acceleration_threshold", &mouse_acceleration_threshold, nullptr, 10, 0, 32, SETUP_SCREEN_GEN, "Mouse acceleration threshold");
    M_BindBool("mouse_y_invert", &mouse_y_invert, nullptr, 0, SETUP_SCREEN_GEN, 0, "Invert vertical mouse axis");
    M_BindBool("vanilla_keyboard_mapping", &vanilla_keyboard_mapping, nullptr, 0, SETUP_SCREEN_NONE, 0, "Vanilla keyboard mapping");
    I_BindGamepadVariables();
    M_BindNum("joy_rumble", &joy_rumble, nullptr, 5, 0, 10, SETUP_SCREEN_GEN, "Rumble intensity (0 = Off; 10 = 100%)");
    M_BindNum("joy_flick_mode", &joy_flick_mode, nullptr, 0, 0, 2, SETUP_SCREEN_PADADV, "Flick mode (0 = Default; 1 = Flick Only; 2 = Rotate Only)");
    M_BindNum("joy_flick_time", &joy_flick_time, nullptr, 10, 10, 50, SETUP_SCREEN_PADADV, "Flick time (10 = 100 ms; 50 = 500 ms)");
    M_BindNum("joy_flick_rotation_smooth", &joy_flick_rotation_smooth, nullptr, 8, 0, 50, SETUP_SCREEN_PADADV, "Flick rotation smoothing threshold (0 = Off; 50 = 5.0 rotations/second)");
    M_BindNum("joy_flick_rotation_speed", &joy_flick_rotation_speed, nullptr, 10, 0, 50, SETUP_SCREEN_PADADV, "Flick rotation speed (0 = 0.0x; 50 = 5.0x)");
    M_BindNum("joy_flick_deadzone", &joy_flick_deadzone, nullptr, 90, 0, 100, SETUP_SCREEN_PADADV, "Flick deadzone relative to camera deadzone [percent]");
    M_BindNum("joy_flick_forward_deadzone", &joy_flick_forward_deadzone, nullptr, 7, 0, 45, SETUP_SCREEN_PADADV, "Forward angle range where flicks are disabled [degrees]");
    M_BindNum("joy_flick_snap", &joy_flick_snap, nullptr, 0, 0, 2, SETUP_SCREEN_PADADV, "Snap to cardinal directions (0 = Off; 1 = 4-way; 2 = 8-way)");
    M_BindBool("gyro_enable", &gyro_enable, nullptr, 0, SETUP_SCREEN_GYRO, 0, "Enable gamepad gyro aiming");
    M_BindBool("gyro_space", &gyro_space, nullptr, 1, SETUP_SCREEN_GYRO, 0, "Gyro space (0 = Local; 1 = Player)");
    M_BindNum("gyro_local_roll", &gyro_local_roll, nullptr, 1, 0, 2, SETUP_SCREEN_GYRO, "Local gyro space uses roll (0 = Off; 1 = On; 2 = Invert)");
    M_BindNum("gyro_button_action", &gyro_button_action, nullptr, 2, 0, 7, SETUP_SCREEN_GYRO, "Gyro button action (0 = None; 1 = Disable Gyro; 2 = Enable Gyro; 3 = Invert Gyro; 4 = Reset Camera; 5 = Reset / Disable Gyro; 6 = Reset / Enable Gyro; 7 = Reset / Invert Gyro)");
    M_BindNum("gyro_stick_action", &gyro_stick_action, nullptr, 0, 0, 2, SETUP_SCREEN_GYRO, "Camera stick action (0 = None; 1 = Disable Gyro; 2 = Enable Gyro)");
    M_BindNum("gyro_turn_sensitivity", &gyro_turn_sensitivity, nullptr, 25, 0, 200, SETUP_SCREEN_GYRO, "Gyro turn sensitivity (0 = 0.0x; 200 = 20.0x)");
    M_BindNum("gyro_look_sensitivity", &gyro_look_sensitivity, nullptr, 25, 0, 200, SETUP_SCREEN_GYRO, "Gyro look sensitivity (0 = 0.0x; 200 = 20.0x)");
    M_BindNum("gyro_acceleration", &gyro_acceleration, nullptr, 10, 10, 200, SETUP_SCREEN_GYRO, "Gyro acceleration multiplier (10 = 1.0x; 200 = 20.0x)");
    M_BindNum("gyro_accel_min_threshold", &gyro_accel_min_threshold, nullptr, 0, 0, 300, SETUP_SCREEN_GYRO, "Lower threshold for applying gyro acceleration [degrees/second]");
    M_BindNum("gyro_accel_max_threshold", &gyro_accel_max_threshold, nullptr, 75, 0, 300, SETUP_SCREEN_GYRO, "Upper threshold for applying gyro acceleration [degrees/second]");
    M_BindNum("gyro_smooth_threshold", &gyro_smooth_threshold, nullptr, 30, 0, 500, SETUP_SCREEN_GYRO, "Gyro steadying: smoothing threshold (0 = Off; 500 = 50.0 degrees/second)");
    M_BindNum("gyro_smooth_time", &gyro_smooth_time, nullptr, 125, 0, 500, SETUP_SCREEN_GYRO, "Gyro steadying: smoothing time [milliseconds]");
    M_BindNum("gyro_tightening", &gyro_tightening, nullptr, 30, 0, 500, SETUP_SCREEN_GYRO, "Gyro steadying: tightening threshold (0 = Off; 500 = 50.0 degrees/second)");
    M_BindNum("gyro_calibration_a", &gyro_calibration_a, nullptr, 0, CFG_UNBOUNDED, CFG_UNBOUNDED, SETUP_SCREEN_NONE, "Accelerometer calibration");
    M_BindNum("gyro_calibration_x", &gyro_calibration_x, nullptr, 0, CFG_UNBOUNDED, CFG_UNBOUNDED, SETUP_SCREEN_NONE, "Gyro calibration (x-axis)");
    M_BindNum("gyro_calibration_y", &gyro_calibration_y, nullptr, 0, CFG_UNBOUNDED, CFG_UNBOUNDED, SETUP_SCREEN_NONE, "Gyro calibration (y-axis)");
    M_BindNum("gyro_calibration_z", &gyro_calibration_z, nullptr, 0, CFG_UNBOUNDED, CFG_UNBOUNDED, SETUP_SCREEN_NONE, "Gyro calibration (z-axis)");
    M_BindInputVariables();
    M_BindNum("player_helpers", &default_dogs, &dogs, 0, 0, 3, SETUP_SCREEN_ENEM, 1, "Number of helper dogs to spawn at map start");
    M_BindBool("ghost_monsters", &ghost_monsters, nullptr, 1, SETUP_SCREEN_ENEM, 0, "Translucent ghost monsters (resurrected pools of gore)");
    M_BindBool("monsters_remember", &default_monsters_remember, &monsters_remember, 1, SETUP_SCREEN_NONE, 1, "Monsters return to their previous target after losing their current one");
    M_BindBool("monster_infighting", &default_monster_infighting, &monster_infighting, 1, SETUP_SCREEN_NONE, 1, "Monsters fight each other when provoked");
    M_BindBool("monster_backing", &default_monster_backing, &monster_backing, 0, SETUP_SCREEN_NONE, 1, "Ranged monsters back away from melee targets");
    M_BindBool("monster_avoid_hazards", &default_monster_avoid_hazards, &monster_avoid_hazards, 1, SETUP_SCREEN_NONE, 1, "Monsters avoid hazards such as crushing ceilings");
    M_BindBool("monkeys", &default_monkeys, &monkeys, 0, SETUP_SCREEN_NONE, 1, "Monsters move up and down steep stairs");
    M_BindBool("monster_friction", &default_monster_friction, &monster_friction, 1, SETUP_SCREEN_NONE, 1, "Monsters are affected by friction modifiers");
    M_BindBool("help_friends", &default_help_friends, &help_friends, 0, SETUP_SCREEN_NONE, 1, "Monsters help dying friends");
    M_BindNum("friend_distance", &default_distfriend, &distfriend, 128, 0, 999, SETUP_SCREEN_NONE, 1, "Minimum distance that friends keep between each other");
    M_BindBool("dog_jumping", &default_dog_jumping, &dog_jumping, 1, SETUP_SCREEN_NONE, 1, "Dogs are able to jump down from high ledges");
    M_BindBool("extra_gibbing", &extra_gibbing, nullptr, 0, SETUP_SCREEN_ENEM, 0, "Enable extra gibbing in general (affected by CVARs below)");
    M_BindBool("extra_gibbing_fist", &extra_gibbing_fist, nullptr, 1, SETUP_SCREEN_NONE, 0, "Extra gibbing for berserk fist");
    M_BindBool("extra_gibbing_csaw", &extra_gibbing_csaw, nullptr, 1, SETUP_SCREEN_NONE, 0, "Extra gibbing for chainsaw");
    M_BindBool("extra_gibbing_ssg", &extra_gibbing_ssg, nullptr, 1, SETUP_SCREEN_NONE, 0, "Extra gibbing for super shotgun");
    M_BindBool("extra_gibbing_bfg", &extra_gibbing_bfg, nullptr, 1, SETUP_SCREEN_NONE, 0, "Extra gibbing for BFG tracers");
    M_BindBool("extra_gibbing_proj", &extra_gibbing_proj, nullptr, 1, SETUP_SCREEN_NONE, 0, "Extra gibbing for projectiles");
    M_BindBool("bloodier_gibbing", &bloodier_gibbing, nullptr, 0, SETUP_SCREEN_ENEM, 0, "Bloodier gibbing");
    M_BindNum("bloodier_gibbing_splats", &bloodier_gibbing_splats, nullptr, 40, 10, 256, SETUP_SCREEN_NONE, "Max. number of bloodier-gibbing splats");
    M_BindBool("tossdrop", &tossdrop, nullptr, 0, SETUP_SCREEN_ENEM, 0, "Enemies toss their items dropped upon death");
    G_BindCompVariables();
    G_BindWeapVariables();
    M_BindNum("weapon_slots_activation", &weapon_slots_activation, nullptr, 0, 0, 2, SETUP_SCREEN_WEAP, "Weapon slots activation (0 = Off; 1 = Hold \"Last\"; 2 = Always On)");
    M_BindNum("weapon_slots_selection", &weapon_slots_selection, nullptr, 0, 0, 2, SETUP_SCREEN_WEAP, "Weapon slots selection (0 = D-Pad; 1 = Face Buttons; 2 = 1-4 Keys)");
    M_BindNum("weapon_slots_1_1", &weapon_slots_1_1, nullptr, 9, 0, 9, SETUP_SCREEN_WEAP, "Slot 1, weapon 1");
    M_BindNum("weapon_slots_1_2", &weapon_slots_1_2, nullptr, 3, 0, 9, SETUP_SCREEN_WEAP, "Slot 1, weapon 2");
    M_BindNum("weapon_slots_1_3", &weapon_slots_1_3, nullptr, 0, 0, 9, SETUP_SCREEN_WEAP, "Slot 1, weapon 3");
    M_BindNum("weapon_slots_2_1", &weapon_slots_2_1, nullptr, 5, 0, 9, SETUP_SCREEN_WEAP, "Slot 2, weapon 1");
    M_BindNum("weapon_slots_2_2", &weapon_slots_2_2, nullptr, 8, 0, 9, SETUP_SCREEN_WEAP, "Slot 2, weapon 2");
    M_BindNum("weapon_slots_2_3", &weapon_slots_2_3, nullptr, 1, 0, 9, SETUP_SCREEN_WEAP, "Slot 2, weapon 3");
    M_BindNum("weapon_slots_3_1", &weapon_slots_3_1, nullptr, 6, 0, 9, SETUP_SCREEN_WEAP, "Slot 3, weapon 1");
    M_BindNum("weapon_slots_3_2", &weapon_slots_3_2, nullptr, 7, 0, 9, SETUP_SCREEN_WEAP, "Slot 3, weapon 2");
    M_BindNum("weapon_slots_3_3", &weapon_slots_3_3, nullptr, 0, 0, 9, SETUP_SCREEN_WEAP, "Slot 3, weapon 3");
    M_BindNum("weapon_slots_4_1", &weapon_slots_4_1, nullptr, 4, 0, 9, SETUP_SCREEN_WEAP, "Slot 4, weapon 1");
    M_BindNum("weapon_slots_4_2", &weapon_slots_4_2, nullptr, 2, 0, 9, SETUP_SCREEN_WEAP, "Slot 4, weapon 2");
    M_BindNum("weapon_slots_4_3", &weapon_slots_4_3, nullptr, 0, 0, 9, SETUP_SCREEN_WEAP, "Slot 4, weapon 3");
    M_BindNum("hud_level_stats", &hud_level_stats, nullptr, 0, 0, 3, SETUP_SCREEN_STAT, "Show level stats (kills, items and secrets) (1 = On automap; 2 = On HUD; 3 = Always)");
    M_BindNum("hud_stats_format", &hud_stats_format, nullptr, 1, 1, 5, SETUP_SCREEN_STAT, "Format of level stats (1 = Ratio; 2 = Boolean; 3 = Percent; 4 = Remaining; 5 = Count)");
    M_BindNum("hud_stats_format_map", &hud_stats_format_map, nullptr, 0, 0, 5, SETUP_SCREEN_STAT, "Format of level stats in automap (0 = Same as above)");
    M_BindBool("hud_stats_kills", &hud_stats_kills, nullptr, 1, SETUP_SCREEN_STAT, 0, "Show kills count in level stats");
    M_BindBool("hud_stats_items", &hud_stats_items, nullptr, 1, SETUP_SCREEN_STAT, 0, "Show items count in level stats");
    M_BindBool("hud_stats_secrets", &hud_stats_secrets, nullptr, 1, SETUP_SCREEN_STAT, 0, "Show secrets count in level stats");
    M_BindBool("hud_stats_kills_map", &hud_stats_kills_map, nullptr, 1, SETUP_SCREEN_STAT, 0, "Show kills count in automap level stats");
    M_BindBool("hud_stats_items_map", &hud_stats_items_map, nullptr, 1, SETUP_SCREEN_STAT, 0, "Show items count in automap level stats");
    M_BindBool("hud_stats_secrets_map", &hud_stats_secrets_map, nullptr, 1, SETUP_SCREEN_STAT, 0, "Show secrets count in automap level stats");
    M_BindNum("hud_level_time", &hud_level_time, nullptr, 0, 0, 3, SETUP_SCREEN_STAT, "Show level time (1 = On automap; 2 = On HUD; 3 = Always)");
    M_BindNum("hud_player_coords", &hud_player_coords, nullptr, 1, 0, 4, SETUP_SCREEN_STAT, "Show player coordinates (1 = On automap; 2 = On HUD; 3 = Always; 4 = Advanced)");
    M_BindBool("hud_command_history", &hud_command_history, nullptr, 0, SETUP_SCREEN_STAT, 0, "Show command history");
    M_BindNum("hud_command_history_size", &hud_command_history_size, nullptr, 10, 1, 20, SETUP_SCREEN_STAT, "Number of commands to display for command history");
    M_BindBool("hud_hide_empty_commands", &hud_hide_empty_commands, nullptr, 1, SETUP_SCREEN_STAT, 0, "Hide empty commands from command history");
    M_BindBool("hud_time_use", &hud_time_use, nullptr, 0, SETUP_SCREEN_STAT, 0, "Show split time when pressing the use-button");
    M_BindNum("hud_widget_font", &hud_widget_font, nullptr, 1, 0, 3, SETUP_SCREEN_STAT, "Use standard font for HUD widgets (1 = On automap; 2 = On HUD; 3 = Always)");
    M_BindBool("hud_time_teleport", &hud_time_teleport, nullptr, 0, SETUP_SCREEN_STAT, 0, "Show split time when going through a teleporter");
    M_BindBool("hud_time_keypickup", &hud_time_keypickup, nullptr, 0, SETUP_SCREEN_STAT, 0, "Show split time when picking up a key");
    M_BindNum("hud_power_timers", &hud_power_timers, nullptr, 0, 0, 3, SETUP_SCREEN_STAT, "Show powerup timers (1 = On automap; 2 = On HUD; 3 = Always)");
    M_BindBool("hud_power_timers_notime", &hud_power_timers_notime, nullptr, 0, SETUP_SCREEN_STAT, 0, "Show powerups without their remaining time");
    M_BindBool("hud_allow_icons", &hud_allow_icons, nullptr, 1, SETUP_SCREEN_STAT, 0, "Allow icons in HUD widgets");
    M_BindNum("hudcolor_titl", &hudcolor_titl, nullptr, 5, 0, 14, SETUP_SCREEN_NONE, 1, "Color range used for automap level title");
    M_BindNum("hudcolor_xyco", &hudcolor_xyco, nullptr, 3, 0, 14, SETUP_SCREEN_NONE, 1, "Color range used for automap coordinates");
    M_BindNum("hudcolor_time_scale", &hudcolor_time_scale, nullptr, 7, 0, 14, SETUP_SCREEN_NONE, 1, "Color range used for time scale (game speed percent)");
    M_BindNum("hudcolor_total_time", &hudcolor_total_time, nullptr, 3, 0, 14, SETUP_SCREEN_NONE, 1, "Color range used for total level time");
    M_BindNum("hudcolor_time", &hudcolor_time, nullptr, 2, 0, 14, SETUP_SCREEN_NONE, 1, "Color range used for level time");
    M_BindNum("hudcolor_event_timer", &hudcolor_event_timer, nullptr, 5, 0, 14, SETUP_SCREEN_NONE, 1, "Color range used for event timer");
    M_BindNum("hudcolor_kills", &hudcolor_kills, nullptr, 6, 0, 14, SETUP_SCREEN_NONE, 1, "Color range used for kills label");
    M_BindNum("hudcolor_items", &hudcolor_items, nullptr, 6, 0, 14, SETUP_SCREEN_NONE, 1, "Color range used for items label");
    M_BindNum("hudcolor_secrets", &hudcolor_secrets, nullptr, 6, 0, 14, SETUP_SCREEN_NONE, 1, "Color range used for secrets label");
    M_BindNum("hudcolor_ms_incomp", &hudcolor_ms_incomp, nullptr, 2, 0, 14, SETUP_SCREEN_NONE, 1, "Color range used for incomplete milestones");
    M_BindNum("hudcolor_ms_comp", &hudcolor_ms_comp, nullptr, 7, 0, 14, SETUP_SCREEN_NONE, 1, "Color range used for complete milestones");
    M_BindBool("show_messages", &show_messages, nullptr, 1, SETUP_SCREEN_NONE, 0, "Show messages");
    M_BindNum("hud_secret_message", &hud_secret_message, nullptr, 1, 0, 3, SETUP_SCREEN_STAT, "Announce revealed secrets (1 = Simple; 2 = Count; 3 = Count and total)");
    M_BindBool("hud_map_announce", &hud_map_announce, nullptr, 0, SETUP_SCREEN_STAT, 0, "Announce map titles");
    M_BindBool("announce_milestones", &announce_milestones, nullptr, 0, SETUP_SCREEN_STAT, 0, "Announce completion milestones");
    M_BindBool("announce_milestone_kills", &announce_milestone_kills, nullptr, 1, SETUP_SCREEN_NONE, 0, "Announce when all enemies are killed");
    M_BindBool("announce_milestone_items", &announce_milestone_items, nullptr, 1, SETUP_SCREEN_NONE, 0, "Announce when all items are acquired");
    M_BindBool("announce_milestone_secrets", &announce_milestone_secrets, nullptr, 1, SETUP_SCREEN_NONE, 0, "Announce when all secrets are revealed");
    M_BindBool("show_toggle_messages", &show_toggle_messages, nullptr, 1, SETUP_SCREEN_STAT, 0, "Show toggle messages");
    M_BindBool("show_pickup_messages", &show_pickup_messages, nullptr, 1, SETUP_SCREEN_STAT, 0, "Show pickup messages");
    M_BindBool("show_obituary_messages", &show_obituary_messages, nullptr, 1, SETUP_SCREEN_STAT, 0, "Show obituaries");
    M_BindBool("show_save_messages", &show_save_messages, nullptr, 1, SETUP_SCREEN_STAT, 0, "Show save messages");
    M_BindNum("hudcolor_obituary", &hudcolor_obituary, nullptr, 2, 0, 14, SETUP_SCREEN_STAT, "Color range used for obituaries");
    M_BindBool("message_centered", &message_centered, nullptr, 0, SETUP_SCREEN_STAT, 0, "Center messages horizontally");
    M_BindBool("message_colorized", &message_colorized, nullptr, 0, SETUP_SCREEN_STAT, 0, "Colorize player messages");
    M_BindBool("message_fadeout", &message_fadeout, nullptr, 1, SETUP_SCREEN_STAT, 0, "Fade out messages and announcements");
    M_BindBool("message_flash", &message_flash, nullptr, 0, SETUP_SCREEN_STAT, 0, "Briefly highlight new messages");
    M_BindNum("hud_msg_duration", &hud_msg_duration, nullptr, 0, 0, CFG_UNBOUNDED, SETUP_SCREEN_STAT, "Force duration of messages, in tics (0 = Don't force)");
    M_BindNum("hud_chat_duration", &hud_chat_duration, nullptr, 0, 0, CFG_UNBOUNDED, SETUP_SCREEN_STAT, "Force duration of chat messages, in tics (0 = Don't force)");
    M_BindNum("hud_msg_lines", &hud_msg_lines, nullptr, 1, 1, 8, SETUP_SCREEN_STAT, "Number of message lines for normal display");
    M_BindNum("hud_msg_total_lines", &hud_msg_review_lines, nullptr, 1, 1, 8, SETUP_SCREEN_STAT, "Number of message lines for message review");
    M_BindBool("hud_msg_group", &hud_msg_group, nullptr, 0, SETUP_SCREEN_STAT, 0, "Group repeated messages");
    M_BindBool("hud_msg_scrollup", &hud_msg_scrollup, nullptr, 1, SETUP_SCREEN_STAT, 0, "Message list scrolls upwards");
    M_BindStr("chatmacro0", &chatmacro0, "No", 1, "Chat string associated with 0 key");
    M_BindStr("chatmacro1", &chatmacro1, "I'm ready to kick butt!", 1, "Chat string associated with 1 key");
    M_BindStr("chatmacro2", &chatmacro2, "I'm OK.", 1, "Chat string associated with 2 key");
    M_BindStr("chatmacro3", &chatmacro3, "I'm not looking too good!", 1, "Chat string associated with 3 key");
    M_BindStr("chatmacro4", &chatmacro4, "Help!", 1, "Chat string associated with 4 key");
    M_BindStr("chatmacro5", &chatmacro5, "You suck!", 1, "Chat string associated with 5 key");
    M_BindStr("chatmacro6", &chatmacro6, "Next time, scumbag...", 1, "Chat string associated with 6 key");
    M_BindStr("chatmacro7", &chatmacro7, "Come here!", 1, "Chat string associated with 7 key");
    M_BindStr("chatmacro8", &chatmacro8, "I'll take care of it.", 1, "Chat string associated with 8 key");
    M_BindStr("chatmacro9", &chatmacro9, "Yes", 1, "Chat string associated with 9 key");
    M_BindNum("hud_anchoring", &hud_anchoring, nullptr, 53, 0, 121, SETUP_SCREEN_STAT, "HUD anchoring (Max. value = As wide as possible)");
    M_BindBool("sts_colored_numbers", &sts_colored_numbers, nullptr, 0, SETUP_SCREEN_STAT, 0, "Color numbers on the status bar");
    M_BindBool("sts_pct_always_gray", &sts_pct_always_gray, nullptr, 0, SETUP_SCREEN_STAT, 0, "Percent signs on the status bar are always gray");
    M_BindBool("st_solidbackground", &st_solidbackground, nullptr, 0, SETUP_SCREEN_STAT, 0, "Use solid-color borders for the status bar in widescreen mode");
    M_BindBool("hud_armor_type", &hud_armor_type, nullptr, 1, SETUP_SCREEN_STAT, 0, "Armor count is colored based on armor type");
    M_BindBool("hud_animated_counts", &hud_animated_counts, nullptr, 0, SETUP_SCREEN_STAT, 0, "Animated health/armor counts");
    M_BindBool("sts_show_berserk", &sts_show_berserk, nullptr, 1, SETUP_SCREEN_STAT, 0, "Show berserk pack when using the fist");
    M_BindBool("hud_blink_keys", &hud_blink_keys, nullptr, 1, SETUP_SCREEN_STAT, 0, "Make missing keys blink when trying to trigger linedef actions");
    M_BindNum("health_red", &health_red, nullptr, 25, 0, 200, SETUP_SCREEN_NONE, 1, "Amount of health for red-to-yellow transition");
    M_BindNum("health_yellow", &health_yellow, nullptr, 50, 0, 200, SETUP_SCREEN_NONE, 1, "Amount of health for yellow-to-green transition");
    M_BindNum("health_green", &health_green, nullptr, 100, 0, 200, SETUP_SCREEN_NONE, 1, "Amount of health for green-to-blue transition");
    M_BindNum("armor_red", &armor_red, nullptr, 25, 0, 200, SETUP_SCREEN_NONE, 1, "Amount of armor for red-to-yellow transition");
    M_BindNum("armor_yellow", &armor_yellow, nullptr, 50, 0, 200, SETUP_SCREEN_NONE, 1, "Amount of armor for yellow-to-green transition");
    M_BindNum("armor_green", &armor_green, nullptr, 100, 0, 200, SETUP_SCREEN_NONE, 1, "Amount of armor for green-to-blue transition");
    M_BindNum("ammo_red", &ammo_red, nullptr, 25, 0, 100, SETUP_SCREEN_NONE, 1, "Percent of ammo for red-to-yellow transition");
    M_BindNum("ammo_yellow", &ammo_yellow, nullptr, 50, 0, 100, SETUP_SCREEN_NONE, 1, "Percent of ammo for yellow-to-green transition");
    M_BindBool("hud_crosshair_on", &hud_crosshair_on, nullptr, 0, SETUP_SCREEN_STAT, 0, "Crosshair");
    M_BindNum("hud_crosshair", &hud_crosshair, nullptr, 1, 1, 9, SETUP_SCREEN_STAT, "Crosshair type");
    M_BindNum("hud_crosshair_tran_pct", &hud_crosshair_tran_pct, nullptr, 100, 0, 100, SETUP_SCREEN_STAT, "Crosshair opacity percent");
    M_BindBool("hud_crosshair_health", &hud_crosshair_health, nullptr, 0, SETUP_SCREEN_STAT, 0, "Change crosshair color based on player health");
    M_BindNum("hud_crosshair_target", &hud_crosshair_target, nullptr, 0, 0, 2, SETUP_SCREEN_STAT, "Change crosshair color when locking on target (1 = Highlight; 2 = Health)");
    M_BindNum("hud_crosshair_lockon", &hud_crosshair_lockon, nullptr, 0, 0, 2, SETUP_SCREEN_STAT, "Lock crosshair on target (1 = Vertically only; 2 = Fully)");
    M_BindBool("hud_crosshair_bars", &hud_crosshair_bars, nullptr, 0, SETUP_SCREEN_STAT, 0, "Health/ammo bars besides the crosshair");
    M_BindBool("hud_crosshair_indicators", &hud_crosshair_indicators, nullptr, 0, SETUP_SCREEN_STAT, 0, "Horizontal-autoaim indicators for crosshair");
    M_BindBool("hud_crosshair_fuzzy", &hud_crosshair_fuzzy, nullptr, 0, SETUP_SCREEN_STAT, 0, "Account for fuzzy targets when coloring and/or locking-on");
    M_BindNum("hud_crosshair_color", &hud_crosshair_color, nullptr, 2, 0, 14, SETUP_SCREEN_STAT, "Default crosshair color");
    M_BindNum("hud_crosshair_target_color", &hud_crosshair_target_color, nullptr, 9, 0, 14, SETUP_SCREEN_STAT, "Crosshair color when aiming at target");
    M_BindBool("weapon_carousel", &weapon_carousel, nullptr, 1, SETUP_SCREEN_STAT, 0, "Show weapon carousel");
    M_BindNum("force_carousel", &force_carousel, nullptr, 1, 0, 2, SETUP_SCREEN_NONE, "Force display of weapon carousel (0 = Off; 1 = Off player; 2 = Always)");
    M_BindBool("carousel_fadeout", &carousel_fadeout, nullptr, 1, SETUP_SCREEN_NONE, 0, "Fade out the weapon carousel");
    M_BindBool("minimap", &minimap, nullptr, 0, SETUP_SCREEN_NONE, 0, "Show minimap");
    AM_BindAutomapVariables();
    M_BindBool("kestro_devmode", &kestro_devmode, nullptr, 0, SETUP_SCREEN_NONE, 0, "Enable developer features");
    M_BindBool("fail_safe", &fail_safe, nullptr, 0, SETUP_SCREEN_NONE, 0, "Use only when instructed");

    // Every walk over the registry stops at this empty entry.
    AddEntry(default_t{});
}
