// The game flow's side of state/g_hooks.h: the table the subsystems call
// the frame through, filled with the frame's functions before the program
// starts (a constant initializer, so no start-up step can run before it).
#include "state/g_hooks.h"
#include "frame/d_loop.h"
#include "frame/g_compat.h"
#include "frame/g_level.h"
#include "frame/g_weapon.h"
#include "frame/i_palette.h"
#include "frame/m_input.h"

frame_hooks_t frame_hooks = {
    G_PlayerReborn,
    G_DeathMatchSpawnPlayer,
    G_GetNamedComplevel,
    G_ReloadDefaults,
    NetUpdate,
    G_ToggleFistChainsaw,
    G_ToggleShotgunSSG,
    G_AdjustSelection,
    G_WeaponSelectable,
    M_InputGameActive,
    G_ForceOlderCompSwitches,
    M_InputActivated,
    G_GetLevelTitle,
    I_SetPalette,
};
