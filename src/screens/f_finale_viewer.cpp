// The extended viewer of the built-in cast ("Fancy Cast" on screen): keys
// choose each thing's spawn, see, melee, missile, pain, death, extreme-death
// or raise animation, pause it, raise or lower the thing, hide the name,
// swap the background and show a help box.  Its settings last for the rest
// of the run; nothing resets them when a cast call starts or ends.

#include <algorithm>

#include "actors/p_params.h"
#include "audio/s_sound.h"
#include "core/m_random.h"
#include "core/v_patch.h"
#include "core/w_wad.h"
#include "core/z_zone.h"
#include "render/r_settings.h"
#include "screens/f_finale.h"
#include "screens/st_bar.h"
#include "screens/v_video.h"
#include "state/d_state.h"
#include "state/g_hooks.h"
#include "state/g_optbind.h"
#include "state/info_sounds.h"
#include "state/m_inputids.h"
#include "state/p_action.h"
#include "state/p_info.h"
#include "state/p_thingrec.h"
#include "state/v_screen.h"

// Lets the player drive the cast call by hand, working on the same castnum, caststate, casttics
// and castflip as the ordinary one. FC_Responder turns keys into settings or into a request number
// in fc_state, which FC_Ticker carries out on its next call. StartRequest enters the chosen
// animation and EntryLoop follows it through states that take no time, while FC_ActionSound names
// the sound of a state being entered. FC_DrawBackground and FC_Drawer put the backdrop, the notice
// and the help box on screen.
int fc_enabled;
// The pending request, 0 to 7 in the order of the keys [1] to [8], or -1 for none. It holds a
// single request, so the last key before a tic wins.
int fc_state = -1;
int fc_paused;
int fc_titletimer;
int fc_showhelp;
int fc_showname = 1;
int fc_background = 1;
int fc_spriteoffset;
// Stays -1 until FC_DrawBackground has found the lump, and keeps its number from then on.
int fc_bg_lumpnum = -1;
// The state whose entry sound has been dealt with. A caststate that differs from it tells
// FC_Ticker to run EntryLoop.
state_t *oldstate;

const char *const helpstrings[8] = {
    "[0] to toggle Fancy Cast",
    "[1] through [8] to cycle through states",
    "[Space] to pause and resume animation",
    "[B] to toggle custom background",
    "[N] to toggle name display",
    "[W] to move sprite upwards",
    "[S] to move sprite downwards",
    "[H] to hide help",
};

namespace
{

constexpr int FC_SPRITEOFFSET_MIN = -30;
constexpr int FC_SPRITEOFFSET_MAX = 48;
// Enough for any chain of zero-tic states and jumps a definition can hold
// without looping for ever.
constexpr int MAX_ENTRY_STEPS = 1024;

void Sound(int sound)
{
    if (sound > 0)
    {
        S_StartSound(nullptr, sound);
    }
}

// Without an installed hook no input counts as activated.
bool Input(int number)
{
    return frame_hooks.input_activated && frame_hooks.input_activated(number);
}

const mobjinfo_t &Info(int type)
{
    return mobjinfo[type];
}

int CastType(void)
{
    return castorder[castnum].type;
}

// The requested animation's state and fallback sound.
void Request(int request, int *state, int *fallback)
{
    const mobjinfo_t &info = Info(CastType());
    *fallback = 0;
    // A state of 0 means that the thing lacks this animation, and a fallback of 0 means silence.
    // The fallback is heard only when the entered state's action yields no sound.
    switch (request)
    {
        case 0:
            *state = info.spawnstate;
            break;
        case 1:
            *state = info.seestate;
            *fallback = info.seesound;
            break;
        case 2:
            *state = info.meleestate;
            *fallback = info.attacksound;
            break;
        case 3:
            *state = info.missilestate;
            break;
        case 4:
            *state = info.painstate;
            break;
        case 5:
            *state = info.deathstate;
            break;
        case 6:
            *state = info.xdeathstate;
            break;
        default:
            *state = info.raisestate;
            *fallback = sfx_slop;
            break;
    }
}

// Entry sounds until the state stops changing: a random jump taken at once,
// a state without tics left for its next one.
void EntryLoop(void)
{
    for (int steps = 0; steps < MAX_ENTRY_STEPS; steps++)
    {
        // Each state passed through is heard, even one that is left again within the same call.
        if (caststate != oldstate)
        {
            oldstate = caststate;
            Sound(F_RandomizeSound(FC_ActionSound(caststate, CastType())));
        }
        state_t *next = caststate;
        // misc2 is the chance and misc1 the target state. The roll happens once for each state
        // entered, because the loop returns as soon as a state is kept.
        if (caststate->action == ACT_RandomJump && Quib_Random() < caststate->misc2)
        {
            next = F_State(caststate->misc1);
        }
        else if (casttics == 0)
        {
            next = F_State(caststate->nextstate);
        }
        // Also ends the loop for a zero-tic state that names itself as its next one.
        if (next == caststate)
        {
            return;
        }
        caststate = next;
        casttics = caststate->tics;
    }
}

void StartRequest(int request)
{
    int number = 0, fallback = 0;
    Request(request, &number, &fallback);
    // A thing without this animation carries on with the one it has.
    if (number == 0)
    {
        return;
    }
    const mobjinfo_t &info = Info(CastType());
    // Three of the four values of the low two bits swap the player's attack for the second one,
    // with its own fallback sound.
    if (number == S_PLAY_ATK1 && number == info.missilestate && (Quib_Random() & 3))
    {
        number = S_PLAY_ATK2;
        fallback = sfx_dshtgn;
    }
    caststate = F_State(number);
    casttics = caststate->tics;
    if (request == 0 && casttics > 0)
    {
        // Starts at a random point of the first state: 10 tics become 1 to 10. The test above
        // keeps out 0, which cannot divide, and the endless -1.
        casttics = Quib_Random() % casttics + 1;
    }
    castflip = 0;
    // The state number is compared rather than the request, so another request that leads to the
    // same death state may be mirrored too.
    if (flipcorpses && (number == info.deathstate || number == info.xdeathstate) &&
        (info.flags_extra & MFX_MIRROREDCORPSE))
    {
        castflip = Quib_Random() & 1;
    }
    // Asked once and kept, since the answer can depend on a random draw. A chasing state mostly
    // yields 0 here, and the see sound is then played as the fallback.
    const int sound = FC_ActionSound(caststate, CastType());
    if (sound)
    {
        Sound(F_RandomizeSound(sound));
    }
    else
    {
        Sound(fallback);
    }
    // Its entry sound has been played: the entry loop only follows it.
    oldstate = caststate;
    // Still needed after the sound: the first state may have no tics or may jump at once.
    EntryLoop();
    if (request == 5 || request == 6)
    {
        // Varies the start of a death by up to three tics: 8 becomes 5 to 8, and a result below 1
        // is raised to 1.
        casttics = std::max(1, casttics - (Quib_Random() & 3));
    }
}

} // namespace

// Names the sound that a state's action makes for a thing of this type, or 0 for none, without
// running the action. It draws random numbers for some actions, so two calls for one state can
// differ. Callers pass the result through F_RandomizeSound before playing it.
int FC_ActionSound(const state_t *state, int type)
{
    const mobjinfo_t &info = Info(type);
    switch (state->action)
    {
        case ACT_Chase:
        case ACT_HealChase:
        case ACT_VileChase:
            // Draws of 0, 1 and 2 give the active sound, the same chance as in the walking cases
            // below, which play a step sound otherwise.
            return Quib_Random() <= 2 ? info.activesound : 0;
        case ACT_BabyMetal:
            return Quib_Random() < 3 ? info.activesound : sfx_bspwlk;
        case ACT_Hoof:
            return Quib_Random() < 3 ? info.activesound : sfx_hoof;
        case ACT_Metal:
            return Quib_Random() < 3 ? info.activesound : sfx_metal;
        case ACT_BrainAwake:
            return sfx_bossit;
        case ACT_BrainPain:
            return sfx_bospn;
        case ACT_BrainScream:
            return sfx_bosdth;
        case ACT_BrainSpit:
            return sfx_bospit;
        case ACT_BrainExplode:
            // Read from the projectile's own entry, so that a changed entry is heard here as well.
            return Info(MT_Rocket).deathsound;
        case ACT_BruisAttack:
            return (Quib_Random() & 1) ? sfx_claw : Info(MT_BaronBall).seesound;
        case ACT_BspiAttack:
            return Info(MT_ArachnotronPlasma).seesound;
        case ACT_CPosAttack:
        case ACT_PosAttack:
            return sfx_pistol;
        case ACT_SPosAttack:
            return sfx_shotgn;
        case ACT_CyberAttack:
            return Info(MT_Rocket).seesound;
        case ACT_FatAttack1:
        case ACT_FatAttack2:
        case ACT_FatAttack3:
        case ACT_Mushroom:
            return Info(MT_FatShot).seesound;
        case ACT_FatRaise:
            return sfx_manatk;
        case ACT_FireCrackle:
            return sfx_flame;
        case ACT_StartFire:
            return sfx_flamst;
        case ACT_HeadAttack:
            return (Quib_Random() & 1) ? 0 : Info(MT_CacodemonBall).seesound;
        case ACT_MonsterBulletAttack:
        case ACT_SkullAttack:
        case ACT_BetaSkullAttack:
            return info.attacksound;
        case ACT_MonsterMeleeAttack:
            return state->args[2];
        case ACT_MonsterProjectile:
        {
            // The projectile comes from the state's first argument; a negative type stands for no
            // valid thing and stays silent.
            const int projectile = P_ParamThingType(state->args[0]);
            return projectile >= 0 ? Info(projectile).seesound : 0;
        }
        case ACT_Pain:
            return info.painsound;
        case ACT_PainAttack:
        case ACT_PainDie:
            return sfx_sklatk;
        case ACT_PlayerScream:
            return (Quib_Random() & 3) ? sfx_pldeth : sfx_pdiehi;
        case ACT_PlaySound:
            return state->misc1;
        case ACT_Scratch:
            return state->misc2;
        case ACT_Scream:
            return info.deathsound;
        case ACT_SkelFist:
            return sfx_skepch;
        case ACT_SkelMissile:
            return Info(MT_RevenantTracer).seesound;
        case ACT_SkelWhoosh:
            return sfx_skeswg;
        case ACT_SpawnSound:
            return sfx_boscub;
        case ACT_TroopAttack:
            return (Quib_Random() & 1) ? sfx_claw : Info(MT_VarkImpBall).seesound;
        case ACT_VileAttack:
            return sfx_barexp;
        case ACT_VileStart:
            return sfx_vilatk;
        case ACT_VileTarget:
            return !strictmode && comp[comp_flamst] ? sfx_flamst : 0;
        case ACT_XScream:
            return sfx_slop;
        default:
            return 0;
    }
}

// Advances the viewer by one tic. A skip is handled first, so that the request it makes already
// refers to the new cast member.
int FC_Ticker(void)
{
    if (fc_titletimer > 0)
    {
        fc_titletimer--;
    }
    if (castskip)
    {
        castnum += castskip;
        // Leaving the list at either end, or reaching an entry without a name, goes to the first
        // member; stepping back from 0 does not wrap to the last.
        if (castnum < 0 || castnum >= NUM_CASTORDER || !castorder[castnum].name)
        {
            castnum = 0;
        }
        castskip = 0;
        // Replaces any pending request, so a new member begins with its spawn animation.
        fc_state = 0;
    }
    if (fc_state == -1)
    {
        // A state with -1 tics lasts until a request replaces it. Pausing stops only this
        // countdown: requests and skips still work.
        if (casttics != -1 && !fc_paused)
        {
            if (--casttics == 0)
            {
                caststate = F_State(caststate->nextstate);
                casttics = caststate->tics;
            }
        }
        if (caststate != oldstate)
        {
            EntryLoop();
        }
    }
    else
    {
        StartRequest(fc_state);
    }
    fc_state = -1;
    // Always 0, so the viewer never reports the cast call as finished.
    return 0;
}

bool FC_Responder(void)
{
    // Tested before fc_enabled, as this key must also work while the viewer is off.
    if (Input(input_cast_toggle))
    {
        fc_enabled = !fc_enabled;
        Sound(sfx_tink);
        if (fc_enabled)
        {
            fc_titletimer = 105;
            fc_state = 0;
        }
        else
        {
            // Hands the thing back to the ordinary cast call in its see animation, with the
            // attack, death and mirroring state cleared so that nothing from the viewer carries
            // over.
            caststate = F_State(mobjinfo[CastType()].seestate);
            casttics = caststate->tics;
            castflip = 0;
            castdeath = 0;
            castattacking = 0;
            castonmelee = 0;
            castframes = 0;
        }
        return true;
    }
    if (!fc_enabled)
    {
        return false;
    }
    if (Input(input_cast_help))
    {
        fc_showhelp = !fc_showhelp;
    }
    else if (Input(input_cast_pause))
    {
        fc_paused = !fc_paused;
    }
    else if (Input(input_cast_background))
    {
        fc_background = !fc_background;
    }
    else if (Input(input_cast_name))
    {
        fc_showname = !fc_showname;
    }
    else if (Input(input_cast_offset_up))
    {
        fc_spriteoffset = std::min(fc_spriteoffset + 1, FC_SPRITEOFFSET_MAX);
    }
    else if (Input(input_cast_offset_down))
    {
        fc_spriteoffset = std::max(fc_spriteoffset - 1, FC_SPRITEOFFSET_MIN);
    }
    else
    {
        for (int i = 0; i < 8; i++)
        {
            // Relies on the eight input numbers following one another from input_cast_state1.
            if (Input(input_cast_state1 + i))
            {
                fc_state = i;
                break;
            }
        }
    }
    // While the viewer is on, every event is reported as used, including keys that match nothing
    // above.
    return true;
}

// Returns whether the backdrop was drawn, so that the caller can tell when another one is needed.
bool FC_DrawBackground(void)
{
    if (fc_bg_lumpnum == -1)
    {
        fc_bg_lumpnum = W_CheckNumForName("KTCASTBG", LUMPNS_GLOBAL);
    }
    if (!fc_enabled || !fc_background || fc_bg_lumpnum < 0)
    {
        return false;
    }
    V_DrawPatchFullScreen(V_CachePicture(fc_bg_lumpnum, TAG_CACHE));
    return true;
}

void FC_Drawer(void)
{
    if (!hu_font)
    {
        return;
    }
    // The height of the letter A sets the line spacing, with 8 standing in when the font lacks
    // that glyph.
    const patch_t *a = hu_font['A' - 33];
    const int h = a ? a->height : 8;
    // The notice takes the place of the help box until its 105 tics, three seconds at 35 a second,
    // have run out.
    if (fc_titletimer > 0)
    {
        F_CastPrint("Fancy Cast enabled", 4);
        F_CastPrint("Press [H] for help", h + 5);
        return;
    }
    if (!fc_showhelp)
    {
        return;
    }
    const int line = h + 1;
    if (V_ShadowRect)
    {
        // Box and text are centred near row 100. With h at 7 a line takes 8 rows: the box covers
        // rows 66 to 132, and the text lines start at rows 68 to 124.
        V_ShadowRect(0, 98 - 4 * line, video.base_width, 8 * line + 3);
    }
    for (int i = 0; i < 8; i++)
    {
        F_CastPrint(helpstrings[i], 100 - 4 * line + i * line);
    }
}
