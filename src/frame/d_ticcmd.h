// One tic of one player's input (kept in core, which every subsystem shares).
#pragma once

#include "core/d_ticcmd.h"
