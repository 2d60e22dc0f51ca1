// Configuration file: the registry stored as "name value" lines, and the
// OPTIONS lumps of add-on files, which may change the wad-settable entries
// for the run without reaching the file.
#pragma once

#include <cstddef>
#include <string>

// Path of the configuration file: the argument of -config, else basedefault.
// Set on the first load and kept.
extern char *defaultfile;
// Preferences folder + "/kestro-vark.cfg", set by the base data file
// identification.
extern char *basedefault;
// 1 once M_LoadDefaults has run; the file is only written when set.
extern int defaults_loaded;

// Fills every entry with its default, sets the fixed bindings and reads the
// configuration file.  own_keys_only is for a program that registers only
// some of the file's keys (the launcher): the lines of other keys are
// passed over without the unknown-key warning.
void M_LoadDefaults(bool own_keys_only = false);

// Writes the configuration file through a temporary file beside it, or in
// place when none can be made there (a folder the player cannot write) or
// it is mounted on its own.  A file that cannot be written is told on the
// console ("Could not write defaults to ..."), and the caller carries on.
void M_SaveDefaults(void);

// Applies one "name value" line; from_wad is set for OPTIONS lump lines,
// which only change wad-settable entries.  A number held, or a value
// refused (no number of 64 bits, a quoted number, an unquoted text), is
// told in one line naming `source` and the key (by default "OPTIONS" for a
// lump's line, else the configuration file's path); a refused value leaves
// the value as it was.  The configuration file keeps the user's text of
// each entry's line for the file written at exit, which carries it again
// when it reads back to the value in effect then, else that value.
void M_ParseOption(const char *line, bool from_wad, const char *source = nullptr);

// For an entry the game narrows where it uses it (default_t::where_used):
// sets its variable to `used`, the value the game uses there, and when the
// configuration file's line asked for another number, tells so in one line
// naming the file, the key and the number as written: "... is held to
// <used> (<low> to <high>)" when used is the nearer end of the values the
// place takes, else "... is not within <low> to <high>; <used> is used".
void M_TakeEntryWhereUsed(int *variable, int used, int low, int high);

// The same for a text entry the game uses another text for (a render driver
// that is not there): sets it to `used`, and when the configuration file's
// line set the text replaced, tells so in one line naming the file, the
// key, the text as written and the one used.
void M_TakeTextWhereUsed(char **variable, const char *used);

// Applies the text of an OPTIONS lump: lines end at "\n" or a zero byte.
void M_ParseOptionsText(const char *data, size_t size);

// How input bindings are written to and read from the configuration file.
// The input subsystem above core owns the names of keys and buttons, so it
// fills this table when it binds its variables; until then bindings are
// neither written nor read.
typedef struct
{
    std::string (*to_text)(int input_number);
    // Sets the list from the text; returns the pieces that name no key or
    // button (left out), separated by ", ", or an empty text.
    std::string (*from_text)(int input_number, const char *text);
    void (*set_fixed)(void); // the bindings no file may change
    void (*set_default)(int input_number);
} config_input_t;
extern config_input_t config_input;
