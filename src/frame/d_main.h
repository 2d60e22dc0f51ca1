// The program's start-up sequence.
#pragma once

#include "core/d_mode.h"
#include "state/d_state.h"
#include "state/d_gameopts.h"

// Start parameters.
extern int startskill;      // -2 none given, -1 "-skill 0", else skill_t
extern int startepisode;
extern int startmap;
extern int autostart;
extern int startloadgame;   // save slot to load at start, -1 none

// Game options and their command-line copies.
extern int clnomonsters, clrespawnparm, clfastparm, clpistolstart, clcoopspawns;

extern int default_bodyquesize;
extern int zomusnum;
extern char *savegamename;


constexpr int NUM_NOT_DEDICATED_OPTIONS = 25;
extern const char *const not_dedicated_options[NUM_NOT_DEDICATED_OPTIONS];

// The usage text of -help.
extern const char usage_text[];

// The start-up sequence and the main loop; never returns.
[[noreturn]] void D_VarkMain(void);
// Runs the program's steps (D_VarkMain's: the start-up and the main loop)
// and ends the program: a quit unwound to here runs the armed answer and
// the ordinary quit; memory the system refused (std::bad_alloc) ends it
// with the fatal error "Out of memory", a thread it refused
// (std::system_error) with "Could not start a thread: <why>", both of
// whose exits write the configuration as the ordinary exit does; steps
// that return end it with status 0.
[[noreturn]] void D_RunProgram(void (*steps)(void));

// The steps of the sequence, in order; D_VarkMain runs them all.
void D_StartupEarly(void);      // exit functions .. response files
// The program's own exit functions and its at-signal function, as
// D_StartupEarly registers them first: the saves under way finished, the
// recording closed, the configuration written (also after a fatal error of
// memory or a thread the system refused: I_ErrorRefused), then the quit signals given
// their default action back, the window and files closed and a fatal
// error's box shown.  The exit screen and each subsystem's shutdown are
// registered as they start.
void D_AtExitSteps(void);
[[noreturn]] void D_DedicatedServer(void);
void CheckForClientOptions(void);
void InitGameVersion(void);
void D_InitDefinitionTables(void);
// Frees the tables D_InitDefinitionTables made (and patches or DECLARE lumps
// grew), leaving them empty.
void D_FreeDefinitionTables(void);
void D_ReadGameOptions(void);
void D_ApplyTurbo(void);
void D_AddPackageFolders(void);
void D_BuildAutoloadPaths(void);
void D_AddFileArguments(void);
void D_ReadStartOptions(void);
void D_ReadDemoOptions(void);
void D_SetDateFlags(int month, int day);
// The start-up banner of the game mode, padded as shown (the text a patch
// replaces), and a patched banner with its version written as 1.9.
const char *D_StartupBanner(void);
char *D_BannerWithVersion(const char *text);
// The flash of the double-barrelled shotgun lasts 4 tics unless a patch
// changed its chain.
void D_FixFlashState(void);
void I_InitGamepad(void);
void D_InitInput(void);          // speed tables, view functions, weapon slots, game speed
void D_StartupToMainLoop(void);   // everything from the base data file on

// Recomputes the gamepad's derived settings (gamepad input module).

extern int screen_wipe_internal;

