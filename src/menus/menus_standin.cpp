// Stand-ins for the menus entry points until it is built: each is weak and
// does nothing (or holds its neutral value) until the real definition
// replaces it.
#include "menus/m_menu.h"
#include "state/d_state.h"

// Waits for the save reader: the save format a load asks for (1 the
// current one, 0 the older binary form).
