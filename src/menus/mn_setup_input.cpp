// Input of the options screens: the options branch of the menu responder
// (cursor and page movement, the change of a row by kind, binding capture,
// typed numbers, weapon digits, the restore-defaults question, leaving a
// screen) and of the mouse handler (hover, tab clicks, clicks on rows and
// dragging a thermometer).
#include <algorithm>
#include <cctype>
#include <climits>
#include <cstdlib>

#include "menus/mn_setup.h"
#include "state/d_state.h"
#include "state/g_hooks.h"
#include "state/info_sounds.h"
#include "state/m_inputids.h"
#include "state/v_screen.h"

namespace
{

// Needs an open page: set_item_on is used as an index into current_menu without a check, so
// callers test current_menu first.
setup_item_t *CurrentRow(void)
{
    return &current_menu[set_item_on];
}

// Puts back the input kinds from before the key press, so that a key used as a binding, a digit or
// a cancel does not switch the menu's cursor mode or its help names.
void RestoreInputKinds(void)
{
    menu_input = old_menu_input;
    help_input = old_help_input;
    MN_ResetMouseCursor();
}

// A warning starts at 2 and loses one for each cursor move or cancelled change, so it outlasts the
// first of them. It is drawn while the count is above zero.
void CountDownWarning(void)
{
    if (print_warning_about_changes > 0)
    {
        print_warning_about_changes--;
    }
}

bool Stepped(const setup_item_t *row)
{
    return (row->flags & (SETUP_THERMO | SETUP_CHOICE | SETUP_COLOR)) != 0;
}

// The page list of a screen ends with a null pointer, which is what stops the count.
int PageCount(int screen)
{
    int count = 0;
    while (setup_screens[screen][count])
    {
        count++;
    }
    return count;
}

// Moves the cursor by step (+1 or -1) to the next row that can be current.
void MoveCursor(int step)
{
    setup_item_t *row = CurrentRow();
    row->flags &= ~SETUP_HIGHLIGHT;
    int count = 0;
    while (!(current_menu[count].flags & SETUP_END))
    {
        count++;
    }
    int index = set_item_on;
    // The loop makes at most one full round, so a page with no selectable row ends where it began
    // instead of looping for ever. Adding count keeps the remainder from going negative: from row
    // 0 of 10, a step of -1 gives 9.
    for (int n = 0; n < count; n++)
    {
        index = (index + step + count) % count;
        if (!(current_menu[index].flags & SETUP_SKIP))
        {
            break;
        }
    }
    set_item_on = index;
    current_menu[index].flags &= ~SETUP_SELECT;
    current_menu[index].flags |= SETUP_HIGHLIGHT;
    M_StartMenuSound(sfx_mnuact, sfx_itemup);
    setup_select = 0;
    CountDownWarning();
}

void CancelChange(setup_item_t *row)
{
    // A setup_cancel of -1 means no value was saved. Rows that act at once never save one, so
    // cancelling them keeps the steps already made.
    if (Stepped(row) && setup_cancel != -1)
    {
        MN_SetRowValue(row, setup_cancel);
        setup_cancel = -1;
    }
    row->flags &= ~SETUP_SELECT;
    row->flags |= SETUP_HIGHLIGHT;
    M_StartMenuSound(sfx_mnuact, sfx_itemup);
    setup_select = 0;
    setup_gather = 0;
    CountDownWarning();
    RestoreInputKinds();
}

void StepValue(setup_item_t *row, int step)
{
    const int value = MN_RowValue(row);
    // Only the first step of a change saves the old value. Later steps find setup_cancel filled
    // and leave it, so a cancel goes back to the start and not just one step.
    if ((row->flags & SETUP_ACTION_ON_CONFIRM) && setup_cancel == -1)
    {
        setup_cancel = value;
    }
    // Stepping never leaves int, whatever a configuration file stored.
    int next = value;
    if (step < 0)
    {
        const int min = MN_RowMin(row);
        if ((min == CFG_UNBOUNDED || value > min) && value > INT_MIN)
        {
            next = value - 1;
        }
    }
    else
    {
        const int max = MN_RowMax(row);
        if ((max == CFG_UNBOUNDED || value < max) && value < INT_MAX)
        {
            next = value + 1;
        }
    }
    if (next != value)
    {
        M_StartMenuSound(sfx_mnusli, sfx_stnmov);
    }
    MN_SetRowValue(row, next);
    // Rows marked to act on confirmation hold their action back until Enter. The others act on
    // each step, so the effect shows at once.
    if (!(row->flags & SETUP_ACTION_ON_CONFIRM))
    {
        MN_RunRowAction(row);
    }
}

void GatherEnter(setup_item_t *row)
{
    // Enter with nothing typed leaves the stored value as it was and just ends the change.
    if (gather_count > 0)
    {
        gather_buffer[gather_count] = '\0';
        // A lone "-" reads as 0, and reading stops at a "-" after digits, so "12-" gives 12.
        int64_t value = std::strtoll(gather_buffer, nullptr, 10);
        const int min = MN_RowMin(row);
        // The upper limit is taken from the variable, not from MN_RowMax, and a row without a
        // variable has none. With a limit of 100, typing 250 stores 100 and shows the out-of-range
        // warning.
        const int max = row->var ? row->var->max_value : CFG_UNBOUNDED;
        if (min != CFG_UNBOUNDED && value < min)
        {
            value = min;
            warning_about_changes = SETUP_BAD_VALUE;
            print_warning_about_changes = 2;
        }
        else if (max != CFG_UNBOUNDED && value > max)
        {
            value = max;
            warning_about_changes = SETUP_BAD_VALUE;
            print_warning_about_changes = 2;
        }
        // At most five characters are gathered and both limits are ints, so the cast loses
        // nothing.
        MN_SetRowValue(row, static_cast<int>(value));
        MN_ConfirmRowValue(row);
        MN_RunRowAction(row);
    }
    SelectDone(row);
    setup_gather = 0;
}

// Binding capture on a key-binding screen.
bool CaptureBinding(const event_t *ev, setup_item_t *row)
{
    RestoreInputKinds();
    if (!(row->flags & SETUP_INPUT) || row->input_id == 0)
    {
        return true;
    }
    // Pressing an input that is already bound to this row takes the binding away, so the same
    // press binds and unbinds.
    if (frame_hooks.input_activated(row->input_id))
    {
        frame_hooks.input_edit(IE_REMOVE_ACTIVATED, row->input_id, 0, 0);
        SelectDone(row);
        MN_RunRowAction(row);
        return true;
    }
    int type;
    // A missing event or one of another type is swallowed, and the row goes on waiting for an
    // input.
    switch (ev ? ev->type : -1)
    {
        case EVENT_KEY_DOWN: type = INPUT_KEY; break;
        case EVENT_MOUSE_BUTTON_DOWN: type = INPUT_MOUSE_BUTTON; break;
        case EVENT_GAMEPAD_BUTTON_DOWN: type = INPUT_GAMEPAD_BUTTON; break;
        default: return true;
    }
    bool taken = false;
    // Looks through the key-binding pages for another row of the same group that uses this input
    // and takes it from there, so one press does not do two things within a group. Rows of
    // different groups may share an input.
    for (setup_item_t **page = setup_screens[SETUP_SCREEN_KEYS]; *page && !taken; ++page)
    {
        for (setup_item_t *other = *page; !(other->flags & SETUP_END); ++other)
        {
            if (other != row && (other->flags & SETUP_INPUT) && other->input_id &&
                other->input_group == row->input_group && frame_hooks.input_activated(other->input_id))
            {
                frame_hooks.input_edit(IE_REMOVE_ACTIVATED, other->input_id, 0, 0);
                taken = true;
                break;
            }
        }
    }
    // A null event has already returned through the default case above, so ev can be read here.
    frame_hooks.input_edit(IE_ADD, row->input_id, type, ev->data1);
    MN_RunRowAction(row);
    row->flags &= ~SETUP_SELECT;
    row->flags |= SETUP_HIGHLIGHT;
    SelectDone(row);
    return true;
}

// Gives the row a digit from 1 to 9. Other keys are swallowed and the row keeps waiting, while
// Enter ends the change without altering it.
bool WeaponDigit(setup_item_t *row, menu_action_t action, int key)
{
    if (action == MENU_ACTION_ENTER)
    {
        SelectDone(row);
        return true;
    }
    if (key < '1' || key > '9')
    {
        return true;
    }
    const int digit = key - '0';
    for (setup_item_t **page = setup_screens[SETUP_SCREEN_WEAP]; *page; ++page)
    {
        for (setup_item_t *other = *page; !(other->flags & SETUP_END); ++other)
        {
            if (other != row && (other->flags & SETUP_WEAPON) && MN_RowValue(other) == digit)
            {
                // The row that had the digit gets this row's old value, so the two swap: if this
                // row holds 3 and another holds 5, typing 5 leaves 5 here and 3 there. It has to
                // happen before this row is set, or the old value would be lost.
                MN_SetRowValue(other, MN_RowValue(row));
            }
        }
    }
    MN_SetRowValue(row, digit);
    SelectDone(row);
    MN_ResetMouseCursor();
    return true;
}

// Handles input while a row is being changed. The kinds are tested in order, and true means the
// input was used up; false lets MN_SetupResponder go on with its normal handling.
bool ChangeResponder(const event_t *ev, menu_action_t action, int key)
{
    setup_item_t *row = CurrentRow();
    const bool typing = (row->flags & SETUP_NUMBER) && setup_gather;
    // Backspace cancels like Escape, except on a binding row, where it can itself be bound, and
    // while typing, where it deletes a character.
    if (action == MENU_ACTION_ESCAPE ||
        (action == MENU_ACTION_BACKSPACE && !(row->flags & SETUP_INPUT) && !typing))
    {
        CancelChange(row);
        return true;
    }
    if (row->flags & SETUP_YES_NO)
    {
        // Only Enter flips the value. Any other input ends the change with the value untouched.
        if (action == MENU_ACTION_ENTER)
        {
            MN_SetRowValue(row, !MN_RowValue(row));
            MN_ConfirmRowValue(row);
            MN_RunRowAction(row);
        }
        SelectDone(row);
        return true;
    }
    if (Stepped(row))
    {
        if (action == MENU_ACTION_LEFT || action == MENU_ACTION_RIGHT)
        {
            StepValue(row, action == MENU_ACTION_LEFT ? -1 : 1);
        }
        else if (action == MENU_ACTION_ENTER)
        {
            MN_ConfirmRowValue(row);
            MN_RunRowAction(row);
            SelectDone(row);
            // Drops the saved value once the new one is confirmed; otherwise the next change would
            // take it for its own starting point.
            setup_cancel = -1;
        }
        return true;
    }
    if (typing)
    {
        RestoreInputKinds();
        if (action == MENU_ACTION_BACKSPACE)
        {
            if (gather_count > 0)
            {
                gather_buffer[--gather_count] = '\0';
            }
        }
        else if (action == MENU_ACTION_ENTER)
        {
            GatherEnter(row);
        }
        else if (gather_count < 5 && (std::isdigit(key) || key == '-'))
        {
            // The limit of five characters means gather_buffer needs room for six with the
            // terminator.
            gather_buffer[gather_count++] = static_cast<char>(key);
            gather_buffer[gather_count] = '\0';
        }
        return true;
    }
    if (row->flags & SETUP_ARROW)
    {
        if (action == MENU_ACTION_ENTER)
        {
            if (row->flags & (SETUP_WARN_NEXT_GAME | SETUP_WARN_RESTART))
            {
                warning_about_changes = row->flags & (SETUP_WARN_NEXT_GAME | SETUP_WARN_RESTART);
                print_warning_about_changes = 2;
            }
            MN_RunRowAction(row);
        }
        SelectDone(row);
        return true;
    }
    // Tested after the other kinds, so that switches and stepped rows on a key-binding screen
    // still work as usual.
    if (set_keybnd_active)
    {
        return CaptureBinding(ev, row);
    }
    if (set_weapon_active && (row->flags & SETUP_WEAPON))
    {
        return WeaponDigit(row, action, key);
    }
    return false;
}

void LeaveScreen(menu_action_t action)
{
    // A confirm-type thermometer may still be held by the mouse when the screen closes. Its value
    // was never confirmed, so the saved one goes back.
    if (active_thermo && setup_cancel != -1)
    {
        MN_SetRowValue(active_thermo, setup_cancel);
        setup_cancel = -1;
    }
    // The row is fetched before the menu changes, so that the highlight is cleared at the end on
    // the row of the screen being left.
    setup_item_t *row = CurrentRow();
    MN_RememberPosition();
    set_keybnd_active = set_weapon_active = 0;
    // Escape closes the whole menu, while Backspace goes back a single level.
    if (action == MENU_ACTION_ESCAPE)
    {
        MN_ClearMenus();
        setup_active = setup_active_secondary = 0;
        M_StartMenuSound(sfx_mnucls, sfx_swtchx);
    }
    else if (setup_active_secondary)
    {
        menu_t *previous = currentMenu->prevMenu;
        if (previous)
        {
            MN_SetMenu(previous);
            highlight_item = 0;
            M_StartMenuSound(sfx_mnubak, sfx_swtchn);
            // Running the routine of the item under itemOn opens the screen this secondary one was
            // reached from. The index and the routine are checked first, since an item may have
            // none.
            if (itemOn >= 0 && itemOn < previous->numitems && previous->menuitems[itemOn].routine)
            {
                previous->menuitems[itemOn].routine(0);
            }
        }
        setup_active_secondary = 0;
        M_StartMenuSound(sfx_mnubak, sfx_swtchx);
    }
    else
    {
        menu_t *previous = currentMenu->prevMenu;
        if (previous)
        {
            MN_SetMenu(previous);
            highlight_item = 0;
            M_StartMenuSound(sfx_mnubak, sfx_swtchn);
        }
        setup_active = 0;
        M_StartMenuSound(sfx_mnubak, sfx_swtchx);
    }
    row->flags &= ~(SETUP_HIGHLIGHT | SETUP_SELECT);
    default_verify = 0;
    print_warning_about_changes = 0;
    active_thermo = nullptr;
}

// A thermometer's value from the pointer position.
void ThermoFromPointer(setup_item_t *row)
{
    const int min = MN_RowMin(row);
    const int max = MN_RowMax(row);
    // Undoes the placing done in DrawThermo: the 8-pixel left cap and the width of the knob are
    // taken off the 80-pixel rect, which leaves 64. Over a range of 0 to 16 a pointer 20 pixels
    // along the travel gives 5, the value whose knob is drawn there.
    const int64_t span = static_cast<int64_t>(row->rect.w) - 16;
    int64_t value = min;
    if (span > 0)
    {
        const int64_t dx = static_cast<int64_t>(mouse_state_x) - (row->rect.x + video.wide_delta) - 8;
        const int64_t step = (static_cast<int64_t>(max) - min) * 65536 / span;
        value = min + dx * step / 65536;
    }
    // A drag may run past either end of the bar, and the clamp holds the value at the limit there.
    // It needs min to be no greater than max.
    value = std::clamp<int64_t>(value, min, max);
    // Holding the pointer still, or moving it within one step, neither stores the value again nor
    // repeats the sound.
    if (value != MN_RowValue(row))
    {
        MN_SetRowValue(row, static_cast<int>(value));
        if (!(row->flags & SETUP_ACTION_ON_CONFIRM))
        {
            MN_RunRowAction(row);
        }
        M_StartMenuSound(sfx_mnusli, sfx_stnmov);
    }
}

// Shows a page of the open screen, the cursor on row `row` or the next one
// that can be current.  The page keys and a click on a tab both come here:
// the row under the pointer was found on the page before and may lie past
// the end of this one.
void ShowPage(int page, int row)
{
    current_page = page;
    current_menu = setup_screens[setup_screen][page];
    setup_highlight_item = 0;
    set_item_on = MN_FirstSelectable(current_menu, row);
}

// Rects are in 320-wide menu coordinates, so the widescreen margin comes off the pointer's x. The
// edges do not count, and a rect that was never filled in contains nothing.
bool Inside(const setup_rect_t &rect)
{
    const int x = mouse_state_x - video.wide_delta;
    return x > rect.x && x < rect.x + rect.w && mouse_state_y > rect.y && mouse_state_y < rect.y + rect.h;
}

} // namespace

bool NextPage(int step)
{
    if (!current_tabs)
    {
        return false;
    }
    const int page = current_page + step;
    int tabs = 0;
    while (current_tabs[tabs].text)
    {
        tabs++;
    }
    // The page must have both a tab and an entry in the screen's page list, as a page past that
    // list would be a null pointer.
    if (page < 0 || page >= tabs || page >= PageCount(setup_screen))
    {
        return false;
    }
    CurrentRow()->flags &= ~SETUP_HIGHLIGHT;
    // The x field of the SETUP_END row is never used for drawing, so it stores the cursor position
    // of the page being left. The next line reads the same field of the new page, which brings the
    // cursor back to where it was there.
    MN_EndRow(current_menu)->x = static_cast<int16_t>(set_item_on);
    ShowPage(page, MN_EndRow(setup_screens[setup_screen][page])->x);
    highlight_tab = page;
    print_warning_about_changes = 0;
    // In pointer mode the highlight is left to the hover code.
    if (menu_input != 1)
    {
        CurrentRow()->flags |= SETUP_HIGHLIGHT;
    }
    M_StartMenuSound(sfx_mnumov, sfx_pstop);
    return true;
}

// The order of the tests matters: function rows first, then an open restore-defaults question,
// then a row being changed, and only then movement and leaving. Each stage that uses the input
// returns true, so the later ones do not act on it as well.
bool MN_SetupResponder(const event_t *ev, menu_action_t action, int key)
{
    // Input is swallowed, not passed on, while a calibration holds the screen.
    if (block_input || !current_menu)
    {
        return true;
    }
    setup_item_t *row = CurrentRow();
    if (menu_input != 1)
    {
        if (current_tabs && highlight_tab >= 0 && current_tabs[highlight_tab].text)
        {
            current_tabs[highlight_tab].flags &= ~0x1ull;
        }
        row->flags |= SETUP_HIGHLIGHT;
    }

    if (action == MENU_ACTION_ENTER && (row->flags & SETUP_FUNC))
    {
        if (ItemDisabled(row->flags))
        {
            M_StartMenuSound(sfx_mnuerr, sfx_oof);
        }
        else
        {
            MN_RunRowAction(row);
            M_StartMenuSound(sfx_mnuact, sfx_pistol);
        }
        return true;
    }

    if (default_verify)
    {
        const int upper = std::toupper(key);
        if (upper == 'Y' || action == MENU_ACTION_ENTER)
        {
            ResetDefaults(setup_screen);
            if (setup_screen == SETUP_SCREEN_GEN)
            {
                // Restoring the General screen also resets the ten screens listed here, which open
                // no question of their own.
                for (int screen : {7, 8, 9, 10, 11, 13, 14, 15, 16, 17})
                {
                    ResetDefaults(screen);
                }
            }
        }
        else if (!(upper == 'N' || action == MENU_ACTION_BACKSPACE || action == MENU_ACTION_ESCAPE))
        {
            // Any other key is swallowed, so the question stays until it is answered.
            return true;
        }
        default_verify = 0;
        SelectDone(row);
        return true;
    }

    if (setup_select && ChangeResponder(ev, action, key))
    {
        return true;
    }

    if (action == MENU_ACTION_CLEAR)
    {
        // The key press itself may have switched menu_input away from the pointer, so the kind
        // from before it decides which row is cleared.
        setup_item_t *target = old_menu_input == 1 ? &current_menu[setup_highlight_item] : row;
        if ((target->flags & SETUP_INPUT) && target->input_id)
        {
            frame_hooks.input_edit(IE_CLEAR, target->input_id, 0, 0);
        }
        RestoreInputKinds();
        return true;
    }

    // Takes the light off the row the pointer left highlighted, so that two rows are not lit at
    // once.
    if (setup_highlight_item != set_item_on)
    {
        current_menu[setup_highlight_item].flags &= ~SETUP_HIGHLIGHT;
    }

    switch (action)
    {
        case MENU_ACTION_UP: MoveCursor(-1); return true;
        case MENU_ACTION_DOWN: MoveCursor(1); return true;
        case MENU_ACTION_LEFT:
        case MENU_ACTION_RIGHT:
            if (!NextPage(action == MENU_ACTION_LEFT ? -1 : 1))
            {
                // With no page in that direction the key did nothing, so the mouse cursor is put
                // back.
                MN_ResetMouseCursor();
            }
            return true;
        case MENU_ACTION_BACKSPACE:
        case MENU_ACTION_ESCAPE: LeaveScreen(action); return true;
        case MENU_ACTION_ENTER:
            if (ItemDisabled(row->flags))
            {
                M_StartMenuSound(sfx_mnuerr, sfx_oof);
                return true;
            }
            if (row->flags & SETUP_NUMBER)
            {
                // Typing starts from an empty buffer, not from the old value.
                setup_gather = 1;
                gather_count = 0;
                gather_buffer[0] = '\0';
                print_warning_about_changes = 0;
            }
            if (row->flags & SETUP_RESET)
            {
                // Only opens the question; the defaults are restored once default_verify is
                // answered above.
                default_verify = 1;
            }
            setup_select = 1;
            row->flags |= SETUP_SELECT;
            M_StartMenuSound(sfx_mnuact, sfx_itemup);
            return true;
        default:
            if (menuactive)
            {
                MN_ResetMouseCursor();
            }
            return false;
    }
}

void MN_SetupPointerHover(void)
{
    // The highlight stays put during a change, because setup_highlight_item decides which row a
    // later click acts on.
    if (setup_select || block_input || !current_menu)
    {
        return;
    }
    if (current_tabs)
    {
        for (int i = 0; current_tabs[i].text; i++)
        {
            setup_tab_t *tab = &current_tabs[i];
            tab->flags &= ~0x1ull;
            const int x = mouse_state_x;
            if (x > tab->rect.x + video.wide_delta && x < tab->rect.x + video.wide_delta + tab->rect.w &&
                mouse_state_y > tab->rect.y && mouse_state_y < tab->rect.y + tab->rect.h)
            {
                tab->flags |= 0x1;
                // The sound plays only on entering a different tab, not on each movement within
                // one.
                if (i != highlight_tab)
                {
                    highlight_tab = i;
                    M_StartMenuSound(sfx_mnuact, sfx_itemup);
                }
            }
        }
    }
    for (int i = 0; !(current_menu[i].flags & SETUP_END); i++)
    {
        setup_item_t *row = &current_menu[i];
        if (row->flags & SETUP_SKIP)
        {
            continue;
        }
        row->flags &= ~SETUP_HIGHLIGHT;
        bool over;
        if (row->flags & SETUP_THERMO)
        {
            // A thermometer's rect covers just the bar, so the whole width of its line is tested
            // here, and pointing at the label highlights the row too.
            over = mouse_state_x >= 0 && mouse_state_x <= 320 + video.wide_delta && mouse_state_y > row->rect.y &&
                   mouse_state_y < row->rect.y + row->rect.h;
        }
        else
        {
            over = Inside(row->rect);
        }
        if (over)
        {
            row->flags |= SETUP_HIGHLIGHT;
            if (i != setup_highlight_item)
            {
                setup_highlight_item = i;
                print_warning_about_changes = 0;
                M_StartMenuSound(sfx_mnuact, sfx_itemup);
            }
        }
    }
}

// Handles a press, a release and the dragging in between. True means the input was dealt with;
// false leaves it to the caller, as for kinds that a click does not change directly.
bool MN_SetupMouseResponder(void)
{
    if (setup_select)
    {
        return false;
    }
    if (block_input || !current_menu)
    {
        return true;
    }
    const bool pressed = frame_hooks.input_activated(input_menu_enter);
    const bool released = frame_hooks.input_deactivated(input_menu_enter);

    // highlight_tab keeps its value after the pointer has moved away, so the hover bit is checked
    // as well before the click counts as one on the tab.
    if (pressed && current_tabs && highlight_tab >= 0 && current_tabs[highlight_tab].text &&
        (current_tabs[highlight_tab].flags & 0x1) && highlight_tab < PageCount(setup_screen))
    {
        ShowPage(highlight_tab, 0);
        M_StartMenuSound(sfx_mnumov, sfx_pstop);
        return true;
    }

    if (released && active_thermo)
    {
        // A confirm-type thermometer applies its value only when the button is let go, so its
        // action runs once per drag and not at each position.
        if (active_thermo->flags & SETUP_ACTION_ON_CONFIRM)
        {
            MN_ConfirmRowValue(active_thermo);
            MN_RunRowAction(active_thermo);
        }
        active_thermo = nullptr;
        setup_cancel = -1;
    }

    if (pressed)
    {
        set_item_on = setup_highlight_item;
        setup_item_t *row = CurrentRow();
        if (ItemDisabled(row->flags))
        {
            return false;
        }
        if (!Inside(row->rect) && !((row->flags & SETUP_THERMO) && mouse_state_y > row->rect.y &&
                                    mouse_state_y < row->rect.y + row->rect.h))
        {
            return true;
        }
        if (row->flags & SETUP_THERMO)
        {
            // The test above also lets through a press beside the bar on the same line. It is used
            // up here without moving the knob.
            if (!Inside(row->rect))
            {
                return true;
            }
            active_thermo = row;
            if ((row->flags & SETUP_ACTION_ON_CONFIRM) && setup_cancel == -1)
            {
                // Saved once at the start of a drag, so that LeaveScreen can put it back if the
                // screen closes before the release.
                setup_cancel = MN_RowValue(row);
            }
            ThermoFromPointer(row);
            return true;
        }
        if (row->flags & SETUP_YES_NO)
        {
            MN_SetRowValue(row, !MN_RowValue(row));
            MN_ConfirmRowValue(row);
            MN_RunRowAction(row);
            M_StartMenuSound(sfx_mnuact, sfx_itemup);
            return true;
        }
        if (row->flags & (SETUP_CHOICE | SETUP_COLOR))
        {
            const int value = MN_RowValue(row);
            const int min = MN_RowMin(row);
            const int max = MN_RowMax(row);
            // A click steps forward and wraps at the end: with limits 0 and 3, a click on 3 gives
            // 0. Without a lower limit there is nothing to wrap to, so the value stays.
            int next = value < INT_MAX ? value + 1 : value;
            if (max != CFG_UNBOUNDED && next > max)
            {
                next = min == CFG_UNBOUNDED ? value : min;
            }
            if (next != value)
            {
                M_StartMenuSound(sfx_mnusli, sfx_stnmov);
            }
            MN_SetRowValue(row, next);
            MN_RunRowAction(row);
            MN_ConfirmRowValue(row);
            return true;
        }
        return false;
    }

    setup_item_t *row = CurrentRow();
    if (ItemDisabled(row->flags))
    {
        return false;
    }
    // No press in this event, but the button still holds this bar, so the knob follows the
    // pointer, even when it strays off the row.
    if (row == active_thermo)
    {
        ThermoFromPointer(row);
        return true;
    }
    if (row->flags & SETUP_THERMO)
    {
        active_thermo = nullptr;
    }
    return false;
}
