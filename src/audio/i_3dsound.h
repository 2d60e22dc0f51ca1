// The OpenAL 3D sound module's hand-over record: the placement computed by
// its adjustment for the source update and start that follow on one slot.
#pragma once

typedef struct
{
    float position[3]; // OpenAL axes: x = map x, y = height, z = - map y
    float velocity[3]; // map units per second, 0 without Doppler
    int positioned;    // 0: played centred, listener-relative
    int is_thing;      // the origin is a live thing with a height
    int z;             // 16.16 height used for the source
} oal_source_params_t;

extern oal_source_params_t src;
