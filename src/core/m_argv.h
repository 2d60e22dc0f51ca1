// Command-line look-up, the start-up check of the known options, and the
// text of a response file: how the game program splits it into arguments
// and how the launcher writes an argument so that it comes back whole.
// The arguments themselves are myargc/myargv (core/i_system.h).
#pragma once

#include <cstddef>
#include <span>
#include <string>
#include <string_view>
#include <vector>

// Index of the first argument equal to name (case ignored) that has at
// least num_args arguments after it, or 0.  Argument 0 never matches.
int M_CheckParmWithArgs(const char *name, int num_args);

// M_CheckParmWithArgs(name, 0).
int M_CheckParm(const char *name);

// Whether the option is present.
bool M_ParmExists(const char *name);

// The integer parameter at index + offset of the option at index, read at
// 64 bits and held to low .. high with one line naming the option
// ("command line: -timer 4294967296 is held to ..."), never cut to fewer
// bits.  Fatal when it is missing, not a number or past 64 bits (after the
// line that says so).
int ArgToIntIn(int index, int offset, int low, int high);

// ArgToIntIn over the whole int range.
int ArgToInt(int index, int offset);

// The same for a parameter whose option goes without it when it is no
// number: one that is not a number, or is past 64 bits, is refused with one
// line naming the option and `fallback` is returned.  Fatal only when the
// parameter is missing.  A second reader of the same parameter passes
// tell = false, so that the line is told once.
int M_ArgIntegerOr(int index, int offset, int low, int high, int fallback, bool tell = true);

// ArgToInt(index, 1).
int M_ParmArgToInt(int index);

// Rejects options the program does not know and options that lack their
// parameters (fatal).  Not run when "-devparm" is given.
void M_CheckCommandLine(void);

// The options the check knows: those without parameters and those with.
std::span<const char *const> M_OptionsWithoutParameters(void);
std::span<const char *const> M_OptionsWithParameters(void);
// The options the start-up acts on before the check runs, so the check
// never sees them: each ends the program or replaces it.
std::span<const char *const> M_OptionsReadBeforeTheCheck(void);

// Response files.  Bytes above the blank (but DEL) make up arguments; the
// blank, DEL and the control bytes separate them.  An argument that begins
// with a double quote runs to the next lone double quote and may hold
// blanks; inside it two double quotes stand for one.  A control byte ends
// even a quoted argument, so no argument holds one.  A double quote inside
// an unquoted argument is an ordinary byte.

// Splits text[0..length) into arguments in place, appending a pointer to
// each to args; text has one byte more for the last terminator.
void M_SplitResponseText(char *text, size_t length, std::vector<char *> &args);

// arg in double quotes, each double quote in it doubled: read back as arg
// whole when M_ResponseFileCanHold(arg).
std::string M_QuotedArgument(std::string_view arg);

// Whether arg must be quoted to be read back whole (it is empty, holds a
// blank or begins with a double quote).
bool M_ArgumentNeedsQuotes(std::string_view arg);

// Whether a response file can carry arg at all: it holds no control byte.
bool M_ResponseFileCanHold(std::string_view arg);
