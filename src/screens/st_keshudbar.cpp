// The alternative HUD's bar: built once at start-up from the `keshud`
// settings into an ordinary status bar (numbers, weapon and key graphics,
// face, ammo stock, text widgets, carousel, minimap), so that the common
// element code updates and draws it.  Both keys of a colour show as the
// data's picture of the pair, or as the loaded card and skull side by
// side.  Its five fonts are private: no status bar definition can name
// them.  An item whose x is negative adds nothing, except the text widgets
// and the minimap, which are always made.
#include "screens/st_keshudbar.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "core/i_system.h"
#include "core/m_array.h"
#include "core/m_misc.h"
#include "core/v_patch.h"
#include "core/w_wad.h"
#include "core/z_zone.h"
#include "screens/st_bar.h"
#include "state/v_screen.h"

// Turns the layout settings into a status bar made of ordinary elements. Each build frees the
// previous children, loads the fonts, then appends elements to one growing array and returns a bar
// pointing at it. Elements are copied into the array by value while their records and condition
// arrays are shared through pointers, so later changes go through the copy in the array. The
// elements point at these global fonts, which therefore have to outlive the bar. A new build also
// invalidates the bar returned before it, because both it and this code refer to the same
// children.
numberfont_t keshud_font_tall, keshud_font_readyammo, keshud_font_ammo;
hudfont_t keshud_font_console, keshud_font_digits;

namespace
{

// The conditions the bar uses.
enum
{
    // These go as plain numbers into condition records, so the gaps matter: renumbering an entry
    // would select another test.
    SBC_WEAPON_OWNED = 0,
    SBC_SELECTED_WEAPON_HAS_AMMO = 4,
    SBC_WEAPON_SLOT_OWNED = 6,
    SBC_WEAPON_SLOT_NOT_OWNED = 7,
    SBC_ITEM_OWNED = 10,
    SBC_ITEM_NOT_OWNED = 11,
    SBC_GAME_TYPE_EQ = 14,
    SBC_GAME_TYPE_NE = 15,
    SBC_AUTOMAP_MODE = 19,
    SBC_WEAPON_NOT_OWNED = 22,
    SBC_ARMOR_GE = 27,
};

// The number types the bar shows.
enum
{
    SBN_HEALTH = 0,
    SBN_ARMOR = 1,
    SBN_FRAGS = 2,
    SBN_AMMO = 3,
    SBN_SELECTED_AMMO = 4,
    SBN_MAX_AMMO = 5,
};

// Passed as the parameter of the item conditions, in the same numbering that gives the keys 1 to
// 6.
constexpr int ITEM_BERSERK = 18;

// The children of the bar last built; they belong to this file (the bar
// list lets go of them without freeing).
sbarelem_t *built_children;

bool LumpExists(const char *name)
{
    return W_CheckNumForName(name, LUMPNS_GLOBAL) >= 0;
}

// Loads "<format % d>" for d = 0 .. count - 1 into slots in order, stopping
// at the first missing one; true when all were found.
bool LoadDigits(patch_t **slots, const char *format, int count)
{
    // A failed load leaves the digits found so far in slots, so the caller has to replace them
    // with a fallback.
    char name[16];
    for (int d = 0; d < count; d++)
    {
        snprintf(name, sizeof(name), format, d);
        patch_t *patch = ST_OptionalPatch(name);
        if (patch == nullptr)
        {
            return false;
        }
        slots[d] = patch;
    }
    return true;
}

// Takes each classic glyph that exists; a missing one leaves its slot.
void TakeClassic(patch_t **slots, const char *format, int count)
{
    char name[16];
    for (int d = 0; d < count; d++)
    {
        snprintf(name, sizeof(name), format, d);
        if (patch_t *patch = ST_OptionalPatch(name))
        {
            slots[d] = patch;
        }
    }
}

// Tallest glyph of the font, skipping empty slots; a font with no glyphs gives 0.
int MaxHeight(const numberfont_t *font)
{
    int h = 0;
    for (const patch_t *p : font->numbers)
    {
        h = p ? std::max<int>(h, p->height) : h;
    }
    for (const patch_t *p : {font->minus, font->percent})
    {
        h = p ? std::max<int>(h, p->height) : h;
    }
    return h;
}

void LoadNumberFonts(void)
{
    numberfont_t &tall = keshud_font_tall;
    tall = numberfont_t{};
    tall.name = const_cast<char *>("KeshudTall");
    // The private set counts only when complete: ten digits, minus and percent. If one is missing,
    // each classic glyph that exists replaces its private counterpart, which keeps the two styles
    // from mixing where the classic set is whole.
    bool own = LoadDigits(tall.numbers, "KHTNUM%d", 10);
    if (own)
    {
        tall.minus = ST_OptionalPatch("KHTMINUS");
        tall.percent = ST_OptionalPatch("KHTPRCNT");
        own = tall.minus && tall.percent;
    }
    if (!own)
    {
        TakeClassic(tall.numbers, "STTNUM%d", 10);
        if (patch_t *p = ST_OptionalPatch("STTMINUS"))
        {
            tall.minus = p;
        }
        if (patch_t *p = ST_OptionalPatch("STTPRCNT"))
        {
            tall.percent = p;
        }
    }
    tall.maxheight = MaxHeight(&tall);

    numberfont_t &ready = keshud_font_readyammo;
    ready = numberfont_t{};
    ready.name = const_cast<char *>("KeshudReadyAmmo");
    patch_t *minus = ST_OptionalPatch("KHRMINUS");
    // Needs all ten digits and the minus, otherwise the tall font's glyphs are taken over whole.
    // That is why the tall font has to be finished first. No percent sign is set in either case.
    if (LoadDigits(ready.numbers, "KHRNUM%d", 10) && minus)
    {
        ready.minus = minus;
        ready.maxheight = MaxHeight(&ready);
    }
    else
    {
        std::copy(std::begin(tall.numbers), std::end(tall.numbers), ready.numbers);
        ready.minus = tall.minus;
        ready.maxheight = tall.maxheight;
    }

    numberfont_t &ammo = keshud_font_ammo;
    ammo = numberfont_t{};
    ammo.name = const_cast<char *>("KeshudAmmo");
    if (!LoadDigits(ammo.numbers, "KHAMNUM%d", 10))
    {
        TakeClassic(ammo.numbers, "STYSNUM%d", 10);
    }
    ammo.maxheight = MaxHeight(&ammo);

    // Runs after the fallbacks are settled, so the cell width comes from the digit 0 that will
    // really be shown.
    for (numberfont_t *font : {&tall, &ready, &ammo})
    {
        font->type = SBF_MONO_FIRST;
        // Without a digit 0 in either set the cell is empty, as for any
        // font whose first glyph is missing.
        font->monowidth = font->numbers[0] ? font->numbers[0]->width : 0;
    }
}

// The rest of the element starts zeroed, so its child and condition arrays are null and ready for
// array_push.
sbarelem_t NewElem(int type, int x, int y, int alignment)
{
    sbarelem_t elem{};
    elem.type = static_cast<sbarelemtype_t>(type);
    elem.x = x;
    elem.y = y;
    elem.alignment = alignment;
    elem.translation = CR_NONE;
    elem.numbercolor = CR_NONE;
    return elem;
}

// The push may allocate or move the conditions array, so call this before the element is copied
// into a list, or on the copy inside the list. A push on the local original afterwards would not
// reliably reach the copy.
void AddCondition(sbarelem_t *elem, int condition, int param)
{
    sbarcondition_t c{};
    c.condition = condition;
    c.param = param;
    array_push(elem->conditions, c);
}

// A graphic of the picture "<stem><number>" at (x, y).
sbarelem_t Graphic(int x, int y, int alignment, const char *stem, int number)
{
    sbarelem_t elem = NewElem(SBE_GRAPHIC, x, y, alignment);
    char name[24];
    // Lump names hold at most eight characters, so the stem is cut at seven to leave room for one
    // digit: "KHW0NUM" and 9 give "KHW0NUM9". The record gets a heap copy because name is local.
    snprintf(name, sizeof(name), "%.7s%d", stem, number);
    ST_NewRecord<sbe_graphic_t>(&elem)->patch_name = M_StringDuplicate(name);
    return elem;
}

void AddGraphic(sbarelem_t *&children, const keshud_pos_t &pos, const char *stem, int number,
                std::initializer_list<std::pair<int, int>> conditions)
{
    sbarelem_t elem = Graphic(pos.x, pos.y, KeshudWideBits(pos.wide), stem, number);
    for (const auto &[condition, param] : conditions)
    {
        AddCondition(&elem, condition, param);
    }
    array_push(children, elem);
}

// Both keys of colour k (1 blue, 2 yellow, 3 red): the data's own picture
// of the pair (number k + 5) when it has one; otherwise the card (k - 1)
// and the skull (k + 2) side by side, starting 3 pixels left of a single
// key's place as the classic bar puts them.
void AddKeyPair(sbarelem_t *&children, const keshud_pos_t &pos, const char *stem, int k)
{
    // For blue, k = 1, the pair is number 6, as in STKEYS6. The private key set is used only when
    // numbers 0 to 8 all exist, so the side by side form below is for the classic set.
    char name[24];
    snprintf(name, sizeof(name), "%.7s%d", stem, k + 5);
    if (LumpExists(name))
    {
        AddGraphic(children, pos, stem, k + 5, {{SBC_ITEM_OWNED, k}, {SBC_ITEM_OWNED, k + 3}});
        return;
    }
    // The list carries the position and both conditions; its two graphics sit at 0, 0 and are laid
    // out by the list. With the default x of 239 it starts at 236.
    sbarelem_t pair = NewElem(SBE_LIST, pos.x - 3, pos.y, KeshudWideBits(pos.wide));
    sbe_list_t *list = ST_NewRecord<sbe_list_t>(&pair);
    list->horizontal = true;
    list->spacing = 0;
    array_push(pair.children, Graphic(0, 0, 0, stem, k - 1));
    array_push(pair.children, Graphic(0, 0, 0, stem, k + 2));
    AddCondition(&pair, SBC_ITEM_OWNED, k);
    AddCondition(&pair, SBC_ITEM_OWNED, k + 3);
    array_push(children, pair);
}

void AddNumber(sbarelem_t *&children, const keshud_numspec_t &spec, int type, numberfont_t *font, int maxlength,
               int percent)
{
    sbarelem_t elem{};
    CreateKeshudNumber(&elem, spec.x, spec.y, spec.wide, spec.align, type, font, maxlength, percent);
    array_push(children, elem);
}

// The returned pointer leads into the children array and holds only until the next push, which may
// move the array. Callers use it at once.
sbarelem_t *AddWidget(sbarelem_t *&children, const keshud_widgetspec_t &spec, int type, hudfont_t *font)
{
    sbarelem_t elem{};
    CreateKeshudWidget(&elem, spec.x, spec.y, spec.wide, spec.align, type, font);
    array_push(children, elem);
    return &children[array_size(children) - 1];
}

// On the first build the array is still null and the loop has nothing to do. Element contents go
// first, since freeing the array would lose the pointers to them.
void FreeBuilt(void)
{
    for (int i = 0; i < array_size(built_children); i++)
    {
        ST_FreeElem(&built_children[i]);
    }
    array_free(built_children);
}

} // namespace

// The sign picks the side and a magnitude of 2 adds the full margin: -1 gives SBA_WIDE_LEFT, 2
// gives SBA_WIDE_RIGHT with SBA_FULL_WIDE, and 0 gives no bits.
int KeshudWideBits(int wide)
{
    int bits = 0;
    if (wide < 0)
    {
        bits |= SBA_WIDE_LEFT;
    }
    if (wide > 0)
    {
        bits |= SBA_WIDE_RIGHT;
    }
    if (wide == -2 || wide == 2)
    {
        bits |= SBA_FULL_WIDE;
    }
    return bits;
}

// The two settings are independent: the ammo number's default, align 1 and wide -1, gives
// SBA_RIGHT with SBA_WIDE_LEFT.
int KeshudAlignment(int align, int wide)
{
    // -1 left edge, 0 SBA_HCENTER, 1 SBA_RIGHT; anything else counts as left.
    const int horizontal = align == 0 ? SBA_HCENTER : align == 1 ? SBA_RIGHT : 0;
    return horizontal | KeshudWideBits(wide);
}

// The font keeps the name and stem pointers without copying them, so both must outlive it; the
// callers here pass literals. The monowidth is set after LoadHUDFont because it is worked out from
// the glyphs loaded there.
hudfont_t LoadKeshudHUDFont(const char *name, int type, const char *stem)
{
    hudfont_t font{};
    font.name = const_cast<char *>(name);
    font.stem = const_cast<char *>(stem);
    font.type = type;
    LoadHUDFont(&font);
    // The cell is the widest counted glyph whatever the type.
    int widest = 0;
    for (const patch_t *glyph : font.characters)
    {
        // Glyphs wider than 32 are left out so that one oversized picture cannot stretch all
        // cells: widths 8, 12 and 40 give 12.
        if (glyph && glyph->width <= 32)
        {
            widest = std::max<int>(widest, glyph->width);
        }
    }
    font.monowidth = widest;
    return font;
}

void CreateKeshudNumber(sbarelem_t *elem, int x, int y, int wide, int align, int type, numberfont_t *font,
                        int maxlength, int percent)
{
    *elem = NewElem(percent ? SBE_PERCENT : SBE_NUMBER, x, y, KeshudAlignment(align, wide));
    // The record is attached after the assignment above, which overwrites the whole element and
    // would drop it. The param of 0 is a start value that the ammo stock numbers replace.
    sbe_number_t *number = ST_NewRecord<sbe_number_t>(elem);
    number->font = font;
    number->type = type;
    number->param = 0;
    number->maxlength = maxlength;
}

// Coordinates of -1 become 0, and stack and order are not carried over. Code that needs to know
// whether a widget is stacked has to look at the keshud settings, not at the element.
void CreateKeshudWidget(sbarelem_t *elem, int x, int y, int wide, int align, int type, hudfont_t *font)
{
    *elem = NewElem(SBE_COMPONENT, std::max(x, 0), std::max(y, 0), KeshudAlignment(align, wide));
    sbe_widget_t *widget = ST_NewRecord<sbe_widget_t>(elem);
    widget->type = type;
    widget->font = font;
    widget->default_font = font;
}

statusbar_t CreateKeshudStatusBar(void)
{
    // Has to come before built_children is replaced at the end, or the old elements would be lost.
    FreeBuilt();
    LoadNumberFonts();
    keshud_font_console = LoadKeshudHUDFont("KeshudConsole", SBF_PROPORTIONAL, "STCFN");
    keshud_font_digits = LoadKeshudHUDFont("KeshudDigits", SBF_MONO_FIRST, "DIG");

    const keshud_t &k = keshud;
    sbarelem_t *children = nullptr;

    if (k.ammo.x >= 0)
    {
        AddNumber(children, k.ammo, SBN_SELECTED_AMMO, &keshud_font_readyammo, 3, 0);
        // AddNumber returns nothing, so the new element is reached as the last child.
        AddCondition(&children[array_size(children) - 1], SBC_SELECTED_WEAPON_HAS_AMMO, 0);
    }
    if (k.health.x >= 0)
    {
        AddNumber(children, k.health, SBN_HEALTH, &keshud_font_tall, 3, 1);
    }

    // Weapon slots: the not-owned picture, then the owned one.
    char name[32];
    // All 18 pictures, KHW0NUM1 to KHW1NUM9, must exist; one gap sends both states back to the
    // classic stems, so the owned and not-owned looks stay matched.
    bool own_weapons = true;
    for (int owned = 0; owned <= 1 && own_weapons; owned++)
    {
        for (int s = 1; s <= 9 && own_weapons; s++)
        {
            snprintf(name, sizeof(name), "KHW%dNUM%d", owned, s);
            own_weapons = LumpExists(name);
        }
    }
    const char *not_owned_stem = own_weapons ? "KHW0NUM" : "STGNUM";
    const char *owned_stem = own_weapons ? "KHW1NUM" : "STYSNUM";
    for (int s = 1; s <= 9; s++)
    {
        const keshud_pos_t &pos = k.arms[s - 1];
        if (pos.x < 0)
        {
            continue;
        }
        int not_owned, owned, param;
        // Slot 1 tests an item instead of a weapon. Slot 3 stands for the whole weapon slot when
        // arms9 is left out; with arms9 in place, 3 and 9 test weapons 2 and 8 separately. Other
        // slots test weapon s - 1, so slot 5 tests weapon 4.
        if (s == 1)
        {
            not_owned = SBC_ITEM_NOT_OWNED, owned = SBC_ITEM_OWNED, param = ITEM_BERSERK;
        }
        else if (s == 3 && k.arms[8].x == -1)
        {
            not_owned = SBC_WEAPON_SLOT_NOT_OWNED, owned = SBC_WEAPON_SLOT_OWNED, param = 3;
        }
        else
        {
            not_owned = SBC_WEAPON_NOT_OWNED, owned = SBC_WEAPON_OWNED, param = s - 1;
        }
        AddGraphic(children, pos, not_owned_stem, s, {{not_owned, param}});
        AddGraphic(children, pos, owned_stem, s, {{owned, param}});
    }

    if (k.frags.x >= 0)
    {
        AddNumber(children, k.frags, SBN_FRAGS, &keshud_font_tall, 2, 0);
        AddCondition(&children[array_size(children) - 1], SBC_GAME_TYPE_EQ, 2);
    }

    if (k.face.x >= 0)
    {
        if (k.face_bg)
        {
            // Pushed ahead of the face so that it comes first in the list, and set one pixel
            // lower: y 169 for the default face at 168.
            sbarelem_t back = NewElem(SBE_FACEBACKGROUND, k.face.x, k.face.y + 1, KeshudWideBits(k.face.wide));
            ST_NewRecord<crop_t>(&back);
            AddCondition(&back, SBC_GAME_TYPE_NE, 0);
            array_push(children, back);
        }
        sbarelem_t face = NewElem(SBE_FACE, k.face.x, k.face.y, KeshudWideBits(k.face.wide));
        ST_NewRecord<sbe_face_t>(&face);
        array_push(children, face);
    }

    bool own_keys = true;
    for (int i = 0; i < 9 && own_keys; i++)
    {
        snprintf(name, sizeof(name), "KHKEYS%d", i);
        own_keys = LumpExists(name);
    }
    const char *key_stem = own_keys ? "KHKEYS" : "STKEYS";
    // Each colour gets three entries whose conditions exclude one another. For yellow, key 2,
    // picture 1 needs item 2 without item 5, picture 4 needs item 5 without item 2, and the pair
    // needs both.
    for (int key = 1; key <= 3; key++)
    {
        const keshud_pos_t &pos = k.key[key - 1];
        if (pos.x < 0)
        {
            continue;
        }
        AddGraphic(children, pos, key_stem, key - 1, {{SBC_ITEM_OWNED, key}, {SBC_ITEM_NOT_OWNED, key + 3}});
        AddGraphic(children, pos, key_stem, key + 2, {{SBC_ITEM_NOT_OWNED, key}, {SBC_ITEM_OWNED, key + 3}});
        AddKeyPair(children, pos, key_stem, key);
    }

    if (k.armor.x >= 0)
    {
        AddNumber(children, k.armor, SBN_ARMOR, &keshud_font_tall, 3, 1);
        // With the hide setting on, the number needs at least 1 point of armor to show; otherwise
        // 0 is shown as well.
        if (k.armor_hide)
        {
            AddCondition(&children[array_size(children) - 1], SBC_ARMOR_GE, 1);
        }
    }

    for (int n = 0; n < 4; n++)
    {
        const keshud_numspec_t *specs[2] = {&k.ammocount[n], &k.maxammocount[n]};
        const int types[2] = {SBN_AMMO, SBN_MAX_AMMO};
        for (int i = 0; i < 2; i++)
        {
            if (specs[i]->x < 0)
            {
                continue;
            }
            AddNumber(children, *specs[i], types[i], &keshud_font_ammo, 3, 0);
            // Set after the push: the copy in the array shares the record made by
            // CreateKeshudNumber, which left param at 0.
            children[array_size(children) - 1].subtype.number->param = n;
        }
    }

    hudfont_t *digits = &keshud_font_digits, *console = &keshud_font_console;
    AddWidget(children, k.time, SBW_TIME, digits);
    AddWidget(children, k.powers, SBW_POWERUP_TIMERS, digits);
    AddWidget(children, k.fps, SBW_FPS_COUNTER, digits);
    AddWidget(children, k.rate, SBW_RENDER_STATS, digits);
    AddWidget(children, k.cmd, SBW_COMMAND_HISTORY, digits);
    AddWidget(children, k.speed, SBW_SPEEDOMETER, digits);
    AddWidget(children, k.sts, SBW_STAT_TOTALS, digits)->subtype.widget->vertical = k.sts_ml != 0;
    AddWidget(children, k.coord, SBW_COORDINATES, digits)->subtype.widget->vertical = k.coord_ml != 0;
    AddCondition(AddWidget(children, k.title, SBW_LEVEL_TITLE, console), SBC_AUTOMAP_MODE, 3);
    AddWidget(children, k.message, SBW_MESSAGE, console)->subtype.widget->duration = 140;
    // Chat reuses the message item's x, shift and alignment, but its y is forced to 0 wherever the
    // message was moved. The pointer must not be used once the next widget is added.
    sbarelem_t *chat = AddWidget(children, k.message, SBW_CHAT, console);
    chat->y = 0;
    chat->translation = CR_GOLD;
    AddWidget(children, k.secret, SBW_ANNOUNCE_LEVEL_TITLE, console)->subtype.widget->duration = 87;

    if (k.carousel.x >= 0)
    {
        array_push(children, NewElem(SBE_CAROUSEL, k.carousel.x, k.carousel.y, KeshudWideBits(k.carousel.wide)));
    }

    // Made without a test of x, so a negative x does not remove it here and reaches the element
    // unchanged.
    sbarelem_t map = NewElem(SBE_MINIMAP, k.minimap.x, k.minimap.y, KeshudWideBits(k.minimap.wide));
    sbe_minimap_t *record = ST_NewRecord<sbe_minimap_t>(&map);
    record->width = k.minimap.w;
    record->height = k.minimap.h;
    record->scale = 1024;
    record->background = 1;
    array_push(children, map);

    // Recorded after the last push, since a push may move the array. The bar gets the same
    // pointer, so the next FreeBuilt takes the bar's children away.
    built_children = children;
    statusbar_t bar{};
    bar.height = SCREENHEIGHT;
    bar.fullscreenrender = true;
    bar.fillflat = nullptr;
    bar.children = children;
    bar.name = const_cast<char *>("KESHUD");
    return bar;
}
