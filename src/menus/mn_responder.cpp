// Menu input: the first responder of the event chain.  It turns keys, mouse
// buttons, gamepad buttons and typed text into menu actions through the
// menu bindings, opens the menu, moves the cursor, chooses rows, answers
// prompts, edits a save's description and drives the mouse pointer (hover,
// clicks, thermometer drags).  Kept apart from the input state so that a
// program may put its own responder in its place.
#include <cstdio>
#include <cstring>

#include "core/i_timer.h"
#include "menus/m_menu.h"
#include "menus/mn_setup.h"
#include "render/r_main.h"
#include "saves/g_demo.h"
#include "screens/st_stuff.h"
#include "state/d_state.h"
#include "state/g_hooks.h"
#include "state/info_sounds.h"
#include "state/m_inputids.h"
#include "state/v_screen.h"

namespace
{

// M_Responder notes which kind of device sent the event, turns it into one menu action and
// possibly a key, and offers both to several layers in turn: the description being typed, an open
// prompt, the save and load pages, the setup screens and last the plain menu rows. Mouse events go
// through MouseResponder first, and a click that it declines carries on as an action for the row
// under the pointer. The layers share itemOn (cursor row), highlight_item (hovered row) and the
// pair menu_input and old_menu_input, which decides which of the two rows counts.
constexpr int KEY_BACKSPACE = 127;
constexpr int KEY_ESCAPE = 27;
constexpr int KEY_F1 = 128;

// The held gamepad direction as a menu_action_t value, or 0 when nothing repeats; joywait is the
// time that must have passed before the next repeat.
int repeat;
int joywait;
// Returns the first active binding in table order, so with several active at once the earlier one
// wins.
menu_action_t ActionOf(void)
{
    // The order is tied to menu_action_t, because index i is cast to action i + 1: input_menu_left
    // at index 2 becomes action 3. Reordering either one alone would mix up the actions.
    static const int bindings[8] = {input_menu_up,        input_menu_down,  input_menu_left,   input_menu_right,
                                    input_menu_backspace, input_menu_enter, input_menu_escape, input_menu_clear};
    for (int i = 0; i < 8; i++)
    {
        if (frame_hooks.input_activated(bindings[i]))
        {
            return static_cast<menu_action_t>(i + 1);
        }
    }
    return MENU_ACTION_NONE;
}

bool IsLoadSaveMenu(const menu_t *menu)
{
    return menu == &LoadDef || menu == &QuickLoadDef || menu == &SaveDef || menu == &LoadAutoSaveDef;
}

// The pointer lies strictly inside the row's rectangle.
bool PointerInside(const menu_item_t *item)
{
    // The sum is made in 64 bits so that a large rectangle or offset cannot overflow. With x 80,
    // width 10 and wide_delta 0, pointer columns 81 to 89 count as inside.
    const int64_t left = static_cast<int64_t>(item->rect.x) + video.wide_delta;
    const int64_t top = item->rect.y;
    return mouse_state_x > left && mouse_state_x < left + item->rect.w && mouse_state_y > top &&
           mouse_state_y < top + item->rect.h;
}

// Closes the prompt before calling its routine, and gives the routine back the menuactive value
// from before the prompt; M_LoadSelect, reached through M_QuickLoadResponse, reads it. Once the
// routine returns, the menu is closed whatever the answer was.
void AnswerPrompt(int key)
{
    messageToPrint = 0;
    menuactive = messageLastMenuActive;
    if (messageRoutine)
    {
        messageRoutine(key);
    }
    frame_hooks.menu_sensors(false);
    frame_hooks.clear_input();
    menuactive = 0;
    M_ResumeSound();
    M_StartMenuSound(sfx_mnucls, sfx_swtchx);
}

// Enter counts as 'y' for both kinds of prompt. A prompt that needs no input closes on whatever
// event gets here, even a button press with key 0, while one that needs input leaves other keys
// unclaimed and stays open.
bool PromptResponder(menu_action_t action, int key)
{
    if (action == MENU_ACTION_ENTER)
    {
        AnswerPrompt('y');
        return true;
    }
    if (!messageNeedsInput)
    {
        AnswerPrompt(key);
        return true;
    }
    if (key == ' ' || key == 'n' || key == 'y' || key == KEY_ESCAPE || action == MENU_ACTION_BACKSPACE)
    {
        AnswerPrompt(key);
        return true;
    }
    return false;
}

void StopDescription(void)
{
    frame_hooks.text_input(false);
    saveStringEnter = 0;
}

// Edits the row's text in place, in savegamestrings. Letters are added from EVENT_TEXT and not
// from key presses, so a key that sends both events is entered once. Whatever reaches this method
// is claimed, which keeps typed letters from acting as shortcuts.
bool DescriptionResponder(const event_t *ev, menu_action_t action, int key)
{
    char *text = savegamestrings[saveSlot];
    if (key == KEY_BACKSPACE)
    {
        if (saveCharIndex > 0)
        {
            // saveStringEnter is 1 until the first text event and 2 after it. While it is 1, a map
            // name filled in by default is wiped by one backspace; other text loses one character
            // at a time.
            if (saveStringEnter == 1 && MN_StartsWithMapIdentifier(text))
            {
                saveCharIndex = 0;
            }
            else
            {
                saveCharIndex--;
            }
            text[saveCharIndex] = '\0';
        }
        return true;
    }
    if (action == MENU_ACTION_ENTER)
    {
        StopDescription();
        // Empty text ends the editing without requesting a save, and the menu stays open.
        if (text[0])
        {
            savegameslot = saveSlot;
            std::snprintf(savedescription, sizeof savedescription, "%s", text);
            sendsave = 1;
            MN_ClearMenus();
        }
        return true;
    }
    if (action == MENU_ACTION_ESCAPE)
    {
        StopDescription();
        // Puts back the text that M_SaveSelect copied before it filled in a default name, and ends
        // it at the last of the row's 24 bytes.
        std::memcpy(text, saveOldString, sizeof saveOldString);
        text[23] = '\0';
        return true;
    }
    if (ev->type == EVENT_TEXT)
    {
        int ch = ev->data1;
        if (ch >= 'a' && ch <= 'z')
        {
            ch -= 'a' - 'A';
        }
        // Lower case has been folded already, so the range from space to '_' covers capitals,
        // digits and common signs. An index of 22 is the last one allowed: the character goes to
        // 22 and the terminator to 23, the end of the row. The width is measured before the
        // character is added.
        if (ch >= ' ' && ch <= '_' && saveCharIndex <= 22 && MN_StringWidth(text) <= 175)
        {
            text[saveCharIndex++] = static_cast<char>(ch);
            text[saveCharIndex] = '\0';
        }
        saveStringEnter = 2;
    }
    return true;
}

// Undoes the change of input kind that M_Responder made for the current event, so that a key which
// leaves a menu or asks for a deletion does not take over from the mouse.
void RestoreInputKinds(void)
{
    help_input = old_help_input;
    menu_input = old_menu_input;
}

// Steps past rows with status -1 and wraps at both ends: with 9 rows, going up from row 0 lands on
// row 8. The menu must have at least one row with another status, since nothing else ends the
// loop.
void MoveCursor(int step)
{
    do
    {
        itemOn += step;
        if (itemOn < 0)
        {
            itemOn = currentMenu->numitems - 1;
        }
        else if (itemOn >= currentMenu->numitems)
        {
            itemOn = 0;
        }
        M_StartMenuSound(sfx_mnumov, sfx_pstop);
    } while (currentMenu->menuitems[itemOn].status == -1);
}

bool ShortcutSearch(int key)
{
    // Key 0 means that the event carried no key, and it would otherwise match rows whose alphaKey
    // is 0.
    if (!key)
    {
        return false;
    }
    const int count = currentMenu->numitems;
    // Starts below the cursor and comes to the cursor row last, so pressing the same letter again
    // walks through the rows that share it. With 3 rows and the cursor on 1, the order is 2, 0, 1.
    for (int n = 1; n <= count; n++)
    {
        const int i = (itemOn + n) % count;
        if (currentMenu->menuitems[i].alphaKey == key)
        {
            itemOn = i;
            M_StartMenuSound(sfx_mnumov, sfx_pstop);
            return true;
        }
    }
    return false;
}

void StoreLastOn(void)
{
    menu_item_t *item = &currentMenu->menuitems[itemOn];
    // The page row is not remembered, so coming back to the menu does not put the cursor on it.
    if (!(item->flags & MENU_PAGE))
    {
        currentMenu->lastOn = static_cast<int16_t>(itemOn);
    }
}

// Row routines tell their callers apart by the argument: -2 for left, -1 for right or for enter on
// a status 2 row, and the row number for enter on other usable rows.
bool ClassicResponder(menu_action_t action, int key)
{
    MN_ResetMouseCursor();
    menu_item_t *item = &currentMenu->menuitems[itemOn];
    switch (action)
    {
        case MENU_ACTION_UP:
            MoveCursor(-1);
            return true;
        case MENU_ACTION_DOWN:
            MoveCursor(1);
            return true;
        case MENU_ACTION_LEFT:
        case MENU_ACTION_RIGHT:
            if (item->routine && item->status == 2)
            {
                M_StartMenuSound(sfx_mnusli, sfx_stnmov);
                item->routine(action == MENU_ACTION_LEFT ? -2 : -1);
            }
            return true;
        case MENU_ACTION_BACKSPACE:
            StoreLastOn();
            item->flags &= ~MENU_HIGHLIGHT;
            // The test itself turns the help page back. From index 3 it becomes 2 and the menu
            // stays; from 1 it becomes 0, so the next branch leaves the menu and sets the index to
            // 1 again.
            if (currentMenu == &ExtHelpDef && --extended_help_index >= 1)
            {
                M_StartMenuSound(sfx_mnubak, sfx_swtchn);
            }
            else if (currentMenu->prevMenu)
            {
                if (currentMenu == &ExtHelpDef)
                {
                    extended_help_index = 1;
                }
                currentMenu = currentMenu->prevMenu;
                itemOn = currentMenu->lastOn;
                highlight_item = 0;
                M_StartMenuSound(sfx_mnubak, sfx_swtchn);
            }
            else
            {
                MN_ClearMenus();
                M_StartMenuSound(sfx_mnucls, sfx_swtchx);
            }
            RestoreInputKinds();
            MN_ResetMouseCursor();
            return true;
        case MENU_ACTION_ENTER:
            if (item->routine && item->status != 0)
            {
                // Stored before the routine runs, because a routine such as M_LoadGame changes
                // currentMenu and the row would then be written to the wrong menu.
                currentMenu->lastOn = static_cast<int16_t>(itemOn);
                item->flags &= ~MENU_HIGHLIGHT;
                if (item->status == 2)
                {
                    item->routine(-1);
                    M_StartMenuSound(sfx_mnusli, sfx_stnmov);
                }
                else
                {
                    item->routine(itemOn);
                    M_StartMenuSound(sfx_mnuact, sfx_pistol);
                }
            }
            else
            {
                M_StartMenuSound(sfx_mnuerr, sfx_oof);
            }
            return true;
        case MENU_ACTION_ESCAPE:
            StoreLastOn();
            MN_ClearMenus();
            M_StartMenuSound(sfx_mnucls, sfx_swtchx);
            RestoreInputKinds();
            MN_ResetMouseCursor();
            return true;
        case MENU_ACTION_CLEAR:
            if (IsLoadSaveMenu(currentMenu))
            {
                // The key press has already set menu_input to 3, so the older value tells whether
                // the mouse had picked the row.
                const int row = old_menu_input == 1 ? highlight_item : itemOn;
                // The quick load and save menus look at LoadMenu too, since SetSlotStatus keeps
                // the slot states there and in LoadAutoSaveMenu, not in SaveMenu.
                const menu_item_t *rows = currentMenu == &LoadAutoSaveDef ? LoadAutoSaveMenu : LoadMenu;
                const int limit = currentMenu == &LoadAutoSaveDef ? 10 : 9;
                if (row >= 0 && row < limit && rows[row].status == 1 && !(rows[row].flags & MENU_PAGE))
                {
                    M_StartMenuSound(sfx_mnuact, sfx_itemup);
                    delete_verify = 1;
                    currentMenu->lastOn = static_cast<int16_t>(itemOn);
                    // With the input kind put back, the event that answers the question finds the
                    // same old_menu_input, and SaveLoadResponder deletes the row that was chosen
                    // here.
                    RestoreInputKinds();
                    return true;
                }
                M_StartMenuSound(sfx_mnuerr, sfx_oof);
            }
            return ShortcutSearch(key);
        case MENU_ACTION_NONE:
            return ShortcutSearch(key);
    }
    return false;
}

// The first row under the pointer wins. A thermometer reports the row above it, which owns the
// routine; MouseResponder makes the step back down. When the pointer is over no row,
// highlight_item keeps its last value.
void PointerHover(void)
{
    int hovered = -1;
    for (int i = 0; i < currentMenu->numitems; i++)
    {
        menu_item_t *item = &currentMenu->menuitems[i];
        item->flags &= ~MENU_HIGHLIGHT;
        if (hovered < 0 && !(item->flags & MENU_SLIDER) && PointerInside(item))
        {
            item->flags |= MENU_HIGHLIGHT;
            hovered = (item->flags & MENU_THERMO) ? i - 1 : i;
        }
    }
    if (hovered >= 0 && hovered != highlight_item)
    {
        highlight_item = hovered;
        M_StartMenuSound(sfx_mnumov, sfx_pstop);
    }
}

// Sets the value of the thermometer row under the pointer.
bool SetThermoValue(int row)
{
    const menu_item_t *thermo = &currentMenu->menuitems[row];
    const int64_t span = static_cast<int64_t>(thermo->rect.w) - 24;
    if (span <= 0)
    {
        return true;
    }
    // Scales the distance from the bar's start, 8 units into the rectangle, to 0 to 15 in 16.16
    // fixed point. For width 144 the span is 120 and the factor 8192, so 64 units along gives
    // 524288, which is value 8. Positions past either end are clamped, as happens in a drag.
    const int64_t d = (static_cast<int64_t>(mouse_state_x) - (thermo->rect.x + video.wide_delta + 8)) *
                      (15 * 65536 / span);
    int64_t value = d / 65536;
    value = value < 0 ? 0 : value > 15 ? 15 : value;
    if (row > 0)
    {
        const menu_item_t *above = &currentMenu->menuitems[row - 1];
        if (above->routine)
        {
            above->routine(static_cast<int>(value));
            M_StartMenuSound(sfx_mnusli, sfx_stnmov);
        }
    }
    return true;
}

} // namespace

// True means the event is used up. False after a press lets M_Responder go on to look up the
// action, which is how a click on a plain row runs its routine.
bool MouseResponder(void)
{
    if (!menuactive || messageToPrint || delete_verify)
    {
        return false;
    }
    MN_ResetMouseCursor();
    if (setup_active)
    {
        return MN_SetupMouseResponder();
    }
    // highlight_item may date from a longer menu, so it is checked before it is used as an index.
    if (highlight_item < 0 || highlight_item >= currentMenu->numitems)
    {
        return false;
    }
    const bool pressed = frame_hooks.input_activated(input_menu_enter);
    int row = highlight_item;
    if (currentMenu->menuitems[row].flags & MENU_SLIDER && row + 1 < currentMenu->numitems)
    {
        row++;
    }
    const menu_item_t *item = &currentMenu->menuitems[row];

    if (item->flags & MENU_PAGE)
    {
        if (!pressed)
        {
            return false;
        }
        const int64_t offset = static_cast<int64_t>(mouse_state_x) - video.wide_delta - item->rect.x;
        // The left half of the page row turns back and the right half turns forward, by the same
        // path as the left and right actions.
        SaveLoadResponder(offset < item->rect.w / 2 ? MENU_ACTION_LEFT : MENU_ACTION_RIGHT, 0);
        return true;
    }
    if (pressed)
    {
        if (!PointerInside(item))
        {
            return true;
        }
        // Moves the cursor to the clicked row, because ClassicResponder acts on itemOn.
        itemOn = highlight_item;
        if (!(item->flags & MENU_THERMO))
        {
            return false;
        }
        // Marks a drag, so that later pointer moves keep setting the value until the enter binding
        // is released.
        mouse_active_thermo = 1;
        return SetThermoValue(row);
    }
    if (!(item->flags & MENU_THERMO) || !mouse_active_thermo)
    {
        return false;
    }
    if (frame_hooks.input_deactivated(input_menu_enter))
    {
        mouse_active_thermo = 0;
        return false;
    }
    return SetThermoValue(row);
}

bool M_Responder(const event_t *ev)
{
    // Saved before the switch below overwrites them; the mouse and delete code need to know what
    // drove the menu before this event.
    old_help_input = help_input;
    old_menu_input = menu_input;
    menu_action_t action = MENU_ACTION_NONE;
    int key = 0;

    switch (ev->type)
    {
        case EVENT_KEY_DOWN:
            help_input = menu_input = 3;
            key = ev->data1;
            action = ActionOf();
            break;
        case EVENT_KEY_UP:
        case EVENT_MOUSE_MOTION:
        case EVENT_GAMEPAD_AXES:
        case EVENT_GYRO:
            return false;
        case EVENT_MOUSE_BUTTON_DOWN:
            menu_input = 1;
            if (MouseResponder())
            {
                return true;
            }
            action = ActionOf();
            break;
        case EVENT_MOUSE_BUTTON_UP:
            return old_menu_input == 1 ? MouseResponder() : false;
        case EVENT_MOUSE_POSITION:
            // A position with data1 set does not take the menu over from keys or gamepad; it is
            // claimed and dropped unless the mouse was already in use.
            if (ev->data1 && old_menu_input != 1)
            {
                return true;
            }
            menu_input = 1;
            mouse_state_x = static_cast<int>(D_EventWordToFloat(ev->data2));
            mouse_state_y = static_cast<int>(D_EventWordToFloat(ev->data3));
            // Hovering stops while a deletion is being confirmed, so the row to delete cannot
            // change under the question.
            if (menuactive && !messageToPrint && !delete_verify && !setup_active)
            {
                PointerHover();
            }
            else if (menuactive && !messageToPrint && setup_active)
            {
                MN_SetupPointerHover();
            }
            MouseResponder();
            return true;
        case EVENT_GAMEPAD_BUTTON_DOWN:
            help_input = menu_input = 2;
            action = ActionOf();
            if (action >= MENU_ACTION_UP && action <= MENU_ACTION_RIGHT)
            {
                repeat = action;
                // The first repeat waits until more than 15 time units have passed, and later ones
                // until more than 2 have, so a short press moves one step.
                joywait = I_GetTime() + 15;
            }
            break;
        case EVENT_GAMEPAD_BUTTON_UP:
            if (frame_hooks.input_deactivated(input_menu_up) || frame_hooks.input_deactivated(input_menu_down) ||
                frame_hooks.input_deactivated(input_menu_right) || frame_hooks.input_deactivated(input_menu_left))
            {
                repeat = 0;
            }
            return false;
        case EVENT_GAMEPAD_AXES_MENU:
            if (menu_input == 2 && repeat && I_GetTime() > joywait)
            {
                joywait = I_GetTime() + 2;
                action = static_cast<menu_action_t>(repeat);
                break;
            }
            return true;
        case EVENT_TEXT:
            action = ActionOf();
            break;
    }

    // Comes before the prompt, shortcut and screenshot checks, because keys pressed here belong to
    // the text.
    if (saveStringEnter)
    {
        return DescriptionResponder(ev, action, key);
    }
    if (messageToPrint)
    {
        return PromptResponder(action, key);
    }

    if ((devparm && key == KEY_F1) || frame_hooks.input_activated(input_screenshot))
    {
        frame_hooks.screenshot(false);
    }
    if (frame_hooks.input_activated(input_clean_screenshot))
    {
        frame_hooks.screenshot(true);
    }

    if (!menuactive)
    {
        if (chat_on)
        {
            return false;
        }
        // Escape opens the menu at other times too, while backspace and enter do so during demo
        // playback alone, and not when the free camera is on in a level.
        const bool open = action == MENU_ACTION_ESCAPE ||
                          (demoplayback && (action == MENU_ACTION_BACKSPACE || action == MENU_ACTION_ENTER) &&
                           !(freecam_on && gamestate == GAMESTATE_LEVEL));
        if (!open)
        {
            return false;
        }
        MN_ResetMouseCursor();
        MN_StartControlPanel();
        return true;
    }

    // Asked before the rows, since it takes the answer to a delete question and turns pages on
    // left and right.
    if (SaveLoadResponder(action, key))
    {
        return true;
    }
    if (setup_active)
    {
        return MN_SetupResponder(ev, action, key);
    }
    return ClassicResponder(action, key);
}

