// The finale once it has started: the per-tic ticker (typing the text,
// the players' buttons, the move to the art stage, the cast call or the
// next level) and the per-frame drawer of each stage with the text screen
// and the end-of-game scroller and its closing pictures.

#include <cctype>
#include <cstdio>
#include <cstring>

#include "audio/s_music.h"
#include "audio/s_sound.h"
#include "core/d_mode.h"
#include "core/m_random.h"
#include "core/v_patch.h"
#include "core/w_wad.h"
#include "core/z_zone.h"
#include "menus/m_menu.h"
#include "screens/f_finale.h"
#include "screens/st_bar.h"
#include "screens/v_colors.h"
#include "screens/v_video.h"
#include "state/d_gameopts.h"
#include "state/d_state.h"
#include "state/info_sounds.h"
#include "state/v_screen.h"
#include "world/p_setup.h"

namespace
{

// Moves a running finale through the stages in finalestage: 0 types the text, 1 shows the art and
// 2 is the cast call. F_TickFinale advances finalecount and changes the stage, and F_DrawFinale
// draws what the stage and the count call for. Both choose their path by mapinfo_finale; the map
// information path may clear that flag on entering the art stage, which hands the rest to the
// built-in ticker and drawer. Button presses pass through acceleratestage and midstage, which
// F_TextSpeed updates while it answers, so ticker and drawer share that state.
constexpr int mus_bunny = 39;

// The last overlay picture of the scroller that sounded.
int laststage;

int TextLength(void)
{
    return finaletext ? int(std::strlen(finaletext)) : 0;
}

// Whether the text counts as shown at the given speed.
bool TextShown(float speed)
{
    // Once a press has set midstage, the waiting time changes along with the speed that
    // F_TextSpeed returns.
    const float wait = midstage ? NEWTEXTWAIT : TEXTWAIT;
    if (float(finalecount) > float(TextLength()) * speed + wait)
    {
        return true;
    }
    // A second press ends the text at once. The first cannot, because F_TextSpeed turns it into
    // midstage and clears acceleratestage before the ticker gets here.
    return midstage && acceleratestage;
}

// Records fresh presses of attack and use in acceleratestage. A button counts only if it was up on
// the previous call, so holding it through the speed-up does not also end the text.
void ButtonEdges(void)
{
    for (int i = 0; i < MAXPLAYERS; i++)
    {
        if (!playeringame[i])
        {
            continue;
        }
        player_t *player = &players[i];
        const int attack = player->cmd.buttons & BUTTON_ATTACK;
        const int use = player->cmd.buttons & BUTTON_USE;
        if (attack && !player->attackdown)
        {
            acceleratestage = 1;
        }
        // Stored whether or not the press counted, so that a release arms the button again.
        player->attackdown = attack != 0;
        if (use && !player->usedown)
        {
            acceleratestage = 1;
        }
        player->usedown = use != 0;
    }
}

// Unlike ButtonEdges this accepts buttons that are held, takes any bit of the command, and looks
// at every player slot without asking playeringame.
bool AnyButtons(void)
{
    for (int i = 0; i < MAXPLAYERS; i++)
    {
        if (players[i].cmd.buttons)
        {
            return true;
        }
    }
    return false;
}

// The count restarts because F_BunnyScroll measures its scroll and closing pictures from the start
// of the art stage.
void StartArtStage(void)
{
    finalecount = 0;
    finalestage = 1;
    F_ForceWipe();
}

// Commercial mode: the cast call after the last map, else the next level.
void CastOrNextLevel(void)
{
    if (gamemap == 30)
    {
        F_StartCast();
    }
    else
    {
        gameaction = GAMEACTION_WORLD_DONE;
    }
}

// The end of the text under the map information's rules.
void EndOfMapInfoText(void)
{
    const mapinfo_t *mi = gamemapinfo;
    // A secret exit leads on to the next level even if the entry would end the game, as does a map
    // with no entry or no end flag.
    if (secretexit || !mi || !(mi->flags & MI_ENDGAME_MASK))
    {
        gameaction = GAMEACTION_WORLD_DONE;
        return;
    }
    if (mi->flags & MI_END_FINALE)
    {
        if (!endfinale)
        {
            // The entry's finale lump was refused: the game ends as it does
            // without one, on the art stage, with the music that plays.
            StartArtStage();
            // With the flag cleared, TickBuiltinFinale and DrawBuiltinArt take over, and the
            // picture follows from gameepisode.
            mapinfo_finale = 0;
        }
        else if (endfinale->type == FINALE_CAST)
        {
            F_StartCast();
        }
        else
        {
            StartArtStage();
            S_ChangeMusInfoMusic(W_GetNumForName(endfinale->music), endfinale->musicloops);
            if (endfinale->type == FINALE_ART)
            {
                mapinfo_finale = 0;
            }
        }
    }
    else if (mi->flags & MI_END_CAST)
    {
        F_StartCast();
    }
    else
    {
        StartArtStage();
        if (mi->flags & MI_END_BUNNY)
        {
            F_StartBuiltinMusic(mus_bunny, 0);
        }
        else if (mi->flags & MI_END_GAME)
        {
            // Uses the built-in art in the same way. An entry with neither flag keeps
            // mapinfo_finale set, so that F_DrawFinale can show its endpic.
            mapinfo_finale = 0;
        }
    }
}

void TickMapInfoFinale(void)
{
    if (demo_version < 200 && critical)
    {
        if (AnyButtons())
        {
            EndOfMapInfoText();
            return;
        }
    }
    else
    {
        ButtonEdges();
    }

    finalecount++;
    if (finalestage == 2)
    {
        // A nonzero answer from the cast ticker ends the finale here, while TickBuiltinFinale
        // ignores the answer.
        if (F_CastTicker())
        {
            gameaction = GAMEACTION_WORLD_DONE;
        }
        return;
    }
    if (finalestage != 0)
    {
        return;
    }
    // Without a text there is nothing to wait for, and the text stage ends on its first tic.
    if (finaletext)
    {
        const float speed = demo_version < 200 ? TEXTSPEED : F_TextSpeed();
        if (!TextShown(speed))
        {
            return;
        }
    }
    EndOfMapInfoText();
}

void MoveToArtStage(void)
{
    StartArtStage();
    if (gameepisode == 3)
    {
        F_StartBuiltinMusic(mus_bunny, 0);
    }
}

// Before demo version 200 commercial mode leaves the text only through a held button. From 200 on,
// a first press speeds the text up and a second one ends it.
void TickBuiltinFinale(void)
{
    const bool commercial = gamemode == GAMEMODE_COMMERCIAL;
    if (demo_version >= 200)
    {
        ButtonEdges();
    }
    else if (commercial && finalecount > 50 && AnyButtons())
    {
        // Up to count 50 a held button is ignored, so one still down from the level does not skip
        // the text at once.
        CastOrNextLevel();
        return;
    }

    finalecount++;
    if (finalestage == 2)
    {
        F_CastTicker();
    }
    // Without this return the text checks below would start the art stage again as its own count
    // grew.
    if (finalestage != 0)
    {
        return;
    }

    if (demo_version < 200)
    {
        if (!midstage)
        {
            // Commercial mode has no move to the art stage here; its finished text stays up until
            // the button test above succeeds.
            if (float(finalecount) > float(TextLength()) * TEXTSPEED + TEXTWAIT && !commercial)
            {
                MoveToArtStage();
            }
        }
        else if (TextShown(TEXTSPEED) && !commercial)
        {
            MoveToArtStage();
        }
        return;
    }

    const float speed = F_TextSpeed();
    if (!TextShown(speed))
    {
        return;
    }
    if (!commercial)
    {
        MoveToArtStage();
    }
    else if (midstage)
    {
        // Text that has merely run out does not leave the screen in commercial mode: midstage
        // shows that a button has been pressed.
        CastOrNextLevel();
    }
}

patch_t *Picture(const char *name)
{
    return V_CachePictureName(name, TAG_CACHE);
}

// A full-screen picture in its widescreen variant ("W_" and the first six
// characters of the name) when one exists.
void DrawWidePicture(const char *name)
{
    char wide[9] = "W_"; // zero-filled after the prefix
    // VICTORY2 gives W_VICTOR. Two and six characters fill at most eight bytes, so the ninth stays
    // zero and ends the string.
    std::memcpy(wide + 2, name, strnlen(name, 6));
    const int lump = W_CheckNumForName(wide, LUMPNS_GLOBAL);
    V_DrawPatchFullScreen(V_CachePicture(lump >= 0 ? lump : W_GetNumForName(name), TAG_CACHE));
}

// Commercial mode does not reach this through the built-in ticker, but does once EndOfMapInfoText
// has cleared mapinfo_finale.
void DrawBuiltinArt(void)
{
    switch (gameepisode)
    {
        case 1:
            if (gamemode == GAMEMODE_COMMERCIAL)
            {
                DrawWidePicture("CREDIT");
            }
            else if (gamemode == GAMEMODE_RETAIL)
            {
                DrawWidePicture(pwad_help2 ? "HELP2" : "CREDIT");
            }
            else
            {
                DrawWidePicture("HELP2");
            }
            break;
        case 2:
            DrawWidePicture("VICTORY2");
            break;
        case 3:
            F_BunnyScroll();
            break;
        case 4:
            DrawWidePicture("ENDPIC");
            break;
        default:
            break;
    }
}

} // namespace

// Returns the typing speed and moves the button state on. The first call after a press sets
// midstage and clears acceleratestage, which frees that flag to record a second press. With
// midstage set, later calls leave the flag alone for TextShown to read.
float F_TextSpeed(void)
{
    if (midstage)
    {
        return NEWTEXTSPEED;
    }
    midstage = acceleratestage;
    if (acceleratestage)
    {
        acceleratestage = 0;
        return NEWTEXTSPEED;
    }
    return TEXTSPEED;
}

void F_TickFinale(void)
{
    if (mapinfo_finale)
    {
        TickMapInfoFinale();
    }
    else
    {
        TickBuiltinFinale();
    }
}

void F_TextWrite(void)
{
    if (finaleflat)
    {
        // The name is tried as a flat first; only with a map information entry may it also be a
        // full-screen picture.
        if (W_CheckNumForName(finaleflat, LUMPNS_FLATS) >= 0)
        {
            V_DrawBackground(finaleflat);
        }
        else if (gamemapinfo)
        {
            const int lump = W_CheckNumForName(finaleflat, LUMPNS_GLOBAL);
            if (lump >= 0)
            {
                V_DrawPatchFullScreen(V_CachePicture(lump, TAG_CACHE));
            }
        }
    }

    const float speed = F_TextSpeed();
    // Typing starts after ten tics. At a speed of 3 tics a character, count 40 would give (40 -
    // 10) / 3 = 10 characters.
    float shown = (float(finalecount) - 10.0f) / speed;
    // The negated comparison also turns away a NaN quotient, which a plain test for zero or less
    // would let through.
    if (!(shown > 0.0f) || !finaletext || !hu_font)
    {
        return;
    }
    // Converting a float beyond the range of long is undefined, so the value is capped first; the
    // loop stops at the terminator anyway.
    const long count = shown >= 2.0e9f ? 2000000000L : long(shown);
    // Drawing positions count from wide_delta columns inside the left edge, so the right edge is
    // lower by as much: 426 - 53 = 373.
    const int right = video.base_width - video.wide_delta;
    int x = 10, y = 10;
    for (long i = 0; i < count && finaletext[i]; i++)
    {
        // Bytes above 127 must not become negative, since std::toupper takes only unsigned char
        // values or EOF.
        int c = static_cast<unsigned char>(finaletext[i]);
        if (c == '\n')
        {
            x = 10;
            y += 11;
            continue;
        }
        if (!hud_menu_allow_lowercase)
        {
            c = std::toupper(c);
        }
        patch_t *glyph = c >= 33 && c <= 127 ? hu_font[c - 33] : nullptr;
        if (!glyph)
        {
            x += 4;
            continue;
        }
        // A glyph that would cross the right edge is dropped and x stays put, which cuts the line
        // there except for narrower glyphs that still fit.
        if (x + glyph->width > right)
        {
            continue;
        }
        if (y + glyph->height - glyph->topoffset > SCREENHEIGHT)
        {
            break;
        }
        V_DrawPatchShadowed(x, y, glyph->leftoffset, glyph->topoffset, glyph, nullptr, no_crop, nullptr, nullptr);
        x += glyph->width;
    }
}

namespace
{

// One picture of the scroller at x (from the screen's left edge).  Its
// place is cleared first unless it covers all of it, so that no earlier
// frame shows through a picture that is not drawn or has holes.
void DrawScrollerPicture(patch_t *patch, int x, int width)
{
    if ((patch == nullptr || !V_PatchCoversRows(patch, SCREENHEIGHT)) && V_FillRect)
    {
        V_FillRect(x, 0, width, SCREENHEIGHT, byte(v_darkest_color));
    }
    if (patch)
    {
        // V_DrawPatch counts from the classic area, so the margin is taken off x.
        V_DrawPatch(x - video.wide_delta, 0, patch);
    }
}

} // namespace

// Slides PFUB1 out to the right while PFUB2 follows from the left, then lays the END pictures over
// it. Positions and pictures come from finalecount alone, so frames can be skipped or repeated
// without harm to the timing.
void F_BunnyScroll(void)
{
    const int lump1 = W_CheckNumForName("W_PFUB1", LUMPNS_GLOBAL);
    const int lump2 = W_CheckNumForName("W_PFUB2", LUMPNS_GLOBAL);
    patch_t *p1 = V_CachePicture(lump1 >= 0 ? lump1 : W_GetNumForName("PFUB1"), TAG_CACHE);
    patch_t *p2 = V_CachePicture(lump2 >= 0 ? lump2 : W_GetNumForName("PFUB2"), TAG_CACHE);
    // A lump that is no picture is not drawn; the other one keeps the place
    // it has beside a picture of the classic width.
    const int w1 = p1 ? p1->width : 320;
    const int w2 = p2 ? p2->width : 320;

    // One column every two tics after count 230: count 430 gives 100, and from 870 on the value
    // stays at 320.
    int scrolled = (finalecount - 230) / 2;
    scrolled = scrolled < 0 ? 0 : scrolled > 320 ? 320 : scrolled;

    const int bw = video.base_width;
    const int x2 = (bw - w2 + 1) / 2 - 320 + scrolled;
    int x1 = (bw - w1 + 1) / 2 + scrolled;
    if (w1 == 320)
    {
        // Puts a classic PFUB1 against the right edge of a wide PFUB2. With bw and w2 at 426 and
        // no scroll yet, x1 is 53 + 53 = 106, and PFUB2 ends at -320 + 426 = 106.
        x1 += (w2 - 320) / 2;
    }
    DrawScrollerPicture(p2, x2, w2);
    // PFUB1 is drawn second because a wide one overlaps PFUB2. At the end it has to be left out:
    // 426 columns wide on a screen of 426, it would still cover everything from column 320 on.
    if (scrolled < 320)
    {
        DrawScrollerPicture(p1, x1, w1);
    }
    if (bw > w2 && V_FillRect)
    {
        // The sides beyond PFUB2 are blanked last, over whatever PFUB1 put there; 426 against 320
        // gives bands of 53.
        const int band = (bw - w2 + 1) / 2;
        V_FillRect(0, 0, band, SCREENHEIGHT, byte(v_darkest_color));
        V_FillRect(band + w2, 0, band, SCREENHEIGHT, byte(v_darkest_color));
    }

    if (finalecount < 1130)
    {
        return;
    }
    char name[10];
    if (finalecount < 1180)
    {
        std::snprintf(name, sizeof(name), "END0");
        // Reset while END0 stands, so that a later finale sounds its shots again.
        laststage = 0;
    }
    else
    {
        // Each picture lasts five tics: 1185 brings END1, and from 1210 on END6 stays.
        int stage = (finalecount - 1180) / 5;
        if (stage > 6)
        {
            stage = 6;
        }
        // Several frames may fall within one tic; laststage makes a new picture sound only on the
        // first of them.
        if (stage > laststage)
        {
            S_StartSound(nullptr, sfx_pistol);
            laststage = stage;
        }
        std::snprintf(name, sizeof(name), "END%i", stage);
    }
    patch_t *overlay = Picture(name);
    if (overlay)
    {
        V_DrawPatchShadowed(108, 68, overlay->leftoffset, overlay->topoffset, overlay, nullptr, no_crop, nullptr,
                            nullptr);
    }
}

void F_DrawFinale(void)
{
    if (mapinfo_finale)
    {
        const mapinfo_t *mi = gamemapinfo;
        switch (finalestage)
        {
            case 1:
                if (mi && (mi->flags & MI_END_BUNNY))
                {
                    F_BunnyScroll();
                }
                else if (mi && mi->endpic[0])
                {
                    V_DrawPatchFullScreen(Picture(W_CheckWidescreenPatch(mi->endpic)));
                }
                break;
            case 2:
                F_CastDrawer();
                break;
            default:
                // No text means no background either on this path, whereas the built-in path calls
                // F_TextWrite regardless.
                if (finaletext)
                {
                    F_TextWrite();
                }
                break;
        }
        return;
    }
    switch (finalestage)
    {
        case 2:
            F_CastDrawer();
            break;
        case 1:
            DrawBuiltinArt();
            break;
        default:
            F_TextWrite();
            break;
    }
}
