// The custom skill screen: an options screen whose rows compose the
// properties of the custom skill, and whose four start rows begin a new
// game at it or restart the current level with a pistol start, with the
// loadout the level was entered with, or with the current inventory.
#include "menus/mn_setup.h"
#include "menus/mn_setup_actions.h"

#include "saves/g_demo.h"
#include "screens/st_stuff.h"
#include "state/am_marks.h"
#include "state/d_state.h"
#include "state/g_complevel.h"
#include "state/g_hooks.h"
#include "world/g_umapinfo.h"

namespace
{

// Starts a game at SKILL_CUSTOM on the given map. StartCustomSkill must have filled custom_skill
// beforehand, since only the skill number is passed on.
void NewCustomGame(int episode, int map)
{
    frame_hooks.new_game(SKILL_CUSTOM, episode, map);
    if (demorecording)
    {
        G_CheckDemoStatus();
        // demoname serves only when demoname_orig is null.
        G_RecordDemo(demoname_orig ? demoname_orig : demoname);
    }
}

// Copies initial_loadout back into the player field by field; a field not listed here keeps its
// current value.
void RestoreInitialLoadout(player_t *player)
{
    // The player may have no map object; when there is one, its health is set along with the
    // player's own, so that the two agree.
    if (player->mo)
    {
        player->mo->health = initial_loadout.mohealth;
    }
    player->health = initial_loadout.health;
    player->armorpoints = initial_loadout.armorpoints;
    player->armortype = initial_loadout.armortype;
    player->backpack = initial_loadout.backpack;
    player->readyweapon = static_cast<weapontype_t>(initial_loadout.readyweapon);
    player->lastweapon = static_cast<weapontype_t>(initial_loadout.lastweapon);
    for (int i = 0; i < NUMWEAPONS; i++)
    {
        player->weaponowned[i] = initial_loadout.weaponowned[i];
    }
    for (int i = 0; i < NUMAMMO; i++)
    {
        player->ammo[i] = initial_loadout.ammo[i];
        player->maxammo[i] = initial_loadout.maxammo[i];
    }
    player->playerstate = PLAYER_LIVE;
}

} // namespace

// Opens the screen only after both refusals are passed. StartCustomSkill does not repeat these
// checks.
void M_CustomSkill(int)
{
    if (demorecording || netgame)
    {
        M_ShowPrompt("Custom skill is disallowed\nduring non-casual play.\n\npress a key.", nullptr, 0);
        return;
    }
    if (strictmode)
    {
        M_ShowPrompt("Custom skill is disallowed\nin strict mode.\n\npress a key.", nullptr, 0);
        return;
    }
    customskill_active = 1;
    MN_OpenSetupScreen(SETUP_SCREEN_CUSTOMSKILL, false);
}

// Kind 0 starts a new game at the chosen episode, 1 restarts the current map as a new game, 2 and
// 3 reload it with the initial or the current loadout. On the demo screen every kind acts as 0;
// without usergame, 2 and 3 act as 1.
void StartCustomSkill(int kind)
{
    MN_RememberPosition();
    gameskill = SKILL_CUSTOM;
    // The values are matched by position, so their order must follow the fields of custom_skill.
    custom_skill = {MN_Cfg("custom_skill_things"),     MN_Cfg("custom_skill_coopspawns"),
                    MN_Cfg("custom_skill_nomonsters"), MN_Cfg("custom_skill_doubleammo"),
                    MN_Cfg("custom_skill_halfdamage"), MN_Cfg("custom_skill_slowbrain"),
                    MN_Cfg("custom_skill_fast"),       MN_Cfg("custom_skill_respawn"),
                    MN_Cfg("custom_skill_aggressive"), MN_Cfg("custom_skill_x2monsters")};

    if (kind == 0 || gamestate == GAMESTATE_DEMOSCREEN)
    {
        int episode = epiChoice + 1;
        int map = 1;
        // Without a custom episode list, epiChoice 2 gives episode 3, map 1; with one, both
        // numbers come from the tables, and the bounds check guards the index.
        if (EpiCustom && epiChoice >= 0 && epiChoice < MAX_EPISODE_ITEMS)
        {
            episode = EpiMenuEpi[epiChoice];
            map = EpiMenuMap[epiChoice];
        }
        NewCustomGame(episode, map);
    }
    else if ((kind == 2 || kind == 3) && usergame)
    {
        // The properties take effect in the running game at once.
        frame_hooks.options_frame(OF_SET_SKILL_PARMS, SKILL_CUSTOM);
        frame_hooks.options_frame(OF_FINISH_LEVEL, consoleplayer);
        gameaction = GAMEACTION_LOAD_LEVEL;
        if (kind == 2)
        {
            // Runs after the OF_FINISH_LEVEL hook, so the restored values are the ones that stand.
            RestoreInitialLoadout(&players[consoleplayer]);
        }
        if (automapactive)
        {
            AM_Stop();
        }
        markpointnum = 0;
        frame_hooks.options_frame(OF_IGNORE_PISTOLSTART, 0);
    }
    else
    {
        NewCustomGame(gameepisode, gamemap);
    }
    MN_ClearMenus();
    setup_active = 0;
}

void CSNewGame(void)
{
    StartCustomSkill(0);
}

void CSPistolStart(void)
{
    StartCustomSkill(1);
}

void CSInitialLoadout(void)
{
    StartCustomSkill(2);
}

void CSCurrentLoadout(void)
{
    StartCustomSkill(3);
}
