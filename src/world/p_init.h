// Start-up tables of the play simulation: switches and animations.
#pragma once

#include "core/m_arena.h"

// Pairs (off texture, on texture) of the accepted SWITCHES records, then -1.
extern int *switchlist;
extern int numswitches;
extern int max_numswitches;
extern int maxanims;

void P_InitSwitchList(void);
void P_InitPicAnims(void);
void P_Init(void);

// Animated texture and flat ranges.
typedef struct
{
    int is_texture;
    int last_pic;
    int first_pic;
    int num_pics;
    int speed;
} anim_t;
extern anim_t *anims;      // growable array, used up to lastanim
extern anim_t *lastanim;
