// The start of an intermission: the record the level's end filled is
// taken over and made safe to divide by, the map-info pictures and
// background definitions of the two levels are looked up, the picture set
// is loaded and the statistics page of the game's kind is set up.  A file
// of its own, so that the game flow's tests can stand in for it.

#include <cstdlib>

#include "core/d_mode.h"
#include "core/i_system.h"
#include "screens/wi_stuff.h"
#include "state/d_state.h"
#include "world/p_setup.h"

namespace
{

bool InGame(int i)
{
    return wi.plrs[i].in_game != 0;
}

void InitDeathmatchStats(void)
{
    wi.state = STAGE_STATS;
    wi.acceleratestage = 0;
    wi.dm_state = 1;
    wi.cnt_pause = 35;
    for (int i = 0; i < MAXPLAYERS; i++)
    {
        if (InGame(i))
        {
            for (int j = 0; j < MAXPLAYERS; j++)
            {
                if (InGame(j))
                {
                    wi.dm_frags[i][j] = 0;
                }
            }
            wi.dm_totals[i] = 0;
        }
    }
}

void InitNetgameStats(void)
{
    wi.state = STAGE_STATS;
    wi.acceleratestage = 0;
    wi.ng_state = 1;
    wi.cnt_pause = 35;
    long long frags = 0;
    for (int i = 0; i < MAXPLAYERS; i++)
    {
        if (InGame(i))
        {
            wi.cnt_kills[i] = wi.cnt_items[i] = wi.cnt_secret[i] = wi.cnt_frags[i] = 0;
            frags += WI_fragSum(&wi.plrs[i]);
        }
    }
    wi.dofrags = frags != 0;
}

void InitStats(void)
{
    wi.state = STAGE_STATS;
    wi.acceleratestage = 0;
    wi.sp_state = 1;
    wi.cnt_pause = 35;
    wi.cnt_kills[0] = wi.cnt_items[0] = wi.cnt_secret[0] = -1;
    wi.cnt2_kills = wi.cnt2_items = wi.cnt2_secret = -1;
    wi.cnt_time = wi.cnt_par = wi.cnt_total_time = -1;
}

} // namespace

void WI_BeginIntermission(wminfo_t *wbstartstruct)
{
    wi.acceleratestage = 0;
    wi.bcnt = 0;
    wi.cnt = 0;
    wi.wbs = wbstartstruct;
    wi.wbs->visited = players[consoleplayer].visitedlevels;
    wi.me = wi.wbs->player_number >= 0 && wi.wbs->player_number < MAXPLAYERS ? wi.wbs->player_number : 0;
    wi.plrs = wi.wbs->plyr;

    if (!wi.wbs->max_kills)
    {
        wi.wbs->max_kills = 1;
    }
    if (!wi.wbs->max_items)
    {
        wi.wbs->max_items = 1;
    }
    if (gamemode != GAMEMODE_RETAIL && wi.wbs->episode > 2)
    {
        wi.wbs->episode -= 3;
    }

    const mapinfo_t *last = wi.wbs->last_mapinfo, *next = wi.wbs->next_mapinfo;
    wi.exitpic = last && last->exitpic[0] ? last->exitpic : nullptr;
    wi.enterpic = next && next->enterpic[0] ? next->enterpic : nullptr;
    WI_FreeAnimation();
    auto record = [] {
        if (!wi.animation)
        {
            wi.animation = static_cast<intermission_anims_t *>(std::calloc(1, sizeof(intermission_anims_t)));
            if (!wi.animation)
            {
                I_ErrorRefused("out of memory");
            }
        }
        return wi.animation;
    };
    if (last && last->exitanim[0])
    {
        record()->leaving = WI_ParseInterlevel(last->exitanim);
    }
    if (next && next->enteranim[0])
    {
        record()->entering = WI_ParseInterlevel(next->enteranim);
    }

    WI_loadData();

    if (deathmatch)
    {
        InitDeathmatchStats();
    }
    else if (netgame)
    {
        InitNetgameStats();
    }
    else
    {
        InitStats();
    }

    WI_initAnimatedBack(1);
    wi_overlay = 0;
    wi.old_alt_interpic_on = 0;
    WI_layOutWidgets(wi.layout_boxes);
}
