// Registration of the HUD, message, status bar and crosshair settings.
#pragma once

void ST_BindHUDVariables(void);

// Colour range of the level title on the automap (set by the automap's
// colour presets).
extern int hudcolor_titl;

// Whether a finished save says "game saved." (the save writer reads it).
extern int show_save_messages;

// The status bar's and crosshair's settings the bar's run time reads.
extern int message_centered, sts_colored_numbers, sts_pct_always_gray, st_solidbackground, hud_armor_type,
    hud_animated_counts, sts_show_berserk, hud_blink_keys, health_red, health_yellow, health_green, armor_red,
    armor_yellow, armor_green, ammo_red, ammo_yellow, hud_msg_lines;
extern int hud_crosshair_on, hud_crosshair, hud_crosshair_tran_pct, hud_crosshair_health, hud_crosshair_target,
    hud_crosshair_lockon, hud_crosshair_bars, hud_crosshair_indicators, hud_crosshair_fuzzy, hud_crosshair_color,
    hud_crosshair_target_color, weapon_carousel, carousel_fadeout, minimap;

// The HUD's text, message, chat and milestone settings that the widgets, the
// message list and the play code's announcements read.
extern int message_colorized, message_fadeout, message_flash, hud_msg_duration, hud_chat_duration,
    hud_msg_review_lines, hud_msg_group, hud_msg_scrollup, show_toggle_messages, show_pickup_messages,
    show_obituary_messages, hud_secret_message, hud_map_announce, announce_milestone_items,
    announce_milestone_secrets, hud_time_use, hud_time_keypickup, hud_time_teleport, hud_hide_empty_commands;
extern int hud_stats_format, hud_stats_format_map, hud_stats_kills, hud_stats_items, hud_stats_secrets,
    hud_stats_kills_map, hud_stats_items_map, hud_stats_secrets_map, hud_player_coords, hud_widget_font,
    hud_power_timers, hud_power_timers_notime, hud_allow_icons, hud_command_history_size;
extern int hudcolor_xyco, hudcolor_time_scale, hudcolor_total_time, hudcolor_time, hudcolor_event_timer,
    hudcolor_kills, hudcolor_items, hudcolor_secrets, hudcolor_ms_incomp, hudcolor_ms_comp;
extern char *chatmacro0, *chatmacro1, *chatmacro2, *chatmacro3, *chatmacro4, *chatmacro5, *chatmacro6,
    *chatmacro7, *chatmacro8, *chatmacro9;
