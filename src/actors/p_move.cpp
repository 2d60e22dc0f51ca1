// The thinker of every thing: one tic of horizontal movement (half steps,
// missile wall hits, bounces and the reflection off icy walls, the player's
// wall slide with its three traces and stair-step, friction by level), then
// the vertical half (p_zmove.cpp), the topple of dead things hanging over a
// ledge, instant-kill floors, the state countdown with nightmare respawning,
// and the animation of visual-only things.  The slide globals and tmthing
// are shared with the collision code and hold only during one move.  Where
// a tic guarded from a runaway cuts a thing (p_ticcost.h), the thing's move
// waits for a later tic.
#include <cstdlib>
#include <initializer_list>

#include "world/p_subgrid.h"
#include "state/info_sounds.h"
#include "actors/p_cheats.h"
#include "render/r_tranmap.h"
#include "actors/p_mobj.h"
#include "actors/p_player.h"
#include "actors/p_ticcost.h"
#include "audio/s_sound.h"
#include "core/m_fixed.h"
#include "core/m_random.h"
#include "core/d_mode.h"
#include "state/d_gameopts.h"
#include "state/d_state.h"
#include "state/g_complevel.h"
#include "state/g_optbind.h"
#include "core/r_tables.h"
#include "world/p_blockmap.h"
#include "world/p_levelsvc.h"
#include "world/p_map.h"
#include "world/p_maputl.h"
#include "world/p_setup.h"
#include "render/r_data.h"

fixed_t tmxmove, tmymove;

namespace
{

constexpr fixed_t MAXMOVE = 30 * FRACUNIT;
constexpr fixed_t STOPSPEED = 0x1000;
constexpr int MAXGEAR = 22;
constexpr int RUMBLE_OOF = 4;

bool Retired(const mobj_t *mo)
{
    return mo->thinker.function == P_RemoveMobjThinkerDelayed;
}

bool OwnBody(const mobj_t *mo)
{
    return mo->player && mo->player->mo == mo;
}

mobj_t *PovThing()
{
    return players[displayplayer].mo;
}

void Oof(mobj_t *mo)
{
    StartSoundEx(mo, sfx_oof, 0, mo == PovThing() ? RUMBLE_OOF : 0);
}

// Wall response of a slide along line ld: the move (tmxmove, tmymove) is
// turned along the wall, or bounced off it on ice.
void P_HitSlideLine(line_t *ld)
{
    mobj_t *mo = slidemo;
    bool icy;
    if (demo_version <= COMPLEVEL_SARN)
    {
        icy = !compatibility && variable_friction && mo->player && onground && mo->friction > ORIG_FRICTION;
    }
    else
    {
        icy = P_AproxDistance(tmxmove, tmymove) > 4 * FRACUNIT && variable_friction && mo->z <= mo->floorz
              && P_GetFriction(mo, nullptr) > ORIG_FRICTION;
    }

    if (ld->slopetype == ST_HORIZONTAL)
    {
        if (icy && std::abs(tmymove) > std::abs(tmxmove))
        {
            Oof(mo);
            tmxmove /= 2;
            tmymove = -tmymove / 2;
        }
        else
        {
            tmymove = 0;
        }
        return;
    }
    if (ld->slopetype == ST_VERTICAL)
    {
        if (icy && std::abs(tmxmove) > std::abs(tmymove))
        {
            Oof(mo);
            tmxmove = -tmxmove / 2;
            tmymove /= 2;
        }
        else
        {
            tmxmove = 0;
        }
        return;
    }

    const int side = P_PointOnLineSide(mo->x, mo->y, ld);
    angle_t lineangle = R_PointToAngle2(0, 0, ld->dx, ld->dy);
    if (side == 1)
    {
        lineangle += ANG180;
    }
    angle_t moveangle = R_PointToAngle2(0, 0, tmxmove, tmymove);
    if (demo_version > 199)
    {
        moveangle += 10;
    }
    angle_t deltaangle = moveangle - lineangle;
    fixed_t movelen = P_AproxDistance(tmxmove, tmymove);
    if (icy && deltaangle > ANG45 && deltaangle < ANG90 + ANG45)
    {
        Oof(mo);
        moveangle = lineangle - deltaangle;
        movelen /= 2;
        moveangle >>= ANGLETOFINESHIFT;
        tmxmove = FixedMul(movelen, finecosine[moveangle]);
        tmymove = FixedMul(movelen, finesine[moveangle]);
        return;
    }
    if (deltaangle > ANG180)
    {
        deltaangle += ANG180;
    }
    lineangle >>= ANGLETOFINESHIFT;
    deltaangle >>= ANGLETOFINESHIFT;
    const fixed_t newlen = FixedMul(movelen, finecosine[deltaangle]);
    tmxmove = FixedMul(newlen, finecosine[lineangle]);
    tmymove = FixedMul(newlen, finesine[lineangle]);
}

// A player's body against a wall: up to three passes of finding the nearest
// blocking line along the leading and trailing corners, moving up to it and
// sliding the rest of the way along it; stair-steps when nothing else works.
void P_SlideMove(mobj_t *mo)
{
    slidemo = mo;
    int hitcount = 0;
    for (;;)
    {
        if (++hitcount == 3)
        {
            break;   // stair-step
        }
        fixed_t leadx, leady, trailx, traily;
        if (mo->momx > 0)
        {
            leadx = Add32(mo->x, mo->radius);
            trailx = Sub32(mo->x, mo->radius);
        }
        else
        {
            leadx = Sub32(mo->x, mo->radius);
            trailx = Add32(mo->x, mo->radius);
        }
        if (mo->momy > 0)
        {
            leady = Add32(mo->y, mo->radius);
            traily = Sub32(mo->y, mo->radius);
        }
        else
        {
            leady = Sub32(mo->y, mo->radius);
            traily = Add32(mo->y, mo->radius);
        }

        bestslidefrac = FRACUNIT + 1;
        P_SlideTrace(leadx, leady, Add32(leadx, mo->momx), Add32(leady, mo->momy));
        P_SlideTrace(trailx, leady, Add32(trailx, mo->momx), Add32(leady, mo->momy));
        P_SlideTrace(leadx, traily, Add32(leadx, mo->momx), Add32(traily, mo->momy));

        if (bestslidefrac == FRACUNIT + 1)
        {
            break;   // the move hit nothing: stair-step
        }
        bestslidefrac -= 0x800;
        if (bestslidefrac > 0)
        {
            const fixed_t newx = FixedMul(mo->momx, bestslidefrac);
            const fixed_t newy = FixedMul(mo->momy, bestslidefrac);
            if (!P_TryMove(mo, Add32(mo->x, newx), Add32(mo->y, newy), 1))
            {
                break;
            }
        }
        bestslidefrac = 0xF800 - bestslidefrac;
        if (bestslidefrac > FRACUNIT)
        {
            bestslidefrac = FRACUNIT;
        }
        if (bestslidefrac <= 0)
        {
            return;
        }
        tmxmove = FixedMul(mo->momx, bestslidefrac);
        tmymove = FixedMul(mo->momy, bestslidefrac);
        P_HitSlideLine(bestslideline);
        mo->momx = tmxmove;
        mo->momy = tmymove;
        if (OwnBody(mo))
        {
            player_t *player = mo->player;
            if (std::abs(player->momx) > std::abs(tmxmove))
            {
                player->momx = tmxmove;
            }
            if (std::abs(player->momy) > std::abs(tmymove))
            {
                player->momy = tmymove;
            }
        }
        if (P_TryMove(mo, Add32(mo->x, tmxmove), Add32(mo->y, tmymove), 1))
        {
            return;
        }
    }

    // Stair-step: one axis at a time.
    if (!P_TryMove(mo, mo->x, Add32(mo->y, mo->momy), 1)
        && !P_TryMove(mo, Add32(mo->x, mo->momx), mo->y, 1) && demo_version == 201)
    {
        mo->momx = mo->momy = 0;
    }
}

// Bounce off the blocking line: the momentum is mirrored about the line and,
// for things under gravity, averaged with its projection on the line.  The
// dot products run in 64 bits; a line shorter than a unit stops the thing.
void ReflectOffLine(mobj_t *mo, const line_t *line)
{
    const int64_t dx = line->dx >> FRACBITS;
    const int64_t dy = line->dy >> FRACBITS;
    const int64_t denom = dx * dx + dy * dy;
    if (denom == 0)
    {
        mo->momx = mo->momy = 0;
        return;
    }
    const auto r = static_cast<fixed_t>((dx * mo->momx + dy * mo->momy) / denom);
    const fixed_t px = FixedMul(r, line->dx);
    const fixed_t py = FixedMul(r, line->dy);
    mo->momx = static_cast<fixed_t>(2 * static_cast<int64_t>(px) - mo->momx);
    mo->momy = static_cast<fixed_t>(2 * static_cast<int64_t>(py) - mo->momy);
    if (!(mo->flags & MF_NOGRAVITY))
    {
        mo->momx = static_cast<fixed_t>((static_cast<int64_t>(mo->momx) + px) / 2);
        mo->momy = static_cast<fixed_t>((static_cast<int64_t>(mo->momy) + py) / 2);
    }
}

// A failed step of the movement loop.  False when the thing was retired.
bool BlockedMove(mobj_t *mo)
{
    player_t *player = mo->player;
    if ((mo->flags & MF_MISSILE) && !player)
    {
        const sector_t *back = ceilingline ? ceilingline->backsector : nullptr;
        if (back && back->ceilingpic == skyflatnum && (demo_version < 200 || mo->z > back->ceilingheight))
        {
            P_RemoveMobj(mo);   // into the sky: no explosion
            return false;
        }
        P_ExplodeMissile(mo);
        return true;
    }
    if (demo_version > COMPLEVEL_SARN)
    {
        const bool on_ice = !player && blockline && variable_friction && mo->z <= mo->floorz
                            && P_GetFriction(mo, nullptr) > ORIG_FRICTION;
        if ((mo->flags & MF_BOUNCES) || on_ice)
        {
            if (blockline)
            {
                ReflectOffLine(mo, blockline);
            }
            else
            {
                mo->momx = mo->momy = 0;
            }
            return true;
        }
    }
    if (player)
    {
        P_SlideMove(mo);
    }
    else
    {
        mo->momx = mo->momy = 0;
    }
    return true;
}

void ApplyFriction(mobj_t *mo, fixed_t startx, fixed_t starty)
{
    if (demo_version > COMPLEVEL_SARN)
    {
        const int friction = P_GetFriction(mo, nullptr);
        mo->momx = FixedMul(mo->momx, friction);
        mo->momy = FixedMul(mo->momy, friction);
        if (OwnBody(mo))
        {
            mo->player->momx = FixedMul(mo->player->momx, ORIG_FRICTION);
            mo->player->momy = FixedMul(mo->player->momy, ORIG_FRICTION);
        }
        return;
    }
    if (mo->x == startx && mo->y == starty)
    {
        mo->momx = FixedMul(mo->momx, ORIG_FRICTION);
        mo->momy = FixedMul(mo->momy, ORIG_FRICTION);
    }
    else
    {
        mo->momx = FixedMul(mo->momx, mo->friction);
        mo->momy = FixedMul(mo->momy, mo->friction);
    }
    mo->friction = ORIG_FRICTION;
}

// Horizontal movement and friction.  False when the thing was retired.
bool P_XYMovement(mobj_t *mo)
{
    player_t *player = mo->player;
    if (!mo->momx && !mo->momy)
    {
        if (mo->flags & MF_SKULLFLY)
        {
            mo->flags &= ~MF_SKULLFLY;
            mo->momz = 0;
            const bool see = casual_play && !comp_lsamnesia;
            P_SetMobjState(mo, see ? mo->info->seestate : mo->info->spawnstate);
            return !Retired(mo);
        }
        return true;
    }

    mo->momx = mo->momx > MAXMOVE ? MAXMOVE : mo->momx < -MAXMOVE ? -MAXMOVE : mo->momx;
    mo->momy = mo->momy > MAXMOVE ? MAXMOVE : mo->momy < -MAXMOVE ? -MAXMOVE : mo->momy;
    fixed_t xmove = mo->momx;
    fixed_t ymove = mo->momy;
    const fixed_t startx = mo->x;
    const fixed_t starty = mo->y;

    do
    {
        fixed_t ptryx, ptryy;
        if (xmove > MAXMOVE / 2 || ymove > MAXMOVE / 2
            || (demo_version >= COMPLEVEL_TVQ && (xmove < -MAXMOVE / 2 || ymove < -MAXMOVE / 2)))
        {
            ptryx = Add32(mo->x, xmove / 2);
            ptryy = Add32(mo->y, ymove / 2);
            xmove >>= 1;
            ymove >>= 1;
        }
        else
        {
            ptryx = Add32(mo->x, xmove);
            ptryy = Add32(mo->y, ymove);
            xmove = ymove = 0;
        }
        if (!P_TryMove(mo, ptryx, ptryy, 1))
        {
            xmove = ymove = 0;
            if (!BlockedMove(mo))
            {
                return false;
            }
        }
    } while (xmove || ymove);

    if (player && player->mo && (player->cheats & PLAYER_CHEAT_NOMOMENTUM))
    {
        mo->momx = mo->momy = 0;
        player->momx = player->momy = 0;
        return true;
    }
    if (mo->flags & (MF_MISSILE | MF_SKULLFLY))
    {
        return true;   // no friction for missiles and charges
    }
    if (mo->z > mo->floorz)
    {
        bool rubbed = false;
        if (casual_play)
        {
            rubbed = (player && (player->cheats & (PLAYER_CHEAT_NOCLIP | PLAYER_CHEAT_FLY)))
                     || (mo->below_thing
                         && mo->z == Add32(mo->below_thing->z, mo->below_thing->height));
        }
        if (!rubbed)
        {
            return true;
        }
    }
    if ((((mo->flags & MF_BOUNCES) && mo->z > mo->dropoffz) || (mo->flags & MF_CORPSE)
         || (mo->intflags & MIF_TOPPLING))
        && (mo->momx > FRACUNIT / 4 || mo->momx < -FRACUNIT / 4 || mo->momy > FRACUNIT / 4
            || mo->momy < -FRACUNIT / 4)
        && mo->floorz != mo->subsector->sector->floorheight)
    {
        return true;   // still sliding off the ledge
    }

    if (mo->momx > -STOPSPEED && mo->momx < STOPSPEED && mo->momy > -STOPSPEED && mo->momy < STOPSPEED)
    {
        if (!player)
        {
            mo->momx = mo->momy = 0;
            return true;
        }
        const bool own = player->mo == mo;
        if (!player->cmd.forwardmove && !player->cmd.sidemove)
        {
            mo->momx = mo->momy = 0;
            mobj_t *body = player->mo;
            if (body && (own || demo_version <= COMPLEVEL_SARN))
            {
                const int row = static_cast<int>(body->state - states);
                if (row >= S_PLAY_RUN1 && row <= S_PLAY_RUN4)
                {
                    P_SetMobjState(body, S_PLAY);
                }
            }
            if (own)
            {
                player->momx = player->momy = 0;
            }
            return !Retired(mo);
        }
        if (!own)
        {
            // A voodoo doll pushed by its player's input.
            if (demo_version <= COMPLEVEL_SARN)
            {
                ApplyFriction(mo, startx, starty);
            }
            else if ((mo->intflags & MIF_SCROLLED) && !comp[comp_voodooscroller])
            {
                ApplyFriction(mo, startx, starty);
            }
            else
            {
                mo->momx = mo->momy = 0;
            }
            return true;
        }
    }
    ApplyFriction(mo, startx, starty);
    return true;
}

// One line under a thing hanging over a ledge: push it toward the lower
// side when its centre of mass lies beyond the edge.
bool PIT_ApplyTorque(line_t *ld)
{
    if (!ld->backsector || tmbbox[BOXRIGHT] <= ld->bbox[BOXLEFT] || tmbbox[BOXLEFT] >= ld->bbox[BOXRIGHT]
        || tmbbox[BOXTOP] <= ld->bbox[BOXBOTTOM] || tmbbox[BOXBOTTOM] >= ld->bbox[BOXTOP]
        || P_BoxOnLineSide(tmbbox, ld) != -1)
    {
        return true;
    }
    mobj_t *mo = tmthing;
    const fixed_t dx = ld->dx;
    const fixed_t dy = ld->dy;
    // The lever in whole units, in wrapping 32-bit arithmetic.
    const uint32_t udx = static_cast<uint32_t>(dx >> FRACBITS);
    const uint32_t udy = static_cast<uint32_t>(dy >> FRACBITS);
    const uint32_t ux = static_cast<uint32_t>(mo->x >> FRACBITS);
    const uint32_t uy = static_cast<uint32_t>(mo->y >> FRACBITS);
    const uint32_t vx = static_cast<uint32_t>(ld->v1->x >> FRACBITS);
    const uint32_t vy = static_cast<uint32_t>(ld->v1->y >> FRACBITS);
    fixed_t lever = static_cast<fixed_t>(udx * (uy - vy) - udy * (ux - vx));

    const fixed_t front = ld->frontsector->floorheight;
    const fixed_t back = ld->backsector->floorheight;
    const bool tips = lever < 0 ? (front < mo->z && back >= mo->z) : (back < mo->z && front >= mo->z);
    if (!tips)
    {
        return true;
    }
    fixed_t a = Abs32(dx);
    fixed_t b = Abs32(dy);
    if (b > a)
    {
        const fixed_t t = a;
        a = b;
        b = t;
    }
    const fixed_t ratio = FixedDiv(b, a);
    int index = ratio >> DBITS;
    if (index < 0 || index > SLOPERANGE)
    {
        index = SLOPERANGE;
    }
    fixed_t s = finesine[(tantoangle[index] + ANG90) >> ANGLETOFINESHIFT];
    if (mo->gear < 6)
    {
        s = static_cast<fixed_t>(static_cast<uint32_t>(s) << (6 - mo->gear));
    }
    else
    {
        s >>= (mo->gear - 6);
    }
    lever = FixedDiv(FixedMul(lever, s), a);
    fixed_t px = FixedMul(dy, lever);
    fixed_t py = FixedMul(dx, lever);
    fixed_t sum = Add32(FixedMul(px, px), FixedMul(py, py));
    while (sum > 4 * FRACUNIT && mo->gear < MAXGEAR)
    {
        ++mo->gear;
        px >>= 1;
        py >>= 1;
        sum >>= 1;
    }
    mo->momx = Sub32(mo->momx, px);
    mo->momy = Add32(mo->momy, py);
    return true;
}

void P_ApplyTorque(mobj_t *mo)
{
    const fixed_t x = mo->x;
    const fixed_t y = mo->y;
    const fixed_t r = mo->radius;
    const uint32_t flags = mo->intflags;
    tmthing = mo;
    ++validcount;
    tmbbox[BOXTOP] = Add32(y, r);
    tmbbox[BOXBOTTOM] = Sub32(y, r);
    tmbbox[BOXRIGHT] = Add32(x, r);
    tmbbox[BOXLEFT] = Sub32(x, r);
    const int xl = Sub32(tmbbox[BOXLEFT], bmaporgx) >> MAPBLOCKSHIFT;
    const int xh = Sub32(tmbbox[BOXRIGHT], bmaporgx) >> MAPBLOCKSHIFT;
    const int yl = Sub32(tmbbox[BOXBOTTOM], bmaporgy) >> MAPBLOCKSHIFT;
    const int yh = Sub32(tmbbox[BOXTOP], bmaporgy) >> MAPBLOCKSHIFT;
    for (int bx = xl; bx <= xh; ++bx)
    {
        for (int by = yl; by <= yh; ++by)
        {
            P_BlockLinesIterator(bx, by, PIT_ApplyTorque);
        }
    }
    if (mo->momx || mo->momy)
    {
        mo->intflags |= MIF_TOPPLING;
    }
    else
    {
        mo->intflags &= ~MIF_TOPPLING;
    }
    if ((flags | mo->intflags) & MIF_TOPPLING)
    {
        if (mo->gear < MAXGEAR)
        {
            ++mo->gear;
        }
    }
    else
    {
        mo->gear = 0;
    }
}

void MusicChanger(mobj_t *mo)
{
    if (musinfo.mapthing == mo)
    {
        return;
    }
    const mobj_t *view = players[displayplayer].mo;
    if (view && view->subsector && mo->subsector && view->subsector->sector == mo->subsector->sector)
    {
        musinfo.lastmapthing = musinfo.mapthing;
        musinfo.mapthing = mo;
        musinfo.tics = leveltime ? 30 : 0;
    }
}

void CasualLooks(mobj_t *mo)
{
    if (mo->type == MT_HealthBonus)
    {
        if (cheese)
        {
            mo->altsprite = 1;
            mo->altframe = 0;
        }
        else
        {
            mo->altsprite = -1;
        }
    }
    else if (mo->type == MT_ArmorBonus)
    {
        if (frights)
        {
            mo->altsprite = 2;
            mo->altframe = 0x8000;
        }
        else
        {
            mo->altsprite = -1;
        }
    }
}

} // namespace

// Nightmare respawn: the monster comes back at its spawn point (or where it
// lies when the point was never set) when nothing blocks it there.
void P_NightmareRespawn(mobj_t *mo)
{
    fixed_t x = mo->spawnpoint.x;
    fixed_t y = mo->spawnpoint.y;
    if (!x && !y && !comp[comp_respawn])
    {
        x = mo->x;
        y = mo->y;
    }
    if (!P_CheckPosition(mo, x, y))
    {
        return;
    }
    mobj_t *fog = P_SpawnMobj(mo->x, mo->y, mo->subsector->sector->floorheight, MT_TeleportFog);
    StartSoundEx(fog, sfx_telept, 0, 0);
    const subsector_t *ss = P_PointInSubsector(x, y);
    fog = P_SpawnMobj(x, y, ss->sector->floorheight, MT_TeleportFog);
    StartSoundEx(fog, sfx_telept, 0, 0);

    const fixed_t z = (mo->info->flags & MF_SPAWNCEILING) ? SPAWN_ON_CEILING : SPAWN_ON_FLOOR;
    mobj_t *born = P_SpawnMobj(x, y, z, mo->type);
    born->spawnpoint = mo->spawnpoint;
    born->angle = P_SpawnPointAngle(mo->spawnpoint.angle);
    if (mo->spawnpoint.options & 8)
    {
        born->flags |= MF_AMBUSH;
    }
    born->flags = (born->flags & ~MF_FRIEND) | (mo->flags & MF_FRIEND);
    born->reactiontime = 18;
    P_RemoveMobj(mo);
}

namespace
{

// The alternative animation of visual-only things.  False when the thing
// was retired.
bool AdvanceAltState(mobj_t *mo)
{
    // A flake always has a time to fall; one kept for ever (a save of an
    // engine that gave a flake under its floor -1 tics) melts now.
    if ((mo->intflags & MIF_FLAKE) && mo->alttics < 0)
    {
        P_RemoveMobj(mo);
        return false;
    }
    if (!mo->altstate || mo->alttics == -1 || --mo->alttics > 0)
    {
        return true;
    }
    int row = mo->altstate->nextstate;
    if (row == -1)
    {
        mo->altstate = nullptr;
        mo->altsprite = mo->altframe = -1;
        mo->alttics = -1;
        return true;
    }
    for (int step = 0; step < NUMALTSTATES; ++step)
    {
        if (row <= 0 || row >= NUMALTSTATES)
        {
            P_RemoveMobj(mo);
            return false;
        }
        altstate_t *as = &altstates[row];
        mo->altstate = as;
        mo->altsprite = as->sprite;
        mo->altframe = as->frame;
        mo->alttics = as->tics;
        if (as->opacity > 0)
        {
            mo->gentranmap_pct = static_cast<uint8_t>(as->opacity);
            R_GetGenericTranMap(as->opacity);
            mo->tranmap = generic_tranmaps[as->opacity];
        }
        else if (as->opacity == -1)
        {
            mo->gentranmap_pct = 255;
            mo->tranmap = nullptr;
        }
        if (as->tics != 0)
        {
            return true;
        }
        row = as->nextstate;
    }
    return true;
}

bool Sentient(const mobj_t *mo)
{
    return mo->health > 0 && mo->info->seestate;
}

// A visual-only thing thinks on this machine's allowance, not the play
// tic's budget (p_ticcost.h), for as long as its think runs.
struct VisualSteps
{
    explicit VisualSteps(bool visual) : on(visual), was(visual ? P_BeginVisualSteps() : 0)
    {
    }
    ~VisualSteps()
    {
        if (on)
        {
            P_EndVisualSteps(was);
        }
    }
    VisualSteps(const VisualSteps &) = delete;
    VisualSteps &operator=(const VisualSteps &) = delete;
    bool on;
    int was;
};

} // namespace

void P_MobjThinker(thinker_t *thinker)
{
    mobj_t *mo = reinterpret_cast<mobj_t *>(thinker);
    const VisualSteps visual(mo->isvisual != 0);

    if (mo->type == MT_MusicChanger)
    {
        MusicChanger(mo);
        return;
    }
    if (casual_play)
    {
        CasualLooks(mo);
    }
    if (mo->interp == -1)
    {
        mo->interp = 0;
    }
    else if (!OwnBody(mo))
    {
        mo->interp = 1;
        mo->oldx = mo->x;
        mo->oldy = mo->y;
        mo->oldz = mo->z;
        mo->oldangle = mo->angle;
    }

    // Where the tic cuts the thing, its move waits, with its momentum,
    // for a later tic: a runaway's crowd moving through itself costs each of
    // its moves as much as the crowd is large.  A visual-only thing's moves
    // are never cut.
    const bool moved = mo->momx || mo->momy;
    const bool alive = (moved && !mo->isvisual && !P_TicBudgetLeft()) || P_XYMovement(mo);
    mo->intflags &= ~MIF_SCROLLED;
    if (!alive || Retired(mo))
    {
        return;
    }

    if (mo->z != mo->floorz || mo->momz)
    {
        int zres = 0;
        if (casual_play && over_under && (mo->flags & MF_SOLID))
        {
            zres = P_CheckOverUnderMobj(mo);
        }
        if (zres)
        {
            mo->momz = 0;
            mobj_t *met = zres == -1 ? mo->below_thing : mo->above_thing;
            if (met)
            {
                mo->z = zres == -1 ? Add32(met->z, met->height) : Sub32(met->z, mo->height);
                if (mo->flags & MF_SKULLFLY)
                {
                    P_SkullSlam(&mo, met);
                }
            }
        }
        else
        {
            P_ZMovement(mo);
        }
        if (!mo || Retired(mo))
        {
            return;
        }
    }
    else if (!mo->momx && !mo->momy && !Sentient(mo))
    {
        mo->intflags |= MIF_SETTLED;
        if (mo->z > mo->dropoffz && !(mo->flags & MF_NOGRAVITY) && !comp[comp_falloff]
            && demo_version > COMPLEVEL_SARN)
        {
            P_ApplyTorque(mo);
        }
        else
        {
            mo->intflags &= ~MIF_TOPPLING;
            mo->gear = 0;
        }
    }

    if (casual_play && over_under && !moved)
    {
        for (mobj_t **link : {&mo->below_thing, &mo->above_thing})
        {
            const mobj_t *other = *link;
            if (!other)
            {
                continue;
            }
            const int64_t reach = static_cast<int64_t>(mo->radius) + other->radius;
            if (std::llabs(static_cast<int64_t>(mo->x) - other->x) >= reach
                || std::llabs(static_cast<int64_t>(mo->y) - other->y) >= reach)
            {
                *link = nullptr;
            }
        }
    }

    if (demo_version > 220 && mo->subsector && (mo->subsector->sector->special & 0x2000) && mo->z <= mo->floorz
        && !mo->player && (mo->flags & (MF_SHOOTABLE | MF_FLOAT)) == MF_SHOOTABLE)
    {
        P_DamageMobjBy(mo, nullptr, nullptr, 10000, 0);
        if (mo->thinker.function != P_MobjThinker)
        {
            return;
        }
    }

    if ((mo->intflags & MIF_ACTIONWAITS) && !P_RunWaitingAction(mo))
    {
        // The state's action still waits, or it changed the state: the
        // state does not count down in this tic.
        if (Retired(mo))
        {
            return;
        }
    }
    else if (mo->tics != -1)
    {
        // A count below -1 runs on down, wrapping as a 32-bit number.
        mo->tics = Sub32(mo->tics, 1);
        if (mo->tics == 0)
        {
            P_SetMobjState(mo, mo->state->nextstate);
            if (Retired(mo))
            {
                return;
            }
        }
    }
    else if ((mo->flags & MF_COUNTKILL) && respawnmonsters)
    {
        ++mo->movecount;
        if (mo->movecount > 419 && !(leveltime & 31) && P_Random(9) <= 4)
        {
            P_NightmareRespawn(mo);
            if (Retired(mo))
            {
                return;
            }
        }
    }

    AdvanceAltState(mo);
}
