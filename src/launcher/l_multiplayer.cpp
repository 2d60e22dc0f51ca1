// The network game dialogs: "Start multiplayer game" with its level grid,
// the "Join multiplayer game" dialog, the add-on file and extra parameter
// windows, turning the settings into the game program's command line, and
// the message when the game program cannot be started.
// The settings live for the whole run and survive reopening a dialog.

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <SDL2/SDL.h>

#include "core/i_system.h"
#include "core/m_argv.h"
#include "core/m_misc.h"
#include "launcher/launcher.h"
#include "textui/txt_button.h"
#include "textui/txt_desktop.h"
#include "textui/txt_dropdown.h"
#include "textui/txt_fileselect.h"
#include "textui/txt_inputbox.h"
#include "textui/txt_label.h"
#include "textui/txt_main.h"
#include "textui/txt_separator.h"
#include "textui/txt_strut.h"
#include "textui/txt_window.h"

// Dialog widgets are bound straight to these globals by address, so an edit is stored as the user
// makes it and no step copies settings back. The dialog builders call IWADSelector, which picks
// the row that ChosenIWAD reads, and changing the game in the start dialog runs UpdateWarpType to
// refresh level and skill names. A start or connect action checks the names with CanPassNames,
// opens a response file with NewExecuteContext, fills it line by line and hands it to RunGame,
// which does not return.
int skill = 2;
// 1 selects MAPxy levels, where only warpmap counts; 0 selects ExMy levels, where warpepisode and
// warpmap both count. UpdateWarpType derives it from the chosen game.
int warptype = 1;
int warpepisode = 1;
int warpmap = 1;
int deathmatch = 0;
int timer = 0;
// Nonzero means monsters are off, the reverse of the "Monsters enabled" label it is bound to;
// privateserver is likewise the reverse of its label.
int nomonsters = 0;
int fast = 0;
int respawn = 0;
int udpport = 2342;
int privateserver = 0;
// Slots start null and may also hold an empty string; the code that reads them skips both.
char *wads[NUM_WADS];
char *extra_params[NUM_EXTRA_PARAMS];
// Null or heap memory owned here: the server browser frees the old string and stores a fresh
// duplicate, so a string literal must not be assigned.
char *connect_address = nullptr;
// StartMultiGame sets warpbutton and skillbutton for its own dialog. UpdateWarpButton and
// UpdateWarpType use them without a null check, so they may run only once that dialog has been
// built.
txt_button_t *warpbutton = nullptr;
txt_dropdown_list_t *skillbutton = nullptr;

namespace
{

// Indexed by deathmatch; the order must match the modes table in StartServerGame, which turns the
// same index into an option.
const char *gamemodes[] = {"Co-operative", "Deathmatch", "Deathmatch 2.0", "Deathmatch 3.0"};

// Indexed by skill. Every skill table needs exactly five names, because UpdateWarpType swaps the
// table under a dropdown that was created with a count of 5.
const char *vark_skills[] = {"Easy going", "Fair fight", "Hard fight", "Grim fight", "Merciless"};
const char *tolvane_skills[] = {"Quiet shift", "Routine shift", "Long shift", "Double shift", "Last shift"};
const char *torla_skills[] = {"Wading", "Swimming", "Diving", "Drowning", "Abyss"};
const char *zint_skills[] = {"Spark", "Flicker", "Blaze", "Inferno", "Meltdown"};
const char *plom_skills[] = {"Squire", "Knight", "Baron", "Warlord", "Legend"};

const char *wad_extensions[] = {"wad", "lmp", "deh", nullptr};


// Requires an earlier IWADSelector call: the selected index starts at -1, and the selector makes
// it valid, using a fallback row when no game is installed.
const iwad_entry_t *ChosenIWAD(void)
{
    return found_iwads[found_iwad_selected];
}

// The two PLOM missions share one table, and a mission without a case of its own gets the vark
// names, so the result is never null.
const char **SkillNames(gamemission_t mission)
{
    switch (mission)
    {
    case MISSION_TOLVANE:
        return tolvane_skills;
    case MISSION_TORLA:
        return torla_skills;
    case MISSION_ZINT:
        return zint_skills;
    case MISSION_PLOM:
    case MISSION_PLOM3:
        return plom_skills;
    default:
        return vark_skills;
    }
}

void UpdateWarpButton(void)
{
    char label[32];
    if (warptype == 0)
    {
        M_snprintf(label, sizeof(label), "E%iM%i", warpepisode, warpmap);
    }
    else
    {
        // Pads to two digits, so map 7 shows as MAP07 while map 12 shows as MAP12.
        M_snprintf(label, sizeof(label), "MAP%02i", warpmap);
    }
    TXT_SetButtonLabel(warpbutton, label);
}

// Adds the widget so that it covers both columns of a two-column dialog.
void AddSpanning(txt_window_t *window, txt_widget_t *widget)
{
    TXT_AddWidget(window, widget);
    TXT_AddWidget(window, txt_table_overflow_right);
}

// Writes each filled box as a line of its own, exactly as typed, without the quoting that file
// names get. The text goes through "%s" so that a percent sign in it is not read as a format.
void AddExtraParameters(execute_context_t *context)
{
    for (char *param : extra_params)
    {
        if (param != nullptr && *param != '\0')
        {
            AddCmdLineParameter(context, "%s", param);
        }
    }
}

// Writes "-file" once, before the first filled slot, and nothing if all slots are empty. With
// slots null, a.wad, b.wad the file gets three lines: -file, then the two names, each quoted.
void AddWADs(execute_context_t *context)
{
    bool first = true;
    for (char *wad : wads)
    {
        if (wad != nullptr && *wad != '\0')
        {
            if (first)
            {
                AddCmdLineParameter(context, "-file");
                first = false;
            }
            AddCmdLineName(context, nullptr, wad, true);
        }
    }
}

// The chosen base data file by the path where it was found, so that the game
// program opens that very file.
void AddIWAD(execute_context_t *context)
{
    // Null means no game has been selected yet, and then no -iwad option is written.
    if (const char *path = L_ChosenIWADPath())
    {
        AddCmdLineName(context, "-iwad", path, true);
    }
}

// Whether every name the game program is to be given fits a response file;
// a name that does not (it holds a control byte, such as a line break) is
// shown in a message box instead of starting a game that would get another
// name.  address is the server's address when joining, else null.
bool CanPassNames(const char *address)
{
    // Either of these may be null, as may unused wads slots; the loop below skips null names.
    std::vector<const char *> names = {L_ChosenIWADPath(), address};
    names.insert(names.end(), std::begin(wads), std::end(wads));
    // The launcher's own arguments are checked too, since RunGame passes them on. Index 0 is the
    // launcher's own name and is not passed.
    for (int i = 1; i < myargc; i++)
    {
        names.push_back(myargv[i]);
    }
    for (const char *name : names)
    {
        if (name != nullptr && !M_ResponseFileCanHold(name))
        {
            std::string shown = name;
            for (char &c : shown)
            {
                // Tests one byte at a time, so only the bytes that the response file cannot hold
                // are masked and the rest of the name stays recognisable.
                c = M_ResponseFileCanHold({&c, 1}) ? c : '?';
            }
            TXT_MessageBox("Cannot start the game",
                           "This name holds a control character (shown as ?)\n"
                           "and cannot be given to the game program:\n%s",
                           shown.c_str());
            return false;
        }
    }
    return true;
}

// The actions of both dialogs: W=Add WADs in the centre, F10 and the label
// on the right; ESC=Close stays on the left.
void PutDialogActions(txt_window_t *window, const char *label, txt_widget_signal_func_t func)
{
    txt_window_action_t *wads_action = TXT_NewWindowAction('w', "Add WADs");
    TXT_ConnectSignal(wads_action, "pressed", OpenWadsWindow, nullptr);
    TXT_PutWindowAction(window, TXT_HORIZ_ACTION_CENTER, wads_action);
    txt_window_action_t *run = TXT_NewWindowAction(TXT_KEY_F1 + 9, label);
    TXT_ConnectSignal(run, "pressed", func, nullptr);
    TXT_PutWindowAction(window, TXT_HORIZ_ACTION_RIGHT, run);
}

// Says on the text screen, opened again, that the game program could not
// be started and where it was looked for, and waits until the message is
// closed.  The dialogs behind it are closed first: the launcher ends next.
void ReportFailedStart(const std::string &program)
{
    if (!L_OpenScreen())
    {
        return;  // standard error has said it already
    }
    // Closes from the top of the stack down; the loop ends because closing a window lowers
    // num_windows.
    while (num_windows > 0)
    {
        TXT_CloseWindow(all_windows[num_windows - 1]);
    }
    // The same slash test decides in ExecuteVark between running a path directly and searching
    // PATH, so the message names the place that was really tried.
    if (program.find('/') != std::string::npos)
    {
        TXT_MessageBox("Failed to start the game", "The game program could not be started.\n"
                                                    "It was looked for beside the launcher, as\n%s",
                       program.c_str());
    }
    else
    {
        TXT_MessageBox("Failed to start the game", "The game program could not be started.\n"
                                                    "It was looked for as \"%s\"\nin the folders of PATH.",
                       program.c_str());
    }
    TXT_RunMainLoop();
    TXT_Shutdown();
}

// The screen is shut down, the launcher's own arguments follow, the game
// runs, and the launcher ends: with status 0 once the game has run, or
// after a message when it could not be started.
[[noreturn]] void RunGame(execute_context_t *context)
{
    // The text screen is given up before the game starts. The launcher's arguments must be added
    // before ExecuteVark, which closes the stream, deletes the response file and frees the
    // context; context must not be used after that call.
    TXT_Shutdown();
    AddLauncherArguments(context);
    // Nonzero only when the program could not be started; an error status from a game that did run
    // still gives 0 here.
    const int result = ExecuteVark(context);
    if (result != 0)
    {
        ReportFailedStart(GameProgramPath());
    }
    SDL_Quit();
    std::exit(result);
}

} // namespace

// Brings level and skill choices in line with the selected game. The level goes back to 1 only
// when the numbering scheme changes, since MAP32 has no ExMy counterpart; otherwise the earlier
// choice survives reopening the dialog.
void UpdateWarpType(txt_widget_t *, void *)
{
    const iwad_entry_t *row = ChosenIWAD();
    const int new_type = row->mode == GAMEMODE_COMMERCIAL ? 1 : 0;
    if (warptype != new_type)
    {
        warpepisode = 1;
        warpmap = 1;
    }
    warptype = new_type;
    UpdateWarpButton();
    // Only the names change: skill keeps its index, so the third level stays the third level under
    // its new name.
    skillbutton->values = SkillNames(row->mission);
}

void SetExMyWarp(txt_widget_t *, void *user_data)
{
    // The pointer carries a number, not an address: 10 * episode + map, so 34 gives episode 3, map
    // 4. This works only while maps stay within 1 to 9.
    const int n = (int)(intptr_t)user_data;
    warpepisode = n / 10;
    warpmap = n % 10;
    UpdateWarpButton();
}

void SetMAPxyWarp(txt_widget_t *, void *user_data)
{
    warpmap = (int)(intptr_t)user_data;
    UpdateWarpButton();
}

void CloseLevelSelectDialog(txt_widget_t *, void *window)
{
    TXT_CloseWindow(static_cast<txt_window_t *>(window));
}

void LevelSelectDialog(txt_widget_t *, void *)
{
    txt_window_t *window = TXT_NewWindow("Select level");
    const iwad_entry_t *row = ChosenIWAD();
    char label[16];

    if (warptype == 1)
    {
        TXT_SetTableColumns(window, 6);
        for (int i = 0; i < 60; i++)
        {
            // Cells are added row by row, but the numbers run down the columns, ten to a column.
            // Cell 8 is column 2, row 1, which gives 2 * 10 + 1 + 1 = MAP22.
            const int map = (i % 6) * 10 + i / 6 + 1;
            if (map > 32)
            {
                // Numbers above 32 still take up a cell; without the filler the later buttons
                // would slide left into the wrong columns.
                TXT_AddWidget(window, txt_table_empty);
                continue;
            }
            M_snprintf(label, sizeof(label), " MAP%02i ", map);
            txt_button_t *button = TXT_NewButton(label);
            TXT_ConnectSignal(button, "pressed", SetMAPxyWarp, (void *)(intptr_t)map);
            TXT_ConnectSignal(button, "pressed", CloseLevelSelectDialog, window);
            TXT_AddWidget(window, button);
            // Puts the selection on the level chosen at present, so the dialog opens where the
            // user left off.
            if (map == warpmap)
            {
                TXT_SelectWidget(window, button);
            }
        }
        return;
    }

    int episodes;
    switch (row->mode)
    {
    case GAMEMODE_REGISTERED:
        episodes = 3;
        break;
    case GAMEMODE_SHAREWARE:
    case GAMEMODE_COMMERCIAL:
        episodes = 1;
        break;
    default:
        episodes = 4;
        break;
    }
    TXT_SetTableColumns(window, episodes);
    // Maps form the outer loop because the table fills by rows: each row holds one map number
    // across the episodes.
    for (int m = 1; m <= 9; m++)
    {
        for (int e = 1; e <= episodes; e++)
        {
            // This mission offers only E1M1 to E1M5.
            if (row->mission == MISSION_PLOM && (e != 1 || m > 5))
            {
                continue;
            }
            M_snprintf(label, sizeof(label), " E%iM%i ", e, m);
            txt_button_t *button = TXT_NewButton(label);
            TXT_ConnectSignal(button, "pressed", SetExMyWarp, (void *)(intptr_t)(10 * e + m));
            TXT_ConnectSignal(button, "pressed", CloseLevelSelectDialog, window);
            TXT_AddWidget(window, button);
            if (e == warpepisode && m == warpmap)
            {
                TXT_SelectWidget(window, button);
            }
        }
    }
}

void OpenWadsWindow(txt_widget_t *, void *)
{
    txt_window_t *window = TXT_NewWindow("Add WADs");
    // The loop variable is a reference so that each selector gets the address of the array slot
    // itself; a plain copy would leave it pointing at a local variable that is gone after the
    // loop. OpenExtraParamsWindow relies on the same thing.
    for (char *&wad : wads)
    {
        TXT_AddWidget(window, TXT_NewFileSelect(&wad, 60, "Select a WAD file", wad_extensions));
    }
}

void OpenExtraParamsWindow(txt_widget_t *, void *)
{
    txt_window_t *window = TXT_NewWindow("Extra command line parameters");
    for (char *&param : extra_params)
    {
        TXT_AddWidget(window, TXT_NewInputBox(&param, 70));
    }
}

void StartMultiGame(txt_widget_t *, void *)
{
    txt_window_t *window = TXT_NewWindow("Start multiplayer game");
    TXT_SetTableColumns(window, 2);
    TXT_SetColumnWidths(window, {12, 6});

    PutDialogActions(window, "Start", StartServerGame);

    // Must come before UpdateWarpType below, which reads the row selected here.
    txt_widget_t *selector = IWADSelector();
    skillbutton = TXT_NewDropdownList(&skill, vark_skills, 5);
    // The label is a placeholder that UpdateWarpType replaces before this function ends.
    warpbutton = TXT_NewButton2("????", LevelSelectDialog);

    TXT_AddWidgets(window, {TXT_NewLabel("Game"), selector, TXT_NewLabel("Skill"), skillbutton,
                            TXT_NewLabel("Level warp"), warpbutton, TXT_NewLabel("Game type"),
                            TXT_NewDropdownList(&deathmatch, gamemodes, 4), TXT_NewLabel("Time limit"),
                            TXT_NewHorizBox({TXT_NewIntInputBox(&timer, 2), TXT_NewLabel("minutes")}),
                            TXT_NewSeparator("Monster options")});
    AddSpanning(window, TXT_NewCheckBox("Monsters enabled", &nomonsters, 1));
    AddSpanning(window, TXT_NewCheckBox("Fast monsters", &fast, 0));
    AddSpanning(window, TXT_NewCheckBox("Respawning monsters", &respawn, 0));
    TXT_AddWidgets(window, {TXT_NewSeparator("Advanced"), TXT_NewLabel("UDP port"),
                            TXT_NewIntInputBox(&udpport, 5)});
    AddSpanning(window, TXT_NewCheckBox("Register with master server", &privateserver, 1));
    AddSpanning(window, TXT_NewButton2("Add extra parameters...", OpenExtraParamsWindow));

    TXT_ConnectSignal(selector, "changed", UpdateWarpType, nullptr);
    // Called directly because opening the dialog sends no "changed" signal, and with fewer than
    // two games the selector is a plain label. It sets the level label and the skill names for the
    // current game.
    UpdateWarpType(nullptr, nullptr);
    UpdateWarpButton();
}

void JoinMultiGame(txt_widget_t *, void *)
{
    txt_window_t *window = TXT_NewWindow("Join multiplayer game");
    TXT_SetTableColumns(window, 2);
    TXT_SetColumnWidths(window, {12, 12});

    // Bound to the pointer variable, not to the present string, because the server browser may
    // replace the string while this dialog is open.
    txt_inputbox_t *address = TXT_NewInputBox(&connect_address, 30);
    TXT_AddWidgets(window, {TXT_NewLabel("Game"), IWADSelector(), TXT_NewSeparator("Server"),
                            TXT_NewLabel("Connect to address: "), address});
    AddSpanning(window, TXT_NewButton2("Find server on Internet...", FindInternetServer));
    AddSpanning(window, TXT_NewButton2("Find server on local network...", FindLANServer));
    AddSpanning(window, TXT_NewStrut(0, 1));
    TXT_AddWidget(window, TXT_NewButton2("Add extra parameters...", OpenExtraParamsWindow));
    TXT_SelectWidget(window, address);

    PutDialogActions(window, "Connect", DoJoinGame);
}

void StartServerGame(txt_widget_t *, void *)
{
    // Checked before NewExecuteContext, which already creates the response file on disk; returning
    // here leaves nothing to clean up.
    if (!CanPassNames(nullptr))
    {
        return;
    }
    execute_context_t *context = NewExecuteContext();
    AddExtraParameters(context);
    AddIWAD(context);
    // The dropdown index counts from 0 and the option from 1, so the default 2 is written as
    // "-skill 3".
    AddCmdLineParameter(context, "-skill %i", skill + 1);
    if (nomonsters)
    {
        AddCmdLineParameter(context, "-nomonsters");
    }
    if (fast)
    {
        AddCmdLineParameter(context, "-fast");
    }
    if (respawn)
    {
        AddCmdLineParameter(context, "-respawn");
    }
    // ExMy games take two numbers, such as "-warp 2 5" for E2M5; MAPxy games take one, such as
    // "-warp 12".
    if (warptype == 0)
    {
        AddCmdLineParameter(context, "-warp %i %i", warpepisode, warpmap);
    }
    else
    {
        AddCmdLineParameter(context, "-warp %i", warpmap);
    }
    AddCmdLineParameter(context, "-server");
    AddCmdLineParameter(context, "-port %i", udpport);
    static const char *const modes[] = {nullptr, "-deathmatch", "-altdeath", "-dm3"};
    // Index 0, co-operative, has no option, and the range test also keeps the null entry from
    // reaching "%s". Index 2 writes -altdeath.
    if (deathmatch >= 1 && deathmatch <= 3)
    {
        AddCmdLineParameter(context, "%s", modes[deathmatch]);
    }
    // Zero means no time limit, so the option is left out.
    if (timer > 0)
    {
        AddCmdLineParameter(context, "-timer %i", timer);
    }
    if (privateserver)
    {
        AddCmdLineParameter(context, "-privateserver");
    }
    AddWADs(context);
    RunGame(context);
}

void DoJoinGame(txt_widget_t *, void *)
{
    // The address is null until something is typed or a server is picked, and empty after the text
    // is cleared.
    if (connect_address == nullptr || *connect_address == '\0')
    {
        TXT_MessageBox(nullptr, "%s", "Please enter a server address\nto connect to.");
        return;
    }
    if (!CanPassNames(connect_address))
    {
        return;
    }
    execute_context_t *context = NewExecuteContext();
    // Option and address share one line, and the address is quoted only if it needs it. Skill,
    // level and game type are not sent when joining.
    AddCmdLineName(context, "-connect", connect_address, false);
    AddExtraParameters(context);
    AddIWAD(context);
    AddWADs(context);
    RunGame(context);
}
