// Stand-ins for the frame services that are not built yet: the cheats.
// Each is weak and does nothing (or holds its neutral value) until the real
// definition replaces it; each group names the feature it waits for.
#include "core/m_config.h"
#include "frame/frame_standin.h"

