// The cast call, the last finale stage: the built-in parade of the game's
// monsters and the player, each walking, attacking and dying on a key press,
// and the cast of a finale definition lump, whose members are lists of
// pictures.  Its ticker, drawer, text line, sound variation and keys.  The
// extended viewer of the built-in cast lives beside it (f_finale_viewer.cpp).

#include <cstring>

#include "actors/p_deh.h"
#include "audio/s_music.h"
#include "audio/s_sound.h"
#include "core/m_random.h"
#include "core/v_patch.h"
#include "core/w_wad.h"
#include "core/z_zone.h"
#include "menus/m_menu.h"
#include "render/r_data.h"
#include "render/r_settings.h"
#include "render/r_things.h"
#include "screens/f_finale.h"
#include "screens/st_bar.h"
#include "screens/v_video.h"
#include "state/d_state.h"
#include "state/g_hooks.h"
#include "state/info_sounds.h"
#include "state/m_inputids.h"
#include "state/p_action.h"
#include "state/p_info.h"
#include "state/p_thingrec.h"
#include "world/p_setup.h"

// Runs the cast stage for two kinds of cast behind one set of entry points. F_LumpCast decides the
// kind, and the starter, ticker, drawer and key handler each ask it again, so its answer has to
// stay the same while the stage runs. A definition lump's cast moves through lists of pictures
// with the ef_ variables; the built-in one follows the game's state table with caststate, casttics
// and castframes. F_StartCast has to run first to fill either set. Key presses change these shared
// variables, and the tickers carry on from there.
castinfo_t castorder[NUM_CASTORDER];
int castnum;
state_t *caststate;
int casttics;
int castdeath;
int castframes;
int castonmelee;
int castattacking;
int castflip;
signed char castangle;
signed char castskip;

int ef_callee_count;
int ef_callee_point;
finale_castanim_t *ef_current_callee;
int ef_current_alive;
finale_castframe_t *ef_current_frame;
int ef_current_duration;

namespace
{

constexpr int mus_evil = 72;

struct actionsound_t
{
    actionid_t action;
    int sound;
    // Set when the row is matched against the action of the state after the shown one, so the
    // sound comes one state before that action.
    bool use_next;
};

const actionsound_t actionsounds[] = {
    {ACT_PosAttack, sfx_pistol, false},     {ACT_SPosAttack, sfx_shotgn, false},
    {ACT_CPosAttack, sfx_shotgn, false},    {ACT_CPosRefire, sfx_shotgn, false},
    {ACT_VileTarget, sfx_vilatk, true},     {ACT_SkelWhoosh, sfx_skeswg, false},
    {ACT_SkelFist, sfx_skepch, false},      {ACT_SkelMissile, sfx_skeatk, true},
    {ACT_FatAttack1, sfx_firsht, false},    {ACT_FatAttack2, sfx_firsht, false},
    {ACT_FatAttack3, sfx_firsht, false},    {ACT_HeadAttack, sfx_firsht, true},
    {ACT_BruisAttack, sfx_firsht, true},    {ACT_TroopAttack, sfx_claw, false},
    {ACT_SargAttack, sfx_sgtatk, true},     {ACT_SkullAttack, sfx_sklatk, false},
    {ACT_PainAttack, sfx_sklatk, true},     {ACT_BspiAttack, sfx_plasma, false},
    {ACT_CyberAttack, sfx_rlaunc, false},
};

// Runs in step with cast_types: the same index names and types one member, so an insertion must go
// into both. Both have 17 entries, one fewer than castorder, whose last slot is the end mark.
const char *const cast_mnemonics[NUM_CASTORDER - 1] = {
    "CC_ZOMBIE", "CC_SHOTGUN", "CC_HEAVY", "CC_IMP",   "CC_DEMON", "CC_LOST",   "CC_CACO",   "CC_HELL", "CC_BARON",
    "CC_ARACH",  "CC_PAIN",    "CC_REVEN", "CC_MANCU", "CC_ARCH",  "CC_SPIDER", "CC_CYBER", "CC_HERO",
};
const int cast_types[NUM_CASTORDER - 1] = {
    MT_ZombieMan, MT_ShotgunGuy,  MT_ChaingunGuy, MT_VarkImp, MT_Demon, MT_LostSoul,
    MT_Cacodemon, MT_HellKnight,  MT_BaronOfHell, MT_Arachnotron, MT_PainElemental, MT_Revenant,
    MT_Fatso,     MT_Archvile,    MT_SpiderMastermind, MT_Cyberdemon, MT_VarkPlayer,
};

void Sound(int sound)
{
    if (sound > 0)
    {
        S_StartSound(nullptr, sound);
    }
}

const mobjinfo_t &CastInfo(void)
{
    return mobjinfo[castorder[castnum].type];
}

int StateNumber(const state_t *state)
{
    return int(state - states);
}

// --- The finale lump's cast

bool HasFrames(const finale_castanim_t &member)
{
    return member.alivecount > 0 && member.aliveframes;
}

void StartFrame(finale_castframe_t *frame)
{
    ef_current_frame = frame;
    ef_current_duration = frame->duration;
    Sound(frame->sound);
}

// The member must pass HasFrames, as its first alive picture is taken without a check.
void StartMember(int index)
{
    ef_callee_point = index;
    ef_current_callee = &endfinale->castanims[index];
    ef_current_alive = 1;
    Sound(ef_current_callee->alertsound);
    StartFrame(&ef_current_callee->aliveframes[0]);
}

// The member after the current one that has pictures (members without any
// are passed over).  Nonzero when the record asks for the next map after the
// last member instead.
int NextMember(void)
{
    const int count = ef_callee_count;
    // With 3 members and the last one current, step 1 gives index 3: that ends the cast when
    // donextmap is set, else 3 % 3 brings back member 0. Without donextmap the last step returns
    // to the current member, so a cast of one starts over.
    for (int step = 1; step <= count; step++)
    {
        const int index = ef_callee_point + step;
        if (index >= count && endfinale->donextmap)
        {
            return 1;
        }
        if (HasFrames(endfinale->castanims[index % count]))
        {
            StartMember(index % count);
            return 0;
        }
    }
    return 0;
}

int LumpCastTicker(void)
{
    if (!ef_current_callee || !ef_current_frame)
    {
        return 0;
    }
    if (--ef_current_duration > 0)
    {
        return 0;
    }
    finale_castanim_t *member = ef_current_callee;
    if (ef_current_alive)
    {
        // The index comes from the pointer's distance to the array's start, so ef_current_alive
        // must match the array the current frame lies in. With 4 alive pictures, the step after
        // index 3 gives 4 and wraps to 0.
        ptrdiff_t next = ef_current_frame - member->aliveframes + 1;
        if (next >= member->alivecount)
        {
            next = 0;
        }
        StartFrame(&member->aliveframes[next]);
        return 0;
    }
    const ptrdiff_t next = ef_current_frame - member->deathframes + 1;
    if (next < member->deathcount)
    {
        StartFrame(&member->deathframes[next]);
        return 0;
    }
    return NextMember();
}

const byte *CachedTable(const char *name)
{
    if (!name[0])
    {
        return nullptr;
    }
    const int lump = W_CheckNumForName(name, LUMPNS_GLOBAL);
    if (lump < 0)
    {
        return nullptr;
    }
    // The frame keeps this pointer for later drawing, hence TAG_STATIC; the pictures, asked for
    // again at each drawing, use TAG_CACHE.
    return static_cast<const byte *>(W_CacheLumpNum(lump, TAG_STATIC));
}

// A frame's tables, each only when its lump is large enough to be one: a
// short lump counts as absent and the frame is drawn without it.
void CacheFrameTables(finale_castframe_t *frame, const char *lumpname)
{
    frame->tranmap_table = CachedTable(frame->tranmap);
    frame->translation_table = CachedTable(frame->translation);
    const int tranmap = frame->tranmap[0] ? W_CheckNumForName(frame->tranmap, LUMPNS_GLOBAL) : -1;
    const int translation = frame->translation[0] ? W_CheckNumForName(frame->translation, LUMPNS_GLOBAL) : -1;
    // A translucency map holds 256 by 256 entries, 65536 bytes, and a colour translation 256. An
    // absent lump gives -1 here and is not reported as short; its table is already null.
    const bool short_map = tranmap >= 0 && W_LumpLength(tranmap) < 65536;
    const bool short_translation = translation >= 0 && W_LumpLength(translation) < 256;
    if (short_map || short_translation)
    {
        I_Printf(PRINT_WARNING,
                 "EndFinale: tranmap '%s' (65536 bytes needed) or translation '%s' (256 bytes needed) too short on "
                 "lump '%s', drawn without it\n",
                 frame->tranmap, frame->translation, lumpname);
    }
    if (short_map)
    {
        frame->tranmap_table = nullptr;
    }
    if (short_translation)
    {
        frame->translation_table = nullptr;
    }
}

void StartLumpCast(void)
{
    S_ChangeMusInfoMusic(W_GetNumForName(endfinale->music), endfinale->musicloops);
    V_CachePictureName(endfinale->background, TAG_CACHE);
    const char *lumpname = gamemapinfo->endfinale;
    ef_callee_count = endfinale->castcount;
    for (int i = 0; i < ef_callee_count; i++)
    {
        finale_castanim_t &member = endfinale->castanims[i];
        for (int f = 0; f < member.alivecount; f++)
        {
            CacheFrameTables(&member.aliveframes[f], lumpname);
        }
        for (int f = 0; f < member.deathcount; f++)
        {
            CacheFrameTables(&member.deathframes[f], lumpname);
        }
    }
    ef_callee_point = 0;
    for (int i = 0; i < ef_callee_count; i++)
    {
        if (HasFrames(endfinale->castanims[i]))
        {
            StartMember(i);
            break;
        }
    }
}

bool LumpCastUsable(void)
{
    for (int i = 0; i < endfinale->castcount; i++)
    {
        if (HasFrames(endfinale->castanims[i]))
        {
            return true;
        }
    }
    return false;
}

// --- The built-in cast

// The state a random jump leads to (its first argument when a free-running
// random byte is below its second), else the state's next one.
int NextStateOf(const state_t *state)
{
    // With misc2 at 64, bytes 0 to 63 jump to misc1 and the rest go on. For other actions the test
    // stops before Quib_Random, so no random number is used up.
    if (state->action == ACT_RandomJump && Quib_Random() < state->misc2)
    {
        return state->misc1;
    }
    return state->nextstate;
}

int ActionSound(const state_t *state)
{
    const state_t *next = F_State(state->nextstate);
    for (const actionsound_t &row : actionsounds)
    {
        const actionid_t action = row.use_next ? next->action : state->action;
        if (action == row.action)
        {
            return row.sound;
        }
    }
    return 0;
}

// Back to walking with the state count at 0, so 12 more states pass before the next attack.
void EndAttack(void)
{
    caststate = F_State(CastInfo().seestate);
    castattacking = 0;
    castframes = 0;
}

int BuiltinCastTicker(void)
{
    if (--casttics > 0)
    {
        return 0;
    }
    bool attacks = false;
    // A state that does not end, one without a follower, or a pending skip ends the member's turn.
    // The test comes only when casttics has run out, so a skip waits for the shown state to
    // finish.
    if (caststate->tics == -1 || caststate->nextstate == 0 || castskip)
    {
        if (castskip)
        {
            // F_HandleFinaleInput sets castskip to -1, 1 or 16. From member 0, 16 leads to the
            // last one; from member 16, 1 leads to slot 17, whose null name sends castnum back to
            // 0 below.
            castnum += castskip;
            castskip = 0;
        }
        else
        {
            castnum++;
        }
        castdeath = 0;
        if (castnum < 0 || castnum >= NUM_CASTORDER || !castorder[castnum].name)
        {
            castnum = 0;
        }
        if (CastInfo().seesound)
        {
            Sound(F_RandomizeSound(CastInfo().seesound));
        }
        castframes = 0;
        castangle = 0;
        castflip = 0;
        caststate = F_State(CastInfo().seestate);
        if (castattacking)
        {
            castattacking = 0;
            castframes = 0;
        }
    }
    else if (!castdeath && StateNumber(caststate) == S_PLAY_ATK2)
    {
        EndAttack();
    }
    else
    {
        int next = NextStateOf(caststate);
        if (!castdeath && StateNumber(caststate) == S_PLAY_ATK1)
        {
            // While the player is not dying, the first attack state leads to the second whatever
            // the state table or a random jump says.
            next = S_PLAY_ATK2;
        }
        caststate = F_State(next);
        castframes++;
        int sound = 0;
        if (caststate->action != ACT_NULL)
        {
            sound = ActionSound(caststate);
        }
        else if (StateNumber(caststate) == S_PLAY_ATK2)
        {
            sound = sfx_dshtgn;
        }
        Sound(sound);
        // Set on this branch alone: after a change of member or an EndAttack the walk has just
        // begun, and the attack count below must not be applied to it.
        attacks = true;
    }

    if (attacks)
    {
        const mobjinfo_t &info = CastInfo();
        // castframes counts states, not tics. At 12 the member attacks, with castonmelee switching
        // between missile and melee from one attack to the next; a member that has only one kind
        // uses it both times.
        if (castframes == 12)
        {
            castattacking = 1;
            if (!castonmelee)
            {
                castonmelee = 1;
                caststate = F_State(info.missilestate ? info.missilestate : info.meleestate);
            }
            else
            {
                castonmelee = 0;
                caststate = F_State(info.meleestate ? info.meleestate : info.missilestate);
            }
        }
        else if (castattacking && (castframes == 24 || caststate == F_State(info.seestate)))
        {
            // The attack ends when it has led back to the walking state, or at 24, which is 12
            // states after it began, should it run that long.
            EndAttack();
        }
    }
    // Each branch above has set a new caststate, so the wait is renewed here for all of them. The
    // call can also move caststate on through a random jump.
    casttics = F_CastStateTics(&caststate);
    return 0;
}

bool Pressed(const event_t *ev)
{
    return ev->type == EVENT_KEY_DOWN || ev->type == EVENT_MOUSE_BUTTON_DOWN || ev->type == EVENT_GAMEPAD_BUTTON_DOWN;
}

bool Input(int number)
{
    return frame_hooks.input_activated && frame_hooks.input_activated(number);
}

void KillMember(void)
{
    if (castdeath)
    {
        return;
    }
    const mobjinfo_t &info = CastInfo();
    castdeath = 1;
    const bool extreme = Input(input_speed) && info.xdeathstate;
    caststate = F_State(extreme ? info.xdeathstate : info.deathstate);
    // Set at once rather than left to the ticker, so the first death state does not inherit the
    // rest of the walking state's tics.
    casttics = F_CastStateTics(&caststate);
    castframes = 0;
    castattacking = 0;
    if (extreme)
    {
        Sound(sfx_slop);
    }
    else if (info.deathsound)
    {
        Sound(F_RandomizeSound(info.deathsound));
    }
    castflip = 0;
    if (flipcorpses && (info.flags_extra & MFX_MIRROREDCORPSE))
    {
        castflip = Quib_Random() & 1;
    }
}

// The thing's picture with its drop shadow, mirrored when asked.
void DrawThing(int x, int y, patch_t *patch, int flip, const byte *translation1, const byte *tranmap)
{
    if (patch == nullptr)
    {
        return;
    }
    if (hud_menu_shadows && shadows_on)
    {
        // The shadow goes first, one unit right and down, so the picture is drawn over it.
        // drawing_shadow is global and must be back at 0 before the real draw.
        drawing_shadow = 1;
        DrawPatchInternal(x + 1, y + 1, patch->leftoffset, patch->topoffset, nullptr, nullptr, nullptr, no_crop, patch,
                          flip);
        drawing_shadow = 0;
    }
    DrawPatchInternal(x, y, patch->leftoffset, patch->topoffset, tranmap, translation1, nullptr, no_crop, patch, flip);
}

void DrawLumpCast(void)
{
    V_DrawPatchFullScreen(V_CachePictureName(endfinale->background, TAG_CACHE));
    if (!ef_current_callee || !ef_current_frame)
    {
        return;
    }
    F_CastPrint(ef_current_callee->name, 180);
    const int lump = W_CheckNumForName(ef_current_frame->lump, LUMPNS_SPRITES);
    if (lump < 0)
    {
        return;
    }
    DrawThing(160, 170, V_CachePicture(lump, TAG_CACHE), ef_current_frame->flipped,
              ef_current_frame->translation_table, ef_current_frame->tranmap_table);
}

void DrawBuiltinCast(void)
{
    if (!FC_DrawBackground())
    {
        char wide[9] = "W_";
        const char *name = DEH_String(DEH_StringForMnemonic("BGCASTCALL"));
        // Two characters plus at most 6 fill the 8 of a lump name and leave room for the zero:
        // BOSSBACK becomes W_BOSSBA. If no such lump exists, the plain name is used instead.
        std::strncat(wide, name, 6);
        const int lump = W_CheckNumForName(wide, LUMPNS_GLOBAL);
        V_DrawPatchFullScreen(V_CachePicture(lump >= 0 ? lump : W_GetNumForName(name), TAG_CACHE));
    }
    if (!(fc_enabled && !fc_showname))
    {
        F_CastPrint(castorder[castnum].name, 180);
    }
    if (caststate && StateNumber(caststate) != 0 && sprites && caststate->sprite >= 0 &&
        caststate->sprite < num_sprites)
    {
        const spritedef_t &sprite = sprites[caststate->sprite];
        // Keeps the low 15 bits, the frame number; the bit above them is Doom's full-bright flag
        // and would push the index past the sprite's frames.
        const int frame = caststate->frame & 0x7fff;
        if (frame < sprite.numframes && sprite.spriteframes)
        {
            const spriteframe_t &sf = sprite.spriteframes[frame];
            // A sprite without rotations has its one picture in slot 0; for the others the mask
            // keeps castangle within the eight slots.
            const int rot = sf.rotate == 0 ? 0 : castangle & 7;
            if (sf.rotate >= 0 && sf.lump[rot] >= 0)
            {
                patch_t *patch = V_CachePicture(firstspritelump + sf.lump[rot], TAG_CACHE);
                // The two mirrorings cancel out: a rotation already stored as mirrored is drawn
                // plain when castflip is set.
                const int flip = (sf.flip[rot] != 0) != (castflip != 0);
                DrawThing(160, fc_enabled ? 170 - fc_spriteoffset : 170, patch, flip, nullptr, nullptr);
            }
        }
    }
    if (fc_enabled)
    {
        FC_Drawer();
    }
}

} // namespace

state_t *F_State(int number)
{
    // State 0 stands in for a number out of range, so the result is a real entry of the table and
    // callers here read it without a test.
    if (number < 0 || number >= num_states)
    {
        number = 0;
    }
    return &states[number];
}

int F_CastStateTics(state_t **state)
{
    int tics = (*state)->tics;
    if (tics == -1 && (*state)->action == ACT_RandomJump)
    {
        // NextStateOf picks the jump's target or the follower. Only when that one has a finite
        // time does the caller's state move on, so the wait and the picture come from the same
        // state.
        state_t *jump = F_State(NextStateOf(*state));
        if (jump->tics != -1)
        {
            *state = jump;
            tics = jump->tics;
        }
    }
    // A state that does not end is shown for 15 tics, so a corpse lies that long before
    // BuiltinCastTicker brings on the next member.
    return tics == -1 ? 15 : tics;
}

bool F_LumpCast(void)
{
    // The flag alone is not enough: the lump may have been refused, leaving endfinale null, or may
    // describe another type of finale.
    return gamemapinfo && (gamemapinfo->flags & MI_END_FINALE) && endfinale && endfinale->type == FINALE_CAST;
}

void F_StartCast(void)
{
    if (F_LumpCast() && !LumpCastUsable())
    {
        // A cast without a member to show: the game ends as it does without
        // one, on the art stage with the music that plays.
        finalecount = 0;
        finalestage = 1;
        mapinfo_finale = 0;
        F_ForceWipe();
        return;
    }
    F_ForceWipe();
    finalestage = 2;
    if (F_LumpCast())
    {
        StartLumpCast();
        return;
    }
    for (int i = 0; i < NUM_CASTORDER - 1; i++)
    {
        castorder[i].name = DEH_String(DEH_StringForMnemonic(cast_mnemonics[i]));
        castorder[i].type = cast_types[i];
    }
    castorder[NUM_CASTORDER - 1] = {nullptr, 0};
    castnum = 0;
    castdeath = 0;
    castframes = 0;
    castonmelee = 0;
    castattacking = 0;
    caststate = F_State(mobjinfo[castorder[0].type].seestate);
    casttics = caststate->tics;
    F_StartBuiltinMusic(mus_evil, 1);
}

int F_CastTicker(void)
{
    if (F_LumpCast())
    {
        return LumpCastTicker();
    }
    if (!caststate)
    {
        return 0;
    }
    if (fc_enabled)
    {
        return FC_Ticker();
    }
    return BuiltinCastTicker();
}

int F_RandomizeSound(int sound)
{
    switch (sound)
    {
        case sfx_posit1:
        case sfx_posit2:
        case sfx_posit3:
            // Relies on the three sounds having consecutive numbers: the remainder 0, 1 or 2 picks
            // one of them. The pairs do the same with the low bit.
            return sfx_posit1 + Quib_Random() % 3;
        case sfx_bgsit1:
        case sfx_bgsit2:
            return sfx_bgsit1 + (Quib_Random() & 1);
        case sfx_podth1:
        case sfx_podth2:
        case sfx_podth3:
            return sfx_podth1 + Quib_Random() % 3;
        case sfx_bgdth1:
        case sfx_bgdth2:
            return sfx_bgdth1 + (Quib_Random() & 1);
        default:
            return sound;
    }
}

bool F_HandleFinaleInput(const event_t *ev)
{
    if (!Pressed(ev))
    {
        return false;
    }
    if (F_LumpCast())
    {
        if (ef_current_alive && ef_current_callee)
        {
            if (ef_current_callee->deathcount > 0 && ef_current_callee->deathframes)
            {
                ef_current_alive = 0;
                StartFrame(&ef_current_callee->deathframes[0]);
            }
            else
            {
                // Nothing to die with: the next member comes on.
                NextMember();
            }
        }
        return true;
    }
    if (!caststate)
    {
        return true;
    }
    if (Input(input_turnleft))
    {
        castangle = castangle == 7 ? 0 : castangle + 1;
    }
    else if (Input(input_turnright))
    {
        castangle = castangle == 0 ? 7 : castangle - 1;
    }
    else if (Input(input_strafeleft))
    {
        castskip = castnum ? -1 : 16;
    }
    else if (Input(input_straferight))
    {
        castskip = 1;
    }
    else if (Input(input_cast_toggle) || fc_enabled)
    {
        // Once the viewer is on, the presses not taken above go to it, so KillMember is not
        // reached from here.
        FC_Responder();
    }
    else
    {
        KillMember();
    }
    return true;
}

void F_CastPrint(const char *text, int y)
{
    if (!text || !hu_font)
    {
        return;
    }
    auto glyph_of = [](unsigned char ch) -> patch_t * {
        int c = ch;
        if (!hud_menu_allow_lowercase && c >= 'a' && c <= 'z')
        {
            c -= 'a' - 'A';
        }
        // The font begins at character 33, so '!' is hu_font[0] and 'A', 65, is hu_font[32]. Other
        // characters, the space among them, have no glyph and take 4 units.
        return c >= 33 && c <= 127 ? hu_font[c - 33] : nullptr;
    };
    int width = 0;
    for (const char *p = text; *p; p++)
    {
        const patch_t *glyph = glyph_of(static_cast<unsigned char>(*p));
        width += glyph ? glyph->width : 4;
    }
    int x = 160 - width / 2;
    for (const char *p = text; *p; p++)
    {
        patch_t *glyph = glyph_of(static_cast<unsigned char>(*p));
        if (!glyph)
        {
            x += 4;
            continue;
        }
        V_DrawPatchShadowed(x, y, glyph->leftoffset, glyph->topoffset, glyph, nullptr, no_crop, nullptr, nullptr);
        x += glyph->width;
    }
}

void F_CastDrawer(void)
{
    if (F_LumpCast())
    {
        DrawLumpCast();
    }
    else
    {
        DrawBuiltinCast();
    }
}
