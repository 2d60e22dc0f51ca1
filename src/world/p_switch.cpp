// Use specials: what happens when a player presses use on a line, a
// monster bumps one or a boss action fires one.  This file owns the switch
// flip with its button timers (buttonlist), the manual doors in the sector
// behind the used line, and the key checks of locked doors with their
// messages, sounds and status-bar blinks.  The timers count down in the
// play tic.
#include "world/p_spec.h"

#include <cstring>
#include <strings.h>

#include "actors/p_player.h"
#include "actors/p_ticcost.h"
#include "actors/p_user.h"
#include "audio/s_sound.h"
#include "core/d_mode.h"
#include "core/i_system.h"
#include "state/d_gameopts.h"
#include "state/d_state.h"
#include "core/d_event.h"
#include "state/g_optbind.h"
#include "screens/st_stuff.h"
#include "world/p_genlin.h"
#include "world/p_hitscan.h"
#include "world/p_init.h"
#include "world/p_lights.h"
#include "saves/p_saveg.h"

// A use enters through P_UseSpecialLine, which weighs the user (player, monster or boss action),
// the tag and the demo version, then hands the line's special either to the generalised path or to
// a table of numbered actions. An action runs first and reports whether it started something; for
// most numbers that result decides whether the switch flips. Flipping with use_again at 0 also
// clears the special, so any code that needs the number reads it beforehand. Key checks announce
// their own refusal and return 0, which their callers treat as nothing started. Most sounds made
// here go through the replaceable hook below; the door movers' sounds go through P_MoverSound.
void (*P_SpecialSoundHook)(const void *origin, int sound) = S_StartSound;

namespace
{

// One map unit in 16.16 fixed point. Door heights and speeds below are multiples of it, so 4 units
// are 0x40000.
constexpr fixed_t SWITCH_UNIT = 0x10000;

// Indexes into player->cards. P_CanUnlockGenDoor also walks the same six slots by plain number
// when any key or all six are asked for, so the numbering must stay 0 to 5.
enum
{
    BLUE_CARD = 0,
    YELLOW_CARD = 1,
    RED_CARD = 2,
    BLUE_SKULL = 3,
    YELLOW_SKULL = 4,
    RED_SKULL = 5,
};

// The cast to 16 bits without sign keeps high specials positive: a stored -1 would read as 65535.
// The range tests against the GEN_ limits depend on that.
unsigned SwitchSpecialOf(const line_t *line)
{
    return static_cast<uint16_t>(line->special);
}

void ClearSwitchSpecial(line_t *line)
{
    // P_DirtyLine has to run before the write below, while the line still holds its old special. A
    // line already marked dirty skips the call.
    if (!line->dirty)
    {
        P_DirtyLine(line);
    }
    line->special = 0;
}

// The optional "locked" sound when its data exists, else 0.
int OptionalLockedSound()
{
    // Starts at 1 because 0 is the answer for no such sound, and does not run at all while S_sfx
    // is null.
    for (int i = 1; S_sfx && i < num_sfx; ++i)
    {
        if (S_sfx[i].name && !strcasecmp(S_sfx[i].name, "locked"))
        {
            // The first entry with the name settles it: if its lump is absent the result is 0 and
            // later entries are not tried.
            return I_GetSfxLumpNum(&S_sfx[i]) >= 0 ? i : 0;
        }
    }
    return 0;
}

// Picks the refusal sound by priority. The optional sound wins even in strict mode; after it
// strict mode forces sfx_oof, and only then does comp_keynoway have a say.
int LockedKeySound()
{
    if (const int locked = OptionalLockedSound())
    {
        return locked;
    }
    if (strictmode)
    {
        return sfx_oof;
    }
    return comp_keynoway ? static_cast<int>(sfx_noway) : static_cast<int>(sfx_oof);
}

// A player without the key: message, sound at his thing, key blink.
void RefuseKey(player_t *player, const char *message, int blue, int yellow, int red)
{
    p_player_message(player, MESSAGE_NONE, message);
    P_SpecialSoundHook(player->mo, LockedKeySound());
    // The order is blue, yellow, red. Callers pass 0 for a colour that is not asked for, 1 for a
    // card, 2 for a skull, 3 when all six keys are needed and 4 when either kind of the colour
    // will do.
    ST_SetKeyBlink(player, blue, yellow, red);
}

// True when the player holds the card or the skull of one colour, for locks that do not tell the
// two apart.
bool HasColour(const player_t *player, int card, int skull)
{
    return player->cards[card] || player->cards[skull];
}

bool SetExit(mobj_t *thing, line_t *line, bool bossaction, bool secret)
{
    // A dead player cannot end the level unless comp_zombie allows it. He gets a sound, the switch
    // stays as it was and the line keeps its special. Boss actions skip this test.
    if (thing->player && !bossaction && thing->player->health <= 0 && !comp[comp_zombie])
    {
        P_SpecialSoundHook(thing, sfx_noway);
        return false;
    }
    P_ChangeSwitchTexture(line, 0);
    // A secret exit counts as one outside GAMEMODE_COMMERCIAL, or inside it when hasgrellevels is
    // set. Otherwise the flag becomes 0 and the line acts as a normal exit.
    secretexit = secret ? (gamemode != GAMEMODE_COMMERCIAL || hasgrellevels ? 1 : 0) : 0;
    gameaction = GAMEACTION_COMPLETED;
    return true;
}

// The colour map named by the first side's upper texture on the tagged
// sectors.
void ChangeTint(line_t *line)
{
    // A line without a valid first side has no tint to give, so the tagged sectors keep theirs.
    if (line->sidenum[0] < 0 || line->sidenum[0] >= numsides)
    {
        return;
    }
    const int tint = sides[line->sidenum[0]].special_top;
    for (int s = P_FindSectorFromLineTag(line, -1); s >= 0; s = P_FindSectorFromLineTag(line, s))
    {
        sectors[s].tint = tint;
    }
}

using gen_mover_t = bool (*)(line_t *);

// The generalised use special: who may, tag rule, mover and switch.
int UseGeneralised(mobj_t *thing, line_t *line, unsigned special, bool bossaction)
{
    const unsigned trigger = special & GEN_TRIGGER_MASK;
    // Only four trigger values belong to use: 2 and 6 work once, 3 and 7 repeat. The rest return
    // 0, so the caller learns that this was not a use line.
    if (trigger != 2 && trigger != 3 && trigger != 6 && trigger != 7)
    {
        return 0;
    }
    const bool player_or_boss = thing->player || bossaction;
    gen_mover_t mover = nullptr;
    // The ranges are tested from the highest limit down, each test relying on the ones before it
    // having failed. A new range has to be slotted in by its limit, or a lower test will swallow
    // it.
    if (special >= GEN_CEILING)
    {
        // Monsters need the model bit set and the change bits clear. Floors and ceilings are both
        // tested with the floor masks.
        if (!player_or_boss && (!(special & GEN_FLOOR_MODEL) || (special & GEN_FLOOR_CHANGE_MASK)))
        {
            return 0;
        }
        mover = special >= GEN_FLOOR ? EV_DoGenFloor : EV_DoGenCeiling;
    }
    else if (special >= GEN_DOOR)
    {
        // A monster needs the door's monster bit, and a line flagged ML_SECRET turns it away even
        // then.
        if (!player_or_boss && (!(special & GEN_DOOR_MONSTER) || (line->flags & ML_SECRET)))
        {
            return 0;
        }
        mover = EV_DoGenDoor;
    }
    else if (special >= GEN_LOCKED_DOOR)
    {
        // Locked doors are for players alone, boss actions included in the ban. P_CanUnlockGenDoor
        // comes last in the test because it shows the message and plays the sound, which must not
        // happen for a user already ruled out.
        if (!thing->player || bossaction || !P_CanUnlockGenDoor(static_cast<int>(special), thing->player))
        {
            return 0;
        }
        mover = EV_DoGenLockedDoor;
    }
    else
    {
        if (!player_or_boss && !(special & GEN_LIFT_MONSTER))
        {
            return 0;
        }
        // Lifts, stairs and crushers share the monster bit tested above. The crusher needs no
        // lower limit here, since P_UseSpecialLine sends nothing below GEN_CRUSHER this way.
        mover = special >= GEN_LIFT ? EV_DoGenLift : special >= GEN_STAIRS ? EV_DoGenStairs : EV_DoGenCrusher;
    }
    // Triggers 6 and 7 may go without a tag; for 2 and 3 a zero tag ends the use before any mover
    // runs.
    const bool manual = trigger == 6 || trigger == 7;
    if (!line->tag && !manual)
    {
        return 0;
    }
    // The mover runs while the line still holds its special. Clearing or flipping comes after, and
    // only if something started, so a blocked once-only line can be tried again.
    const bool started = mover(line);
    switch (trigger)
    {
    // A manual once-only line loses its special but has no switch to flip. Trigger 7 falls to the
    // default and leaves the line as it is.
    case 6:
        if (started)
        {
            ClearSwitchSpecial(line);
        }
        break;
    case 2:
        if (started)
        {
            P_ChangeSwitchTexture(line, 0);
        }
        break;
    case 3:
        if (started)
        {
            P_ChangeSwitchTexture(line, 1);
        }
        break;
    default:
        break;
    }
    // Returns 1 even when the mover started nothing: the line was a use line for this user,
    // whatever came of it.
    return 1;
}

} // namespace

// Checks the lock held in a generalised special against the player's keys: 1 lets him through, 0
// means refused. A refusal with a player present has already been shown and heard when this
// returns, so callers add nothing and should call it once per use.
int P_CanUnlockGenDoor(int special, player_t *player)
{
    if (!player)
    {
        return 0;
    }
    const unsigned value = static_cast<uint16_t>(special);
    const int key = static_cast<int>((value & GEN_LOCKED_KEY_MASK) >> GEN_LOCKED_KEY_SHIFT);
    // With this flag set, card and skull of a colour are equal. Key 4, for example, asks for
    // cards[5], the red skull, when the flag is clear, but takes cards[2] or cards[5] when it is
    // set.
    const bool colour = (value & GEN_LOCKED_COLOUR_ONLY) != 0;
    const int *c = player->cards;
    switch (key)
    {
    case 0:
        if (!c[0] && !c[1] && !c[2] && !c[3] && !c[4] && !c[5])
        {
            RefuseKey(player, "Any key will open this door", 4, 4, 4);
            return 0;
        }
        return 1;
    case 1:
        if (colour ? !HasColour(player, RED_CARD, RED_SKULL) : !c[RED_CARD])
        {
            RefuseKey(player, colour ? "You need a red key to open this door" : "You need a red card to open this door",
                      0, 0, colour ? 4 : 1);
            return 0;
        }
        return 1;
    case 2:
        if (colour ? !HasColour(player, BLUE_CARD, BLUE_SKULL) : !c[BLUE_CARD])
        {
            RefuseKey(player,
                      colour ? "You need a blue key to open this door" : "You need a blue card to open this door",
                      colour ? 4 : 1, 0, 0);
            return 0;
        }
        return 1;
    case 3:
        if (colour ? !HasColour(player, YELLOW_CARD, YELLOW_SKULL) : !c[YELLOW_CARD])
        {
            RefuseKey(player,
                      colour ? "You need a yellow key to open this door" : "You need a yellow card to open this door",
                      0, colour ? 4 : 1, 0);
            return 0;
        }
        return 1;
    case 4:
        if (colour ? !HasColour(player, RED_CARD, RED_SKULL) : !c[RED_SKULL])
        {
            RefuseKey(player, colour ? "You need a red key to open this door" : "You need a red skull to open this door",
                      0, 0, colour ? 4 : 2);
            return 0;
        }
        return 1;
    case 5:
        if (colour ? !HasColour(player, BLUE_CARD, BLUE_SKULL) : !c[BLUE_SKULL])
        {
            RefuseKey(player,
                      colour ? "You need a blue key to open this door" : "You need a blue skull to open this door",
                      colour ? 4 : 2, 0, 0);
            return 0;
        }
        return 1;
    case 6:
        if (colour ? !HasColour(player, YELLOW_CARD, YELLOW_SKULL) : !c[YELLOW_SKULL])
        {
            RefuseKey(player,
                      colour ? "You need a yellow key to open this door" : "You need a yellow skull to open this door",
                      0, colour ? 4 : 2, 0);
            return 0;
        }
        return 1;
    default:
        // The remaining key value asks for everything: one key of each of the three colours with
        // the flag set, all six separate keys without it.
        if (colour)
        {
            // One level read the yellow colour as present unless only the
            // skull was missing; it is kept for its recordings.
            const bool yellow = demo_version == 203 ? (c[YELLOW_CARD] || !c[YELLOW_SKULL])
                                                    : HasColour(player, YELLOW_CARD, YELLOW_SKULL);
            if (!HasColour(player, BLUE_CARD, BLUE_SKULL) || !HasColour(player, RED_CARD, RED_SKULL) || !yellow)
            {
                RefuseKey(player, "You need all three keys to open this door", 4, 4, 4);
                return 0;
            }
            return 1;
        }
        if (!c[0] || !c[1] || !c[2] || !c[3] || !c[4] || !c[5])
        {
            RefuseKey(player, "You need all six keys to open this door", 3, 3, 3);
            return 0;
        }
        return 1;
    }
}

// Returns 0 without a player or without the key, so the s1 and sr helpers in P_UseSpecialLine
// leave the switch alone. Otherwise the result is that of EV_DoDoor, and a passed key check alone
// does not flip the switch either.
int EV_DoLockedDoor(line_t *line, player_t *player)
{
    if (!player)
    {
        return 0;
    }
    switch (SwitchSpecialOf(line))
    {
    case 99:
    case 133:
        if (!HasColour(player, BLUE_CARD, BLUE_SKULL))
        {
            RefuseKey(player, "You need a blue key to activate this object", 4, 0, 0);
            return 0;
        }
        break;
    case 134:
    case 135:
        if (!HasColour(player, RED_CARD, RED_SKULL))
        {
            RefuseKey(player, "You need a red key to activate this object", 0, 0, 4);
            return 0;
        }
        break;
    case 136:
    case 137:
        if (!HasColour(player, YELLOW_CARD, YELLOW_SKULL))
        {
            RefuseKey(player, "You need a yellow key to activate this object", 0, 4, 0);
            return 0;
        }
        break;
    default:
        break;
    }
    return EV_DoDoor(line, DOOR_BLAZE_OPEN);
}

// Works the door in the sector behind the line: turns a moving one round, or builds a new door
// thinker. Each path returns 1, refusals included, so the result says the line was handled and not
// that a door moved.
int EV_VerticalDoor(line_t *line, mobj_t *thing)
{
    // Read once at the top, because the once-only kinds clear the line's special further down
    // while the number is still being compared.
    const unsigned special = SwitchSpecialOf(line);
    player_t *player = thing ? thing->player : nullptr;

    switch (special)
    {
    case 26:
    case 32:
        // A user without a player gets no message or sound, just the refusal.
        if (!player)
        {
            return 1;
        }
        if (!HasColour(player, BLUE_CARD, BLUE_SKULL))
        {
            RefuseKey(player, "You need a blue key to open this door", 4, 0, 0);
            return 1;
        }
        break;
    case 27:
    case 34:
        if (!player)
        {
            return 1;
        }
        if (!HasColour(player, YELLOW_CARD, YELLOW_SKULL))
        {
            RefuseKey(player, "You need a yellow key to open this door", 0, 4, 0);
            return 1;
        }
        break;
    case 28:
    case 33:
        if (!player)
        {
            return 1;
        }
        if (!HasColour(player, RED_CARD, RED_SKULL))
        {
            RefuseKey(player, "You need a red key to open this door", 0, 0, 4);
            return 1;
        }
        break;
    default:
        break;
    }

    // The door is the sector on the line's second side. A one-sided line has none, and a player
    // hears sfx_oof for it.
    if (line->sidenum[1] < 0 || line->sidenum[1] >= numsides || !sides[line->sidenum[1]].sector)
    {
        if (player)
        {
            P_SpecialSoundHook(thing, sfx_oof);
        }
        return 1;
    }
    sector_t *sector = sides[line->sidenum[1]].sector;
    thinker_t *mover = sector->ceilingdata;
    // Under demo versions up to 199 a floor mover also counts as the sector's mover when the
    // ceiling is idle, which is how a lift can reach the branch below.
    if (demo_version <= 199 && !mover)
    {
        mover = sector->floordata;
    }

    // Only these five specials act on a mover that is already there. The others go straight on to
    // create a door.
    const bool repeatable = special == 1 || special == 26 || special == 27 || special == 28 || special == 117;
    const bool door_sounds = !strictmode && !comp_manualdoor;
    if (mover && repeatable)
    {
        const bool is_door = mover->function == T_VerticalDoorAdapter;
        // Above demo version 220 a mover that is not a door is left untouched. Older versions go
        // on, so the door fields below may be read or written only where is_door holds.
        if (demo_version > 220 && !is_door)
        {
            return 1;
        }
        auto *door = reinterpret_cast<door_t *>(mover);
        // A closing door turns round and opens again for anyone, monsters included.
        if (is_door && door->direction == -1)
        {
            door->direction = 1;
            if (door_sounds)
            {
                P_MoverSound(sector, special == 117 ? sfx_bdopn : sfx_doropn, 0);
            }
            return 1;
        }
        // Only a player may send an opening or waiting door back down.
        if (!player)
        {
            return 1;
        }
        if (door_sounds)
        {
            P_MoverSound(sector, special == 117 ? sfx_bdcls : sfx_dorcls, 0);
        }
        if (is_door)
        {
            door->direction = -1;
        }
        else if (mover->function == T_PlatRaiseAdapter)
        {
            reinterpret_cast<plat_t *>(mover)->wait = -1;
        }
        else
        {
            I_Printf(PRINT_WARNING, "EV_VerticalDoor: unknown thinker.function in thinker corruption emulation");
        }
        return 1;
    }

    // From here a new door is built. This opening sound does not depend on door_sounds, which
    // covers reversals only.
    P_MoverSound(sector, special == 117 || special == 118 ? sfx_bdopn : sfx_doropn, 0);
    auto *door = static_cast<door_t *>(P_NewThinkerBlock(sizeof(door_t)));
    std::memset(door, 0, sizeof(*door));
    door->thinker.function = T_VerticalDoorAdapter;
    P_AddThinker(&door->thinker);
    // Claims the sector's ceiling, so the next use finds this thinker as the mover and reverses
    // it.
    sector->ceilingdata = &door->thinker;
    door->sector = sector;
    door->direction = 1;
    door->speed = VDOORSPEED;
    door->topwait = VDOORWAIT;
    door->line = P_LevelLine(line);
    // The door stops 4 units short of the lowest ceiling around it: with that ceiling at 128 units
    // (0x800000) the top is 124 (0x7C0000).
    door->topheight = P_LowestSurroundingCeiling(sector) - 4 * SWITCH_UNIT;
    // Strict mode takes the default setting instead of the current one. When it is on, the light
    // tag is 0 and the line's tag is not passed to the door.
    const int doorlight = strictmode ? default_comp[comp_doorlight] : comp[comp_doorlight];
    door->lighttag = doorlight ? 0 : line->tag;
    switch (special)
    {
    // Once-only doors that stay open. The key checks for 32 to 34 are already behind us, so the
    // special can go.
    case 31:
    case 32:
    case 33:
    case 34:
        door->type = DOOR_OPEN;
        ClearSwitchSpecial(line);
        break;
    case 117:
        door->type = DOOR_BLAZE_RAISE;
        door->speed = 8 * SWITCH_UNIT;
        break;
    case 118:
        door->type = DOOR_BLAZE_OPEN;
        door->speed = 8 * SWITCH_UNIT;
        ClearSwitchSpecial(line);
        break;
    // Specials 1, 26, 27 and 28 end here with the default speed, and keep their special for the
    // next use.
    default:
        door->type = DOOR_NORMAL;
        break;
    }
    return 1;
}

// Flips the switch on the line and plays its sound; with use_again at 0 the line is also spent.
// The special is cleared even if P_FlipSwitchSide finds nothing to flip, and in that case no sound
// is heard.
void P_ChangeSwitchTexture(line_t *line, int use_again)
{
    // Must be read before the clearing below, since the choice between exit and normal switch
    // sound depends on it.
    const unsigned special = SwitchSpecialOf(line);
    const bool exit = special == 11 || special == 51 || special == 52 || special == 124 || special == 197 ||
                      special == 198 || (special >= 2069 && special <= 2074);
    const int sound = exit ? sfx_swtchx : sfx_swtchn;
    if (!use_again)
    {
        ClearSwitchSpecial(line);
    }
    if (P_FlipSwitchSide(line, use_again))
    {
        const line_t *level = P_LevelLine(line);
        P_SpecialSoundHook(level ? &level->soundorg : nullptr, sound);
    }
}

// Decides whether this user may work the line, runs the action and flips the switch. Returns 0
// when the line is refused or has no use action, and 1 when it was taken, which for many numbers
// holds even if the action started nothing. Only the front side, side 0, can be used.
int P_UseSpecialLine(struct mobj_s *thing, line_t *line, int side, bool bossaction)
{
    if (side || !thing || !line)
    {
        return 0;
    }
    player_t *player = thing->player;
    const unsigned special = SwitchSpecialOf(line);
    if (special)
    {
        P_TicCount(P_COUNT_SPECIALS);
    }
    // The special's walks (of its tags, a stair's restarts, a teleport's
    // search) count one, with those of the action it runs in.
    const tic_counted_once_t one_walk;

    // Generalised numbers exist from demo version 200 on. They leave here with their own user and
    // tag rules, so the checks below cover the numbered specials only.
    if (demo_version >= 200 && special >= GEN_CRUSHER)
    {
        return UseGeneralised(thing, line, special, bossaction);
    }

    if (!player && !bossaction)
    {
        if (line->flags & ML_SECRET)
        {
            return 0;
        }
        const bool teleport = special == 174 || special == 195 || special == 209 || special == 210;
        // Monsters are limited to special 1, the doors 32 to 34 and, from demo version 200, the
        // four use teleports.
        if (!(special == 1 || (special >= 32 && special <= 34) || (teleport && demo_version >= 200)))
        {
            return 0;
        }
        if (!P_CheckTag(line))
        {
            return 0;
        }
        // For a monster these locked doors count as used but do not open: it returns 1 before
        // EV_VerticalDoor is reached.
        if (special >= 32 && special <= 34)
        {
            return 1;
        }
    }
    else if (bossaction)
    {
        // Boss actions are barred from the listed manual doors, locked doors and teleports,
        // whatever the tag.
        switch (special)
        {
        case 1: case 32: case 33: case 34: case 99: case 117: case 118: case 133: case 134: case 135:
        case 136: case 137: case 174: case 195: case 209: case 210:
            return 0;
        default:
            break;
        }
        if (!P_CheckTag(line))
        {
            return 0;
        }
    }
    else if (!P_CheckTag(line))
    {
        return 0;
    }

    const bool sarn_rules = demo_version >= 200;
    // The result of the two tint switches, which report 0 to a boss action and 1 to anyone else.
    const int nothing = bossaction ? 0 : 1;
    // A number with no use action here is not a use line: the result says
    // so, and a caller that tries the line as a walk-over line next (the
    // line-effect action) gets to.  The player's use trace ignores it.
    constexpr int not_a_use_line = 0;
    // S1 and SR actions flip the switch only when they started something.
    auto s1 = [&](bool started) {
        if (started)
        {
            P_ChangeSwitchTexture(line, 0);
        }
        return 1;
    };
    auto sr = [&](bool started) {
        if (started)
        {
            P_ChangeSwitchTexture(line, 1);
        }
        return 1;
    };
    // Flips without asking for a result, for actions such as lights and music whose outcome is not
    // tested.
    auto s1_always = [&]() {
        P_ChangeSwitchTexture(line, 0);
        return 1;
    };
    auto sr_always = [&]() {
        P_ChangeSwitchTexture(line, 1);
        return 1;
    };

    switch (special)
    {
    case 1: case 26: case 27: case 28: case 31: case 32: case 33: case 34: case 117: case 118:
        // The manual doors flip no switch, and the door code clears the special of its once-only
        // kinds itself.
        return EV_VerticalDoor(line, thing);
    case 7: return s1(EV_BuildStairs(line, 0));
    case 9: return s1(EV_DoDonut(line));
    case 11:
    case 51:
        return SetExit(thing, line, bossaction, special == 51) ? 1 : 0;
    case 14: return s1(EV_DoPlat(line, 2, 32));
    case 15: return s1(EV_DoPlat(line, 2, 24));
    case 18: return s1(EV_DoFloor(line, 4));
    case 20: return s1(EV_DoPlat(line, 3, 0));
    case 21: return s1(EV_DoPlat(line, 1, 0));
    case 23: return s1(EV_DoFloor(line, 1));
    case 29: return s1(EV_DoDoor(line, DOOR_NORMAL));
    case 41: return s1(EV_DoCeiling(line, 0));
    case 42: return sr(EV_DoDoor(line, DOOR_CLOSE));
    case 43: return sr(EV_DoCeiling(line, 0));
    case 45: return sr(EV_DoFloor(line, 0));
    case 49: return s1(EV_DoCeiling(line, 5));
    case 50: return s1(EV_DoDoor(line, DOOR_CLOSE));
    case 55: return s1(EV_DoFloor(line, 13));
    case 60: return sr(EV_DoFloor(line, 1));
    case 61: return sr(EV_DoDoor(line, DOOR_OPEN));
    case 62: return sr(EV_DoPlat(line, 1, 1));
    case 63: return sr(EV_DoDoor(line, DOOR_NORMAL));
    case 64: return sr(EV_DoFloor(line, 3));
    case 65: return sr(EV_DoFloor(line, 13));
    case 66: return sr(EV_DoPlat(line, 2, 24));
    case 67: return sr(EV_DoPlat(line, 2, 32));
    case 68: return sr(EV_DoPlat(line, 3, 0));
    case 69: return sr(EV_DoFloor(line, 4));
    case 70: return sr(EV_DoFloor(line, 2));
    case 71: return s1(EV_DoFloor(line, 2));
    // If the key is refused the helper gets 0 and the switch stays put; the message has already
    // been given.
    case 99: case 134: case 136: return sr(EV_DoLockedDoor(line, player));
    case 133: case 135: case 137: return s1(EV_DoLockedDoor(line, player));
    case 101: return s1(EV_DoFloor(line, 3));
    case 102: return s1(EV_DoFloor(line, 0));
    case 103: return s1(EV_DoDoor(line, DOOR_OPEN));
    case 111: return s1(EV_DoDoor(line, DOOR_BLAZE_RAISE));
    case 112: return s1(EV_DoDoor(line, DOOR_BLAZE_OPEN));
    case 113: return s1(EV_DoDoor(line, DOOR_BLAZE_CLOSE));
    case 114: return sr(EV_DoDoor(line, DOOR_BLAZE_RAISE));
    case 115: return sr(EV_DoDoor(line, DOOR_BLAZE_OPEN));
    case 116: return sr(EV_DoDoor(line, DOOR_BLAZE_CLOSE));
    case 122: return s1(EV_DoPlat(line, 4, 0));
    case 123: return sr(EV_DoPlat(line, 4, 0));
    case 127: return s1(EV_BuildStairs(line, 1));
    case 131: return s1(EV_DoFloor(line, 14));
    case 132: return sr(EV_DoFloor(line, 14));
    case 138:
        EV_LightTurnOn(line, 255);
        return sr_always();
    case 139:
        EV_LightTurnOn(line, 35);
        return sr_always();
    case 140: return s1(EV_DoFloor(line, 16));
    // Music and colour switches: the music line clears its own once-only
    // kinds, so it reads the special before the switch does.
    case 2059: case 2065: case 2089: case 2095:
        EV_ChangeMusic(line, 0);
        return s1_always();
    case 2060: case 2066: case 2090: case 2096:
        EV_ChangeMusic(line, 0);
        return sr_always();
    case 2070:
    case 2073:
        // Up to demo version 223 these two numbers do nothing and report that the line is not a
        // use line.
        if (demo_version > 223)
        {
            reset_inventory = 1;
            return SetExit(thing, line, bossaction, special == 2073) ? 1 : 0;
        }
        return not_a_use_line;
    case 2078:
        // Flipping first clears the special, which does no harm here: ChangeTint works from the
        // side's special_top and the line's tag.
        P_ChangeSwitchTexture(line, 0);
        ChangeTint(line);
        return nothing;
    case 2079:
        P_ChangeSwitchTexture(line, 1);
        ChangeTint(line);
        return nothing;
    default:
        break;
    }

    // The numbers below exist from demo version 200 on. Older demos must stop here, or a line that
    // did nothing when they were recorded would act in playback.
    if (!sarn_rules)
    {
        return not_a_use_line;
    }
    switch (special)
    {
    case 78: return sr(EV_DoChange(line, 1));
    case 158: return s1(EV_DoFloor(line, 8));
    case 159: return s1(EV_DoFloor(line, 9));
    case 160: return s1(EV_DoFloor(line, 12));
    case 161: return s1(EV_DoFloor(line, 10));
    case 162: return s1(EV_DoPlat(line, 0, 0));
    case 163:
        EV_StopPlat(line);
        return s1_always();
    case 164: return s1(EV_DoCeiling(line, 6));
    case 165: return s1(EV_DoCeiling(line, 7));
    case 166:
    case 186:
    {
        // The floor is tried only if no ceiling started, as the || stops at the first success. One
        // success of either kind flips the switch.
        const bool started = EV_DoCeiling(line, 1) || EV_DoFloor(line, 1);
        return special == 166 ? s1(started) : sr(started);
    }
    case 167: return s1(EV_DoCeiling(line, 4));
    case 168: return s1(EV_CeilingCrushStop(line));
    case 169:
        EV_LightTurnOn(line, 0);
        return s1_always();
    case 170:
        EV_LightTurnOn(line, 35);
        return s1_always();
    case 171:
        EV_LightTurnOn(line, 255);
        return s1_always();
    case 172:
        EV_StartLightStrobing(line);
        return s1_always();
    case 173:
        EV_TurnTagLightsOff(line);
        return s1_always();
    // The thing is moved first. With no destination, or with a blocked one, EV_Teleport returns 0
    // and the once-only line keeps its special for another try.
    case 174: return s1(EV_Teleport(line, 0, thing));
    case 175: return s1(EV_DoDoor(line, DOOR_CLOSE_WAIT_OPEN));
    case 176: return sr(EV_DoFloor(line, 8));
    case 177: return sr(EV_DoFloor(line, 9));
    case 178: return sr(EV_DoFloor(line, 16));
    case 179: return sr(EV_DoFloor(line, 12));
    case 180: return sr(EV_DoFloor(line, 10));
    case 181:
        // The result is dropped, so this switch flips even if no platform started, unlike its
        // once-only partner 162.
        EV_DoPlat(line, 0, 0);
        return sr_always();
    case 182:
        EV_StopPlat(line);
        return sr_always();
    case 183: return sr(EV_DoCeiling(line, 6));
    case 184: return sr(EV_DoCeiling(line, 5));
    case 185: return sr(EV_DoCeiling(line, 7));
    case 187: return sr(EV_DoCeiling(line, 4));
    case 188: return sr(EV_CeilingCrushStop(line));
    case 189: return s1(EV_DoChange(line, 0));
    case 190: return sr(EV_DoChange(line, 0));
    case 191: return sr(EV_DoDonut(line));
    case 192:
        EV_LightTurnOn(line, 0);
        return sr_always();
    case 193:
        EV_StartLightStrobing(line);
        return sr_always();
    case 194:
        EV_TurnTagLightsOff(line);
        return sr_always();
    case 195: return sr(EV_Teleport(line, 0, thing));
    case 196: return sr(EV_DoDoor(line, DOOR_CLOSE_WAIT_OPEN));
    case 203: return s1(EV_DoCeiling(line, 2));
    case 204: return s1(EV_DoCeiling(line, 3));
    case 205: return sr(EV_DoCeiling(line, 2));
    case 206: return sr(EV_DoCeiling(line, 3));
    // Works like 174 and 195 but through the silent teleport, which keeps the thing's momentum and
    // its height above the floor.
    case 209: return s1(EV_SilentTeleport(line, 0, thing));
    case 210: return sr(EV_SilentTeleport(line, 0, thing));
    case 211: return sr(EV_DoPlat(line, 7, 0));
    case 221: return s1(EV_DoFloor(line, 5));
    case 222: return sr(EV_DoFloor(line, 5));
    case 229: return s1(EV_DoElevator(line, 0));
    case 233: return s1(EV_DoElevator(line, 1));
    case 237: return s1(EV_DoElevator(line, 2));
    case 230: return sr(EV_DoElevator(line, 0));
    case 234: return sr(EV_DoElevator(line, 1));
    case 238: return sr(EV_DoElevator(line, 2));
    case 241: return s1(EV_DoChange(line, 1));
    case 258: return sr(EV_BuildStairs(line, 0));
    case 259: return sr(EV_BuildStairs(line, 1));
    default:
        return not_a_use_line;
    }
}
