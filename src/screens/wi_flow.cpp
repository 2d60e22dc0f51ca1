// The intermission's course: its start from the record the level's end
// fills, the per-tic stages (statistics page, next-location page, final
// pause) with the counters of the single-player, cooperative and deathmatch
// pages, their sounds and the key-press acceleration, the music, the
// hand-over to the next level, and the choice of the darkened level view as
// background.  Also the intermission's settings.

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "actors/p_user.h"
#include "audio/s_music.h"
#include "audio/s_sound.h"
#include "core/d_mode.h"
#include "core/i_system.h"
#include "core/m_array.h"
#include "core/m_random.h"
#include "core/w_wad.h"
#include "menus/m_menu.h"
#include "render/r_main.h"
#include "render/r_settings.h"
#include "screens/hu_stuff.h"
#include "screens/st_bar.h"
#include "screens/wi_stuff.h"
#include "state/d_state.h"
#include "state/g_hooks.h"
#include "state/info_sounds.h"
#include "world/p_setup.h"

// With casual_play on, this lengthens the pause after the statistics page from 10 to 105 tics and
// lets a key press cut that pause short.
int inter_entering_delay = 1;
// 0 turns the level view off, 1 allows it only where the pictures come from the base data, and
// other values skip that check; see DecideAlternativeBackground.
int alt_interpic;
int inter_ratio_stats;
// Result of DecideAlternativeBackground, renewed at the end of a tic; WI_drawAnimatedBack draws
// nothing while it is set.
int alt_interpic_on;

// State shared by the ticking, drawing and animation code of the intermission. The ticker does
// nothing while wi.wbs is null.
wi_state_t wi;

namespace
{

// Rows of the music table.
constexpr int mus_inter = 37;
constexpr int mus_vk2int = 76;

// Optional intermission sounds (each with its classic fallback).
constexpr int sfx_inttic = 133;
constexpr int sfx_inttot = 134;
constexpr int sfx_intnex = 135;
constexpr int sfx_intnet = 136;
constexpr int sfx_intdms = 137;

void Sound(int optional, int classic)
{
    S_StartSoundPitchOptional(optional, classic, SFX_PITCH_FULL);
}

void TickSound(void)
{
    // bcnt goes up once per tic, so the sound starts on every fourth tic of a counting phase and
    // not on each one.
    if (!(wi.bcnt & 3))
    {
        Sound(sfx_inttic, sfx_pistol);
    }
}

// The product is formed in 64 bits because value * 100 leaves int range above 21,474,836. The
// division truncates, so 7 of 9 gives 77. max must not be zero; SecretPercent handles that case
// for secrets.
int Percent(int value, int max)
{
    return static_cast<int>(static_cast<long long>(value) * 100 / max);
}

int SecretPercent(int secrets)
{
    // A level without secrets counts as fully explored, which also keeps a zero divisor away from
    // Percent.
    return wi.wbs->max_secrets ? Percent(secrets, wi.wbs->max_secrets) : 100;
}

bool InGame(int i)
{
    return wi.plrs[i].in_game != 0;
}

void StartDefinitionMusic(const interlevel_t *definition)
{
    S_ChangeMusInfoMusic(W_GetNumForName(definition->music), 1);
}

void StartFinalPause(int count)
{
    wi.state = STAGE_NONE;
    // The press that led here is used up, so it can't also end the pause in the same go.
    wi.acceleratestage = 0;
    wi.cnt = count;
}

// A finished statistics page is left.
void LeavePage(void)
{
    const bool demo = demorecording || demoplayback;
    // Outside commercial mode the next-location page always follows. In commercial mode it appears
    // only when the definition has an entering part, and not while a demo is recorded or played.
    if ((wi.animation && wi.animation->entering && !demo) || gamemode != GAMEMODE_COMMERCIAL)
    {
        WI_initShowNextLoc();
        return;
    }
    int count = 10;
    if (casual_play && inter_entering_delay)
    {
        // The short pause stays when the level ends the game, or when neither picture is set and
        // the next map index is 30. Otherwise the pause is 105 tics, three seconds at 35 tics a
        // second.
        const bool keep = WI_endsGame() || (!wi.exitpic && !wi.enterpic && wi.wbs->next == 30);
        count = keep ? 10 : 105;
    }
    StartFinalPause(count);
}

// Turns held buttons into single presses: attackdown and usedown remember the last tic, so
// acceleratestage is set only when a button goes from up to down. The flag is not cleared here;
// the code that acts on it has to do that, or one press would count again on the next tic.
void CheckForAccelerate(void)
{
    for (int i = 0; i < MAXPLAYERS; i++)
    {
        if (!playeringame[i])
        {
            continue;
        }
        player_t *player = &players[i];
        if (player->cmd.buttons & BUTTON_ATTACK)
        {
            if (!player->attackdown)
            {
                wi.acceleratestage = 1;
            }
            // Kept set while the button is held; without it, holding fire would skip one page
            // after another.
            player->attackdown = 1;
        }
        else
        {
            player->attackdown = 0;
        }
        if (player->cmd.buttons & BUTTON_USE)
        {
            if (!player->usedown)
            {
                wi.acceleratestage = 1;
            }
            player->usedown = 1;
        }
        else
        {
            player->usedown = 0;
        }
    }
}

// The last sub-state of a page waits for a press that leaves it; the odd
// ones are pauses of 35 tics.
void WaitOrPause(int *substate)
{
    if (*substate == 10)
    {
        // Leaving the page clears acceleratestage, through either StartFinalPause or
        // WI_initShowNextLoc, unless the level ends the game.
        if (wi.acceleratestage)
        {
            Sound(sfx_intnex, sfx_sgcock);
            LeavePage();
        }
    }
    else if (--wi.cnt_pause == 0)
    {
        ++*substate;
        // Reloaded here so the next odd sub-state finds a full pause waiting, since the counting
        // phases in between don't touch cnt_pause.
        wi.cnt_pause = 35;
    }
}

// One counter grows by step and stops at its target (also one below it);
// true while it is still below.
bool CountUp(int *counter, int target, int step)
{
    *counter += step;
    // With a target of 45 and a step of 2, 44 becomes 46 and is set back to 45. A target of -3 is
    // reached on the first call, because any counter from 0 up is already past it.
    if (*counter >= target)
    {
        *counter = target;
        return false;
    }
    return true;
}

// Runs dm_state through its course: 2 counts the frags, 4 waits for a press, and the other values
// are pauses. A press before state 4 fills in the final table, and the next press leaves the page.
void UpdateDeathmatchStats(void)
{
    WI_updateAnimatedBack();
    if (wi.acceleratestage)
    {
        if (wi.dm_state != 4)
        {
            // Cleared so this press only completes the table; state 4 then needs a fresh one.
            wi.acceleratestage = 0;
            for (int i = 0; i < MAXPLAYERS; i++)
            {
                if (!InGame(i))
                {
                    continue;
                }
                for (int j = 0; j < MAXPLAYERS; j++)
                {
                    if (InGame(j))
                    {
                        wi.dm_frags[i][j] = wi.plrs[i].frags[j];
                    }
                }
                // WI_fragSum reads the players' real frags, not the displayed dm_frags, so the
                // total doesn't depend on how far the counters got.
                wi.dm_totals[i] = WI_fragSum(&wi.plrs[i]);
            }
            Sound(sfx_inttot, sfx_barexp);
            wi.dm_state = 4;
        }
        else
        {
            Sound(sfx_intdms, sfx_slop);
            LeavePage();
        }
        return;
    }
    if (wi.dm_state == 2)
    {
        TickSound();
        bool stillticking = false;
        for (int i = 0; i < MAXPLAYERS; i++)
        {
            if (!InGame(i))
            {
                continue;
            }
            for (int j = 0; j < MAXPLAYERS; j++)
            {
                const int target = wi.plrs[i].frags[j];
                int &value = wi.dm_frags[i][j];
                if (InGame(j) && value != target)
                {
                    // The direction follows the sign of the target, not the difference, so a
                    // counter has to start at zero or between zero and its target to arrive.
                    int moved = value + (target < 0 ? -1 : 1);
                    // The display range is -999 to 999. With a target of 1200 the value stops at
                    // 999 and moved equals value, so this cell no longer holds up the phase
                    // although it never reaches its target.
                    moved = moved < -999 ? -999 : moved > 999 ? 999 : moved;
                    // A value held at the limit no longer moves.
                    stillticking |= moved != value;
                    value = moved;
                }
            }
            const int sum = WI_fragSum(&wi.plrs[i]);
            wi.dm_totals[i] = sum < -999 ? -999 : sum > 999 ? 999 : sum;
        }
        if (!stillticking)
        {
            Sound(sfx_inttot, sfx_barexp);
            wi.dm_state++;
        }
    }
    else if (wi.dm_state == 4)
    {
        // All shown: waits for a press (handled above).
    }
    else if (--wi.cnt_pause == 0)
    {
        wi.dm_state++;
        wi.cnt_pause = 35;
    }
}

// The alternative background's check of the pictures against the base data.
bool FromBaseData(const char *name)
{
    if (!name)
    {
        // A picture that isn't set can't come from an add-on, so it doesn't count against the base
        // data.
        return true;
    }
    // Lump names have at most 8 characters and strncpy adds no terminator to a full one; the
    // zeroed ninth byte supplies it.
    char copy[9] = {};
    std::strncpy(copy, name, 8);
    const int lump = W_CheckNumForName(copy, LUMPNS_GLOBAL);
    // The lump number is tested first so that a name not found never reaches W_IsIWADLump.
    return lump >= 0 && W_IsIWADLump(lump);
}

// Chooses between the usual background and the level view, and adjusts the view size only when the
// choice changes. It runs after the stage has ticked, so it already sees a state set in the same
// tic.
void DecideAlternativeBackground(void)
{
    const bool stats = wi.state == STAGE_STATS;
    const patch_t *name = WI_levelName(stats ? wi.wbs->last : wi.wbs->next);
    // A level name picture wider than 160 and higher than 100 is treated as big and rules out the
    // level view.
    const bool big = name && name->width > 160 && name->height > 100;
    if (stats)
    {
        // Remembered from the statistics page, so a big name there keeps the level view off for
        // the later pages too.
        wi.big_last = big;
    }
    bool base;
    if (stats)
    {
        base = FromBaseData(wi.exitpic ? wi.exitpic : WI_defaultBackground());
    }
    else if (wi.enterpic || wi.exitpic)
    {
        // Both pictures are checked, and one that is not set passes; a single add-on picture is
        // enough to fail.
        base = FromBaseData(wi.enterpic) && FromBaseData(wi.exitpic);
    }
    else
    {
        base = FromBaseData(WI_defaultBackground());
    }
    const bool off = strictmode || alt_interpic == 0 || big || wi.big_last || (alt_interpic == 1 && !base);
    alt_interpic_on = !off;
    // The two tests differ on purpose of the starting value: an old value other than 0 and 1 lets
    // either branch run once, so the view size is set on the first decision whichever way it goes.
    if (alt_interpic_on && wi.old_alt_interpic_on != 1)
    {
        wi.old_alt_interpic_on = 1;
        // Block size 11 is the full-screen view; setsizeneeded asks the renderer to apply it.
        setblocks = 11;
        setsizeneeded = 1;
    }
    else if (!alt_interpic_on && wi.old_alt_interpic_on)
    {
        wi.old_alt_interpic_on = 0;
        // Goes back to the player's own view size, capped at 11.
        setblocks = screenblocks < 11 ? screenblocks : 11;
        setsizeneeded = 1;
    }
}

// One counting phase of the single-player page: the percentage grows by
// 2 and the count follows it.
void CountStat(int *pct, int *count, int value, int max, int total)
{
    *pct += 2;
    // The count is scaled by the share of total, so it grows in step with the percentage. With 30
    // of 60 the ratio is 50, and at 20 percent the count shows 20 * 30 / 50 = 12. Both lower
    // limits of 1 keep the divisors from being zero.
    const int ratio = Percent(value, total > 1 ? total : 1);
    *count = static_cast<int>(static_cast<long long>(*pct) * value / (ratio > 1 ? ratio : 1));
    TickSound();
    // The end is judged against max. A final 77 is overshot at 78, so the percentage and count are
    // then set to their exact values.
    const int final_pct = Percent(value, max);
    if (*pct >= final_pct)
    {
        *pct = final_pct;
        *count = value;
        Sound(sfx_inttot, sfx_barexp);
        // Moves on to the odd sub-state, where WaitOrPause holds the page for a moment.
        wi.sp_state++;
    }
}

} // namespace

// Adds the frags against other players in the game and takes off the player's own entry, the frags
// against himself: 3 and 2 against others with 1 against himself give 4. The index comes from
// pointer arithmetic, so player must point into wi.plrs and not at a copy.
int WI_fragSum(const wbplayerstruct_t *player)
{
    const int index = static_cast<int>(player - wi.plrs);
    long long sum = 0;
    for (int j = 0; j < MAXPLAYERS; j++)
    {
        if (InGame(j) && j != index)
        {
            sum += player->frags[j];
        }
    }
    sum -= player->frags[index];
    return static_cast<int>(sum);
}

int WI_endsGame(void)
{
    // Without a record or map info the answer is 0, so the intermission runs its normal course.
    const mapinfo_t *info = wi.wbs ? wi.wbs->last_mapinfo : nullptr;
    return info && (info->flags & MI_ENDGAME_MASK) != 0;
}

// Starts the next-location page, or ends the intermission at once when the level ends the game.
// Changing wi.state must come before WI_initAnimatedBack, which picks the entering or leaving
// definition by it.
void WI_initShowNextLoc(void)
{
    if (wi.animation && wi.animation->entering)
    {
        StartDefinitionMusic(wi.animation->entering);
    }
    if (wi.wbs->last_mapinfo)
    {
        if (WI_endsGame())
        {
            frame_hooks.world_done();
            return;
        }
        // On a change of episode the record is moved into the new one, with last set just before
        // next, and the data is loaded again because it depends on the episode.
        if (wi.wbs->next_episode != wi.wbs->episode)
        {
            wi.wbs->episode = wi.wbs->next_episode;
            wi.wbs->last = wi.wbs->next - 1;
            WI_loadData();
        }
    }
    wi.state = STAGE_NEXT_LOCATION;
    wi.acceleratestage = 0;
    // 140 tics are four seconds at 35 tics a second.
    wi.cnt = 140;
    WI_initAnimatedBack(0);
}

// Single-player page, driven by sp_state: 2 kills, 4 items, 6 secrets, 8 times, 10 waiting for a
// press, and pauses on the odd values. The first press jumps to the final numbers, a second one
// leaves. Its percentages use slot 0 of the per-player arrays, whatever wi.me is.
void WI_updateStats(void)
{
    WI_updateAnimatedBack();
    const wminfo_t *wbs = wi.wbs;
    const wbplayerstruct_t *me = &wi.plrs[wi.me];
    if (wi.acceleratestage && wi.sp_state != 10)
    {
        wi.acceleratestage = 0;
        wi.cnt_kills[0] = Percent(me->kills, wbs->max_kills);
        wi.cnt_items[0] = Percent(me->items, wbs->max_items);
        wi.cnt_secret[0] = SecretPercent(me->secrets);
        wi.cnt2_kills = me->kills;
        wi.cnt2_items = me->items;
        wi.cnt2_secret = me->secrets;
        // Times are kept in tics and shown in whole seconds, at 35 tics a second.
        wi.cnt_time = me->time / 35;
        wi.cnt_par = wbs->par_time / 35;
        wi.cnt_total_time = wbs->total_time / 35;
        Sound(sfx_inttot, sfx_barexp);
        wi.sp_state = 10;
        return;
    }
    switch (wi.sp_state)
    {
    case 2: CountStat(&wi.cnt_kills[0], &wi.cnt2_kills, me->kills, wbs->max_kills, totalkills); break;
    case 4: CountStat(&wi.cnt_items[0], &wi.cnt2_items, me->items, wbs->max_items, totalitems); break;
    case 6:
        if (!wbs->max_secrets && demo_version <= 202)
        {
            // Older levels of compatibility show 100 at once.
            wi.cnt_secret[0] = 100;
            wi.cnt2_secret = me->secrets;
            TickSound();
            Sound(sfx_inttot, sfx_barexp);
            wi.sp_state++;
        }
        else if (!wbs->max_secrets)
        {
            // Here there is nothing to divide by, so the percentage climbs by itself to 100 while
            // the count shows its final value at once.
            wi.cnt_secret[0] += 2;
            wi.cnt2_secret = me->secrets;
            TickSound();
            if (wi.cnt_secret[0] >= 100)
            {
                wi.cnt_secret[0] = 100;
                Sound(sfx_inttot, sfx_barexp);
                wi.sp_state++;
            }
        }
        else
        {
            CountStat(&wi.cnt_secret[0], &wi.cnt2_secret, me->secrets, wbs->max_secrets, totalsecret);
        }
        break;
    case 8:
    {
        TickSound();
        const int time = me->time / 35, total = wbs->total_time / 35, parsec = wbs->par_time / 35;
        // All three clocks run side by side at 3 seconds a tic, so 90 seconds take 30 tics; the
        // longest one decides when the phase ends.
        CountUp(&wi.cnt_time, time, 3);
        CountUp(&wi.cnt_total_time, total, 3);
        CountUp(&wi.cnt_par, parsec, 3);
        // Up to demo version 202 the total time doesn't hold up the phase, so the number of tics
        // stays as those demos expect; the total is then set to its end value below.
        const bool done = wi.cnt_time >= time && wi.cnt_par >= parsec &&
                          (demo_version <= 202 || wi.cnt_total_time >= total);
        if (done)
        {
            if (demo_version <= 202)
            {
                wi.cnt_total_time = total;
            }
            Sound(sfx_inttot, sfx_barexp);
            wi.sp_state++;
        }
        break;
    }
    default: WaitOrPause(&wi.sp_state); break;
    }
}

// Cooperative page, driven by ng_state like the single-player one, but with a row per player. A
// phase ends only when the counters of all players in the game have arrived.
void WI_updateNetgameStats(void)
{
    WI_updateAnimatedBack();
    const wminfo_t *wbs = wi.wbs;
    if (wi.acceleratestage && wi.ng_state != 10)
    {
        wi.acceleratestage = 0;
        for (int i = 0; i < MAXPLAYERS; i++)
        {
            if (!InGame(i))
            {
                continue;
            }
            wi.cnt_kills[i] = Percent(wi.plrs[i].kills, wbs->max_kills);
            wi.cnt_items[i] = Percent(wi.plrs[i].items, wbs->max_items);
            wi.cnt_secret[i] = SecretPercent(wi.plrs[i].secrets);
            if (wi.dofrags)
            {
                wi.cnt_frags[i] = WI_fragSum(&wi.plrs[i]);
            }
        }
        Sound(sfx_inttot, sfx_barexp);
        wi.ng_state = 10;
        return;
    }
    switch (wi.ng_state)
    {
    case 2:
    case 4:
    case 6:
    {
        TickSound();
        bool stillticking = false;
        for (int i = 0; i < MAXPLAYERS; i++)
        {
            if (!InGame(i))
            {
                continue;
            }
            const wbplayerstruct_t *plr = &wi.plrs[i];
            if (wi.ng_state == 2)
            {
                // The counter is advanced by CountUp inside the expression; |= always evaluates
                // it, while a short-circuiting || would stop the later players' counters.
                stillticking |= CountUp(&wi.cnt_kills[i], Percent(plr->kills, wbs->max_kills), 2);
            }
            else if (wi.ng_state == 4)
            {
                stillticking |= CountUp(&wi.cnt_items[i], Percent(plr->items, wbs->max_items), 2);
            }
            else
            {
                stillticking |= CountUp(&wi.cnt_secret[i], SecretPercent(plr->secrets), 2);
            }
        }
        if (!stillticking)
        {
            Sound(sfx_inttot, sfx_barexp);
            // Without a frag column the step from 6 is 3, to the pause at 9, which skips the frag
            // count at 8 and still ends in 10.
            wi.ng_state += wi.ng_state == 6 && !wi.dofrags ? 3 : 1;
        }
        break;
    }
    case 8:
    {
        TickSound();
        bool stillticking = false;
        for (int i = 0; i < MAXPLAYERS; i++)
        {
            if (InGame(i))
            {
                // Frags go up by 1 a tic; a negative sum is shown at once, since CountUp stops at
                // a target below the counter.
                stillticking |= CountUp(&wi.cnt_frags[i], WI_fragSum(&wi.plrs[i]), 1);
            }
        }
        if (!stillticking)
        {
            Sound(sfx_intnet, sfx_pldeth);
            wi.ng_state++;
        }
        break;
    }
    default: WaitOrPause(&wi.ng_state); break;
    }
}

// One tic of the intermission: music on the first tic, then the key presses, the current stage and
// last the background choice. The presses have to be read before the stage so that it reacts in
// the same tic.
void WI_TickIntermission(void)
{
    if (!wi.wbs)
    {
        return;
    }
    if (wi.bcnt++ == 0)
    {
        if (wi.animation && wi.animation->leaving)
        {
            StartDefinitionMusic(wi.animation->leaving);
        }
        else
        {
            // Plays nothing when music is off.
            S_ChangeMusic(gamemode == GAMEMODE_COMMERCIAL ? mus_vk2int : mus_inter, 1);
        }
    }

    CheckForAccelerate();

    switch (wi.state)
    {
    case STAGE_STATS:
        if (deathmatch)
        {
            UpdateDeathmatchStats();
        }
        else if (netgame)
        {
            WI_updateNetgameStats();
        }
        else
        {
            WI_updateStats();
        }
        WI_layOutWidgets(wi.layout_boxes);
        break;
    case STAGE_NEXT_LOCATION:
        WI_updateAnimatedBack();
        // The countdown comes first in the test, so it also runs on the tic of a press.
        if (!--wi.cnt || wi.acceleratestage)
        {
            StartFinalPause(10);
        }
        else
        {
            // Makes the pointer blink: out of every 32 tics it is shown for 20 and hidden for 12.
            wi.snl_pointeron = (wi.cnt & 31) < 20;
        }
        break;
    case STAGE_NONE:
        WI_updateAnimatedBack();
        // A press shortens the final pause only when the longer entering delay is in use.
        if (!--wi.cnt || (casual_play && inter_entering_delay && wi.acceleratestage))
        {
            WI_unloadData();
            frame_hooks.world_done();
        }
        break;
    }

    // The stage may have ended the intermission.
    if (wi_inited)
    {
        DecideAlternativeBackground();
    }
}
