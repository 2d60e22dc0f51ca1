// The renderer's settings (registered by R_BindRenderVariables, declared in
// frame/m_settings.h with the other binders): the variables other parts of
// the renderer and the game read.
#pragma once

extern int extra_level_brightness;
extern int fuzzmode;
extern int stretchsky;
extern int fov_stretchsky;
extern int sky_projection;
extern int r_swirl;
extern int fake_contrast;
extern int diminishing_lighting;
extern int cvar_dithered_lighting;
extern int allow_truecolor_dithering;
extern int sprite_shadows;
extern int sprite_shadows_tran_pct;
extern int thing_lighting_mode;
extern int radial_fog;
extern int radial_plane_fog_fidelity;
extern int allow_hires_graphics;
extern int default_voxels_rendering;
extern int voxels_rendering;
extern int bounded_voxels_rendering;
extern int brightmaps;
extern int invul_mode;
extern int flip_levels;
extern int lowres_pixel_width;
extern int lowres_pixel_height;
extern int no_berserk_tint;
extern int no_radsuit_tint;
extern int nightvision_visor;
extern int damagecount_cap;
extern int bonuscount_cap;
extern int flashing_hom;
extern int no_tamberly_face;
extern int screenblocks;
extern int default_max_pitch_angle;
extern int translucency;
extern int flipcorpses;
extern int draw_nearby_sprites;
extern int viewheight_value;
extern int flinching;
extern int vertical_lockon;
extern int vertical_lockon_speed_pct;
extern int screen_shake;
extern int screen_shake_hitscan;
extern int screen_shake_projectiles;
extern int screen_shake_explosions;
extern int screen_shake_intensity_pct;
extern int breathing;
extern int teleporter_zoom;
extern int death_camera;
extern int chasecam_mode;
extern int chasecam_distance;
extern int chasecam_height;
extern int chasecam_crosshair;
extern int a11y_weapon_flash;
extern int a11y_weapon_pspr;
extern int a11y_invul_colormap;

// Switches the voxel drawer between cubes and bounded rectangles when
// bounded_voxels_rendering changes.
void VX_SetVoxelRenderingMode(void);

// Registers the renderer's rows of the configuration (called by the frame's
// M_InitConfig in the configuration file's order).
void R_BindRenderVariables(void);
