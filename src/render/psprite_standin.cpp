// Stand-ins for what the weapon-sprite layer reads from parts not built
// yet: each is weak and holds its neutral value until the real definition
// replaces it.
#include "actors/p_player.h"
#include "screens/st_stuff.h"

