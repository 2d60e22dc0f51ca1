// Entry points of the screens module called by the program frame.  The
// module is not built yet: each does nothing until its real definition
// replaces it.
#include "screens/st_stuff.h"

[[gnu::weak]] void ST_Init(void) {}
[[gnu::weak]] void V_InitColorTranslation(void) {}
[[gnu::weak]] default_t keshud_defaults[1];
[[gnu::weak]] void M_KeshudParseOption(const char *) {}
[[gnu::weak]] void varkprintf(struct player_s *, int, const char *, ...) {}
