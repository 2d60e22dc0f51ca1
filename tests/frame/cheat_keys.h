// Typing a cheat as the player would: a key press for each letter, its
// layout character the letter, handed to the cheat matcher.
#pragma once

#include "frame/m_cheat.h"
#include "frame/m_input.h"

namespace kvtest
{

// True when the last letter's press was taken.
inline bool TypeCheat(const char *text)
{
    bool taken = false;
    for (const char *c = text; *c; ++c)
    {
        const event_t ev{EVENT_KEY_DOWN, *c, *c, 0, 0};
        event = &ev;
        taken = CheatResponder(&ev);
        event = nullptr;
    }
    return taken;
}

} // namespace kvtest
