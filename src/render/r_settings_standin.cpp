// Stand-in of the renderer's settings until the voxel drawing is built: weak
// and doing nothing until the real definition replaces it.
#include "render/r_settings.h"

// Waits for voxel drawing: switching between cube and bounded voxels.
