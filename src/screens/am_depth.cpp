// The automap's drawers by colour depth, and the one place that points the
// automap's drawer pointers at them (I_SetColourDepth asks).

#include "render/r_main.h"
#include "screens/st_stuff.h"

static const am_depth_drawers_t am_drawers8 = {AM_clearFB8, PutWuDot8, PutDot8, PutLine8, PutSmooth8};
static const am_depth_drawers_t am_drawers32 = {AM_clearFB32, PutWuDot32, PutDot32, PutLine32, PutSmooth32};

const am_depth_drawers_t *am_depth_drawers[2] = {&am_drawers8, &am_drawers32};

void AM_SelectDepth(bool truecolor)
{
    const am_depth_drawers_t *d = am_depth_drawers[truecolor ? 1 : 0];
    AM_clearFB = d->clear;
    PutWuDot = d->wu_dot;
    PutDot = d->dot;
    PutLine = d->line;
    PutSmooth = d->smooth;
}
