// The launcher's dialogs in process: which base data files the selector
// offers, the level grid of each edition, the warp button and skill names
// following the chosen file, joining without an address, and the launcher
// program's banner.

#include <cstring>
#include <string>

#include "launcher_env.h"
#include "support/xvfb_screen.h"
#include "textui/txt_button.h"
#include "textui/txt_dropdown.h"
#include "textui/txt_label.h"

namespace
{

using launchtest::Launcher;

// The widget in the "Game" row of the top window (column 1 of the first
// row after the built-in separator).
txt_widget_t *GameRow(txt_window_t *window)
{
    return window->widgets[2 * window->columns + 1];
}

std::string LabelText(txt_widget_t *widget)
{
    EXPECT_EQ(widget->widget_class, &txt_label_class);
    return static_cast<txt_label_t *>(widget)->label;
}

std::vector<std::string> ListValues(txt_widget_t *widget)
{
    EXPECT_EQ(widget->widget_class, &txt_dropdown_list_class);
    auto *list = static_cast<txt_dropdown_list_t *>(widget);
    return std::vector<std::string>(list->values, list->values + list->num_values);
}

TEST_F(Launcher, NothingInstalledFallsBackToTheDefaultFile)
{
    txt_widget_t *selector = IWADSelector();
    EXPECT_EQ(LabelText(selector), "Vark");
    EXPECT_STREQ(iwadfile, "vark.wad");
    EXPECT_EQ(found_iwads[0], &fallback_iwads[0]);
    EXPECT_EQ(found_iwads[1], nullptr);
    TXT_FreeWidget(selector);
}

TEST_F(Launcher, OneInstalledFileIsNamedByItsDescription)
{
    AddWad("VARK2.WAD", {"MAP01"});  // found under its upper-case name
    txt_widget_t *selector = IWADSelector();
    EXPECT_EQ(LabelText(selector), "VARK II: Ashen Reach");
    EXPECT_STREQ(iwadfile, "vark2.wad");
    TXT_FreeWidget(selector);
}

TEST_F(Launcher, SeveralFilesGiveAListInTableOrderThenOtherBaseDataFilesByName)
{
    AddWad("tolvane2.wad", {"MAP01"});
    AddWad("vark2.wad", {"MAP01"});
    AddWad("homebrew.wad", {"E1M1"});
    AddWad("addon.wad", {"MAP01"}, false);  // an add-on, not a base data file
    AddWad("nodot", {"MAP01"});              // the game would look for nodot.wad
    kvtest::WriteFile(wad_dir + "/readme.txt", {'I', 'W', 'A'});
    txt_widget_t *selector = IWADSelector();
    EXPECT_EQ(ListValues(selector),
              (std::vector<std::string>{"VARK II: Ashen Reach", "Tolvane: Phase 2", "homebrew.wad"}));
    EXPECT_EQ(found_iwad_selected, 0);
    EXPECT_STREQ(iwadfile, "vark2.wad");

    // Picking another row names its file at once.
    found_iwad_selected = 2;
    TXT_EmitSignal(selector, "changed");
    EXPECT_STREQ(iwadfile, "homebrew.wad");
    TXT_FreeWidget(selector);

    // The choice stays when the dialog is built again.
    selector = IWADSelector();
    EXPECT_EQ(found_iwad_selected, 2);
    EXPECT_EQ(found_iwads[2]->mode, GAMEMODE_RETAIL);  // no numbered maps
    TXT_FreeWidget(selector);
}

TEST_F(Launcher, ASearchEntryNamingAFileCountsForEveryRow)
{
    AddWad("mine.wad", {"MAP01"});
    kvtest::ScopedEnv file_env("VARKWADDIR", (wad_dir + "/mine.wad").c_str());
    L_ResetIWADDirList();
    txt_widget_t *selector = IWADSelector();
    EXPECT_EQ(ListValues(selector).size(), (size_t)NUM_IWADS);
    TXT_FreeWidget(selector);
}

// The start dialog with the chosen file's grid open: its columns and the
// labels of its buttons in cell order.
struct Grid
{
    int columns;
    std::vector<std::string> labels;
};

Grid OpenGrid(const iwad_entry_t *row)
{
    found_iwads[0] = row;
    found_iwads[1] = nullptr;
    found_iwad_selected = 0;
    warptype = row->mode == GAMEMODE_COMMERCIAL ? 1 : 0;
    LevelSelectDialog(nullptr, nullptr);
    txt_window_t *window = all_windows[num_windows - 1];
    Grid grid{window->columns, {}};
    for (int i = 0; i < window->num_widgets; i++)
    {
        txt_widget_t *cell = window->widgets[i];
        if (TXT_IsActualWidget(cell) && cell->widget_class == &txt_button_class)
        {
            grid.labels.push_back(static_cast<txt_button_t *>(cell)->label);
        }
    }
    TXT_CloseWindow(window);
    return grid;
}

const iwad_entry_t *Row(const char *name, gamemode_t mode)
{
    for (const iwad_entry_t &row : iwads)
    {
        if (std::strcmp(row.name, name) == 0 && row.mode == mode)
        {
            return &row;
        }
    }
    return nullptr;
}

TEST_F(Launcher, TheLevelGridFollowsTheEdition)
{
    const Grid maps = OpenGrid(Row("vark2.wad", GAMEMODE_COMMERCIAL));
    EXPECT_EQ(maps.columns, 6);
    ASSERT_EQ(maps.labels.size(), 32u);
    // Reading order: maps 1, 11, 21, 31, then 2, 12 ...
    EXPECT_EQ(maps.labels[0], " MAP01 ");
    EXPECT_EQ(maps.labels[1], " MAP11 ");
    EXPECT_EQ(maps.labels[3], " MAP31 ");
    EXPECT_EQ(maps.labels[4], " MAP02 ");
    EXPECT_EQ(maps.labels[31], " MAP30 ");

    struct
    {
        const iwad_entry_t *row;
        int columns;
        size_t buttons;
    } cases[] = {
        {Row("vark1.wad", GAMEMODE_SHAREWARE), 1, 9},
        {Row("vark.wad", GAMEMODE_REGISTERED), 3, 27},
        {Row("varku.wad", GAMEMODE_RETAIL), 4, 36},
        {Row("plom.wad", GAMEMODE_RETAIL), 4, 5},
    };
    for (const auto &c : cases)
    {
        ASSERT_NE(c.row, nullptr);
        const Grid grid = OpenGrid(c.row);
        EXPECT_EQ(grid.columns, c.columns) << c.row->name;
        EXPECT_EQ(grid.labels.size(), c.buttons) << c.row->name;
        EXPECT_EQ(grid.labels[0], " E1M1 ");
    }
    EXPECT_EQ(OpenGrid(Row("varku.wad", GAMEMODE_RETAIL)).labels[1], " E2M1 ");
    EXPECT_EQ(OpenGrid(Row("plom.wad", GAMEMODE_RETAIL)).labels[4], " E1M5 ");
}

TEST_F(Launcher, TheWarpButtonAndSkillNamesFollowTheChosenFile)
{
    AddWad("vark2.wad", {"MAP01"});
    AddWad("tolvane1.wad", {"E1M1"});
    StartMultiGame(nullptr, nullptr);
    txt_window_t *dialog = all_windows[num_windows - 1];
    EXPECT_STREQ(warpbutton->label, "MAP01");
    SetMAPxyWarp(nullptr, (void *)7);
    EXPECT_STREQ(warpbutton->label, "MAP07");
    const char **vark_names = skillbutton->values;

    // Choosing the other edition resets the warp to its first level.
    txt_widget_t *selector = GameRow(dialog);
    found_iwad_selected = 1;
    TXT_EmitSignal(selector, "changed");
    EXPECT_STREQ(iwadfile, "tolvane1.wad");
    EXPECT_EQ(warptype, 0);
    EXPECT_STREQ(warpbutton->label, "E1M1");
    EXPECT_NE(skillbutton->values, vark_names);
    EXPECT_EQ(skill, 2);

    // A grid button sets the warp and closes the grid.
    LevelSelectDialog(warpbutton, nullptr);
    txt_window_t *grid = all_windows[num_windows - 1];
    SetExMyWarp(nullptr, (void *)27);
    CloseLevelSelectDialog(nullptr, grid);
    EXPECT_EQ(all_windows[num_windows - 1], dialog);
    EXPECT_EQ(warpepisode, 2);
    EXPECT_EQ(warpmap, 7);
    EXPECT_STREQ(warpbutton->label, "E2M7");

    // Back to the commercial edition: MAP01 again.
    found_iwad_selected = 0;
    TXT_EmitSignal(selector, "changed");
    EXPECT_STREQ(warpbutton->label, "MAP01");
}

TEST_F(Launcher, JoiningWithoutAnAddressAsksForOne)
{
    JoinMultiGame(nullptr, nullptr);
    txt_window_t *dialog = all_windows[num_windows - 1];
    DoJoinGame(nullptr, nullptr);
    ASSERT_EQ(num_windows, 2);
    txt_window_t *box = all_windows[1];
    EXPECT_EQ(box->title, nullptr);
    auto *label = static_cast<txt_label_t *>(box->widgets[2]);
    ASSERT_EQ(label->widget_class, &txt_label_class);
    EXPECT_STREQ(label->lines[0], "Please enter a server address");
    EXPECT_STREQ(label->lines[1], "to connect to.");
    EXPECT_EQ(dialog, all_windows[0]);

    // The address box is selected: typing there sets the address.
    TXT_CloseWindow(box);
    TXT_WidgetKeyPress(dialog, TXT_KEY_ENTER);
    TXT_WidgetKeyPress(dialog, 'h');
    TXT_WidgetKeyPress(dialog, TXT_KEY_ENTER);
    EXPECT_STREQ(connect_address, "h");
}

TEST(LauncherProgram, VersionPrintsTheBannerWithoutVideo)
{
    const kvtest::ProcessResult r = kvtest::RunProcess({kvtest::BuildDir() + "/kestro-vark-setup", "--version"},
                                                       {"SDL_VIDEODRIVER=nonexistent", "DISPLAY="});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out.rfind("Kestro Vark 6.1.0\n", 0), 0u) << r.out;

    // Without the option the screen must open, which that driver cannot.
    const kvtest::ProcessResult gui = kvtest::RunProcess({kvtest::BuildDir() + "/kestro-vark-setup"},
                                                         {"SDL_VIDEODRIVER=nonexistent", "DISPLAY="});
    EXPECT_NE(gui.status, 0);
    EXPECT_NE(gui.err.find("Failed to initialize GUI"), std::string::npos) << gui.err;
}

TEST(LauncherProgram, TheMainWindowOnARealScreenShowsItsCells)
{
    kvtest::RealTextScreen screen;
    if (!screen.skip.empty())
    {
        GTEST_SKIP() << screen.skip;
    }
    ASSERT_TRUE(screen.opened) << SDL_GetError();

    // As the launcher opens its screen.
    L_BuildMainMenu();
    TXT_SetColor(1, 4, 20, 64);
    SetWindowTitle();
    TXT_DrawDesktop();
    SDL_Color palette[16];
    std::copy(ega_colors, ega_colors + 16, palette);
    palette[1] = {4, 20, 64, 255};
    std::string first;
    EXPECT_EQ(screen.PresentUntilShown(palette, first), 0) << first;

    // The cells: the title line, the window's title and entries, its
    // actions.
    auto row = [](int y) {
        std::string s;
        for (int x = 0; x < TXT_SCREEN_W; x++)
        {
            s += (char)screendata[(y * TXT_SCREEN_W + x) * 2];
        }
        return s;
    };
    EXPECT_EQ(row(0).substr(0, 29), " Kestro Vark Setup ver 6.1.0 ");
    txt_window_t *window = all_windows[0];
    TXT_LayoutWindow(window);
    const int x = window->window_x, y = window->window_y;
    EXPECT_NE(row(y + 1).find("Main Menu"), std::string::npos);
    EXPECT_EQ(row(y + 3).substr((size_t)x + 2, 20), "Start a Network Game");
    EXPECT_EQ(row(y + 4).substr((size_t)x + 2, 19), "Join a Network Game");
    EXPECT_NE(row(y + (int)window->window_h - 2).find(" ESC=Quit "), std::string::npos);
    EXPECT_NE(row(y + (int)window->window_h - 2).find(" ENTER=Select "), std::string::npos);
    // The selected entry is drawn on grey, the window on the launcher's blue.
    EXPECT_EQ(screendata[((y + 3) * TXT_SCREEN_W + x + 2) * 2 + 1] >> 4, TXT_COLOR_GREY);
    EXPECT_EQ(screendata[((y + 4) * TXT_SCREEN_W + x + 2) * 2 + 1] >> 4, TXT_COLOR_BLUE);

    TXT_CloseWindow(window);
    TXT_SetDesktopTitle(nullptr);
    txt_quit = nullptr;
}

} // namespace
