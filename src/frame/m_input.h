// Input bindings: every action is an input number with a short list of keys,
// mouse buttons and gamepad buttons, and the names used for them in the
// configuration file.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "frame/d_event.h"
#include "state/m_inputids.h"


// Name tables of the configuration file.
typedef struct
{
    int code;
    const char *name;
} key_name_t;

constexpr int NUM_KEY_NAMES = 51;
extern const key_name_t key_names[NUM_KEY_NAMES];
extern const char *const mouseb_names[NUM_MOUSE_BUTTONS];
extern const char *const joyb_names[NUM_GAMEPAD_BUTTONS];

// The bindings of every input number (growable arrays, null when empty) and
// the built-in defaults (a row ends at its first slot of type 0).
extern input_t *composite_inputs[NUM_INPUT_ID];
extern const std::array<std::array<input_t, 4>, NUM_INPUT_ID> default_inputs;

// Held state, kept by the responder chain.
extern int gamekeydown[NUMKEYS];
extern int mousebuttons[NUM_MOUSE_BUTTONS];
extern int joybuttons[NUM_GAMEPAD_BUTTONS];

// The event being handled by the responders.
extern const event_t *event;

// Menu confirm and cancel gamepad buttons.
extern int gamepad_confirm;
extern int gamepad_cancel;

// Replaces the list of number with at most n (2..5) of the given bindings,
// stopping at the first of type 0.
void InputSet(int number, const input_t *bindings, int n);
// Appends one binding unless already present; a full list of four is
// emptied first.  Returns 1.
int InputAdd(int number, input_type_t type, int value);
// Empties the list of number.
void InputClear(int number);

bool M_InputGameActive(int number);
bool M_InputActivated(int number);
bool M_InputDeactivated(int number);
void M_InputRemoveActivated(int number);

// key_names name of a key code, or null.
const char *M_GetNameForKey(int key);
// The text of a key code in the configuration file and on the key-bindings
// screen: its character, its key_names name, or a "key<code>" name that
// reads back to it; null for a code no key has.
const char *M_KeyText(int key);

// Sets the fixed bindings of the menu and chat inputs.
void M_SetFixedInputs(void);

// Configuration text of one input list ("NONE" when empty), and the reverse
// (the list is emptied, then every comma-separated name is added; the
// pieces that name nothing are returned, separated by ", ").
std::string M_InputToText(int number);
std::string M_InputFromText(int number, const char *text);

void M_BindInputVariables(void);
