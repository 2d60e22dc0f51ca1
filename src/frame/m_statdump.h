// The level statistics report written at exit with "-statdump".
#pragma once

#include "core/d_mode.h"

// The game family the report names its levels by, worked out from the
// captured records at the first report (MISSION_NONE until then, and when
// no record tells).
extern gamemission_t discovered_gamemission;

// Writes the report of the captured levels to the file named after
// "-statdump" ("-" for standard output); an exit function.
void StatDump(void);
