// Events the window system queues, pushed by a test as the window system
// would: a key press, then the window's close.
#pragma once

#include <SDL2/SDL.h>

namespace kvtest
{

inline void PushKeyThenClose(void)
{
    SDL_Event key{};
    key.type = SDL_KEYDOWN;
    key.key.keysym.scancode = SDL_SCANCODE_A;
    SDL_PushEvent(&key);
    SDL_Event quit{};
    quit.type = SDL_QUIT;
    SDL_PushEvent(&quit);
}

} // namespace kvtest
