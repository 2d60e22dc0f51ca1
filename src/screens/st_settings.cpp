// The heads-up display, message, status bar and crosshair settings: the
// variables, with their defaults, and the rows that register them.  The HUD
// code reads these variables; the configuration file and the options
// screens reach them through the rows.

#include "screens/st_settings.h"

#include "core/m_config.h"
#include "state/g_input.h"

// Display places are coded in two bits: 1 is the automap, 2 the HUD, and 3, their sum, both; 0
// hides the stats. hud_level_time, hud_widget_font and hud_power_timers use the same code, so a
// new place cannot simply take the next number without breaking that sum.
int hud_level_stats;
// Numbered from 1 because 0 has no meaning here. The automap's own format starts at 0, which
// refers back to this one: with 3 here and 0 there, both displays use percent; with 3 here and 5
// there, the automap shows counts instead. Code that wants the automap's format has to resolve
// that 0 first.
int hud_stats_format;
int hud_stats_format_map;
int hud_stats_kills;
int hud_stats_items;
int hud_stats_secrets;
// The three automap switches stand on their own and have no "same as the HUD" value as the format
// has. With hud_stats_kills at 1 and this one at 0, kills are meant to show on the HUD but not on
// the automap.
int hud_stats_kills_map;
int hud_stats_items_map;
int hud_stats_secrets_map;
int hud_level_time;
// Follows the place code of hud_level_stats up to 3, then adds 4 for the advanced form. That 4
// contains neither the automap bit nor the HUD bit, so a bare test of bits 1 and 2 misses it and
// it needs a case of its own.
int hud_player_coords;
int hud_command_history;
// A count of commands, limited to 1 to 20 by its row. Switching the history off is the job of
// hud_command_history, so this range has no 0.
int hud_command_history_size;
int hud_hide_empty_commands;
int hud_time_use;
int hud_widget_font;
int hud_time_teleport;
int hud_time_keypickup;
int hud_power_timers;
int hud_power_timers_notime;
int hud_allow_icons;
// An index into the colour ranges, as are the other hudcolor settings and the two crosshair
// colours. Their rows all stop at 14, so a change in the number of ranges has to reach each of
// those rows as well.
int hudcolor_titl;
int hudcolor_xyco;
int hudcolor_time_scale;
int hudcolor_total_time;
int hudcolor_time;
int hudcolor_event_timer;
int hudcolor_kills;
int hudcolor_items;
int hudcolor_secrets;
int hudcolor_ms_incomp;
int hudcolor_ms_comp;
int show_messages;
// A level of detail and not a plain switch: 0 is silent, 1 gives the bare announcement, 2 adds the
// count and 3 adds the total. Testing it for nonzero answers whether to announce, but not which
// text to use.
int hud_secret_message;
int hud_map_announce;
// Off by default, while the kills, items and secrets switches below default to on. Turning on this
// one setting is therefore enough to ask for all three announcements, and each kind can then be
// dropped singly.
int announce_milestones;
int announce_milestone_kills;
int announce_milestone_items;
int announce_milestone_secrets;
int show_toggle_messages;
int show_pickup_messages;
int show_obituary_messages;
int show_save_messages;
int hudcolor_obituary;
int message_centered;
int message_colorized;
int message_fadeout;
int message_flash;
// Measured in tics, where 0 leaves each message its own duration instead of making it vanish at
// once. At the usual 35 tics a second, 140 forces four seconds. The row sets no upper limit, so
// code that adds this to a time must allow for large values. hud_chat_duration works alike.
int hud_msg_duration;
int hud_chat_duration;
int hud_msg_lines;
// Stored under the key "hud_msg_total_lines", which differs from the variable's name. Renaming the
// key to match would cut users off from the value in their existing configuration files.
int hud_msg_review_lines;
int hud_msg_group;
int hud_msg_scrollup;
// The macros are null until the configuration code supplies their strings. Each row passes the
// address of the pointer, so the string can be exchanged while the program runs; read the variable
// when it is needed instead of keeping an earlier pointer.
char *chatmacro0;
char *chatmacro1;
char *chatmacro2;
char *chatmacro3;
char *chatmacro4;
char *chatmacro5;
char *chatmacro6;
char *chatmacro7;
char *chatmacro8;
char *chatmacro9;
// The row's text gives the largest value the meaning "as wide as possible", so the upper limit is
// part of the setting's behaviour and not just a guard. Raising it would change what a stored
// maximum means.
int hud_anchoring;
int sts_colored_numbers;
int sts_pct_always_gray;
int st_solidbackground;
int hud_armor_type;
int hud_animated_counts;
// ST_Init looks up the berserk picture, or a sprite in its place, without reading this switch. It
// can thus be changed during play without loading anything again.
int sts_show_berserk;
// ST_SetKeyBlink records the missing keys and starts its countdown without consulting this switch.
// Whoever calls it or draws the keys has to respect the setting.
int hud_blink_keys;
// Three thresholds cut health into four colours. With the defaults 25, 50 and 100, a health of 10
// is red, 40 yellow, 80 green and 150 blue. Each row limits its own value to 0 to 200 and does not
// compare it with its neighbours, so the rising order is a property of the defaults, not of the
// rows. The armor thresholds have the same shape.
int health_red;
int health_yellow;
int health_green;
int armor_red;
int armor_yellow;
int armor_green;
// A percentage of the ammo capacity, not a number of rounds: 60 rounds out of 200 are 30 percent,
// which falls between the defaults 25 and 50 and is yellow. There are two thresholds here, so ammo
// has no blue step.
int ammo_red;
int ammo_yellow;
int hud_crosshair_on;
// Selects an entry from 1 to 9; hiding the crosshair is left to hud_crosshair_on. CheckCrosshairs
// in st_start.cpp walks the same nine entries and has a label buffer for each, so a larger maximum
// needs changes there too. It can also clear the lump name of an entry while this number still
// selects it, so the name must be checked for null.
int hud_crosshair;
int hud_crosshair_tran_pct;
int hud_crosshair_health;
// Value 1 asks for the highlight colour, held in hud_crosshair_target_color, and 2 for a colour
// that follows the target's health. Locking the crosshair's position is separate, in
// hud_crosshair_lockon.
int hud_crosshair_target;
int hud_crosshair_lockon;
int hud_crosshair_bars;
int hud_crosshair_indicators;
int hud_crosshair_fuzzy;
int hud_crosshair_color;
int hud_crosshair_target_color;
// The row that follows this one in the table registers force_carousel, whose variable is defined
// elsewhere and reaches this source through an included header.
int weapon_carousel;
// Starts at 1 even before the rows are registered, unlike the other variables here, which start at
// 0 or null. The row repeats the 1 as its default, so change both together.
int carousel_fadeout = 1;
int minimap;

// A number row gives the key, the variable's address, a null, then default, minimum and maximum:
// 10, 1, 20 for the command history size means ten commands unless set, and between one and
// twenty. Switch rows carry just a default, text rows a default string. The key is what a
// configuration file is matched by, so keep it stable. A new setting needs a variable, a row here
// and, if other sources read it, a declaration in the header.
static const config_row_t hud_rows[] = {
    CFG_Num("hud_level_stats", &hud_level_stats, nullptr, 0, 0, 3, SETUP_SCREEN_STAT, "Show level stats (kills, items and secrets) (1 = On automap; 2 = On HUD; 3 = Always)"),
    CFG_Num("hud_stats_format", &hud_stats_format, nullptr, 1, 1, 5, SETUP_SCREEN_STAT, "Format of level stats (1 = Ratio; 2 = Boolean; 3 = Percent; 4 = Remaining; 5 = Count)"),
    CFG_Num("hud_stats_format_map", &hud_stats_format_map, nullptr, 0, 0, 5, SETUP_SCREEN_STAT, "Format of level stats in automap (0 = Same as above)"),
    CFG_Bool("hud_stats_kills", &hud_stats_kills, nullptr, 1, SETUP_SCREEN_STAT, 0, "Show kills count in level stats"),
    CFG_Bool("hud_stats_items", &hud_stats_items, nullptr, 1, SETUP_SCREEN_STAT, 0, "Show items count in level stats"),
    CFG_Bool("hud_stats_secrets", &hud_stats_secrets, nullptr, 1, SETUP_SCREEN_STAT, 0, "Show secrets count in level stats"),
    CFG_Bool("hud_stats_kills_map", &hud_stats_kills_map, nullptr, 1, SETUP_SCREEN_STAT, 0, "Show kills count in automap level stats"),
    CFG_Bool("hud_stats_items_map", &hud_stats_items_map, nullptr, 1, SETUP_SCREEN_STAT, 0, "Show items count in automap level stats"),
    CFG_Bool("hud_stats_secrets_map", &hud_stats_secrets_map, nullptr, 1, SETUP_SCREEN_STAT, 0, "Show secrets count in automap level stats"),
    CFG_Num("hud_level_time", &hud_level_time, nullptr, 0, 0, 3, SETUP_SCREEN_STAT, "Show level time (1 = On automap; 2 = On HUD; 3 = Always)"),
    CFG_Num("hud_player_coords", &hud_player_coords, nullptr, 1, 0, 4, SETUP_SCREEN_STAT, "Show player coordinates (1 = On automap; 2 = On HUD; 3 = Always; 4 = Advanced)"),
    CFG_Bool("hud_command_history", &hud_command_history, nullptr, 0, SETUP_SCREEN_STAT, 0, "Show command history"),
    CFG_Num("hud_command_history_size", &hud_command_history_size, nullptr, 10, 1, 20, SETUP_SCREEN_STAT, "Number of commands to display for command history"),
    CFG_Bool("hud_hide_empty_commands", &hud_hide_empty_commands, nullptr, 1, SETUP_SCREEN_STAT, 0, "Hide empty commands from command history"),
    CFG_Bool("hud_time_use", &hud_time_use, nullptr, 0, SETUP_SCREEN_STAT, 0, "Show split time when pressing the use-button"),
    CFG_Num("hud_widget_font", &hud_widget_font, nullptr, 1, 0, 3, SETUP_SCREEN_STAT, "Use standard font for HUD widgets (1 = On automap; 2 = On HUD; 3 = Always)"),
    CFG_Bool("hud_time_teleport", &hud_time_teleport, nullptr, 0, SETUP_SCREEN_STAT, 0, "Show split time when going through a teleporter"),
    CFG_Bool("hud_time_keypickup", &hud_time_keypickup, nullptr, 0, SETUP_SCREEN_STAT, 0, "Show split time when picking up a key"),
    CFG_Num("hud_power_timers", &hud_power_timers, nullptr, 0, 0, 3, SETUP_SCREEN_STAT, "Show powerup timers (1 = On automap; 2 = On HUD; 3 = Always)"),
    CFG_Bool("hud_power_timers_notime", &hud_power_timers_notime, nullptr, 0, SETUP_SCREEN_STAT, 0, "Show powerups without their remaining time"),
    CFG_Bool("hud_allow_icons", &hud_allow_icons, nullptr, 1, SETUP_SCREEN_STAT, 0, "Allow icons in HUD widgets"),
    CFG_Num("hudcolor_titl", &hudcolor_titl, nullptr, 5, 0, 14, SETUP_SCREEN_NONE, 1, "Color range used for automap level title"),
    CFG_Num("hudcolor_xyco", &hudcolor_xyco, nullptr, 3, 0, 14, SETUP_SCREEN_NONE, 1, "Color range used for automap coordinates"),
    CFG_Num("hudcolor_time_scale", &hudcolor_time_scale, nullptr, 7, 0, 14, SETUP_SCREEN_HUDCOL, 1, "Color range used for time scale (game speed percent)"),
    CFG_Num("hudcolor_total_time", &hudcolor_total_time, nullptr, 3, 0, 14, SETUP_SCREEN_HUDCOL, 1, "Color range used for total level time"),
    CFG_Num("hudcolor_time", &hudcolor_time, nullptr, 2, 0, 14, SETUP_SCREEN_HUDCOL, 1, "Color range used for level time"),
    CFG_Num("hudcolor_event_timer", &hudcolor_event_timer, nullptr, 5, 0, 14, SETUP_SCREEN_HUDCOL, 1, "Color range used for event timer"),
    CFG_Num("hudcolor_kills", &hudcolor_kills, nullptr, 6, 0, 14, SETUP_SCREEN_HUDCOL, 1, "Color range used for kills label"),
    CFG_Num("hudcolor_items", &hudcolor_items, nullptr, 6, 0, 14, SETUP_SCREEN_HUDCOL, 1, "Color range used for items label"),
    CFG_Num("hudcolor_secrets", &hudcolor_secrets, nullptr, 6, 0, 14, SETUP_SCREEN_HUDCOL, 1, "Color range used for secrets label"),
    CFG_Num("hudcolor_ms_incomp", &hudcolor_ms_incomp, nullptr, 2, 0, 14, SETUP_SCREEN_HUDCOL, 1, "Color range used for incomplete milestones"),
    CFG_Num("hudcolor_ms_comp", &hudcolor_ms_comp, nullptr, 7, 0, 14, SETUP_SCREEN_HUDCOL, 1, "Color range used for complete milestones"),
    CFG_Bool("show_messages", &show_messages, nullptr, 1, SETUP_SCREEN_NONE, 0, "Show messages"),
    CFG_Num("hud_secret_message", &hud_secret_message, nullptr, 1, 0, 3, SETUP_SCREEN_STAT, "Announce revealed secrets (1 = Simple; 2 = Count; 3 = Count and total)"),
    CFG_Bool("hud_map_announce", &hud_map_announce, nullptr, 0, SETUP_SCREEN_STAT, 0, "Announce map titles"),
    CFG_Bool("announce_milestones", &announce_milestones, nullptr, 0, SETUP_SCREEN_STAT, 0, "Announce completion milestones"),
    CFG_Bool("announce_milestone_kills", &announce_milestone_kills, nullptr, 1, SETUP_SCREEN_NONE, 0, "Announce when all enemies are killed"),
    CFG_Bool("announce_milestone_items", &announce_milestone_items, nullptr, 1, SETUP_SCREEN_NONE, 0, "Announce when all items are acquired"),
    CFG_Bool("announce_milestone_secrets", &announce_milestone_secrets, nullptr, 1, SETUP_SCREEN_NONE, 0, "Announce when all secrets are revealed"),
    CFG_Bool("show_toggle_messages", &show_toggle_messages, nullptr, 1, SETUP_SCREEN_STAT, 0, "Show toggle messages"),
    CFG_Bool("show_pickup_messages", &show_pickup_messages, nullptr, 1, SETUP_SCREEN_STAT, 0, "Show pickup messages"),
    CFG_Bool("show_obituary_messages", &show_obituary_messages, nullptr, 1, SETUP_SCREEN_STAT, 0, "Show obituaries"),
    CFG_Bool("show_save_messages", &show_save_messages, nullptr, 1, SETUP_SCREEN_STAT, 0, "Show save messages"),
    CFG_Num("hudcolor_obituary", &hudcolor_obituary, nullptr, 2, 0, 14, SETUP_SCREEN_STAT, "Color range used for obituaries"),
    CFG_Bool("message_centered", &message_centered, nullptr, 0, SETUP_SCREEN_STAT, 0, "Center messages horizontally"),
    CFG_Bool("message_colorized", &message_colorized, nullptr, 0, SETUP_SCREEN_STAT, 0, "Colorize player messages"),
    CFG_Bool("message_fadeout", &message_fadeout, nullptr, 1, SETUP_SCREEN_STAT, 0, "Fade out messages and announcements"),
    CFG_Bool("message_flash", &message_flash, nullptr, 0, SETUP_SCREEN_STAT, 0, "Briefly highlight new messages"),
    CFG_Num("hud_msg_duration", &hud_msg_duration, nullptr, 0, 0, CFG_UNBOUNDED, SETUP_SCREEN_STAT, "Force duration of messages, in tics (0 = Don't force)"),
    CFG_Num("hud_chat_duration", &hud_chat_duration, nullptr, 0, 0, CFG_UNBOUNDED, SETUP_SCREEN_STAT, "Force duration of chat messages, in tics (0 = Don't force)"),
    CFG_Num("hud_msg_lines", &hud_msg_lines, nullptr, 1, 1, 8, SETUP_SCREEN_STAT, "Number of message lines for normal display"),
    CFG_Num("hud_msg_total_lines", &hud_msg_review_lines, nullptr, 1, 1, 8, SETUP_SCREEN_STAT, "Number of message lines for message review"),
    CFG_Bool("hud_msg_group", &hud_msg_group, nullptr, 0, SETUP_SCREEN_STAT, 0, "Group repeated messages"),
    CFG_Bool("hud_msg_scrollup", &hud_msg_scrollup, nullptr, 1, SETUP_SCREEN_STAT, 0, "Message list scrolls upwards"),
    CFG_Str("chatmacro0", &chatmacro0, "No", 1, "Chat string associated with 0 key"),
    CFG_Str("chatmacro1", &chatmacro1, "I'm ready to kick butt!", 1, "Chat string associated with 1 key"),
    CFG_Str("chatmacro2", &chatmacro2, "I'm OK.", 1, "Chat string associated with 2 key"),
    CFG_Str("chatmacro3", &chatmacro3, "I'm not looking too good!", 1, "Chat string associated with 3 key"),
    CFG_Str("chatmacro4", &chatmacro4, "Help!", 1, "Chat string associated with 4 key"),
    CFG_Str("chatmacro5", &chatmacro5, "You suck!", 1, "Chat string associated with 5 key"),
    CFG_Str("chatmacro6", &chatmacro6, "Next time, scumbag...", 1, "Chat string associated with 6 key"),
    CFG_Str("chatmacro7", &chatmacro7, "Come here!", 1, "Chat string associated with 7 key"),
    CFG_Str("chatmacro8", &chatmacro8, "I'll take care of it.", 1, "Chat string associated with 8 key"),
    CFG_Str("chatmacro9", &chatmacro9, "Yes", 1, "Chat string associated with 9 key"),
    CFG_Num("hud_anchoring", &hud_anchoring, nullptr, 53, 0, 121, SETUP_SCREEN_STAT, "HUD anchoring (Max. value = As wide as possible)"),
    CFG_Bool("sts_colored_numbers", &sts_colored_numbers, nullptr, 0, SETUP_SCREEN_STAT, 0, "Color numbers on the status bar"),
    CFG_Bool("sts_pct_always_gray", &sts_pct_always_gray, nullptr, 0, SETUP_SCREEN_STAT, 0, "Percent signs on the status bar are always gray"),
    CFG_Bool("st_solidbackground", &st_solidbackground, nullptr, 0, SETUP_SCREEN_STAT, 0, "Use solid-color borders for the status bar in widescreen mode"),
    CFG_Bool("hud_armor_type", &hud_armor_type, nullptr, 1, SETUP_SCREEN_STAT, 0, "Armor count is colored based on armor type"),
    CFG_Bool("hud_animated_counts", &hud_animated_counts, nullptr, 0, SETUP_SCREEN_STAT, 0, "Animated health/armor counts"),
    CFG_Bool("sts_show_berserk", &sts_show_berserk, nullptr, 1, SETUP_SCREEN_STAT, 0, "Show berserk pack when using the fist"),
    CFG_Bool("hud_blink_keys", &hud_blink_keys, nullptr, 1, SETUP_SCREEN_STAT, 0, "Make missing keys blink when trying to trigger linedef actions"),
    CFG_Num("health_red", &health_red, nullptr, 25, 0, 200, SETUP_SCREEN_NONE, 1, "Amount of health for red-to-yellow transition"),
    CFG_Num("health_yellow", &health_yellow, nullptr, 50, 0, 200, SETUP_SCREEN_NONE, 1, "Amount of health for yellow-to-green transition"),
    CFG_Num("health_green", &health_green, nullptr, 100, 0, 200, SETUP_SCREEN_NONE, 1, "Amount of health for green-to-blue transition"),
    CFG_Num("armor_red", &armor_red, nullptr, 25, 0, 200, SETUP_SCREEN_NONE, 1, "Amount of armor for red-to-yellow transition"),
    CFG_Num("armor_yellow", &armor_yellow, nullptr, 50, 0, 200, SETUP_SCREEN_NONE, 1, "Amount of armor for yellow-to-green transition"),
    CFG_Num("armor_green", &armor_green, nullptr, 100, 0, 200, SETUP_SCREEN_NONE, 1, "Amount of armor for green-to-blue transition"),
    CFG_Num("ammo_red", &ammo_red, nullptr, 25, 0, 100, SETUP_SCREEN_NONE, 1, "Percent of ammo for red-to-yellow transition"),
    CFG_Num("ammo_yellow", &ammo_yellow, nullptr, 50, 0, 100, SETUP_SCREEN_NONE, 1, "Percent of ammo for yellow-to-green transition"),
    CFG_Bool("hud_crosshair_on", &hud_crosshair_on, nullptr, 0, SETUP_SCREEN_STAT, 0, "Crosshair"),
    CFG_Num("hud_crosshair", &hud_crosshair, nullptr, 1, 1, 9, SETUP_SCREEN_STAT, "Crosshair type"),
    CFG_Num("hud_crosshair_tran_pct", &hud_crosshair_tran_pct, nullptr, 100, 0, 100, SETUP_SCREEN_STAT, "Crosshair opacity percent"),
    CFG_Bool("hud_crosshair_health", &hud_crosshair_health, nullptr, 0, SETUP_SCREEN_STAT, 0, "Change crosshair color based on player health"),
    CFG_Num("hud_crosshair_target", &hud_crosshair_target, nullptr, 0, 0, 2, SETUP_SCREEN_STAT, "Change crosshair color when locking on target (1 = Highlight; 2 = Health)"),
    CFG_Num("hud_crosshair_lockon", &hud_crosshair_lockon, nullptr, 0, 0, 2, SETUP_SCREEN_STAT, "Lock crosshair on target (1 = Vertically only; 2 = Fully)"),
    CFG_Bool("hud_crosshair_bars", &hud_crosshair_bars, nullptr, 0, SETUP_SCREEN_STAT, 0, "Health/ammo bars besides the crosshair"),
    CFG_Bool("hud_crosshair_indicators", &hud_crosshair_indicators, nullptr, 0, SETUP_SCREEN_STAT, 0, "Horizontal-autoaim indicators for crosshair"),
    CFG_Bool("hud_crosshair_fuzzy", &hud_crosshair_fuzzy, nullptr, 0, SETUP_SCREEN_STAT, 0, "Account for fuzzy targets when coloring and/or locking-on"),
    CFG_Num("hud_crosshair_color", &hud_crosshair_color, nullptr, 2, 0, 14, SETUP_SCREEN_STAT, "Default crosshair color"),
    CFG_Num("hud_crosshair_target_color", &hud_crosshair_target_color, nullptr, 9, 0, 14, SETUP_SCREEN_STAT, "Crosshair color when aiming at target"),
    CFG_Bool("weapon_carousel", &weapon_carousel, nullptr, 1, SETUP_SCREEN_WEAP, 0, "Show weapon carousel"),
    CFG_Num("force_carousel", &force_carousel, nullptr, 1, 0, 2, SETUP_SCREEN_WEAP, "Force display of weapon carousel (0 = Off; 1 = Off player; 2 = Always)"),
    CFG_Bool("carousel_fadeout", &carousel_fadeout, nullptr, 1, SETUP_SCREEN_NONE, 0, "Fade out the weapon carousel"),
    CFG_Bool("minimap", &minimap, nullptr, 0, SETUP_SCREEN_AUTO, 0, "Show minimap"),
};

// Has to run before the configuration is read into these variables and before the HUD relies on
// them. Until they receive values, settings such as hud_stats_format, hud_msg_lines and
// hud_crosshair hold 0, which lies below the minimum of 1 in their rows.
void ST_BindHUDVariables(void)
{
    // No count is passed and the table has no end marker, so the length must come from the array's
    // type. Keep hud_rows a real array visible here; a pointer to its first row would lose the
    // length. Its static storage also keeps the rows valid after this function returns.
    M_RegisterRows(hud_rows);
}
