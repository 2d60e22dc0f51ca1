// Status bar start-up and level start: the list of bars with the
// alternative HUD's bar at its slot, the small HUD font, the face and icon
// pictures, the crosshair labels an add-on's pictures replace, the message
// texts; the per-level reset of every element; the strip behind the bar,
// sized for the resolution and colour depth; and the key blinking a locked
// door asks for.
#include "screens/st_bar.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <strings.h>

#include "core/d_mode.h"
#include "core/m_array.h"
#include "core/m_misc.h"
#include "core/v_patch.h"
#include "core/w_wad.h"
#include "core/z_zone.h"
#include "actors/p_inter.h"
#include "net/net_client.h"
#include "render/r_main.h"
#include "screens/am_map.h"
#include "screens/hu_stuff.h"
#include "screens/st_keshudbar.h"
#include "screens/st_stuff.h"
#include "state/d_state.h"
#include "state/v_palette.h"
#include "state/v_screen.h"
#include "render/r_settings.h"

int keshud_slot;
int keshud_screenblocks;
char killchar = 'K';
int keyblinkkeys[3];
int keyblinktics;
patch_t *stbersrk, *stinfnty;
int lu_berserk = -1;
patch_t **hu_font;
hudfont_t *stcfnt;
patch_t *font_extras[7];
int key_override[6] = {-1, -1, -1, -1, -1, -1};
byte *st_backing_screen;
pixel32_t *st_backing_screen32;
int st_backing_rows;

namespace
{

size_t backing_size;
bool backing_truecolor;

patch_t *RequiredPatch(const char *name)
{
    return V_CachePictureName(name, TAG_STATIC);
}

void LoadFaces(void)
{
    char name[32];
    array_clear(facepatches);
    for (int k = 0; k < 5; k++)
    {
        for (int i = 0; i < 3; i++)
        {
            snprintf(name, sizeof(name), "STFST%d%d", k, i);
            array_push(facepatches, RequiredPatch(name));
        }
        const char *const formats[] = {"STFTR%d0", "STFTL%d0", "STFOUCH%d", "STFEVL%d", "STFKILL%d"};
        for (const char *format : formats)
        {
            snprintf(name, sizeof(name), format, k);
            name[8] = '\0';
            array_push(facepatches, RequiredPatch(name));
        }
    }
    array_push(facepatches, RequiredPatch("STFGOD0"));
    array_push(facepatches, RequiredPatch("STFDEAD0"));
    have_xdthfaces = 0;
    for (int d = 0; d < 9; d++)
    {
        snprintf(name, sizeof(name), "STFXDTH%d", d);
        patch_t *patch = ST_OptionalPatch(name);
        if (patch == nullptr)
        {
            break;
        }
        array_push(facepatches, patch);
        have_xdthfaces++;
    }
    array_clear(facebackpatches);
    for (int d = 0; d < 4; d++)
    {
        snprintf(name, sizeof(name), "STFB%d", d);
        array_push(facebackpatches, RequiredPatch(name));
    }
}

// An add-on's crosshair picture names its choice; one that is no picture
// removes the choice.
void CheckCrosshairs(void)
{
    static char labels[10][9];
    for (int i = 1; i <= 9; i++)
    {
        if (crosshair_lumps[i] == nullptr)
        {
            continue;
        }
        const int lump = W_CheckNumForName(crosshair_lumps[i], LUMPNS_GLOBAL);
        if (lump < 0 || lumpinfo[lump].wad_file == nullptr)
        {
            continue;
        }
        if (V_LumpIsPatch(lump))
        {
            snprintf(labels[i], sizeof(labels[i]), "%s", crosshair_lumps[i]);
            crosshair_strings[i] = labels[i];
        }
        else
        {
            crosshair_lumps[i] = nullptr;
        }
    }
    crosshair.hb_patch = crosshair.ab_patch = nullptr;
    crosshair.lpatch = crosshair.rpatch = nullptr;
}

void LoadSmallFont(void)
{
    stcfnt = nullptr;
    for (int i = 0; i < array_size(hudfonts); i++)
    {
        if (hudfonts[i].stem && strcasecmp(hudfonts[i].stem, "STCFN") == 0)
        {
            stcfnt = &hudfonts[i];
            break;
        }
    }
    if (stcfnt == nullptr)
    {
        static hudfont_t own;
        own = hudfont_t{};
        own.stem = const_cast<char *>("STCFN");
        own.type = SBF_PROPORTIONAL;
        LoadHUDFont(&own);
        stcfnt = &own;
    }
    hu_font = stcfnt->characters;
}

// The console player's name and the pronoun words of obituaries from the
// configuration.  The pronouns split at each "/" into at most five words
// that replace, in order, those of %g, %h, %p, %s and %r; fewer words leave
// the later ones as they were, and two adjacent slashes give an empty word.
void SetObituaryNames(void)
{
    static const char *default_names[MAXPLAYERS];
    static const char *default_words[5];
    static char *name_copy;
    static char *words_copy;
    if (default_names[0] == nullptr)
    {
        std::copy(std::begin(playerstr), std::end(playerstr), default_names);
        for (int i = 0; i < 5; i++)
        {
            default_words[i] = obituary_pronouns[i][1];
        }
    }
    std::copy(std::begin(default_names), std::end(default_names), playerstr);
    for (int i = 0; i < 5; i++)
    {
        obituary_pronouns[i][1] = default_words[i];
    }
    free(name_copy);
    free(words_copy);
    name_copy = words_copy = nullptr;

    if (consoleplayer >= 0 && consoleplayer < MAXPLAYERS)
    {
        name_copy = M_StringDuplicate(net_player_name ? net_player_name : "Player");
        playerstr[consoleplayer] = name_copy;
    }
    if (pronouns == nullptr || pronouns[0] == '\0')
    {
        return;
    }
    words_copy = M_StringDuplicate(pronouns);
    char *word = words_copy;
    for (int i = 0; i < 5 && word != nullptr; i++)
    {
        char *slash = std::strchr(word, '/');
        if (slash != nullptr)
        {
            *slash = '\0';
        }
        obituary_pronouns[i][1] = word;
        word = slash != nullptr ? slash + 1 : nullptr;
    }
}

} // namespace

patch_t *ST_OptionalPatch(const char *name)
{
    return V_CheckPictureName(name, LUMPNS_GLOBAL, TAG_STATIC);
}

int ST_StripRows(int bar_height)
{
    const int h = std::clamp(bar_height, 0, SCREENHEIGHT);
    if (h == 0)
    {
        return 0;
    }
    const int on_screen = y1lookup[h];
    const int tiled = y2lookup[SCREENHEIGHT - 1] - y1lookup[SCREENHEIGHT - h] + 1;
    return std::max(on_screen, tiled);
}

void ST_SetHeight(int height)
{
    st_height = height;
}

void ST_Init(void)
{
    sbardef = ST_ParseSbarDef();
    if (sbardef == nullptr)
    {
        // Made like a read definition, so that the same code frees both.
        sbardef = static_cast<sbardef_t *>(calloc(1, sizeof(sbardef_t)));
        statusbar_t dummy{};
        dummy.height = SCREENHEIGHT;
        dummy.fullscreenrender = true;
        dummy.name = M_StringDuplicate("Dummy");
        array_push(sbardef->statusbars, dummy);
    }

    // The alternative HUD takes the last bar's place when there are two or
    // more, so that bar follows it.
    const int n = array_size(sbardef->statusbars);
    if (n > 1)
    {
        keshud_slot = n - 1;
        const statusbar_t last = sbardef->statusbars[n - 1];
        array_push(sbardef->statusbars, last);
        sbardef->statusbars[keshud_slot] = CreateKeshudStatusBar();
    }
    else
    {
        keshud_slot = n;
        array_push(sbardef->statusbars, CreateKeshudStatusBar());
    }
    keshud_screenblocks = keshud_slot + 10;
    st_keshud = keshud_screenblocks == screenblocks && !(automapactive && !automapoverlay);

    LoadSmallFont();

    const statusbar_t *first = &sbardef->statusbars[0];
    if (!first->fullscreenrender)
    {
        st_height_screenblocks10 = std::clamp(first->height, 0, SCREENHEIGHT) & ~1;
        ST_SetHeight(st_height_screenblocks10);
    }

    LoadFaces();
    CheckCrosshairs();
    HU_InitCommandHistory();
    HU_InitMessageTexts();
    SetObituaryNames();

    killchar = gamemission == MISSION_PLOM || gamemission == MISSION_PLOM3 ? 'F' : 'K';
    std::fill(std::begin(key_override), std::end(key_override), -1);

    stbersrk = ST_OptionalPatch("STBERSRK");
    lu_berserk = -1;
    if (stbersrk == nullptr)
    {
        lu_berserk = W_CheckNumForName("PSTRA0", LUMPNS_SPRITES);
        if (lu_berserk < 0)
        {
            lu_berserk = W_CheckNumForName("MEDIA0", LUMPNS_SPRITES);
        }
    }
    stinfnty = ST_OptionalPatch("STINFNTY");

    static const char *const extras[7] = {"HUDKILLS", "HUDITEMS", "HUDSCRTS", "HUDINVIS",
                                          "HUDINVUL", "HUDLIGHT", "HUDSUIT"};
    for (int i = 0; i < 7; i++)
    {
        font_extras[i] = ST_OptionalPatch(extras[i]);
    }

    ST_KeshudLoadPatches();
    ST_KeshudInitStacks(&sbardef->statusbars[keshud_slot]);
    if (st_keshud)
    {
        std::vector<st_box_t> boxes;
        UpdateKeshudStacks(boxes);
    }
}

void ST_Start(void)
{
    std::fill(std::begin(keyblinkkeys), std::end(keyblinkkeys), 0);
    keyblinktics = 0;
    player_t *player = &players[displayplayer];
    sbar_health = player->health;
    sbar_armor = player->armorpoints;
    if (sbardef == nullptr)
    {
        return;
    }
    for (int b = 0; b < array_size(sbardef->statusbars); b++)
    {
        statusbar_t *bar = &sbardef->statusbars[b];
        for (int i = 0; i < array_size(bar->children); i++)
        {
            ResetElem(&bar->children[i], player);
        }
    }
    ST_ResetTitle();
    last_index = -1;
    last_time = 0;
    distance = 0;
    duration = 0;
    HU_StartCrosshair();
}

void ST_InitRes(void)
{
    const int rows = ST_StripRows(st_height);
    const size_t size = (size_t)rows * (size_t)std::max(video.width, 0);
    // A strip left from a larger screen is kept, but only the rows this
    // screen draws into it count: what an earlier screen left past them is
    // not this screen's.
    if (backing_size >= size && backing_truecolor == (truecolor_rendering != 0) &&
        (st_backing_screen || st_backing_screen32 || size == 0))
    {
        st_backing_rows = rows;
        return;
    }
    if (st_backing_screen)
    {
        Z_Free(st_backing_screen);
        st_backing_screen = nullptr;
    }
    if (st_backing_screen32)
    {
        Z_Free(st_backing_screen32);
        st_backing_screen32 = nullptr;
    }
    backing_size = size;
    backing_truecolor = truecolor_rendering != 0;
    st_backing_rows = rows;
    if (size == 0)
    {
        return;
    }
    if (backing_truecolor)
    {
        st_backing_screen32 = (pixel32_t *)Z_Malloc(size * sizeof(pixel32_t), TAG_STATIC, nullptr);
    }
    else
    {
        st_backing_screen = (byte *)Z_Malloc(size, TAG_STATIC, nullptr);
    }
    st_refresh_background = 1;
}

void ST_SetKeyBlink(player_t *player, int blue, int yellow, int red)
{
    if (player != &players[displayplayer])
    {
        return;
    }
    std::fill(std::begin(key_override), std::end(key_override), -1);
    keyblinktics = 56;
    const int kinds[3] = {blue, yellow, red};
    for (int c = 0; c < 3; c++)
    {
        const bool card = player->cards[c] != 0, skull = player->cards[c + 3] != 0;
        bool blinks;
        switch (kinds[c])
        {
        case 1: blinks = !card; break;
        case 2: blinks = !skull; break;
        case 3: blinks = !card || !skull; break;
        case 4: blinks = !card && !skull; break;
        default: blinks = false; break;
        }
        keyblinkkeys[c] = blinks ? kinds[c] : 0;
    }
}

void ST_FreeBars(void)
{
    if (sbardef == nullptr)
    {
        return;
    }
    // The alternative HUD's bar belongs to its builder: it leaves the list
    // first, and the bars after it move back to where they were read.
    statusbar_t *bars = sbardef->statusbars;
    const int n = array_size(bars);
    if (keshud_slot >= 0 && keshud_slot < n)
    {
        std::memmove(&bars[keshud_slot], &bars[keshud_slot + 1], sizeof(statusbar_t) * size_t(n - keshud_slot - 1));
        array_resize(sbardef->statusbars, n - 1);
    }
    ST_FreeSbarDef(sbardef);
    sbardef = nullptr;
    statusbar = nullptr;
    oldbarindex = -1;
}
