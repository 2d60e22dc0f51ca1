// Video output: the window, renderer and streaming texture, the screen
// geometry every drawing module reads, the frame buffers, presenting a
// frame, the frame limiter, dynamic resolution and the video reset.
#pragma once

#include <cstdint>

#include "core/kv_types.h"
#include "frame/i_palette.h"
#include "state/v_screen.h"

struct SDL_Window;
struct SDL_Renderer;
struct SDL_Texture;


// Geometry state.
extern int actualheight;
extern int unscaled_actualheight;
extern int max_width, max_height;
extern int max_height_adjusted;
extern int scalefactor;
extern const char *const widescreen_strings[6];
extern int video_display_id;
extern float display_refresh_rate;
extern float targetrefresh;
extern int use_limiter;
extern uint64_t frametime_start;
extern uint64_t frametime_withoutpresent;

// Settings (configuration entries; the default_ copies are what the
// configuration file holds, the plain ones what is in use).
extern int dynamic_resolution;
extern char *sdl_renderdriver;
extern int correct_aspect_ratio;
extern int stretch_to_fit;
extern int fullscreen;
extern int use_vsync;
extern int fpslimit;
extern int fps_counter_update_time;
extern int default_widescreen, widescreen;
extern int smooth_scaling;
extern int draw_to_texture;
extern int clear_every_frame;
extern int disk_icon;
extern int video_display;
extern int max_video_width, max_video_height;
extern int default_window_width, window_width;
extern int default_window_height, window_height;
extern int default_grabmouse, grabmouse;

// SDL objects.  palette is the 256-entry colour table of 8-bit mode: the
// frame's palette indices are expanded through it when the frame is
// copied into the texture.
extern SDL_Window *screen;
extern SDL_Renderer *renderer;
extern SDL_Texture *texture;
extern uint32_t palette[256];

// Dynamic resolution.
typedef struct
{
    double samples[60];
    int sample_index;
    int sample_count;
    int cooldown;
    int cooldown_length;
} drs_t;

extern drs_t drs;
extern int needs_upscale;

// Request flags and window state.
extern int resetneeded;
extern int setrefreshneeded;
extern int toggle_fullscreen;
extern int clearneeded;
extern int in_update;
extern int currently_grabbed;
extern int disk_to_restore;

// Start-up, presentation and shut-down.
void I_InitGraphics(void);
void I_FinishUpdate(void);
void I_ResetTargetRefresh(void);
void I_ToggleVsync(void);
void I_UpdateHudAnchoring(void);
void I_ShutdownGraphics(void);
void I_QuitVideo(void);

// Per-frame services of the frame composer.
void ApplyVideoReset(void);
void UpdateDynamicResolution(void);
// Empties the dynamic-resolution measurement (after a long pause).
void I_ResetDRS(void);
void LockFrameTexture(void);

// Internal steps, open to the screenshot writer and to tests.
void ResetResolution(int height);
void ResetLogicalSize(void);
void CreateVideoBuffer(void);
void UpdateRender(void);
void AdjustWindowSize(void);
int GetDisplayIDFromIndex(int index);
void I_InitWindowIcon(void);
// The game's icon on any window of the program (the game window, or the
// text-mode window that waits for a network game to start).
void I_SetWindowIcon(SDL_Window *window);

// The video height the settings ask for (start-up and video reset).
int I_ChooseVideoHeight(void);
// The scale factor given by -1, -2 or -3 on the command line, or 0.
int ScaleOption(void);

// The disk icon builders and the pointer to the one of the colour depth.
void I_InitDiskFlash8(void);
void I_InitDiskFlash32(void);
extern void (*I_InitDiskFlash)(void);

// Microseconds since the clock's base (the millisecond clock's base).
uint64_t I_GetTimeUS(void);

