// The player's tic: interpolation values, view pitch and its recentring,
// the vertical lock-on, slow motion, and movement from the ticcmd with
// flying, jumping and crouching; then the eye height with walking bob and
// breathing.  The later steps of the tic (sector effects, buttons, counters)
// and the death view live in p_playerfx.cpp.  Everything here is play
// simulation: fixed-point maths and the order of steps are what recordings
// replay.

#include "actors/p_user.h"

#include <algorithm>
#include <cstdlib>

#include "actors/p_cheats.h"
#include "audio/s_sound.h"
#include "core/m_fixed.h"
#include "state/d_state.h"
#include "core/d_mode.h"
#include "state/d_gameopts.h"
#include "state/g_complevel.h"
#include "core/d_event.h"
#include "state/g_optbind.h"
#include "state/g_input.h"
#include "state/g_hooks.h"
#include "state/m_inputids.h"
#include "render/r_geom.h"
#include "render/r_main.h"
#include "core/r_tables.h"
#include "world/p_map.h"
#include "world/p_maputl.h"
#include "render/r_things.h"
#include "render/r_settings.h"

// Nonzero when the player may push off the ground. ComputeOnGround sets it from Move, so Jump,
// Crouch, the thrust in Move and P_CalcHeight must run after that. The fly and noclip cheats set
// it too, so it does not prove that the feet touch a floor.
int onground;

void (*p_player_damage)(mobj_t *, mobj_t *, mobj_t *, int, int) = P_DamageMobjBy;

namespace
{

constexpr fixed_t MAXBOB = 16 * FRACUNIT;
constexpr fixed_t MAXBOB_ICE = 4 * FRACUNIT;

// Breathing offset (1/65536 units) and its direction.
fixed_t breathing_val;
fixed_t breathing_dir = 32;
// Edge flag of the crouch input.
bool crouch_down;

// Angles are unsigned and wrap. Read as signed, those above a half turn become negative, so a
// pitch can be compared with 0 and with limits.
int32_t SignedLookAngle(angle_t a)
{
    return static_cast<int32_t>(a);
}

// Moves a signed angle one degree toward 0.
angle_t TowardZero(angle_t a, angle_t step)
{
    const int32_t v = SignedLookAngle(a);
    if (v > 0)
    {
        return static_cast<uint32_t>(v) > step ? a - step : 0;
    }
    if (v < 0)
    {
        // The negation is done in 64 bits because the lowest 32-bit value has no positive
        // counterpart. A remainder no larger than the step goes straight to 0, so the angle cannot
        // swing past it.
        return static_cast<uint32_t>(-static_cast<int64_t>(v)) > step ? a + step : 0;
    }
    return 0;
}

// Takes a 64-bit sum so that a large pitch change is cut to the limit before it can wrap to the
// opposite sign.
angle_t ClampLookPitch(int64_t pitch)
{
    const int64_t limit = SignedLookAngle(max_pitch_angle);
    if (pitch > limit)
    {
        pitch = limit;
    }
    if (pitch < -limit)
    {
        pitch = -limit;
    }
    return static_cast<angle_t>(static_cast<int32_t>(pitch));
}

// A move times a factor from the level's data, wrapping as 32-bit.
fixed_t Product(int move, int factor)
{
    return static_cast<fixed_t>(static_cast<uint32_t>(static_cast<int64_t>(move) * factor));
}

// Splits a push along an angle into x and y. The cosine is read from the sine table a quarter turn
// further on, and the sums wrap instead of overflowing.
void Thrust(mobj_t *mo, angle_t angle, fixed_t move)
{
    const unsigned fine = angle >> ANGLETOFINESHIFT;
    mo->momx = Add32(mo->momx, FixedMul(move, finesine[fine + FINEANGLES / 4]));
    mo->momy = Add32(mo->momy, FixedMul(move, finesine[fine]));
}

// Same sum as Thrust, but into the player's own momentum, which P_CalcHeight reads for the bob
// after COMPLEVEL_SARN. The body is not moved by it.
void Bob(player_t *player, angle_t angle, fixed_t move)
{
    const unsigned fine = angle >> ANGLETOFINESHIFT;
    player->momx = Add32(player->momx, FixedMul(move, finesine[fine + FINEANGLES / 4]));
    player->momy = Add32(player->momy, FixedMul(move, finesine[fine]));
}

int ViewHeightUnits()
{
    return strictmode ? 41 : viewheight_value;
}

bool FreelookOff()
{
    // Strict mode turns this off whatever the settings say. When it holds, P_PlayerThink cancels
    // recentring and lets P_VerticalLockon run.
    return vertical_lockon && !strictmode && !freelook;
}

// Sets onground from the body's floor (raised to a thing it stands on in
// casual play with over/under) and the cheats.
void ComputeOnGround(player_t *player)
{
    mobj_t *mo = player->mo;
    onground = mo->z <= mo->floorz;
    // In casual play with over/under, being at or below the top of the thing underneath counts as
    // standing on it. The later test applies in every mode but needs the exact height.
    if (casual_play && over_under && mo->below_thing != nullptr)
    {
        const fixed_t top = Add32(mo->below_thing->z, mo->below_thing->height);
        if (mo->z <= top)
        {
            onground = 1;
        }
    }
    if (player->cheats & (PLAYER_CHEAT_NOCLIP | PLAYER_CHEAT_FLY))
    {
        onground = 1;
    }
    if (mo->below_thing != nullptr && mo->z == Add32(mo->below_thing->z, mo->below_thing->height))
    {
        onground = 1;
    }
}

// Floor and ceiling around the body, with the things above and below it in
// casual play with over/under.
void Opening(const mobj_t *mo, fixed_t *floor, fixed_t *ceiling)
{
    *floor = mo->floorz;
    *ceiling = mo->ceilingz;
    // Outside casual play with over/under, the plain floorz and ceilingz stand. Here they are
    // narrowed, never widened: a thing below can only raise the floor and a thing above can only
    // lower the ceiling.
    if (casual_play && over_under)
    {
        if (mo->below_thing != nullptr && Add32(mo->below_thing->z, mo->below_thing->height) > *floor)
        {
            *floor = Add32(mo->below_thing->z, mo->below_thing->height);
        }
        if (mo->above_thing != nullptr && mo->above_thing->z < *ceiling)
        {
            *ceiling = mo->above_thing->z;
        }
    }
}

bool FreecamSteers()
{
    return freecam_on && freecam_mode == 1;
}

bool Running()
{
    // The speed input inverts the autorun setting: holding it with autorun on means walking.
    return (autorun != 0) != frame_hooks.input_game_active(input_speed);
}

void Fly(player_t *player)
{
    mobj_t *mo = player->mo;
    mo->flags |= MF_NOGRAVITY;
    if (!FreecamSteers())
    {
        const bool up = frame_hooks.input_game_active(input_jump);
        const bool down = frame_hooks.input_game_active(input_crouch);
        // Vertical acceleration is 1 unit a tic, or 2 when running, up to 8 units a tic either
        // way. Holding both inputs keeps the current speed; holding neither brakes by 1 unit a tic
        // and stops at exactly 0.
        const fixed_t accel = (1 + (Running() ? 1 : 0)) * FRACUNIT;
        if (up && !down)
        {
            mo->momz = static_cast<fixed_t>(std::min<int64_t>(int64_t{mo->momz} + accel, 8 * FRACUNIT));
        }
        else if (down && !up)
        {
            mo->momz = static_cast<fixed_t>(std::max<int64_t>(int64_t{mo->momz} - accel, -8 * FRACUNIT));
        }
        else if (!up && !down)
        {
            if (mo->momz > 0)
            {
                mo->momz = mo->momz > FRACUNIT ? mo->momz - FRACUNIT : 0;
            }
            else if (mo->momz < 0)
            {
                mo->momz = mo->momz < -FRACUNIT ? mo->momz + FRACUNIT : 0;
            }
        }
    }
    if (player->cheats & PLAYER_CHEAT_NOMOMENTUM)
    {
        mo->momz = 0;
    }
}

void Jump(player_t *player)
{
    mobj_t *mo = player->mo;
    // Counts down before the test below, so a jump that sets 20 blocks the next one until the 20th
    // following call.
    if (player->jumptics > 0)
    {
        --player->jumptics;
    }
    fixed_t floor, ceiling;
    Opening(mo, &floor, &ceiling);
    // A jump needs the full standing height, so a crouched or still rising body cannot jump, and
    // an opening strictly taller than the body. The opening is measured in 64 bits because the two
    // heights can lie more than a 32-bit range apart.
    if (frame_hooks.input_game_active(input_jump) && onground && player->jumptics == 0 && mo->height == mo->info->height &&
        static_cast<int64_t>(ceiling) - floor > mo->height)
    {
        // Only the momentum changes here. onground keeps its value for the rest of the tic, so
        // Crouch and the thrust in Move still treat the body as grounded.
        mo->momz = 8 * FRACUNIT;
        player->jumptics = 20;
        if (P_OptionalSoundExists(sfx_pljump))
        {
            p_player_sound(mo, sfx_pljump, SFX_PITCH_FULL, 0);
        }
        if (weaponsquat && !strictmode)
        {
            player->psprites[PSPRITE_WEAPON].dy = 4 * FRACUNIT;
        }
    }
}

// Height and eye drop of the crouch, eased by 3 units a tic on the ground
// and 6 in the air (where the feet tuck up, or sink back when standing).
void Crouch(player_t *player)
{
    mobj_t *mo = player->mo;
    const bool down = frame_hooks.input_game_active(input_crouch);
    // Only a fresh press toggles the crouch; holding the input does nothing more. This depends on
    // crouch_down being updated on every call.
    if (down && !crouch_down)
    {
        mo->intflags ^= MIF_CROUCHING;
    }
    crouch_down = down;

    const fixed_t full = mo->info->height;
    const fixed_t half = full / 2;
    const fixed_t step = (onground ? 3 : 6) * FRACUNIT;
    const bool third_person = chasecam_on || freecam_on;
    // In third person without crouch sprites the body is treated as standing, though the toggle
    // itself is kept.
    const bool crouching = (mo->intflags & MIF_CROUCHING) && (!third_person || have_crouch_sprites);
    if (crouching)
    {
        mo->altsprite = 0;
        if (mo->height > half)
        {
            // The last step is cut to land exactly on half height. A 56-unit body loses 28 units:
            // nine ground steps of 3 and one of 1, or in the air four of 6 and one of 4.
            fixed_t shrink = mo->height - half < step ? mo->height - half : step;
            mo->height -= shrink;
            if (!onground)
            {
                // Raising z by what the height lost keeps the head level while the feet come up.
                mo->z = Add32(mo->z, shrink);
            }
        }
    }
    else if (mo->height < full)
    {
        fixed_t grow = full - mo->height < step ? full - mo->height : step;
        fixed_t sink = 0;
        if (!onground)
        {
            // In the air the body grows downward first, but by no more than the gap to the floor,
            // so the feet do not go through it.
            sink = Sub32(mo->z, mo->floorz) < grow ? Sub32(mo->z, mo->floorz) : grow;
            if (sink < 0)
            {
                sink = 0;
            }
        }
        // Room under the ceiling once the feet have sunk.
        const int64_t room = static_cast<int64_t>(mo->ceilingz) - Sub32(mo->z, sink) - mo->height;
        // Growth stops at the ceiling, and the sink is cut with it so the feet do not drop further
        // than the body grows. With no room the height stays as it is and the next tic tries
        // again.
        if (room < grow)
        {
            grow = room > 0 ? static_cast<fixed_t>(room) : 0;
            if (sink > grow)
            {
                sink = grow;
            }
        }
        mo->z = Sub32(mo->z, sink);
        mo->height += grow;
        if (mo->height >= full)
        {
            mo->altsprite = -1;
        }
    }
    // The eye drops half the standing view height while the body loses half
    // its height.
    if (full > 0 && mo->height < full)
    {
        const int64_t vh = static_cast<int64_t>(ViewHeightUnits()) * FRACUNIT;
        // The product needs 64 bits. For a 56-unit body at 28 units and a view height of 41, the
        // drop is 28 * 41 / 56 = 20.5 units.
        player->crouchoffset = static_cast<fixed_t>((static_cast<int64_t>(full - mo->height) * vh) / full);
    }
    else
    {
        player->crouchoffset = 0;
    }
    if (player->crouchoffset < 0)
    {
        player->crouchoffset = 0;
    }
}

// Turns first, so that this tic's thrust follows the new angle, then finds the ground state that
// the vertical and horizontal steps rely on.
void Move(player_t *player)
{
    mobj_t *mo = player->mo;
    ticcmd_t *cmd = &player->cmd;

    mo->angle += static_cast<angle_t>(static_cast<uint32_t>(static_cast<int32_t>(cmd->angleturn)) << 16);
    ComputeOnGround(player);

    const bool flying = (player->cheats & PLAYER_CHEAT_FLY) != 0;
    if (flying)
    {
        Fly(player);
    }
    // Jump comes before Crouch so that it tests the height left by the previous tic. Flying skips
    // both because Fly reads the same two inputs for up and down.
    if (casual_play && jump_crouch && !flying)
    {
        Jump(player);
        Crouch(player);
    }

    // The ticcmd carries no look-angle change of its own: lookangle keeps
    // what the weapons add to it.

    const bool crouching = (mo->intflags & MIF_CROUCHING) != 0;
    const bool sarn = demo_version >= 200 && demo_version <= COMPLEVEL_SARN;
    // Versions from 200 to COMPLEVEL_SARN enter this block even without a move, so P_GetMoveFactor
    // is still called; the tests on forward and side keep the thrust itself from happening.
    if ((onground || (mo->flags & MF_BOUNCES)) && (sarn || cmd->forwardmove || cmd->sidemove))
    {
        int friction;
        const int movefactor = P_GetMoveFactor(mo, &friction);
        // On ground with more than normal friction the bob shrinks with the thrust. On slippery
        // ground it keeps the normal factor, so the legs' effort shows although the body gains
        // little speed.
        const int bobfactor = friction < ORIG_FRICTION ? movefactor : ORIG_FRICTION_FACTOR;
        int forward = cmd->forwardmove;
        int side = cmd->sidemove;
        if (crouching)
        {
            // Integer division drops the fraction toward 0, so 25 becomes 12 and a move of 1
            // becomes nothing.
            forward /= 2;
            side /= 2;
        }
        if (forward)
        {
            Thrust(mo, mo->angle, Product(forward, movefactor));
            if (demo_version > COMPLEVEL_SARN)
            {
                Bob(player, mo->angle, Product(forward, bobfactor));
            }
        }
        if (side)
        {
            Thrust(mo, mo->angle - ANG90, Product(side, movefactor));
            if (demo_version > COMPLEVEL_SARN)
            {
                Bob(player, mo->angle - ANG90, Product(side, bobfactor));
            }
        }
    }
    else if (!onground && !(mo->flags & MF_BOUNCES) && casual_play && jump_crouch)
    {
        if (cmd->forwardmove)
        {
            // Air control passes the raw command as a fixed-point amount without a move factor: 50
            // adds only 50/65536 of a unit.
            Thrust(mo, mo->angle, cmd->forwardmove);
        }
        if (cmd->sidemove)
        {
            Thrust(mo, mo->angle - ANG90, cmd->sidemove);
        }
    }

    if ((cmd->forwardmove || cmd->sidemove) && mo->state == &states[S_PLAY])
    {
        P_SetMobjState(mo, S_PLAY_RUN1);
    }

    // While recentring runs, the command's pitch is ignored so that it cannot fight the halving in
    // P_PlayerThink.
    if (!menuactive && !demoplayback && !player->centering)
    {
        player->pitch = ClampLookPitch(static_cast<int64_t>(SignedLookAngle(player->pitch)) +
                                   static_cast<int64_t>(cmd->pitch) * 65536);
        player->slope = P_PitchSlope(player->pitch);
    }
}

// The eye of a player on the ground at height eye: lowered by a crouch (not
// below the floor), and below the ceiling.
fixed_t PlacedEye(const player_t *player, fixed_t eye)
{
    const mobj_t *mo = player->mo;
    if (player->crouchoffset)
    {
        fixed_t lowered = Sub32(eye, player->crouchoffset);
        if (lowered < Add32(mo->floorz, FRACUNIT))
        {
            lowered = Add32(mo->floorz, FRACUNIT);
        }
        // The floor limit may only lessen the crouch drop. Without this test an eye already under
        // that limit would be lifted by crouching.
        if (lowered < eye)
        {
            eye = lowered;
        }
    }
    // Applied last, so in a very low space the ceiling wins over the floor limit.
    const fixed_t ceiling = Sub32(mo->ceilingz, 4 * FRACUNIT);
    return eye > ceiling ? ceiling : eye;
}

} // namespace

const uint32_t crouching_flag = MIF_CROUCHING;

fixed_t P_PitchSlope(angle_t pitch)
{
    // The tangent table has no entry that is exactly 0, so a level view needs its own case.
    if (pitch == 0)
    {
        return 0;
    }
    // The table runs from steep negative to steep positive, and a level pitch falls in its middle.
    // A pitch of 45 degrees gives index 1024, whose tangent is about -1, so the slope is about +1.
    return -finetangent[((ANG90 - pitch) >> ANGLETOFINESHIFT) & (FINEANGLES / 2 - 1)];
}

void P_CalcHeight(player_t *player)
{
    mobj_t *mo = player->mo;
    const fixed_t vh = ViewHeightUnits() * FRACUNIT;

    // Bob amplitude from the movement effort.
    fixed_t bob = 0;
    if (demo_version > COMPLEVEL_SARN)
    {
        if (player_bobbing)
        {
            // The squares are added unsigned so that an overflow wraps in a defined way, then
            // shifted as a signed number. A momentum of 8 units gives 64 / 4 = 16, exactly MAXBOB.
            bob = static_cast<int32_t>(static_cast<uint32_t>(FixedMul(player->momx, player->momx)) +
                                       static_cast<uint32_t>(FixedMul(player->momy, player->momy))) >> 2;
        }
    }
    else if (demo_version < 200 || player_bobbing)
    {
        bob = static_cast<int32_t>(static_cast<uint32_t>(FixedMul(mo->momx, mo->momx)) +
                                   static_cast<uint32_t>(FixedMul(mo->momy, mo->momy))) >> 2;
    }
    const fixed_t maxbob = (demo_version == COMPLEVEL_SARN || demo_version == COMPLEVEL_TVQ) && mo->friction > ORIG_FRICTION
                               ? MAXBOB_ICE
                               : MAXBOB;
    if (bob > maxbob)
    {
        bob = maxbob;
    }
    player->bob = bob;

    // Heights sum as 32-bit numbers that wrap: an eye above a floor at the
    // top of the world comes out at its bottom, as it always has.
    const fixed_t ceiling = Sub32(mo->ceilingz, 4 * FRACUNIT);
    // Off the ground the eye sits at full view height without sway. player->bob has already been
    // stored, so it stays current in the air as well.
    if (!onground || (player->cheats & PLAYER_CHEAT_NOMOMENTUM))
    {
        player->viewz = Sub32(Add32(mo->z, vh), player->crouchoffset);
        if (player->viewz > ceiling)
        {
            player->viewz = ceiling;
        }
        return;
    }

    // The phase comes from leveltime alone, so a replay sways alike. At 409 of 8192 fine angles a
    // tic, one swing takes about 20 tics.
    const unsigned angle = (409u * static_cast<uint32_t>(leveltime)) & FINEMASK;
    // A setting of 100 gives half the bob, so the eye moves at most 8 units up or down with
    // MAXBOB.
    const fixed_t amplitude = static_cast<fixed_t>(static_cast<int64_t>(player->bob) * view_bobbing_pct / 200);
    const fixed_t bobofs = FixedMul(finesine[angle], amplitude);

    if (player->playerstate == PLAYER_LIVE)
    {
        player->viewheight = Add32(player->viewheight, player->deltaviewheight);
        if (breathing && !strictmode)
        {
            breathing_val += breathing_dir;
            // Steps of 32 reach 1408 after 44 tics, then turn back. The offset is added to the
            // view height every tic, so one half swing sums to 32 * 44 * 44 = 61952, just under
            // one unit.
            if (breathing_val >= 1408)
            {
                breathing_dir = -32;
            }
            else if (breathing_val <= -1408)
            {
                breathing_dir = 32;
            }
            player->viewheight = Add32(player->viewheight, breathing_val);
        }
        if (player->viewheight > vh)
        {
            player->viewheight = vh;
            player->deltaviewheight = 0;
        }
        else if (player->viewheight < vh / 2)
        {
            player->viewheight = vh / 2;
            // Below half height the eye is held there and given an upward speed of at least a
            // quarter unit a tic, so it starts back up.
            player->deltaviewheight = Add32(FRACUNIT / 4, player->deltaviewheight > 0 ? player->deltaviewheight : 1);
        }
        else if (player->deltaviewheight)
        {
            player->deltaviewheight = Add32(player->deltaviewheight, FRACUNIT / 4);
            if (!player->deltaviewheight)
            {
                // Zero means that no recovery is under way, so a speed that passes through 0 is
                // nudged to 1. Otherwise the eye would stay low.
                player->deltaviewheight = 1;
            }
        }
    }

    player->viewz = PlacedEye(player, Add32(Add32(mo->z, player->viewheight), bobofs));
}

// The same placement as in P_CalcHeight, but without the walking sway and without changing the
// player.
fixed_t P_RestingViewZ(const player_t *player)
{
    return PlacedEye(player, Add32(player->mo->z, player->viewheight));
}

void P_PlayerThink(player_t *player)
{
    mobj_t *mo = player->mo;
    if (mo == nullptr)
    {
        return;
    }
    ticcmd_t *cmd = &player->cmd;

    // Values the drawing interpolates from.
    mo->interp = 1;
    // Copied before anything below moves or turns the body; taken later, the old and new values
    // would match and the motion would be drawn in jumps.
    mo->oldx = mo->x;
    mo->oldy = mo->y;
    mo->oldz = mo->z;
    mo->oldangle = mo->angle;
    player->oldviewz = player->viewz;
    player->oldpitch = player->pitch;
    player->oldrecoilpitch = player->recoilpitch;
    player->oldflinch = player->flinch;
    player->oldlookangle = player->lookangle;

    if (player->cheats & PLAYER_CHEAT_NOCLIP)
    {
        mo->flags |= MF_NOCLIP;
    }
    else
    {
        mo->flags &= ~MF_NOCLIP;
    }

    // The chainsaw's lunge.
    if (mo->flags & MF_JUSTATTACKED)
    {
        // Overwrites the command before Move reads it, for a single tic because the flag is
        // cleared at once.
        cmd->forwardmove = 100;
        cmd->sidemove = 0;
        cmd->angleturn = 0;
        mo->flags &= ~MF_JUSTATTACKED;
    }

    if (FreelookOff())
    {
        player->centering = 0;
    }
    else if (player->centering)
    {
        const int32_t pitch = SignedLookAngle(player->pitch);
        if (pitch == 0)
        {
            player->centering = 0;
        }
        else
        {
            const int32_t halved = pitch / 2;
            // The pitch halves each tic and snaps to 0 within one degree: 16 degrees goes to 8, 4,
            // 2, then 0. The next tic finds 0 and ends the recentring.
            player->pitch = std::abs(static_cast<int64_t>(halved)) <= ANG1 ? 0 : static_cast<angle_t>(halved);
        }
    }
    player->slope = P_PitchSlope(player->pitch);
    player->recoilpitch = TowardZero(player->recoilpitch, ANG1);
    player->flinch = TowardZero(player->flinch, ANG1);

    if (player->playerstate == PLAYER_DEAD)
    {
        P_DeathThink(player);
        return;
    }

    if (FreelookOff())
    {
        P_VerticalLockon(player);
    }

    if (casual_play)
    {
        P_SlowMotionInput();
    }

    // While this counts down, Move is skipped entirely: no turning, thrust or pitch change, and
    // onground keeps its earlier value for P_CalcHeight.
    if (mo->reactiontime > 0)
    {
        --mo->reactiontime;
    }
    else
    {
        Move(player);
    }

    // Runs after Move so that the eye follows this tic's height, crouch and ground state.
    P_CalcHeight(player);

    P_PlayerSectorEffects(player);
    P_PlayerButtons(player);
    P_PlayerCounters(player);
}

bool P_OptionalSoundExists(int sfx)
{
    const int row = sfx - SFX_OPTIONAL_FIRST;
    // The range test comes first because sfx may be any sound number; one outside the 24 optional
    // rows would index past the table.
    return row >= 0 && row < 24 && optional_sounds[row] >= 0;
}

void (*p_player_sound)(mobj_t *origin, int sfx, int pitch_mode, int rumble) = [](mobj_t *origin, int sfx, int pitch_mode,
                                                                                  int rumble) {
    StartSoundEx(origin, sfx, pitch_mode, rumble);
};

// The players' texts (the chat prefixes, replaceable by patches).
const char *strings_players[MAXPLAYERS] = {"Green: ", "Indigo: ", "Brown: ", "Red: "};

// Player settings: damaging floors and the palette flashes.
int disable_nuke;
int palette_changes;
