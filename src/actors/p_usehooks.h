// The hooks of the use press: the two line callbacks the press traces with,
// defaulting to the hitscan code's own (tests watch the press through them).
#pragma once

#include "world/p_trace.h"

extern bool (*p_use_traverse)(intercept_t *in);
extern bool (*p_noway_traverse)(intercept_t *in);
