// The server browser: rows for the servers that answer in our protocol
// (against a scripted master and scripted servers on 127.0.0.1), the empty
// result, refusing a server already playing, and choosing a server that
// picks the installed base data file of its game.
#include <cstring>
#include <string>
#include <vector>

#include "core/m_cfgfile.h"
#include "core/m_misc.h"
#include "launcher_env.h"
#include "net/net_io.h"
#include "net/net_query.h"
#include "net/net_settings.h"
#include "support/fake_master.h"
#include "support/master_setting.h"
#include "support/udp_peer.h"
#include "support/test_env.h"
#include "support/wait_for.h"
#include "textui/txt_button.h"
#include "textui/txt_label.h"
#include "textui/txt_scrollpane.h"

namespace
{

using launchtest::Launcher;

// Appends the terminating zero that ends each string in the answer packet. The function of the
// same name in launchtest goes the other way, from bytes to a string, and handles no terminator.
std::vector<byte> Text(const std::string &text)
{
    std::vector<byte> bytes(text.begin(), text.end());
    bytes.push_back(0);
    return bytes;
}

// What a scripted server reports about its game. Tests fill it in member order, so {0, 2, 4, 2, 1,
// "One"} is state 0, 2 of 4 players, mode 2 and mission 1; leaving out the last member keeps the
// protocol the browser accepts.
struct ServerAnswer
{
    int state;
    int players;
    int max_players;
    int mode;
    int mission;
    std::string description;
    std::string protocol = "VELMORINE_VARK_0";
};

// Builds the answer packet in a fixed order: two leading bytes, the version string, five
// single-byte numbers, the description, a byte 1 and the protocol name. With the description
// "Deathmatch Night" that is 2 + 18 + 5 + 17 + 1 + 17 = 60 bytes, zeros included. The casts keep
// only the low byte of each number.
std::vector<byte> Encode(const ServerAnswer &a)
{
    std::vector<byte> bytes = {0, 14};
    const std::vector<byte> version = Text("Kestro Vark 6.1.0");
    bytes.insert(bytes.end(), version.begin(), version.end());
    bytes.insert(bytes.end(), {static_cast<byte>(a.state), static_cast<byte>(a.players),
                               static_cast<byte>(a.max_players), static_cast<byte>(a.mode),
                               static_cast<byte>(a.mission)});
    const std::vector<byte> description = Text(a.description);
    bytes.insert(bytes.end(), description.begin(), description.end());
    bytes.push_back(1);
    const std::vector<byte> protocol = Text(a.protocol);
    bytes.insert(bytes.end(), protocol.begin(), protocol.end());
    return bytes;
}

// A game server on 127.0.0.1 that answers each query with its answer.
struct FakeServer
{
    explicit FakeServer(ServerAnswer a) : answer(std::move(a)) {}
    // Handles at most one packet a call, so it has to be called again and again while the search
    // runs. The packet is not examined: whatever arrives counts as a query and gets the answer.
    void Serve()
    {
        std::vector<byte> got;
        uint16_t from;
        if (socket.TryRecv(&got, &from))
        {
            queries++;
            socket.SendTo(from, Encode(answer));
        }
    }
    kvtest::UdpPeer socket;
    ServerAnswer answer;
    // Lets a test check how often the browser asked this server.
    int queries = 0;
};

using kvtest::MasterSetting;

// Finds the table inside the browser window, whose widget 2 is the scroll pane around it. The
// browser must be open, and the pointer is of use only as long as it stays open.
txt_table_t *ResultsTable(void)
{
    auto *pane = static_cast<txt_scrollpane_t *>(query_window->widgets[2]);
    EXPECT_EQ(pane->widget_class, &txt_scrollpane_class);
    return static_cast<txt_table_t *>(pane->child);
}

// Steps the open browser until its search completes, serving the master
// and the servers meanwhile; false when it never completes.
bool RunSearch(kvtest::FakeMaster *master, std::vector<FakeServer *> servers)
{
    // Fetched once before the loop, as the same table takes the results of the whole search.
    txt_table_t *table = ResultsTable();
    return kvtest::WaitFor(
        kvtest::RunDeadline(), [&] {
            // The test calls the browser's periodic step itself, in turn with the fake master and
            // servers; a reply they send in one round can be read by the step of the next.
            QueryPeriodicCallback(table);
            if (master != nullptr)
            {
                master->Serve(2);
            }
            for (FakeServer *server : servers)
            {
                server->Serve();
            }
            return NET_Query_Complete();  // the step that completed it has removed itself
        },
        1);
}

// The texts of row r (from 1) of the results table: ping, address, description.
std::vector<std::string> Row(txt_table_t *table, int r)
{
    std::vector<std::string> texts;
    for (int c = 0; c < 3; c++)
    {
        // Three cells make a row and row 0 holds the struts, so the address of row 2 is widget 2 *
        // 3 + 1 = 7. The row must exist, as nothing here checks the index.
        txt_widget_t *cell = table->widgets[r * 3 + c];
        if (cell == nullptr)
        {
            texts.push_back("");
        }
        else if (cell->widget_class == &txt_button_class)
        {
            // Addresses are buttons, since choosing one connects; the remaining cells are taken to
            // be labels.
            texts.push_back(static_cast<txt_button_t *>(cell)->label);
        }
        else
        {
            texts.push_back(static_cast<txt_label_t *>(cell)->label);
        }
    }
    return texts;
}

TEST_F(Launcher, InternetSearchShowsTheServersOfOurProtocol)
{
    FakeServer night({0, 2, 4, 2, 1, "Deathmatch Night"});
    // Answers like the others but names another protocol, so it is queried and yet gets no row.
    FakeServer other({0, 1, 4, 2, 1, "Elsewhere", "ANOTHER_PROTOCOL"});
    FakeServer long_name({0, 3, 4, 2, 1, std::string(60, 'x')});
    // The third entry is a host name instead of a numeric address, and it adds no row either.
    kvtest::FakeMaster master({night.socket.Text(), other.socket.Text(), "name.example", long_name.socket.Text()});
    MasterSetting setting(master.Text());
    FindInternetServer(nullptr, nullptr);
    ASSERT_NE(query_window, nullptr);
    EXPECT_STREQ(query_window->title, "Find Internet server");
    ASSERT_TRUE(RunSearch(&master, {&night, &other, &long_name}));
    EXPECT_EQ(night.queries, 1);
    EXPECT_EQ(other.queries, 1);
    EXPECT_EQ(query_servers_found, 2);
    txt_table_t *table = ResultsTable();
    ASSERT_EQ(table->num_widgets, 9);  // struts and two rows, nothing added at the end
    const std::vector<std::string> row = Row(table, 1);
    EXPECT_EQ(row[1], night.socket.Text());
    EXPECT_EQ(row[2], "(2/4) Deathmatch Night");
    // The measured time differs from run to run, so only its unit is compared.
    EXPECT_EQ(row[0].substr(row[0].size() - 2), "ms");
    // The 60-character description is cut to 40 characters in the list.
    EXPECT_EQ(Row(table, 2)[2], "(3/4) " + std::string(40, 'x'));
}

// With several servers listed, only the focused row's address is drawn in
// the focus colours (black on grey); the others and every ping and
// description keep the window's.
TEST_F(Launcher, OnlyTheFocusedServerIsHighlighted)
{
    FakeServer one({0, 1, 4, 2, 1, "One"});
    FakeServer two({0, 2, 4, 2, 1, "Two"});
    FakeServer three({0, 3, 4, 2, 1, "Three"});
    kvtest::FakeMaster master({one.socket.Text(), two.socket.Text(), three.socket.Text()});
    MasterSetting setting(master.Text());
    FindInternetServer(nullptr, nullptr);
    ASSERT_TRUE(RunSearch(&master, {&one, &two, &three}));
    ASSERT_EQ(query_servers_found, 3);
    // The colours are read back from the screen buffer, so the desktop has to be drawn first.
    TXT_DrawDesktop();

    const auto background = [](const txt_widget_t *cell) {
        // Each screen cell takes two bytes, the character and then its attribute, whose upper four
        // bits are the background colour: an attribute of 0x1F gives 1.
        return screendata[(cell->y * TXT_SCREEN_W + cell->x) * 2 + 1] >> 4;
    };
    txt_table_t *table = ResultsTable();
    int focused = 0;
    for (int r = 1; r <= 3; r++)
    {
        const txt_widget_t *address = table->widgets[r * 3 + 1];
        focused += address->focused;
        EXPECT_EQ(background(address), address->focused ? TXT_COLOR_GREY : TXT_COLOR_BLUE) << r;
        for (const int c : {0, 2})
        {
            EXPECT_EQ(background(table->widgets[r * 3 + c]), TXT_COLOR_BLUE) << r << " " << c;
        }
    }
    // The loop would also pass with no row focused, or with several, so the number is checked on
    // its own.
    EXPECT_EQ(focused, 1);
}

// The Internet search asks the master server the game's configuration file
// names (here the file given with -config), and the launcher leaves the file
// as it was.
TEST_F(Launcher, TheMasterServerComesFromTheGamesConfigurationFile)
{
    FakeServer night({0, 2, 4, 2, 1, "Deathmatch Night"});
    kvtest::FakeMaster master({night.socket.Text()});
    MasterSetting none("");
    const std::string config = root.File("game.cfg");
    // The unknown key is there for the last check, which compares the file with this text byte for
    // byte: loading must neither drop nor rewrite a line.
    const std::string text = "screenblocks 10\nnet_master_server \"" + master.Text() + "\"\nunknown_key 3\n";
    kvtest::WriteFile(config, std::vector<uint8_t>(text.begin(), text.end()));
    SetArguments({"-config", config});
    // Clears any file name left by an earlier load, so that the one given with -config is used; it
    // is cleared again afterwards because it would point into this test's temporary folder.
    std::free(defaultfile);
    defaultfile = nullptr;
    L_LoadSettings();
    std::free(defaultfile);
    defaultfile = nullptr;
    ASSERT_NE(net_master_server, nullptr);
    EXPECT_EQ(std::string(net_master_server), master.Text());

    FindInternetServer(nullptr, nullptr);
    ASSERT_TRUE(RunSearch(&master, {&night}));
    EXPECT_EQ(query_servers_found, 1);
    EXPECT_EQ(Row(ResultsTable(), 1)[1], night.socket.Text());
    EXPECT_EQ(launchtest::Text(kvtest::ReadFile(config)), text);
}

TEST_F(Launcher, AnEmptySearchSaysSo)
{
    MasterSetting none("");
    FindInternetServer(nullptr, nullptr);
    ASSERT_TRUE(RunSearch(nullptr, {}));
    txt_table_t *table = ResultsTable();
    // Three struts, an empty cell in the ping column and the message in the address column.
    ASSERT_EQ(table->num_widgets, 5);
    EXPECT_EQ(table->widgets[3], nullptr);
    EXPECT_STREQ(static_cast<txt_label_t *>(table->widgets[4])->label, "No compatible servers found.");
}

TEST_F(Launcher, ChoosingAServerRefusesGamesInProgressAndPicksTheDataFile)
{
    AddWad("vark2.wad", {"MAP01"});
    AddWad("tolvane2.wad", {"MAP01"});
    // Building the selector is what fills found_iwads; the widget itself is not needed.
    TXT_FreeWidget(IWADSelector());
    ASSERT_NE(found_iwads[1], nullptr);
    // Both servers report the game of the second file while the first is selected, so a change of
    // selection from 0 to 1 shows that the server's game decided it.
    const iwad_entry_t *second = found_iwads[1];

    FakeServer playing({2, 2, 4, second->mode, second->mission, "Busy"});
    FakeServer waiting({0, 1, 4, second->mode, second->mission, "Open"});
    kvtest::UdpPeer lan;  // stands for the broadcast
    netlib_broadcast_host = 0x7f000001;
    netlib_broadcast_port = lan.port();
    FindLANServer(nullptr, nullptr);
    EXPECT_STREQ(query_window->title, "Find LAN server");
    // The broadcast reaches one peer; both servers answer it as if it had
    // reached them.
    std::vector<byte> got;
    uint16_t from = 0;
    txt_table_t *table = ResultsTable();
    kvtest::WaitFor(
        kvtest::RunDeadline(), [&] {
            if (lan.TryRecv(&got, &from))
            {
                return true;
            }
            QueryPeriodicCallback(table);
            return false;
        },
        1);
    // Both replies go to the port the query came from, where the browser listens.
    playing.socket.SendTo(from, Encode(playing.answer));
    waiting.socket.SendTo(from, Encode(waiting.answer));
    kvtest::WaitFor(
        kvtest::RunDeadline(), [&] {
            if (query_servers_found >= 2)
            {
                return true;
            }
            QueryPeriodicCallback(table);
            return false;
        },
        1);
    // Put back before the assertion, which leaves the test when it fails and would hand the
    // changed address to later tests.
    netlib_broadcast_host = 0xffffffffu;
    netlib_broadcast_port = 0;
    ASSERT_EQ(query_servers_found, 2);

    txt_window_t *browser = query_window;
    // The two answers may be listed in either order, so the rows are told apart by their address.
    for (int r = 1; r <= 2; r++)
    {
        auto *button = static_cast<txt_button_t *>(table->widgets[r * 3 + 1]);
        if (std::string(button->label) != playing.socket.Text())
        {
            continue;
        }
        TXT_EmitSignal(button, "pressed");
        ASSERT_EQ(all_windows[num_windows - 1]->widget_class, browser->widget_class);
        EXPECT_STREQ(all_windows[num_windows - 1]->title, "Cannot connect to server");
        // A refused server must leave neither an address nor, as checked below, another data file
        // selected.
        EXPECT_EQ(connect_address, nullptr);
        TXT_CloseWindow(all_windows[num_windows - 1]);
    }
    EXPECT_EQ(all_windows[num_windows - 1], browser);
    EXPECT_EQ(found_iwad_selected, 0);

    for (int r = 1; r <= 2; r++)
    {
        auto *button = static_cast<txt_button_t *>(table->widgets[r * 3 + 1]);
        if (std::string(button->label) == waiting.socket.Text())
        {
            TXT_EmitSignal(button, "pressed");
            // The press closes the browser and its table with it, so the loop must not look at
            // another row.
            break;
        }
    }
    ASSERT_NE(connect_address, nullptr);
    EXPECT_EQ(std::string(connect_address), waiting.socket.Text());
    EXPECT_EQ(found_iwad_selected, 1);
    EXPECT_STREQ(iwadfile, second->name);
    EXPECT_EQ(num_windows, 0);  // the browser closed
}

} // namespace
