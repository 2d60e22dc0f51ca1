// Entry points of the world module called by the program frame.  The world
// module is not built yet: each does nothing until its real definition
// replaces it.
#include "world/p_setup.h"

[[gnu::weak]] void P_Init(void) {}
[[gnu::weak]] void P_SetupLevel(int, int) {}
[[gnu::weak]] void G_ParseMapInfo(int) {}
[[gnu::weak]] void G_ParseCompDatabase(void) {}

[[gnu::weak]] vertex_t *vertexes;
[[gnu::weak]] int numvertexes;
[[gnu::weak]] sector_t *sectors;
[[gnu::weak]] int numsectors;
[[gnu::weak]] side_t *sides;
[[gnu::weak]] int numsides;
[[gnu::weak]] line_t *lines;
[[gnu::weak]] int numlines;
[[gnu::weak]] seg_t *segs;
[[gnu::weak]] int numsegs;
[[gnu::weak]] subsector_t *subsectors;
[[gnu::weak]] int numsubsectors;
[[gnu::weak]] node_t *nodes;
[[gnu::weak]] int numnodes;
[[gnu::weak]] mapthing_t playerstarts[4];
