// The order of the settings: M_InitConfig asks every subsystem to register
// its rows, in the order of the configuration file, and ends the registry.
#pragma once

#include "render/r_settings.h"

// Registers every entry in the fixed order and ends the registry.
void M_InitConfig(void);

// Binders of the subsystems, called by M_InitConfig in this order (the
// registry's own first and last ones are in core/m_config.h).
void D_BindFolderVariables(void);
void I_BindVideoVariables(void);
void S_BindSoundVariables(void);
void I_TVQ_BindVariables(void);
void I_OAL_BindSoundVariables(void);
void S_BindMidiVariables(void);
void I_OAL_BindVariables(void);
void I_MID_BindVariables(void);
void S_BindMusicVariables(void);
void G_BindGameVariables(void);
void I_BindGamepadVariables(void);
void I_BindJoyVariables(void);
void M_BindInputVariables(void);
void P_BindActorVariables(void);
void G_BindCompVariables(void);
void G_BindWeapVariables(void);
void G_BindWeaponSlotVariables(void);
void ST_BindHUDVariables(void);
void AM_BindAutomapVariables(void);
