// Game events: the 64-entry event queue filled by the platform event pump
// and emptied by the responder chain before each new tic.
#pragma once

#include <cstdint>
#include <cstring>

// Kinds of event handed to the responders.
typedef enum : int
{
    EVENT_KEY_DOWN = 0,
    EVENT_KEY_UP = 1,
    EVENT_MOUSE_BUTTON_DOWN = 2,
    EVENT_MOUSE_BUTTON_UP = 3,
    EVENT_MOUSE_MOTION = 4,
    EVENT_MOUSE_POSITION = 5,
    EVENT_GAMEPAD_BUTTON_DOWN = 6,
    EVENT_GAMEPAD_BUTTON_UP = 7,
    EVENT_GAMEPAD_AXES = 8,
    EVENT_GAMEPAD_AXES_MENU = 9,
    EVENT_GYRO = 10,
    EVENT_TEXT = 11,
} event_type_t;

typedef struct
{
    event_type_t type;
    int data1;
    int data2;
    int data3;
    int data4;
} event_t;

constexpr int MAXEVENTS = 64;

// The ring.  Empty when eventhead == eventtail; never more than
// MAXEVENTS - 1 pending (a post into a full ring is dropped).
extern event_t events[MAXEVENTS];
extern int eventhead;   // next entry to write
extern int eventtail;   // next entry to handle

// Posts a copy of ev.  Motion events bypass the queue while uncapped and
// raw_input are both on (they go to the movement responder at once).
void D_PostEvent(const event_t *ev);

// Takes the oldest pending event off the queue; null when it is empty.  The
// pointer stays valid until that slot is written again.
event_t *D_PopEvent(void);

// Empties the queue.
void D_ClearEvents(void);

// The 32-bit words of an event carry either integers or floats.
inline int D_FloatToEventWord(float f)
{
    int i;
    std::memcpy(&i, &f, sizeof i);
    return i;
}

inline float D_EventWordToFloat(int i)
{
    float f;
    std::memcpy(&f, &i, sizeof f);
    return f;
}
