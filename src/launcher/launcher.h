// The launcher's own state and operations: the main menu, the choice of the
// base data file, the settings and dialogs of a network game, and the start
// of the game program through a response file.  These are the launcher's
// globals; the game program has variables of the same names (skill,
// deathmatch and the like) that the launcher never links.
#pragma once

#include <cstdio>
#include <string>

#include "core/d_iwad.h"
#include "textui/txt_widget.h"

struct txt_button_t;
struct txt_dropdown_list_t;

// Base data files.

// Installed rows of the base-data-file table in table order, then the data
// files of other names found in the search folders, then a terminator;
// with nothing installed, the fallback row alone.
constexpr int MAX_EXTRA_IWADS = 64;
extern const iwad_entry_t *found_iwads[NUM_IWADS + MAX_EXTRA_IWADS + 1];
extern int found_iwad_selected;
// The file name of the chosen base data file, or null before a selector
// was built.
extern const char *iwadfile;
extern const iwad_entry_t fallback_iwads[1];

// The folders searched for base data files, built once.
void L_BuildIWADDirList(void);
int L_NumIWADDirs(void);
const char *L_IWADDir(int index);
// Forgets the folder list (for tests that change the environment).
void L_ResetIWADDirList(void);

// The "Game" row of the dialogs: a drop-down list, or a label.
txt_widget_t *IWADSelector(void);
// The path of the chosen base data file where the selector found it, which
// the game program is given; the file name alone for the fallback row
// (nothing found), and null before a selector was built.
const char *L_ChosenIWADPath(void);
void IWADSelected(txt_widget_t *widget, void *user_data);

// Main menu.

void SetWindowTitle(void);
// Opens the text screen with the launcher's colours, icon and title; false
// when it cannot be opened.
bool L_OpenScreen(void);
void DoQuit(txt_widget_t *widget, void *user_data);
// Builds the "Main Menu" window.
void L_BuildMainMenu(void);
// Reads the game's settings the launcher uses (the master server of the
// Internet search) from the game's configuration file, or the file given
// with -config.  The launcher never writes that file.
void L_LoadSettings(void);
// The whole program: what main runs.
int L_LauncherMain(int argc, char **argv);

// Network game settings.

constexpr int NUM_WADS = 10;
constexpr int NUM_EXTRA_PARAMS = 10;

extern int skill;
extern int warptype;
extern int warpepisode;
extern int warpmap;
extern int deathmatch;
extern int timer;
extern int nomonsters;
extern int fast;
extern int respawn;
extern int udpport;
extern int privateserver;
extern char *wads[NUM_WADS];
extern char *extra_params[NUM_EXTRA_PARAMS];
extern char *connect_address;
extern txt_button_t *warpbutton;
extern txt_dropdown_list_t *skillbutton;

void StartMultiGame(txt_widget_t *widget, void *user_data);
void JoinMultiGame(txt_widget_t *widget, void *user_data);
void UpdateWarpType(txt_widget_t *widget, void *user_data);
void LevelSelectDialog(txt_widget_t *widget, void *user_data);
void SetExMyWarp(txt_widget_t *widget, void *user_data);
void SetMAPxyWarp(txt_widget_t *widget, void *user_data);
void CloseLevelSelectDialog(txt_widget_t *widget, void *window);
void OpenWadsWindow(txt_widget_t *widget, void *user_data);
void OpenExtraParamsWindow(txt_widget_t *widget, void *user_data);
void StartServerGame(txt_widget_t *widget, void *user_data);
void DoJoinGame(txt_widget_t *widget, void *user_data);

// The server browser's entries in the join dialog, the open browser and
// the rows it has added, its window and its periodic step (the data is the
// results table), and an address button's handler (the data is what the
// button keeps of its server's answer).
void FindInternetServer(txt_widget_t *widget, void *user_data);
void FindLANServer(txt_widget_t *widget, void *user_data);
struct txt_window_t;
extern txt_window_t *query_window;
extern int query_servers_found;
void ServerQueryWindow(const char *title);
void QueryPeriodicCallback(void *user_data);
void SelectQueryAddress(txt_widget_t *widget, void *user_data);

// Starting the game program.

struct execute_context_t
{
    char *response_file;
    FILE *stream;
};

// Creates the response file (private, under a name of its own in TMPDIR);
// ends the launcher with "Error opening response file" when it cannot.
execute_context_t *NewExecuteContext(void);
void AddCmdLineParameter(execute_context_t *context, const char *format, ...)
    __attribute__((format(printf, 2, 3)));
// Writes one line: option (when not null), a blank and name, in double
// quotes when quoted is set or the name needs them, so that the game
// program reads the name back whole.  The name must hold no control byte,
// which no response file can carry (M_ResponseFileCanHold).
void AddCmdLineName(execute_context_t *context, const char *option, const char *name, bool quoted);
// Writes the launcher's own arguments 1 .. myargc - 1, each in double
// quotes when it needs them.
void AddLauncherArguments(execute_context_t *context);
// Where the game program is looked for: "kestro-vark" beside the launcher
// (the folder of its own path), or the bare name, searched through PATH,
// when the launcher itself was found that way.
std::string GameProgramPath(void);
// Runs the game program with "@" + the response file and waits for it;
// removes the file and frees the context.  0 when the program ran, non-zero
// when it could not be started ("Failed to start ..." on standard error).
int ExecuteVark(execute_context_t *context);
