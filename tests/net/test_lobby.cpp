// The window that waits for the launch, on the text screen of SDL's dummy
// driver: the player table built from the lobby data (own slot in yellow,
// the others bright white, the observer count), built again only when the
// maximum changes, the controller's "Start game" action, and the master
// server's message window kept below it.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "frame/d_netgame.h"
#include "net/net_client.h"
#include "net/net_server.h"
#include "textui/txt_label.h"
#include "textui/txt_main.h"
#include "textui/txt_window.h"

namespace
{

struct Lobby : testing::Test
{
    void SetUp() override
    {
        ASSERT_EQ(TXT_Init(), 1);
        net_client_received_wait_data = false;
        got_master_response = false;
        registered_with_master = false;
        window = NET_OpenLobbyWindow(0);
    }
    void TearDown() override
    {
        while (num_windows > 0)
        {
            TXT_CloseWindow(all_windows[num_windows - 1]);
        }
        TXT_Shutdown();
        net_client_received_wait_data = false;
        got_master_response = false;
    }
    // Lobby data of num_players players and drones, this client in slot own.
    void Data(int num_players, int drones, int max_players, int own, bool controller)
    {
        net_waitdata_t data{};
        data.num_players = num_players;
        data.num_drones = drones;
        data.max_players = max_players;
        data.consoleplayer = own;
        data.is_controller = controller;
        for (int i = 0; i < num_players; i++)
        {
            std::snprintf(data.player_names[i], sizeof data.player_names[i], "Name%d", i + 1);
            std::snprintf(data.player_addrs[i], sizeof data.player_addrs[i], "127.0.0.1:%d", 5000 + i);
        }
        net_client_wait_data = data;
        net_client_received_wait_data = true;
    }
    // The label of row r (from 1), column c of the player table.
    txt_label_t *Cell(int r, int c)
    {
        auto *table = static_cast<txt_table_t *>(window->widgets[1]);
        return static_cast<txt_label_t *>(table->widgets[(r + 1) * 3 + c]);  // after the struts and widths
    }
    txt_window_t *window;
};

TEST_F(Lobby, ThePlayerTableFollowsTheLobbyData)
{
    EXPECT_STREQ(window->title, "Waiting for game start...");
    EXPECT_STREQ(window->actions[TXT_HORIZ_ACTION_LEFT]->label, "Cancel");
    Data(2, 1, 4, 1, true);
    NET_RefreshLobbyWindow();
    ASSERT_EQ(window->num_widgets, 3);  // strut, table, observer label
    auto *table = static_cast<txt_table_t *>(window->widgets[1]);
    EXPECT_EQ(table->num_widgets, 3 * 6);
    EXPECT_STREQ(Cell(1, 0)->label, " 1. ");
    EXPECT_STREQ(Cell(1, 1)->label, "Name1");
    EXPECT_STREQ(Cell(2, 2)->label, "127.0.0.1:5001");
    EXPECT_STREQ(Cell(3, 1)->label, "");
    EXPECT_EQ(Cell(1, 1)->fgcolor, TXT_COLOR_BRIGHT_WHITE);
    EXPECT_EQ(Cell(2, 1)->fgcolor, TXT_COLOR_YELLOW);
    EXPECT_EQ(Cell(2, 2)->fgcolor, TXT_COLOR_YELLOW);
    EXPECT_STREQ(static_cast<txt_label_t *>(window->widgets[2])->label, " (+1 observer clients)");
    ASSERT_NE(window->actions[TXT_HORIZ_ACTION_RIGHT], nullptr);
    EXPECT_STREQ(window->actions[TXT_HORIZ_ACTION_RIGHT]->label, "Start game");
    EXPECT_EQ(window->actions[TXT_HORIZ_ACTION_RIGHT]->key, ' ');

    // Same maximum: the same table; a third player shows in it.
    Data(3, 0, 4, 0, false);
    NET_RefreshLobbyWindow();
    EXPECT_EQ(window->widgets[1], table);
    EXPECT_STREQ(Cell(3, 1)->label, "Name3");
    EXPECT_STREQ(static_cast<txt_label_t *>(window->widgets[2])->label, "");
    EXPECT_EQ(window->actions[TXT_HORIZ_ACTION_RIGHT], nullptr);

    // A new maximum: a new table of that many rows.
    Data(3, 0, 6, 0, false);
    NET_RefreshLobbyWindow();
    EXPECT_EQ(static_cast<txt_table_t *>(window->widgets[1])->num_widgets, 3 * 8);
}

TEST_F(Lobby, TheMasterMessageStaysBelowTheWaitWindow)
{
    got_master_response = true;
    NET_RefreshLobbyWindow();
    ASSERT_EQ(num_windows, 2);
    EXPECT_EQ(all_windows[1], window);
    txt_window_t *message = all_windows[0];
    EXPECT_EQ(message->title, nullptr);
    for (txt_window_action_t *action : message->actions)
    {
        EXPECT_EQ(action, nullptr);
    }
    ASSERT_EQ(message->num_widgets, 3);  // the column strut, the built-in separator, the label
    auto *label = static_cast<txt_label_t *>(message->widgets[2]);
    EXPECT_STREQ(label->lines[0], "Failed to register with the master server. Your server is not");
    registered_with_master = true;
    NET_RefreshLobbyWindow();
    EXPECT_EQ(num_windows, 2);
    EXPECT_STREQ(label->lines[0], "Your server is now registered with the global master server.");
}

} // namespace

// Escape (the window's "Cancel") leaves the program with status 0.
TEST_F(Lobby, EscapeLeavesTheProgramWithStatusZero)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    txt_window_action_t *cancel = nullptr;
    for (txt_window_action_t *action : window->actions)
    {
        if (action && action->key == TXT_KEY_ESCAPE)
        {
            cancel = action;
        }
    }
    ASSERT_NE(cancel, nullptr);
    EXPECT_EXIT(TXT_WindowActionKeyPress(cancel, TXT_KEY_ESCAPE), testing::ExitedWithCode(0), "");
}
