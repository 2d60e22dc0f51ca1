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
