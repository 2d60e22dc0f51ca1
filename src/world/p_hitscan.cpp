// Traced attacks and probes: autoaim and its smart check for player
// projectiles, the hitscan shot (puffs, blood, damage, gun-activated lines,
// the sky rule, explosive impacts, shake and trails), the use action's trace
// callbacks, the chase camera's wall stop and splash damage.  All of them
// run on the path traversal and share its intercept array; the smart
// autoaim probes run inside the aim trace, so the array is saved around
// them and the callback copies what it needs before they run.
#include "world/p_hitscan.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "state/info_sounds.h"
#include "state/p_info.h"
#include "actors/p_mobj.h"
#include "actors/p_ticcost.h"
#include "actors/p_player.h"
#include "audio/s_sound.h"
#include "core/m_fixed.h"
#include "core/z_zone.h"
#include "state/d_state.h"
#include "core/r_tables.h"
#include "world/p_levelsvc.h"
#include "world/p_maputl.h"
#include "world/p_setup.h"
#include "world/p_sight.h"
#include "world/p_blockmap.h"
#include "state/g_input.h"
#include "render/r_settings.h"
#include "render/r_data.h"
#include "actors/p_inter.h"
#include "world/p_map.h"
#include "world/p_subgrid.h"

// Shared by the aim, shot and camera callbacks. The attack functions set them before the
// traversal, because a callback receives only the intercept and has to turn its fraction into a
// distance and a height by itself.
fixed_t shootz, aimslope, attackrange;
mobj_t *shootthing;

// Null after an aim that found nothing. P_AimLineAttack returns 0 both for no target and for a
// level target, so this pointer is what tells the two apart.
mobj_t *linetarget;
fixed_t linetarget_topslope, linetarget_bottomslope;
uint32_t aim_flags_mask;
int la_damage;
fixed_t distance_travelled;
bool explosive_shot;
mobj_t *usething;
mobj_t *bombspot, *bombsource;
int bombdamage, bombdistance;

// firing_player_projectile and sa_x .. sa_h belong to the projectile
// spawner, which sets them around its aim.
int sa_fineangle;
// Length of the current probes. PTR_SmartAimTraverse scales its fractions by this and not by
// attackrange, since the probes end at the candidate's distance.
fixed_t sa_distance;
fixed_t sa_topslope, sa_bottomslope;
// Cleared at each intercept a probe visits, so after a stopped probe it tells whether the last
// obstacle was a shootable thing.
int sa_hit_shootable_thing;
// Copy of the aim trace's intercepts while the probes run. The buffer is kept between aims and
// only ever grows.
intercept_t *saved_intercepts;
size_t num_saved_intercepts;
ptrdiff_t saved_intercepts_index;

chasecam_t chasecam;

const attack_services_t default_attack_services = {
    P_DamageMobjBy, P_SpawnPuff, P_SpawnBlood, P_ShootSpecialLine, P_UseSpecialLine, R_ExplosionShake, StartSoundEx,
};
// The attacks call through this table, not the functions directly, so an entry can be replaced;
// default_attack_services holds the set to go back to.
attack_services_t attack_services = default_attack_services;

mobj_t dummy_mobj;

namespace
{

constexpr fixed_t WALL_LIMIT = 0x940000;    // 148 units
constexpr fixed_t THING_LIMIT = 0x9A0000;   // 154 units

// The end of a trace of length d along fine angle a from (x, y), in 32-bit
// arithmetic.
fixed_t EndX(fixed_t x, fixed_t d, int a)
{
    // The fraction of d is dropped first, so whole units times a 16.16 cosine give a 16.16 offset:
    // 64 units times 32768 (0.5) is 2097152, or 32 units. The unsigned product wraps on overflow
    // where a signed one would be undefined.
    return Add32(x, static_cast<fixed_t>(static_cast<uint32_t>(d >> FRACBITS) * static_cast<uint32_t>(finecosine[a])));
}

fixed_t EndY(fixed_t y, fixed_t d, int a)
{
    return Add32(y, static_cast<fixed_t>(static_cast<uint32_t>(d >> FRACBITS) * static_cast<uint32_t>(finesine[a])));
}

fixed_t Euclid(fixed_t dx, fixed_t dy)
{
    // The squares are taken in double because they would overflow 32 bits even for short
    // distances. A result too large for fixed_t is clamped, as converting it would be undefined.
    const double fx = dx, fy = dy;
    const double d = std::sqrt(fx * fx + fy * fy);
    return d >= 2147483647.0 ? INT32_MAX : static_cast<fixed_t>(d);
}

// The point frac of the way along the trace, at the shot's height there.
void PointAlong(fixed_t frac, fixed_t *x, fixed_t *y, fixed_t *z)
{
    *x = Add32(trace.x, FixedMul(trace.dx, frac));
    *y = Add32(trace.y, FixedMul(trace.dy, frac));
    *z = Add32(shootz, FixedMul(aimslope, FixedMul(frac, attackrange)));
}

// With a zero mask this is false for everything, so friends are passed over only when the caller
// put MF_FRIEND in the aim flags. Players are never skipped here.
bool SharesAimFlag(const mobj_t *th)
{
    return !th->player && (th->flags & shootthing->flags & aim_flags_mask);
}

// Narrows a window of slopes (bottom, top) by the opening of a line seen at
// dist.  False when the line closes the window or blocks outright.
bool NarrowWindow(const line_t *li, fixed_t dist, fixed_t *bottom, fixed_t *top)
{
    if (!(li->flags & ML_TWOSIDED))
    {
        return false;
    }
    // Leaves its result in the globals openbottom, opentop and openrange, which hold only until
    // the next call.
    P_LineOpening(li);
    if (openbottom >= opentop)
    {
        return false;
    }
    const sector_t *front = li->frontsector;
    const sector_t *back = li->backsector;
    // Equal floors on both sides form no step, so they leave the window alone. A missing back
    // sector counts as a difference.
    if (!back || front->floorheight != back->floorheight)
    {
        // Slope from the eye to the edge of the opening. An edge 32 units above shootz at 128
        // units gives 0.25, so a window starting at -0.625 now starts at 0.25 and whatever lies
        // lower is hidden behind the step.
        const fixed_t slope = FixedDiv(Sub32(openbottom, shootz), dist);
        if (slope > *bottom)
        {
            *bottom = slope;
        }
    }
    if (!back || front->ceilingheight != back->ceilingheight)
    {
        const fixed_t slope = FixedDiv(Sub32(opentop, shootz), dist);
        if (slope < *top)
        {
            *top = slope;
        }
    }
    // The test is strict: a window shrunk to a single slope counts as closed.
    return *top > *bottom;
}

void RestoreIntercepts()
{
    // The probes may have changed the size of the intercept array, so the smaller count bounds
    // both the read from the copy and the write to the array.
    const size_t count = num_saved_intercepts < num_intercepts ? num_saved_intercepts : num_intercepts;
    if (count)
    {
        memcpy(intercepts, saved_intercepts, count * sizeof(*intercepts));
    }
    // Rebuilt from an index, since a saved pointer would dangle if the array had moved during the
    // probes.
    intercept_p = intercepts + saved_intercepts_index;
}

// Whether a projectile of the probe box's size could reach the candidate
// th along the candidate slope: eight probes from the corners of the box.
bool SmartAimAccepts(const mobj_t *th, fixed_t candidate)
{
    // The true distance to the candidate, so the probes do not run on into walls far behind it.
    sa_distance = Euclid(Sub32(th->x, shootthing->x), Sub32(th->y, shootthing->y));

    if (num_saved_intercepts < num_intercepts)
    {
        saved_intercepts = static_cast<intercept_t *>(
            Z_Realloc(saved_intercepts, num_intercepts * sizeof(*saved_intercepts), TAG_STATIC));
        num_saved_intercepts = num_intercepts;
    }
    if (num_intercepts)
    {
        memcpy(saved_intercepts, intercepts, num_intercepts * sizeof(*intercepts));
    }
    saved_intercepts_index = intercept_p - intercepts;

    // One step to each side of the candidate slope. NarrowWindow needs top above bottom, so a
    // window of zero width would be refused at the first two-sided line.
    sa_topslope = Add32(candidate, 1);
    sa_bottomslope = Sub32(candidate, 1);
    for (int i = 0; i < 8; ++i)
    {
        // The bits of i choose the corner: bit 0 the x side, bit 1 the y side, and 4 to 7 the top
        // of the box. For i = 5 the probe starts at sa_x + sa_r, sa_y - sa_r, sa_z + sa_h. All
        // eight fly parallel along the aim's angle.
        const fixed_t ox = (i & 1) ? Add32(sa_x, sa_r) : Sub32(sa_x, sa_r);
        const fixed_t oy = (i & 2) ? Add32(sa_y, sa_r) : Sub32(sa_y, sa_r);
        shootz = i >= 4 ? Add32(sa_z, sa_h) : sa_z;
        const int a = sa_fineangle & FINEMASK;
        // A probe passes when it runs its full length or is stopped by a shootable thing, which
        // need not be th itself. One probe stopped by a wall or by a solid thing that can't be
        // shot rejects the candidate.
        if (!P_PathTraverse(ox, oy, EndX(ox, sa_distance, a), EndY(oy, sa_distance, a), PTR_SmartAimTraverse)
            && !sa_hit_shootable_thing)
        {
            RestoreIntercepts();
            return false;
        }
    }
    RestoreIntercepts();
    return true;
}

// An impact at (x, y, z): a rocket explosion for an explosive shot that
// travelled far enough, else a puff, or blood from a bleeding thing.
void Impact(fixed_t x, fixed_t y, fixed_t z, fixed_t limit, mobj_t *bleeder)
{
    // Taken and cleared at once, so one shot makes at most one explosion.
    const bool explode = explosive_shot;
    explosive_shot = false;
    // The limit is strict, and a shot that ends nearer falls through to the ordinary puff or
    // blood.
    if (explode && distance_travelled > limit && MT_ROCKET < num_mobj_types)
    {
        mobj_t *rocket = P_SpawnMobj(x, y, z, MT_ROCKET);
        rocket->angle = shootthing->angle;
        // The shooter becomes the rocket's target, the field in which a missile keeps its owner.
        // It goes through P_SetCountedRef because the reference is counted.
        P_SetCountedRef(&rocket->target, shootthing);
        P_ExplodeMissile(rocket);
    }
    else if (bleeder && !(bleeder->flags & MF_NOBLOOD))
    {
        attack_services.spawn_blood(x, y, z, la_damage, bleeder);
    }
    else
    {
        attack_services.spawn_puff(x, y, z);
    }
}

const sector_t *SideSector(const line_t *li, int side)
{
    // A missing side has a negative index; that and an index past numsides both give null, which
    // callers must check.
    const int32_t num = li->sidenum[side];
    return num >= 0 && num < numsides ? sides[num].sector : nullptr;
}

// The sky rule of a shot hitting a line at height z: true when the impact
// would lie in a sky and the shot ends without one.
bool LostInSky(const line_t *li, fixed_t z)
{
    const sector_t *front = li->frontsector;
    const sector_t *back = li->backsector;
    if (casual_play)
    {
        // Here near and far are taken from where the trace started, not from the line's own front
        // and back. If the near side has no sector, the far one takes its place and no back
        // remains.
        const int facing = P_PointOnLineSide(trace.x, trace.y, li);
        const sector_t *near = SideSector(li, facing);
        const sector_t *far = SideSector(li, facing ^ 1);
        if (near || far)
        {
            front = near ? near : far;
            back = near ? far : nullptr;
        }
    }
    if (!front || front->ceilingpic != skyflatnum)
    {
        return false;
    }
    if (z > front->ceilingheight)
    {
        return true;
    }
    // With sky on both sides, a front ceiling at 256 and a back one at 128, a shot at 200 is lost
    // in the sky while one at 100 still leaves its mark. Under the older demo rule the height is
    // not compared and both are lost.
    return back && back->ceilingpic == skyflatnum
           && ((demo_version <= 199 && !casual_play) || z > back->ceilingheight);
}

// Whether the shot along slope, seen at dist, hits a two-sided line's
// upper or lower wall (with margin taken off the opening).
bool HitsTwoSided(const line_t *li, fixed_t dist, fixed_t margin)
{
    // The shot passes a margin of 0. The camera passes one unit, which shrinks the opening from
    // both ends so that it stops short of grazing an edge.
    P_LineOpening(li);
    const sector_t *back = li->backsector;
    const bool floors = !back || li->frontsector->floorheight != back->floorheight;
    const bool ceilings = !back || li->frontsector->ceilingheight != back->ceilingheight;
    return (floors && FixedDiv(Sub32(Add32(openbottom, margin), shootz), dist) > aimslope)
           || (ceilings && FixedDiv(Sub32(Sub32(opentop, margin), shootz), dist) < aimslope);
}

} // namespace

fixed_t P_AimLineAttack(mobj_t *t1, angle_t angle, fixed_t distance, int flags)
{
    P_TicCount(P_COUNT_REPEATS);
    distance_travelled = distance;
    if (!t1)
    {
        // Without a shooter the aim starts from a zeroed thing at the map origin. It is cleared on
        // each use, so nothing carries over from the previous one.
        dummy_mobj = mobj_t{};
        t1 = &dummy_mobj;
    }
    const int a = static_cast<int>(angle >> ANGLETOFINESHIFT);
    shootthing = t1;
    // Half the height plus 8 units: a thing 56 units tall shoots from 36 above its z.
    shootz = Add32(Add32(t1->z, t1->height >> 1), 8 * FRACUNIT);
    if (t1->player && vertical_aiming == 1 && (flags & 1))
    {
        // The window closes to one step around the player's own slope, so only a thing that this
        // slope crosses can become the target.
        topslope = Add32(t1->player->slope, 1);
        bottomslope = Sub32(t1->player->slope, 1);
    }
    else
    {
        // The ordinary window reaches 100 units up or down for every 160 forward, a slope of
        // 0.625.
        topslope = 100 * FRACUNIT / 160;
        bottomslope = -100 * FRACUNIT / 160;
    }
    attackrange = distance;
    // The smart probes reuse this angle, so it must be set before the traversal.
    sa_fineangle = a;
    linetarget = nullptr;
    aim_flags_mask = flags & MF_FRIEND;
    P_PathTraverse(t1->x, t1->y, EndX(t1->x, distance, a), EndY(t1->y, distance, a), PTR_AimTraverse);
    return linetarget ? aimslope : 0;
}

bool PTR_AimTraverse(intercept_t *in)
{
    const fixed_t frac = in->frac;
    const fixed_t dist = FixedMul(attackrange, frac);
    if (in->isaline)
    {
        return NarrowWindow(in->crossed.line, dist, &bottomslope, &topslope);
    }
    mobj_t *th = in->crossed.thing;
    if (th == shootthing || !(th->flags & MF_SHOOTABLE) || SharesAimFlag(th))
    {
        return true;
    }
    // The thing's top lies under the window's bottom edge, so it is hidden or too low. The trace
    // goes on, as something farther away may still fit.
    const fixed_t thingtopslope = FixedDiv(Sub32(Add32(th->z, th->height), shootz), dist);
    if (thingtopslope < bottomslope)
    {
        return true;
    }
    const fixed_t thingbottomslope = FixedDiv(Sub32(th->z, shootz), dist);
    if (thingbottomslope > topslope)
    {
        return true;
    }
    // The thing's span is clipped to the window and the aim goes to the middle of what remains.
    // Slopes from -0.5 to 0.25 in an open window give -0.125; if a step has raised the bottom to
    // 0, the result is 0.125. The sum is taken in 64 bits so it cannot overflow.
    const fixed_t top = thingtopslope < topslope ? thingtopslope : topslope;
    const fixed_t bottom = thingbottomslope > bottomslope ? thingbottomslope : bottomslope;
    const auto candidate = static_cast<fixed_t>((static_cast<int64_t>(top) + bottom) / 2);
    // The probes reuse the intercept array: in may not be read after them.
    if (firing_player_projectile && !SmartAimAccepts(th, candidate))
    {
        // A refused candidate does not end the aim: the trace goes on to farther things with its
        // window unchanged.
        return true;
    }
    // Written only on acceptance, and the false below ends the trace, so the nearest acceptable
    // thing wins.
    aimslope = candidate;
    linetarget = th;
    linetarget_topslope = top;
    linetarget_bottomslope = bottom;
    return false;
}

bool PTR_SmartAimTraverse(intercept_t *in)
{
    sa_hit_shootable_thing = 0;
    const fixed_t dist = FixedMul(sa_distance, in->frac);
    if (in->isaline)
    {
        return NarrowWindow(in->crossed.line, dist, &sa_bottomslope, &sa_topslope);
    }
    const mobj_t *th = in->crossed.thing;
    // Unlike the aim trace, a probe is also stopped by solid things that can't be shot, since a
    // projectile would hit them.
    if (!(th->flags & (MF_SOLID | MF_SHOOTABLE)) || SharesAimFlag(th) || th == shootthing)
    {
        return true;
    }
    if (FixedDiv(Sub32(Add32(th->z, th->height), shootz), dist) < sa_bottomslope
        || FixedDiv(Sub32(th->z, shootz), dist) > sa_topslope)
    {
        return true;
    }
    sa_hit_shootable_thing = (th->flags & MF_SHOOTABLE) != 0;
    return false;
}

void P_LineAttack(mobj_t *t1, angle_t angle, fixed_t distance, fixed_t slope, int damage)
{
    P_TicCount(P_COUNT_REPEATS);
    const int a = static_cast<int>(angle >> ANGLETOFINESHIFT);
    la_damage = damage;
    shootthing = t1;
    // Starts at the full range and is shortened by whatever stops the shot. The shake and the
    // trail below read it.
    distance_travelled = attackrange = distance;
    aimslope = slope;
    shootz = Add32(Add32(t1->z, t1->height >> 1), 8 * FRACUNIT);
    const fixed_t x2 = EndX(t1->x, distance, a);
    const fixed_t y2 = EndY(t1->y, distance, a);

    // True when something stopped the trace, which includes a shot lost in the sky.
    bool shake = !P_PathTraverse(t1->x, t1->y, x2, y2, PTR_ShootTraverse);
    if (!shake && casual_play)
    {
        // The shot ran its full length: it may end under the floor or above
        // the ceiling of the sector there.
        const sector_t *sec = P_PointInSubsector(x2, y2)->sector;
        fixed_t x = x2, y = y2, frac = 0;
        fixed_t z = Add32(FixedMul(attackrange, aimslope), shootz);
        const int side = CorrectPuffPosition(z, sec->floorheight, sec->ceilingheight, &x, &y, &z, &frac);
        if (side)
        {
            distance_travelled = Euclid(Sub32(x, t1->x), Sub32(y, t1->y));
            // A shot that left through a sky ceiling gets no impact and no shake, though its
            // shortened distance still ends the trail there.
            if (!(side == 1 && sec->ceilingpic == skyflatnum))
            {
                Impact(x, y, z, WALL_LIMIT, nullptr);
                shake = true;
            }
        }
    }
    if (shake && screen_shake_hitscan)
    {
        // The attack's full range is subtracted, not the distance travelled, so long-ranged
        // attacks rarely shake. Damage 200 at a range of 64 units leaves 136, a strength of 45.
        // From 2 down the division by 3 would give nothing, and 50 is the cap.
        const int s = damage - (distance >> FRACBITS);
        if (s > 2)
        {
            const int strength = s / 3 < 50 ? s / 3 : 50;
            attack_services.shake(Add32(t1->x, FixedMul(distance_travelled, finecosine[a])),
                                  Add32(t1->y, FixedMul(distance_travelled, finesine[a])), strength, strength);
        }
    }
    const bool long_shot = attackrange > 192 * FRACUNIT;
    if ((show_hitscan_trails == 1 && long_shot) || (slow_motion && long_shot) || show_hitscan_trails == 2)
    {
        // The low bits of the angle are masked off because the shot itself followed the fine
        // angle; otherwise the trail would drift away from it.
        P_SpawnHitscanTrail(t1->x, t1->y, shootz, angle & ~((1u << ANGLETOFINESHIFT) - 1), aimslope, attackrange,
                            distance_travelled);
    }
    // A shot with no impact never reaches Impact, so the flag is cleared here too, or it would
    // carry over to the next attack.
    explosive_shot = false;
}

bool PTR_ShootTraverse(intercept_t *in)
{
    const fixed_t dist = FixedMul(attackrange, in->frac);
    if (in->isaline)
    {
        line_t *li = in->crossed.line;
        if (li->special)
        {
            // Comes before the opening test, so a shot also triggers special lines that it then
            // flies through.
            attack_services.shoot_special(shootthing, li, P_PointOnLineSide(shootthing->x, shootthing->y, li));
        }
        if ((li->flags & ML_TWOSIDED) && !HitsTwoSided(li, dist, 0))
        {
            return true;
        }

        // Backs the impact off 4 units so it appears in front of the wall. At a range of 2048
        // units that is a fraction of 128 out of 65536.
        const fixed_t frac = Sub32(in->frac, FixedDiv(4 * FRACUNIT, attackrange));
        fixed_t x, y, z;
        PointAlong(frac, &x, &y, &z);
        // The sky rule needs the height the shot really had; the correction below may change z.
        const fixed_t z_before = z;
        if (casual_play && aimslope)
        {
            const sector_t *sec = SideSector(li, P_PointOnLineSide(x, y, li));
            if (sec)
            {
                fixed_t f = 0;
                CorrectPuffPosition(z, sec->floorheight, sec->ceilingheight, &x, &y, &z, &f);
            }
        }
        // Set before the sky test, so the trail of a shot lost in the sky ends here as well.
        distance_travelled = Euclid(Sub32(x, trace.x), Sub32(y, trace.y));
        if (LostInSky(li, z_before))
        {
            return false;
        }
        Impact(x, y, z, WALL_LIMIT, nullptr);
        return false;
    }

    mobj_t *th = in->crossed.thing;
    if (th == shootthing || !(th->flags & MF_SHOOTABLE))
    {
        return true;
    }
    // Going by its top and bottom slopes, the shot passes over or under the thing.
    if (FixedDiv(Sub32(Add32(th->z, th->height), shootz), dist) < aimslope
        || FixedDiv(Sub32(th->z, shootz), dist) > aimslope)
    {
        return true;
    }
    const fixed_t frac = Sub32(in->frac, FixedDiv(10 * FRACUNIT, attackrange));
    fixed_t x, y, z;
    PointAlong(frac, &x, &y, &z);
    distance_travelled = P_AproxDistance(FixedMul(trace.dx, frac), FixedMul(trace.dy, frac));
    Impact(x, y, z, THING_LIMIT, th);
    // A shot of zero damage still leaves its mark on the thing. An explosive shot does this direct
    // damage in addition to its rocket's blast.
    if (la_damage)
    {
        attack_services.damage(th, shootthing, shootthing, la_damage, 0);
    }
    return false;
}

void P_SpawnHitscanTrail(fixed_t x, fixed_t y, fixed_t z, angle_t angle, fixed_t slope, fixed_t range,
                         fixed_t distance)
{
    int interval = hitscan_trail_interval;
    // Keeps the divisor below at 1 or more.
    interval = interval < 1 ? 1 : interval > 16 ? 16 : interval;
    const int r = range >> FRACBITS;
    const int n = r / interval;
    if (n == 0)
    {
        return;
    }
    const int a = static_cast<int>(angle >> ANGLETOFINESHIFT);
    const auto mul = [](int32_t p, int32_t q) {
        return static_cast<int32_t>(static_cast<uint32_t>(p) * static_cast<uint32_t>(q));
    };
    // Offset per particle: the whole range split into n steps. Products go through mul so that
    // overflow wraps.
    const int32_t sx = mul(r, finecosine[a]) / n;
    const int32_t sy = mul(r, finesine[a]) / n;
    const int32_t sz = mul(slope, r) / n;
    // The trail starts 40 units out, rounded up to a whole step, and stops before the impact. At
    // interval 8 and 100 units travelled, first is 5 and last is 12, so particles stand at 40 to
    // 88 units.
    const int first = (40 + interval - 1) / interval;
    const int last = (distance >> FRACBITS) / interval;
    for (int i = first; i < last; ++i)
    {
        const fixed_t dx = mul(i, sx);
        const fixed_t dy = mul(i, sy);
        mobj_t *mo = P_SpawnVisualMobj(Add32(x, dx), Add32(y, dy), Add32(z, mul(i, sz)), 1);
        if (!mo)
        {
            return; // the rest of the trail is left out: past this tic's allowance
        }
        // Adds one for each 128 units between the particle and the start of the trail.
        mo->alttics += P_AproxDistance(dx, dy) >> 23;
        mo->flags |= MF_NOGRAVITY;
    }
}

bool PTR_UseTraverse(intercept_t *in)
{
    line_t *li = in->crossed.line;
    if (li->special)
    {
        // Anything other than the back side is passed on as the front.
        const int side = P_PointOnLineSide(usething->x, usething->y, li) == 1 ? 1 : 0;
        attack_services.use_special(usething, li, side, false);
        // A special line ends the use trace, unless the newer rules apply and the line lets uses
        // pass, in which case lines behind it are tried as well.
        return demo_version > 199 && (li->flags & ML_PASSUSE);
    }
    P_LineOpening(li);
    if (openrange > 0)
    {
        return true;
    }
    // Reached only at a line that has no special and no opening: the use ends here with the
    // refusal sound.
    attack_services.start_sound(usething, sfx_noway, 0, 0);
    return false;
}

bool PTR_NoWayTraverse(intercept_t *in)
{
    const line_t *li = in->crossed.line;
    // False from this callback means the way is blocked. A special line never counts as blocking.
    if (li->special)
    {
        return true;
    }
    if ((li->flags & ML_BLOCKING) || li->sidenum[1] == -1)
    {
        return false;
    }
    P_LineOpening(li);
    if (openrange <= 0)
    {
        return false;
    }
    // The step up may be at most 24 units and the user's full height must fit under the opening.
    // From z = 0 a floor at 24 passes and one at 25 blocks. The 64-bit sums cannot wrap at extreme
    // heights.
    return static_cast<int64_t>(usething->z) + 24 * FRACUNIT >= openbottom
           && opentop >= static_cast<int64_t>(usething->z) + usething->height;
}

bool PTR_ChasecamTraverse(intercept_t *in)
{
    if (!in->isaline)
    {
        // A thing ends the trace without recording a hit.
        return false;
    }
    const line_t *li = in->crossed.line;
    if ((li->flags & ML_TWOSIDED) && !HitsTwoSided(li, FixedMul(attackrange, in->frac), FRACUNIT))
    {
        return true;
    }
    chasecam.hit = 1;
    // Pulls the camera one unit back from the wall.
    fixed_t frac = Sub32(in->frac, FixedDiv(FRACUNIT, attackrange));
    fixed_t x, y, z;
    PointAlong(frac, &x, &y, &z);
    const sector_t *sec = P_PointInSubsector(x, y)->sector;
    // Less than one unit from the floor or ceiling, or beyond it: the height is clamped to one
    // unit inside the sector.
    if (static_cast<int64_t>(z) <= static_cast<int64_t>(sec->floorheight) + 65535
        || static_cast<int64_t>(z) >= static_cast<int64_t>(sec->ceilingheight) - 65535)
    {
        if (z < Add32(sec->floorheight, FRACUNIT))
        {
            z = Add32(sec->floorheight, FRACUNIT);
        }
        else if (z > Sub32(sec->ceilingheight, FRACUNIT))
        {
            z = Sub32(sec->ceilingheight, FRACUNIT);
        }
        // Solves the trace for the clamped height, so the camera slides back along its line
        // instead of only moving up or down. With shootz at 41, z clamped to 9 and a drop of 64
        // over the range, the fraction is 0.5.
        frac = FixedDiv(Sub32(z, shootz), FixedMul(aimslope, attackrange));
        x = Add32(trace.x, FixedMul(trace.dx, frac));
        y = Add32(trace.y, FixedMul(trace.dy, frac));
    }
    chasecam.x = x;
    chasecam.y = y;
    chasecam.z = z;
    return false;
}

void P_RadiusAttack(mobj_t *spot, mobj_t *source, int damage, int distance)
{
    // PIT_RadiusAttack receives only the thing, so the blast is handed to it through these
    // globals.
    bombsource = source;
    bombspot = spot;
    bombdamage = damage;
    bombdistance = distance;
    // The tic is stored below on each call, whether or not it shook, so blasts that follow closely
    // from one spot shake only once until a gap of 14 tics.
    if (screen_shake_explosions && gametic - spot->lastshake_tic > 13)
    {
        attack_services.shake(spot->x, spot->y, damage, distance);
    }
    spot->lastshake_tic = gametic;

    // Held in 64 bits, because a large distance shifted to fixed point would overflow 32.
    const int64_t reach = static_cast<int64_t>(distance) << FRACBITS;
    const auto cell = [](int64_t v, fixed_t origin) {
        return static_cast<int>(static_cast<fixed_t>(static_cast<uint32_t>(v - origin)) >> MAPBLOCKSHIFT);
    };
    // Only the cells of the blockmap: the box of a wide blast reaches far
    // past the map, where there is nothing to walk.  Each cell is a repeat
    // of the thing counted; each cell, each thing in it and each line of sight tested
    // draws from the tic's budget, and the walk stops where a guarded tic
    // cuts it.
    const int yl = std::max(cell(spot->y - reach, bmaporgy), 0);
    const int yh = std::min(cell(spot->y + reach, bmaporgy), bmapheight - 1);
    const int xl = std::max(cell(spot->x - reach, bmaporgx), 0);
    const int xh = std::min(cell(spot->x + reach, bmaporgx), bmapwidth - 1);
    // Returns false once the budget is spent, which ends the cell's iteration and, through the
    // loop below, the whole walk.
    const auto touch = [](mobj_t *thing) { return P_TicBudgetLeft() && PIT_RadiusAttack(thing); };
    for (int y = yl; y <= yh; ++y)
    {
        for (int x = xl; x <= xh; ++x)
        {
            if (!P_TicRepeat() || !P_BlockThingsIterator(x, y, touch, false))
            {
                return;
            }
        }
    }
}

bool PIT_RadiusAttack(mobj_t *thing)
{
    constexpr uint32_t NORADIUSDMG = 0x8;
    constexpr uint32_t BOSS = 0x200;
    constexpr uint32_t FORCERADIUSDMG = 0x10;
    constexpr int CYBORG = 21;
    if (!(thing->flags & (MF_SHOOTABLE | MF_BOUNCES)))
    {
        return true;
    }
    // Group 0 means no group; things of the same nonzero group don't hurt each other by splash.
    if (thing->info->splashgroup && thing->info->splashgroup == bombspot->info->splashgroup)
    {
        return true;
    }
    if (bombspot->flags & MF_BOUNCES)
    {
        // A bouncing bomb skips the immunity flags below. Its one exemption is a thing of this
        // type hit by a bomb from a source of the same type.
        if (thing->type == CYBORG && bombsource && bombsource->type == CYBORG)
        {
            return true;
        }
    }
    else if ((thing->flags2 & (NORADIUSDMG | BOSS)) && !(bombspot->flags2 & FORCERADIUSDMG))
    {
        return true;
    }
    const int64_t dx = std::llabs(static_cast<int64_t>(thing->x) - bombspot->x);
    const int64_t dy = std::llabs(static_cast<int64_t>(thing->y) - bombspot->y);
    // Distance along the longer axis to the thing's edge, not its centre: offsets of 100 and 40
    // with a radius of 20 give 80. A spot inside the radius counts as 0.
    int64_t dist = (dx > dy ? dx : dy) - thing->radius;
    dist = dist < 0 ? 0 : dist >> FRACBITS;
    if (dist >= bombdistance)
    {
        return true;
    }
    // The sight test comes last, after the cheap rejections. A wall in between shields the thing
    // completely.
    if (P_CheckSight(thing, bombspot))
    {
        // Damage falls off evenly with distance. With both values at 128, a thing at 80 takes 48;
        // with damage 70 over 140 units it takes 60 * 70 / 140 + 1 = 31. The range test above
        // ensures that bombdistance is above zero here and that the result of a positive
        // bombdamage is at least 1.
        const int64_t damage = bombdamage == bombdistance
                                   ? bombdamage - dist
                                   : (bombdistance - dist) * bombdamage / bombdistance + 1;
        attack_services.damage(thing, bombspot, bombsource, static_cast<int>(damage), 0);
    }
    return true;
}

// The hitscan trails: spacing of the trail's particles and which attacks
// leave one.
int hitscan_trail_interval;
// 1 leaves trails for attacks with a range over 192 units, 2 for every attack. Slow motion gives
// the long ones a trail whatever the setting.
int show_hitscan_trails;
