// Command-line look-up and the start-up check of the known options.
// The arguments themselves are myargc/myargv (core/i_system.h).
#pragma once

#include <span>

// Index of the first argument equal to name (case ignored) that has at
// least num_args arguments after it, or 0.  Argument 0 never matches.
int M_CheckParmWithArgs(const char *name, int num_args);

// M_CheckParmWithArgs(name, 0).
int M_CheckParm(const char *name);

// Whether the option is present.
bool M_ParmExists(const char *name);

// The integer argument at index + offset; fatal when it is missing or not a
// number.
int ArgToInt(int index, int offset);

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
