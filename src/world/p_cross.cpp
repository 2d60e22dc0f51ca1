// Walk-over and gun triggers of the level's lines.  The movement code calls
// P_CrossSpecialLine when a thing changes sides of a special line, the
// hitscan code P_ShootSpecialLine when a shot hits one.  This file decides
// who may fire a line at each compatibility level, picks the mover of a
// classic or generalised special, clears once-only lines, and ends the
// level on exit lines.
#include "world/p_spec.h"

#include "actors/p_player.h"
#include "actors/p_ticcost.h"
#include "core/d_mode.h"
#include "state/d_gameopts.h"
#include "state/d_state.h"
#include "core/d_event.h"
#include "state/g_optbind.h"
#include "world/p_genlin.h"
#include "world/p_hitscan.h"
#include "world/p_lights.h"
#include "saves/p_saveg.h"

namespace
{

// Turns a crossed or shot line into an action. Both entry points read the special as an unsigned
// 16-bit number, count it and, from level 200, hand numbers from GEN_CRUSHER up to a picker that
// returns the mover to call, or nullptr if this thing may not fire it. Other numbers must pass the
// tests of who fires them and P_CheckTag before a switch runs them. What the action returns often
// decides whether a once-only line is cleared or a switch flips. Exits only set gameaction and
// secretexit.
unsigned SpecialOf(const line_t *line)
{
    return static_cast<uint16_t>(line->special);
}

void ClearSpecial(line_t *line)
{
    // P_DirtyLine comes before the write and only for a line not yet marked, the same order
    // P_FlipSwitchSide keeps for sides. Clear specials through here rather than directly.
    if (!line->dirty)
    {
        P_DirtyLine(line);
    }
    line->special = 0;
}

// Missiles cross lines without firing them.
bool IsMissileType(int type)
{
    // Plain type numbers with both ends of the range included, so they must stay in step with the
    // numbering of thing types.
    return type == 16 || (type >= 31 && type <= 35) || type == 140 || type == 141;
}

// Teleporters a non-player may fire by walking, per level.
bool MonsterMayCross(unsigned special)
{
    // The list holds more than teleporters: 4 runs a door, and 10 and 88 run a plat. The numbers
    // from 207 up are refused below level 200.
    switch (special)
    {
    case 4:
    case 10:
    case 39:
    case 88:
    case 97:
    case 125:
    case 126:
        return true;
    case 207:
    case 208:
    case 243:
    case 244:
        return demo_version >= 200;
    default:
        return demo_version >= 200 && special >= 262 && special <= 269;
    }
}

// Teleporters a boss action may not fire.
bool BossMayNotCross(unsigned special)
{
    // The same numbers as in MonsterMayCross without 4, 10 and 88, so a boss action may still work
    // that door and those plats. Whatever is not listed is allowed.
    switch (special)
    {
    case 39:
    case 97:
    case 125:
    case 126:
        return true;
    case 207:
    case 208:
    case 243:
    case 244:
        return demo_version >= 200;
    default:
        return demo_version >= 200 && special >= 262 && special <= 269;
    }
}

// The health rule of the exits: a dead player exits only with the zombie
// switch on.
bool DeadPlayerBlocked(const mobj_t *thing, bool bossaction)
{
    // A null thing is not blocked, nor is a boss action, even when its thing is a dead player.
    return thing && thing->player && !bossaction && thing->player->health <= 0 && !comp[comp_zombie];
}

void SetExit(bool secret)
{
    if (secret)
    {
        // The condition covers both tests: in commercial mode without hasgrellevels a secret exit
        // is stored as 0 and acts as a normal one.
        secretexit = gamemode != GAMEMODE_COMMERCIAL || hasgrellevels ? 1 : 0;
    }
    else
    {
        secretexit = 0;
    }
    // Only a request is stored here; the caller runs on to its end.
    gameaction = GAMEACTION_COMPLETED;
}

// The colour map stored on the line's first side for the side given.
void ChangeTint(line_t *line, int side)
{
    // A line without a valid first side has no colour map to give, and the index would fall
    // outside sides.
    if (line->sidenum[0] < 0 || line->sidenum[0] >= numsides)
    {
        return;
    }
    const side_t *sd = &sides[line->sidenum[0]];
    // Side 0 takes the map kept in special_top, and any other side the one in special_bottom.
    const int tint = side == 0 ? sd->special_top : sd->special_bottom;
    for (int s = P_FindSectorFromLineTag(line, -1); s >= 0; s = P_FindSectorFromLineTag(line, s))
    {
        sectors[s].tint = tint;
    }
}

using gen_mover_t = bool (*)(line_t *);

// Generalised floors, ceilings and doors follow one rule whether walked
// over or shot: a player (or a boss action) may fire any of them; another
// thing only floors and ceilings that allow monsters and change no
// texture or special, and doors that allow monsters and are not secret.
// Every one needs a tag.
gen_mover_t FloorCeilingOrDoorMover(const line_t *line, unsigned special, bool trusted)
{
    // Callers pass numbers from GEN_DOOR up. The ranges are tested from the top down, so each test
    // needs only its lower bound.
    if (special >= GEN_CEILING)
    {
        // The model bit doubles as the permission for monsters, but only when the change bits are
        // clear, hence the two tests together. The same masks serve floors and ceilings.
        if (!trusted && (!(special & GEN_FLOOR_MODEL) || (special & GEN_FLOOR_CHANGE_MASK)))
        {
            return nullptr;
        }
        if (!line->tag)
        {
            return nullptr;
        }
        return special >= GEN_FLOOR ? EV_DoGenFloor : EV_DoGenCeiling;
    }
    // The secret flag matters for doors only; floors and ceilings above do not look at it.
    if (!trusted && (!(special & GEN_DOOR_MONSTER) || (line->flags & ML_SECRET)))
    {
        return nullptr;
    }
    return line->tag ? EV_DoGenDoor : nullptr;
}

// The mover of a generalised walk-over special when this thing may fire
// it; nullptr when it may not or the trigger is not a walk-over one.
// Crushers below level 221 are left to the classic table.
gen_mover_t CrossGenMover(line_t *line, unsigned special, mobj_t *thing, bool bossaction, bool *handled)
{
    // The trigger kind sits in the low bits: 0 is walk once and 1 is walk repeatedly. The caller
    // uses it again to decide whether to clear the line.
    const unsigned trigger = special & GEN_TRIGGER_MASK;
    const bool player_or_boss = thing->player || bossaction;
    *handled = true;
    if (special < GEN_STAIRS && demo_version <= 220)
    {
        *handled = false;
        return nullptr;
    }
    // Still counts as handled, so a generalised line of another trigger kind ends here and does
    // not reach the classic switch.
    if (trigger > 1)
    {
        return nullptr;
    }
    if (special >= GEN_DOOR)
    {
        return FloorCeilingOrDoorMover(line, special, player_or_boss);
    }
    if (special >= GEN_LOCKED_DOOR)
    {
        // Only a player acting for himself can open a locked door. The key test stands last
        // because it needs a player that is not null. No tag is asked for here, while
        // ShootGenMover does ask.
        if (!thing->player || bossaction || !P_CanUnlockGenDoor(static_cast<int>(special), thing->player))
        {
            return nullptr;
        }
        return EV_DoGenLockedDoor;
    }
    // Lifts, stairs and crushers share this one permission bit.
    if (!player_or_boss && !(special & GEN_LIFT_MONSTER))
    {
        return nullptr;
    }
    // Comes before the lift test, so a walked lift needs a tag although a shot one does not.
    if (!line->tag)
    {
        return nullptr;
    }
    if (special >= GEN_LIFT)
    {
        return EV_DoGenLift;
    }
    return special >= GEN_STAIRS ? EV_DoGenStairs : EV_DoGenCrusher;
}

// The mover of a generalised gun special when this shooter may fire it.
gen_mover_t ShootGenMover(line_t *line, unsigned special, const mobj_t *thing)
{
    // 4 is shoot once and 5 is shoot repeatedly. There is no level test for crushers here: shot
    // ones work from level 200, walked ones from 221.
    const unsigned trigger = special & GEN_TRIGGER_MASK;
    // The shooter may be null and then counts as a non-player, so thing is not read further.
    const bool player = thing && thing->player;
    if (trigger != 4 && trigger != 5)
    {
        return nullptr;
    }
    if (special >= GEN_DOOR)
    {
        return FloorCeilingOrDoorMover(line, special, player);
    }
    if (special >= GEN_LOCKED_DOOR)
    {
        // Reading thing->player here relies on the player test at the front of the chain. The key
        // is asked for before the tag, so P_CanUnlockGenDoor also runs for a line with tag 0.
        if (!player || (special & 6) != 4 || !P_CanUnlockGenDoor(static_cast<int>(special), thing->player) ||
            !line->tag)
        {
            return nullptr;
        }
        return EV_DoGenLockedDoor;
    }
    if (!player && !(special & GEN_LIFT_MONSTER))
    {
        return nullptr;
    }
    if (special >= GEN_LIFT)
    {
        return EV_DoGenLift;   // a lift runs on tag 0 too
    }
    if (!line->tag)
    {
        return nullptr;
    }
    return special >= GEN_STAIRS ? EV_DoGenStairs : EV_DoGenCrusher;
}

} // namespace

// Tells whether a line may act with the tag it has. Tag 0 would match each sector that was given
// no tag, so a special that walks tags is refused: special 2 with tag 0 gives 0 and opens nothing.
// The numbers listed pass without a tag, such as the exit 52. With comp_zerotags on, every line
// passes. A new special that needs no tag must be added here, or tag 0 will silence it.
int P_CheckTag(line_t *line)
{
    if (comp[comp_zerotags] || line->tag)
    {
        return 1;
    }
    const unsigned special = SpecialOf(line);
    switch (special)
    {
    case 1: case 11: case 12: case 13: case 17: case 26: case 27: case 28: case 31: case 32: case 33:
    case 34: case 35: case 39: case 48: case 51: case 52: case 79: case 80: case 81: case 85: case 97:
    case 104: case 117: case 118: case 124: case 125: case 126: case 138: case 139: case 156: case 157:
    case 197: case 198: case 207: case 208: case 209: case 210: case 2082: case 2083:
        return 1;
    default:
        break;
    }
    // Both ends of each range count. The tint specials 2076, 2077, 2080 and 2081 lie between the
    // ranges and so need a tag.
    if ((special >= 169 && special <= 174) || (special >= 192 && special <= 195) ||
        (special >= 2057 && special <= 2074) || (special >= 2087 && special <= 2098))
    {
        return 1;
    }
    return 0;
}

// The tests run in a fixed order: missiles, generalised numbers, who may fire, tag, level, and
// last the two switches. The generalised numbers leave before P_CheckTag, since their pickers do
// their own tag tests.
void P_CrossSpecialLine(line_t *line, int side, mobj_t *thing, bool bossaction)
{
    if (!line || !thing)
    {
        return;
    }
    const unsigned special = SpecialOf(line);
    // Counted before the tests below, so a line that refuses the thing counts too.
    if (special)
    {
        P_TicCount(P_COUNT_SPECIALS);
    }
    // The special's walks (of its tags, a stair's restarts, a teleport's
    // search) count one, with those of the action it runs in.
    const tic_counted_once_t one_walk;
    // A player or a boss action is let through whatever its type number is.
    if (!thing->player && !bossaction && IsMissileType(thing->type))
    {
        return;
    }

    if (demo_version >= 200 && special >= GEN_CRUSHER)
    {
        // Stays false only for crushers at levels 200 to 220, which go on to the tests for classic
        // specials.
        bool handled = false;
        gen_mover_t mover = CrossGenMover(line, special, thing, bossaction, &handled);
        if (handled)
        {
            if (mover)
            {
                const bool started = mover(line);
                // Cleared only if something started, so a once-only line whose sectors were all
                // busy can be crossed again.
                if ((special & GEN_TRIGGER_MASK) == 0 && started)
                {
                    ClearSpecial(line);
                }
            }
            return;
        }
    }

    // Who may fire a classic special.
    if (thing->player && !bossaction)
    {
        // These act for non-players only. At level 200 and above 262 and 263 are left out and stay
        // open to players.
        const bool monster_only = special == 125 || special == 126 || (demo_version >= 200 && special >= 264 && special <= 269);
        if (monster_only)
        {
            return;
        }
    }
    else if (!bossaction)
    {
        // For other things the rule is reversed: whatever is not on the list is refused.
        if (!MonsterMayCross(special))
        {
            return;
        }
    }
    else if (BossMayNotCross(special))
    {
        return;
    }
    if (!P_CheckTag(line))
    {
        return;
    }

    const bool sarn_rules = demo_version >= 200;
    // Below level 200 numbers above 141 are dropped, apart from 2057 to 2094 without 2069 and
    // 2072. So 142 stops here, while the tint special 2076 goes on.
    if (!sarn_rules && special > 141 && !((special >= 2057 && special <= 2094) && special != 2069 && special != 2072))
    {
        return;
    }
    // A once-only line clears after it fired; below level 200 whatever
    // its action returned.
    auto once = [&](bool result) {
        // From level 200 a line whose action did nothing keeps its special and can be tried again.
        if (!sarn_rules || result)
        {
            ClearSpecial(line);
        }
    };

    // Many actions appear twice, wrapped in once for a single use and bare for repeated use: 2 and
    // 86 both open a door, but only 2 is cleared.
    switch (special)
    {
    case 2: once(EV_DoDoor(line, DOOR_OPEN)); break;
    case 3: once(EV_DoDoor(line, DOOR_CLOSE)); break;
    case 4: once(EV_DoDoor(line, DOOR_NORMAL)); break;
    case 5: once(EV_DoFloor(line, 3)); break;
    case 6: once(EV_DoCeiling(line, 6)); break;
    case 8: once(EV_BuildStairs(line, 0)); break;
    case 10: once(EV_DoPlat(line, 1, 0)); break;
    case 12: once(EV_LightTurnOn(line, 0)); break;
    case 13: once(EV_LightTurnOn(line, 255)); break;
    case 16: once(EV_DoDoor(line, DOOR_CLOSE_WAIT_OPEN)); break;
    case 17: once(EV_StartLightStrobing(line)); break;
    case 19: once(EV_DoFloor(line, 0)); break;
    case 22: once(EV_DoPlat(line, 3, 0)); break;
    case 25: once(EV_DoCeiling(line, 5)); break;
    case 30: once(EV_DoFloor(line, 8)); break;
    case 35: once(EV_LightTurnOn(line, 35)); break;
    case 36: once(EV_DoFloor(line, 2)); break;
    case 37: once(EV_DoFloor(line, 9)); break;
    case 38: once(EV_DoFloor(line, 1)); break;
    case 39: once(EV_Teleport(line, side, thing)); break;
    case 40:
        // Below level 200 the ceiling and the floor are both started and the line is always
        // cleared. From 200 only the ceiling runs, and the line stays if nothing started.
        if (sarn_rules)
        {
            once(EV_DoCeiling(line, 1));
        }
        else
        {
            EV_DoCeiling(line, 1);
            EV_DoFloor(line, 1);
            ClearSpecial(line);
        }
        break;
    case 44: once(EV_DoCeiling(line, 4)); break;
    case 52:
        // Not cleared, since the level is about to end; a dead player who is refused leaves the
        // line as it was.
        if (!DeadPlayerBlocked(thing, bossaction))
        {
            SetExit(false);
        }
        break;
    case 53: once(EV_DoPlat(line, 0, 0)); break;
    case 54:
        // The line is cleared here at every level, whether or not a plat was stopped.
        EV_StopPlat(line);
        ClearSpecial(line);
        break;
    case 56: once(EV_DoFloor(line, 13)); break;
    case 57: once(EV_CeilingCrushStop(line)); break;
    case 58: once(EV_DoFloor(line, 10)); break;
    case 59: once(EV_DoFloor(line, 12)); break;
    case 72: EV_DoCeiling(line, 4); break;
    case 73: EV_DoCeiling(line, 5); break;
    case 74: EV_CeilingCrushStop(line); break;
    case 75: EV_DoDoor(line, DOOR_CLOSE); break;
    case 76: EV_DoDoor(line, DOOR_CLOSE_WAIT_OPEN); break;
    case 77: EV_DoCeiling(line, 6); break;
    case 79: EV_LightTurnOn(line, 35); break;
    case 80: EV_LightTurnOn(line, 0); break;
    case 81: EV_LightTurnOn(line, 255); break;
    case 82: EV_DoFloor(line, 1); break;
    case 83: EV_DoFloor(line, 0); break;
    case 84: EV_DoFloor(line, 9); break;
    case 86: EV_DoDoor(line, DOOR_OPEN); break;
    case 87: EV_DoPlat(line, 0, 0); break;
    case 88: EV_DoPlat(line, 1, 0); break;
    case 89: EV_StopPlat(line); break;
    case 90: EV_DoDoor(line, DOOR_NORMAL); break;
    case 91: EV_DoFloor(line, 3); break;
    case 92: EV_DoFloor(line, 10); break;
    case 93: EV_DoFloor(line, 12); break;
    case 94: EV_DoFloor(line, 13); break;
    case 95: EV_DoPlat(line, 3, 0); break;
    case 96: EV_DoFloor(line, 8); break;
    case 97: EV_Teleport(line, side, thing); break;
    case 98: EV_DoFloor(line, 2); break;
    case 100: once(EV_BuildStairs(line, 1)); break;
    case 104: once(EV_TurnTagLightsOff(line)); break;
    case 105: EV_DoDoor(line, DOOR_BLAZE_RAISE); break;
    case 106: EV_DoDoor(line, DOOR_BLAZE_OPEN); break;
    case 107: EV_DoDoor(line, DOOR_BLAZE_CLOSE); break;
    case 108: once(EV_DoDoor(line, DOOR_BLAZE_RAISE)); break;
    case 109: once(EV_DoDoor(line, DOOR_BLAZE_OPEN)); break;
    case 110: once(EV_DoDoor(line, DOOR_BLAZE_CLOSE)); break;
    case 119: once(EV_DoFloor(line, 4)); break;
    case 120: EV_DoPlat(line, 4, 0); break;
    case 121: once(EV_DoPlat(line, 4, 0)); break;
    case 124:
        if (!DeadPlayerBlocked(thing, bossaction))
        {
            SetExit(true);
        }
        break;
    case 125:
        if (!thing->player)
        {
            once(EV_Teleport(line, side, thing));
        }
        break;
    case 126:
        if (!thing->player)
        {
            EV_Teleport(line, side, thing);
        }
        break;
    case 128: EV_DoFloor(line, 4); break;
    case 129: EV_DoFloor(line, 14); break;
    case 130: once(EV_DoFloor(line, 14)); break;
    case 141: once(EV_DoCeiling(line, 7)); break;
    case 2057: case 2058: case 2063: case 2064: case 2087: case 2088: case 2093: case 2094:
        // Not wrapped in once, because EV_ChangeMusic reads the special and clears its own
        // once-only kinds.
        EV_ChangeMusic(line, side);
        break;
    case 2069:
    case 2072:
        // Up to level 223 these two numbers do nothing. 2072 is the secret exit of the pair.
        if (demo_version > 223)
        {
            reset_inventory = 1;
            if (!DeadPlayerBlocked(thing, bossaction))
            {
                SetExit(special == 2072);
            }
        }
        break;
    case 2076:
        // ChangeTint reads the tag and the first side but not the special, so the line can be
        // cleared first.
        ClearSpecial(line);
        ChangeTint(line, side);
        break;
    case 2077: ChangeTint(line, side); break;
    default:
        break;
    }

    // Specials of level 200 and above do nothing below it.
    if (!sarn_rules)
    {
        return;
    }
    // A number handled by the first switch arrives here as well, since special is a copy that
    // clearing the line does not change. No number may therefore have a case in both switches, or
    // it would act twice.
    switch (special)
    {
    case 142: once(EV_DoFloor(line, 16)); break;
    // The last argument tells this plat type's two variants apart: 24 for specials 143 and 148, 32
    // for 144 and 149.
    case 143: once(EV_DoPlat(line, 2, 24)); break;
    case 144: once(EV_DoPlat(line, 2, 32)); break;
    case 145: once(EV_DoCeiling(line, 0)); break;
    case 146: once(EV_DoDonut(line)); break;
    case 147: EV_DoFloor(line, 16); break;
    case 148: EV_DoPlat(line, 2, 24); break;
    case 149: EV_DoPlat(line, 2, 32); break;
    case 150: EV_DoCeiling(line, 7); break;
    case 151:
        // The repeatable form runs both movers, unlike special 40, which from level 200 runs the
        // ceiling only.
        EV_DoCeiling(line, 1);
        EV_DoFloor(line, 1);
        break;
    case 152: EV_DoCeiling(line, 0); break;
    case 153: once(EV_DoChange(line, 0)); break;
    case 154: EV_DoChange(line, 0); break;
    case 155: EV_DoDonut(line); break;
    case 156: EV_StartLightStrobing(line); break;
    case 157: EV_TurnTagLightsOff(line); break;
    case 199: once(EV_DoCeiling(line, 2)); break;
    case 200: once(EV_DoCeiling(line, 3)); break;
    case 201: EV_DoCeiling(line, 2); break;
    case 202: EV_DoCeiling(line, 3); break;
    case 207: once(EV_SilentTeleport(line, side, thing)); break;
    case 208: EV_SilentTeleport(line, side, thing); break;
    case 212: EV_DoPlat(line, 7, 0); break;
    case 219: once(EV_DoFloor(line, 5)); break;
    case 220: EV_DoFloor(line, 5); break;
    case 227: once(EV_DoElevator(line, 0)); break;
    case 228: EV_DoElevator(line, 0); break;
    case 231: once(EV_DoElevator(line, 1)); break;
    case 232: EV_DoElevator(line, 1); break;
    case 235: once(EV_DoElevator(line, 2)); break;
    case 236: EV_DoElevator(line, 2); break;
    case 239: once(EV_DoChange(line, 1)); break;
    case 240: EV_DoChange(line, 1); break;
    case 243: once(EV_SilentLineTeleport(line, side, thing, false)); break;
    case 244: EV_SilentLineTeleport(line, side, thing, false); break;
    case 256: EV_BuildStairs(line, 0); break;
    case 257: EV_BuildStairs(line, 1); break;
    case 262: once(EV_SilentLineTeleport(line, side, thing, true)); break;
    case 263: EV_SilentLineTeleport(line, side, thing, true); break;
    case 264:
        // In 264 to 269 the even numbers are once-only and the odd ones repeat. An even one is
        // cleared only when the teleport reports success, so a failed try leaves it ready for the
        // next thing.
        if (!thing->player)
        {
            once(EV_SilentLineTeleport(line, side, thing, true));
        }
        break;
    case 265:
        if (!thing->player)
        {
            EV_SilentLineTeleport(line, side, thing, true);
        }
        break;
    case 266:
        if (!thing->player)
        {
            once(EV_SilentLineTeleport(line, side, thing, false));
        }
        break;
    case 267:
        if (!thing->player)
        {
            EV_SilentLineTeleport(line, side, thing, false);
        }
        break;
    case 268:
        if (!thing->player)
        {
            once(EV_SilentTeleport(line, side, thing));
        }
        break;
    case 269:
        if (!thing->player)
        {
            EV_SilentTeleport(line, side, thing);
        }
        break;
    default:
        break;
    }
}

// The shooter may be null and is then treated as a non-player. Flipping the switch takes the place
// of the once helper: P_ChangeSwitchTexture gets 0 for a line used once and 1 for one that can be
// shot again.
void P_ShootSpecialLine(struct mobj_s *thing, line_t *line, int side)
{
    if (!line)
    {
        return;
    }
    const unsigned special = SpecialOf(line);
    if (special)
    {
        P_TicCount(P_COUNT_SPECIALS);
    }
    // The special's walks (of its tags, a stair's restarts, a teleport's
    // search) count one, with those of the action it runs in.
    const tic_counted_once_t one_walk;
    const bool player = thing && thing->player;

    if (demo_version >= 200 && special >= GEN_CRUSHER)
    {
        gen_mover_t mover = ShootGenMover(line, special, thing);
        // The switch flips only if the mover started something, so a shot at a line with busy
        // sectors changes nothing and can be repeated.
        if (mover && mover(line))
        {
            P_ChangeSwitchTexture(line, (special & GEN_TRIGGER_MASK) == 5 ? 1 : 0);
        }
        // Generalised numbers always end here, where P_CrossSpecialLine can still pass some on to
        // the classic tests.
        return;
    }

    if (!player)
    {
        // Special 46 is the only classic one a non-player can shoot. The switch flips even if no
        // door started, as it does for a player.
        if (special == 46 && P_CheckTag(line))
        {
            EV_DoDoor(line, DOOR_OPEN);
            P_ChangeSwitchTexture(line, 1);
        }
        return;
    }
    if (!P_CheckTag(line))
    {
        return;
    }
    const bool sarn_rules = demo_version >= 200;
    // Exits by gunfire: the dead stay unless the zombie switch is on; the
    // switch flips before the level ends.
    auto gun_exit = [&](bool secret) {
        // Tested before the switch is touched, so a refused dead player leaves the line unused.
        if (DeadPlayerBlocked(thing, false))
        {
            return;
        }
        P_ChangeSwitchTexture(line, 0);
        SetExit(secret);
    };
    switch (special)
    {
    case 24:
        // The floor is tried first at every level. Below 200 the switch then flips even if nothing
        // moved; from 200 only a started floor flips it. Special 47 follows the same rule with its
        // plat.
        if (EV_DoFloor(line, 3) || !sarn_rules)
        {
            P_ChangeSwitchTexture(line, 0);
        }
        break;
    case 46:
        EV_DoDoor(line, DOOR_OPEN);
        P_ChangeSwitchTexture(line, 1);
        break;
    case 47:
        if (EV_DoPlat(line, 3, 0) || !sarn_rules)
        {
            P_ChangeSwitchTexture(line, 0);
        }
        break;
    case 197:
    case 198:
        // Below level 200 the gun exits do nothing and their switch stays as it is.
        if (sarn_rules)
        {
            gun_exit(special == 198);
        }
        break;
    // The music line reads the special (and clears its own once-only
    // kinds), so it goes before the switch clears it.
    case 2061: case 2067: case 2091: case 2097:
        EV_ChangeMusic(line, side);
        P_ChangeSwitchTexture(line, 0);
        break;
    case 2062: case 2068: case 2092: case 2098:
        EV_ChangeMusic(line, side);
        P_ChangeSwitchTexture(line, 1);
        break;
    case 2071:
    case 2074:
        // Follows the same level rule as the walked exits 2069 and 2072; 2074 is the secret one.
        if (demo_version > 223)
        {
            reset_inventory = 1;
            gun_exit(special == 2074);
        }
        break;
    case 2080:
        // The tint comes from the side's special_top or special_bottom and not from the line's
        // special, so the switch may go first.
        P_ChangeSwitchTexture(line, 0);
        ChangeTint(line, side);
        break;
    case 2081:
        P_ChangeSwitchTexture(line, 1);
        ChangeTint(line, side);
        break;
    default:
        break;
    }
}
