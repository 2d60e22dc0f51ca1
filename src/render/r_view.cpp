// The view globals of the frame: the eye, the light and colormap choice,
// the statistics, the field-of-view effects and the copies of the viewed
// thing and player.  Set by the frame and read by the rest of the renderer,
// by sound, the automap and play code.  The saved border background lives
// here too, since the view-size code frees it.
//
// The cameras live here as well: the view angle drawn ahead of the tic from
// raw turning, the free camera (moved once per tic, drawn through a dummy
// thing and player), the chase camera traced back from the eye and never
// farther than its distance, and the screen shake of explosions.
#include <algorithm>
#include <cstdlib>

#include "actors/p_mobj.h"
#include "actors/p_player.h"
#include "core/m_fixed.h"
#include "core/m_random.h"
#include "core/kv_types.h"
#include "state/v_palette.h"
#include "state/v_screen.h"
#include "state/d_state.h"
#include "core/d_event.h"
#include "state/g_optbind.h"
#include "state/g_input.h"
#include "render/r_bsp.h"
#include "render/r_geom.h"
#include "render/r_main.h"
#include "core/r_tables.h"
#include "render/r_view.h"
#include "world/p_trace.h"
#include "render/r_settings.h"

// Works out where the frame is seen from. The free camera keeps a previous and a current value of
// its position and angles; R_UpdateFreecam advances them and R_FreecamView hands both to a dummy
// thing and player, so drawing can blend between them. R_ExplosionShake raises one counter, which
// R_ShakeAndChase turns into eye offsets and runs down. R_ShakeAndChase changes viewx, viewy,
// viewz and viewangle in place, so they must already hold the eye when it is called, and it traces
// the chase camera from the shaken eye.
fixed_t viewx, viewy, viewz;
angle_t viewangle;
fixed_t viewsin, viewcos;
player_t *viewplayer;
int extralight;
byte *fixedcolormap;
pixel32_t *fixedcolormap32;
int fixedcolormapoffset;
fixed_t chasexofs, chaseyofs;
angle_t chaseaofs;
int rendered_segs, rendered_visplanes, rendered_vissprites, rendered_voxels;
int zoomed;
fovfx_t fovfx[NUMFOVFX];
angle_t viewangleoffset;
int sprite_shadows_on;
mobj_t povmobj;
player_t povplayer;
byte *background_buffer;
pixel32_t *background_buffer32;

// The angle is absolute while the camera flies free, but an offset from the thing's own angle
// while it is locked to one. The lock in mobj is a counted reference.
freecam_t freecam;
int freecam_on;
int freecam_mode = 1;
int chasecam_on;
// Strength left, at most 50 after an explosion; it falls by one per level tic.
int shake;
mobj_t dummymobj;
player_t dummyplayer;

namespace
{

constexpr int CENTERING_STEP = 47721856;  // 4 degrees

// Slope of a look pitch: the tangent of the fine angle 90 degrees away.
fixed_t PitchSlope(int pitch)
{
    // Pitch 0 gives the middle of the table and a positive pitch a lower index, so a negative
    // slope. That is the slope going backwards from the eye; callers that look forward negate it.
    int index = (int)((ANG90 - (angle_t)pitch) >> ANGLETOFINESHIFT);
    index = std::clamp(index, 0, FINEANGLES / 2 - 1);
    return finetangent[index];
}

fixed_t Cos(angle_t a) { return finecosine[a >> ANGLETOFINESHIFT]; }
fixed_t Sin(angle_t a) { return finesine[a >> ANGLETOFINESHIFT]; }

void ReleaseLock(void)
{
    if (freecam.mobj != nullptr)
        P_SetCountedRef(&freecam.mobj, nullptr);
}

// Once asked for, centering lasts over several calls and ignores dpitch until the pitch is 0. From
// 10 degrees the pitch goes to 6, 2 and then 0, where the flag clears in the same call.
void PitchStep(angle_t dpitch, int center)
{
    freecam.centering |= center;
    if (!freecam.centering)
    {
        // The step is an unsigned angle, so it is read as signed to let a turn the other way
        // subtract, and added in 64 bits so the sum cannot wrap before it is clamped.
        const int64_t p = (int64_t)freecam.pitch + (int32_t)dpitch;
        freecam.pitch = (int)std::clamp<int64_t>(p, -(int64_t)max_pitch_angle, max_pitch_angle);
        return;
    }
    if (freecam.pitch > 0)
        freecam.pitch = std::max(freecam.pitch - CENTERING_STEP, 0);
    else if (freecam.pitch < 0)
        freecam.pitch = std::min(freecam.pitch + CENTERING_STEP, 0);
    if (freecam.pitch == 0)
        freecam.centering = 0;
}

// Must run before the tic's changes, or the old and new values would be equal and the movement
// would not be blended.
void KeepPrevious(void)
{
    freecam.old_x = freecam.x;
    freecam.old_y = freecam.y;
    freecam.old_z = freecam.z;
    freecam.old_angle = freecam.angle;
    freecam.old_turn = freecam.turn;
    freecam.old_pitch = freecam.pitch;
}

// The aim trace of a lock-on request from the camera's eye.
mobj_t *LockOnTarget(void)
{
    static mobj_t aimer;
    static player_t aimer_player;
    // Both records are wiped for each request, so nothing of an earlier trace remains, and then
    // linked to each other as a thing and its player are.
    aimer = mobj_t{};
    aimer_player = player_t{};
    aimer.x = freecam.x;
    aimer.y = freecam.y;
    aimer.z = freecam.z;
    aimer.player = &aimer_player;
    aimer_player.mo = &aimer;
    aimer_player.slope = -PitchSlope(freecam.pitch);
    // With casual_play, a comp_longautoaim of 1 gives 2048 units; without it the range is 1024.
    // The shift to fixed point is done in 64 bits and capped, as 32768 units would already
    // overflow.
    const int64_t units = casual_play ? ((int64_t)comp[comp_longautoaim] + 1) * 1024 : 1024;
    const fixed_t range = (fixed_t)std::min<int64_t>(units << FRACBITS, INT32_MAX);
    {
        const intercepts_emulation_off_t view_trace;
        P_AimLineAttack(&aimer, freecam.angle, range, 1);
    }
    // The result arrives in a shared global, which is emptied here so that this view-only trace
    // leaves no target behind.
    mobj_t *target = linetarget;
    linetarget = nullptr;
    if (target == nullptr || target == players[consoleplayer].mo || target == &aimer)
        return nullptr;
    return target;
}

// The shake offsets, kept while paused.
fixed_t shake_ofs[3];
int shake_leveltime = -1;

// The chase camera's speed and crouch of the current and previous tic.
fixed_t chase_speed, chase_oldspeed, chase_crouch, chase_oldcrouch;
// The start value lies far from a real level time, so the first use counts as a gap in tics and
// nothing is blended from the zeroed speeds.
int chase_tic = -1000, chase_mode = -1;

} // namespace

// Only the lookangle part is blended between tics. The thing's angle is taken as it stands, with
// its current lookangle removed first so that it is not counted twice, and the raw turning is
// added in full.
void CalcViewAngle_RawInput(void)
{
    const player_t *p = viewplayer;
    viewangle = p->mo->angle - p->lookangle + (angle_t)localview.rawangle +
                R_InterpolateAngle(p->oldlookangle, p->lookangle, fractionaltic);
}

// Each end of the blend carries its own offset: the old angle the old one, the current angle the
// current one.
void CalcViewAngle_LerpFakeLongTics(void)
{
    const mobj_t *mo = viewplayer->mo;
    viewangle = R_InterpolateAngle(mo->oldangle + (angle_t)localview.oldlerpangle,
                                   mo->angle + (angle_t)localview.lerpangle, fractionaltic);
}

angle_t R_FreecamAngle(void) { return freecam.angle; }
int R_FreecamHasLock(void) { return freecam.mobj != nullptr; }
void R_FreecamReleaseLock(void) { ReleaseLock(); }
// Only stores the request; the next R_UpdateFreecam acts on it. 0 means none, and a later request
// replaces one still waiting.
void R_FreecamRequestReset(int kind) { freecam.reset = kind; }
mobj_t *R_FreecamMobj(void) { return freecam.mobj; }

void R_UpdateFreecam(fixed_t dx, fixed_t dy, fixed_t dz, angle_t dangle, angle_t dturn, angle_t dpitch, int center,
                     int lockon)
{
    // A reset uses up the whole call, so the movement passed with it is dropped. Interpolation
    // goes off because the old values still describe the place the camera left.
    if (freecam.reset)
    {
        const player_t *player = &players[displayplayer];
        if (player->mo != nullptr)
        {
            freecam.x = player->mo->x;
            freecam.y = player->mo->y;
            freecam.z = (fixed_t)((int64_t)player->mo->z + player->viewheight);
            freecam.angle = player->mo->angle;
        }
        freecam.turn = player->lookangle;
        freecam.pitch = (int)player->pitch;
        freecam.interpolate = freecam.centering = 0;
        // Kind 1 gives the counted reference back; another kind just forgets the pointer without
        // touching the thing.
        if (freecam.reset == 1)
            ReleaseLock();
        freecam.mobj = nullptr;
        freecam.reset = 0;
        return;
    }

    freecam.interpolate = 1;
    if (lockon)
    {
        if (freecam.mobj != nullptr)
        {
            // Read before the release clears the pointer. Adding it makes the relative angle
            // absolute: an offset of 30 degrees from a thing facing 90 becomes 120. The old angle
            // is converted too, so the view does not swing on unlocking.
            const angle_t thing_angle = freecam.mobj->angle;
            const angle_t relative = freecam.angle;
            KeepPrevious();
            freecam.old_angle = relative + thing_angle;
            ReleaseLock();
            freecam.x = Add32(freecam.x, dx);
            freecam.y = Add32(freecam.y, dy);
            freecam.z = Add32(freecam.z, dz);
            freecam.angle = relative + thing_angle + dangle;
            freecam.turn += dturn;
            PitchStep(dpitch, center);
            return;
        }
        if (mobj_t *target = LockOnTarget())
        {
            // The camera is about to jump to the thing, so this update is not blended, and the
            // angle restarts at 0, meaning straight along the thing's facing. The code below then
            // places the eye in the same call.
            P_SetCountedRef(&freecam.mobj, target);
            freecam.interpolate = 0;
            target->interp = -1;
            freecam.pitch = 0;
            freecam.angle = 0;
        }
    }

    KeepPrevious();
    if (freecam.mobj != nullptr && freecam.mobj->health <= 0)
        ReleaseLock();
    if (freecam.mobj != nullptr)
    {
        const mobj_t *mo = freecam.mobj;
        freecam.x = mo->x;
        freecam.y = mo->y;
        // The eye sits at 13/16 of the thing's height: 45.5 units up for a height of 56. Movement
        // input is ignored while locked.
        freecam.z = (fixed_t)((int64_t)mo->z + (int64_t)mo->height * 13 / 16);
        // With the chase camera the player may turn around the thing; without it the offset is
        // held at 0 and the view faces where the thing does.
        if (chasecam_on)
        {
            freecam.centering |= center;
            freecam.angle += dangle;
            freecam.turn += dturn;
        }
        else
        {
            freecam.angle = 0;
            freecam.turn = 0;
        }
    }
    else
    {
        freecam.x = Add32(freecam.x, dx);
        freecam.y = Add32(freecam.y, dy);
        freecam.z = Add32(freecam.z, dz);
        freecam.angle += dangle;
        freecam.turn += dturn;
    }
    PitchStep(dpitch, center);
}

// Returns a shared record that is rebuilt on each call, so what is written to it does not last.
player_t *R_FreecamView(void)
{
    if (freecam.mobj == nullptr)
    {
        dummymobj = mobj_t{};
        dummymobj.x = freecam.x;
        dummymobj.y = freecam.y;
        dummymobj.z = freecam.z;
        dummymobj.oldx = freecam.old_x;
        dummymobj.oldy = freecam.old_y;
        dummymobj.oldz = freecam.old_z;
        dummymobj.angle = freecam.angle;
        dummymobj.oldangle = freecam.old_angle;
        dummymobj.interp = freecam.interpolate;
        dummymobj.subsector = R_PointInSubsector(freecam.x, freecam.y);
    }
    else
    {
        // A copy, so the angle changes below never reach the real thing.
        dummymobj = *freecam.mobj;
        if (uncapped && freecam.interpolate && G_LevelClockRan(oldleveltime, leveltime))
        {
            // The thing's own turn is blended here and both ends set to the result, so a later
            // blend leaves it alone. The camera's offset is then added to each end separately and
            // can still be blended.
            dummymobj.angle = R_InterpolateAngle(dummymobj.oldangle, dummymobj.angle, fractionaltic);
            dummymobj.oldangle = dummymobj.angle;
        }
        chasecam_on = chasecam_mode != 0 && !strictmode;
        if (chasecam_on)
        {
            dummymobj.angle += freecam.angle;
            dummymobj.oldangle += freecam.old_angle;
        }
    }
    // Taken before the dummy player is wiped. When the last step reaches 0, freecam.centering is
    // already off, yet the pitch still changed, so that view is reported as centering too.
    const bool pitch_changed = dummyplayer.pitch != (angle_t)freecam.pitch;
    const int was_centering = dummyplayer.centering;
    dummyplayer = player_t{};
    dummyplayer.mo = &dummymobj;
    dummymobj.player = &dummyplayer;
    dummyplayer.playerstate = PLAYER_LIVE;
    dummyplayer.viewz = freecam.z;
    dummyplayer.oldviewz = freecam.old_z;
    dummyplayer.pitch = (angle_t)freecam.pitch;
    dummyplayer.oldpitch = (angle_t)freecam.old_pitch;
    dummyplayer.lookangle = freecam.turn;
    dummyplayer.oldlookangle = freecam.old_turn;
    dummyplayer.centering = freecam.centering || (was_centering && pitch_changed);
    return &dummyplayer;
}

bool R_FreecamInterpolates(void) { return uncapped && freecam.interpolate; }

// The effect falls off in a straight line to nothing at five times the radius.
void R_ExplosionShake(fixed_t x, fixed_t y, int strength, int radius)
{
    if (!screen_shake || strictmode || nodrawers)
        return;
    const mobj_t *viewer =
        chasecam_on || (freecam_on && gamestate == GAMESTATE_LEVEL) ? &povmobj : players[displayplayer].mo;
    const int64_t reach = viewer != nullptr ? viewer->radius : 0;
    // The larger of the two axis distances, less the viewer's radius, in whole units and not below
    // 0.
    int64_t d = std::max(std::llabs((int64_t)x - viewx), std::llabs((int64_t)y - viewy)) - reach;
    d = d < 0 ? 0 : d >> FRACBITS;
    const int64_t r = (int64_t)radius * 5;
    // For strength and radius 128, r is 640: at distance 320 this adds 32, at 0 it would add 64
    // and is capped at 50. A radius of 0 never passes the test, so there is no division by zero.
    if (d < r)
        shake = (int)std::min<int64_t>(shake + (int64_t)strength * (r - d) * 5 / r / 10, 50);
}

void R_ShakeAndChase(player_t *player, fixed_t thingz, int pitch, int *total, bool interpolating)
{
    // Cleared before the early returns, so a view without a chase camera has no offsets.
    chasexofs = chaseyofs = 0;
    chaseaofs = 0;
    if (gamestate != GAMESTATE_LEVEL)
        return;

    const bool locked_freecam = freecam_on && freecam.mobj != nullptr;
    int64_t camheight = locked_freecam ? (int64_t)freecam.z - freecam.mobj->z : (int64_t)chasecam_height << FRACBITS;

    if (shake > 0)
    {
        if ((!menuactive || demoplayback || netgame) && !paused)
        {
            const int64_t s = ((int64_t)screen_shake_intensity_pct << FRACBITS) / 100;
            for (fixed_t &ofs : shake_ofs)
            {
                // The remainder is -2 to 2, so at 100 percent and a shake of 50 an axis moves by
                // up to 2 units, and by up to 1 at a shake of 25.
                const int r = rng_override >= 0 ? rng_override : Quib_Random();
                ofs = (fixed_t)((r - 128) % 3 * s * shake / 50);
            }
        }
        // Counts down once per level tic, however many frames are drawn in it.
        if (leveltime != shake_leveltime)
        {
            shake_leveltime = leveltime;
            shake--;
        }
        viewx = Add32(viewx, shake_ofs[0]);
        viewy = Add32(viewy, shake_ofs[1]);
        viewz = Add32(viewz, shake_ofs[2]);
        // The chase camera computes viewz afresh from camheight, so the vertical shake must be
        // added here as well.
        camheight += shake_ofs[2];
    }

    if (!chasecam_on || player->mo == nullptr)
        return;

    const mobj_t *mo = player->mo;
    // Saved after the shake, so the chase offsets at the end measure the camera's move alone.
    const fixed_t eyex = viewx, eyey = viewy;
    const angle_t eyeangle = viewangle;
    fixed_t slope = pitch == 0 ? 0 : PitchSlope(pitch);
    angle_t dir = viewangle + ANG180;
    // Keeps the original direction for the speed below, since the front camera reverses viewangle.
    const angle_t look = viewangle;
    if (chasecam_mode == 2)
    {
        // Mode 2 looks back from in front: the trace runs forward, the slope changes sign, and
        // taking away twice the pitch turns its share of the total from +p to -p.
        slope = -slope;
        *total -= 2 * pitch;
        dir = viewangle;
        viewangle += ANG180;
    }

    if (leveltime != chase_tic)
    {
        chase_oldspeed = chase_speed;
        chase_oldcrouch = chase_crouch;
        const fixed_t momx = demo_version < 203 ? mo->momx : player->momx;
        const fixed_t momy = demo_version < 203 ? mo->momy : player->momy;
        // The part of the momentum along the view direction: positive running forward, which
        // lengthens the camera distance, and negative backing away.
        chase_speed = Add32(FixedMul(Sin(look), momy), FixedMul(Cos(look), momx));
        chase_crouch = player->crouchoffset;
        // After a gap of more than one tic the stored values are stale, so both ends are made
        // equal.
        if (int64_t{leveltime} - chase_tic > 1)
        {
            chase_oldspeed = chase_speed;
            chase_oldcrouch = chase_crouch;
        }
        chase_tic = leveltime;
    }
    if (chasecam_mode != chase_mode)
    {
        chase_mode = chasecam_mode;
        chase_oldspeed = chase_speed;
    }
    fixed_t speed = chase_speed, crouch = chase_crouch;
    if (uncapped && interpolating)
    {
        // Old speed 4 and new speed 8 give 6 halfway through the tic.
        speed = (fixed_t)(chase_oldspeed + (((int64_t)chase_speed - chase_oldspeed) * fractionaltic >> FRACBITS));
        crouch = (fixed_t)(chase_oldcrouch + (((int64_t)chase_crouch - chase_oldcrouch) * fractionaltic >> FRACBITS));
    }

    const int64_t distance64 = ((int64_t)chasecam_distance << FRACBITS) + speed;
    // Backing away fast cannot make the distance negative, and the upper limit leaves room for the
    // extra unit of range below.
    const fixed_t distance = (fixed_t)std::clamp<int64_t>(distance64, 0, INT32_MAX - FRACUNIT);
    int64_t height = camheight - crouch;
    // A dead player is watched from 6 units above thingz, whatever the height setting.
    if (mo->health <= 0 && player->playerstate == PLAYER_DEAD)
        height = 6 << FRACBITS;
    const fixed_t traceheight =
        (fixed_t)std::clamp<int64_t>(std::min<int64_t>((int64_t)thingz + height, (int64_t)mo->ceilingz - 2 * FRACUNIT),
                                     INT32_MIN, INT32_MAX);
    const fixed_t range = distance + FRACUNIT;

    shootz = traceheight;
    aimslope = slope;
    attackrange = range;
    // Without this, a hit from an earlier trace would place the camera when this one meets
    // nothing.
    chasecam.hit = 0;
    {
        const intercepts_emulation_off_t view_trace;
        P_PathTraverseLines(eyex, eyey, Add32(eyex, FixedMul(range, Cos(dir))),
                            Add32(eyey, FixedMul(range, Sin(dir))), PTR_ChasecamTraverse);
    }

    if (chasecam.hit)
    {
        viewx = chasecam.x;
        viewy = chasecam.y;
        viewz = chasecam.z;
    }
    else
    {
        const fixed_t dx = FixedMul(Cos(dir), distance), dy = FixedMul(Sin(dir), distance);
        const sector_t *sec = R_PointInSubsector(Add32(eyex, dx), Add32(eyey, dy))->sector;
        const fixed_t rise = FixedMul(slope, distance);
        const fixed_t z = (fixed_t)std::clamp<int64_t>((int64_t)traceheight + rise, INT32_MIN, INT32_MAX);
        // 0xFFFF is one step short of a unit, so a height exactly one unit from a plane still
        // passes, matching the limits used below.
        if (int64_t{sec->floorheight} + 0xFFFF < z && z < int64_t{sec->ceilingheight} - 0xFFFF)
        {
            viewx = Add32(eyex, dx);
            viewy = Add32(eyey, dy);
            viewz = z;
        }
        else
        {
            // Between the sector's planes, a unit inside each (at the
            // edges of the world, as close as 32 bits allow).
            const int64_t low = int64_t{sec->floorheight} + FRACUNIT;
            // In a gap of less than two units the upper limit would fall below the lower, which
            // std::clamp does not allow; the camera then takes the lower one.
            const int64_t high = std::max<int64_t>(int64_t{sec->ceilingheight} - FRACUNIT, low);
            viewz = static_cast<fixed_t>(std::clamp<int64_t>(std::clamp<int64_t>(z, low, high), INT32_MIN, INT32_MAX));
            // The eye moves back along the line by the part of the rise it
            // kept; never past the camera's distance (a level camera's rise
            // of 0 would otherwise throw it across the map).
            const fixed_t factor = std::clamp(FixedDiv(Sub32(viewz, traceheight), rise), 0, FRACUNIT);
            // With a trace height of 48, a rise of -64 and a floor at 0, the eye stops at height 1
            // and keeps 47/64 of the rise, so a distance of 128 becomes 94. If the height had to
            // move against the rise, the factor is 0 and the camera stays above or below the eye.
            viewx = Add32(eyex, FixedMul(dx, factor));
            viewy = Add32(eyey, FixedMul(dy, factor));
        }
    }
    chasexofs = Sub32(viewx, eyex);
    chaseyofs = Sub32(viewy, eyey);
    // Half a turn for the camera in front, 0 for the one behind.
    chaseaofs = viewangle - eyeangle;
}
