// The launcher program: the version banner, the game's settings the
// launcher uses, the "Main Menu" window with its two entries, the desktop
// and window titles, and the opening of the text screen with the
// launcher's colours and icon.

#include <clocale>
#include <csignal>
#include <cstdio>
#include <cstdlib>

#include <SDL2/SDL.h>

#include "core/i_system.h"
#include "core/i_timer.h"
#include "core/kv_version.h"
#include "core/m_argv.h"
#include "core/m_cfgfile.h"
#include "core/m_config.h"
#include "launcher/launcher.h"
#include "net/net_settings.h"
#include "textui/txt_button.h"
#include "textui/txt_desktop.h"
#include "textui/txt_main.h"
#include "textui/txt_window.h"

void SetWindowTitle(void)
{
    const char *title = PROJECT_NAME " Setup ver " PROJECT_VERSION_TEXT;
    TXT_SetDesktopTitle(title);
    if (TXT_SDLWindow != nullptr)
    {
        SDL_SetWindowTitle(TXT_SDLWindow, title);
    }
}

void DoQuit(txt_widget_t *, void *)
{
    TXT_Shutdown();
    std::exit(0);
}

namespace
{

// Escape closes only the window on top: a quit request ends the launcher
// from any window.
void QuitRequested(void)
{
    DoQuit(nullptr, nullptr);
}

} // namespace

void L_BuildMainMenu(void)
{
    txt_window_t *window = TXT_NewWindow("Main Menu");
    txt_button_t *join = TXT_NewButton2("Join a Network Game", JoinMultiGame);
    txt_button_t *start = TXT_NewButton2("Start a Network Game", StartMultiGame);
    TXT_AddWidgets(window, {start, join});
    txt_window_action_t *quit = TXT_NewWindowAction(TXT_KEY_ESCAPE, "Quit");
    TXT_ConnectSignal(quit, "pressed", DoQuit, nullptr);
    TXT_PutWindowAction(window, TXT_HORIZ_ACTION_LEFT, quit);
    txt_quit = QuitRequested;
}

void L_LoadSettings(void)
{
    static bool registered = false;
    if (!registered)
    {
        NET_BindVariables();
        M_EndRegistry();
        registered = true;
    }
    // The game's file: the launcher takes only its own keys from it.
    M_LoadDefaults(true);
}

namespace
{

void SetWindowIcon(void)
{
    SDL_Surface *icon = SDL_CreateRGBSurfaceFrom(const_cast<uint32_t *>(setup_icon_data), 128, 128, 32, 128 * 4,
                                                 0xFF000000, 0x00FF0000, 0x0000FF00, 0x000000FF);
    if (icon != nullptr)
    {
        SDL_SetWindowIcon(TXT_SDLWindow, icon);
        SDL_FreeSurface(icon);
    }
}

} // namespace

bool L_OpenScreen(void)
{
    if (!TXT_Init())
    {
        return false;
    }
    TXT_SetColor(1, 4, 20, 64);
    SetWindowIcon();
    SetWindowTitle();
    return true;
}

int L_LauncherMain(int argc, char **argv)
{
    myargc = argc;
    myargv = argv;
    std::setlocale(LC_TIME, "");

    I_Printf(PRINT_ALWAYS, "%s\n", PROJECT_STRING);
    if (M_CheckParmWithArgs("-version", 0) || M_CheckParmWithArgs("--version", 0))
    {
        return 0;
    }

    std::signal(SIGABRT, I_SignalHandler);
    std::signal(SIGFPE, I_SignalHandler);
    std::signal(SIGILL, I_SignalHandler);
    std::signal(SIGSEGV, I_SignalHandler);

    L_LoadSettings();
    SetWindowTitle();
    L_BuildMainMenu();

    // SDL2 carries only the application's name.
    SDL_SetHint(SDL_HINT_APP_NAME, PROJECT_NAME " Setup");
    basefreq = SDL_GetPerformanceFrequency();

    if (!L_OpenScreen())
    {
        std::fprintf(stderr, "Failed to initialize GUI\n");
        return -1;
    }

    TXT_RunMainLoop();
    return 0;
}
