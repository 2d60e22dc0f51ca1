// The exit screen: at a normal exit the ENVARK lump, an 80x25 text-mode
// screen, is shown through the text toolkit on the game's own window until
// a key, a click, a wheel turn or a quit signalled.  The game program reads
// input for the text screen with its own key table (the one its event pump
// uses), so its version of TXT_GetChar is installed into the toolkit's hooks
// here; opening the screen, labels and character writing are the toolkit's
// own.

#include <algorithm>
#include <cstring>

#include <SDL2/SDL.h>

#include "core/i_system.h"
#include "core/w_wad.h"
#include "core/z_zone.h"
#include "frame/d_endvark.h"
#include "frame/i_input.h"
#include "frame/i_video.h"
#include "textui/txt_main.h"

int fast_exit;

namespace
{

int last_cell_x = 0, last_cell_y = 0;

int TranslateKeyDown(const SDL_KeyboardEvent &key)
{
    switch (key.keysym.scancode)
    {
        case SDL_SCANCODE_LCTRL:
        case SDL_SCANCODE_RCTRL:
            return TXT_KEY_CTRL;
        case SDL_SCANCODE_LALT:
        case SDL_SCANCODE_RALT:
            return TXT_KEY_ALT;
        case SDL_SCANCODE_LSHIFT:
        case SDL_SCANCODE_RSHIFT:
            return TXT_KEY_SHIFT;
        case SDL_SCANCODE_LGUI:
            return 0;
        default:
            break;
    }
    const int scancode = key.keysym.scancode;
    if (scancode < 0 || scancode >= NUM_SCANCODES_TRANSLATED)
    {
        return 0;
    }
    const int code = scancode_translate_table[scancode];
    return code >= 32 && code <= 126 ? static_cast<int>(key.keysym.sym) : code;
}

int MouseButtonCode(int button)
{
    switch (button)
    {
        case SDL_BUTTON_LEFT:
            return TXT_MOUSE_LEFT;
        case SDL_BUTTON_MIDDLE:
            return TXT_MOUSE_MIDDLE;
        case SDL_BUTTON_RIGHT:
            return TXT_MOUSE_RIGHT;
        default:
            return button + TXT_MOUSE_BASE - 1;
    }
}

// Events that are not the text screen's go back to SDL's queue only after
// the pass, so that this call does not take them again.
void PutBack(SDL_Event *events, int count)
{
    for (int i = 0; i < count; i++)
    {
        SDL_PushEvent(&events[i]);
    }
}

} // namespace

int D_GetCharVark(void)
{
    constexpr int max_put_back = 64;
    SDL_Event put_back[max_put_back];
    int count = 0;
    int result = -1;
    SDL_Event ev;
    while (result == -1 && SDL_PollEvent(&ev))
    {
        switch (ev.type)
        {
            case SDL_QUIT:
                result = TXT_KEY_ESCAPE;
                break;
            case SDL_WINDOWEVENT:
                if ((ev.window.event == SDL_WINDOWEVENT_RESIZED || ev.window.event == SDL_WINDOWEVENT_SIZE_CHANGED)
                    && TXT_SDLWindow != nullptr && ev.window.windowID == SDL_GetWindowID(TXT_SDLWindow))
                {
                    UpdateLogicalPresentation();
                }
                break;
            case SDL_KEYDOWN:
                result = TranslateKeyDown(ev.key);
                break;
            case SDL_MOUSEMOTION:
            {
                int x, y;
                TXT_MouseCell(&x, &y);
                if (x != last_cell_x || y != last_cell_y)
                {
                    last_cell_x = x;
                    last_cell_y = y;
                    result = 0;
                }
                else if (count < max_put_back)
                {
                    put_back[count++] = ev;
                }
                break;
            }
            case SDL_CONTROLLERDEVICEADDED:
            case SDL_CONTROLLERDEVICEREMOVED:
                // For the game's own pump, later.
                if (count < max_put_back)
                {
                    put_back[count++] = ev;
                }
                break;
            case SDL_MOUSEBUTTONDOWN:
                if (ev.button.button <= 15)
                {
                    result = MouseButtonCode(ev.button.button);
                }
                break;
            case SDL_MOUSEWHEEL:
                result = ev.wheel.y > 0 ? TXT_MOUSE_SCROLLUP : TXT_MOUSE_SCROLLDOWN;
                break;
            default:
                break;
        }
    }
    PutBack(put_back, count);
    return result;
}

void D_EndVark(void)
{
    if (fast_exit || !show_envark)
    {
        return;
    }
    // Without the lump there is no screen (the public base data carries its
    // end screen under another name, so this is the common case).
    const int lump = W_CheckNumForName("ENVARK", LUMPNS_GLOBAL);
    if (lump < 0 || (W_IsIWADLump(lump) && show_envark == 1))
    {
        return;
    }
    const byte *data = static_cast<const byte *>(W_CacheLumpNum(lump, TAG_STATIC));
    const int size = W_LumpLength(lump);

    if (screen != nullptr)
    {
        TXT_SDLWindow = screen;
    }
    if (renderer != nullptr)
    {
        TXT_SDLRenderer = renderer;
    }
    txt_hooks.get_char = D_GetCharVark;
    if (!TXT_Init())
    {
        I_Printf(PRINT_ERROR, "Failed to initialize murvelkit");
        return;
    }

    // A short lump leaves the rest of the screen black.
    std::memcpy(screendata, data, std::clamp(size, 0, TXT_SCREEN_W * TXT_SCREEN_H * 2));

    for (;;)
    {
        TXT_UpdateScreenArea();
        if (TXT_GetChar() > 0)
        {
            break;
        }
        if (I_QuitSignalled())
        {
            I_Printf(PRINT_DEBUG, "D_EndVark: closed by a quit signal");
            break;
        }
        // Until an event, with blinking cells until 1 ms past the next
        // quarter second, and at most half a second: a quit signalled
        // brings no event.
        TXT_Sleep(500);
    }

    TXT_Shutdown();
}
