// Screenshots: the shown frame written as a PNG file with the next free
// number in the screenshot folder, with a message and a sound either way.

#include "frame/m_screenshot.h"

#include <SDL2/SDL.h>
#include <fcntl.h>
#include <spng.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "core/kv_types.h"
#include "core/d_mode.h"
#include "core/i_system.h"
#include "core/m_misc.h"
#include "frame/d_files.h"
#include "state/d_state.h"
#include "state/g_optbind.h"
#include "frame/i_video.h"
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
#include "screens/st_settings.h"

int screenshot_palette = 1;
int clean_screenshot = 0;

constexpr int MAX_SCREENSHOT_NAMES = 10000;

typedef enum
{
    WRITE_OK,
    WRITE_FAILED,
    WRITE_NAME_TAKEN, // something already exists under the path
} write_result_t;

// Reads the presented picture back as packed RGB rows.
static bool ReadBackPicture(std::vector<byte> &rgb, int *width, int *height)
{
    if (!renderer)
    {
        I_Printf(PRINT_ERROR, "I_WritePNGfile: SDL_RenderReadPixels failed: %s", "no renderer");
        return false;
    }
    UpdateRender();

    int ow = 0, oh = 0;
    if (SDL_GetRendererOutputSize(renderer, &ow, &oh) != 0 || ow <= 0 || oh <= 0)
    {
        I_Printf(PRINT_ERROR, "I_WritePNGfile: SDL_RenderReadPixels failed: %s", SDL_GetError());
        return false;
    }

    // The renderer reads its viewport in output pixels, whose exact size it
    // does not report (the logical viewport it gives back is rounded down).
    // Read twice into buffers of the whole output, prefilled with 0x00 and
    // with 0xFF: a byte the read wrote is the same in both, one it did not
    // write differs, which marks the width and height of the picture.
    const size_t pitch = size_t(ow) * 3;
    std::vector<byte> low(pitch * size_t(oh), 0x00), high(pitch * size_t(oh), 0xFF);
    for (std::vector<byte> *buffer : {&low, &high})
    {
        if (SDL_RenderReadPixels(renderer, nullptr, SDL_PIXELFORMAT_RGB24, buffer->data(), int(pitch)) != 0)
        {
            I_Printf(PRINT_ERROR, "I_WritePNGfile: SDL_RenderReadPixels failed: %s", SDL_GetError());
            return false;
        }
    }
    int w = 0, h = 0;
    while (w < ow && low[size_t(w) * 3] == high[size_t(w) * 3])
    {
        w++;
    }
    while (h < oh && low[size_t(h) * pitch] == high[size_t(h) * pitch])
    {
        h++;
    }
    if (w <= 0 || h <= 0)
    {
        I_Printf(PRINT_ERROR, "I_WritePNGfile: SDL_RenderReadPixels failed: %s", "empty viewport");
        return false;
    }

    rgb.resize(size_t(w) * 3 * size_t(h));
    for (int y = 0; y < h; y++)
    {
        std::memcpy(rgb.data() + size_t(y) * size_t(w) * 3, low.data() + size_t(y) * pitch, size_t(w) * 3);
    }
    *width = w;
    *height = h;
    return true;
}

static write_result_t WritePNG(const char *path)
{
    std::vector<byte> rgb;
    int width = 0, height = 0;
    if (!ReadBackPicture(rgb, &width, &height))
    {
        return WRITE_FAILED;
    }

    // A new file only: never follow or overwrite what is already there.
    const int fd = open(path, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (fd < 0)
    {
        return errno == EEXIST ? WRITE_NAME_TAKEN : WRITE_FAILED;
    }
    FILE *file = fdopen(fd, "wb");
    if (!file)
    {
        close(fd);
        unlink(path);
        return WRITE_FAILED;
    }

    spng_ctx *ctx = spng_ctx_new(SPNG_CTX_ENCODER);
    int rc = ctx ? spng_set_png_file(ctx, file) : SPNG_EMEM;
    if (rc == 0)
    {
        struct spng_ihdr ihdr = {};
        ihdr.width = uint32_t(width);
        ihdr.height = uint32_t(height);
        ihdr.bit_depth = 8;
        ihdr.color_type = SPNG_COLOR_TYPE_TRUECOLOR;
        rc = spng_set_ihdr(ctx, &ihdr);
    }
    if (rc == 0)
    {
        rc = spng_set_option(ctx, SPNG_IMG_COMPRESSION_LEVEL, 1);
    }
    if (rc == 0)
    {
        rc = spng_encode_image(ctx, rgb.data(), rgb.size(), SPNG_FMT_PNG, SPNG_ENCODE_FINALIZE);
    }
    spng_ctx_free(ctx);

    bool ok = rc == 0;
    if (!ok)
    {
        I_Printf(PRINT_ERROR, "I_WritePNGfile: spng_encode_image failed: %s\n", spng_strerror(rc));
    }
    if (fclose(file) != 0 && ok)
    {
        I_Printf(PRINT_ERROR, "I_WritePNGfile: %s: %s", path, strerror(errno));
        ok = false;
    }
    if (ok)
    {
        I_Printf(PRINT_INFO, "I_WritePNGfile: %s", path);
    }
    else
    {
        // Only the file this call created is removed.
        unlink(path);
    }
    I_ResetDRS();
    return ok ? WRITE_OK : WRITE_FAILED;
}

int I_WritePNGfile(const char *path)
{
    return WritePNG(path) == WRITE_OK ? 1 : 0;
}

// Renders the full-screen view without HUD, crosshair or weapon into the
// frame, then asks for the player's own view size at the next frame.  The
// renderer is brought up to date first, as a frame does.
static void RenderCleanView(void)
{
    setsizeneeded = 1;
    setblocks = 11;
    R_PrepareView();
    {
        // Bare for the drawing only: the crosshair and weapon settings keep
        // the player's values, as the configuration saves them.
        const count_held_t<&r_bare_view> bare;
        R_RenderGameView(&players[displayplayer]);
    }
    setsizeneeded = 1;
    setblocks = screenblocks < 11 ? screenblocks : 11;
}

// The number the next screenshot name tries first: the search carries on
// from the last name taken.
static int shot = 0;

void G_ResetScreenShotNumber(void)
{
    shot = 0;
}

static bool TakeScreenShot(void)
{
    if (clean_screenshot)
    {
        if (!(screenshot_palette & 2))
        {
            I_SetPalette(0);
        }
        // While frames are not drawn (-nodraw, a demo skipping ahead) no
        // view is drawn for it either, nor without a body to see from: the
        // shot is of the picture shown.
        if (gamestate == GAMESTATE_LEVEL && !nodrawers && players[displayplayer].mo != nullptr)
        {
            RenderCleanView();
        }
        clean_screenshot = 0;
    }
    else if (!(screenshot_palette & 1))
    {
        I_SetPalette(0);
    }

    struct stat st;
    if (!screenshotdir || stat(screenshotdir, &st) != 0 || !S_ISDIR(st.st_mode))
    {
        return false;
    }

    for (int tries = 0; tries < MAX_SCREENSHOT_NAMES; tries++)
    {
        char name[16];
        M_snprintf(name, sizeof(name), "%.4s%04d.png", "kestro-vark", shot++);
        char *path = M_StringJoin(screenshotdir, "/", name);
        // Anything but a folder holds its name.  A folder does not: writing
        // the picture there fails, and so does the screenshot.
        write_result_t result = WRITE_NAME_TAKEN;
        const bool exists = lstat(path, &st) == 0;
        if (!exists || S_ISDIR(st.st_mode))
        {
            result = WritePNG(path);
            if (exists && result == WRITE_NAME_TAKEN)
            {
                result = WRITE_FAILED;
            }
        }
        free(path);
        if (result == WRITE_OK)
        {
            StartSoundEx(nullptr, gamemode == GAMEMODE_COMMERCIAL ? sfx_radio : sfx_tink, 0, 0);
            return true;
        }
        if (result == WRITE_FAILED)
        {
            return false;
        }
    }
    return false;
}

void G_DoScreenShot(void)
{
    if (!TakeScreenShot())
    {
        varkprintf(nullptr, 0, "%s", "Could not take screenshot");
        StartSoundEx(nullptr, sfx_oof, 0, 0);
    }
    gameaction = GAMEACTION_NONE;
}
