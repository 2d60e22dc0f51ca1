// Storage of the automap's marks (see am_marks.h for who writes it).
#include "state/am_marks.h"

markpoint_t *markpoints = nullptr;
int markpointnum = 0;
int markpointnum_max = 0;
