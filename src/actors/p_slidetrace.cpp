// The traces of the wall slide.  The collision code's slide callback takes
// its own record of a crossing, laid out as the trace's; this file hands
// each crossing of a lines-only trace over in that form.
#include "actors/p_mobj.h"
#include "world/p_trace.h"

// The collision code's record of one crossing (world/p_map.h).
struct intercept_s
{
    fixed_t frac;
    int isaline;
    union
    {
        struct mobj_s *thing;
        line_t *line;
    } d;
};
bool PTR_SlideTraverse(intercept_s *in);

namespace
{

bool SlideCrossing(intercept_t *in)
{
    intercept_s crossing{};
    crossing.frac = in->frac;
    crossing.isaline = in->isaline;
    crossing.d.line = in->crossed.line;
    return PTR_SlideTraverse(&crossing);
}

} // namespace

void P_SlideTrace(fixed_t x1, fixed_t y1, fixed_t x2, fixed_t y2)
{
    P_PathTraverseLines(x1, y1, x2, y2, SlideCrossing);
}
