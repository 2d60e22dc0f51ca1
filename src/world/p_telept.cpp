// Teleporters.  A thing that crosses or uses a teleport line moves to the
// destination thing of a sector tagged like the line (with fog, sound and a
// short freeze, or silently keeping its height above the floor, momentum and
// facing relative to the line), or silently to the matching place along
// another line with the same tag.  Each sector's destination is looked up
// once per level and remembered.

#include <cstdlib>
#include <cstring>

#include "state/p_info.h"
#include "actors/p_mobj.h"
#include "actors/p_player.h"
#include "actors/p_ticcost.h"
#include "actors/p_user.h"
#include "audio/s_sound.h"
#include "core/d_mode.h"
#include "core/m_fixed.h"
#include "core/z_zone.h"
#include "state/d_gameopts.h"
#include "state/d_state.h"
#include "render/r_main.h"
#include "core/r_tables.h"
#include "world/p_levelsvc.h"
#include "world/p_map.h"
#include "world/p_maputl.h"
#include "world/p_setup.h"
#include "world/p_spec.h"
#include "render/r_settings.h"
#include "state/g_input.h"
#include "screens/st_settings.h"


namespace
{

void StartTeleportSound(mobj_t *origin, int sfx, int rumble)
{
    StartSoundEx(origin, sfx, SFX_PITCH_FULL, rumble);
}

constexpr int TELEFOG_DISTANCE = 20;
constexpr int PLAYER_FREEZE_TICS = 18;
constexpr int BETA_FREEZE_TICS = 4;
constexpr float TELEPORT_ZOOM_DEGREES = 50.0f;

// The thing's player when the player's own body is this thing (a second
// body of the player gets nothing the view shows).
player_t *OwnPlayer(mobj_t *thing)
{
    return thing->player && thing->player->mo == thing ? thing->player : nullptr;
}

bool Ignored(int side, const mobj_t *thing)
{
    return side != 0 || (thing->flags & MF_MISSILE);
}

// The destination of the first sector tagged like the line that has one.
// The search decides where the thing goes, so it is never cut; its steps
// draw from the tic's budget all the same.  It is one walk, whatever the
// sectors it passes: the tag's, and each sector's first look for its
// destination.
mobj_t *FindDestination(const line_t *line)
{
    const tic_counted_once_t one_walk;
    for (int s = P_FindSectorFromLineTag(line, -1); s >= 0; s = P_FindSectorFromLineTag(line, s))
    {
        if (mobj_t *dest = P_TeleptFromSector(s))
        {
            return dest;
        }
    }
    return nullptr;
}

void RotateMomentum(mobj_t *thing, angle_t turn)
{
    const fixed_t s = finesine[turn >> ANGLETOFINESHIFT];
    const fixed_t c = finecosine[turn >> ANGLETOFINESHIFT];
    const fixed_t mx = thing->momx, my = thing->momy;
    thing->momx = FixedMul(mx, c) - FixedMul(my, s);
    thing->momy = FixedMul(mx, s) + FixedMul(my, c);
}

// A view height for the new place, without the eye's bob of a landing.
void RecalcViewHeight(mobj_t *thing)
{
    if (player_t *player = OwnPlayer(thing))
    {
        const fixed_t delta = player->deltaviewheight;
        player->deltaviewheight = 0;
        P_CalcHeight(player);
        player->deltaviewheight = delta;
    }
}

bool Viewed(const mobj_t *thing)
{
    return thing == players[displayplayer].mo;
}

} // namespace

void (*p_telept_sound)(mobj_t *origin, int sfx, int rumble) = StartTeleportSound;

mobj_t *P_TeleptFromSector(int secnum)
{
    if (secnum < 0 || secnum >= numsectors)
    {
        return nullptr;
    }
    if (!sectors_telept)
    {
        const size_t size = sizeof(telept_t) * static_cast<size_t>(numsectors);
        Z_Malloc(size, TAG_LEVEL, reinterpret_cast<void **>(&sectors_telept));
        std::memset(sectors_telept, 0, size);
    }
    telept_t &entry = sectors_telept[secnum];
    if (!entry.valid)
    {
        entry.valid = 1;
        entry.thing = nullptr;
        // Once per sector and level, a walk of the thinker list that is
        // never cut (it finds the destination) and draws each thinker but
        // the visual-only things.
        int64_t steps = 0;
        P_TicWalk();
        for (thinker_t *th = thinkercap.next; th && th != &thinkercap; th = th->next)
        {
            if (P_IsVisualThinker(th))
            {
                continue;
            }
            ++steps;
            if (th->function != P_MobjThinker)
            {
                continue;
            }
            auto *mo = reinterpret_cast<mobj_t *>(th);
            if (mo->type == MT_TeleportDest && mo->subsector && mo->subsector->sector == &sectors[secnum])
            {
                entry.thing = mo;
                break;
            }
        }
        P_TicCost(steps * P_COST_THINKER);
    }
    return entry.thing;
}

int EV_Teleport(line_t *line, int side, mobj_t *thing)
{
    if (Ignored(side, thing))
    {
        return 0;
    }
    mobj_t *dest = FindDestination(line);
    if (!dest)
    {
        return 0;
    }
    player_t *player = OwnPlayer(thing);
    const fixed_t oldx = thing->x, oldy = thing->y, oldz = thing->z;
    if (!P_TeleportMove(thing, dest->x, dest->y, false))
    {
        return 0;
    }
    if (!(demo_version <= 199 && gameversion == GAMEVERSION_FINAL))
    {
        thing->z = thing->floorz;
    }
    if (player)
    {
        player->viewz = Sub32(Add32(thing->z, player->viewheight), player->crouchoffset);
        player->centering = 1;
        if (!strictmode)
        {
            if (hud_time_teleport)
            {
                player->hudevent_type = 1;
                player->hudevent_tics = 88;
                player->hudevent_time = G_NextLevelTime(leveltime);
            }
            if (player == &players[displayplayer] && teleporter_zoom)
            {
                zoomed = -1;
                R_StartTeleportZoom(TELEPORT_ZOOM_DEGREES);
            }
        }
    }

    mobj_t *fog = P_SpawnMobj(oldx, oldy, oldz, MT_TeleportFog);
    p_telept_sound(fog, sfx_telept, 0);

    const unsigned an = dest->angle >> ANGLETOFINESHIFT;
    fog = P_SpawnMobj(Add32(dest->x, TELEFOG_DISTANCE * finecosine[an]), Add32(dest->y, TELEFOG_DISTANCE * finesine[an]), thing->z,
                      MT_TeleportFog);
    p_telept_sound(fog, sfx_telept, joy_rumble && Viewed(thing) ? 1 : 0);

    if (thing->player)
    {
        thing->reactiontime = beta_emulation ? BETA_FREEZE_TICS : PLAYER_FREEZE_TICS;
    }
    thing->momx = thing->momy = thing->momz = 0;
    thing->angle = dest->angle;
    if (player)
    {
        player->momx = player->momy = 0;
    }
    return 1;
}

int EV_SilentTeleport(line_t *line, int side, mobj_t *thing)
{
    if (Ignored(side, thing))
    {
        return 0;
    }
    mobj_t *dest = FindDestination(line);
    if (!dest)
    {
        return 0;
    }
    const fixed_t z = Sub32(thing->z, thing->floorz);
    const angle_t turn = R_PointToAngle2(0, 0, line->dx, line->dy) - dest->angle + ANG90;
    const fixed_t momx = thing->momx, momy = thing->momy;
    if (!P_TeleportMove(thing, dest->x, dest->y, false))
    {
        return 0;
    }
    thing->angle += turn;
    thing->z = Add32(z, thing->floorz);
    thing->momx = momx;
    thing->momy = momy;
    RotateMomentum(thing, turn);
    RecalcViewHeight(thing);
    return 1;
}

int EV_SilentLineTeleport(line_t *line, int side, mobj_t *thing, bool reverse)
{
    if (Ignored(side, thing) || numlines <= 0)
    {
        return 0;
    }
    const uint32_t bucket = static_cast<uint32_t>(static_cast<int32_t>(line->tag)) % static_cast<uint32_t>(numlines);
    int i = lines[bucket].tag_chain_head;
    // The search for the exit line is never cut; each line passed draws.
    for (int steps = 0; i >= 0 && i < numlines && steps <= numlines; ++steps, i = lines[i].tag_chain_next)
    {
        P_TicCost(P_COST_LINE);
        line_t *l = &lines[i];
        if (l == line || l->tag != line->tag || !l->backsector)
        {
            continue;
        }

        fixed_t pos = Abs32(line->dx) > Abs32(line->dy) ? FixedDiv(Sub32(thing->x, line->v1->x), line->dx)
                                                        : FixedDiv(Sub32(thing->y, line->v1->y), line->dy);
        const angle_t turn =
            R_PointToAngle2(0, 0, l->dx, l->dy) - R_PointToAngle2(0, 0, line->dx, line->dy) + (reverse ? 0 : ANG180);
        const int stepdown = l->frontsector->floorheight < l->backsector->floorheight;
        const int exit_side = reverse || (stepdown && OwnPlayer(thing));
        if (reverse)
        {
            pos = Sub32(FRACUNIT, pos);
        }
        fixed_t x = Sub32(l->v2->x, FixedMul(pos, l->dx));
        fixed_t y = Sub32(l->v2->y, FixedMul(pos, l->dy));

        for (int fudge = 0; P_PointOnLineSide(x, y, l) != exit_side && fudge < 10; ++fudge)
        {
            if (Abs32(l->dx) > Abs32(l->dy))
            {
                y = Sub32(y, (l->dx < 0) != exit_side ? -1 : 1);
            }
            else
            {
                x = Add32(x, (l->dy < 0) != exit_side ? -1 : 1);
            }
        }

        const fixed_t z = Sub32(thing->z, thing->floorz);
        if (!P_TeleportMove(thing, x, y, false))
        {
            return 0;
        }
        thing->z = Add32(z, (stepdown ? l->backsector : l->frontsector)->floorheight);
        thing->angle += turn;
        RotateMomentum(thing, turn);
        RecalcViewHeight(thing);
        return 1;
    }
    return 0;
}
