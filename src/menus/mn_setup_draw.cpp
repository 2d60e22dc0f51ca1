// Drawing of the options screens: every screen's drawer, the rows of a page
// (labels, values, thermometers, wrapped choices, binding names and the
// blinking arrows), the tab bar, the help line, the restore-defaults
// question, and the extras of particular screens (the crosshair and palette
// previews and the gyro calibration).  Row layout writes each row's rect
// and line count, which the mouse code reads.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

#include "core/w_wad.h"
#include "menus/mn_setup.h"
#include "menus/mn_setup_actions.h"
#include "render/r_colormap.h"
#include "render/r_tranmap.h"
#include "screens/st_bar.h"
#include "screens/st_settings.h"
#include "screens/v_colors.h"
#include "screens/v_video.h"
#include "state/d_state.h"
#include "state/g_hooks.h"
#include "state/info_sounds.h"
#include "state/v_screen.h"

namespace
{

// Limit for each line of a wrapped choice, in the pixel measure of MN_GetPixelWidth. MN_WrapChoice
// applies it to both lines.
constexpr int WRAP_WIDTH = 150;

// Gives null for CR_NONE and for an index outside the table, so a stray colour number from the
// configuration does not read past colrngs. Callers pass the null on as "no translation".
const byte *Range(int color)
{
    return color >= 0 && color < CR_NONE ? colrngs[color] : nullptr;
}

// Compares addresses, so row has to point into the current_menu array itself; a copy of a row
// would not match. False while no page is open.
bool Current(const setup_item_t *row)
{
    return current_menu && row == &current_menu[set_item_on];
}

// The arrows show in one of the two whichSkull phases, which makes them blink, and stay hidden
// while the pointer drives the menu (menu_input 1).
bool ShowsArrows(const setup_item_t *row)
{
    return Current(row) && whichSkull == 1 && menu_input != 1;
}

// Rows whose value moves by one with left and right. The responder in mn_setup_input.cpp has the
// same test, and the arrows drawn here match what those keys do only while the two agree.
bool Stepped(const setup_item_t *row)
{
    return (row->flags & (SETUP_THERMO | SETUP_CHOICE | SETUP_COLOR)) != 0;
}

// Adds to whatever menu_buffer holds, so the buffer must already be terminated. Text that does not
// fit is cut, and the result stays terminated.
void Append(const char *text)
{
    const size_t used = std::strlen(menu_buffer);
    std::snprintf(menu_buffer + used, sizeof menu_buffer - used, "%s", text);
}

// Replaces the contents of menu_buffer, taking null as empty text. The argument must not point
// into menu_buffer, because snprintf may not read from the buffer it writes.
void Compose(const char *text)
{
    std::snprintf(menu_buffer, sizeof menu_buffer, "%s", text ? text : "");
}

// The text of one binding: a key as the configuration file writes it.
std::string BindingName(const input_t &input)
{
    const char *name = frame_hooks.input_name(input.type, input.value);
    return name ? name : "";
}

// Joins the names of up to eight bindings: two named "a" and "b" give "a + b". With no binding the
// row reads "none" instead of being left blank.
std::string BindingsText(int number)
{
    input_t list[8];
    const int count = frame_hooks.input_bindings(number, list, 8);
    if (count == 0)
    {
        return "none";
    }
    std::string text;
    for (int i = 0; i < count; i++)
    {
        if (i)
        {
            text += " + ";
        }
        text += BindingName(list[i]);
    }
    return text;
}

// A number row's value as the menu shows it: with a percent sign, with its
// unit, or plain.
void ComposeNumber(const setup_item_t *row, int value)
{
    // The percent flag is tested first, so a row that also has a unit shows only the percent sign.
    if (row->flags & SETUP_PERCENT)
    {
        std::snprintf(menu_buffer, sizeof menu_buffer, "%d%%", value);
    }
    else if (row->unit)
    {
        std::snprintf(menu_buffer, sizeof menu_buffer, "%d %s", value, row->unit);
    }
    else
    {
        std::snprintf(menu_buffer, sizeof menu_buffer, "%d", value);
    }
}

// Draws the bar from a left cap, 8-pixel middle pieces and a right cap, then the knob over it and
// the value text to its right. It works in menu_buffer, so the label must have been drawn before
// this is called.
void DrawThermo(setup_item_t *row, int y)
{
    const int x = row->x;
    const int segments = row->flags & SETUP_THERMO_LONG ? 12 : row->flags & SETUP_THERMO_SHORT ? 5 : 9;
    // The width is 8 * (segments + 1): 5 segments give 48, 9 give 80 and 12 give 104.
    // ThermoFromPointer takes 16 off this width to get the knob's travel, 8 * (segments - 1), so
    // the segment counts, these widths and that function have to change together.
    const int width = row->flags & SETUP_THERMO_LONG ? 104 : row->flags & SETUP_THERMO_SHORT ? 48 : 80;
    const int min = MN_RowMin(row);
    const int max = MN_RowMax(row);
    // Replaces the full-width rect DrawRow has just set, so that a click counts only on the bar
    // and the pointer position can be turned into a value.
    row->rect = {static_cast<int16_t>(x), static_cast<int16_t>(y), static_cast<int16_t>(width), 13};

    const byte *table = ItemDisabled(row->flags) ? cr_dark : row->flags & SETUP_HIGHLIGHT ? cr_bright : nullptr;
    patch_t *left = MN_CachePatch("M_THERML");
    patch_t *middle = MN_CachePatch("M_THERMM");
    patch_t *right = MN_CachePatch("M_THERMR");
    patch_t *knob = MN_CachePatch("M_THERMO");
    V_DrawPatchShadowed(x, y, left->leftoffset, left->topoffset, left, table, no_crop, nullptr, nullptr);
    for (int i = 0; i < segments; i++)
    {
        V_DrawPatchShadowed(x + 8 + 8 * i, y, middle->leftoffset, middle->topoffset, middle, table, no_crop,
                            nullptr, nullptr);
    }
    V_DrawPatchShadowed(x + 8 + 8 * segments, y, right->leftoffset, right->topoffset, right, table, no_crop,
                        nullptr, nullptr);
    if (DrawIndicator)
    {
        // The meter is painted with V_FillRect, whose x includes the widescreen margin, so
        // wide_delta is added here and not for the patches.
        DrawIndicator(row, x + 8 + video.wide_delta, y + middle->height / 2, 8 * segments);
    }

    const int value = MN_RowValue(row);
    int offset = 0;
    // The subtraction is done in 64 bits because the two limits may lie further apart than an int
    // can hold. A range of zero or less skips the division below and leaves the knob at the left
    // end.
    const int64_t range = static_cast<int64_t>(max) - min;
    if (range > 0)
    {
        // Pixels per unit in 16.16 fixed point. With 9 segments the travel is 64 pixels; for a
        // range of 0 to 16 the step is 4 pixels, so value 5 puts the knob 20 pixels in.
        const int64_t step = (static_cast<int64_t>(8) * (segments - 1) << 16) / range;
        // A stored value outside the limits pins the knob to an end of the track. The text beside
        // the bar still shows the value as stored.
        const int64_t amount = std::clamp<int64_t>(static_cast<int64_t>(value) - min, 0, range);
        offset = static_cast<int>((amount * step) >> 16);
    }
    DrawPatchInternal(x + 8 + offset, y, knob->leftoffset, knob->topoffset, nullptr, table, nullptr, no_crop, knob,
                      0);

    const char *choice = MN_RowChoice(row, value);
    // The special text wins over a choice name, and a choice name wins over the plain number.
    if (row->special_text && value == row->special_value)
    {
        Compose(row->special_text);
    }
    else if (choice)
    {
        Compose(choice);
    }
    else
    {
        ComposeNumber(row, value);
    }
    // The arrow is appended to the text in menu_buffer, so this call has to stand between
    // composing the value and drawing it.
    BlinkingArrowRight(row);
    DrawMenuStringBuffer(row->flags, x + 8 + width, y + 3, setup_select && Current(row) ? CR_GRAY : CR_GREEN,
                         menu_buffer);
}

// The value of a choice or colour row, wrapped when asked.
void DrawChoice(setup_item_t *row, int y, int color)
{
    const int value = MN_RowValue(row);
    // An id of 0 or one past the table means the row has no list of names, and MN_RowChoice is not
    // asked.
    const bool listed = row->strings_id > 0 && row->strings_id < NUM_SELECT_STRINGS;
    const char *name = listed ? MN_RowChoice(row, value) : nullptr;
    if (row->flags & SETUP_COLOR)
    {
        // A colour row is written in the colour it selects, in place of the colour passed in. A
        // value outside the ranges falls back to CR_NONE.
        color = value >= 0 && value < CR_NONE ? value : CR_NONE;
    }
    row->lines = 1;
    if (!name)
    {
        // With nothing to draw, a wrapped row records 0 lines. DrawRow raises that to 1 when it
        // works out the rect, so the row keeps a height for the pointer.
        row->lines = (row->flags & SETUP_WRAP) ? 0 : 1;
        return;
    }
    if (row->flags & SETUP_WRAP)
    {
        std::string first, second;
        row->lines = MN_WrapChoice(name, &first, &second);
        if (row->lines == 0)
        {
            return;
        }
        Compose(first.c_str());
        // The arrow belongs after the end of the whole value: on this line when there is only one,
        // otherwise on the second line below.
        if (row->lines == 1)
        {
            BlinkingArrowRight(row);
        }
        DrawMenuStringBuffer(row->flags, row->x, y, color, menu_buffer);
        if (row->lines == 2)
        {
            Compose(second.c_str());
            BlinkingArrowRight(row);
            // The 9 pixels between the lines match the 9 per line in the rect height that DrawRow
            // computes.
            DrawMenuStringBuffer(row->flags, row->x, y + 9, color, menu_buffer);
        }
        return;
    }
    Compose(name);
    BlinkingArrowRight(row);
    DrawMenuStringBuffer(row->flags, row->x, y, color, menu_buffer);
}

// Draws the label so that it ends just left of row->x and the value starting at row->x. The kind
// flags are tested in a fixed order and the first match decides how the value is drawn, so a row
// with several kind flags follows the earliest test.
void DrawRow(setup_item_t *row, int y)
{
    if (row->flags & SETUP_RESET)
    {
        // The button lights only when it is highlighted or selected, and then alternates between
        // its two pictures with the blink phase.
        const bool lit = row->flags & (SETUP_HIGHLIGHT | SETUP_SELECT);
        patch_t *button = MN_CachePatch(lit && whichSkull == 1 ? "M_BUTT2" : "M_BUTT1");
        V_DrawPatch(row->x, row->y, button);
        // A reset row is placed by its own x and y, not by the running y, and its clickable area
        // is the size of the picture.
        row->rect = {row->x, row->y, button->width, button->height};
        return;
    }

    const bool changing = setup_select && Current(row);
    menu_buffer[0] = '\0';
    if (ShowsArrows(row))
    {
        // The left arrow disappears at the lower limit, and also for a value stored below it. A
        // row without a lower limit keeps it.
        const bool at_min = MN_RowValue(row) <= MN_RowMin(row) && MN_RowMin(row) != CFG_UNBOUNDED;
        if (changing && Stepped(row))
        {
            Append(at_min ? "" : "< ");
        }
        else
        {
            Append("> ");
        }
    }
    // Remembers where the arrow ends and the label begins, so that the arrow can be measured alone
    // further down.
    const size_t prefix = std::strlen(menu_buffer);
    Append(row->text ? row->text : "");
    if (row->flags & SETUP_ARROW)
    {
        BlinkingArrowRight(row);
    }

    int label_x;
    if (row->flags & SETUP_LEFT_JUSTIFY)
    {
        // Cuts the buffer after the arrow for a moment to measure only the arrow. The label then
        // starts at row->x in both blink phases, with the arrow hanging to its left; without this
        // the text would jump as it blinks.
        char saved = menu_buffer[prefix];
        menu_buffer[prefix] = '\0';
        label_x = row->x - MN_GetPixelWidth(menu_buffer);
        menu_buffer[prefix] = saved;
    }
    else
    {
        // The label is right-aligned with a gap of 4 pixels before the value: at row->x 160 a
        // label 50 pixels wide starts at 106.
        label_x = row->x - MN_GetPixelWidth(menu_buffer) - 4;
    }
    // The value of a thermometer is drawn 3 pixels below the top of its bar, and the label is
    // lowered by the same amount to line up with it.
    const int label_y = row->flags & SETUP_THERMO ? y + 3 : y;
    // The rect spans the whole 320-pixel width, so pointing at the label counts as pointing at the
    // row. DrawChoice measures the lines later in this call, so lines still holds the count from
    // the previous draw here.
    row->rect = {0, static_cast<int16_t>(y), 320, static_cast<int16_t>(9 * std::max(1, row->lines))};
    const int label_color = row->flags & SETUP_TITLE ? CR_GOLD : changing ? CR_GRAY : CR_NONE;
    DrawMenuStringBuffer(row->flags, label_x, label_y, label_color, menu_buffer);

    const int color = changing ? CR_GRAY : CR_GREEN;
    const int value = MN_RowValue(row);
    if (row->flags & SETUP_FUNC)
    {
        Compose(". . .");
        BlinkingArrowRight(row);
        DrawMenuStringBuffer(row->flags, row->x, y, label_color, menu_buffer);
    }
    else if (row->flags & SETUP_YES_NO)
    {
        Compose(value ? "ON" : "OFF");
        BlinkingArrowRight(row);
        DrawMenuStringBuffer(row->flags, row->x, y, color, menu_buffer);
    }
    else if (row->flags & SETUP_NUMBER)
    {
        // While a number is being typed the row shows the typed characters instead of the stored
        // value, so it is blank until the first key arrives.
        if (changing && setup_gather)
        {
            Compose(gather_buffer);
        }
        else if (row->special_text && value == row->special_value)
        {
            Compose(row->special_text);
        }
        else
        {
            ComposeNumber(row, value);
        }
        BlinkingArrowRight(row);
        DrawMenuStringBuffer(row->flags, row->x, y, color, menu_buffer);
    }
    else if (row->flags & SETUP_INPUT)
    {
        Compose(BindingsText(row->input_id).c_str());
        BlinkingArrowRight(row);
        DrawMenuStringBuffer(row->flags, row->x, y, color, menu_buffer);
    }
    else if (row->flags & SETUP_WEAPON)
    {
        std::snprintf(menu_buffer, sizeof menu_buffer, "%d", value);
        BlinkingArrowRight(row);
        DrawMenuStringBuffer(row->flags, row->x, y, color, menu_buffer);
    }
    else if (row->flags & (SETUP_CHOICE | SETUP_COLOR))
    {
        DrawChoice(row, y, color);
    }
    else if (row->flags & SETUP_THERMO)
    {
        DrawThermo(row, y);
    }
}

// A row with none of these flags draws nothing and gets no rect; DrawScreenItems uses it only for
// its height.
constexpr uint64_t DRAWN_KINDS = SETUP_TITLE | SETUP_FUNC | SETUP_COLOR | SETUP_RESET | SETUP_INPUT |
                                 SETUP_WEAPON | SETUP_NUMBER | SETUP_CHOICE | SETUP_THERMO | SETUP_YES_NO |
                                 SETUP_ARROW;

// The picture of the crosshair preview, or null for a cleared entry.
patch_t *PreviewPatch(const char *name)
{
    if (!name || !name[0])
    {
        return nullptr;
    }
    return V_CheckPictureName(name, LUMPNS_GLOBAL, TAG_CACHE);
}

// Shows the configured crosshair centred on (298, 50), on the page with index 2 alone, and only
// while the crosshair is switched on.
void DrawCrosshairPreview(void)
{
    if (current_page != 2 || !hud_crosshair_on)
    {
        return;
    }
    // The clamp keeps a number from the configuration within entries 0 to 9 of crosshair_lumps.
    const int type = std::clamp(hud_crosshair, 0, 9);
    const byte *color = Range(hud_crosshair_color);
    const int percent = std::clamp(hud_crosshair_tran_pct, 0, 100);
    R_GetGenericTranMap(percent);
    const byte *tranmap = R_NormalTranMap(percent, 0);
    patch_t *cross = PreviewPatch(crosshair_lumps[type]);
    // The bars start at least 6 pixels either side of the centre, even with a narrow or missing
    // picture. A picture 20 pixels wide moves them out: it starts at 288, so left becomes 288 and
    // right 308.
    int left = 298 - 6, right = 298 + 6;
    if (cross)
    {
        const int x = 298 - cross->width / 2;
        const int y = 50 - cross->height / 2;
        // The position is worked out from the picture's size, so zeros are passed in place of the
        // patch's own offsets, which would shift it off centre.
        V_DrawPatchShadowed(x, y, 0, 0, cross, color, no_crop, nullptr, tranmap);
        left = std::min(left, x);
        right = std::max(right, x + cross->width);
    }
    if (!strictmode && hud_crosshair_bars)
    {
        patch_t *health = PreviewPatch("CROSSHLB");
        patch_t *ammo = PreviewPatch("CROSSAMB");
        if (health)
        {
            V_DrawPatchShadowed(left - health->width, 50 - health->height / 2, 0, 0, health, color, no_crop,
                                nullptr, tranmap);
        }
        if (ammo)
        {
            V_DrawPatchShadowed(right, 50 - ammo->height / 2, 0, 0, ammo, color, no_crop, nullptr, tranmap);
        }
    }
}

// The background is drawn first and the grid over it from the same corner. Only the background's
// width is used for centring.
void DrawPalettePreview(void)
{
    if (current_page != 2)
    {
        return;
    }
    patch_t *back = MN_CachePatch("KT_PALBG");
    patch_t *grid = MN_CachePatch("KT_PALET");
    const int x = 160 - back->width / 2;
    V_DrawPatchShadowed(x, 109, back->leftoffset, back->topoffset, back, nullptr, no_crop, nullptr, nullptr);
    V_DrawPatch(x, 109, grid);
}

// Both draws the calibration message and drives the calibration, one step per call. The state goes
// from 1 to 2 to 3 and back to 0. Reading it again after the step shows whether this call changed
// it, so each sound plays once, at the change.
void DrawCalibration(void)
{
    const int state = frame_hooks.options_frame(OF_CALIBRATION_STATE, 0);
    if (state == 1 || state == 2)
    {
        // Both responders in mn_setup_input.cpp swallow input while this is set. It stays set
        // through state 3 and is cleared only when the state returns to 0, so the user cannot
        // leave the screen halfway.
        block_input = 1;
        DrawNotification(state == 1 ? "Starting calibration..." : "Calibrating, please wait...", CR_GRAY, false);
        frame_hooks.options_frame(OF_CALIBRATION_STEP, 0);
        if (frame_hooks.options_frame(OF_CALIBRATION_STATE, 0) == state + 1)
        {
            M_StartMenuSound(sfx_pstop, sfx_pstop);
        }
    }
    else if (state == 3)
    {
        DrawNotification("Calibration complete!", CR_GREEN, false);
        frame_hooks.options_frame(OF_CALIBRATION_STEP, 0);
        if (frame_hooks.options_frame(OF_CALIBRATION_STATE, 0) == 0)
        {
            M_StartMenuSound(sfx_swtchx, sfx_swtchx);
            block_input = 0;
        }
    }
}

// The parts every screen drawer shares.
void DrawScreen(const char *patch, const char *title, bool tabs, bool verify, void (*extra)(void))
{
    // The flat goes down first because everything after it is drawn on top. It is used when the
    // screen was not reached through the options, or when the backdrop setting is 2.
    if (!options_active || menu_backdrop == 2)
    {
        V_DrawBackground("FLOOR4_6");
    }
    MN_DrawTitle(-1, 2, patch, title);
    if (tabs)
    {
        DrawTabs();
    }
    DrawInstructions();
    if (current_menu)
    {
        DrawScreenItems(current_menu);
    }
    if (extra)
    {
        extra();
    }
    // Comes last so that the question covers the rows and the extras.
    if (verify && default_verify)
    {
        DrawDefVerify();
    }
}

} // namespace

// Returns the number of lines to draw: 0 for a null or empty name, 1 or 2 otherwise. Both output
// strings are emptied first, so they hold nothing stale on an early return.
int MN_WrapChoice(const char *name, std::string *first, std::string *second)
{
    first->clear();
    second->clear();
    if (!name || !name[0])
    {
        return 0;
    }
    if (MN_GetPixelWidth(name) <= WRAP_WIDTH)
    {
        *first = name;
        return 1;
    }
    // The longest prefix ending before a space that fits; the rest (cut to
    // fit) goes on the second line.
    const std::string text = name;
    // The loop goes through every space and keeps the last one that fits. If "aaa bbb" fits and
    // "aaa bbb ccc" does not, split is 7, and the lines become "aaa bbb" and "ccc", with the space
    // itself dropped.
    size_t split = std::string::npos;
    for (size_t i = 0; i < text.size(); i++)
    {
        if (text[i] == ' ' && MN_GetPixelWidth(text.substr(0, i).c_str()) <= WRAP_WIDTH)
        {
            split = i;
        }
    }
    if (split == std::string::npos)
    {
        // No space leaves a prefix that fits, so the word itself is broken. At least one character
        // stays on the first line, however wide it is.
        size_t n = text.size();
        while (n > 1 && MN_GetPixelWidth(text.substr(0, n).c_str()) > WRAP_WIDTH)
        {
            n--;
        }
        *first = text.substr(0, n);
        *second = text.substr(n);
    }
    else
    {
        *first = text.substr(0, split);
        *second = text.substr(split + 1);
    }
    while (second->size() > 1 && MN_GetPixelWidth(second->c_str()) > WRAP_WIDTH)
    {
        second->pop_back();
    }
    // A name whose only text after the split is nothing, such as one with a trailing space, still
    // counts as one line.
    return second->empty() ? 1 : 2;
}

// The disabled look wins over both highlight and colour. A highlighted string with a colour goes
// through two translations, the colour range and cr_bright; without a colour, cr_bright alone is
// enough.
void DrawMenuStringBuffer(uint64_t flags, int x, int y, int color, const char *text)
{
    if (ItemDisabled(flags))
    {
        MN_DrawStringCR(x, y, cr_dark, text);
    }
    else if (flags & SETUP_HIGHLIGHT)
    {
        if (color == CR_NONE)
        {
            MN_DrawStringCR(x, y, cr_bright, text);
        }
        else
        {
            MN_DrawStringCR2(x, y, Range(color), cr_bright, text);
        }
    }
    else
    {
        MN_DrawStringCR(x, y, Range(color), text);
    }
}

// Changes menu_buffer rather than drawing, and leaves it alone when the arrows are hidden. In a
// change, a stepped row gets " >" and an arrow row " <"; other kinds get nothing at the right
// until the change ends.
void BlinkingArrowRight(const setup_item_t *row)
{
    if (!ShowsArrows(row))
    {
        return;
    }
    if (setup_select)
    {
        if (Stepped(row))
        {
            const int max = MN_RowMax(row);
            // At the upper limit there is nothing further right, so the arrow is left out, as the
            // left one is at the lower limit.
            if (max == CFG_UNBOUNDED || MN_RowValue(row) < max)
            {
                Append(" >");
            }
        }
        else if (row->flags & SETUP_ARROW)
        {
            Append(" <");
        }
        return;
    }
    Append(" <");
}

// Lays the rows out from y 38 downwards, each row's y field being the height it takes up. The page
// must end with a SETUP_END row, the only thing that stops the loop.
void DrawScreenItems(setup_item_t *page)
{
    // The warning takes the same line, y 185, as the help text, and DrawInstructions stays silent
    // while the count is above zero. An out-of-range value is reported before a restart, and a
    // restart before the next-game notice.
    if (print_warning_about_changes > 0)
    {
        const char *text = warning_about_changes & SETUP_BAD_VALUE      ? "Value out of Range"
                           : warning_about_changes & SETUP_WARN_RESTART ? "Warning: Restart to see changes"
                                                                        : "Warning: Changes apply to next game";
        MN_DrawStringCR((320 - MN_GetPixelWidth(text)) / 2, 185, colrngs[CR_RED], text);
    }
    int y = 38;
    for (setup_item_t *row = page; !(row->flags & SETUP_END); ++row)
    {
        if (!(row->flags & DRAWN_KINDS))
        {
            y += row->y;
            continue;
        }
        DrawRow(row, y);
        // The y field of a reset row is a screen position, not a height, so adding it would push
        // the following rows down.
        if (!(row->flags & SETUP_RESET))
        {
            y += row->y;
        }
    }
}

// Works in two passes, because the total width must be known before the first tab can be centred.
// Tabs of 40, 50 and 30 pixels with two gaps of 7 make 134, so the first starts at 93 and the
// second at 140.
void DrawTabs(void)
{
    if (!current_tabs)
    {
        return;
    }
    int total = 0;
    int count = 0;
    for (setup_tab_t *tab = current_tabs; tab->text; ++tab, ++count)
    {
        // The width is measured once and kept while it is not zero, so a tab whose text changes
        // needs its width cleared to be measured again. The x is set on every draw, and the
        // pointer code tests against this rect.
        if (!tab->rect.w)
        {
            tab->rect.w = static_cast<int16_t>(MN_GetPixelWidthCapitals(tab->text));
            tab->rect.y = 22;
            tab->rect.h = 9;
        }
        total += tab->rect.w;
    }
    // The max keeps an empty tab list from adding a negative gap.
    total += 7 * std::max(0, count - 1);
    int x = (320 - total) / 2;
    for (int i = 0; i < count; i++)
    {
        setup_tab_t *tab = &current_tabs[i];
        tab->rect.x = static_cast<int16_t>(x);
        const int color = i == current_page ? CR_GOLD : CR_GRAY;
        // Bit 0x1 is the hover mark that MN_SetupPointerHover sets and clears.
        DrawMenuStringBuffer(tab->flags & 0x1 ? SETUP_HIGHLIGHT : 0, x, 22, color, tab->text);
        if (i == current_page)
        {
            // Takes the gold shade of the lightest colour, or that colour's plain index when a
            // translation table is not there.
            const byte line = cr_shaded && colrngs[CR_GOLD] ? colrngs[CR_GOLD][cr_shaded[v_lightest_color]]
                                                            : static_cast<byte>(v_lightest_color);
            // The shadow lies one pixel right and down of the underline and is drawn before it, so
            // the line stays on top where they meet.
            if (hud_menu_shadows)
            {
                V_FillRect(x + 1 + video.wide_delta, 22 + 10, tab->rect.w, 1, static_cast<byte>(v_darkest_color));
            }
            V_FillRect(x + video.wide_delta, 22 + 9, tab->rect.w, 1, line);
        }
        x += tab->rect.w + 7;
    }
}

void DrawInstructions(void)
{
    if (!menu_help || print_warning_about_changes > 0 || !current_menu)
    {
        return;
    }
    // In pointer mode the help describes the row under the pointer, otherwise the row under the
    // cursor.
    const setup_item_t *row = &current_menu[menu_input == 1 ? setup_highlight_item : set_item_on];
    // A menu_help of 3 forces gamepad names, and 1 follows the input used last; any other non-zero
    // value gives keyboard names.
    const bool pad = menu_help == 3 || (menu_help == 1 && help_input == 2);
    const char *enter = pad ? frame_hooks.input_name(INPUT_GAMEPAD_BUTTON, 0) : frame_hooks.input_name(INPUT_KEY, 13);
    const char *escape = pad ? frame_hooks.input_name(INPUT_GAMEPAD_BUTTON, 1) : frame_hooks.input_name(INPUT_KEY, 27);
    const char *back = pad ? escape : frame_hooks.input_name(INPUT_KEY, 127);
    const char *clear = pad ? frame_hooks.input_name(INPUT_GAMEPAD_BUTTON, 3) : frame_hooks.input_name(INPUT_KEY, 152);
    // input_name may give null, and printing a null string with %s is undefined, so an empty text
    // stands in.
    enter = enter ? enter : "";
    escape = escape ? escape : "";
    back = back ? back : "";
    clear = clear ? clear : "";

    char text[80];
    const bool changing = setup_select && row == &current_menu[set_item_on];
    // A disabled row offers only the way back. A row's own description comes next and replaces the
    // key hints, even during a change.
    if (ItemDisabled(row->flags))
    {
        std::snprintf(text, sizeof text, "[ %s ] Back", back);
    }
    else if (row->desc)
    {
        std::snprintf(text, sizeof text, "%s", row->desc);
    }
    else if (changing)
    {
        if (row->flags & SETUP_INPUT)
            std::snprintf(text, sizeof text, "Press key or button to bind/unbind");
        else if (row->flags & SETUP_YES_NO)
            std::snprintf(text, sizeof text, "[ %s ] Toggle, [ %s ] Cancel", enter, escape);
        else if (Stepped(row))
            std::snprintf(text, sizeof text, "[ Left/Right ] Choose, [ %s ] Cancel", escape);
        else if (row->flags & SETUP_NUMBER)
            std::snprintf(text, sizeof text, "Enter value");
        else if (row->flags & SETUP_WEAPON)
            std::snprintf(text, sizeof text, "Enter weapon number");
        else if (row->flags & SETUP_RESET)
            std::snprintf(text, sizeof text, "[ %s ] OK, [ %s ] Cancel", enter, escape);
        else if ((row->flags & SETUP_ARROW) && menu_input == 1)
            std::snprintf(text, sizeof text, "Click again to confirm");
        else
            std::snprintf(text, sizeof text, "[ %s ] Confirm, [ %s ] Cancel", enter, escape);
    }
    else if (row->flags & SETUP_INPUT)
        std::snprintf(text, sizeof text, "[ %s ] Change, [ %s ] Clear", enter, clear);
    else if (row->flags & SETUP_RESET)
        std::snprintf(text, sizeof text, "[ %s ] Restore defaults", enter);
    else if ((row->flags & SETUP_ARROW) && menu_input != 1)
        std::snprintf(text, sizeof text, "[ %s ] Select", enter);
    else
        std::snprintf(text, sizeof text, "[ %s ] Change, [ %s ] Back", enter, back);

    MN_DrawStringCR((320 - MN_GetPixelWidth(text)) / 2, 185, cr_shaded, text);
    if (row->flags & SETUP_SHOW_RESOLUTION)
    {
        // The buffer is reused, which works because the help line above has already been drawn.
        std::snprintf(text, sizeof text, "Current Resolution: %ix%i", frame_hooks.options_frame(OF_OUTPUT_WIDTH, 0),
                      frame_hooks.options_frame(OF_OUTPUT_HEIGHT, 0));
        MN_DrawStringCR((320 - MN_GetPixelWidth(text)) / 2, 176, colrngs[CR_GOLD], text);
    }
}

// The box stays up for as long as the question is open, and only its text blinks.
void DrawDefVerify(void)
{
    patch_t *box = MN_CachePatch("M_VBOX");
    V_DrawPatchShadowed((320 - box->width) / 2, (200 - box->height) / 2, box->leftoffset, box->topoffset, box,
                        nullptr, no_crop, nullptr, nullptr);
    if (whichSkull == 1)
    {
        const char *text = "Restore defaults? (Y/N)";
        MN_DrawStringCR((320 - MN_GetPixelWidth(text)) / 2, (200 - MN_LineHeight()) / 2, colrngs[CR_RED], text);
    }
}

// --- Screen drawers -----------------------------------------------------------------

void MN_DrawKeybnd(void)
{
    DrawScreen("M_KEYBND", "Key Bindings", true, true, nullptr);
}

void MN_DrawMapKeys(void)
{
    DrawScreen("M_KEYBND", "Key Bindings", true, false, nullptr);
}

void MN_DrawCheatKeys(void)
{
    DrawScreen("M_KEYBND", "Key Bindings", true, false, nullptr);
}

void MN_DrawWeapons(void)
{
    DrawScreen("M_WEAP", "Weapons", true, true, nullptr);
}

void MN_DrawStatusHUD(void)
{
    DrawScreen("M_STAT", "Status Bar/HUD", true, true, DrawCrosshairPreview);
}

void MN_DrawHUDCol(void)
{
    DrawScreen("M_STAT", "Status Bar/HUD", true, false, nullptr);
}

void MN_DrawAutoMap(void)
{
    DrawScreen("M_AUTO", "Automap", false, true, nullptr);
}

void MN_DrawEnemy(void)
{
    DrawScreen("M_ENEM", "Enemies", false, true, nullptr);
}

void MN_DrawCompat(void)
{
    DrawScreen("M_COMPAT", "Compatibility", false, true, nullptr);
}

// The live meter over the dead-zone and smoothing thermometers of the
// highlighted row: the stick's deflection against its inner dead zone, or the
// gyro's speed against the smoothing threshold.
void DrawIndicator_Meter(const setup_item_t *row, int x, int y, int width)
{
    // Rows without a key are turned away here because the key is compared with strcmp below.
    if (!(row->flags & SETUP_HIGHLIGHT) || row->flags & (SETUP_SKIP | SETUP_END | SETUP_FUNC) || !row->key)
    {
        return;
    }
    float level = 0;
    float threshold = 0;
    bool full_red = false;
    const bool movement = !std::strcmp(row->key, "joy_movement_inner_deadzone");
    const bool camera = !std::strcmp(row->key, "joy_camera_inner_deadzone");
    if (movement || camera)
    {
        if (!frame_hooks.stick_meter)
        {
            return;
        }
        frame_hooks.stick_meter(camera, &level, &threshold);
        // Keeps the line from running past the end of the bar.
        level = std::min(level, 1.0f);
    }
    else if (!std::strcmp(row->key, "gyro_smooth_threshold"))
    {
        if (!frame_hooks.gyro_speed)
        {
            return;
        }
        const float speed = frame_hooks.gyro_speed();
        // Full scale for the gyro is a speed of 50, so 25 fills half the bar. The setting is
        // divided by 500 to reach the same scale: 100 becomes 0.2, which is a speed of 10.
        full_red = speed > 50.0f;
        level = speed / 50.0f;
        threshold = MN_Cfg("gyro_smooth_threshold") / 500.0f;
    }
    else
    {
        return;
    }
    int range = CR_GREEN;
    if (full_red)
    {
        level = 1.0f;
        range = CR_RED;
    }
    else if (!(level > 0.0f))
    {
        // The test is written as a negation so that a NaN also leaves here and never reaches
        // lround.
        return;
    }
    else if (level >= 0.99f)
    {
        range = CR_RED;
    }
    else if (level >= threshold)
    {
        // Gold marks a level at or past the threshold, green one below it, and red a level at or
        // near full scale.
        range = CR_GOLD;
    }
    const int length = static_cast<int>(std::lround(static_cast<double>(width) * level));
    if (length <= 0)
    {
        return;
    }
    const byte color = cr_shaded && colrngs[range] ? colrngs[range][cr_shaded[v_lightest_color]]
                                                   : static_cast<byte>(v_lightest_color);
    V_FillRect(x, y, length, 1, color);
}

// DrawIndicator is a shared pointer that DrawThermo calls for each bar. It is set again on each
// draw, so the meter goes away when the gamepad is closed or the tab changes.
void MN_DrawGeneral(void)
{
    // The page is recognised by its tab text, not by its number, so giving the tab another text
    // would switch the meter off.
    const bool pad_page = current_tabs && current_page >= 0 && current_tabs[current_page].text &&
                          !std::strcmp(current_tabs[current_page].text, "pad");
    DrawIndicator = frame_hooks.options_frame && frame_hooks.options_frame(OF_GAMEPAD_OPEN, 0) && pad_page &&
                            MN_Cfg("joy_stick_layout") > 0
                        ? DrawIndicator_Meter
                        : nullptr;
    DrawScreen("M_GENERL", "General", true, true, nullptr);
}

void MN_DrawSfx(void)
{
    DrawScreen("M_GENERL", "General", true, false, nullptr);
}

void MN_DrawMidi(void)
{
    DrawScreen("M_GENERL", "General", true, false, nullptr);
}

void MN_DrawEqualizer(void)
{
    DrawScreen("M_GENERL", "General", true, false, nullptr);
}

void MN_DrawPadAdv(void)
{
    DrawScreen("M_GENERL", "General", true, false, nullptr);
}

// The meter needs an open gamepad and the gyro switched on. The calibration runs as this screen's
// extra, so it moves on only while this drawer is called.
void MN_DrawGyro(void)
{
    DrawIndicator = frame_hooks.options_frame && frame_hooks.options_frame(OF_GAMEPAD_OPEN, 0) &&
                            MN_Cfg("gyro_enable")
                        ? DrawIndicator_Meter
                        : nullptr;
    DrawScreen("M_GENERL", "General", true, false, DrawCalibration);
}

void MN_DrawView(void)
{
    DrawScreen("M_GENERL", "General", true, false, nullptr);
}

void MN_DrawDisplay(void)
{
    DrawScreen("M_GENERL", "General", true, false, DrawPalettePreview);
}

void MN_DrawCustomSkill(void)
{
    // The flat when the screen was reached from the skill menu rather than
    // through the options.
    if (!options_active || menu_backdrop == 2)
    {
        V_DrawBackground("FLOOR4_6");
    }
    // Goes without DrawScreen and so has neither tabs nor the restore-defaults question.
    MN_DrawTitle(-1, 2, "M_CSTSKL", "Custom Skill");
    DrawInstructions();
    if (current_menu)
    {
        DrawScreenItems(current_menu);
    }
}
