// The options screen model: binding the rows to their configuration entries
// at start-up, finding and disabling rows by name, deciding whether a row
// is disabled now, ending a change, restoring a screen's defaults, and
// opening a screen.  The state of the screen being shown lives here.
#include "menus/mn_setup.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <strings.h>

#include "core/i_system.h"
#include "core/m_misc.h"
#include "state/d_state.h"
#include "state/g_complevel.h"
#include "state/g_hooks.h"
#include "state/g_optbind.h"
#include "state/info_sounds.h"

// Globals of the options screens.
int setup_active_secondary;
int set_keybnd_active;
int set_weapon_active;
int setup_screen;
int current_page;
setup_item_t *current_menu;
setup_tab_t *current_tabs;
// Index into the rows of current_menu. It is only meaningful together with current_menu and
// current_page, so MN_OpenSetupScreen sets all three together.
int set_item_on;
int setup_highlight_item;
int highlight_tab;
int setup_select;
int setup_gather;
char gather_buffer[6];
int gather_count;
int default_verify;
int setup_cancel = -1;
setup_item_t *active_thermo;
int block_input;
uint64_t warning_about_changes;
// Countdown rather than a flag: a change that carries a warning sets it to 2, and SelectDone takes
// one off for each change that ends.
int print_warning_about_changes;
// Holds 1 only while ResetDefaults is running, so the row actions and the input hook it calls can
// tell a reset from a single edit.
int default_reset;
char menu_buffer[66];
void (*DrawIndicator)(const setup_item_t *row, int x, int y, int width);

// Menu-only entries and switches whose rows live on these screens.
int freelook_mode;
int resolution_scale;
int menu_help = 1;
int vark_weapon_toggles = 1;
int vark_weapon_cycle;
int improved_weapon_toggles;
int skip_ammoless_weapons;

bool MN_IsValueRow(const setup_item_t *row)
{
    return (row->flags & SETUP_VALUE_KINDS) != 0;
}

setup_item_t *MN_EndRow(setup_item_t *page)
{
    // There is no row count to check against, so a page without a SETUP_END row would be read past
    // its end.
    while (!(page->flags & SETUP_END))
    {
        ++page;
    }
    return page;
}

int MN_Cfg(const char *key)
{
    const default_t *entry = M_LookupDefault(key);
    // An unknown key and a stored 0 give the same result, so callers cannot tell them apart.
    return entry && entry->variable.i ? *entry->variable.i : 0;
}

void MN_InitDefaults(void)
{
    for (int screen = 0; screen < NUM_SETUP_SCREENS; screen++)
    {
        for (setup_item_t **page = setup_screens[screen]; *page; ++page)
        {
            for (setup_item_t *row = *page; !(row->flags & SETUP_END); ++row)
            {
                if (!MN_IsValueRow(row))
                {
                    continue;
                }
                // A value row with no key at all is handled like a key that is not found.
                default_t *entry = row->key ? M_LookupDefault(row->key) : nullptr;
                if (!entry)
                {
                    I_ErrorInternal("MN_InitDefaults", "Could not find config variable \"%s\"",
                                    row->key ? row->key : "");
                }
                row->var = entry;
                // The link runs both ways. If two rows name the same key, both point at the entry,
                // but the entry keeps only the row bound last.
                entry->menu_item = row;
            }
        }
    }
}

setup_item_t *MN_FindItem(setup_item_t *page, const char *name)
{
    // A null page skips the loop and ends in the same error as a name that is not found.
    for (setup_item_t *row = page; page && !(row->flags & SETUP_END); ++row)
    {
        if (row->flags & (SETUP_SKIP | SETUP_RESET))
        {
            continue;
        }
        // Keys count only for value rows, so an input row can be found by its label but not by its
        // key. Case is ignored and the first match on the page wins.
        const bool by_key = MN_IsValueRow(row) && row->key && !strcasecmp(row->key, name);
        const bool by_label = row->text && !strcasecmp(row->text, name);
        if (by_key || by_label)
        {
            return row;
        }
    }
    I_ErrorInternal("GetMenuItem", "Item \"%s\" not found in menu", name);
    return nullptr;
}

setup_item_t *GetMenuItem(int page, const char *name)
{
    return MN_FindItem(MN_SetupPage(page), name);
}

void DisableItem(int condition, int page, const char *name)
{
    // The row is used unchecked, which relies on a failed lookup being fatal.
    setup_item_t *row = GetMenuItem(page, name);
    if (condition)
    {
        row->flags |= SETUP_DISABLED;
    }
    else
    {
        row->flags &= ~SETUP_DISABLED;
    }
}

bool ItemDisabled(uint64_t flags)
{
    // A force_complevel of -1 means nothing is forced, and the default level then applies.
    const int level = force_complevel != -1 ? force_complevel : default_complevel;
    // One matching reason is enough. At level 1, for example, a SETUP_NEEDS_SARN row is open,
    // while SETUP_NEEDS_TVQ and SETUP_VANILLA_ONLY rows are disabled.
    return (flags & SETUP_DISABLED) || ((flags & SETUP_STRICT) && strictmode) ||
           ((flags & SETUP_NEEDS_SARN) && level <= 0) || ((flags & SETUP_NEEDS_TVQ) && level <= 1) ||
           ((flags & SETUP_VANILLA_ONLY) && level != 0) || ((flags & SETUP_CASUAL_ONLY) && !casual_play);
}

void SelectDone(setup_item_t *row)
{
    row->flags &= ~SETUP_SELECT;
    row->flags |= SETUP_HIGHLIGHT;
    M_StartMenuSound(sfx_mnuact, sfx_itemup);
    setup_select = 0;
    if (print_warning_about_changes > 0)
    {
        print_warning_about_changes--;
    }
}

int MN_RowValue(const setup_item_t *row)
{
    return row->var && row->var->variable.i ? *row->var->variable.i : 0;
}

// Writes the entry's variable without a range check, so callers keep the value between MN_RowMin
// and MN_RowMax. The current copy stays as it was until MN_ConfirmRowValue.
void MN_SetRowValue(setup_item_t *row, int value)
{
    if (row->var && row->var->variable.i && row->var->kind != CFG_STRING)
    {
        *row->var->variable.i = value;
    }
}

void MN_ConfirmRowValue(setup_item_t *row)
{
    if (!row->var || row->var->kind == CFG_STRING)
    {
        return;
    }
    if (row->flags & (SETUP_WARN_NEXT_GAME | SETUP_WARN_RESTART))
    {
        // The new value stays in the variable alone and current is left untouched. The flags are
        // assigned, not merged, so the latest such change decides which warning is kept.
        warning_about_changes = row->flags & (SETUP_WARN_NEXT_GAME | SETUP_WARN_RESTART);
        print_warning_about_changes = 2;
        return;
    }
    if (row->var->current.i && row->var->variable.i)
    {
        *row->var->current.i = *row->var->variable.i;
    }
}

static int ListLength(const setup_item_t *row)
{
    // Slot 0 means the row has no list. The size is read on each call because some lists are built
    // at run time.
    return row->strings_id > 0 && row->strings_id < NUM_SELECT_STRINGS
               ? static_cast<int>(selectstrings[row->strings_id].size())
               : 0;
}

int MN_RowMin(const setup_item_t *row)
{
    return row->var ? row->var->min_value : 0;
}

int MN_RowMax(const setup_item_t *row)
{
    const int max = row->var ? row->var->max_value : 0;
    // A plain number row keeps CFG_UNBOUNDED as its maximum; only kinds that can take their range
    // from a list or a scale go on.
    if (max != CFG_UNBOUNDED || !(row->flags & (SETUP_THERMO | SETUP_CHOICE | SETUP_COLOR)))
    {
        return max;
    }
    const int length = ListLength(row);
    if (length > 0)
    {
        // Values are positions in the list, so five names give a maximum of 4.
        return length - 1;
    }
    return row->flags & SETUP_THERMO ? 50 : CFG_UNBOUNDED;
}

const char *MN_RowChoice(const setup_item_t *row, int value)
{
    const int length = ListLength(row);
    // A row without a list has length 0, so every value ends here and selectstrings is never
    // indexed with a bad slot.
    if (value < 0 || value >= length)
    {
        return nullptr;
    }
    return selectstrings[row->strings_id][static_cast<size_t>(value)].c_str();
}

void MN_RunRowAction(const setup_item_t *row)
{
    // The row's own action replaces the entry's; the two never both run.
    if (row->action)
    {
        row->action();
    }
    else if (row->var && row->var->action)
    {
        row->var->action();
    }
}

int MN_FirstSelectable(const setup_item_t *page, int index)
{
    int count = 0;
    while (!(page[count].flags & SETUP_END))
    {
        count++;
    }
    // Without this, an empty page would give clamp an upper bound of -1 and the modulo below a
    // divisor of 0.
    if (count == 0)
    {
        return 0;
    }
    index = std::clamp(index, 0, count - 1);
    for (int n = 0; n < count; n++)
    {
        // With five rows and index 3, the order tried is 3, 4, 0, 1, 2.
        const int i = (index + n) % count;
        if (!(page[i].flags & SETUP_SKIP))
        {
            return i;
        }
    }
    // Reached when every row is skipped; the result is still a valid index, though row 0 cannot be
    // selected.
    return 0;
}

void ResetDefaults(int screen)
{
    if (screen < 0 || screen >= NUM_SETUP_SCREENS)
    {
        return;
    }
    default_reset = 1;
    uint64_t warnings = 0;
    for (default_t *entry = defaults; entry && entry->name; ++entry)
    {
        if (entry->screen != screen)
        {
            continue;
        }
        for (setup_item_t **page = setup_screens[screen]; *page; ++page)
        {
            for (setup_item_t *row = *page; !(row->flags & SETUP_END); ++row)
            {
                // Compares entry pointers, so MN_InitDefaults must have bound the rows first.
                if (MN_IsValueRow(row) && row->var == entry)
                {
                    if (entry->kind == CFG_STRING)
                    {
                        // The variable owns its string on the heap. It gets a fresh copy of the
                        // default, so a later free never touches default_value itself.
                        std::free(*entry->variable.s);
                        *entry->variable.s = M_StringDuplicate(entry->default_value.s);
                    }
                    else if (entry->variable.i)
                    {
                        *entry->variable.i = entry->default_value.i;
                    }
                    const uint64_t warn = row->flags & (SETUP_WARN_NEXT_GAME | SETUP_WARN_RESTART);
                    if (warn)
                    {
                        // Collected over the whole screen, so rows with different warnings both
                        // show up in the final flags.
                        warnings |= warn;
                    }
                    else if (entry->kind != CFG_STRING && entry->current.i && entry->variable.i)
                    {
                        *entry->current.i = *entry->variable.i;
                    }
                    // Runs after the value is stored, so the action already sees the default.
                    MN_RunRowAction(row);
                }
                else if (!MN_IsValueRow(row) && row->input_id && entry->kind == CFG_INPUT &&
                         row->input_id == entry->input_number)
                {
                    // Input rows have no bound entry and are matched by input number instead; the
                    // hook does the resetting.
                    frame_hooks.input_edit(IE_DEFAULT, row->input_id, 0, 0);
                }
            }
        }
    }
    default_reset = 0;
    if (warnings)
    {
        warning_about_changes = warnings;
        print_warning_about_changes = 2;
    }
}

void MN_RememberPosition(void)
{
    if (!current_menu || setup_screen < 0 || setup_screen >= NUM_SETUP_SCREENS)
    {
        return;
    }
    // End rows are never shown as settings, so their coordinates serve as storage: each page keeps
    // its own row in x, and the first page keeps the screen's page in y.
    MN_EndRow(current_menu)->x = static_cast<int16_t>(set_item_on);
    MN_EndRow(setup_screens[setup_screen][0])->y = static_cast<int16_t>(current_page);
}

void MN_OpenSetupScreen(int screen, bool secondary)
{
    // Must come before setup_screen and current_menu change, since the position is saved through
    // them.
    if (secondary && setup_active && current_menu)
    {
        MN_RememberPosition();
    }
    highlight_item = 0;
    MN_SetMenu(setup_defs[screen]);
    setup_screen = screen;
    if (secondary)
    {
        setup_active_secondary = 1;
    }
    setup_active = 1;

    setup_item_t **pages = setup_screens[screen];
    int page_count = 0;
    while (pages[page_count])
    {
        page_count++;
    }
    // The clamp keeps a remembered page within the screen's pages, and needs at least one page to
    // exist.
    current_page = std::clamp<int>(MN_EndRow(pages[0])->y, 0, page_count - 1);
    current_menu = pages[current_page];
    current_tabs = setup_tabs[screen];
    setup_select = default_verify = setup_gather = highlight_tab = setup_highlight_item = 0;

    // The remembered row may now be one to skip, so the search moves on to the next that can be
    // current.
    set_item_on = MN_FirstSelectable(current_menu, MN_EndRow(current_menu)->x);
    current_menu[set_item_on].flags |= SETUP_HIGHLIGHT;
}

// --- Screen entry routines ------------------------------------------------------

void MN_KeyBindings(int)
{
    set_keybnd_active = 1;
    MN_OpenSetupScreen(SETUP_SCREEN_KEYS, false);
}

void MN_Weapons(int)
{
    set_weapon_active = 1;
    MN_OpenSetupScreen(SETUP_SCREEN_WEAP, false);
}

void MN_StatusBar(int)
{
    MN_OpenSetupScreen(SETUP_SCREEN_STAT, false);
}

void MN_Automap(int)
{
    MN_OpenSetupScreen(SETUP_SCREEN_AUTO, false);
}

void MN_Enemy(int)
{
    MN_OpenSetupScreen(SETUP_SCREEN_ENEM, false);
}

void MN_General(int)
{
    MN_OpenSetupScreen(SETUP_SCREEN_GEN, false);
    // The stored aiming setting, not the copy play uses (which strict play
    // and demo recording force to 0).
    const int freelook = MN_Cfg("freelook");
    const int aiming = MN_Cfg("vertical_aiming");
    // 0 stands for free look off, and 1 to 3 for the aiming setting plus one: aiming 2 with free
    // look on gives 3.
    freelook_mode = freelook ? 1 + std::clamp(aiming, 0, 2) : 0;
}

void MN_Compat(int)
{
    MN_OpenSetupScreen(SETUP_SCREEN_COMP, false);
}

void MN_MapKeys(int)
{
    // Passing true saves the position in the screen being left, if one is open, and marks this one
    // as secondary.
    MN_OpenSetupScreen(SETUP_SCREEN_MAPKEYS, true);
}

void MN_CheatKeys(int)
{
    MN_OpenSetupScreen(SETUP_SCREEN_CHEATKEYS, true);
}

void MN_HUDColors(int)
{
    MN_OpenSetupScreen(SETUP_SCREEN_HUDCOL, true);
}

void MN_Sfx(int)
{
    MN_OpenSetupScreen(SETUP_SCREEN_SFX, true);
}

void MN_Music(int)
{
    MN_OpenSetupScreen(SETUP_SCREEN_MUSIC, true);
}

void MN_Equalizer(int)
{
    MN_OpenSetupScreen(SETUP_SCREEN_EQ, true);
}

void MN_PadAdv(int)
{
    MN_OpenSetupScreen(SETUP_SCREEN_PADADV, true);
}

void MN_Gyro(int)
{
    MN_OpenSetupScreen(SETUP_SCREEN_GYRO, true);
}

void MN_View(int)
{
    MN_OpenSetupScreen(SETUP_SCREEN_VIEW, true);
}

void MN_Display(int)
{
    MN_OpenSetupScreen(SETUP_SCREEN_DISPLAY, true);
}
