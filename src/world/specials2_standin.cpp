// Stand-ins for what the line triggers call before their own modules
// exist: each is weak and does nothing until the real definition replaces
// it at link time.
#include "screens/st_stuff.h"
#include "world/p_spec.h"

