// The renderer's settings: the variables, with their defaults, and the rows
// that register them in the configuration file's order.  The renderer reads
// these variables where it draws; the configuration file, the OPTIONS lumps
// of add-ons and the options screens reach them through the rows.  A row
// whose change needs work before the next frame names the renderer's
// function for it; the options screens run it when the value changes.

#include "core/m_config.h"
#include "render/r_colormap.h"
#include "render/r_lights.h"
#include "render/r_main.h"
#include "render/r_plane.h"
#include "render/r_settings.h"
#include "render/r_sky.h"

// Keeps the renderer's options in plain global ints and ties them, through one static table of
// addresses, to a name, a default, mostly a range, and an options screen. R_BindRenderVariables
// hands the whole table over in a single call. Because the rows hold addresses, the variables must
// keep static storage, which also starts those without an initializer at zero. A plain assignment
// to a variable checks no range and runs no row action, so code that sets one directly has to see
// to both. The flashing_hom and no_tamberly_face rows point at variables defined elsewhere.
int extra_level_brightness;
// Four modes, 0 to 3. The row's action is R_SetFuzzColumnMode, so storing a new mode here without
// calling it skips that step.
int fuzzmode;
int stretchsky;
int fov_stretchsky;
// The value picks one of three projections, 0 to 2, and the row's action for a change is
// R_InitPlanes.
int sky_projection;
int r_swirl;
// Not a plain switch: 1 and 2 are both on, with 2 the smooth variant, so a test for nonzero does
// not tell them apart. A change goes through P_InitFakeContrast.
int fake_contrast = 1;
int diminishing_lighting = 1;
// Registered as "dithered_lighting", without the prefix of the variable, so a search for the
// configuration name finds the row and not this definition. It shares its action,
// R_DeferredInitLightTables, with radial_fog.
int cvar_dithered_lighting;
int allow_truecolor_dithering;
// 0 is off, 1 simple and 2 3D shadows. The row's action is R_InitSpriteShadowsColormap.
int sprite_shadows;
// A whole percentage from 0 to 100, so it has to be scaled before use as a fraction: 50 means one
// half.
int sprite_shadows_tran_pct = 50;
int thing_lighting_mode;
int radial_fog;
int radial_plane_fog_fidelity = 2;
int allow_hires_graphics = 1;
// The voxels_rendering row takes two addresses, this one and then voxels_rendering, where the
// other rows pass nullptr for the second. The two are separate ints, so assigning one here in code
// leaves the other as it was.
int default_voxels_rendering = 1;
int voxels_rendering = 1;
int bounded_voxels_rendering;
int brightmaps;
int invul_mode = 1;
int flip_levels;
// Width and height are independent multipliers from 1 to 8: with 2 here and 3 for the height, a
// pixel becomes 2 wide and 3 high. The lower bound of 1 keeps both usable as divisors.
int lowres_pixel_width = 1;
int lowres_pixel_height = 1;
// The sense is inverted here and in no_radsuit_tint: 0 keeps the tint and 1 removes it.
int no_berserk_tint;
int no_radsuit_tint;
int nightvision_visor;
int damagecount_cap = 100;
// -1 means no cap, while 0 is a real cap that allows no tint. Test for the negative value before
// using this as a limit, since the smaller of a count of 30 and -1 would be -1. damagecount_cap
// has no such special value; its range is 0 to 100.
int bonuscount_cap = -1;
// The row gives a minimum of 3 but no upper bound, so code that needs a largest size has to limit
// the value itself.
int screenblocks = 10;
int default_max_pitch_angle = 32;
int translucency = 1;
int flipcorpses;
int draw_nearby_sprites = 1;
// A whole number, not fixed point: 41 taken directly as a 16.16 fixed_t would be less than a
// thousandth of a unit. The row allows 32 to 56.
int viewheight_value = 41;
// The values combine like bits: 1 is landing, 2 is damage, and 3, which is 1 | 2, is either.
int flinching;
int vertical_lockon;
int vertical_lockon_speed_pct = 100;
// The general switch for the three sources below. They default to on and this one to off, so with
// the defaults turning this on alone enables all three.
int screen_shake;
int screen_shake_hitscan = 1;
int screen_shake_projectiles = 1;
int screen_shake_explosions = 1;
// The row's minimum is 10, so shaking is turned off through screen_shake and not by an intensity
// of zero.
int screen_shake_intensity_pct = 100;
int breathing;
int teleporter_zoom;
int death_camera;
// 0 is off, 1 looks from the back and 2 from the front. Distance and height both have a minimum of
// 1 in their rows, so neither of them serves as an off value.
int chasecam_mode;
int chasecam_distance = 80;
int chasecam_height = 48;
int chasecam_crosshair;
// The three accessibility settings here are permissions: 1 allows the effect and 0 suppresses it.
int a11y_weapon_flash = 1;
int a11y_weapon_pspr = 1;
int a11y_invul_colormap = 1;

// clang-format off
static const config_row_t render_rows[] = {
    CFG_Num("extra_level_brightness", &extra_level_brightness, nullptr, 0, -8, 8, SETUP_SCREEN_GEN, "Level brightness"),
    CFG_Action(CFG_Num("fuzzmode", &fuzzmode, nullptr, 0, 0, 3, SETUP_SCREEN_GEN, "Partial Invisibility (0 = Blocky; 1 = Refraction; 2 = Shadow, 3 = Original)"), R_SetFuzzColumnMode),
    CFG_Action(CFG_Bool("stretchsky", &stretchsky, nullptr, 0, SETUP_SCREEN_GEN, 0, "Stretch short skies for free look"), R_UpdateStretchSkies),
    CFG_Bool("fov_stretchsky", &fov_stretchsky, nullptr, 1, SETUP_SCREEN_NONE, 0, "Stretch skies based on FOV"),
    CFG_Action(CFG_Num("sky_projection", &sky_projection, nullptr, 0, 0, 2, SETUP_SCREEN_GEN, 1, "Sky projection (0 = Vanilla; 1 = Linear; 2 = Cylindrical)"), R_InitPlanes),
    CFG_Bool("r_swirl", &r_swirl, nullptr, 0, SETUP_SCREEN_GEN, 0, "Swirling animated flats"),
    CFG_Action(CFG_Num("fake_contrast", &fake_contrast, nullptr, 1, 0, 2, SETUP_SCREEN_DISPLAY, 1, "Fake contrast for walls (0 = Off; 1 = Vanilla; 2 = Smooth)"), P_InitFakeContrast),
    CFG_Bool("diminishing_lighting", &diminishing_lighting, nullptr, 1, SETUP_SCREEN_NONE, 1, "Diminishing lighting (light emitted by player)"),
    CFG_Action(CFG_Bool("dithered_lighting", &cvar_dithered_lighting, nullptr, 0, SETUP_SCREEN_DISPLAY, 1, "Dithered lighting"), R_DeferredInitLightTables),
    CFG_Bool("allow_truecolor_dithering", &allow_truecolor_dithering, nullptr, 0, SETUP_SCREEN_NONE, 0, "Allow dithered lighting for true-color rendering"),
    CFG_Action(CFG_Num("sprite_shadows", &sprite_shadows, nullptr, 0, 0, 2, SETUP_SCREEN_DISPLAY, 1, "Shadows for world sprites (1 = Simple; 2 = 3D)"), R_InitSpriteShadowsColormap),
    CFG_Num("sprite_shadows_tran_pct", &sprite_shadows_tran_pct, nullptr, 50, 0, 100, SETUP_SCREEN_NONE, 1, "Sprite-shadows opacity percent"),
    CFG_Num("thing_lighting_mode", &thing_lighting_mode, nullptr, 0, 0, 2, SETUP_SCREEN_DISPLAY, 1, "Thing lighting mode (0 = Origin (vanilla); 1 = Hitbox; 2 = Per-column)"),
    CFG_Action(CFG_Bool("radial_fog", &radial_fog, nullptr, 0, SETUP_SCREEN_DISPLAY, 1, "Radial fog (diminishing lighting)"), R_DeferredInitLightTables),
    CFG_Num("radial_plane_fog_fidelity", &radial_plane_fog_fidelity, nullptr, 2, 0, 4, SETUP_SCREEN_NONE, 1, "Fidelity of radial fog for planes (higher values cause more stutter)"),
    CFG_Bool("allow_hires_graphics", &allow_hires_graphics, nullptr, 1, SETUP_SCREEN_NONE, 0, "Use high-resolution sprites when available"),
    CFG_Bool("voxels_rendering", &default_voxels_rendering, &voxels_rendering, 1, SETUP_SCREEN_NONE, 0, "Allow voxel models"),
    CFG_Action(CFG_Bool("bounded_voxels_rendering", &bounded_voxels_rendering, nullptr, 0, SETUP_SCREEN_GEN, 1, "Bounded voxel rendering (draw each voxel as a rectangular sprite)"), VX_SetVoxelRenderingMode),
    CFG_Bool("brightmaps", &brightmaps, nullptr, 0, SETUP_SCREEN_GEN, 0, "Brightmaps for textures and sprites"),
    CFG_Action(CFG_Num("invul_mode", &invul_mode, nullptr, 1, 0, 2, SETUP_SCREEN_GEN, "Invulnerability effect (0 = Vanilla; 1 = TVQ; 2 = Gray)"), R_InvulMode),
    CFG_Bool("flip_levels", &flip_levels, nullptr, 0, SETUP_SCREEN_DISPLAY, 0, "Flip levels horizontally (visual filter)"),
    CFG_Num("lowres_pixel_width", &lowres_pixel_width, nullptr, 1, 1, 8, SETUP_SCREEN_NONE, 1, "Width multiplier for pixels at 100% resolution"),
    CFG_Num("lowres_pixel_height", &lowres_pixel_height, nullptr, 1, 1, 8, SETUP_SCREEN_NONE, 1, "Height multiplier for pixels at 100% resolution"),
    CFG_Bool("no_berserk_tint", &no_berserk_tint, nullptr, 0, SETUP_SCREEN_DISPLAY, 1, "Disable Berserk tint"),
    CFG_Bool("no_radsuit_tint", &no_radsuit_tint, nullptr, 0, SETUP_SCREEN_DISPLAY, 1, "Disable Radiation Suit tint"),
    CFG_Bool("nightvision_visor", &nightvision_visor, nullptr, 0, SETUP_SCREEN_DISPLAY, 1, "Night-vision effect for the light amplification visor"),
    CFG_Num("damagecount_cap", &damagecount_cap, nullptr, 100, 0, 100, SETUP_SCREEN_DISPLAY, 1, "Player damage-tint cap"),
    CFG_Num("bonuscount_cap", &bonuscount_cap, nullptr, -1, -1, 100, SETUP_SCREEN_DISPLAY, 1, "Player bonus-tint cap (-1 = Uncapped)"),
    CFG_Bool("flashing_hom", &flashing_hom, nullptr, 1, SETUP_SCREEN_NONE, 0, "Enable flashing of the HOM indicator"),
    CFG_Bool("no_tamberly_face", &no_tamberly_face, nullptr, 0, SETUP_SCREEN_NONE, 1, "Disable the Tamberly-face easter egg"),
    CFG_WhereUsed(CFG_Num("screenblocks", &screenblocks, nullptr, 10, 3, CFG_UNBOUNDED, SETUP_SCREEN_STAT, "Size of game-world screen")),
    CFG_Num("default_max_pitch_angle", &default_max_pitch_angle, nullptr, 32, 30, 60, SETUP_SCREEN_NONE, "Maximum view pitch angle"),
    CFG_Bool("translucency", &translucency, nullptr, 1, SETUP_SCREEN_GEN, 1, "Translucency for some things"),
    CFG_Bool("flipcorpses", &flipcorpses, nullptr, 0, SETUP_SCREEN_ENEM, 0, "Randomly mirrored death animations"),
    CFG_Bool("draw_nearby_sprites", &draw_nearby_sprites, nullptr, 1, SETUP_SCREEN_NONE, 0, "Draw sprites overlapping into visible sectors"),
    CFG_Num("viewheight_value", &viewheight_value, nullptr, 41, 32, 56, SETUP_SCREEN_VIEW, 1, "Height of player's POV"),
    CFG_Num("flinching", &flinching, nullptr, 0, 0, 3, SETUP_SCREEN_VIEW, 1, "Flinch player view (0 = Off; 1 = Upon landing; 2 = Upon taking damage; 3 = Upon either)"),
    CFG_Bool("vertical_lockon", &vertical_lockon, nullptr, 0, SETUP_SCREEN_VIEW, 0, "Camera automatically locks onto targets vertically"),
    CFG_Num("vertical_lockon_speed_pct", &vertical_lockon_speed_pct, nullptr, 100, 50, 100, SETUP_SCREEN_NONE, "Vertical-lockon speed percent"),
    CFG_Bool("screen_shake", &screen_shake, nullptr, 0, SETUP_SCREEN_VIEW, 1, "Enable screen-shake effects in general (affected by CVARs below)"),
    CFG_Bool("screen_shake_hitscan", &screen_shake_hitscan, nullptr, 1, SETUP_SCREEN_NONE, 1, "Screen shake for hitscan attacks with damage greater than range"),
    CFG_Bool("screen_shake_projectiles", &screen_shake_projectiles, nullptr, 1, SETUP_SCREEN_NONE, 1, "Screen shake for impact of high-damage projectiles"),
    CFG_Bool("screen_shake_explosions", &screen_shake_explosions, nullptr, 1, SETUP_SCREEN_NONE, 1, "Screen shake for explosions"),
    CFG_Num("screen_shake_intensity_pct", &screen_shake_intensity_pct, nullptr, 100, 10, 100, SETUP_SCREEN_NONE, 1, "Screen-shake effects intensity percent"),
    CFG_Bool("breathing", &breathing, nullptr, 0, SETUP_SCREEN_VIEW, 1, "Imitate player's breathing (subtle idle bobbing)"),
    CFG_Bool("teleporter_zoom", &teleporter_zoom, nullptr, 0, SETUP_SCREEN_VIEW, 1, "Zoom effect when teleporting"),
    CFG_Bool("death_camera", &death_camera, nullptr, 0, SETUP_SCREEN_VIEW, 1, "Force third-person perspective upon death"),
    CFG_Num("chasecam_mode", &chasecam_mode, nullptr, 0, 0, 2, SETUP_SCREEN_VIEW, 1, "Chasecam mode (0 = Off; 1 = Back; 2 = Front)"),
    CFG_Num("chasecam_distance", &chasecam_distance, nullptr, 80, 1, 128, SETUP_SCREEN_VIEW, 1, "Chasecam distance"),
    CFG_Num("chasecam_height", &chasecam_height, nullptr, 48, 1, 64, SETUP_SCREEN_VIEW, 1, "Chasecam height"),
    CFG_Bool("chasecam_crosshair", &chasecam_crosshair, nullptr, 0, SETUP_SCREEN_NONE, 1, "Allow crosshair when using Chasecam"),
    CFG_Bool("a11y_weapon_flash", &a11y_weapon_flash, nullptr, 1, SETUP_SCREEN_GEN, 0, "Allow weapon light flashes"),
    CFG_Bool("a11y_weapon_pspr", &a11y_weapon_pspr, nullptr, 1, SETUP_SCREEN_GEN, 0, "Allow rendering of weapon muzzleflash"),
    CFG_Bool("a11y_invul_colormap", &a11y_invul_colormap, nullptr, 1, SETUP_SCREEN_GEN, 0, "Allow Invulnerability colormap"),
};
// clang-format on

void R_BindRenderVariables(void)
{
    // No count is passed and the table has no end marker, so the argument should stay the array
    // itself and not become a pointer to it. A row added to render_rows is then registered without
    // a change here.
    M_RegisterRows(render_rows);
}
