// Stand-ins for saves, rewind and demos entry points until it is built: each is weak and
// does nothing (or holds its neutral value) until the real definition
// replaces it.
#include <cstddef>
#include <cstdlib>
#include "core/m_misc.h"
#include "saves/g_demo.h"

