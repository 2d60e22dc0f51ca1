// Game events as the responders see them: the record that the platform
// layer posts and the menus, HUD, automap and game flow read, so it lives on
// the ground floor.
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
