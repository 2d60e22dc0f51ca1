// Chat and the command history: the local line and the codes it queues,
// macros, talk-to-self, the full queue, reception from peers (every byte
// value, one per tic), the sound of a delivered line, and the ring of
// commands with its repeat counts and reset.

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "core/d_mode.h"
#include "state/d_state.h"
#include "frame/g_level.h"
#include "frame/m_input.h"
#include "screens/hu_stuff.h"
#include "screens/st_stuff.h"
#include "support/fake_sound_module.h"
#include "support/hud_fixture.h"
#include "support/input_keys.h"
#include "support/lump_directory.h"
#include "support/test_env.h"
#include "support/wad_builder.h"
#include "core/w_wad.h"

// Feeds keys and peer bytes to the chat code and ticcmds to the command history, then compares the
// globals and widget lines they leave. Typed keys go through Key and HU_HandleChatInput into the
// chatchars ring, which Drain empties from tail to head. The other direction runs through Receive,
// which puts one code at a time into a player's cmd.chatchar and calls HU_ReceiveChat, so drained
// codes can be replayed as a peer's. The history tests repeat one ticcmd for some tics and read
// the ring through current or its widget. State carries over between steps of a test, so their
// order matters.
extern char *chatmacro3;
extern int hud_hide_empty_commands, sp_chat, hud_command_history_size;
extern int lowres_turn;

namespace
{

constexpr int KEY_ALT = 142;
constexpr int KEY_SHIFT = 140;

class Chat : public testing::Test
{
  protected:
    void SetUp() override
    {
        kvtest::ClearAllInputs();
        kvtest::BindKey(input_chat, 't');
        kvtest::BindKey(input_chat_dest0, 'g');
        kvtest::BindKey(input_chat_dest1, 'i');
        kvtest::BindKey(input_chat_dest2, 'b');
        kvtest::BindKey(input_msgreview, 'r');
        // Index 0 is the local player, so adding index 1 makes a net game of two. Tests that need
        // a third player set playeringame[2] themselves.
        netgame = 1;
        playeringame[1] = 1;
    }
    void TearDown() override
    {
        event = nullptr;
        // The macro test changes gamemode to choose a sound. Restoring it here also covers a test
        // that an ASSERT ends early.
        gamemode = saved_mode;
    }
    // Returns whether the chat took the key; false means it was passed on. The global event points
    // at a local here, so it is cleared before returning and never outlives ev.
    bool Key(int key, event_type_t type = EVENT_KEY_DOWN)
    {
        event_t ev{};
        ev.type = type;
        ev.data1 = key;
        event = &ev;
        const bool eaten = HU_HandleChatInput(&ev);
        event = nullptr;
        return eaten;
    }
    void Type(const char *text)
    {
        for (const char *p = text; *p; ++p)
        {
            Key(static_cast<unsigned char>(*p));
        }
    }
    // What the ticcmd builder sends, one code a tic.
    std::vector<int> Drain()
    {
        std::vector<int> codes;
        // head equal to tail means empty, so the ring of 128 slots can hold 127 codes at most.
        // Draining moves tail up to head, and a second Drain returns only what was queued since.
        while (tail != head)
        {
            codes.push_back(static_cast<unsigned char>(chatchars[tail & 127]));
            tail = (tail + 1) % 128;
        }
        return codes;
    }
    // Player p's codes arriving one a tic.
    void Receive(int p, const std::vector<int> &codes)
    {
        for (int c : codes)
        {
            players[p].cmd.chatchar = static_cast<uint8_t>(c);
            HU_ReceiveChat();
            // The receiver must clear the code once it has used it, or the same byte would be read
            // again on the next tic.
            EXPECT_EQ(players[p].cmd.chatchar, 0);
        }
    }

    kvtest::HudWorld world;
    kvtest::SavedInputs inputs;
    gamemode_t saved_mode = gamemode;
};

TEST_F(Chat, TypingHelloQueuesSevenCodes)
{
    EXPECT_TRUE(Key('t'));
    EXPECT_TRUE(chat_on);
    Type("hello");
    EXPECT_STREQ(chatline, "HELLO");
    EXPECT_TRUE(Key(13));
    EXPECT_FALSE(chat_on);
    // Opening the chat queues the 5, which addresses everyone. The letters are queued in capitals
    // as they are typed, and 13 ends the line: 1 + 5 + 1 = 7 codes.
    EXPECT_EQ(Drain(), (std::vector<int>{5, 'H', 'E', 'L', 'L', 'O', 13}));
    EXPECT_STREQ(message_string, "HELLO");
}

TEST_F(Chat, EditingKeys)
{
    Key('t');
    EXPECT_FALSE(Key(127)) << "backspace on an empty line is passed on";
    Key(KEY_SHIFT);
    Type("1/");
    Key(KEY_SHIFT, EVENT_KEY_UP);
    Type("a");
    EXPECT_STREQ(chatline, "!?A");
    EXPECT_TRUE(Key(127));
    EXPECT_STREQ(chatline, "!?");
    EXPECT_FALSE(Key(200)) << "keys outside the table are passed on";
    EXPECT_FALSE(Key(27));
    EXPECT_FALSE(chat_on);
    // The backspace on the empty line, the shift keys, key 200 and the escape queue nothing. Only
    // the backspace that removed the A sends its 127, which keeps the peers' copy of the line in
    // step.
    EXPECT_EQ(Drain(), (std::vector<int>{5, '!', '?', 'A', 127}));
    EXPECT_STREQ(message_string, "");
}

TEST_F(Chat, ChatWidgetShowsTheLineWithACursor)
{
    sbarelem_t *elem = world.Widget(SBW_CHAT);
    EXPECT_TRUE(world.Update(elem).empty());
    Key('t');
    Type("hi");
    // Tics 16 and 15 lie on either side of a change in the cursor's blink. The hidden cursor is
    // drawn as a space, so the line keeps its length.
    leveltime = 16;
    EXPECT_EQ(world.Update(elem), std::vector<std::string>{"HI_"});
    leveltime = 15;
    EXPECT_EQ(world.Update(elem), std::vector<std::string>{"HI "});
}

TEST_F(Chat, LineIsBoundedAt119)
{
    Key('t');
    for (int i = 0; i < 119; ++i)
    {
        EXPECT_TRUE(Key('x'));
    }
    // The 120th character is refused, not put in place of the last one, and the key is passed on.
    EXPECT_FALSE(Key('x'));
    EXPECT_EQ(strlen(chatline), 119u);
}

TEST_F(Chat, MacroAndReceiverWithSound)
{
    char macro[] = "I'm not looking too good!";
    char *saved = chatmacro3;
    // The macro pointer is borrowed from a local array, so it has to be put back before the test
    // ends. That can be done right after the key, because the whole text is queued by then.
    chatmacro3 = macro;
    Key('t');
    Key(KEY_ALT);
    EXPECT_TRUE(Key('3'));
    Key(KEY_ALT, EVENT_KEY_UP);
    chatmacro3 = saved;
    EXPECT_FALSE(chat_on);
    EXPECT_STREQ(message_string, "I'm not looking too good!");
    std::vector<int> codes = Drain();
    // The codes are 5, 13, the 25 characters of the macro and a closing 13, 28 in all. The early
    // 13 closes whatever the player had half typed, and the 5 still addresses the macro that
    // follows.
    ASSERT_EQ(codes.size(), 1u + 1 + strlen(macro) + 1);
    EXPECT_EQ(codes[1], 13);
    EXPECT_EQ(codes.back(), 13);
    message_string[0] = '\0';

    // Player 3 (index 2, "Brown: ") receives it, in capitals, with a sound.
    playeringame[2] = 1;
    kvtest::FakeSoundModule sound(120);
    gamemode = GAMEMODE_SHAREWARE;
    Receive(2, codes);
    EXPECT_STREQ(message_string, "Brown: I'M NOT LOOKING TOO GOOD!");
    ASSERT_FALSE(kvtest::fake_calls.empty());
    EXPECT_EQ(kvtest::fake_calls.back().sfx, 87);

    // Cleared so that back() below can only be a sound of the second line. The two game modes
    // expect different sounds for the same kind of delivery.
    kvtest::fake_calls.clear();
    gamemode = GAMEMODE_COMMERCIAL;
    Receive(2, {5, 'y', 'o', 13});
    EXPECT_STREQ(message_string, "Brown: YO");
    ASSERT_FALSE(kvtest::fake_calls.empty());
    EXPECT_EQ(kvtest::fake_calls.back().sfx, 108);
}

TEST_F(Chat, LineForAnotherPlayerIsNotShownButEmptied)
{
    playeringame[2] = 1;
    kvtest::FakeSoundModule sound(120);
    Receive(2, {3, 'S', 'E', 'C', 'R', 'E', 'T', 13});  // for player 3: us is player 1
    EXPECT_STREQ(message_string, "");
    EXPECT_TRUE(kvtest::fake_calls.empty());
    // If the line meant for someone else had stayed in the buffer, this one would come out as
    // SECRETHI.
    Receive(2, {5, 'H', 'I', 13});
    EXPECT_STREQ(message_string, "Brown: HI");
}

TEST_F(Chat, EveryPeerByteIsSafe)
{
    kvtest::FakeSoundModule sound(120);
    Receive(1, {5});
    for (int b = 0; b < 256; ++b)
    {
        // 13 would deliver the line in the middle of the run, so it is kept for the end.
        if (b != 13)
        {
            Receive(1, {b});
        }
    }
    Receive(1, {5, 13});
    // 'a'-'z' uppercased, 32-95 kept, the rest dropped; 127 deleted one.
    std::string expected = "Indigo: ";
    std::string line;
    for (int b = 6; b < 256; ++b)
    {
        if (b == 13)
        {
            continue;
        }
        // Worked through, 32 to 95 give 64 characters and a to z another 26, which makes 90. Byte
        // 127 then removes the last Z, leaving 89. With the 8 characters of the name the message
        // has 97, below the limit of 119.
        const int t = b >= 'a' && b <= 'z' ? b - 32 : b;
        if (t >= 32 && t <= 95 && line.size() < 119)
        {
            line += static_cast<char>(t);
        }
        else if (t == 127 && !line.empty())
        {
            line.pop_back();
        }
    }
    expected += line;
    EXPECT_EQ(std::string(message_string), expected.substr(0, 119));
}

TEST_F(Chat, DestinationsAndTalkingToYourself)
{
    // Two players: the destination keys do nothing.
    EXPECT_FALSE(Key('i'));
    playeringame[2] = 1;
    const char *texts[] = {"You mumble to yourself", "You mumble to yourself", "Who's there?"};
    for (const char *text : texts)
    {
        EXPECT_FALSE(Key('g'));
        EXPECT_STREQ(message_string, text);
    }
    EXPECT_TRUE(Key('b'));
    // A destination code is the player's index plus one, so index 2 sends 3. The three presses of
    // the player's own key queued nothing.
    EXPECT_EQ(Drain(), std::vector<int>{3});
}

TEST_F(Chat, ReviewKeyAndSinglePlayer)
{
    netgame = 0;
    // The review key works outside a net game, while the chat key needs sp_chat there.
    EXPECT_TRUE(Key('r'));
    EXPECT_TRUE(message_review);
    EXPECT_FALSE(Key('t'));
    sp_chat = 1;
    EXPECT_TRUE(Key('t'));
}

TEST_F(Chat, FullQueueReportsUnsent)
{
    // The ring holds 127 codes: a full line with its ends, then six more.
    Key('t');
    Type(std::string(119, 'a').c_str());
    Key(13);
    Key('t');
    Type("bbbbb");
    // Cleared first, so that the text found below must come from the next key. The count so far is
    // 1 + 119 + 1 = 121, then 1 + 5 = 6 more, which fills all 127 places.
    players[0].message = nullptr;
    Key('c');
    ASSERT_NE(players[0].message, nullptr);
    EXPECT_STREQ(players[0].message, "[Message unsent]");
    Key(13);
    EXPECT_FALSE(chat_on) << "the chat ends although its end was lost";
    EXPECT_EQ(Drain().size(), 127u);
}

class CommandHistory : public testing::Test
{
  protected:
    kvtest::HudWorld world;
    ticcmd_t cmd{};
    // Hands over the same command n times. Equal commands in a row raise the repeat count of one
    // entry and do not open new ones.
    void Tics(int n)
    {
        for (int i = 0; i < n; ++i)
        {
            HU_UpdateCommandHistory(&cmd);
        }
    }
};

TEST_F(CommandHistory, EntriesAndRepeatCounts)
{
    lowres_turn = 0;
    cmd.forwardmove = 50;
    Tics(10);
    // The literal is split after \x1b because a hex escape would take the following 2 as one more
    // digit. The other pieces are the fixed columns: repeat count, forward, side, turn and
    // buttons.
    EXPECT_STREQ(current->text, "\x1b" "2x10  " "MF50 " "     " "        " "  " "  " "  ");
    cmd.forwardmove = 0;
    cmd.sidemove = -24;
    cmd.angleturn = -640;
    cmd.buttons = BUTTON_ATTACK | BUTTON_USE | BUTTON_CHANGE | (2 << BUTTON_WEAPON_SHIFT);
    Tics(1);
    // Negative values choose the letter and lose their sign: side -24 is SL24 and turn -640 is TR
    // 640. The weapon bits hold 2 and are shown as C3, one higher.
    EXPECT_STREQ(current->text, "\x1b" "2     " "     " "SL24 " "TR  640 " "A U C3");
    EXPECT_STREQ(current->prev->text, "\x1b" "2x10  " "MF50 " "     " "        " "  " "  " "  ");

    // Standing still adds nothing while empty commands are hidden.
    hud_hide_empty_commands = 1;
    cmd = {};
    hud_cmd_item_t *before = current;
    Tics(5);
    EXPECT_EQ(current, before);
    EXPECT_EQ(current->count, 0);

    lowres_turn = 1;
    cmd.angleturn = 3 << 8;
    Tics(1);
    // With lowres_turn the turn is shown in units of 256, so 3 << 8 reads 3, and its column
    // shrinks from eight characters to five.
    EXPECT_STREQ(current->text, "\x1b" "2     " "     " "     " "TL 3 " "    " "  ");
    lowres_turn = 0;
}

TEST_F(CommandHistory, RingOfTwentyAndReset)
{
    for (int i = 1; i <= 25; ++i)
    {
        // Each tic gets a different value, because equal commands would merge into one entry and
        // never go round the ring.
        cmd.forwardmove = static_cast<int8_t>(i);
        Tics(1);
    }
    sbarelem_t *elem = world.Widget(SBW_COMMAND_HISTORY);
    hud_command_history_size = 20;
    const auto lines = world.Update(elem);
    ASSERT_EQ(lines.size(), 20u);
    EXPECT_NE(lines[0].find("MF25"), std::string::npos);
    EXPECT_NE(lines[19].find("MF 6"), std::string::npos);

    // A new game empties it.
    HU_ResetCommandHistory();
    for (const auto &line : world.Update(elem))
    {
        EXPECT_EQ(line, "");
    }
}

} // namespace

// A new game empties the command history and a level load ends every
// message's time.
namespace
{

// Takes the place of the level setup during G_InitNew, since the E1M1 lump of this test is a
// single byte and no real map.
void NoLevel(int, int) {}

TEST_F(CommandHistory, NewGameEmptiesItAndEndsMessages)
{
    cmd.forwardmove = 10;
    Tics(3);
    sbarelem_t *elem = world.Widget(SBW_MESSAGE, 50);
    varkprintf(nullptr, MESSAGE_NONE, "%s", "before the new game");
    world.Update(elem);
    // The message has to be running at this point, or the zero duration at the end would prove
    // nothing.
    ASSERT_GT(message_list_tail->duration, 0);

    kvtest::TempDir dir;
    kvtest::LoadWad(dir.File("maps.wad"), {{"E1M1", {'m'}}, {"PLAYPAL", kvtest::MakePlaypal(1)}});
    const gamemode_t saved_mode = gamemode;
    void (*saved_hook)(int, int) = setup_level_hook;
    gamemode = GAMEMODE_REGISTERED;
    setup_level_hook = NoLevel;
    G_InitNew(SKILL_3, 1, 1);
    setup_level_hook = saved_hook;
    gamemode = saved_mode;
    W_ResetDirectory();

    // Walks the whole ring, not just the entry in use, so that no old command is left in a slot
    // the widget might reach later.
    for (const hud_cmd_item_t &item : hud_cmd_items)
    {
        EXPECT_STREQ(item.text, "");
        EXPECT_EQ(item.count, 0);
        EXPECT_EQ(item.forwardmove, 0);
    }
    EXPECT_EQ(message_list_tail->duration, 0);
}

} // namespace
