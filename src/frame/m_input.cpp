// Input bindings: lists of keys, mouse buttons and gamepad buttons per input
// number, their defaults and names, and the checks the responders use.
#include "frame/m_input.h"
#include "core/m_cfgfile.h"

#include <array>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <strings.h>

#include "core/m_array.h"
#include "core/m_config.h"
#include "screens/am_map.h"
#include "frame/m_screenshot.h"
#include "state/d_gameopts.h"
#include "screens/hu_stuff.h"

// Plain entries registered among the inputs; their owners use them.

input_t *composite_inputs[NUM_INPUT_ID];

// M_InputGameActive reads this and the two arrays below it. The value of a binding is the index,
// and any non-zero entry counts as held.
int gamekeydown[NUMKEYS];
int mousebuttons[NUM_MOUSE_BUTTONS];
int joybuttons[NUM_GAMEPAD_BUTTONS];

// The event that M_InputActivated, M_InputDeactivated and M_InputRemoveActivated test. It may be
// null, and then no input matches. It has to point at the event being handled before any of them
// is called.
const event_t *event;

// These two start out with the numbers of PAD_A and PAD_B, and M_SetFixedInputs puts them back to
// those on each call.
int gamepad_confirm = 0;
int gamepad_cancel = 1;

namespace
{
// Key codes of the named keys.
constexpr int KEY_TAB = 9;
// Keys that type a character use that character as their code, as in K('w'), so only the others
// need a constant. The function keys run without a gap from KEY_F1, and default_rows counts on it:
// KEY_F1 + 1 is 129, which key_names calls "f2".
constexpr int KEY_ENTER = 13;
constexpr int KEY_ESCAPE = 27;
constexpr int KEY_SPACE = 32;
constexpr int KEY_BACKSPACE = 127;
constexpr int KEY_F1 = 128;
constexpr int KEY_RSHIFT = 140;
constexpr int KEY_RCTRL = 141;
constexpr int KEY_RALT = 142;
constexpr int KEY_CAPSLOCK = 143;
constexpr int KEY_DEL = 152;
constexpr int KEY_LEFTARROW = 172;
constexpr int KEY_UPARROW = 173;
constexpr int KEY_RIGHTARROW = 174;
constexpr int KEY_DOWNARROW = 175;
constexpr int KEY_PAUSE = 255;

// Mouse button numbers index both mousebuttons and mouseb_names, so the wheel counts as buttons: 5
// is "wheelup" there and 6 is "wheeldown".
constexpr int MOUSE_1 = 0;
constexpr int MOUSE_2 = 1;
constexpr int MOUSE_WHEELUP = 5;
constexpr int MOUSE_WHEELDOWN = 6;

// Gamepad numbers index joybuttons and joyb_names. Triggers and stick directions are numbered as
// buttons too: 27 is "lt" and 29 is "lsup".
constexpr int PAD_A = 0;
constexpr int PAD_B = 1;
constexpr int PAD_Y = 3;
constexpr int PAD_START = 6;
constexpr int PAD_LS = 7;
constexpr int PAD_LB = 9;
constexpr int PAD_RB = 10;
constexpr int PAD_UP = 11;
constexpr int PAD_DOWN = 12;
constexpr int PAD_LEFT = 13;
constexpr int PAD_RIGHT = 14;
constexpr int PAD_TOUCH = 26;
constexpr int PAD_LT = 27;
constexpr int PAD_RT = 28;
constexpr int PAD_LSUP = 29;
constexpr int PAD_LSDOWN = 30;
constexpr int PAD_LSLEFT = 31;
constexpr int PAD_LSRIGHT = 32;

// K, MB and JB pair a number with its device type. They are constexpr so that the binding tables
// below can be built as constants.
constexpr input_t K(int code) { return {INPUT_KEY, code}; }
constexpr input_t MB(int button) { return {INPUT_MOUSE_BUTTON, button}; }
constexpr input_t JB(int button) { return {INPUT_GAMEPAD_BUTTON, button}; }

// One input with its built-in bindings. Places a row does not fill are zero, and type 0 marks the
// end of the list for InputSet.
struct default_row_t
{
    int number;
    // Four is also the inner size of default_inputs and the count handed to InputSet with it, so
    // these must change together.
    input_t bindings[4];
};

// Rows may stand in any order, since MakeDefaultInputs files them by number; if a number came
// twice, the later row would win. One key may serve several inputs: '0' is bound to
// input_weapontoggle, input_map_gobig and input_cast_toggle. An input without a row here, such as
// input_novert, has no default binding.
constexpr default_row_t default_rows[] = {
    {input_forward, {K('w'), K(KEY_UPARROW)}},
    {input_backward, {K('s'), K(KEY_DOWNARROW)}},
    {input_turnright, {K(KEY_RIGHTARROW)}},
    {input_turnleft, {K(KEY_LEFTARROW)}},
    {input_strafeleft, {K('a')}},
    {input_straferight, {K('d')}},
    {input_speed, {K(KEY_RSHIFT)}},
    {input_strafe, {K(KEY_RALT), MB(MOUSE_2)}},
    {input_autorun, {K(KEY_CAPSLOCK), JB(PAD_LS)}},
    {input_jump, {K(KEY_RALT)}},
    {input_crouch, {K('c')}},
    {input_reverse, {K('/')}},
    {input_gyro, {JB(PAD_TOUCH), JB(PAD_LT)}},
    {input_use, {K(KEY_SPACE), JB(PAD_A)}},
    {input_fire, {K(KEY_RCTRL), MB(MOUSE_1), JB(PAD_RT)}},
    {input_prevweapon, {MB(MOUSE_WHEELDOWN), JB(PAD_LB)}},
    {input_nextweapon, {MB(MOUSE_WHEELUP), JB(PAD_RB)}},
    {input_weapon1, {K('1')}},
    {input_weapon2, {K('2')}},
    {input_weapon3, {K('3')}},
    {input_weapon4, {K('4')}},
    {input_weapon5, {K('5')}},
    {input_weapon6, {K('6')}},
    {input_weapon7, {K('7')}},
    {input_weapon8, {K('8')}},
    {input_weapon9, {K('9')}},
    {input_weapontoggle, {K('0')}},
    {input_savegame, {K(KEY_F1 + 1)}},
    {input_loadgame, {K(KEY_F1 + 2)}},
    {input_soundvolume, {K(KEY_F1 + 3)}},
    {input_hud, {K(KEY_F1 + 4)}},
    {input_quicksave, {K(KEY_F1 + 5)}},
    {input_endgame, {K(KEY_F1 + 6)}},
    {input_messages, {K(KEY_F1 + 7)}},
    {input_quickload, {K(KEY_F1 + 8)}},
    {input_quit, {K(KEY_F1 + 9)}},
    {input_gamma, {K(KEY_F1 + 10)}},
    {input_spy, {K(KEY_F1 + 11)}},
    {input_zoomin, {K('=')}},
    {input_zoomout, {K('-')}},
    {input_pause, {K(KEY_PAUSE)}},
    {input_map, {K(KEY_TAB), JB(PAD_Y)}},
    {input_map_up, {K(KEY_UPARROW)}},
    {input_map_down, {K(KEY_DOWNARROW)}},
    {input_map_left, {K(KEY_LEFTARROW)}},
    {input_map_right, {K(KEY_RIGHTARROW)}},
    {input_map_follow, {K('f')}},
    {input_map_zoomin, {K('='), MB(MOUSE_WHEELUP)}},
    {input_map_zoomout, {K('-'), MB(MOUSE_WHEELDOWN)}},
    {input_map_mark, {K('m')}},
    {input_map_clear, {K('c')}},
    {input_map_gobig, {K('0')}},
    {input_map_grid, {K('g')}},
    {input_map_overlay, {K('o')}},
    {input_map_rotate, {K('r')}},
    {input_map_blink, {K('b')}},
    {input_chat, {K('t')}},
    {input_chat_dest0, {K('g')}},
    {input_chat_dest1, {K('i')}},
    {input_chat_dest2, {K('b')}},
    {input_chat_dest3, {K('r')}},
    {input_netgame_stats, {K(KEY_F1)}},
    {input_msgreview, {K(KEY_ENTER)}},
    {input_cast_toggle, {K('0')}},
    {input_cast_help, {K('h')}},
    {input_cast_state1, {K('1')}},
    {input_cast_state2, {K('2')}},
    {input_cast_state3, {K('3')}},
    {input_cast_state4, {K('4')}},
    {input_cast_state5, {K('5')}},
    {input_cast_state6, {K('6')}},
    {input_cast_state7, {K('7')}},
    {input_cast_state8, {K('8')}},
    {input_cast_pause, {K(KEY_SPACE)}},
    {input_cast_background, {K('b')}},
    {input_cast_name, {K('n')}},
    {input_cast_offset_up, {K('w')}},
    {input_cast_offset_down, {K('s')}},
};

// Turns the rows into a table indexed by input number. The table starts zeroed, so an input
// without a row keeps four entries of type 0 and InputSet makes an empty list of it. A row's
// number is used as an index unchecked and must be below NUM_INPUT_ID.
constexpr std::array<std::array<input_t, 4>, NUM_INPUT_ID> MakeDefaultInputs()
{
    std::array<std::array<input_t, 4>, NUM_INPUT_ID> table{};
    for (const default_row_t &row : default_rows)
    {
        // All four places are copied, the zero ones included, because they carry the end mark.
        for (int i = 0; i < 4; ++i)
        {
            table[row.number][i] = row.bindings[i];
        }
    }
    return table;
}

// Fixed bindings of the menu and chat inputs, set after every load.
struct fixed_row_t
{
    int number;
    // Five places, because the rows for menu right and left fill that many. These lists go through
    // InputSet, which does not apply the limit of four found in InputAdd.
    input_t bindings[5];
};

// None of these inputs has a row in default_rows or is registered in M_BindInputVariables, so
// M_SetFixedInputs is what fills their lists here.
constexpr fixed_row_t fixed_rows[] = {
    {input_menu_right, {K(KEY_RIGHTARROW), JB(PAD_RIGHT), JB(PAD_LSRIGHT), JB(PAD_RB), MB(MOUSE_WHEELDOWN)}},
    {input_menu_left, {K(KEY_LEFTARROW), JB(PAD_LEFT), JB(PAD_LSLEFT), JB(PAD_LB), MB(MOUSE_WHEELUP)}},
    {input_menu_up, {K(KEY_UPARROW), JB(PAD_UP), JB(PAD_LSUP)}},
    {input_menu_down, {K(KEY_DOWNARROW), JB(PAD_DOWN), JB(PAD_LSDOWN)}},
    {input_menu_escape, {K(KEY_ESCAPE), JB(PAD_START)}},
    {input_menu_clear, {K(KEY_DEL), JB(PAD_Y)}},
    {input_menu_backspace, {K(KEY_BACKSPACE), JB(PAD_B), MB(MOUSE_2)}},
    {input_menu_enter, {K(KEY_ENTER), JB(PAD_A), MB(MOUSE_1)}},
    {input_help, {K(KEY_F1)}},
    {input_escape, {K(KEY_ESCAPE)}},
    {input_chat_backspace, {K(KEY_BACKSPACE)}},
    {input_chat_enter, {K(KEY_ENTER)}},
};

// Number 0 is refused although composite_inputs has a place for it, so 0 can stand for no input.
// The functions that take a number check it here before they touch a list.
bool ValidNumber(int number)
{
    return number > 0 && number < NUM_INPUT_ID;
}
} // namespace

// Each input has four entries here, whether used or not, so callers pass a count of 4 and leave it
// to InputSet to stop at the first entry of type 0.
const std::array<std::array<input_t, 4>, NUM_INPUT_ID> default_inputs = MakeDefaultInputs();

// Searched from the front in both directions, code to name and name to code, so the order has no
// meaning. Codes without an entry, such as 144, are written as a number by MakeKeyTexts. Space
// needs a name because a bare blank would be skipped when the text is read back.
const key_name_t key_names[NUM_KEY_NAMES] = {
    {0, "none"},        {9, "tab"},         {13, "enter"},      {27, "esc"},        {32, "spacebar"},
    {127, "backspace"}, {141, "ctrl"},      {172, "leftarrow"}, {173, "uparrow"},   {174, "rightarrow"},
    {175, "downarrow"}, {140, "shift"},     {142, "alt"},       {143, "capslock"},  {128, "f1"},
    {129, "f2"},        {130, "f3"},        {131, "f4"},        {132, "f5"},        {133, "f6"},
    {134, "f7"},        {135, "f8"},        {136, "f9"},        {137, "f10"},       {138, "f11"},
    {139, "f12"},       {145, "scrolllock"}, {147, "home"},     {149, "pageup"},    {148, "end"},
    {150, "pagedown"},  {151, "insert"},    {255, "pause"},     {152, "del"},       {146, "prtscr"},
    {153, "num0"},      {154, "num1"},      {155, "num2"},      {156, "num3"},      {157, "num4"},
    {158, "num5"},      {159, "num6"},      {160, "num7"},      {161, "num8"},      {162, "num9"},
    {163, "num/"},      {164, "num+"},      {165, "num-"},      {166, "num*"},      {167, "num."},
    {168, "num\\"},
};

// The position is the button number: M_InputToText picks a name by index, and AddInputByName
// stores the index of the name it finds. Moving a name would bind texts already written to another
// button. Each place needs a name, since the search hands every one to strcasecmp.
const char *const mouseb_names[NUM_MOUSE_BUTTONS] = {
    "mouse1", "mouse2", "mouse3", "mouse4", "mouse5", "wheelup", "wheeldown", "wheelleft", "wheelright",
};

// Ordered by button number like mouseb_names, and in step with the PAD_ constants: "ls" is at 7
// and "tptouch" at 26.
const char *const joyb_names[NUM_GAMEPAD_BUTTONS] = {
    "pada",     "padb",     "padx",    "pady",     "back",     "guide",   "start",   "ls",
    "rs",       "lb",       "rb",      "padup",    "paddown",  "padleft", "padright", "misc1",
    "rpaddle1", "lpaddle1", "rpaddle2", "lpaddle2", "tppress", "misc2",   "misc3",   "misc4",
    "misc5",    "misc6",    "tptouch", "lt",       "rt",       "lsup",    "lsdown",  "lsleft",
    "lsright",  "rsup",     "rsdown",  "rsleft",   "rsright",
};

// Empties the list of one input; a number out of range is ignored.
void InputClear(int number)
{
    if (ValidNumber(number))
    {
        array_clear(composite_inputs[number]);
    }
}

// Appends one binding to a list; a new list starts with room for four.
static void PushBinding(input_t *&list, input_t binding)
{
    // The list is passed by reference because growing it gives the pointer a new value, which has
    // to end up in composite_inputs. A list that was never filled is null.
    if (!list)
    {
        array_grow(list, 4);
    }
    array_push(list, binding);
}

// Replaces the whole list with up to n bindings and stops early at one of type 0. Unlike InputAdd
// it neither looks for duplicates nor limits the length, so the table passed in decides both.
void InputSet(int number, const input_t *bindings, int n)
{
    if (!ValidNumber(number))
    {
        return;
    }
    array_clear(composite_inputs[number]);
    // The count is tested before the entry is read. A full row, such as the five bindings of
    // input_menu_right, has no end mark, and reading on would run past the array.
    for (int i = 0; i < n && bindings[i].type != 0; ++i)
    {
        PushBinding(composite_inputs[number], bindings[i]);
    }
}

// Adds one binding and returns 1 when the input has it afterwards, also if it was there before; 0
// means a bad input number. The value itself is not checked here, which is why readers of the
// lists test its range.
int InputAdd(int number, input_type_t type, int value)
{
    if (!ValidNumber(number))
    {
        return 0;
    }
    input_t *&list = composite_inputs[number];
    // This search comes before the length test, so adding a binding that a full list already holds
    // leaves the list as it is.
    array_foreach(p, list)
    {
        if (p->type == type && p->value == value)
        {
            return 1;
        }
    }
    // A fifth different binding starts the list over instead of being refused. With a, b, c and d
    // bound, adding e leaves only e.
    if (array_size(list) >= 4)
    {
        array_clear(list);
    }
    PushBinding(list, input_t{type, value});
    return 1;
}

// Tells whether a binding of the input is held right now, from the three state arrays and not from
// the current event. Keys, mouse buttons and gamepad buttons are tried in turn, and the first one
// held is enough.
bool M_InputGameActive(int number)
{
    if (!ValidNumber(number))
    {
        return false;
    }
    const input_t *list = composite_inputs[number];
    array_foreach(p, list)
    {
        // The range is tested before the value serves as an index, because InputAdd stores values
        // as they come.
        if (p->type == INPUT_KEY && p->value >= 0 && p->value < NUMKEYS && gamekeydown[p->value])
        {
            return true;
        }
    }
    array_foreach(p, list)
    {
        if (p->type == INPUT_MOUSE_BUTTON && p->value >= 0 && p->value < NUM_MOUSE_BUTTONS &&
            mousebuttons[p->value])
        {
            return true;
        }
    }
    array_foreach(p, list)
    {
        if (p->type == INPUT_GAMEPAD_BUTTON && p->value >= 0 && p->value < NUM_GAMEPAD_BUTTONS &&
            joybuttons[p->value])
        {
            return true;
        }
    }
    return false;
}

// The binding type an event presses (down) or releases (!down), or 0.
static input_type_t EventInputType(const event_t *ev, bool down)
{
    // A null event gives 0 here, so callers that test the type first never read data1 through a
    // null pointer.
    if (!ev)
    {
        return input_type_t(0);
    }
    // Each event answers to one direction only. EVENT_KEY_UP gives INPUT_KEY when down is false
    // and 0 when it is true, so letting go of a key cannot pass for pressing it.
    switch (ev->type)
    {
    case EVENT_KEY_DOWN:
        return down ? INPUT_KEY : input_type_t(0);
    case EVENT_KEY_UP:
        return down ? input_type_t(0) : INPUT_KEY;
    case EVENT_MOUSE_BUTTON_DOWN:
        return down ? INPUT_MOUSE_BUTTON : input_type_t(0);
    case EVENT_MOUSE_BUTTON_UP:
        return down ? input_type_t(0) : INPUT_MOUSE_BUTTON;
    case EVENT_GAMEPAD_BUTTON_DOWN:
        return down ? INPUT_GAMEPAD_BUTTON : input_type_t(0);
    case EVENT_GAMEPAD_BUTTON_UP:
        return down ? input_type_t(0) : INPUT_GAMEPAD_BUTTON;
    default:
        return input_type_t(0);
    }
}

// Common part of M_InputActivated and M_InputDeactivated: finds the device type of the current
// event for the wanted direction, then looks for a binding with that type and number.
static bool EventMatches(int number, bool down)
{
    const input_type_t type = EventInputType(event, down);
    // Type 0 covers a missing event, the opposite direction and events that are no key or button.
    // Leaving here also keeps the loop below from reading a null event.
    if (!type || !ValidNumber(number))
    {
        return false;
    }
    array_foreach(p, composite_inputs[number])
    {
        // Type and number must both agree, since the numbers overlap: 1 is a mouse button as well
        // as a gamepad button.
        if (p->type == type && p->value == event->data1)
        {
            return true;
        }
    }
    return false;
}

// True only while the current event is the press itself. For a key that stays down,
// M_InputGameActive is the one to ask.
bool M_InputActivated(int number)
{
    return EventMatches(number, true);
}

// The same test for the event that releases a binding.
bool M_InputDeactivated(int number)
{
    return EventMatches(number, false);
}

// Takes the key or button that the current event presses out of one input's list. Other bindings
// keep their order, and a release or any other event changes nothing.
void M_InputRemoveActivated(int number)
{
    const input_type_t type = EventInputType(event, true);
    if (!type || !ValidNumber(number))
    {
        return;
    }
    input_t *list = composite_inputs[number];
    int length = array_size(list);
    // The binding that moves into a freed place is checked too, so that no
    // copy of the pressed binding stays behind.
    for (int i = 0; i < length;)
    {
        if (list[i].type == type && list[i].value == event->data1)
        {
            // Closes the gap by moving the rest of the list down one place. Source and target
            // overlap, hence memmove. With three entries and i at 0 two entries move; for the last
            // entry the count is 0 and only the length shrinks.
            memmove(&list[i], &list[i + 1], sizeof(input_t) * static_cast<size_t>(length - i - 1));
            --length;
        }
        else
        {
            ++i;
        }
    }
    // Until here only the local length was lowered, so the list's own length is set now. A null
    // list has no length field to write to.
    if (list)
    {
        array_ptr(list)->length = length;
    }
}

// Knows only the keys listed in key_names and returns null for others, letters and digits among
// them. Code 0 gives "none". M_KeyText has a text for every key code.
const char *M_GetNameForKey(int key)
{
    for (const key_name_t &k : key_names)
    {
        if (k.code == key)
        {
            return k.name;
        }
    }
    return nullptr;
}

void M_SetFixedInputs(void)
{
    // InputSet replaces each list, so whatever was bound to these inputs before is dropped and
    // calling this again does no harm.
    for (const fixed_row_t &row : fixed_rows)
    {
        InputSet(row.number, row.bindings, 5);
    }
    gamepad_confirm = PAD_A;
    gamepad_cancel = PAD_B;
}

namespace
{
// A key without a name of key_names, and one whose character the file
// writes for another key ('<', '>' and '+' stand for ',', '.' and '='), is
// written "key" and its code in decimal: "key144" for Num Lock.  No name
// of a key or button begins with "key" and one character is always a key
// of its own, so the form never stands for anything else.
constexpr char CODE_PREFIX[] = "key";
// Less one for the closing zero byte that sizeof counts: 4 - 1 = 3.
constexpr size_t CODE_PREFIX_LENGTH = sizeof(CODE_PREFIX) - 1;

// The code of a "key<code>" name, or 0.
int CodeOfKeyName(const char *token)
{
    // Case is ignored, as for the other names, so "KEY144" also gives 144.
    if (strncasecmp(token, CODE_PREFIX, CODE_PREFIX_LENGTH) != 0)
    {
        return 0;
    }
    const char *digits = token + CODE_PREFIX_LENGTH;
    const size_t count = strlen(digits);
    // Accepts one to three digits without a leading zero, so each code has a single spelling:
    // "key", "key07" and "key1x" all fail. The length limit also keeps atoi from overflowing.
    if (count == 0 || count > 3 || digits[0] == '0' || strspn(digits, "0123456789") != count)
    {
        return 0;
    }
    const int code = atoi(digits);
    // 0 can mean failure because no key has that code.
    return code < NUMKEYS ? code : 0;
}

// The text of every key code: its character (',', '.' and '=' as '<', '>'
// and '+'), its key_names name, or else its "key<code>" name.
std::array<std::string, NUMKEYS> MakeKeyTexts(void)
{
    std::array<std::string, NUMKEYS> texts;
    for (int code = 1; code < NUMKEYS; ++code)
    {
        // A comma separates the bindings in the text, so the comma key cannot be written as
        // itself. AddInputByName turns these three characters back.
        if (code == ',' || code == '.' || code == '=')
        {
            texts[code] = code == ',' ? "<" : code == '.' ? ">" : "+";
        }
        else if (code >= 33 && code <= 126 && code != '<' && code != '>' && code != '+')
        {
            // 33 to 126 are the printable ASCII characters without the space, and each stands for
            // itself.
            texts[code] = std::string(1, static_cast<char>(code));
        }
        else
        {
            const char *name = M_GetNameForKey(code);
            texts[code] = name ? name : CODE_PREFIX + std::to_string(code);
        }
    }
    return texts;
}
} // namespace

// The table is built on the first call and kept, so the returned pointer stays valid for later
// use. Code 0 and codes outside the table give null.
const char *M_KeyText(int key)
{
    static const std::array<std::string, NUMKEYS> texts = MakeKeyTexts();
    return key > 0 && key < NUMKEYS ? texts[key].c_str() : nullptr;
}

// Writes the list in the form M_InputFromText reads, joined by commas. The defaults of
// input_forward come out as "w, uparrow" and those of input_fire as "ctrl, mouse1, rt".
std::string M_InputToText(int number)
{
    std::string text;
    if (ValidNumber(number))
    {
        array_foreach(p, composite_inputs[number])
        {
            const char *name = nullptr;
            if (p->type == INPUT_MOUSE_BUTTON && p->value >= 0 && p->value < NUM_MOUSE_BUTTONS)
            {
                name = mouseb_names[p->value];
            }
            else if (p->type == INPUT_GAMEPAD_BUTTON && p->value >= 0 && p->value < NUM_GAMEPAD_BUTTONS)
            {
                name = joyb_names[p->value];
            }
            else if (p->type == INPUT_KEY)
            {
                name = M_KeyText(p->value);
            }
            // A binding no list can hold (none is ever made) is left out.
            if (name)
            {
                if (!text.empty())
                {
                    text += ", ";
                }
                text += name;
            }
        }
    }
    // An input without bindings still gets a word, which AddInputByName accepts on the way back
    // without binding anything.
    return text.empty() ? std::string("NONE") : text;
}

// Adds the binding one configuration token names; false for a token that
// names nothing.
static bool AddInputByName(int number, const char *token)
{
    // The token holds at least one character, because the caller's sscanf has matched a word.
    if (token[1] == '\0')
    {
        // One byte is a key; read unsigned so that bytes of 0x80 and above
        // stay in the 1..255 key code range.
        int code = static_cast<unsigned char>(token[0]);
        // Undoes the swap made in MakeKeyTexts: '<' is stored as 44, the comma. The real '<' key
        // arrives as "key60" and is handled further down.
        if (code == '<')
        {
            code = ',';
        }
        else if (code == '>')
        {
            code = '.';
        }
        else if (code == '+')
        {
            code = '=';
        }
        if (code >= 1 && code < NUMKEYS)
        {
            InputAdd(number, INPUT_KEY, code);
        }
        return true;
    }
    for (const key_name_t &k : key_names)
    {
        // The test for a code above 0 skips the "none" entry, which would otherwise be bound as
        // key 0.
        if (k.code > 0 && !strcasecmp(token, k.name))
        {
            InputAdd(number, INPUT_KEY, k.code);
            return true;
        }
    }
    // The index at which the name is found is the button number to bind.
    for (int i = 0; i < NUM_GAMEPAD_BUTTONS; ++i)
    {
        if (!strcasecmp(token, joyb_names[i]))
        {
            InputAdd(number, INPUT_GAMEPAD_BUTTON, i);
            return true;
        }
    }
    for (int i = 0; i < NUM_MOUSE_BUTTONS; ++i)
    {
        if (!strcasecmp(token, mouseb_names[i]))
        {
            InputAdd(number, INPUT_MOUSE_BUTTON, i);
            return true;
        }
    }
    // CodeOfKeyName returns 0 for anything not in the "key<code>" form, and the token then goes on
    // to the last test.
    if (const int code = CodeOfKeyName(token))
    {
        InputAdd(number, INPUT_KEY, code);
        return true;
    }
    // "none" (NONE, the empty list) binds nothing and is no fault.
    return !strcasecmp(token, "none");
}

// Replaces an input's bindings with those in a comma-separated text and returns the words that
// named nothing, joined the same way. For "w, foo, uparrow" it binds two keys and returns "foo".
// The old list is cleared first, so a null text leaves the input empty.
std::string M_InputFromText(int number, const char *text)
{
    InputClear(number);
    std::string unnamed;
    const char *piece = text;
    while (piece)
    {
        const char *comma = strchr(piece, ',');
        const size_t length = comma ? static_cast<size_t>(comma - piece) : strlen(piece);
        // The piece is copied because sscanf needs a terminated string and would otherwise read on
        // past the comma.
        std::string part(piece, length);
        char token[80];
        // Leading blanks are skipped and one word is taken, at most 79 characters so that the
        // closing zero fits. An empty piece, as between two commas, gives no match and is passed
        // over without being reported.
        if (sscanf(part.c_str(), "%79s", token) == 1 && !AddInputByName(number, token))
        {
            unnamed += (unnamed.empty() ? "" : ", ") + std::string(token);
        }
        // After the last comma the rest of the text is the final piece; it may be empty.
        piece = comma ? comma + 1 : nullptr;
    }
    return unnamed;
}

// Puts an input's bindings back to the built-in ones.
static void SetDefaultInput(int number)
{
    // The table is indexed before InputSet checks the number, so callers must pass one below
    // NUM_INPUT_ID. An input without a default row ends up with an empty list.
    InputSet(number, default_inputs[number].data(), 4);
}

// Connects the inputs to the configuration. First it hands over the functions that write, read,
// fix and reset bindings, then it registers each configurable input with its description. A new
// input needs a line here, and a row in default_rows if it is to start out bound.
void M_BindInputVariables(void)
{
    config_input = {M_InputToText, M_InputFromText, M_SetFixedInputs, SetDefaultInput};
    M_BindInput("input_forward", input_forward, "Move forward");
    M_BindInput("input_backward", input_backward, "Move backward");
    M_BindInput("input_turnright", input_turnright, "Turn right");
    M_BindInput("input_turnleft", input_turnleft, "Turn left");
    M_BindInput("input_strafeleft", input_strafeleft, "Strafe left (sideways left)");
    M_BindInput("input_straferight", input_straferight, "Strafe right (sideways right)");
    M_BindInput("input_speed", input_speed, "Run (move fast)");
    M_BindInput("input_strafe", input_strafe, "Strafe modifier (hold to strafe instead of turning)");
    M_BindInput("input_autorun", input_autorun, "Toggle always-run mode");
    M_BindInput("input_jump", input_jump, "Jump");
    M_BindInput("input_crouch", input_crouch, "Crouch/duck");
    M_BindInput("input_reverse", input_reverse, "Spin 180 degrees instantly");
    M_BindInput("input_gyro", input_gyro, "Gyro button");
    M_BindInput("input_use", input_use, "Open a door, use a switch");
    M_BindInput("input_fire", input_fire, "Fire current weapon");
    M_BindInput("input_prevweapon", input_prevweapon, "Cycle to the previous weapon");
    M_BindInput("input_nextweapon", input_nextweapon, "Cycle to the next weapon");
    // This input and the four after it have no row in default_rows, so their built-in list is
    // empty.
    M_BindInput("input_novert", input_novert, "Toggle vertical mouse movement");
    M_BindInput("input_freelook", input_freelook, "Toggle free look");
    M_BindInput("input_crosshair", input_crosshair, "Toggle crosshair");
    M_BindInput("input_slowmo", input_slowmo, "Toggle slow motion");
    M_BindInput("input_manual_pickup", input_manual_pickup, "Toggle manual item-pickup");
    M_BindInput("input_zoom", input_zoom, "Toggle zoom");
    M_BindNum("zoom_fov", &zoom_fov, nullptr, 20, 20, 140, SETUP_SCREEN_KEYS, "Field of View when zoom is enabled");
    M_BindInput("input_chasecam", input_chasecam, "Cycle through chasecam modes");
    M_BindInput("input_freecam", input_freecam, "Toggle freecam");
    M_BindInput("input_weapon1", input_weapon1, "Switch to weapon 1 (Fist/Chainsaw)");
    M_BindInput("input_weapon2", input_weapon2, "Switch to weapon 2 (Pistol)");
    M_BindInput("input_weapon3", input_weapon3, "Switch to weapon 3 (Super Shotgun/Shotgun)");
    M_BindInput("input_weapon4", input_weapon4, "Switch to weapon 4 (Chaingun)");
    M_BindInput("input_weapon5", input_weapon5, "Switch to weapon 5 (Rocket Launcher)");
    M_BindInput("input_weapon6", input_weapon6, "Switch to weapon 6 (Plasma Rifle)");
    M_BindInput("input_weapon7", input_weapon7, "Switch to weapon 7 (BFG9000)");
    M_BindInput("input_weapon8", input_weapon8, "Switch to weapon 8 (Chainsaw)");
    M_BindInput("input_weapon9", input_weapon9, "Switch to weapon 9 (Super Shotgun)");
    M_BindInput("input_weapontoggle", input_weapontoggle, "Switch between the two most-preferred weapons with ammo");
    M_BindInput("input_lastweapon", input_lastweapon, "Switch to last used weapon");
    M_BindInput("input_rewind", input_rewind, "Rewind");
    M_BindInput("input_menu_reloadlevel", input_menu_reloadlevel, "Restart current level/demo");
    M_BindInput("input_menu_nextlevel", input_menu_nextlevel, "Go to next level");
    M_BindInput("input_menu_prevlevel", input_menu_prevlevel, "Go to previous level");
    M_BindInput("input_hud_timestats", input_hud_timestats, "Toggle display of level stats and time");
    M_BindInput("input_savegame", input_savegame, "Save current game");
    M_BindInput("input_loadgame", input_loadgame, "Load saved games");
    M_BindInput("input_soundvolume", input_soundvolume, "Bring up sound control panel");
    M_BindInput("input_hud", input_hud, "Cycle through HUD layouts");
    M_BindInput("input_quicksave", input_quicksave, "Save to last used save slot");
    M_BindInput("input_endgame", input_endgame, "End the game");
    M_BindInput("input_messages", input_messages, "Toggle messages");
    M_BindInput("input_quickload", input_quickload, "Load from quick-saved game");
    M_BindInput("input_quit", input_quit, "Quit game");
    M_BindInput("input_gamma", input_gamma, "Adjust screen brightness (gamma correction)");
    M_BindInput("input_spy", input_spy, "View from another player's vantage");
    M_BindInput("input_zoomin", input_zoomin, "Enlarge display");
    M_BindInput("input_zoomout", input_zoomout, "Reduce display");
    M_BindInput("input_screenshot", input_screenshot, "Take a screenshot");
    M_BindInput("input_clean_screenshot", input_clean_screenshot, "Take a clean screenshot");
    // Starts at 1 and may run from 0 to 3, the same four values the description explains.
    M_BindNum("screenshot_palette", &screenshot_palette, nullptr, 1, 0, 3, SETUP_SCREEN_NONE,
              "Keep palette changes in screenshots (0 = None; 1 = Normal; 2 = Clean; 3 = Both)");
    M_BindInput("input_pause", input_pause, "Pause the game");
    M_BindInput("input_demo_quit", input_demo_quit, "Finish recording demo");
    M_BindInput("input_demo_join", input_demo_join, "Continue recording current demo");
    M_BindInput("input_demo_fforward", input_demo_fforward, "Fast-forward demo");
    M_BindInput("input_speed_up", input_speed_up, "Increase game speed");
    M_BindInput("input_speed_down", input_speed_down, "Decrease game speed");
    M_BindInput("input_speed_default", input_speed_default, "Reset game speed");
    M_BindInput("input_map", input_map, "Toggle automap display");
    M_BindInput("input_map_up", input_map_up, "Shift automap up");
    M_BindInput("input_map_down", input_map_down, "Shift automap down");
    M_BindInput("input_map_left", input_map_left, "Shift automap left");
    M_BindInput("input_map_right", input_map_right, "Shift automap right");
    M_BindInput("input_map_follow", input_map_follow, "Toggle scrolling/moving with automap");
    M_BindInput("input_map_zoomin", input_map_zoomin, "Enlarge automap");
    M_BindInput("input_map_zoomout", input_map_zoomout, "Reduce automap");
    M_BindInput("input_map_mark", input_map_mark, "Drop a marker on automap");
    M_BindInput("input_map_clear", input_map_clear, "Clear selected/last marker on automap");
    M_BindInput("input_map_gobig", input_map_gobig, "Toggle max zoom on automap");
    M_BindInput("input_map_grid", input_map_grid, "Toggle grid display over automap");
    M_BindInput("input_map_overlay", input_map_overlay, "Toggle automap overlay mode");
    M_BindInput("input_map_rotate", input_map_rotate, "Toggle automap rotation");
    M_BindInput("input_map_mini", input_map_mini, "Toggle minimap");
    M_BindBool("minimap_double_press", &minimap_double_press, nullptr, true, SETUP_SCREEN_NONE, 0,
               "Toggle minimap by quickly pressing the automap button twice");
    M_BindInput("input_map_blink", input_map_blink, "Highlight points of interest (keyed lines, marks) on the automap");
    M_BindInput("input_map_tagfinder", input_map_tagfinder, "Find associated sectors and lines");
    M_BindInput("input_map_teleport", input_map_teleport, "Teleport to automap pointer");
    M_BindBool("fancy_teleport", &fancy_teleport, nullptr, true, SETUP_SCREEN_MAPKEYS, 0,
               "Use effects when teleporting to pointer (fog, sound and zoom)");
    M_BindInput("input_chat", input_chat, "Enter a chat message");
    M_BindBool("sp_chat", &sp_chat, nullptr, false, SETUP_SCREEN_NONE, 0, "Allow multiplayer chat in singleplayer");
    M_BindInput("input_chat_dest0", input_chat_dest0, "Chat with player 1");
    M_BindInput("input_chat_dest1", input_chat_dest1, "Chat with player 2");
    M_BindInput("input_chat_dest2", input_chat_dest2, "Chat with player 3");
    M_BindInput("input_chat_dest3", input_chat_dest3, "Chat with player 4");
    M_BindInput("input_netgame_stats", input_netgame_stats, "Toggle display of netgame stats overlay");
    M_BindInput("input_msgreview", input_msgreview, "Review the last message");
    // From here to input_boomcan no input has a default row, so none of these is bound unless the
    // configuration names a key or button.
    M_BindInput("input_zodqd", input_zodqd, "Toggle god mode");
    M_BindInput("input_zokfa", input_zokfa, "Give ammo and keys");
    M_BindInput("input_zofa", input_zofa, "Give ammo");
    M_BindInput("input_zoclip", input_zoclip, "Toggle no-clipping mode");
    M_BindInput("input_zobeholdh", input_zobeholdh, "Give health");
    M_BindInput("input_zobeholdm", input_zobeholdm, "Give megaarmor");
    M_BindInput("input_zobeholdv", input_zobeholdv, "Give invulnerability");
    M_BindInput("input_zobeholds", input_zobeholds, "Give berserk");
    M_BindInput("input_zobeholdi", input_zobeholdi, "Give partial invisibility");
    M_BindInput("input_zobeholdr", input_zobeholdr, "Give radiation suit");
    M_BindInput("input_zobeholdl", input_zobeholdl, "Give light amplification visor");
    M_BindInput("input_zobeholda", input_zobeholda, "Give computer area map");
    M_BindInput("input_zodt", input_zodt, "Reveal map (ZODT)");
    M_BindInput("input_notarget", input_notarget, "No-target mode");
    M_BindInput("input_freeze", input_freeze, "Freeze mode");
    M_BindInput("input_avj", input_avj, "Fake Archvile Jump");
    M_BindInput("input_infammo", input_infammo, "Infinite ammo");
    M_BindInput("input_fastweaps", input_fastweaps, "Fast weapons");
    M_BindInput("input_resurrect", input_resurrect, "Resurrect");
    M_BindInput("input_fly", input_fly, "Fly mode");
    M_BindInput("input_summonr", input_summonr, "Summon last summoned mobj");
    M_BindInput("input_linetarget", input_linetarget, "Linetarget-query mode");
    M_BindInput("input_mdk", input_mdk, "MDK attack");
    M_BindInput("input_saitama", input_saitama, "MDK Fist");
    M_BindInput("input_boomcan", input_boomcan, "Explosive hitscan attacks");

    // The cast inputs are not registered above, so their defaults are put in place directly. The
    // loop needs their numbers to stay in one unbroken run from input_cast_toggle to
    // input_cast_offset_down; a cast input numbered outside it would get no bindings here.
    for (int number = input_cast_toggle; number <= input_cast_offset_down; ++number)
    {
        InputSet(number, default_inputs[number].data(), 4);
    }
}
