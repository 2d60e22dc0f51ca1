// The gamepad rumble that sounds carry: one entry per module channel, the
// active ones kept most recent first, summed once per sound update and sent
// to the pad.  The gamepad code opens the pad and sets the flags and the
// strength; the sound code plays the envelopes.
#pragma once

#include <SDL.h>

struct mobj_s;

typedef struct
{
    int type;          // 0 none, 1-5 fixed envelopes, 6 landing, 7-15 the sound's own
    float scale;
    int pos;           // tic of the envelope
    const float *low;  // envelopes (not owned)
    const float *high;
    int length;
} rumble_channel_t;

typedef struct
{
    int enabled;   // joy_rumble set and the pad supports it
    int supported; // the pad has rumble
    float strength; // joy_rumble x 0.2 x 65535
    rumble_channel_t channels[32];
    int active[32]; // slots of the active entries, most recent first
    int count;
    SDL_GameController *pad;
} rumble_t;

extern rumble_t rumble;
