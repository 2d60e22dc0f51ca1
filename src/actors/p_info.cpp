// The growable definition tables.  Start-up fills them from the built-in
// tables; patches and DECLARE lumps change and extend them (rows are only
// appended, through number translation); after start-up they are read-only.
#include "state/p_info.h"

state_t *states;
int num_states;
mobjinfo_t *mobjinfo;
int num_mobj_types;
char **sprnames;
int num_sprites;
