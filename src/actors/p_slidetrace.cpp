// The traces of the wall slide: a lines-only trace whose crossings go to the
// collision code's slide callback.
#include "actors/p_mobj.h"
#include "world/p_map.h"
#include "world/p_trace.h"

void P_SlideTrace(fixed_t x1, fixed_t y1, fixed_t x2, fixed_t y2)
{
    P_PathTraverseLines(x1, y1, x2, y2, PTR_SlideTraverse);
}
