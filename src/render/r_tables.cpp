// The fixed trigonometric tables.  They are computed once, before main runs,
// from the same formulas every time, so every run (and every recording made
// by this program) sees the same values.  A fine angle i spans
// [i, i + 1) x 2 pi / 8192; the sine and tangent tables hold the value at the
// centre of the step.
#include "render/r_tables.h"

#include <cmath>

fixed_t finesine[5 * FINEANGLES / 4];
fixed_t *const finecosine = &finesine[FINEANGLES / 4];
fixed_t finetangent[FINEANGLES / 2];
angle_t tantoangle[SLOPERANGE + 1];

namespace
{

struct TableBuilder
{
    TableBuilder()
    {
        const double step = 2.0 * M_PI / FINEANGLES;
        for (int i = 0; i < 5 * FINEANGLES / 4; i++)
            finesine[i] = (fixed_t)std::lround(std::sin((i + 0.5) * step) * FRACUNIT);
        for (int i = 0; i < FINEANGLES / 2; i++)
            finetangent[i] = (fixed_t)(std::tan((i - FINEANGLES / 4 + 0.5) * step) * FRACUNIT);
        for (int i = 0; i <= SLOPERANGE; i++)
        {
            const double a = std::atan((double)i / SLOPERANGE) / (2.0 * M_PI);
            tantoangle[i] = (angle_t)std::llround(a * 4294967296.0);
        }
    }
};

// Built before any other static initialiser of the program may need them.
__attribute__((init_priority(101))) const TableBuilder table_builder;

} // namespace
