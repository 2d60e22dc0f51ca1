// The program's exit steps over a configuration the player has changed.
#include "support/players_exit.h"

#include <cstdlib>
#include <cstring>

#include "core/i_system.h"
#include "core/m_cfgfile.h"
#include "frame/d_main.h"
#include "screens/st_settings.h"

namespace kvtest
{

void StartWithThePlayersExit(const std::string &config)
{
    I_ResetSystemState();
    free(defaultfile);
    defaultfile = strdup(config.c_str());
    M_LoadDefaults();
    hud_crosshair = 3; // the player's
    D_AtExitSteps();
}

} // namespace kvtest
