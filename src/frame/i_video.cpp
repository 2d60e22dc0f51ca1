// Video output: window, renderer, streaming texture, screen geometry, frame
// buffers, presentation, frame limiter, dynamic resolution, video reset.
//
// The frame is drawn into a heap frame buffer (palette indices in 8-bit
// mode, pixel32_t in true colour) and copied into a streaming texture of
// 32-bit pixels whose top byte is ignored: in true colour the top byte holds
// the palette index, in 8-bit mode the indices are expanded through the
// colour table `palette` while copying.

#include "frame/i_video.h"

#include <cerrno>
#include <iterator>
#include <SDL2/SDL.h>
#include <strings.h>
#include <time.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#if defined(__SANITIZE_ADDRESS__)
#include <dlfcn.h>
#include <link.h>
#endif

#include "core/d_iwad.h"
#include "core/i_system.h"
#include "core/i_timer.h"
#include "core/kv_version.h"
#include "core/m_argv.h"
#include "core/m_cfgfile.h"
#include "core/m_misc.h"
#include "core/v_patch.h"
#include "core/w_wad.h"
#include "core/z_zone.h"
#include "state/d_state.h"
#include "frame/d_endvark.h"
#include "frame/d_event.h"
#include "state/g_input.h"
#include "actors/p_deh.h"
#include "actors/p_player.h"
#include "audio/s_sound.h"
#include "menus/m_menu.h"
#include "net/net_client.h"
#include "render/r_main.h"
#include "saves/g_demo.h"
#include "screens/st_stuff.h"
#include "world/p_setup.h"
#include "frame/d_display.h"
#include "frame/d_loop.h"
#include "frame/d_main.h"
#include "frame/d_titleloop.h"
#include "frame/g_compat.h"
#include "frame/g_game.h"
#include "frame/g_level.h"
#include "frame/g_ticcmd.h"
#include "frame/i_input.h"
#include "frame/i_palette.h"
#include "render/r_settings.h"
#include "render/r_plane.h"

video_t video;

int x1lookup[MAX_BASE_WIDTH + 1];
int x2lookup[MAX_BASE_WIDTH + 1];
int y1lookup[SCREENHEIGHT + 1];
int y2lookup[SCREENHEIGHT + 1];

byte *I_VideoBuffer = nullptr;
pixel32_t *I_VideoBuffer32 = nullptr;
byte *dest_screen = nullptr;
pixel32_t *dest_screen32 = nullptr;
int linesize = 0;

int actualheight = 0;
int unscaled_actualheight = 240;
int max_width = 0, max_height = 0;
int max_height_adjusted = 0;
int scalefactor = 0;
const char *const widescreen_strings[6] = {"Off", "Auto", "16:10", "16:9", "21:9", "32:9"};
int video_display_id = 0;
float display_refresh_rate = 0.0f;
float targetrefresh = 35.0f;
int use_limiter = 0;
uint64_t frametime_start = 0;
uint64_t frametime_withoutpresent = 0;
int fps = 0;
double average_frametime = 0.0;

int default_current_video_height = 600, current_video_height = 600;
int dynamic_resolution = 1;
char *sdl_renderdriver = nullptr;
int correct_aspect_ratio = 1;
int stretch_to_fit = 0;
int fullscreen = 1;
int use_vsync = 1;
int default_uncapped = 1, uncapped = 1;
int fpslimit = 0;
int fps_counter_update_time = 1000;
int default_widescreen = 1, widescreen = 1;
int smooth_scaling = 1;
int draw_to_texture = 0;
int clear_every_frame = 1;
int disk_icon = 0;
int video_display = 0;
int max_video_width = 0, max_video_height = 0;
int default_window_width = 1065, window_width = 1065;
int default_window_height = 600, window_height = 600;
int default_grabmouse = 1; // configuration value
int grabmouse = 1;         // in use; -grabmouse/-nograbmouse change only this one

SDL_Window *screen = nullptr;
SDL_Renderer *renderer = nullptr;
SDL_Texture *texture = nullptr;
uint32_t palette[256];

// Used area of the texture (smaller than the texture under dynamic
// resolution).
static SDL_Rect rect;

// Whether the streaming texture is locked (for direct drawing, or while a
// frame is copied into it).  in_update is cleared at the start of
// I_FinishUpdate, before the texture is released, so it cannot tell.
static bool texture_locked = false;

// Target texture of the integer up-scale (pixel-art scaling) and its factor.
static SDL_Texture *upscale_texture = nullptr;
static int upscale_factor = 0;
static int upscale_w = 0, upscale_h = 0;

drs_t drs;
int drs_skip_frame = 1;
int needs_upscale = 0;

int resetneeded = 0;
int setrefreshneeded = 0;
int toggle_fullscreen = 0;
int clearneeded = 0;
int in_update = 0;
int currently_grabbed = 0;
int disk_to_restore = 0;

void (*I_InitDiskFlash)(void) = nullptr;

// The disk icon: its virtual and screen rectangles, its picture and the
// frame pixels saved under it.
static struct
{
    int x, y, w, h;
    int sx, sy, sw, sh;
} disk;
static byte *diskflash = nullptr, *old_data = nullptr;
static pixel32_t *diskflash32 = nullptr, *old_data32 = nullptr;

constexpr unsigned DISK_FLASH_BYTES = 20480;

// Direct drawing into the locked texture works only for true colour: the
// texture has no 8-bit format.
static bool DirectDrawing(void)
{
    return draw_to_texture && truecolor_rendering;
}

static bool LockTexture(void **pixels, int *pitch_bytes)
{
    if (!texture || texture_locked || SDL_LockTexture(texture, &rect, pixels, pitch_bytes) != 0)
    {
        return false;
    }
    texture_locked = true;
    return true;
}

static void UnlockTexture(void)
{
    if (texture && texture_locked)
    {
        SDL_UnlockTexture(texture);
    }
    texture_locked = false;
}

// Releases a texture locked for direct drawing (the texture stays locked
// between frames only then); the frame-buffer pointers into it go with it.
static void ReleaseDirectFrame(void)
{
    if (texture_locked)
    {
        UnlockTexture();
        I_VideoBuffer32 = nullptr;
        dest_screen32 = nullptr;
    }
    in_update = 0;
}

// ---------------------------------------------------------------------------
// Clock

uint64_t I_GetTimeUS(void)
{
    if (basecounter == 0)
    {
        I_GetTimeMS(); // takes the base
        return 0;
    }
    const uint64_t freq = I_PerformanceFrequency();
    const uint64_t counter = I_PerformanceCounter();
    if (freq == 0 || counter < basecounter)
    {
        return 0;
    }
    return uint64_t((unsigned __int128)(counter - basecounter) * 1000000u / freq);
}

static void SleepNanoseconds(long ns)
{
    struct timespec ts = {0, ns};
    while (clock_nanosleep(CLOCK_MONOTONIC, 0, &ts, &ts) == EINTR)
    {
    }
}

// ---------------------------------------------------------------------------
// Geometry

// The classic 320 columns: the narrowest maximum width (and frame).
constexpr int SMALLEST_WIDTH = 320;

// SDL makes no window wider or taller than this, nor do many renderers a
// texture; the window and the maximum sizes are held to it.
constexpr int LARGEST_SIDE = 16384;

// The widest ratio of a frame: 36 : 10 (ClampRatio, and 32 : 9 below it).
constexpr int WIDEST_RATIO_W = 36, WIDEST_RATIO_H = 10;

int I_ChooseVideoHeight(void)
{
    if (scalefactor >= 1)
    {
        return std::min(max_height_adjusted, SCREENHEIGHT * scalefactor);
    }
    if (current_video_height < SCREENHEIGHT)
    {
        return SCREENHEIGHT;
    }
    return std::min(max_height_adjusted, current_video_height);
}

// Clamp of the Off and Auto ratios: no wider than 3.6 : 1, no narrower
// than 4 : 3.
static void ClampRatio(int w, int h, int *a, int *b)
{
    if (h <= 0 || w <= 0)
    {
        *a = 4;
        *b = 3;
    }
    else if (double(w) > 3.6 * double(h))
    {
        *a = 36;
        *b = 10;
    }
    else if (double(h) * 4.0 / 3.0 > double(w))
    {
        *a = 4;
        *b = 3;
    }
    else
    {
        *a = w;
        *b = h;
    }
}

// Fills first/last tables for `count` screen pixels and `limit` virtual
// units.  Every virtual unit gets an entry; a unit that covers no screen
// pixel (when the frame is narrower than the virtual screen) gets an empty
// range that starts where the next unit starts.
static void BuildLookup(int *first, int *last, int count, int limit, int step)
{
    std::fill(first, first + limit + 1, 0);
    std::fill(last, last + limit + 1, 0);
    first[0] = 0;
    int64_t q = 0;
    for (int i = 0; i < count; i++)
    {
        const int64_t p = int64_t(i) * step;
        const int pi = int(p >> FRACBITS), qi = int(q >> FRACBITS);
        if (pi > qi && pi < limit)
        {
            first[pi] = i;
            last[qi] = i - 1;
            for (int k = qi + 1; k < pi; k++)
            {
                first[k] = i;
                last[k] = i - 1;
            }
            q = p;
        }
    }
    // Units past the last pixel (never more than rounding leaves) end at
    // the edge.
    for (int k = int(q >> FRACBITS) + 1; k < limit; k++)
    {
        first[k] = count;
        last[k] = count - 1;
    }
    first[limit] = count;
    last[limit - 1] = count - 1;
    last[limit] = count;
}

// The ratio a : b of the frame for the widescreen setting.
static void FrameRatio(int *a, int *b)
{
    switch (widescreen)
    {
        case 0:
            ClampRatio(320, unscaled_actualheight, a, b);
            break;
        case 1:
            ClampRatio(max_width, max_height, a, b);
            break;
        case 2:
            *a = 16, *b = 10;
            break;
        case 3:
            *a = 16, *b = 9;
            break;
        case 4:
            *a = 21, *b = 9;
            break;
        case 5:
            *a = 32, *b = 9;
            break;
        default:
            *a = 16, *b = 9;
            break;
    }
}

// The frame's width in virtual columns for the ratio a : b.
static int BaseWidth(int a, int b)
{
    return std::clamp(int(int64_t(unscaled_actualheight) * a / b), 320, MAX_BASE_WIDTH);
}

void ResetResolution(int height)
{
    int a = 16, b = 9;
    FrameRatio(&a, &b);
    actualheight = correct_aspect_ratio ? height * 6 / 5 : height;
    video.height = height;
    video.base_width = BaseWidth(a, b);
    video.width = int(int64_t(actualheight) * a / b) & ~1;
    if (!DirectDrawing())
    {
        video.pitch = video.width;
    }
    video.wide_delta = (video.base_width - 320) / 2;

    Z_FreeTag(TAG_VISPLANE);
    std::fill(std::begin(visplanes), std::end(visplanes), nullptr);
    freetail = nullptr;
    freehead = &freetail;

    linesize = video.pitch;
    video.x_scale = int((int64_t(video.width) << FRACBITS) / video.base_width);
    video.y_scale = int((int64_t(video.height) << FRACBITS) / SCREENHEIGHT);
    video.x_step = int((int64_t(video.base_width) << FRACBITS) / video.width + 1);
    video.y_step = int((int64_t(SCREENHEIGHT) << FRACBITS) / video.height + 1);

    BuildLookup(x1lookup, x2lookup, video.width, video.base_width, video.x_step);
    BuildLookup(y1lookup, y2lookup, video.height, SCREENHEIGHT, video.y_step);

    R_SetFuzzColumnMode();
    setsizeneeded = 1;
    AM_ResetScreenSize();
    if (I_InitDiskFlash)
    {
        I_InitDiskFlash();
    }

    I_Printf(PRINT_DEBUG, "ResetResolution: %dx%d (%s)", video.width, video.height,
             widescreen_strings[std::clamp(widescreen, 0, 5)]);
    drs_skip_frame = 1;
    clearneeded = 60;
}

void I_UpdateHudAnchoring(void)
{
    const int a = hud_anchoring > 120 ? video.wide_delta : hud_anchoring;
    st_wide_shift = std::clamp(a, 0, video.wide_delta);
    DisableItem(video.wide_delta == 0, setup_page_statusbar, "hud_anchoring");
}

// ---------------------------------------------------------------------------
// Disk icon

// The newest STDISK that is a picture at all; a damaged one from an add-on
// falls back to the one before it (in the end the resource package's).
static patch_t *CacheDiskPatch(void)
{
    for (int lump = numlumps - 1; lump >= 0; --lump)
    {
        if (lumpinfo[lump].lump_ns != LUMPNS_GLOBAL || !W_LumpExistsWithName(lump, "STDISK"))
        {
            continue;
        }
        patch_t *patch = V_CachePicture(lump, TAG_CACHE);
        if (patch != nullptr)
        {
            return patch;
        }
    }
    return nullptr;
}

static void InitDiskFlash(int pixel_size)
{
    disk.x = 0;
    disk.y = 0;
    disk.w = 16;
    disk.h = 16;
    disk.sx = x1lookup[0];
    disk.sy = y1lookup[0];
    disk.sw = x2lookup[15] - disk.sx + 1;
    disk.sh = y2lookup[15] - disk.sy + 1;

    for (void **p : {(void **)&diskflash, (void **)&old_data, (void **)&diskflash32, (void **)&old_data32})
    {
        if (*p)
        {
            Z_Free(*p);
            *p = nullptr;
        }
    }
    const size_t bytes = size_t(std::max(disk.sw, 1)) * size_t(std::max(disk.sh, 1)) * size_t(pixel_size);
    void *icon = Z_Calloc(1, bytes, TAG_STATIC);
    void *saved = Z_Calloc(1, bytes, TAG_STATIC);

    patch_t *patch = CacheDiskPatch();
    if (pixel_size == 1)
    {
        diskflash = static_cast<byte *>(icon);
        old_data = static_cast<byte *>(saved);
        dest_screen = diskflash;
    }
    else
    {
        diskflash32 = static_cast<pixel32_t *>(icon);
        old_data32 = static_cast<pixel32_t *>(saved);
        dest_screen32 = diskflash32;
    }
    linesize = disk.sw;
    // The icon buffer covers 16 x 16 virtual pixels; a bigger or shifted
    // STDISK from an add-on would be drawn past its end, so it is left out.
    const int left = patch ? -patch->leftoffset : 0, top = patch ? -patch->topoffset : 0;
    if (patch && left >= 0 && top >= 0 && left + patch->width <= disk.w && top + patch->height <= disk.h)
    {
        V_DrawPatch(-video.wide_delta, 0, patch);
    }
    else
    {
        I_Printf(PRINT_WARNING, "STDISK does not fit in %dx%d pixels: no disk icon", disk.w, disk.h);
    }

    dest_screen = I_VideoBuffer;
    dest_screen32 = I_VideoBuffer32;
    linesize = video.pitch;
}

void I_InitDiskFlash8(void)
{
    InitDiskFlash(1);
}

void I_InitDiskFlash32(void)
{
    InitDiskFlash(4);
}

// Copies a block of sw x sh pixels between the frame (at x, y) and a
// buffer of its own; to_frame chooses the direction.
template <typename T>
static void CopyDiskBlock(T *frame, T *block, bool to_frame)
{
    const int x = video.width - disk.sw, y = video.height - disk.sh;
    if (!frame || !block || x < 0 || y < 0)
    {
        return;
    }
    for (int row = 0; row < disk.sh; row++)
    {
        T *f = frame + size_t(y + row) * size_t(video.pitch) + x;
        T *d = block + size_t(row) * size_t(disk.sw);
        if (to_frame)
        {
            std::memcpy(f, d, sizeof(T) * size_t(disk.sw));
        }
        else
        {
            std::memcpy(d, f, sizeof(T) * size_t(disk.sw));
        }
    }
}

// ---------------------------------------------------------------------------
// Window, texture and buffers

int GetDisplayIDFromIndex(int index)
{
    const int count = SDL_GetNumVideoDisplays();
    if (count < 0)
    {
        I_Error("Failed to get display list: %s", SDL_GetError());
    }
    // Identifiers are display indices plus one, so that 0 means none.
    return (index >= 0 && index < count) ? index + 1 : 0;
}

void AdjustWindowSize(void)
{
    static int old_w = 0, old_h = 0;
    if (scalefactor > 0)
    {
        window_width = video.base_width * scalefactor;
        window_height = 240 * scalefactor;
    }
    else if (old_w > 0 && old_h > 0)
    {
        int h = window_height;
        if (int64_t(old_w) * window_height > int64_t(old_h) * window_width)
        {
            h = int((int64_t(old_h) * window_width + old_w - 1) / old_w);
        }
        if (actualheight > 0)
        {
            // No wider than a window is made.
            window_width = int(std::min<int64_t>(int64_t(h) * video.width / actualheight, LARGEST_SIDE));
        }
    }
    old_w = video.width;
    old_h = actualheight;
}

// Whether this start has made a window at the window sizes: a start in
// full screen or at a scale (-1, -2, -3) leaves them as written, until a
// switch to a window makes one at them.
static bool window_sizes_taken = false;

// The window sizes as a window is made at them: no smaller than the
// smallest window the video keeps (the frame's base width, and 240 rows
// with aspect-ratio correction, else 200) and no larger than LARGEST_SIDE.
static void TakeWindowSizes(void)
{
    int a = 16, b = 9;
    FrameRatio(&a, &b);
    const int low_w = BaseWidth(a, b), low_h = unscaled_actualheight;
    M_TakeEntryWhereUsed(&default_window_width, std::clamp(default_window_width, low_w, LARGEST_SIDE), low_w,
                         LARGEST_SIDE);
    M_TakeEntryWhereUsed(&default_window_height, std::clamp(default_window_height, low_h, LARGEST_SIDE), low_h,
                         LARGEST_SIDE);
    window_width = default_window_width;
    window_height = default_window_height;
    window_sizes_taken = true;
}

static void FreeFrameBuffers(void)
{
    // While the texture is locked for direct drawing the true-colour frame
    // buffer is the texture's memory.
    if (!texture_locked)
    {
        std::free(I_VideoBuffer);
        std::free(I_VideoBuffer32);
    }
    I_VideoBuffer = nullptr;
    I_VideoBuffer32 = nullptr;
}

template <typename T>
static T *VideoTable(size_t count, bool zero = true)
{
    return static_cast<T *>(zero ? Z_Calloc(count ? count : 1, sizeof(T), TAG_VIDEO)
                                 : Z_Malloc(sizeof(T) * (count ? count : 1), TAG_VIDEO, nullptr));
}

void CreateVideoBuffer(void)
{
    if (texture)
    {
        ReleaseDirectFrame();
        SDL_DestroyTexture(texture);
        texture = nullptr;
    }
    if (upscale_texture)
    {
        SDL_DestroyTexture(upscale_texture);
        upscale_texture = nullptr;
        upscale_factor = 0;
    }
    if (renderer)
    {
        texture = SDL_CreateTexture(renderer, SDL_PIXELFORMAT_RGB888, SDL_TEXTUREACCESS_STREAMING, video.width,
                                    video.height);
        if (!texture)
        {
            I_Error("Failed to create texture: %s", SDL_GetError());
        }
        if (SDL_SetTextureBlendMode(texture, SDL_BLENDMODE_NONE) != 0)
        {
            I_Error("Failed to set blend mode: %s", SDL_GetError());
        }
        // Pixel-art scaling enlarges with nearest neighbours first and
        // smooths only the last, fractional step.
        const bool two_pass = smooth_scaling && SDL_RenderTargetSupported(renderer);
        SDL_SetTextureScaleMode(texture, (smooth_scaling && !two_pass) ? SDL_ScaleModeLinear : SDL_ScaleModeNearest);
    }

    FreeFrameBuffers();
    const size_t pixels = size_t(video.width) * size_t(video.height);
    if (DirectDrawing())
    {
        in_update = 0;
    }
    else
    {
        if (truecolor_rendering)
        {
            I_VideoBuffer32 = static_cast<pixel32_t *>(std::calloc(pixels, sizeof(pixel32_t)));
        }
        else
        {
            I_VideoBuffer = static_cast<byte *>(std::calloc(pixels, 1));
        }
        if (!I_VideoBuffer && !I_VideoBuffer32)
        {
            I_ErrorRefused("Out of memory for a %dx%d frame buffer", video.width, video.height);
        }
    }
    dest_screen = I_VideoBuffer;
    dest_screen32 = I_VideoBuffer32;
    linesize = video.pitch;

    const size_t w = size_t(video.width), h = size_t(video.height);
    Z_FreeTag(TAG_VIDEO);
    xtoviewangle = VideoTable<angle_t>(w + 1);
    linearskyangle = VideoTable<angle_t>(w + 1);
    // The weapon sprites are clipped from above by this row of -1: made with
    // the screen, so that it is ready before the first frame at any size.
    negonearray = VideoTable<int>(w);
    std::fill(negonearray, negonearray + w, -1);
    screenheightarray = VideoTable<int>(w);
    clipbot = VideoTable<int>(2 * w);
    cliptop = clipbot + w;
    columnofs = VideoTable<int>(w, false);
    if (truecolor_rendering)
    {
        ylookup32 = VideoTable<pixel32_t *>(h, false);
        ylookup = nullptr;
    }
    else
    {
        ylookup = VideoTable<byte *>(h, false);
        ylookup32 = nullptr;
    }
    solidcol = VideoTable<byte>(w);
    floorclip = VideoTable<int>(w);
    ceilingclip = VideoTable<int>(w);
    spanstart = VideoTable<int>(h);
    cachedheight = VideoTable<fixed_t>(h);
    cacheddistance = VideoTable<fixed_t>(h);
    cachedxstep = VideoTable<fixed_t>(h);
    cachedystep = VideoTable<fixed_t>(h);
    cachedrotation = VideoTable<angle_t>(h);
    yslope = VideoTable<fixed_t>(h);
    openings = VideoTable<int>(w * h);
    maxopenings = int(w * h);
    xtoskyangle = sky_projection == 1 ? linearskyangle : xtoviewangle;

    // The sky translucency table is read as 256 x 256 entries.
    const int skylump = W_GetNumForName("SKYTRAN");
    if (W_LumpLength(skylump) < 256 * 256)
    {
        I_Error("SKYTRAN holds %d bytes, fewer than the 65536 of a translucency table", W_LumpLength(skylump));
    }
    skytran = static_cast<byte *>(W_CacheLumpNum(skylump, TAG_STATIC));
    init_radfog = 1;
    ST_InitRes();

    if (screen)
    {
        SDL_SetWindowMinimumSize(screen, video.base_width, unscaled_actualheight);
        if (!fullscreen)
        {
            if (correct_aspect_ratio)
            {
                AdjustWindowSize();
            }
            SDL_SetWindowSize(screen, std::max(window_width, 1), std::max(window_height, 1));
            SDL_PumpEvents();
        }
    }
}

void ResetLogicalSize(void)
{
    rect = {0, 0, video.width, video.height};
    if (renderer)
    {
        const int rc = stretch_to_fit ? SDL_RenderSetLogicalSize(renderer, 0, 0)
                                      : SDL_RenderSetLogicalSize(renderer, video.width, actualheight);
        if (rc != 0)
        {
            I_Printf(PRINT_ERROR, "Failed to set logical size: %s", SDL_GetError());
        }
    }
    if (DirectDrawing() && texture_locked)
    {
        ReleaseDirectFrame();
    }
}

void LockFrameTexture(void)
{
    if (!DirectDrawing() || !texture)
    {
        return;
    }
    if (texture_locked)
    {
        return; // already drawing into it
    }
    void *pixels = nullptr;
    int pitch_bytes = 0;
    if (!LockTexture(&pixels, &pitch_bytes))
    {
        I_Error("Failed to lock texture: %s", SDL_GetError());
    }
    in_update = 1;
    I_VideoBuffer32 = static_cast<pixel32_t *>(pixels);
    dest_screen32 = I_VideoBuffer32;
    video.pitch = pitch_bytes / 4;
    linesize = video.pitch;
    R_InitYLookup();
}

// The integer factor of the first scaling pass: the largest whole multiple
// of the frame that fits the output, at least 1.
static int UpscaleFactor(void)
{
    int ow = 0, oh = 0;
    if (SDL_GetRendererOutputSize(renderer, &ow, &oh) != 0 || rect.w <= 0 || rect.h <= 0)
    {
        return 1;
    }
    const int presented_h = correct_aspect_ratio ? rect.h * 6 / 5 : rect.h;
    int k = std::min(ow / rect.w, oh / std::max(presented_h, 1));
    return std::clamp(k, 1, 8);
}

static void CopyTextureToScreen(void)
{
    if (smooth_scaling && SDL_RenderTargetSupported(renderer))
    {
        const int k = UpscaleFactor();
        const int tw = video.width * k, th = video.height * k;
        if (!upscale_texture || upscale_factor != k || upscale_w != tw || upscale_h != th)
        {
            if (upscale_texture)
            {
                SDL_DestroyTexture(upscale_texture);
            }
            upscale_texture = SDL_CreateTexture(renderer, SDL_PIXELFORMAT_RGB888, SDL_TEXTUREACCESS_TARGET, tw, th);
            upscale_factor = k;
            upscale_w = tw;
            upscale_h = th;
            if (upscale_texture)
            {
                SDL_SetTextureScaleMode(upscale_texture, SDL_ScaleModeLinear);
                SDL_SetTextureBlendMode(upscale_texture, SDL_BLENDMODE_NONE);
            }
        }
        if (upscale_texture && SDL_SetRenderTarget(renderer, upscale_texture) == 0)
        {
            const SDL_Rect big = {0, 0, rect.w * k, rect.h * k};
            SDL_RenderCopy(renderer, texture, &rect, &big);
            SDL_SetRenderTarget(renderer, nullptr);
            SDL_RenderCopy(renderer, upscale_texture, &big, nullptr);
            return;
        }
        // No usable target: smooth in one pass.
        SDL_SetTextureScaleMode(texture, SDL_ScaleModeLinear);
    }
    SDL_RenderCopy(renderer, texture, &rect, nullptr);
}

void UpdateRender(void)
{
    if (!texture)
    {
        return;
    }
    if (DirectDrawing())
    {
        // in_update is already cleared by I_FinishUpdate: the lock itself
        // says whether the frame is still held.
        I_VideoBuffer32 = nullptr;
        dest_screen32 = nullptr;
        UnlockTexture();
        in_update = 0;
    }
    else if (truecolor_rendering ? I_VideoBuffer32 != nullptr : I_VideoBuffer != nullptr)
    {
        void *pixels = nullptr;
        int pitch_bytes = 0;
        if (LockTexture(&pixels, &pitch_bytes))
        {
            for (int y = 0; y < rect.h; y++)
            {
                uint32_t *dst = reinterpret_cast<uint32_t *>(static_cast<byte *>(pixels) + size_t(y) * size_t(pitch_bytes));
                if (truecolor_rendering)
                {
                    std::memcpy(dst, I_VideoBuffer32 + size_t(y) * size_t(video.pitch), size_t(rect.w) * 4);
                }
                else
                {
                    const byte *src = I_VideoBuffer + size_t(y) * size_t(video.pitch);
                    for (int x = 0; x < rect.w; x++)
                    {
                        dst[x] = palette[src[x]];
                    }
                }
            }
            UnlockTexture();
        }
    }

    if (clearneeded || clear_every_frame)
    {
        SDL_RenderClear(renderer);
        clearneeded = clear_every_frame ? 0 : clearneeded - 1;
    }
    CopyTextureToScreen();
}

// ---------------------------------------------------------------------------
// Presenting

static void UpdateGrab(void)
{
    const bool freecam_steered = freecam_on && freecam_mode == 1;
    const bool want = window_focused && grabmouse && !menuactive && (!paused || freecam_steered)
                      && (gamestate == GAMESTATE_LEVEL || gamestate == GAMESTATE_INTERMISSION)
                      && (!demoplayback || freecam_steered);
    if (want && !currently_grabbed)
    {
        SDL_SetRelativeMouseMode(SDL_TRUE);
    }
    else if (!want && currently_grabbed)
    {
        SDL_SetRelativeMouseMode(SDL_FALSE);
        if (screen)
        {
            int w = 0, h = 0;
            SDL_GetWindowSize(screen, &w, &h);
            SDL_WarpMouseInWindow(screen, w * 3 / 4, h * 4 / 5);
        }
    }
    currently_grabbed = want;
}

static void ApplyFullscreenToggle(void)
{
    if (!screen)
    {
        toggle_fullscreen = 0;
        return;
    }
    if (fullscreen)
    {
        SDL_SetWindowGrab(screen, SDL_TRUE);
        SDL_SetWindowResizable(screen, SDL_FALSE);
        SDL_SetWindowFullscreen(screen, SDL_WINDOW_FULLSCREEN_DESKTOP);
        SDL_PumpEvents();
    }
    else
    {
        SDL_SetWindowFullscreen(screen, 0);
        SDL_PumpEvents();
        SDL_SetWindowGrab(screen, SDL_FALSE);
        SDL_SetWindowResizable(screen, SDL_TRUE);
        SDL_SetWindowBordered(screen, SDL_TRUE);
        if (!window_sizes_taken && !scalefactor)
        {
            TakeWindowSizes();
        }
        if (correct_aspect_ratio)
        {
            AdjustWindowSize();
        }
        SDL_SetWindowSize(screen, std::max(window_width, 1), std::max(window_height, 1));
    }
    SDL_PumpEvents();
    toggle_fullscreen = 0;
}

void I_FinishUpdate(void)
{
    static uint64_t counter_frames = 0;
    static uint64_t counter_last_update = 0;

    in_update = 0;
    if (toggle_fullscreen)
    {
        ApplyFullscreenToggle();
    }
    UpdateGrab();

    if (frametime_start)
    {
        counter_frames++;
        const uint64_t elapsed = frametime_start - counter_last_update;
        if (elapsed > 0 && elapsed >= uint64_t(fps_counter_update_time) * 1000u)
        {
            fps = int(counter_frames * 1000000u / elapsed);
            average_frametime = (double(elapsed) / 1000.0) / double(counter_frames);
            counter_frames = 0;
            counter_last_update = frametime_start;
        }
    }

    const bool disk_allowed = disk_icon && !G_DemoFastForward();
    if (disk_allowed && disk_to_draw >= DISK_FLASH_BYTES)
    {
        if (truecolor_rendering)
        {
            CopyDiskBlock(I_VideoBuffer32, old_data32, false);
            CopyDiskBlock(I_VideoBuffer32, diskflash32, true);
        }
        else
        {
            CopyDiskBlock(I_VideoBuffer, old_data, false);
            CopyDiskBlock(I_VideoBuffer, diskflash, true);
        }
        disk_to_restore = 1;
    }

    UpdateRender();

    if (frametime_start)
    {
        frametime_withoutpresent = I_GetTimeUS() - frametime_start;
    }

    if (renderer)
    {
        SDL_RenderPresent(renderer);
    }

    if (disk_allowed)
    {
        if (disk_to_restore)
        {
            if (truecolor_rendering)
            {
                CopyDiskBlock(I_VideoBuffer32, old_data32, true);
            }
            else
            {
                CopyDiskBlock(I_VideoBuffer, old_data, true);
            }
            disk_to_restore = 0;
        }
        disk_to_draw = 0;
    }

    uint64_t now;
    if (use_limiter && targetrefresh > 0.0f)
    {
        const uint64_t period = uint64_t(1000000.0f / targetrefresh);
        for (;;)
        {
            now = I_GetTimeUS();
            if (now - frametime_start >= period)
            {
                break;
            }
            if (frametime_start + period - now > 1000)
            {
                SleepNanoseconds(500000);
            }
        }
    }
    else
    {
        now = I_GetTimeUS();
    }
    frametime_start = now;

    if (setrefreshneeded)
    {
        setrefreshneeded = 0;
        I_ResetTargetRefresh();
    }
}

// ---------------------------------------------------------------------------
// Target rate

static bool LimiterWanted(void)
{
    return uncapped && targetrefresh > 0.0f && fpslimit >= 35
           && !(use_vsync && display_refresh_rate > 0.0f && float(fpslimit) >= display_refresh_rate);
}

void I_ResetDRS(void)
{
    std::fill(std::begin(drs.samples), std::end(drs.samples), 0.0);
    drs.sample_index = 0;
    drs.cooldown = 0;
    drs.sample_count = std::clamp(int(targetrefresh * 0.5f), 1, 60);
    drs.cooldown_length = drs.sample_count;
    drs_skip_frame = 1;
}

void I_ResetTargetRefresh(void)
{
    uncapped = default_uncapped;
    bool found = false;
    for (int i = 1; i < myargc; i++)
    {
        if (strcasecmp(myargv[i], "-uncapped") == 0)
        {
            uncapped = 1;
            found = true;
            break;
        }
    }
    if (!found)
    {
        for (int i = 1; i < myargc; i++)
        {
            if (strcasecmp(myargv[i], "-nouncapped") == 0)
            {
                uncapped = 0;
                break;
            }
        }
    }

    // A limit below 35 frames per second is none.  Only uncapped frames
    // use the limit: a start without them leaves it as written.
    if (uncapped)
    {
        M_TakeEntryWhereUsed(&fpslimit, fpslimit < 35 ? 0 : fpslimit, 35, 500);
    }

    if (uncapped && fpslimit >= 35)
    {
        targetrefresh = float(fpslimit);
        use_limiter = !(use_vsync && display_refresh_rate > 0.0f && float(fpslimit) >= display_refresh_rate);
    }
    else if (uncapped)
    {
        targetrefresh = display_refresh_rate > 0.0f ? display_refresh_rate : 60.0f;
        use_limiter = 0;
    }
    else
    {
        targetrefresh = float(realtic_clock_rate) * 35.0f / 100.0f;
        use_limiter = 0;
    }

    DisableItem(!uncapped, setup_page_display, "fpslimit");
    G_ClearInput();
    G_UpdateAngleFunctions();

    I_ResetDRS();
}

void I_ToggleVsync(void)
{
    if (renderer)
    {
        SDL_RenderSetVSync(renderer, use_vsync ? 1 : 0);
    }
    use_limiter = LimiterWanted();
}

// ---------------------------------------------------------------------------
// Video reset and dynamic resolution

void ApplyVideoReset(void)
{
    resetneeded = 0;
    if (init_palettes_pending)
    {
        InitPalettes();
    }
    if (init_color_pending)
    {
        InitColor();
    }
    I_SetPalette(0);

    widescreen = default_widescreen;
    current_video_height = I_ChooseVideoHeight();

    ResetResolution(current_video_height);
    I_UpdateHudAnchoring();
    CreateVideoBuffer();
    ResetLogicalSize();
    if (texture)
    {
        const bool two_pass = smooth_scaling && SDL_RenderTargetSupported(renderer);
        SDL_SetTextureScaleMode(texture, (smooth_scaling && !two_pass) ? SDL_ScaleModeLinear : SDL_ScaleModeNearest);
    }
}

void UpdateDynamicResolution(void)
{
    if (!dynamic_resolution || current_video_height <= 400 || frametime_withoutpresent == 0 || menuactive)
    {
        return;
    }
    if (drs_skip_frame)
    {
        drs_skip_frame = 0;
        frametime_withoutpresent = 0;
        frametime_start = 0;
        return;
    }
    if (drs.cooldown > 0)
    {
        drs.cooldown--;
        return;
    }

    const int count = std::clamp(drs.sample_count, 1, 60);
    drs.samples[drs.sample_index % count] = double(frametime_withoutpresent) / 1000000.0;
    drs.sample_index = (drs.sample_index + 1) % count;

    const double budget = 1.0 / double(targetrefresh) - 0.00125;
    if (!(budget > 0.0))
    {
        return;
    }
    double sum = 0.0;
    for (int i = 0; i < count; i++)
    {
        sum += drs.samples[i];
    }
    const double load = (sum / count) / budget;

    int step, target;
    if (load > 1.08)
    {
        step = load > 1.5 ? 3 : load > 1.2 ? 2 : 1;
        target = std::max(400, video.height - 100 * step);
    }
    else if (load < 0.6 && needs_upscale)
    {
        step = load < 0.4 ? 2 : 1;
        target = std::min(current_video_height, video.height + 100 * step);
    }
    else
    {
        return;
    }

    if (target < current_video_height)
    {
        target = (target + 99) / 100 * 100;
    }
    if (target == video.height)
    {
        return;
    }

    needs_upscale = target < current_video_height;
    drs.cooldown = drs.cooldown_length;
    const fixed_t dist_step = step * 512 * FRACUNIT;
    if (target < video.height)
    {
        vx_max_dist = std::max(vx_max_dist - dist_step, 512 * FRACUNIT);
    }
    else
    {
        vx_max_dist = std::min(vx_max_dist + dist_step, 2048 * FRACUNIT);
    }
    ResetResolution(target);
    ResetLogicalSize();
}

// ---------------------------------------------------------------------------
// Start-up

static SDL_DisplayMode display_mode;

// The maximum sizes as the start-up takes them: 0 (none: the display's) or
// SMALLEST_WIDTH .. LARGEST_SIDE wide and SCREENHEIGHT .. LARGEST_SIDE high.
// A pair narrower than 4 : 3 is the display's size instead.  A height
// below 240 with aspect-ratio correction is fatal: the message says what
// to do.
static void TakeMaximumSizes(void)
{
    int w = max_video_width ? std::clamp(max_video_width, SMALLEST_WIDTH, LARGEST_SIDE) : 0;
    int h = max_video_height ? std::clamp(max_video_height, SCREENHEIGHT, LARGEST_SIDE) : 0;
    if (w && h)
    {
        if (correct_aspect_ratio && h < 240)
        {
            I_Error("The vertical resolution is too low, turn off the aspect ratio correction.");
        }
        if (double(h) * 4.0 / 3.0 > double(w))
        {
            I_Printf(PRINT_ERROR, "Aspect ratio not supported, set other resolution");
            w = std::clamp(display_mode.w, SMALLEST_WIDTH, LARGEST_SIDE);
            h = std::clamp(display_mode.h, SCREENHEIGHT, LARGEST_SIDE);
        }
    }
    M_TakeEntryWhereUsed(&max_video_width, w, SMALLEST_WIDTH, LARGEST_SIDE);
    M_TakeEntryWhereUsed(&max_video_height, h, SCREENHEIGHT, LARGEST_SIDE);
}

static void I_InitVideoParms(void)
{
    if (SDL_GetCurrentDisplayMode(video_display_id - 1, &display_mode) != 0)
    {
        I_Error("Error getting display mode: %s", SDL_GetError());
    }

    TakeMaximumSizes();
    if (max_video_width && max_video_height)
    {
        max_width = max_video_width;
        max_height = max_video_height;
    }
    else
    {
        max_width = display_mode.w;
        max_height = display_mode.h;
    }

    max_height_adjusted = correct_aspect_ratio ? max_height * 5 / 6 : max_height;
    // No taller than a frame of the widest ratio that stays within the
    // largest texture.
    const int widest_rows = LARGEST_SIDE * WIDEST_RATIO_H / WIDEST_RATIO_W;
    max_height_adjusted = std::min(max_height_adjusted, correct_aspect_ratio ? widest_rows * 5 / 6 : widest_rows);
    unscaled_actualheight = correct_aspect_ratio ? 240 : 200;
    if (!ScaleOption())
    {
        // The rows this display gives, as I_ChooseVideoHeight takes them.
        const int high = std::max(max_height_adjusted, SCREENHEIGHT);
        const int used = std::clamp(default_current_video_height, SCREENHEIGHT, high);
        M_TakeEntryWhereUsed(&default_current_video_height, used, SCREENHEIGHT, high);
    }
    current_video_height = default_current_video_height;
    window_width = default_window_width;
    window_height = default_window_height;
    window_sizes_taken = false;
    widescreen = default_widescreen;
    grabmouse = default_grabmouse;
    display_refresh_rate = float(display_mode.refresh_rate);
}

// The scale option (-1, -2 or -3) in effect, or 0.  Only the first of
// them present counts, and not when it is the value of -skipsec.
int ScaleOption(void)
{
    static const char *const options[] = {"-1", "-2", "-3"};
    for (int n = 1; n <= 3; n++)
    {
        const int p = M_CheckParm(options[n - 1]);
        if (p)
        {
            return strcasecmp(myargv[p - 1], "-skipsec") == 0 ? 0 : n;
        }
    }
    return 0;
}

// A sanitizer build keeps the GL drivers the renderer loaded (the window
// system's DRI drivers, "*_dri.so") in memory until the program ends.  The
// window system unloads its driver when the video shuts down while the
// driver still holds memory of its own; the leak check at exit would find
// that memory with its origin gone (no library to name it by, so no
// suppression can match) and report it.  Kept loaded, the driver keeps its
// memory reachable, as the other system libraries do until exit.
static void KeepGLDriversLoaded(void)
{
#if defined(__SANITIZE_ADDRESS__)
    std::vector<std::string> drivers;
    dl_iterate_phdr(
        [](dl_phdr_info *info, size_t, void *found) {
            const std::string_view name = info->dlpi_name ? info->dlpi_name : "";
            if (name.ends_with("_dri.so"))
            {
                static_cast<std::vector<std::string> *>(found)->emplace_back(name);
            }
            return 0;
        },
        &drivers);
    // Opened again (it is loaded already) never to be unloaded.
    for (const std::string &driver : drivers)
    {
        dlopen(driver.c_str(), RTLD_LAZY | RTLD_NOLOAD | RTLD_NODELETE);
    }
#endif
}

static void I_InitGraphicsMode(void)
{
    uint32_t flags = SDL_WINDOW_ALLOW_HIGHDPI | SDL_WINDOW_INPUT_FOCUS;
    if (fullscreen)
    {
        flags |= SDL_WINDOW_FULLSCREEN_DESKTOP | SDL_WINDOW_MOUSE_GRABBED;
    }
    else
    {
        flags |= SDL_WINDOW_RESIZABLE;
    }
    if (M_CheckParm("-borderless"))
    {
        flags |= SDL_WINDOW_BORDERLESS;
    }

    if (correct_aspect_ratio)
    {
        AdjustWindowSize();
    }
    if (sdl_renderdriver && sdl_renderdriver[0])
    {
        SDL_SetHint(SDL_HINT_RENDER_DRIVER, sdl_renderdriver);
    }
    // Relative motion is read unscaled, whatever the presentation.
    SDL_SetHint(SDL_HINT_MOUSE_RELATIVE_SCALING, "0");

    char title[256];
    M_snprintf(title, sizeof(title), "%s - %s", gamedescription ? gamedescription : "", PROJECT_STRING);
    const int display = video_display_id - 1;
    // A full-screen window is made at the display's size: without a window
    // manager the full-screen request may leave the window at the size it
    // was made with while the frame is drawn for the whole screen.
    const int w = fullscreen ? display_mode.w : std::max(window_width, 320);
    const int h = fullscreen ? display_mode.h : std::max(window_height, 200);
    screen = SDL_CreateWindow(title, SDL_WINDOWPOS_CENTERED_DISPLAY(display), SDL_WINDOWPOS_CENTERED_DISPLAY(display),
                              w, h, flags);
    if (screen)
    {
        renderer = SDL_CreateRenderer(screen, -1, 0);
    }
    if (!screen || !renderer)
    {
        I_Error("Error creating window for video startup: %s", SDL_GetError());
    }
    KeepGLDriversLoaded();
    SDL_PumpEvents();
    I_InitWindowIcon();

    if (use_vsync && !timingdemo)
    {
        SDL_RenderSetVSync(renderer, 1);
    }
    std::fill(std::begin(palette), std::end(palette), 0u);
    SDL_SetRenderDrawColor(renderer, 0, 0, 0, SDL_ALPHA_OPAQUE);
    SDL_RenderClear(renderer);
    SDL_RenderPresent(renderer);

    SDL_version version;
    SDL_VERSION(&version);
    SDL_RendererInfo info;
    SDL_GetRendererInfo(renderer, &info);
    if (sdl_renderdriver && sdl_renderdriver[0] && strcasecmp(sdl_renderdriver, info.name) != 0)
    {
        // SDL made another driver's renderer.
        M_TakeTextWhereUsed(&sdl_renderdriver, info.name);
    }
    I_Printf(PRINT_DEBUG, "SDL %d.%d.%d (%s) render driver: %s (%s)", version.major, version.minor, version.patch,
             SDL_GetPlatform(), info.name, SDL_GetCurrentVideoDriver());
}

void I_InitGraphics(void)
{
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0)
    {
        I_Error("Failed to initialize video: %s", SDL_GetError());
    }
    I_AtExitPrio(I_ShutdownGraphics, true, "I_ShutdownGraphics", 1);

    video_display_id = GetDisplayIDFromIndex(video_display);
    // A display that is not there: the first one.
    M_TakeEntryWhereUsed(&video_display, video_display_id ? video_display : 0, 0, SDL_GetNumVideoDisplays() - 1);
    if (video_display_id == 0)
    {
        video_display_id = GetDisplayIDFromIndex(0);
        if (video_display_id == 0)
        {
            I_Error("Error getting display mode: %s", "no display");
        }
    }

    I_InitVideoParms();
    I_ResetTargetRefresh();

    if (M_CheckParm("-grabmouse"))
    {
        grabmouse = 1;
    }
    else if (M_CheckParm("-nograbmouse"))
    {
        grabmouse = 0;
    }

    const int n = ScaleOption();
    if (n)
    {
        scalefactor = n;
        current_video_height = std::min(n * SCREENHEIGHT, max_height_adjusted);
        DisableItem(1, setup_page_display, "resolution_scale");
        fullscreen = 0;
    }
    else if (M_CheckParm("-window"))
    {
        fullscreen = 0;
    }
    else if (M_CheckParm("-fullscreen"))
    {
        fullscreen = 1;
    }

    DisableItem(!uncapped, setup_page_display, "fpslimit");
    G_ClearInput();
    G_UpdateAngleFunctions();
    DisableItem(current_video_height <= 400, setup_page_display, "dynamic_resolution");

    if (!fullscreen && !scalefactor)
    {
        TakeWindowSizes();
    }
    I_InitGraphicsMode();
    use_limiter = LimiterWanted();

    InitPalettes();
    InitColor();
    I_SetPalette(0);

    current_video_height = I_ChooseVideoHeight();
    ResetResolution(current_video_height);
    I_UpdateHudAnchoring();
    CreateVideoBuffer();
    ResetLogicalSize();

    SDL_EventState(SDL_MOUSEMOTION, SDL_IGNORE);
    SDL_PumpEvents();
    SDL_FlushEvent(SDL_MOUSEMOTION);
    SDL_GetRelativeMouseState(nullptr, nullptr);
}

// ---------------------------------------------------------------------------
// Window icon: a 128 x 128 emblem, drawn once into the icon image.

static uint32_t icon_image[128 * 128];

static void BuildIconImage(void)
{
    for (int y = 0; y < 128; y++)
    {
        for (int x = 0; x < 128; x++)
        {
            const int dx = 2 * x - 127, dy = 2 * y - 127;
            const int d2 = dx * dx + dy * dy; // (2r)^2
            uint32_t r = 0, g = 0, b = 0, a = 0;
            if (d2 <= 124 * 124)
            {
                a = 255;
                if (d2 >= 108 * 108)
                {
                    r = 200, g = 170, b = 60; // rim
                }
                else
                {
                    // Dark red disc, lighter toward the top, with a bright
                    // diagonal bar.
                    r = 120 + uint32_t(127 - y) / 2, g = 20, b = 24;
                    const int bar = dx + dy;
                    if (bar > -18 && bar < 18)
                    {
                        r = 235, g = 225, b = 200;
                    }
                }
            }
            icon_image[y * 128 + x] = (r << 24) | (g << 16) | (b << 8) | a;
        }
    }
}

void I_SetWindowIcon(SDL_Window *window)
{
    if (!window)
    {
        return;
    }
    BuildIconImage();
    SDL_Surface *surface = SDL_CreateRGBSurfaceFrom(icon_image, 128, 128, 32, 512, 0xFF000000u, 0x00FF0000u,
                                                    0x0000FF00u, 0x000000FFu);
    if (surface)
    {
        SDL_SetWindowIcon(window, surface);
        SDL_FreeSurface(surface);
    }
}

void I_InitWindowIcon(void)
{
    I_SetWindowIcon(screen);
}

// ---------------------------------------------------------------------------
// Shut-down

void I_ShutdownGraphics(void)
{
    if (!scalefactor)
    {
        default_window_width = window_width;
        default_window_height = window_height;
        default_current_video_height = current_video_height;
    }
    if (!SDL_WasInit(SDL_INIT_VIDEO))
    {
        return;
    }
    SDL_SetRelativeMouseMode(SDL_FALSE);
    if (upscale_texture)
    {
        SDL_DestroyTexture(upscale_texture);
        upscale_texture = nullptr;
    }
    if (texture)
    {
        ReleaseDirectFrame();
        SDL_DestroyTexture(texture);
        texture = nullptr;
    }
    FreeFrameBuffers();
    dest_screen = nullptr;
    dest_screen32 = nullptr;

    // The exit screen reuses the window and renderer (there is none
    // without an ENVARK lump).
    bool keep = false;
    if (!fast_exit && show_envark)
    {
        const int lump = W_CheckNumForName("ENVARK", LUMPNS_GLOBAL);
        keep = lump >= 0 && !(W_IsIWADLump(lump) && show_envark == 1);
    }
    if (!keep)
    {
        if (renderer)
        {
            SDL_DestroyRenderer(renderer);
            renderer = nullptr;
        }
        if (screen)
        {
            SDL_DestroyWindow(screen);
            screen = nullptr;
        }
    }
}

void I_QuitVideo(void)
{
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    SDL_Quit();
}

int base_width = 320;
