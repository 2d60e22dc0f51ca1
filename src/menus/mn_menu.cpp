// The classic menus: the tables of menus and rows, the start-up of the menu
// system, the per-frame drawer (prompt, its lines wrapped to the screen's
// width, backdrop, rows as pictures or texts, skull cursor), opening and
// closing the menu with the sound pause around it, and the routines of the
// game-flow menus (main, episode, skill, help, sound volume, options entry,
// quit, end game).
#include <SDL.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "actors/p_deh.h"
#include "actors/p_user.h"
#include "audio/s_sound.h"
#include "core/d_mode.h"
#include "core/i_system.h"
#include "core/i_timer.h"
#include "core/m_misc.h"
#include "core/m_random.h"
#include "core/w_wad.h"
#include "menus/m_menu.h"
#include "menus/mn_setup.h"
#include "render/r_colormap.h"
#include "render/r_main.h"
#include "saves/g_demo.h"
#include "screens/hu_stuff.h"
#include "screens/v_colors.h"
#include "screens/v_video.h"
#include "state/d_gameopts.h"
#include "state/d_state.h"
#include "state/g_complevel.h"
#include "state/g_hooks.h"
#include "state/info_sounds.h"
#include "state/v_screen.h"
#include "world/g_umapinfo.h"
#include "world/p_setup.h"
#include "render/r_settings.h"

// --- State -------------------------------------------------------------------

menu_t *currentMenu = &MainDef;
// Index of the row under the cursor in currentMenu->menuitems. MN_SetMenu loads it from the menu's
// lastOn, and M_Drawer places the skull by it.
int itemOn;
int highlight_item;
short whichSkull;
// Calls left until the skull changes. The first change takes ten calls of M_AnimateSkull, the
// later ones eight.
short skullAnimCounter = 10;
const char *skullName[2] = {"M_SKULL1", "M_SKULL2"};
int extended_help_count;
// Counts from 1, because it goes straight into the lump name: 1 shows HELP01.
int extended_help_index = 1;
int loadsave_title_y = 8;
int options_active;
int customskill_active;
int setup_active;
int epiChoice;
int text_input_enabled;

// 1 darkens the picture behind the menu, 2 covers it with a tiled flat, and any other value leaves
// it as it is.
int menu_backdrop = 1;
int menu_backdrop_darkening = 20;
// When zero, only the options and custom skill screens get a backdrop, and of those only the
// darkening kind. The flat needs this switch everywhere.
int menu_background_all;
int quit_prompt = 1;
int quit_sound;

namespace
{

void StartSoundDefault(int sound, int fallback)
{
    S_StartSoundPitchOptional(sound, fallback, SFX_PITCH_NONE);
}

} // namespace

// Menu sounds go through this pointer, so another routine can be put in its place. It must point
// at a function whenever a menu opens or the screen size changes, since callers do not test it.
void (*M_StartMenuSound)(int sound, int fallback) = StartSoundDefault;

// --- Tables --------------------------------------------------------------------

void M_DrawMainMenu(void);
void M_DrawEpisode(void);
void M_DrawNewGame(void);
void M_DrawSound(void);
void M_DrawReadThis1(void);
void M_DrawReadThis2(void);
void M_DrawReadThisCommercial(void);
void M_DrawExtHelp(void);
void M_DrawSetup(void);
void M_ReadThis(int choice);
void M_ReadThis2(int choice);
void M_FinishReadThis(int choice);
void M_ExtHelp(int choice);
void M_ExtHelpNextScreen(int choice);
void M_CustomSkill(int choice);
void MN_General(int choice);
void MN_KeyBindings(int choice);
void MN_Compat(int choice);
void MN_StatusBar(int choice);
void MN_Automap(int choice);
void MN_Weapons(int choice);
void MN_Enemy(int choice);

namespace
{

constexpr menu_rect_t FullRow(int y)
{
    return {0, static_cast<int16_t>(y), 320, 16};
}

// The empty braces zero the whole name first, so the places the loop does not fill already hold
// the terminator. An empty name leaves a row that can only be drawn as text.
constexpr menu_item_t Row(const char *name, void (*routine)(int), char key, const char *text, int y)
{
    menu_item_t item{1, {}, routine, key, text, FullRow(y), 0};
    for (int i = 0; i < 9 && name[i]; i++)
    {
        item.name[i] = name[i];
    }
    return item;
}

// A save slot's row has neither picture name nor text, so DecideTextMode passes over it and
// M_Drawer draws nothing for it. What appears in the slot is left to the menu's own drawing
// routine.
constexpr menu_item_t SlotRow(void (*routine)(int), char key, int y)
{
    return {1, {}, routine, key, nullptr, {80, static_cast<int16_t>(y), 200, 16}, 0};
}

constexpr menu_item_t PageRow(int y)
{
    return {-1, {}, nullptr, 0, nullptr, {80, static_cast<int16_t>(y), 200, 16}, MENU_PAGE};
}

// The help pages are menus of one row whose routine leads to the next page: the first to the
// second, the second back to the main menu. M_Init rewires this chain to suit the game and the
// help lumps found.
menu_item_t ReadMenu1[1] = {{1, {}, M_ReadThis2, 0, nullptr, {}, 0}};
menu_item_t ReadMenu2[1] = {{1, {}, M_FinishReadThis, 0, nullptr, {}, 0}};
menu_item_t ExtHelpMenu[1] = {{1, {}, M_ExtHelpNextScreen, 0, nullptr, {}, 0}};

// Built-in texts (the patch text table may replace them).
const char *const episode_titles[4] = {"Kestrel Station", "The Vark Foundry", "Iron Descent", "The Last Gate"};
const char *const skill_titles[5] = {"Idle Stroll", "Hold Steady", "Hard Going", "Unrelenting", "No Mercy"};

} // namespace

// The order matters to M_Init, which addresses "Read This!" as row 4 and "Quit" as row 5.
menu_item_t MainMenu[6] = {
    Row("M_NGAME", M_NewGame, 'n', "New Game", 64),   Row("M_OPTION", M_Setup, 'o', "Options", 80),
    Row("M_LOADG", M_LoadGame, 'l', "Load Game", 96), Row("M_SAVEG", M_SaveGame, 's', "Save Game", 112),
    Row("M_RDTHIS", M_ReadThis, 'r', "Read This!", 128), Row("M_QUITG", M_QuitVARK, 'q', "Quit", 144),
};

// Only the first four rows have built-in titles, and EpiDef counts only those. The blank ones are
// room for episodes that M_Init copies in when EpiCustom is set.
menu_item_t EpisodeMenu_rows[10] = {
    Row("M_EPI1", M_Episode, 'k', episode_titles[0], 63),
    Row("M_EPI2", M_Episode, 't', episode_titles[1], 79),
    Row("M_EPI3", M_Episode, 'i', episode_titles[2], 95),
    Row("M_EPI4", M_Episode, 't', episode_titles[3], 111),
    Row("", M_Episode, '0', nullptr, 127),
    Row("", M_Episode, '0', nullptr, 143),
    Row("", M_Episode, '0', nullptr, 159),
    Row("", M_Episode, '0', nullptr, 175),
    Row("", M_Episode, '0', nullptr, 191),
    Row("", M_Episode, '0', nullptr, 207),
};

// Row numbers double as skill numbers from 0, so the five skills must stay first and in order. Row
// 5 is an empty gap, which puts the custom skill at row 6, the number MN_StartControlPanel relies
// on.
menu_item_t NewGameMenu[7] = {
    Row("M_JKILL", M_ChooseSkill, 'i', skill_titles[0], 63),
    Row("M_ROUGH", M_ChooseSkill, 'h', skill_titles[1], 79),
    Row("M_HURT", M_ChooseSkill, 'h', skill_titles[2], 95),
    Row("M_ULTRA", M_ChooseSkill, 'u', skill_titles[3], 111),
    Row("M_NMARE", M_ChooseSkill, 'n', skill_titles[4], 127),
    {-1, {}, nullptr, 0, nullptr, {}, 0},
    {1, "M_CSTSKL", M_CustomSkill, 'c', "Custom Skill...", FullRow(159), MENU_OPTIONAL_PATCH},
};

// LoadDef and QuickLoadDef share these rows, so a change to one row shows in both menus.
menu_item_t LoadMenu[9] = {
    SlotRow(M_LoadSelect, '1', 27),  SlotRow(M_LoadSelect, '2', 43),  SlotRow(M_LoadSelect, '3', 59),
    SlotRow(M_LoadSelect, '4', 75),  SlotRow(M_LoadSelect, '5', 91),  SlotRow(M_LoadSelect, '6', 107),
    SlotRow(M_LoadSelect, '7', 123), SlotRow(M_LoadSelect, '8', 139), PageRow(155),
};

// The auto save comes first, so each numbered slot sits one row lower here than in LoadMenu: slot
// 1 is row 1, not row 0.
menu_item_t LoadAutoSaveMenu[10] = {
    SlotRow(M_LoadAutoSaveSelect, 'a', 19), SlotRow(M_LoadSelect, '1', 35),  SlotRow(M_LoadSelect, '2', 51),
    SlotRow(M_LoadSelect, '3', 67),         SlotRow(M_LoadSelect, '4', 83),  SlotRow(M_LoadSelect, '5', 99),
    SlotRow(M_LoadSelect, '6', 115),        SlotRow(M_LoadSelect, '7', 131), SlotRow(M_LoadSelect, '8', 147),
    PageRow(163),
};

menu_item_t SaveMenu[9] = {
    SlotRow(M_SaveSelect, '1', 27),  SlotRow(M_SaveSelect, '2', 43),  SlotRow(M_SaveSelect, '3', 59),
    SlotRow(M_SaveSelect, '4', 75),  SlotRow(M_SaveSelect, '5', 91),  SlotRow(M_SaveSelect, '6', 107),
    SlotRow(M_SaveSelect, '7', 123), SlotRow(M_SaveSelect, '8', 139), PageRow(155),
};

// Every slider row is followed by a row that only holds its bar. The bars' rectangles match where
// M_DrawSound draws them: SoundDef.y is 64, so 64 + 16 = 80 and 64 + 48 = 112.
menu_item_t SoundMenu[4] = {
    {2, "M_SFXVOL", M_SfxVol, 's', "Sfx Volume", {}, MENU_SLIDER},
    {-1, {}, nullptr, 0, nullptr, {80, 80, 144, 13}, MENU_THERMO},
    {2, "M_MUSVOL", M_MusicVol, 'm', "Music Volume", {}, MENU_SLIDER},
    {-1, {}, nullptr, 0, nullptr, {80, 112, 144, 13}, MENU_THERMO},
};

menu_item_t SetupMenu[7] = {
    Row("M_GENERL", MN_General, 'g', "General", 37),
    Row("M_KEYBND", MN_KeyBindings, 'k', "Key Bindings", 53),
    Row("M_COMPAT", MN_Compat, 'c', "Compatibility", 69),
    Row("M_STAT", MN_StatusBar, 's', "Status Bar/HUD", 85),
    Row("M_AUTO", MN_Automap, 'a', "Automap", 101),
    Row("M_WEAP", MN_Weapons, 'w', "Weapons", 117),
    Row("M_ENEM", MN_Enemy, 'e', "Enemies", 133),
};

// The last two values of each menu are lastOn, the row selected when it opens, and textMode, where
// 0 means not yet decided between pictures and text.
menu_t MainDef = {6, nullptr, MainMenu, M_DrawMainMenu, 97, 64, 0, 0};
menu_t EpiDef = {4, &MainDef, EpisodeMenu_rows, M_DrawEpisode, 48, 63, 0, 0};
menu_t NewDef = {7, &EpiDef, NewGameMenu, M_DrawNewGame, 48, 63, 2, 0};
menu_t LoadDef = {9, &MainDef, LoadMenu, M_DrawLoad, 80, 34, 0, 0};
menu_t QuickLoadDef = {9, &MainDef, LoadMenu, M_DrawLoad, 80, 34, 0, 0};
menu_t LoadAutoSaveDef = {10, &MainDef, LoadAutoSaveMenu, M_DrawLoad, 80, 26, 0, 0};
menu_t SaveDef = {9, &MainDef, SaveMenu, M_DrawSave, 80, 34, 0, 0};
menu_t SoundDef = {4, &MainDef, SoundMenu, M_DrawSound, 80, 64, 0, 0};
// The skull is drawn 32 columns left of the menu's x, so 330 puts it at column 298, near the right
// edge of the help page.
menu_t ReadDef1 = {1, &MainDef, ReadMenu1, M_DrawReadThis1, 330, 175, 0, 0};
menu_t ReadDef2 = {1, &ReadDef1, ReadMenu2, M_DrawReadThis2, 330, 175, 0, 0};
menu_t ExtHelpDef = {1, &ReadDef1, ExtHelpMenu, M_DrawExtHelp, 330, 181, 0, 0};
menu_t SetupDef = {7, &MainDef, SetupMenu, M_DrawSetup, 60, 37, 0, 0};

// Each text is also the key under which its replacement is looked up, and some are addressed by
// position (QUIT_OS_MESSAGES, QUIT_PROMPT_MESSAGE). Moving or rewording one means checking those
// indices, and M_QuitVARK picks among exactly 15.
const char *strings_quit_messages[NUM_QUIT_MESSAGES] = {
    "the station lights will stay on without you. leave anyway?",
    "quitting now? the foundry keeps every score.",
    "go on, the varks will hold your place in line.",
    "out to dos so soon? the next sector was close.",
    "one more level never hurt anybody.",
    "the exit is right there. so is the next fight.",
    "you could quit, or you could reload and win.",
    "dos is dull compared to this, you know.",
    "your weapons will miss you. probably.",
    "leaving before the last gate opens?",
    "the station logs will note your retreat.",
    "back to the dos prompt and its blinking cursor?",
    "quit now and the kestrels win this round.",
    "really? there is still ammunition left.",
    "the foundry furnace is still warm. stay?",
};

namespace
{

// The quit messages that name the old operating system, and the one that
// also names its prompt.
constexpr int QUIT_OS_MESSAGES[2] = {3, 7};
constexpr int QUIT_PROMPT_MESSAGE = 11;

// True when the lump exists and its priority is no lower than that of the big font. A picture
// ranking below the font gives way to text drawn in that font.
bool LumpAtOrAboveFont(const char *name)
{
    const int lump = W_CheckNumForName(name, LUMPNS_GLOBAL);
    return lump >= 0 && lumpinfo[lump].handle.priority >= bigfont_priority;
}

void DrawShadowed(int x, int y, patch_t *patch, const byte *table)
{
    V_DrawPatchShadowed(x, y, patch->leftoffset, patch->topoffset, patch, table, no_crop, nullptr, nullptr);
}

// Chooses once for the whole menu, so that pictures and texts are not mixed: a single row that has
// a text but no usable picture turns every row to text. Rows marked MENU_OPTIONAL_PATCH have no
// say here, as M_Drawer decides about them one by one.
void DecideTextMode(menu_t *menu)
{
    menu->textMode = -1;
    for (int i = 0; i < menu->numitems; i++)
    {
        menu_item_t *item = &menu->menuitems[i];
        bool missing = true;
        if (item->name[0])
        {
            const int lump = W_CheckNumForName(item->name, LUMPNS_GLOBAL);
            if (lump < 0)
            {
                // Clearing the name keeps M_Drawer from caching a lump that does not exist. When
                // the menu stays with pictures the loop has visited every row, so each name still
                // set has a lump.
                item->name[0] = '\0';
            }
            else
            {
                missing = lumpinfo[lump].handle.priority < bigfont_priority;
            }
        }
        if (missing && item->alttext && !(item->flags & MENU_OPTIONAL_PATCH))
        {
            menu->textMode = 1;
            return;
        }
    }
}

// Tries the big font first and falls back to the small one when MN_DrawFon2String reports that it
// did not draw.
void DrawRowText(int x, int y, const menu_item_t *item, const byte *table)
{
    if (!item->alttext)
    {
        return;
    }
    const char *text = DEH_String(item->alttext);
    if (MN_DrawFon2String(x, y, table, text))
    {
        return;
    }
    // Centres the text on the middle of the 16-pixel row. One line of height 8 starts at y + 8 - 4
    // = y + 4.
    MN_DrawStringCR(x, y + 8 - MN_LineHeight() * MN_CountLines(text) / 2, table, text);
}

// The width a prompt's lines may take: the screen's 320 columns less a
// margin at each side.
constexpr int PROMPT_WIDTH = 320 - 2 * 8;

// A prompt's text as the lines it is drawn in: each of its own lines, when
// wider than the screen, broken after the last space that keeps the part
// before it within the width, or inside a word that is wider by itself.  A
// colour escape stays with the character it colours.
std::vector<std::string> PromptLines(const char *text)
{
    std::vector<std::string> lines;
    while (true)
    {
        const char *end = std::strchr(text, '\n');
        std::string line(text, end ? static_cast<size_t>(end - text) : std::strlen(text));
        while (MN_StringWidth(line.c_str()) > PROMPT_WIDTH)
        {
            // The longest head that fits, one character (with its escape)
            // at least.
            size_t fit = 0;
            int width = 0;
            while (fit < line.size())
            {
                // An escape and the character after it are measured and kept as one step, so a
                // break never falls between them.
                const size_t step = line[fit] == '\033' && fit + 1 < line.size() ? 2 : 1;
                width += MN_StringWidth(line.substr(fit, step).c_str());
                // The test on fit lets the first character through even if it alone is too wide.
                // Each pass therefore removes something from the line, and the outer loop must
                // end.
                if (width > PROMPT_WIDTH && fit > 0)
                {
                    break;
                }
                fit += step;
            }
            // The search starts at fit itself, the first character that no longer fits, because a
            // space there is dropped at the break and takes no width. In "aaa bbb" with fit at 3,
            // the head is "aaa" and the rest "bbb".
            const size_t space = line.rfind(' ', fit);
            // A space at position 0 does not count, since breaking there would give an empty line.
            // The line is then cut at fit, inside the word.
            const bool at_space = space != std::string::npos && space > 0;
            lines.push_back(line.substr(0, at_space ? space : fit));
            line.erase(0, at_space ? space + 1 : fit);
        }
        // Empty lines are kept too, so a double newline in a prompt shows as a blank line.
        lines.push_back(line);
        if (!end)
        {
            return lines;
        }
        text = end + 1;
    }
}

void DrawPrompt(void)
{
    // The text is broken into lines when it changes, not every frame.
    static std::string wrapped;
    // Starts as the wrapping of the empty text, one empty line, to agree with the empty string in
    // wrapped.
    static std::vector<std::string> lines = PromptLines("");
    const char *text = messageString ? messageString : "";
    // Compares the characters, not the pointers: M_ShowPrompt writes each prompt into the same
    // buffer, so the address stays the same while the text changes.
    if (wrapped != text)
    {
        wrapped = text;
        lines = PromptLines(text);
    }
    const int height = MN_LineHeight();
    int y = 100 - height * static_cast<int>(lines.size()) / 2;
    for (const std::string &line : lines)
    {
        const int x = line.empty() ? 160 : 160 - MN_StringWidth(line.c_str()) / 2;
        WriteTextCR(x, y, line.c_str());
        y += height;
    }
}

void DrawHelpPage(const char *name, bool widescreen)
{
    char wide[16];
    if (widescreen)
    {
        // Six characters of the name are kept because a lump name holds eight and the prefix takes
        // two: HELP1 becomes W_HELP1. If there is no such lump, the plain page is drawn.
        std::snprintf(wide, sizeof wide, "W_%.6s", name);
        if (W_CheckNumForName(wide, LUMPNS_GLOBAL) >= 0)
        {
            name = wide;
        }
    }
    V_DrawPatchFullScreen(MN_CachePatch(name));
}

// A quit text with the old system's name replaced, registered as its
// replacement unless a patch replaced it already.
void SubstitutePlatform(int index, bool prompt)
{
    const char *text = strings_quit_messages[index];
    if (DEH_HasStringReplacement(text))
    {
        return;
    }
    char *named = M_StringReplaceEx(text, "dos", SDL_GetPlatform(), false);
    // The word "prompt" becomes "shell" when standard output is a terminal, and "desktop"
    // otherwise.
    if (prompt)
    {
        char *shell = M_StringReplaceEx(named, "prompt", isatty(STDOUT_FILENO) ? "shell" : "desktop", false);
        std::free(named);
        named = shell;
    }
    DEH_AddStringReplacement(text, named);
    std::free(named);
}

// Starts the chosen episode and closes the menu. default_skill counts from 1 while skill counts
// from 0, so skill 2 is stored as 3, the form MN_StartControlPanel reads back.
void StartNewGame(int skill)
{
    default_skill = skill + 1;
    int episode = epiChoice + 1;
    int map = 1;
    // Custom episodes carry their own episode and map numbers. Otherwise row 0 of the episode menu
    // means episode 1, starting at map 1.
    if (EpiCustom && epiChoice >= 0 && epiChoice < MAX_EPISODE_ITEMS)
    {
        episode = EpiMenuEpi[epiChoice];
        map = EpiMenuMap[epiChoice];
    }
    frame_hooks.new_game(skill, episode, map);
    if (demorecording)
    {
        G_CheckDemoStatus();
        G_RecordDemo(demoname_orig ? demoname_orig : demoname);
    }
    MN_ClearMenus();
}

} // namespace

// Does not store itemOn into the menu being left. A caller that wants that row remembered must set
// lastOn first, as M_EndGameResponse does.
void MN_SetMenu(menu_t *menu)
{
    currentMenu = menu;
    itemOn = menu->lastOn;
    highlight_item = 0;
}

// Breaks the text in place by turning spaces into newlines, so its length does not change and no
// extra room is needed. A text that already has a newline is taken as laid out and left alone.
void M_WrapQuitMessage(char *text)
{
    if (std::strchr(text, '\n'))
    {
        return;
    }
    char *rest = text;
    while (std::strlen(rest) > 42)
    {
        // Looks back from position 42 for a space. In the first built-in message position 42 falls
        // inside "you.", so the break goes to the space at 39 and the second line begins with
        // "you.".
        int i = 42;
        while (i >= 1 && rest[i] != ' ')
        {
            i--;
        }
        // A word that fills the whole stretch has no space to break at, so the rest is left as one
        // long line.
        if (i < 1)
        {
            return;
        }
        rest[i] = '\n';
        rest += i + 1;
    }
}

// --- Start-up ----------------------------------------------------------------

void MN_LayoutSaveMenus(void)
{
    if (autosave)
    {
        loadsave_title_y = 2;
        LoadDef.y = SaveDef.y = 26;
    }
    else
    {
        loadsave_title_y = 8;
        LoadDef.y = SaveDef.y = 34;
    }
    for (int row = 0; row < 9; row++)
    {
        LoadMenu[row].rect.y = SaveMenu[row].rect.y = static_cast<int16_t>(LoadDef.y - 7 + 16 * row);
    }
}

// Fits the tables to the game that was loaded. Some steps shift values relative to what they were
// (MainDef.y, ReadDef2.y), so a second call needs MN_ResetMenuTables first.
void M_Init(void)
{
    currentMenu = &MainDef;
    itemOn = MainDef.lastOn;
    menuactive = 0;
    highlight_item = 0;
    whichSkull = 0;
    skullAnimCounter = 10;
    messageToPrint = 0;
    messageString = nullptr;
    messageLastMenuActive = 0;
    quickSavePage = -1;
    quickSaveSlot = -1;

    MN_LayoutSaveMenus();

    MN_LoadBigFont();

    if (EpiCustom)
    {
        // The map information may name more episodes than the menu has rows, and the surplus is
        // dropped.
        const int count = EpiDef_count < MAX_EPISODE_ITEMS ? EpiDef_count : MAX_EPISODE_ITEMS;
        for (int i = 0; i < count; i++)
        {
            // The patch name, with its terminator, fits the row's name.
            static_assert(sizeof(episodeitem_t::patch) < sizeof(menu_item_t::name));
            const char *patch = EpisodeMenu[i].patch;
            char *name = EpisodeMenu_rows[i].name;
            // The length is bounded because a patch name that fills its array may have no
            // terminator. The one added below completes it.
            const size_t len = strnlen(patch, sizeof(episodeitem_t::patch));
            std::memcpy(name, patch, len);
            name[len] = '\0';
            EpisodeMenu_rows[i].alttext = EpisodeMenu[i].text;
            EpisodeMenu_rows[i].alphaKey = EpisodeMenu[i].key;
        }
        EpiDef.numitems = static_cast<int16_t>(count);
        EpiDef.y = static_cast<int16_t>(EpiDef_y);
    }

    // Here "Read This!" opens the second help page directly, and that page has no previous menu to
    // go back to. The branches that follow may change this again, so they must stay after it.
    if (gameversion > GAMEVERSION_1_9)
    {
        MainMenu[4].routine = M_ReadThis2;
        ReadDef2.prevMenu = nullptr;
        if (gameversion == GAMEVERSION_FINAL || gameversion == GAMEVERSION_FINAL2)
        {
            ReadDef2.y -= 10;
            ReadDef2.routine = M_DrawReadThisCommercial;
        }
    }
    if (gamemode == GAMEMODE_COMMERCIAL)
    {
        // "Quit" moves up over "Read This!", and the five remaining rows start 8 lower, half a
        // row, at y 72.
        MainMenu[4] = MainMenu[5];
        MainDef.numitems = 5;
        MainDef.y += 8;
        // Going back from the skill menu must skip the episode menu when there is no choice of
        // episodes to return to.
        if (!(EpiCustom && EpiDef.numitems > 1))
        {
            NewDef.prevMenu = &MainDef;
        }
        ReadDef1.x = 330;
        ReadDef1.y = 165;
        ReadDef1.routine = M_DrawReadThisCommercial;
        // Makes the first help page the only one: its row leads straight back to the main menu.
        ReadMenu1[0].routine = M_FinishReadThis;
    }
    else if (pwad_help2)
    {
        // Restores the two-page order, undoing the shortcut that a later game version set above.
        MainMenu[4].routine = M_ReadThis;
        ReadDef2.prevMenu = &ReadDef1;
    }
    else if (gamemode == GAMEMODE_RETAIL)
    {
        MainMenu[4].routine = M_ReadThis2;
        ReadDef2.prevMenu = nullptr;
    }
    if (gameversion == GAMEVERSION_1_9 && !EpiCustom && EpiDef.numitems == 4)
    {
        // Drops the fourth built-in episode from the menu. Its row stays in the table, just beyond
        // the count.
        EpiDef.numitems = 3;
    }
    if (EpiCustom && EpiDef.numitems == 0 && !NewDef_to_episodes)
    {
        NewDef.prevMenu = &MainDef;
    }

    MN_InitDefaults();
    MN_SetupResetMenu();

    extended_help_count = 0;
    // Stops at the first missing number, so with HELP01 and HELP03 but no HELP02 the count is 1.
    for (int n = 1; n <= 99; n++)
    {
        char name[16];
        std::snprintf(name, sizeof name, "HELP%02d", n);
        if (W_CheckNumForName(name, LUMPNS_GLOBAL) < 0)
        {
            break;
        }
        extended_help_count = n;
    }
    if (extended_help_count)
    {
        // The extra pages are hung behind the second help page, which now leads to them instead of
        // to the main menu.
        ExtHelpDef.prevMenu = &ReadDef2;
        ReadMenu2[0].routine = M_ExtHelp;
    }

    // Must come before the wrapping loop below. That loop registers a replacement for every
    // message, and SubstitutePlatform skips messages that have one, so the platform's name would
    // never be put in.
    for (int index : QUIT_OS_MESSAGES)
    {
        SubstitutePlatform(index, false);
    }
    SubstitutePlatform(QUIT_PROMPT_MESSAGE, true);

    for (const char *message : strings_quit_messages)
    {
        // DEH_String gives the text with any replacement applied, so the wrapping counts the
        // letters of the real platform name. The result is registered again under the built-in
        // text.
        char *copy = M_StringDuplicate(DEH_String(message));
        M_WrapQuitMessage(copy);
        DEH_AddStringReplacement(message, copy);
        std::free(copy);
    }
}

// --- Drawing -------------------------------------------------------------------

void M_Drawer(void)
{
    // A prompt is drawn alone: no backdrop, rows or skull while it is up.
    if (messageToPrint)
    {
        DrawPrompt();
        return;
    }
    if (!menuactive)
    {
        return;
    }

    if (options_active || customskill_active)
    {
        if (menu_backdrop == 1)
        {
            V_ShadeRect(0, 0, video.base_width, SCREENHEIGHT, menu_backdrop_darkening);
        }
        else if (menu_backdrop == 2 && menu_background_all)
        {
            V_DrawBackground("FLOOR4_6");
        }
    }
    else if (menu_background_all)
    {
        if (menu_backdrop == 1)
        {
            V_ShadeRect(0, 0, video.base_width, SCREENHEIGHT, menu_backdrop_darkening);
        }
        else if (menu_backdrop == 2)
        {
            V_DrawBackground("FLOOR4_6");
        }
    }

    // The menu's routine runs before the rows, so a full-screen page or a title lies beneath them.
    // currentMenu is read again afterwards in case the routine switched menus.
    if (currentMenu->routine)
    {
        currentMenu->routine();
    }
    menu_t *menu = currentMenu;

    // Decided at the first drawing and then kept. Rows changed later do not alter it unless
    // textMode is set back to 0.
    if (menu->textMode == 0)
    {
        DecideTextMode(menu);
    }

    const int x = menu->x;
    int y = menu->y;
    for (int i = 0; i < menu->numitems; i++, y += 16)
    {
        menu_item_t *item = &menu->menuitems[i];
        // Rows with status 0 are drawn dark, even when they are highlighted.
        const byte *table = item->status == 0                 ? cr_dark
                            : (item->flags & MENU_HIGHLIGHT) ? cr_bright
                                                               : nullptr;
        item->rect.y = static_cast<int16_t>(y);
        // A row with an optional picture uses it only if it ranks at or above the big font.
        // Otherwise this row alone is drawn as text.
        const bool row_as_text =
            menu->textMode > 0 ||
            ((item->flags & MENU_OPTIONAL_PATCH) && !(item->name[0] && LumpAtOrAboveFont(item->name)));
        if (row_as_text)
        {
            DrawRowText(x, y, item, table);
        }
        else if (item->name[0])
        {
            patch_t *patch = MN_CachePatch(item->name);
            DrawShadowed(x, y, patch, table);
            // A patch is drawn shifted up by its top offset, so the row's rectangle is moved with
            // it to match the picture.
            item->rect.y = static_cast<int16_t>(item->rect.y - patch->topoffset);
        }
    }

    const int base = setup_active ? 181 : menu->y;
    DrawShadowed(x - 32, base + 16 * itemOn - 5, MN_CachePatch(skullName[whichSkull & 1]), nullptr);

    // Drawn last, so that it lies over the menu. Its text blinks in step with the skull.
    if (delete_verify)
    {
        DrawNotification("Delete savegame? (Y/N)", CR_RED, true);
    }
}

void M_AnimateSkull(void)
{
    if (--skullAnimCounter <= 0)
    {
        whichSkull ^= 1;
        skullAnimCounter = 8;
    }
}

// --- Opening and closing -------------------------------------------------

void MN_StartControlPanel(void)
{
    default_verify = 0;
    print_warning_about_changes = 0;
    menuactive = 1;
    highlight_item = 0;
    // The custom skill is stored as 6 and also sits at row 6, because of the gap at row 5. Skills
    // 1 to 5 map to rows 0 to 4, and any other value leaves the last selection.
    if (default_skill == 6)
    {
        NewDef.lastOn = 6;
    }
    else if (default_skill >= 1 && default_skill <= 5)
    {
        NewDef.lastOn = static_cast<int16_t>(default_skill - 1);
    }
    currentMenu = &MainDef;
    itemOn = MainDef.lastOn;
    frame_hooks.menu_sensors(true);
    frame_hooks.clear_input();
    M_PauseSound();
    M_StartMenuSound(sfx_mnuopn, sfx_swtchn);
}

void MN_ClearMenus(void)
{
    menuactive = 0;
    mouse_active_thermo = 0;
    options_active = 0;
    customskill_active = 0;
    print_warning_about_changes = 0;
    default_verify = 0;
    frame_hooks.menu_sensors(false);
    frame_hooks.clear_input();
    M_ResumeSound();
}

namespace
{

// The conditions under which the menu may touch the sound. With the game already paused both
// M_PauseSound and M_ResumeSound do nothing, so closing the menu does not bring the sound back
// during a pause.
bool SoundPausable(void)
{
    return !paused && gamestate == GAMESTATE_LEVEL && !demoplayback && !netgame && !nosfxparm;
}

// Remembers what SDL was last told, so that SDL_ShowCursor is called only on a change.
bool cursor_shown;

} // namespace

void M_PauseSound(void)
{
    if (SoundPausable())
    {
        S_PauseSound();
    }
}

void M_ResumeSound(void)
{
    if (SoundPausable())
    {
        S_ResumeSound();
    }
}

// Only records the wanted size and raises the flag; the view is not rebuilt here. Screen sizes
// above 11 use the same view size as 11.
void M_SizeDisplay(void)
{
    setsizeneeded = 1;
    setblocks = screenblocks < 11 ? screenblocks : 11;
    M_StartMenuSound(sfx_mnusli, sfx_stnmov);
}

void MN_ResetMouseCursor(void)
{
    if (menu_input == 1)
    {
        if (!cursor_shown)
        {
            cursor_shown = true;
            SDL_ShowCursor(SDL_ENABLE);
        }
        return;
    }
    if (cursor_shown)
    {
        cursor_shown = false;
        // Without a pointer nothing would move the highlight away, so it is taken off every row of
        // the current menu.
        for (int i = 0; i < currentMenu->numitems; i++)
        {
            currentMenu->menuitems[i].flags &= ~MENU_HIGHLIGHT;
        }
        SDL_ShowCursor(SDL_DISABLE);
    }
}

// --- Game menus --------------------------------------------------------------

void M_NewGame(int)
{
    // Playback of a network demo also sets netgame, but a new game may be started from it.
    if (netgame && !demoplayback)
    {
        M_ShowPrompt(DEH_String("you can't start a new game\nwhile in a network game.\n\npress a key."), nullptr, 0);
        return;
    }
    if (demorecording)
    {
        M_ShowPrompt(DEH_String("you can't start a new game\nwhile recording a demo!\n\npress a key."), nullptr, 0);
        return;
    }
    if ((gamemode == GAMEMODE_COMMERCIAL && !EpiCustom) || EpiDef.numitems < 2)
    {
        MN_SetMenu(&NewDef);
    }
    else
    {
        epiChoice = 0;
        MN_SetMenu(&EpiDef);
    }
}

void M_Episode(int choice)
{
    // This edition has three episodes, so a choice of the fourth falls back to the first.
    if (!EpiCustom && gamemode == GAMEMODE_REGISTERED && choice > 2)
    {
        choice = 0;
    }
    epiChoice = choice;
    MN_SetMenu(&NewDef);
}

void M_ChooseSkill(int choice)
{
    if (choice == SKILL_5)
    {
        // The game is not started here: M_VerifyNightmare starts it once the prompt is answered
        // with y, and does nothing on any other key.
        M_ShowPrompt(DEH_String("are you sure? this skill level\nisn't even remotely fair.\n\npress y or n."),
                     M_VerifyNightmare, 1);
        return;
    }
    StartNewGame(choice);
}

void M_VerifyNightmare(int key)
{
    if (key == 'y')
    {
        StartNewGame(SKILL_5);
    }
}

// A choice of -2 means one step down and -1 one step up, kept within 0 to 15. Any other value is
// taken as the volume itself, without that limit.
void M_SfxVol(int choice)
{
    if (choice == -2)
    {
        if (snd_SfxVolume <= 0)
        {
            return;
        }
        snd_SfxVolume--;
    }
    else if (choice == -1)
    {
        if (snd_SfxVolume < 15)
        {
            snd_SfxVolume++;
        }
    }
    else
    {
        snd_SfxVolume = choice;
    }
    if (!nosfxparm && snd_SfxVolume > 127)
    {
        I_ErrorInternal("S_SetSfxVolume", "Attempt to set sfx volume at %d", snd_SfxVolume);
    }
}

void M_MusicVol(int choice)
{
    int volume = snd_MusicVolume;
    if (choice == -2)
    {
        if (volume > 0)
        {
            volume--;
        }
    }
    else if (choice == -1)
    {
        if (volume < 15)
        {
            volume++;
        }
    }
    else
    {
        volume = choice;
    }
    S_SetMusicVolume(volume);
    // With music disabled the value is stored here directly, so that the slider, drawn from
    // snd_MusicVolume, still follows the player.
    if (nomusicparm)
    {
        snd_MusicVolume = volume;
    }
}

void M_QuitVARK(int)
{
    static char message[160];
    // The game tic picks the message: tic 100 gives 100 % 15 = 10. DEH_String then returns the
    // form that M_Init wrapped and registered.
    std::snprintf(message, sizeof message, "%s\n\n%s", DEH_String(strings_quit_messages[gametic % 15]),
                  DEH_String("(press y to quit)"));
    if (!quit_prompt)
    {
        // With the prompt switched off, the answer is given on the player's behalf, so both ways
        // of quitting run the same code.
        M_QuitResponse('y');
        return;
    }
    M_ShowPrompt(message, M_QuitResponse, 1);
}

void M_QuitResponse(int key)
{
    static const int quitsounds[8] = {sfx_pldeth, sfx_dmpain, sfx_popain, sfx_slop,
                                      sfx_telept, sfx_posit1, sfx_posit3, sfx_sgtatk};
    static const int quitsounds2[8] = {sfx_vilact, sfx_getpow, sfx_boscub, sfx_slop,
                                       sfx_skeswg, sfx_kntdth, sfx_bspact, sfx_sgtatk};
    if (key != 'y')
    {
        return;
    }
    if (quit_sound && (!netgame || demoplayback) && !nosfxparm)
    {
        // The sound changes every four tics: tic 100 gives 25 % 8 = 1, the second entry of the
        // list.
        const int index = (gametic / 4) % 8;
        S_StartSoundPitchOptional(gamemode == GAMEMODE_COMMERCIAL ? quitsounds2[index] : quitsounds[index], -1,
                                  SFX_PITCH_NONE);
        // The sound plays out, unless the window system asks to quit
        // meanwhile.
        const uint32_t start = I_GetTimeMS();
        // The unsigned difference stays correct even if the millisecond counter wraps during the
        // wait.
        while (I_GetTimeMS() - start < 1500)
        {
            frame_hooks.answer_quit_request();
            SDL_Delay(10);
        }
    }
    // The menu may be answering events read inside a frame (between the
    // view's parts): the quit unwinds to the main loop, which then ends the
    // program as the menu's quit always did, with the exit screen.
    I_ExitFromMainLoop();
}

void M_EndGameResponse(int key)
{
    if (key != 'y')
    {
        return;
    }
    if (demorecording || singledemo)
    {
        G_CheckDemoStatus();
    }
    frame_hooks.end_slow_motion();
    currentMenu->lastOn = static_cast<int16_t>(itemOn);
    // -1 means no quick save slot is chosen, so the next game does not inherit this one's.
    quickSavePage = -1;
    quickSaveSlot = -1;
    S_EvictChannels();
    MN_ClearMenus();
    gameaction = GAMEACTION_NONE;
    frame_hooks.start_title();
}

void M_Setup(int)
{
    options_active = 1;
    MN_SetMenu(&SetupDef);
}

void M_DoNothing(int) {}

void M_ReadThis(int)
{
    MN_SetMenu(&ReadDef1);
}

void M_ReadThis2(int)
{
    MN_SetMenu(&ReadDef2);
}

void M_FinishReadThis(int)
{
    MN_SetMenu(&MainDef);
}

void M_ExtHelp(int)
{
    extended_help_index = 1;
    MN_SetMenu(&ExtHelpDef);
}

void M_ExtHelpNextScreen(int)
{
    // With three pages the index goes 1, 2, 3; the next step finds 4 past the count, sets it back
    // to 1 and returns to the main menu.
    if (++extended_help_index > extended_help_count)
    {
        extended_help_index = 1;
        MN_SetMenu(&MainDef);
    }
}

void M_DrawReadThis1(void)
{
    DrawHelpPage("HELP2", true);
}

void M_DrawReadThis2(void)
{
    DrawHelpPage(gamemode == GAMEMODE_COMMERCIAL ? "HELP" : "HELP1", true);
}

void M_DrawReadThisCommercial(void)
{
    DrawHelpPage("HELP", true);
}

void M_DrawExtHelp(void)
{
    char name[9];
    std::snprintf(name, sizeof name, "HELP%02d", extended_help_index % 100);
    DrawHelpPage(name, false);
}

void M_DrawMainMenu(void)
{
    // Reaching the main menu ends the options however the player came back. M_Drawer has already
    // chosen the backdrop by now, so this counts from the next frame.
    options_active = 0;
    V_DrawPatch(94, 2, MN_CachePatch("M_VARK"));
}

void M_DrawEpisode(void)
{
    // The title keeps its distance when custom episodes move the menu. At the built-in y of 63 it
    // stands at 38, level with the title of the skill menu.
    MN_DrawTitle(54, EpiDef.y - 25, "M_EPISOD", "Which Episode?");
}

void M_DrawNewGame(void)
{
    customskill_active = 0;
    MN_DrawTitle(96, 14, "M_NEWG", "NEW GAME");
    MN_DrawTitle(54, 38, "M_SKILL", "Choose Skill Level:");
}

void M_DrawSound(void)
{
    MN_DrawTitle(-1, 38, "M_SVOL", "Sound Volume");
    // A bar is lit when its slider's row, 0 or 2, is the highlighted one and the bar's own row, 1
    // or 3, carries the highlight flag.
    const byte *sfx = highlight_item == 0 && (SoundMenu[1].flags & MENU_HIGHLIGHT) ? cr_bright : nullptr;
    const byte *music = highlight_item == 2 && (SoundMenu[3].flags & MENU_HIGHLIGHT) ? cr_bright : nullptr;
    M_DrawThermo(SoundDef.x, SoundDef.y + 16, snd_SfxVolume, sfx);
    M_DrawThermo(SoundDef.x, SoundDef.y + 48, snd_MusicVolume, music);
}

void M_DrawSetup(void)
{
    MN_DrawTitle(-1, 15, "M_OPTTTL", "OPTIONS");
}

// --- Test support --------------------------------------------------------------

namespace
{

// The tables as initialised, taken before any start-up step changes them.
struct menu_tables_copy_t
{
    // Each array must have the length of its table, because the copies in both directions take
    // their size from the table. A row added there must be added here too.
    menu_item_t main[6], episodes[10], newgame[7], load[9], loadauto[10], save[9], sound[4], setup[7];
    menu_item_t read1[1], read2[1], exthelp[1];
    menu_t defs[12];
};

// The positions here are those of menu_tables_copy_t::defs, so a new menu needs its place in both.
menu_t *const all_defs[12] = {&MainDef, &EpiDef,   &NewDef,   &LoadDef,   &QuickLoadDef, &LoadAutoSaveDef,
                              &SaveDef, &SoundDef, &ReadDef1, &ReadDef2, &ExtHelpDef,   &SetupDef};

menu_tables_copy_t TakeCopy(void)
{
    menu_tables_copy_t copy;
    std::memcpy(copy.main, MainMenu, sizeof MainMenu);
    std::memcpy(copy.episodes, EpisodeMenu_rows, sizeof EpisodeMenu_rows);
    std::memcpy(copy.newgame, NewGameMenu, sizeof NewGameMenu);
    std::memcpy(copy.load, LoadMenu, sizeof LoadMenu);
    std::memcpy(copy.loadauto, LoadAutoSaveMenu, sizeof LoadAutoSaveMenu);
    std::memcpy(copy.save, SaveMenu, sizeof SaveMenu);
    std::memcpy(copy.sound, SoundMenu, sizeof SoundMenu);
    std::memcpy(copy.setup, SetupMenu, sizeof SetupMenu);
    std::memcpy(copy.read1, ReadMenu1, sizeof ReadMenu1);
    std::memcpy(copy.read2, ReadMenu2, sizeof ReadMenu2);
    std::memcpy(copy.exthelp, ExtHelpMenu, sizeof ExtHelpMenu);
    for (int i = 0; i < 12; i++)
    {
        copy.defs[i] = *all_defs[i];
    }
    return copy;
}

// Objects in one source file are initialised in the order they are defined, so this must stay
// below the tables it copies.
const menu_tables_copy_t initial_tables = TakeCopy();

} // namespace

// Undoes what M_Init changed in the tables, so that it can run again from the initial state.
// currentMenu is left alone, since M_Init sets it.
void MN_ResetMenuTables(void)
{
    const menu_tables_copy_t &copy = initial_tables;
    std::memcpy(MainMenu, copy.main, sizeof MainMenu);
    std::memcpy(EpisodeMenu_rows, copy.episodes, sizeof EpisodeMenu_rows);
    std::memcpy(NewGameMenu, copy.newgame, sizeof NewGameMenu);
    std::memcpy(LoadMenu, copy.load, sizeof LoadMenu);
    std::memcpy(LoadAutoSaveMenu, copy.loadauto, sizeof LoadAutoSaveMenu);
    std::memcpy(SaveMenu, copy.save, sizeof SaveMenu);
    std::memcpy(SoundMenu, copy.sound, sizeof SoundMenu);
    std::memcpy(SetupMenu, copy.setup, sizeof SetupMenu);
    std::memcpy(ReadMenu1, copy.read1, sizeof ReadMenu1);
    std::memcpy(ReadMenu2, copy.read2, sizeof ReadMenu2);
    std::memcpy(ExtHelpMenu, copy.exthelp, sizeof ExtHelpMenu);
    // This also sets textMode back to 0, so each menu decides anew between pictures and texts.
    for (int i = 0; i < 12; i++)
    {
        *all_defs[i] = copy.defs[i];
    }
    MN_FreeBigFont();
    bigfont_priority = -1;
    messageToPrint = 0;
    menuactive = 0;
    delete_verify = 0;
    saveStringEnter = 0;
    savepage = 0;
    options_active = customskill_active = setup_active = 0;
    for (int row = 0; row < 10; row++)
    {
        std::free(snapshots[row]);
        // Clearing the pointer lets the function be called again without freeing the same block
        // twice.
        snapshots[row] = nullptr;
    }
}
