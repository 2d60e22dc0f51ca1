// Configuration registry: every user setting is a plain global registered
// once at start-up as an entry of `defaults`.  The registry drives the
// configuration file, the OPTIONS lumps of add-on files and the options
// screens.
#pragma once

#include <cstdint>
#include <span>
#include <string>

// A limit that is not enforced on that side.
constexpr int CFG_UNBOUNDED = -123456789;

typedef enum : int
{
    CFG_NUMBER = 0, // integer; on/off switches are numbers limited to 0..1
    CFG_STRING = 1, // malloc'ed string
    CFG_INPUT = 2,  // list of bindings of one input number
    CFG_MENU = 3,   // kept for an options screen only; never in the file
} config_kind_t;

// The options screen that owns an entry; restoring a screen's defaults
// resets exactly the entries that name it.
typedef enum : int
{
    SETUP_SCREEN_NONE = -1,
    SETUP_SCREEN_KEYS = 0,
    SETUP_SCREEN_WEAP = 1,
    SETUP_SCREEN_STAT = 2,
    SETUP_SCREEN_AUTO = 3,
    SETUP_SCREEN_ENEM = 4,
    SETUP_SCREEN_GEN = 5,
    SETUP_SCREEN_COMP = 6,
    SETUP_SCREEN_SFX = 7,
    SETUP_SCREEN_MUSIC = 8,
    SETUP_SCREEN_EQ = 9,
    SETUP_SCREEN_PADADV = 10,
    SETUP_SCREEN_GYRO = 11,
    SETUP_SCREEN_CUSTOMSKILL = 12,
    SETUP_SCREEN_VIEW = 13,
    SETUP_SCREEN_DISPLAY = 14,
    SETUP_SCREEN_HUDCOL = 15,
    SETUP_SCREEN_MAPKEYS = 16,
    SETUP_SCREEN_CHEATKEYS = 17,
} setup_screen_t;

// Options-screen row bound to an entry; defined by the menus.  Its first two
// fields are the label and the 64-bit flag word, which the configuration
// reads and marks through setup_item_head_t.
struct setup_item_t;

typedef struct
{
    const char *text;
    uint64_t flags;
} setup_item_head_t;

// Where an entry's value lives: an int for numbers and menu entries, a
// malloc'ed string pointer for strings.
typedef union
{
    int *i;
    char **s;
    void *p;
} config_location_t;

typedef union
{
    int i;
    const char *s;
} config_default_t;

typedef union
{
    int i;
    char *s;
} config_saved_t;

typedef struct default_s
{
    const char *name;
    config_location_t variable; // null for input entries
    config_location_t current;  // value in use during play, or null
    config_default_t default_value;
    int min_value;
    int max_value;
    config_kind_t kind;
    setup_screen_t screen;
    int wad_settable;
    const char *help;
    int input_number;
    struct default_s *hash_head;
    struct default_s *hash_next;
    int wad_changed;            // set once an OPTIONS lump changed the value
    config_saved_t saved_value; // the user's value before the first OPTIONS change
    setup_item_t *menu_item;
    // Work of the owning subsystem run when the value changes on an options
    // screen (rebuilt tables and the like), or null.
    void (*action)(void);
    // Set for the entries of game options, which saves, demos, network games
    // and the command line carry too: their limits are the values of the
    // game options' table, which those readers hold them to as well.
    int held;
    // Set for an entry whose values the game narrows where it uses them, to
    // what is found only there (the displays, the window and video sizes,
    // the frame limit, the gamepads, the sound resamplers, the status bars
    // of the loaded data): its lines are held
    // to the limits silently, and the place of use tells about a line it
    // does not take as written (M_TakeEntryWhereUsed).
    int where_used;
    // The user's text of the value of the entry's line in the configuration
    // file: the last line that set the value, else the last line refused.
    // The file written at exit carries it again when it reads back to the
    // value in effect, else that value.  Null when the file had no line.
    char *written;
    // Set once the place of use of an entry narrowed where it is used told
    // about that line, so that it is told once.
    int written_told;
} default_t;

// The registry: a growable array ended by an all-zero entry once
// M_InitConfig has run.
extern default_t *defaults;

// Values of the program's own entries.
extern int config_help;
extern int kestro_devmode;
extern int fail_safe;

// Binders: each appends one entry to `defaults`.  A key has one owner: a
// second registration of a key (compared without regard to case) is a fatal
// error naming it.
void M_BindNum(const char *name, int *variable, int *current, int default_value, int min_value,
               int max_value, setup_screen_t screen, int wad_settable, const char *help);
// Common form: not settable by OPTIONS lumps.
void M_BindNum(const char *name, int *variable, int *current, int default_value, int min_value,
               int max_value, setup_screen_t screen, const char *help);
void M_BindBool(const char *name, int *variable, int *current, bool default_value, setup_screen_t screen,
                int wad_settable, const char *help);
void M_BindStr(const char *name, char **variable, const char *default_value, int wad_settable,
               const char *help);
void M_BindInput(const char *name, int input_number, const char *help);
void M_BindMenuNum(const char *name, int *variable, int max_value);
// Marks the entry bound last as a game option's (see default_t::held).
void M_HoldLastEntry(void);

// Entry of a key (compared without regard to case), or null with the warning
// "Unknown config key: %s".
default_t *M_LookupDefault(const char *name);
// The same without the warning.
default_t *M_FindDefault(const char *name);

// One row of a subsystem's settings table: the arguments of one of the
// binders above.  Each subsystem keeps its rows in a table of its own and
// registers them with M_RegisterRows from its binder.
typedef struct
{
    config_kind_t kind;        // CFG_NUMBER, CFG_STRING or CFG_MENU
    const char *name;
    config_location_t variable;
    int *current;
    config_default_t default_value;
    int min_value;
    int max_value;
    setup_screen_t screen;
    int wad_settable;
    const char *help;
    void (*action)(void); // see default_t; null for none
    int held;             // see default_t
    int where_used;       // see default_t
} config_row_t;

constexpr config_row_t CFG_Num(const char *name, int *variable, int *current, int default_value, int min_value,
                               int max_value, setup_screen_t screen, int wad_settable, const char *help)
{
    return {CFG_NUMBER, name, {.i = variable}, current, {.i = default_value}, min_value, max_value, screen,
            wad_settable, help, nullptr, 0, 0};
}
// Common form: not settable by OPTIONS lumps.
constexpr config_row_t CFG_Num(const char *name, int *variable, int *current, int default_value, int min_value,
                               int max_value, setup_screen_t screen, const char *help)
{
    return CFG_Num(name, variable, current, default_value, min_value, max_value, screen, 0, help);
}
constexpr config_row_t CFG_Bool(const char *name, int *variable, int *current, bool default_value,
                                setup_screen_t screen, int wad_settable, const char *help)
{
    return CFG_Num(name, variable, current, default_value ? 1 : 0, 0, 1, screen, wad_settable, help);
}
constexpr config_row_t CFG_Str(const char *name, char **variable, const char *default_value, int wad_settable,
                               const char *help)
{
    return {CFG_STRING, name, {.s = variable}, nullptr, {.s = default_value}, 0, 0, SETUP_SCREEN_NONE,
            wad_settable, help, nullptr, 0, 0};
}
// The row with the work its subsystem runs when the value changes.
constexpr config_row_t CFG_Action(config_row_t row, void (*action)(void))
{
    row.action = action;
    return row;
}
constexpr config_row_t CFG_Menu(const char *name, int *variable, int max_value)
{
    return {CFG_MENU, name, {.i = variable}, nullptr, {.i = 0}, 0, max_value, SETUP_SCREEN_NONE, 0, nullptr,
            nullptr, 0, 0};
}
// The row of a game option (see default_t::held).
constexpr config_row_t CFG_Held(config_row_t row)
{
    row.held = 1;
    return row;
}
// The row of an entry the game narrows where it uses it (see
// default_t::where_used).
constexpr config_row_t CFG_WhereUsed(config_row_t row)
{
    row.where_used = 1;
    return row;
}

// A number read for a value of limits low .. high, as the game takes it.  An
// on/off switch (limits 0 and 1) is on for any number but 0, as the game
// tests it; any other number is held to the limits (CFG_UNBOUNDED holds to
// the int's end on its side), and `past` tells that it was outside them.
// It tells nothing: its callers say so through M_HoldInteger.
struct held_number_t
{
    int value;
    bool past;
};
held_number_t M_HoldNumber(int low, int high, long long number);

// Appends the rows, in their order, through the binders above.
void M_RegisterRows(std::span<const config_row_t> rows);

// The registry's own entries: the first ones, and the last ones before the
// end.  M_InitConfig (start-up) calls every subsystem's binder between them.
void M_BindConfigVariables(void);
void M_BindDeveloperVariables(void);

// Ends the registry with the all-zero entry every walk stops at.
void M_EndRegistry(void);
