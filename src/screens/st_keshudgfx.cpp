// The alternative HUD's fixed graphics, drawn every frame under its bar's
// elements: pieces of the classic status bar picture, the free patch
// slots, the ammo, health and armour gauges made of repeated patches, the
// single-player face background and the four icons.  The optional picture
// sets an add-on may supply are loaded here at start-up; without them the
// icons fall back to the pick-up sprites and the carousel pictograms.
#include "screens/st_keshudbar.h"

#include <algorithm>
#include <cstdio>

#include "actors/p_deh.h"
#include "core/v_patch.h"
#include "core/w_wad.h"
#include "core/z_zone.h"
#include "screens/st_bar.h"
#include "screens/st_stuff.h"
#include "screens/v_video.h"
#include "state/d_state.h"
#include "state/p_info.h"
#include "state/v_screen.h"

// Turns the `keshud` settings and the displayed player's state into patches drawn in a fixed
// back-to-front order. ST_KeshudLoadPatches reads the slot names from the settings and fills the
// shared patch tables, so it has to run after the settings are known and before the first
// DrawKeshudGraphics. That function decides per item whether to draw, then hands over to helpers
// that choose a picture and work out its place. Single pictures and gauges end in V_DrawPatch,
// while cut-outs of the status bar go through DrawPatchInternal with a crop. An item with a
// negative x is switched off, free slots excepted, which go by their lump number.
patch_t *khbersrk, *khinfnty;
patch_t *khammo[4], *khambar[2], *khweap[9], *khealth[2], *khhlbar[2], *kharmor[3], *kharbar[2];
int keshud_patchlump[8] = {-1, -1, -1, -1, -1, -1, -1, -1};

namespace
{

patch_t *PatchOfLump(int lump)
{
    return V_CachePicture(lump, TAG_STATIC);
}

patch_t *KeshudPicture(const char *name)
{
    return PatchOfLump(W_CheckNumForName(name, LUMPNS_GLOBAL));
}

patch_t *Sprite(const char *name)
{
    return PatchOfLump(W_CheckNumForName(name, LUMPNS_SPRITES));
}

// "<stem>%d" for 0 .. count - 1; with all_or_none a missing one makes the
// set unusable (first entry null), otherwise loading stops there and what
// was found stays.
void LoadSet(patch_t **set, int count, const char *stem, bool all_or_none)
{
    // Lump names hold eight characters, so a stem may have at most seven and a set at most ten
    // pictures; "KHHLBAR" plus one digit just fits.
    char name[16];
    std::fill(set, set + count, nullptr);
    for (int i = 0; i < count; i++)
    {
        snprintf(name, sizeof(name), "%s%d", stem, i);
        set[i] = KeshudPicture(name);
        if (set[i] == nullptr)
        {
            if (all_or_none)
            {
                // Callers test only entry 0 before indexing the whole set, so clearing it is
                // enough to disable the set, even though pictures loaded earlier stay in the later
                // entries.
                set[0] = nullptr;
            }
            return;
        }
    }
}

// The ready weapon's ammo type, or AMMO_NONE.
int ReadyAmmoType(const player_t *player)
{
    // The bounds test comes before the table lookup because readyweapon may hold a value that is
    // no index into weaponinfo.
    const int w = player->readyweapon;
    if (w < 0 || w >= NUMWEAPONINFO)
    {
        return AMMO_NONE;
    }
    return static_cast<int>(weaponinfo[w].ammo);
}

void DrawSlots(int first, int last)
{
    for (int i = first; i <= last; i++)
    {
        if (keshud_patchlump[i] >= 0)
        {
            DrawKeshudPatch(&keshud.patch[i], PatchOfLump(keshud_patchlump[i]), keshud.patch_offsets == 0);
        }
    }
}

void DrawFaceBackground(void)
{
    patch_t *back = V_CachePictureName("STFB0", TAG_STATIC);
    if (back == nullptr)
    {
        return;
    }
    const int w = back->width, h = back->height, lo = back->leftoffset, to = back->topoffset;
    // The face's widescreen shift is already in this x, so the chunk itself asks for none;
    // otherwise DrawKeshudSBChunk would shift it twice. STFB0 is not drawn: it only gives the size
    // and offsets of the piece cut from the bar, whose bottom edge lies 32 rows below face.y, less
    // the top offset.
    const keshud_chunkspec_t chunk = {KeshudWideShift(keshud.face.x, keshud.face.wide) + lo,
                                      keshud.face.y + 32 - h - to,
                                      0,
                                      lo + 143,
                                      1 - to,
                                      w,
                                      h};
    DrawKeshudSBChunk(&chunk);
}

void DrawAmmoIcon(int type)
{
    // The icon of the type, types above 3 taking the last one (the index
    // is worked out by value: no reference to a temporary bound).
    const int icon = type < 0 ? 0 : type > 3 ? 3 : type;
    if (khammo[0])
    {
        DrawKeshudPatch(&keshud.ammoicon, khammo[icon], false);
        return;
    }
    static const char *const small[4] = {"CLIPA0", "SHELA0", "CELLA0", "ROCKA0"};
    static const char *const big[4] = {"AMMOA0", "SBOXA0", "CELPA0", "BROKA0"};
    const char *name = (keshud.ammoicon_big ? big : small)[icon];
    // Fallback pictures are placed by their top left corner, whereas pictures of the optional set
    // keep the offsets stored in them.
    DrawKeshudPatch(&keshud.ammoicon, Sprite(name), true);
}

void DrawWeaponIcon(int weapon)
{
    static const char *const icons[9] = {"SMFIST0", "SMPISG0", "SMSHOT0", "SMMGUN0", "SMLAUN0",
                                         "SMPLAS0", "SMBFGG0", "SMCSAW0", "SMSGN20"};
    // This test also guards both nine-entry tables below, so a weapon outside 0 to 8 gets the
    // unknown picture even when the optional set is loaded.
    if (weapon < 0 || weapon > 8)
    {
        DrawKeshudPatch(&keshud.weaponicon, KeshudPicture("SMUNKN0"), true);
    }
    else if (khweap[0])
    {
        DrawKeshudPatch(&keshud.weaponicon, khweap[weapon], false);
    }
    else
    {
        DrawKeshudPatch(&keshud.weaponicon, KeshudPicture(icons[weapon]), true);
    }
}

} // namespace

void ST_KeshudLoadPatches(void)
{
    for (int i = 0; i < 8; i++)
    {
        // Reset first, so that a slot without a name stays empty if loading runs again.
        keshud_patchlump[i] = -1;
        const char *name = keshud.patch_name[i];
        if (name == nullptr)
        {
            continue;
        }
        // Sprites win: a name found both among the sprites and the global lumps gives the sprite.
        int lump = W_CheckNumForName(name, LUMPNS_SPRITES);
        if (lump < 0)
        {
            lump = W_CheckNumForName(name, LUMPNS_GLOBAL);
        }
        keshud_patchlump[i] = lump;
    }
    khbersrk = KeshudPicture("KHBERSRK");
    LoadSet(khammo, 4, "KHAMMO", true);
    LoadSet(khambar, 2, "KHAMBAR", false);
    LoadSet(khweap, 9, "KHWEAP", true);
    LoadSet(khealth, 2, "KHEALTH", true);
    LoadSet(khhlbar, 2, "KHHLBAR", false);
    LoadSet(kharmor, 3, "KHARMOR", true);
    LoadSet(kharbar, 2, "KHARBAR", false);
    khinfnty = KeshudPicture("KHINFNTY");
}

int KeshudWideShift(int x, int wide)
{
    if (wide == 1 || wide == -1)
    {
        return x + wide * st_wide_shift;
    }
    if (wide == 2 || wide == -2)
    {
        // The halving leaves only the sign, so wide -2 with a wide_delta of 50 moves x from 10 to
        // -40. Values of wide outside -2 to 2, and 0, leave x alone.
        return x + wide / 2 * video.wide_delta;
    }
    return x;
}

void DrawKeshudPatch(const keshud_picspec_t *p, patch_t *patch, bool keep_corner)
{
    if (patch == nullptr)
    {
        return;
    }
    int x = KeshudWideShift(p->x, p->wide);
    if (p->align == 1)
    {
        x -= patch->width;
    }
    else if (p->align == 0)
    {
        x -= patch->width / 2;
    }
    int y = p->y;
    if (p->vlign == -1)
    {
        y -= patch->height;
    }
    else if (p->vlign == 0)
    {
        y -= patch->height / 2;
    }
    // V_DrawPatch subtracts the patch's offsets; adding them here cancels that, so the aligned
    // corner lands exactly at x, y.
    if (keep_corner)
    {
        x += patch->leftoffset;
        y += patch->topoffset;
    }
    V_DrawPatch(x, y, patch);
}

keshud_gauge_count_t KeshudGaugeCounts(const keshud_barspec_t *g, bool two_patches, int value, int max)
{
    keshud_gauge_count_t counts = {{0, 0}};
    // Besides meaning an empty gauge, this keeps the division by ups below from dividing by zero.
    if (g->ups <= 0)
    {
        return counts;
    }
    // A maximum of 0 or below has no scale: the gauge shows full.
    const int64_t p = max > 0 ? int64_t(value) * 100 / max : 100;
    // With a second patch, the part above 100 percent goes to layer 1 instead of lengthening layer
    // 0. For value 150, max 100 and ups 1000, the layers get 10 and 5 copies; with one patch,
    // layer 0 gets 15, and its cap of 200 percent would stop it at 20.
    const bool overflow = two_patches && (max > 0 ? value > max : p > 100);
    const int64_t cap = overflow ? 100 : 200;
    // More copies than this cannot all be seen however the gauge is placed.
    const int64_t most = MAX_BASE_WIDTH + SCREENHEIGHT;
    const int64_t percents[2] = {p, overflow ? p - 100 : 0};
    for (int layer = 0; layer < 2; layer++)
    {
        const int64_t n = std::min(cap, percents[layer]) * 100 / g->ups;
        // A negative value gives a negative count, which becomes 0 here.
        counts.layer[layer] = std::clamp<int64_t>(n, 0, most);
    }
    return counts;
}

void DrawKeshudBar(const keshud_barspec_t *g, patch_t *const patches[2], int value, int max)
{
    const bool two = patches[1] != nullptr;
    const keshud_gauge_count_t counts = KeshudGaugeCounts(g, two, value, max);
    for (int layer = 0; layer < 2; layer++)
    {
        patch_t *patch = patches[layer];
        const int64_t n = counts.layer[layer];
        if (n <= 0 || patch == nullptr)
        {
            continue;
        }
        int64_t dx = g->xstep, dy = g->ystep;
        // With no step set, copies sit side by side, one patch width apart; each layer uses its
        // own patch's width.
        if (dx == 0 && dy == 0)
        {
            dx = patch->width;
        }
        int64_t x = KeshudWideShift(g->x, g->wide);
        if (g->align == 1)
        {
            // The start moves back by the whole run, so each layer is aligned by its own count: at
            // x 100 with a step of 8, 10 copies start at 20 and 5 copies at 60.
            x -= dx * n;
        }
        else if (g->align == 0)
        {
            x -= dx * n / 2;
        }
        int64_t y = g->y;
        if (g->vlign == -1)
        {
            y -= dy * n;
        }
        else if (g->vlign == 0)
        {
            y -= dy * n / 2;
        }
        for (int64_t k = 0; k < n; k++)
        {
            V_DrawPatch(int(x + k * dx), int(y + k * dy), patch);
        }
    }
}

void DrawKeshudSBChunk(const keshud_chunkspec_t *c)
{
    int lump = W_CheckNumForName("W_STBAR", LUMPNS_GLOBAL);
    if (lump < 0)
    {
        lump = W_GetNumForName("STBAR");
    }
    patch_t *picture = V_CachePicture(lump, TAG_STATIC);
    if (picture == nullptr)
    {
        return;
    }
    // The source rectangle counts from the picture's middle 320 columns;
    // it is kept inside the picture.
    const int w = picture->width, h = picture->height;
    crop_t crop{};
    // In a picture 426 wide, an sx of 10 becomes column 63. The inner max keeps the upper bound
    // from falling below the lower one, which std::clamp does not allow.
    crop.left = std::clamp(c->sx + (w - 320) / 2, 0, std::max(w - 1, 0));
    crop.top = std::clamp(c->sy, 0, std::max(h - 1, 0));
    crop.width = std::min(c->sw, w - crop.left);
    crop.height = std::min(c->sh, h - crop.top);
    if (crop.width <= 0 || crop.height <= 0)
    {
        return;
    }
    DrawPatchInternal(KeshudWideShift(c->x, c->wide), c->y, 0, 0, nullptr, nullptr, nullptr, crop, picture, 0);
}

void DrawKeshudGraphics(void)
{
    if (!st_keshud)
    {
        return;
    }
    const keshud_t &k = keshud;
    player_t *player = &players[displayplayer];

    for (const keshud_chunkspec_t &chunk : k.sbchunk)
    {
        if (chunk.x >= 0)
        {
            DrawKeshudSBChunk(&chunk);
        }
    }
    DrawSlots(0, 3);

    const int ammo_type = ReadyAmmoType(player);
    const bool uses_ammo = ammo_type != AMMO_NONE;
    // The range test protects the player's ammo arrays, since a type other than AMMO_NONE may
    // still lie outside them.
    if (uses_ammo && ammo_type >= 0 && ammo_type < NUMAMMO && k.ammobar.x >= 0 && khambar[0])
    {
        int max = player->maxammo[ammo_type];
        if (!k.ammobar_resize)
        {
            // Without resizing, the scale stays that of a player with no backpack: with a backpack
            // and a maximum of 400, 300 rounds show as 150 percent, not 75.
            max /= (player->backpack ? 1 : 0) + 1;
        }
        DrawKeshudBar(&k.ammobar, khambar, player->ammo[ammo_type], max);
    }
    if (k.healthbar.x >= 0 && khhlbar[0])
    {
        DrawKeshudBar(&k.healthbar, khhlbar, sbar_health, deh_max_health);
    }
    if ((!k.armor_hide || player->armorpoints > 0) && k.armorbar.x >= 0 && kharbar[0])
    {
        // Half the maximum counts as full, so armour at deh_max_armor reaches 200 percent, the
        // most a gauge shows.
        DrawKeshudBar(&k.armorbar, kharbar, sbar_armor, deh_max_armor / 2);
    }

    // Drawn after the gauges, so these four slots can overlay them, while slots 0 to 3 lie
    // beneath.
    DrawSlots(4, 7);

    if (k.face.x >= 0 && k.face_bg && !netgame)
    {
        DrawFaceBackground();
    }
    if (k.ammoicon.x >= 0 && uses_ammo)
    {
        DrawAmmoIcon(ammo_type);
    }
    if (k.weaponicon.x >= 0)
    {
        DrawWeaponIcon(player->readyweapon);
    }
    const bool berserk = player->powers[pw_strength] != 0;
    if (k.healthicon.x >= 0)
    {
        if (khealth[0])
        {
            DrawKeshudPatch(&k.healthicon, khealth[berserk ? 1 : 0], false);
        }
        else
        {
            DrawKeshudPatch(&k.healthicon, Sprite(berserk ? "PSTRA0" : "MEDIA0"), true);
        }
    }
    if (k.armoricon.x >= 0 && !(k.armor_hide && player->armorpoints <= 0))
    {
        if (kharmor[0])
        {
            // armortype is clamped because the set has just three pictures, entry 0 standing for
            // no armour.
            DrawKeshudPatch(&k.armoricon, kharmor[std::clamp(player->armortype, 0, 2)], false);
        }
        else
        {
            const char *name = player->armortype >= 2 ? "ARM2A0" : player->armortype == 1 ? "ARM1A0" : "BON2A0";
            DrawKeshudPatch(&k.armoricon, Sprite(name), true);
        }
    }
}
