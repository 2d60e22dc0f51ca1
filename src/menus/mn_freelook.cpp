// The free-look update of the options: applies the free-look switch and
// the look limit to the values play reads (how weapons aim, how far the view
// may pitch) at every level start and whenever free look is toggled.  The
// options rows that depend on it are refreshed by their own screen.
#include "actors/p_player.h"
#include "state/d_state.h"
#include "menus/m_menu.h"
#include "render/r_settings.h"
#include "render/r_view.h"
#include "state/g_input.h"
#include "state/d_gameopts.h"


namespace
{

// Binary angle units in one degree of the look limit.
constexpr angle_t ANGLE_PER_DEGREE = 11930464u;

} // namespace

void MN_UpdateFreeLook(void)
{
    max_pitch_angle = (angle_t)default_max_pitch_angle * ANGLE_PER_DEGREE;
    if (strictmode || critical)
        vertical_aiming = 0;
    else
        vertical_aiming = freelook ? default_vertical_aiming : 0;
    if (!freelook)
    {
        for (int i = 0; i < MAXPLAYERS; i++)
            if (playeringame[i])
                players[i].centering = 1;
    }
    UpdateCrosshairItems();
}
